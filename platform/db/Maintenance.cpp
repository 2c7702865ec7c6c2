#include "LiveBackup.h"
#include "Database.h"
#include "MirrorVfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace db {

namespace {

// Pages copied per step of a backup; small enough that the source is locked for a few
// milliseconds at a time.
constexpr int kStepPages = 256;
// How long a backup waits for a source that stays locked by a writer.
constexpr int kBusyLimitMs = 30000;

MaintenanceResult failure(const QString &why)
{
    return {false, why};
}

QString lastError(sqlite3 *h)
{
    return QString::fromUtf8(sqlite3_errmsg(h));
}

bool execSqlite(sqlite3 *h, const char *sql)
{
    return sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

qint64 pragmaInt(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

bool syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// How many bytes a page of the file has, read from the open connection; 0 when unknown.
qint64 pageSizeOf(sqlite3 *h)
{
    return pragmaInt(h, "PRAGMA page_size");
}

// Puts the finished file in place of `target` in one rename and makes it durable.
bool replaceAtomically(const QString &finished, const QString &target)
{
    if (!syncPath(finished))
        return false;
    const QByteArray to = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    if (::rename(QFile::encodeName(finished).constData(), to.constData()) != 0)
        return false;
    syncPath(QFileInfo(target).absolutePath());
    return true;
}

// A file being written is synced once, whole, before anything uses it: no journal and
// no sync per step meanwhile.
void unsyncedScratch(sqlite3 *h)
{
    execSqlite(h, "PRAGMA journal_mode=OFF");
    execSqlite(h, "PRAGMA synchronous=OFF");
    // Pages written once need no cache beyond what batches the writes: memory stays flat
    // however large the file.
    execSqlite(h, "PRAGMA cache_size=-4096");
}

// "ok" or the problems found, one a line. `pragma` is integrity_check or quick_check.
QString integrity(sqlite3 *h, const char *pragma, const Progress &progress, int percent)
{
    if (progress) {
        struct Ctx {
            const Progress *fn;
            int percent;
            QElapsedTimer clock;
        };
        static thread_local Ctx ctx;
        ctx = {&progress, percent, {}};
        ctx.clock.start();
        sqlite3_progress_handler(
            h, 20000,
            [](void *p) {
                auto *c = static_cast<Ctx *>(p);
                if (c->clock.elapsed() >= 30) {
                    (*c->fn)(c->percent);
                    c->clock.restart();
                }
                return 0;
            },
            &ctx);
    }
    QStringList lines;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, pragma, -1, &stmt, nullptr) != SQLITE_OK) {
        lines << lastError(h);
    } else {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (rc != SQLITE_DONE)
            lines << lastError(h);
    }
    sqlite3_finalize(stmt);
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    return lines.join(QLatin1Char('\n'));
}

// Copies every page of `from` into `to` with the backup API, in short steps, reporting
// progress between `low` and `high`. The destination must be keyed as the source is.
MaintenanceResult copyPages(sqlite3 *from, sqlite3 *to, const Progress &progress, int low, int high)
{
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return failure(lastError(to));
    int rc;
    int busyMs = 0;
    do {
        rc = sqlite3_backup_step(backup, kStepPages);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // A writer holds the source; wait a little and go on where we were.
            sqlite3_sleep(10);
            busyMs += 10;
        } else {
            busyMs = 0;
        }
        if (progress) {
            const int total = sqlite3_backup_pagecount(backup);
            const int done = total - sqlite3_backup_remaining(backup);
            progress(total > 0 ? low + int(qint64(high - low) * done / total) : low);
        }
    } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && busyMs < kBusyLimitMs);
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        return {true, {}};
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return failure(QStringLiteral("数据库一直被占用，无法读取"));
    return failure(QString::fromUtf8(sqlite3_errstr(rc)));
}

