/*
 * Maintains two lists in one dialog: member levels from D_MemberLevel and discount styles from
 * D_CardCheapStyle, each shown as a grid beside an edit panel with five buttons. Each half has its
 * own Browse/Edit/Insert state. In Browse, the current grid row is copied into the edits; editing
 * or inserting disables the grid until a save or cancel. Saves and deletes go through the
 * cardsettings functions, and Shown turns their Result into a message or a focused edit. On
 * success the list is re-read and stands on the saved row. Rows whose built-in flag is 1 are
 * locked against editing and deletion, and nothing is read until the dialog is first shown.
 */
#include "Ut_HYCardSet.h"
#include "CardSettings.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Object names are passed as Latin-1 C strings so call sites stay short; the length limit goes
// straight to NewLineEdit.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength = 0)
{
    return NewLineEdit(parent, QString::fromLatin1(name), maxLength);
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    // Every button of both panels gets the same 70 by 26 size.
    return NamedButton(parent, name, text, hint, QSize(70, 26));
}

// A validation failure: the warning, the focus on the offending edit, nothing written.
bool refuse(QWidget *focus, const QString &text)
{
    Messages::Warn(text);
    focus->setFocus();
    return false;
}

// A list re-read in code order, standing on the row whose code is `select` when given.
void Reread(DBGridEh *grid, const QString &sql, const QString &codeField, const QString &select)
{
    // A database error leaves the grid with an empty result rather than keeping the rows of the
    // last read.
    try {
        grid->SetResult(Db().query(sql));
    } catch (const db::DbError &) {
        grid->SetResult(db::Result());
    }
    // With no code to select, the grid keeps whatever current row SetResult gave it.
    if (select.isEmpty())
        return;
    // Codes are compared after trimming, so a stored "A1  " matches a select of "A1". If several
    // rows match, the last one stays current.
    for (int row = 0; row < grid->RowCount(); ++row)
        if (grid->Value(row, codeField).asString().trimmed() == select)
            grid->SetCurrentRow(row);
}

} // namespace

// A refusal as the warning on its edit, a failure as an error; true when stored.
bool TFrm_HYCardSet::Shown(const cardsettings::Result &r, const QString &failure)
{
    // Only a stored result returns true. Every other path returns false, so callers keep their
    // edit state and skip the re-read.
    if (r.stored())
        return true;
    // A Failed outcome is shown as an error: the caller's prefix followed by the outcome message.
    // No edit gets focus.
    if (r.outcome.status == Outcome::Failed) {
        Messages::Error(failure + r.outcome.message);
        return false;
    }
    QWidget *focus = nullptr;
    // The refused field picks the edit that shows it, so the warning lands where the user must
    // correct the value.
    switch (r.field) {
    case cardsettings::Field::LevelId: focus = RzDBEdit1; break;
    case cardsettings::Field::LevelName: focus = RzDBEdit2; break;
    case cardsettings::Field::LevelRate: focus = RzDBEdit3; break;
    case cardsettings::Field::LevelScoreUp: focus = RzDBEdit4; break;
    case cardsettings::Field::LevelScoreDown: focus = RzDBEdit5; break;
    case cardsettings::Field::StyleId: focus = RzDBEdit6; break;
    case cardsettings::Field::StyleName: focus = RzDBEdit7; break;
    case cardsettings::Field::StyleKind: focus = RzDBLookupComboBox1; break;
    case cardsettings::Field::StyleCost: focus = RzDBEdit11; break;
    case cardsettings::Field::StyleCredit:
        // The credit value lives on two pages. Kind "02" shows it in RzDBEdit12 on the count page
        // and any other kind in RzDBEdit8 on the deposit page, matching the edit RzBit_save2Click
        // reads it from.
        focus = ComboValue(RzDBLookupComboBox1) == QLatin1String("02") ? RzDBEdit12 : RzDBEdit8;
        break;
    case cardsettings::Field::None: break;
    }
    // A refusal that names no field (Field::None) is shown as information only and moves no focus.
    if (!focus) {
        Messages::Info(r.outcome.message);
        return false;
    }
    return refuse(focus, r.outcome.message);
}

