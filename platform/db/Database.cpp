/*
 * Gives the program one database interface over either a SQLCipher-encrypted SQLite file or a
 * PostgreSQL server session. Statements written in the Jet dialect are refused if they hold
 * control characters, translated with a per-connection cache, and run. On a file, prepared
 * statements are cached by their SQL text, and rows come back as Result values read through
 * Field's typed accessors. Write transactions nest by depth, take an exclusive lock and count
 * themselves in a WriteGate that reader connections opened by openReaderOf share and can wait on.
 * Handles lent to other threads are recalled before a file connection closes.
 */
#include "Database.h"

#include <utility>
#include "JetSql.h"
#include "PgSession.h"
#include "LiveBackup.h"
#include "MirrorVfs.h"
#include "ReadWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QFileInfo>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <mutex>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace db {

namespace {

// Text form used for every date bound as a parameter and for the clock value withClock appends;
// asDateTime parses it back.
const char *kDateFormat = "yyyy-MM-dd HH:mm:ss";
// The server's advisory lock that write transactions of every counter take.
constexpr qint64 kWriterLock = 0x4b656c766f;

// Whole doubles below 1e15 print as integers, so 12.0 gives "12". Other values use fixed notation,
// never an exponent: 0.1 gives "0.1". The 400-byte buffer holds the longest fixed form of a finite
// double, about 309 digits before the point.
QString plainNumber(double d)
{
    if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::trunc(d))
        return QString::number(qint64(d));
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// A column counts as yes/no only when its declared type is exactly YESNO, in any case; expression
// columns have no declared type and give false.
bool isYesNoDecl(const char *decl)
{
    return decl && qstricmp(decl, "YESNO") == 0;
}

} // namespace

// C0 controls other than tab, line feed and carriage return count, and so does DEL. For example
// "a\tb" passes and a text holding NUL does not.
bool HasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F)
            return true;
    }
    return false;
}

QString ControlCharactersText()
{
    return QStringLiteral("输入的内容中含有不可见的控制字符(例如从别处粘贴来的 NUL)，不能保存或查询。\n请删除这些字符后再试。");
}

namespace {

// Every statement and text parameter passes here before the engine sees it.
void refuseControlCharacters(const QString &sql, const QVariantList &params)
{
    // The SQL text is checked as well as the parameters, since values can be spliced into it.
    if (HasControlCharacters(sql))
        throw ControlCharacterError();
    // Only string parameters are scanned; numbers, dates and nulls cannot carry such characters.
    for (const QVariant &v : params)
        if (v.typeId() == QMetaType::QString && HasControlCharacters(v.toString()))
            throw ControlCharacterError();
}

} // namespace

// ---- Field ------------------------------------------------------------------

QString Field::asString() const
{
    // NULL reads as an empty string. A YESNO column reads as "True" or "False". A Double goes
    // through plainNumber, so a stored 3.0 shows as "3".
    if (isNull())
        return {};
    if (m_yesNo)
        return asBool() ? QStringLiteral("True") : QStringLiteral("False");
    switch (m_value.typeId()) {
    case QMetaType::Double:
        return plainNumber(m_value.toDouble());
    case QMetaType::LongLong:
        return QString::number(m_value.toLongLong());
    default:
        return m_value.toString();
    }
}

qint64 Field::asInt() const
{
    if (isNull())
        return 0;
    switch (m_value.typeId()) {
    case QMetaType::LongLong:
        return m_value.toLongLong();
    case QMetaType::Double:
        return qint64(std::nearbyint(m_value.toDouble()));
    default: {
        const QString s = m_value.toString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return -1;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok ? qint64(std::nearbyint(d)) : 0;
    }
    }
}

// Text is trimmed and parsed; text that does not parse, like NULL, gives 0.
double Field::asFloat() const
{
    if (isNull())
        return 0;
    if (m_value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = m_value.toString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return m_value.toDouble();
}

// Text is true when it is "True" in any case or parses to a nonzero number; "False", "0" and text
// that does not parse are false.
bool Field::asBool() const
{
    if (isNull())
        return false;
    if (m_value.typeId() == QMetaType::QString) {
        const QString s = m_value.toString().trimmed();
        return s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || (s.toDouble() != 0);
    }
    return m_value.toDouble() != 0;
}

// The full date-and-time form is tried first. Failing that, the first ten characters are read as
// an ISO date at midnight, so a value holding only a date still reads. Anything else gives an
// invalid QDateTime.
QDateTime Field::asDateTime() const
{
    if (isNull())
        return {};
    const QString s = m_value.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(kDateFormat));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime(0, 0));
    return dt;
}

