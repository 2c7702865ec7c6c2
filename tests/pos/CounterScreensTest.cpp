// What the counter's screens refuse before they call an operation, carts that do not
// outlive their screen, and questions that default to "否".

#include "PosFixture.h"

#include "pos/Checkout.h"
#include "pos/CountUse.h"
#include "pos/Exchange.h"
#include "pos/Returns.h"
#include "pos/SaleCart.h"
#include "pos/Ut_CostCardCount.h"
#include "pos/Ut_CostCardMoney_Exit.h"
#include "pos/Ut_HYCost.h"
#include "pos/Ut_SocreExGoods.h"

#include <QCheckBox>
#include <QPlainTextEdit>

// Fixture for the counter screens. K1 is a discount card holding 100 points. G1 sells at 10 with 5
// in stock. Exchange item A costs 30 points with 2 on hand.
class CounterScreensTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        AddMember({QStringLiteral("K1"), 1, QStringLiteral("01"), 0, 100, 100});
        AddMember({QStringLiteral("K2"), 1});
        AddGoods(QStringLiteral("G1"), QStringLiteral("商品"), 10, 5, 1);
        db().exec(QStringLiteral("insert into D_ExchangeGoods(Code,GoodsName,GoodsSimple,GoodsCount,ExScore) "
                                 "values('A','毛巾','MJ',2,30)"));
    }
    // Books a sale straight through Checkout without a screen: count pieces of G1 at 10, so the
    // amount is 10 × count. Returns the new CostID.
    QString Sell(const QString &card, double count)
    {
        Checkout::Request q;
        q.card = card;
        q.lines = {{0, QStringLiteral("G1"), QStringLiteral("商品"), 10, count, 1, 10, 10 * count}};
        q.amount = 10 * count;
        q.costStand = 10;
        return Checkout::Run(db(), q).costId;
    }
    // Opens the return screen for one sale of one discount card. The caller owns the heap object
    // and must delete it.
    TFrm_CostCardMoney_Exit *ReturnScreen(const QString &card, const QString &sale)
    {
        auto *x = new TFrm_CostCardMoney_Exit;
        x->CardCode = card;
        x->MemberKind = QStringLiteral("1");
        x->SaleCostID = sale;
        x->show();
        return x;
    }
};

