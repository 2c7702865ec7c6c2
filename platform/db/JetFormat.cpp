/*
 * Implements Jet's format(): compileFormat turns a pattern into a FormatSpec, which is a named
 * format, a number pattern built from 0 # . , % and literals, or a date pattern of y M d h n s
 * parts. formatArg then applies a spec to one argument, reading it as a number or a Moment, and
 * falls back to the argument's own text when it cannot be read that way. The SQL function fnFormat
 * gets its compiled pattern through cachedArg before formatting. formatValue builds an Arg from a
 * QVariant and reuses compileFormat and formatArg, so display code and SQL follow the same rules.
 * An Invalid spec reports its whole pattern as an error.
 */
#include "JetFormat.h"
#include "JetDates.h"
#include "JetValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace db::jet {

namespace {

// One compiled pattern, whose kind decides which fields are read: parts for Date, prefix, suffix
// and the digit counts for Number, error (the whole pattern text) for Invalid, and none for
// General.
struct FormatSpec {
    enum Kind { General, Date, Number, Invalid } kind = General;
    QString error;
    // Date: parts of kind 'L' (literal), 'y', 'M' (month), 'd', 'h', 'n' (minute), 's'
    struct Part {
        char kind;
        int width;
        QByteArray literal;
    };
    std::vector<Part> parts;
    // Number
    QByteArray prefix, suffix;
    // intMin counts the 0s before the point. decMax counts the placeholders after it, and decMin
    // is the position of the last 0 among them, so "0.0#" gives intMin 1, decMin 1 and decMax 2.
    int intMin = 0, decMin = 0, decMax = 0;
    bool grouping = false, point = false, percent = false;
};

// Literal characters of a pattern: "quoted text" and \x stand for themselves.
bool takeLiteral(const QString &p, int &i, QString &lit)
{
    const QChar c = p[i];
    if (c == QLatin1Char('"')) {
        // With no closing quote, the literal runs to the end of the pattern.
        const int j = p.indexOf(QLatin1Char('"'), i + 1);
        lit += p.mid(i + 1, (j < 0 ? p.size() : j) - i - 1);
        i = j < 0 ? p.size() : j + 1;
        return true;
    }
    // A backslash that is the last character is not taken here, so the caller adds it as an
    // ordinary character.
    if (c == QLatin1Char('\\') && i + 1 < p.size()) {
        lit += p[i + 1];
        i += 2;
        return true;
    }
    return false;
}

// Splits the pattern into a literal prefix, one run of placeholder characters and a literal
// suffix. Only the first run counts, so anything after it lands in the suffix.
FormatSpec compileNumber(const QString &p)
{
    FormatSpec f;
    f.kind = FormatSpec::Number;
    QString prefix, suffix;
    int i = 0;
    const int n = p.size();
    auto numberChar = [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(','); };
    while (i < n && !numberChar(p[i])) {
        if (!takeLiteral(p, i, prefix))
            prefix += p[i++];
    }
    bool afterPoint = false;
    while (i < n && numberChar(p[i])) {
        const QChar c = p[i++];
        if (c == QLatin1Char('.')) {
            afterPoint = f.point = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                f.grouping = true;
        } else if (afterPoint) {
            ++f.decMax;
            if (c == QLatin1Char('0'))
                f.decMin = f.decMax;
        } else if (c == QLatin1Char('0')) {
            ++f.intMin;
        }
    }
    while (i < n) {
        if (!takeLiteral(p, i, suffix))
            suffix += p[i++];
    }
    // A 0 in the prefix or suffix, or a # in the suffix, means there was a second placeholder run,
    // as in "0 0", and the pattern is rejected.
    if (prefix.contains(QLatin1Char('0')) || suffix.contains(QLatin1Char('0')) || suffix.contains(QLatin1Char('#'))) {
        f.kind = FormatSpec::Invalid;
        f.error = p;
    }
    f.percent = prefix.contains(QLatin1Char('%')) || suffix.contains(QLatin1Char('%'));
    f.prefix = prefix.toUtf8();
    f.suffix = suffix.toUtf8();
    return f;
}

// Each run of one letter from y m d h n s, matched without case, becomes a part whose width is the
// run length. Every other character, quoted text and \x build literal parts between them. A month
// or day run longer than two rejects the pattern at once.
FormatSpec compileDate(const QString &p)
{
    FormatSpec f;
    f.kind = FormatSpec::Date;
    QString lit;
    auto flush = [&] {
        if (!lit.isEmpty())
            f.parts.push_back({'L', 0, lit.toUtf8()});
        lit.clear();
    };
    int i = 0;
    const int n = p.size();
    while (i < n) {
        if (takeLiteral(p, i, lit))
            continue;
        const QChar c = p[i];
        const char lower = char(c.toLower().toLatin1());
        // strchr also finds the terminating NUL, so the && lower check keeps a NUL character
        // literal; a non-ASCII character is always a literal.
        if (c.unicode() < 128 && std::strchr("ymdhns", lower) && lower) {
            int j = i;
            while (j < n && p[j].toLower() == c.toLower())
                ++j;
            const int w = j - i;
            flush();
            // Both m and M start as month; the pass after the loop turns some of them into minutes
            // ('n').
            const char kind = lower == 'm' ? 'M' : lower;
            if ((kind == 'M' || kind == 'd') && w > 2) {
                f.kind = FormatSpec::Invalid;
                f.error = p;
                return f;
            }
            f.parts.push_back({kind, w, {}});
            i = j;
        } else {
            lit += c;
            ++i;
        }
    }
    flush();
    // An m right after an hour (a ':' between allowed), or right before seconds, is minutes.
    auto onlyColon = [](const FormatSpec::Part &x) { return x.kind == 'L' && x.literal == ":"; };
    // For example, "hh:mm" is h, ":", M, and that M becomes n; "mm:ss" also becomes n. Only a
    // literal that is exactly ":" is skipped, so "yyyy-mm-dd" and "h mm" keep month.
    for (size_t k = 0; k < f.parts.size(); ++k) {
        if (f.parts[k].kind != 'M')
            continue;
        size_t b = k;
        if (b > 0 && onlyColon(f.parts[b - 1]))
            --b;
        const bool afterHour = b > 0 && f.parts[b - 1].kind == 'h';
        size_t a = k + 1;
        if (a < f.parts.size() && onlyColon(f.parts[a]))
            ++a;
        const bool beforeSecond = a < f.parts.size() && f.parts[a].kind == 's';
        if (afterHour || beforeSecond)
            f.parts[k].kind = 'n';
    }
    return f;
}

// Named formats are matched after trimming and without case. An empty pattern or General Number
// gives the General spec, which formats a value as its own text.
FormatSpec compileFormat(const QString &pattern)
{
    const QString named = pattern.trimmed().toLower();
    if (named.isEmpty() || named == QLatin1String("general number"))
        return {};
    if (named == QLatin1String("fixed"))
        return compileNumber(QStringLiteral("0.00"));
    if (named == QLatin1String("standard"))
        return compileNumber(QStringLiteral("#,##0.00"));
    if (named == QLatin1String("percent"))
        return compileNumber(QStringLiteral("0.00%"));
    if (named == QLatin1String("short date"))
        return compileDate(QStringLiteral("yyyy-MM-dd"));
    if (named == QLatin1String("long time"))
        return compileDate(QStringLiteral("HH:mm:ss"));
    if (named == QLatin1String("short time"))
        return compileDate(QStringLiteral("HH:mm"));
    if (named == QLatin1String("general date"))
        return compileDate(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Patterns with ; sections are rejected rather than compiled.
    if (pattern.contains(QLatin1Char(';'))) {
        FormatSpec f;
        f.kind = FormatSpec::Invalid;
        f.error = pattern;
        return f;
    }
    // Digits placeholders make a number pattern (outside quotes).
    bool quoted = false;
    // A backslash skips the character after it, so \0 stays a literal and does not make the
    // pattern numeric; any unquoted 0 or # does.
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (!quoted && (c == QLatin1Char('0') || c == QLatin1Char('#')))
            return compileNumber(pattern);
    }
    // Anything else is a date pattern, even one with no date letters, which then prints only its
    // literals.
    return compileDate(pattern);
}

// Writes v with at least `width` digits; returns the new end.
char *putNumber(char *p, int v, int width)
{
    // v is taken as non-negative. Digits are collected in reverse, zero-padded up to width, then
    // copied out forwards: v 7 with width 2 gives 07, and 2026 with width 2 keeps all four digits.
    char tmp[12];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n < width)
        tmp[n++] = '0';
    while (n > 0)
        *p++ = tmp[--n];
    return p;
}