// ---- Result -----------------------------------------------------------------

int Result::columnIndex(const QString &name) const
{
    // Names match case-insensitively and the first match wins when a result repeats a column name.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field Result::value(int row, int column) const
{
    // A row or column outside the result throws DbError rather than returning an empty Field.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        throw DbError(QStringLiteral("读取的行或列不存在(行 %1, 列 %2)").arg(row).arg(column));
    // The column's yes/no flag goes with the value so that asString can show it as True or False.
    return Field(m_rows[row][column], m_yesNo[column]);
}

Field Result::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    if (c < 0)
        throw DbError(QStringLiteral("结果中没有字段 %1").arg(column));
    return value(row, c);
}

// ---- Database ---------------------------------------------------------------

// Write transactions open on a file's main connection, watched by its readers.
struct WriteGate {
    // Number of Database objects on this file that are inside a write. enterWrite and leaveWrite
    // change it under lock; waitForNoWriters polls it.
    std::atomic<int> writers{0};
    std::mutex lock;
    std::condition_variable idle;
};

// Holds one prepared statement in the cache that prepare fills and close finalizes.
struct Database::Stmt {
    sqlite3_stmt *stmt = nullptr;
};

Database::Database() = default;

Database::~Database()
{
    close();
}

// Any open connection is closed first, so a failed open leaves the object closed. The members are
// set only after every check has passed.
void Database::open(const QString &path, const QString &password, bool create)
{
    close();
    if (!create && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("数据库文件不存在: %1").arg(path));
    sqlite3 *handle = nullptr;
    // The file's existence is checked above; CREATE is still passed so that ATTACH
    // (backups, compaction) can make new files.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // Through the layer that lets a backup copy the file's bytes while it is written.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, MirrorVfsName());
    if (rc == SQLITE_OK) {
        // Another connection writing (a second counter, the automatic backup) makes even
        // the first read wait, not fail.
        sqlite3_busy_timeout(handle, 2000);
        // The key is the password's UTF-8 bytes; openReaderOf passes the same bytes back through
        // m_key.
        const QByteArray key = password.toUtf8();
        rc = sqlite3_key(handle, key.constData(), key.size());
    }
    // A wrong key opens "successfully"; the first read tells.
    int tables = 0;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(
            handle, "SELECT count(*) FROM sqlite_master",
            [](void *out, int, char **values, char **) {
                *static_cast<int *>(out) = values[0] ? std::atoi(values[0]) : 0;
                return 0;
            },
            &tables, nullptr);
    // An empty file reads as a database without tables; it is not the program's file.
    if (rc == SQLITE_OK && tables == 0 && !create)
        rc = SQLITE_EMPTY;
    // NOTADB and EMPTY get their own messages; every other code is shown with SQLite's own text.
    if (rc != SQLITE_OK) {
        const QString why = rc == SQLITE_NOTADB  ? QStringLiteral("密码错误或文件已损坏")
                            : rc == SQLITE_EMPTY ? QStringLiteral("文件是空的，没有任何数据表")
                                                 : QString::fromUtf8(sqlite3_errstr(rc));
        // open_v2 can hand back a handle even when it fails, so the handle is closed on every
        // failure path.
        sqlite3_close(handle);
        throw DbError(QStringLiteral("无法打开数据库 %1: %2").arg(path, why));
    }
    // A negative cache_size is a size in KiB, so this allows about 128 MiB of page cache.
    sqlite3_exec(handle, "PRAGMA cache_size=-131072", nullptr, nullptr, nullptr);
    jet::registerFunctions(handle);
    // Every 4000 virtual-machine steps the stop check is asked. A true answer aborts the running
    // statement with SQLITE_INTERRUPT, and run turns that into InterruptedError.
    sqlite3_progress_handler(
        handle, 4000,
        [](void *self) -> int {
            const auto &check = static_cast<Database *>(self)->m_stopCheck;
            return check && check() ? 1 : 0;
        },
        this);
    m_db = handle;
    m_path = path;
    m_key = password.toUtf8();
    // Each open makes a fresh gate; openReaderOf replaces its own with the main connection's.
    m_gate = std::make_shared<WriteGate>();
}

