#pragma once
// The program's data grid: a read-only table over a query with titled columns, display
// formats, footers (count or sum), title-click sorting, owner-coloured rows and a find
// dialog (Ctrl+F).
//
// Lists that can grow are opened with OpenQuery: rows are read in chunks as the view
// scrolls (db::RowCache), the count and the footer sums come from the database and
// a title click sorts in the database. SetResult shows a small result held in memory.

#include "platform/db/Database.h"

#include <QColor>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QTableView;
class GridRows;
class GridFooter;

namespace db {
class ResultModel;
class RowCache;
class ReadJob;
}

struct GridColumn {
    enum Footer { NoFooter, Count, Sum };
    QString field;          // column of the result
    QString title;          // caption in the title row
    int width = 90;         // pixels
    QString format = {};    // "0.00", "0", "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or empty (as stored)
    Footer footer = NoFooter;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

class DBGridEh : public QWidget {
    Q_OBJECT
public:
    enum class Match { AnyPart, WholeField, FieldStart };

    explicit DBGridEh(QWidget *parent = nullptr);
    ~DBGridEh() override;

    // Columns to show; without them every result column is shown under its own name.
    void SetColumns(const QList<GridColumn> &columns);
    // The column (by field) that takes the width the other columns leave, such as a
    // goods name; never narrower than its given width.
    void SetStretchColumn(const QString &field);
    // A shown column whose display format depends on another field of its row (money or
    // uses in one column, by card kind). One such column per grid; set after SetColumns.
    void SetRowFormat(const QString &field, const QString &byField, std::function<QString(const db::Field &)> formatOf);
    // Changes the display format of a shown column (rows and footer).
    void SetColumnFormat(const QString &field, const QString &format);
    // Opens a Jet select lazily (see above) and stands on its first row. A failing
    // statement leaves the grid empty and returns false.
    bool OpenQuery(const QString &jetSql, const QVariantList &params = {});
    // Lists opened later read their first rows on the worker connection too (a search as it
    // is typed, a report whose first screenful needs a long scan): the rows shown stay and
    // the window answers until the new ones come. Whoever asks for a row or the count
    // meanwhile gets it read at once.
    void SetFirstRowsOffThread(bool offThread) { m_firstRowsOffThread = offThread; }
    // True from such an OpenQuery until its first rows are shown.
    bool RowsPending() const { return m_rowsJob != nullptr; }
    // The count and the sums of `sumFields` (the footer's Sum columns, in their order) of the
    // next list opened, from a statement over data kept for them (see
    // db::RowCache::setTotalsStatement) instead of over every row of the list.
    void SetTotalsStatement(const QString &jetSql, const QVariantList &params, const QStringList &sumFields);
    // A field that tells the rows of the lists opened later apart (a table's ID): a title
    // click then sorts only that field and the clicked one (see db::RowCache::setKeyColumn).
    void SetKeyField(const QString &field) { m_keyField = field; }
    // A title click on `field` sorts by `byField`, a stored column in the same order
    // (see db::RowCache::setSortColumn).
    void SetSortField(const QString &field, const QString &byField) { m_sortFields.insert(field, byField); }
    void SetResult(db::Result result);   // keeps the current row index where it can
    const db::Result &Result() const;    // empty while a query is open lazily
    db::RowCache *Cache() const;         // the open query's rows; nullptr for SetResult

    // Rows of the list; a lazily open list is counted now when its count has not arrived.
    int RowCount() const;
    // Whether the list has a row, answered from the rows read (never waits for a count).
    bool HasRows() const;
    // The count and footer sums of a lazily open query are read on the database's worker
    // connection (db::ReadWorker) after the first rows show; true until they arrive and
    // the view has every counted row (a long list gets them over a few turns of the loop).
    bool TotalsPending() const;
    // A sort by a title click (or a list re-read in that order) shows its first rows at
    // once; the rest of the order comes from the worker. True until it arrives.
    bool SortPending() const;
    int CurrentRow() const;              // -1 when empty
    void SetCurrentRow(int row);
    db::Field Value(const QString &field) const;   // of the current row; Null when none
    db::Field Value(int row, const QString &field) const;
    // A field of the row a view index shows, as shown (for painting: never reads rows that
    // are on their way).
    db::Field ShownValue(const QModelIndex &index, const QString &field) const;
    // Moves to the first row whose field satisfies `match`; false (and no move) when none.
    bool Locate(const QString &field, const std::function<bool(const db::Field &)> &match);

