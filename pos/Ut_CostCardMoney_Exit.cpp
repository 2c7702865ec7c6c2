/*
 * Returns goods from an earlier consumption. The left grid lists the lines of one receipt still
 * open for return: SaleCostID on show, or a receipt number typed and queried. The operator moves
 * lines, with a quantity, into a chosen list kept in the database through SaleCart. Booking runs
 * Returns::Check, asks for confirmation, then calls Returns::Run. m_loadedCostId records which
 * receipt the left grid shows, and the request uses it rather than the edit's text. The chosen
 * list is emptied on construction, whenever another receipt is loaded, and in done.
 */
#include "Ut_CostCardMoney_Exit.h"
#include "DeskChecks.h"
#include "Returns.h"
#include "SaleCart.h"
#include "core/Money.h"
#include "PosUi.h"
#include "SaleRules.h"

#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QTableView>
#include <QVBoxLayout>

using money::TextValue;

TFrm_CostCardMoney_Exit::TFrm_CostCardMoney_Exit(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_CostCardMoney_Exit"));
    SetTitle(QStringLiteral("会员消费退货"));
    setWindowTitle(QString());
    resize(860, 560);

    auto *root = new QVBoxLayout(Body());
    QList<QLineEdit *> e;
    // The six edits are read back from e by position, in the order of these rows.
    QGroupBox *card = PosUi::CardBox(Body(),
                                     {{QStringLiteral("卡号："), "RzEd_CardID"},
                                      {QStringLiteral("姓名："), "RzEd_CardName"},
                                      {QStringLiteral("剩余金额："), "RzEd_CardMoney"},
                                      {QStringLiteral("累计消费："), "RzEd_CardSum"},
                                      {QStringLiteral("会员级别："), "RzEd_CardLevel"},
                                      {QStringLiteral("消费日期："), "RzEd_CostDate"}},
                                     3, e);
    RzEd_CardID = e[0];
    RzEd_CardName = e[1];
    RzEd_CardMoney = e[2];
    RzEd_CardSum = e[3];
    RzEd_CardLevel = e[4];
    RzEd_CostDate = e[5];
    root->addWidget(card);

    auto *box = new QGroupBox(QStringLiteral("退货明细"), Body());
    auto *bv = new QVBoxLayout(box);
    auto *top = new QHBoxLayout;
    top->addWidget(PosUi::Label(box, QStringLiteral("小票流水号：")));
    RzEd_CostID = PosUi::Edit(box, "RzEd_CostID");
    top->addWidget(RzEd_CostID);
    RzBit_Ok = PosUi::Button(box, "RzBit_Ok", QStringLiteral("查询"), QStringLiteral("输入小票流水号后可以查询当前消费明细"));
    top->addWidget(RzBit_Ok);
    top->addSpacing(20);
    top->addWidget(PosUi::Label(box, QStringLiteral("退货数量：")));
    Lab_Count = PosUi::Edit(box, "Lab_Count");
    Lab_Count->setText(QStringLiteral("1.00"));
    Lab_Count->setMaximumWidth(90);
    AttachNumeric(Lab_Count, 3, 3);
    top->addWidget(Lab_Count);
    top->addStretch();
    bv->addLayout(top);

    auto *captions = new QHBoxLayout;
    captions->addWidget(PosUi::Label(box, QStringLiteral("当次消费的商品列表 ↓ ")));
    captions->addStretch();
    captions->addWidget(PosUi::Label(box, QStringLiteral("已选退货的商品列表 ↓ ")));
    bv->addLayout(captions);

    auto *grids = new QHBoxLayout;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    DBGridEh1 = new DBGridEh(box);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击可以直接选择当前的商品退货"));
    // RzBit_RightClick reads these columns from the current row. GoodsCount is the quantity that
    // LinesLeftToReturn reports as left.
    DBGridEh1->SetColumns({
        {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 120},
        {QStringLiteral("GoodsPrice"), QStringLiteral("单价"), 60, QStringLiteral("0.00"), GridColumn::NoFooter, right},
        {QStringLiteral("GoodsDisc"), QStringLiteral("折扣"), 50, QStringLiteral("0.00"), GridColumn::NoFooter, right},
        {QStringLiteral("GoodsCount"), QStringLiteral("数量"), 60, QStringLiteral("0.000"), GridColumn::NoFooter, right},
        {QStringLiteral("GoodsDiscPrice"), QStringLiteral("折后价"), 60, QStringLiteral("0.00"), GridColumn::NoFooter,
         right},
        {QStringLiteral("SumPrice"), QStringLiteral("总价"), 60, QStringLiteral("0.00"), GridColumn::NoFooter, right},
    });
    DBGridEh1->SetStretchColumn(QStringLiteral("GoodsName"));
    // The sale's list has more columns: it gets the larger share.
    grids->addWidget(DBGridEh1, 4);
    auto *mid = new QVBoxLayout;
    RzBit_Right = PosUi::Button(box, "RzBit_Right", QStringLiteral(">>"), QStringLiteral("选择退货商品"));
    RzBit_Left = PosUi::Button(box, "RzBit_Left", QStringLiteral("<<"), QStringLiteral("删除退货商品"));
    mid->addStretch();
    mid->addWidget(RzBit_Right);
    mid->addWidget(RzBit_Left);
    mid->addStretch();
    grids->addLayout(mid);
    DBGridEh3 = new DBGridEh(box);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    DBGridEh3->setToolTip(QStringLiteral("双击可以删除当前退货信息"));
    DBGridEh3->SetColumns({
        {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 120},
        {QStringLiteral("GoodsPrice"), QStringLiteral("单价"), 60, QStringLiteral("0.00"), GridColumn::NoFooter, right},
        {QStringLiteral("GoodsCount"), QStringLiteral("数量"), 60, QStringLiteral("0.000"), GridColumn::NoFooter, right},
        {QStringLiteral("SumPrice"), QStringLiteral("合计金额"), 80, QStringLiteral("0.00"), GridColumn::Sum, right},
    });
    DBGridEh3->SetFooterCaption(QStringLiteral("合计"));
    DBGridEh3->SetStretchColumn(QStringLiteral("GoodsName"));
    grids->addWidget(DBGridEh3, 3);
    bv->addLayout(grids, 1);

    QHBoxLayout *pay = PosUi::AmountRow(this, box, QStringLiteral("退货金额："), QStringLiteral("退货说明："),
                                        RzEd_PayMoney, RzEd_PayRemark);
    bv->addLayout(pay);
    root->addWidget(box, 1);

    RzBit_CheckOut = PosUi::Button(Panel2, "RzBit_CheckOut", QStringLiteral("退货"), QStringLiteral("退货保存"));
    // Position 1 puts the return button into Panel2's existing layout.
    qobject_cast<QHBoxLayout *>(Panel2->layout())->insertWidget(1, RzBit_CheckOut);

    connect(RzBit_Ok, &QPushButton::clicked, this, &TFrm_CostCardMoney_Exit::RzBit_OkClick);
    connect(RzBit_Right, &QPushButton::clicked, this, &TFrm_CostCardMoney_Exit::RzBit_RightClick);
    connect(RzBit_Left, &QPushButton::clicked, this, &TFrm_CostCardMoney_Exit::RzBit_LeftClick);
    connect(RzBit_CheckOut, &QPushButton::clicked, this, &TFrm_CostCardMoney_Exit::RzBit_CheckOutClick);
    // Double-click and Enter in either grid do the same as the matching arrow button.
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, [this] { RzBit_RightClick(); });
    connect(DBGridEh3, &DBGridEh::rowDoubleClicked, this, [this] { RzBit_LeftClick(); });
    PosUi::OnEnter(DBGridEh1->View(), [this] { RzBit_RightClick(); });
    PosUi::OnEnter(DBGridEh3->View(), [this] { RzBit_LeftClick(); });
    // A return starts empty, whatever an earlier run left behind.
    EmptyChosen();
    // Selecting a row fills in its full remaining quantity, so the default is to return everything
    // left. Row -1, meaning no selection, is ignored.
    connect(DBGridEh1, &DBGridEh::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            Lab_Count->setText(money::FormatQuantity(DBGridEh1->Value(row, QStringLiteral("GoodsCount")).asFloat()));
    });
}