// Zero, negative and tiny quantities are refused by the sale, return, count and exchange screens.
// An empty change means one.
TEST_F(CounterScreensTest, ZeroAndNegativeQuantitiesAreRefusedAtTheField)
{
    TFrm_CostCardMoney *s = SaleScreen(QStringLiteral("K1"), QStringLiteral("1"), 0, QStringLiteral("1"));
    // Each of these is refused when adding, including 0.0001, which is above zero.
    for (const char *typed : {"0", "", "-1", "0.0001"}) {
        // Cleared per case, so lastText belongs to this attempt.
        messages.clear();
        AddToCart(s, QStringLiteral("G1"), QString::fromLatin1(typed));
        EXPECT_EQ(messages.lastText(), Checkout::kBadQuantity) << typed;
        EXPECT_EQ(s->DBGridEh3->RowCount(), 0) << typed;
    }
    AddToCart(s, QStringLiteral("G1"), QStringLiteral("2"));
    ASSERT_EQ(s->DBGridEh3->RowCount(), 1);
    // Changing the cart line to 0 or −1 is refused, and the line keeps its 2.
    for (const char *typed : {"0", "-1"}) {
        messages.clear();
        s->RzEd_GoodsCount->setText(QString::fromLatin1(typed));
        s->RzBit_modiClick();
        EXPECT_EQ(messages.lastText(), Checkout::kBadQuantity) << typed;
        EXPECT_EQ(s->DBGridEh3->Value(0, QStringLiteral("GoodsCount")).asFloat(), 2);
    }
    // A quantity change left empty means one.
    messages.clear();
    // An empty change is accepted silently and sets the line to 1.
    s->RzEd_GoodsCount->setText(QString());
    s->RzBit_modiClick();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
    EXPECT_EQ(s->DBGridEh3->Value(0, QStringLiteral("GoodsCount")).asFloat(), 1);
    delete s;

    const QString sale = Sell(QStringLiteral("K1"), 2);
    // A sale of 2 pieces. A return count of 0 is refused and puts nothing on the return list.
    TFrm_CostCardMoney_Exit *x = ReturnScreen(QStringLiteral("K1"), sale);
    ASSERT_EQ(x->DBGridEh1->RowCount(), 1);
    x->Lab_Count->setText(QStringLiteral("0"));
    x->RzBit_Right->click();
    EXPECT_EQ(messages.lastText(), Returns::kBadQuantity);
    EXPECT_EQ(x->DBGridEh3->RowCount(), 0);
    delete x;

    // A count card with 3 uses; using 0 is refused and nothing is saved.
    AddMember({QStringLiteral("C3"), 3, QStringLiteral("01"), 3});
    TFrm_CostCardCount c;
    c.CardCode = QStringLiteral("C3");
    c.Balance = 3;
    c.show();
    c.RzEd_Count->setText(QStringLiteral("0"));
    c.RzBit_Ok->click();
    EXPECT_EQ(messages.lastText(), CountUse::kNoUses);
    EXPECT_FALSE(c.Saved);

    TFrm_SocreExGoods e;
    e.CardCode = QStringLiteral("K1");
    e.MemberScore = 100;
    e.show();
    // Moves one piece of A to the exchange list: 100 − 30 = 70 points left.
    e.RzBit_Right->click();
    e.Lab_ExCount->setText(QStringLiteral("0"));
    e.RzBit_Modi->click();
    EXPECT_EQ(messages.lastText(), Exchange::kBadPieces);
    EXPECT_EQ(e.DBGridEh3->Value(0, QStringLiteral("ExCount")).asFloat(), 1);
    EXPECT_EQ(e.RzEd_CardMoney->text(), QStringLiteral("70"));
    // So does a piece count left empty.
    e.Lab_ExCount->setText(QStringLiteral("2"));
    e.RzBit_Modi->click();
    EXPECT_EQ(e.DBGridEh3->Value(0, QStringLiteral("ExCount")).asFloat(), 2);
    // An empty piece count resets the line to one, so after 2 pieces took the balance to 40 it
    // reads 70 again.
    messages.clear();
    e.Lab_ExCount->setText(QString());
    e.RzBit_Modi->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
    EXPECT_EQ(e.DBGridEh3->Value(0, QStringLiteral("ExCount")).asFloat(), 1);
    EXPECT_EQ(e.RzEd_CardMoney->text(), QStringLiteral("70"));
}

// A quantity change is checked against stock when negative stock is not allowed.
TEST_F(CounterScreensTest, AQuantityChangeObeysTheStockRule)
{
    // With 0, a sale may not exceed the stock, so changing to 6 of the 5 on hand is refused.
    SysSet.IfUse_LessZero = QStringLiteral("0");
    TFrm_CostCardMoney *s = SaleScreen(QStringLiteral("K1"), QStringLiteral("1"), 0, QStringLiteral("1"));
    AddToCart(s, QStringLiteral("G1"), QStringLiteral("2"));
    s->RzEd_GoodsCount->setText(QStringLiteral("6"));
    s->RzBit_modiClick();
    EXPECT_EQ(messages.lastText(), QStringLiteral("库存已经不足，不能销售！"));
    EXPECT_EQ(s->DBGridEh3->Value(0, QStringLiteral("GoodsCount")).asFloat(), 2);
    s->RzEd_GoodsCount->setText(QStringLiteral("5"));
    s->RzBit_modiClick();
    EXPECT_EQ(s->DBGridEh3->Value(0, QStringLiteral("GoodsCount")).asFloat(), 5);
    // 5 × 10 = 50 to pay.
    EXPECT_EQ(s->RzEd_PayMoney->text(), QStringLiteral("50"));
    delete s;
}