// Compacts `file` into the fresh file `copy` (both keyed with the password), reporting
// progress between `low` and `high` by the size the copy has reached.
MaintenanceResult exportCompacted(const QString &file, const QString &copy, const QString &password,
                                  const Progress &progress, int low, int high)
{
    Database source;
    source.open(file, password);
    sqlite3 *h = source.handle();

    // Bound, so no quote in the password or the path can break the statement.
    sqlite3_stmt *attach = nullptr;
    if (sqlite3_prepare_v2(h, "ATTACH DATABASE ?1 AS bak KEY ?2", -1, &attach, nullptr) != SQLITE_OK)
        return failure(lastError(h));
    const QByteArray copyName = copy.toUtf8();
    const QByteArray key = password.toUtf8();
    sqlite3_bind_text(attach, 1, copyName.constData(), int(copyName.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(attach, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE)
        return failure(lastError(h));

    // The copy is synced once, whole, before it is used; no journal or sync per statement.
    execSqlite(h, "PRAGMA bak.journal_mode=OFF");
    execSqlite(h, "PRAGMA bak.synchronous=OFF");
    const qint64 userVersion = pragmaInt(h, "PRAGMA main.user_version");
    const qint64 usedBytes = (pragmaInt(h, "PRAGMA main.page_count") - pragmaInt(h, "PRAGMA main.freelist_count"))
                             * pragmaInt(h, "PRAGMA main.page_size");
    struct Ctx {
        const Progress *fn;
        QString copy;
        qint64 expected;
        int low, high;
        QElapsedTimer clock;
    } ctx{&progress, copy, qMax<qint64>(usedBytes, 1), low, high, {}};
    ctx.clock.start();
    if (progress) {
        sqlite3_progress_handler(
            h, 20000,
            [](void *p) {
                auto *c = static_cast<Ctx *>(p);
                if (c->clock.elapsed() >= 30) {
                    const qint64 written = QFileInfo(c->copy).size();
                    (*c->fn)(c->low + int(qMin<qint64>(written, c->expected) * (c->high - c->low - 1) / c->expected));
                    c->clock.restart();
                }
                return 0;
            },
            &ctx);
    }
    const bool exported = execSqlite(h, "SELECT sqlcipher_export('bak')")
                          && execSqlite(h, QByteArray("PRAGMA bak.user_version = ")
                                               .append(QByteArray::number(userVersion))
                                               .constData());
    const QString exportError = exported ? QString() : lastError(h);
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    const bool detached = execSqlite(h, "DETACH DATABASE bak");
    source.close();
    if (!exported)
        return failure(exportError);
    if (!detached)
        return failure(QStringLiteral("无法关闭压缩副本"));

    // The copy must open with the same password and be sound before it replaces anything.
    Database check;
    check.open(copy, password);
    const QString state = integrity(check.handle(), "PRAGMA quick_check", progress, high);
    if (state != QLatin1String("ok"))
        return failure(QStringLiteral("压缩后的副本校验失败：") + state);
    if (progress)
        progress(high);
    return {true, {}};
}

} // namespace

MaintenanceResult CompactFile(const QString &file, const QString &password, const Progress &progress)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return failure(QStringLiteral("数据库文件不存在：") + file);
    ScratchFile copy(info.absolutePath(), "compact");
    if (!copy.isValid())
        return failure(QStringLiteral("无法在数据库所在文件夹中创建临时文件"));
    try {
        const MaintenanceResult r = exportCompacted(info.absoluteFilePath(), copy.path(), password, progress, 0, 100);
        if (!r.ok)
            return r;
    } catch (const DbError &e) {
        return failure(e.text());
    }
    QFile::setPermissions(copy.path(), QFile::permissions(info.absoluteFilePath()));
    if (!replaceAtomically(copy.path(), info.absoluteFilePath()))
        return failure(QStringLiteral("无法用压缩后的文件替换原文件"));
    copy.keep();
    return {true, {}};
}

