#pragma once
// The report preview: pages drawn on demand, page navigation, zoom, print to the
// system's printers, export to PDF and Excel. Long work shows a cancellable progress.

#include "PreparedReport.h"

#include <QDialog>
#include <QPageLayout>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QAction;

namespace report {

// How the preview runs its own modal dialogs (print, file choice) and shows a notice;
// the program routes them through its message seam so tests can answer them.
struct PreviewHooks {
    std::function<int(QDialog *)> exec;                   // default: QDialog::exec
    std::function<void(const QString &)> notice;          // default: QMessageBox
    std::function<QString(QWidget *, const QString &filter, const QString &suffix)> saveFileName;
    std::function<QStringList()> printers;                // default: the system's printers
};
void SetPreviewHooks(PreviewHooks hooks);

// Loads Qt's own Chinese translations (qtbase_zh_CN), so that the print, page set-up and
// file dialogs speak Chinese; false when they are not installed.
bool InstallQtTranslations();

// Runs work with a cancellable progress dialog when it is large (more than a few
// thousand rows or pages); the callback given to work keeps the window responsive.
bool WithProgress(QWidget *parent, const QString &label, qint64 size,
                  const std::function<bool(const Progress &)> &work);

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(std::shared_ptr<PreparedReport> report, QWidget *parent = nullptr);

    int currentPage() const { return m_page; }   // 0-based
    double zoom() const { return m_zoom; }
    void showPage(int page);
    void setZoom(double zoom);

    bool exportPdf(const QString &file);
    bool exportExcel(const QString &file);
    // Saves as PDF or, for a name ending in .xlsx, as an Excel workbook.
    bool save(const QString &file);
    void print();
    // The page set-up dialog: paper, orientation and margins for printing.
    void pageSetup();
    const QPageLayout &pageLayout() const { return m_pageLayout; }
    // Shows the next page (from the current one, then from the first) holding the text of
    // the find box, marked; false (with a notice) when no page holds it.
    bool find(const QString &text);

private:
    void render();

    std::shared_ptr<PreparedReport> m_report;
    QToolBar *m_tools = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageImage = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QLineEdit *m_findText = nullptr;
    QString m_found;          // the text marked on the page shown
    int m_foundPage = -1;
    QPageLayout m_pageLayout;
    int m_page = 0;
    double m_zoom = 1.0;
};

// Shows the preview of a prepared report modally through the hooks.
void ShowPreview(std::shared_ptr<PreparedReport> report, QWidget *parent, const QString &caption);

} // namespace report
