/*
 * Reads a translated select lazily, kChunkRows rows at a time, keeping at most kMaxChunks chunks
 * in a map and dropping those farthest from the chunk last asked for. A chunk is normally a
 * LIMIT/OFFSET read of the statement wrapped as a sub-select, ordered by setOrder's column with
 * tie-breaking columns so separate reads agree. When a key column is set and a sort is active, one
 * pass reads every key in sorted order, and later chunks fetch their rows with an IN list of those
 * keys. The count and sums come from one count(*)/sum statement, or from chunk 0 when it holds
 * every row. Each read has a statement/take pair so it can run elsewhere, and m_orderGeneration
 * lets takeKeys drop keys belonging to an order that has since changed.
 */
#include "RowCache.h"

#include <QRegularExpression>

#include <cstdlib>

namespace db {

namespace {

// A column of the statement's result, by name. The server folds the names it does not
// find quoted to lower case, and the translator writes its output names so.
QString quotedName(const QString &name, Dialect dialect)
{
    // Postgres names are lowered to match the server's folding, and inner double quotes are
    // doubled, e.g. Amount becomes "amount" and a"b becomes "a""b".
    QString n = dialect == Dialect::Postgres ? name.toLower() : name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The statement without its closing ORDER BY, which a count or a sum does not need (a sort
// of every row, and the engine then reads whole rows instead of the summed columns); as
// it is when a LIMIT follows the order, or no ORDER BY closes it.
QString withoutClosingOrder(const QString &sql)
{
    // depth counts open parentheses, so an ORDER BY inside a sub-select or a function call is
    // ignored, and order keeps the last top-level one found.
    int depth = 0;
    int order = -1;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A quoted string or name is skipped whole, up to its next matching quote, and an unclosed
        // quote returns the statement unchanged.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = sql.indexOf(c, i + 1);   // a doubled quote reads as two quoted parts
            if (close < 0)
                return sql;
            i = close;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (i == 0 || !sql[i - 1].isLetterOrNumber()) && c.isLetter()) {
            // Any top-level LIMIT keeps the whole statement, since removing an order ahead of it
            // would change which rows the limit picks.
            if (sql.mid(i, 5).compare(QLatin1String("LIMIT"), Qt::CaseInsensitive) == 0
                && (i + 5 == sql.size() || !sql[i + 5].isLetterOrNumber()))
                return sql;
            // \G anchors the match at i, so only an ORDER BY that starts at this very word counts.
            static const QRegularExpression orderBy(QStringLiteral("\\GORDER\\s+BY\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
            if (orderBy.match(sql, i).hasMatch())
                order = i;
        }
    }
    // E.g. "SELECT a FROM t ORDER BY a" becomes "SELECT a FROM t " (the trailing space is kept).
    return order < 0 ? sql : sql.left(order);
}

} // namespace

RowCache::RowCache(Database &db, const QString &jetSql, const QVariantList &params)
    : m_db(db), m_sql(db.translate(jetSql)), m_params(params)
{
    // A trailing ";" would end the sub-select early.
    while (m_sql.endsWith(QLatin1Char(';')) || m_sql.endsWith(QLatin1Char(' ')))
        m_sql.chop(1);
    // A LIMIT 0 read gives the column names and Yes/No flags without reading any rows.
    const Result none = m_db.queryNative(orderedSql() + QStringLiteral(" LIMIT 0"), m_params);
    m_columns = none.m_columns;
    m_yesNo = none.m_yesNo;
}

int RowCache::columnIndex(const QString &name) const
{
    // With duplicate names, the first column wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString RowCache::orderedSql() const
{
    QString sql = QStringLiteral("SELECT * FROM (%1) AS listed").arg(m_sql);
    // Without a valid order column, the statement is only wrapped and keeps its own order.
    if (m_orderColumn < 0 || m_orderColumn >= m_columns.size())
        return sql;
    // The other columns (or the key alone) break ties, so that chunks read apart agree on one order.
    sql += QStringLiteral(" ORDER BY %1").arg(orderTerm());
    // Ties are broken by 1-based positions, always ascending: by the key alone unless the key is
    // the order column, else by every other column, e.g. order column 1 of a,b,c gives ORDER BY
    // "b" ASC,1,3.
    if (m_keyColumn >= 0) {
        if (m_keyColumn != m_orderColumn)
            sql += QStringLiteral(",%1").arg(m_keyColumn + 1);
        return sql;
    }
    for (int c = 0; c < m_columns.size(); ++c)
        if (c != m_orderColumn)
            sql += QStringLiteral(",%1").arg(c + 1);
    return sql;
}

QString RowCache::orderTerm() const
{
    // Uses the substitute column from setSortColumn when one is mapped. Callers must have
    // range-checked m_orderColumn, since m_columns is indexed directly.
    const int by = m_sortColumns.value(m_orderColumn, m_orderColumn);
    return quotedName(m_columns[by], m_db.dialect()) + (m_ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

void RowCache::setSortColumn(const QString &shown, const QString &by)
{
    // An unknown name on either side is ignored, and a repeated shown name replaces its earlier
    // target.
    const int from = columnIndex(shown), to = columnIndex(by);
    if (from >= 0 && to >= 0)
        m_sortColumns.insert(from, to);
}

void RowCache::setKeyColumn(const QString &name)
{
    m_keyColumn = columnIndex(name);
    // The new generation makes takeKeys drop any key list still arriving for the old setting. An
    // unknown name sets -1, which turns keyed reading off.
    ++m_orderGeneration;
    m_keysRead = false;
    m_keys.clear();
}

std::pair<QString, QVariantList> RowCache::keysStatement() const
{
    const QString key = quotedName(m_columns[m_keyColumn], m_db.dialect());
    // Ordered by the same term as orderedSql, with the key as tie-break, so a key's index in
    // m_keys is its row in the sorted list. Requires keyed().
    QString sql = QStringLiteral("SELECT %1 FROM (%2) AS listed ORDER BY %3").arg(key, m_sql, orderTerm());
    if (m_keyColumn != m_orderColumn)
        sql += QStringLiteral(",%1").arg(key);
    return {sql, m_params};
}

void RowCache::readKeys()
{
    const auto [sql, params] = keysStatement();
    QVector<QVariant> keys;
    // Only the first column of each row is kept, and returning true keeps the read going.
    m_db.queryNative(sql, params, [&keys](const QVector<QVariant> &v) {
        keys.append(v[0]);
        return true;
    });
    takeKeys(std::move(keys), m_orderGeneration);
}

void RowCache::takeKeys(QVector<QVariant> keys, int generation)
{
    // Keys from an older order, keys for a cache that is no longer keyed, and a second delivery
    // are all dropped.
    if (generation != m_orderGeneration || !keyed() || m_keysRead)
        return;
    m_keys = std::move(keys);
    m_keysRead = true;
    // The key count is the exact total and also the highest row read, so knownRowCount reports
    // every row at once.
    m_total = int(m_keys.size());
    m_highestRead = m_total;
}

Result RowCache::chunkByKeys(int index)
{
    if (!m_keysRead)
        readKeys();
    // Chunk 2 covers keys 400..599; with 450 keys, to is 450, and any index past the end gives an
    // empty list.
    const int from = index * kChunkRows;
    const int to = std::min<int>(from + kChunkRows, int(m_keys.size()));
    QString list;
    QHash<QString, int> position;   // key as text -> place in the chunk
    for (int i = from; i < to; ++i) {
        const QVariant &k = m_keys[i];
        if (!list.isEmpty())
            list += QLatin1Char(',');
        // Integer keys go in bare, and other keys go in as quoted text with single quotes doubled.
        if (k.typeId() == QMetaType::LongLong || k.typeId() == QMetaType::Int)
            list += QString::number(k.toLongLong());
        else
            list += QLatin1Char('\'') + k.toString().replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        // Rows are matched back to their places by the key's text form.
        position.insert(k.toString(), i - from);
    }
    Result rows;
    // No keys in range: an empty result that still carries the columns.
    if (list.isEmpty()) {
        rows = m_db.queryNative(orderedSql() + QStringLiteral(" LIMIT 0"), m_params);
        return rows;
    }
    const Result found = m_db.queryNative(QStringLiteral("SELECT * FROM (%1) AS listed WHERE %2 IN (%3)")
                                              .arg(m_sql, quotedName(m_columns[m_keyColumn], m_db.dialect()), list),
                                          m_params);
    rows.m_columns = found.m_columns;
    rows.m_yesNo = found.m_yesNo;
    // In the keys' order; a row deleted since the keys were read is left out.
    QVector<QVector<QVariant>> placed(to - from);
    QVector<bool> present(to - from, false);
    for (const QVector<QVariant> &row : found.m_rows) {
        const auto at = position.constFind(row[m_keyColumn].toString());
        // For a key repeated in the result, only its first row is kept.
        if (at != position.constEnd() && !present[*at]) {
            placed[*at] = row;
            present[*at] = true;
        }
    }
    for (int i = 0; i < placed.size(); ++i)
        if (present[i])
            rows.m_rows.append(std::move(placed[i]));
    return rows;
}

const Result &RowCache::chunk(int index)
{
    auto it = m_chunks.find(index);
    // The returned reference stays valid until evictFarFrom drops this chunk.
    if (it != m_chunks.end())
        return it->second;
    // The first chunk of a fresh order needs no key pass: the window shows it at once.
    if (keyed() && (m_keysRead || index > 0)) {
        // Keyed reads bypass takeChunk; their total and highest row come from takeKeys instead.
        Result rows = chunkByKeys(index);
        m_fetched += rows.rowCount();
        // Evicting before the insert ensures the new chunk is never the one dropped.
        evictFarFrom(index);
        return m_chunks.emplace(index, std::move(rows)).first->second;
    }
    const auto [sql, params] = chunkStatement(index);
    takeChunk(index, m_db.queryNative(sql, params));
    return m_chunks.at(index);
}

std::pair<QString, QVariantList> RowCache::chunkStatement(int index) const
{
    // E.g. chunk 3 reads LIMIT 200 OFFSET 600; the offset is computed in 64 bits.
    return {orderedSql() + QStringLiteral(" LIMIT %1 OFFSET %2").arg(kChunkRows).arg(qint64(index) * kChunkRows), m_params};
}

void RowCache::takeChunk(int index, Result rows)
{
    m_fetched += rows.rowCount();
    const int end = index * kChunkRows + rows.rowCount();
    // A chunk shorter than kChunkRows ends the list, e.g. chunk 2 with 50 rows gives a total of
    // 450. An empty chunk after chunk 0 sets no total, while an empty chunk 0 sets 0.
    if (rows.rowCount() < kChunkRows && (rows.rowCount() > 0 || index == 0))
        m_total = end;   // a short chunk is the last one
    m_highestRead = std::max(m_highestRead, end);
    evictFarFrom(index);
    m_chunks.insert_or_assign(index, std::move(rows));
}

void RowCache::evictFarFrom(int index)
{
    // Chunks are dropped while the map is at the limit, so after the caller's insert it holds at
    // most kMaxChunks. Among equally far chunks, the lowest index goes, since only a strictly
    // farther one replaces farthest.
    while (int(m_chunks.size()) >= kMaxChunks) {
        auto farthest = m_chunks.begin();
        for (auto it = m_chunks.begin(); it != m_chunks.end(); ++it)
            if (std::abs(it->first - index) > std::abs(farthest->first - index))
                farthest = it;
        m_chunks.erase(farthest);
    }
}

int RowCache::cachedRows() const
{
    // Counts the rows held now, not every row ever read.
    int n = 0;
    for (const auto &[index, rows] : m_chunks)
        n += rows.rowCount();
    return n;
}

void RowCache::setTotalsStatement(const QString &jetSql, const QVariantList &params, const QStringList &sumColumns)
{
    m_totalsStatement = Totals{m_db.translate(jetSql), params, sumColumns};
}

std::pair<QString, QVariantList> RowCache::totalsStatement(const QStringList &sumColumns) const
{
    // The stored statement is used only when its column list matches, in the same order, ignoring
    // case.
    if (m_totalsStatement && m_totalsStatement->sumColumns.join(QLatin1Char(',')).compare(
                                 sumColumns.join(QLatin1Char(',')), Qt::CaseInsensitive) == 0)
        return {m_totalsStatement->sql, m_totalsStatement->params};
    QString select = QStringLiteral("count(*)");
    for (const QString &c : sumColumns)
        select += (m_db.dialect() == Dialect::Postgres ? QStringLiteral(",coalesce(sum(%1),0)") : QStringLiteral(",total(%1)"))
                      .arg(quotedName(c, m_db.dialect()));
    return {QStringLiteral("SELECT %1 FROM (%2) AS listed").arg(select, withoutClosingOrder(m_sql)), m_params};
}

void RowCache::readTotals(const QStringList &sumColumns)
{
    const auto [sql, params] = totalsStatement(sumColumns);
    takeTotals(m_db.queryNative(sql, params), sumColumns);
}

void RowCache::takeTotals(const Result &r, const QStringList &sumColumns)
{
    // Column 0 is the count and column i+1 the sum of sumColumns[i]; names are lowered to match
    // sum().
    m_total = int(r.value(0, 0).asInt());
    m_sums.clear();
    for (int i = 0; i < sumColumns.size(); ++i)
        m_sums.insert(sumColumns[i].toLower(), r.value(0, i + 1).asFloat());
}

bool RowCache::sumHeldRows(const QStringList &sumColumns)
{
    // Only a known total of at most one chunk qualifies. With columns to sum, chunk 0 must still
    // be held and must hold exactly m_total rows.
    if (m_total < 0 || m_total > kChunkRows)
        return false;
    if (sumColumns.isEmpty())
        return true;
    const auto it = m_chunks.find(0);
    if (m_total > 0 && (it == m_chunks.end() || it->second.rowCount() != m_total))
        return false;
    m_sums.clear();
    for (const QString &c : sumColumns) {
        const int column = columnIndex(c);
        double sum = 0;
        // A total of 0 or an unknown column gives a sum of 0.
        if (m_total > 0 && column >= 0)
            for (int r = 0; r < it->second.rowCount(); ++r)
                sum += it->second.value(r, column).asFloat();
        m_sums.insert(c.toLower(), sum);
    }
    return true;
}

int RowCache::rowCount()
{
    // With no columns, readTotals also clears any sums stored earlier.
    if (m_total < 0)
        readTotals();
    return m_total;
}

double RowCache::sum(const QString &column) const
{
    return m_sums.value(column.toLower());
}

std::pair<const Result *, int> RowCache::rowOf(int row)
{
    // A row past a known total returns null without any read. E.g. row 450 lies in chunk 2 at
    // place 50.
    if (row < 0 || (m_total >= 0 && row >= m_total))
        return {nullptr, -1};
    const Result &rows = chunk(row / kChunkRows);
    const int at = row % kChunkRows;
    // The end was not known yet and the chunk came back short of this row.
    if (at >= rows.rowCount())
        return {nullptr, -1};
    return {&rows, at};
}

Field RowCache::value(int row, int column)
{
    const auto [rows, at] = rowOf(row);
    return rows ? rows->value(at, column) : Field();
}

void RowCache::setOrder(int column, bool ascending)
{
    m_orderColumn = column;
    m_ascending = ascending;
    // The new generation makes takeKeys drop keys of the old order. A known total stays, because
    // sorting does not change the count.
    ++m_orderGeneration;
    m_chunks.clear();
    m_keys.clear();
    m_keysRead = false;
    if (m_total < 0)
        m_highestRead = 0;
}

int RowCache::findRow(int from, const std::function<bool(const QVector<QVariant> &)> &match)
{
    if (from < 0)
        from = 0;
    int row = from;
    int found = -1;
    // SQLite needs a LIMIT before OFFSET, with -1 meaning no limit; Postgres takes OFFSET alone.
    const QString rest = m_db.dialect() == Dialect::Postgres ? QStringLiteral(" OFFSET %1") : QStringLiteral(" LIMIT -1 OFFSET %1");
    // Returning false at the first match ends the read. row starts at from, so the result is an
    // absolute index, e.g. from 100 with a match on the third row gives 102.
    m_db.queryNative(orderedSql() + rest.arg(from), m_params, [&](const QVector<QVariant> &values) {
        if (match(values)) {
            found = row;
            return false;
        }
        ++row;
        return true;
    });
    return found;
}

} // namespace db
