// The counter's operations called directly, without a window: checkout on its four
// payment paths, count use, return, exchange and the desk's deletion, with the rows they
// store and what deleting them restores.

#include "PosFixture.h"

#include "core/Clock.h"
#include "core/Money.h"
#include "pos/Checkout.h"
#include "pos/CountUse.h"
#include "pos/Exchange.h"
#include "pos/Returns.h"
#include "pos/Reversal.h"
#include "pos/SaleRules.h"
#include "books/Books.h"
#include "goods/GoodsOperations.h"
#include "members/BalanceOperations.h"
#include "members/CardOperations.h"

#include <QMap>
#include <limits>

namespace {

// Builds a cart line whose discounted unit price and line total come from SaleRules::ComputeLine,
// so they agree with the price, rate and count. Tests that need a bad or edge line take this line
// and overwrite one field afterwards (goodsDisc, sumPrice). Line(goods, 25, 2) is the 50.00 line
// that the payment-path test expects to see stored.
CartLine Line(const QString &goods, double price, double count, double rate = 1)
{
    CartLine l;
    l.goodsId = goods;
    l.goodsName = goods;
    l.goodsPrice = price;
    l.goodsCount = count;
    l.goodsDisc = rate;
    // The amounts are worked out from the price, not copied from the catalogue. A line built at 9
    // for goods listed at 10, as in the stale-price case below, is therefore consistent with
    // itself yet still refused with kPriceChanged.
    const SaleRules::LineAmounts a = SaleRules::ComputeLine(price, rate, count);
    l.goodsDiscPrice = a.discPrice;
    l.sumPrice = a.sumPrice;
    return l;
}

// Pins the clock for what follows. The text is parsed with the fixed "yyyy-MM-dd HH:mm:ss"
// pattern, and Clock is given a closure that returns that moment every time. Text that does not
// match the pattern yields an invalid QDateTime from Qt rather than an error.
void At(const QString &moment)
{
    const QDateTime t = QDateTime::fromString(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // t is captured by value, so the installed closure still holds the moment after this function
    // returns.
    Clock::setNow([t] { return t; });
}

} // namespace

// Fixture helpers used by every test below: Snapshot and State compare the effects of an operation
// before and after, LastLog reads the newest log line, and Sale and Return build requests whose
// amount is the sum of their lines.
class OperationsTest : public PosTest {
protected:
    // What a consumption can change: the member's totals and level, the stock, the rows.
    struct State {
        // cur is a QVariant so that a null CurMoney stays distinct from 0. The other totals are
        // read with asFloat and stored as QVariant only so that all four compare the same way.
        QVariant cur, his, score, sumScore;
        QString level;
        double stock = 0;
        double costRows = 0, lineRows = 0;
        // Compares every field. The deletion tests copy sumScore across before comparing, because
        // a reversal is expected to leave the cumulative score as it was.
        bool operator==(const State &o) const
        {
            return cur == o.cur && his == o.his && score == o.score && sumScore == o.sumScore && level == o.level
                   && stock == o.stock && costRows == o.costRows && lineRows == o.lineRows;
        }
    };
    // Reads one member's totals and level by CodeID, one goods' stock, and the row counts of the
    // whole cost and cost-detail tables. The counts are not filtered by card, so a stray row left
    // for any card also breaks equality.
    State Snapshot(const QString &card, const QString &goods)
    {
        const db::Result m = db().query(
            QStringLiteral("select CurMoney,HisSumMoney,memberScore,SumScore,CardLevel from T_MemberInfo where CodeID=?"),
            {card});
        State s;
        // A null balance is kept as an empty QVariant instead of being read as 0, so a reversal
        // that writes 0 where null was would fail the comparison.
        s.cur = m.value(0, 0).isNull() ? QVariant() : QVariant(m.value(0, 0).asFloat());
        s.his = m.value(0, 1).asFloat();
        s.score = m.value(0, 2).asFloat();
        s.sumScore = m.value(0, 3).asFloat();
        s.level = m.value(0, 4).asString();
        s.stock = Stock(goods);
        // Row counts are stored as doubles because Num returns one. Equality on them is exact for
        // whole counts.
        s.costRows = Num(QStringLiteral("select count(*) from T_MemberCostInfo"));
        s.lineRows = Num(QStringLiteral("select count(*) from T_GoodsCostDetailInfo"));
        return s;
    }
    // Takes the newest entry by OperDate. rowid breaks ties between entries written within the
    // same timestamp, so the later insert wins.
    QString LastLog() { return Text(QStringLiteral("select top 1 OperInfo from T_SysLog order by OperDate desc, rowid desc")); }

