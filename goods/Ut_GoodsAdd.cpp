/*
 * The goods editor dialog: a two-column grid of category, code, name, unit, prices, count and
 * lowest discount, with a read-only note explaining the lowest discount. The opener sets GoodsMode
 * and, for a modify, the old code, the category and the edit texts before showing it. showEvent
 * then fills the category list and prepares the edits for that mode. Saving repeats the
 * required-field and discount checks and hands a GoodsRecord to CreateGoods or ModifyGoods. The
 * dialog closes with Saved set only when that operation succeeds.
 */
#include "Ut_GoodsAdd.h"
#include "GoodsOperations.h"
#include "GoodsRules.h"

#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The note shown under the edits, one entry per line; the lines are joined with newlines and shown
// without wrapping.
const char *kMemoLines[] = {
    " 注“最低折扣”：比如面包这个商品我们设置 “最低折扣”为8折，",
    "那么不同人消费这个面包折扣会有所不同，比如普通会员消费打9折，",
    "那么普通会员消费面包就打9折。高级会员打折属性是7折，那么当他",
    "消费这面包时，7折小于最低折扣8折，那么会按照8折执行。 如果最",
    "低折扣是1，那么所有会员消费这个商品都不再打折，这样设置适合",
    "特价商品的情况。如果最低折扣是0，那么此商品的实际折扣按照会",
    "员折扣来确定。(0.8及为打八折)",
};

// Value of the "all categories" entry put at the top of the combo; saving with it selected is
// refused.
const QString kAllKinds = QStringLiteral("9999");
} // namespace

TFrm_GoodsAdd::TFrm_GoodsAdd(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_GoodsAdd"));
    SetTitle(QStringLiteral("商品库存管理"));
    setWindowTitle(QStringLiteral("商品管理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    QWidget *body = Body();
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 8);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);

    RzCmb_Kind = new QComboBox(body);
    RzCmb_Kind->setObjectName(QStringLiteral("RzCmb_Kind"));
    RzEd_GoodsID = NewLineEdit(body, QStringLiteral("RzEd_GoodsID"), 20);
    RzEd_GoodsName = NewLineEdit(body, QStringLiteral("RzEd_GoodsName"), 40);
    RzEd_GoodsUnit = NewLineEdit(body, QStringLiteral("RzEd_GoodsUnit"), 20);
    RzEd_GoodsBuy = NewLineEdit(body, QStringLiteral("RzEd_GoodsBuy"), 7);
    RzEd_GoodsSale = NewLineEdit(body, QStringLiteral("RzEd_GoodsSale"), 7);
    // No length limit: in modify mode the edit shows the stored stock whole (1234.567);
    // the amount cap and three decimals bound what can be typed.
    RzEd_GoodsCount = NewLineEdit(body, QStringLiteral("RzEd_GoodsCount"));
    RzEd_GoodsDisc = NewLineEdit(body, QStringLiteral("RzEd_GoodsDisc"), 7);

    const struct {
        const char *label;
        QWidget *control;
    } rows[] = {
        {"商品种类：", RzCmb_Kind},       {"商品编号：", RzEd_GoodsID},   {"商品名称：", RzEd_GoodsName},
        {"单位：", RzEd_GoodsUnit},       {"进货价格：", RzEd_GoodsBuy},  {"出售价格：", RzEd_GoodsSale},
        {"商品数量：", RzEd_GoodsCount},  {"最低折扣：", RzEd_GoodsDisc},
    };
    // Two label/control pairs go on each grid row: r=0 goes to row 0, columns 0 and 1; r=1 to row
    // 0, columns 2 and 3; r=6, the count, to row 3, columns 0 and 1.
    int r = 0;
    for (const auto &row : rows) {
        auto *label = new QLabel(QString::fromUtf8(row.label), body);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, r / 2, (r % 2) * 2);
        grid->addWidget(row.control, r / 2, (r % 2) * 2 + 1);
        ++r;
    }

    for (QLineEdit *e : {RzEd_GoodsBuy, RzEd_GoodsSale, RzEd_GoodsDisc})
        AttachNumeric(e, 3, 2);
    AttachNumeric(RzEd_GoodsCount, 3, 3);
    // The discount is left out here; its text is replaced on editingFinished instead.
    for (QLineEdit *e : {RzEd_GoodsBuy, RzEd_GoodsSale, RzEd_GoodsCount})
        FillWhenLeftEmpty(e, QStringLiteral("0"));
    connect(RzEd_GoodsDisc, &QLineEdit::editingFinished, this, &TFrm_GoodsAdd::RzEd_GoodsDiscExit);

    RzMemo1 = new QPlainTextEdit(body);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    QStringList memo;
    for (const char *line : kMemoLines)
        memo << QString::fromUtf8(line);
    RzMemo1->setPlainText(memo.join(QLatin1Char('\n')));
    RzMemo1->setReadOnly(true);
    // Disabled as well as read-only, so the note takes neither focus nor input.
    RzMemo1->setEnabled(false);
    RzMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RzMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RzMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RzMemo1->setFixedHeight(136);
    layout->addWidget(RzMemo1);

    // The save button sits beside the inherited exit button.
    RzBit_Save = AddBottomButton(QStringLiteral("RzBit_Save"), QStringLiteral("保存"), QStringLiteral("保存当前商品信息"));
    connect(RzBit_Save, &QPushButton::clicked, this, &TFrm_GoodsAdd::RzBit_SaveClick);
    resize(540, 350);
}

