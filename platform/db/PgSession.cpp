#include "PgSession.h"

#include <QRegularExpression>
#include <sys/socket.h>

#include <QTimeZone>
#include <libpq-fe.h>

namespace db {

namespace {

// Type oids of the built-in types the client reads and binds.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

const char *kDateFormat = "yyyy-MM-dd HH:mm:ss";

QString serverError(PGconn *conn, PGresult *res = nullptr)
{
    const char *text = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    return QString::fromUtf8(text).trimmed();
}

QVariant valueOf(PGresult *res, int row, int column)
{
    if (PQgetisnull(res, row, column))
        return QVariant();
    const char *text = PQgetvalue(res, row, column);
    switch (PQftype(res, column)) {
    case kBool:
        return QVariant(qint64(text[0] == 't' ? 1 : 0));
    case kInt2:
    case kInt4:
    case kInt8:
        return QVariant(qint64(QByteArray(text).toLongLong()));
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(QByteArray(text).toDouble());
    default:
        return QVariant(QString::fromUtf8(text, PQgetlength(res, row, column)));
    }
}

// A result that frees itself.
struct Res {
    PGresult *res;
    ~Res() { PQclear(res); }
    bool ok() const
    {
        const ExecStatusType s = PQresultStatus(res);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
};

} // namespace

PgSession::PgSession(const QString &url)
{
    m_conn = PQconnectdb(url.toUtf8().constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = serverError(m_conn);
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DbError(QStringLiteral("无法连接数据库服务器: %1").arg(why));
    }
    prepareSession();
}

void PgSession::prepareSession()
{
    forgetStatements();
    {
        std::lock_guard lock(m_cancelLock);
        if (m_cancel)
            PQfreeCancel(m_cancel);
        m_cancel = PQgetCancel(m_conn);
    }
    PQsetClientEncoding(m_conn, "UTF8");
    // Notices ("... does not exist, skipping") are no news to the counter.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    // Moments as the file stores them, and the clock of this counter's time zone.
    QString setup = QStringLiteral("SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'postgres';");
    // A shop's database is read from the server's memory or an SSD, where a page found
    // by an index costs about what the next page of a scan does; with the disk-era
    // default the planner reads every member to join the few hundred a search found.
    setup += QStringLiteral("SET random_page_cost = 1.1;");
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty())
        setup += QStringLiteral("SET TimeZone = '%1';").arg(QString::fromUtf8(zone).remove(QLatin1Char('\'')));
    execScript(setup);
    // The carts: each connection works on its own copy of the tables marked for it.
    const Result marked = run(QStringLiteral("SELECT c.relname, current_schema() FROM pg_class c WHERE c.relkind = 'r' "
                                             "AND c.relnamespace = current_schema()::regnamespace "
                                             "AND obj_description(c.oid, 'pg_class') = 'private to each connection'"),
                              {}, QString(), {}, false, nullptr);
    QString copies;
    for (int i = 0; i < marked.rowCount(); ++i)
        copies += QStringLiteral("CREATE TEMP TABLE %1 (LIKE %2.%1 INCLUDING ALL);")
                      .arg(marked.value(i, 0).asString(), marked.value(i, 1).asString());
    if (!copies.isEmpty())
        execScript(copies);
    loadCatalog();
}

void PgSession::forgetStatements()
{
    m_prepared.clear();
    m_pending.clear();
    m_changed.clear();
}

PgSession::~PgSession()
{
    if (m_cancel)
        PQfreeCancel(m_cancel);
    PQfinish(m_conn);
}

void PgSession::loadCatalog()
{
    m_columns.clear();
    const Result r = run(
        QStringLiteral("SELECT a.attrelid::int8, a.attnum::int8, coalesce(col_description(a.attrelid, a.attnum), a.attname), "
                       "t.typname = 'yesno' FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                       "JOIN pg_type t ON t.oid = a.atttypid WHERE c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
                       "AND (c.relnamespace = current_schema()::regnamespace OR c.relnamespace = pg_my_temp_schema())"),
        {}, QString(), {}, false, nullptr);
    for (int i = 0; i < r.rowCount(); ++i)
        m_columns.insert({quint32(r.value(i, 0).asInt()), int(r.value(i, 1).asInt())},
                         {r.value(i, 2).asString(), r.value(i, 3).asInt() != 0});
}

void PgSession::send(const QString &sql, const QVariantList &params, const QString &shownSql, qint64 ticket, bool wanted)
{
    if (PQpipelineStatus(m_conn) == PQ_PIPELINE_OFF)
        PQenterPipelineMode(m_conn);
    const int n = int(params.size());
    std::vector<QByteArray> texts(static_cast<size_t>(n));
    std::vector<const char *> values(static_cast<size_t>(n), nullptr);
    std::vector<Oid> types(static_cast<size_t>(n), 0);   // 0: the server infers the type from the place
    for (int i = 0; i < n; ++i) {
        const QVariant &v = params[i];
        if (!v.isValid() || v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Bool:
            texts[i] = v.toBool() ? "1" : "0";
            types[i] = kInt8;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            texts[i] = QByteArray::number(v.toLongLong());
            types[i] = kInt8;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            texts[i] = QByteArray::number(v.toDouble(), 'g', 17);
            types[i] = kFloat8;
            break;
        case QMetaType::QDateTime:
            texts[i] = v.toDateTime().toString(QString::fromLatin1(kDateFormat)).toUtf8();
            break;
        case QMetaType::QDate:
            texts[i] = QDateTime(v.toDate(), QTime(0, 0)).toString(QString::fromLatin1(kDateFormat)).toUtf8();
            break;
        default:
            texts[i] = v.toString().toUtf8();
        }
        values[i] = texts[i].constData();
    }
    const QByteArray text = sql.toUtf8();
    // A LIKE's plan depends on its pattern (a trigram index, or none for one character):
    // such a statement is planned anew with its values each time. Others are prepared
    // once per connection and their plans kept.
    bool ok;
    static const QRegularExpression control(QStringLiteral("^(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|DEALLOCATE)\\b"));
    if (text.contains("jet_like") || control.match(sql).hasMatch()) {
        ok = PQsendQueryParams(m_conn, text.constData(), n, types.data(), values.data(), nullptr, nullptr, 0);
    } else {
        QByteArray key = text;
        for (Oid t : types)
            key += ':' + QByteArray::number(t);
        auto it = m_prepared.constFind(key);
        if (it == m_prepared.constEnd()) {
            if (m_prepared.size() >= 400) {
                // Bounded: the server keeps every prepared statement of the session.
                PQsendQueryParams(m_conn, "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0);
                m_pending.append({QStringLiteral("DEALLOCATE ALL"), {}, 0, false});
                m_prepared.clear();
            }
            const QByteArray name = "k" + QByteArray::number(++m_preparedNo);
            it = m_prepared.insert(key, name);
            PQsendPrepare(m_conn, name.constData(), text.constData(), n, types.data());
            m_pending.append({QString(), key, 0, false});
        }
        ok = PQsendQueryPrepared(m_conn, it->constData(), n, values.data(), nullptr, nullptr, 0);
    }
    if (!ok)
        throw DbError(QStringLiteral("%1\n语句: %2").arg(serverError(m_conn), shownSql.simplified()));
    m_pending.append({shownSql, {}, ticket, wanted});
}

PgSession::Sent PgSession::sync()
{
    Sent out;
    if (m_pending.isEmpty())
        return out;
    if (!PQpipelineSync(m_conn)) {
        out.lost = true;
        out.error = serverError(m_conn);
    }
    // Every statement's results up to a null, then the sync point.
    int item = 0;
    while (!out.lost) {
        PGresult *r = PQgetResult(m_conn);
        if (!r) {
            if (PQstatus(m_conn) != CONNECTION_OK) {
                out.lost = true;
                if (out.error.isEmpty())
                    out.error = serverError(m_conn);
                break;
            }
            ++item;
            continue;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (item < m_pending.size()) {
            const Pending &p = m_pending[item];
            const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            if (!ok && !p.prepared.isEmpty())
                m_prepared.remove(p.prepared);
            if (!ok && status != PGRES_PIPELINE_ABORTED && out.error.isEmpty()) {
                out.error = serverError(m_conn, r);
                out.errorShown = p.shown;
            }
            if (ok && p.ticket)
                m_changed.insert(p.ticket, QByteArray(PQcmdTuples(r)).toInt());
            if (ok && p.wanted) {
                out.results.append(r);
                r = nullptr;
            }
        }
        if (r)
            PQclear(r);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            out.lost = true;
            if (out.error.isEmpty())
                out.error = serverError(m_conn);
        }
    }
    if (out.lost) {
        // Nothing more comes on a broken connection; what it held is forgotten with it.
        m_prepared.clear();
    }
    m_pending.clear();
    if (!out.error.isEmpty()) {
        for (PGresult *r : std::as_const(out.results))
            PQclear(r);
        out.results.clear();
    }
    return out;
}

void PgSession::settle()
{
    const Sent s = sync();
    if (!s.error.isEmpty() || s.lost)
        throw DbError(s.errorShown.isEmpty() ? s.error
                                             : QStringLiteral("%1\n语句: %2").arg(s.error, s.errorShown.simplified()));
}

qint64 PgSession::runLater(const QString &sql, const QVariantList &params, const QString &shownSql)
{
    // Bounded, so that a long run of statements (generated data) is answered in parts.
    if (m_pending.size() >= 2000)
        settle();
    if (m_changed.size() > 10000)
        m_changed.clear();
    const qint64 ticket = ++m_lastTicket;
    send(sql, params, shownSql, ticket, false);
    return ticket;
}

int PgSession::changed(qint64 ticket)
{
    for (const Pending &p : std::as_const(m_pending))
        if (p.ticket == ticket) {
            settle();
            break;
        }
    return m_changed.value(ticket);
}

Result PgSession::run(const QString &sql, const QVariantList &params, const QString &shownSql,
                      const QHash<QString, QString> &spellings, bool hideRowId, int *changed,
                      const std::function<bool(const QVector<QVariant> &)> &eachRow)
{
    send(sql, params, shownSql, 0, true);
    Sent sent = sync();
    if (!sent.error.isEmpty() || sent.lost || sent.results.isEmpty())
        throw DbError(QStringLiteral("%1\n语句: %2")
                          .arg(sent.error.isEmpty() ? serverError(m_conn) : sent.error,
                               (sent.errorShown.isEmpty() ? shownSql : sent.errorShown).simplified()));
    Res r{sent.results.first()};
    if (changed)
        *changed = QByteArray(PQcmdTuples(r.res)).toInt();
    return toResult(r.res, spellings, hideRowId, eachRow);
}

QVector<Result> PgSession::runBatch(const QVector<BatchItem> &items, bool ownSnapshot)
{
    // Read-only and on one snapshot: the reads see one state of the database, as a
    // single statement would, though each is planned on its own.
    if (ownSnapshot)
        send(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), {}, QStringLiteral("BEGIN"), 0, false);
    for (const BatchItem &item : items)
        send(item.sql, item.params, item.shown, 0, true);
    if (ownSnapshot)
        send(QStringLiteral("COMMIT"), {}, QStringLiteral("COMMIT"), 0, false);
    Sent sent = sync();
    if (!sent.error.isEmpty() || sent.lost || sent.results.size() != items.size()) {
        for (PGresult *r : std::as_const(sent.results))
            PQclear(r);
        // A failed read leaves the snapshot's transaction open in its failed state.
        if (ownSnapshot && !sent.lost && inFailedTransaction())
            execScript(QStringLiteral("ROLLBACK"));
        throw DbError(QStringLiteral("%1\n语句: %2")
                          .arg(sent.error.isEmpty() ? serverError(m_conn) : sent.error, sent.errorShown.simplified()));
    }
    QVector<Result> out;
    for (int i = 0; i < items.size(); ++i) {
        Res r{sent.results[i]};
        out.append(toResult(r.res, items[i].spellings, items[i].hideRowId, {}));
    }
    return out;
}

Result PgSession::toResult(pg_result *res, const QHash<QString, QString> &spellings, bool hideRowId,
                           const std::function<bool(const QVector<QVariant> &)> &eachRow) const
{
    Result out;
    QVector<int> kept;
    for (int c = 0; c < PQnfields(res); ++c) {
        const QString name = QString::fromUtf8(PQfname(res, c));
        const auto declared = m_columns.constFind({quint32(PQftable(res, c)), PQftablecol(res, c)});
        const bool fromTable = declared != m_columns.constEnd() && declared->first.toLower() == name;
        if (hideRowId && fromTable && name == QLatin1String("rowid"))
            continue;
        kept << c;
        out.m_columns << (fromTable ? declared->first : spellings.value(name, name));
        out.m_yesNo << (declared != m_columns.constEnd() && declared->second);
    }
    const int rows = PQntuples(res);
    for (int i = 0; i < rows; ++i) {
        QVector<QVariant> row(kept.size());
        for (int k = 0; k < kept.size(); ++k)
            row[k] = valueOf(res, i, kept[k]);
        if (!eachRow)
            out.m_rows.append(std::move(row));
        else if (!eachRow(row))
            break;
    }
    return out;
}

void PgSession::execScript(const QString &script)
{
    settle();
    // A script of several statements goes by the simple protocol, outside the pipeline.
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
        PQexitPipelineMode(m_conn);
    Res r{PQexec(m_conn, script.toUtf8().constData())};
    if (!r.ok())
        throw DbError(serverError(m_conn, r.res));
    // After a change of the tables a kept statement may no longer fit them.
    static const QRegularExpression ddl(QStringLiteral("\\b(CREATE|ALTER|DROP)\\s+(TABLE|INDEX|VIEW|FUNCTION|OR)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (!m_prepared.isEmpty() && ddl.match(script).hasMatch()) {
        Res d{PQexec(m_conn, "DEALLOCATE ALL")};
        m_prepared.clear();
    }
}

qint64 PgSession::lastInsertId()
{
    // lastval() fails when no sequence moved in this session; that reads as 0, and inside
    // a transaction a savepoint keeps the failure from spoiling the rest of it.
    settle();
    const bool inTransaction = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    if (inTransaction)
        send(QStringLiteral("SAVEPOINT kelvo_lastval"), {}, QStringLiteral("SAVEPOINT kelvo_lastval"), 0, false);
    send(QStringLiteral("SELECT lastval()"), {}, QStringLiteral("SELECT lastval()"), 0, true);
    Sent sent = sync();
    if (sent.lost)
        throw DbError(sent.error);
    qint64 id = 0;
    if (!sent.results.isEmpty()) {
        id = QByteArray(PQgetvalue(sent.results.first(), 0, 0)).toLongLong();
        for (PGresult *r : std::as_const(sent.results))
            PQclear(r);
    }
    if (inTransaction) {
        if (sent.error.isEmpty())
            send(QStringLiteral("RELEASE SAVEPOINT kelvo_lastval"), {}, QStringLiteral("RELEASE SAVEPOINT"), 0, false);
        else
            execScript(QStringLiteral("ROLLBACK TO SAVEPOINT kelvo_lastval; RELEASE SAVEPOINT kelvo_lastval"));
    }
    return id;
}

void PgSession::cutConnection()
{
    // The synchronous call below is refused in pipeline mode, and libpq would not notice.
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
        PQexitPipelineMode(m_conn);
    ::shutdown(PQsocket(m_conn), SHUT_RDWR);
    // libpq learns of the break at its next use of the socket.
    Res r{PQexec(m_conn, "SELECT 1")};
}

void PgSession::cancel()
{
    std::lock_guard lock(m_cancelLock);
    if (!m_cancel)
        return;
    char why[256];
    PQcancel(m_cancel, why, sizeof why);
}

bool PgSession::lost() const
{
    return PQstatus(m_conn) != CONNECTION_OK;
}

void PgSession::reconnectIfLost()
{
    if (!lost())
        return;
    forgetStatements();
    // PQreset tries the URL's hosts again in order: after a fail-over the standby that
    // was promoted is the one that takes writes.
    PQreset(m_conn);
    if (lost())
        throw DbError(QStringLiteral("无法连接数据库服务器: %1").arg(serverError(m_conn)));
    prepareSession();
}

bool PgSession::inFailedTransaction() const
{
    return PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

} // namespace db
