/*
 * Gives every row source a case-insensitive column lookup, and gives the in-memory source a cursor
 * that copies its rows out one at a time from a start index.
 */
#include "RowSource.h"

namespace report {

int RowSource::columnIndex(const QString &name) const
{
    const QStringList cols = columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {
class MemoryCursor : public RowCursor {
public:
    // A negative start is clamped to 0; a start past the end yields no rows.
    MemoryCursor(const QVector<QVector<QVariant>> &rows, int first) : m_rows(rows), m_pos(qMax(0, first)) {}
    bool next(QVector<QVariant> &row) override
    {
        if (m_pos >= m_rows.size())
            return false;
        row = m_rows[m_pos++];
        return true;
    }

private:
    // Only a reference: a cursor must not outlive its MemoryRowSource.
    const QVector<QVector<QVariant>> &m_rows;
    int m_pos;
};
} // namespace

std::unique_ptr<RowCursor> MemoryRowSource::open(int firstRow)
{
    return std::make_unique<MemoryCursor>(m_rows, firstRow);
}

} // namespace report
