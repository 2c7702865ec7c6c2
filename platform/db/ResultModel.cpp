/*
 * Table model over either a fully loaded Result or a RowCache read in chunks, optionally showing
 * only a list of columns matched to the source columns by name, ignoring case. remap rebuilds
 * m_map from m_shown whenever the source or the list changes, and field and data read through
 * m_map, so a shown name with no source column gives empty cells. With a cache, rowCount reports
 * m_cacheRows, which fetchMore and rowCountKnown grow as the cache learns of more rows. Captions,
 * display formats and alignments are keyed by key(column) and looked up by the shown column's
 * name.
 */
#include "ResultModel.h"
#include "JetSql.h"

namespace db {

QString formatField(const Field &field, const QString &pattern)
{
    // Yes/No fields and columns without a pattern keep the field's own text; other fields format
    // their raw value.
    if (pattern.isEmpty() || field.isYesNo())
        return field.asString();
    return jet::formatValue(field.raw(), pattern);
}

ResultModel::ResultModel(QObject *parent) : QAbstractTableModel(parent) {}

ResultModel::ResultModel(Result result, QObject *parent) : QAbstractTableModel(parent)
{
    setResult(std::move(result));
}

void ResultModel::setResult(Result result)
{
    beginResetModel();
    // Dropping the cache makes rowCount and field read m_result.
    m_cache.reset();
    m_result = std::move(result);
    remap();
    endResetModel();
}

void ResultModel::setRowCache(std::shared_ptr<RowCache> cache)
{
    beginResetModel();
    m_result = Result();
    m_cache = std::move(cache);
    if (m_cache)
        m_cache->value(0, 0);   // the first chunk, so that the view opens on rows
    m_cacheRows = m_cache ? m_cache->knownRowCount() : 0;
    remap();
    endResetModel();
}

bool ResultModel::rowCountKnown(int step)
{
    if (!m_cache)
        return true;
    const int n = m_cache->knownRowCount();
    if (n > m_cacheRows) {
        // Rows are added at most step at a time. For example, with 100 shown, 1000 known and a
        // step of 200, rows 100 to 299 are inserted and false is returned, so the caller calls
        // again. A shrink is applied all at once.
        const int to = n - m_cacheRows > step ? m_cacheRows + step : n;
        beginInsertRows({}, m_cacheRows, to - 1);
        m_cacheRows = to;
        endInsertRows();
    } else if (n < m_cacheRows) {
        beginRemoveRows({}, n, m_cacheRows - 1);
        m_cacheRows = n;
        endRemoveRows();
    }
    return m_cacheRows == n;
}

bool ResultModel::canFetchMore(const QModelIndex &parent) const
{
    // Only for the top level, and only while the cache has not learned the full count.
    return !parent.isValid() && m_cache && !m_cache->isCountKnown();
}

void ResultModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Reading the first row past those shown makes the cache load the chunk that holds it.
    m_cache->value(m_cacheRows, 0);   // reads the next chunk
    rowCountKnown();
}

QStringList ResultModel::sourceColumns() const
{
    if (m_cache)
        return m_cache->columns();
    return m_result.columns();
}

void ResultModel::setColumns(const QStringList &names)
{
    beginResetModel();
    m_shown = names;
    remap();
    endResetModel();
}

void ResultModel::remap()
{
    const QStringList source = sourceColumns();
    m_map.clear();
    // An empty list shows every source column in order.
    if (m_shown.isEmpty()) {
        for (int i = 0; i < source.size(); ++i)
            m_map << i;
        return;
    }
    for (const QString &n : std::as_const(m_shown)) {
        int found = -1;
        // The first case-insensitive match wins. When there is none, -1 keeps the column shown but
        // empty.
        for (int i = 0; i < source.size() && found < 0; ++i)
            if (source[i].compare(n, Qt::CaseInsensitive) == 0)
                found = i;
        m_map << found;
    }
}

void ResultModel::setCaption(const QString &column, const QString &caption)
{
    m_captions.insert(key(column), caption);
    const int c = columnOf(column);
    // The caption is stored even when the column is not shown now, and applies once setColumns
    // shows it.
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

void ResultModel::setDisplayFormat(const QString &column, const QString &pattern)
{
    m_formats.insert(key(column), pattern);
    const int c = columnOf(column);
    if (c >= 0 && rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::DisplayRole});
}

void ResultModel::setAlignment(const QString &column, Qt::Alignment alignment)
{
    // No signal is emitted; the alignment applies the next time the view asks.
    m_alignments.insert(key(column), alignment);
}

int ResultModel::sourceColumn(int column) const
{
    return column >= 0 && column < m_map.size() ? m_map[column] : -1;
}

QString ResultModel::columnName(int column) const
{
    // With a list, the name is returned as written there, even when no source column matches.
    if (!m_shown.isEmpty())
        return m_shown.value(column);
    return sourceColumns().value(sourceColumn(column));
}

int ResultModel::columnOf(const QString &name) const
{
    for (int c = 0; c < m_map.size(); ++c)
        if (columnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

Field ResultModel::field(int row, int column) const
{
    const int s = sourceColumn(column);
    if (s < 0 || row < 0 || row >= rowCount())
        return {};
    if (m_cache)
        return m_cache->value(row, s);
    return m_result.value(row, s);
}

Field ResultModel::value(int row, const QString &column) const
{
    // Looks up the source column by name, not through m_map, so it also reads columns that are not
    // shown.
    const int s = m_cache ? m_cache->columnIndex(column) : m_result.columnIndex(column);
    if (s < 0 || row < 0 || row >= rowCount())
        return {};
    if (m_cache)
        return m_cache->value(row, s);
    return m_result.value(row, s);
}

QString ResultModel::displayText(int row, int column) const
{
    return formatField(field(row, column), m_formats.value(key(columnName(column))));
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_cache)
        return m_cacheRows;
    return m_result.rowCount();
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_map.size());
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return field(index.row(), index.column()).raw();
    case Qt::TextAlignmentRole: {
        auto it = m_alignments.constFind(key(columnName(index.column())));
        if (it != m_alignments.constEnd())
            return QVariant::fromValue(*it);
        const QVariant &v = field(index.row(), index.column()).raw();
        // Without a column alignment, integers and doubles align right cell by cell, and
        // everything else aligns left.
        const bool number = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
        return QVariant::fromValue((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const QString name = columnName(section);
    // Falls back to the column name when no caption is set.
    return m_captions.value(key(name), name);
}

} // namespace db
