#include "DBGridEh.h"

#include "DM.h"
#include "Messages.h"
#include "platform/db/ReadWorker.h"
#include "platform/db/ResultModel.h"
#include "platform/db/RowCache.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

QString FormatFieldText(const db::Field &field, const QString &format)
{
    return db::formatField(field, format);
}

// The rows as shown: the statement's order until a title is clicked, then sorted, and
// painted by the owner's colours. A lazily open query is sorted by the database; a
// result in memory on its stored values (not the display texts).
class GridRows : public QSortFilterProxyModel {
public:
    GridRows(db::ResultModel *source, QObject *parent) : QSortFilterProxyModel(parent), m_source(source)
    {
        setSourceModel(source);
    }

    std::function<QColor(const db::Result &, int)> rowColour;
    std::function<void()> sortedInDatabase;   // after a title click re-ordered the open query
    bool holdOrder = false;   // the rows shown are on their way out: a title click only marks the new order
    // Display formats chosen per row: by column, the column whose value decides and how.
    struct RowFormat {
        QString field;
        QString byField;
        std::function<QString(const db::Field &)> formatOf;
    };
    QHash<int, RowFormat> rowFormats;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid() && rowFormats.contains(index.column())) {
            const RowFormat &f = rowFormats[index.column()];
            const int row = mapToSource(index).row();
            const db::Field value = m_source->value(row, f.field);
            return value.isNull() ? QString() : db::formatField(value, f.formatOf(m_source->value(row, f.byField)));
        }
        if (role == Qt::BackgroundRole && rowColour && index.isValid()) {
            const int row = mapToSource(index).row();
            QColor c;
            if (db::RowCache *cache = m_source->rowCache()) {
                const auto [rows, at] = cache->rowOf(row);
                if (rows)
                    c = rowColour(*rows, at);
            } else {
                c = rowColour(m_source->result(), row);
            }
            return c.isValid() ? QVariant(c) : QVariant();
        }
        return QSortFilterProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Vertical)
            return {};   // the narrow row indicator column carries no numbers
        return QSortFilterProxyModel::headerData(section, o, role);
    }

    // Rows read lazily are never sorted here: that would read every one of them.
    void StopSortingInMemory()
    {
        if (sortColumn() >= 0)
            QSortFilterProxyModel::sort(-1);
    }

    void sort(int column, Qt::SortOrder order) override
    {
        if (holdOrder)
            return;
        db::RowCache *cache = m_source->rowCache();
        if (!cache) {
            QSortFilterProxyModel::sort(column, order);
            return;
        }
        const int source = column < 0 ? -1 : cache->columnIndex(m_source->columnName(column));
        if (source == cache->orderColumn() && (source < 0 || cache->ascending() == (order == Qt::AscendingOrder)))
            return;
        beginResetModel();
        cache->setOrder(source, order == Qt::AscendingOrder);
        endResetModel();
        if (sortedInDatabase)
            sortedInDatabase();
    }

protected:
    bool lessThan(const QModelIndex &a, const QModelIndex &b) const override
    {
        const QVariant va = m_source->field(a.row(), a.column()).raw();
        const QVariant vb = m_source->field(b.row(), b.column()).raw();
        if (va.isNull() || vb.isNull())
            return va.isNull() && !vb.isNull();
        if (va.typeId() == QMetaType::QString || vb.typeId() == QMetaType::QString)
            return va.toString().localeAwareCompare(vb.toString()) < 0;
        return va.toDouble() < vb.toDouble();
    }

private:
    db::ResultModel *m_source;
};

