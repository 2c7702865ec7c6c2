/*
 * Gathers shared helpers for the forms: raw printing, key filtering for line edits, SQL quoting
 * and queries on a named connection, GBK-width padding and delimited splitting, INI reading and
 * writing, BMP-to-JPEG conversion and identity-card checks. Every query helper goes through
 * onConnection, which turns a missing connection or any exception into a false or empty result.
 * The INI functions reread and rewrite the whole file on each call and keep nothing between calls.
 */
#include "Routines.h"
#include "Clock.h"

#include "platform/db/Database.h"
#include "platform/db/Maintenance.h"
#include "platform/print/RawPrinter.h"
#include "platform/text/Gbk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

// ---- printing -----------------------------------------------------------------

void PrintRaw(const QString &printer, const QByteArray &data)
{
    print::printRaw(printer, data);
}

// ---- key filter -----------------------------------------------------------------

bool KeyFilter(const QString &text, int selStart, int selLen, QChar key, int mode, int decimals)
{
    // Decides whether one typed character may go into the text. Mode 1 and any mode other than 2
    // or 3 accept everything, mode 2 accepts only digits, and mode 3 accepts digits and one
    // decimal point. Escape, backspace and Enter (27, 8, 13) always pass.
    const char16_t k = key.unicode();
    if (k == 27 || k == 8 || k == 13 || mode == 1)
        return true;
    const bool digit = k >= u'0' && k <= u'9';
    if (mode == 2)
        return digit;
    if (mode != 3)
        return true;
    if (!digit && k != u'.')
        return false;
    // A point is refused when the text already holds one, or when it would go at position 0, so a
    // number never starts with '.'.
    if (k == u'.' && (text.contains(u'.') || selStart == 0))
        return false;
    // With decimals set, a character typed after the point is refused once the places are full.
    // For example, with text "12.34" and decimals 2, p is 3 and 5 - 3 = 2 places, so any key with
    // the cursor at 3 or beyond is refused, while a digit before the point still passes.
    if (decimals > 0 && selStart + selLen > 0) {
        const qsizetype p = text.indexOf(u'.') + 1;   // counted from 1; 0 when absent
        if (p > 0 && selStart >= p && text.size() - p >= decimals)
            return false;
    }
    return true;
}

namespace {

// Event filter on one line edit that swallows the key presses KeyFilter refuses. It is a child of
// the edit, so it is deleted with the edit.
class KeyFilterObject : public QObject {
public:
    KeyFilterObject(QLineEdit *edit, int mode, int decimals)
        : QObject(edit), m_edit(edit), m_mode(mode), m_decimals(decimals)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts (copy, paste, select all) and keys without a character pass.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString typed = key->text();
        if (typed.isEmpty() || typed.at(0).unicode() < 0x20 || typed.at(0).unicode() == 0x7F)
            return false;
        const bool sel = m_edit->hasSelectedText();
        const int start = sel ? m_edit->selectionStart() : m_edit->cursorPosition();
        const int length = sel ? int(m_edit->selectedText().size()) : 0;
        // Each character of the key's text is checked against the text as it was before the key,
        // with the same start. One refused character swallows the whole key press.
        for (QChar c : typed) {
            if (!KeyFilter(m_edit->text(), start, length, c, m_mode, m_decimals))
                return true;
        }
        return false;
    }

private:
    QLineEdit *m_edit;
    int m_mode;
    int m_decimals;
};

} // namespace

void InstallKeyFilter(QLineEdit *edit, int mode, int decimals)
{
    // Removes any filter an earlier call installed, so calling again changes the mode instead of
    // stacking two filters.
    for (QObject *child : edit->children()) {
        if (auto *old = dynamic_cast<KeyFilterObject *>(child)) {
            edit->removeEventFilter(old);
            delete old;
        }
    }
    edit->installEventFilter(new KeyFilterObject(edit, mode, decimals));
    // A paste or drop bypasses the key events: the validator refuses what the keys could
    // not have typed (a sign, letters, a second point, too many places).
    if (mode == 2 || mode == 3) {
        // For example, mode 3 with 2 decimals gives (\d+(\.\d{0,2})?)?, which also accepts an
        // empty edit and "12." while typing; mode 2 gives \d*.
        const QString places = decimals > 0 ? QStringLiteral("{0,%1}").arg(decimals) : QStringLiteral("*");
        const QString pattern = mode == 2 ? QStringLiteral("\\d*") : QStringLiteral("(\\d+(\\.\\d%1)?)?").arg(places);
        if (auto *old = edit->findChild<QRegularExpressionValidator *>(QString(), Qt::FindDirectChildrenOnly))
            delete old;
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    }
    // An input method would bypass the key events; numbers need none.
    edit->setAttribute(Qt::WA_InputMethodEnabled, mode != 2 && mode != 3);
}

