/*
 * Lays a report template's bands over the rows of a row source, and draws or searches one page at
 * a time. prepare() resolves each master-data object's field and wholeField to column indexes,
 * then cuts the row count into pages by arithmetic alone, since every data row has the band's
 * height. Each Page records its first row, its row count and whether the Header or Footer band
 * sits on it. paintPage, pageTexts and findPage open a row cursor at a page's first row and walk
 * the bands in the same order through textOf, so the text that is searched is the text that is
 * drawn. Fonts and their metrics are cached in m_metrics for the object's lifetime.
 */
#include "PreparedReport.h"
#include "PdfDocument.h"

#include "platform/db/Database.h"
#include "platform/db/ResultModel.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace report {

PreparedReport::PreparedReport(ReportTemplate tpl, std::shared_ptr<RowSource> rows)
    : m_tpl(std::move(tpl)), m_rows(std::move(rows))
{
}

void PreparedReport::prepare()
{
    // Cleared first, so that calling prepare again replaces the previous result rather than
    // appending to it.
    m_pages.clear();
    m_fieldColumns.clear();
    m_wholeColumns.clear();
    m_rowCount = m_rows->rowCount();
    // prepare needs the template to have a MasterData band: `data` is used below without a check.
    const Band *data = m_tpl.band(BandKind::MasterData);
    for (const TextObject &o : data->objects) {
        // Both vectors line up with the band's objects by position, so textOf and formatOn can
        // index them with an object's index; -1 marks no column.
        m_fieldColumns << (o.field.isEmpty() ? -1 : m_rows->columnIndex(o.field));
        m_wholeColumns << (o.wholeField.isEmpty() ? -1 : m_rows->columnIndex(o.wholeField));
    }

    // A band the template lacks counts as zero height.
    auto height = [&](BandKind k) {
        const Band *b = m_tpl.band(k);
        return b ? b->height : 0.0;
    };
    // Room between the page header and page footer bands on every page; for example pageHeight
    // 1123, margins 40 and 40, page header 60 and page footer 30 give a body of 953.
    const double body = m_tpl.pageHeight - m_tpl.marginTop - m_tpl.marginBottom - height(BandKind::PageHeader) -
                        height(BandKind::PageFooter);
    // Floored at 1 so the division below never divides by zero or a tiny height.
    const double rowHeight = qMax(1.0, data->height);
    const double header = height(BandKind::Header);
    const double footer = height(BandKind::Footer);

    // Every data row has the band's height, so page breaks follow from the count.
    int row = 0;
    // The loop ends only once the Footer has been given a page, so even zero rows yield at least
    // one page.
    bool footerPlaced = false;
    while (!footerPlaced) {
        Page p;
        p.firstRow = row;
        double room = body;
        // The Header band prints only on the first page and takes its height from that page's
        // room.
        if (m_pages.isEmpty()) {
            p.header = true;
            room -= header;
        }
        // The 1e-6 keeps rounding error from losing a row that fits exactly; room 900 with
        // rowHeight 20 gives 45 rows.
        const int fits = qMax(0, int(std::floor((room + 1e-6) / rowHeight)));
        p.rows = qMin(fits, m_rowCount - row);
        if (fits == 0 && m_rowCount > row)
            p.rows = 1;   // a band taller than the page still prints, one row per page
        row += p.rows;
        room -= p.rows * rowHeight;
        // The Footer goes on the page holding the last row when enough room is left. Otherwise
        // another page follows, with no rows, and it gets the Footer there.
        if (row >= m_rowCount && room + 1e-6 >= footer) {
            p.footer = true;
            footerPlaced = true;
        } else if (row >= m_rowCount && p.rows == 0 && m_pages.size() > 0) {
            p.footer = true;   // a footer taller than an empty page
            footerPlaced = true;
        }
        m_pages << p;
    }
}

QString PreparedReport::valueText(const QVariant &value, const QString &format)
{
    // Invalid and null values print as empty text, whatever the format.
    if (!value.isValid() || value.isNull())
        return {};
    return db::formatField(db::Field(value, false), format);
}

QString PreparedReport::title() const
{
    if (!m_title.trimmed().isEmpty())
        return m_title.trimmed();
    // MemoHeadTitle is tried before Memo_Title; the first with non-blank text wins.
    for (const char *name : {"MemoHeadTitle", "Memo_Title"})
        if (const TextObject *o = m_tpl.findObject(QString::fromLatin1(name)); o && !o->text.trimmed().isEmpty())
            return o->text.trimmed();
    return m_tpl.name;
}