    // Builds a checkout request whose amount is the sum of its line totals, added with
    // money::AddCents rather than plain +; the 0.10 + 0.20 case below expects 0.3 stored. The
    // remark is fixed, which is why every expected memo starts with it. With costStand at 10, the
    // expectations below show one point per 10.00 of the amount not paid from the balance: 50
    // gives 5, 20 in cash gives 2.
    Checkout::Request Sale(const QString &card, QList<CartLine> lines, bool cash = false, bool balancePlusCash = false)
    {
        Checkout::Request q;
        q.card = card;
        double total = 0;
        for (const CartLine &l : lines)
            total = money::AddCents(total, l.sumPrice);
        // The lines are moved only after the loop has read them. Moving first would leave the
        // total at 0.
        q.lines = std::move(lines);
        q.amount = total;
        q.cashTicked = cash;
        q.balancePlusCash = balancePlusCash;
        q.remark = QStringLiteral("备注");
        q.costStand = 10;
        return q;
    }
    // Builds a return request against a sale's CostID, with the amount again the cent-wise sum of
    // its lines and the same costStand of 10. There are no cash flags, because a return's refund
    // split is decided by the operation, as the stored-value test below shows.
    Returns::Request Return(const QString &card, const QString &sale, QList<CartLine> lines)
    {
        Returns::Request q;
        q.card = card;
        q.saleCostId = sale;
        double total = 0;
        for (const CartLine &l : lines)
            total = money::AddCents(total, l.sumPrice);
        q.lines = std::move(lines);
        q.amount = total;
        q.costStand = 10;
        return q;
    }
};

// Runs one 50.00 sale on each payment path and checks the stored rows, the member's totals, the
// level and the log line. Each case gets its own card and goods (PATH1/G1, PATH2/G2, ...), so rows
// and stock never mix between cases. The cumulative score starts at 995: the 5 points of a plain
// or cash-only sale lift it to 1000 and the expected level becomes 02, while 0 or 2 points leave
// it at 01.
TEST_F(OperationsTest, CheckoutOnEachPaymentPath)
{
    struct Case {
        const char *name;
        int kind;
        double balance;
        bool cash, balancePlusCash;
        // expected
        QVariant costScore;
        int ifMoney;
        QVariant xjjn;
        const char *memo;
        double cur, his, score;
        const char *level;
        const char *log;
    } cases[] = {
        {"card payment", 2, 100, false, false, QVariant(), 0, QVariant(), "备注", 50, 60, 0, "01", "消费50.00元"},
        {"plain sale", 1, 0, false, false, 5.0, 0, QVariant(), "备注", 0, 60, 5, "02", "消费50.00元"},
        {"cash only", 2, 30, true, false, 5.0, 1, QVariant(), "备注(现金结帐)", 30, 60, 5, "02", "消费50.00元(现金结帐)"},
        {"balance plus cash", 2, 30, true, true, 2.0, 2, 20.0, "备注(储值卡+现金:20.00)", 0, 30, 2, "01",
         "消费50.00元(储值卡+现金结帐)其中现金：20.00元"},
    };
    int n = 0;
    // Balance plus cash: a balance of 30 pays 30 of the 50 and 20 is cash. So XJJN is 20, IfMoney
    // is 2, the memo and the log carry 20.00, only 2 points are earned, CurMoney ends at 0 and
    // HisSumMoney grows by the 20 only.
    for (const Case &c : cases) {
        // Makes a failing assertion name the payment path it came from.
        SCOPED_TRACE(c.name);
        const QString card = QStringLiteral("PATH%1").arg(++n);
        const QString goods = QStringLiteral("G%1").arg(n);
        AddMember({card, c.kind, QStringLiteral("01"), c.balance, 0, 995, 10, QStringLiteral("会员"), true});
        AddGoods(goods, QStringLiteral("商品"), 25, 10, 1);
        // Two pieces at 25.00 is the 50.00 that every case expects as CostMoney and SumPrice.
        const Checkout::Result r = Checkout::Run(db(), Sale(card, {Line(goods, 25, 2)}, c.cash, c.balancePlusCash));
        ASSERT_TRUE(r.ok()) << r.message.toStdString();

        const db::Result h = db().query(QStringLiteral("select * from T_MemberCostInfo where CostID=?"), {r.costId});
        ASSERT_EQ(h.rowCount(), 1);
        EXPECT_EQ(h.value(0, QStringLiteral("CardID")).asString(), card);
        EXPECT_EQ(h.value(0, QStringLiteral("CostMoney")).asFloat(), 50);
        // Nullness and value are checked separately. The card-payment case expects no CostScore at
        // all, and a value check alone could not tell a null from 0.
        EXPECT_EQ(h.value(0, QStringLiteral("CostScore")).isNull(), c.costScore.isNull());
        EXPECT_EQ(h.value(0, QStringLiteral("CostScore")).asFloat(), c.costScore.toDouble());
        EXPECT_EQ(h.value(0, QStringLiteral("IfMoney")).asInt(), c.ifMoney);
        EXPECT_EQ(h.value(0, QStringLiteral("XJJN")).isNull(), c.xjjn.isNull());
        EXPECT_EQ(h.value(0, QStringLiteral("XJJN")).asFloat(), c.xjjn.toDouble());
        EXPECT_EQ(h.value(0, QStringLiteral("CostMemo")).asString(), QString::fromUtf8(c.memo));
        // A sale leaves IfExitGoods null. The return test below expects 1 there.
        EXPECT_TRUE(h.value(0, QStringLiteral("IfExitGoods")).isNull());
        EXPECT_EQ(h.value(0, QStringLiteral("UserMan")).asString(), QStringLiteral("admin"));

        const db::Result g = db().query(QStringLiteral("select * from T_GoodsCostDetailInfo where CostID=?"), {r.costId});
        ASSERT_EQ(g.rowCount(), 1);
        EXPECT_EQ(g.value(0, QStringLiteral("GoodsCount")).asFloat(), 2);
        EXPECT_EQ(g.value(0, QStringLiteral("SumPrice")).asFloat(), 50);
        // Stock starts at 10 and the sale takes 2, on every path.
        EXPECT_EQ(Stock(goods), 8);

        EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), card), c.cur);
        EXPECT_EQ(MemberValue(QStringLiteral("HisSumMoney"), card), c.his);
        EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), card), c.score);
        // Earned points are added to both memberScore and SumScore, so the cumulative score is the
        // start of 995 plus this case's points.
        EXPECT_EQ(MemberValue(QStringLiteral("SumScore"), card), 995 + c.score);
        EXPECT_EQ(Text(QStringLiteral("select CardLevel from T_MemberInfo where CodeID=?"), {card}), QString::fromUtf8(c.level));
        // Only the log's suffix varies by path. The card prefix, including its trailing space, is
        // the same for every case.
        EXPECT_EQ(LastLog(), QStringLiteral("会员卡：[%1] ").arg(card) + QString::fromUtf8(c.log));
    }
}

// Each refused request must leave the database as it was. This is checked once after the loop, so
// a row written by any of the cases fails the test.
TEST_F(OperationsTest, CheckoutRefusalsWriteNothing)
{
    AddMember({QStringLiteral("S100"), 2, QStringLiteral("01"), 100});
    AddGoods(QStringLiteral("G"), QStringLiteral("商品"), 10, 10, 1);
    struct Case {
        const char *name;
        Checkout::Request request;
        QString message;
    };
    // With no lines, Sale's total is 0, and the empty cart is what is refused.
    Checkout::Request empty = Sale(QStringLiteral("S100"), {});
    Checkout::Request zero = Sale(QStringLiteral("S100"), {Line(QStringLiteral("G"), 10, 0)});
    Checkout::Request negative = Sale(QStringLiteral("S100"), {Line(QStringLiteral("G"), 10, -2)});
    // 11 pieces at 10 is 110 against a balance of 100. That is also more than the stock of 10, yet
    // the message expected is the balance one.
    Checkout::Request tooMuch = Sale(QStringLiteral("S100"), {Line(QStringLiteral("G"), 10, 11)});
    // Balance plus cash for 20 when the balance holds 100 is refused, because the balance alone
    // pays it.
    Checkout::Request covers = Sale(QStringLiteral("S100"), {Line(QStringLiteral("G"), 10, 2)}, true, true);
    Checkout::Request negativeAmount = Sale(QStringLiteral("S100"), {Line(QStringLiteral("G"), 10, 1)});
    // Overwrites the total that Sale computed, so only the amount is wrong and the line itself is
    // valid.
    negativeAmount.amount = -10;
    Checkout::Request unknown = Sale(QStringLiteral("NOBODY"), {Line(QStringLiteral("G"), 10, 1)});
    const Case cases[] = {
        {"empty cart", empty, Checkout::kEmptyCart},
        {"zero quantity", zero, Checkout::kBadQuantity},
        {"negative quantity", negative, Checkout::kBadQuantity},
        {"balance too low", tooMuch, Checkout::kBalanceTooLow},
        {"balance covers the amount", covers, Checkout::kBalanceCovers},
        {"negative amount", negativeAmount, Checkout::kBadAmount},
        {"unknown card", unknown, Checkout::kNoCard},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Checkout::Result r = Checkout::Run(db(), c.request);
        EXPECT_EQ(r.status, PosOutcome::Refused);
        EXPECT_EQ(r.message, c.message);
    }
    // Zero rows in both tables, an untouched stock and an untouched balance together show that no
    // refusal wrote anything partially.
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo")), 0);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_GoodsCostDetailInfo")), 0);
    EXPECT_EQ(Stock(QStringLiteral("G")), 10);
    EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("S100")), 100);
}