// On a server this opens an independent session to the same URL. On a file it opens a second
// connection with the same key and shares the main connection's WriteGate.
void Database::openReaderOf(Database &other)
{
    if (other.m_pg) {
        openServer(other.m_path);
        return;
    }
    if (!other.m_db)
        throw DbError(QStringLiteral("数据库未打开"));
    // This fails with DbError like any open if the file is gone or the key no longer works.
    open(other.m_path, QString::fromUtf8(other.m_key));
    m_gate = other.m_gate;
    // Half the window's cache keeps the two connections' memory in bounds, yet holds what a
    // footer reads twice running (a search's matching members, a month's ranked ones), so the
    // second count does not read it from the file again.
    sqlite3_exec(m_db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
}

// The check is asked by the progress handler while a statement runs, and by queryNative before one
// starts.
void Database::setStopCheck(std::function<bool()> check)
{
    m_stopCheck = std::move(check);
}

// On a server the session's cancel is called. On a file the running statement stops with
// SQLITE_INTERRUPT, which run reports as InterruptedError.
void Database::interrupt()
{
    if (m_pg)
        m_pg->cancel();
    else if (m_db)
        sqlite3_interrupt(m_db);
}

int Database::writersActive() const
{
    return m_gate ? m_gate->writers.load() : 0;
}

// Returns true at once without a gate. Otherwise it wakes at least every 50 ms to ask abandon, and
// returns false as soon as abandon answers true while writers remain.
bool Database::waitForNoWriters(const std::function<bool()> &abandon)
{
    if (!m_gate)
        return true;
    std::unique_lock lock(m_gate->lock);
    while (m_gate->writers.load() > 0) {
        if (abandon && abandon())
            return false;
        m_gate->idle.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

// m_writeEntered makes this count once per Database, so a transaction and the exec calls inside it
// add only one writer.
void Database::enterWrite()
{
    if (!m_gate || m_writeEntered)
        return;
    m_writeEntered = true;
    std::lock_guard lock(m_gate->lock);
    ++m_gate->writers;
}

// The waiters are woken only after the count has dropped and the lock is released.
void Database::leaveWrite()
{
    if (!m_gate || !m_writeEntered)
        return;
    m_writeEntered = false;
    {
        std::lock_guard lock(m_gate->lock);
        --m_gate->writers;
    }
    m_gate->idle.notify_all();
}

// The worker is made on first use, and close destroys it before the connection goes.
ReadWorker &Database::reader()
{
    if (!m_reader)
        m_reader = std::make_unique<ReadWorker>(*this);
    return *m_reader;
}

namespace {

// Handles lent out, by connection: close() takes them back before the handle goes.
std::mutex loansMutex;
// Weak pointers let a loan die with its last holder; LendHandle prunes expired entries on each new
// loan.
std::vector<std::pair<sqlite3 *, std::weak_ptr<HandleLoan>>> loans;

// Matching loans are collected under loansMutex, then recalled after it is released, so the recall
// callbacks run without that mutex held.
void recallLoans(sqlite3 *handle)
{
    std::vector<std::shared_ptr<HandleLoan>> mine;
    {
        std::lock_guard<std::mutex> guard(loansMutex);
        for (auto it = loans.begin(); it != loans.end();) {
            if (it->first == handle) {
                if (std::shared_ptr<HandleLoan> loan = it->second.lock())
                    mine.push_back(std::move(loan));
                it = loans.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::shared_ptr<HandleLoan> &loan : mine)
        loan->recall();
}

} // namespace

// Returns null for a closed or server connection, or when the connection has no mutex of its own.
std::shared_ptr<HandleLoan> LendHandle(Database &db)
{
    sqlite3 *handle = db.handle();
    // Without the connection's own mutex two threads on it would corrupt it.
    if (!handle || !sqlite3_db_mutex(handle))
        return nullptr;
    auto loan = std::make_shared<HandleLoan>(handle);
    std::lock_guard<std::mutex> guard(loansMutex);
    std::erase_if(loans, [](const auto &l) { return l.second.expired(); });
    loans.emplace_back(handle, loan);
    return loan;
}

// The work runs under the loan's mutex, so recall waits for a running job to finish. After recall
// it returns false without running.
bool HandleLoan::use(const std::function<void(sqlite3 *)> &work)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_recalled)
        return false;
    work(m_handle);
    return true;
}

// The callback runs at most once, inside recall, with the handle still open.
void HandleLoan::onRecall(std::function<void(sqlite3 *)> work)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_onRecall = std::move(work);
}

// Only the first recall runs the callback; later calls return at once.
void HandleLoan::recall()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_recalled)
        return;
    m_recalled = true;
    if (m_onRecall)
        m_onRecall(m_handle);
    m_onRecall = nullptr;
}