QByteArray formatMoment(const Moment &m, const FormatSpec &f)
{
    int y, mo, d;
    m.date.getDate(&y, &mo, &d);
    QByteArray out;
    for (const FormatSpec::Part &p : f.parts) {
        if (p.kind == 'L') {
            out += p.literal;
            continue;
        }
        char buf[16];
        char *e = buf;
        // Widths above two print as two, so hhh behaves like hh.
        const int w = std::min(p.width, 2);
        switch (p.kind) {
        case 'y':
            // yyy and longer give the four-digit year, yy the last two digits, and a single y the
            // day of the year, e.g. 1 for 1 January.
            e = p.width >= 3 ? putNumber(buf, y, 4) : p.width == 2 ? putNumber(buf, y % 100, 2) : putNumber(buf, m.date.dayOfYear(), 1);
            break;
        case 'M':
            e = putNumber(buf, mo, w);
            break;
        case 'd':
            e = putNumber(buf, d, w);
            break;
        case 'h':
            e = putNumber(buf, m.secs / 3600, w);
            break;
        case 'n':
            e = putNumber(buf, m.secs / 60 % 60, w);
            break;
        case 's':
            e = putNumber(buf, m.secs % 60, w);
            break;
        }
        out.append(buf, int(e - buf));
    }
    return out;
}

