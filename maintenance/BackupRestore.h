#pragma once
// Backup and restore of the program's database file, and its compaction while the
// shared connection is closed for it.

#include "platform/db/Maintenance.h"

#include <QDateTime>
#include <QString>
#include <functional>

class Tfrm_DM;

namespace maintenance {

// "yyyy-MM-dd_HHmmss.dat": the name of a backup made at `moment`.
QString BackupFileName(const QDateTime &moment);

// Backs the database up into `folder` (created when missing, one level) under the name
// of `moment`; a backup of the same second replaces the earlier one.
db::MaintenanceResult MakeBackup(Tfrm_DM &dm, const QString &folder, const QDateTime &moment,
                                 const db::Progress &progress = {});

// Replaces the database with the backup `source`. The shared connection is closed for
// the replacement and opened again afterwards, on the restored data when the restore
// succeeded and on the old data when it did not. The replaced file is kept in
// backupData as "<moment>_before_restore.dat". An older backup is upgraded on the copy
// before it takes the database's place; a newer, damaged or foreign one is refused, and
// so is a restore while another program has the file open.
// `run` runs the file work (on a thread, for a progress dialog); by default it runs here.
using FileWork = std::function<db::MaintenanceResult(const db::Progress &)>;
using FileWorkRunner = std::function<db::MaintenanceResult(const FileWork &)>;
db::MaintenanceResult RestoreBackup(Tfrm_DM &dm, const QString &source, const QDateTime &moment,
                                    const FileWorkRunner &run = {});

// Removes what cut-off backups, compactions and restores left in the data folder and in
// `backupFolder` (never a finished backup, never a file another run works on). Returns
// how many files went.
int RemoveLeftovers(const QString &backupFolder);

// Compacts the database file with the shared connection closed meanwhile.
bool CompactOpenDatabase(Tfrm_DM &dm, const FileWorkRunner &run = {});

} // namespace maintenance
