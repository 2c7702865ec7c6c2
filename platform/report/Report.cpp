/*
 * Turns JSON template data into a ReportTemplate of bands and text objects, and answers lookups
 * and font questions on it. ParseTemplate reads the page, the default font and each band in file
 * order, with its objects. The small helpers fill in defaults for missing keys. Any unreadable
 * file, bad JSON, unknown band kind or template without a master data band throws
 * std::runtime_error whose text starts with the origin. Screens then change templates through
 * findObject and SetReportMemo.
 */
#include "Report.h"

#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace report {

namespace {

// Never returns, so callers such as kindOf need no value after the call. The message is converted
// to std::string with toStdString (UTF-8).
[[noreturn]] void bad(const QString &origin, const QString &why)
{
    throw std::runtime_error(QStringLiteral("报表模板 %1: %2").arg(origin, why).toStdString());
}

// Matches are exact and case-sensitive; a missing "kind" key reads as an empty string and also
// throws.
BandKind kindOf(const QString &text, const QString &origin)
{
    static const QList<QPair<QString, BandKind>> kinds = {
        {QStringLiteral("PageHeader"), BandKind::PageHeader}, {QStringLiteral("Header"), BandKind::Header},
        {QStringLiteral("MasterData"), BandKind::MasterData}, {QStringLiteral("Footer"), BandKind::Footer},
        {QStringLiteral("PageFooter"), BandKind::PageFooter}};
    for (const auto &k : kinds)
        if (k.first == text)
            return k.second;
    bad(origin, QStringLiteral("unknown band kind \"%1\"").arg(text));
}

Qt::Alignment alignOf(const QJsonObject &o)
{
    Qt::Alignment a;
    const QString h = o.value(QStringLiteral("align")).toString(QStringLiteral("left"));
    // Any unknown word falls back to the default, so "middle" for valign gives AlignVCenter.
    a |= h == QLatin1String("center") ? Qt::AlignHCenter : h == QLatin1String("right") ? Qt::AlignRight : Qt::AlignLeft;
    const QString v = o.value(QStringLiteral("valign")).toString(QStringLiteral("center"));
    a |= v == QLatin1String("top") ? Qt::AlignTop : v == QLatin1String("bottom") ? Qt::AlignBottom : Qt::AlignVCenter;
    return a;
}

// true gives all four sides and false gives none. A string sets one side per letter it contains
// anywhere, so "lb" gives Left|Bottom = 9 and the word "left" sets Left and Top. Any other JSON
// value reads as an empty string and gives 0.
int frameOf(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool() ? TextObject::AllSides : TextObject::NoFrame;
    int f = 0;
    const QString s = v.toString();
    if (s.contains(QLatin1Char('l')))
        f |= TextObject::Left;
    if (s.contains(QLatin1Char('t')))
        f |= TextObject::Top;
    if (s.contains(QLatin1Char('r')))
        f |= TextObject::Right;
    if (s.contains(QLatin1Char('b')))
        f |= TextObject::Bottom;
    return f;
}

// Lengths are written in centimetres ("cm" keys) or in units.
double length(const QJsonObject &o, const QString &key, double def = 0)
{
    // The centimetre key wins over the plain one; "heightCm": 2 gives about 75.59 units. The
    // default applies only when neither key holds a number.
    if (o.contains(key + QStringLiteral("Cm")))
        return o.value(key + QStringLiteral("Cm")).toDouble() * UnitsPerCm;
    return o.value(key).toDouble(def);
}

} // namespace

// First band in list order with exactly this name; nullptr when none.
Band *ReportTemplate::band(const QString &bandName)
{
    for (Band &b : bands)
        if (b.name == bandName)
            return &b;
    return nullptr;
}