// The footer line: each text drawn under its own column, following the columns'
// widths, order and the horizontal scroll.
class GridFooter : public QWidget {
public:
    explicit GridFooter(QTableView *view, QWidget *parent) : QWidget(parent), m_view(view)
    {
        setObjectName(QStringLiteral("GridFooter"));
        setFixedHeight(20);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(255, 255, 225));
        setPalette(p);
    }

    struct Cell {
        QString text;
        Qt::Alignment align;
    };
    QList<Cell> cells;
    // What the last paint drew in each cell: the whole text, or the text cut with an
    // ellipsis when the column was narrowed below it by hand.
    mutable QHash<int, QString> painted;

    // The room the text of a cell has.
    QRect TextRect(int column) const { return CellRect(column).adjusted(kPad, 1, -kPad, 0); }
    // The width a column needs for its footer text.
    int NeededWidth(int column) const
    {
        return column < cells.size() && !cells[column].text.isEmpty()
                   ? fontMetrics().horizontalAdvance(cells[column].text) + 2 * kPad + 2
                   : 0;
    }
    // The text as it fits its cell.
    QString Fitted(int column) const
    {
        const QString &text = cells[column].text;
        const int room = TextRect(column).width();
        return fontMetrics().horizontalAdvance(text) <= room ? text : fontMetrics().elidedText(text, Qt::ElideRight, room);
    }
    int ColumnAt(int x) const
    {
        for (int c = 0; c < cells.size(); ++c)
            if (!m_view->isColumnHidden(c) && CellRect(c).contains(x, 1))
                return c;
        return -1;
    }
    // The whole figure of a cell whose text does not fit; empty when it fits.
    QString ToolTip(int column) const
    {
        if (column < 0 || column >= cells.size() || m_view->isColumnHidden(column))
            return {};
        return Fitted(column) == cells[column].text ? QString() : cells[column].text;
    }
    std::function<void()> fontChanged;

    static constexpr int kPad = 3;

    // Left edge of a column in the footer's coordinates; the section's width.
    QRect CellRect(int column) const
    {
        const QHeaderView *h = m_view->horizontalHeader();
        const int left = m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        return {left + h->sectionViewportPosition(column), 0, h->sectionSize(column), height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect clip(m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x(), 0,
                         m_view->viewport()->width(), height());
        p.setClipRect(clip);
        p.setPen(QColor(160, 160, 160));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::WindowText));
        painted.clear();
        for (int c = 0; c < cells.size(); ++c) {
            if (m_view->isColumnHidden(c) || cells[c].text.isEmpty())
                continue;
            // Never cut a figure silently: it fits whole or shows an ellipsis.
            const QString text = Fitted(c);
            painted[c] = text;
            p.drawText(TextRect(c), int(cells[c].align), text);
        }
    }

    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(e);
            const QString tip = ToolTip(ColumnAt(help->pos().x()));
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        if (e->type() == QEvent::FontChange && fontChanged)
            fontChanged();
        return QWidget::event(e);
    }

private:
    QTableView *m_view;
};