TFrm_HYCardSet::TFrm_HYCardSet(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_HYCardSet"));
    SetTitle(QStringLiteral("会员卡类型设置"));
    SetChildScreen(true);
    Panel2->hide();
    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(8, 8, 8, 8);
    // Levels sit above and styles below, each with stretch 1, so they split the body height
    // evenly.
    lay->addWidget(BuildLevels(), 1);
    lay->addWidget(BuildStyles(), 1);
    resize(900, 620);
}

QGroupBox *TFrm_HYCardSet::BuildLevels()
{
    auto *box = new QGroupBox(QStringLiteral("会员卡级别设置"), Body());
    auto *lay = new QHBoxLayout(box);
    DBGridEh1 = new DBGridEh(box);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Only the rate column is right-aligned, formatted with two decimals and given no footer; the
    // other columns take GridColumn defaults.
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    DBGridEh1->SetColumns({
        {QStringLiteral("ID"), QStringLiteral("级别ID"), 60},
        {QStringLiteral("UserName"), QStringLiteral("级别名称"), 110},
        {QStringLiteral("rate"), QStringLiteral("折扣率"), 60, QStringLiteral("0.00"), GridColumn::NoFooter, right},
        {QStringLiteral("ScoreUp"), QStringLiteral("积分下线"), 80},
        {QStringLiteral("ScoreDown"), QStringLiteral("积分上线"), 80},
    });
    lay->addWidget(DBGridEh1, 3);

    auto *side = new QVBoxLayout;
    auto *g = new QGridLayout;
    // Length limits are 4 characters for the level ID, 20 for its name and 8 for each score bound.
    // The rate has no length limit and is kept in range by the editingFinished handler below.
    RzDBEdit1 = edit(box, "RzDBEdit1", 4);
    RzDBEdit2 = edit(box, "RzDBEdit2", 20);
    RzDBEdit3 = edit(box, "RzDBEdit3");
    InstallKeyFilter(RzDBEdit3, 3, 2);
    RzDBEdit4 = edit(box, "RzDBEdit4", 8);
    InstallKeyFilter(RzDBEdit4, 2, 0);
    RzDBEdit5 = edit(box, "RzDBEdit5", 8);
    InstallKeyFilter(RzDBEdit5, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("级别ID"), box), 0, 0);
    g->addWidget(RzDBEdit1, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("级别名称"), box), 1, 0);
    g->addWidget(RzDBEdit2, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("折扣率"), box), 2, 0);
    g->addWidget(RzDBEdit3, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("（注：0.7即为打七折）"), box), 2, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("积分区间 从"), box), 3, 0);
    g->addWidget(RzDBEdit4, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), box), 3, 2);
    g->addWidget(RzDBEdit5, 3, 3);
    side->addLayout(g);
    auto *buttons = new QHBoxLayout;
    RzBit_add = button(box, "RzBit_add", QStringLiteral("增加"), QStringLiteral("增加会员卡级别"));
    RzBit_Edit = button(box, "RzBit_Edit", QStringLiteral("编辑"), QStringLiteral("编辑会员卡信息"));
    RzBit_Save = button(box, "RzBit_Save", QStringLiteral("保存"), QStringLiteral("保存会员卡信息"));
    RzBit_Cancel = button(box, "RzBit_Cancel", QStringLiteral("取消"), QStringLiteral("取消编辑会员卡级别"));
    RzBit_Delete = button(box, "RzBit_Delete", QStringLiteral("删除"), QStringLiteral("删除会员卡级别"));
    for (QPushButton *b : {RzBit_add, RzBit_Edit, RzBit_Save, RzBit_Cancel, RzBit_Delete})
        buttons->addWidget(b);
    side->addLayout(buttons);
    side->addStretch();
    lay->addLayout(side, 2);

    connect(DBGridEh1, &DBGridEh::currentRowChanged, this, &TFrm_HYCardSet::LevelRowChanged);
    connect(RzBit_add, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_addClick);
    connect(RzBit_Edit, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_EditClick);
    connect(RzBit_Save, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_SaveClick);
    connect(RzBit_Cancel, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_CancelClick);
    connect(RzBit_Delete, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_DeleteClick);
    // Typing into a shown row starts editing it.
    for (QLineEdit *e : {RzDBEdit1, RzDBEdit2, RzDBEdit3, RzDBEdit4, RzDBEdit5})
        connect(e, &QLineEdit::textEdited, this, [this] {
            // textEdited fires only on user typing, not on setText, so LevelRowChanged filling the
            // edits never starts an edit. In Edit or Insert state the check makes further typing a
            // no-op.
            if (m_levelState == EditState::Browse)
                RzBit_EditClick();
        });
    // When typing ends, a parsed rate is clamped into 0..1: "1.5" becomes "1" and "-0.2" becomes
    // "0". Text that does not parse as a number, such as "abc", is left unchanged.
    connect(RzDBEdit3, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const double rate = RzDBEdit3->text().trimmed().toDouble(&ok);
        if (ok && rate > 1)
            RzDBEdit3->setText(QStringLiteral("1"));
        else if (ok && rate < 0)
            RzDBEdit3->setText(QStringLiteral("0"));
    });
    return box;
}

