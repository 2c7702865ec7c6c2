#pragma once
// Report templates: an A4 page of bands holding text objects, measured in report units
// of 1/96 inch. Templates are JSON data files; screens fill them by object name and
// may add objects at run time. Nothing here knows what the rows mean.

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

namespace report {

constexpr double UnitsPerCm = 37.7953;   // 96 units per inch

enum class BandKind { PageHeader, Header, MasterData, Footer, PageFooter };

struct TextObject {
    enum Frame { NoFrame = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, AllSides = 15 };
    QString name;
    QRectF rect;                  // inside its band, in units
    QString family{};             // empty: the band's font
    double pixelSize = 0;         // in units (1/96 inch); 0: the band's font
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int frame = NoFrame;
    bool wordWrap = true;
    // Fixed text; [Page], [TotalPages] and [Date] are replaced when the page prints.
    QString text{};
    // When set, the value of this column of the data source (master data band).
    QString field{};
    QString format{};             // display format of a field value ("0.00", ...)
    // On rows whose column `wholeField` equals `wholeValue` the value prints as the plain
    // number it is instead (a column of money that holds uses on some rows).
    QString wholeField{};
    QString wholeValue{};
    // A fixed text too long for one line is drawn in a smaller font rather than wrapped.
    bool shrinkToFit = false;
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 0;            // units
    QList<TextObject> objects;
};

struct ReportTemplate {
    QString name;
    double pageWidth = 21.0 * UnitsPerCm;    // A4 portrait, units
    double pageHeight = 29.7 * UnitsPerCm;
    double marginLeft = UnitsPerCm, marginTop = UnitsPerCm, marginRight = UnitsPerCm, marginBottom = UnitsPerCm;
    QString family = QStringLiteral("宋体");
    double pixelSize = 13;
    QList<Band> bands;

    Band *band(const QString &name);
    const Band *band(BandKind kind) const;
    Band *band(BandKind kind);
    TextObject *findObject(const QString &name);
    const TextObject *findObject(const QString &name) const;
    // Width of the printable area between the margins.
    double contentWidth() const { return pageWidth - marginLeft - marginRight; }
    // The font an object prints in.
    QFont fontOf(const TextObject &object) const;
    // Width the text needs on one line in the object's font, plus the inner padding.
    double textWidth(const TextObject &object, const QString &text) const;
};

// The family Chinese report text is drawn in. Its glyphs each stand for one code point,
// so the text of a PDF extracts as written (Noto CJK shares the glyph of 页 with the
// radical ⻚, and a PDF's text then reads ⻚).
QString ChineseFontFamily();

// Reads a template file (JSON, also from a Qt resource path); throws std::runtime_error
// with the file name when it cannot be read or is not a template.
ReportTemplate LoadTemplate(const QString &path);
ReportTemplate ParseTemplate(const QByteArray &json, const QString &origin);

// Finds the named text object and sets its whole text; false when there is none.
bool SetReportMemo(ReportTemplate &report, const QString &name, const QString &value);

constexpr double InnerPadding = 2;   // units between a frame and its text

} // namespace report
