// The pure reminder rules: the stored forms of the recurrences, the due day and the
// birthday window, each against a table of days.

#include "reminders/ReminderRules.h"

#include <gtest/gtest.h>

using namespace reminders;

namespace {

QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TEST(ReminderRules, RecurrencesAreStoredInBothForms)
{
    const struct {
        Recurrence got;
        int mode;
        const char *date;
        const char *intro;
    } cases[] = {
        {OnceOn(day("2009-02-14")), Once, "2009-02-14", "2009年02月14"},
        {WeeklyOn({1, 3, 5}), Weekly, "$1;$3;$5;", "一三五"},
        {WeeklyOn({6, 0}), Weekly, "$0;$6;", "日六"},   // in list order, whatever order they were ticked
        {MonthlyOn(15), Monthly, "15", "15号"},
        {MonthlyOn(5), Monthly, "5", "5号"},
        {YearlyOn(3, 8), Yearly, "3-8", "3月8号"},
        {YearlyOn(12, 25), Yearly, "12-25", "12月25号"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.got.mode, c.mode) << c.date;
        EXPECT_EQ(c.got.date, QString::fromUtf8(c.date));
        EXPECT_EQ(c.got.intro, QString::fromUtf8(c.intro)) << c.date;
    }
    EXPECT_EQ(WeekdaysOf(QStringLiteral("$0;$6;")), QList<int>({0, 6}));
    EXPECT_TRUE(WeekdaysOf(QString()).isEmpty());
}

// A yearly reminder on a day some years lack comes only in the years that have it, and
// one on a day no year has never comes.
TEST(ReminderRules, YearlyDaysComeOnlyWhereTheCalendarHasThem)
{
    const struct {
        int month, day;
        QStringList due;   // the days of 2027 and 2028 it is due
    } cases[] = {{2, 29, {"2028-02-29"}}, {2, 30, {}}, {2, 31, {}}, {4, 31, {}}, {11, 31, {}},
                 {4, 30, {"2027-04-30", "2028-04-30"}}, {12, 31, {"2027-12-31", "2028-12-31"}}};
    for (const auto &c : cases) {
        const Recurrence r = YearlyOn(c.month, c.day);
        QStringList due;
        for (QDate d(2027, 1, 1); d.year() <= 2028; d = d.addDays(1))
            if (IsDueOn(r.mode, r.date, d))
                due << d.toString(QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(due, c.due) << c.month << "-" << c.day;
    }
}

TEST(ReminderRules, DueDay)
{
    const struct {
        int mode;
        const char *stored;
        const char *day;
        bool due;
    } cases[] = {
        // once: that date only, across the year end too
        {Once, "2026-12-12", "2026-12-12", true},
        {Once, "2026-12-12", "2026-12-13", false},
        {Once, "2026-12-12", "2027-12-12", false},
        {Once, "2027-01-01", "2026-12-31", false},
        {Once, "2027-01-01", "2027-01-01", true},
        // weekly on Sunday and Wednesday (2026-12-13 is a Sunday)
        {Weekly, "$0;$3;", "2026-12-13", true},
        {Weekly, "$0;$3;", "2026-12-16", true},
        {Weekly, "$0;$3;", "2026-12-14", false},
        {Weekly, "$0;$3;", "2026-12-19", false},
        {Weekly, "$6;", "2026-12-19", true},
        {Weekly, "$5;", "2027-01-01", true},   // a Friday across the year end
        {Weekly, "", "2026-12-13", false},
        // monthly: the day number; a day the month lacks never comes
        {Monthly, "15", "2026-12-15", true},
        {Monthly, "15", "2026-12-16", false},
        {Monthly, "31", "2026-04-30", false},
        {Monthly, "31", "2026-05-01", false},
        {Monthly, "31", "2026-05-31", true},
        {Monthly, "29", "2027-02-28", false},
        {Monthly, "29", "2028-02-29", true},
        {Monthly, "1", "2027-01-01", true},
        // yearly: month-day without leading zeros; 2-29 in leap years only
        {Yearly, "3-8", "2026-03-08", true},
        {Yearly, "3-8", "2027-03-08", true},
        {Yearly, "3-8", "2026-08-03", false},
        {Yearly, "2-29", "2028-02-29", true},
        {Yearly, "2-29", "2027-02-28", false},
        {Yearly, "2-29", "2027-03-01", false},
        {Yearly, "12-31", "2026-12-31", true},
        {Yearly, "1-1", "2027-01-01", true},
        {Yearly, "2-31", "2028-03-02", false},
        // the mode decides which form is read
        {Monthly, "2026-12-12", "2026-12-12", false},
        {0, "2026-12-12", "2026-12-12", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsDueOn(c.mode, QString::fromLatin1(c.stored), day(c.day)), c.due)
            << "mode " << c.mode << " " << c.stored << " on " << c.day;
    }
}

TEST(ReminderRules, BirthdayWindow)
{
    const struct {
        const char *birthday;
        const char *today;
        int keepDays;
        int daysUntil;
        bool due;
    } cases[] = {
        {"1990-05-09", "2024-05-06", 7, 3, true},
        {"1990-05-06", "2024-05-06", 0, 0, true},     // today's birthday counts
        {"1990-05-05", "2024-05-06", 7, 364, false},  // yesterday's comes next year
        {"1990-05-14", "2024-05-06", 7, 8, false},
        {"1990-05-13", "2024-05-06", 7, 7, true},     // the last day of the window counts
        // across the year end
        {"1980-01-02", "2026-12-28", 7, 5, true},
        {"1980-12-28", "2026-12-28", 7, 0, true},
        {"1980-01-05", "2026-12-28", 7, 8, false},
        {"1980-12-31", "2026-12-31", 0, 0, true},
        // 29 February: on that day in leap years, on 1 March in common years
        {"1988-02-29", "2028-02-27", 2, 2, true},
        {"1988-02-29", "2027-02-27", 2, 2, true},     // 1 March 2027
        {"1988-02-29", "2027-02-27", 1, 2, false},
        {"1988-02-29", "2027-03-01", 0, 0, true},
        {"1988-02-29", "2027-02-28", 0, 1, false},
        {"1988-02-29", "2028-03-01", 7, 365, false},  // passed; next on 1 March 2029
        {"1988-02-29", "2027-12-30", 61, 61, true},   // 29 February 2028, across the year end
        {"1990-03-01", "2027-02-28", 1, 1, true},
    };
    for (const auto &c : cases) {
        const QDate birthday = day(c.birthday), today = day(c.today);
        EXPECT_EQ(DaysUntilBirthday(birthday, today), c.daysUntil) << c.birthday << " on " << c.today;
        EXPECT_EQ(IsBirthdayDue(birthday, today, c.keepDays), c.due) << c.birthday << " on " << c.today;
    }
    EXPECT_FALSE(IsBirthdayDue(QDate(), day("2026-12-28"), 7));
    EXPECT_FALSE(IsBirthdayDue(day("1980-12-28"), day("2026-12-28"), -1));
    EXPECT_EQ(BirthdayIn(2027, day("1988-02-29")), day("2027-03-01"));
    EXPECT_EQ(BirthdayIn(2028, day("1988-02-29")), day("2028-02-29"));
}

// The preselection by stored month and day holds every birthday that is due.
TEST(ReminderRules, MonthDayRangesHoldEveryDueBirthday)
{
    auto key = [](const QDate &d) { return d.toString(QStringLiteral("MM-dd")); };
    auto inRanges = [](const QList<MonthDayRange> &ranges, const QString &k) {
        for (const MonthDayRange &r : ranges)
            if (r.from <= k && k <= r.to)
                return true;
        return false;
    };
    QList<QDate> birthdays;
    for (QDate d = day("2000-01-01"); d <= day("2000-12-31"); d = d.addDays(1))
        birthdays << d;   // a leap year: every month and day
    for (const char *today : {"2026-12-28", "2027-02-27", "2027-02-28", "2027-03-01", "2028-02-28", "2028-02-29",
                              "2028-03-01", "2026-06-15", "2026-01-01"}) {
        for (int keep : {0, 1, 7, 30, 364, 365, 400}) {
            const QList<MonthDayRange> ranges = BirthdayWindow(day(today), keep);
            for (const QDate &b : birthdays)
                if (IsBirthdayDue(b, day(today), keep)) {
                    EXPECT_TRUE(inRanges(ranges, key(b))) << key(b).toStdString() << " on " << today << " K=" << keep;
                }
        }
    }
    EXPECT_TRUE(BirthdayWindow(day("2026-12-28"), -1).isEmpty());
    EXPECT_EQ(BirthdayWindow(day("2026-06-15"), 7).size(), 1);
    EXPECT_EQ(BirthdayWindow(day("2026-12-28"), 7).size(), 2);
}
