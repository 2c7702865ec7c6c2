/*
 * Sells goods to a member card or a walk-in customer. The operator searches D_GoodsStore, picks
 * rows with a quantity into a cart kept in the database through SaleCart, and can edit or delete
 * cart lines. The amount field follows the cart total but can be typed over. Checkout builds a
 * Checkout::Request from the screen and the cart. It runs Checkout::Check first, may show the
 * change dialog, then calls Checkout::Run; when the outcome is unknown, it puts the lines back.
 * The cart is emptied on construction and in done(), so each run of the screen starts and ends
 * with no lines.
 */
#include "Ut_CostCardMoney.h"
#include "Checkout.h"
#include "SaleCart.h"
#include "core/Money.h"
#include "PosUi.h"
#include "Receipts.h"
#include "SaleRules.h"
#include "Ut_ShowChangeMoney.h"

#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using money::FormatMoney;
using SaleRules::PayPath;
using money::TextValue;

TFrm_CostCardMoney::TFrm_CostCardMoney(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_CostCardMoney"));
    SetTitle(QStringLiteral("会员消费"));
    setWindowTitle(QString());
    resize(760, 560);
    BuildLayout();
    // A sale starts empty, whatever an earlier run left behind.
    EmptyCart();
}

// The layout has five parts: the card panel, a lines box with a search row and the cart grid
// DBGridEh3, a hidden goods-pick panel, and the amount row, plus the bottom bar. It then wires
// keys, buttons and the tab order.
void TFrm_CostCardMoney::BuildLayout()
{
    auto *root = new QVBoxLayout(Body());
    root->setContentsMargins(6, 6, 6, 6);

    QList<QLineEdit *> e;
    // The indices below depend on CardBox returning the edits in the order the rows are listed.
    QGroupBox *card = PosUi::CardBox(Body(),
                                     {{QStringLiteral("卡号："), "RzEd_CardID"},
                                      {QStringLiteral("姓名："), "RzEd_CardName"},
                                      {QStringLiteral("会员级别："), "RzEd_CardLevel"},
                                      {QStringLiteral("剩余金额："), "RzEd_CardMoney", "RzLab_Money"},
                                      {QStringLiteral("累计消费："), "RzEd_CardSum"}},
                                     3, e);
    RzEd_CardID = e[0];
    RzEd_CardName = e[1];
    RzEd_CardLevel = e[2];
    RzEd_CardMoney = e[3];
    RzEd_CardSum = e[4];
    root->addWidget(card);

    auto *lines = new QGroupBox(QStringLiteral("消费明细"), Body());
    auto *lv = new QVBoxLayout(lines);
    auto *search = new QHBoxLayout;
    search->addWidget(PosUi::Label(lines, QStringLiteral("商品编号或者名称")));
    RzEd_QueryBH = PosUi::Edit(lines, "RzEd_QueryBH");
    PosUi::UpperCaseInput(RzEd_QueryBH);
    search->addWidget(RzEd_QueryBH);
    RzBit_Query = PosUi::Button(lines, "RzBit_Query", QStringLiteral("查询"), QStringLiteral("查询商品"));
    RzBit_Delete = PosUi::Button(lines, "RzBit_Delete", QStringLiteral("删除"), QStringLiteral("删除已选择商品"));
    search->addWidget(RzBit_Query);
    search->addWidget(RzBit_Delete);
    search->addSpacing(20);
    search->addWidget(PosUi::Label(lines, QStringLiteral("修改商品数量")));
    RzEd_GoodsCount = PosUi::Edit(lines, "RzEd_GoodsCount", false, 7);
    RzEd_GoodsCount->setText(QStringLiteral("1.00"));
    RzEd_GoodsCount->setMaximumWidth(80);
    AttachNumeric(RzEd_GoodsCount, 3, 3);
    search->addWidget(RzEd_GoodsCount);
    RzBit_modi = PosUi::Button(lines, "RzBit_modi", QStringLiteral("修改"), QStringLiteral("修改选择后的商品数量"));
    search->addWidget(RzBit_modi);
    search->addStretch();
    lv->addLayout(search);

    DBGridEh3 = new DBGridEh(lines);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // The column keys must match the field names of SaleCart rows. Only GoodsCount and SumPrice
    // carry footer sums, under the caption set next.
    DBGridEh3->SetColumns({
        {QStringLiteral("GoodsID"), QStringLiteral("商品编号"), 110},
        {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 160},
        {QStringLiteral("GoodsPrice"), QStringLiteral("商品单价"), 80, QStringLiteral("0.00"), GridColumn::NoFooter, right},
        {QStringLiteral("GoodsCount"), QStringLiteral("商品数量"), 80, QStringLiteral("0.000"), GridColumn::Sum, right},
        {QStringLiteral("GoodsDisc"), QStringLiteral("折扣率"), 60, QStringLiteral("0.00"), GridColumn::NoFooter, right},
        {QStringLiteral("GoodsDiscPrice"), QStringLiteral("折后单价"), 80, QStringLiteral("0.00"), GridColumn::NoFooter,
         right},
        {QStringLiteral("SumPrice"), QStringLiteral("合计金额"), 90, QStringLiteral("0.00"), GridColumn::Sum, right},
    });
    DBGridEh3->SetFooterCaption(QStringLiteral("合计"));
    DBGridEh3->SetStretchColumn(QStringLiteral("GoodsName"));
    lv->addWidget(DBGridEh3, 1);

    // The pick panel appears only when a search fills it. Esc, its exit button and AddLine hide it
    // again.
    RzPanel_BackGoods = new QFrame(lines);
    RzPanel_BackGoods->setObjectName(QStringLiteral("RzPanel_BackGoods"));
    RzPanel_BackGoods->setFrameShape(QFrame::Box);
    auto *pv = new QVBoxLayout(RzPanel_BackGoods);
    DBGridEh1 = new DBGridEh(RzPanel_BackGoods);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击可以选择商品"));
    // The keys are D_GoodsStore fields. AddLine reads SalePrice, GoodsCount (stock) and GoodsDisc
    // from the current row.
    DBGridEh1->SetColumns({
        {QStringLiteral("GoodsID"), QStringLiteral("商品编号"), 110},
        {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 160},
        {QStringLiteral("SalePrice"), QStringLiteral("商品单价"), 80, QStringLiteral("0.00"), GridColumn::NoFooter, right},
        {QStringLiteral("GoodsUnit"), QStringLiteral("单位"), 50},
        {QStringLiteral("GoodsCount"), QStringLiteral("库存数量"), 70, QString(), GridColumn::NoFooter, right},
        {QStringLiteral("GoodsDisc"), QStringLiteral("折扣率"), 60, QStringLiteral("0.00"), GridColumn::NoFooter, right},
    });
    DBGridEh1->SetStretchColumn(QStringLiteral("GoodsName"));
    pv->addWidget(DBGridEh1);
    auto *pb = new QHBoxLayout;
    pb->addWidget(PosUi::Label(RzPanel_BackGoods, QStringLiteral("消费数量")));
    Lab_Count = PosUi::Edit(RzPanel_BackGoods, "Lab_Count");
    Lab_Count->setMaximumWidth(80);
    AttachNumeric(Lab_Count, 3, 3);
    pb->addWidget(Lab_Count);
    RzBit_Ok = PosUi::Button(RzPanel_BackGoods, "RzBit_Ok", QStringLiteral("确定"), QStringLiteral("选择确定的商品"));
    RzBitBtn2 = PosUi::Button(RzPanel_BackGoods, "RzBitBtn2", QStringLiteral("退出"));
    pb->addWidget(RzBit_Ok);
    pb->addWidget(RzBitBtn2);
    pb->addStretch();
    pv->addLayout(pb);
    RzPanel_BackGoods->setMinimumHeight(200);
    RzPanel_BackGoods->hide();
    lv->addWidget(RzPanel_BackGoods, 1);

    // AmountRow creates both edits and stores them in RzEd_PayMoney and RzEd_PayRemark, which the
    // handlers below use.
    QHBoxLayout *pay =
        PosUi::AmountRow(this, lines, QStringLiteral("应付金额："), QStringLiteral("备注："), RzEd_PayMoney, RzEd_PayRemark);
    lv->addLayout(pay);
    root->addWidget(lines, 1);

    // Bottom bar.
    auto *bottom = qobject_cast<QHBoxLayout *>(Panel2->layout());
    RzBit_CheckOut = PosUi::Button(Panel2, "RzBit_CheckOut", QStringLiteral("结帐(F9)"), QStringLiteral("确定结账(F9)"));
    RzChk_XJJZ = new QCheckBox(QStringLiteral("现金结帐"), Panel2);
    RzChk_XJJZ->setObjectName(QStringLiteral("RzChk_XJJZ"));
    RzPanel_JZ = new QFrame(Panel2);
    RzPanel_JZ->setObjectName(QStringLiteral("RzPanel_JZ"));
    auto *jz = new QHBoxLayout(RzPanel_JZ);
    jz->setContentsMargins(0, 0, 0, 0);
    RzRadioButton1 = new QRadioButton(QStringLiteral("储值卡金额+现金结帐"), RzPanel_JZ);
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    RzChk_Money = new QRadioButton(QStringLiteral("只用现金结帐"), RzPanel_JZ);
    RzChk_Money->setObjectName(QStringLiteral("RzChk_Money"));
    RzChk_Money->setChecked(true);
    jz->addWidget(RzRadioButton1);
    jz->addWidget(RzChk_Money);
    // The payment choices stay hidden until RzChk_XJJZClick accepts a ticked cash box. Cash only
    // is the default choice.
    RzPanel_JZ->hide();
    RzBit_PrintPort = PosUi::Button(Panel2, "RzBit_PrintPort", QStringLiteral("直接用Prints打印"));
    RzBit_PrintPort->hide();
    // These positions slot the new widgets around what Panel2's layout already holds, with
    // checkout placed after the print button.
    bottom->insertWidget(0, RzChk_XJJZ);
    bottom->insertWidget(1, RzPanel_JZ);
    bottom->insertWidget(3, RzBit_PrintPort);
    bottom->insertWidget(4, RzBit_CheckOut);

    // The search runs on every keystroke, so typing opens the pick panel. Code that clears this
    // edit blocks its signals so that it does not reopen the panel.
    connect(RzEd_QueryBH, &QLineEdit::textChanged, this, &TFrm_CostCardMoney::RzBit_QueryClick);
    connect(RzBit_Query, &QPushButton::clicked, this, &TFrm_CostCardMoney::RzBit_QueryClick);
    PosUi::OnEnter(RzEd_QueryBH, [this] { QueryEnter(); });
    // Enter in the goods list moves to the quantity, and Enter in the quantity then adds the line.
    PosUi::OnEnter(DBGridEh1->View(), [this] {
        Lab_Count->setFocus();
        Lab_Count->selectAll();
    });
    PosUi::OnEnter(Lab_Count, [this] { AddLine(); });
    PosUi::OnEnter(RzEd_GoodsCount, [this] { RzBit_modiClick(); });
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, [this] { AddLine(); });
    connect(RzBit_Ok, &QPushButton::clicked, this, &TFrm_CostCardMoney::AddLine);
    // Exit only hides the panel; the search text stays.
    connect(RzBitBtn2, &QPushButton::clicked, RzPanel_BackGoods, &QWidget::hide);
    connect(RzBit_Delete, &QPushButton::clicked, this, &TFrm_CostCardMoney::RzBit_DeleteClick);
    connect(RzBit_modi, &QPushButton::clicked, this, &TFrm_CostCardMoney::RzBit_modiClick);
    connect(RzChk_XJJZ, &QCheckBox::clicked, this, &TFrm_CostCardMoney::RzChk_XJJZClick);
    connect(RzBit_CheckOut, &QPushButton::clicked, this, &TFrm_CostCardMoney::RzBit_CheckOutClick);
    // Enter in the amount moves on to the checkout button; a second Enter there checks out.
    PosUi::OnEnter(RzEd_PayMoney, [this] { RzBit_CheckOut->setFocus(); });

    // Tab runs through what a clerk uses, in the order he uses it.
    QWidget *order[] = {RzEd_QueryBH,     DBGridEh1->View(), Lab_Count,       RzBit_Ok,       RzBitBtn2,
                        RzBit_Query,      DBGridEh3->View(), RzEd_GoodsCount, RzBit_modi,     RzBit_Delete,
                        RzEd_PayMoney,    RzEd_PayRemark,    RzChk_XJJZ,      RzRadioButton1, RzChk_Money,
                        RzBit_CheckOut,   RzBtn_Exit};
    // The tab order is chained pairwise: 17 widgets give 16 setTabOrder calls, and the bound stops
    // before the last one.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TFrm_CostCardMoney::QueryEnter()
{
    // An empty search moves on towards the checkout; it never lists every goods or books.
    if (RzEd_QueryBH->text().trimmed().isEmpty()) {
        RzPanel_BackGoods->hide();
        // When AmountEditable has locked the amount, the empty search skips straight to the
        // checkout button.
        if (RzEd_PayMoney->isEnabled() && !RzEd_PayMoney->isReadOnly()) {
            RzEd_PayMoney->setFocus();
            RzEd_PayMoney->selectAll();
        } else {
            RzBit_CheckOut->setFocus();
        }
        return;
    }
    // The query runs again even if textChanged already ran it, then focus goes to the list so
    // Enter can pick.
    RzBit_QueryClick();
    DBGridEh1->View()->setFocus();
}

