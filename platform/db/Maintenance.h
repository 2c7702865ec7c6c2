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

// Writes a consistent copy of the database file `source`, keyed with the same password,
// to `target` (replacing a file of that name), readable by its owner only. The pages are
// copied in one pass through a connection of its own in short steps, so other connections
// keep reading and writing meanwhile and the copy holds only committed data (a commit of
// another connection makes the copy start over; LiveBackup.h copies through the program's
// connection instead). The copy is checked before it takes the target's name; one of which
// a tenth or more is free pages is written compactly.
MaintenanceResult BackupFile(const QString &source, const QString &target, const QString &password,
                             const Progress &progress = {});

// BackupFile, at the disk's speed when no program has the file open: then nobody else
// writes it, and its bytes are copied as they are in one pass, under its FileInUseLock and
// a read lock of a connection of its own (the lock is let go before the copy is checked as
// BackupFile's). Exactly BackupFile while a program holds the file, or when it keeps a
// write-ahead log or a writer holds it.
MaintenanceResult BackupIdleFile(const QString &source, const QString &target, const QString &password,
                                 const Progress &progress = {});

class Database;

struct RestoreOptions {
    // Why the opened, sound source (or, after `upgrade`, the copy) is no database this
    // program can use; empty when it is one. Unset: every sound file is.
    std::function<QString(Database &)> refusal;
    // Brings the copy to the program's schema before it replaces anything; throws DbError.
    std::function<void(Database &)> upgrade;
    // Where the replaced file is kept; empty: it is not kept.
    QString keepReplacedAs;
};

// Replaces `target` with a copy of the backup `source`. Refuses a source that does not
// open with the password, is damaged (cut off, failing the integrity check) or is refused
// by `options.refusal`; the target is untouched then. The copy is upgraded and verified
// before it takes the target's place.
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

// Temporary files of backups, compactions, restores and first starts are named with this
// prefix (hidden, never "*.dat"), beside the file they become. While its work runs a
// temporary file is locked (flock); one that is not locked is a leftover of a run that
// was cut off.
inline constexpr char kScratchPrefix[] = ".kelvo-tmp-";

// A new empty file `dir/<kScratchPrefix><purpose>-XXXXXX`, locked for as long as the object
// lives and removed (with its SQLite journal) when it goes, unless keep() was called
// after it was renamed into place.
class ScratchFile {
public:
    ScratchFile(const QString &dir, const char *purpose);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    void keep() { m_keep = true; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_keep = false;
};

// Removes the leftovers of cut-off runs in `dir`: temporary files nobody works on (and
// those an earlier build named "<name>.dat.<pages|part|compact|restore>-XXXXXX"), with
// their journals. A finished backup is never touched. Returns the number of files removed.
int RemoveLeftovers(const QString &dir);

// One program at a time on a database file: held (an flock on "<file>.lock") for as long
// as a program or a restore works on it. The lock file is made with the database file's
// own mode, so a folder shared on purpose is shared for the lock too.
class FileInUseLock {
public:
    enum class State { Held, InUse, Unavailable };
    FileInUseLock() = default;
    ~FileInUseLock() { release(); }
    FileInUseLock(FileInUseLock &&other) noexcept;
    FileInUseLock &operator=(FileInUseLock &&other) noexcept;
    // InUse: another process holds it. Unavailable: the lock file cannot be made (a
    // read-only folder, a full disk): nothing can write the database there either.
    State acquire(const QString &databaseFile);
    void release();
    bool held() const { return m_fd >= 0; }
    static QString lockFileOf(const QString &databaseFile) { return databaseFile + QStringLiteral(".lock"); }

private:
    int m_fd = -1;
};

} // namespace db
