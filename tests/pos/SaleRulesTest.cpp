/*
 * Tests the pure sale rules one function at a time, with no database or form involved. Most tests
 * walk a table of inputs and expected results. The inputs are streamed into the failure message so
 * that a failing row names itself. The covered rules are line rates, member-rate parsing, quantity
 * defaults, line amounts, points, the payment path with its balance split, and the desk checks on
 * cards, tenders and change.
 */
#include "pos/SaleRules.h"
#include "core/Money.h"

#include <gtest/gtest.h>

using namespace SaleRules;

// The line rate is the larger of the member rate and the goods' lowest rate, except that a goods
// rate of 0 sets no floor: 0.7 against 0.8 gives 0.8, while 0.7 against 0 stays 0.7.
TEST(SaleRules, LineRateIsTheMemberRateFlooredByTheGoodsLowestRate)
{
    struct Case {
        double member, goods, expected;
    } cases[] = {
        {0.9, 0.8, 0.9},   // member rate above the floor
        {0.7, 0.8, 0.8},   // floor wins
        {0.9, 1.0, 1.0},   // never discounted
        {0.7, 0.0, 0.7},   // no floor
        {1.0, 0.0, 1.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(LineRate(c.member, c.goods), c.expected) << c.member << " / " << c.goods;
}

TEST(SaleRules, MemberRateWithoutAValidLevelIsFullPrice)
{
    EXPECT_DOUBLE_EQ(MemberRate(QStringLiteral("不打")), 1);
    EXPECT_DOUBLE_EQ(MemberRate(QString()), 1);
    EXPECT_DOUBLE_EQ(MemberRate(QStringLiteral("abc")), 1);
    EXPECT_DOUBLE_EQ(MemberRate(QStringLiteral("-0.5")), 1);
    EXPECT_DOUBLE_EQ(MemberRate(QStringLiteral("1.5")), 1);
    EXPECT_DOUBLE_EQ(MemberRate(QStringLiteral("0.85")), 0.85);
}

TEST(SaleRules, ALevelOfRateZeroPaysNothing)
{
    EXPECT_DOUBLE_EQ(MemberRate(QStringLiteral("0.00")), 0);
    EXPECT_DOUBLE_EQ(MemberRate(QStringLiteral("0")), 0);
    const LineAmounts a = ComputeLine(25, LineRate(MemberRate(QStringLiteral("0.00")), 0), 3);
    EXPECT_DOUBLE_EQ(a.sumPrice, 0);
    // The goods' lowest rate still floors it.
    EXPECT_DOUBLE_EQ(LineRate(MemberRate(QStringLiteral("0.00")), 0.8), 0.8);
}

// Blank or whitespace-only text counts as one, while 0 and negatives parse as typed but fail
// PositiveQuantity, so they do not sell.
TEST(SaleRules, AnEmptyQuantityChangeMeansOne)
{
    const struct { const char *typed; double q; bool sells; } cases[] = {
        {"", 1, true}, {"  ", 1, true}, {"2.5", 2.5, true}, {"0", 0, false}, {"-1", -1, false},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(QuantityOrOne(QString::fromLatin1(c.typed)), c.q) << c.typed;
        EXPECT_EQ(PositiveQuantity(QuantityOrOne(QString::fromLatin1(c.typed))), c.sells) << c.typed;
    }
}

TEST(SaleRules, LineAmountsRoundFromTheUnroundedUnitPrice)
{
    // 9.99 × 0.85 = 8.4915 shows as 8.49, but the sum uses the unrounded 8.4915 × 7 = 59.4405,
    // which gives 59.44 rather than the 59.43 of 8.49 × 7.
    const LineAmounts a = ComputeLine(9.99, 0.85, 7);
    EXPECT_EQ(money::FormatMoney(a.discPrice), QStringLiteral("8.49"));
    EXPECT_EQ(money::FormatMoney(a.sumPrice), QStringLiteral("59.44"));
}

// 25.50 rounds to 26 and 24.50 to 24, and each divided whole by 10 gives 2; 9.99 rounds to 10 for
// 1 point and 9.4 to 9 for none.
TEST(SaleRules, PointsRoundHalfToEvenThenDivideWhole)
{
    struct Case {
        double paid;
        int stand, expected;
    } cases[] = {
        {25.50, 10, 2}, {24.50, 10, 2}, {9.99, 10, 1}, {100, 10, 10}, {9.4, 10, 0},
        {50, 0, 0},     // a CostStand of 0 awards nothing instead of dividing by zero
        {50, -5, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Points(c.paid, c.stand), c.expected) << c.paid << " at " << c.stand;
}

TEST(SaleRules, PathsAndBalancePlusCashSplit)
{
    // A discount card takes the plain sale whatever the flags; for a stored-value card the two
    // flags pick card payment, cash only or balance plus cash.
    EXPECT_EQ(ChoosePath(cards::DiscountCard, true, true), PayPath::PlainSale);
    EXPECT_EQ(ChoosePath(cards::StoredValueCard, false, true), PayPath::CardPayment);
    EXPECT_EQ(ChoosePath(cards::StoredValueCard, true, false), PayPath::CashOnly);
    EXPECT_EQ(ChoosePath(cards::StoredValueCard, true, true), PayPath::BalancePlusCash);
    EXPECT_EQ(IfMoneyCode(PayPath::BalancePlusCash), 2);

    const BalanceCashSplit s = SplitBalanceCash(50, 30);
    ASSERT_TRUE(s.valid);
    EXPECT_DOUBLE_EQ(s.cardPart, 30);
    EXPECT_DOUBLE_EQ(s.cashPart, 20);
    // A balance larger than the amount is never cleared by this path.
    EXPECT_FALSE(SplitBalanceCash(50, 100).valid);
}

TEST(SaleRules, DeskRulesOfTheCardAndTheTender)
{
    // The state is trimmed before comparing, so "1 " counts as active; an expiry equal to today
    // passes, one day earlier blocks, and the date is ignored when the card does not expire.
    const struct { const char *state; bool expires; const char *until; bool blocked; } cards[] = {
        {"1", false, "2020-01-01", false}, {"1 ", true, "2026-12-12", false}, {"1", true, "2026-12-11", true},
        {"3", false, "", true}, {"2", false, "", true},
    };
    for (const auto &c : cards)
        EXPECT_EQ(CardBlocked(c.state, c.expires, c.until, QStringLiteral("2026-12-12")), c.blocked) << c.state << c.until;

    // The notice needs a stored-value card, the flag set and a balance strictly below the
    // threshold, so exactly 10 gives none.
    EXPECT_EQ(LowBalanceNotice(cards::StoredValueCard, true, 9.99, 10), QStringLiteral("你的卡内余额已经少于10元,请充值!"));
    EXPECT_EQ(LowBalanceNotice(cards::StoredValueCard, true, 10, 10), QString());
    EXPECT_EQ(LowBalanceNotice(cards::StoredValueCard, false, 1, 10), QString());
    EXPECT_EQ(LowBalanceNotice(cards::CountCard, true, 1, 10), QString());

    EXPECT_TRUE(CashAllowed(50, 50));
    EXPECT_TRUE(CashAllowed(50.004, 50));
    EXPECT_FALSE(CashAllowed(49.99, 50));

    EXPECT_DOUBLE_EQ(Change(100, 59.44), 40.56);
    EXPECT_DOUBLE_EQ(Change(0.3, 0.1), 0.2);
    EXPECT_DOUBLE_EQ(Change(10, 12.5), -2.5);

    // Both results match 30 × (second − third), so swapping the last two arguments flips the sign.
    EXPECT_EQ(ExchangePointsChange(30, 3, 1), 60);
    EXPECT_EQ(ExchangePointsChange(30, 1, 3), -60);
}