QGroupBox *TFrm_HYCardSet::BuildStyles()
{
    auto *box = new QGroupBox(QStringLiteral("会员卡优惠方式设置"), Body());
    auto *lay = new QHBoxLayout(box);
    DBGridEh2 = new DBGridEh(box);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    // The grid shows the KindName looked up by the read query; the raw CheapKind code, used to
    // pick the page, stays in the result but is not shown as a column.
    DBGridEh2->SetColumns({
        {QStringLiteral("CheapID"), QStringLiteral("优惠编号"), 60},
        {QStringLiteral("CheapName"), QStringLiteral("优惠项目名称"), 110},
        {QStringLiteral("KindName"), QStringLiteral("优惠种类"), 70},
        {QStringLiteral("ReMark"), QStringLiteral("优惠说明"), 200},
    });
    lay->addWidget(DBGridEh2, 3);

    auto *side = new QVBoxLayout;
    auto *g = new QGridLayout;
    RzDBEdit6 = edit(box, "RzDBEdit6", 4);
    RzDBEdit7 = edit(box, "RzDBEdit7", 20);
    // The kind combo is filled at first show from D_CardCheapKind, not here.
    RzDBLookupComboBox1 = new QComboBox(box);
    RzDBLookupComboBox1->setObjectName(QStringLiteral("RzDBLookupComboBox1"));
    g->addWidget(new QLabel(QStringLiteral("优惠编号"), box), 0, 0);
    g->addWidget(RzDBEdit6, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("优惠项目名称"), box), 1, 0);
    g->addWidget(RzDBEdit7, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("优惠的种类"), box), 2, 0);
    g->addWidget(RzDBLookupComboBox1, 2, 1);
    side->addLayout(g);

    // Two pages share one slot. Page 0 (deposit) takes the amount credited against the fixed 100
    // shown in red; page 1 (count) takes a payment and a number of uses.
    Notebook1 = new QStackedWidget(box);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    auto *deposit = new QWidget(Notebook1);
    auto *dl = new QHBoxLayout(deposit);
    dl->setContentsMargins(0, 0, 0, 0);
    RzDBEdit8 = edit(deposit, "RzDBEdit8", 7);
    InstallKeyFilter(RzDBEdit8, 2, 0);
    auto *hundred = new QLabel(QStringLiteral("100"), deposit);
    hundred->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    dl->addWidget(new QLabel(QStringLiteral("交费"), deposit));
    dl->addWidget(hundred);
    dl->addWidget(new QLabel(QStringLiteral("元相当于存入卡中"), deposit));
    dl->addWidget(RzDBEdit8);
    dl->addWidget(new QLabel(QStringLiteral("元"), deposit));
    dl->addStretch();
    auto *count = new QWidget(Notebook1);
    auto *cl = new QHBoxLayout(count);
    cl->setContentsMargins(0, 0, 0, 0);
    RzDBEdit11 = edit(count, "RzDBEdit11", 8);
    InstallKeyFilter(RzDBEdit11, 2, 0);
    RzDBEdit12 = edit(count, "RzDBEdit12", 8);
    InstallKeyFilter(RzDBEdit12, 2, 0);
    cl->addWidget(new QLabel(QStringLiteral("交费用"), count));
    cl->addWidget(RzDBEdit11);
    cl->addWidget(new QLabel(QStringLiteral("元 可消费"), count));
    cl->addWidget(RzDBEdit12);
    cl->addWidget(new QLabel(QStringLiteral("次"), count));
    cl->addStretch();
    // Page order matters: KindChanged switches to index 0 for kind "01" and index 1 for kind "02".
    Notebook1->addWidget(deposit);
    Notebook1->addWidget(count);
    side->addWidget(Notebook1);

    auto *buttons = new QHBoxLayout;
    RzBit_Add2 = button(box, "RzBit_Add2", QStringLiteral("增加"), QStringLiteral("增加优惠方式"));
    RzBit_Edit2 = button(box, "RzBit_Edit2", QStringLiteral("编辑"), QStringLiteral("编辑优惠方式"));
    RzBit_save2 = button(box, "RzBit_save2", QStringLiteral("保存"), QStringLiteral("保存优惠方式"));
    RzBit_Cancel2 = button(box, "RzBit_Cancel2", QStringLiteral("取消"), QStringLiteral("取消编辑"));
    RzBit_Delete2 = button(box, "RzBit_Delete2", QStringLiteral("删除"), QStringLiteral("删除优惠方式"));
    for (QPushButton *b : {RzBit_Add2, RzBit_Edit2, RzBit_save2, RzBit_Cancel2, RzBit_Delete2})
        buttons->addWidget(b);
    side->addLayout(buttons);
    side->addStretch();
    lay->addLayout(side, 2);

    connect(DBGridEh2, &DBGridEh::currentRowChanged, this, &TFrm_HYCardSet::StyleRowChanged);
    // currentIndexChanged swaps the page on any index change unless signals are blocked. activated
    // fires only on a user choice, so only a user choice starts an edit.
    connect(RzDBLookupComboBox1, &QComboBox::currentIndexChanged, this, &TFrm_HYCardSet::KindChanged);
    connect(RzDBLookupComboBox1, &QComboBox::activated, this, [this] {
        if (m_styleState == EditState::Browse)
            RzBit_Edit2Click();
    });
    connect(RzBit_Add2, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_Add2Click);
    connect(RzBit_Edit2, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_Edit2Click);
    connect(RzBit_save2, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_save2Click);
    connect(RzBit_Cancel2, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_Cancel2Click);
    connect(RzBit_Delete2, &QPushButton::clicked, this, &TFrm_HYCardSet::RzBit_Delete2Click);
    // Same rule as the level edits: user typing in any style edit, on either page, starts Edit on
    // the current row.
    for (QLineEdit *e : {RzDBEdit6, RzDBEdit7, RzDBEdit8, RzDBEdit11, RzDBEdit12})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (m_styleState == EditState::Browse)
                RzBit_Edit2Click();
        });
    return box;
}

