/*
 * Reads spreadsheets into tables of strings and writes them back. ReadFile sends zip files to
 * ReadXlsx and other text to DecodeText and ParseCsv. ReadXlsx uses libzip and QXmlStreamReader to
 * read the first worksheet, with shared strings, inline text, booleans and style-based dates.
 * WriteFile writes CSV with a UTF-8 byte order mark, or an .xlsx workbook through libxlsxwriter.
 * Each read returns either a table, an error text or a cancel flag in a ReadResult.
 */
#include "Sheet.h"

#include "platform/text/Gbk.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <memory>

namespace sheet {

namespace {

// ReadXlsx calls the progress callback once every 1000 rows.
constexpr int kProgressRows = 1000;

struct ZipCloser {
    // zip_discard closes the archive without writing anything back to it.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// One member of the archive; nothing when it is not there or cannot be read.
std::optional<QByteArray> Member(zip_t *zip, const QString &name)
{
    const QByteArray n = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    // A member that is missing or whose size is unknown gives nothing.
    if (zip_stat(zip, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    // A member that claims more than 1 GB is not a sheet we can hold.
    if (st.size > (zip_uint64_t(1) << 30))
        return std::nullopt;
    zip_file_t *f = zip_fopen(zip, n.constData(), 0);
    if (!f)
        return std::nullopt;
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    // A short read is treated as unreadable, not as a shorter member.
    if (got < 0 || zip_uint64_t(got) != st.size)
        return std::nullopt;
    return data;
}

// The path inside the archive of the workbook's first sheet.
QString FirstSheetPath(zip_t *zip)
{
    // Used when the workbook or its relationships are missing, or when no relationship matches.
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> workbook = Member(zip, QStringLiteral("xl/workbook.xml"));
    const std::optional<QByteArray> rels = Member(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!workbook || !rels)
        return fallback;
    QString firstId;
    QXmlStreamReader wb(*workbook);
    // Takes the first sheet element in document order. The attribute is compared by its local
    // name, so r:id matches.
    while (!wb.atEnd() && firstId.isEmpty())
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == QLatin1String("sheet"))
            for (const QXmlStreamAttribute &a : wb.attributes())
                if (a.name() == QLatin1String("id"))   // r:id
                    firstId = a.value().toString();
    if (firstId.isEmpty())
        return fallback;
    QXmlStreamReader rr(*rels);
    while (!rr.atEnd()) {
        if (rr.readNext() != QXmlStreamReader::StartElement || rr.name() != QLatin1String("Relationship"))
            continue;
        if (rr.attributes().value(QLatin1String("Id")) != firstId)
            continue;
        QString target = rr.attributes().value(QLatin1String("Target")).toString();
        // A target starting with a slash is rooted at the archive. Any other target is relative to
        // xl/, so "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
        if (target.startsWith(QLatin1Char('/')))
            return target.mid(1);
        return QStringLiteral("xl/") + target;
    }
    return fallback;
}

// The text of an <si> or <is> element: its <t> runs, without phonetic runs (<rPh>).
QString RichText(QXmlStreamReader &x)
{
    // Starts on the opening element and stops at the end tag with the same name. The phonetic
    // counter skips any <t> that sits inside <rPh>.
    const QString end = x.name().toString();
    QString text;
    int phonetic = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                text += x.readElementText();
        } else if (t == QXmlStreamReader::EndElement) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return text;
}

QStringList SharedStrings(zip_t *zip)
{
    QStringList out;
    const std::optional<QByteArray> data = Member(zip, QStringLiteral("xl/sharedStrings.xml"));
    if (!data)
        return out;
    QXmlStreamReader x(*data);
    // Each <si> keeps its place, since an s-type cell holds its 0-based position.
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
            out << RichText(x);
    return out;
}

// A number format shows a date when it is one of Excel's built-in date formats or its
// code has day or year letters outside quotes and brackets.
bool IsDateFormat(int id, const QString &code)
{
    // Built-in number format ids in these ranges are treated as dates.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Drops quoted literals, bracketed parts and backslash escapes before looking for y or d. So
    // 0.00"d" is no date, yyyy/m/d is one, and [h]:mm is not.
    static const QRegularExpression noise(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\."));
    const QString plain = QString(code).remove(noise).toLower();
    return plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d'));
}

// For each cell style (the s attribute), whether it shows a date.
QVector<bool> DateStyles(zip_t *zip)
{
    QVector<bool> out;
    const std::optional<QByteArray> data = Member(zip, QStringLiteral("xl/styles.xml"));
    if (!data)
        return out;
    QHash<int, QString> codes;
    QXmlStreamReader x(*data);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // Only custom codes met before an xf are known when that xf is judged.
            if (x.name() == QLatin1String("numFmt"))
                codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                             x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                // One entry per xf inside cellXfs, so a cell's s attribute indexes this list; xf
                // elements elsewhere are skipped.
                out << IsDateFormat(id, codes.value(id));
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return out;
}

// "B12" -> 1; -1 without letters.
int ColumnOf(QStringView ref)
{
    // Letters count in base 26 and either case is accepted: "AB3" gives 1*26+2 = 28, returned
    // 0-based as 27.
    int col = 0;
    int letters = 0;
    for (const QChar c : ref) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            col = col * 26 + (c.unicode() - 'A' + 1);
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            col = col * 26 + (c.unicode() - 'a' + 1);
        else
            break;
        ++letters;
    }
    return letters ? col - 1 : -1;
}

int RowOf(QStringView ref)
{
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    bool ok = false;
    // The row number follows any leading letters: "B12" gives 12, and no digits give -1.
    const int r = ref.mid(i).toInt(&ok);
    return ok ? r : -1;
}

QString NumberText(const QString &raw)
{
    bool ok = false;
    const double v = raw.toDouble(&ok);
    if (!ok)
        return raw;
    // Fifteen digits: what a person typed, without the binary tail (0.1 + 0.2).
    return QString::number(v, 'g', 15);
}

bool IsZip(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Only the first four bytes are checked against the zip local header signature, whatever the
    // extension.
    return f.read(4) == QByteArray("PK\x03\x04", 4);
}

ReadResult Failure(const QString &text)
{
    ReadResult r;
    r.error = text;
    return r;
}

ReadResult Cancelled()
{
    ReadResult r;
    r.cancelled = true;
    return r;
}

} // namespace

QString SerialDateText(double serial)
{
    // The whole days are counted from the code's epoch, and the fraction becomes seconds rounded
    // to the nearest second. So 45000.5 gives 45000 days and 43200 seconds, and the text gets a
    // 12:00:00 time. Flooring makes -0.25 give day -1 at 18:00:00.
    const qint64 days = qint64(std::floor(serial));
    const qint64 seconds = qRound64((serial - double(days)) * 86400.0);
    const QDateTime t = QDateTime(QDate(1899, 12, 30).addDays(days), QTime(0, 0)).addSecs(seconds);
    return seconds == 0 ? t.toString(QStringLiteral("yyyy-MM-dd")) : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

ReadResult ReadXlsx(const QString &path, const Progress &progress)
{
    int err = 0;
    Zip zip(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err));
    if (!zip)
        return Failure(QStringLiteral("无法打开Excel文件：") + path);
    const QString sheetPath = FirstSheetPath(zip.get());
    const std::optional<QByteArray> data = Member(zip.get(), sheetPath);
    if (!data)
        return Failure(QStringLiteral("文件不是可以读取的Excel工作簿（.xlsx）：") + path);
    const QStringList strings = SharedStrings(zip.get());
    const QVector<bool> dateStyles = DateStyles(zip.get());

    Table table;
    QXmlStreamReader x(*data);
    // Progress compares a character offset with a byte size, so it is only an approximate share.
    const qint64 total = data->size();
    QStringList *row = nullptr;
    int nextColumn = 0;
    qint64 rowsRead = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("row")) {
            // The r attribute is 1-based; without it the row follows the last one. Gaps are filled
            // with empty rows, so row 1 followed by row 4 adds rows 2 and 3 empty.
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            const int index = r > 0 ? r - 1 : int(table.rows.size());
            // A row number that is repeated or lower than an earlier one fails.
            if (index < table.rows.size())   // rows out of order: not something Excel writes
                return Failure(QStringLiteral("Excel文件的行顺序有误：") + path);
            while (table.rows.size() <= index)
                table.rows.append(QStringList());
            // The pointer stays valid because table.rows grows only here, and it is reset for each
            // row.
            row = &table.rows.last();
            nextColumn = 0;
            if ((++rowsRead % kProgressRows) == 0 && progress && !progress(x.characterOffset(), total))
                return Cancelled();
        } else if (x.name() == QLatin1String("c") && row) {
            const QXmlStreamAttributes a = x.attributes();
            const QString ref = a.value(QLatin1String("r")).toString();
            // A cell without a reference goes just after the previous cell.
            const int col = ref.isEmpty() ? nextColumn : ColumnOf(ref);
            // 16383 is the last of Excel's 16384 columns.
            if (col < 0 || col > 16383)
                return Failure(QStringLiteral("Excel文件的单元格有误：") + ref);
            // The reference's row must equal the current row's 1-based number, which is the
            // table's size after filling.
            if (!ref.isEmpty() && RowOf(ref) > 0 && RowOf(ref) != table.rows.size())
                return Failure(QStringLiteral("Excel文件的单元格有误：") + ref);
            nextColumn = col + 1;
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value;
            bool haveValue = false;
            // Only <v> and <is> give a value; other children such as a formula are passed over.
            while (!x.atEnd()) {
                const auto ct = x.readNext();
                if (ct == QXmlStreamReader::EndElement && x.name() == QLatin1String("c"))
                    break;
                if (ct != QXmlStreamReader::StartElement)
                    continue;
                if (x.name() == QLatin1String("v")) {
                    value = x.readElementText();
                    haveValue = true;
                } else if (x.name() == QLatin1String("is")) {
                    value = RichText(x);
                    haveValue = true;
                }
            }
            // A cell without a value leaves its position unfilled.
            if (!haveValue)
                continue;
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.toInt(&ok);
                if (!ok || i < 0 || i >= strings.size())
                    return Failure(QStringLiteral("Excel文件的共享字符串有误：") + ref);
                text = strings.at(i);
            } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")
                       || type == QLatin1String("e")) {
                text = value;
            } else if (type == QLatin1String("b")) {
                text = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else {
                bool ok = false;
                const double v = value.toDouble(&ok);
                // The default type is numeric. A number becomes a date only when the cell's style
                // is in range and marked as a date; a missing s reads as style 0.
                text = ok && style >= 0 && style < dateStyles.size() && dateStyles[style] ? SerialDateText(v)
                                                                                         : NumberText(value);
            }
            // Missing columns are padded with empty strings, and a repeated column overwrites the
            // earlier value.
            while (row->size() < col)
                row->append(QString());
            if (row->size() == col)
                row->append(text);
            else
                (*row)[col] = text;
        }
    }
    // On an XML error every row read so far is discarded.
    if (x.hasError())
        return Failure(QStringLiteral("Excel文件已损坏，无法读取：") + x.errorString());
    ReadResult r;
    r.table = std::move(table);
    return r;
}

