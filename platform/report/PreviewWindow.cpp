#include "PreviewWindow.h"

#include "Export.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

namespace {

PreviewHooks &hooks()
{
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

QString saveName(QWidget *parent, const QString &filter, const QString &suffix)
{
    if (hooks().saveFileName)
        return hooks().saveFileName(parent, filter, suffix);
    QString f = QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), QString(), filter);
    if (!f.isEmpty() && !f.endsWith(suffix, Qt::CaseInsensitive))
        f += suffix;
    return f;
}

constexpr qint64 ProgressThreshold = 3000;

} // namespace

void SetPreviewHooks(PreviewHooks h)
{
    hooks() = std::move(h);
}

bool WithProgress(QWidget *parent, const QString &label, qint64 size,
                  const std::function<bool(const Progress &)> &work)
{
    if (size <= ProgressThreshold)
        return work({});
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 1000, parent);
    dialog.setObjectName(QStringLiteral("ReportProgress"));
    dialog.setWindowTitle(QStringLiteral("提示"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300);
    return work([&dialog](qint64 done, qint64 total) {
        dialog.setValue(total > 0 ? int(done * 1000 / total) : 0);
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
    add(QStringLiteral("actClose"), QStringLiteral("关闭"), QStringLiteral("关闭预览"), [this] { accept(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_pageImage = new QLabel;
    m_pageImage->setObjectName(QStringLiteral("PageImage"));
    m_scroll->setWidget(m_pageImage);
    layout->addWidget(m_scroll, 1);

    m_pageBox->setMaximum(qMax(1, m_report->pageCount()));
    m_pageCount->setText(QStringLiteral(" / %1 页").arg(m_report->pageCount()));
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != m_page)
            showPage(v - 1);
    });
    resize(1000, 760);
    render();
}

void PreviewWindow::showPage(int page)
{
    page = qBound(0, page, qMax(0, m_report->pageCount() - 1));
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
    QImage img = m_report->renderPage(m_page, dpi * ratio);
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

void PreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, qMax(1, m_report->pageCount()));
    if (runDialog(&dialog) != QDialog::Accepted)
        return;
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page + 1;
    }
    QString error;
    const bool ok = WithProgress(this, QStringLiteral("正在打印..."), m_report->rowCount(), [&](const Progress &p) {
        return PrintReport(*m_report, printer, from, to, p, &error);
    });
    if (!ok && !error.isEmpty())
        notice(this, error);
}

void ShowPreview(std::shared_ptr<PreparedReport> report, QWidget *parent, const QString &caption)
{
    PreviewWindow window(std::move(report), parent);
    if (!caption.isEmpty())
        window.setWindowTitle(caption);
    runDialog(&window);
}

} // namespace report