// Only the scheme prefix is checked; the rest of the URL is left to PgSession.
bool Database::isServerUrl(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

// No WriteGate is made for a server, so writersActive is 0 there and waitForNoWriters returns at
// once. m_path keeps the URL for openReaderOf.
void Database::openServer(const QString &url)
{
    close();
    auto session = std::make_unique<PgSession>(url);
    m_pg = std::move(session);
    m_path = url;
}

int Database::schemaVersion()
{
    const Result r = m_pg ? m_pg->run(QStringLiteral("SELECT user_version FROM kelvo_meta"), {}, QString(), {}, false, nullptr)
                          : queryNative(QStringLiteral("PRAGMA main.user_version"));
    // No row, as from an empty kelvo_meta, reads as version 0.
    return r.rowCount() ? int(r.value(0, 0).asInt()) : 0;
}

void Database::checkWritable()
{
    if (m_pg) {
        const Result r = m_pg->run(QStringLiteral("SELECT current_setting('transaction_read_only')"), {}, QString(), {}, false, nullptr);
        if (r.value(0, 0).asString() == QLatin1String("on"))
            throw NotWritableError(QStringLiteral("数据库服务器只允许读取，程序无法保存任何数据：\n%1").arg(m_path));
        return;
    }
    if (!m_db)
        throw DbError(QStringLiteral("数据库未打开"));
    // Rewriting the header field with its own value writes page 1 to the rollback
    // journal at once: a read-only file, folder or mount, or a full disk fails here, and
    // the rollback leaves the file as it was.
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        int version = 0;
        sqlite3_stmt *stmt = nullptr;
        rc = sqlite3_prepare_v2(m_db, "PRAGMA main.user_version", -1, &stmt, nullptr);
        if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            version = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(m_db, QByteArray("PRAGMA main.user_version = ").append(QByteArray::number(version)).constData(),
                              nullptr, nullptr, nullptr);
    }
    // The failing code is kept before the rollback, whose own result is ignored.
    const int failed = rc;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (failed == SQLITE_OK)
        return;
    // Extended codes keep their primary code in the low byte, so every READONLY variant is caught
    // here.
    const int primary = failed & 0xff;
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || sqlite3_db_readonly(m_db, "main") == 1)
        throw NotWritableError(QStringLiteral("数据库文件是只读的，程序无法保存任何数据：\n%1\n"
                                              "请检查数据文件所在的磁盘或文件夹是否允许写入。").arg(m_path));
    if (primary == SQLITE_FULL)
        throw NotWritableError(QStringLiteral("磁盘空间已满，程序无法保存任何数据：\n%1\n"
                                              "请清理磁盘空间后再启动程序。").arg(m_path));
    throw NotWritableError(QStringLiteral("数据库文件无法写入(%1)：\n%2\n"
                                          "请检查数据文件所在的磁盘。").arg(QString::fromUtf8(sqlite3_errstr(failed)), m_path));
}

