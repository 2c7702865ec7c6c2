#pragma once
// The database engine: one SQLCipher file opened with its password, or a PostgreSQL
// server shared by several counters, spoken to in the Jet SQL dialect. Every statement
// passes through the Jet translator (cached per statement text) into the engine's own
// dialect; results come back in memory and read the same from both engines.

#include "JetTranslator.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;

namespace db {

class PgSession;
class ReadWorker;
struct WriteGate;

// Every failure of the engine: open, translate, prepare, step. The text never holds
// the database password.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The file opens but cannot take a write: a read-only file, folder or mount, or a full
// disk. The text says which, in words a shop's staff can act on.
class NotWritableError : public DbError {
public:
    using DbError::DbError;
};

// Text holding a control character (NUL and the others below a space, or DEL; tab,
// line feed and carriage return are text) is refused before it reaches the engine: the
// server cuts a text at NUL, and a search with one fails. The refusal is this DbError.
bool HasControlCharacters(const QString &text);
QString ControlCharactersText();
class ControlCharacterError : public DbError {
public:
    ControlCharacterError() : DbError(ControlCharactersText()) {}
};

// The commit was sent but its answer never came (the server connection broke): the
// transaction may or may not be stored. Nothing of it may be reported as failed.
class CommitUnknownError : public DbError {
public:
    using DbError::DbError;
};

// A statement stopped on purpose: cancelled by a newer request, or giving way to a write.
class InterruptedError : public DbError {
public:
    using DbError::DbError;
};

// One value of a result. Null is distinguishable; conversions follow Jet's habits:
// a Yes/No column reads as text "True"/"False", numbers read as text in plain
// shortest decimal form.
class Field {
public:
    Field() = default;
    Field(QVariant value, bool isYesNo) : m_value(std::move(value)), m_yesNo(isYesNo) {}

    bool isNull() const { return !m_value.isValid() || m_value.isNull(); }
    QString asString() const;        // Null gives ""
    qint64 asInt() const;            // Null or non-numeric text gives 0
    double asFloat() const;          // Null or non-numeric text gives 0
    bool asBool() const;             // non-zero / "True"
    QDateTime asDateTime() const;    // stored text yyyy-MM-dd HH:mm:ss; invalid when Null
    const QVariant &raw() const { return m_value; }
    bool isYesNo() const { return m_yesNo; }

private:
    QVariant m_value;
    bool m_yesNo = false;
};

// Rows of a select, held in memory, with a cursor for the handlers that walk them.
class Result {
public:
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return int(m_columns.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QStringList &columns() const { return m_columns; }
    int columnIndex(const QString &name) const;   // case-insensitive; -1 when absent
    bool isYesNoColumn(int column) const { return m_yesNo.value(column); }

    Field value(int row, int column) const;
    Field value(int row, const QString &column) const;   // throws DbError on an unknown name

    // Cursor over the rows.
    void first() { m_pos = 0; }
    void next() { ++m_pos; }
    bool eof() const { return m_pos >= rowCount(); }
    int position() const { return m_pos; }
    Field field(const QString &column) const { return value(m_pos, column); }
    Field field(int column) const { return value(m_pos, column); }

    // Filled by the engine.
    QStringList m_columns;
    QVector<bool> m_yesNo;
    QVector<QVector<QVariant>> m_rows;

private:
    int m_pos = 0;
};

class Database;

// The rows a statement changed. On a server, inside a transaction, a statement whose
// count nobody reads is not waited for: it travels to the server with the next statement
// that is (a select, the commit), in the same round trip. Reading the count waits for it.
class RowsChanged {
public:
    RowsChanged(int rows) : m_rows(rows) {}
    RowsChanged(Database *db, qint64 ticket) : m_db(db), m_ticket(ticket) {}
    operator int() const;

private:
    Database *m_db = nullptr;
    mutable qint64 m_ticket = 0;
    mutable int m_rows = 0;
};

// The one connection of a run. Statements are Jet SQL; parameters (?) bind QVariants
// (QString, integers, double, bool, QDateTime, or an invalid QVariant for Null).
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the file with its password and checks that it can be read. Throws DbError
    // ("数据库文件不存在", wrong password, damaged or empty file) and leaves the object
    // closed. Only with create may the file be new or hold no table yet.
    void open(const QString &path, const QString &password, bool create = false);
    // Connects to a database on a PostgreSQL server made by `kelvo-admin initdb`: a
    // postgresql:// URL or libpq key=value words, the password never among them (it
    // comes from ~/.pgpass or the file PGPASSFILE names). Throws DbError.
    void openServer(const QString &url);
    static bool isServerUrl(const QString &text);
    Dialect dialect() const { return m_pg ? Dialect::Postgres : Dialect::Sqlite; }
    // Tries a write (rolled back, the file stays as it was) so that a file that can be
    // read but not written fails here and not at the first sale. Throws NotWritableError.
    void checkWritable();
    void close();
    bool isOpen() const { return m_db != nullptr || m_pg != nullptr; }
    QString path() const { return m_path; }