QString PreparedReport::formatOn(int object, const QVector<QVariant> &row) const
{
    const Band *data = m_tpl.band(BandKind::MasterData);
    if (object < 0 || object >= data->objects.size())
        return {};
    const TextObject &o = data->objects[object];
    // Before prepare has run m_wholeColumns is shorter than the objects, and the object then keeps
    // its own format.
    const int whole = object < m_wholeColumns.size() ? m_wholeColumns[object] : -1;
    // When the row's wholeField column reads exactly wholeValue as text, an empty format is
    // returned instead of the object's own.
    if (whole >= 0 && whole < row.size() && db::Field(row.at(whole), false).asString() == o.wholeValue)
        return {};
    return o.format;
}

QFont PreparedReport::fittedFont(const TextObject &object, const QString &text) const
{
    QFont font = m_tpl.fontOf(object);
    if (!object.shrinkToFit || text.isEmpty())
        return font;
    const double room = object.rect.width() - 2 * InnerPadding;
    // Qt returns -1 when the font's size was not set in pixels; the loop then does not run and the
    // font comes back unchanged.
    const int full = font.pixelSize();
    // Steps down one pixel at a time and stops at the first size whose advance fits; for a full
    // size of 12 it tries 12 down to 4. When none fits, the font is left at the smallest size
    // tried.
    for (int px = full; px >= qMax(1, full / 3); --px) {
        font.setPixelSize(px);
        if (QFontMetricsF(font).horizontalAdvance(text) <= room)
            break;
    }
    return font;
}

QString PreparedReport::objectText(const TextObject &object, int page) const
{
    QString t = object.text;
    // The replacements run only when a '[' is present, which skips plain text cheaply.
    if (t.contains(QLatin1Char('['))) {
        // Pages are numbered from 1. [TotalPages] is the count from prepare, so it is right only
        // after prepare has run.
        t.replace(QLatin1String("[Page]"), QString::number(page + 1));
        t.replace(QLatin1String("[TotalPages]"), QString::number(pageCount()));
        t.replace(QLatin1String("[Date]"), m_date.toString(QStringLiteral("yyyy-MM-dd")));
    }
    return t;
}

