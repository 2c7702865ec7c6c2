/*
 * Supplies Jet's scalar functions and operator calls to SQLite. Each reads its arguments through
 * argOf and the Arg helpers and answers through sqlite3_result_* or the result helpers. Most
 * return Null for a Null input and report a type mismatch as a SQL error. registerFunctions
 * installs this table and then the date, format and like functions.
 */
#include "JetFunctions.h"
#include "JetDates.h"
#include "JetFormat.h"
#include "JetLike.h"
#include "JetValues.h"

#include <cmath>
#include <string>

namespace db::jet {

namespace {

// Jet's truth of a value: Null is false.
bool truth(const Arg &a, bool &ok)
{
    // Numbers are true when non-zero. Texts are matched trimmed and without case against true,
    // yes, false and no; any other text sets ok to false. Null is false with ok true, so iif(Null,
    // a, b) gives b.
    ok = true;
    if (a.isNull())
        return false;
    double v;
    if (argNumber(a, v))
        return v != 0;
    const QByteArray t = QByteArray(a.text, a.len).trimmed().toLower();
    if (t == "true" || t == "yes")
        return true;
    if (t == "false" || t == "no")
        return false;
    ok = false;
    return false;
}

void fnIif(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    bool ok;
    const bool c = truth(argOf(argv[0]), ok);
    if (!ok)
        return resultError(ctx, QStringLiteral("iif: 条件不是真假值"));
    // The chosen argument is returned as its own sqlite3_value, so its type is kept.
    sqlite3_result_value(ctx, argv[c ? 1 : 2]);
}

void fnIsNull(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? 1 : 0);
}

void fnCdbl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Arg a = argOf(argv[0]);
    if (a.isNull())
        return sqlite3_result_null(ctx);
    double v;
    if (!argNumber(a, v))
        return resultError(ctx, QStringLiteral("类型不匹配: CDbl('%1')").arg(argString(a)));
    sqlite3_result_double(ctx, v);
}

void fnClng(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Arg a = argOf(argv[0]);
    if (a.isNull())
        return sqlite3_result_null(ctx);
    double v;
    if (!argNumber(a, v))
        return resultError(ctx, QStringLiteral("类型不匹配: CLng('%1')").arg(argString(a)));
    sqlite3_result_int64(ctx, qint64(std::nearbyint(v)));   // halves to even
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double v, places = 0;
    if (!argNumber(argOf(argv[0]), v) || (argc > 1 && !argNumber(argOf(argv[1]), places)))
        return resultError(ctx, QStringLiteral("类型不匹配: Round"));
    // places is truncated to an integer. Round(0.125, 2) scales to 12.5, which rounds to even 12,
    // giving 0.12; Round(1250, -2) scales to 12.5, giving 1200.
    const double scale = std::pow(10.0, int(places));
    // Jet rounds halves to even; the scaled value is first cut to 15 digits.
    const double scaled = std::stod(numberText(v * scale).toStdString());
    const double r = std::nearbyint(scaled) / scale;
    resultNumber(ctx, r, places <= 0);
}

void fnCstr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Arg a = argOf(argv[0]);
    if (a.isNull())
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(a));
}

// InStr([start,] text, sought): 1-based, 0 when absent, Null when a text is Null;
// numbers are looked for as their text; letters compare without case.
void fnInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int start = 1;
    // start must be a number of at least 1. argv then moves up by one, so in both forms the text
    // and the sought value are read at 0 and 1.
    if (argc == 3) {
        double s;
        if (!argNumber(argOf(argv[0]), s) || s < 1)
            return resultError(ctx, QStringLiteral("instr: 起始位置无效"));
        start = int(s);
        ++argv;
    }
    const Arg text = argOf(argv[0]), sought = argOf(argv[1]);
    if (text.isNull() || sought.isNull())
        return sqlite3_result_null(ctx);
    const QString t = argString(text), x = argString(sought);
    // InStr(3, "abcabc", "A") searches from index 2 and finds index 3, returning 4. A start past
    // the text gives 0, and an empty sought text gives start.
    if (start > t.size())
        return sqlite3_result_int(ctx, 0);
    if (x.isEmpty())
        return sqlite3_result_int(ctx, start);
    sqlite3_result_int(ctx, int(t.indexOf(x, start - 1, Qt::CaseInsensitive)) + 1);
}

