#pragma once
// What the registered Jet functions share: an SQLite argument as Jet sees it, Jet's text
// and number of a value, and the ways to hand a result back to SQLite.

#include <QByteArray>
#include <QString>
#include <memory>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace db::jet {

// One argument as Jet sees it; text points into SQLite's (or the caller's) memory.
struct Arg {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double num = 0;
    const char *text = nullptr;
    int len = 0;
    bool isNull() const { return type == SQLITE_NULL; }
    bool isNumber() const { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; }
};

Arg argOf(sqlite3_value *v);
// A number in Jet's text form: whole numbers without a point, else 15 significant digits.
QByteArray numberText(double d);
QByteArray argText(const Arg &a);   // Jet's text of a non-Null value
QString argString(const Arg &a);
// A text read as a number (blanks around and thousands commas allowed).
bool parseNumber(const char *p, int n, double &out);
bool argNumber(const Arg &a, double &out);

void resultText(sqlite3_context *ctx, const QByteArray &s);
void resultString(sqlite3_context *ctx, const QString &s);
void resultError(sqlite3_context *ctx, const QString &s);
void resultNumber(sqlite3_context *ctx, double v, bool integral);
bool anyNull(int argc, sqlite3_value **argv);

// One scalar function of the Jet layer; all of them are deterministic.
struct Function {
    const char *name;
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
};

void registerTable(sqlite3 *db, const Function *fns, size_t count);
template <size_t N>
void registerTable(sqlite3 *db, const Function (&fns)[N])
{
    registerTable(db, fns, N);
}

// A compiled pattern kept by SQLite while the argument stays the same constant.
template <class T, class Compile>
const T *cachedArg(sqlite3_context *ctx, int arg, std::unique_ptr<T> &local, Compile compile)
{
    if (auto *c = static_cast<T *>(sqlite3_get_auxdata(ctx, arg)))
        return c;
    local = std::make_unique<T>(compile());
    sqlite3_set_auxdata(ctx, arg, new T(*local), [](void *p) { delete static_cast<T *>(p); });
    return local.get();
}

} // namespace db::jet