void TFrm_GoodsAdd::showEvent(QShowEvent *event)
{
    // Reset on every show, so a reused dialog reports only a save made this time.
    Saved = false;
    TfrmDialog::showEvent(event);
    // Categories are read again on each show, so ones added since the last show appear.
    FillCombo(ConnectionString, QStringLiteral("select KindID,KindName from D_GoodsKind"), RzCmb_Kind);
    RzCmb_Kind->insertItem(0, QStringLiteral("--所有类别--"), kAllKinds);
    // An add starts on the "all" entry, which save refuses, so a real category must be picked.
    RzCmb_Kind->setCurrentIndex(0);
    if (GoodsMode == 0) {
        for (QLineEdit *e : {RzEd_GoodsBuy, RzEd_GoodsSale, RzEd_GoodsCount, RzEd_GoodsDisc})
            e->setText(QStringLiteral("0"));
        RzCmb_Kind->setFocus();
    } else {
        // In modify mode the count only shows the stored stock; ModifyGoods never writes it.
        RzEd_GoodsCount->setEnabled(false);
        // Selects the row's category by its code.
        SelectComboValue(RzCmb_Kind, OldKindID);
    }
}

void TFrm_GoodsAdd::RzEd_GoodsDiscExit()
{
    // Runs when editing of the discount ends, before a save reads the text and checks its range.
    RzEd_GoodsDisc->setText(NormaliseLowestDiscount(RzEd_GoodsDisc->text()));
}

void TFrm_GoodsAdd::RzBit_SaveClick()
{
    const QString kind = ComboValue(RzCmb_Kind);
    const QString code = RzEd_GoodsID->text().trimmed();
    const QString name = RzEd_GoodsName->text().trimmed();
    const QString unit = RzEd_GoodsUnit->text().trimmed();
    // The same rule as GoodsRefusal, checked here so the message comes before any database work.
    if (kind.isEmpty() || kind == kAllKinds || code.isEmpty() || name.isEmpty()) {
        Messages::Info(QStringLiteral("\"商品种类、商品编号、商品名称都不能为空，请输入！\""));
        return;
    }
    // On an out-of-range discount, focus goes back to the discount edit.
    if (!LowestDiscountInRange(RzEd_GoodsDisc->text())) {
        Messages::Show(QStringLiteral("最低折扣率只能在0到1之间!请检查..."), QStringLiteral("警告"), Messages::Icon::Error);
        RzEd_GoodsDisc->setFocus();
        return;
    }
    const goods::GoodsRecord record{code,
                                    name,
                                    kind,
                                    unit,
                                    RzEd_GoodsBuy->text(),
                                    RzEd_GoodsSale->text(),
                                    RzEd_GoodsCount->text(),
                                    RzEd_GoodsDisc->text()};
    // The mode picks the operation; a modify finds the row by OldGoodsID, so the code itself may
    // change.
    const Outcome outcome =
        GoodsMode == 0 ? goods::CreateGoods(Db(), record) : goods::ModifyGoods(Db(), OldGoodsID, record);
    // A refusal leaves the dialog open with the inputs intact.
    if (outcome.status == Outcome::Refused) {
        Messages::Show(outcome.message, QStringLiteral("警告"), Messages::Icon::Error);
        return;
    }
    if (outcome.status == Outcome::Failed) {
        // Nothing was stored: the dialog stays open with every input for another try.
        Messages::Show(GoodsMode == 0 ? QStringLiteral("保存商品失败！") : QStringLiteral("库存更新失败！"),
                       QStringLiteral("提示"), Messages::Icon::Information);
        // The database's message goes only to the warning log, not to the user.
        qWarning("goods not saved: %s", qPrintable(outcome.message));
        return;
    }
    // Saved tells the opener to reload its list.
    Saved = true;
    accept();
}