// ---- SQL ------------------------------------------------------------------------

QString QuotedSql(const QString &text)
{
    // Doubles each single quote for use inside a quoted SQL literal, so O'Neil becomes O''Neil;
    // the caller adds the surrounding quotes.
    QString s = text;
    return s.replace(u'\'', QStringLiteral("''"));
}

QString LikeContains(const QString &text)
{
    // Builds a LIKE pattern that matches the text anywhere. Each of % * _ ? # [ is put in brackets
    // so it stands for itself, so "a_b" gives "%a[_]b%".
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (QStringView(u"%*_?#[").contains(c))
            escaped += QLatin1Char('[') + c + QLatin1Char(']');
        else
            escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

void RunSql(db::Database *db, const QString &sql, const QVariantList &params)
{
    // Without a database nothing runs. Any exception from exec is caught and dropped, so the
    // caller gets no sign of failure.
    if (!db)
        return;
    try {
        db->exec(sql, params);
    } catch (...) {
    }
}

namespace {

// Removes blanks and control characters (up to U+0020) at both ends; other white
// space, such as the ideographic space, is part of the value.
QString trimBlanks(const QString &s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s[from].unicode() <= u' ')
        ++from;
    while (to > from && s[to - 1].unicode() <= u' ')
        --to;
    return s.mid(from, to - from);
}

// Runs `work` on the named connection; false when there is none or the work fails.
template <class Work>
bool onConnection(const QString &connStr, Work &&work)
{
    // A connection string with no open connection gives false without running the work; any
    // exception from the work also gives false.
    db::Database *db = db::connectionFor(connStr);
    if (!db)
        return false;
    try {
        work(*db);
        return true;
    } catch (...) {
        return false;
    }
}

// The rows of a statement on the named connection; false when it cannot run.
bool runQuery(const QString &connStr, const QString &sql, const QVariantList &params, db::Result &out)
{
    // out is assigned only after the query returns, so on false it keeps what the caller put in.
    return onConnection(connStr, [&](db::Database &db) { out = db.query(sql, params); });
}

} // namespace

