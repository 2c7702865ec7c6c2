/*
 * The goods settings screen has three panels. Categories and gifts are each a grid edited in place
 * through an InPlaceList. An InPlaceList moves from Browse to Edit or Insert when the user types
 * and disables its grid while editing. It returns to Browse when a save reopens the list or a
 * cancel restores the edits from the current row. Goods are not edited here: the add, modify,
 * stock movement, import and ledger buttons open other dialogs, and the goods grid reloads when
 * those report a save. Data is first loaded on the first show.
 */
#include "Ut_GoodsSet.h"
#include "core/Ut_LedgerView.h"
#include "GoodsImport.h"
#include "GoodsOperations.h"
#include "GoodsRules.h"
#include "Ut_GoodsAdd.h"
#include "Ut_GoodsBuySale.h"

#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"
#include "core/Ut_ImportSheet.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Value of the "all categories" entry in the goods filter combo.
const QString kAllKinds = QStringLiteral("9999");

// Builds one panel button from UTF-8 literals for text and tooltip, with a minimum size of 64 by
// 26.
QPushButton *makeButton(QWidget *parent, const char *name, const char *text, const char *hint)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setMinimumSize(64, 26);
    return b;
}

// Edits in a two-column label/edit grid, then a row of buttons.
QVBoxLayout *editPanel(QWidget *box, DBGridEh *grid, const QList<std::pair<const char *, QLineEdit *>> &edits,
                       const QList<QPushButton *> &buttons)
{
    auto *v = new QVBoxLayout(box);
    // The grid gets stretch 1 and so takes the extra height; the edits and buttons keep their
    // size.
    v->addWidget(grid, 1);
    auto *g = new QGridLayout;
    int i = 0;
    // Same placement as in the goods editor, two label/edit pairs per row: the gift's fourth edit
    // (i=3) goes to row 1, columns 2 and 3.
    for (const auto &[label, edit] : edits) {
        g->addWidget(new QLabel(QString::fromUtf8(label), box), i / 2, (i % 2) * 2);
        g->addWidget(edit, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    v->addLayout(g);
    auto *h = new QHBoxLayout;
    h->addStretch();
    for (QPushButton *b : buttons)
        h->addWidget(b);
    v->addLayout(h);
    return v;
}

// A DbError gives an empty result, so the grid opens with no rows and no current row instead of
// the error leaving the screen.
db::Result openOrEmpty(const QString &sql, const QVariantList &params = {})
{
    try {
        return Db().query(sql, params);
    } catch (const db::DbError &) {
        return {};
    }
}


} // namespace

TFrm_GoodsSet::TFrm_GoodsSet(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_GoodsSet"));
    SetTitle(QStringLiteral("商品设置"));
    SetChildScreen(true);
    Panel2->hide();

    QWidget *body = Body();
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    // The categories and gifts row takes stretch 2, against 3 for the goods panel below.
    layout->addLayout(top, 2);

    // Categories.
    RzGroupBox1 = new QGroupBox(QStringLiteral("商品类别设置"), body);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    DBGridEh1 = new DBGridEh(RzGroupBox1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetColumns({{QStringLiteral("KindID"), QStringLiteral("商品类别编号"), 110},
                           {QStringLiteral("KindName"), QStringLiteral("商品类别名称"), 160}});
    RzDBEdit1 = NewLineEdit(RzGroupBox1, QStringLiteral("RzDBEdit1"));
    RzDBEdit2 = NewLineEdit(RzGroupBox1, QStringLiteral("RzDBEdit2"));
    RzBit_add = makeButton(RzGroupBox1, "RzBit_add", "增加", "增加商品类别");
    RzBit_Save1 = makeButton(RzGroupBox1, "RzBit_Save1", "保存", "保存商品类别");
    RzBit_Cancel1 = makeButton(RzGroupBox1, "RzBit_Cancel1", "取消", "取消编辑商品类别");
    RzBit_Delete = makeButton(RzGroupBox1, "RzBit_Delete", "删除", "删除商品类别");
    editPanel(RzGroupBox1, DBGridEh1, {{"商品类别编号", RzDBEdit1}, {"商品类别名称", RzDBEdit2}},
              {RzBit_add, RzBit_Save1, RzBit_Cancel1, RzBit_Delete});
    top->addWidget(RzGroupBox1, 1);

    // Gifts.
    RzGroupBox2 = new QGroupBox(QStringLiteral("兑换商品设置"), body);
    RzGroupBox2->setObjectName(QStringLiteral("RzGroupBox2"));
    DBGridEh2 = new DBGridEh(RzGroupBox2);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->SetColumns({{QStringLiteral("Code"), QStringLiteral("兑换编号"), 90},
                           {QStringLiteral("GoodsName"), QStringLiteral("兑换商品名称"), 150},
                           {QStringLiteral("GoodsCount"), QStringLiteral("现有数量"), 80},
                           {QStringLiteral("ExScore"), QStringLiteral("所需兑换积分"), 90}});
    RzDBEdit3 = NewLineEdit(RzGroupBox2, QStringLiteral("RzDBEdit3"));
    RzDBEdit4 = NewLineEdit(RzGroupBox2, QStringLiteral("RzDBEdit4"));
    RzDBEdit5 = NewLineEdit(RzGroupBox2, QStringLiteral("RzDBEdit5"));
    RzDBEdit6 = NewLineEdit(RzGroupBox2, QStringLiteral("RzDBEdit6"));
    // Count and score take at most seven characters; SaveGift refuses decimals in them.
    for (QLineEdit *e : {RzDBEdit5, RzDBEdit6}) {
        e->setMaxLength(7);
        InstallKeyFilter(e, 2, 0);
    }
    RzBitBtn1 = makeButton(RzGroupBox2, "RzBitBtn1", "增加", "增加兑换商品");
    RzBitBtn2 = makeButton(RzGroupBox2, "RzBitBtn2", "保存", "保存兑换商品");
    RzBitBtn4 = makeButton(RzGroupBox2, "RzBitBtn4", "取消", "取消编辑兑换商品");
    RzBitBtn3 = makeButton(RzGroupBox2, "RzBitBtn3", "删除", "删除兑换商品");
    RzBit_GiftLedger = makeButton(RzGroupBox2, "RzBit_GiftLedger", "账目", "当前兑换商品每一笔数量变动的明细");
    editPanel(RzGroupBox2, DBGridEh2,
              {{"兑换编号", RzDBEdit3}, {"商品名称", RzDBEdit4}, {"现有数量", RzDBEdit5}, {"所需积分", RzDBEdit6}},
              {RzBitBtn1, RzBitBtn2, RzBitBtn4, RzBitBtn3, RzBit_GiftLedger});
    top->addWidget(RzGroupBox2, 1);

    // Goods.
    RzGroupBox3 = new QGroupBox(QStringLiteral("商品管理"), body);
    RzGroupBox3->setObjectName(QStringLiteral("RzGroupBox3"));
    auto *goods = new QVBoxLayout(RzGroupBox3);
    DBGridEh3 = new DBGridEh(RzGroupBox3);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    DBGridEh3->setToolTip(QStringLiteral("双击可以修改当前商品"));
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    DBGridEh3->SetColumns({{QStringLiteral("GoodsID"), QStringLiteral("商品编号"), 110},
                           {QStringLiteral("GoodsKind1"), QStringLiteral("商品种类"), 100},
                           {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 180},
                           {QStringLiteral("GoodsUnit"), QStringLiteral("商品单位"), 70},
                           {QStringLiteral("BuyPrice"), QStringLiteral("进货价格"), 80, QStringLiteral("0.00"),
                            GridColumn::NoFooter, right},
                           {QStringLiteral("SalePrice"), QStringLiteral("出售价格"), 80, QStringLiteral("0.00"),
                            GridColumn::NoFooter, right},
                           {QStringLiteral("GoodsCount"), QStringLiteral("库存数量"), 80, {}, GridColumn::NoFooter, right},
                           {QStringLiteral("GoodsDisc"), QStringLiteral("打折率"), 70, QStringLiteral("0.00"), GridColumn::NoFooter, right}});
    goods->addWidget(DBGridEh3, 1);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("商品类别"), RzGroupBox3));
    RzComb_QueryKind = new QComboBox(RzGroupBox3);
    RzComb_QueryKind->setObjectName(QStringLiteral("RzComb_QueryKind"));
    RzComb_QueryKind->setMinimumWidth(140);
    bar->addWidget(RzComb_QueryKind);
    bar->addWidget(new QLabel(QStringLiteral("商品编号或者编号"), RzGroupBox3));
    RzEd_QueryBH = NewLineEdit(RzGroupBox3, QStringLiteral("RzEd_QueryBH"));
    RzEd_QueryBH->setMinimumWidth(160);
    bar->addWidget(RzEd_QueryBH);
    bar->addStretch();
    RzGoods_Add = makeButton(RzGroupBox3, "RzGoods_Add", "增加", "增加商品");
    RzGoods_Import = makeButton(RzGroupBox3, "RzGoods_Import", "导入", "从Excel或CSV文件导入商品和库存");
    RzBit_GoodsModi = makeButton(RzGroupBox3, "RzBit_GoodsModi", "修改", "修改当前商品");
    RzBitBtn5 = makeButton(RzGroupBox3, "RzBitBtn5", "进退货", "进退货添加");
    RzBitBtn7 = makeButton(RzGroupBox3, "RzBitBtn7", "删除", "删除当前商品");
    RzBit_GoodsLedger = makeButton(RzGroupBox3, "RzBit_GoodsLedger", "账目", "当前商品每一笔库存变动的明细");
    for (QPushButton *b : {RzGoods_Add, RzGoods_Import, RzBit_GoodsModi, RzBitBtn5, RzBitBtn7, RzBit_GoodsLedger})
        bar->addWidget(b);
    goods->addLayout(bar);
    layout->addWidget(RzGroupBox3, 3);

    // Categories: begin of editing, buttons, row moves.
    m_kinds.grid = DBGridEh1;
    // keyField names the column whose value BeginEditing keeps as editCode and which Open matches
    // to select a row.
    m_kinds.keyField = QStringLiteral("KindID");
    for (QLineEdit *e : {RzDBEdit1, RzDBEdit2})
        connect(e, &QLineEdit::textEdited, this, [this] { m_kinds.BeginEditing(); });
    // Moving to another row shows that row in the edits; while editing, the grid is disabled.
    connect(DBGridEh1, &DBGridEh::currentRowChanged, this, [this] { KindRowChanged(); });
    connect(RzBit_add, &QPushButton::clicked, this, &TFrm_GoodsSet::RzBit_addClick);
    connect(RzBit_Save1, &QPushButton::clicked, this, [this] { PostKind(); });
    connect(RzBit_Cancel1, &QPushButton::clicked, this, &TFrm_GoodsSet::CancelKind);
    connect(RzBit_Delete, &QPushButton::clicked, this, &TFrm_GoodsSet::RzBit_DeleteClick);

    // Gifts.
    m_gifts.grid = DBGridEh2;
    m_gifts.keyField = QStringLiteral("Code");
    // As for categories, typing in any of the four edits begins editing.
    for (QLineEdit *e : {RzDBEdit3, RzDBEdit4, RzDBEdit5, RzDBEdit6})
        connect(e, &QLineEdit::textEdited, this, [this] { m_gifts.BeginEditing(); });
    connect(DBGridEh2, &DBGridEh::currentRowChanged, this, [this] { GiftRowChanged(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFrm_GoodsSet::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { PostGift(); });
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFrm_GoodsSet::CancelGift);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFrm_GoodsSet::RzBitBtn3Click);

    // Goods.
    connect(RzEd_QueryBH, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = RzEd_QueryBH->cursorPosition();
            // setText emits textChanged again. On that pass the text is already upper case, so the
            // search runs once and the cursor stays where it was.
            RzEd_QueryBH->setText(upper);   // comes back here once more and searches
            RzEd_QueryBH->setCursorPosition(pos);
            return;
        }
        QueryGoods();
    });
    // FillKindFilter blocks this signal while refilling, so only a choice the user makes runs the
    // filter.
    connect(RzComb_QueryKind, &QComboBox::currentIndexChanged, this, [this] { QueryGoods(); });
    connect(RzGoods_Add, &QPushButton::clicked, this, &TFrm_GoodsSet::RzGoods_AddClick);
    connect(RzGoods_Import, &QPushButton::clicked, this, &TFrm_GoodsSet::RzGoods_ImportClick);
    connect(RzBit_GoodsModi, &QPushButton::clicked, this, &TFrm_GoodsSet::RzBit_GoodsModiClick);
    // A double click on a row does the same as the modify button.
    connect(DBGridEh3, &DBGridEh::rowDoubleClicked, this, [this] { RzBit_GoodsModiClick(); });
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFrm_GoodsSet::RzBitBtn5Click);
    connect(RzBit_GoodsLedger, &QPushButton::clicked, this, [this] {
        // With no current row the ledger buttons do nothing.
        if (DBGridEh3->CurrentRow() >= 0)
            ShowLedger(this, books::Account::Goods, DBGridEh3->Value(QStringLiteral("GoodsID")).asString(),
                       DBGridEh3->Value(QStringLiteral("GoodsName")).asString());
    });
    connect(RzBit_GiftLedger, &QPushButton::clicked, this, [this] {
        if (DBGridEh2->CurrentRow() >= 0)
            ShowLedger(this, books::Account::Gift, DBGridEh2->Value(QStringLiteral("Code")).asString(),
                       DBGridEh2->Value(QStringLiteral("GoodsName")).asString());
    });
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFrm_GoodsSet::RzBitBtn7Click);
}

