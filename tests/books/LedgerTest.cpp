// The ledger: every operation that changes a balance, score or stock writes exactly its
// rows, and the books check finds any change made outside the operations.

#include "support/TestEnv.h"

#include "books/Books.h"
#include "goods/GoodsOperations.h"
#include "maintenance/DataClearing.h"
#include "members/BalanceOperations.h"
#include "members/CardOperations.h"
#include "pos/Checkout.h"
#include "pos/CountUse.h"
#include "pos/Exchange.h"
#include "pos/Returns.h"
#include "pos/Reversal.h"

#include <QDate>
#include <functional>

namespace {

// One T_Ledger row reduced to the columns the tests compare; account 1 holds cards, 2 goods and 3
// gifts in the expected rows below.
struct Row {
    int account;
    QString holder;
    double amount, after, score, scoreAfter;
    QString operation;
};

std::ostream &operator<<(std::ostream &os, const Row &r)
{
    return os << r.account << ' ' << r.holder.toStdString() << ' ' << r.amount << ' ' << r.after << ' ' << r.score << ' '
              << r.scoreAfter << ' ' << r.operation.toStdString();
}

// Doubles are compared after scaling by 1000 and rounding, so values that agree to the thousandth
// match despite float error. For example, 60.75 and 60.7500001 both become 60750.
bool operator==(const Row &a, const Row &b)
{
    auto same = [](double x, double y) { return qRound64(x * 1000) == qRound64(y * 1000); };
    return a.account == b.account && a.holder == b.holder && same(a.amount, b.amount) && same(a.after, b.after)
           && same(a.score, b.score) && same(a.scoreAfter, b.scoreAfter) && a.operation == b.operation;
}

// A full-price cart line with a discount factor of 1, whose sum is count × price; 2 × 10 gives 20.
CartLine Line(const QString &goods, double count, double price)
{
    CartLine l;
    l.goodsId = goods;
    l.goodsPrice = price;
    l.goodsCount = count;
    l.goodsDisc = 1;
    l.goodsDiscPrice = price;
    l.sumPrice = count * price;
    return l;
}

// Pieces of a gift at one point each.
ExchangeLine Pieces(const QString &gift, double pieces)
{
    ExchangeLine l;
    l.goodsId = gift;
    l.exCount = pieces;
    l.oneScore = 1;
    l.score = pieces;
    return l;
}

} // namespace

class LedgerTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs(QStringLiteral("admin"));
    }

    // The highest ledger ID, or 0 when the table is empty. Reading it before an operation and
    // passing it to RowsAfter afterwards yields exactly the rows that operation wrote.
    qint64 LastId() { return Scalar(QStringLiteral("select iif(isnull(max(ID)),0,max(ID)) from T_Ledger")).toLongLong(); }

    QList<Row> RowsAfter(qint64 id)
    {
        // Ordering by ID returns the rows in the order they were written, which is the order the
        // expected lists use.
        const db::Result r = db().query(QStringLiteral("select Account,Holder,Amount,AmountAfter,Score,ScoreAfter,Operation "
                                                       "from T_Ledger where ID>? order by ID"),
                                        {id});
        QList<Row> rows;
        for (int i = 0; i < r.rowCount(); ++i)
            rows << Row{int(r.value(i, 0).asInt()), r.value(i, 1).asString(), r.value(i, 2).asFloat(),
                        r.value(i, 3).asFloat(), r.value(i, 4).asFloat(), r.value(i, 5).asFloat(),
                        r.value(i, 6).asString()};
        return rows;
    }

    // The differences the books check reports, one per line.
    std::string Found()
    {
        QStringList lines;
        for (const books::Difference &d : books::CheckBooks(db()))
            lines << d.text();
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    void ExpectBalanced()
    {
        // Every reported difference becomes its own non-fatal failure, so one check can show
        // several.
        for (const books::Difference &d : books::CheckBooks(db()))
            ADD_FAILURE() << d.text().toStdString();
    }

    // One overload takes book outcomes, which report stored(), and the other takes point-of-sale
    // outcomes, which report ok(). A failed ASSERT here leaves only this helper, so the test
    // itself carries on.
    static void Stored(const Outcome &o) { ASSERT_TRUE(o.stored()) << o.message.toStdString(); }
    static void Stored(const PosOutcome &o) { ASSERT_TRUE(o.ok()) << o.message.toStdString(); }

    // Every test card uses CostStand 10, and the card code also serves as the member name.
    members::MemberRecord NewCard(const QString &card, cards::CardKind kind, const QString &style, int payment)
    {
        members::MemberRecord m;
        m.card = card;
        m.kind = kind;
        m.style = style;
        m.openingPayment = payment;
        m.costStand = 10;
        m.details = {{QStringLiteral("memberName"), card}, {QStringLiteral("CurState"), 1}};
        return m;
    }

    QString LastCostId(const QString &card)
    {
        // Takes the newest consumption of the card, with the card code substituted straight into
        // the SQL text.
        return Scalar(QStringLiteral("select top 1 CostID from T_MemberCostInfo where CardID='%1' order by CostID desc")
                          .arg(card));
    }
};

