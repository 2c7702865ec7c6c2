/*
 * Turns QPainter drawing into a PDF file written page by page: PdfDocument is a paint device whose
 * Engine appends PDF operators to the shared Private content buffer, and Private writes each
 * finished page as a deflated stream plus a page object straight to the file. The constructor
 * writes the header, the painter's begin opens the first page, newPage closes the current page and
 * opens the next, and finish writes the fonts, page tree, catalog, info and cross-reference table.
 * Objects 1 to 3 have fixed numbers but are written last; offsets records where every object
 * starts so the xref can point to it. Fonts are embedded only at finish as TrueType subsets
 * keeping the original glyph ids, because the set of glyphs used is complete only then. Text that
 * no embedded face can draw sets the unsupported flag instead of being written.
 */
#include "PdfDocument.h"
#include "Report.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMap>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QTextItem>
#include <QVarLengthArray>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <zlib.h>

namespace report {

namespace {

// Page sizes are in units of 96 per inch (see metric), PDF in points of 72 per inch: a width of
// 794 units becomes 595.5 points.
constexpr double kPointsPerUnit = 72.0 / 96.0;

// A number as PDF writes it: at most two decimals, no trailing zeros.
void appendNumber(QByteArray &out, double v)
{
    // Rounds to hundredths first: 12.345 gives 1235 and "12.35", 3.1 gives "3.1", and -0.004
    // rounds to 0, so no lone minus sign is written.
    long long n = std::llround(v * 100);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n / 100).ptr;
    out.append(buf, end - buf);
    // A nonzero cents value always writes its tens digit and writes the units digit only when it
    // is not zero: 5 becomes ".05" and 50 becomes ".5".
    const int cents = int(n % 100);
    if (cents) {
        out += '.';
        out += char('0' + cents / 10);
        if (cents % 10)
            out += char('0' + cents % 10);
    }
}

// Four uppercase hex digits of the low 16 bits, the form PDF hex strings use here for glyph ids
// and UTF-16 code units; any higher bits are dropped.
void appendHex4(QByteArray &out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[(v >> 12) & 15];
    out += digits[(v >> 8) & 15];
    out += digits[(v >> 4) & 15];
    out += digits[v & 15];
}

// Big-endian read as in TrueType tables; an offset outside the array yields 0, so a truncated
// table reads as zeros and nothing is read past its end.
quint16 u16(const QByteArray &b, int at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16((uchar(b[at]) << 8) | uchar(b[at + 1]));
}

qint16 s16(const QByteArray &b, int at)
{
    return qint16(u16(b, at));
}

quint32 u32(const QByteArray &b, int at)
{
    // Both halves go through the bound-checked u16.
    return (quint32(u16(b, at)) << 16) | u16(b, at + 2);
}

void put16(QByteArray &b, int at, quint16 v)
{
    // No bound check: callers only write at offsets 8 and 50 of a head table known to be at least
    // 54 bytes, or inside the font they are building.
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

void put32(QByteArray &b, int at, quint32 v)
{
    put16(b, at, quint16(v >> 16));
    put16(b, at + 2, quint16(v));
}

void append32(QByteArray &b, quint32 v)
{
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// TrueType checksum: the sum of big-endian 32-bit words, wrapping modulo 2^32, with the last word
// padded with zeros, so the bytes 00 01 02 count as 0x00010200.
quint32 tableChecksum(const QByteArray &b)
{
    quint32 sum = 0;
    for (int i = 0; i < b.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < b.size() ? uchar(b[i + k]) : 0);
        sum += word;
    }
    return sum;
}


// Each UTF-16 code unit becomes four hex digits, so a surrogate pair stays two units: "A" gives
// "0041".
QByteArray utf16Hex(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        appendHex4(out, c.unicode());
    return out;
}

// One font file embedded as a subset: its glyph ids are kept, unused glyphs left empty.
struct Font {
    QRawFont raw;
    int index = 0;        // /F<index>
    int object = 0;       // the Type0 font
    QByteArray baseName;  // subset tag + PostScript-safe name
    // Raw tables read once in faceFor; subset builds new glyf, loca and head from them and leaves
    // these unchanged.
    QByteArray head, hhea, hmtx, loca, glyf, maxp;
    // Replaced from the head table in faceFor; never below 16.
    int unitsPerEm = 1000;
    int numGlyphs = 0;
    int numberOfHMetrics = 0;
    bool bold = false;
    QHash<char32_t, quint16> glyphOf;   // 0: the font has no glyph for it
    QMap<quint16, QString> used;         // glyph -> the text it stands for

    // Caches misses as 0 too. A character counts as drawable only when Qt maps it to exactly one
    // glyph.
    quint16 glyph(char32_t c)
    {
        auto it = glyphOf.constFind(c);
        if (it != glyphOf.constEnd())
            return *it;
        quint16 g = 0;
        if (raw.supportsCharacter(c)) {
            const QList<quint32> ids = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
            g = ids.size() == 1 ? quint16(ids.first()) : 0;
        }
        glyphOf.insert(c, g);
        return g;
    }
    // Advance in 1/1000 of the font size.
    double width(quint16 g) const
    {
        // hmtx holds numberOfHMetrics entries of 4 bytes (advance, left side bearing); glyphs past
        // the last entry take its advance, so with 2048 units per em an advance of 1229 gives
        // 600.1.
        if (numberOfHMetrics <= 0)
            return 0;
        const int i = qMin<int>(g, numberOfHMetrics - 1);
        return u16(hmtx, 4 * i) * 1000.0 / unitsPerEm;
    }
    quint32 locaAt(int g) const
    {
        // head offset 50 is indexToLocFormat: 1 means 32-bit loca entries, 0 means 16-bit entries
        // holding half the offset. Glyph g spans locaAt(g) to locaAt(g + 1) in glyf.
        return s16(head, 50) == 1 ? u32(loca, 4 * g) : 2u * u16(loca, 2 * g);
    }
    QByteArray subset() const;
};

QByteArray Font::subset() const
{
    // Glyph 0 is always kept as the font's missing-glyph outline, along with every glyph in used.
    QSet<quint16> keep{0};
    QList<quint16> work{0};
    for (auto it = used.constBegin(); it != used.constEnd(); ++it)
        if (!keep.contains(it.key())) {
            keep.insert(it.key());
            work << it.key();
        }
    // Composite glyphs bring the glyphs they are made of.
    while (!work.isEmpty()) {
        // keep is checked before any push, so each glyph is visited once and components that refer
        // to each other cannot loop.
        const quint16 g = work.takeLast();
        if (g >= numGlyphs)
            continue;
        const int start = int(locaAt(g)), end = int(locaAt(g + 1));
        // Skips empty outlines, ones past the table, and simple glyphs: a non-negative contour
        // count in the first field marks a simple glyph, and the outline header is 10 bytes.
        if (end - start < 10 || end > glyf.size() || s16(glyf, start) >= 0)
            continue;
        int p = start + 10;
        while (p + 4 <= end) {
            const quint16 flags = u16(glyf, p);
            const quint16 part = u16(glyf, p + 2);
            // Each component record has flags, a glyph index and two arguments (words with flag
            // 0x0001, bytes otherwise), then a scale of one, two or four 2-byte values per flags
            // 0x0008, 0x0040 or 0x0080.
            p += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                p += 2;
            else if (flags & 0x0040)
                p += 4;
            else if (flags & 0x0080)
                p += 8;
            if (!keep.contains(part)) {
                keep.insert(part);
                work << part;
            }
            // Flag 0x0020 says another component follows.
            if (!(flags & 0x0020))
                break;
        }
    }
    QByteArray newGlyf, newLoca;
    newLoca.reserve(4 * (numGlyphs + 1));
    // Every glyph gets a loca entry; a dropped one starts where the next begins and so has zero
    // length. Glyph ids therefore stay the same, which the /CIDToGIDMap /Identity written in
    // writeFont relies on.
    for (int g = 0; g < numGlyphs; ++g) {
        append32(newLoca, quint32(newGlyf.size()));
        if (!keep.contains(quint16(g)))
            continue;
        const int start = int(locaAt(g)), end = int(locaAt(g + 1));
        if (end > start && end <= glyf.size()) {
            newGlyf.append(glyf.constData() + start, end - start);
            // Pads each outline to 4 bytes so the long offsets stay aligned.
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    append32(newLoca, quint32(newGlyf.size()));
    QByteArray newHead = head;
    // Must be zero while the checksums are summed; the final value is stored at the end.
    put32(newHead, 8, 0);     // checkSumAdjustment, set below
    put16(newHead, 50, 1);    // long offsets in loca

    const QRawFont &f = raw;
    // The tags are listed in ascending order, as an sfnt table directory requires; empty ones
    // (hinting tables a font may lack) are left out below.
    const QList<std::pair<const char *, QByteArray>> tables{
        {"cvt ", f.fontTable("cvt ")}, {"fpgm", f.fontTable("fpgm")}, {"glyf", newGlyf}, {"head", newHead},
        {"hhea", hhea}, {"hmtx", hmtx}, {"loca", newLoca}, {"maxp", maxp}, {"prep", f.fontTable("prep")}};
    int count = 0;
    for (const auto &t : tables)
        count += t.second.isEmpty() ? 0 : 1;
    QByteArray out;
    append32(out, 0x00010000);
    // power becomes the largest power of two not above count: with 9 tables power is 8 and log2 is
    // 3, so searchRange is 128 and rangeShift 144 - 128 = 16.
    int power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    out.append(char(count >> 8)).append(char(count));
    out.append(char((power * 16) >> 8)).append(char(power * 16));
    out.append(char(log2 >> 8)).append(char(log2));
    const int rangeShift = count * 16 - power * 16;
    out.append(char(rangeShift >> 8)).append(char(rangeShift));
    // Table data starts after the 12-byte header and one 16-byte directory entry per table.
    int offset = 12 + 16 * count;
    int headAt = -1;
    QByteArray body;
    for (const auto &t : tables) {
        if (t.second.isEmpty())
            continue;
        out.append(t.first, 4);
        append32(out, tableChecksum(t.second));
        append32(out, quint32(offset + body.size()));
        append32(out, quint32(t.second.size()));
        if (qstrcmp(t.first, "head") == 0)
            headAt = offset + int(body.size());
        body += t.second;
        while (body.size() % 4)
            body.append('\0');
    }
    out += body;
    if (headAt >= 0)
        put32(out, headAt + 8, 0xB1B0AFBA - tableChecksum(out));
    return out;
}

// What a page's stream has set, so that it is written only when it changes.
struct StreamState {
    // The clip set after the last "Q q"; empty means unclipped.
    std::optional<QRectF> clip;
    QRgb fill = qRgb(0, 0, 0);
    QRgb stroke = qRgb(0, 0, 0);
    double lineWidth = 1;   // points
    // Text render mode: 0 fills glyphs, 2 fills and strokes them.
    int renderMode = 0;
    // Horizontal text scaling in percent, as the Tz operator takes it.
    double scaling = 100;
};

} // namespace

struct PdfDocument::Private {
    QFile file;
    // Sticky: after the first failed write or deflate it stays false and write skips everything
    // after.
    bool ok = true;
    // Set when text reaches drawText that no embedded face can draw.
    bool unsupported = false;
    double width = 0, height = 0;   // units
    QString title, creator;
    // Index is the object number; slot 0 is the xref's free entry. Objects 1 to 3 keep these
    // numbers although finish writes them last.
    QVector<qint64> offsets{0, 0, 0, 0};   // by object number; 1 catalog, 2 page tree, 3 info
    // Object numbers of the written pages in order; finish lists them as the page tree's kids.
    QList<int> pages;
    bool pageOpen = false;
    QByteArray content;
    // Positions in fonts of the fonts the open page uses, for its resource dictionary.
    QList<int> pageFonts;
    StreamState state;
    std::vector<std::unique_ptr<Font>> fonts;
    // A face that cannot be embedded is stored as nullptr, so its tables are not read again.
    QHash<QString, Font *> fontByFace;
    QHash<QString, QList<Font *>> chains;   // by the painter font's key

    int newObject()
    {
        // Numbers rise by one per call; beginObject later fills in the offset.
        offsets << 0;
        return int(offsets.size() - 1);
    }
    void write(const QByteArray &bytes)
    {
        if (ok && file.write(bytes) != bytes.size())
            ok = false;
    }
    void beginObject(int n)
    {
        // Taken before the object header is written, since the xref points to the start of "n 0
        // obj".
        offsets[n] = file.pos();
        write(QByteArray::number(n) + " 0 obj\n");
    }
    // One deflater and one output buffer for every stream: no memory given back and
    // taken again per page.
    z_stream zip{};
    bool zipReady = false;
    QByteArray packed;

    // Deflates the whole data in one call into packed, sized by deflateBound so Z_FINISH completes
    // in a single pass; extra is appended inside the stream dictionary, as for /Length1. Any zlib
    // failure clears ok.
    void writeStream(int n, const QByteArray &data, const QByteArray &extra = {})
    {
        if (!zipReady) {
            zipReady = deflateInit(&zip, Z_BEST_SPEED) == Z_OK;
            if (!zipReady) {
                ok = false;
                return;
            }
        }
        // Reset rather than end and init, keeping zlib's allocations from stream to stream.
        deflateReset(&zip);
        const qsizetype bound = qsizetype(deflateBound(&zip, uLong(data.size())));
        if (packed.size() < bound)
            packed.resize(bound);
        zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        zip.avail_in = uInt(data.size());
        zip.next_out = reinterpret_cast<Bytef *>(packed.data());
        zip.avail_out = uInt(packed.size());
        if (deflate(&zip, Z_FINISH) != Z_STREAM_END) {
            ok = false;
            return;
        }
        const qsizetype length = qsizetype(zip.total_out);
        beginObject(n);
        write("<< /Length " + QByteArray::number(length) + " /Filter /FlateDecode" + extra + " >>\nstream\n");
        if (ok && file.write(packed.constData(), length) != length)
            ok = false;
        write("\nendstream\nendobj\n");
    }
    ~Private()
    {
        if (zipReady)
            deflateEnd(&zip);
    }
    void openPage()
    {
        content.resize(0);   // keeps its room for the next page
        if (content.capacity() < 256 * 1024)
            content.reserve(256 * 1024);
        pageFonts.clear();
        state = StreamState();
        // Saves the unclipped graphics state: applyClip returns to it with "Q q", and closePage's
        // "Q" closes it.
        content += "q\n";
        pageOpen = true;
    }
    void closePage();
    QList<Font *> chainFor(const QFont &font);
    QList<Font *> chainOf(const QFont &font);
    std::optional<QFont> lastFont;
    QList<Font *> lastChain;
    Font *faceFor(const QRawFont &raw);
    void writeFont(Font &f);
};

void PdfDocument::Private::closePage()
{
    // Nothing to write when no page is open, so finish and newPage may both call it.
    if (!pageOpen)
        return;
    content += "Q\n";
    // The content stream takes a number first, then the page that points to it.
    const int stream = newObject();
    const int page = newObject();
    writeStream(stream, content);
    QByteArray dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    appendNumber(dict, width * kPointsPerUnit);
    dict += ' ';
    appendNumber(dict, height * kPointsPerUnit);
    dict += "] /Resources << /Font <<";
    // Only fonts used on this page; their font objects are written later by finish, which PDF
    // allows for indirect references.
    for (int i : std::as_const(pageFonts)) {
        const Font &f = *fonts[size_t(i)];
        dict += " /F" + QByteArray::number(f.index) + ' ' + QByteArray::number(f.object) + " 0 R";
    }
    dict += " >> >> /Contents " + QByteArray::number(stream) + " 0 R >>\nendobj\n";
    beginObject(page);
    write(dict);
    pages << page;
    pageOpen = false;
}

Font *PdfDocument::Private::faceFor(const QRawFont &raw)
{
    if (!raw.isValid())
        return nullptr;
    // Keyed by family and style, so raw fonts that differ otherwise share one embedded Font.
    const QString face = raw.familyName() + QLatin1Char('/') + raw.styleName();
    if (Font *known = fontByFace.value(face))
        return known;
    auto f = std::make_unique<Font>();
    f->raw = raw;
    f->head = raw.fontTable("head");
    f->hhea = raw.fontTable("hhea");
    f->hmtx = raw.fontTable("hmtx");
    f->loca = raw.fontTable("loca");
    f->glyf = raw.fontTable("glyf");
    f->maxp = raw.fontTable("maxp");
    // Only TrueType outlines are embedded here.
    if (f->head.size() < 54 || f->glyf.isEmpty() || f->loca.isEmpty() || f->maxp.size() < 6 || f->hhea.size() < 36) {
        fontByFace.insert(face, nullptr);
        return nullptr;
    }
    // At least 16, so width and the metric scaling never divide by zero.
    f->unitsPerEm = qMax(16, int(u16(f->head, 18)));
    f->numGlyphs = u16(f->maxp, 4);
    f->numberOfHMetrics = u16(f->hhea, 34);
    f->bold = raw.weight() >= QFont::DemiBold;
    // 1-based, written as /F1, /F2 and so on; the object number is taken now so page resources can
    // name it before writeFont writes it.
    f->index = int(fonts.size()) + 1;
    f->object = newObject();
    QByteArray name;
    for (QChar c : raw.familyName() + raw.styleName())
        if (c.isLetterOrNumber() && c.unicode() < 128)
            name += char(c.unicode());
    const int i = f->index - 1;
    // A subset tag of six capital letters and '+': index 1 gives "KELVAA", index 28 gives
    // "KELVBB". The name keeps only ASCII letters and digits, so "Noto Sans" with "Bold" becomes
    // "NotoSansBold".
    f->baseName = QByteArray("KELV") + char('A' + i / 26 % 26) + char('A' + i % 26) + '+' + (name.isEmpty() ? "Font" : name);
    Font *p = f.get();
    fonts.push_back(std::move(f));
    fontByFace.insert(face, p);
    return p;
}

QList<Font *> PdfDocument::Private::chainFor(const QFont &font)
{
    // One-entry memo: consecutive text usually has the same font, and comparing QFonts is cheaper
    // than building its key; chainOf keeps the longer-lived cache by key.
    if (lastFont && font == *lastFont)
        return lastChain;
    lastFont = font;
    lastChain = chainOf(font);
    return lastChain;
}

QList<Font *> PdfDocument::Private::chainOf(const QFont &font)
{
    // The order of the chain is the order drawText searches: each family of the font in turn, then
    // the fallbacks below.
    const QString key = font.key();
    auto it = chains.constFind(key);
    if (it != chains.constEnd())
        return *it;
    QList<QRawFont> faces;
    QFont sized(font);
    // The size only serves to load the raw font; drawText sets the real size in the content
    // stream.
    sized.setPixelSize(100);
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    for (const QString &family : std::as_const(families)) {
        QFont one(sized);
        one.setFamilies({family});
        faces << QRawFont::fromFont(one);
    }
    // Then the fonts Qt itself falls back on for Latin and Chinese, the system's font and
    // the Chinese report font.
    faces << QRawFont::fromFont(sized, QFontDatabase::Latin) << QRawFont::fromFont(sized, QFontDatabase::SimplifiedChinese);
    QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    general.setPixelSize(100);
    // Keeps the weight so the system fallback has a bold face where the text is bold.
    general.setWeight(font.weight());
    faces << QRawFont::fromFont(general);
    QFont chinese(sized);
    chinese.setFamilies({ChineseFontFamily()});
    faces << QRawFont::fromFont(chinese);
    QList<Font *> chain;
    for (const QRawFont &raw : std::as_const(faces))
        if (Font *f = faceFor(raw); f && !chain.contains(f))
            chain << f;
    chains.insert(key, chain);
    return chain;
}

void PdfDocument::Private::writeFont(Font &f)
{
    // These numbers come after every page's, since fonts are written only from finish.
    const int cid = newObject(), descriptor = newObject(), file2 = newObject(), toUnicode = newObject();
    // PDF font metrics are in 1/1000 of the em: with 2048 units per em, 1024 becomes 500.
    const double scale = 1000.0 / f.unitsPerEm;
    QByteArray d = "<< /Type /FontDescriptor /FontName /" + f.baseName + " /Flags 4 /FontBBox [";
    // head offsets 36 to 42 hold xMin, yMin, xMax and yMax; hhea offsets 4 and 6 hold ascender and
    // descender, the ascender also serving as cap height.
    for (int at : {36, 38, 40, 42}) {
        appendNumber(d, s16(f.head, at) * scale);
        d += ' ';
    }
    d += "] /ItalicAngle 0 /Ascent ";
    appendNumber(d, s16(f.hhea, 4) * scale);
    d += " /Descent ";
    appendNumber(d, s16(f.hhea, 6) * scale);
    d += " /CapHeight ";
    appendNumber(d, s16(f.hhea, 4) * scale);
    d += " /StemV 80 /FontFile2 " + QByteArray::number(file2) + " 0 R >>\nendobj\n";
    beginObject(descriptor);
    write(d);
    const QByteArray program = f.subset();
    // /Length1 is the uncompressed size of the font program, which FontFile2 requires.
    writeStream(file2, program, " /Length1 " + QByteArray::number(program.size()));

    QByteArray widths = "[";
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Keys of a QMap come in ascending order.
    QList<quint16> glyphs = f.used.keys();
    // bfchar blocks hold at most 100 entries: 250 glyphs give blocks of 100, 100 and 50.
    for (qsizetype start = 0; start < glyphs.size(); start += 100) {
        const qsizetype n = qMin<qsizetype>(100, glyphs.size() - start);
        cmap += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype i = start; i < start + n; ++i) {
            cmap += '<';
            appendHex4(cmap, glyphs[i]);
            cmap += "> <" + utf16Hex(f.used.value(glyphs[i])) + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    // Each used glyph gets its own entry "g [w]"; glyphs not listed fall back to /DW 1000.
    for (quint16 g : std::as_const(glyphs)) {
        widths += QByteArray::number(g) + " [";
        appendNumber(widths, f.width(g));
        widths += "] ";
    }
    widths += ']';
    writeStream(toUnicode, cmap);

    beginObject(cid);
    // With /CIDToGIDMap /Identity the 2-byte codes drawText writes are the glyph ids themselves,
    // which is why subset keeps the ids.
    write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + f.baseName +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
          QByteArray::number(descriptor) + " 0 R /DW 1000 /W " + widths + " /CIDToGIDMap /Identity >>\nendobj\n");
    beginObject(f.object);
    write("<< /Type /Font /Subtype /Type0 /BaseFont /" + f.baseName + " /Encoding /Identity-H /DescendantFonts [" +
          QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>\nendobj\n");
}

// ---- the paint engine ---------------------------------------------------------------

class PdfDocument::Engine : public QPaintEngine {
public:
    // Claims every feature, so QPainter passes its calls here instead of emulating them.
    explicit Engine(PdfDocument::Private &d) : QPaintEngine(AllFeatures), d(d) {}
    bool begin(QPaintDevice *) override
    {
        // Painting goes onto the open page; a painter begun again after drawing continues that
        // page until newPage.
        if (!d.pageOpen)
            d.openPage();
        return d.ok;
    }
    bool end() override { return d.ok; }
    // User is Qt's type for paint engines of its own.
    Type type() const override { return User; }
    void updateState(const QPaintEngineState &state) override;
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override;
    // Text without the painter's layout: one line at the baseline point `p`, `width` wide.
    void drawText(const QPointF &p, const QString &text, const QFont &font, double width);
    // Takes the painter's transform, pen and clip (for drawing past it).
    void follow(const QPainter &painter);
    void drawLines(const QLineF *lines, int count) override;
    void drawRects(const QRectF *rects, int count) override;
    void drawPath(const QPainterPath &path) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;

private:
    double x(double px) const { return px * kPointsPerUnit; }
    // PDF measures y up from the bottom edge, so a device y of 0 maps to the top of the page.
    double y(double py) const { return (d.height - py) * kPointsPerUnit; }
    void point(const QPointF &p)
    {
        appendNumber(d.content, x(p.x()));
        d.content += ' ';
        appendNumber(d.content, y(p.y()));
        d.content += ' ';
    }
    void applyClip();
    void setFill(const QColor &c);
    void setStroke(const QPen &pen);
    void setStrokeColor(const QColor &c);
    void setLineWidth(double points);
    void useFont(Font *f);
    void fillAndStroke(bool fill, bool stroke, bool evenOdd);

    PdfDocument::Private &d;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    std::optional<QRectF> m_clip;
};

void PdfDocument::Engine::updateState(const QPaintEngineState &state)
{
    const DirtyFlags flags = state.state();
    if (flags & DirtyTransform)
        m_transform = state.transform();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    // Only the bounding rectangle of the clip is kept, in device coordinates, so a clip of any
    // shape acts as a rectangle.
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
        QPainter *p = painter();
        if (p && p->hasClipping())
            m_clip = p->transform().mapRect(p->clipBoundingRect());
        else
            m_clip.reset();
    }
}

void PdfDocument::Engine::applyClip()
{
    if (d.state.clip == m_clip)
        return;
    // Back to the page's unclipped state, then the new clip.
    d.content += "Q q\n";
    d.state = StreamState();
    d.state.clip = m_clip;
    if (m_clip) {
        const QRectF r = *m_clip;
        appendNumber(d.content, x(r.left()));
        d.content += ' ';
        // The clip rectangle's bottom edge has the lower PDF y, where the re operator starts.
        appendNumber(d.content, y(r.bottom()));
        d.content += ' ';
        appendNumber(d.content, r.width() * kPointsPerUnit);
        d.content += ' ';
        appendNumber(d.content, r.height() * kPointsPerUnit);
        d.content += " re W n\n";
    }
}

void PdfDocument::Engine::setFill(const QColor &c)
{
    // Compared by rgb, so a repeated colour writes nothing; channels are written to two decimals.
    if (c.rgb() == d.state.fill)
        return;
    d.state.fill = c.rgb();
    appendNumber(d.content, c.redF());
    d.content += ' ';
    appendNumber(d.content, c.greenF());
    d.content += ' ';
    appendNumber(d.content, c.blueF());
    d.content += " rg\n";
}

void PdfDocument::Engine::setStrokeColor(const QColor &c)
{
    if (c.rgb() == d.state.stroke)
        return;
    d.state.stroke = c.rgb();
    appendNumber(d.content, c.redF());
    d.content += ' ';
    appendNumber(d.content, c.greenF());
    d.content += ' ';
    appendNumber(d.content, c.blueF());
    d.content += " RG\n";
}

void PdfDocument::Engine::setLineWidth(double points)
{
    // The tolerance matches appendNumber's two decimals, so widths that would print the same are
    // not repeated.
    if (std::abs(points - d.state.lineWidth) < 0.005)
        return;
    d.state.lineWidth = points;
    appendNumber(d.content, points);
    d.content += " w\n";
}

void PdfDocument::Engine::setStroke(const QPen &pen)
{
    setStrokeColor(pen.color());
    // The square root of the determinant is the transform's mean scale: scaling 2 in both axes
    // gives 4 and so 2. Cosmetic pens keep their device width, a width of 0 becoming 1 unit.
    const double scale = std::sqrt(std::abs(m_transform.determinant()));
    const double width = pen.isCosmetic() ? (pen.widthF() > 0 ? pen.widthF() : 1) : pen.widthF() * scale;
    setLineWidth(width * kPointsPerUnit);
}

void PdfDocument::Engine::useFont(Font *f)
{
    // Font indices are 1-based; the entry is the Font's position in fonts.
    const int i = f->index - 1;
    if (!d.pageFonts.contains(i))
        d.pageFonts << i;
}

void PdfDocument::Engine::drawTextItem(const QPointF &p, const QTextItem &item)
{
    drawText(p, item.text(), item.font(), item.width());
}

void PdfDocument::Engine::follow(const QPainter &painter)
{
    // Used by the public drawText, which bypasses QPainter's state updates; the brush is not taken
    // because text is filled with the pen colour.
    m_transform = painter.transform();
    m_pen = painter.pen();
    if (painter.hasClipping())
        m_clip = m_transform.mapRect(painter.clipBoundingRect());
    else
        m_clip.reset();
}

void PdfDocument::Engine::drawText(const QPointF &p, const QString &text, const QFont &font, double laidOutWidth)
{
    if (text.isEmpty())
        return;
    // Works in two passes: every character is mapped to a glyph first, so a character no face
    // draws returns before anything is written to the stream; then each run of consecutive glyphs
    // from one font is written as one BT..ET block.
    const QList<Font *> chain = d.chainFor(font);
    if (chain.isEmpty()) {
        d.unsupported = true;
        return;
    }
    // Each character in the first font of the chain that has it.
    QVarLengthArray<std::pair<Font *, quint16>, 64> glyphs;
    double total = 0;   // 1/1000 of the size
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A surrogate pair becomes one code point, so D83D DE00 is looked up as U+1F600.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        // When no font has the character, the first font of the chain draws glyph 0 with its
        // width.
        Font *chosen = chain.first();
        quint16 g = 0;
        for (Font *f : chain)
            if ((g = f->glyph(c)) != 0) {
                chosen = f;
                break;
            }
        if (g == 0) {
            // A character none of these fonts draws: the document is left to Qt's writer,
            // whose fallbacks go further.
            if (!QChar::isSpace(c) && QChar::category(c) != QChar::Other_Control) {
                d.unsupported = true;
                return;
            }
        } else if (!chosen->used.contains(g)) {
            // The first character met for a glyph is the one its ToUnicode entry gives.
            chosen->used.insert(g, QString::fromUcs4(&c, 1));
        }
        glyphs.append({chosen, g});
        total += chosen->width(g);
    }
    applyClip();
    setFill(m_pen.color());
    const double scale = std::sqrt(std::abs(m_transform.determinant()));
    // Point sizes convert at 96 dpi: 12 points are 16 pixels, and with an identity transform 12
    // points again.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    const double size = pixels * scale * kPointsPerUnit;   // points
    const bool wantBold = font.weight() >= QFont::DemiBold;
    // The painter placed the text by its own measure: stretch the glyphs to the same width.
    double stretch = 100;
    const double laidOut = laidOutWidth * scale * kPointsPerUnit;
    if (total > 0 && laidOut > 0) {
        // With the glyphs' total advance 5000 at size 10 the natural width is 50 points; laid out
        // at 60 points s is 120, written as "120 Tz". Within 0.2 of 100, or outside 50 to 200, the
        // natural width is kept.
        const double s = laidOut / (total * size / 1000.0) * 100;
        if (std::abs(s - 100) > 0.2 && s > 50 && s < 200)
            stretch = s;
    }
    const QPointF at = m_transform.map(p);
    double pos = x(at.x());
    const double base = y(at.y());
    QByteArray &out = d.content;
    for (qsizetype i = 0; i < glyphs.size();) {
        Font *f = glyphs[i].first;
        useFont(f);
        // A bold font with no bold face is drawn with fill and stroke in render mode 2.
        const bool synthetic = wantBold && !f->bold;
        if (synthetic) {
            // Stroked as well as filled: the bold face of a font that has none.
            setStrokeColor(m_pen.color());
            // A stroke of 1/30 of the size, 0.4 points at 12 points.
            setLineWidth(size / 30);
        }
        // Tf is repeated for every run, as runs may change fonts. Td inside a fresh BT starts from
        // the origin, so the position is absolute.
        out += "BT /F";
        appendNumber(out, f->index);
        out += ' ';
        appendNumber(out, size);
        out += " Tf ";
        const int mode = synthetic ? 2 : 0;
        if (mode != d.state.renderMode) {
            d.state.renderMode = mode;
            out += mode ? "2 Tr " : "0 Tr ";
        }
        if (stretch != d.state.scaling) {
            d.state.scaling = stretch;
            appendNumber(out, stretch);
            out += " Tz ";
        }
        appendNumber(out, pos);
        out += ' ';
        appendNumber(out, base);
        out += " Td <";
        double width = 0;
        for (; i < glyphs.size() && glyphs[i].first == f; ++i) {
            appendHex4(out, glyphs[i].second);
            width += f->width(glyphs[i].second);
        }
        out += "> Tj ET\n";
        // The next run starts after this one's advance, scaled by size and stretch alike.
        pos += width * size / 1000.0 * stretch / 100;
    }
}

void PdfDocument::Engine::drawLines(const QLineF *lines, int count)
{
    // Every line becomes part of one path, stroked once by the S below.
    if (m_pen.style() == Qt::NoPen || count <= 0)
        return;
    applyClip();
    setStroke(m_pen);
    for (int i = 0; i < count; ++i) {
        point(m_transform.map(lines[i].p1()));
        d.content += "m ";
        point(m_transform.map(lines[i].p2()));
        d.content += "l\n";
    }
    d.content += "S\n";
}

void PdfDocument::Engine::fillAndStroke(bool fill, bool stroke, bool evenOdd)
{
    if (fill && stroke)
        d.content += evenOdd ? "B*\n" : "B\n";
    else if (fill)
        d.content += evenOdd ? "f*\n" : "f\n";
    else if (stroke)
        d.content += "S\n";
    else
        d.content += "n\n";
}

void PdfDocument::Engine::drawRects(const QRectF *rects, int count)
{
    // Rectangles go through drawPath, so they fill and stroke the way paths do.
    QPainterPath path;
    for (int i = 0; i < count; ++i)
        path.addRect(rects[i]);
    drawPath(path);
}

void PdfDocument::Engine::drawPath(const QPainterPath &path)
{
    const bool fill = m_brush.style() != Qt::NoBrush;
    const bool stroke = m_pen.style() != Qt::NoPen;
    if (!fill && !stroke)
        return;
    applyClip();
    if (fill)
        setFill(m_brush.color());
    if (stroke)
        setStroke(m_pen);
    // Curves are flattened into polygons already in device coordinates; each subpath is closed
    // with h before painting.
    for (const QPolygonF &poly : path.toSubpathPolygons(m_transform)) {
        for (int i = 0; i < poly.size(); ++i) {
            point(poly[i]);
            d.content += i == 0 ? "m " : "l ";
        }
        d.content += "h\n";
    }
    fillAndStroke(fill, stroke, path.fillRule() == Qt::OddEvenFill);
}

void PdfDocument::Engine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    if (count <= 0)
        return;
    QPainterPath path(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    // A polyline is only stroked; the brush is cleared for the moment and put back.
    if (mode == PolylineMode) {
        const QBrush keep = m_brush;
        m_brush = Qt::NoBrush;
        applyClip();
        if (m_pen.style() != Qt::NoPen) {
            setStroke(m_pen);
            for (int i = 0; i < count; ++i) {
                point(m_transform.map(points[i]));
                d.content += i == 0 ? "m " : "l ";
            }
            d.content += "S\n";
        }
        m_brush = keep;
        return;
    }
    path.closeSubpath();
    // OddEvenMode maps to the even-odd fill operators, the other modes to nonzero winding.
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    drawPath(path);
}

// ---- the document --------------------------------------------------------------------

PdfDocument::PdfDocument(const QString &file, double width, double height) : d(std::make_unique<Private>())
{
    // Width and height are in 96-per-inch units, as metric reports them.
    d->width = width;
    d->height = height;
    d->file.setFileName(file);
    d->ok = d->file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The second line is the binary comment PDF recommends, so file tools treat the file as
    // binary.
    d->write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    m_engine = std::make_unique<Engine>(*d);
}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::isOpen() const
{
    // Also false once any write has failed, not only when the file could not be opened.
    return d->ok;
}

bool PdfDocument::unsupported() const
{
    return d->unsupported;
}

void PdfDocument::setTitle(const QString &title)
{
    d->title = title;
}

void PdfDocument::setCreator(const QString &creator)
{
    d->creator = creator;
}

void PdfDocument::newPage()
{
    // Writes the current page and opens the next; the engine's painter keeps drawing there.
    d->closePage();
    d->openPage();
}

bool PdfDocument::finish()
{
    // With nothing drawn, one empty page is written.
    if (d->pages.isEmpty() && !d->pageOpen)
        d->openPage();   // a PDF has at least one page
    d->closePage();
    // Fonts come after every page, when each used glyph set is complete.
    for (const std::unique_ptr<Font> &f : d->fonts)
        d->writeFont(*f);
    QByteArray kids;
    for (int p : std::as_const(d->pages))
        kids += QByteArray::number(p) + " 0 R ";
    d->beginObject(2);
    d->write("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(d->pages.size()) + " >>\nendobj\n");
    d->beginObject(1);
    d->write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    d->beginObject(3);
    // Text strings as UTF-16BE after the byte order mark FEFF; Producer repeats the creator.
    d->write("<< /Title <FEFF" + utf16Hex(d->title) + "> /Creator <FEFF" + utf16Hex(d->creator) + "> /Producer <FEFF" +
             utf16Hex(d->creator) + "> >>\nendobj\n");
    const qint64 xref = d->file.pos();
    // The count includes object 0. Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit
    // generation, "n" and a line end.
    QByteArray index = "xref\n0 " + QByteArray::number(d->offsets.size()) + "\n0000000000 65535 f \n";
    for (qsizetype i = 1; i < d->offsets.size(); ++i)
        index += QByteArray::number(d->offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    index += "trailer\n<< /Size " + QByteArray::number(d->offsets.size()) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
             QByteArray::number(xref) + "\n%%EOF\n";
    d->write(index);
    d->ok = d->ok && d->file.flush();
    d->file.close();
    return d->ok;
}

void PdfDocument::drawText(QPainter &painter, const QPointF &baseline, const QString &text, double width)
{
    // Follow first, since this call does not pass through QPainter's state updates.
    m_engine->follow(painter);
    m_engine->drawText(baseline, text, painter.font(), width);
}

QPaintEngine *PdfDocument::paintEngine() const
{
    return m_engine.get();
}

// The device claims 96 dpi; millimetres follow from units, 794 units giving 210 mm.
int PdfDocument::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return qRound(d->width);
    case PdmHeight:
        return qRound(d->height);
    case PdmWidthMM:
        return qRound(d->width / 96 * 25.4);
    case PdmHeightMM:
        return qRound(d->height / 96 * 25.4);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt's fixed scale for a ratio of 1, in the integer form this metric takes.
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}

} // namespace report
