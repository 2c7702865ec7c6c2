/*
 * A preview dialog over a PreparedReport, together with free helpers for translations, progress
 * and showing the preview. Every dialog run, message, save-file prompt and printer lookup here
 * goes through one process-wide PreviewHooks, whose set members replace the Qt defaults. The
 * window draws one page at a time as an image at the screen's resolution times the zoom. It keeps
 * the current page, the zoom and the last text found with its page, so that render can mark
 * matches. Export and printing run through WithProgress, which shows a cancellable progress dialog
 * only for reports of more than 3000 rows.
 */
#include "PreviewWindow.h"

#include "Export.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTranslator>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

namespace {

PreviewHooks &hooks()
{
    // Created on first use; each helper below checks one of its members and falls back to the Qt
    // default when that member is empty.
    static PreviewHooks h;
    return h;
}

int runDialog(QDialog *dialog)
{
    return hooks().exec ? hooks().exec(dialog) : dialog->exec();
}

void notice(QWidget *parent, const QString &text)
{
    if (hooks().notice)
        hooks().notice(text);
    else
        QMessageBox::information(parent, QStringLiteral("提示"), text);
}

// Without a hook the suffix is appended when missing, compared without regard to letter case, so
// "report" becomes "report.pdf". A hook's name is returned as it is.
QString saveName(QWidget *parent, const QString &filter, const QString &suffix)
{
    if (hooks().saveFileName)
        return hooks().saveFileName(parent, filter, suffix);
    QString f = QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), QString(), filter);
    if (!f.isEmpty() && !f.endsWith(suffix, Qt::CaseInsensitive))
        f += suffix;
    return f;
}

// Compared against the report's row count.
constexpr qint64 ProgressThreshold = 3000;

} // namespace

void SetPreviewHooks(PreviewHooks h)
{
    // Replaces every hook at once; members left empty fall back to the defaults.
    hooks() = std::move(h);
}

bool InstallQtTranslations()
{
    // Installed at most once per process. A failed load returns false, leaves nothing installed,
    // and a later call tries again.
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *t = new QTranslator(qApp);
    if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

bool WithProgress(QWidget *parent, const QString &label, qint64 size,
                  const std::function<bool(const Progress &)> &work)
{
    // Small jobs get an empty Progress, so `work` must check it before calling it.
    if (size <= ProgressThreshold)
        return work({});
    // The range is 0 to 1000 in steps of 0.1%: 1500 done of 6000 shows 250.
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 1000, parent);
    dialog.setObjectName(QStringLiteral("ReportProgress"));
    dialog.setWindowTitle(QStringLiteral("提示"));
    dialog.setWindowModality(Qt::WindowModal);
    // The dialog appears only when the work has taken at least 300 ms.
    dialog.setMinimumDuration(300);
    return work([&dialog](qint64 done, qint64 total) {
        dialog.setValue(total > 0 ? int(done * 1000 / total) : 0);
        // Processing events repaints the dialog and lets a click on Cancel register; returning
        // false asks the work to stop.
        QApplication::processEvents();
        return !dialog.wasCanceled();
    });
}