// Exact EXPECT_EQ on doubles is deliberate: any drift from repeated binary arithmetic (1.0 minus
// 0.1 three times) would fail it.
TEST_F(OperationsTest, MoneyStaysOnWholeCents)
{
    // Three card payments of 0.10 from 1.00 leave exactly 0.70.
    AddMember({QStringLiteral("M1"), 2, QStringLiteral("01"), 1.0});
    AddGoods(QStringLiteral("G10"), QStringLiteral("一角"), 0.1, 100, 1);
    // Each pass is a card payment of 0.10 on a stored-value card, so CurMoney falls by 0.10 and
    // HisSumMoney rises by 0.10 each time.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Checkout::Run(db(), Sale(QStringLiteral("M1"), {Line(QStringLiteral("G10"), 0.1, 1)})).ok());
    EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("M1")), 0.7);
    EXPECT_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("M1")), 0.3);

    // 0.10 + 0.20 is stored, logged and summed as 0.30.
    AddMember({QStringLiteral("M2"), 1});
    AddGoods(QStringLiteral("G20"), QStringLiteral("两角"), 0.2, 100, 1);
    const Checkout::Result r = Checkout::Run(
        db(), Sale(QStringLiteral("M2"), {Line(QStringLiteral("G10"), 0.1, 1), Line(QStringLiteral("G20"), 0.2, 1)}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(Num(QStringLiteral("select CostMoney from T_MemberCostInfo where CostID=?"), {r.costId}), 0.3);
    // The stored text is read as well as the number. "0.3" shows that no long binary tail was
    // written into the column.
    EXPECT_EQ(Text(QStringLiteral("select CostMoney from T_MemberCostInfo where CostID=?"), {r.costId}), QStringLiteral("0.3"));
    // The log prints two decimals (0.30) even though the column holds 0.3.
    EXPECT_EQ(LastLog(), QStringLiteral("会员卡：[M2] 消费0.30元"));
    EXPECT_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("M2")), 0.3);

    // 64.10 - 14.10 is 50.00.
    AddMember({QStringLiteral("M3"), 2, QStringLiteral("01"), 64.1});
    AddGoods(QStringLiteral("G1410"), QStringLiteral("商品"), 14.1, 10, 1);
    ASSERT_TRUE(Checkout::Run(db(), Sale(QStringLiteral("M3"), {Line(QStringLiteral("G1410"), 14.1, 1)})).ok());
    EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("M3")), 50.0);

    // Stock keeps three decimals.
    AddGoods(QStringLiteral("GKG"), QStringLiteral("散装"), 1, 1.0, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Checkout::Run(db(), Sale(QStringLiteral("M2"), {Line(QStringLiteral("GKG"), 1, 0.1)})).ok());
    EXPECT_EQ(Stock(QStringLiteral("GKG")), 0.7);
}

// For each payment path, takes a snapshot, sells 3 at 16.70 (50.10), deletes the sale and expects
// every snapshot field back except the cumulative score. The balance of 30.30 in the
// balance-plus-cash case makes both parts fractional: 30.30 from the card and 19.80 in cash.
TEST_F(OperationsTest, DeletingAConsumptionRestoresExactlyWhatItDid)
{
    struct Case {
        const char *name;
        int kind;
        double balance;
        bool cash, balancePlusCash;
    } cases[] = {
        {"discount card", 1, 0, false, false},
        {"card payment", 2, 100, false, false},
        {"cash only", 2, 30, true, false},
        {"balance plus cash", 2, 30.3, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString card = QStringLiteral("DEL%1").arg(++n);
        const QString goods = QStringLiteral("GD%1").arg(n);
        // Non-zero starting totals mean that a reversal which merely zeroed fields would not pass
        // the comparison.
        AddMember({card, c.kind, QStringLiteral("01"), c.balance, 7, 990, 12.5, QStringLiteral("会员"), false});
        AddGoods(goods, QStringLiteral("商品"), 16.7, 10, 1);
        const State before = Snapshot(card, goods);
        const Checkout::Result sale =
            Checkout::Run(db(), Sale(card, {Line(goods, 16.7, 3)}, c.cash, c.balancePlusCash));
        ASSERT_TRUE(sale.ok()) << sale.message.toStdString();
        // Guards the test itself. If the sale changed nothing, equality after the reversal would
        // prove nothing.
        ASSERT_FALSE(Snapshot(card, goods) == before);

        const Reversal::Result undo = Reversal::Run(db(), sale.costId);
        ASSERT_TRUE(undo.ok());
        State after = Snapshot(card, goods);
        after.sumScore = before.sumScore;   // earned points stay in the cumulative score
        EXPECT_TRUE(after == before);
        // The deletion log prints the amount as 50.1 without padding to two decimals, unlike the
        // checkout log.
        EXPECT_EQ(LastLog(), QStringLiteral("删除消费信息 会员卡号：[%1],消费金额为：50.1元").arg(card));
    }

    // A count card gets its uses back.
    AddMember({QStringLiteral("CNT"), 3, QStringLiteral("01"), 5, 0, 0, 2});
    // The count card has no goods, so the snapshot is taken with an empty goods code.
    const State before = Snapshot(QStringLiteral("CNT"), QString());
    // Three uses of five: for a count card the remaining uses live in CurMoney, which drops to 2.
    const CountUse::Result use = CountUse::Run(db(), {QStringLiteral("CNT"), 3, QStringLiteral("洗车"), {}});
    ASSERT_TRUE(use.ok());
    EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("CNT")), 2);
    ASSERT_TRUE(Reversal::Run(db(), use.costId).ok());
    EXPECT_TRUE(Snapshot(QStringLiteral("CNT"), QString()) == before);
    // For a count card the deletion log gives uses (3次) instead of money.
    EXPECT_EQ(LastLog(), QStringLiteral("删除消费信息 会员卡号：[CNT],消费次数为：3次"));

    // A CostID that matches no row is refused rather than treated as done.
    EXPECT_EQ(Reversal::Run(db(), QStringLiteral("19990101000000")).status, PosOutcome::Refused);
}