// The cases run in order, and each one builds on the balances the earlier ones left. For example,
// S1 is issued with 110 (100 + 10%) and 10 points. It spends 20 from the balance (110 → 90, no
// points) and gets 10 back on the return (100). A recharge of 50 adds 55 and 5 points (155, 15),
// and the transfer takes 30.5 away (124.5).
TEST_F(LedgerTest, EveryOperationWritesExactlyItsRows)
{
    QString sale, countUse;
    qint64 recharge = 0;
    // Each case pairs a label with an action and the exact rows it must add, listed in ID order.
    const struct {
        const char *name;
        std::function<void()> run;
        QList<Row> rows;
    } cases[] = {
        {"stored-value card issued with 100 paid (style +10%)",
         [&] { Stored(members::SaveMember(db(), NewCard("S1", cards::StoredValueCard, "01", 100))); },
         {{1, "S1", 110, 110, 10, 10, books::kIssue}}},
        {"count card issued with 100 paid (10 uses)",
         [&] { Stored(members::SaveMember(db(), NewCard("C1", cards::CountCard, "03", 100))); },
         {{1, "C1", 10, 10, 10, 10, books::kIssue}}},
        {"discount card issued", [&] { Stored(members::SaveMember(db(), NewCard("D1", cards::DiscountCard, "0", 0))); },
         {{1, "D1", 0, 0, 0, 0, books::kIssue}}},
        {"second stored-value card, nothing paid",
         [&] { Stored(members::SaveMember(db(), NewCard("S2", cards::StoredValueCard, "0", 0))); },
         {{1, "S2", 0, 0, 0, 0, books::kIssue}}},
        {"new goods with opening stock",
         [&] { Stored(goods::CreateGoods(db(), {"G1", "绿茶", "00", "瓶", "", "10", "50.5", ""})); },
         {{2, "G1", 50.5, 50.5, 0, 0, books::kNewStock}}},
        {"new gift", [&] { Stored(goods::SaveGift(db(), {}, {"L1", "雨伞", "5", "1"})); },
         {{3, "L1", 5, 5, 0, 0, books::kNewStock}}},
        {"stock in",
         [&] { Stored(goods::BookStockMovement(db(), {"G1", "绿茶", StockIn, "10.25", ""})); },
         {{2, "G1", 10.25, 60.75, 0, 0, books::kStockIn}}},
        {"stock returned to the supplier",
         [&] { Stored(goods::BookStockMovement(db(), {"G1", "绿茶", StockReturn, "0.75", ""})); },
         {{2, "G1", -0.75, 60, 0, 0, books::kStockOut}}},
        {"checkout paid from the balance",
         [&] {
             // The sale's CostID is kept so that the later return can name this sale.
             Stored(Checkout::Run(db(), {"S1", {Line("G1", 2, 10)}, 20, false, false, "", 10}));
             sale = LastCostId("S1");
         },
         {{2, "G1", -2, 58, 0, 0, books::kCheckout}, {1, "S1", -20, 90, 0, 10, books::kCheckout}}},
        {"checkout in cash with a discount card earns points",
         [&] { Stored(Checkout::Run(db(), {"D1", {Line("G1", 3, 10)}, 30, false, false, "", 10})); },
         {{2, "G1", -3, 55, 0, 0, books::kCheckout}, {1, "D1", 0, 0, 3, 3, books::kCheckout}}},
        {"count card uses",
         [&] {
             // The CostID is kept so that a later case can delete this use.
             Stored(CountUse::Run(db(), {"C1", 3, "", {}}));
             countUse = LastCostId("C1");
         },
         {{1, "C1", -3, 7, 0, 10, books::kCountUse}}},
        {"return of one piece to the balance",
         [&] { Stored(Returns::Run(db(), {"S1", sale, {Line("G1", 1, 10)}, 10, "", 10, {}})); },
         {{2, "G1", 1, 56, 0, 0, books::kReturn}, {1, "S1", 10, 100, 0, 10, books::kReturn}}},
        {"recharge of 50 (style +10%)",
         [&] {
             const members::RechargeResult r = members::Recharge(db(), {"S1", 50, 10, {}});
             Stored(r.outcome);
             // The recharge row's ID is kept for the correction case further down.
             recharge = Scalar(QStringLiteral("select max(ID) from T_CardPutMoney")).toLongLong();
         },
         {{1, "S1", 55, 155, 5, 15, books::kRecharge}}},
        {"transfer of 30.5",
         [&] { Stored(members::TransferBalance(db(), {"S1", "S2", 30.5}).outcome); },
         {{1, "S2", 30.5, 30.5, 0, 0, books::kTransferIn}, {1, "S1", -30.5, 124.5, 0, 15, books::kTransferOut}}},
        {"checkout paid by the whole balance plus 9.50 cash",
         [&] { Stored(Checkout::Run(db(), {"S2", {Line("G1", 4, 10)}, 40, true, true, "", 10})); },
         {{2, "G1", -4, 52, 0, 0, books::kCheckout}, {1, "S2", -30.5, 0, 1, 1, books::kCheckout}}},
        {"recharge corrected from 50 to 100",
         [&] { Stored(members::CorrectRecharge(db(), {int(recharge), "100", 10}).outcome); },
         {{1, "S1", 55, 179.5, 5, 20, books::kRechargeCorrection}}},
        {"score exchanged for a gift",
         [&] { Stored(Exchange::Run(db(), {"D1", {Pieces("L1", 2)}, {}})); },
         {{3, "L1", -2, 3, 0, 0, books::kExchange}, {1, "D1", 0, 0, -2, 1, books::kExchange}}},
        {"count-card use deleted", [&] { Stored(Reversal::Run(db(), countUse)); },
         {{1, "C1", 3, 10, 0, 10, books::kReversal}}},
        {"discount card converted with 100 paid",
         [&] { Stored(members::ConvertDiscountCard(db(), {"D1", "0", "100", std::nullopt, 10}).outcome); },
         {{1, "D1", 100, 100, 10, 11, books::kConversion}}},
        {"score changed by hand on the member form",
         [&] {
             // Saving with rowId set edits the existing S2 instead of adding a card. S2 earned 1
             // point on its balance-plus-cash sale, so setting 7 writes a change of 6.
             members::MemberRecord m = NewCard("S2", cards::StoredValueCard, "0", 0);
             m.rowId = int(Scalar(QStringLiteral("select ID from T_MemberInfo where CodeID='S2'")).toInt());
             m.memberScore = 7;
             m.details = {};
             Stored(members::SaveMember(db(), m));
         },
         {{1, "S2", 0, 0, 6, 7, books::kScoreEdit}}},
        {"new member introduced by S2",
         [&] {
             // The referral points go to S2 (7 + 5 = 12), and that row comes before the new card's
             // issue row.
             members::MemberRecord m = NewCard("R1", cards::DiscountCard, "0", 0);
             m.referrer = "S2";
             m.referrerPoints = 5;
             Stored(members::SaveMember(db(), m));
         },
         {{1, "S2", 0, 0, 5, 12, books::kReferral}, {1, "R1", 0, 0, 0, 0, books::kIssue}}},
        {"gift count edited from 3 to 9", [&] { Stored(goods::SaveGift(db(), "L1", {"L1", "雨伞", "9", "1"})); },
         {{3, "L1", 6, 9, 0, 0, books::kStockEdit}}},
        {"goods changed without touching the stock",
         [&] { Stored(goods::ModifyGoods(db(), "G1", {"G1", "绿茶大瓶", "00", "瓶", "", "12", "", ""})); }, {}},
    };
    // SCOPED_TRACE tags every failure with the case label, and the books check after each case
    // catches a case that leaves them unbalanced.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = LastId();
        c.run();
        EXPECT_EQ(RowsAfter(before), c.rows);
        ExpectBalanced();
    }
}