QString DecodeText(const QByteArray &bytes, QString *encoding)
{
    auto say = [encoding](const char *name) {
        if (encoding)
            *encoding = QString::fromLatin1(name);
    };
    // A byte order mark decides first. The UTF-8 mark is stripped; for UTF-16 the decoder reads
    // the byte order from the mark, and any leading U+FEFF it keeps is removed.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        say("UTF-8");
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        say("UTF-16");
        QStringDecoder d(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        QString s = d.decode(bytes);
        if (s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        return s;
    }
    // Without a mark, strict UTF-8 is tried and any invalid sequence switches the whole text to
    // GBK. Plain ASCII reports UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError()) {
        say("UTF-8");
        return s;
    }
    say("GBK");
    return text::fromGbk(bytes);
}

QList<QStringList> ParseCsv(const QString &text)
{
    // Tab separates fields only when the first line has a tab and no comma.
    QChar sep = QLatin1Char(',');
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QStringView first = QStringView(text).left(lineEnd < 0 ? text.size() : lineEnd);
    if (first.contains(QLatin1Char('\t')) && !first.contains(QLatin1Char(',')))
        sep = QLatin1Char('\t');

    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;      // inside quotes
    // A quote opens quoting only at the very start of a field. After the closing quote, later
    // characters are kept literally, so "ab"c reads abc.
    bool wasQuoted = false;   // the field began with a quote
    const qsizetype n = text.size();
    auto endField = [&] {
        row << field;
        field.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endField();
        rows << row;
        row.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no line break, including one ending in a quoted empty field. A
    // trailing line break adds no empty row, and empty text gives no rows.
    if (!field.isEmpty() || !row.isEmpty() || wasQuoted)
        endRow();
    return rows;
}

ReadResult ReadFile(const QString &path, const Progress &progress)
{
    // Checks run in this order: existence, the zip signature, the .xls extension, then text.
    if (!QFileInfo::exists(path))
        return Failure(QStringLiteral("文件不存在：") + path);
    if (IsZip(path))
        return ReadXlsx(path, progress);
    if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return Failure(QStringLiteral("不能读取旧的Excel格式（.xls），请在Excel中另存为.xlsx或CSV文件后再导入。"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Failure(QStringLiteral("无法打开文件：") + path);
    const QByteArray bytes = f.readAll();
    // A NUL byte means binary data unless a UTF-16 mark is present, so UTF-16 without a mark is
    // rejected.
    if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        return Failure(QStringLiteral("文件不是CSV文本，也不是Excel工作簿（.xlsx）：") + path);
    Table table;
    table.rows = ParseCsv(DecodeText(bytes, &table.encoding));
    // Progress is reported once, after parsing; cancelling drops the table.
    if (progress && !progress(bytes.size(), bytes.size()))
        return Cancelled();
    ReadResult r;
    r.table = std::move(table);
    return r;
}

bool WriteFile(const QString &path, const QList<QStringList> &rows, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Any name not ending in .xlsx is written as CSV with CRLF line ends. A cell is quoted only if
    // it holds a comma, quote, CR or LF, with quotes doubled; tabs are not quoted.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        QByteArray out("\xEF\xBB\xBF");
        for (const QStringList &row : rows) {
            QStringList cells;
            for (const QString &c : row) {
                const bool quote = c.contains(QLatin1Char(',')) || c.contains(QLatin1Char('"'))
                                   || c.contains(QLatin1Char('\n')) || c.contains(QLatin1Char('\r'));
                cells << (quote ? QLatin1Char('"') + QString(c).replace(QLatin1String("\""), QLatin1String("\"\""))
                                      + QLatin1Char('"')
                                : c);
            }
            out += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
        }
        // QSaveFile replaces the target only when every byte is written and commit succeeds.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
            return fail(QStringLiteral("无法写入文件：") + path);
        return true;
    }
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return fail(QStringLiteral("无法写入文件：") + path);
    lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@");   // card numbers such as 0012 stay texts
    // The column count comes from the first row. The width 14 and text format are set on those
    // columns only.
    const int columns = rows.isEmpty() ? 0 : int(rows.first().size());
    if (columns > 0)
        worksheet_set_column(ws, 0, lxw_col_t(columns - 1), 14, text);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            // Every cell is written as a string. Row 0 gets the bold format instead of the text
            // format.
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(),
                                   r == 0 ? bold : text);
        }
    // workbook_close writes the file. On failure the partial file is removed and libxlsxwriter's
    // error text is added to the message.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(path);
        return fail(QStringLiteral("无法写入文件：%1（%2）").arg(path, QString::fromUtf8(lxw_strerror(rc))));
    }
    return true;
}

} // namespace sheet