namespace {

// Pages per step of a backup through the program's own connection: a few milliseconds of
// copying, the longest the connection's other users wait for it.
constexpr int kLiveStepPages = 256;
// How long that backup waits for a transaction of the connection before it goes on
// through a connection of its own instead.
constexpr int kLiveBusyLimitMs = 1000;

enum class LiveCopy { Done, Failed, TakenBack };

// Copies every page through the lent handle of the program's connection into `to`. Its
// owner's commits meanwhile are written into the copy as they happen (the engine does
// that for a backup on the same connection), so the copy goes through in one pass.
LiveCopy copyPagesThrough(HandleLoan &loan, sqlite3 *to, const Progress &progress, int low, int high, QString *error)
{
    sqlite3_backup *backup = nullptr;
    if (!loan.use([&](sqlite3 *h) { backup = sqlite3_backup_init(to, "main", h, "main"); }))
        return LiveCopy::TakenBack;
    if (!backup) {
        *error = lastError(to);
        return LiveCopy::Failed;
    }
    // Closing the connection lets go of the copy first; it is then taken another way.
    loan.onRecall([&backup](sqlite3 *) {
        sqlite3_backup_finish(backup);
        backup = nullptr;
    });
    int rc = SQLITE_OK;
    int busyMs = 0;
    for (;;) {
        int total = 0, remaining = 0;
        if (!loan.use([&](sqlite3 *) {
                rc = sqlite3_backup_step(backup, kLiveStepPages);
                total = sqlite3_backup_pagecount(backup);
                remaining = sqlite3_backup_remaining(backup);
            }))
            return LiveCopy::TakenBack;
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        if (progress && total > 0)
            progress(low + int(qint64(high - low) * (total - remaining) / total));
        if (rc == SQLITE_OK) {
            busyMs = 0;
            // Room for the connection's owner between two steps.
            QThread::usleep(50);
            continue;
        }
        // The connection is inside a write transaction of its own.
        if (busyMs >= kLiveBusyLimitMs)
            break;
        QThread::msleep(5);
        busyMs += 5;
    }
    int finished = SQLITE_OK;
    if (!loan.use([&](sqlite3 *) {
            finished = sqlite3_backup_finish(backup);
            backup = nullptr;
        }))
        return LiveCopy::TakenBack;
    loan.onRecall(nullptr);
    if (rc == SQLITE_DONE && finished == SQLITE_OK)
        return LiveCopy::Done;
    *error = rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? QString() : QString::fromUtf8(sqlite3_errstr(rc));
    return LiveCopy::Failed;
}

// Bytes of a raw copy per hold of the file's write lock: a millisecond or two of disk.
constexpr qint64 kRawChunkBytes = 1024 * 1024;
std::atomic<qint64> rawChunkBytes{kRawChunkBytes};

enum class RawState { Finished, More, Busy, Error };

// Whether the file, as its pages are stored, is whole whenever no transaction is open:
// so with a rollback journal, not with a write-ahead log.
bool storesCommitsInTheFile(sqlite3 *h)
{
    sqlite3_stmt *stmt = nullptr;
    QByteArray mode;
    if (sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        mode = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toLower();
    sqlite3_finalize(stmt);
    return !mode.isEmpty() && mode != "wal";
}

// Ends the raw copy at a moment the file is whole: the connection has no transaction
// and no statement under way, and a read lock of its own (which no process gets while
// another one writes) keeps the file as it is while the rest is copied. The connection's
// other users wait meanwhile, for a few pages at most.
RawState finishAtRest(sqlite3 *h, RawCopy &copy)
{
    sqlite3_mutex *m = sqlite3_db_mutex(h);
    sqlite3_mutex_enter(m);
    const auto leave = qScopeGuard([m] { sqlite3_mutex_leave(m); });
    if (!sqlite3_get_autocommit(h))
        return RawState::Busy;
    for (sqlite3_stmt *s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s))
        if (sqlite3_stmt_busy(s))
            return RawState::Busy;
    const int timeout = int(pragmaInt(h, "PRAGMA busy_timeout"));
    sqlite3_busy_timeout(h, 0);   // a writer elsewhere: try again later, never wait here
    RawState state = RawState::Busy;
    if (execSqlite(h, "BEGIN")) {
        if (execSqlite(h, "SELECT 1 FROM sqlite_master LIMIT 1"))
            state = copy.finish(rawChunkBytes) ? RawState::Finished
                    : copy.error().isEmpty()   ? RawState::More
                                               : RawState::Error;
        if (!execSqlite(h, "COMMIT"))
            execSqlite(h, "ROLLBACK");
    }
    sqlite3_busy_timeout(h, timeout);
    return state;
}

enum class RawOutcome { Done, Failed, TakenBack, Busy, NotTaken };

// A raw copy of the program's file into `target` (an empty file), while its owner goes on
// writing through the lent connection: what it writes where the copy has passed goes
// into the copy as well, so the copy is taken in one pass at the disk's speed.
RawOutcome copyRawThrough(HandleLoan &loan, const QString &source, const QString &target, const Progress &progress,
                          int low, int high, QString *error)
{
    bool rollbackJournal = false;
    if (!loan.use([&](sqlite3 *h) { rollbackJournal = storesCommitsInTheFile(h); }))
        return RawOutcome::TakenBack;
    if (!rollbackJournal)
        return RawOutcome::NotTaken;
    QString why;
    const std::unique_ptr<RawCopy> copy = RawCopy::start(source, target, &why);
    if (!copy)
        return RawOutcome::NotTaken;
    int shown = low;
    int busyMs = 0;
    for (;;) {
        bool stepped = true;
        if (!loan.use([&](sqlite3 *) { stepped = copy->step(rawChunkBytes); }))
            return RawOutcome::TakenBack;
        if (!stepped) {
            *error = copy->error();
            return RawOutcome::Failed;
        }
        const qint64 size = copy->fileSize();
        const qint64 done = copy->copied();
        if (progress && size > 0) {
            shown = qMax(shown, low + int(qint64(high - low) * qMin(done, size) / size));
            progress(shown);
        }
        if (done < size) {
            // Room for the owner's writes between two chunks.
            QThread::usleep(50);
            continue;
        }
        RawState state = RawState::Busy;
        if (!loan.use([&](sqlite3 *h) { state = finishAtRest(h, *copy); }))
            return RawOutcome::TakenBack;
        if (state == RawState::Finished)
            break;
        if (state == RawState::Error) {
            *error = copy->error();
            return RawOutcome::Failed;
        }
        if (state == RawState::Busy) {
            // A transaction of the connection is open.
            if (busyMs >= kLiveBusyLimitMs)
                return RawOutcome::Busy;
            QThread::msleep(5);
            busyMs += 5;
        }
    }
    if (!copy->sync()) {
        *error = QStringLiteral("无法写入备份文件：") + target;
        return RawOutcome::Failed;
    }
    return RawOutcome::Done;
}

// A copy of a tenth or more free pages (and at least 1 MB of them) is written compactly.
bool worthCompacting(sqlite3 *h)
{
    const qint64 pages = pragmaInt(h, "PRAGMA page_count");
    const qint64 free = pragmaInt(h, "PRAGMA freelist_count");
    return free * 10 >= pages && free * pragmaInt(h, "PRAGMA page_size") >= 1024 * 1024;
}

// The page copy in `pages` becomes the backup `target`: checked (or, when it holds many
// free pages, compacted into a checked copy), readable by its owner only, renamed into place.
MaintenanceResult completeBackup(ScratchFile &pages, const QString &target, const QString &password,
                                 const Progress &progress, int low)
{
    bool compact = false;
    {
        Database copy;
        copy.open(pages.path(), password);
        execSqlite(copy.handle(), "PRAGMA cache_size=-16384");   // read once: flat memory
        compact = worthCompacting(copy.handle());
        if (!compact) {
            const QString state = integrity(copy.handle(), "PRAGMA quick_check", progress, low);
            if (state != QLatin1String("ok"))
                return failure(QStringLiteral("备份的副本校验失败：") + state);
        }
    }
    std::optional<ScratchFile> compacted;
    if (compact) {
        compacted.emplace(QFileInfo(pages.path()).absolutePath(), "backup");
        if (!compacted->isValid())
            return failure(QStringLiteral("无法在备份文件夹中创建文件"));
        const MaintenanceResult r = exportCompacted(pages.path(), compacted->path(), password, progress, low, 100);
        if (!r.ok)
            return r;
    }
    ScratchFile &finished = compact ? *compacted : pages;
    // A backup holds the shop's data: only its owner reads it.
    QFile::setPermissions(finished.path(), QFile::ReadOwner | QFile::WriteOwner);
    if (!replaceAtomically(finished.path(), target))
        return failure(QStringLiteral("无法写入备份文件：") + target);
    finished.keep();
    if (progress)
        progress(100);
    return {true, {}};
}

// Makes `pages`, the scratch file a backup of `source` is written to, in the backup's
// folder: only the finished, checked copy gets the target's name. The refusal when the
// source or the folder is missing or the file cannot be made there; empty when made.
QString makeBackupScratch(const QString &source, const QString &target, std::optional<ScratchFile> &pages)
{
    if (!QFileInfo(source).isFile())
        return QStringLiteral("数据库文件不存在：") + source;
    const QString dir = QFileInfo(target).absolutePath();
    if (!QFileInfo(dir).isDir())
        return QStringLiteral("备份文件夹不存在：") + dir;
    pages.emplace(dir, "backup");
    if (!pages->isValid())
        return QStringLiteral("无法在备份文件夹中创建文件");
    return {};
}

} // namespace

