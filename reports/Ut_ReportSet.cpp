/*
 * Runs the print settings dialog for a report: the user picks which fields print, edits their
 * width and placement, and previews the result. SetDefinition must come first, because every show
 * reloads through LoadFieldLists using ReportKey, FromText, AliasText and TailText. Unprinted
 * fields fill the left list, printed ones the editable table, and the built statement fills the
 * bottom grid, either read in full or read as it scrolls. Table edits mark m_dirtyRow, and
 * PostSelectedRow writes that row and reloads; the move buttons, preview and closing each post
 * first. BuildReport turns the bottom grid's rows, order and widths into a PreparedReport.
 */
#include "Ut_ReportSet.h"

#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/ReadProgress.h"
#include "core/Routines.h"
#include "platform/report/PreviewWindow.h"
#include "platform/db/RowCache.h"
#include "platform/report/SqlRowSource.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <functional>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Column indices of the selected-fields table; the delegate and every item access use them.
enum SelectedColumn { NameColumn, WidthColumn, PlaceColumn };

// A report of up to this many rows is read once, when the dialog shows it, and previewed
// from the rows read; a longer one is read as the grid scrolls and streamed to the preview.
int heldRows = 20000;

// The statement limited to one row more than are held ("select top n+1 ..."); one that
// names its own limit as it is.
QString HeldRowsSql(const QString &sql)
{
    // simplified collapses leading and inner whitespace, so the 11 characters compared are exactly
    // "select top " even when the text spaces them oddly.
    const QString head = sql.simplified().left(11);
    if (head.compare(QLatin1String("select top "), Qt::CaseInsensitive) == 0)
        return sql;
    // Anything not starting with "select " yields an empty string, which makes LoadFieldLists skip
    // the first read and open the statement lazily.
    if (!sql.startsWith(QLatin1String("select "), Qt::CaseInsensitive))
        return {};
    // mid(7) drops the 7 characters of "select ". With heldRows 20000, "select a from t" becomes
    // "select top 20001 a from t", and getting back 20001 rows tells the caller the report is too
    // long to hold.
    return QStringLiteral("select top %1 ").arg(heldRows + 1) + sql.mid(7);
}
} // namespace

// Editors of the selected list: a whole number for the width, a drop-down for the
// placement. Remembers the open editor so that closing the dialog can keep its value.
class PlaceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The place column gets a drop-down of the three PlaceText values. Any other editable column,
    // in practice the width, gets a line edit that accepts whole numbers from 0 to 9999. Each
    // editor made becomes m_editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = nullptr;
        if (index.column() == PlaceColumn) {
            auto *combo = new QComboBox(parent);
            combo->addItems({PlaceText(0), PlaceText(1), PlaceText(2)});
            editor = combo;
        } else {
            auto *edit = new QLineEdit(parent);
            edit->setValidator(new QIntValidator(0, 9999, edit));
            editor = edit;
        }
        Q_UNUSED(option);
        m_editor = editor;
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && edit->text().trimmed().isEmpty())
            return;   // an emptied width keeps its value
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Moves the open editor's value into the list, as leaving the cell would.
    void commitOpenEditor()
    {
        // commitData makes the view write the editor's value, and closeEditor makes it close the
        // editor. With no open editor, nothing happens.
        if (m_editor) {
            QWidget *editor = m_editor;
            emit commitData(editor);
            emit closeEditor(editor);
        }
    }

    // Escape in an editor closes the dialog as Escape anywhere else does; the value typed
    // stays in the list, so that closing asks whether to save it rather than dropping it.
    std::function<void()> escapePressed;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The view installs the delegate as its editors' event filter. The base filter would close
        // the editor on Escape and drop the typed value, so this branch commits the value first
        // and then consumes the key.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
            escapePressed && object == m_editor.data()) {
            commitOpenEditor();
            escapePressed();
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // QPointer turns null once the editor is deleted, so a closed editor is not committed again.
    // It is mutable because createEditor is const.
    mutable QPointer<QWidget> m_editor;
};

