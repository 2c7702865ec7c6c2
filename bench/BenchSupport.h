#pragma once
// The generated "large shop" database the benchmarks run on, made once by kelvo-admin
// and reused between runs.

#include "platform/db/Database.h"

#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Path of the large demo database (100,000 members, 1,000,000 consumptions, ~3,000,000
// goods lines, 10,000 goods); empty when kelvo-admin cannot make it.
QString LargeShopDatabase();

// The shared connection on the large database, opened once; nullptr when unavailable.
db::Database *LargeShop();
// The same shop on a PostgreSQL server: KELVO_BENCH_PG names a database made with
// `kelvo-admin initdb URL` and `kelvo-admin demo URL --members 100000 --sales 1000000`.
// nullptr when it is not set or cannot be reached.
db::Database *LargeShopServer();
using ShopSource = db::Database *(*)();

// A private copy of the large shop in its own folder, removed afterwards: for
// benchmarks that write.
class ShopCopy {
public:
    ShopCopy();
    bool ok() const { return m_ok; }
    QString file() const { return m_dir.filePath(QStringLiteral("JQ_CardMgr.dat")); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// The first 20 goods of the large shop, for the 20-line checkouts.
QStringList TwentyGoods(db::Database &shop);

// Hand-written SQLite on a second, plain connection to the same file (SQLite's own
// LIKE, no Jet functions): RunRawSqlite steps all rows of a select and reads every
// column, ExecRawSqlite runs a script.
int RunRawSqlite(const char *sql);
void ExecRawSqlite(const char *sql);

// Skips a benchmark with a message when the shop of `source` is missing.
#define REQUIRE_SHOP(state, source)                                          \
    db::Database *shop = source();                                           \
    if (!shop) {                                                             \
        state.SkipWithError("large shop unavailable (kelvo-admin, or KELVO_BENCH_PG)"); \
        return;                                                              \
    }

// Skips a benchmark with a message when the large database is missing.
#define REQUIRE_LARGE_SHOP(state)                                             \
    db::Database *shop = LargeShop();                                         \
    if (!shop) {                                                              \
        state.SkipWithError("large demo database unavailable (kelvo-admin)"); \
        return;                                                               \
    }