// a + b the Jet way.
void fnAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Arg a = argOf(argv[0]), b = argOf(argv[1]);
    if (a.isNull() || b.isNull())
        return sqlite3_result_null(ctx);
    if (a.isNumber() && b.isNumber()) {
        // Two integers add exactly unless the sum overflows 64 bits; they then fall through to the
        // double sum.
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) {
            qint64 r;
            if (!__builtin_add_overflow(a.integer, b.integer, &r))
                return sqlite3_result_int64(ctx, r);
        }
        return sqlite3_result_double(ctx, a.num + b.num);
    }
    // Two texts are joined, so '1' + '2' gives '12'.
    if (!a.isNumber() && !b.isNumber()) {
        QByteArray s(a.text, a.len);
        s.append(b.text, b.len);
        return resultText(ctx, s);
    }
    const Arg &text = a.isNumber() ? b : a;
    const Arg &number = a.isNumber() ? a : b;
    Moment m;
    if (parseMoment(text.text, text.len, m))   // a date plus days
        return resultText(ctx, momentText(addSeconds(m, qint64(std::llround(number.num * 86400.0)))));
    double v;
    // A numeric text adds as a number. resultNumber's last argument is true only when the text is
    // whole and the other operand is an integer: '3' + 2 passes true, '3.5' + 2 passes false. Any
    // other text is joined with the number's text.
    if (parseNumber(text.text, text.len, v))
        return resultNumber(ctx, v + number.num, v == std::trunc(v) && number.type == SQLITE_INTEGER);
    resultText(ctx, argText(a) + argText(b));
}

void fnConcat(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Arg a = argOf(argv[0]), b = argOf(argv[1]);
    // Unlike jet_add, one Null operand does not make the result Null; only two Nulls do.
    if (a.isNull() && b.isNull())
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(a) + argText(b));
}

bool integerOperands(sqlite3_context *ctx, sqlite3_value **argv, qint64 &a, qint64 &b, const char *op)
{
    double x, y;
    if (!argNumber(argOf(argv[0]), x) || !argNumber(argOf(argv[1]), y)) {
        resultError(ctx, QStringLiteral("%1: 类型不匹配").arg(QLatin1String(op)));
        return false;
    }
    // Both operands are rounded halves to even, and the zero check comes after the rounding, so a
    // divisor of 0.4 also fails.
    a = qint64(std::nearbyint(x));
    b = qint64(std::nearbyint(y));
    if (b == 0) {
        resultError(ctx, QStringLiteral("%1: 除数为零").arg(QLatin1String(op)));
        return false;
    }
    return true;
}

void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    qint64 a, b;
    if (integerOperands(ctx, argv, a, b, "Mod"))
        sqlite3_result_int64(ctx, a % b);
}

void fnIntDiv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    qint64 a, b;
    if (integerOperands(ctx, argv, a, b, "\\"))
        sqlite3_result_int64(ctx, a / b);
}

void fnPow(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    double a, b;
    if (!argNumber(argOf(argv[0]), a) || !argNumber(argOf(argv[1]), b))
        return resultError(ctx, QStringLiteral("^: 类型不匹配"));
    sqlite3_result_double(ctx, std::pow(a, b));
}

void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    // The length goes through SQLite's int conversion; a length beyond the text returns the whole
    // text.
    const int n = sqlite3_value_int(argv[1]);
    if (n < 0)
        return resultError(ctx, QStringLiteral("right: 长度无效"));
    resultString(ctx, argString(argOf(argv[0])).right(n));
}

template <bool Upper>
void fnCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Arg a = argOf(argv[0]);
    if (a.isNull())
        return sqlite3_result_null(ctx);
    const QString s = argString(a);
    resultString(ctx, Upper ? s.toUpper() : s.toLower());
}

} // namespace

void registerFunctions(sqlite3 *db)
{
    // There is one entry per name and arity, so instr and jet_round appear twice with the same
    // handler.
    static const Function fns[] = {
        {"iif", 3, fnIif},
        {"jet_isnull", 1, fnIsNull},
        {"cdbl", 1, fnCdbl},
        {"jet_clng", 1, fnClng},
        {"jet_round", 1, fnRound},
        {"jet_round", 2, fnRound},
        {"jet_cstr", 1, fnCstr},
        {"instr", 2, fnInstr},
        {"instr", 3, fnInstr},
        {"jet_add", 2, fnAdd},
        {"jet_concat", 2, fnConcat},
        {"jet_mod", 2, fnMod},
        {"jet_intdiv", 2, fnIntDiv},
        {"jet_pow", 2, fnPow},
        {"jet_right", 2, fnRight},
        {"jet_ucase", 1, fnCase<true>},
        {"jet_lcase", 1, fnCase<false>},
    };
    registerTable(db, fns);
    registerDateFunctions(db);
    registerFormatFunctions(db);
    registerLikeFunction(db);
}

} // namespace db::jet
