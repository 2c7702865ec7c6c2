#include "MaintenanceCommands.h"
#include "AdminCommands.h"
#include "platform/db/Maintenance.h"
#include "schema/Schema.h"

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
    // With no program on the file, its bytes in one pass; pages while a program has it.
    return outcome(db::BackupIdleFile(file, target, password, progressLine("backup")),
                   QStringLiteral("backup written: ") + target);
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