void TFrm_GoodsSet::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    // Loading happens only on the first show; later shows keep the lists and the edit state as
    // they were.
    if (!m_shown)
        FormShow();
}

void TFrm_GoodsSet::FormShow()
{
    m_shown = true;
    // Categories, goods, gifts and the filter combo load in this order. The combo comes last and
    // is filled with its signals blocked, so it runs no second goods query.
    OpenKinds();
    ReloadGoods();
    OpenGifts();
    FillKindFilter();
}

// ---- lists edited in place ----------------------------------------------------------

void TFrm_GoodsSet::InPlaceList::SetState(EditState s)
{
    state = s;
    // The grid holds its row while a row is being edited.
    grid->setEnabled(s == Browse);
}

void TFrm_GoodsSet::InPlaceList::BeginEditing()
{
    // Only the first keystroke changes the state; later ones in Edit or Insert return here.
    if (state != Browse)
        return;
    // With no current row, as in an empty list, typing starts a new row.
    if (grid->CurrentRow() < 0) {
        SetState(Insert);
        return;
    }
    // The key is remembered trimmed before the edits change it, and the save uses it to find the
    // stored row even when the code edit has been changed.
    editCode = grid->Value(keyField).asString().trimmed();
    SetState(Edit);
}

void TFrm_GoodsSet::InPlaceList::Open(const QString &sql, const QString &selectCode)
{
    // The state returns to Browse before the row is set, because the row handlers ignore rows
    // chosen while editing; OpenKinds and OpenGifts also call them afterwards.
    grid->SetResult(openOrEmpty(sql));
    SetState(Browse);
    // The default is the first row, or -1 for an empty list.
    int row = grid->RowCount() > 0 ? 0 : -1;
    // The match trims the stored key and ignores case, e.g. selectCode "a01" selects a row keyed
    // "A01 "; with no match the first row stays.
    for (int r = 0; !selectCode.isEmpty() && r < grid->RowCount(); ++r)
        if (grid->Value(r, keyField).asString().trimmed().compare(selectCode, Qt::CaseInsensitive) == 0) {
            row = r;
            break;
        }
    grid->SetCurrentRow(row);
}

