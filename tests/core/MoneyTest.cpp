/*
 * Tests the money helpers. Money is formatted to two decimals and quantities to three. Sums and
 * differences are kept on whole cents. Rounding takes halves to even. Numbers are written in their
 * shortest plain form, and text is parsed back with a fallback.
 */
#include "core/Money.h"

#include <gtest/gtest.h>

using namespace money;

TEST(Money, CentsAreJudgedOnTheDecimalValue)
{
    // Halves go away from zero on the value as written, not its binary neighbour.
    EXPECT_EQ(FormatMoney(2.675), QStringLiteral("2.68"));
    EXPECT_EQ(FormatMoney(1.005), QStringLiteral("1.01"));
    // A result that rounds to zero cents is expected as 0.00, with no minus sign.
    EXPECT_EQ(FormatMoney(-0.001), QStringLiteral("0.00"));
    EXPECT_EQ(FormatMoney(0.1 + 0.2), QStringLiteral("0.30"));
    EXPECT_EQ(FormatQuantity(2), QStringLiteral("2.000"));
    EXPECT_EQ(FormatQuantity(1234.5674999999), QStringLiteral("1234.567"));
}

TEST(Money, SumsStayOnWholeCents)
{
    double balance = 1.00;
    for (int i = 0; i < 3; ++i)
        balance = SubtractCents(balance, 0.10);
    // EXPECT_EQ compares the doubles exactly, so each SubtractCents step must return a value that
    // lies on a whole cent.
    EXPECT_EQ(balance, 0.70);
    EXPECT_EQ(SubtractCents(64.10, 14.10), 50.0);
    EXPECT_FALSE(SubtractCents(64.10, 14.10) < 50.0);   // no low-balance warning at exactly 50
    EXPECT_EQ(AddCents(0.1, 0.2), 0.3);
    EXPECT_TRUE(SameCents(0.1 + 0.2, 0.3));
    EXPECT_FALSE(SameCents(0.30, 0.31));
}

TEST(Money, RoundingTakesHalvesToEven)
{
    const struct { double in, out; } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {15.05, 15}, {14.6, 15}, {0.5, 0}, {1.5, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Money, PlainNumberIsTheShortestDecimalForm)
{
    EXPECT_EQ(PlainNumber(50), QStringLiteral("50"));
    EXPECT_EQ(PlainNumber(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(PlainNumber(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(PlainNumber(-120), QStringLiteral("-120"));
    EXPECT_EQ(TextValue(QStringLiteral(" 12.5 ")), 12.5);
    // Text that does not parse yields the second argument, here 7.
    EXPECT_EQ(TextValue(QStringLiteral("abc"), 7), 7);
}