// Safe to call on a closed object: writes are left, and the server and file branches each return
// early if nothing is open.
void Database::close()
{
    // The reader's connection goes first: backup and restore need the file closed.
    leaveWrite();
    m_reader.reset();
    if (m_pg) {
        m_pg.reset();
        m_txDepth = 0;
        m_txFailed = false;
        m_translations.clear();
        return;
    }
    if (!m_db)
        return;
    // Cached statements are finalized first, since a file connection with live statements does not
    // close.
    for (Stmt *s : std::as_const(m_statements)) {
        sqlite3_finalize(s->stmt);
        delete s;
    }
    m_statements.clear();
    // Lent handles are recalled while the connection is still valid, so recall callbacks can still
    // use it.
    recallLoans(m_db);
    sqlite3_close(m_db);
    m_db = nullptr;
    m_gate.reset();
    m_txDepth = 0;
    m_txFailed = false;
}

// Results are cached by Jet text. Past 4000 entries the whole cache is emptied before the new one
// is stored, rather than trimmed.
const jet::Translation &Database::translation(const QString &jetSql)
{
    auto it = m_translations.constFind(jetSql);
    if (it != m_translations.constEnd())
        return *it;
    jet::Translation t = jet::translate(jetSql, dialect());
    if (m_translations.size() > 4000)
        m_translations.clear();
    return *m_translations.insert(jetSql, std::move(t));
}

QString Database::translate(const QString &jetSql)
{
    return translation(jetSql).sql;
}

// The clock value is appended only when the translated SQL casts the next free placeholder to
// timestamp(0). With two parameters, "$3 AS timestamp(0))" makes the current clock text the third.
QVariantList Database::withClock(const QString &nativeSql, const QVariantList &params) const
{
    if (!nativeSql.contains(QStringLiteral("$%1 AS timestamp(0))").arg(params.size() + 1)))
        return params;
    QVariantList all = params;
    all << jet::clockNow().toString(QString::fromLatin1(kDateFormat));
    return all;
}

// The failing statement is shown on one line with its whitespace collapsed.
void Database::fail(const QString &what, const QString &jetSql)
{
    throw DbError(QStringLiteral("%1\n语句: %2").arg(what, jetSql.simplified()));
}

// A cached statement is reset and its bindings cleared before reuse. Prepare errors and empty text
// give null, and only the first statement of the text is compiled. Past 500 cached statements the
// whole cache is finalized before the new one is added.
Database::Stmt *Database::prepare(const QString &sqliteSql)
{
    auto it = m_statements.constFind(sqliteSql);
    if (it != m_statements.constEnd()) {
        sqlite3_reset((*it)->stmt);
        sqlite3_clear_bindings((*it)->stmt);
        return *it;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sqliteSql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), utf8.size(), &stmt, &tail) != SQLITE_OK)
        return nullptr;
    if (!stmt)   // an empty statement
        return nullptr;
    if (m_statements.size() > 500) {
        for (Stmt *s : std::as_const(m_statements)) {
            sqlite3_finalize(s->stmt);
            delete s;
        }
        m_statements.clear();
    }
    auto *s = new Stmt{stmt};
    m_statements.insert(sqliteSql, s);
    return s;
}

namespace {

// Positions are 1-based. Invalid and null values bind as NULL and booleans as 0 or 1. Dates bind
// as text in kDateFormat, a QDate at midnight. Anything else binds as its UTF-8 string.
// SQLITE_TRANSIENT makes SQLite copy the temporary bytes.
bool bindAll(sqlite3_stmt *stmt, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params[i];
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, i + 1, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QDateTime: {
                const QByteArray t = v.toDateTime().toString(QString::fromLatin1(kDateFormat)).toUtf8();
                rc = sqlite3_bind_text(stmt, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate: {
                const QByteArray t = QDateTime(v.toDate(), QTime(0, 0)).toString(QString::fromLatin1(kDateFormat)).toUtf8();
                rc = sqlite3_bind_text(stmt, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// Integers come back as qint64; text and any other storage class come back as a UTF-8 QString.
QVariant columnValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)));
    }
}

} // namespace

// Only the server path reconnects; a file connection is left as it is.
void Database::reconnectIfLost()
{
    // Inside a transaction a lost connection has lost the transaction with it: the
    // operation fails whole, and the next one connects again.
    if (m_pg && m_txDepth == 0)
        m_pg->reconnectIfLost();
}