PreviewWindow::PreviewWindow(std::shared_ptr<PreparedReport> report, QWidget *parent)
    : QDialog(parent), m_report(std::move(report))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("预览"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tools = new QToolBar(this);
    layout->addWidget(m_tools);

    auto add = [this](const QString &name, const QString &text, const QString &tip, auto slot) {
        QAction *a = m_tools->addAction(text, this, slot);
        a->setObjectName(name);
        a->setToolTip(tip);
        return a;
    };
    add(QStringLiteral("actPrint"), QStringLiteral("打印"), QStringLiteral("打印报表"), [this] { print(); });
    add(QStringLiteral("actPageSetup"), QStringLiteral("页面设置"), QStringLiteral("设置打印的纸张、方向和页边距"),
        [this] { pageSetup(); });
    add(QStringLiteral("actSave"), QStringLiteral("保存"), QStringLiteral("把报表保存为PDF文件或Excel工作簿"), [this] {
        const QString f = saveName(this, QStringLiteral("PDF 文件 (*.pdf);;Excel 工作簿 (*.xlsx)"), QStringLiteral(".pdf"));
        if (!f.isEmpty())
            save(f);
    });
    add(QStringLiteral("actPdf"), QStringLiteral("导出PDF"), QStringLiteral("把报表保存为PDF文件"), [this] {
        const QString f = saveName(this, QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral(".pdf"));
        if (!f.isEmpty())
            exportPdf(f);
    });
    add(QStringLiteral("actExcel"), QStringLiteral("导出Excel"), QStringLiteral("把报表的全部数据导出到Excel"), [this] {
        const QString f = saveName(this, QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral(".xlsx"));
        if (!f.isEmpty())
            exportExcel(f);
    });
    m_tools->addSeparator();
    add(QStringLiteral("actZoomIn"), QStringLiteral("放大"), QStringLiteral("放大"), [this] { setZoom(m_zoom * 1.25); });
    add(QStringLiteral("actZoomOut"), QStringLiteral("缩小"), QStringLiteral("缩小"), [this] { setZoom(m_zoom / 1.25); });
    add(QStringLiteral("actFitWidth"), QStringLiteral("页宽"), QStringLiteral("按页宽显示"), [this] {
        // Page width in screen pixels at zoom 1; with 24 pixels left spare, a viewport 1000 wide
        // and a page 794 wide give a zoom of about 1.23.
        const double pageWidth = m_report->layout().pageWidth * logicalDpiX() / 96.0;
        setZoom((m_scroll->viewport()->width() - 24) / pageWidth);
    });
    m_zoomLabel = new QLabel(this);
    m_tools->addWidget(m_zoomLabel);
    m_tools->addSeparator();
    add(QStringLiteral("actFirst"), QStringLiteral("首页"), QStringLiteral("第一页"), [this] { showPage(0); });
    add(QStringLiteral("actPrior"), QStringLiteral("上页"), QStringLiteral("上一页"), [this] { showPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("PageNumber"));
    m_pageBox->setMinimum(1);
    m_tools->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    m_tools->addWidget(m_pageCount);
    add(QStringLiteral("actNext"), QStringLiteral("下页"), QStringLiteral("下一页"), [this] { showPage(m_page + 1); });
    add(QStringLiteral("actLast"), QStringLiteral("末页"), QStringLiteral("最后一页"),
        [this] { showPage(m_report->pageCount() - 1); });
    m_tools->addSeparator();
    m_findText = new QLineEdit(this);
    m_findText->setObjectName(QStringLiteral("FindText"));
    m_findText->setPlaceholderText(QStringLiteral("查找内容"));
    m_findText->setMaximumWidth(140);
    m_tools->addWidget(m_findText);
    add(QStringLiteral("actFind"), QStringLiteral("查找"), QStringLiteral("查找下一处"), [this] { find(m_findText->text()); });
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { find(m_findText->text()); });
    m_tools->addSeparator();
    add(QStringLiteral("actClose"), QStringLiteral("关闭"), QStringLiteral("关闭预览"), [this] { accept(); });
    // Starts from the template's own page layout; print compares against this layout to decide
    // whether output is fitted to other paper.
    m_pageLayout = TemplatePageLayout(m_report->layout());

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_pageImage = new QLabel;
    m_pageImage->setObjectName(QStringLiteral("PageImage"));
    m_scroll->setWidget(m_pageImage);
    layout->addWidget(m_scroll, 1);

    // Kept at least 1, so the spin box stays valid when the report has no pages.
    m_pageBox->setMaximum(qMax(1, m_report->pageCount()));
    m_pageCount->setText(QStringLiteral(" / %1 页").arg(m_report->pageCount()));
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        // showPage sets the spin box value itself, and this check keeps that change from
        // triggering a second showPage.
        if (v - 1 != m_page)
            showPage(v - 1);
    });
    resize(1000, 760);
    render();
}

void PreviewWindow::showPage(int page)
{
    // Clamped to the page range; with no pages it becomes 0.
    page = qBound(0, page, qMax(0, m_report->pageCount() - 1));
    // An image is drawn the first time even when the page number is unchanged.
    if (page == m_page && !m_pageImage->pixmap().isNull())
        return;
    m_page = page;
    m_pageBox->setValue(page + 1);
    render();
}

void PreviewWindow::setZoom(double zoom)
{
    m_zoom = qBound(0.25, zoom, 4.0);
    render();
}

void PreviewWindow::render()
{
    m_zoomLabel->setText(QStringLiteral(" %1% ").arg(qRound(m_zoom * 100)));
    const double dpi = logicalDpiX() * m_zoom;
    const qreal ratio = devicePixelRatioF();
    // Drawn at the device pixel ratio for sharp text on high-resolution screens. At 96 dpi, zoom
    // 1.25 and ratio 2 the image is made at 240 dpi and shown at the size of 120. The found text
    // is marked only on its own page.
    QImage img = m_report->renderPage(m_page, dpi * ratio, m_foundPage == m_page ? m_found : QString());
    img.setDevicePixelRatio(ratio);
    m_pageImage->setPixmap(QPixmap::fromImage(img));
    m_pageImage->resize(m_pageImage->sizeHint());
}