void TFrm_CostCardMoney_Exit::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    PosUi::AmountEditable(RzEd_PayMoney);
    // Each show reloads the receipt named by SaleCostID, which the caller must set before showing.
    LoadLines(SaleCostID);
    RzEd_CostID->setText(SaleCostID);
    ShowChosen(true);
}

void TFrm_CostCardMoney_Exit::ShowChosen(bool toLast)
{
    PosUi::ShowRows(DBGridEh3, [] { return SaleCart(Db()).Rows(); }, toLast);
}

void TFrm_CostCardMoney_Exit::LoadLines(const QString &costId)
{
    // The id is recorded even when the receipt is refused, in which case the grid is left empty.
    m_loadedCostId = costId;
    const QString card = CardCode;
    // The lambda captures copies of the id and card, and ShowRows calls it to fetch the rows.
    PosUi::ShowRows(DBGridEh1, [costId, card] {
        // Only a sale of this card can be returned from.
        return Returns::SaleRefusal(Db(), costId, card).isEmpty() ? DeskChecks::LinesLeftToReturn(Db(), costId)
                                                                  : db::Result();
    });
}

void TFrm_CostCardMoney_Exit::RzBit_OkClick()
{
    const QString costId = RzEd_CostID->text().trimmed();
    QString refusal;
    QString date;
    try {
        refusal = Returns::SaleRefusal(Db(), costId, CardCode);
        date = Returns::SaleDate(Db(), costId);
    } catch (const db::DbError &e) {
        refusal = e.text();
    }
    if (!refusal.isEmpty()) {
        // A receipt that cannot be returned from changes nothing on the screen.
        Messages::Info(refusal);
        // Restoring the edit keeps its text in line with the receipt the grid still shows.
        RzEd_CostID->setText(m_loadedCostId);
        RzEd_CostID->setFocus();
        return;
    }
    RzEd_CostDate->setText(date);
    LoadLines(costId);
    // The chosen lines belong to the consumption shown.
    EmptyChosen();
    // The chosen list was just emptied, so the amount starts again from zero.
    RzEd_PayMoney->setText(QStringLiteral("0.00"));
    ShowChosen(false);
}

