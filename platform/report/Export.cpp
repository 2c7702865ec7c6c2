/*
 * Sends a prepared report to a printer, to PDF, or to an xlsx workbook. Printing and both PDF
 * routes share paintPages, which opens one row cursor at the first page's row and paints each page
 * in turn, consulting the progress callback before each one. ExportPdf first draws with
 * PdfDocument; when that writer reports fonts it cannot handle, it draws the whole report again
 * through QPdfWriter. ExportExcel writes the header bands' fixed texts in bold, then one sheet row
 * per data row with columns taken from the master data band's objects from left to right, then the
 * footer. A cancelled or failed export removes its file.
 */
#include "Export.h"
#include "PdfDocument.h"

#include <QFile>
#include <QRegularExpression>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace report {

namespace {

bool step(const Progress &progress, qint64 done, qint64 total)
{
    // Without a callback, the work is never cancelled.
    return !progress || progress(done, total);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QPageLayout pageLayoutOf(const ReportTemplate &t)
{
    return TemplatePageLayout(t);
}

// Pages through any paint device that starts a new page on request.
template <class NewPage>
bool paintPages(const PreparedReport &report, QPainter &painter, int from, int to, const Progress &progress,
                NewPage newPage, const QRectF &fit = {})
{
    // Pages from..to are inclusive, e.g. pages 2 to 4 give a total of 3.
    const int total = to - from + 1;
    // One pass over the rows for all pages, not a fresh read per page.
    std::unique_ptr<RowCursor> rows = report.rows().open(report.firstRowOf(from));
    for (int p = from; p <= to; ++p) {
        // Progress is given with the pages done so far, and false stops before this page is
        // painted.
        if (!step(progress, p - from, total))
            return false;
        // The painter's begin already opened the first page, so only later pages call newPage.
        if (p > from)
            newPage();
        // save/restore keep the fit transform from piling up across pages.
        painter.save();
        if (fit.isValid()) {
            // The whole page, shrunk or enlarged evenly, in the set-up paper's printable area.
            const QPaintDevice *dev = painter.device();
            // Layout sizes are in 96-dpi units, turned into device pixels, e.g. 794 wide at 600
            // dpi gives about 4963.
            const double w = report.layout().pageWidth * dev->logicalDpiX() / 96.0;
            const double h = report.layout().pageHeight * dev->logicalDpiY() / 96.0;
            // The smaller ratio keeps the whole page inside; the page is centred across and kept
            // at the top.
            const double scale = qMin(fit.width() / w, fit.height() / h);
            painter.translate(fit.left() + (fit.width() - w * scale) / 2, fit.top());
            painter.scale(scale, scale);
        }
        report.paintPage(painter, p, *rows);
        painter.restore();
    }
    step(progress, total, total);
    return true;
}

} // namespace

QPageLayout TemplatePageLayout(const ReportTemplate &t)
{
    // 96-dpi pixels become millimetres, e.g. 794 px is about 210 mm; a page wider than tall is
    // landscape.
    const QPageSize size(QSizeF(t.pageWidth / 96.0 * 25.4, t.pageHeight / 96.0 * 25.4), QPageSize::Millimeter);
    return QPageLayout(size, t.pageWidth > t.pageHeight ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PrintReport(const PreparedReport &report, QPrinter &printer, int fromPage, int toPage,
                 const Progress &progress, QString *error, const QPageLayout *page)
{
    // An empty report prints nothing and counts as done.
    if (report.pageCount() == 0)
        return true;
    // Callers pass 1-based pages and 0 or less means no bound; values clamp to the last page, e.g.
    // 3..99 on 10 pages gives 2..9.
    const int from = fromPage > 0 ? qMin(fromPage, report.pageCount()) - 1 : 0;
    const int to = toPage > 0 ? qMin(toPage, report.pageCount()) - 1 : report.pageCount() - 1;
    printer.setFullPage(true);
    // A caller's layout replaces the template's, and only then is each page scaled into the
    // printable rectangle.
    printer.setPageLayout(page ? *page : pageLayoutOf(report.layout()));
    QPainter painter;
    if (!painter.begin(&printer)) {
        setError(error, printer.printerName().isEmpty()
                            ? QStringLiteral("打印机无法打开，报表没有打印。")
                            : QStringLiteral("打印机“%1”无法打开，报表没有打印。").arg(printer.printerName()));
        return false;
    }
    QRectF fit;
    if (page)
        fit = printer.pageLayout().paintRectPixels(printer.resolution());
    const bool done = paintPages(report, painter, from, to, progress, [&] { printer.newPage(); }, fit);
    // Aborting on cancel discards the pages already sent.
    if (!done)
        printer.abort();
    painter.end();
    return done;
}

bool ExportPdf(const PreparedReport &report, const QString &file, const Progress &progress, QString *error)
{
    bool unsupported = false;
    {
        PdfDocument pdf(file, report.layout().pageWidth, report.layout().pageHeight);
        if (!pdf.isOpen()) {
            setError(error, QStringLiteral("无法写入文件：") + file);
            return false;
        }
        pdf.setCreator(QStringLiteral("Kelvo"));
        pdf.setTitle(report.title());
        QPainter painter;
        bool done = painter.begin(&pdf);
        if (done)
            done = paintPages(
                report, painter, 0, report.pageCount() - 1,
                [&](qint64 at, qint64 total) { return !pdf.unsupported() && step(progress, at, total); },
                [&] { pdf.newPage(); });
        painter.end();
        unsupported = pdf.unsupported();
        // finish runs only for a complete export without unsupported fonts.
        if (done && !unsupported) {
            if (pdf.finish())
                return true;
            setError(error, QStringLiteral("无法写入文件：") + file);
        }
    }
    if (!unsupported) {
        QFile::remove(file);   // a cancelled export leaves no half file
        return false;
    }
    // Fonts this writer cannot embed: Qt's writer draws them.
    return ExportPdfThroughQt(report, file, progress, error);
}

bool ExportPdfThroughQt(const PreparedReport &report, const QString &file, const Progress &progress, QString *error)
{
    {
        QPdfWriter pdf(file);
        // At 96 dpi, the template's 96-dpi units paint one to one.
        pdf.setResolution(96);
        pdf.setPageLayout(pageLayoutOf(report.layout()));
        pdf.setCreator(QStringLiteral("Kelvo"));
        pdf.setTitle(report.title());
        QPainter painter;
        if (!painter.begin(&pdf)) {
            setError(error, QStringLiteral("无法写入文件：") + file);
            return false;
        }
        const bool done = paintPages(report, painter, 0, report.pageCount() - 1, progress, [&] { pdf.newPage(); });
        painter.end();
        if (done)
            return true;
    }
    QFile::remove(file);   // a cancelled export leaves no half file
    return false;
}

namespace {

// One fixed text placed at its left edge, for assigning it to a sheet column.
struct Cell {
    double left;
    QString text;
};

// Text objects of a band grouped into lines by their top, each line left to right.
QList<QList<Cell>> linesOf(const PreparedReport &report, const Band *band)
{
    QList<const TextObject *> objects;
    // Only fixed texts (no field) with a width count, and a null band gives no lines.
    if (band)
        for (const TextObject &o : band->objects)
            if (o.field.isEmpty() && o.rect.width() > 0)
                objects << &o;
    // Sorted by top, then left; the stable sort keeps band order for equal positions.
    std::stable_sort(objects.begin(), objects.end(), [](const TextObject *a, const TextObject *b) {
        return std::make_pair(a->rect.top(), a->rect.left()) < std::make_pair(b->rect.top(), b->rect.left());
    });
    QList<QList<Cell>> lines;
    double lineTop = -1e9;
    for (const TextObject *o : objects) {
        const QString text = report.objectText(*o, 0);
        if (text.isEmpty())
            continue;
        // A text joins the line when its top is within 1 of the line's first top, e.g. tops 10,
        // 10.5 and 11.2 give lines at 10 and 11.2.
        if (lines.isEmpty() || std::abs(o->rect.top() - lineTop) > 1) {
            lines.append(QList<Cell>());
            lineTop = o->rect.top();
        }
        lines.last().append({o->rect.left(), text});
    }
    return lines;
}

} // namespace

bool ExportExcel(const PreparedReport &report, const QString &file, const Progress &progress, QString *error)
{
    const ReportTemplate &t = report.layout();
    const Band &data = *t.band(BandKind::MasterData);
    QList<const TextObject *> columns;
    for (const TextObject &o : data.objects)
        if (o.rect.width() > 0)
            columns << &o;
    // Sheet column c is the c-th data object from the left.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TextObject *a, const TextObject *b) { return a->rect.left() < b->rect.left(); });
    QVector<int> sourceColumn, objectIndex;
    for (const TextObject *o : columns) {
        // -1 marks a fixed text; objectIndex is the object's place in the band, for formatOn.
        sourceColumn << (o->field.isEmpty() ? -1 : report.rows().columnIndex(o->field));
        objectIndex << int(o - data.objects.constData());
    }
    // A fixed text cell goes to the data column that starts nearest left of it.
    auto columnAt = [&](double left) {
        // Columns are sorted by left, so this is the last column starting at most 1 right of the
        // text, or column 0 when none does, e.g. columns at 0, 100 and 250 put text at 120 in
        // column 1.
        int best = 0;
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c]->rect.left() <= left + 1)
                best = c;
        return best;
    };

    lxw_workbook_options options = {};
    // In constant-memory mode, libxlsxwriter flushes each row once a later row is begun, so rows
    // are written strictly in order.
    options.constant_memory = LXW_TRUE;
    const QByteArray path = QFile::encodeName(file);
    lxw_workbook *book = workbook_new_opt(path.constData(), &options);
    if (!book) {
        setError(error, QStringLiteral("无法写入文件：") + file);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *cents = workbook_add_format(book);
    format_set_num_format(cents, "0.00");
    // Matches plain amounts with two decimals and at most twelve integer digits, e.g. -1234.50,
    // but not 01.50 or 1,234.50.
    static const QRegularExpression decimal(QStringLiteral("^-?(0|[1-9][0-9]{0,11})\\.[0-9]{2}$"));
    for (int c = 0; c < columns.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMax(4.0, columns[c]->rect.width() / 7.0), nullptr);

    lxw_row_t line = 0;
    auto writeLines = [&](const QList<QList<Cell>> &lines, lxw_format *format) {
        for (const QList<Cell> &l : lines) {
            QHash<int, QString> byColumn;
            for (const Cell &cell : l) {
                // Texts that fall in the same column on one line are joined with a space.
                QString &slot = byColumn[columnAt(cell.left)];
                slot = slot.isEmpty() ? cell.text : slot + QLatin1Char(' ') + cell.text;
            }
            QList<int> keys = byColumn.keys();
            std::sort(keys.begin(), keys.end());
            for (int c : keys)
                worksheet_write_string(sheet, line, lxw_col_t(c), byColumn[c].toUtf8().constData(), format);
            ++line;
        }
    };
    writeLines(linesOf(report, t.band(BandKind::PageHeader)), bold);
    writeLines(linesOf(report, t.band(BandKind::Header)), bold);

    const qint64 total = report.rowCount();
    bool cancelled = false;
    std::unique_ptr<RowCursor> cursor = report.rows().open(0);
    QVector<QVariant> row;
    qint64 done = 0;
    while (cursor->next(row)) {
        // Progress is asked every 1024 rows, at 0, 1024, 2048 and so on.
        if ((done & 1023) == 0 && !step(progress, done, total)) {
            cancelled = true;
            break;
        }
        for (int c = 0; c < columns.size(); ++c) {
            const int src = sourceColumn[c];
            if (src < 0) {
                // A fixed text repeats on every row.
                const QString text = columns[c]->text;
                if (!text.isEmpty())
                    worksheet_write_string(sheet, line, lxw_col_t(c), text.toUtf8().constData(), nullptr);
                continue;
            }
            const QVariant &v = row.at(src);
            // Null or invalid values leave the cell blank.
            if (!v.isValid() || v.isNull())
                continue;
            const QString format = report.formatOn(objectIndex[c], row);
            // Unformatted 64-bit integers and doubles go in as numbers.
            if (format.isEmpty() && (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)) {
                worksheet_write_number(sheet, line, lxw_col_t(c), v.toDouble(), nullptr);
                continue;
            }
            const QString text = PreparedReport::valueText(v, format);
            // Amounts the statement formatted as text stay numbers a spreadsheet can sum.
            if (decimal.match(text).hasMatch())
                worksheet_write_number(sheet, line, lxw_col_t(c), text.toDouble(), cents);
            else
                worksheet_write_string(sheet, line, lxw_col_t(c), text.toUtf8().constData(), nullptr);
        }
        ++line;
        ++done;
    }
    // The cursor is released before the workbook is closed.
    cursor.reset();
    if (!cancelled) {
        writeLines(linesOf(report, t.band(BandKind::Footer)), nullptr);
        step(progress, total, total);
    }
    // workbook_close runs even when cancelled, so the workbook is freed before its file is
    // removed.
    const lxw_error rc = workbook_close(book);
    if (cancelled) {
        QFile::remove(file);
        return false;
    }
    if (rc != LXW_NO_ERROR) {
        setError(error, QStringLiteral("无法写入文件：%1（%2）").arg(file, QString::fromUtf8(lxw_strerror(rc))));
        QFile::remove(file);
        return false;
    }
    return true;
}

} // namespace report
