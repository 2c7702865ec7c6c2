#pragma once
// What a report prints: named columns and rows fetched in order, from any row on,
// so that a page or an export reads only what it needs.

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace report {

class RowCursor {
public:
    virtual ~RowCursor() = default;
    // The next row; false after the last.
    virtual bool next(QVector<QVariant> &row) = 0;
};

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QStringList columns() const = 0;
    virtual int rowCount() = 0;
    // Rows from `firstRow` (0-based) on.
    virtual std::unique_ptr<RowCursor> open(int firstRow) = 0;
    int columnIndex(const QString &name) const;   // case-insensitive; -1 when absent
};

// Rows held in memory (small reports, tests).
class MemoryRowSource : public RowSource {
public:
    MemoryRowSource(QStringList columns, QVector<QVector<QVariant>> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}
    QStringList columns() const override { return m_columns; }
    int rowCount() override { return int(m_rows.size()); }
    std::unique_ptr<RowCursor> open(int firstRow) override;

private:
    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
};

} // namespace report
