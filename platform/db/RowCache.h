#pragma once
// The rows of a select read in chunks as they are asked for, so a list over a hundred
// thousand rows opens at once. A chunk is one LIMIT/OFFSET read of the translated
// statement; chunks far from the last one asked for are dropped, so memory stays
// bounded whatever the row count. The row count and column sums come from the
// database (count(*) and total() over the statement as a sub-select).

#include "Database.h"

#include <QHash>
#include <functional>
#include <map>
#include <optional>

namespace db {

class RowCache {
public:
    static constexpr int kChunkRows = 200;
    static constexpr int kMaxChunks = 12;

    // Learns the columns without reading rows; throws DbError when the statement fails.
    RowCache(Database &db, const QString &jetSql, const QVariantList &params = {});

    const QStringList &columns() const { return m_columns; }
    int columnIndex(const QString &name) const;   // case-insensitive; -1 when absent
    bool isYesNoColumn(int column) const { return m_yesNo.value(column); }

    // Rows known without asking the database for a count: all of them once a chunk
    // came back short, else the rows read so far.
    int knownRowCount() const { return m_total >= 0 ? m_total : m_highestRead; }
    bool isCountKnown() const { return m_total >= 0; }
    // Runs count(*) and the sums of the given columns in one statement (once per
    // order; sums do not depend on it). Throws DbError.
    void readTotals(const QStringList &sumColumns = {});
    // The same count and sums as one native statement with its parameters, for running
    // on another connection (ReadWorker); takeTotals stores its one-row result.
    std::pair<QString, QVariantList> totalsStatement(const QStringList &sumColumns) const;
    // A Jet statement giving the same one row (count, then the sums of `sumColumns` in that
    // order) from data kept for it, such as a daily summary; used whenever the totals of
    // exactly those columns are asked for.
    void setTotalsStatement(const QString &jetSql, const QVariantList &params, const QStringList &sumColumns);
    void takeTotals(const Result &totals, const QStringList &sumColumns);
    // A list whose rows all came with its first chunk: the sums from those rows, without
    // asking the database. False (nothing changed) when the list is longer.
    bool sumHeldRows(const QStringList &sumColumns);
    int rowCount();                                // reads the totals when not known
    double sum(const QString &column) const;       // 0 until readTotals named it

    Field value(int row, int column);
    // The chunk holding a row (read when missing) and the row's index inside it, for
    // callers that look at several columns of one row.
    std::pair<const Result *, int> rowOf(int row);

    // Sorts by a column in the database: the statement runs again as
    // "select * from (statement) order by column"; column -1 gives the statement's order.
    void setOrder(int column, bool ascending);
    // A column whose values tell the rows apart (a table's ID). Sorting by another column
    // then reads, in one pass, only the keys in the sorted order (the sort evaluates just
    // that column, never the whole row), and each chunk reads its rows by key.
    void setKeyColumn(const QString &name);
    // Sorting by the shown column `shown` orders by the column `by` instead: a stored
    // value in the same order as a computed one, so the sort need not compute it per row.
    void setSortColumn(const QString &shown, const QString &by);
    // A sorted keyed list whose key pass has not run: its first chunk is read directly
    // (LIMIT, through the sort's index where there is one), the others wait for the keys.
    bool keysPending() const { return keyed() && !m_keysRead; }
    // The key pass of the present order as one native statement, for running on another
    // connection (ReadWorker), and the order it belongs to; takeKeys stores its keys unless
    // the order changed meanwhile.
    std::pair<QString, QVariantList> keysStatement() const;
    int orderGeneration() const { return m_orderGeneration; }
    void takeKeys(QVector<QVariant> keys, int generation);
    int orderColumn() const { return m_orderColumn; }
    bool ascending() const { return m_ascending; }

    // A chunk's read as one native statement, for running on another connection
    // (ReadWorker); takeChunk stores its rows as if the chunk had been read here.
    std::pair<QString, QVariantList> chunkStatement(int index) const;
    void takeChunk(int index, Result rows);

    // The first row at or after `from` (in the current order) for which `match` holds,
    // stepping the statement without keeping its rows; -1 when none.
    int findRow(int from, const std::function<bool(const QVector<QVariant> &)> &match);

    // Rows brought from the database since opening, and rows held now (for tests and
    // benchmarks that watch what a view really reads).
    qint64 fetchedRows() const { return m_fetched; }
    int cachedRows() const;

private:
    QString orderedSql() const;
    QString orderTerm() const;   // the ORDER BY column of the present order
    bool keyed() const { return m_keyColumn >= 0 && m_orderColumn >= 0 && m_orderColumn < m_columns.size(); }
    void readKeys();
    Result chunkByKeys(int index);
    const Result &chunk(int index);
    void evictFarFrom(int index);

    Database &m_db;
    QString m_sql;          // translated statement
    QVariantList m_params;
    QStringList m_columns;
    QVector<bool> m_yesNo;
    int m_orderColumn = -1;
    int m_keyColumn = -1;
    QHash<int, int> m_sortColumns;   // shown column -> the column its sort reads
    QVector<QVariant> m_keys;   // in the sorted order, while keyed()
    bool m_keysRead = false;
    bool m_ascending = true;
    int m_orderGeneration = 0;
    std::map<int, Result> m_chunks;   // by chunk index; references stay valid until evicted
    int m_total = -1;
    int m_highestRead = 0;   // one past the last row seen in any chunk
    QHash<QString, double> m_sums;
    struct Totals {
        QString sql;   // native
        QVariantList params;
        QStringList sumColumns;
    };
    std::optional<Totals> m_totalsStatement;
    qint64 m_fetched = 0;
};

} // namespace db