// ---- categories -----------------------------------------------------------------

void TFrm_GoodsSet::OpenKinds(const QString &selectCode)
{
    // All columns are read, SysSet included, which KindRowChanged needs.
    m_kinds.Open(QStringLiteral("select * from D_GoodsKind "), selectCode);
    // Called directly so the edits and the locked state match the chosen row after each reload.
    KindRowChanged();
}

void TFrm_GoodsSet::KindRowChanged()
{
    // While editing, row changes do not overwrite the typed texts.
    if (m_kinds.state != Browse)
        return;
    const bool hasRow = DBGridEh1->CurrentRow() >= 0;
    RzDBEdit1->setText(hasRow ? DBGridEh1->Value(QStringLiteral("KindID")).asString() : QString());
    RzDBEdit2->setText(hasRow ? DBGridEh1->Value(QStringLiteral("KindName")).asString() : QString());
    // A row with SysSet 1 is built in: its edits and the delete button are disabled, so it can be
    // neither changed nor deleted here.
    const bool builtIn = hasRow && DBGridEh1->Value(QStringLiteral("SysSet")).asInt() == 1;
    for (QWidget *w : {static_cast<QWidget *>(RzBit_Delete), static_cast<QWidget *>(RzDBEdit1),
                       static_cast<QWidget *>(RzDBEdit2)})
        w->setEnabled(!builtIn);
}