MaintenanceResult BackupFile(const QString &source, const QString &target, const QString &password,
                             const Progress &progress)
{
    std::optional<ScratchFile> pages;
    if (const QString why = makeBackupScratch(source, target, pages); !why.isEmpty())
        return failure(why);
    // One pass of pages in short steps.
    try {
        {
            Database from;
            from.open(source, password);
            Database to;
            to.open(pages->path(), password, true);
            unsyncedScratch(to.handle());
            const MaintenanceResult r = copyPages(from.handle(), to.handle(), progress, 0, 80);
            if (!r.ok)
                return r;
        }
        return completeBackup(*pages, target, password, progress, 80);
    } catch (const DbError &e) {
        return failure(e.text());
    }
}

MaintenanceResult BackupFile(Database &live, const QString &target, const QString &password, const Progress &progress)
{
    const QString source = live.path();
    const std::shared_ptr<HandleLoan> loan = LendHandle(live);
    if (!loan)
        return BackupFile(source, target, password, progress);
    std::optional<ScratchFile> pages;
    if (const QString why = makeBackupScratch(source, target, pages); !why.isEmpty())
        return failure(why);
    QString error;
    try {
        switch (copyRawThrough(*loan, source, pages->path(), progress, 0, 80, &error)) {
        case RawOutcome::Done:
            return completeBackup(*pages, target, password, progress, 80);
        case RawOutcome::Failed:
            return failure(error);
        case RawOutcome::TakenBack:
        case RawOutcome::Busy:
            // The connection was closed meanwhile, or one of its transactions stayed open.
            return BackupFile(source, target, password, progress);
        case RawOutcome::NotTaken:
            break;   // a write-ahead log, or another copy of the file under way: pages, then
        }
        LiveCopy copied;
        {
            Database to;
            to.open(pages->path(), password, true);
            unsyncedScratch(to.handle());
            copied = copyPagesThrough(*loan, to.handle(), progress, 0, 80, &error);
        }
        if (copied == LiveCopy::Done)
            return completeBackup(*pages, target, password, progress, 80);
        if (copied == LiveCopy::Failed && !error.isEmpty())
            return failure(error);
    } catch (const DbError &e) {
        return failure(e.text());
    }
    // The connection was closed meanwhile, or one of its transactions stayed open.
    return BackupFile(source, target, password, progress);
}

