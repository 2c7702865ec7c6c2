/*
 * Encodes reminder recurrences as the text stored in TipOffDate, plus a readable intro, and tests
 * stored text against a day. Once stores yyyy-MM-dd. Weekly stores a run of $d; keys with 0 for
 * Sunday. Monthly stores the day number, and Yearly stores month-day without zero padding.
 * DueTextsOn builds the same four forms for one day, so IsDueOn can compare directly. The birthday
 * helpers move 29 February to 1 March in common years, count days to the next birthday, and turn a
 * keepDays look-ahead into one or two MM-dd ranges.
 */
#include "ReminderRules.h"

namespace reminders {

namespace {

// Index 0 is Sunday, matching weekdayKey(dayOfWeek() % 7) in DueTextsOn.
const char16_t *const kWeekdayNames[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};

QString weekdayKey(int weekday)
{
    return QStringLiteral("$%1;").arg(weekday);
}

QString monthDayKey(const QDate &d)
{
    return d.toString(QStringLiteral("MM-dd"));
}

} // namespace

Recurrence OnceOn(const QDate &day)
{
    return {Once, day.toString(QStringLiteral("yyyy-MM-dd")), day.toString(QStringLiteral("yyyy年MM月dd"))};
}

Recurrence WeeklyOn(const QList<int> &weekdays)
{
    Recurrence r{Weekly, {}, {}};
    // Walking 0 to 6 fixes the key order whatever the input order. For example {3, 1} gives
    // "$1;$3;". Duplicates and values outside 0 to 6 are dropped.
    for (int d = 0; d < 7; ++d) {
        if (!weekdays.contains(d))
            continue;
        r.date += weekdayKey(d);
        r.intro += QString::fromUtf16(kWeekdayNames[d]);
    }
    return r;
}

Recurrence MonthlyOn(int day)
{
    return {Monthly, QString::number(day), QString::number(day) + QStringLiteral("号")};
}

Recurrence YearlyOn(int month, int day)
{
    // No zero padding: YearlyOn(3, 5) gives "3-5", which is the form DueTextsOn uses for the
    // yearly text.
    return {Yearly, QStringLiteral("%1-%2").arg(month).arg(day), QStringLiteral("%1月%2号").arg(month).arg(day)};
}

QList<int> WeekdaysOf(const QString &tipOffDate)
{
    QList<int> days;
    for (int d = 0; d < 7; ++d)
        if (tipOffDate.contains(weekdayKey(d)))
            days << d;
    return days;
}

DueTexts DueTextsOn(const QDate &day)
{
    // Qt numbers Sunday 7, so % 7 maps it to key 0.
    return {day.toString(QStringLiteral("yyyy-MM-dd")), weekdayKey(day.dayOfWeek() % 7), QString::number(day.day()),
            QStringLiteral("%1-%2").arg(day.month()).arg(day.day())};
}

bool IsDueOn(int mode, const QString &tipOffDate, const QDate &day)
{
    const DueTexts due = DueTextsOn(day);
    switch (mode) {
    case Once: return tipOffDate == due.once;
    // A weekly reminder lists several days, so it matches when the day's key appears anywhere in
    // the text.
    case Weekly: return tipOffDate.contains(due.weekday);
    case Monthly: return tipOffDate == due.monthDay;
    case Yearly: return tipOffDate == due.yearDay;
    default: return false;
    }
}

QDate BirthdayIn(int year, const QDate &birthday)
{
    // In a common year a 29 February birthday falls on 1 March.
    if (birthday.month() == 2 && birthday.day() == 29 && !QDate::isLeapYear(year))
        return QDate(year, 3, 1);
    return QDate(year, birthday.month(), birthday.day());
}

int DaysUntilBirthday(const QDate &birthday, const QDate &today)
{
    QDate next = BirthdayIn(today.year(), birthday);
    // Today itself counts as 0 days. Example: birthday 30 December, today 28 December, gives 2.
    if (next < today)
        next = BirthdayIn(today.year() + 1, birthday);
    return int(today.daysTo(next));
}

bool IsBirthdayDue(const QDate &birthday, const QDate &today, int keepDays)
{
    return birthday.isValid() && keepDays >= 0 && DaysUntilBirthday(birthday, today) <= keepDays;
}

QList<MonthDayRange> BirthdayWindow(const QDate &today, int keepDays)
{
    if (keepDays < 0)
        return {};
    // A look-ahead of a year or more covers every month-day.
    if (keepDays >= 365)
        return {{QStringLiteral("01-01"), QStringLiteral("12-31")}};
    QString from = monthDayKey(today);
    // A 29 February birthday is kept on 1 March in common years.
    if (from == QLatin1String("03-01") && !QDate::isLeapYear(today.year()))
        from = QStringLiteral("02-29");
    const QDate last = today.addDays(keepDays);
    if (last.year() == today.year())
        return {{from, monthDayKey(last)}};
    // When the window crosses the year end it splits in two. Example: today 12-20 with keepDays 20
    // gives 12-20 to 12-31 and 01-01 to 01-09.
    return {{from, QStringLiteral("12-31")}, {QStringLiteral("01-01"), monthDayKey(last)}};
}

} // namespace reminders