// The first band of the kind wins, so the order of bands in the file decides which one a lookup
// returns.
const Band *ReportTemplate::band(BandKind kind) const
{
    for (const Band &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

Band *ReportTemplate::band(BandKind kind)
{
    // Shares the const search instead of repeating it; the const_cast only restores the constness
    // of this object.
    return const_cast<Band *>(std::as_const(*this).band(kind));
}

// Case-insensitive; it searches bands in order and then each band's objects, and returns the first
// match.
TextObject *ReportTemplate::findObject(const QString &objectName)
{
    for (Band &b : bands)
        for (TextObject &o : b.objects)
            if (o.name.compare(objectName, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

const TextObject *ReportTemplate::findObject(const QString &objectName) const
{
    return const_cast<ReportTemplate *>(this)->findObject(objectName);
}

QString ChineseFontFamily()
{
    return QStringLiteral("Droid Sans Fallback");
}

QFont ReportTemplate::fontOf(const TextObject &object) const
{
    // The Windows names of Chinese fonts stand for the Chinese report font; any other family
    // (Arial) draws what it has and leaves the Chinese characters to that font.
    static const QStringList chineseNames{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"),
                                          QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("楷体"),
                                          QStringLiteral("仿宋")};
    // An empty object family means the template's family. A Chinese name maps to the report's
    // Chinese family alone; any other family is tried first, with the Chinese family as fallback.
    const QString name = object.family.isEmpty() ? family : object.family;
    QFont f;
    if (chineseNames.contains(name, Qt::CaseInsensitive))
        f.setFamilies({ChineseFontFamily()});
    else
        f.setFamilies({name, ChineseFontFamily()});
    // The object's size is used when positive, otherwise the template's. It is rounded and kept at
    // least 1, so 10.5 gives 11 and 0.3 gives 1.
    f.setPixelSize(qMax(1, qRound(object.pixelSize > 0 ? object.pixelSize : pixelSize)));
    f.setBold(object.bold);
    return f;
}

double ReportTemplate::textWidth(const TextObject &object, const QString &text) const
{
    // Measured at 96 dpi so that pixels and units are the same length.
    const QFontMetricsF fm(fontOf(object));
    // An advance of 50 gives 50 + 4 + 2 = 56 units.
    return fm.horizontalAdvance(text) + 2 * InnerPadding + 2;
}

ReportTemplate ParseTemplate(const QByteArray &json, const QString &origin)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        bad(origin, err.errorString());
    const QJsonObject root = doc.object();
    ReportTemplate t;
    t.name = root.value(QStringLiteral("name")).toString();
    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    // Keys missing from "page" keep the A4 portrait size and 1 cm margins set in ReportTemplate.
    t.pageWidth = length(page, QStringLiteral("width"), t.pageWidth);
    t.pageHeight = length(page, QStringLiteral("height"), t.pageHeight);
    t.marginLeft = length(page, QStringLiteral("marginLeft"), t.marginLeft);
    t.marginTop = length(page, QStringLiteral("marginTop"), t.marginTop);
    t.marginRight = length(page, QStringLiteral("marginRight"), t.marginRight);
    t.marginBottom = length(page, QStringLiteral("marginBottom"), t.marginBottom);
    t.family = root.value(QStringLiteral("font")).toString(t.family);
    t.pixelSize = root.value(QStringLiteral("pixelSize")).toDouble(t.pixelSize);
    for (const QJsonValue &bv : root.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject bo = bv.toObject();
        Band b;
        b.kind = kindOf(bo.value(QStringLiteral("kind")).toString(), origin);
        b.name = bo.value(QStringLiteral("name")).toString();
        b.height = length(bo, QStringLiteral("height"));
        for (const QJsonValue &ov : bo.value(QStringLiteral("objects")).toArray()) {
            const QJsonObject oo = ov.toObject();
            TextObject o;
            o.name = oo.value(QStringLiteral("name")).toString();
            o.rect = QRectF(length(oo, QStringLiteral("left")), length(oo, QStringLiteral("top")),
                            length(oo, QStringLiteral("width")), length(oo, QStringLiteral("height")));
            o.family = oo.value(QStringLiteral("font")).toString();
            // pointSize wins over pixelSize and is converted at 96 dpi, so 9 pt gives 12 units.
            // With neither key the size is 0, which means the template's size.
            o.pixelSize = oo.contains(QStringLiteral("pointSize"))
                              ? oo.value(QStringLiteral("pointSize")).toDouble() * 96.0 / 72.0
                              : oo.value(QStringLiteral("pixelSize")).toDouble();
            o.bold = oo.value(QStringLiteral("bold")).toBool();
            o.align = alignOf(oo);
            o.frame = frameOf(oo.value(QStringLiteral("frame")));
            o.wordWrap = oo.value(QStringLiteral("wordWrap")).toBool(true);
            o.text = oo.value(QStringLiteral("text")).toString();
            o.field = oo.value(QStringLiteral("field")).toString();
            o.format = oo.value(QStringLiteral("format")).toString();
            o.wholeField = oo.value(QStringLiteral("wholeField")).toString();
            // Going through a QVariant lets a JSON number match too: 3 becomes "3".
            o.wholeValue = oo.value(QStringLiteral("wholeValue")).toVariant().toString();
            o.shrinkToFit = oo.value(QStringLiteral("shrinkToFit")).toBool();
            b.objects << o;
        }
        t.bands << b;
    }
    // Checked only after all bands are read, so the master data band may appear anywhere in the
    // list.
    if (!t.band(BandKind::MasterData))
        bad(origin, QStringLiteral("no master data band"));
    return t;
}

ReportTemplate LoadTemplate(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        bad(path, f.errorString());
    return ParseTemplate(f.readAll(), path);
}

bool SetReportMemo(ReportTemplate &report, const QString &name, const QString &value)
{
    // Only the text changes; a field binding on the same object stays as it was.
    TextObject *o = report.findObject(name);
    if (!o)
        return false;
    o->text = value;
    return true;
}

} // namespace report