TFrm_ReportSet::TFrm_ReportSet(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ReportSet"));
    setWindowTitle(QString());
    RzBtn_Exit->setToolTip(QStringLiteral("退出设置打印"));

    QWidget *body = Body();
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(8, 6, 8, 6);

    auto *settings = new QGroupBox(QStringLiteral("设置打印内容"), body);
    settings->setObjectName(QStringLiteral("RzGroupBox1"));
    auto *settingsLayout = new QHBoxLayout(settings);

    auto *availableBox = new QVBoxLayout;
    availableBox->addWidget(new QLabel(QStringLiteral("可选择的项目"), settings));
    DBGridEh3 = new DBGridEh(settings);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    DBGridEh3->setToolTip(QStringLiteral("双击可以选择项目"));
    DBGridEh3->SetColumns({GridColumn{QStringLiteral("PrintName"), QStringLiteral("项目名称"), 200}});
    availableBox->addWidget(DBGridEh3);
    settingsLayout->addLayout(availableBox, 2);

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    RzBit_GoRight = new QPushButton(QStringLiteral("添加项目"), settings);
    RzBit_GoRight->setObjectName(QStringLiteral("RzBit_GoRight"));
    RzBit_GoRight->setToolTip(QStringLiteral("添加选择的项目"));
    RzBit_GoLeft = new QPushButton(QStringLiteral("删除项目"), settings);
    RzBit_GoLeft->setObjectName(QStringLiteral("RzBit_GoLeft"));
    RzBit_GoLeft->setToolTip(QStringLiteral("删除选择的项目"));
    moves->addWidget(RzBit_GoRight);
    moves->addWidget(RzBit_GoLeft);
    moves->addStretch();
    settingsLayout->addLayout(moves);

    auto *selectedBox = new QVBoxLayout;
    selectedBox->addWidget(new QLabel(QStringLiteral("已选择的项目(可以直接修改宽度、位置)"), settings));
    DBGridEh2 = new QTableWidget(0, 3, settings);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setHorizontalHeaderLabels({QStringLiteral("项目名称"), QStringLiteral("宽度"), QStringLiteral("位置")});
    DBGridEh2->setColumnWidth(NameColumn, 150);
    DBGridEh2->setColumnWidth(WidthColumn, 60);
    DBGridEh2->setColumnWidth(PlaceColumn, 50);
    DBGridEh2->verticalHeader()->hide();
    DBGridEh2->verticalHeader()->setDefaultSectionSize(20);
    DBGridEh2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh2->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_placeDelegate = new PlaceDelegate(DBGridEh2);
    // Closing waits for the event loop, so the dialog is not shut while the editor's key event is
    // still being handled. done then asks about the committed value.
    m_placeDelegate->escapePressed = [this] { QTimer::singleShot(0, this, &QWidget::close); };
    DBGridEh2->setItemDelegate(m_placeDelegate);
    selectedBox->addWidget(DBGridEh2);
    settingsLayout->addLayout(selectedBox, 3);
    layout->addWidget(settings, 1);

    auto *content = new QGroupBox(QStringLiteral("打印内容"), body);
    content->setObjectName(QStringLiteral("RzGroupBox2"));
    auto *contentLayout = new QVBoxLayout(content);
    DBGridEh1 = new DBGridEh(content);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    QFont gridFont(QStringLiteral("宋体"));
    gridFont.setPixelSize(12);
    DBGridEh1->View()->setFont(gridFont);
    DBGridEh1->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    contentLayout->addWidget(DBGridEh1);
    layout->addWidget(content, 1);

    RzBit_Preview = AddBottomButton(QStringLiteral("RzBit_Preview"), QStringLiteral("预览"), QStringLiteral("预览报表"));

    connect(RzBit_GoRight, &QPushButton::clicked, this, &TFrm_ReportSet::RzBit_GoRightClick);
    connect(RzBit_GoLeft, &QPushButton::clicked, this, &TFrm_ReportSet::RzBit_GoLeftClick);
    connect(RzBit_Preview, &QPushButton::clicked, this, &TFrm_ReportSet::RzBit_PreviewClick);
    connect(DBGridEh3, &DBGridEh::rowDoubleClicked, this, [this](int) { RzBit_GoRightClick(); });
    // Every item change reaches ItemChanged, which ignores the changes made while LoadFieldLists
    // refills the table.
    connect(DBGridEh2, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { ItemChanged(item->row()); });
    connect(DBGridEh2, &QTableWidget::currentCellChanged, this, [this](int row, int, int oldRow, int) {
        // Leaving an edited row stores it, as a data-bound list posts on row change.
        if (m_dirtyRow >= 0 && m_dirtyRow == oldRow && row != oldRow)
            QTimer::singleShot(0, this, [this] { PostSelectedRow(); });
    });
    setMinimumSize(629, 489);
    resize(629, 489);
}

