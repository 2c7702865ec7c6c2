#include "BackupRestore.h"
#include "core/DM.h"

#include <QDir>
#include <QFileInfo>

namespace maintenance {

namespace {

// Opens the shared connection again; the settings follow the data it now holds.
QString reopen(Tfrm_DM &dm)
{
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
    const QString dir = QDir::cleanPath(folder.trimmed());
    if (dir.isEmpty() || (!QFileInfo(dir).isDir() && !QDir().mkdir(dir)))
        return {false, QStringLiteral("无法创建备份文件夹：") + dir};
    return db::BackupFile(dm.DatabaseFile(), dir + QLatin1Char('/') + BackupFileName(moment), DatabasePassword(),
                          progress);
}

db::MaintenanceResult RestoreBackup(Tfrm_DM &dm, const QString &source, const QDateTime &moment,
                                    const FileWorkRunner &run)
{
    if (dm.OnServer())
        return {false, Tfrm_DM::ServerKeepsTheData()};
    const QString keepDir = AppPath + QStringLiteral("backupData");
    QDir().mkpath(keepDir);
    db::RestoreOptions options;
    options.keepReplacedAs = keepDir + QLatin1Char('/') + moment.toString(QStringLiteral("yyyy-MM-dd_HHmmss"))
                             + QStringLiteral("_before_restore.dat");
    const QString target = dm.DatabaseFile();
    const QString password = DatabasePassword();
    const FileWork restore = [&](const db::Progress &progress) {
        return db::RestoreFile(source, target, password, options, progress);
    };
    dm.CloseConnection();
    db::MaintenanceResult r = run ? run(restore) : restore({});
    const QString reopenError = reopen(dm);
    if (!reopenError.isEmpty()) {
        r.ok = false;
        r.error += (r.error.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("无法重新打开数据库：") + reopenError;
    }
    return r;
}

bool CompactOpenDatabase(Tfrm_DM &dm, const FileWorkRunner &run)
{
    if (dm.OnServer())
        return false;
    const QString file = dm.DatabaseFile();
    const QString password = DatabasePassword();
    const FileWork compact = [&](const db::Progress &progress) { return db::CompactFile(file, password, progress); };
    dm.CloseConnection();
    const bool ok = dm.NoteCompaction(run ? run(compact) : compact({}));
    return reopen(dm).isEmpty() && ok;
}

} // namespace maintenance
