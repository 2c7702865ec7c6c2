#pragma once
// The operation log: the search of the log viewer and the deletion of one line.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace maintenance {

struct LogFilter {
    QDate from, to;          // both days included
    QString operatorCode;    // "9999" or empty: every operator
    QString text;            // contained in the line
    QString card;            // card number standing in brackets in the line
};

struct LogQuery {
    QString sql;
    QVariantList params;
};

// Newest first; LogRowID identifies a line for DeleteLogLine.
LogQuery BuildLogQuery(const LogFilter &filter);

// Deletes the line; false when it no longer exists. Throws db::DbError.
bool DeleteLogLine(db::Database &db, qint64 rowId);

} // namespace maintenance