void TFrm_ReportSet::SetDefinition(const ReportDefinition &d)
{
    // Only copies the definition. Nothing loads until the dialog is shown, so this must be called
    // before it is shown.
    ReportKey = d.ReportKey;
    FromText = d.FromText;
    AliasText = d.AliasText;
    TailText = d.TailText;
    ReportTitle = d.ReportTitle;
    SubTitle = d.SubTitle;
}

void TFrm_ReportSet::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    // Each show reloads all three lists, after the base dialog has handled the event.
    FormShow();
}

void TFrm_ReportSet::FormShow()
{
    Label1->setText(QStringLiteral("报表设置打印(%1)").arg(ReportTitle));
    LoadFieldLists();
}

void TFrm_ReportSet::LoadFieldLists()
{
    // m_loading keeps the setItem calls below from marking rows dirty. Any unsaved edit is dropped
    // here, which is why the callers post first.
    m_loading = true;
    m_dirtyRow = -1;
    // Current rows are remembered and then restored, clamped to the new row count: row 5 of a list
    // that now has 3 rows becomes row 2.
    const int availableRow = qMax(0, DBGridEh3->CurrentRow());
    const int selectedRow = qMax(0, DBGridEh2->currentRow());
    try {
        DBGridEh3->SetResult(Db().query(
            QStringLiteral("select ID,PrintName,nWidth,nplace,BelongReport  from T_PrintSet where BeLongReport=? and "
                           "ifPrint=0  order by SortNO"),
            {ReportKey}));
    } catch (const db::DbError &) {
        DBGridEh3->SetResult({});
    }
    if (DBGridEh3->RowCount() > 0)
        DBGridEh3->SetCurrentRow(qMin(availableRow, DBGridEh3->RowCount() - 1));

    QList<PrintColumn> selected;
    try {
        selected = PrintColumns(Db(), ReportKey, true);
    } catch (const db::DbError &) {
    }
    DBGridEh2->setRowCount(int(selected.size()));
    for (int r = 0; r < selected.size(); ++r) {
        auto *name = new QTableWidgetItem(selected[r].name);
        // The row's ID travels in the name item's user data, where PostSelectedRow and
        // RzBit_GoLeftClick read it.
        name->setData(Qt::UserRole, selected[r].id);
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        name->setBackground(QColor(166, 202, 240));   // sky blue: not editable
        DBGridEh2->setItem(r, NameColumn, name);
        DBGridEh2->setItem(r, WidthColumn, new QTableWidgetItem(QString::number(selected[r].width)));
        DBGridEh2->setItem(r, PlaceColumn, new QTableWidgetItem(PlaceText(selected[r].place)));
    }
    if (!selected.isEmpty())
        DBGridEh2->setCurrentCell(qMin(selectedRow, int(selected.size()) - 1), WidthColumn);
    m_loading = false;

    m_infoSql.clear();
    // Cleared before the attempt, so any failure below leaves BuildReport with an empty row
    // source.
    m_infoOpen = false;
    QString widths, places;
    try {
        const PrintFields f = PrintFieldSql(Db(), ReportKey, FromText, AliasText);
        m_infoSql = AppendSql(f.Sql, TailText);
        widths = f.Widths;
        places = f.Places;
        DBGridEh1->SetColumns({});
        m_held = false;
        QStringList fields;
        const QString first = HeldRowsSql(m_infoSql);
        std::optional<db::Result> rows;
        if (!first.isEmpty())
            rows = ReadProgress::Run<db::Result>(this, QStringLiteral("正在查询，请稍候..."),
                                                 [first](db::Database &d) { return d.query(first); });
        // An empty result from the progress run becomes a DbError, so the catch clears the grid
        // just as it does for a failed statement.
        if (!first.isEmpty() && !rows)
            throw db::DbError(QStringLiteral("已取消"));
        // The limited read holds at most heldRows+1 rows. Only when it stays within heldRows is
        // the whole report in hand; otherwise the grid opens the full statement lazily. A
        // statement that is not a plain select arrives with no rows and also takes the lazy path.
        if (rows && rows->rowCount() <= heldRows) {
            fields = rows->columns();
            DBGridEh1->SetResult(std::move(*rows));
            m_held = true;
        } else {
            // A long report is read as the grid shows it, not all at once: a year of a
            // report would hold the memory.
            if (!DBGridEh1->OpenQuery(m_infoSql))
                throw db::DbError(QStringLiteral("报表语句无法执行"));
            fields = DBGridEh1->Cache()->columns();
        }
        QList<GridColumn> columns;
        // Grid column i and m_previewColumns[i] stay in step, and BuildReport reads widths and
        // hidden state by that shared index.
        m_previewColumns = ColumnsFromLists(fields, widths, places);
        for (const ReportColumn &c : m_previewColumns)
            columns << GridColumn{c.field, c.title, c.widthPixels, QString(), GridColumn::NoFooter, c.align | Qt::AlignVCenter};
        DBGridEh1->SetColumns(columns);
        m_infoOpen = true;
    } catch (const db::DbError &) {
        m_previewColumns.clear();
        DBGridEh1->SetColumns({});
        DBGridEh1->SetResult({});
    }
}

