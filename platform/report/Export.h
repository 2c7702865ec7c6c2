#pragma once
// Output of a prepared report: printer, PDF file, Excel workbook. Each returns false
// when cancelled through the progress callback or when the file cannot be written;
// `error` then says why (empty when cancelled).

#include "PreparedReport.h"

class QPageLayout;
class QPrinter;

namespace report {

// The template's paper (A4 portrait unless it says otherwise), without printer margins.
QPageLayout TemplatePageLayout(const ReportTemplate &tpl);

// Pages fromPage..toPage (1-based, 0 = all) on an already set-up printer. `page` is the
// paper of a page set-up (size, orientation, margins): each report page is scaled to fit
// inside its margins; without it the template's paper is used as it is.
bool PrintReport(const PreparedReport &report, QPrinter &printer, int fromPage, int toPage,
                 const Progress &progress = {}, QString *error = nullptr, const QPageLayout *page = nullptr);

// The whole report as a PDF of A4 pages, fonts embedded (report::PdfDocument, streamed
// page by page).
bool ExportPdf(const PreparedReport &report, const QString &file, const Progress &progress = {},
               QString *error = nullptr);
// The same through QPdfWriter, which draws any font but is several times slower: for
// fonts that are no TrueType outlines.
bool ExportPdfThroughQt(const PreparedReport &report, const QString &file, const Progress &progress = {},
                        QString *error = nullptr);

// Every row of the data band, not only one page, as one worksheet: the page-header and
// header texts above, one line per row under the columns of the data band's objects
// (left to right), the footer texts below. Rows stream to the file with flat memory.
bool ExportExcel(const PreparedReport &report, const QString &file, const Progress &progress = {},
                 QString *error = nullptr);

} // namespace report
