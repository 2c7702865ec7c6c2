#pragma once
// The operation log line of a change, written on the connection of the change so that
// it is stored with it or not at all.

#include "books/Books.h"

#include <QString>

namespace db {
class Database;
}

namespace oplog {

// One T_SysLog line for the logged-in operator. Throws db::DbError, so that an
// operation whose log cannot be written is rolled back with it.
void Write(db::Database &db, const QString &text);

// The ledger entry of a change made by the logged-in operator.
books::Entry Entry(const QString &operation, const QString &costId = {}, const QVariant &refId = {},
                   const QString &remark = {});

} // namespace oplog
