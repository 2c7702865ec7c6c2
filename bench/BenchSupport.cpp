/*
 * Supplies the benchmarks with a large generated shop database and with connections to it.
 * LargeShopDatabase makes the file once per schema version through the admin executable and caches
 * its path. LargeShop, the raw SQLite handle and ShopCopy all start from that path, while
 * LargeShopServer opens a server database named by an environment variable. Each connection is
 * opened at most once through a function-local static, and a null result is kept as well, while a
 * failed generation is tried again on the next call.
 */
#include "BenchSupport.h"
#include "core/DM.h"

#include "BuildConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>

// Defined before the include so the header declares sqlite3_key.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

QString LargeShopDatabase()
{
    static QString path;
    // Set only after a success, so a failed generation is attempted again.
    if (!path.isEmpty())
        return path;
    // Named by schema version: a file of an older schema is generated anew.
    const QString file = QDir::tempPath() + QStringLiteral("/kelvo-bench-large-v%1.dat").arg(kSchemaVersion);
    if (!QFile::exists(file)) {
        std::fprintf(stderr, "generating the large demo database (once) ...\n");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Generating under a .part name and renaming only after success keeps a half-written file
        // from passing the existence check on a later run.
        p.start(QStringLiteral(KELVO_APP_DIR "/kelvo-admin"),
                {QStringLiteral("demo"), file + QStringLiteral(".part"), QStringLiteral("--members"),
                 QStringLiteral("100000"), QStringLiteral("--sales"), QStringLiteral("1000000")});
        // Waits up to one hour; on timeout or a nonzero exit the partial file is deleted and an
        // empty path returned.
        if (!p.waitForFinished(60 * 60 * 1000) || p.exitCode() != 0) {
            QFile::remove(file + QStringLiteral(".part"));
            return {};
        }
        QFile::rename(file + QStringLiteral(".part"), file);
    }
    path = file;
    return path;
}

db::Database *LargeShopServer()
{
    static db::Database *shop = []() -> db::Database * {
        const QString url = qEnvironmentVariable("KELVO_BENCH_PG");
        if (url.isEmpty())
            return nullptr;
        auto *d = new db::Database;
        try {
            d->openServer(url);
            UpgradeSchema(*d);
        } catch (const db::DbError &e) {
            std::fprintf(stderr, "KELVO_BENCH_PG: %s\n", qPrintable(e.text()));
            delete d;
            return nullptr;
        }
        return d;
    }();
    return shop;
}

ShopCopy::ShopCopy() : m_dir(QDir::tempPath() + QStringLiteral("/kelvo-bench-copy-XXXXXX"))
{
    const QString source = LargeShopDatabase();
    // False when there is no source, no temporary folder or the copy fails; the copy is removed
    // with the folder.
    m_ok = !source.isEmpty() && m_dir.isValid() && QFile::copy(source, file());
}

QStringList TwentyGoods(db::Database &shop)
{
    static QStringList goods;
    // Filled from the first database passed in and reused for every later call. An empty result is
    // queried again next time.
    if (goods.isEmpty()) {
        const db::Result r = shop.query(QStringLiteral("select top 20 GoodsID from D_GoodsStore order by GoodsID"));
        for (int i = 0; i < r.rowCount(); ++i)
            goods << r.value(i, 0).asString();
    }
    return goods;
}

db::Database *LargeShop()
{
    static db::Database *shop = [] () -> db::Database * {
        const QString file = LargeShopDatabase();
        if (file.isEmpty())
            return nullptr;
        auto *d = new db::Database;
        try {
            d->open(file, QStringLiteral(KELVO_DB_PASSWORD));
            UpgradeSchema(*d);
        } catch (const db::DbError &) {
            delete d;
            return nullptr;
        }
        return d;
    }();
    return shop;
}

namespace {
sqlite3 *RawHandle()
{
    static sqlite3 *handle = []() -> sqlite3 * {
        const QString file = LargeShopDatabase();
        sqlite3 *h = nullptr;
        // Opens read-write without creating, so a missing file gives a null handle.
        if (file.isEmpty() || sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return nullptr;
        const QByteArray key = QByteArrayLiteral(KELVO_DB_PASSWORD);
        sqlite3_key(h, key.constData(), key.size());
        // The same page cache as the program's own connection.
        sqlite3_exec(h, "PRAGMA cache_size=-131072", nullptr, nullptr, nullptr);
        // Waits up to 2000 ms on locks the other connection holds instead of failing at once.
        sqlite3_busy_timeout(h, 2000);
        return h;
    }();
    return handle;
}
} // namespace

int RunRawSqlite(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    // Returns -1 when the statement does not prepare. Otherwise it counts rows until a step
    // returns anything but a row.
    if (sqlite3_prepare_v2(RawHandle(), sql, -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c)
            sqlite3_column_text(stmt, c);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

void ExecRawSqlite(const char *sql)
{
    // Errors are ignored.
    sqlite3_exec(RawHandle(), sql, nullptr, nullptr, nullptr);
}