MaintenanceResult BackupIdleFile(const QString &source, const QString &target, const QString &password,
                                 const Progress &progress)
{
    std::optional<ScratchFile> pages;
    if (const QString why = makeBackupScratch(source, target, pages); !why.isEmpty())
        return failure(why);
    // A program on the file would write it behind our back: pages, then.
    FileInUseLock idle;
    if (idle.acquire(source) != FileInUseLock::State::Held)
        return BackupFile(source, target, password, progress);
    try {
        bool copied = false;
        {
            Database from;
            from.open(source, password);
            sqlite3 *h = from.handle();
            QString why;
            std::unique_ptr<RawCopy> copy;
            // Our read lock keeps every writer out while the bytes are copied.
            if (storesCommitsInTheFile(h) && execSqlite(h, "BEGIN")
                && execSqlite(h, "SELECT 1 FROM sqlite_master LIMIT 1"))
                copy = RawCopy::start(source, pages->path(), &why);
            if (copy) {
                const qint64 size = qMax<qint64>(copy->fileSize(), 1);
                while (copy->copied() < copy->fileSize()) {
                    if (!copy->step(rawChunkBytes))
                        return failure(copy->error());
                    if (progress)
                        progress(int(80 * qMin(copy->copied(), size) / size));
                }
                if (!copy->finish(0))
                    return failure(copy->error().isEmpty() ? QStringLiteral("数据库文件在备份时被改动") : copy->error());
                if (!copy->sync())
                    return failure(QStringLiteral("无法写入备份文件：") + target);
                copied = true;
            }
            execSqlite(h, "COMMIT");
        }
        idle.release();   // a program may start while the copy is checked
        if (!copied)   // a write-ahead log, or a writer elsewhere after all
            return BackupFile(source, target, password, progress);
        return completeBackup(*pages, target, password, progress, 80);
    } catch (const DbError &e) {
        return failure(e.text());
    }
}

