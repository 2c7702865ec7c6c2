// Today's reminders and the birthdays of the coming week or month on the large shop (100,000
// members): the program's own statements through the Jet layer, and the same queries
// hand-written for SQLite.

#include "BenchSupport.h"

#include "reminders/Reminders.h"

#include <QDate>

namespace {

// Read from the system clock on every call, so a run that crosses midnight moves to the next day's
// reminders and birthday window.
QDate Today()
{
    return QDate::currentDate();
}


void Jet_TodaysReminders(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    // The statement and its parameters are built once, before the loop, so only running the query
    // is timed. rows keeps the count from the last round for the counter.
    const reminders::ListQuery q = reminders::RemindersDueOn(Today());
    int rows = 0;
    for (auto _ : state) {
        rows = shop->query(q.sql, q.params).rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

void Raw_TodaysReminders(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    // The four due texts are computed once. Reminder modes 1 to 4 are each matched against one of
    // them, in that order. The weekday text sits between LIKE wildcards, so it may appear anywhere
    // inside TipOffDate.
    const reminders::DueTexts due = reminders::DueTextsOn(Today());
    const QByteArray sql =
        QStringLiteral(
            "SELECT a.ID,a.CardID,a.TipOFFMode,(SELECT TipStyle FROM D_TipOffStyle c WHERE c.ID=a.TipOFFMode) AS TipStyle,"
            "a.TipOffDate,a.TipOffContent,a.TipOffState,CASE WHEN a.TipOffState=1 THEN '未联系' ELSE '已联系' END,"
            "a.TipOffResult,a.TipOffDate_Intro,b.memberName,b.Mobile,b.Tel FROM T_TipOffSet a,T_MemberInfo b "
            "WHERE a.CardID=b.CodeID AND ((a.TipOFFMode=1 AND a.TipOffDate='%1') OR (a.TipOFFMode=2 AND "
            "a.TipOffDate LIKE '%%2%') OR (a.TipOFFMode=3 AND a.TipOffDate='%3') OR (a.TipOFFMode=4 AND "
            "a.TipOffDate='%4')) ORDER BY a.AddDate DESC")
            .arg(due.once, due.weekday, due.monthDay, due.yearDay)
            .toUtf8();
    int rows = 0;
    for (auto _ : state) {
        rows = RunRawSqlite(sql.constData());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

// The window is the KeepDay setting: a week as delivered, or a month.
void Jet_Birthdays(benchmark::State &state, int keepDays)
{
    REQUIRE_LARGE_SHOP(state);
    int rows = 0;
    for (auto _ : state) {
        // Today() and BirthdaysWithin are called in every round, so any work they do besides the
        // query is part of the time. The raw form builds its statement once, outside the loop.
        rows = reminders::BirthdaysWithin(*shop, Today(), keepDays).rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

void Raw_Birthdays(benchmark::State &state, int keepDays)
{
    REQUIRE_LARGE_SHOP(state);
    // The same date ranges per year of birth, written out; the span of years is read once.
    const db::Result span = shop->query(QStringLiteral(
        "select (select min(birthday) from T_MemberInfo where birthday>='1'),(select max(birthday) from T_MemberInfo)"));
    // The year is the first four characters of the stored text, so '1970-05-...' gives 1970. The
    // birthday>='1' bound keeps empty values out of the minimum. On an empty table both ends come
    // out as 0, which gives one term per range, for year 0.
    const int firstYear = span.value(0, 0).asString().left(4).toInt();
    const int lastYear = span.value(0, 1).asString().left(4).toInt();
    QStringList terms;
    // Builds one BETWEEN term per range and per year. A window of one range over birth years 1950
    // to 2005 gives 56 terms joined with OR. The upper bound carries 23:59:59 so that a birthday
    // stored with a time on the last day still matches.
    for (const reminders::MonthDayRange &r : reminders::BirthdayWindow(Today(), keepDays))
        for (int year = firstYear; year <= lastYear; ++year)
            terms << QStringLiteral("birthday BETWEEN '%1-%2' AND '%1-%3 23:59:59'").arg(year).arg(r.from, r.to);
    const QByteArray sql = (QStringLiteral("SELECT CodeID,memberName,substr(birthday,1,10),Mobile,Tel,Addr,IDCard "
                                           "FROM T_MemberInfo WHERE ")
                            + terms.join(QStringLiteral(" OR ")))
                               .toUtf8();
    int rows = 0;
    for (auto _ : state) {
        rows = RunRawSqlite(sql.constData());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK(Jet_TodaysReminders)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_TodaysReminders)->Unit(benchmark::kMillisecond);
// The captured 7 or 30 is passed as keepDays, to both the Jet form and the raw form.
BENCHMARK_CAPTURE(Jet_Birthdays, week, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Raw_Birthdays, week, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jet_Birthdays, month, 30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Raw_Birthdays, month, 30)->Unit(benchmark::kMillisecond);