void PreparedReport::paintBand(QPainter &painter, const Band &band, double top, int page,
                               const QVector<QVariant> *row) const
{
    QVector<QLineF> lines;
    for (int i = 0; i < band.objects.size(); ++i) {
        const TextObject &o = band.objects[i];
        if (o.rect.width() <= 0 || o.rect.height() <= 0)
            continue;
        // Object rectangles are relative to their band, so they are shifted by the left margin and
        // the band's top on the page.
        const QRectF r = o.rect.translated(m_tpl.marginLeft, top);
        const QString text = textOf(band, i, page, row);
        // The highlight is filled before the text so that the text stays on top of it.
        if (!m_highlight.isEmpty() && text.contains(m_highlight, Qt::CaseInsensitive))
            painter.fillRect(r, QColor(255, 235, 90));
        if (!text.isEmpty()) {
            const Metrics &m = o.shrinkToFit ? shrunk(o, text) : metricsOf(o);
            // The font is set only when it changes, which saves work when consecutive objects
            // share a font.
            if (painter.font() != m.font)
                painter.setFont(m.font);
            painter.setPen(Qt::black);
            const QRectF inner = r.adjusted(InnerPadding, 0, -InnerPadding, 0);
            // Text with a line break gets a huge advance so that it always takes the text layout
            // path below.
            const double advance = text.contains(QLatin1Char('\n')) ? 1e9 : m.metrics.horizontalAdvance(text);
            // The half unit of slack lets text whose line height only just exceeds the box still
            // take the direct path.
            if (advance <= inner.width() && m.metrics.height() <= inner.height() + 0.5) {
                // One line that fits: placed directly, no text layout needed.
                const Qt::Alignment h = o.align & Qt::AlignHorizontal_Mask;
                // For example, with an inner width of 100 and an advance of 40, centred text
                // starts 30 in from the left.
                const double x = h & Qt::AlignRight ? inner.right() - advance
                                 : h & Qt::AlignHCenter ? inner.left() + (inner.width() - advance) / 2
                                                        : inner.left();
                const Qt::Alignment v = o.align & Qt::AlignVertical_Mask;
                // The value is a baseline. Centred text with ascent 10 and descent 3 sits 3.5
                // below the box's centre line.
                const double y = v & Qt::AlignTop ? inner.top() + m.metrics.ascent()
                                 : v & Qt::AlignBottom ? inner.bottom() - m.metrics.descent()
                                                       : inner.center().y() + (m.metrics.ascent() - m.metrics.descent()) / 2;
                // A PdfDocument is handed the measured width, so it skips the painter's text
                // layout.
                if (auto *pdf = dynamic_cast<PdfDocument *>(painter.device()))
                    pdf->drawText(painter, QPointF(x, y), text, advance);
                else
                    painter.drawText(QPointF(x, y), text);
            } else {
                // The clip keeps wrapped or overlong text inside the object's rectangle; save and
                // restore keep the clip from reaching later objects.
                painter.save();
                painter.setClipRect(r);
                painter.drawText(inner, int(o.align) | (o.wordWrap ? Qt::TextWordWrap : 0), text);
                painter.restore();
            }
        }
        if (o.frame) {
            if (o.frame & TextObject::Top)
                lines << QLineF(r.topLeft(), r.topRight());
            if (o.frame & TextObject::Bottom)
                lines << QLineF(r.bottomLeft(), r.bottomRight());
            if (o.frame & TextObject::Left)
                lines << QLineF(r.topLeft(), r.bottomLeft());
            if (o.frame & TextObject::Right)
                lines << QLineF(r.topRight(), r.bottomRight());
        }
    }
    // All frame lines of the band in one stroke: far fewer drawing operations in a PDF.
    if (!lines.isEmpty()) {
        // The width is 1 in the painter's units, which paintPage has scaled to 1/96 inch.
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLines(lines);
    }
}

QString PreparedReport::textOf(const Band &band, int i, int page, const QVector<QVariant> *row) const
{
    const TextObject &o = band.objects[i];
    if (o.field.isEmpty())
        return objectText(o, page);
    // Bands other than master data are passed no row, so a field object on them gets col -1 and
    // prints nothing, and row is not dereferenced.
    const int col = row && i < m_fieldColumns.size() ? m_fieldColumns[i] : -1;
    if (col < 0 || col >= row->size())
        return {};
    return valueText(row->at(col), formatOn(i, *row));
}

// Follows paintPage's band order and consumes exactly the page's rows from `rows`, so a cursor
// passed in again lands on the next page's first row.
void PreparedReport::collectTexts(int page, RowCursor &rows, QStringList &texts) const
{
    const Page &p = m_pages[page];
    auto add = [&](const Band *band, const QVector<QVariant> *row) {
        if (!band)
            return;
        for (int i = 0; i < band->objects.size(); ++i)
            if (band->objects[i].rect.width() > 0)
                if (const QString t = textOf(*band, i, page, row); !t.isEmpty())
                    texts << t;
    };
    add(m_tpl.band(BandKind::PageHeader), nullptr);
    if (p.header)
        add(m_tpl.band(BandKind::Header), nullptr);
    QVector<QVariant> row;
    // Stops early if the cursor runs out of rows before the page's count.
    for (int i = 0; i < p.rows && rows.next(row); ++i)
        add(m_tpl.band(BandKind::MasterData), &row);
    if (p.footer)
        add(m_tpl.band(BandKind::Footer), nullptr);
    add(m_tpl.band(BandKind::PageFooter), nullptr);
}

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList texts;
    if (page < 0 || page >= pageCount())
        return texts;
    std::unique_ptr<RowCursor> rows = m_rows->open(m_pages[page].firstRow);
    collectTexts(page, *rows, texts);
    return texts;
}

int PreparedReport::findPage(const QString &text, int fromPage) const
{
    if (text.isEmpty() || fromPage < 0 || fromPage >= pageCount())
        return -1;
    // One pass over the rows from the first page searched on.
    std::unique_ptr<RowCursor> rows = m_rows->open(m_pages[fromPage].firstRow);
    for (int page = fromPage; page < pageCount(); ++page) {
        QStringList texts;
        collectTexts(page, *rows, texts);
        for (const QString &t : std::as_const(texts))
            if (t.contains(text, Qt::CaseInsensitive))
                return page;
    }
    return -1;
}