// Refuses zero, negative and excess uses, and use on a card that is not a count card. Using
// exactly the five held is allowed and leaves 0.
TEST_F(OperationsTest, CountUseRefusesWhatTheCardDoesNotHold)
{
    AddMember({QStringLiteral("C5"), 3, QStringLiteral("01"), 5});
    AddMember({QStringLiteral("D1"), 1});
    struct Case {
        QString card;
        qint64 uses;
        QString message;
    } cases[] = {
        {QStringLiteral("C5"), 0, CountUse::kNoUses},
        {QStringLiteral("C5"), -2, CountUse::kNoUses},
        {QStringLiteral("C5"), 6, CountUse::kTooMany},
        {QStringLiteral("D1"), 1, CountUse::kNotCountCard},
    };
    for (const Case &c : cases) {
        const CountUse::Result r = CountUse::Run(db(), {c.card, c.uses, QString(), {}});
        // There is no SCOPED_TRACE here, so the uses value is streamed to tell the failing case
        // apart.
        EXPECT_EQ(r.status, PosOutcome::Refused) << c.uses;
        EXPECT_EQ(r.message, c.message) << c.uses;
    }
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo")), 0);
    // The boundary: asking for all five held uses succeeds where six was refused.
    const CountUse::Result r = CountUse::Run(db(), {QStringLiteral("C5"), 5, QString(), {}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("C5")), 0);
    EXPECT_EQ(LastLog(), QStringLiteral("会员卡：[C5] 消费5次"));
}

// A sale of 3 GA at 10 plus 2 GB at 5 (40.00, 4 points on a discount card) is returned piece by
// piece. Each return may take at most what the sale sold minus what earlier returns took, by
// quantity and by money.
TEST_F(OperationsTest, ReturnsTakeBackAtMostWhatWasBoughtLessEarlierReturns)
{
    AddMember({QStringLiteral("R1"), 1, QStringLiteral("01"), 0, 0, 0, 0});
    AddMember({QStringLiteral("R2"), 1});
    AddGoods(QStringLiteral("GA"), QStringLiteral("甲"), 10, 10, 1);
    AddGoods(QStringLiteral("GB"), QStringLiteral("乙"), 5, 10, 1);
    At(QStringLiteral("2026-03-01 10:00:00"));
    const Checkout::Result sale = Checkout::Run(
        db(), Sale(QStringLiteral("R1"), {Line(QStringLiteral("GA"), 10, 3), Line(QStringLiteral("GB"), 5, 2)}));
    ASSERT_TRUE(sale.ok());
    ASSERT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("R1")), 4);

    // Lists what may still be returned per goods, with the remaining count. GA is expected first,
    // with 3.
    const db::Result lines = Returns::ReturnableLines(db(), sale.costId);
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(lines.value(0, QStringLiteral("goodsiD")).asString(), QStringLiteral("GA"));
    EXPECT_EQ(lines.value(0, QStringLiteral("GoodsCount")).asFloat(), 3);

    // Two of three, then one more, then nothing is left.
    const Returns::Result first = Returns::Run(db(), Return(QStringLiteral("R1"), sale.costId, {Line(QStringLiteral("GA"), 10, 2)}));
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    EXPECT_EQ(Returns::ReturnableLines(db(), sale.costId).value(0, QStringLiteral("GoodsCount")).asFloat(), 1);
    EXPECT_EQ(Text(QStringLiteral("select ExitCostID from T_MemberCostInfo where CostID=?"), {first.costId}), sale.costId);
    EXPECT_EQ(Num(QStringLiteral("select CostMoney from T_MemberCostInfo where CostID=?"), {first.costId}), -20);
    EXPECT_EQ(Num(QStringLiteral("select CostScore from T_MemberCostInfo where CostID=?"), {first.costId}), -2);
    EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("R1")), 2);
    EXPECT_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("R1")), 20);
    EXPECT_EQ(Stock(QStringLiteral("GA")), 9);
    EXPECT_EQ(LastLog(), QStringLiteral("会员卡：[R1] 退货金额为20.00元"));

    // Only 1 GA is left, so asking for 2 is refused. Returning that last 1 then leaves 0
    // returnable.
    const Returns::Result again = Returns::Run(db(), Return(QStringLiteral("R1"), sale.costId, {Line(QStringLiteral("GA"), 10, 2)}));
    EXPECT_EQ(again.message, Returns::kTooMany);
    ASSERT_TRUE(Returns::Run(db(), Return(QStringLiteral("R1"), sale.costId, {Line(QStringLiteral("GA"), 10, 1)})).ok());
    EXPECT_EQ(Returns::ReturnableLines(db(), sale.costId).value(0, QStringLiteral("GoodsCount")).asFloat(), 0);

    struct Case {
        const char *name;
        Returns::Request request;
        QString message;
    };
    Returns::Request moreMoney = Return(QStringLiteral("R1"), sale.costId, {Line(QStringLiteral("GB"), 5, 1)});
    moreMoney.amount = 11;   // the sale has 10 left
    // By this point the sale has 10.00 left, all of it the two GB pieces.
    const Case refusals[] = {
        {"nothing chosen", Return(QStringLiteral("R1"), sale.costId, {}), Returns::kNothingChosen},
        {"zero", Return(QStringLiteral("R1"), sale.costId, {Line(QStringLiteral("GB"), 5, 0)}), Returns::kBadQuantity},
        {"negative", Return(QStringLiteral("R1"), sale.costId, {Line(QStringLiteral("GB"), 5, -1)}), Returns::kBadQuantity},
        {"twice", Return(QStringLiteral("R1"), sale.costId, {Line(QStringLiteral("GB"), 5, 1), Line(QStringLiteral("GB"), 5, 1)}),
         Returns::kTwice},
        {"all returned", Return(QStringLiteral("R1"), sale.costId, {Line(QStringLiteral("GA"), 10, 1)}), Returns::kTooMany},
        {"not in the sale", Return(QStringLiteral("R1"), sale.costId, {Line(QStringLiteral("GX"), 10, 1)}), Returns::kTooMany},
        {"more money than left", moreMoney, Returns::kTooMuchMoney},
        {"another card's sale", Return(QStringLiteral("R2"), sale.costId, {Line(QStringLiteral("GB"), 5, 1)}),
         Returns::kOtherCard},
        {"a return record", Return(QStringLiteral("R1"), first.costId, {Line(QStringLiteral("GA"), 10, 1)}), Returns::kIsReturn},
        {"no such sale", Return(QStringLiteral("R1"), QStringLiteral("19990101000000"), {Line(QStringLiteral("GA"), 10, 1)}),
         Returns::kNoSale},
    };
    // Refusals must not add cost rows. The count is taken after the successful returns and
    // compared once the loop ends.
    const double rows = Num(QStringLiteral("select count(*) from T_MemberCostInfo"));
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.name);
        const Returns::Result r = Returns::Run(db(), c.request);
        EXPECT_EQ(r.status, PosOutcome::Refused);
        EXPECT_EQ(r.message, c.message);
    }
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo")), rows);

    // Deleting a return gives its quantity back to what may be returned.
    ASSERT_TRUE(Reversal::Run(db(), first.costId).ok());
    EXPECT_EQ(Returns::ReturnableLines(db(), sale.costId).value(0, QStringLiteral("GoodsCount")).asFloat(), 2);
    EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("R1")), 3);
    EXPECT_EQ(Stock(QStringLiteral("GA")), 8);
}