void TFrm_GoodsSet::FillKindFilter()
{
    // Refilling selects "all" again without running the goods filter.
    const QSignalBlocker block(RzComb_QueryKind);
    // FillCombo's items are followed by the "all" entry at index 0, which stays selected.
    FillCombo(ConnectionString, QStringLiteral("select KindID,KindName from D_GoodsKind"), RzComb_QueryKind);
    RzComb_QueryKind->insertItem(0, QStringLiteral("--所有类别--"), kAllKinds);
    RzComb_QueryKind->setCurrentIndex(0);
}

void TFrm_GoodsSet::RzBit_addClick()
{
    // Starting a new row abandons unsaved edits of the current one.
    if (m_kinds.state != Browse)
        CancelKind();
    m_kinds.SetState(Insert);
    RzDBEdit1->clear();
    RzDBEdit2->clear();
    // A fresh row is never built in.
    for (QWidget *w : {static_cast<QWidget *>(RzBit_Delete), static_cast<QWidget *>(RzDBEdit1),
                       static_cast<QWidget *>(RzDBEdit2)})
        w->setEnabled(true);
    RzDBEdit1->setFocus();
}

bool TFrm_GoodsSet::PostKind()
{
    // With nothing typed there is nothing to save, and the save counts as done.
    if (m_kinds.state == Browse)
        return true;
    const QString code = RzDBEdit1->text().trimmed();
    const QString name = RzDBEdit2->text().trimmed();
    // The same checks as SaveCategory, repeated here so focus can move to the empty edit.
    if (code.isEmpty()) {
        Messages::Warn(QStringLiteral("\"种类编号\"不能为空！"));
        RzDBEdit1->setFocus();
        return false;
    }
    if (name.isEmpty()) {
        Messages::Warn(QStringLiteral("\"商品类别\"不能为空！"));
        RzDBEdit2->setFocus();
        return false;
    }
    // Computed before saving because OpenKinds resets the state; Insert counts as a change, as in
    // SaveCategory.
    const bool codeChanged = m_kinds.state == Insert || code.compare(m_kinds.editCode, Qt::CaseInsensitive) != 0;
    // In Insert mode an empty stored code tells SaveCategory to add.
    const Outcome saved = goods::SaveCategory(Db(), m_kinds.state == Insert ? QString() : m_kinds.editCode, code, name);
    // A refusal, e.g. a duplicate code, keeps the editing state with focus on the code.
    if (saved.status == Outcome::Refused) {
        Messages::Warn(saved.message);
        RzDBEdit1->setFocus();
        return false;
    }
    // ShowOutcome reports a failure; the editing state is kept so the user can try again.
    if (!ShowOutcome(saved, QString()))
        return false;
    // Reopening selects the saved code and returns to Browse; the filter combo is refilled so it
    // shows the new name or code.
    OpenKinds(code);
    FillKindFilter();
    // When the code changed, SaveCategory moved the goods to it, so the goods grid is queried
    // again with the current filter.
    if (codeChanged)
        QueryGoods();
    return true;
}

