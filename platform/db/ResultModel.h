#pragma once
// A read-only table model for QTableView over a query result held in memory, or a row
// cache that reads a large select in chunks as the view asks.

#include "Database.h"
#include "RowCache.h"

#include <QAbstractTableModel>
#include <QHash>
#include <limits>
#include <memory>

namespace db {

// How grids show a value: through a format() pattern (see jet::formatValue), except
// Yes/No values and values without a pattern, which show as stored ("True"/"False").
QString formatField(const Field &field, const QString &pattern);

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject *parent = nullptr);
    explicit ResultModel(Result result, QObject *parent = nullptr);

    void setResult(Result result);
    void setRowCache(std::shared_ptr<RowCache> cache);
    const Result &result() const { return m_result; }
    RowCache *rowCache() const { return m_cache.get(); }
    // The cache has counted its rows (RowCache::readTotals): the view gets all of them, or
    // at most `step` more (a view takes a million new rows in about 70 ms; given in steps
    // between turns of the event loop, the window keeps answering). True once it has all.
    bool rowCountKnown(int step = std::numeric_limits<int>::max());

    // The columns shown, by name and in order; empty shows every column of the source.
    void setColumns(const QStringList &names);
    void setCaption(const QString &column, const QString &caption);
    // A format() pattern for display, e.g. "0.00" for money or "yyyy-MM-dd" for dates.
    void setDisplayFormat(const QString &column, const QString &pattern);
    void setAlignment(const QString &column, Qt::Alignment alignment);

    QString columnName(int column) const;
    int columnOf(const QString &name) const;   // shown column of a source column; -1 when not shown
    Field field(int row, int column) const;
    // A source column by name, shown or not; Null when there is no such row or column.
    Field value(int row, const QString &column) const;
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Until the cache knows its row count, the view grows a chunk at a time.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
private:
    QStringList sourceColumns() const;
    void remap();
    int sourceColumn(int column) const;
    QString key(const QString &column) const { return column.toLower(); }

    Result m_result;
    std::shared_ptr<RowCache> m_cache;
    int m_cacheRows = 0;   // rows of the cache the view has been told about
    QStringList m_shown;
    QVector<int> m_map;   // shown column -> source column (-1 when absent)
    QHash<QString, QString> m_captions, m_formats;
    QHash<QString, Qt::Alignment> m_alignments;
};

} // namespace db
