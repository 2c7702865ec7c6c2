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
struct pg_cancel;

namespace db {

class PgSession {
public:
    // Connects (a postgresql:// URL or key=value words); throws DbError with the
    // server's reason. The password comes from ~/.pgpass or PGPASSFILE, never the URL.
    explicit PgSession(const QString &url);
    ~PgSession();
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    // Runs one statement. With eachRow the rows are handed over one by one (stepping
    // stops when it returns false) instead of kept. `spellings` maps lower-case output
    // names to the spelling the statement wrote; with hideRowId the tables' rowid columns
    // are left out. Returns the rows changed in `changed`.
    Result run(const QString &sql, const QVariantList &params, const QString &shownSql,
               const QHash<QString, QString> &spellings, bool hideRowId, int *changed,
               const std::function<bool(const QVector<QVariant> &)> &eachRow = {});
    // Runs a script of statements without parameters or results.
    void execScript(const QString &script);
    // Learns the tables' columns (spelling, Yes/No) again, after a schema change.
    void loadCatalog();
    qint64 lastInsertId();
    bool inFailedTransaction() const;
    // Outside a transaction: a connection the server dropped (a restart, a network
    // break) is opened again, session settings and private carts included. Throws
    // DbError while the server cannot be reached.
    void reconnectIfLost();
    bool lost() const;
    // Asks the server to stop the statement running now; safe from another thread.
    void cancel();

private:
    void prepareSession();

    pg_conn *m_conn = nullptr;
    std::mutex m_cancelLock;
    pg_cancel *m_cancel = nullptr;   // remade with each (re)connection
    // (table oid, column number) -> declared spelling, Yes/No
    QHash<QPair<quint32, int>, QPair<QString, bool>> m_columns;
};

} // namespace db