TEST_F(OperationsTest, AStoredValueCardGetsTheReturnOnItsBalanceHoweverTheSaleWasPaid)
{
    // Balance 30, sale 50: 30 from the balance, 20 in cash; the return of 30 goes to the
    // balance whole (the shop's policy), the points of the sale stay.
    AddMember({QStringLiteral("BC"), 2, QStringLiteral("01"), 30, 0, 0, 0});
    // Ten goods at 10.00; five are sold for 50.00 with balance plus cash, using 30 from the
    // balance and 20 in cash.
    AddGoods(QStringLiteral("GT"), QStringLiteral("十元"), 10, 10, 1);
    const Checkout::Result sale =
        Checkout::Run(db(), Sale(QStringLiteral("BC"), {Line(QStringLiteral("GT"), 10, 5)}, true, true));
    ASSERT_TRUE(sale.ok());
    ASSERT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("BC")), 2);
    ASSERT_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("BC")), 20);
    const State afterSale = Snapshot(QStringLiteral("BC"), QStringLiteral("GT"));

    Returns::Request q = Return(QStringLiteral("BC"), sale.costId, {Line(QStringLiteral("GT"), 10, 3)});
    // Check plans the refund without storing anything. Run is then called with the same request
    // and carries out that plan.
    const Returns::Result plan = Returns::Check(db(), q);
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan.refund.cashPart, 0);
    EXPECT_EQ(plan.refund.cardPart, 30);
    // The confirmation text for a stored-value card shows the card part and the cash part, both
    // with two decimals.
    EXPECT_EQ(Returns::Confirmation(plan, true), QStringLiteral("你确定要退货处理吗？\n退回储值卡：30.00元，退还现金：0.00元"));
    const Returns::Result r = Returns::Run(db(), q);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("BC")), 30);
    // HisSumMoney had grown by only the 20 in cash, and the return subtracts the full 30, so it
    // ends at -10.
    EXPECT_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("BC")), -10);
    // The refund goes to the balance, so the points of the sale stay and the return row's
    // CostScore is null.
    EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("BC")), 2);
    const db::Result h = db().query(QStringLiteral("select * from T_MemberCostInfo where CostID=?"), {r.costId});
    EXPECT_EQ(h.value(0, QStringLiteral("CostMoney")).asFloat(), -30);
    EXPECT_EQ(h.value(0, QStringLiteral("IfMoney")).asInt(), 0);
    EXPECT_TRUE(h.value(0, QStringLiteral("CostScore")).isNull());
    EXPECT_EQ(h.value(0, QStringLiteral("IfExitGoods")).asInt(), 1);
    EXPECT_EQ(LastLog(), QStringLiteral("会员卡：[BC] 退货金额为30.00元"));

    // The sale cannot go while its return stands: it would pay the returned part twice.
    const Reversal::Result early = Reversal::Run(db(), sale.costId);
    EXPECT_EQ(early.status, PosOutcome::Refused);
    EXPECT_EQ(early.message, Reversal::kHasReturns);

    // Deleting the return puts the member back where the sale left it.
    ASSERT_TRUE(Reversal::Run(db(), r.costId).ok());
    // The snapshot is compared whole, sumScore included, so deleting the return restores every
    // field the return changed.
    EXPECT_TRUE(Snapshot(QStringLiteral("BC"), QStringLiteral("GT")) == afterSale);

    // A discount card gets cash and loses the points of the amount.
    AddMember({QStringLiteral("DA"), 1, QStringLiteral("01"), 0, 0, 0, 0});
    const Checkout::Result discountSale =
        Checkout::Run(db(), Sale(QStringLiteral("DA"), {Line(QStringLiteral("GT"), 10, 3)}));
    ASSERT_TRUE(discountSale.ok());
    const Returns::Result cashBack =
        Returns::Run(db(), Return(QStringLiteral("DA"), discountSale.costId, {Line(QStringLiteral("GT"), 10, 3)}));
    ASSERT_TRUE(cashBack.ok());
    EXPECT_EQ(cashBack.refund.cashPart, 30);
    EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("DA")), 0);
    EXPECT_EQ(Num(QStringLiteral("select CostScore from T_MemberCostInfo where CostID=?"), {cashBack.costId}), -3);
}

// The member holds 100 points and gift A has 2 in stock at 30 points each. Each ExchangeLine gives
// the code, the pieces, the total points and the points per piece.
TEST_F(OperationsTest, ExchangeSpendsStoredPointsAndRefusesEmptyOrNegativeLines)
{
    AddMember({QStringLiteral("X1"), 1, QStringLiteral("01"), 0, 100, 100});
    db().exec(QStringLiteral("insert into D_ExchangeGoods(Code,GoodsName,GoodsSimple,GoodsCount,ExScore) "
                             "values('A','毛巾','MJ',2,30)"));
    struct Case {
        QList<ExchangeLine> lines;
        QString message;
    } cases[] = {
        {{}, Exchange::kEmpty},
        {{{QStringLiteral("A"), 0, 0, 30}}, Exchange::kBadPieces},
        {{{QStringLiteral("A"), -1, -30, 30}}, Exchange::kBadPieces},
        {{{QStringLiteral("A"), 4, 120, 30}}, Exchange::kNotEnough},
    };
    for (const Case &c : cases) {
        const Exchange::Result r = Exchange::Run(db(), {QStringLiteral("X1"), c.lines, {}});
        EXPECT_EQ(r.status, PosOutcome::Refused);
        EXPECT_EQ(r.message, c.message);
    }
    // Three pieces at 30 spend 90 points and leave 10. The gift count goes from 2 to -1, so the
    // gift stock is not what limits an exchange.
    const Exchange::Result r = Exchange::Run(db(), {QStringLiteral("X1"), {{QStringLiteral("A"), 3, 90, 30}}, {}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.scoreLeft, 10);
    EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("X1")), 10);
    EXPECT_EQ(Num(QStringLiteral("select Score from T_ScoreExGoods where CardID='X1'")), 90);
    EXPECT_EQ(Num(QStringLiteral("select GoodsCount from D_ExchangeGoods where Code='A'")), -1);
}

// ---- requests at the edges: each case once booked wrong, now refused or booked right ----