// Cart and exchange lines left behind in the shared temp tables do not show on new screens and are
// not booked with a new sale.
TEST_F(CounterScreensTest, LinesLeftInTheCartsByACrashAreNotBooked)
{
    // A crash left lines behind at 0.00.
    SaleCart(db()).Add(QStringLiteral("K2"), {0, QStringLiteral("G1"), QStringLiteral("商品"), 10, 3, 1, 0, 0});
    // A leftover exchange line of 2 pieces for 60 points; the exchange screen below must ignore
    // it.
    db().exec(QStringLiteral("insert into T_ScoreExGoodsTemp(GoodsID,ExCount,Score,OneScore) values('A',2,60,30)"));

    TFrm_CostCardMoney *s = SaleScreen(QStringLiteral("K1"), QStringLiteral("1"), 0, QStringLiteral("1"));
    EXPECT_EQ(s->DBGridEh3->RowCount(), 0);
    AddToCart(s, QStringLiteral("G1"), QStringLiteral("1"));
    // Only the line added here is booked: one detail row of 1 piece, and stock 5 − 1 = 4.
    s->RzBit_CheckOutClick();
    ASSERT_TRUE(s->Saved);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_GoodsCostDetailInfo")), 1);
    EXPECT_EQ(Num(QStringLiteral("select sum(GoodsCount) from T_GoodsCostDetailInfo")), 1);
    EXPECT_EQ(Stock(QStringLiteral("G1")), 4);
    delete s;

    // A second leftover line, left before the return screen opens.
    SaleCart(db()).Add(QStringLiteral("K2"), {0, QStringLiteral("G1"), QStringLiteral("商品"), 10, 3, 1, 0, 0});
    TFrm_CostCardMoney_Exit *x = ReturnScreen(QStringLiteral("K1"), Text(QStringLiteral("select CostID from T_MemberCostInfo")));
    EXPECT_EQ(x->DBGridEh3->RowCount(), 0);
    delete x;

    TFrm_SocreExGoods e;
    e.CardCode = QStringLiteral("K1");
    e.MemberScore = 100;
    e.show();
    EXPECT_EQ(e.DBGridEh3->RowCount(), 0);
    // K1's 100 points are shown untouched by the leftover 60-point line.
    EXPECT_EQ(e.RzEd_CardMoney->text(), QStringLiteral("100"));
}

// The return screen offers only what is left of the sale it was opened for, and refuses another
// card's receipt and a return record.
TEST_F(CounterScreensTest, TheReturnScreenOffersOnlyWhatIsLeftOfThisCardsSale)
{
    const QString sale = Sell(QStringLiteral("K1"), 3);
    // A sale of another card, used below as a foreign receipt.
    const QString other = Sell(QStringLiteral("K2"), 1);
    TFrm_CostCardMoney_Exit *x = ReturnScreen(QStringLiteral("K1"), sale);
    ASSERT_EQ(x->DBGridEh1->RowCount(), 1);
    x->Lab_Count->setText(QStringLiteral("2"));
    x->RzBit_Right->click();
    // Yes answers the confirmation; its text and default button are checked afterwards.
    messages.answers = {QMessageBox::Yes};
    x->RzBit_CheckOut->click();
    ASSERT_TRUE(x->Saved);
    ASSERT_GE(messages.shown.size(), 1);
    // 2 pieces × 10 = 20.00 refunded.
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("你确定要退货处理吗？\n退还现金：20.00元"));
    EXPECT_EQ(messages.shown.last().defaultButton, QMessageBox::No);
    delete x;

    x = ReturnScreen(QStringLiteral("K1"), sale);
    ASSERT_EQ(x->DBGridEh1->RowCount(), 1);
    // Reopened on the same sale, only 1 of the 3 pieces is still returnable, so 2 is refused.
    EXPECT_EQ(x->Lab_Count->text(), QStringLiteral("1.000"));
    x->Lab_Count->setText(QStringLiteral("2"));
    x->RzBit_Right->click();
    EXPECT_EQ(messages.lastText(), Returns::kTooMany);

    // Another card's receipt and a return record are refused when queried, and the
    // screen keeps the sale it shows: its lines, its number and its date.
    x->RzEd_CostDate->setText(QStringLiteral("shown"));
    // The marker text in the date field shows whether a refused query overwrites what the screen
    // displays.
    x->RzEd_CostID->setText(other);
    x->RzBit_Ok->click();
    EXPECT_EQ(messages.lastText(), Returns::kOtherCard);
    EXPECT_EQ(x->DBGridEh1->RowCount(), 1);
    EXPECT_EQ(x->RzEd_CostID->text(), sale);
    EXPECT_EQ(x->RzEd_CostDate->text(), QStringLiteral("shown"));
    // Finds the return booked above through its ExitCostID, which points at the sale.
    x->RzEd_CostID->setText(Text(QStringLiteral("select CostID from T_MemberCostInfo where ExitCostID=?"), {sale}));
    x->RzBit_Ok->click();
    EXPECT_EQ(messages.lastText(), Returns::kIsReturn);
    EXPECT_EQ(x->DBGridEh1->RowCount(), 1);
    EXPECT_EQ(x->RzEd_CostDate->text(), QStringLiteral("shown"));
    delete x;
}