bool PreviewWindow::exportPdf(const QString &file)
{
    QString error;
    const bool ok = WithProgress(this, QStringLiteral("正在导出PDF..."), m_report->rowCount(), [&](const Progress &p) {
        return ExportPdf(*m_report, file, p, &error);
    });
    // A failure that leaves no error message is not reported.
    if (!ok && !error.isEmpty())
        notice(this, error);
    return ok;
}

bool PreviewWindow::exportExcel(const QString &file)
{
    QString error;
    const bool ok = WithProgress(this, QStringLiteral("正在导出Excel..."), m_report->rowCount(),
                                 [&](const Progress &p) { return ExportExcel(*m_report, file, p, &error); });
    if (!ok && !error.isEmpty())
        notice(this, error);
    return ok;
}

bool PreviewWindow::save(const QString &file)
{
    // An .xlsx name goes to Excel and any other name to PDF, with ".pdf" added when it is missing,
    // so "a.txt" becomes "a.txt.pdf".
    return file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)
               ? exportExcel(file)
               : exportPdf(file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".pdf"));
}

bool PreviewWindow::find(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || m_report->pageCount() == 0)
        return false;
    // Again on the same text: on from the page after the one found.
    const int from = t.compare(m_found, Qt::CaseInsensitive) == 0 && m_foundPage == m_page ? m_page + 1 : m_page;
    int page = m_report->findPage(t, from);
    // When nothing lies ahead, the search starts over once from the first page.
    if (page < 0 && from > 0)
        page = m_report->findPage(t, 0);
    if (page < 0) {
        // Clearing and re-rendering removes the marks of the previous match.
        m_found.clear();
        m_foundPage = -1;
        render();
        notice(this, QStringLiteral("没有找到“%1”。").arg(t));
        return false;
    }
    m_found = t;
    m_foundPage = page;
    // On the same page showPage would return early, since an image is already shown, so render is
    // called directly to show the marks.
    if (page == m_page)
        render();
    else
        showPage(page);
    return true;
}

namespace {

QStringList printerNames()
{
    return hooks().printers ? hooks().printers() : QPrinterInfo::availablePrinterNames();
}

const QString kNoPrinter = QStringLiteral("没有安装打印机，或者打印机无法连接，报表不能打印。\n"
                                          "请先在系统中安装打印机；报表可以用“保存”存为PDF文件或Excel工作簿。");

} // namespace

void PreviewWindow::pageSetup()
{
    // Paper and margins are those of a printer: without one there is nothing to set up.
    if (printerNames().isEmpty()) {
        notice(this, kNoPrinter);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_pageLayout);
    QPageSetupDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("页面设置"));
    // A cancelled dialog keeps the previous layout.
    if (runDialog(&dialog) == QDialog::Accepted)
        m_pageLayout = printer.pageLayout();
}

void PreviewWindow::print()
{
    if (printerNames().isEmpty()) {
        notice(this, kNoPrinter);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_pageLayout);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, qMax(1, m_report->pageCount()));
    if (runDialog(&dialog) != QDialog::Accepted)
        return;
    // fromPage and toPage are 1-based, and the current page is converted to match. Other ranges
    // leave both at 0.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page + 1;
    }
    QString error;
    // Only output to a native printer is checked for a connection before printing.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const QPrinterInfo info(printer);
        if (info.isNull() || info.state() == QPrinter::Error) {
            notice(this, QStringLiteral("打印机“%1”无法连接，报表没有打印。").arg(printer.printerName()));
            return;
        }
    }
    // Fitted when the paper, orientation or margins differ from the template's own layout; only
    // then is the printer's chosen layout passed on.
    const bool fitted = m_pageLayout.pageSize() != TemplatePageLayout(m_report->layout()).pageSize() ||
                        m_pageLayout.orientation() != TemplatePageLayout(m_report->layout()).orientation() ||
                        !m_pageLayout.margins().isNull();
    // Read from the printer after the dialog, so it includes any change made in the print dialog
    // itself.
    const QPageLayout chosen = printer.pageLayout();
    const bool ok = WithProgress(this, QStringLiteral("正在打印..."), m_report->rowCount(), [&](const Progress &p) {
        return PrintReport(*m_report, printer, from, to, p, &error, fitted ? &chosen : nullptr);
    });
    if (!ok && !error.isEmpty())
        notice(this, error);
}

void ShowPreview(std::shared_ptr<PreparedReport> report, QWidget *parent, const QString &caption)
{
    // The window lives on the stack for the duration of the modal run, and is destroyed when the
    // call returns.
    PreviewWindow window(std::move(report), parent);
    if (!caption.isEmpty())
        window.setWindowTitle(caption);
    runDialog(&window);
}

} // namespace report