// Rounds half away from zero on the value's 15 significant digits, as Jet does, so
// that 2.675 gives 2.68.
QByteArray formatNumber(double v, const FormatSpec &f)
{
    if (!std::isfinite(v))
        return numberText(v);
    if (f.percent)
        v *= 100;
    const bool negative = v < 0;
    char buf[64];
    // %.14e gives 15 significant digits, which is where the value is cut to 15 digits. 2.675
    // prints as 2.67500000000000e+00, so digits is 267500000000000 and exponent 0 gives pointPos
    // 1.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    QByteArray digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    int pointPos = std::atoi(p + 1) + 1;
    // The leading 0 leaves room for a carry, so 9.996 with two decimals becomes 10.00. Small
    // values get further zeros until the point falls after at least one digit: 0.001 ends as
    // 000100... with pointPos 1.
    digits.prepend('0');
    ++pointPos;
    while (pointPos < 1) {
        digits.prepend('0');
        ++pointPos;
    }
    // Continuing 2.675 with "0.00": digits is 0267500..., pointPos 2 and keep 4. digits[4] is 5,
    // so the kept 0267 rounds up to 0268, giving integer part 2 and fraction 68.
    const int keep = pointPos + f.decMax;
    if (keep < digits.size()) {
        const bool up = digits[keep] >= '5';
        digits.truncate(keep);
        for (int k = keep - 1; up && k >= 0; --k) {
            if (digits[k] == '9') {
                digits[k] = '0';
            } else {
                digits[k] = char(digits[k] + 1);
                break;
            }
        }
    } else {
        // Short digit strings are padded with zeros, so frac holds exactly decMax digits before
        // trimming.
        digits.append(QByteArray(keep - digits.size(), '0'));
    }
    QByteArray intPart = digits.left(pointPos);
    QByteArray frac = digits.mid(pointPos);
    int lead = 0;
    while (lead < intPart.size() && intPart[lead] == '0')
        ++lead;
    intPart = intPart.mid(lead);
    // Trailing zeros beyond decMin come from # and are dropped. With intMin 0 an all-zero integer
    // part becomes empty, so "#.00" formats 0.5 as .50.
    while (frac.size() > f.decMin && frac.endsWith('0'))
        frac.chop(1);
    if (intPart.size() < f.intMin)
        intPart.prepend(QByteArray(f.intMin - intPart.size(), '0'));
    // A comma goes before each group of three, counted from the right: 1234567 becomes 1,234,567.
    if (f.grouping && intPart.size() > 3) {
        QByteArray g;
        for (int k = 0; k < intPart.size(); ++k) {
            if (k > 0 && (intPart.size() - k) % 3 == 0)
                g += ',';
            g += intPart[k];
        }
        intPart = g;
    }
    // A negative value that rounded to all zeros prints without a minus, so -0.001 with "0.00"
    // gives 0.00.
    const bool zero = !std::any_of(digits.begin(), digits.end(), [](char c) { return c != '0'; });
    QByteArray out;
    if (negative && !zero)
        out += '-';
    out += f.prefix + intPart;
    if (f.point)
        out += '.' + frac;
    out += f.suffix;
    return out;
}

