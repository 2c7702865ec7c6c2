/*
 * Carries out the admin commands on a database that is either an encrypted SQLite file or a server
 * database named by a URL: creating it from the embedded schema and seed scripts, running one
 * statement, upgrading its schema and checking it. Each public command builds its own
 * db::Database, catches db::DbError, reports through printErr and returns 0 or 1 as the exit code.
 * createDatabase and open are shared with other commands. checkDb and checkServer climb the same
 * ladder (open, schema version, the tables named in the embedded schema script, then the books);
 * for files, size, header, page-size and integrity tests come first.
 */
#include "AdminCommands.h"

#include "books/Books.h"
#include "platform/db/Database.h"
#include "platform/db/Maintenance.h"
#include "platform/db/PgSchema.h"
#include "schema/Schema.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace admin {

namespace {

// Reads a Qt resource (a ":/" path) whole as UTF-8. A resource that cannot be opened is reported
// as a DbError, so the callers' DbError handlers turn it into exit code 1 like any database
// failure.
QString resourceText(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("missing embedded script %1").arg(name));
    return QString::fromUtf8(f.readAll());
}

// Whether the statement yields a result set, decided by SQLite itself on the
// translated text. A statement that does not prepare counts as "no columns"; running
// it then reports the engine's own error.
bool returnsColumns(db::Database &database, const QString &jetSql)
{
    // On a server nothing is prepared here. The test is only whether the translated text begins
    // with the upper-case word SELECT, so any other statement takes the exec path and prints a row
    // count.
    if (database.dialect() == db::Dialect::Postgres)
        return database.translate(jetSql).startsWith(QLatin1String("SELECT"));
    const QByteArray sql = database.translate(jetSql).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // Preparing compiles without running, so even a DELETE is not carried out by this test.
    // sqlite3_prepare_v2 also succeeds with a null statement for empty or comment-only text, which
    // this branch treats as having no columns.
    if (sqlite3_prepare_v2(database.handle(), sql.constData(), sql.size(), &stmt, nullptr) != SQLITE_OK
        || !stmt) {
        // sqlite3_finalize accepts a null statement, so it is called whether or not preparing
        // produced one.
        sqlite3_finalize(stmt);
        return false;
    }
    const bool hasColumns = sqlite3_column_count(stmt) > 0;
    sqlite3_finalize(stmt);
    return hasColumns;
}

