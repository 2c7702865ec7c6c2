#pragma once
// The server side of db::Database: one libpq connection to a PostgreSQL database made
// by `kelvo-admin initdb` (tables, Jet functions). Statements arrive already in the
// server's dialect with $n parameters; results come back as db::Result with the
// columns' declared spelling and the Yes/No columns marked, as from the file.

#include "Database.h"

#include <QHash>
#include <QPair>
#include <mutex>

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace db {

class PgSession {
public:
    // Connects (a postgresql:// URL or key=value words, several hosts with
    // target_session_attrs=read-write among them); throws DbError with the server's reason.
    // The password comes from ~/.pgpass or PGPASSFILE, never the URL.
    explicit PgSession(const QString &url);
    ~PgSession();
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    // Runs one statement (after every statement sent ahead of it, in the same round trip).
    // With eachRow the rows are handed over one by one (stepping stops when it returns
    // false) instead of kept. `spellings` maps lower-case output names to the spelling the
    // statement wrote; with hideRowId the tables' rowid columns are left out. Returns the
    // rows changed in `changed`. A failure of a statement sent ahead is thrown here.
    Result run(const QString &sql, const QVariantList &params, const QString &shownSql,
               const QHash<QString, QString> &spellings, bool hideRowId, int *changed,
               const std::function<bool(const QVector<QVariant> &)> &eachRow = {});
    // Selects read together in one round trip (after every statement sent ahead); with
    // ownSnapshot (outside a transaction) in a read-only transaction of their own, so they
    // see one state of the database. A failure of any is thrown.
    struct BatchItem {
        QString sql;
        QVariantList params;
        QString shown;
        QHash<QString, QString> spellings;
        bool hideRowId = false;
    };
    QVector<Result> runBatch(const QVector<BatchItem> &items, bool ownSnapshot);
    // Sends a statement whose answer nobody waits for now (inside a transaction): it
    // travels with the next statement that is waited for. Returns a ticket for changed().
    qint64 runLater(const QString &sql, const QVariantList &params, const QString &shownSql);
    // The rows a statement sent with runLater changed (waits for its answer; throws its
    // failure).
    int changed(qint64 ticket);
    // Waits for every statement sent ahead; throws the first failure.
    void settle();
    // Runs a script of statements without parameters or results.
    void execScript(const QString &script);
    // Learns the tables' columns (spelling, Yes/No) again, after a schema change.
    void loadCatalog();
    qint64 lastInsertId();
    bool inFailedTransaction() const;
    // Outside a transaction: a connection the server dropped (a restart, a network
    // break, a primary that went away) is opened again, to whichever of the URL's hosts
    // takes writes now, session settings and private carts included. Throws DbError
    // while no server can be reached.
    void reconnectIfLost();
    bool lost() const;
    // Breaks the connection as a network fault would (fault tests).
    void cutConnection();
    // Asks the server to stop the statement running now; safe from another thread.
    void cancel();

private:
    struct Pending {
        QString shown;        // the statement for an error message; empty for a prepare
        QByteArray prepared;  // a prepare's statement key, forgotten when it fails
        qint64 ticket = 0;
        bool wanted = false;  // the caller reads this result
    };
    struct Sent {
        QString error, errorShown;
        bool lost = false;
        QVector<pg_result *> results;   // of the wanted statements, in order
    };

    void prepareSession();
    Result toResult(pg_result *res, const QHash<QString, QString> &spellings, bool hideRowId,
                    const std::function<bool(const QVector<QVariant> &)> &eachRow) const;
    void send(const QString &sql, const QVariantList &params, const QString &shownSql, qint64 ticket, bool wanted);
    Sent sync();
    void forgetStatements();

    pg_conn *m_conn = nullptr;
    std::mutex m_cancelLock;
    pg_cancel *m_cancel = nullptr;   // remade with each (re)connection
    // (table oid, column number) -> declared spelling, Yes/No
    QHash<QPair<quint32, int>, QPair<QString, bool>> m_columns;
    // Statements prepared on this connection: text and parameter types -> name.
    QHash<QByteArray, QByteArray> m_prepared;
    int m_preparedNo = 0;
    QList<Pending> m_pending;
    qint64 m_lastTicket = 0;
    QHash<qint64, int> m_changed;
};

} // namespace db