void TFrm_CostCardMoney::BackToGoodsSearch()
{
    RzEd_QueryBH->setFocus();
    RzEd_QueryBH->selectAll();
}

void TFrm_CostCardMoney::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    // This runs on every show, after the desk has set the card fields.
    PosUi::AmountEditable(RzEd_PayMoney);
    // The cash box is hidden for discount cards, and checkout honours the tick only while the box
    // is visible.
    RzChk_XJJZ->setVisible(cards::KindOf(MemberKind) != cards::DiscountCard);
    ShowCart(true);
    RzEd_QueryBH->setFocus();
}

void TFrm_CostCardMoney::keyPressEvent(QKeyEvent *event)
{
    // F9 checks out from any focused widget that passes the key up to the dialog.
    if (event->key() == Qt::Key_F9) {
        RzBit_CheckOutClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // One step back at a time: the goods list, then the goods search, then its text;
        // only from an empty search does Esc leave the screen.
        if (RzPanel_BackGoods->isVisible()) {
            RzPanel_BackGoods->hide();
            BackToGoodsSearch();
            return;
        }
        if (focusWidget() != RzEd_QueryBH) {
            BackToGoodsSearch();
            return;
        }
        if (!RzEd_QueryBH->text().isEmpty()) {
            // The signal block keeps textChanged from running a search on the now-empty text.
            const QSignalBlocker block(RzEd_QueryBH);
            RzEd_QueryBH->clear();
            return;
        }
    }
    // Esc on an empty, focused search reaches the base handler, as do all other keys.
    TfrmDialog::keyPressEvent(event);
}