// heldRows is one variable for the whole program, so this changes the limit for every later load
// in any dialog.
void TFrm_ReportSet::SetHeldRowsForTests(int rows)
{
    heldRows = rows;
}

// Field names in preview column order, used as the columns of the held-row source.
QStringList TFrm_ReportSet::InfoColumns() const
{
    QStringList fields;
    for (const ReportColumn &c : m_previewColumns)
        fields << c.field;
    return fields;
}

void TFrm_ReportSet::ItemChanged(int row)
{
    if (!m_loading)
        m_dirtyRow = row;
}

void TFrm_ReportSet::PostSelectedRow()
{
    const int row = m_dirtyRow;
    // With no pending row, nothing is written or reloaded.
    if (row < 0 || row >= DBGridEh2->rowCount())
        return;
    // Cleared before writing, so the reload below and any signal it causes cannot post the same
    // row twice.
    m_dirtyRow = -1;
    const qint64 id = DBGridEh2->item(row, NameColumn)->data(Qt::UserRole).toLongLong();
    bool ok = false;
    const int width = DBGridEh2->item(row, WidthColumn)->text().trimmed().toInt(&ok);
    const int place = PlaceValue(DBGridEh2->item(row, PlaceColumn)->text());
    // A width that is not a whole number, such as "abc", or one that is negative only produces a
    // warning. The reload below then puts the stored width back in the table.
    if (!ok || width < 0) {
        Messages::Warn(QStringLiteral("宽度必须是不小于0的整数！"));
    } else {
        try {
            // A place text that PlaceValue cannot match gives a negative value, which is stored as
            // 0.
            SetColumnLayout(Db(), id, width, place < 0 ? 0 : place);
        } catch (const db::DbError &e) {
            Messages::Error(e.text());
        }
    }
    LoadFieldLists();
}

void TFrm_ReportSet::RzBit_GoRightClick()
{
    // Posts any pending width or place edit first, because the reload that follows would discard
    // it.
    PostSelectedRow();
    if (DBGridEh3->RowCount() == 0 || DBGridEh3->CurrentRow() < 0)
        return;
    try {
        // Marks the highlighted available field as printed. A database error is ignored, and the
        // lists are reloaded anyway.
        SetColumnPrinted(Db(), DBGridEh3->Value(QStringLiteral("ID")).asInt(), true);
    } catch (const db::DbError &) {
    }
    LoadFieldLists();
}

