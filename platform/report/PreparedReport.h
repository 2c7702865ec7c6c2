#pragma once
// A template filled from a row source and cut into pages. Preparation runs two passes:
// the first counts rows and places page breaks, so that the second, drawing a page,
// knows the total for "第N页  共M页". Pages are drawn on demand, reading only their rows.

#include "Report.h"
#include "RowSource.h"

#include <QDate>
#include <QFontMetricsF>
#include <QHash>
#include <functional>

class QPainter;
class QImage;

namespace report {

// Called as work advances; returning false cancels it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

class PreparedReport {
public:
    PreparedReport(ReportTemplate tpl, std::shared_ptr<RowSource> rows);

    // First pass: row count and page breaks. Re-running discards the previous result.
    void prepare();
    int pageCount() const { return int(m_pages.size()); }
    int rowCount() const { return m_rowCount; }
    const ReportTemplate &layout() const { return m_tpl; }
    RowSource &rows() const { return *m_rows; }
    // The date [Date] prints (today unless set).
    void setPrintDate(const QDate &date) { m_date = date; }
    // The report's title (a PDF's title): as set, else the text of the title object
    // ("Memo_Title" or "MemoHeadTitle"), else the template's name.
    void setTitle(const QString &title) { m_title = title; }
    QString title() const;

    // Second pass for one page (0-based): draws it with the painter's origin at the
    // page's top left corner; the painter's device resolution gives the scale.
    void paintPage(QPainter &painter, int page) const;
    // The same for pages drawn in a row: the rows come from `rows`, which the caller
    // opened at the first page's first row and keeps between pages.
    void paintPage(QPainter &painter, int page, RowCursor &rows) const;
    int firstRowOf(int page) const { return page >= 0 && page < pageCount() ? m_pages[page].firstRow : 0; }
    // The page as an image at the given resolution (dots per inch); objects whose text
    // contains `highlight` (letter case ignored) are marked.
    QImage renderPage(int page, double dpi, const QString &highlight = {}) const;
    // The texts a page shows, object by object.
    QStringList pageTexts(int page) const;
    // The first page at or after `fromPage` showing `text` (letter case ignored); -1 when none.
    int findPage(const QString &text, int fromPage) const;

    // The text an object shows on a page (variables replaced).
    QString objectText(const TextObject &object, int page) const;
    // A field value as printed.
    static QString valueText(const QVariant &value, const QString &format);
    // The format of a data-band object on a row: its own, or none where its wholeField says so.
    QString formatOn(int object, const QVector<QVariant> &row) const;
    // The font an object's text is drawn in: its own, or for shrinkToFit objects the
    // largest size (down to a third) at which the text fits on one line.
    QFont fittedFont(const TextObject &object, const QString &text) const;

private:
    struct Page {
        int firstRow = 0;
        int rows = 0;
        bool header = false;   // Header band on this page
        bool footer = false;   // Footer band on this page
    };
    struct Metrics {
        QFont font;
        QFontMetricsF metrics;
    };
    // Font and metrics of an object, kept for the run: measuring is the costly part.
    const Metrics &metricsOf(const TextObject &object) const;
    const Metrics &shrunk(const TextObject &object, const QString &text) const;
    void paintBand(QPainter &painter, const Band &band, double top, int page,
                   const QVector<QVariant> *row) const;
    QString textOf(const Band &band, int object, int page, const QVector<QVariant> *row) const;
    void collectTexts(int page, RowCursor &rows, QStringList &texts) const;

    ReportTemplate m_tpl;
    std::shared_ptr<RowSource> m_rows;
    QVector<int> m_fieldColumns;   // per master-data object: its column, -1 for fixed text
    QVector<int> m_wholeColumns;   // per master-data object: the column of its wholeField, or -1
    QList<Page> m_pages;
    int m_rowCount = 0;
    QDate m_date = QDate::currentDate();
    QString m_title;
    mutable QString m_highlight;   // while a preview page is drawn
    mutable QHash<QString, std::shared_ptr<Metrics>> m_metrics;
};

} // namespace report