void TFrm_CostCardMoney::ShowCart(bool toLast)
{
    // The lambda rereads the cart rows from the database on every refresh.
    PosUi::ShowRows(DBGridEh3, [] { return SaleCart(Db()).Rows(); }, toLast);
}

void TFrm_CostCardMoney::RzBit_QueryClick()
{
    // Each new search resets the pick quantity to 1.
    Lab_Count->setText(QStringLiteral("1"));
    db::Result r;
    const QString pattern = LikeContains(RzEd_QueryBH->text());
    // On a database error r stays default-constructed, so the list shows no rows but the panel
    // still opens.
    try {
        r = Db().query(QStringLiteral("select * from D_GoodsStore where (GoodsID like ? or GoodsName like ? or "
                                      "GoodsSimple like ?) order by GoodsID"),
                       {pattern, pattern, pattern});
    } catch (const db::DbError &) {
    }
    DBGridEh1->SetResult(r);
    RzPanel_BackGoods->show();
}

void TFrm_CostCardMoney::AddLine()
{
    // Without a visible panel and a current row, no line is added, but the search is still cleared
    // and the panel hidden below.
    if (RzPanel_BackGoods->isVisible() && DBGridEh1->RowCount() > 0 && DBGridEh1->CurrentRow() >= 0) {
        const std::optional<double> q = PosUi::PositiveQuantity(Lab_Count, Checkout::kBadQuantity);
        // An invalid quantity returns here with the panel still open, so the operator can correct
        // it.
        if (!q)
            return;
        // Any IfUse_LessZero value other than "0" lets stock go negative. The stock is the
        // GoodsCount the row had when the search ran.
        const QString refusal = SaleRules::StockRefusal(SysSet.IfUse_LessZero != QLatin1String("0"),
                                                        DBGridEh1->Value(QStringLiteral("GoodsCount")).asFloat(), *q);
        if (!refusal.isEmpty()) {
            Messages::Info(refusal);
            return;
        }
        CartLine line;
        line.goodsId = DBGridEh1->Value(QStringLiteral("GoodsID")).asString();
        line.goodsName = DBGridEh1->Value(QStringLiteral("GoodsName")).asString();
        line.goodsPrice = DBGridEh1->Value(QStringLiteral("SalePrice")).asFloat();
        line.goodsCount = *q;
        // The line's rate combines the card's MemberRate with the goods' own GoodsDisc through
        // SaleRules::LineRate.
        line.goodsDisc = SaleRules::LineRate(SaleRules::MemberRate(MemberRate),
                                             DBGridEh1->Value(QStringLiteral("GoodsDisc")).asFloat());
        const SaleRules::LineAmounts a = SaleRules::ComputeLine(line.goodsPrice, line.goodsDisc, *q);
        line.goodsDiscPrice = a.discPrice;
        line.sumPrice = a.sumPrice;
        try {
            // The amount is set to the cart total, replacing any typed amount. A failed Add skips
            // that update, but the grid is still refreshed.
            SaleCart(Db()).Add(CardCode, line);
            RzEd_PayMoney->setText(FormatMoney(SaleCart(Db()).Total()));
        } catch (const db::DbError &) {
        }
        ShowCart(true);
    }
    RzEd_QueryBH->setFocus();
    {
        const QSignalBlocker block(RzEd_QueryBH);
        RzEd_QueryBH->clear();
    }
    RzPanel_BackGoods->hide();
}