namespace {

bool Matches(const QString &shown, const QString &text, DBGridEh::Match match)
{
    switch (match) {
    case DBGridEh::Match::WholeField:
        return shown.compare(text, Qt::CaseInsensitive) == 0;
    case DBGridEh::Match::FieldStart:
        return shown.startsWith(text, Qt::CaseInsensitive);
    case DBGridEh::Match::AnyPart:
        break;
    }
    return shown.contains(text, Qt::CaseInsensitive);
}

// The grid's find dialog: text, column, how it must match; each "查找下一个" moves to the
// next matching row below the current one.
class FindDialog : public QDialog {
public:
    FindDialog(DBGridEh *grid, const QStringList &titles) : QDialog(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("GridFindDialog"));
        setWindowTitle(QStringLiteral("查找"));
        auto *lay = new QGridLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("查找内容："), this), 0, 0);
        FindText = new QLineEdit(this);
        FindText->setObjectName(QStringLiteral("FindText"));
        lay->addWidget(FindText, 0, 1);
        lay->addWidget(new QLabel(QStringLiteral("查找范围："), this), 1, 0);
        FindColumn = new QComboBox(this);
        FindColumn->setObjectName(QStringLiteral("FindColumn"));
        FindColumn->addItem(QStringLiteral("所有列"), -1);
        for (int c = 0; c < titles.size(); ++c)
            FindColumn->addItem(titles[c], c);
        lay->addWidget(FindColumn, 1, 1);
        lay->addWidget(new QLabel(QStringLiteral("匹配方式："), this), 2, 0);
        FindMatch = new QComboBox(this);
        FindMatch->setObjectName(QStringLiteral("FindMatch"));
        FindMatch->addItem(QStringLiteral("字段任意部分"), int(DBGridEh::Match::AnyPart));
        FindMatch->addItem(QStringLiteral("整个字段"), int(DBGridEh::Match::WholeField));
        FindMatch->addItem(QStringLiteral("字段开头"), int(DBGridEh::Match::FieldStart));
        lay->addWidget(FindMatch, 2, 1);
        auto *next = new QPushButton(QStringLiteral("查找下一个"), this);
        next->setObjectName(QStringLiteral("FindNext"));
        next->setDefault(true);
        auto *cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("FindCancel"));
        lay->addWidget(next, 0, 2);
        lay->addWidget(cancel, 1, 2);
        connect(next, &QPushButton::clicked, this, &FindDialog::FindNext);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    void FindNext()
    {
        const QString text = FindText->text();
        if (text.isEmpty())
            return;
        const int row = m_grid->FindRow(text, FindColumn->currentData().toInt(),
                                        DBGridEh::Match(FindMatch->currentData().toInt()), m_grid->CurrentRow() + 1);
        if (row < 0) {
            Messages::Info(QStringLiteral("没有找到\"%1\"！").arg(text));
            return;
        }
        m_grid->SetCurrentRow(row);
    }

    QLineEdit *FindText;
    QComboBox *FindColumn;
    QComboBox *FindMatch;

private:
    DBGridEh *m_grid;
};

} // namespace

DBGridEh::DBGridEh(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("GridView"));
    m_model = new db::ResultModel(this);
    m_rows = new GridRows(m_model, this);
    m_rows->sortedInDatabase = [this] { StartKeys(); };
    // A title clicked while the first rows are on their way: they are read again in that order.
    connect(m_view->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        if (!m_rowsJob || section < 0 || section >= m_columns.size())
            return;
        m_cache->setOrder(m_cache->columnIndex(m_columns[section].field), order == Qt::AscendingOrder);
        StartFirstRows(m_keepRow);
    });
    m_view->setModel(m_rows);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows keep the statement's order until a title is clicked.
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    // Fixed row heights: the view never measures rows it does not show.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(20);
    m_view->verticalHeader()->setFixedWidth(14);
    m_view->setAlternatingRowColors(false);
    m_view->installEventFilter(this);
    // Tab leaves the grid for the next control; the arrows move between rows.
    m_view->setTabKeyNavigation(false);
    layout->addWidget(m_view, 1);

    m_footer = new GridFooter(m_view, this);
    m_footer->fontChanged = [this] { FitFooter(); };
    m_footer->hide();
    layout->addWidget(m_footer);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { emit currentRowChanged(cur.isValid() ? cur.row() : -1); });
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { emit rowDoubleClicked(i.row()); });
    const auto repaintFooter = [this] { m_footer->update(); };
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, repaintFooter);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { FitStretchColumn(); });
    m_view->viewport()->installEventFilter(this);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
}

DBGridEh::~DBGridEh()
{
    if (frm_DM && Db().isOpen()) {
        DropJob(m_totalsJob);
        DropJob(m_keysJob);
        DropJob(m_rowsJob);
    }
}

void DBGridEh::DropJob(std::shared_ptr<db::ReadJob> &job) const
{
    if (job)
        Db().reader().cancel(job);
    job.reset();
}

