#include "PgSession.h"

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
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty())
        setup += QStringLiteral("SET TimeZone = '%1';").arg(QString::fromUtf8(zone).remove(QLatin1Char('\'')));
    execScript(setup);
    // The carts: each connection works on its own copy of the tables marked for it.
    Res marked{PQexec(m_conn, "SELECT c.relname, current_schema() FROM pg_class c WHERE c.relkind = 'r' "
                              "AND c.relnamespace = current_schema()::regnamespace "
                              "AND obj_description(c.oid, 'pg_class') = 'private to each connection'")};
    if (marked.ok()) {
        QString copies;
        for (int i = 0; i < PQntuples(marked.res); ++i) {
            const QString t = QString::fromUtf8(PQgetvalue(marked.res, i, 0));
            copies += QStringLiteral("CREATE TEMP TABLE %1 (LIKE %2.%1 INCLUDING ALL);")
                          .arg(t, QString::fromUtf8(PQgetvalue(marked.res, i, 1)));
        }
        if (!copies.isEmpty())
            execScript(copies);
    }
    loadCatalog();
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
    Res r{PQexec(m_conn,
                 "SELECT a.attrelid::int8, a.attnum, coalesce(col_description(a.attrelid, a.attnum), a.attname), "
                 "t.typname = 'yesno' FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                 "JOIN pg_type t ON t.oid = a.atttypid WHERE c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
                 "AND (c.relnamespace = current_schema()::regnamespace OR c.relnamespace = pg_my_temp_schema())")};
    if (!r.ok())
        throw DbError(serverError(m_conn, r.res));
    for (int i = 0; i < PQntuples(r.res); ++i)
        m_columns.insert({quint32(QByteArray(PQgetvalue(r.res, i, 0)).toLongLong()), QByteArray(PQgetvalue(r.res, i, 1)).toInt()},
                         {QString::fromUtf8(PQgetvalue(r.res, i, 2)), PQgetvalue(r.res, i, 3)[0] == 't'});
}

Result PgSession::run(const QString &sql, const QVariantList &params, const QString &shownSql,
                      const QHash<QString, QString> &spellings, bool hideRowId, int *changed,
                      const std::function<bool(const QVector<QVariant> &)> &eachRow)
{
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
    Res r{PQexecParams(m_conn, sql.toUtf8().constData(), n, types.data(), values.data(), nullptr, nullptr, 0)};
    if (!r.ok())
        throw DbError(QStringLiteral("%1\n语句: %2").arg(serverError(m_conn, r.res), shownSql.simplified()));
    if (changed)
        *changed = QByteArray(PQcmdTuples(r.res)).toInt();
    Result out;
    QVector<int> kept;
    for (int c = 0; c < PQnfields(r.res); ++c) {
        const QString name = QString::fromUtf8(PQfname(r.res, c));
        const auto declared = m_columns.constFind({quint32(PQftable(r.res, c)), PQftablecol(r.res, c)});
        const bool fromTable = declared != m_columns.constEnd() && declared->first.toLower() == name;
        if (hideRowId && fromTable && name == QLatin1String("rowid"))
            continue;
        kept << c;
        out.m_columns << (fromTable ? declared->first : spellings.value(name, name));
        out.m_yesNo << (declared != m_columns.constEnd() && declared->second);
    }
    const int rows = PQntuples(r.res);
    for (int i = 0; i < rows; ++i) {
        QVector<QVariant> row(kept.size());
        for (int k = 0; k < kept.size(); ++k)
            row[k] = valueOf(r.res, i, kept[k]);
        if (!eachRow)
            out.m_rows.append(std::move(row));
        else if (!eachRow(row))
            break;
    }
    return out;
}

void PgSession::execScript(const QString &script)
{
    Res r{PQexec(m_conn, script.toUtf8().constData())};
    if (!r.ok())
        throw DbError(serverError(m_conn, r.res));
}

qint64 PgSession::lastInsertId()
{
    // lastval() fails when no sequence moved in this session; that reads as 0, and inside
    // a transaction a savepoint keeps the failure from spoiling the rest of it.
    const bool inTransaction = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    if (inTransaction)
        execScript(QStringLiteral("SAVEPOINT kelvo_lastval"));
    Res v{PQexec(m_conn, "SELECT lastval()")};
    const bool ok = PQresultStatus(v.res) == PGRES_TUPLES_OK;
    if (inTransaction)
        execScript(ok ? QStringLiteral("RELEASE SAVEPOINT kelvo_lastval")
                      : QStringLiteral("ROLLBACK TO SAVEPOINT kelvo_lastval; RELEASE SAVEPOINT kelvo_lastval"));
    return ok ? QByteArray(PQgetvalue(v.res, 0, 0)).toLongLong() : 0;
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