void TFrm_GoodsSet::CancelKind()
{
    // Back to Browse; the edits are then refilled from the current row, dropping what was typed.
    m_kinds.SetState(Browse);
    KindRowChanged();
}

void TFrm_GoodsSet::RzBit_DeleteClick()
{
    // In Insert mode there is no stored row yet, so delete only drops the unsaved one.
    if (m_kinds.state == Insert) {
        CancelKind();
        return;
    }
    if (DBGridEh1->CurrentRow() < 0)
        return;
    const QString code = DBGridEh1->Value(QStringLiteral("KindID")).asString().trimmed();
    // Checked before asking, so a category in use gets its message without a confirmation;
    // DeleteCategory checks again in its transaction.
    if (QueryExists(ConnectionString, QStringLiteral("Select goodsKind from D_GoodsStore where goodsKind=?"), {code})) {
        Messages::Info(QStringLiteral("商品类别不能删除！商品库存中有此类别的商品！"));
        return;
    }
    if (!Messages::AskToDelete(QStringLiteral("你确定要删除此商品种类吗？"), this, Messages::Icon::Information))
        return;
    if (!ShowOutcome(goods::DeleteCategory(Db(), code), QString()))
        return;
    // The list reopens on its first row.
    OpenKinds();
    FillKindFilter();
}