    // Background colour of a row (invalid colour = default). The function receives the
    // rows that hold the row and its index among them.
    void SetRowColour(std::function<QColor(const db::Result &, int row)> fn);
    // Footer text of a column, as shown ("共 N 条" / the sum in the column's format);
    // counted now when the worker's count has not arrived.
    QString FooterText(int column) const;
    // The footer text of a column as last painted: whole, or cut with an ellipsis when
    // the operator narrowed the column below it (then FooterToolTip gives the whole text;
    // empty while it fits).
    QString PaintedFooterText(int column) const;
    QString FooterToolTip(int column) const;
    // Footer text under the column of `field` (by default the first visible column) when
    // it has no footer of its own.
    void SetFooterCaption(const QString &caption, const QString &field = {});
    // Footers of a list loaded in chunks: the row count and the column sums (by field)
    // of the whole query, as the database counted them. ClearTotals returns to footers
    // computed from the rows held.
    void SetTotals(qint64 rowCount, const QHash<QString, double> &sums);
    void ClearTotals();

    // The first row at or after `from` whose shown text contains / equals / begins with
    // `text` (letter case ignored), in one shown column or in any (column -1); -1 when none.
    int FindRow(const QString &text, int column, Match match, int from) const;
    // The find dialog of the grid ("查找").
    void ShowFindDialog();

    QTableView *View() const { return m_view; }
    // Wide enough for every shown column, so that layouts do not cut the last ones off.
    QSize sizeHint() const override;

signals:
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);
    // The count and the footer sums of the open query have arrived.
    void totalsReady();
    // The first rows of a list opened with its first rows off the window's thread are shown.
    void rowsReady();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowColumns(const QList<GridColumn> &columns);
    int SourceRow(int row) const;
    void Opened(int keep);
    void ReadTotals() const;
    void StartTotals();
    void GiveCountedRows();
    void StartKeys();
    void StartFirstRows(int keep);
    void ShowFirstRows(int keep);
    void EnsureRows() const;   // the pending first rows, read now
    void DropJob(std::shared_ptr<db::ReadJob> &job) const;
    QStringList SumColumns() const;
    void UpdateFooter();
    void FitFooter();
    void FitStretchColumn();
    QString FooterTextNow(int column) const;   // empty while the count is on its way

    QTableView *m_view = nullptr;
    db::ResultModel *m_model = nullptr;
    GridRows *m_rows = nullptr;              // the rows as shown: sorted, coloured
    std::shared_ptr<db::RowCache> m_cache;   // the lazily open query
    mutable bool m_totalsRead = true;
    mutable std::shared_ptr<db::ReadJob> m_totalsJob;   // the count running on the worker
    std::shared_ptr<db::ReadJob> m_keysJob;             // a sort's key pass running there
    mutable std::shared_ptr<db::ReadJob> m_rowsJob;     // the first rows read there
    int m_keepRow = 0;                                  // the row to stand on when they come
    bool m_firstRowsOffThread = false;
    bool m_opening = false;
    QString m_keyField;
    QHash<QString, QString> m_sortFields;
    struct TotalsStatement {
        QString sql;
        QVariantList params;
        QStringList sumFields;
    };
    std::optional<TotalsStatement> m_nextTotals;   // for the next OpenQuery only
    QList<GridColumn> m_setColumns;          // as given to SetColumns
    QList<GridColumn> m_columns;             // as shown
    GridFooter *m_footer = nullptr;
    QString m_footerCaption;
    QString m_footerCaptionField;
    QString m_stretchField;
    bool m_fitting = false;
    std::optional<std::pair<qint64, QHash<QString, double>>> m_totals;
};

// Formats a value for display the way the grids do (db::formatField).
QString FormatFieldText(const db::Field &field, const QString &format);