TEST_F(OperationsTest, DeletingASaleUndoesWhatItDidNotWhatTheCardIsNow)
{
    // A discount card buys for 120.00 in cash (12 points), then becomes a stored-value
    // card with 100 paid, or a count card with 10 uses; deleting the old sale gives back
    // its points and stock only.
    struct Case {
        const char *style;
        // The after value is read from CurMoney: the balance for the stored-value style "0", and
        // the uses for the count style "03".
        double after;   // balance or uses after the conversion, kept by the deletion
    } cases[] = {{"0", 100}, {"03", 10}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const QString card = QStringLiteral("CV%1").arg(++n);
        const QString goods = QStringLiteral("GC%1").arg(n);
        AddMember({card, 1, QStringLiteral("01"), 0, 0, 0, 0});
        AddGoods(goods, QStringLiteral("商品"), 120, 5, 1);
        // The books are opened before the sale in each case, so the CheckBooks call after the loop
        // covers both the sales and their deletions.
        books::OpenBooks(db());
        // One piece at 120.00 in cash on a discount card earns 12 points.
        const Checkout::Result sale = Checkout::Run(db(), Sale(card, {Line(goods, 120, 1)}));
        ASSERT_TRUE(sale.ok());
        ASSERT_EQ(MemberValue(QStringLiteral("memberScore"), card), 12);
        ASSERT_TRUE(members::ConvertDiscountCard(db(), {card, QString::fromLatin1(c.style), QStringLiteral("100"), {}, 10})
                        .outcome.stored());
        ASSERT_EQ(MemberValue(QStringLiteral("CurMoney"), card), c.after);
        // The score is read after the conversion, because only the 12 points of the sale must come
        // off when it is deleted, whatever the conversion did to the score.
        const double score = MemberValue(QStringLiteral("memberScore"), card);

        // The deletion must leave the converted balance or uses alone. It takes back only the 12
        // points and the piece of stock, and it brings HisSumMoney back to 0.
        ASSERT_TRUE(Reversal::Run(db(), sale.costId).ok());
        EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), card), c.after);
        EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), card), score - 12);
        EXPECT_EQ(MemberValue(QStringLiteral("HisSumMoney"), card), 0);
        EXPECT_EQ(Stock(goods), 5);
        EXPECT_EQ(LastLog(), QStringLiteral("删除消费信息 会员卡号：[%1],消费金额为：120元").arg(card));
    }
    EXPECT_TRUE(books::CheckBooks(db()).isEmpty());
}

// Requests that a screen would never send are refused by the operation itself, and nothing is
// booked: non-finite or over-precise numbers, a stale price, a bad rate, unknown goods. Codes
// typed in another case still book under the stored codes.
TEST_F(OperationsTest, OperationsRefuseRequestsTheirScreensWouldRefuse)
{
    AddMember({QStringLiteral("S100"), 2, QStringLiteral("01"), 100});
    AddMember({QStringLiteral("C5"), 3, QStringLiteral("01"), 5});
    AddGoods(QStringLiteral("G"), QStringLiteral("商品"), 10, 10, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Builds a valid one-piece sale of 10 and then replaces only the amount, so the amount is the
    // only thing wrong.
    auto withAmount = [&](double amount) {
        Checkout::Request q = Sale(QStringLiteral("S100"), {Line(QStringLiteral("G"), 10, 1)});
        q.amount = amount;
        return q;
    };
    // Built at 9 while the catalogue holds 10. The line's own totals are consistent, so only the
    // price check can refuse it.
    CartLine stale = Line(QStringLiteral("G"), 9, 1);   // the price changed since the line was added
    CartLine badRate = Line(QStringLiteral("G"), 10, 1);
    // NaN is set after Line ran, so the line's totals stay those of rate 1 and only goodsDisc is
    // invalid.
    badRate.goodsDisc = nan;
    struct Case {
        const char *name;
        Checkout::Request request;
        QString message;
    } cases[] = {
        {"quantity not a number", Sale(QStringLiteral("S100"), {Line(QStringLiteral("G"), 10, nan)}), Checkout::kBadQuantity},
        {"quantity infinite", Sale(QStringLiteral("S100"), {Line(QStringLiteral("G"), 10, inf)}), Checkout::kBadQuantity},
        {"quantity of four decimals", Sale(QStringLiteral("S100"), {Line(QStringLiteral("G"), 10, 1.0005)}),
         Checkout::kBadQuantity},
        {"amount not a number", withAmount(nan), Checkout::kBadAmount},
        {"amount of three decimals", withAmount(10.005), Checkout::kBadAmount},
        {"stale price", Sale(QStringLiteral("S100"), {stale}), Checkout::kPriceChanged.arg(QStringLiteral("G"))},
        {"rate not a number", Sale(QStringLiteral("S100"), {badRate}), Checkout::kBadRate.arg(QStringLiteral("G"))},
        {"goods not in the catalogue", Sale(QStringLiteral("S100"), {Line(QStringLiteral("NONE"), 10, 1)}),
         Checkout::kNoGoods.arg(QStringLiteral("NONE"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Checkout::Result r = Checkout::Run(db(), c.request);
        EXPECT_EQ(r.status, PosOutcome::Refused);
        EXPECT_EQ(r.message, c.message);
    }
    // No cost row and an untouched balance show that none of the eight refusals wrote anything.
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo")), 0);
    EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("S100")), 100);

    // A code typed in another case books under the stored card.
    ASSERT_TRUE(Checkout::Run(db(), Sale(QStringLiteral("s100"), {Line(QStringLiteral("g"), 10, 1)})).ok());
    ASSERT_TRUE(CountUse::Run(db(), {QStringLiteral("c5"), 1, QString(), {}}).ok());
    // Both queries count the same two rows, so the case of the code does not matter to this
    // comparison. The max() reads show that the text actually stored is the catalogue's case, S100
    // and G.
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo where CardID='S100' or CardID='C5'")), 2);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo where CardID='s100' or CardID='c5'")), 2);
    EXPECT_EQ(Text(QStringLiteral("select max(CardID) from T_MemberCostInfo where CostMoney=10")), QStringLiteral("S100"));
    EXPECT_EQ(Text(QStringLiteral("select max(GoodsId) from T_GoodsCostDetailInfo")), QStringLiteral("G"));

    // Exchange: whole pieces, at the points the gift list holds now.
    AddMember({QStringLiteral("X4"), 1, QStringLiteral("01"), 0, 40, 40});
    db().exec(QStringLiteral("insert into D_ExchangeGoods(Code,GoodsName,GoodsSimple,GoodsCount,ExScore) "
                             "values('A','毛巾','MJ',5,30)"));
    // Half a piece is refused even though its 15 points would be affordable.
    const Exchange::Result half = Exchange::Run(db(), {QStringLiteral("X4"), {{QStringLiteral("A"), 0.5, 15, 30}}, {}});
    EXPECT_EQ(half.message, Exchange::kWholePieces);
    // A cart that still says 1 point per piece.
    const Exchange::Result twoStale = Exchange::Run(db(), {QStringLiteral("X4"), {{QStringLiteral("A"), 2, 2, 1}}, {}});
    EXPECT_EQ(twoStale.message, Exchange::kNotEnough);
    // Lower-case card and gift codes are accepted. The spend is the list's 30, not the cart's 1,
    // leaving 40 - 30 = 10.
    const Exchange::Result one = Exchange::Run(db(), {QStringLiteral("x4"), {{QStringLiteral("a"), 1, 1, 1}}, {}});
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one.spent, 30);
    EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("X4")), 10);
    EXPECT_EQ(Num(QStringLiteral("select Score from T_ScoreExGoods where CardID='X4' and GoodsID='A'")), 30);
}

