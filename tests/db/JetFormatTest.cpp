/*
 * Tests db::jet::formatValue, which renders a QVariant through a display pattern. Numbers, bools,
 * dates and texts that read as numbers or dates are all formatted, and a null value gives empty
 * text. A text that reads as neither, an empty pattern, or a pattern the function cannot take
 * returns the value's own text unchanged.
 */
#include "platform/db/JetFormat.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TEST(JetFormat, ValuesForDisplay)
{
    // 2.675 gives 2.68 even though its nearest double lies just below 2.675, so rounding is not
    // done on the raw binary value. -0.001 gives "0.00" with no sign, true formats as -1, and
    // "Standard" adds grouping and two places. 2026-02-29 rolls over to 03-01, as the date parser
    // does.
    const struct {
        QVariant value;
        const char *pattern, *text;
    } cases[] = {
        {QVariant(12.5), "0.00", "12.50"},
        {QVariant(qint64(3)), "0.00", "3.00"},
        {QVariant(), "0.00", ""},
        {QVariant(2.675), "0.00", "2.68"},
        {QVariant(-0.001), "0.00", "0.00"},
        {QVariant(1234567.891), "#,##0.00", "1,234,567.89"},
        {QVariant(0.456), "0.0%", "45.6%"},
        {QVariant(1234.5), "Standard", "1,234.50"},
        {QVariant(true), "0", "-1"},
        {QVariant(QStringLiteral("12.5")), "0.00", "12.50"},
        {QVariant(QStringLiteral("abc")), "0.00", "abc"},
        {QVariant(QStringLiteral("2026-01-05 10:00:00")), "yyyy-MM-dd", "2026-01-05"},
        {QVariant(QDateTime(QDate(2026, 1, 5), QTime(8, 9, 10))), "yyyy-MM-dd HH:MM:SS", "2026-01-05 08:09:10"},
        {QVariant(QDate(2026, 11, 5)), "m-d", "11-5"},
        {QVariant(QStringLiteral("2026-03-05 04:07:09")), "hh:mm", "04:07"},
        {QVariant(QStringLiteral("2026-02-29")), "yyyy-mm-dd", "2026-03-01"},
        {QVariant(QStringLiteral("2009-02-14")), "yyyy年MM月dd", "2009年02月14"},
        {QVariant(QStringLiteral("x")), "", "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::jet::formatValue(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text))
            << c.value.toString().toStdString() << " / " << c.pattern;
}

TEST(JetFormat, PatternsItCannotTakeGiveTheValueAsItIs)
{
    // A pattern with a ";" section and the month-name code "MMM" are both outside what formatValue
    // handles, so the value's text comes back as it is.
    EXPECT_EQ(db::jet::formatValue(QVariant(5), QStringLiteral("0;(0)")), QStringLiteral("5"));
    EXPECT_EQ(db::jet::formatValue(QVariant(QStringLiteral("2026-01-05")), QStringLiteral("yyyy-MMM")),
              QStringLiteral("2026-01-05"));
}

} // namespace