enum class Outcome { Null, Text, Error };

// A Null input yields Outcome::Null before the spec is looked at, so an invalid pattern raises its
// error only for non-Null values.
Outcome formatArg(const Arg &a, const FormatSpec &f, QByteArray &out)
{
    if (a.isNull())
        return Outcome::Null;
    switch (f.kind) {
    case FormatSpec::Invalid:
        out = "format: 不支持的格式 " + f.error.toUtf8();
        return Outcome::Error;
    case FormatSpec::General:
        out = argText(a);
        return Outcome::Text;
    case FormatSpec::Number: {
        double v;
        if (argNumber(a, v))
            out = formatNumber(v, f);
        else
            out = argText(a);   // Jet returns a text it cannot read as a number unchanged
        return Outcome::Text;
    }
    case FormatSpec::Date: {
        Moment m;
        if (argMoment(a, m))
            out = formatMoment(m, f);
        else
            out = argText(a);
        return Outcome::Text;
    }
    }
    return Outcome::Null;
}

// With one argument or a Null pattern, the static General spec is used. Otherwise the spec comes
// from cachedArg, which is given local and the lambda that compiles the pattern text.
void fnFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const Arg a = argOf(argv[0]);
    if (a.isNull())
        return sqlite3_result_null(ctx);
    static const FormatSpec general;
    const FormatSpec *spec = &general;
    std::unique_ptr<FormatSpec> local;
    if (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL) {
        spec = cachedArg(ctx, 1, local, [&] {
            return compileFormat(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])),
                                                   sqlite3_value_bytes(argv[1])));
        });
    }
    QByteArray out;
    switch (formatArg(argOf(argv[0]), *spec, out)) {
    case Outcome::Null:
        sqlite3_result_null(ctx);
        break;
    case Outcome::Error:
        sqlite3_result_error(ctx, out.constData(), out.size());
        break;
    case Outcome::Text:
        resultText(ctx, out);
        break;
    }
}

} // namespace

// Turns the QVariant into an Arg and runs the same formatArg as the SQL function. On an Error or
// Null outcome it returns value.toString() instead.
QString formatValue(const QVariant &value, const QString &pattern)
{
    if (!value.isValid() || value.isNull())
        return {};
    Arg a;
    QByteArray storage;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        a.type = SQLITE_INTEGER;
        a.integer = value.toLongLong();
        a.num = double(a.integer);
        break;
    case QMetaType::Bool:
        a.type = SQLITE_INTEGER;
        // A boolean takes Jet's true value, -1.
        a.integer = value.toBool() ? -1 : 0;
        a.num = double(a.integer);
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        a.type = SQLITE_FLOAT;
        a.num = value.toDouble();
        break;
    case QMetaType::QDateTime:
        // Dates become text in the form argMoment reads; a QDate is pinned to midnight.
        storage = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        break;
    case QMetaType::QDate:
        storage = value.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
        break;
    default:
        storage = value.toString().toUtf8();
    }
    // Branches that set no type leave it SQLITE_NULL, so the text in storage is used. storage must
    // outlive a, which points into it.
    if (a.type == SQLITE_NULL) {
        a.type = SQLITE_TEXT;
        a.text = storage.constData();
        a.len = storage.size();
    }
    QByteArray out;
    if (formatArg(a, compileFormat(pattern), out) != Outcome::Text)
        return value.toString();
    return QString::fromUtf8(out);
}

void registerFormatFunctions(sqlite3 *db)
{
    // Both arities map to fnFormat, which reads argc to see whether a pattern was given.
    static const Function fns[] = {
        {"format", 1, fnFormat},
        {"format", 2, fnFormat},
    };
    registerTable(db, fns);
}

} // namespace db::jet
