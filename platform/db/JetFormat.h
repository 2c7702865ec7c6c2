#pragma once
// Jet's format(value, pattern): date patterns (y, m/M, d, h, n, s; an m after an hour or
// before seconds is minutes), number patterns (0 # . , %, "quoted" and \ literals) and
// the named formats (Fixed, Standard, Percent, Short Date, ...).

#include <QString>
#include <QVariant>

struct sqlite3;

namespace db::jet {

// format() for display code (grid columns, labels): the same patterns as the SQL
// function. A Null value gives an empty text; a value the pattern cannot take is
// returned as its own text.
QString formatValue(const QVariant &value, const QString &pattern);

// format(value) and format(value, pattern) on a connection.
void registerFormatFunctions(sqlite3 *db);

} // namespace db::jet
