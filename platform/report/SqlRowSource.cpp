/*
 * Feeds report rows from a translated statement without loading them all. The constructor learns
 * the column names once. rowCount runs count(*) once and caches it. open adds any ordering and
 * then picks a cursor: on Postgres a PagedCursor fetches 2000 rows per queryNative call with
 * limit/offset, and otherwise an SqlCursor steps a SQLite statement prepared on the raw handle.
 */
#include "SqlRowSource.h"

#include "platform/db/Database.h"

#include <sqlcipher/sqlite3.h>

namespace report {

namespace {

// The error text is read before finalizing, which accepts the null statement a failed prepare
// leaves. The SQL is appended to the DbError message.
sqlite3_stmt *prepareOrThrow(db::Database &db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), utf8.constData(), utf8.size(), &stmt, nullptr) != SQLITE_OK) {
        const QString err = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        sqlite3_finalize(stmt);
        throw db::DbError(err + QStringLiteral(" (") + sql + QLatin1Char(')'));
    }
    return stmt;
}

// Values follow each cell's storage type: integers become qint64 and NULL becomes an invalid
// QVariant. Text and blobs both come out as UTF-8 strings.
QVariant valueOf(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)));
    }
}

class SqlCursor : public RowCursor {
public:
    explicit SqlCursor(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    // The cursor owns the statement and finalizes it when destroyed.
    ~SqlCursor() override { sqlite3_finalize(m_stmt); }
    bool next(QVector<QVariant> &row) override
    {
        // Any step result other than a row, whether done or an error, ends the rows without a
        // report.
        if (!m_stmt || sqlite3_step(m_stmt) != SQLITE_ROW)
            return false;
        const int n = sqlite3_column_count(m_stmt);
        row.resize(n);
        for (int c = 0; c < n; ++c)
            row[c] = valueOf(m_stmt, c);
        return true;
    }

private:
    sqlite3_stmt *m_stmt;
};

// On a server the rows come in pages, so that memory stays bounded as on the file.
class PagedCursor : public RowCursor {
public:
    static constexpr int kPageRows = 2000;
    PagedCursor(db::Database &db, QString sql, int firstRow) : m_db(db), m_sql(std::move(sql)), m_offset(firstRow) {}
    bool next(QVector<QVariant> &row) override
    {
        // A new page is fetched only when the current one is used up. m_done marks a short page,
        // so 4500 rows come as 2000, 2000 and 500 with no fourth query. With exactly 4000 rows, a
        // third query returns nothing and next returns false.
        if (m_at >= m_page.rowCount()) {
            if (m_done)
                return false;
            m_page = m_db.queryNative(m_sql + QStringLiteral(" limit %1 offset %2").arg(kPageRows).arg(m_offset));
            m_offset += m_page.rowCount();
            m_done = m_page.rowCount() < kPageRows;
            m_at = 0;
            if (m_page.isEmpty())
                return false;
        }
        row = m_page.m_rows[m_at++];
        return true;
    }

private:
    db::Database &m_db;
    QString m_sql;
    qint64 m_offset;
    db::Result m_page;
    int m_at = 0;
    bool m_done = false;
};

} // namespace

SqlRowSource::SqlRowSource(db::Database &db, const QString &jetSql) : m_db(db), m_sql(db.translate(jetSql))
{
    if (!db.isOpen())
        throw db::DbError(QStringLiteral("数据库未打开"));
    if (db.dialect() == db::Dialect::Postgres) {
        // Running the wrapped statement with limit 0 gives the column names without fetching rows.
        m_columns = m_db.queryNative(select(QStringLiteral("*")) + QStringLiteral(" limit 0")).columns();
        return;
    }
    sqlite3_stmt *stmt = prepareOrThrow(m_db, m_sql);
    // The statement is only prepared for its column names, never stepped.
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        m_columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
    sqlite3_finalize(stmt);
}

void SqlRowSource::setOrder(int column, bool ascending)
{
    // Any column outside the known columns turns ordering off.
    m_orderColumn = column >= 0 && column < m_columns.size() ? column : -1;
    m_ascending = ascending;
}

QString SqlRowSource::select(const QString &what) const
{
    // Wrapping the statement as a subquery lets count(*), order by and limit apply to its whole
    // result.
    return QStringLiteral("select %1 from (%2) as reported").arg(what, m_sql);
}

int SqlRowSource::rowCount()
{
    // The count is computed only on the first call; if the count statement yields no row it is 0.
    if (m_rowCount < 0 && m_db.dialect() == db::Dialect::Postgres)
        m_rowCount = int(m_db.queryNative(select(QStringLiteral("count(*)"))).value(0, 0).asInt());
    if (m_rowCount < 0) {
        sqlite3_stmt *stmt = prepareOrThrow(m_db, select(QStringLiteral("count(*)")));
        m_rowCount = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
        sqlite3_finalize(stmt);
    }
    return m_rowCount;
}

std::unique_ptr<RowCursor> SqlRowSource::open(int firstRow)
{
    QString sql = select(QStringLiteral("*"));
    if (m_orderColumn >= 0)
        sql += QStringLiteral(" order by %1 %2").arg(m_orderColumn + 1).arg(m_ascending ? "asc" : "desc");
    if (m_db.dialect() == db::Dialect::Postgres)
        return std::make_unique<PagedCursor>(m_db, sql, firstRow);
    if (firstRow > 0)
        sql += QStringLiteral(" limit -1 offset %1").arg(firstRow);
    return std::make_unique<SqlCursor>(prepareOrThrow(m_db, sql));
}

} // namespace report