void FillCombo(const QString &connStr, const QString &sql, QComboBox *combo, const QVariantList &params)
{
    // The combo is emptied first, so a failed query or a result with fewer than two columns leaves
    // it empty. Column 0 becomes each item's data and column 1 its text, both trimmed.
    combo->clear();
    db::Result r;
    if (!runQuery(connStr, sql, params, r) || r.columnCount() < 2)
        return;
    for (int i = 0; i < r.rowCount(); ++i)
        combo->addItem(trimBlanks(r.value(i, 1).asString()), trimBlanks(r.value(i, 0).asString()));
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

QString ComboValue(const QComboBox *combo)
{
    // Returns the item's data (column 0 in FillCombo), not the shown text; returns an empty string
    // when nothing is selected.
    const int i = combo->currentIndex();
    return i < 0 ? QString() : combo->itemData(i, Qt::UserRole).toString();
}

bool SelectComboValue(QComboBox *combo, const QString &value)
{
    // Selects the first item whose data equals the value; on false the current item stays as it
    // was.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i, Qt::UserRole).toString() == value) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QString QueryLines(const QString &connStr, const QString &sql, const QVariantList &params)
{
    db::Result r;
    if (!runQuery(connStr, sql, params, r))
        return {};
    return ResultLines(r);
}

QString ResultLines(const db::Result &r)
{
    // Joins column 0 of every row with CRLF. The final trim drops the last CRLF and any blank rows
    // at the end, so rows "a ", "b" and "" give "a\r\nb".
    if (r.columnCount() < 1)
        return {};
    QString lines;
    for (int i = 0; i < r.rowCount(); ++i)
        lines += trimBlanks(r.value(i, 0).asString()) + QStringLiteral("\r\n");
    return trimBlanks(lines);
}

int QueryCount(const QString &connStr, const QString &sql, const QVariantList &params)
{
    db::Result r;
    // Counts the rows the statement returns, not a count(*) value; gives 0 when the statement
    // cannot run.
    return runQuery(connStr, sql, params, r) ? r.rowCount() : 0;
}

bool ExecSql(const QString &connStr, const QString &sql, const QVariantList &params)
{
    return onConnection(connStr, [&](db::Database &db) { db.exec(sql, params); });
}

bool QueryExists(const QString &connStr, const QString &sql, const QVariantList &params)
{
    return QueryCount(connStr, sql, params) > 0;
}

// ---- text -----------------------------------------------------------------------

QString Spaces(int n)
{
    return n > 0 ? QString(n, u' ') : QString();
}

QByteArray PadText(const QString &text, int width, bool padLeft)
{
    if (width <= 0)
        return {};
    // Widths are counted in GBK bytes, where a Chinese character takes two.
    QByteArray bytes = text::toGbk(text);
    if (bytes.size() > width) {
        // Walk whole characters so that a cut never leaves half of a double-byte one.
        qsizetype cut = 0;
        while (cut < bytes.size()) {
            // A byte of 0x81 or more starts a two-byte character. For example, with width 3 and
            // two Chinese characters (4 bytes), the first fits (cut 2) and the second would end at
            // 4, so the result is 2 bytes and one space. Cut text is always padded on the right,
            // whatever padLeft says.
            const qsizetype w = uchar(bytes[cut]) >= 0x81 ? 2 : 1;
            if (cut + w > width)
                break;
            cut += w;
        }
        bytes.truncate(cut);
        return bytes + QByteArray(width - cut, ' ');
    }
    const QByteArray pad(width - bytes.size(), ' ');
    // padLeft puts the spaces first, which right-aligns the text.
    return padLeft ? pad + bytes : bytes + pad;
}

QString NewSerialNo()
{
    // Clock's time to the second as 14 digits, so calls within one second give the same number.
    return Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QStringList SplitText(QChar delimiter, const QString &text, bool keepDuplicates)
{
    // Blanks are characters 1 to 32. They are skipped around items and also end an unquoted item,
    // so with ',' the text "a b" splits into "a" and "b".
    const auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= u' '; };
    // A NUL ends the text.
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype n = nul < 0 ? text.size() : nul;

    QStringList items;
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    while (i < n) {
        QString item;
        // A quoted item runs to the closing quote, with a doubled quote standing for one quote; an
        // unterminated quote takes the rest of the text.
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i].unicode() > u' ' && text[i] != delimiter)
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (i < n && isBlank(text[i]))
            ++i;
        // For example, with ',' the text a, "b""c" ,, d, gives a, b"c, an empty item, d, and the
        // empty item of the trailing comma.
        if (i < n && text[i] == delimiter) {
            if (i + 1 == n)
                items << QString();   // a trailing delimiter ends an empty item
            do
                ++i;
            while (i < n && isBlank(text[i]));
        }
    }
    // Without keepDuplicates, items that are equal after case folding are dropped, keeping the
    // first spelling and the order. In the example above, the second empty item goes.
    if (keepDuplicates)
        return items;
    QStringList unique;
    QSet<QString> seen;
    for (const QString &item : std::as_const(items)) {
        const QString folded = item.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            unique << item;
        }
    }
    return unique;
}

// ---- INI files ------------------------------------------------------------------