// ---- gifts ----------------------------------------------------------------------

void TFrm_GoodsSet::OpenGifts(const QString &selectCode)
{
    m_gifts.Open(QStringLiteral("select * from D_ExchangeGoods "), selectCode);
    GiftRowChanged();
}

void TFrm_GoodsSet::GiftRowChanged()
{
    // The same guard as for categories: typed texts are not overwritten while editing.
    if (m_gifts.state != Browse)
        return;
    const bool hasRow = DBGridEh2->CurrentRow() >= 0;
    // With no row, every edit is cleared.
    auto value = [&](const char *field) {
        return hasRow ? DBGridEh2->Value(QLatin1String(field)).asString() : QString();
    };
    RzDBEdit3->setText(value("Code"));
    RzDBEdit4->setText(value("GoodsName"));
    RzDBEdit5->setText(value("GoodsCount"));
    RzDBEdit6->setText(value("ExScore"));
}

void TFrm_GoodsSet::RzBitBtn1Click()
{
    // As with categories, a new row abandons unsaved edits.
    if (m_gifts.state != Browse)
        CancelGift();
    m_gifts.SetState(Insert);
    for (QLineEdit *e : {RzDBEdit3, RzDBEdit4, RzDBEdit5, RzDBEdit6})
        e->clear();
    RzDBEdit3->setFocus();
}

bool TFrm_GoodsSet::PostGift()
{
    if (m_gifts.state == Browse)
        return true;
    const QString code = RzDBEdit3->text().trimmed();
    const QString name = RzDBEdit4->text().trimmed();
    // All four are required, as SaveGift checks again; focus goes to the code edit whichever one
    // is empty.
    for (QLineEdit *e : {RzDBEdit3, RzDBEdit4, RzDBEdit5, RzDBEdit6})
        if (e->text().trimmed().isEmpty()) {
            Messages::Warn(QStringLiteral("兑换编号、商品名称、现有数量、所需积分 都不能为空！"));
            RzDBEdit3->setFocus();
            return false;
        }
    // Count and score go over as typed; SaveGift validates and converts them.
    const goods::Gift gift{code, name, RzDBEdit5->text(), RzDBEdit6->text()};
    // In Edit mode editCode is the stored code, so a changed code edit renames the gift and its
    // ledger rows.
    const Outcome saved = goods::SaveGift(Db(), m_gifts.state == Insert ? QString() : m_gifts.editCode, gift);
    if (saved.status == Outcome::Refused) {
        Messages::Warn(saved.message);
        RzDBEdit3->setFocus();
        return false;
    }
    if (!ShowOutcome(saved, QString()))
        return false;
    // The reopened list selects the saved code.
    OpenGifts(code);
    return true;
}

void TFrm_GoodsSet::CancelGift()
{
    m_gifts.SetState(Browse);
    GiftRowChanged();
}

void TFrm_GoodsSet::RzBitBtn3Click()
{
    // As for categories, delete in Insert mode only drops the unsaved row.
    if (m_gifts.state == Insert) {
        CancelGift();
        return;
    }
    if (DBGridEh2->CurrentRow() < 0)
        return;
    if (!Messages::AskToDelete(QStringLiteral("你确定要删除此兑换商品种类吗？"), this, Messages::Icon::Information))
        return;
    // Only the confirmation comes before DeleteGift.
    if (!ShowOutcome(goods::DeleteGift(Db(), DBGridEh2->Value(QStringLiteral("Code")).asString()), QString()))
        return;
    OpenGifts();
}

// ---- goods ----------------------------------------------------------------------

void TFrm_GoodsSet::QueryGoods()
{
    // GoodsListSql turns the filter combo's value and the search text into a statement with bound
    // parameters.
    const BoundSql s = GoodsListSql(ComboValue(RzComb_QueryKind), RzEd_QueryBH->text());
    DBGridEh3->OpenQuery(s.sql, s.params);
}

void TFrm_GoodsSet::ReloadGoods()
{
    // Reloads without the filter, so after a dialog saves, the full list shows although the combo
    // and the search edit keep their values.
    DBGridEh3->OpenQuery(GoodsListStatement());
}