bool DBGridEh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        FitStretchColumn();
    if (watched == m_view && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Find)) {
        ShowFindDialog();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QSize DBGridEh::sizeHint() const
{
    int width = m_view->verticalHeader()->width() + 2 * m_view->frameWidth()
              + m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < m_columns.size(); ++c)
        if (!m_view->isColumnHidden(c))
            width += m_view->columnWidth(c);
    return {width, QWidget::sizeHint().height()};
}

void DBGridEh::SetColumns(const QList<GridColumn> &columns)
{
    m_setColumns = columns;
    if (columns.isEmpty()) {
        QList<GridColumn> all;
        for (const QString &c : m_model->result().columns())
            all.append(GridColumn{c, c});
        ShowColumns(all);
    } else {
        ShowColumns(columns);
    }
}

void DBGridEh::ShowColumns(const QList<GridColumn> &columns)
{
    QStringList names;
    for (const GridColumn &c : columns) {
        names << c.field;
        m_model->setCaption(c.field, c.title);
        m_model->setDisplayFormat(c.field, c.format);
        m_model->setAlignment(c.field, c.align);
    }
    m_columns = columns;
    m_model->setColumns(names);
    for (int i = 0; i < columns.size(); ++i)
        m_view->setColumnWidth(i, columns[i].width);
    updateGeometry();
    // Sums of newly shown columns come with a fresh count.
    if (m_cache && !m_opening)
        StartTotals();
    UpdateFooter();
    FitStretchColumn();
}

void DBGridEh::SetStretchColumn(const QString &field)
{
    m_stretchField = field;
    FitStretchColumn();
}

void DBGridEh::FitStretchColumn()
{
    if (m_fitting || m_stretchField.isEmpty())
        return;
    int stretch = -1;
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(m_stretchField, Qt::CaseInsensitive) == 0 && !m_view->isColumnHidden(c))
            stretch = c;
    if (stretch < 0)
        return;
    int others = 0;
    for (int c = 0; c < m_columns.size(); ++c)
        if (c != stretch && !m_view->isColumnHidden(c))
            others += m_view->columnWidth(c);
    // Never narrower than it was given, nor than its footer needs.
    const int width = std::max({m_columns[stretch].width, m_footer->NeededWidth(stretch),
                                m_view->viewport()->width() - others});
    if (width == m_view->columnWidth(stretch))
        return;
    m_fitting = true;
    m_view->setColumnWidth(stretch, width);
    m_fitting = false;
}

void DBGridEh::SetRowFormat(const QString &field, const QString &byField,
                            std::function<QString(const db::Field &)> formatOf)
{
    m_rows->rowFormats.clear();
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            m_rows->rowFormats.insert(c, {field, byField, std::move(formatOf)});
}

