/*
 * Jet date handling for the file engine. Stored text or a Jet date serial is read into a Moment,
 * which is a date plus the seconds of that day, and is written back as yyyy-MM-dd HH:mm:ss text.
 * now, jet_date, datediff, dateadd, weekday and the year…second part functions are registered as
 * SQL functions over these Moments. now and jet_date read the clock through clockNow, which
 * setClock can replace. A value that is not a moment gives Null, and an unknown interval name
 * gives an SQL error.
 */
#include "JetDates.h"
#include "JetValues.h"

#include <QString>
#include <cmath>
#include <cstdio>

namespace db::jet {

namespace {

// A function-local static, made on first use. It stays empty until setClock fills it, and clockNow
// then falls back to the system time.
std::function<QDateTime()> &clockSource()
{
    static std::function<QDateTime()> fn;
    return fn;
}

// Reads at most maxDigits digits and moves p past them. It returns -1 when no digit is there:
// "2024-" read with 4 gives 2024 and leaves p on '-'.
int readInt(const char *&p, const char *end, int maxDigits)
{
    int v = 0, n = 0;
    while (p < end && n < maxDigits && *p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        ++p;
        ++n;
    }
    return n ? v : -1;
}

} // namespace

void setClock(std::function<QDateTime()> clock)
{
    clockSource() = std::move(clock);
}

QDateTime clockNow()
{
    return clockSource() ? clockSource()() : QDateTime::currentDateTime();
}

// The year takes exactly four digits, and both separators must be the same '-', '/' or '.'. The
// time is optional, but once it starts it must use up the rest of the text. "2024/03/05 7:05"
// gives 2024-03-05 with secs 25500. The day is added to the 1st of the month, so "2024-02-30"
// becomes 2024-03-01 and is not refused.
bool parseMoment(const char *p, int n, Moment &m)
{
    const char *end = p + n;
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;
    const char *start = p;
    const int y = readInt(p, end, 4);
    if (y < 0 || p - start != 4 || p >= end)
        return false;
    const char sep = *p;
    if (sep != '-' && sep != '/' && sep != '.')
        return false;
    ++p;
    const int mo = readInt(p, end, 2);
    if (mo < 1 || mo > 12 || p >= end || *p != sep)
        return false;
    ++p;
    const int d = readInt(p, end, 2);
    if (d < 1 || d > 31)
        return false;
    int h = 0, mi = 0, s = 0;
    if (p < end) {
        if (*p != ' ' && *p != 'T')
            return false;
        while (p < end && (*p == ' ' || *p == 'T'))
            ++p;
        h = readInt(p, end, 2);
        if (h < 0 || h > 23 || p >= end || *p != ':')
            return false;
        ++p;
        mi = readInt(p, end, 2);
        if (mi < 0 || mi > 59)
            return false;
        if (p < end && *p == ':') {
            ++p;
            s = readInt(p, end, 2);
            if (s < 0 || s > 59)
                return false;
            if (p < end && *p == '.') {   // fractions of a second are dropped
                ++p;
                while (p < end && *p >= '0' && *p <= '9')
                    ++p;
            }
        }
        if (p != end)
            return false;
    }
    m.date = QDate(y, mo, 1).addDays(d - 1);
    m.secs = h * 3600 + mi * 60 + s;
    return m.date.isValid();
}

// The fraction of a date serial is the time of day.
bool argMoment(const Arg &a, Moment &m)
{
    // Serial 0 is 1899-12-30, and a serial beyond 3e6 days either way is refused. For -0.25, floor
    // gives -1 day and a fraction of 0.75, which is 18:00 on 1899-12-29. When the rounded seconds
    // reach 86400, they carry into the next day.
    if (a.type == SQLITE_TEXT)
        return parseMoment(a.text, a.len, m);
    if (a.isNumber()) {
        if (!std::isfinite(a.num) || std::fabs(a.num) > 3e6)
            return false;
        const double days = std::floor(a.num);
        m.date = QDate(1899, 12, 30).addDays(qint64(days));
        m.secs = int(std::lround((a.num - days) * 86400.0));
        if (m.secs >= 86400) {
            m.date = m.date.addDays(1);
            m.secs -= 86400;
        }
        return true;
    }
    return false;
}

Moment momentOf(const QDateTime &dt)
{
    Moment m;
    m.date = dt.date();
    const QTime t = dt.time();
    m.secs = t.hour() * 3600 + t.minute() * 60 + t.second();
    return m;
}

QByteArray momentText(const Moment &m)
{
    int y, mo, d;
    m.date.getDate(&y, &mo, &d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, m.secs / 3600, m.secs / 60 % 60,
                  m.secs % 60);
    return QByteArray(buf);
}

// C++ % truncates toward zero, so a negative remainder is moved up into the day before. 01:00
// minus 7200 seconds gives total -3600, then rest 82800 and days -1, which is 23:00 the previous
// day.
Moment addSeconds(Moment m, qint64 secs)
{
    const qint64 total = m.secs + secs;
    qint64 days = total / 86400;
    qint64 rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    m.date = m.date.addDays(days);
    m.secs = int(rest);
    return m;
}

namespace {

void fnNow(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, momentText(momentOf(clockNow())));
}

// Today at midnight, in the same text form as now().
void fnDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    Moment m = momentOf(clockNow());
    m.secs = 0;
    resultText(ctx, momentText(m));
}

QByteArray intervalOf(sqlite3_value *v)
{
    return QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).trimmed().toLower();
}

