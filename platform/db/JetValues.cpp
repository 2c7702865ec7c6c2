/*
 * Converts SQLite function arguments into Arg values and hands results back, for the Jet functions
 * registered on a connection. argOf reads each value once, keeping an integer's double too and
 * treating any non-number, non-null value as text. argText, argString and argNumber then give its
 * text or numeric view, and the result helpers return values to SQLite.
 */
#include "JetValues.h"

#include <cmath>
#include <cstdio>

namespace db::jet {

Arg argOf(sqlite3_value *v)
{
    Arg a;
    a.type = sqlite3_value_type(v);
    switch (a.type) {
    case SQLITE_INTEGER:
        a.integer = sqlite3_value_int64(v);
        a.num = double(a.integer);
        break;
    case SQLITE_FLOAT:
        a.num = sqlite3_value_double(v);
        break;
    case SQLITE_NULL:
        break;
    default:
        a.type = SQLITE_TEXT;
        a.text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        a.len = sqlite3_value_bytes(v);
        // A null text pointer becomes an empty string, so later QByteArray(text, len) and
        // parseNumber never read through null.
        if (!a.text)
            a.text = "";
    }
    return a;
}

QByteArray numberText(double d)
{
    // Whole values below 1e15 print without a fraction: 42.0 gives "42", while 0.5 gives "0.5" and
    // 1e20 gives "1e+20" through %.15g.
    if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::trunc(d))
        return QByteArray::number(qint64(d));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return QByteArray(buf);
}

QByteArray argText(const Arg &a)
{
    switch (a.type) {
    case SQLITE_INTEGER:
        return QByteArray::number(a.integer);
    case SQLITE_FLOAT:
        return numberText(a.num);
    case SQLITE_NULL:
        return {};
    default:
        return QByteArray(a.text, a.len);
    }
}

QString argString(const Arg &a)
{
    return QString::fromUtf8(argText(a));
}

bool parseNumber(const char *p, int n, double &out)
{
    QByteArray s = QByteArray(p, n).trimmed();
    if (s.isEmpty())
        return false;
    bool ok = false;
    out = s.toDouble(&ok);
    // Thousands separators get a second try: "1,234.5" fails, then parses as 1234.5.
    if (!ok && s.contains(',')) {
        s.replace(",", "");
        out = s.toDouble(&ok);
    }
    // Text such as "inf" parses but is refused, so callers only get finite numbers.
    return ok && std::isfinite(out);
}

bool argNumber(const Arg &a, double &out)
{
    if (a.isNumber()) {
        out = a.num;
        return true;
    }
    if (a.type == SQLITE_TEXT)
        return parseNumber(a.text, a.len, out);
    return false;
}


void resultText(sqlite3_context *ctx, const QByteArray &s)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since s may be a temporary.
    sqlite3_result_text(ctx, s.constData(), s.size(), SQLITE_TRANSIENT);
}

void resultString(sqlite3_context *ctx, const QString &s)
{
    resultText(ctx, s.toUtf8());
}

void resultError(sqlite3_context *ctx, const QString &s)
{
    const QByteArray e = s.toUtf8();
    sqlite3_result_error(ctx, e.constData(), e.size());
}

void resultNumber(sqlite3_context *ctx, double v, bool integral)
{
    // Below 9e15 the value converts to int64 exactly; larger ones stay double.
    if (integral && std::fabs(v) < 9e15)
        sqlite3_result_int64(ctx, qint64(v));
    else
        sqlite3_result_double(ctx, v);
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}


void registerTable(sqlite3 *db, const Function *fns, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        sqlite3_create_function_v2(db, fns[i].name, fns[i].args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   fns[i].fn, nullptr, nullptr, nullptr);
}

} // namespace db::jet