void PreparedReport::paintPage(QPainter &painter, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    std::unique_ptr<RowCursor> rows = m_rows->open(m_pages[page].firstRow);
    paintPage(painter, page, *rows);
}

void PreparedReport::paintPage(QPainter &painter, int page, RowCursor &rows) const
{
    if (page < 0 || page >= pageCount())
        return;
    const Page &p = m_pages[page];
    // save and restore keep the scale and render hints from reaching the caller's painter.
    painter.save();
    // Lay out in units of 1/96 inch whatever the device's resolution.
    const QPaintDevice *dev = painter.device();
    // On a 1200 dpi printer the scale is 12.5; on an image from renderPage it matches that image's
    // resolution.
    painter.scale(dev->logicalDpiX() / 96.0, dev->logicalDpiY() / 96.0);
    // Lines and fills are drawn without antialiasing; text is drawn with it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    double y = m_tpl.marginTop;
    if (const Band *b = m_tpl.band(BandKind::PageHeader)) {
        paintBand(painter, *b, y, page, nullptr);
        y += b->height;
    }
    if (p.header) {
        if (const Band *b = m_tpl.band(BandKind::Header)) {
            paintBand(painter, *b, y, page, nullptr);
            y += b->height;
        }
    }
    // The Footer follows directly after the last data row drawn, at the running y.
    const Band &data = *m_tpl.band(BandKind::MasterData);
    if (p.rows > 0) {
        QVector<QVariant> row;
        for (int i = 0; i < p.rows && rows.next(row); ++i) {
            paintBand(painter, data, y, page, &row);
            y += data.height;
        }
    }
    if (p.footer) {
        if (const Band *b = m_tpl.band(BandKind::Footer))
            paintBand(painter, *b, y, page, nullptr);
    }
    // The page footer is pinned above the bottom margin, wherever the rows end.
    if (const Band *b = m_tpl.band(BandKind::PageFooter))
        paintBand(painter, *b, m_tpl.pageHeight - m_tpl.marginBottom - b->height, page, nullptr);
    painter.restore();
}

const PreparedReport::Metrics &PreparedReport::metricsOf(const TextObject &object) const
{
    // Objects with the same family, pixel size and boldness share one cache entry.
    const QString key = object.family + QLatin1Char('/') + QString::number(object.pixelSize) + (object.bold ? "b" : "");
    auto it = m_metrics.find(key);
    if (it == m_metrics.end()) {
        const QFont f = m_tpl.fontOf(object);
        // The hash holds shared pointers, so the returned reference stays valid when later inserts
        // rehash the table.
        it = m_metrics.insert(key, std::make_shared<Metrics>(Metrics{f, QFontMetricsF(f)}));
    }
    return **it;
}

const PreparedReport::Metrics &PreparedReport::shrunk(const TextObject &object, const QString &text) const
{
    const QFont f = fittedFont(object, text);
    // The "fit:" prefix keeps these keys apart from metricsOf's, and the key comes from the fitted
    // font, so different texts shrunk to the same size share one entry.
    const QString key = QStringLiteral("fit:") + f.family() + QLatin1Char('/') + QString::number(f.pixelSize()) +
                        (f.bold() ? "b" : "");
    auto it = m_metrics.find(key);
    if (it == m_metrics.end())
        it = m_metrics.insert(key, std::make_shared<Metrics>(Metrics{f, QFontMetricsF(f)}));
    return **it;
}

QImage PreparedReport::renderPage(int page, double dpi, const QString &highlight) const
{
    // m_highlight is set only for this draw and cleared after it, so paintPage called directly
    // marks nothing.
    m_highlight = highlight;
    // Page units are 1/96 inch, so a page 794 wide becomes 1588 pixels at 192 dpi.
    const QSize size(qRound(m_tpl.pageWidth * dpi / 96.0), qRound(m_tpl.pageHeight * dpi / 96.0));
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Dots per meter derived from dpi make the image report that dpi as its logical resolution, so
    // paintPage's scale matches the image's pixel size; 96 dpi gives 3780.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    QPainter painter(&img);
    paintPage(painter, page);
    m_highlight.clear();
    return img;
}

} // namespace report
