#pragma once
// Whole-file operations on an encrypted database: backup, restore, compaction and the
// integrity check. Each opens connections of its own; a file is only ever replaced by a
// complete, verified file of the same password (written beside it, synced, renamed), so
// a crash at any moment leaves either the old file or the new one.

#include <QString>
#include <QStringList>
#include <functional>

namespace db {

// Work done so far, 0 to 100. Called on the working thread every few milliseconds of
// work, so that a caller can keep a progress display (and its event loop) alive.
using Progress = std::function<void(int percent)>;

struct MaintenanceResult {
    bool ok = false;
    QString error;   // why it failed, for the operator; empty on success
};

// Writes a consistent, compacted copy of the database file `source`, keyed with the
// same password, to `target` (replacing a file of that name). The source is read
// through a connection of its own in short steps, so other connections keep reading and
// writing meanwhile and the copy holds only committed data.
MaintenanceResult BackupFile(const QString &source, const QString &target, const QString &password,
                             const Progress &progress = {});

struct RestoreOptions {
    // Tables a file must hold to count as a database of the program. Empty: the tables
    // of the file being replaced (when it can be read).
    QStringList requiredTables;
    // Where the replaced file is kept; empty: it is not kept.
    QString keepReplacedAs;
};

// Replaces `target` with a copy of the backup `source`. Refuses a source that does not
// open with the password, fails the integrity check or lacks the required tables; the
// target is untouched then. The copy is verified before it takes the target's place.
MaintenanceResult RestoreFile(const QString &source, const QString &target, const QString &password,
                              const RestoreOptions &options = {}, const Progress &progress = {});

// Rewrites the file compactly in place, keeping its password and user_version. The file
// must not be open elsewhere. On failure the file is left as it was.
MaintenanceResult CompactFile(const QString &file, const QString &password, const Progress &progress = {});

// Opens the file with the password and runs the full integrity check; the problems
// found are in `error`, one a line.
MaintenanceResult CheckFile(const QString &file, const QString &password);

struct PageUsage {
    qint64 pageCount = 0;
    qint64 freePages = 0;
    qint64 pageSize = 0;
};
// Pages of the file and how many of them are free; throws DbError when it cannot open.
PageUsage PageUsageOf(const QString &file, const QString &password);

} // namespace db