void TFrm_HYCardSet::showEvent(QShowEvent *event)
{
    // The flag is set before the reads so a later show does not re-read. The combo's signals are
    // blocked while it is filled so filling it does not run KindChanged.
    if (!m_shown) {
        m_shown = true;
        const QSignalBlocker block(RzDBLookupComboBox1);
        FillCombo(ConnectionString, QStringLiteral("select KindId,KindName from D_CardCheapKind"), RzDBLookupComboBox1);
        // Levels are read before styles. Each read ends in Browse state and copies the current row
        // into the edits.
        ReadLevels();
        ReadStyles();
    }
    TfrmDialog::showEvent(event);
}

// ---- levels ------------------------------------------------------------------------

void TFrm_HYCardSet::ReadLevels(const QString &select)
{
    // Reads the levels in ID order, including the SysSet flag that LevelBuiltIn checks, then
    // returns to Browse so the edits show the selected row.
    Reread(DBGridEh1, QStringLiteral("select ID,UserName,rate,ScoreUp,ScoreDown,SysSet from D_MemberLevel    order by ID "),
           QStringLiteral("ID"), select);
    SetLevelState(EditState::Browse);
}

bool TFrm_HYCardSet::LevelBuiltIn() const
{
    // With no current row this is false, so an empty grid never locks the panel.
    return DBGridEh1->CurrentRow() >= 0 && DBGridEh1->Value(QStringLiteral("SysSet")).asInt() == 1;
}

