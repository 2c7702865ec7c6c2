// Whole-file maintenance on a copy of the large shop (the shared file is never written):
// backup, the check of a copy and compaction with their progress callbacks, the exit compaction with and
// without free pages, and the counter writing while a backup runs beside it.

#include "BenchSupport.h"
#include "core/DM.h"
#include "platform/db/LiveBackup.h"

#include "BuildConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

namespace {

const QString kPassword = QStringLiteral(KELVO_DB_PASSWORD);

// Counts progress calls and the longest stretch without one: how long a display fed by
// the callback would go without being painted.
// Also notes when the copy was done (progress 80: the check or compaction follows).
struct ProgressWatch {
    QElapsedTimer clock;
    qint64 last = 0, longest = 0, copied = -1;
    int calls = 0;
    db::Progress callback()
    {
        clock.start();
        return [this](int percent) {
            const qint64 now = clock.elapsed();
            longest = qMax(longest, now - last);
            last = now;
            ++calls;
            if (percent >= 80 && copied < 0)
                copied = now;
        };
    }
    void report(benchmark::State &state)
    {
        const qint64 end = clock.elapsed();
        state.counters["progress_calls"] = calls;
        state.counters["longest_gap_ms"] = double(qMax(longest, end - last));
        state.counters["copy_s"] = double(copied) / 1000.0;
        state.counters["check_s"] = double(end - copied) / 1000.0;
    }
};

#define REQUIRE_COPY(state, copy)                                           \
    if (!copy.ok()) {                                                       \
        state.SkipWithError("large demo database unavailable (kelvo-admin)"); \
        return;                                                             \
    }

// MB of the source file backed up per second of wall time.
void ReportSpeed(benchmark::State &state, const ShopCopy &copy, const char *backup)
{
    const double mb = double(QFileInfo(copy.file()).size()) / 1e6;
    state.counters["source_MB"] = mb;
    state.counters["backup_MB"] = double(QFileInfo(copy.path(backup)).size()) / 1e6;
    state.counters["MB_per_s"] = benchmark::Counter(mb * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Arg 0: through the program's open connection (the way the program backs up: the file's
// bytes, its writes mirrored); arg 1: pages through a connection of its own (kelvo-admin
// backup while a program has the file); arg 2: the bytes of a file no program has open
// (kelvo-admin backup otherwise).
void Maintenance_Backup(benchmark::State &state)
{
    ShopCopy copy;
    REQUIRE_COPY(state, copy);
    ProgressWatch watch;
    db::Database live;
    if (state.range(0) == 0)
        live.open(copy.file(), kPassword);
    for (auto _ : state) {
        const QString target = copy.path("backup.dat");
        const db::MaintenanceResult r = state.range(0) == 0   ? db::BackupFile(live, target, kPassword, watch.callback())
                                        : state.range(0) == 1 ? db::BackupFile(copy.file(), target, kPassword, watch.callback())
                                                              : db::BackupIdleFile(copy.file(), target, kPassword, watch.callback());
        if (!r.ok)
            state.SkipWithError(r.error.toUtf8().constData());
    }
    watch.report(state);
    ReportSpeed(state, copy, "backup.dat");
}

// What the check of a finished copy costs, on a copy that holds the file's bytes: arg 0
// quick_check (b-trees and every page decrypted, its HMAC verified), arg 1 SQLCipher's
// cipher_integrity_check (each page's HMAC only; rows: what the engine answered), arg 2
// none (opening it with the password reads the first page).
void Maintenance_CheckCopy(benchmark::State &state)
{
    ShopCopy copy;
    REQUIRE_COPY(state, copy);
    static const char *const pragmas[] = {"PRAGMA quick_check", "PRAGMA cipher_integrity_check", nullptr};
    const char *pragma = pragmas[state.range(0)];
    int rows = 0;
    QString first;
    for (auto _ : state) {
        db::Database d;
        d.open(copy.file(), kPassword);
        d.execScript(QStringLiteral("PRAGMA cache_size=-16384"));
        if (pragma) {
            const db::Result r = d.queryNative(QString::fromLatin1(pragma));
            rows = r.rowCount();
            first = rows > 0 ? r.value(0, 0).asString() : QString();
        }
    }
    state.counters["rows"] = rows;
    state.SetLabel(first.left(40).toStdString());
    ReportSpeed(state, copy, "JQ_CardMgr.dat");
}

// The way backups were taken before: a page copy, then a compacted copy of it.
void Maintenance_BackupPagesThenCompacted(benchmark::State &state)
{
    ShopCopy copy;
    REQUIRE_COPY(state, copy);
    for (auto _ : state) {
        const bool ok = db::BackupFile(copy.file(), copy.path("backup.dat"), kPassword).ok
                        && db::CompactFile(copy.path("backup.dat"), kPassword).ok;
        if (!ok)
            state.SkipWithError("backup failed");
    }
    ReportSpeed(state, copy, "backup.dat");
}

// The disk's own speed: a plain copy of the file.
void Maintenance_FileCopy(benchmark::State &state)
{
    ShopCopy copy;
    REQUIRE_COPY(state, copy);
    for (auto _ : state) {
        QFile::remove(copy.path("plain.dat"));
        if (!QFile::copy(copy.file(), copy.path("plain.dat")))
            state.SkipWithError("copy failed");
    }
    ReportSpeed(state, copy, "plain.dat");
}

void Maintenance_Compact(benchmark::State &state)
{
    ShopCopy copy;
    REQUIRE_COPY(state, copy);
    ProgressWatch watch;
    for (auto _ : state) {
        const db::MaintenanceResult r = db::CompactFile(copy.file(), kPassword, watch.callback());
        if (!r.ok)
            state.SkipWithError(r.error.toUtf8().constData());
    }
    watch.report(state);
}

// The exit: decide from the free pages, compact only when it pays. Arg 0: a file without
// free pages; arg 1: a file after a clearing of a quarter of its goods lines.
void Maintenance_ExitCompaction(benchmark::State &state)
{
    ShopCopy copy;
    REQUIRE_COPY(state, copy);
    if (state.range(0) == 1) {
        db::Database d;
        d.open(copy.file(), kPassword);
        // The oldest quarter of the goods lines, as a clearing by date range removes them:
        // whole pages become free.
        d.execScript(QStringLiteral("delete from T_GoodsCostDetailInfo where rowid <= "
                                    "(select max(rowid) / 4 from T_GoodsCostDetailInfo)"));
    }
    const db::PageUsage before = db::PageUsageOf(copy.file(), kPassword);
    bool compacted = false;
    for (auto _ : state) {
        compacted = WorthCompacting(db::PageUsageOf(copy.file(), kPassword))
                    && db::CompactFile(copy.file(), kPassword).ok;
    }
    state.counters["free_pages_pct"] = 100.0 * double(before.freePages) / double(qMax<qint64>(before.pageCount, 1));
    state.counters["compacted"] = compacted ? 1 : 0;
}

// The counter books a small transaction every `range(1)` ms (for a minute at most) while the automatic backup
// runs beside it, arg 0 through the counter's own connection (as the program does), arg 1
// through a connection of its own (which starts over after each booking); reports the
// slowest booking, whether the backup finished and how often its progress fell back.
void Maintenance_CounterDuringBackup(benchmark::State &state)
{
    ShopCopy copy;
    REQUIRE_COPY(state, copy);
    db::Database counter;
    counter.open(copy.file(), kPassword);
    qint64 slowest = 0;
    int bookings = 0;
    bool backedUp = false;
    std::atomic<int> restarts{0};
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread backup([&] {
            int last = 0;
            const db::Progress progress = [&](int p) {
                if (p < last)
                    ++restarts;
                last = p;
            };
            backedUp = (state.range(0) == 0 ? db::BackupFile(counter, copy.path("auto.dat"), kPassword, progress)
                                            : db::BackupFile(copy.file(), copy.path("auto.dat"), kPassword, progress))
                           .ok;
            done = true;
        });
        QElapsedTimer since, selling;
        since.start();
        selling.start();
        // The counter sells for the first minute, so that a backup that starts over after
        // every sale still ends.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (since.elapsed() < state.range(1) || selling.elapsed() > 60000)
                continue;
            since.restart();
            QElapsedTimer t;
            t.start();
            db::Transaction tx(counter);
            counter.exec(QStringLiteral("insert into T_SysLog(OperDate,UserMan,OperInfo) values(now(),'bench','会员卡：[1] 消费')"));
            tx.commit();
            slowest = qMax(slowest, t.elapsed());
            ++bookings;
        }
        backup.join();
    }
    state.counters["bookings"] = bookings;
    state.counters["slowest_booking_ms"] = double(slowest);
    state.counters["backup_ok"] = backedUp ? 1 : 0;
    state.counters["restarts"] = restarts.load();
    ReportSpeed(state, copy, "auto.dat");
}

} // namespace

BENCHMARK(Maintenance_Backup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Maintenance_CheckCopy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Maintenance_BackupPagesThenCompacted)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Maintenance_FileCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Maintenance_Compact)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Maintenance_ExitCompaction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Maintenance_CounterDuringBackup)->Args({0, 500})->Args({1, 2000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
