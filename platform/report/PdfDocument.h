#pragma once
// A PDF file as a paint device of its own, written page by page: text as runs of glyphs of
// embedded TrueType subsets with their Unicode (so a reader extracts and searches the text
// as written), lines, rectangles and paths. A finished page goes to the file at once, so
// memory stays flat however many pages; the fonts are embedded once, at the end.
//
// Fonts follow the painter's font: its families in order, then the Chinese report font,
// each character in the first that has it. Families whose outlines are not TrueType are
// passed over; when none is left the document is `unsupported()` and the caller writes
// the PDF another way.

#include <QPaintDevice>
#include <QPointF>
#include <QString>
#include <memory>

class QPainter;

namespace report {

class PdfDocument : public QPaintDevice {
public:
    // Pages of width x height in units of 1/96 inch.
    PdfDocument(const QString &file, double width, double height);
    ~PdfDocument() override;
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    bool isOpen() const;
    void setTitle(const QString &title);
    void setCreator(const QString &creator);
    void newPage();
    // Writes the fonts, the page tree and the index; false when the file could not be
    // written. The painter must have ended.
    bool finish();
    bool unsupported() const;
    // One line of text in the painter's font, pen, transform and clip, with its baseline
    // starting at `baseline`, `width` wide as the painter measures it: the same as
    // QPainter::drawText without the painter's text layout, which costs most of the time.
    void drawText(QPainter &painter, const QPointF &baseline, const QString &text, double width);

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    struct Private;
    std::unique_ptr<Private> d;
    std::unique_ptr<Engine> m_engine;
};

} // namespace report