// Deleting from the desk asks first, with No as the default button.
TEST_F(CounterScreensTest, DeletingAConsumptionAsksWithNoAsTheDefault)
{
    Sell(QStringLiteral("K1"), 1);
    auto *desk = new TFrm_HYCost;
    desk->show();
    desk->RzEd_Query->setText(QStringLiteral("K1"));
    desk->RzBit_Query->click();
    ASSERT_EQ(desk->DBGridEh1->RowCount(), 1);
    // No is queued, so the consumption must stay.
    messages.answers = {QMessageBox::No};
    desk->NP_DeleteCostClick();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("你确定要删除当前消费吗？"));
    EXPECT_EQ(messages.shown.last().defaultButton, QMessageBox::No);
    EXPECT_EQ(desk->DBGridEh1->RowCount(), 1);
    delete desk;
}

// A balance left exactly at LessMoney after a sale shows no warning.
TEST_F(CounterScreensTest, ABalanceOfExactlyTheThresholdAfterASaleRaisesNoWarning)
{
    SysSet.IfUse_Balance = QStringLiteral("1");
    SysSet.LessMoney = 50;
    // A stored-value card with 64.1; a sale of 14.1 leaves 50.00, equal to LessMoney 50.
    AddMember({QStringLiteral("B64"), 2, QStringLiteral("01"), 64.1});
    AddGoods(QStringLiteral("G1410"), QStringLiteral("商品"), 14.1, 10, 1);
    Checkout::Request q;
    q.card = QStringLiteral("B64");
    q.lines = {{0, QStringLiteral("G1410"), QStringLiteral("商品"), 14.1, 1, 1, 14.1, 14.1}};
    q.amount = 14.1;
    ASSERT_TRUE(Checkout::Run(db(), q).ok());
    auto *desk = new TFrm_HYCost;
    desk->show();
    desk->RzEd_Query->setText(QStringLiteral("B64"));
    desk->RzBit_Query->click();
    EXPECT_EQ(desk->RzEd_CardMoney->text(), QStringLiteral("50.00"));
    // No warning, even though 64.1 − 14.1 need not come out as exactly 50 in doubles.
    EXPECT_TRUE(desk->RzMemo_Less->toPlainText().isEmpty());
    delete desk;
}

// A count use whose write fails is reported as a notice, and the screen stays unsaved.
TEST_F(CounterScreensTest, ACountUseNotStoredIsToldAsANotice)
{
    AddMember({QStringLiteral("C4"), 3, QStringLiteral("01"), 5});
    // Makes inserts into T_MemberCostInfo fail under the name fail_count until StopFailing lifts
    // it.
    FailWrites("fail_count", "INSERT", "T_MemberCostInfo", "x");
    TFrm_CostCardCount c;
    c.CardCode = QStringLiteral("C4");
    c.Balance = 5;
    c.show();
    c.RzEd_Count->setText(QStringLiteral("2"));
    c.RzBit_Ok->click();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, CountUse::kFailed);
    // The failure is shown with the notice caption.
    EXPECT_EQ(messages.shown.last().caption, QStringLiteral("提示"));
    EXPECT_FALSE(c.Saved);
    StopFailing("fail_count", "T_MemberCostInfo");
}
