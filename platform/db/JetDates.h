#pragma once
// Jet's dates: moments read from the stored text or a date serial, written back as
// 'yyyy-MM-dd HH:mm:ss', the clock behind now(), and the date functions of SQL
// (now, date, datediff, dateadd, weekday, year ... second).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <functional>

struct sqlite3;

namespace db::jet {

struct Arg;

struct Moment {
    QDate date;
    int secs = 0;   // seconds since midnight
    qint64 absSeconds() const { return date.toJulianDay() * 86400 + secs; }
};

// "yyyy-M-d[ H:m[:s]]" (also / or . between the date parts). A day past the end of
// its month rolls over, as Jet's DateSerial does: 2026-02-29 is 2026-03-01.
bool parseMoment(const char *p, int n, Moment &m);
// Texts as parseMoment; numbers are Jet date serials (days since 1899-12-30).
bool argMoment(const Arg &a, Moment &m);
Moment momentOf(const QDateTime &dt);
QByteArray momentText(const Moment &m);   // yyyy-MM-dd HH:mm:ss
Moment addSeconds(Moment m, qint64 secs);

// The clock behind now() and date(); an empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);
QDateTime clockNow();

void registerDateFunctions(sqlite3 *db);

} // namespace db::jet