// The first column of what a pragma or plain SQLite select returns; an error of the
// engine comes back as the last line.
QStringList pragmaLines(sqlite3 *h, const char *pragma)
{
    QStringList lines;
    sqlite3_stmt *stmt = nullptr;
    // A statement that does not prepare yields its error message as the only line, so a caller
    // that expects {"ok"} sees a failure.
    if (sqlite3_prepare_v2(h, pragma, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return {QString::fromUtf8(sqlite3_errmsg(h))};
    }
    int rc;
    // Only column 0 of each row is kept; a NULL there becomes an empty string.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    // An error after some rows appends the engine's message, so the list holds the rows read so
    // far and then the error as its last line.
    if (rc != SQLITE_DONE)
        lines << QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(stmt);
    return lines;
}

// What the delivered schema promises: its tables (its version is schema::kCurrentVersion).
struct Schema {
    QStringList tables;
};

// Whether a database of `version` is the one this program works on; otherwise says why
// not: newer (refused), or older (the program upgrades it when it opens or restores it).
bool versionFits(const QString &where, int version)
{
    if (version == schema::kCurrentVersion)
        return true;
    // A non-empty refusal text is taken to mean a version above this program's; an empty one means
    // an older, upgradable version, because equality returned above. Both cases print their reason
    // and return false, so the caller stops with exit code 1.
    const QString refused = schema::VersionRefusal(version);
    if (!refused.isEmpty())
        printErr(QStringLiteral("%1 has schema version %2, newer than this program's version %3: it is refused")
                     .arg(where)
                     .arg(version)
                     .arg(schema::kCurrentVersion));
    else
        printErr(QStringLiteral("%1 has schema version %2, older than this program's version %3; the program upgrades it "
                                "when it opens or restores it, or kelvo-admin upgrade does")
                     .arg(where)
                     .arg(version)
                     .arg(schema::kCurrentVersion));
    return false;
}

Schema deliveredSchema()
{
    const QString text = resourceText(QStringLiteral(":/data/schema.sql"));
    Schema s;
    // Captures the word after CREATE TABLE, skipping an optional IF NOT EXISTS, regardless of
    // case: "create table if not exists T_MemberInfo (" yields T_MemberInfo. The expression is
    // static, so it is compiled once.
    static const QRegularExpression table(QStringLiteral("CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = table.globalMatch(text); it.hasNext();)
        s.tables << it.next().captured(1);
    return s;
}

} // namespace

void printOut(const QString &text)
{
    // Writes raw UTF-8 bytes and adds no newline, so callers end their own lines. fwrite passes
    // the text as data, so a '%' in a value is printed as it is.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void printErr(const QString &text)
{
    // Each message gets the program-name prefix and a trailing newline, so every error is one line
    // on stderr.
    const QByteArray bytes = QStringLiteral("kelvo-admin: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void open(db::Database &database, const QString &target, const QString &password)
{
    // A server URL goes through openServer, which takes no password; anything else is opened as an
    // encrypted file with the given password.
    if (db::Database::isServerUrl(target))
        database.openServer(target);
    else
        database.open(target, password);
}

namespace {

// The delivered schema and this build must agree on the version, or every open would
// upgrade or refuse a fresh database.
void checkMadeVersion(db::Database &database)
{
    // This runs inside the creating transaction, after the scripts. A mismatch throws before
    // commit, so the freshly made database is not kept.
    const int made = schema::VersionOf(database);
    if (made != schema::kCurrentVersion)
        throw db::DbError(QStringLiteral("data/schema.sql gives schema version %1; this program works on version %2")
                              .arg(made)
                              .arg(schema::kCurrentVersion));
}

// The server's database must be empty: initdb never touches tables it did not make.
void createOnServer(db::Database &database, const QString &url, const QString &schema, const QString &seed)
{
    // Counts ordinary tables (relkind 'r') in the connection's current schema only; views and
    // other schemas do not count.
    database.openServer(url);
    if (database.queryNative(QStringLiteral("SELECT 1 FROM pg_class WHERE relnamespace = current_schema()::regnamespace "
                                            "AND relkind = 'r'")).rowCount() > 0)
        throw db::DbError(QStringLiteral("the database already holds tables; it is not overwritten"));
    // The three scripts and the version check share one transaction. tx.commit() is reached only
    // if none of them throws.
    db::Transaction tx(database);
    // Seed rows need the tables, and the tables come after the Jet helper functions, so the order
    // of the three scripts matters.
    database.execScript(db::postgresJetFunctions());
    database.execScript(db::postgresSchema(schema));
    database.execScript(db::postgresSeed(seed));
    checkMadeVersion(database);
    tx.commit();
}

} // namespace

void createDatabase(db::Database &database, const QString &path, const QString &password)
{
    // Both scripts are read before anything is opened, so a missing resource fails without
    // creating a file.
    const QString schema = resourceText(QStringLiteral(":/data/schema.sql"));
    const QString seed = resourceText(QStringLiteral(":/data/seed.sql"));
    if (db::Database::isServerUrl(path)) {
        createOnServer(database, path, schema, seed);
        return;
    }
    try {
        // From here on, any exception sends control to the catch below, which closes and deletes
        // the file, so a failed create leaves no partial database. On a server, the transaction in
        // createOnServer plays that role instead.
        database.open(path, password, true);
        db::Transaction tx(database);
        database.execScript(schema);
        database.execScript(seed);
        // books::OpenBooks runs inside the same transaction, so it is part of the all-or-nothing
        // create. It runs only on files: createOnServer does not call it.
        books::OpenBooks(database);
        checkMadeVersion(database);
        tx.commit();
    } catch (...) {
        // The file is closed before it is removed. The exception is then rethrown for the caller
        // to report.
        database.close();
        QFile::remove(path);
        throw;
    }
}

int initDb(const QString &path, const QString &password)
{
    // Existing files are refused here, before createDatabase. Its cleanup deletes the path on any
    // failure and would otherwise remove a file that was already there.
    if (!db::Database::isServerUrl(path) && QFileInfo::exists(path)) {
        printErr(QStringLiteral("%1 already exists; it is not overwritten").arg(path));
        return 1;
    }
    try {
        db::Database database;
        createDatabase(database, path, password);
    } catch (const db::DbError &e) {
        printErr(QStringLiteral("cannot create %1: %2").arg(path, e.text()));
        return 1;
    }
    return 0;
}

int runSql(const QString &path, const QString &password, const QString &statement)
{
    try {
        db::Database database;
        open(database, path, password);
        // Deciding before running lets a non-select print the count from exec. For example, a
        // DELETE that removes 12 rows prints "12" and a newline.
        if (!returnsColumns(database, statement)) {
            printOut(QString::number(database.exec(statement)) + QLatin1Char('\n'));
            return 0;
        }
        const db::Result r = database.query(statement);
        // A header line of column names comes first, then one line per row. Values are converted
        // with asString and joined with tabs, without quoting.
        QString out = r.columns().join(QLatin1Char('\t')) + QLatin1Char('\n');
        for (int row = 0; row < r.rowCount(); ++row) {
            QStringList fields;
            for (int c = 0; c < r.columnCount(); ++c)
                fields << r.value(row, c).asString();
            out += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        printOut(out);
        return 0;
    } catch (const db::DbError &e) {
        printErr(e.text());
        return 1;
    }
}

namespace {

// Prints "ok" and returns 0 only when CheckBooks reports no difference. Each difference goes to
// stdout, one per line, with a summary on stderr; a DbError during the check also ends in 1.
int checkBooks(db::Database &database, const QString &path)
{
    try {
        const QList<books::Difference> differences = books::CheckBooks(database);
        if (differences.isEmpty()) {
            printOut(QStringLiteral("ok\n"));
            return 0;
        }
        QString out;
        for (const books::Difference &d : differences)
            out += d.text() + QLatin1Char('\n');
        printOut(out);
        printErr(QStringLiteral("%1: the books do not balance (%2 differences)").arg(path).arg(differences.size()));
    } catch (const db::DbError &e) {
        printErr(QStringLiteral("%1: the books cannot be checked: %2").arg(path, e.text()));
    }
    // Reached both when differences were found and when the check itself failed.
    return 1;
}

// What the delivered schema promises, on a server: its version and its tables; then the books.
int checkServer(const QString &url, bool booksOnly)
{
    // Opening errors are printed as the engine reports them, without the "not a database of this
    // program" wording used for later failures.
    db::Database database;
    try {
        database.openServer(url);
    } catch (const db::DbError &e) {
        printErr(e.text());
        return 1;
    }
    // booksOnly skips the version and table checks entirely.
    if (booksOnly)
        return checkBooks(database, url);
    try {
        // The embedded schema is read inside the try, so a missing resource is reported through
        // the catch below.
        const Schema delivered = deliveredSchema();
        // versionFits has already printed why the version does not fit.
        if (!versionFits(url, schema::VersionOf(database)))
            return 1;
        const db::Result r = database.queryNative(QStringLiteral(
            "SELECT relname FROM pg_class WHERE relnamespace = current_schema()::regnamespace AND relkind = 'r'"));
        QStringList present;
        for (int i = 0; i < r.rowCount(); ++i)
            present << r.value(i, 0).asString();
        // The comparison ignores case, since PostgreSQL stores unquoted table names in lower case
        // while the script spells them in mixed case.
        QStringList missing;
        for (const QString &table : delivered.tables)
            if (!present.contains(table, Qt::CaseInsensitive))
                missing << table;
        if (!missing.isEmpty()) {
            printErr(QStringLiteral("%1 lacks tables the program needs: %2").arg(url, missing.join(QStringLiteral(", "))));
            return 1;
        }
    } catch (const db::DbError &e) {
        printErr(QStringLiteral("%1 is not a database of this program: %2").arg(url, e.text()));
        return 1;
    }
    return checkBooks(database, url);
}

} // namespace

int upgradeDb(const QString &path, const QString &password)
{
    if (!db::Database::isServerUrl(path) && !QFileInfo::exists(path)) {
        printErr(QStringLiteral("%1 does not exist").arg(path));
        return 1;
    }
    // A file never under a running program: it would go on at the version it opened.
    db::FileInUseLock lock;
    // The lock object lives until the function returns, covering the open, the upgrade and the
    // version check. Only the InUse state stops the command; any other result lets it go on.
    // Server URLs take no lock.
    if (!db::Database::isServerUrl(path) && lock.acquire(path) == db::FileInUseLock::State::InUse) {
        printErr(QStringLiteral("%1 is in use by a running program; close it before upgrading").arg(path));
        return 1;
    }
    db::Database database;
    try {
        open(database, path, password);
        // Both the refusal and the version are read before deciding. A refused version above the
        // current one prints both numbers; any other refusal prints its own reason.
        const QString refused = schema::Refusal(database);
        const int from = schema::VersionOf(database);
        if (!refused.isEmpty()) {
            printErr(from > schema::kCurrentVersion
                         ? QStringLiteral("%1 has schema version %2, newer than this program's version %3: it is refused")
                               .arg(path)
                               .arg(from)
                               .arg(schema::kCurrentVersion)
                         : QStringLiteral("%1 is refused: %2").arg(path, refused));
            return 1;
        }
        if (from == schema::kCurrentVersion) {
            printOut(QStringLiteral("%1 is at schema version %2 already\n").arg(path).arg(from));
            return 0;
        }
        // The version is read again rather than trusting Upgrade. An upgrade that stops short
        // throws here and is reported as "not upgraded".
        schema::Upgrade(database);
        const int to = schema::VersionOf(database);
        if (to != schema::kCurrentVersion)
            throw db::DbError(QStringLiteral("the upgrade left schema version %1").arg(to));
        printOut(QStringLiteral("%1 upgraded from schema version %2 to %3\n").arg(path).arg(from).arg(to));
        return 0;
    } catch (const db::DbError &e) {
        printErr(QStringLiteral("%1 is not upgraded: %2").arg(path, e.text()));
        return 1;
    }
}

int checkDb(const QString &path, const QString &password, bool booksOnly)
{
    // Server URLs skip every file-level test and go straight to checkServer.
    if (db::Database::isServerUrl(path))
        return checkServer(path, booksOnly);
    const QFileInfo info(path);
    if (!info.exists()) {
        printErr(QStringLiteral("%1 does not exist").arg(path));
        return 1;
    }
    // A zero-byte file gets its own message rather than an opening error.
    if (info.size() == 0) {
        printErr(QStringLiteral("%1 is empty: it holds no database").arg(path));
        return 1;
    }
    QFile raw(path);
    // A file that begins with the 16-byte plain SQLite header, trailing NUL included, is reported
    // as unencrypted. If the file cannot be read here, the test is skipped and the open below
    // reports the problem.
    if (raw.open(QIODevice::ReadOnly) && raw.read(16) == QByteArray("SQLite format 3\0", 16)) {
        printErr(QStringLiteral("%1 is a plain, unencrypted SQLite file, not a database of this program").arg(path));
        return 1;
    }
    raw.close();
    db::Database database;
    try {
        // Every failure to open gets the same message, listing the possible causes, plus the
        // engine's own text.
        database.open(path, password);
    } catch (const db::DbError &e) {
        printErr(QStringLiteral("%1 cannot be opened: wrong password, or a damaged or foreign file (%2)").arg(path, e.text()));
        return 1;
    }
    if (booksOnly)
        return checkBooks(database, path);
    {
        sqlite3 *h = database.handle();
        // The page size is read after the file has been opened with its password. An error line
        // converts to 0 with toLongLong, which skips the size test. For example, 4096-byte pages
        // and a 1,000,000-byte file leave 576 bytes over, so the file is called truncated.
        const qint64 pageSize = pragmaLines(h, "PRAGMA page_size").value(0).toLongLong();
        if (pageSize > 0 && info.size() % pageSize != 0) {
            printErr(QStringLiteral("%1 is truncated or damaged: %2 bytes is not a whole number of %3-byte pages")
                         .arg(path)
                         .arg(info.size())
                         .arg(pageSize));
            return 1;
        }
        const QStringList integrity = pragmaLines(h, "PRAGMA integrity_check");
        if (integrity != QStringList{QStringLiteral("ok")}) {
            printOut(integrity.join(QLatin1Char('\n')) + QLatin1Char('\n'));
            printErr(QStringLiteral("%1 is damaged: the integrity check failed").arg(path));
            return 1;
        }
        const Schema delivered = deliveredSchema();
        if (!versionFits(path, schema::VersionOf(database)))
            return 1;
        const QStringList present = pragmaLines(h, "SELECT name FROM sqlite_master WHERE type='table'");
        QStringList missing;
        for (const QString &table : delivered.tables)
            if (!present.contains(table, Qt::CaseInsensitive))
                missing << table;
        if (!missing.isEmpty()) {
            printErr(QStringLiteral("%1 lacks tables the program needs: %2").arg(path, missing.join(QStringLiteral(", "))));
            return 1;
        }
        // The books are checked last, only once the file, version and tables have all passed.
        return checkBooks(database, path);
    }
}

} // namespace admin