// Two sales of 3 from a stock of 5 both look possible when their carts are filled. The second must
// be refused by the check made while booking, and its message names the goods by name, not by
// code.
TEST_F(OperationsTest, CheckoutChecksTheStockInsideItsTransaction)
{
    AddMember({QStringLiteral("D1"), 1});
    AddGoods(QStringLiteral("G40"), QStringLiteral("矿泉水"), 2, 5, 1);
    auto sale = [&](QList<CartLine> lines, bool negativeAllowed) {
        Checkout::Request q = Sale(QStringLiteral("D1"), std::move(lines));
        q.stockMayGoNegative = negativeAllowed;
        return Checkout::Run(db(), q);
    };
    // Two counters put 3 pieces each into their carts while 5 were in stock.
    ASSERT_TRUE(sale({Line(QStringLiteral("G40"), 2, 3)}, false).ok());
    const Checkout::Result second = sale({Line(QStringLiteral("G40"), 2, 3)}, false);
    EXPECT_EQ(second.status, PosOutcome::Refused);
    EXPECT_EQ(second.message, QStringLiteral("商品[矿泉水]库存已经不足，不能销售！"));
    EXPECT_EQ(Stock(QStringLiteral("G40")), 2);
    // The lines of one goods together.
    EXPECT_EQ(sale({Line(QStringLiteral("G40"), 2, 1), Line(QStringLiteral("G40"), 2, 1.5)}, false).status,
              PosOutcome::Refused);
    ASSERT_TRUE(sale({Line(QStringLiteral("G40"), 2, 1), Line(QStringLiteral("G40"), 2, 1)}, false).ok());
    EXPECT_EQ(Stock(QStringLiteral("G40")), 0);
    // Allowed below zero, it sells.
    ASSERT_TRUE(sale({Line(QStringLiteral("G40"), 2, 3)}, true).ok());
    EXPECT_EQ(Stock(QStringLiteral("G40")), -3);
}

TEST_F(OperationsTest, TheLastPieceOfARoundedLineReturnsWhatIsLeftOfIt)
{
    AddMember({QStringLiteral("R5"), 2, QStringLiteral("01"), 200});
    // A unit price of 45.125 makes the rounding visible. Two pieces are stored as 90.25 in all,
    // but the unit price is stored rounded to 45.13.
    AddGoods(QStringLiteral("GH"), QStringLiteral("半价"), 45.125, 10, 1);
    const Checkout::Result sale = Checkout::Run(db(), Sale(QStringLiteral("R5"), {Line(QStringLiteral("GH"), 45.125, 2)}));
    ASSERT_TRUE(sale.ok());
    ASSERT_EQ(Num(QStringLiteral("select SumPrice from T_GoodsCostDetailInfo where CostID=?"), {sale.costId}), 90.25);
    ASSERT_EQ(Num(QStringLiteral("select GoodsDiscPrice from T_GoodsCostDetailInfo where CostID=?"), {sale.costId}), 45.13);

    auto returnOne = [&](double amount) {
        CartLine l = Line(QStringLiteral("GH"), 45.125, 1);
        // Overrides the line total with the amount under test. Line would otherwise compute it
        // from 45.125.
        l.sumPrice = amount;
        return Returns::Run(db(), Return(QStringLiteral("R5"), sale.costId, {l}));
    };
    // LineAmount gives the money one piece of GH returns now: the rounded unit price while a
    // second piece remains.
    EXPECT_EQ(Returns::LineAmount(db(), sale.costId, QStringLiteral("GH"), 1), 45.13);
    const Returns::Result first = returnOne(45.13);
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    // After 45.13 has come back, the sale has 90.25 - 45.13 = 45.12 left, so the last piece
    // returns 45.12.
    EXPECT_EQ(Returns::LineAmount(db(), sale.costId, QStringLiteral("GH"), 1), 45.12);
    // The unit price again would be more than the sale has left.
    EXPECT_EQ(returnOne(45.13).message, Returns::kTooMuchMoney);
    // The two returns add up to exactly the 90.25 paid, so the detail lines for R5 sum to 0 and
    // the balance is back at 200.
    const Returns::Result last = returnOne(45.12);
    ASSERT_TRUE(last.ok()) << last.message.toStdString();
    EXPECT_EQ(Num(QStringLiteral("select SumPrice from T_GoodsCostDetailInfo where CostID=?"), {last.costId}), -45.12);
    EXPECT_EQ(Num(QStringLiteral("select sum(SumPrice) from T_GoodsCostDetailInfo where CardID='R5'")), 0);
    EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("R5")), 200);
}

// A 110.00 sale earns 11 points, and 5 are then spent on a gift, leaving 6. Deleting the sale
// would take all 11 and drop the score to -5.
TEST_F(OperationsTest, DeletingASaleWhosePointsWereSpentAsksFirst)
{
    AddMember({QStringLiteral("P1"), 1, QStringLiteral("01"), 0, 0, 0, 0});
    AddGoods(QStringLiteral("GP"), QStringLiteral("商品"), 110, 10, 1);
    db().exec(QStringLiteral("insert into D_ExchangeGoods(Code,GoodsName,GoodsSimple,GoodsCount,ExScore) "
                             "values('B','杯子','BZ',5,5)"));
    const Checkout::Result sale = Checkout::Run(db(), Sale(QStringLiteral("P1"), {Line(QStringLiteral("GP"), 110, 1)}));
    ASSERT_TRUE(sale.ok());
    ASSERT_TRUE(Exchange::Run(db(), {QStringLiteral("P1"), {{QStringLiteral("B"), 1, 5, 5}}, {}}).ok());
    ASSERT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("P1")), 6);

    // Without the third argument, the deletion is refused and reports the 5-point shortfall in
    // scoreShortfall and in the message. Score and stock are left as they were.
    const Reversal::Result asked = Reversal::Run(db(), sale.costId);
    EXPECT_EQ(asked.status, PosOutcome::Refused);
    EXPECT_EQ(asked.scoreShortfall, 5);
    EXPECT_EQ(asked.message, Reversal::kScoreBelowZero.arg(QStringLiteral("5")));
    EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("P1")), 6);
    EXPECT_EQ(Stock(QStringLiteral("GP")), 9);

    // Passing true goes ahead anyway: the score becomes -5 and the piece of stock comes back.
    ASSERT_TRUE(Reversal::Run(db(), sale.costId, true).ok());
    EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("P1")), -5);
    EXPECT_EQ(Stock(QStringLiteral("GP")), 10);
}