void SetRawCopyChunk(qint64 bytes)
{
    rawChunkBytes = bytes > 0 ? bytes : kRawChunkBytes;
}

namespace {

// Why the source of a restore does not open: a plain or empty file is not one of ours, a
// cut-off one (not whole pages) is damaged; otherwise the key does not fit.
QString unopenedSource(const QString &source)
{
    QFile raw(source);
    const qint64 size = raw.size();
    if (size == 0)
        return QStringLiteral("所选文件是空的，不是本系统的数据文件");
    if (raw.open(QIODevice::ReadOnly) && raw.read(16) == QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("所选文件不是本系统的数据文件(未加密的数据库)");
    if (size % 512 != 0)
        return QStringLiteral("所选文件已损坏：文件不完整(%1 字节)").arg(size);
    return QStringLiteral("所选文件不是本系统的数据文件，或数据库密码不符，或文件已损坏");
}

} // namespace

MaintenanceResult RestoreFile(const QString &source, const QString &target, const QString &password,
                              const RestoreOptions &options, const Progress &progress)
{
    if (!QFileInfo(source).isFile())
        return failure(QStringLiteral("恢复文件不存在：") + source);
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return failure(QStringLiteral("恢复文件就是当前的数据文件"));

    if (QFileInfo::exists(target)) {
        // Opening the current file also rolls back a journal a crash may have left, so
        // no stale journal can meet the restored file.
        try {
            Database current;
            current.open(target, password);
        } catch (const DbError &) {
            // A damaged current file is a reason to restore.
        }
        if (QFileInfo::exists(target + QStringLiteral("-journal")))
            return failure(QStringLiteral("当前数据文件正在使用中，无法恢复"));
    }

    ScratchFile copy(QFileInfo(target).absolutePath(), "restore");
    if (!copy.isValid())
        return failure(QStringLiteral("无法在数据文件所在文件夹中创建临时文件"));

    try {
        Database from;
        try {
            from.open(source, password);
        } catch (const DbError &) {
            return failure(unopenedSource(source));
        }
        const qint64 pageSize = pageSizeOf(from.handle());
        const qint64 size = QFileInfo(source).size();
        if (pageSize > 0 && size % pageSize != 0)
            return failure(QStringLiteral("所选文件已损坏：文件不完整(%1 字节不是整页)").arg(size));
        const QString state = integrity(from.handle(), "PRAGMA integrity_check", progress, 0);
        if (state != QLatin1String("ok"))
            return failure(QStringLiteral("所选文件已损坏：") + state.section(QLatin1Char('\n'), 0, 2));
        if (options.refusal) {
            const QString why = options.refusal(from);
            if (!why.isEmpty())
                return failure(why);
        }
        if (progress)
            progress(40);

        Database to;
        to.open(copy.path(), password, true);
        unsyncedScratch(to.handle());
        const MaintenanceResult r = copyPages(from.handle(), to.handle(), progress, 40, 85);
        if (!r.ok)
            return r;
        from.close();
        if (options.upgrade) {
            try {
                options.upgrade(to);
            } catch (const DbError &e) {
                return failure(QStringLiteral("无法升级所选的备份：") + e.text());
            }
        }
        const QString copied = integrity(to.handle(), "PRAGMA quick_check", progress, 90);
        if (copied != QLatin1String("ok"))
            return failure(QStringLiteral("恢复的副本校验失败：") + copied);
        if (options.refusal) {
            const QString why = options.refusal(to);
            if (!why.isEmpty())
                return failure(QStringLiteral("恢复的副本校验失败：") + why);
        }
    } catch (const DbError &e) {
        return failure(e.text());
    }

    if (QFileInfo::exists(target)) {
        QFile::setPermissions(copy.path(), QFile::permissions(target));
        if (!options.keepReplacedAs.isEmpty()) {
            // A second name for the old file: instant, and the old data stays whole.
            const QByteArray keep = QFile::encodeName(options.keepReplacedAs);
            ::unlink(keep.constData());
            if (::link(QFile::encodeName(target).constData(), keep.constData()) != 0) {
                QFile::remove(options.keepReplacedAs);
                if (!QFile::copy(target, options.keepReplacedAs) || !syncPath(options.keepReplacedAs))
                    return failure(QStringLiteral("无法保留原数据文件的副本：") + options.keepReplacedAs);
            }
            syncPath(QFileInfo(options.keepReplacedAs).absolutePath());
        }
    } else {
        QFile::setPermissions(copy.path(), QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!replaceAtomically(copy.path(), target))
        return failure(QStringLiteral("无法用恢复的文件替换数据文件"));
    copy.keep();
    if (progress)
        progress(100);
    return {true, {}};
}

MaintenanceResult CheckFile(const QString &file, const QString &password)
{
    try {
        Database d;
        d.open(file, password);
        const QString state = integrity(d.handle(), "PRAGMA integrity_check", {}, 0);
        if (state != QLatin1String("ok"))
            return failure(state);
    } catch (const DbError &e) {
        return failure(e.text());
    }
    return {true, {}};
}

PageUsage PageUsageOf(const QString &file, const QString &password)
{
    Database d;
    d.open(file, password);
    sqlite3 *h = d.handle();
    return {pragmaInt(h, "PRAGMA page_count"), pragmaInt(h, "PRAGMA freelist_count"), pragmaInt(h, "PRAGMA page_size")};
}

// ---- temporary files and the lock ------------------------------------------------

ScratchFile::ScratchFile(const QString &dir, const char *purpose)
{
    QTemporaryFile t(QDir(dir).absoluteFilePath(QLatin1String(kScratchPrefix) + QLatin1String(purpose)
                                                + QStringLiteral("-XXXXXX")));
    t.setAutoRemove(false);
    if (!t.open())
        return;
    const QString name = t.fileName();
    t.close();
    // Locked before anyone could take it for a leftover: the lock is on our own
    // descriptor, and a cleaner that got in first removed only an empty file.
    m_fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 || !QFileInfo::exists(name)) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        QFile::remove(name);
        return;
    }
    m_path = name;
}

