#pragma once
// Report rows straight from a Jet statement, stepped from the engine as they print:
// a report of many rows is never held in memory.

#include "RowSource.h"

namespace db {
class Database;
}

namespace report {

class SqlRowSource : public RowSource {
public:
    // Throws db::DbError when the statement cannot be translated or prepared.
    SqlRowSource(db::Database &db, const QString &jetSql);
    // Rows ordered by a result column (-1: the statement's own order).
    void setOrder(int column, bool ascending);

    QStringList columns() const override { return m_columns; }
    int rowCount() override;
    std::unique_ptr<RowCursor> open(int firstRow) override;

private:
    QString select(const QString &what) const;

    db::Database &m_db;
    QString m_sql;          // translated
    QStringList m_columns;
    int m_orderColumn = -1;
    bool m_ascending = true;
    int m_rowCount = -1;
};

} // namespace report