// After GA is renamed to GZ and GB is deleted and made again with 5 pieces, deleting the old sale
// must return its stock to the goods it was sold from, not to whatever now holds the old code.
TEST_F(OperationsTest, RenamedOrRecreatedGoodsKeepTheirOwnStock)
{
    AddMember({QStringLiteral("N1"), 1});
    AddGoods(QStringLiteral("GA"), QStringLiteral("甲"), 10, 10, 1);
    AddGoods(QStringLiteral("GB"), QStringLiteral("乙"), 10, 10, 1);
    books::OpenBooks(db());
    const Checkout::Result sale = Checkout::Run(
        db(), Sale(QStringLiteral("N1"), {Line(QStringLiteral("GA"), 10, 3), Line(QStringLiteral("GB"), 10, 2)}));
    ASSERT_TRUE(sale.ok());

    // GA is renamed GZ; GB is deleted and made again under its code with 5 pieces.
    ASSERT_TRUE(goods::ModifyGoods(db(), QStringLiteral("GA"), {"GZ", "甲", "01", "个", "0", "10", "", "1"}).stored());
    ASSERT_TRUE(goods::DeleteGoods(db(), QStringLiteral("GB")).stored());
    ASSERT_TRUE(goods::CreateGoods(db(), {"GB", "新乙", "01", "个", "0", "10", "5", "1"}).stored());
    EXPECT_TRUE(books::CheckBooks(db()).isEmpty());
    // The sale's lines stay on their old codes; neither now names the goods it sold.
    EXPECT_EQ(Returns::ReturnableLines(db(), sale.costId).rowCount(), 0);

    ASSERT_TRUE(Reversal::Run(db(), sale.costId).ok());
    // GZ gets back its 3 pieces (7 to 10). The new GB keeps its 5 rather than gaining the 2 the
    // old GB sold, and no stock row appears under GA.
    EXPECT_EQ(Stock(QStringLiteral("GZ")), 10);
    EXPECT_EQ(Stock(QStringLiteral("GB")), 5);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from D_GoodsStore where GoodsID='GA'")), 0);
    EXPECT_TRUE(books::CheckBooks(db()).isEmpty());
}

// A commit whose answer never came (the connection cut right after COMMIT reached the
// server; on the file the same fault hook): the operation says it may be stored, and the
// same operation again, under its key, finds it and books nothing twice.
TEST_F(OperationsTest, ACommitCutOffIsUnknownAndItsKeyBooksTheOperationOnce)
{
    // Cards for each operation: K2 stored-value with 100, K3 count with 10 uses, K1 with 50
    // points. Gift E costs 20 points.
    AddMember({QStringLiteral("K2"), 2, QStringLiteral("01"), 100, 0, 0, 0});
    AddMember({QStringLiteral("K3"), 3, QStringLiteral("01"), 10});
    db().exec(QStringLiteral("update T_MemberInfo set CheapMode='0' where CodeID='K2'"));
    db().exec(QStringLiteral("update T_MemberInfo set CheapMode='03' where CodeID='K3'"));
    AddMember({QStringLiteral("K1"), 1, QStringLiteral("01"), 0, 50, 50});
    AddGoods(QStringLiteral("GK"), QStringLiteral("商品"), 2.5, 10, 1);
    db().exec(QStringLiteral("insert into D_ExchangeGoods(Code,GoodsName,GoodsSimple,GoodsCount,ExScore) "
                             "values('E','扇子','SZ',5,20)"));
    books::OpenBooks(db());
    // This sale of 2 pieces at 2.50 is what the return case returns against, one piece at a time.
    const Checkout::Result sale = Checkout::Run(db(), Sale(QStringLiteral("K2"), {Line(QStringLiteral("GK"), 2.5, 2)}));
    ASSERT_TRUE(sale.ok());

    struct Case {
        const char *name;
        std::function<PosOutcome::Status(const QString &key)> run;
        QString countSql;   // rows the operation stores
    };
    // Converts the Outcome from Recharge into a PosOutcome status so it fits the same case table.
    // Anything neither Stored nor Unknown counts as Failed.
    auto status = [](const Outcome &o) {
        return o.status == Outcome::Stored    ? PosOutcome::Done
               : o.status == Outcome::Unknown ? PosOutcome::Unknown
                                              : PosOutcome::Failed;
    };
    const Case cases[] = {
        {"checkout",
         [&](const QString &key) {
             Checkout::Request q = Sale(QStringLiteral("K2"), {Line(QStringLiteral("GK"), 2.5, 1)});
             q.opKey = key;
             return Checkout::Run(db(), q).status;
         },
         QStringLiteral("select count(*) from T_MemberCostInfo where CardID='K2' and CostMoney>0")},
        {"count use",
         [&](const QString &key) { return CountUse::Run(db(), {QStringLiteral("K3"), 2, QString(), key}).status; },
         QStringLiteral("select count(*) from T_MemberCostInfo where CardID='K3'")},
        {"return",
         [&](const QString &key) {
             Returns::Request q = Return(QStringLiteral("K2"), sale.costId, {Line(QStringLiteral("GK"), 2.5, 1)});
             q.opKey = key;
             return Returns::Run(db(), q).status;
         },
         QStringLiteral("select count(*) from T_MemberCostInfo where CardID='K2' and CostMoney<0")},
        {"exchange",
         [&](const QString &key) {
             return Exchange::Run(db(), {QStringLiteral("K1"), {{QStringLiteral("E"), 1, 20, 20}}, key}).status;
         },
         QStringLiteral("select count(*) from T_ScoreExGoods where CardID='K1'")},
        {"recharge",
         [&](const QString &key) { return status(members::Recharge(db(), {QStringLiteral("K2"), 50, 10, key}).outcome); },
         QStringLiteral("select count(*) from T_CardPutMoney where CardID='K2'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double rows = Num(c.countSql);
        const QString key = NewOperationKey();
        // The next commit reaches the database, but its answer is lost.
        db().loseNextCommitAnswer();
        // The caller cannot know whether the operation is stored and gets Unknown. The row count
        // shows that it was.
        EXPECT_EQ(c.run(key), PosOutcome::Unknown);
        EXPECT_EQ(Num(c.countSql), rows + 1) << "the server stored it";
        // The clerk does it again: found under its key, booked once.
        EXPECT_EQ(c.run(key), PosOutcome::Done);
        EXPECT_EQ(Num(c.countSql), rows + 1);
        // A new operation is booked.
        EXPECT_EQ(c.run(NewOperationKey()), PosOutcome::Done);
        EXPECT_EQ(Num(c.countSql), rows + 2);
    }
    // Count use stored twice in all (2 uses each): 10 - 4 = 6. Exchange the same way: 50 - 20 - 20
    // = 10.
    EXPECT_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("K3")), 6);
    EXPECT_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("K1")), 10);
    EXPECT_TRUE(books::CheckBooks(db()).isEmpty());
}
