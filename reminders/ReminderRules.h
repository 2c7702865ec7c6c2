#pragma once
// The pure rules of reminders: how a recurrence is stored, when a reminder is due, and
// when a member's birthday falls within the reminder window. No database, no widget.

#include <QDate>
#include <QList>
#include <QString>

namespace reminders {

enum Mode { Once = 1, Weekly = 2, Monthly = 3, Yearly = 4 };

// A recurrence is kept twice: compact for the due test to match, and as a sentence for
// the staff.
struct Recurrence {
    int mode = Once;
    QString date;
    QString intro;
};

Recurrence OnceOn(const QDate &day);                   // 2009-02-14 / 2009年02月14
// Days counted from Sunday (0) to Saturday (6), in any order.
Recurrence WeeklyOn(const QList<int> &weekdays);      // $1;$3;$5; / 一三五
Recurrence MonthlyOn(int day);                         // 15 / 15号
Recurrence YearlyOn(int month, int day);               // 3-8 / 3月8号
// The weekdays (0 = Sunday) a weekly TipOffDate holds.
QList<int> WeekdaysOf(const QString &tipOffDate);

// What a reminder of each mode holds in TipOffDate to be due on a day.
struct DueTexts {
    QString once;       // "2026-12-12"
    QString weekday;    // "$6;" (Saturday)
    QString monthDay;   // "12"
    QString yearDay;    // "12-12"
};
DueTexts DueTextsOn(const QDate &day);

// Whether a reminder is due on the day. Days are never moved to fit a shorter month:
// a 31st skips the short months and 2-29 waits for a leap year.
bool IsDueOn(int mode, const QString &tipOffDate, const QDate &day);

// The birthday's anniversary in the year. A 29 February birthday falls on 1 March in
// common years (the day after 28 February, as the database rolls such dates forward).
QDate BirthdayIn(int year, const QDate &birthday);
// Days from `today` to the next anniversary, today's counting 0.
int DaysUntilBirthday(const QDate &birthday, const QDate &today);
// Whether the birthday comes within keepDays days from today (both ends included).
bool IsBirthdayDue(const QDate &birthday, const QDate &today, int keepDays);

// Ranges of stored "MM-dd" texts (inclusive) that hold every birthday due within the
// window, for an indexed preselection; empty when none can be due. The ranges may hold
// a few more (IsBirthdayDue decides).
struct MonthDayRange {
    QString from;
    QString to;
};
QList<MonthDayRange> BirthdayWindow(const QDate &today, int keepDays);

} // namespace reminders