void TFrm_ReportSet::RzBit_GoLeftClick()
{
    PostSelectedRow();
    const int row = DBGridEh2->currentRow();
    if (DBGridEh2->rowCount() == 0 || row < 0)
        return;
    try {
        // Unmarks the field whose ID is carried by the selected row's name item.
        SetColumnPrinted(Db(), DBGridEh2->item(row, NameColumn)->data(Qt::UserRole).toLongLong(), false);
    } catch (const db::DbError &) {
    }
    LoadFieldLists();
}

std::shared_ptr<report::PreparedReport> TFrm_ReportSet::BuildReport()
{
    report::ReportTemplate tpl = ColumnReportTemplate();
    std::shared_ptr<report::RowSource> rows;
    QList<ReportColumn> columns;
    // There are three cases. Rows held in the grid are copied, a lazily read report runs its
    // statement again through a SqlRowSource, and with no open report the preview is empty.
    if (m_infoOpen && m_held) {
        // The rows the grid holds, in the order it shows them: the statement is not run again.
        const QStringList fields = InfoColumns();
        QVector<QVector<QVariant>> held;
        held.reserve(DBGridEh1->RowCount());
        for (int r = 0; r < DBGridEh1->RowCount(); ++r) {
            QVector<QVariant> row;
            for (const QString &f : std::as_const(fields))
                row << DBGridEh1->Value(r, f).raw();
            held << row;
        }
        columns = m_previewColumns;
        for (int i = 0; i < columns.size(); ++i)
            columns[i].widthPixels = DBGridEh1->View()->isColumnHidden(i) ? 0 : DBGridEh1->View()->columnWidth(i);
        rows = std::make_shared<report::MemoryRowSource>(fields, std::move(held));
    } else if (m_infoOpen) {
        auto sql = std::make_shared<report::SqlRowSource>(Db(), m_infoSql);
        // The report prints the rows in the order the data grid shows them.
        const QHeaderView *header = DBGridEh1->View()->horizontalHeader();
        if (header->sortIndicatorSection() >= 0)
            sql->setOrder(header->sortIndicatorSection(), header->sortIndicatorOrder() == Qt::AscendingOrder);
        // Widths as the grid shows them now: a border dragged there is printed too.
        columns = m_previewColumns;
        for (int i = 0; i < columns.size(); ++i)
            columns[i].widthPixels = DBGridEh1->View()->isColumnHidden(i) ? 0 : DBGridEh1->View()->columnWidth(i);
        rows = sql;
    } else {
        rows = std::make_shared<report::MemoryRowSource>(QStringList(), QVector<QVector<QVariant>>());
    }
    BuildColumnReport(tpl, ReportTitle, SubTitle, columns, DBGridEh1->View()->logicalDpiX());
    auto prepared = std::make_shared<report::PreparedReport>(std::move(tpl), rows);
    prepared->prepare();
    return prepared;
}

void TFrm_ReportSet::RzBit_PreviewClick()
{
    // Saves a pending edit first, so that the reload puts the new width or place into the columns
    // the preview uses.
    PostSelectedRow();
    try {
        report::ShowPreview(BuildReport(), this, ReportTitle);
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
    }
}

void TFrm_ReportSet::done(int result)
{
    // Committing first brings an open editor's typed value into the table. That marks the row
    // dirty, so the question below covers it.
    m_placeDelegate->commitOpenEditor();
    if (m_dirtyRow >= 0) {
        const int answer = Messages::Show(QStringLiteral("是否保存选择的项目信息！"), QStringLiteral("提示"),
                                          Messages::Icon::Information, QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::No)
            PostSelectedRow();
        m_dirtyRow = -1;
    }
    TfrmDialog::done(result);
}

void OpenReportSet(QWidget *parent, bool hasRows, const ReportDefinition &definition)
{
    if (!hasRows) {
        Messages::Info(QStringLiteral("报表数据为空，请先选择然后进行设置！"));
        return;
    }
    // The dialog lives on the stack for the modal run, and the definition is set before Exec so it
    // is in place when the dialog is shown.
    TFrm_ReportSet dialog(parent);
    dialog.SetDefinition(definition);
    Messages::Exec(&dialog);
}