// The server gets the translated SQL with the translation's spellings and selectsAll flag, and the
// clock parameter when needed. The file runs the translation and reports errors with the Jet text.
Result Database::query(const QString &jetSql, const QVariantList &params)
{
    refuseControlCharacters(jetSql, params);
    reconnectIfLost();
    if (m_pg) {
        const jet::Translation &t = translation(jetSql);
        return m_pg->run(t.sql, withClock(t.sql, params), jetSql, t.spellings, t.selectsAll, nullptr);
    }
    if (!m_db)
        throw DbError(QStringLiteral("数据库未打开"));
    return run(translate(jetSql), params, jetSql, {});
}

// Every statement is checked before any runs, so one bad parameter runs none. The server runs them
// as one batch, told whether a transaction is open.
QVector<Result> Database::queryAll(const QVector<Select> &selects)
{
    for (const Select &s : selects)
        refuseControlCharacters(s.jetSql, s.params);
    reconnectIfLost();
    QVector<Result> out;
    if (m_pg) {
        QVector<PgSession::BatchItem> items;
        for (const Select &s : selects) {
            const jet::Translation &t = translation(s.jetSql);
            items.append({t.sql, withClock(t.sql, s.params), s.jetSql, t.spellings, t.selectsAll});
        }
        return m_pg->runBatch(items, m_txDepth == 0);
    }
    if (!m_db)
        throw DbError(QStringLiteral("数据库未打开"));
    for (const Select &s : selects)
        out.append(run(translate(s.jetSql), s.params, s.jetSql, {}));
    return out;
}

// Native SQL skips translation. A stop requested before the call throws InterruptedError without
// touching the connection. eachRow, when given, takes the rows instead of the Result.
Result Database::queryNative(const QString &nativeSql, const QVariantList &params,
                             const std::function<bool(const QVector<QVariant> &)> &eachRow)
{
    refuseControlCharacters(nativeSql, params);
    reconnectIfLost();
    if (m_stopCheck && m_stopCheck())
        throw InterruptedError(QStringLiteral("interrupted"));
    if (m_pg) {
        // Read as the statement this one wraps (the longest that fits), when it is a
        // translation.
        const jet::Translation *wrapped = nullptr;
        // On a server the longest cached translation contained in this SQL supplies the column
        // spellings and selectsAll flag, so a wrapped query's columns read like the inner one's.
        for (const jet::Translation &t : std::as_const(m_translations))
            if ((!t.spellings.isEmpty() || t.selectsAll) && (!wrapped || t.sql.size() > wrapped->sql.size())
                && nativeSql.contains(t.sql))
                wrapped = &t;
        return m_pg->run(nativeSql, withClock(nativeSql, params), nativeSql, wrapped ? wrapped->spellings : QHash<QString, QString>(),
                         wrapped && wrapped->selectsAll, nullptr, eachRow);
    }
    if (!m_db)
        throw DbError(QStringLiteral("数据库未打开"));
    return run(nativeSql, params, nativeSql, eachRow);
}