void TFrm_HYCardSet::LevelRowChanged()
{
    // In Edit or Insert the grid is disabled and the edits hold the user's input, which a row
    // change must not overwrite.
    if (m_levelState != EditState::Browse)
        return;
    auto value = [this](const char *f) { return DBGridEh1->Value(QString::fromLatin1(f)).asString(); };
    RzDBEdit1->setText(value("ID"));
    RzDBEdit2->setText(value("UserName"));
    RzDBEdit3->setText(value("rate"));
    RzDBEdit4->setText(value("ScoreUp"));
    RzDBEdit5->setText(value("ScoreDown"));
    // Locks the panel for a built-in level and unlocks it otherwise, so the lock follows the row.
    ProtectLevel(LevelBuiltIn());
}

void TFrm_HYCardSet::ProtectLevel(bool builtIn)
{
    // Save, Cancel and Add stay enabled either way, so a new level can still be added while a
    // built-in row is shown.
    for (QWidget *w : std::initializer_list<QWidget *>{RzBit_Delete, RzBit_Edit, RzDBEdit1, RzDBEdit2, RzDBEdit3,
                                                       RzDBEdit4, RzDBEdit5})
        w->setEnabled(!builtIn);
}

void TFrm_HYCardSet::SetLevelState(EditState s)
{
    m_levelState = s;
    // The grid is usable only in Browse, which pins the current row that Edit and Delete act on.
    DBGridEh1->setEnabled(s == EditState::Browse);
    if (s == EditState::Browse)
        LevelRowChanged();
}

void TFrm_HYCardSet::RzBit_addClick()
{
    // An unfinished edit or insert is dropped first: cancelling returns to Browse and reloads the
    // edits from the current row, and they are then cleared below.
    if (m_levelState != EditState::Browse)
        RzBit_CancelClick();
    m_levelState = EditState::Insert;
    // An insert keeps no original ID, so the save sends an empty one.
    m_levelOrigId.clear();
    for (QLineEdit *e : {RzDBEdit1, RzDBEdit2, RzDBEdit3, RzDBEdit4, RzDBEdit5})
        e->clear();
    // A built-in row may have locked the edits; an insert always unlocks them.
    ProtectLevel(false);
    DBGridEh1->setEnabled(false);
    RzDBEdit1->setFocus();
}

void TFrm_HYCardSet::RzBit_EditClick()
{
    // Returns silently when already editing, with no row, or on a built-in row, so the typing
    // handlers can call it on every keystroke.
    if (m_levelState != EditState::Browse || DBGridEh1->CurrentRow() < 0 || LevelBuiltIn())
        return;
    // The ID as it was when editing began is kept, trimmed, so the save can name the row even if
    // the user changes the ID field.
    m_levelOrigId = DBGridEh1->Value(QStringLiteral("ID")).asString().trimmed();
    // Entering Edit disables the grid but does not copy the row again, so a character typed to
    // start the edit stays in place.
    SetLevelState(EditState::Edit);
}

void TFrm_HYCardSet::RzBit_SaveClick()
{
    if (m_levelState == EditState::Browse)
        return;
    // Insert passes an empty original ID and Edit passes the one captured by RzBit_EditClick. The
    // five fields go as typed, untrimmed.
    const cardsettings::LevelInput level{m_levelState == EditState::Insert ? QString() : m_levelOrigId,
                                         RzDBEdit1->text(), RzDBEdit2->text(), RzDBEdit3->text(),
                                         RzDBEdit4->text(), RzDBEdit5->text()};
    // On success the list is re-read standing on the ID just saved, which also ends the edit. On a
    // refusal or failure the panel stays in its edit state for correction.
    if (Shown(cardsettings::SaveLevel(Db(), level), QStringLiteral("会员卡级别保存失败：")))
        ReadLevels(RzDBEdit1->text().trimmed());
}