ScratchFile::~ScratchFile()
{
    if (!m_path.isEmpty()) {
        if (!m_keep)
            QFile::remove(m_path);
        QFile::remove(m_path + QStringLiteral("-journal"));
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

int RemoveLeftovers(const QString &dir)
{
    static const QRegularExpression earlier(QStringLiteral("^.+\\.dat\\.(pages|part|compact|restore)-[A-Za-z0-9]{6}$"));
    QDir d(dir);
    const QStringList names = d.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    int removed = 0;
    const auto ours = [](const QString &name) { return name.startsWith(QLatin1String(kScratchPrefix)); };
    for (const QString &name : names) {
        if (name.endsWith(QLatin1String("-journal")) || (!ours(name) && !earlier.match(name).hasMatch()))
            continue;
        const QByteArray path = QFile::encodeName(d.absoluteFilePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Locked: a backup, compaction or restore is working on it right now.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    for (const QString &name : names) {
        if (!name.endsWith(QLatin1String("-journal")))
            continue;
        const QString base = name.chopped(8);
        if ((ours(base) || earlier.match(base).hasMatch()) && !d.exists(base) && d.remove(name))
            ++removed;
    }
    return removed;
}

FileInUseLock::FileInUseLock(FileInUseLock &&other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

FileInUseLock &FileInUseLock::operator=(FileInUseLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FileInUseLock::State FileInUseLock::acquire(const QString &databaseFile)
{
    release();
    struct stat st {};
    const mode_t mode = ::stat(QFile::encodeName(databaseFile).constData(), &st) == 0 ? (st.st_mode & 0666) : 0600;
    const QByteArray path = QFile::encodeName(lockFileOf(databaseFile));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return State::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? State::InUse : State::Unavailable;
    }
    m_fd = fd;
    return State::Held;
}

void FileInUseLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace db