void TFrm_CostCardMoney::RzBit_DeleteClick()
{
    // With no cart row selected, nothing happens.
    if (DBGridEh3->RowCount() == 0 || DBGridEh3->CurrentRow() < 0)
        return;
    // The sum is read before Remove, since the row leaves the grid afterwards.
    const double sum = DBGridEh3->Value(QStringLiteral("SumPrice")).asFloat();
    try {
        SaleCart(Db()).Remove(DBGridEh3->Value(QStringLiteral("ID")).asInt());
    } catch (const db::DbError &) {
        return;
    }
    // From whatever the amount shows, also after a manual change.
    RzEd_PayMoney->setText(FormatMoney(money::SubtractCents(TextValue(RzEd_PayMoney->text()), sum)));
    ShowCart(false);
}

void TFrm_CostCardMoney::RzBit_modiClick()
{
    if (DBGridEh3->RowCount() == 0 || DBGridEh3->CurrentRow() < 0)
        return;
    const std::optional<double> q = PosUi::PositiveQuantity(RzEd_GoodsCount, Checkout::kBadQuantity, true);
    if (!q)
        return;
    const QString goodsId = DBGridEh3->Value(QStringLiteral("GoodsID")).asString();
    try {
        // Unlike AddLine, stock here is read fresh from the database through GoodsStock.
        const QString refusal =
            SaleRules::StockRefusal(SysSet.IfUse_LessZero != QLatin1String("0"), GoodsStock(Db(), goodsId), *q);
        if (!refusal.isEmpty()) {
            Messages::Info(refusal);
            return;
        }
        SaleCart cart(Db());
        // The cart row is addressed by its ID column, not by goods id.
        cart.SetQuantity(DBGridEh3->Value(QStringLiteral("ID")).asInt(), *q);
        // The total as a plain number, as the database sums it, but to the cent.
        RzEd_PayMoney->setText(money::PlainNumber(cart.Total()));
    } catch (const db::DbError &) {
    }
    // A refusal returns before this refresh; a database error still reaches it.
    ShowCart(true);
}