void TFrm_GoodsSet::RzGoods_AddClick()
{
    // The editor lives on the stack for one modal run; Saved, read after Exec, decides the reload.
    TFrm_GoodsAdd editor(this);
    editor.GoodsMode = 0;
    Messages::Exec(&editor);
    if (editor.Saved)
        ReloadGoods();
}

void TFrm_GoodsSet::RzGoods_ImportClick()
{
    // The import dialog gets a title, the text 商品, a template file name, the template rows and the
    // function that runs ImportGoods on the shared database for each request.
    ImportKind kind{QStringLiteral("导入商品"), QStringLiteral("商品"), QStringLiteral("商品导入模板.xlsx"),
                    goods::GoodsImportTemplate(),
                    [](const sheet::Table &t, const importing::Request &r, const importing::Progress &p) {
                        return goods::ImportGoods(Db(), t, r, p);
                    }};
    TFrm_ImportSheet dlg(std::move(kind), this);
    Messages::Exec(&dlg);
    // Imported is read after the dialog ends, and only then is the list reloaded.
    if (dlg.Imported)
        ReloadGoods();
}

void TFrm_GoodsSet::RzBit_GoodsModiClick()
{
    if (DBGridEh3->CurrentRow() < 0) {
        Messages::Info(QStringLiteral("没有可以修改的商品！"));
        return;
    }
    auto text = [&](const char *field) { return DBGridEh3->Value(QLatin1String(field)).asString(); };
    TFrm_GoodsAdd editor(this);
    editor.GoodsMode = 1;
    // The trimmed code is the key ModifyGoods updates by. OldKindID comes from the GoodsKind
    // column, the code, not the GoodsKind1 text the grid shows.
    editor.OldGoodsID = text("GoodsID").trimmed();
    editor.OldKindID = text("GoodsKind").trimmed();
    // Set before Exec; in modify mode showEvent keeps these texts and only disables the count.
    editor.RzEd_GoodsID->setText(text("GoodsID").trimmed());
    editor.RzEd_GoodsName->setText(text("GoodsName"));
    editor.RzEd_GoodsUnit->setText(text("GoodsUnit"));
    editor.RzEd_GoodsBuy->setText(text("BuyPrice"));
    editor.RzEd_GoodsSale->setText(text("SalePrice"));
    editor.RzEd_GoodsCount->setText(text("GoodsCount"));
    editor.RzEd_GoodsDisc->setText(text("GoodsDisc"));
    Messages::Exec(&editor);
    if (editor.Saved)
        ReloadGoods();
}

void TFrm_GoodsSet::RzBitBtn5Click()
{
    if (DBGridEh3->CurrentRow() < 0) {
        Messages::Info(QStringLiteral("没有可以进退/货的商品！"));
        return;
    }
    auto text = [&](const char *field) { return DBGridEh3->Value(QLatin1String(field)).asString(); };
    TFrm_GoodsBuySale dialog(this);
    dialog.RzEdit1->setText(text("GoodsID"));
    dialog.RzEdit2->setText(text("GoodsName"));
    // The shown stock is what the dialog first checks a return against.
    dialog.RzEdit3->setText(text("GoodsCount"));
    dialog.RzEdit4->setText(text("BuyPrice"));
    dialog.RzEd_Count->setText(QStringLiteral("0"));
    Messages::Exec(&dialog);
    if (dialog.Saved)
        ReloadGoods();
}

void TFrm_GoodsSet::RzBitBtn7Click()
{
    if (DBGridEh3->CurrentRow() < 0)
        return;
    const QString code = DBGridEh3->Value(QStringLiteral("GoodsID")).asString().trimmed();
    // Goods with sales rows need an extra Yes before the usual delete confirmation; a No or a
    // close ends here.
    if (QueryExists(ConnectionString, QStringLiteral(" select GoodsID from T_GoodsCostDetailInfo where GoodsId=?"), {code})
        && Messages::Show(QStringLiteral("此商品已售出过,如果删除,则原售出商品记录名称将为空！"), QStringLiteral("警告"),
                          Messages::Icon::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!Messages::AskToDelete(QStringLiteral("你确定要删除当前商品列吗？"), this))
        return;
    if (!ShowOutcome(goods::DeleteGoods(Db(), code), QString()))
        return;
    // After a delete the grid is queried with the current filter, unlike the reloads after the
    // dialogs.
    QueryGoods();
}