void TFrm_HYCardSet::RzBit_CancelClick()
{
    // Cancel discards typed values by reloading the current row into the edits.
    SetLevelState(EditState::Browse);
}

void TFrm_HYCardSet::RzBit_DeleteClick()
{
    // During an insert there is no stored row yet, so Delete only abandons the insert.
    if (m_levelState == EditState::Insert) {
        RzBit_CancelClick();
        return;
    }
    if (DBGridEh1->CurrentRow() < 0 || LevelBuiltIn())
        return;
    // Nothing is deleted unless the user confirms.
    if (!Messages::AskToDelete(QStringLiteral("你确定要删除此类型卡信息吗？"), this, Messages::Icon::Information))
        return;
    // The untrimmed ID from the grid is passed; on success the list is re-read with no row to
    // select.
    if (Shown(cardsettings::DeleteLevel(Db(), DBGridEh1->Value(QStringLiteral("ID")).asString()),
              QStringLiteral("会员卡级别删除失败：")))
        ReadLevels();
}

// ---- styles ------------------------------------------------------------------------

void TFrm_HYCardSet::ReadStyles(const QString &select)
{
    // The kind name comes from a correlated subquery so the grid can show it beside the stored
    // CheapKind code.
    Reread(DBGridEh2,
           QStringLiteral("select ID,CheapID,CheapKind,CheapName,CostMoney,CheapMoney,ReMark,sysSet,"
                          "(select KindName from D_CardCheapKind k where k.KindId=s.CheapKind) as KindName "
                          "from D_CardCheapStyle s   order by CheapID "),
           QStringLiteral("CheapID"), select);
    SetStyleState(EditState::Browse);
}

bool TFrm_HYCardSet::StyleBuiltIn() const
{
    // The built-in flag of styles is the sysSet column, read by the query above.
    return DBGridEh2->CurrentRow() >= 0 && DBGridEh2->Value(QStringLiteral("sysSet")).asInt() == 1;
}

void TFrm_HYCardSet::StyleRowChanged()
{
    if (m_styleState != EditState::Browse)
        return;
    auto value = [this](const char *f) { return DBGridEh2->Value(QString::fromLatin1(f)).asString(); };
    RzDBEdit6->setText(value("CheapID"));
    RzDBEdit7->setText(value("CheapName"));
    {
        // Signals are blocked so setting the row's kind emits no currentIndexChanged; KindChanged
        // runs once below instead.
        const QSignalBlocker block(RzDBLookupComboBox1);
        // A kind code not found in the combo leaves it with no selection, and KindChanged then
        // keeps the page that was showing.
        if (!SelectComboValue(RzDBLookupComboBox1, value("CheapKind").trimmed()))
            RzDBLookupComboBox1->setCurrentIndex(-1);
    }
    KindChanged();
    RzDBEdit11->setText(value("CostMoney"));
    // Both pages show the one CheapMoney column; the page of the kind is saved.
    RzDBEdit8->setText(value("CheapMoney"));
    RzDBEdit12->setText(value("CheapMoney"));
    // The lock covers the kind combo and both pages; RzDBEdit8, RzDBEdit11 and RzDBEdit12 are
    // disabled through Notebook1.
    ProtectStyle(StyleBuiltIn());
}

void TFrm_HYCardSet::KindChanged()
{
    const QString kind = ComboValue(RzDBLookupComboBox1);
    // Only the codes "01" and "02" switch pages; an empty or other code leaves the current page
    // shown.
    if (kind == QLatin1String("01"))
        Notebook1->setCurrentIndex(0);
    else if (kind == QLatin1String("02"))
        Notebook1->setCurrentIndex(1);
}

void TFrm_HYCardSet::ProtectStyle(bool builtIn)
{
    for (QWidget *w : std::initializer_list<QWidget *>{RzBit_Delete2, RzBit_Edit2, RzDBEdit6, RzDBEdit7,
                                                       RzDBLookupComboBox1, Notebook1})
        w->setEnabled(!builtIn);
}