// The transfer goes to card 0000, the count use is attempted on a stored-value card, and the
// checkout names unknown goods. None of the three may add ledger rows.
TEST_F(LedgerTest, ARefusedOrFailedOperationWritesNoRows)
{
    Stored(members::SaveMember(db(), NewCard("S1", cards::StoredValueCard, "0", 100)));
    const qint64 before = LastId();
    EXPECT_FALSE(members::TransferBalance(db(), {"S1", "0000", 1.0}).outcome.stored());
    EXPECT_FALSE(CountUse::Run(db(), {"S1", 1, "", {}}).ok());
    EXPECT_FALSE(Checkout::Run(db(), {"S1", {Line("NOPE", 1, 500)}, 500, false, false, "", 10}).ok());
    // A failure inside the transaction takes the ledger rows already written with it.
    FailWrites("fail_log", "INSERT", "T_SysLog", "disk");
    EXPECT_EQ(members::Recharge(db(), {"S1", 50, 10, {}}).outcome.status, Outcome::Failed);
    EXPECT_EQ(LastId(), before);
    ExpectBalanced();
}

TEST_F(LedgerTest, RenamedAndDeletedHoldersKeepTheBooksBalanced)
{
    Stored(members::SaveMember(db(), NewCard("S1", cards::StoredValueCard, "0", 100)));
    Stored(members::Recharge(db(), {"S1", 20, 10, {}}).outcome);
    Stored(goods::CreateGoods(db(), {"G1", "绿茶", "00", "瓶", "", "10", "5", ""}));
    Stored(goods::SaveGift(db(), {}, {"L1", "雨伞", "5", "1"}));

    // Renaming S1 to S9 carries its issue row and its recharge row, giving 2 rows under S9. The
    // goods and gift renames likewise must leave no rows under G1 or L1.
    Stored(members::ChangeCardNumber(db(), {"S1", "S9", "S1", std::nullopt}));
    Stored(goods::ModifyGoods(db(), "G1", {"G9", "绿茶", "00", "瓶", "", "10", "", ""}));
    Stored(goods::SaveGift(db(), "L1", {"L9", "雨伞", "5", "1"}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_Ledger where Holder in ('S1','G1','L1')")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_Ledger where Holder='S9'")), QStringLiteral("2"));
    ExpectBalanced();

    // A new card or goods under an old number starts a ledger of its own.
    Stored(members::DeleteMember(db(), "S9"));
    Stored(goods::DeleteGoods(db(), "G9"));
    Stored(goods::DeleteGift(db(), "L9"));
    Stored(members::SaveMember(db(), NewCard("S9", cards::StoredValueCard, "0", 0)));
    Stored(goods::CreateGoods(db(), {"G9", "红茶", "00", "瓶", "", "10", "1", ""}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_Ledger where Holder in ('S9','G9','L9')")), QStringLiteral("2"));
    ExpectBalanced();
}

// A trigger on each new consumption adds 1 to the card's CurMoney and takes one piece of G1
// outside the program. The checkout of 20 from 100 then leaves 80 by the ledger but 81 stored, and
// 20 − 2 = 18 pieces by the ledger but 17 stored.
TEST_F(LedgerTest, TheCheckFindsAChangeMadeOutsideTheOperations)
{
    Stored(members::SaveMember(db(), NewCard("S1", cards::StoredValueCard, "0", 100)));
    Stored(goods::CreateGoods(db(), {"G1", "绿茶", "00", "瓶", "", "10", "20", ""}));
    // Something beside the program adds a yuan to every sale's card and takes a piece.
    const QString sneak = QStringLiteral("UPDATE T_MemberInfo SET CurMoney=CurMoney+1 WHERE CodeID=new.CardID; "
                                         "UPDATE D_GoodsStore SET GoodsCount=GoodsCount-1 WHERE GoodsID='G1';");
    // PostgreSQL needs the body in a trigger function, while the other dialect takes the
    // statements inside the trigger itself. In both cases new.CardID is the inserted row's card.
    if (db().dialect() == db::Dialect::Postgres)
        db().execScript(QStringLiteral("CREATE FUNCTION sneak() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %1 "
                                       "RETURN NEW; END $$; CREATE TRIGGER sneak AFTER INSERT ON T_MemberCostInfo "
                                       "FOR EACH ROW EXECUTE FUNCTION sneak();").arg(sneak));
    else
        db().execScript(QStringLiteral("CREATE TRIGGER sneak AFTER INSERT ON T_MemberCostInfo BEGIN %1 END;").arg(sneak));
    Stored(Checkout::Run(db(), {"S1", {Line("G1", 2, 10)}, 20, false, false, "", 10}));

    EXPECT_EQ(Found(), "card S1: balance is 80.00 by the ledger, 81.00 stored\n"
                       "goods G1: stock is 18.000 by the ledger, 17.000 stored\n"
                       "goods G1: value after the last change is 18.000 by the ledger, 17.000 stored");
}

TEST_F(LedgerTest, ARecordWithoutItsLedgerRowsIsFound)
{
    // Issuing S1 with 100 paid also writes a T_CardPutMoney row, which is the recharge that
    // appears among the reports below.
    Stored(members::SaveMember(db(), NewCard("S1", cards::StoredValueCard, "0", 100)));
    Stored(goods::CreateGoods(db(), {"G1", "绿茶", "00", "瓶", "", "10", "20", ""}));
    Stored(Checkout::Run(db(), {"S1", {Line("G1", 2, 10)}, 20, false, false, "", 10}));
    const QString sale = LastCostId("S1");
    const QString recharge = Scalar(QStringLiteral("select max(ID) from T_CardPutMoney"));
    // The rows vanish, and the values are put back so that only the records tell.
    db().exec(QStringLiteral("delete from T_Ledger"));
    // With the ledger empty, every held value must be 0 for the sums to agree. Zeroing them leaves
    // only the three records without ledger rows to be reported.
    db().exec(QStringLiteral("update T_MemberInfo set CurMoney=0,memberScore=0"));
    db().exec(QStringLiteral("update D_GoodsStore set GoodsCount=0"));
    EXPECT_EQ(Found(), QStringLiteral("consumption %1 (S1): no ledger rows\n"
                                      "goods line of consumption %1 (G1): no ledger rows\n"
                                      "recharge %2 (S1): no ledger rows")
                           .arg(sale, recharge)
                           .toStdString());
}

// S1 is issued with 500 and spends 3 × 20 from its balance, while D1 pays 3 × 10 in cash for 3
// points and then trades 1 of them for a gift. G1 loses 3 × (2 + 1) = 9 pieces. Clearing today's
// consumptions and exchanges must keep every holder's sum.
TEST_F(LedgerTest, ClearingKeepsTheSums)
{
    Stored(members::SaveMember(db(), NewCard("S1", cards::StoredValueCard, "0", 500)));
    Stored(members::SaveMember(db(), NewCard("D1", cards::DiscountCard, "0", 0)));
    Stored(goods::CreateGoods(db(), {"G1", "绿茶", "00", "瓶", "", "10", "100", ""}));
    Stored(goods::SaveGift(db(), {}, {"L1", "雨伞", "5", "1"}));
    for (int i = 0; i < 3; ++i) {
        Stored(Checkout::Run(db(), {"S1", {Line("G1", 2, 10)}, 20, false, false, "", 10}));
        Stored(Checkout::Run(db(), {"D1", {Line("G1", 1, 10)}, 10, false, false, "", 10}));
    }
    Stored(Exchange::Run(db(), {"D1", {Pieces("L1", 1)}, {}}));
    Stored(members::Recharge(db(), {"S1", 40, 10, {}}).outcome);

    const QDate today = QDate::currentDate();
    maintenance::ClearRequest q;
    q.costInfo = true;
    q.costRange = {today, today};
    q.exGoods = true;
    q.exRange = {today, today};
    const maintenance::ClearResult r = maintenance::ClearData(db(), q);
    ASSERT_TRUE(r.ok()) << r.Report().toStdString();
    ExpectBalanced();
    // One row carries each holder's cleared period; the recharge keeps its own row.
    const db::Result carried = db().query(QStringLiteral("select Holder,Amount,Score from T_Ledger where Operation=? "
                                                         "order by Account,Holder"),
                                          {books::kCarriedForward});
    // Rows sort by account and then holder: D1, D1 and S1 in account 1, G1 in account 2 and L1 in
    // account 3. That puts S1's −60 at index 2 and G1's −9 at index 3.
    ASSERT_EQ(carried.rowCount(), 5);   // D1 twice (sales, exchange), S1, G1, L1
    EXPECT_EQ(carried.value(2, 0).asString(), QStringLiteral("S1"));
    EXPECT_EQ(carried.value(2, 1).asFloat(), -60);
    EXPECT_EQ(carried.value(3, 1).asFloat(), -9);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_MemberCostInfo")), QStringLiteral("0"));
    // The recharge is not part of the cleared records, so its own row stays.
    EXPECT_EQ(db().query(QStringLiteral("select ID from T_Ledger where Holder='S1' and Operation=?"), {books::kRecharge})
                  .rowCount(),
              1);

    // The request is reset before each later clearing, so that only the newly set flags apply.
    q = {};
    q.score = true;
    q.goodsValues = true;
    ASSERT_TRUE(maintenance::ClearData(db(), q).ok());
    ExpectBalanced();
    q = {};
    q.goods = true;
    ASSERT_TRUE(maintenance::ClearData(db(), q).ok());
    // Clearing the goods removes every goods ledger row, and the books must still agree.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_Ledger where Account=2")), QStringLiteral("0"));
    ExpectBalanced();
}