void TFrm_CostCardMoney_Exit::RzBit_RightClick()
{
    if (DBGridEh1->RowCount() == 0 || DBGridEh1->CurrentRow() < 0)
        return;
    const std::optional<double> q = PosUi::PositiveQuantity(Lab_Count, Returns::kBadQuantity);
    if (!q)
        return;
    // Both quantities are rounded before comparing, so values that round alike are not refused as
    // too many.
    if (money::RoundQuantity(*q) > money::RoundQuantity(DBGridEh1->Value(QStringLiteral("GoodsCount")).asFloat())) {
        Messages::Info(Returns::kTooMany);
        Lab_Count->setFocus();
        return;
    }
    CartLine line;
    line.goodsId = DBGridEh1->Value(QStringLiteral("goodsiD")).asString();
    line.goodsName = DBGridEh1->Value(QStringLiteral("GoodsName")).asString();
    line.goodsPrice = DBGridEh1->Value(QStringLiteral("GoodsPrice")).asFloat();
    line.goodsCount = *q;
    line.goodsDisc = DBGridEh1->Value(QStringLiteral("GoodsDisc")).asFloat();
    // The discounted price is kept to the cent.
    line.goodsDiscPrice = money::RoundCents(DBGridEh1->Value(QStringLiteral("GoodsDiscPrice")).asFloat());
    try {
        // The line amount comes from Returns::LineAmount for the loaded receipt, not from price
        // times quantity on screen.
        line.sumPrice = Returns::LineAmount(Db(), m_loadedCostId, line.goodsId, *q);
        SaleCart cart(Db());
        // Each goods can be chosen only once; a duplicate is refused before anything is added.
        if (cart.Contains(line.goodsId)) {
            Messages::Info(Returns::kTwice);
            return;
        }
        cart.Add(CardCode, line);
        // The amount is set to the chosen total, replacing any typed amount.
        RzEd_PayMoney->setText(money::FormatMoney(cart.Total()));
    } catch (const db::DbError &) {
    }
    ShowChosen(true);
}

void TFrm_CostCardMoney_Exit::RzBit_LeftClick()
{
    if (DBGridEh3->RowCount() == 0 || DBGridEh3->CurrentRow() < 0)
        return;
    // The sum is read before the row is removed, and the amount shown is then reduced by it.
    const double sum = DBGridEh3->Value(QStringLiteral("SumPrice")).asFloat();
    try {
        SaleCart(Db()).Remove(DBGridEh3->Value(QStringLiteral("ID")).asInt());
    } catch (const db::DbError &) {
        return;
    }
    RzEd_PayMoney->setText(money::FormatMoney(money::SubtractCents(TextValue(RzEd_PayMoney->text()), sum)));
    ShowChosen(false);
}

void TFrm_CostCardMoney_Exit::RzBit_CheckOutClick()
{
    Returns::Request request;
    request.card = CardCode;
    request.saleCostId = m_loadedCostId;
    // The amount is the edit's text, which may differ from the chosen total after a manual change;
    // Check judges it.
    request.amount = TextValue(RzEd_PayMoney->text());
    request.remark = RzEd_PayRemark->text();
    request.costStand = SysSet.CostStand;
    request.opKey = m_opKey;
    try {
        request.lines = SaleCart(Db()).Lines();
    } catch (const db::DbError &) {
    }
    const Returns::Result plan = Returns::Check(Db(), request);
    if (!plan.ok()) {
        PosUi::ShowOutcome(plan);
        return;
    }
    // A return reverses a sale: Enter keeps it.
    if (!Messages::Ask(Returns::Confirmation(plan, cards::KindOf(MemberKind) == cards::StoredValueCard),
                       Messages::Icon::Question, QMessageBox::No, this))
        return;
    const Returns::Result done = Returns::Run(Db(), request);
    // When the outcome is unknown, the request's lines are put back so the return can be retried
    // with the same m_opKey.
    if (!done.ok() && done.status == PosOutcome::Unknown) {
        try {
            SaleCart(Db()).Restore(CardCode, request.lines);
        } catch (const db::DbError &) {
        }
        ShowChosen(false);
    }
    if (!done.ok()) {
        // A plain failure is shown with the question icon; other outcomes go through ShowOutcome.
        if (done.status == PosOutcome::Failed)
            Messages::Show(done.message, QStringLiteral("提示"), Messages::Icon::Question);
        else
            PosUi::ShowOutcome(done);
        return;
    }
    // Saved is set only after a successful Run, just before the dialog closes.
    Saved = true;
    close();
}

void TFrm_CostCardMoney_Exit::EmptyChosen()
{
    try {
        SaleCart(Db()).Empty();
    } catch (const db::DbError &) {
    }
}

// Every close through done empties the chosen list.
void TFrm_CostCardMoney_Exit::done(int r)
{
    EmptyChosen();
    TfrmDialog::done(r);
}