void TFrm_HYCardSet::SetStyleState(EditState s)
{
    m_styleState = s;
    // As with levels, the grid is enabled only in Browse, and returning to Browse reloads the
    // edits from the current row.
    DBGridEh2->setEnabled(s == EditState::Browse);
    if (s == EditState::Browse)
        StyleRowChanged();
}

void TFrm_HYCardSet::RzBit_Add2Click()
{
    // An unfinished style edit or insert is cancelled first, reloading the row before the edits
    // are cleared below.
    if (m_styleState != EditState::Browse)
        RzBit_Cancel2Click();
    m_styleState = EditState::Insert;
    m_styleOrigId.clear();
    for (QLineEdit *e : {RzDBEdit6, RzDBEdit7, RzDBEdit8, RzDBEdit11, RzDBEdit12})
        e->clear();
    {
        // Clearing the kind with signals blocked leaves the last shown page in place until the
        // user picks a kind.
        const QSignalBlocker block(RzDBLookupComboBox1);
        RzDBLookupComboBox1->setCurrentIndex(-1);
    }
    ProtectStyle(false);
    DBGridEh2->setEnabled(false);
    RzDBEdit6->setFocus();
}

void TFrm_HYCardSet::RzBit_Edit2Click()
{
    // Returns silently when already editing, with no row, or on a built-in style, so user typing
    // and combo choices can call it freely.
    if (m_styleState != EditState::Browse || DBGridEh2->CurrentRow() < 0 || StyleBuiltIn())
        return;
    // The CheapID at edit time is kept, trimmed, as the original key for the save.
    m_styleOrigId = DBGridEh2->Value(QStringLiteral("CheapID")).asString().trimmed();
    SetStyleState(EditState::Edit);
}

void TFrm_HYCardSet::RzBit_save2Click()
{
    if (m_styleState == EditState::Browse)
        return;
    // The credit field is read from the page of the chosen kind: RzDBEdit12 for kind "02",
    // otherwise RzDBEdit8. CostMoney always comes from RzDBEdit11, whatever the kind.
    const QString kind = ComboValue(RzDBLookupComboBox1);
    const cardsettings::StyleInput style{m_styleState == EditState::Insert ? QString() : m_styleOrigId,
                                         RzDBEdit6->text(), RzDBEdit7->text(), kind,
                                         (kind == QLatin1String("02") ? RzDBEdit12 : RzDBEdit8)->text(),
                                         RzDBEdit11->text()};
    // On success the styles are re-read standing on the saved CheapID; otherwise the panel stays
    // in its edit state.
    if (Shown(cardsettings::SaveStyle(Db(), style), QStringLiteral("优惠方式保存失败：")))
        ReadStyles(RzDBEdit6->text().trimmed());
}

void TFrm_HYCardSet::RzBit_Cancel2Click()
{
    SetStyleState(EditState::Browse);
}

void TFrm_HYCardSet::RzBit_Delete2Click()
{
    // During an insert there is no stored style yet, so Delete only abandons the insert.
    if (m_styleState == EditState::Insert) {
        RzBit_Cancel2Click();
        return;
    }
    if (DBGridEh2->CurrentRow() < 0 || StyleBuiltIn())
        return;
    // The in-use check runs before the confirmation, so the user is not asked about a style that
    // is still on a card.
    const QString id = DBGridEh2->Value(QStringLiteral("CheapID")).asString();
    // If the check itself raises a database error, the deletion still goes on to the confirmation.
    try {
        if (cardsettings::StyleInUse(Db(), id)) {
            Messages::Info(QStringLiteral("会员卡中现在有此优惠方式不能删除！"));
            return;
        }
    } catch (const db::DbError &) {
    }
    if (!Messages::AskToDelete(QStringLiteral("你确定要删除此优惠信息吗？"), this, Messages::Icon::Information))
        return;
    // On success the styles are re-read with no row to select.
    if (Shown(cardsettings::DeleteStyle(Db(), id), QStringLiteral("优惠方式删除失败：")))
        ReadStyles();
}