    // Opens a second connection to what `other` is open on, for reading off the window's
    // thread (see ReadWorker). On the file, its statements give way to the writes of
    // `other`: a write transaction there stops a running read, which the worker runs
    // again after the commit, so a long read never holds up a sale's commit.
    void openReaderOf(Database &other);
    // Checked while a statement runs (on the file every few thousand steps, on a server
    // before it is sent); returning true stops it with InterruptedError.
    void setStopCheck(std::function<bool()> check);
    // Stops the statement running now; callable from any thread.
    void interrupt();
    // Write transactions open on the connection this one reads beside (0 on a server).
    int writersActive() const;
    // Waits until no write transaction is open there; false when `abandon` said to stop waiting.
    bool waitForNoWriters(const std::function<bool()> &abandon = {});
    // The worker that reads beside this connection on its own connection; made on first
    // use, stopped by close().
    ReadWorker &reader();

    Result query(const QString &jetSql, const QVariantList &params = {});
    // A select already in the engine's dialect (a translated statement wrapped by the
    // caller, with the translation's parameters). With `eachRow` the rows are handed over
    // one by one instead of kept, and stepping stops when it returns false; the result
    // then holds the columns only.
    Result queryNative(const QString &nativeSql, const QVariantList &params = {},
                       const std::function<bool(const QVector<QVariant> &)> &eachRow = {});
    // Several selects read at once: on a server in one round trip and, outside a
    // transaction, on one snapshot; on the file one after another. Throws DbError.
    struct Select {
        QString jetSql;
        QVariantList params;
    };
    QVector<Result> queryAll(const QVector<Select> &selects);
    // Rows changed; a failure of a statement not yet waited for (see RowsChanged) is
    // thrown by the next statement of the transaction, at the latest by its commit.
    RowsChanged exec(const QString &jetSql, const QVariantList &params = {});
    // Runs a script of statements in the engine's dialect itself (schema, seed).
    void execScript(const QString &nativeScript);
    qint64 lastInsertId() const;

    // The schema version the file or server database holds (the program upgrades older
    // files at open).
    int schemaVersion();
    // Outside a transaction, connects to the server again when it dropped the connection
    // (a restart, a network break); throws DbError while it cannot be reached.
    void reconnectIfLost();


    // Nested begin/commit are counted; only the outermost really commits. A rollback
    // anywhere rolls back the whole outer transaction. Write transactions exclude each
    // other, on a server across every counter's connection.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }
    // Fault hook for tests: the next outermost commit is carried out, then its answer is
    // lost as when the connection breaks right after COMMIT reached the server (on a
    // server the connection really is cut; on the file the commit reports unknown).
    void loseNextCommitAnswer() { m_loseCommitAnswer = true; }

    // The file's SQLite handle; nullptr on a server.
    sqlite3 *handle() const { return m_db; }

    // The translated text of a Jet statement in the engine's dialect (cached); throws
    // DbError. On a server a statement that reads the clock takes it as one more
    // parameter after its own, which queryNative() binds.
    QString translate(const QString &jetSql);

private:
    friend class RowsChanged;
    struct Stmt;
    Stmt *prepare(const QString &sqliteSql);
    Result run(const QString &sql, const QVariantList &params, const QString &shownSql,
               const std::function<bool(const QVector<QVariant> &)> &eachRow);
    [[noreturn]] void fail(const QString &what, const QString &jetSql);
    void abandonServerTransaction();

    const jet::Translation &translation(const QString &jetSql);
    QVariantList withClock(const QString &nativeSql, const QVariantList &params) const;

    void enterWrite();
    void leaveWrite();

    sqlite3 *m_db = nullptr;
    std::unique_ptr<PgSession> m_pg;
    QString m_path;
    QByteArray m_key;                     // for a reader's connection to the same file
    std::shared_ptr<WriteGate> m_gate;    // shared with the readers of this file
    bool m_writeEntered = false;
    std::function<bool()> m_stopCheck;
    std::unique_ptr<ReadWorker> m_reader;
    int m_txDepth = 0;
    bool m_txFailed = false;
    bool m_loseCommitAnswer = false;
    QHash<QString, jet::Translation> m_translations;
    QHash<QString, Stmt *> m_statements;
};

// All-or-nothing block: commits in commit(), rolls back when left without it.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction();
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

// A connection string names an open Database: one connection serves the run, and
// screens and routines reach it by that name instead of opening the file again.
void registerConnection(const QString &connectionString, Database *db);
void unregisterConnection(const QString &connectionString);
Database *connectionFor(const QString &connectionString);   // nullptr when unknown

} // namespace db