// Each interval counts boundaries crossed, not time elapsed. "h" and "n" floor each side to whole
// hours or minutes before subtracting, so 10:59 to 11:00 is one hour. "y" counts days, as "d"
// does, and "w" truncates the day count toward zero.
void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(3, argv))
        return sqlite3_result_null(ctx);
    Moment a, b;
    if (!argMoment(argOf(argv[1]), a) || !argMoment(argOf(argv[2]), b))
        return sqlite3_result_null(ctx);
    const QByteArray iv = intervalOf(argv[0]);
    int ya, ma, da, yb, mb, db;
    a.date.getDate(&ya, &ma, &da);
    b.date.getDate(&yb, &mb, &db);
    qint64 r;
    if (iv == "d" || iv == "y")
        r = a.date.daysTo(b.date);   // calendar days: midnights crossed
    else if (iv == "yyyy")
        r = yb - ya;
    else if (iv == "q")
        r = (yb * 4 + (mb - 1) / 3) - (ya * 4 + (ma - 1) / 3);
    else if (iv == "m")
        r = (yb * 12 + mb) - (ya * 12 + ma);
    else if (iv == "w")
        r = a.date.daysTo(b.date) / 7;
    else if (iv == "ww") {
        // dayOfWeek runs from Monday 1 to Sunday 7, so % 7 makes Sunday 0. Each date then maps to
        // the Sunday that starts its week, and the difference counts the Sundays crossed.
        auto sunday = [](const QDate &d) { return d.toJulianDay() - d.dayOfWeek() % 7; };
        r = (sunday(b.date) - sunday(a.date)) / 7;
    } else if (iv == "h")
        r = qint64(std::floor(b.absSeconds() / 3600.0)) - qint64(std::floor(a.absSeconds() / 3600.0));
    else if (iv == "n")
        r = qint64(std::floor(b.absSeconds() / 60.0)) - qint64(std::floor(a.absSeconds() / 60.0));
    else if (iv == "s")
        r = b.absSeconds() - a.absSeconds();
    else
        return resultError(ctx, QStringLiteral("datediff: 无效的时间间隔 '%1'").arg(QString::fromUtf8(iv)));
    sqlite3_result_int64(ctx, r);
}

void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(3, argv))
        return sqlite3_result_null(ctx);
    double nd;
    Moment m;
    if (!argNumber(argOf(argv[1]), nd))
        return resultError(ctx, QStringLiteral("dateadd: 数量不是数字"));
    if (!argMoment(argOf(argv[2]), m))
        return sqlite3_result_null(ctx);
    const QByteArray iv = intervalOf(argv[0]);
    // A fractional count is truncated toward zero, so 1.9 months adds one month and -1.9 takes one
    // away.
    const qint64 n = qint64(std::trunc(nd));
    if (iv == "yyyy")
        m.date = m.date.addYears(int(n));   // 29 Feb plus a year is 28 Feb
    else if (iv == "q")
        m.date = m.date.addMonths(int(n * 3));
    else if (iv == "m")
        m.date = m.date.addMonths(int(n));
    else if (iv == "d" || iv == "y" || iv == "w")
        m.date = m.date.addDays(n);
    else if (iv == "ww")
        m.date = m.date.addDays(n * 7);
    else if (iv == "h")
        m = addSeconds(m, n * 3600);
    else if (iv == "n")
        m = addSeconds(m, n * 60);
    else if (iv == "s")
        m = addSeconds(m, n);
    else
        return resultError(ctx, QStringLiteral("dateadd: 无效的时间间隔 '%1'").arg(QString::fromUtf8(iv)));
    // A year or month step can carry the date outside QDate's range; that gives Null, not text.
    if (!m.date.isValid())
        return sqlite3_result_null(ctx);
    resultText(ctx, momentText(m));
}

// Part picks from values in the order year, month, day, hour, minute, second. It must match the
// index each part function is registered with below.
template <int Part>
void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Moment m;
    if (!argMoment(argOf(argv[0]), m))
        return sqlite3_result_null(ctx);
    int y, mo, d;
    m.date.getDate(&y, &mo, &d);
    const int values[] = {y, mo, d, m.secs / 3600, m.secs / 60 % 60, m.secs % 60};
    sqlite3_result_int(ctx, values[Part]);
}

void fnWeekday(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Moment m;
    if (!argMoment(argOf(argv[0]), m))
        return sqlite3_result_null(ctx);
    int first = 1;   // 1 = the week starts on Sunday
    if (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL)
        first = sqlite3_value_int(argv[1]);
    if (first < 1 || first > 7)
        first = 1;
    // For a Wednesday, sunday0 is 3. With first 1 the result is 4; with first 2, a Monday start,
    // it is (3-1+7)%7+1 = 3.
    const int sunday0 = m.date.dayOfWeek() % 7;   // Sunday 0 ... Saturday 6
    sqlite3_result_int(ctx, (sunday0 - (first - 1) + 7) % 7 + 1);
}

} // namespace

// weekday is listed once for one argument and once for two. The two-argument form takes the first
// day of the week, and Null or a value outside 1..7 means Sunday.
void registerDateFunctions(sqlite3 *db)
{
    static const Function fns[] = {
        // now() is stable within one statement, like Jet's: SQLite evaluates a
        // deterministic call without column arguments once per run.
        {"now", 0, fnNow},
        {"jet_date", 0, fnDate},
        {"datediff", 3, fnDateDiff},
        {"dateadd", 3, fnDateAdd},
        {"weekday", 1, fnWeekday},
        {"weekday", 2, fnWeekday},
        {"year", 1, fnDatePart<0>},
        {"month", 1, fnDatePart<1>},
        {"day", 1, fnDatePart<2>},
        {"hour", 1, fnDatePart<3>},
        {"minute", 1, fnDatePart<4>},
        {"second", 1, fnDatePart<5>},
    };
    registerTable(db, fns);
}

} // namespace db::jet