void DBGridEh::SetColumnFormat(const QString &field, const QString &format)
{
    for (GridColumn &c : m_columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            c.format = format;
    for (GridColumn &c : m_setColumns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            c.format = format;
    m_model->setDisplayFormat(field, format);
}

bool DBGridEh::OpenQuery(const QString &jetSql, const QVariantList &params)
{
    // Rows still on their way are never read just to be replaced (a fast typist's search).
    const int keep = m_rowsJob ? m_keepRow : CurrentRow();
    // The operator's title sort stays across a re-read.
    const QHeaderView *h = m_view->horizontalHeader();
    const int sortColumn = h->sortIndicatorSection();
    const Qt::SortOrder sortOrder = h->sortIndicatorOrder();
    bool ok = true;
    // A newer statement makes the rows, count and order of the older one useless.
    DropJob(m_totalsJob);
    DropJob(m_keysJob);
    DropJob(m_rowsJob);
    try {
        m_cache = std::make_shared<db::RowCache>(Db(), jetSql, params);
        if (m_nextTotals)
            m_cache->setTotalsStatement(m_nextTotals->sql, m_nextTotals->params, m_nextTotals->sumFields);
    } catch (const db::DbError &) {
        m_cache.reset();
        ok = false;
    }
    m_nextTotals.reset();
    if (!ok) {
        SetResult(db::Result());
        return false;
    }
    m_rows->StopSortingInMemory();
    if (!m_keyField.isEmpty())
        m_cache->setKeyColumn(m_keyField);
    for (auto it = m_sortFields.cbegin(); it != m_sortFields.cend(); ++it)
        m_cache->setSortColumn(it.key(), it.value());
    if (sortColumn >= 0 && sortColumn < m_columns.size())
        m_cache->setOrder(m_cache->columnIndex(m_columns[sortColumn].field), sortOrder == Qt::AscendingOrder);
    m_totalsRead = false;
    if (m_firstRowsOffThread) {
        StartFirstRows(keep);
        return true;
    }
    ShowFirstRows(keep);
    return true;
}

void DBGridEh::StartFirstRows(int keep)
{
    DropJob(m_rowsJob);
    // The rows shown stay until the new ones come, so that typing does not blink the list.
    m_rows->holdOrder = true;
    m_footer->cells.clear();
    m_footer->update();
    m_keepRow = keep;
    auto [sql, params] = m_cache->chunkStatement(0);
    const std::weak_ptr<db::RowCache> cache = m_cache;
    m_rowsJob = Db().reader().post<db::Result>(
        this, [sql, params](db::Database &d) { return d.queryNative(sql, params); },
        [this, cache](db::Result rows) {
            if (cache.lock() != m_cache)
                return;
            m_rowsJob.reset();
            m_cache->takeChunk(0, std::move(rows));
            ShowFirstRows(m_keepRow);
            emit rowsReady();
        },
        // What the worker cannot read (a connection's private table) is read here.
        [this, cache](const QString &) {
            if (cache.lock() != m_cache)
                return;
            m_rowsJob.reset();
            ShowFirstRows(m_keepRow);
            emit rowsReady();
        });
}

void DBGridEh::EnsureRows() const
{
    if (!m_rowsJob)
        return;
    DropJob(m_rowsJob);
    const_cast<DBGridEh *>(this)->ShowFirstRows(m_keepRow);
}

void DBGridEh::ShowFirstRows(int keep)
{
    m_rows->holdOrder = false;
    m_rows->StopSortingInMemory();
    m_model->setRowCache(m_cache);
    if (m_setColumns.isEmpty()) {
        QList<GridColumn> all;
        for (const QString &c : m_cache->columns())
            all.append(GridColumn{c, c});
        m_opening = true;
        ShowColumns(all);
        m_opening = false;
    }
    m_footer->cells.clear();
    m_footer->update();
    Opened(keep);
    // The count (for the scroll bar), the footer and the order of the rows past the first
    // chunk follow from the worker's connection while the first rows are on screen and the
    // window keeps answering.
    StartTotals();
    StartKeys();
}

QStringList DBGridEh::SumColumns() const
{
    QStringList sums;
    for (const GridColumn &c : m_columns)
        if (c.footer == GridColumn::Sum && m_cache->columnIndex(c.field) >= 0)
            sums << c.field;
    return sums;
}

void DBGridEh::StartTotals()
{
    DropJob(m_totalsJob);
    const QStringList sums = SumColumns();
    if (m_cache->sumHeldRows(sums)) {
        m_totalsRead = true;   // a short list: its first chunk was all of it
        UpdateFooter();
        emit totalsReady();
        return;
    }
    m_totalsRead = false;
    auto [sql, params] = m_cache->totalsStatement(sums);
    const std::weak_ptr<db::RowCache> cache = m_cache;
    m_totalsJob = Db().reader().post<db::Result>(
        this, [sql, params](db::Database &d) { return d.queryNative(sql, params); },
        [this, cache, sums](db::Result totals) {
            if (cache.lock() != m_cache)
                return;
            m_totalsJob.reset();
            m_totalsRead = true;
            m_cache->takeTotals(totals, sums);
            GiveCountedRows();
            UpdateFooter();
            emit totalsReady();
        },
        [this, cache](const QString &) {
            // What the worker cannot see (a connection's private table) is counted here.
            if (cache.lock() != m_cache)
                return;
            m_totalsJob.reset();
            ReadTotals();
            UpdateFooter();
            emit totalsReady();
        });
}

bool DBGridEh::TotalsPending() const
{
    return m_cache && (!m_totalsRead || m_model->rowCount() < m_cache->knownRowCount());
}

void DBGridEh::GiveCountedRows()
{
    // Rows the view takes per turn of the event loop: about 15 ms of its bookkeeping.
    constexpr int kRowsPerTurn = 200000;
    if (!m_cache || m_model->rowCountKnown(kRowsPerTurn))
        return;
    // A timer, not a posted call: the loop takes its input between two steps.
    const std::weak_ptr<db::RowCache> cache = m_cache;
    QTimer::singleShot(1, this, [this, cache] {
        if (cache.lock() == m_cache)
            GiveCountedRows();
    });
}

void DBGridEh::StartKeys()
{
    DropJob(m_keysJob);
    if (!m_cache || !m_cache->keysPending())
        return;
    auto [sql, params] = m_cache->keysStatement();
    const int generation = m_cache->orderGeneration();
    const std::weak_ptr<db::RowCache> cache = m_cache;
    m_keysJob = Db().reader().post<QVector<QVariant>>(
        this,
        [sql, params](db::Database &d) {
            QVector<QVariant> keys;
            d.queryNative(sql, params, [&keys](const QVector<QVariant> &v) {
                keys.append(v[0]);
                return true;
            });
            return keys;
        },
        [this, cache, generation](QVector<QVariant> keys) {
            if (cache.lock() != m_cache)
                return;
            m_keysJob.reset();
            m_cache->takeKeys(std::move(keys), generation);
            GiveCountedRows();
        },
        // What the worker cannot read, the window reads when a row past the first chunk is shown.
        [this, cache](const QString &) {
            if (cache.lock() == m_cache)
                m_keysJob.reset();
        });
}

bool DBGridEh::SortPending() const
{
    return m_cache && m_cache->keysPending();
}

void DBGridEh::SetResult(db::Result result)
{
    const int keep = m_rowsJob ? m_keepRow : CurrentRow();
    DropJob(m_totalsJob);
    DropJob(m_keysJob);
    DropJob(m_rowsJob);
    m_rows->holdOrder = false;
    m_cache.reset();
    m_totalsRead = true;
    if (m_setColumns.isEmpty()) {
        // Every column under its own name; widths are reset only when the columns change.
        QStringList shown;
        for (const GridColumn &c : std::as_const(m_columns))
            shown << c.field;
        if (shown != result.columns()) {
            QList<GridColumn> all;
            for (const QString &c : result.columns())
                all.append(GridColumn{c, c});
            ShowColumns(all);
        }
    }
    // The proxy keeps the operator's sort across the reset (also after a lazy query,
    // which the database sorted).
    m_model->setResult(std::move(result));
    const QHeaderView *h = m_view->horizontalHeader();
    if (h->sortIndicatorSection() >= 0 && m_rows->sortColumn() != h->sortIndicatorSection())
        m_rows->sort(h->sortIndicatorSection(), h->sortIndicatorOrder());
    Opened(keep);
    UpdateFooter();
}

void DBGridEh::Opened(int keep)
{
    const int known = m_rows->rowCount();
    if (known > 0)
        SetCurrentRow(std::clamp(keep, 0, known - 1));
    else
        emit currentRowChanged(-1);
}

const db::Result &DBGridEh::Result() const
{
    return m_model->result();
}

db::RowCache *DBGridEh::Cache() const
{
    EnsureRows();
    return m_cache.get();
}

void DBGridEh::ReadTotals() const
{
    if (!m_cache)
        return;
    if (m_totalsRead) {
        m_model->rowCountKnown();   // counted rows still on their way to the view: given now
        return;
    }
    // Asked for now (a jump past the rows read): counted here, the worker's count dropped.
    DropJob(m_totalsJob);
    m_totalsRead = true;
    const QStringList sums = SumColumns();
    if (m_cache->sumHeldRows(sums))
        return;
    try {
        m_cache->readTotals(sums);
    } catch (const db::DbError &) {
        return;   // the rows read so far stay shown
    }
    m_model->rowCountKnown();
}

int DBGridEh::RowCount() const
{
    EnsureRows();
    ReadTotals();
    return m_rows->rowCount();
}

bool DBGridEh::HasRows() const
{
    EnsureRows();
    return m_rows->rowCount() > 0;
}

int DBGridEh::CurrentRow() const
{
    EnsureRows();
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : (m_rows->rowCount() > 0 ? 0 : -1);
}

void DBGridEh::SetCurrentRow(int row)
{
    EnsureRows();
    if (row >= m_rows->rowCount())
        ReadTotals();   // a row beyond those read so far
    if (row < 0 || row >= m_rows->rowCount())
        return;
    m_view->setCurrentIndex(m_rows->index(row, 0));
    m_view->selectRow(row);
}

int DBGridEh::SourceRow(int row) const
{
    EnsureRows();
    if (row < 0 || row >= m_rows->rowCount())
        return -1;
    const QModelIndex i = m_rows->mapToSource(m_rows->index(row, 0));
    return i.isValid() ? i.row() : -1;
}

db::Field DBGridEh::Value(const QString &field) const
{
    return Value(CurrentRow(), field);
}

db::Field DBGridEh::Value(int row, const QString &field) const
{
    return m_model->value(SourceRow(row), field);
}

void DBGridEh::SetTotalsStatement(const QString &jetSql, const QVariantList &params, const QStringList &sumFields)
{
    m_nextTotals = TotalsStatement{jetSql, params, sumFields};
}

db::Field DBGridEh::ShownValue(const QModelIndex &index, const QString &field) const
{
    const QModelIndex source = m_rows->mapToSource(index);
    return source.isValid() ? m_model->value(source.row(), field) : db::Field();
}

bool DBGridEh::Locate(const QString &field, const std::function<bool(const db::Field &)> &match)
{
    EnsureRows();
    int found = -1;
    if (m_cache) {
        const int c = m_cache->columnIndex(field);
        if (c < 0)
            return false;
        const bool yesNo = m_cache->isYesNoColumn(c);
        try {
            found = m_cache->findRow(0, [&](const QVector<QVariant> &v) { return match(db::Field(v[c], yesNo)); });
        } catch (const db::DbError &) {
            return false;
        }
    } else {
        for (int row = 0; row < m_rows->rowCount() && found < 0; ++row)
            if (match(Value(row, field)))
                found = row;
    }
    if (found < 0)
        return false;
    SetCurrentRow(found);
    return true;
}

int DBGridEh::FindRow(const QString &text, int column, Match match, int from) const
{
    EnsureRows();
    QList<int> columns;
    for (int c = 0; c < m_columns.size(); ++c)
        if ((column < 0 || c == column) && !m_view->isColumnHidden(c))
            columns << c;
    if (m_cache) {
        QList<std::pair<int, bool>> source;   // cache column, Yes/No
        for (int c : columns) {
            const int s = m_cache->columnIndex(m_columns[c].field);
            source.append({s, s >= 0 && m_cache->isYesNoColumn(s)});
        }
        try {
            return m_cache->findRow(from, [&](const QVector<QVariant> &v) {
                for (int i = 0; i < columns.size(); ++i)
                    if (source[i].first >= 0
                        && Matches(FormatFieldText(db::Field(v[source[i].first], source[i].second),
                                                   m_columns[columns[i]].format),
                                   text, match))
                        return true;
                return false;
            });
        } catch (const db::DbError &) {
            return -1;
        }
    }
    for (int row = std::max(from, 0); row < m_rows->rowCount(); ++row)
        for (int c : columns)
            if (Matches(m_rows->index(row, c).data().toString(), text, match))
                return row;
    return -1;
}

void DBGridEh::ShowFindDialog()
{
    QStringList titles;
    for (const GridColumn &c : std::as_const(m_columns))
        titles << c.title;
    FindDialog dialog(this, titles);
    Messages::Exec(&dialog);
}

void DBGridEh::SetRowColour(std::function<QColor(const db::Result &, int)> fn)
{
    m_rows->rowColour = std::move(fn);
}

void DBGridEh::SetFooterCaption(const QString &caption, const QString &field)
{
    m_footerCaption = caption;
    m_footerCaptionField = field;
    UpdateFooter();
}

void DBGridEh::SetTotals(qint64 rowCount, const QHash<QString, double> &sums)
{
    m_totals.emplace(rowCount, sums);
    UpdateFooter();
}

void DBGridEh::ClearTotals()
{
    m_totals.reset();
    UpdateFooter();
}

QString DBGridEh::FooterText(int column) const
{
    EnsureRows();
    ReadTotals();
    return FooterTextNow(column);
}

QString DBGridEh::FooterTextNow(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn &col = m_columns[column];
    // A lazily open list's footer waits for the worker's count.
    if (col.footer != GridColumn::NoFooter && !m_totals && m_cache && !m_totalsRead)
        return {};
    switch (col.footer) {
    case GridColumn::Count:
        return QStringLiteral("共 %1 条").arg(m_totals ? m_totals->first : m_cache ? m_cache->knownRowCount() : m_rows->rowCount());
    case GridColumn::Sum: {
        double sum = 0;
        if (m_totals) {
            sum = m_totals->second.value(col.field);
        } else if (m_cache) {
            sum = m_cache->sum(col.field);
        } else {
            for (int r = 0; r < m_model->rowCount(); ++r)
                sum += m_model->field(r, column).asFloat();
        }
        // A column shown as stored (quantities) sums in the same plain form.
        if (col.format.isEmpty())
            return db::formatField(db::Field(std::round(sum * 1000) / 1000, false), QString());
        // Whole numbers, quantities to three places, everything else as money.
        const QString format = col.format == QLatin1String("0") || col.format == QLatin1String("0.000")
                                   ? col.format
                                   : QStringLiteral("0.00");
        return db::formatField(db::Field(sum, false), format);
    }
    case GridColumn::NoFooter:
        break;
    }
    if (!m_footerCaptionField.isEmpty())
        return col.field.compare(m_footerCaptionField, Qt::CaseInsensitive) == 0 ? m_footerCaption : QString();
    // The caption stands under the first column the operator sees.
    int first = 0;
    while (first < m_columns.size() && m_view->isColumnHidden(first))
        ++first;
    return column == first ? m_footerCaption : QString();
}

void DBGridEh::UpdateFooter()
{
    const bool any = std::any_of(m_columns.cbegin(), m_columns.cend(),
                                 [](const GridColumn &c) { return c.footer != GridColumn::NoFooter; });
    m_footer->setVisible(any);
    m_footer->cells.clear();
    if (any)
        for (int i = 0; i < m_columns.size(); ++i)
            m_footer->cells.append({FooterTextNow(i), m_columns[i].align});
    FitFooter();
    m_footer->update();
}

void DBGridEh::FitFooter()
{
    // A column widens to show its whole footer figure; it never narrows by itself.
    for (int c = 0; c < m_footer->cells.size(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        const int needed = m_footer->NeededWidth(c);
        if (needed > m_view->columnWidth(c))
            m_view->setColumnWidth(c, needed);
    }
}

QString DBGridEh::PaintedFooterText(int column) const
{
    return m_footer->painted.value(column);
}

QString DBGridEh::FooterToolTip(int column) const
{
    return m_footer->ToolTip(column);
}
