/*
 * Makes, restores and compacts the program's local database file through the shared data module,
 * and refuses each of these when the data is on the server. Backups are written through the open
 * connection into a folder that is created when missing. Restore and compaction close the shared
 * connection, run their file work here or through the caller's runner, and then always go through
 * reopen, which also reloads the settings. A failed reopen turns the result into a failure.
 */
#include "BackupRestore.h"
#include "core/DM.h"
#include "platform/db/LiveBackup.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFileInfo>

namespace maintenance {

namespace {

// Opens the shared connection again; the settings follow the data it now holds.
QString reopen(Tfrm_DM &dm)
{
    // Returns an empty text on success and the DbError text otherwise, so callers test isEmpty for
    // success.
    try {
        dm.OpenConnection();
        dm.LoadSysSet();
    } catch (const db::DbError &e) {
        return e.text();
    }
    return {};
}

} // namespace

QString BackupFileName(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".dat");
}

db::MaintenanceResult MakeBackup(Tfrm_DM &dm, const QString &folder, const QDateTime &moment,
                                 const db::Progress &progress)
{
    if (dm.OnServer())
        return {false, Tfrm_DM::ServerKeepsTheData()};
    // Trimmed and cleaned first, so a blank entry is refused. mkdir creates one level only, so a
    // missing parent folder makes this fail.
    const QString dir = QDir::cleanPath(folder.trimmed());
    // A folder made for backups is its owner's only, as the backups in it.
    if (dir.isEmpty()
        || (!QFileInfo(dir).isDir()
            && !QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        return {false, QStringLiteral("无法创建备份文件夹：") + dir};
    // Through the open connection: the counter's sales meanwhile go into the copy too.
    return db::BackupFile(dm.Db(), dir + QLatin1Char('/') + BackupFileName(moment), DatabasePassword(), progress);
}

db::MaintenanceResult RestoreBackup(Tfrm_DM &dm, const QString &source, const QDateTime &moment,
                                    const FileWorkRunner &run)
{
    if (dm.OnServer())
        return {false, Tfrm_DM::ServerKeepsTheData()};
    // Another program on the same file would go on with the data it has open.
    db::FileInUseLock lock;
    // A lock is taken only when the data module holds none already; it lives until the function
    // returns, so it covers both the replacement and the reopen.
    if (!dm.HoldsLock() && lock.acquire(dm.DatabaseFile()) == db::FileInUseLock::State::InUse)
        return {false, QStringLiteral("数据文件正在被另一个程序使用，无法恢复。请先关闭那个程序。")};
    const QString keepDir = AppPath + QStringLiteral("backupData");
    QDir().mkpath(keepDir);
    db::RestoreOptions options = schema::RestoreRule();
    options.keepReplacedAs = keepDir + QLatin1Char('/') + moment.toString(QStringLiteral("yyyy-MM-dd_HHmmss"))
                             + QStringLiteral("_before_restore.dat");
    const QString target = dm.DatabaseFile();
    const QString password = DatabasePassword();
    // Captures locals by reference; this is sound because the work runs before this function
    // returns.
    const FileWork restore = [&](const db::Progress &progress) {
        return db::RestoreFile(source, target, password, options, progress);
    };
    // Closed before the file is replaced, and reopened below whatever the outcome.
    dm.CloseConnection();
    db::MaintenanceResult r = run ? run(restore) : restore({});
    const QString reopenError = reopen(dm);
    if (!reopenError.isEmpty()) {
        r.ok = false;
        // A newline is added only when the restore already reported an error.
        r.error += (r.error.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("无法重新打开数据库：") + reopenError;
    }
    return r;
}

int RemoveLeftovers(const QString &backupFolder)
{
    int removed = db::RemoveLeftovers(AppPath + QStringLiteral("Data"));
    const QString dir = QDir::cleanPath(backupFolder.trimmed());
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        removed += db::RemoveLeftovers(dir);
    return removed;
}

bool CompactOpenDatabase(Tfrm_DM &dm, const FileWorkRunner &run)
{
    if (dm.OnServer())
        return false;
    const QString file = dm.DatabaseFile();
    const QString password = DatabasePassword();
    const FileWork compact = [&](const db::Progress &progress) { return db::CompactFile(file, password, progress); };
    dm.CloseConnection();
    // reopen is called first in the && below, so the connection is opened again even when
    // compaction failed.
    const bool ok = dm.NoteCompaction(run ? run(compact) : compact({}));
    return reopen(dm).isEmpty() && ok;
}

} // namespace maintenance
