// Whole-file maintenance on a copy of the large shop (the original is never written):
// backup and compaction with their progress callbacks, the exit compaction with and
// without free pages, and the counter writing while a backup runs beside it.

#include "BenchSupport.h"
#include "core/DM.h"
#include "platform/db/Maintenance.h"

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
struct ProgressWatch {
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    int calls = 0;
    db::Progress callback()
    {
        clock.start();
        return [this](int) {
            const qint64 now = clock.elapsed();
            longest = qMax(longest, now - last);
            last = now;
            ++calls;
        };
    }
    void report(benchmark::State &state)
    {
        state.counters["progress_calls"] = calls;
        state.counters["longest_gap_ms"] = double(qMax(longest, clock.elapsed() - last));
    }
};

#define REQUIRE_COPY(state, copy)                                           \
    if (!copy.ok()) {                                                       \
        state.SkipWithError("large demo database unavailable (kelvo-admin)"); \
        return;                                                             \
    }

void Maintenance_Backup(benchmark::State &state)
{
    ShopCopy copy;
    REQUIRE_COPY(state, copy);
    ProgressWatch watch;
    for (auto _ : state) {
        const db::MaintenanceResult r = db::BackupFile(copy.file(), copy.path("backup.dat"), kPassword, watch.callback());
        if (!r.ok)
            state.SkipWithError(r.error.toUtf8().constData());
    }
    watch.report(state);
    state.counters["source_MB"] = double(QFileInfo(copy.file()).size()) / 1e6;
    state.counters["backup_MB"] = double(QFileInfo(copy.path("backup.dat")).size()) / 1e6;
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

// The counter books a small transaction every 2 s while the automatic backup runs on a
// connection of its own; reports the slowest booking and whether the backup finished.
void Maintenance_CounterDuringBackup(benchmark::State &state)
{
    ShopCopy copy;
    REQUIRE_COPY(state, copy);
    db::Database counter;
    counter.open(copy.file(), kPassword);
    qint64 slowest = 0;
    int bookings = 0;
    bool backedUp = false;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread backup([&] {
            backedUp = db::BackupFile(copy.file(), copy.path("auto.dat"), kPassword).ok;
            done = true;
        });
        QElapsedTimer since;
        since.start();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (since.elapsed() < 2000)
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
}

} // namespace

BENCHMARK(Maintenance_Backup)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Maintenance_Compact)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Maintenance_ExitCompaction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Maintenance_CounterDuringBackup)->Unit(benchmark::kMillisecond)->Iterations(1);