namespace {

// A file held as its lines without line ends, plus the line end to write back: CRLF when the file
// had any, otherwise LF.
struct IniText {
    QStringList lines;
    QString eol = QStringLiteral("\n");
};

enum class IniLoad { Ok, Missing, Unreadable };

IniLoad loadIni(const QString &file, IniText &ini)
{
    QFile f(file);
    // Missing and Unreadable are kept apart so that IniWrite can create a missing file but refuses
    // to overwrite one it could not read.
    if (!f.exists())
        return IniLoad::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return IniLoad::Unreadable;
    QByteArray data = f.readAll();
    // A UTF-8 byte order mark is dropped and is not written back.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    if (text.contains(QStringLiteral("\r\n")))
        ini.eol = QStringLiteral("\r\n");
    ini.lines = text.split(u'\n');
    for (QString &line : ini.lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // The empty piece after a final line end is dropped; IniWrite adds the line end again.
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty())
        ini.lines.removeLast();
    return IniLoad::Ok;
}

// The section a header line opens; a null string for other lines.
QString sectionOf(const QString &line)
{
    const QString t = trimBlanks(line);
    if (!t.startsWith(u'['))
        return {};
    // A header without ']' counts as no header. Blanks inside the brackets are trimmed, so "[ Main
    // ]" opens Main.
    const qsizetype close = t.indexOf(u']');
    return close < 0 ? QString() : trimBlanks(t.mid(1, close - 1));
}

// The key of a "key=value" line; a null string for comments and other lines.
QString keyOf(const QString &line)
{
    const QString t = trimBlanks(line);
    if (t.startsWith(u';'))
        return {};
    const qsizetype eq = t.indexOf(u'=');
    // eq <= 0 covers both a line with no '=' and a line that starts with '='.
    return eq <= 0 ? QString() : trimBlanks(t.left(eq));
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString IniRead(const QString &section, const QString &key, const QString &def, const QString &file)
{
    IniText ini;
    if (loadIni(file, ini) != IniLoad::Ok)
        return def;
    // inSection follows every header, so a key is searched in each part of a section that appears
    // more than once, and the first match wins. Names compare without case.
    bool inSection = false;
    for (const QString &line : std::as_const(ini.lines)) {
        const QString sec = sectionOf(line);
        if (!sec.isNull()) {
            inSection = sameName(sec, section);
            continue;
        }
        if (inSection && sameName(keyOf(line), key))
            return trimBlanks(line.mid(line.indexOf(u'=') + 1));
    }
    return def;
}

bool IniWrite(const QString &section, const QString &key, const QString &value, const QString &file)
{
    IniText ini;
    if (loadIni(file, ini) == IniLoad::Unreadable)
        return false;
    // A line break in the value would open new lines of its own.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString entry = key + u'=' + v;

    // Only the first header of the section is used.
    qsizetype header = -1;
    for (qsizetype i = 0; i < ini.lines.size(); ++i) {
        if (sameName(sectionOf(ini.lines[i]), section)) {
            header = i;
            break;
        }
    }
    if (header < 0) {
        // A new section goes at the end, after one blank line when the last line is not already
        // blank.
        if (!ini.lines.isEmpty() && !trimBlanks(ini.lines.last()).isEmpty())
            ini.lines << QString();
        ini.lines << u'[' + section + u']' << entry;
    } else {
        // Within the section, the first line with the key is replaced. Otherwise the entry goes
        // after the section's last non-blank line, so blank lines before the next header stay
        // below it.
        qsizetype lastEntry = header;
        bool replaced = false;
        for (qsizetype i = header + 1; i < ini.lines.size() && sectionOf(ini.lines[i]).isNull(); ++i) {
            if (sameName(keyOf(ini.lines[i]), key)) {
                ini.lines[i] = entry;
                replaced = true;
                break;
            }
            if (!trimBlanks(ini.lines[i]).isEmpty())
                lastEntry = i;
        }
        if (!replaced)
            ini.lines.insert(lastEntry + 1, entry);
    }

    // QSaveFile replaces the file only on commit, so a failed write leaves the old file whole.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write((ini.lines.join(ini.eol) + ini.eol).toUtf8());
    return out.commit();
}

// ---- numbers and files ----------------------------------------------------------

bool IsMultiple(int a, int b)
{
    if (b == 0)
        return false;
    if (b == -1)   // INT_MIN % -1 overflows
        return true;
    return a % b == 0;
}

QString TempFileName()
{
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/~SMXXXXXX.tmp"));
    if (!f.open())
        return {};
    return f.fileName();   // removed when f goes out of scope
}

bool CompactDatabase(const QString &file, const QString &password, const std::function<void()> &onProgress)
{
    // The adapter drops the step number db::CompactFile passes, so onProgress only learns that the
    // work goes on.
    db::Progress progress;
    if (onProgress)
        progress = [&onProgress](int) { onProgress(); };
    return db::CompactFile(file, password, progress).ok;
}

// ---- images ---------------------------------------------------------------------

namespace {

// The error manager must be the first member. libjpeg hands back only cinfo->err, and jpegFail
// casts it back to the whole struct to reach jump and message.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's exit on error: it formats the message into err.message and jumps
// back to the setjmp in encodeJpeg.
void jpegFail(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Encodes an RGB888 image; libjpeg reports errors by longjmp, so nothing with a
// destructor lives in this frame. The buffer is malloc'ed by libjpeg.
bool encodeJpeg(const QImage &image, int quality, unsigned char **buffer, unsigned long *size, JpegError &err)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    // setjmp returns nonzero only when jpegFail has jumped here; the compressor is then destroyed
    // and false is returned.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    // Three components per pixel match the RGB888 rows, so each scanline is passed as it is.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

[[noreturn]] void imageError(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

} // namespace

void BmpToJpeg(const QString &bmpFile, const QString &jpgFile)
{
    QImage image;
    if (!image.load(bmpFile) || image.isNull())
        imageError(QStringLiteral("无法读取图片文件: %1").arg(bmpFile));
    // Converting to RGB888 drops any alpha channel and gives the three bytes per pixel that
    // encodeJpeg expects.
    image = image.convertToFormat(QImage::Format_RGB888);

    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    JpegError err{};
    // The quality is 90 on libjpeg's scale of 0 to 100.
    const bool encoded = encodeJpeg(image, 90, &buffer, &size, err);
    const QByteArray jpeg = encoded ? QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size))
                                    : QByteArray();
    // The buffer is freed on both outcomes, after its bytes are copied; freeing a null buffer does
    // nothing.
    std::free(buffer);
    if (!encoded)
        imageError(QStringLiteral("JPEG 编码失败: %1").arg(QString::fromLocal8Bit(err.message)));

    // The JPEG file is replaced only when the whole write commits.
    QSaveFile out(jpgFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit())
        imageError(QStringLiteral("无法保存图片文件: %1").arg(jpgFile));
}

// ---- identity cards -------------------------------------------------------------

QChar IdCardCheckChar(const QString &id)
{
    // The weighted sum of the first 17 digits, modulo 11, picks the check character from kChars.
    // Characters after the 17th are ignored.
    static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static constexpr char kChars[] = "10X98765432";
    if (id.size() < 17)
        throw std::invalid_argument("identity-card number shorter than 17 characters");
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        const char16_t c = id[i].unicode();
        if (c < u'0' || c > u'9')
            throw std::invalid_argument("identity-card number with a non-digit");
        sum += (c - u'0') * kWeights[i];
    }
    return QLatin1Char(kChars[sum % 11]);
}

namespace {

bool allDigits(const QByteArray &s)
{
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    // An empty text is not all digits, so digitsValue throws on it too.
    return !s.isEmpty();
}

int digitsValue(const QByteArray &s)
{
    if (!allDigits(s))
        throw std::invalid_argument("not a number");
    return s.toInt();
}

} // namespace

QString CheckIdCard(const QString &id)
{
    // Positions and the length count GBK bytes.
    const QByteArray b = text::toGbk(id);
    const int n = int(b.size());
    if (n != 15 && n != 18)
        return QStringLiteral("身份证号不是15位或18位(%1, 实际位数:%2)").arg(id, QString::number(n));
    try {
        // A 15-digit number is read with century 19. An 18-digit number takes its century from
        // bytes 6-7, which must be 18, 19 or 20.
        int century = 19;
        QByteArray yearText, monthText, dayText;
        if (n == 18) {
            const QByteArray c = b.mid(6, 2);
            if (c != "18" && c != "19" && c != "20")
                return QStringLiteral("身份证号码无效:18位证号的年份前两位必须在18-20之间(%1)")
                    .arg(QString::fromLatin1(c));
            century = digitsValue(c);
            yearText = b.mid(8, 2);
            monthText = b.mid(10, 2);
            dayText = b.mid(12, 2);
        } else {
            // A 15-digit number has no check character; every position must be a digit.
            if (!allDigits(b))
                return QStringLiteral("身份证无效");
            yearText = b.mid(6, 2);
            monthText = b.mid(8, 2);
            dayText = b.mid(10, 2);
        }
        const int year = century * 100 + digitsValue(yearText);
        const int month = digitsValue(monthText);
        if (month < 1 || month > 12)
            return QStringLiteral("身份证号码无效:月份必须在01-12之间(%1)").arg(QString::fromLatin1(monthText));
        const int day = digitsValue(dayText);
        // Gregorian leap years. For example, the 15-digit date 800229 gives 1980, a leap year, so
        // 29 February passes; 000229 in an 18-digit number of century 19 gives 1900, which is not
        // leap, so it fails.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int maxDay = month == 2 && leap ? 29 : kDays[month - 1];
        if (day < 1 || day > maxDay)
            return QStringLiteral("身份证号码无效:日期无效,不能为零或超出当月最大值(%1)")
                .arg(QString::fromLatin1(dayText));
        // The check character must match exactly, so a lowercase x fails.
        if (n == 18 && QLatin1Char(b[17]) != IdCardCheckChar(QString::fromLatin1(b)))
            return QStringLiteral("身份证号码无效:校验位(第18位)错:(%1)").arg(id);
        return QStringLiteral("OK");
    } catch (...) {
        // digitsValue and IdCardCheckChar throw on a non-digit in the year, month or day, or in
        // the first 17 positions; that ends here as the plain invalid text.
        return QStringLiteral("身份证无效");
    }
}
