/*
 * Tests the db::jet date helpers. parseMoment reads a stored text into a Moment, and momentText
 * writes it back as "yyyy-MM-dd hh:mm:ss". addSeconds shifts a moment across day and year
 * boundaries. setClock replaces the source clockNow reads, and an empty function restores the
 * system time.
 */
#include "platform/db/JetDates.h"

#include <gtest/gtest.h>

namespace {

QString Read(const char *text)
{
    db::jet::Moment m;
    if (!db::jet::parseMoment(text, int(qstrlen(text)), m))
        return QStringLiteral("<none>");
    return QString::fromLatin1(db::jet::momentText(m));
}

TEST(JetDates, StoredTextsAndTheirMoments)
{
    // Accepted: "-", "/" and "." separators, single-digit fields, surrounding blanks, a "T" before
    // the time and a fraction, which is dropped. Feb 29 of 2026 rolls over to Mar 1, while 2024
    // keeps it. Refused: month 13, day 32, hour 24, an hour without minutes, a two-digit year and
    // mixed separators.
    const struct {
        const char *text, *moment;
    } cases[] = {
        {"2026-01-05 10:00:00", "2026-01-05 10:00:00"},
        {"2026-1-5", "2026-01-05 00:00:00"},
        {" 2026/01/05 8:05 ", "2026-01-05 08:05:00"},
        {"2026.1.5T23:59:59.75", "2026-01-05 23:59:59"},
        {"2026-02-29", "2026-03-01 00:00:00"},   // rolls over as DateSerial does
        {"2024-02-29", "2024-02-29 00:00:00"},
        {"2026-13-01", "<none>"},
        {"2026-01-32", "<none>"},
        {"2026-01-05 24:00", "<none>"},
        {"2026-01-05 10", "<none>"},
        {"26-01-05", "<none>"},
        {"2026-01/05", "<none>"},
        {"abc", "<none>"},
        {"", "<none>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Read(c.text), QString::fromLatin1(c.moment)) << c.text;
}

TEST(JetDates, AddingSecondsCrossesMidnightBothWays)
{
    db::jet::Moment m;
    ASSERT_TRUE(db::jet::parseMoment("2026-01-01 00:00:10", 19, m));
    // 00:00:10 minus 11 seconds lands at 23:59:59 on the last day of the year before.
    EXPECT_EQ(db::jet::momentText(db::jet::addSeconds(m, -11)), QByteArray("2025-12-31 23:59:59"));
    // 86400*2+50 seconds is two days to 2026-01-03 00:00:10, plus 50 seconds, giving 00:01:00.
    EXPECT_EQ(db::jet::momentText(db::jet::addSeconds(m, 86400 * 2 + 50)), QByteArray("2026-01-03 00:01:00"));
}

TEST(JetDates, TheClockCanBeSetAndRestored)
{
    const QDateTime fixed(QDate(2026, 12, 28), QTime(10, 30, 0));
    db::jet::setClock([fixed] { return fixed; });
    EXPECT_EQ(db::jet::clockNow(), fixed);
    // An empty function brings back the real clock; the 5-second margin allows for a slow test
    // run.
    db::jet::setClock({});
    EXPECT_LE(qAbs(db::jet::clockNow().secsTo(QDateTime::currentDateTime())), 5);
}

} // namespace