// Column names and yes/no flags come from the statement before stepping. When eachRow is given,
// rows are handed to it and not stored, and a false answer stops the read as if it were complete.
Result Database::run(const QString &sql, const QVariantList &params, const QString &shownSql,
                     const std::function<bool(const QVector<QVariant> &)> &eachRow)
{
    Stmt *s = prepare(sql);
    if (!s)
        fail(QString::fromUtf8(sqlite3_errmsg(m_db)), shownSql);
    if (!bindAll(s->stmt, params))
        fail(QString::fromUtf8(sqlite3_errmsg(m_db)), shownSql);
    Result r;
    const int n = sqlite3_column_count(s->stmt);
    for (int c = 0; c < n; ++c) {
        r.m_columns << QString::fromUtf8(sqlite3_column_name(s->stmt, c));
        r.m_yesNo << isYesNoDecl(sqlite3_column_decltype(s->stmt, c));
    }
    int rc;
    while ((rc = sqlite3_step(s->stmt)) == SQLITE_ROW) {
        QVector<QVariant> row(n);
        for (int c = 0; c < n; ++c)
            row[c] = columnValue(s->stmt, c);
        if (!eachRow) {
            r.m_rows.append(std::move(row));
        } else if (!eachRow(row)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    // Every failure resets the statement before throwing, so the cached statement can be reused.
    if (rc != SQLITE_DONE) {
        const QString err = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_reset(s->stmt);
        // An interrupt, from the progress handler or from interrupt(), is thrown as
        // InterruptedError rather than as a statement error.
        if (rc == SQLITE_INTERRUPT)
            throw InterruptedError(err);
        fail(err, shownSql);
    }
    sqlite3_reset(s->stmt);
    return r;
}

// On a server inside a transaction the statement is sent ahead and its row count is read later
// through RowsChanged. Outside a transaction the call waits for the count.
RowsChanged Database::exec(const QString &jetSql, const QVariantList &params)
{
    refuseControlCharacters(jetSql, params);
    reconnectIfLost();
    if (m_pg) {
        const jet::Translation &t = translation(jetSql);
        if (m_txDepth > 0)
            return RowsChanged(this, m_pg->runLater(t.sql, withClock(t.sql, params), jetSql));
        int changed = 0;
        m_pg->run(t.sql, withClock(t.sql, params), jetSql, {}, false, &changed);
        return changed;
    }
    if (!m_db)
        throw DbError(QStringLiteral("数据库未打开"));
    // A write outside a transaction also makes the readers beside this connection give way.
    const bool own = m_txDepth == 0 && !m_writeEntered;
    if (own)
        enterWrite();
    // Leaves the gate on every exit, including when fail throws.
    struct Leave {
        Database *d;
        bool own;
        ~Leave()
        {
            if (own)
                d->leaveWrite();
        }
    } leave{this, own};
    const QString sql = translate(jetSql);
    Stmt *s = prepare(sql);
    if (!s)
        fail(QString::fromUtf8(sqlite3_errmsg(m_db)), jetSql);
    if (!bindAll(s->stmt, params))
        fail(QString::fromUtf8(sqlite3_errmsg(m_db)), jetSql);
    int rc;
    // Any rows the statement returns are stepped through and dropped.
    while ((rc = sqlite3_step(s->stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const QString err = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_reset(s->stmt);
        fail(err, jetSql);
    }
    sqlite3_reset(s->stmt);
    // This is the count of rows changed by this statement alone.
    return sqlite3_changes(m_db);
}

// A deferred server count is fetched once and the ticket cleared, so later conversions return the
// stored number.
RowsChanged::operator int() const
{
    if (m_db && m_ticket) {
        const qint64 ticket = m_ticket;
        m_ticket = 0;
        m_rows = m_db->m_pg ? m_db->m_pg->changed(ticket) : 0;
    }
    return m_rows;
}

// On a server the catalog is reloaded when the script contains CREATE or ALTER anywhere, in any
// case. On a file all statements in the text run in order.
void Database::execScript(const QString &nativeScript)
{
    if (m_pg) {
        m_pg->execScript(nativeScript);
        if (nativeScript.contains(QLatin1String("CREATE"), Qt::CaseInsensitive)
            || nativeScript.contains(QLatin1String("ALTER"), Qt::CaseInsensitive))
            m_pg->loadCatalog();
        return;
    }
    if (!m_db)
        throw DbError(QStringLiteral("数据库未打开"));
    char *err = nullptr;
    if (sqlite3_exec(m_db, nativeScript.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw DbError(text);
    }
}

// A closed connection gives 0.
qint64 Database::lastInsertId() const
{
    if (m_pg)
        return m_pg->lastInsertId();
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

// Only the outermost begin starts a transaction and enters the gate. If the start fails, the gate
// is left and the depth is not raised.
void Database::begin()
{
    if (m_txDepth == 0) {
        reconnectIfLost();
        enterWrite();
        // Write transactions exclude each other, as on the file (BEGIN IMMEDIATE): two
        // counters never read the same balance, stock or free number and both write it.
        try {
            if (m_pg) {
                // Sent ahead: the transaction's first statement that is waited for carries them.
                m_pg->runLater(QStringLiteral("BEGIN"), {}, QStringLiteral("BEGIN"));
                m_pg->runLater(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kWriterLock), {}, QStringLiteral("BEGIN"));
            } else {
                execScript(QStringLiteral("BEGIN IMMEDIATE"));
            }
        } catch (...) {
            leaveWrite();
            throw;
        }
        m_txFailed = false;
    }
    ++m_txDepth;
}

// Inner commits only lower the depth. At the outermost level, Leave leaves the gate on every path,
// including a throw.
void Database::commit()
{
    if (m_txDepth == 0)
        return;
    if (--m_txDepth > 0)
        return;
    struct Leave {
        Database *d;
        ~Leave() { d->leaveWrite(); }
    } leave{this};
    // The server turns COMMIT after a failed statement into ROLLBACK without an error.
    if (m_txFailed || (m_pg && (m_pg->inFailedTransaction() || m_pg->lost()))) {
        m_txFailed = false;
        if (m_pg)
            abandonServerTransaction();
        else
            execScript(QStringLiteral("ROLLBACK"));
        throw DbError(QStringLiteral("操作未完成，数据已回滚"));
    }
    // When this flag is set, a commit that succeeds is followed by a cut connection and an error.
    // Since committed is already true, that error comes out as CommitUnknownError.
    const bool loseAnswer = std::exchange(m_loseCommitAnswer, false);
    bool committed = false;   // the server answered the COMMIT
    try {
        if (m_pg)
            m_pg->run(QStringLiteral("COMMIT"), {}, QStringLiteral("COMMIT"), {}, false, nullptr);
        else
            execScript(QStringLiteral("COMMIT"));
        committed = true;
        if (loseAnswer) {
            if (m_pg)
                m_pg->cutConnection();
            throw DbError(QStringLiteral("server closed the connection unexpectedly"));
        }
    } catch (const DbError &e) {
        // The server may have stored the transaction before the connection broke.
        if (committed || (m_pg && m_pg->lost()))
            throw CommitUnknownError(
                QStringLiteral("提交时与数据库服务器的连接中断，这笔操作可能已经保存，请核对记录后再重做：%1").arg(e.text()));
        // A statement sent ahead of the commit failed: the commit never ran.
        if (m_pg && m_pg->inFailedTransaction()) {
            abandonServerTransaction();
            throw DbError(QStringLiteral("操作未完成，数据已回滚：%1").arg(e.text()));
        }
        // Other errors, such as a failed file COMMIT, pass on unchanged.
        throw;
    }
}

// An inner rollback only marks the transaction failed, so the outer commit refuses it. The
// outermost rollback clears the mark, undoes the work on the server or the file, and leaves the
// gate.
void Database::rollback()
{
    if (m_txDepth == 0)
        return;
    m_txFailed = true;
    if (--m_txDepth > 0)
        return;
    m_txFailed = false;
    // A dropped connection has rolled the transaction back on the server already.
    if (m_pg)
        abandonServerTransaction();
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    leaveWrite();
}

// Both steps swallow DbError because the transaction is being discarded anyway.
void Database::abandonServerTransaction()
{
    // A dropped connection has rolled the transaction back on the server already.
    if (m_pg->lost())
        return;
    // Statements sent ahead are answered first (a failure among them changes nothing now).
    try {
        m_pg->settle();
    } catch (const DbError &) {
    }
    try {
        if (!m_pg->lost())
            m_pg->execScript(QStringLiteral("ROLLBACK"));
    } catch (const DbError &) {
    }
}

// A Transaction left without commit, through a throw or an early return, rolls back.
Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

// m_done is set before the commit so that a throwing commit, which has already closed its level,
// is not rolled back again by the destructor.
void Transaction::commit()
{
    m_done = true;
    m_db.commit();
}

// ---- connection strings -------------------------------------------------------

namespace {
// A function-local static, so the map exists before its first use; the map itself takes no lock.
QHash<QString, Database *> &connections()
{
    static QHash<QString, Database *> map;
    return map;
}
} // namespace

// Registering a string again replaces the Database it pointed to.
void registerConnection(const QString &connectionString, Database *db)
{
    connections().insert(connectionString, db);
}

void unregisterConnection(const QString &connectionString)
{
    connections().remove(connectionString);
}

// An unknown connection string gives null.
Database *connectionFor(const QString &connectionString)
{
    return connections().value(connectionString, nullptr);
}

} // namespace db
