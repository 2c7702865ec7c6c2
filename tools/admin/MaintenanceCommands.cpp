#include "MaintenanceCommands.h"
#include "AdminCommands.h"
#include "platform/db/Maintenance.h"
#include "schema/Schema.h"

#include <QFileInfo>

#include <cstdio>

namespace admin {

namespace {

// Percent steps on stderr, so stdout stays for results.
db::Progress progressLine(const char *what)
{
    return [what, last = -1](int percent) mutable {
        if (percent / 10 != last / 10) {
            std::fprintf(stderr, "%s %d%%\n", what, percent);
            last = percent;
        }
    };
}

int outcome(const db::MaintenanceResult &r, const QString &done)
{
    if (!r.ok) {
        printErr(r.error);
        return 1;
    }
    printOut(done);
    return 0;
}

} // namespace

int backupDb(const QString &file, const QString &target, const QString &password)
{
    // With no program on the file nobody else writes it: its bytes are copied in one pass.
    // A running program's commits would make that copy inconsistent; pages, then.
    db::FileInUseLock lock;
    const bool idle = QFileInfo(file).isFile() && lock.acquire(file) == db::FileInUseLock::State::Held;
    const db::MaintenanceResult r = idle ? db::BackupIdleFile(file, target, password, progressLine("backup"))
                                         : db::BackupFile(file, target, password, progressLine("backup"));
    return outcome(r, QStringLiteral("backup written: ") + target);
}

int restoreDb(const QString &file, const QString &source, const QString &password)
{
    // Never under a running program: it would go on with the file it has open.
    db::FileInUseLock lock;
    if (lock.acquire(file) == db::FileInUseLock::State::InUse) {
        printErr(QStringLiteral("%1 is in use by a running program; close it before restoring").arg(file));
        return 1;
    }
    db::RestoreOptions options = schema::RestoreRule();
    options.keepReplacedAs = file + QStringLiteral(".before-restore");
    return outcome(db::RestoreFile(source, file, password, options, progressLine("restore")),
                   QStringLiteral("restored %1 from %2").arg(file, source));
}

} // namespace admin