void TFrm_CostCardMoney::RzChk_XJJZClick()
{
    if (!RzChk_XJJZ->isChecked()) {
        RzPanel_JZ->hide();
        return;
    }
    // CashAllowed weighs the amount shown against Balance. When cash is not needed, the tick is
    // undone and the operator is told.
    if (SaleRules::CashAllowed(TextValue(RzEd_PayMoney->text()), Balance)) {
        RzPanel_JZ->show();
        return;
    }
    RzChk_XJJZ->setChecked(false);
    RzPanel_JZ->hide();
    Messages::Info(QStringLiteral("你不用付现金，卡内金额可以直接支付！"));
}

void TFrm_CostCardMoney::RzBit_CheckOutClick()
{
    // An empty amount counts as "0", both for the request and for the texts shown in the change
    // dialog and on the receipt.
    const QString amountText = RzEd_PayMoney->text().trimmed().isEmpty() ? QStringLiteral("0") : RzEd_PayMoney->text();
    Checkout::Request request;
    request.card = CardCode;
    request.amount = TextValue(amountText);
    // The tick counts only while the box is visible, so for discount cards it is always false.
    request.cashTicked = !RzChk_XJJZ->isHidden() && RzChk_XJJZ->isChecked();
    request.balancePlusCash = RzRadioButton1->isChecked();
    request.remark = RzEd_PayRemark->text();
    request.costStand = SysSet.CostStand;
    request.stockMayGoNegative = SysSet.IfUse_LessZero != QLatin1String("0");
    request.opKey = m_opKey;
    try {
        // A database error leaves request.lines empty, and Check then judges that empty request.
        request.lines = SaleCart(Db()).Lines();
    } catch (const db::DbError &) {
    }

    // Refusals come before the tender, which writes nothing either.
    const Checkout::Result plan = Checkout::Check(Db(), request);
    if (!plan.ok()) {
        // This keeps the tick consistent with what RzChk_XJJZClick would have allowed.
        if (plan.message == Checkout::kBalanceCovers) {
            RzChk_XJJZ->setChecked(false);
            RzPanel_JZ->hide();
        }
        if (plan.message == Checkout::kEmptyCart)
            Messages::Show(plan.message, QStringLiteral("提示"), Messages::Icon::Warning);
        else
            PosUi::ShowOutcome(plan);
        // Every refusal sends focus back to the goods search.
        BackToGoodsSearch();
        return;
    }

    // Tender.
    const bool balancePlusCash = plan.path == PayPath::BalancePlusCash;
    // These defaults are used when no change dialog is shown. A split payment records the planned
    // cash and card parts; otherwise the whole amount counts as cash received, with no change.
    QString cashReceived = balancePlusCash ? FormatMoney(plan.cashPart) : amountText;
    QString change = QStringLiteral("0.00");
    QString cardPart = balancePlusCash ? FormatMoney(plan.cardPart) : QStringLiteral("0.00");
    // The change dialog appears only when IfUse_Show is "1". Page 1 shows a split payment with the
    // card part fixed; page 0 shows a single amount.
    if (SysSet.IfUse_Show == QLatin1String("1")) {
        // QPointer turns null if the dialog is destroyed during Exec, so the reads below check it
        // first; deleting a null pointer does nothing.
        QPointer<TFrm_ShowChangeMoney> dlg = new TFrm_ShowChangeMoney(this);
        dlg->RzEd_YS->setText(amountText);
        if (balancePlusCash) {
            dlg->SetPage(1);
            dlg->RzEd_CZKMoney->setText(FormatMoney(plan.cardPart));
            dlg->RzEd_CZKMoney->setEnabled(false);
            dlg->RzEd_XJMoney->setText(FormatMoney(plan.cashPart));
        } else {
            dlg->SetPage(0);
            dlg->RzEd_SS->setText(amountText);
            // The received-cash edit is disabled for a card payment, unless the card code is
            // "0000".
            dlg->RzEd_SS->setEnabled(!(plan.path == PayPath::CardPayment && CardCode != QLatin1String("0000")));
        }
        Messages::Exec(dlg);
        const bool confirmed = dlg && dlg->Confirmed;
        if (confirmed) {
            cashReceived = dlg->CashReceived();
            change = dlg->Change();
            cardPart = dlg->CardPart();
        }
        delete dlg;
        // Backing out of the dialog writes nothing, and the same m_opKey stays for the next
        // attempt.
        if (!confirmed) {
            // Back to the goods: a code typed next must not land on the checkout button.
            BackToGoodsSearch();
            return;
        }
    }

    // Run receives the same request that Check approved, including m_opKey.
    const Checkout::Result done = Checkout::Run(Db(), request);
    if (!done.ok()) {
        // When the outcome is unknown, the request's lines are put back into the cart and shown,
        // so the sale can be repeated with the same key.
        if (done.status == PosOutcome::Unknown) {
            try {
                SaleCart(Db()).Restore(CardCode, request.lines);
            } catch (const db::DbError &) {
            }
            ShowCart(false);
        }
        PosUi::ShowOutcome(done);
        return;
    }
    Booked(done.costId);
    if (SysSet.IfUse_PrintPicket == QLatin1String("1")) {
        Receipts::Sale sale;
        sale.costId = done.costId;
        sale.cardCode = CardCode;
        sale.memberName = RzEd_CardName->text();
        // The receipt lines come from the request, not from the cart after Run.
        for (const CartLine &l : request.lines)
            sale.lines.append({l.goodsId, l.goodsName, l.goodsDiscPrice, l.goodsCount, l.sumPrice});
        sale.amount = amountText;
        sale.path = done.path;
        sale.cashReceived = cashReceived;
        sale.change = change;
        sale.cardPart = cardPart;
        receipt::Print(Receipts::SaleReceipt(receipt::Frame::FromSettings(), sale, Clock::now()));
    }
    // close leads to done, which empties the cart.
    close();
}

void TFrm_CostCardMoney::EmptyCart()
{
    // Database errors are ignored, so a failed empty leaves the old lines in place.
    try {
        SaleCart(Db()).Empty();
    } catch (const db::DbError &) {
    }
}

// Every way of finishing the dialog through done empties the cart first.
void TFrm_CostCardMoney::done(int r)
{
    EmptyCart();
    TfrmDialog::done(r);
}
