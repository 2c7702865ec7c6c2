// The model run of the tests (tests/books/ModelRun), longer: KELVO_MODEL_STEPS operations
// (20,000 unless set) on a fresh copy of the delivered database, checked after every step
// against the independent model; KELVO_MODEL_SEED repeats a run. A difference from the
// model stops the benchmark with the seed and the step.

#include "books/ModelRun.h"
#include "core/DM.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void ModelRun(benchmark::State &state)
{
    const QByteArray fixed = qgetenv("KELVO_MODEL_SEED");
    const QByteArray longer = qgetenv("KELVO_MODEL_STEPS");
    const int steps = longer.isEmpty() ? 20000 : longer.toInt();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("JQ_CardMgr.dat"));
        if (!QFile::copy(QStringLiteral(KELVO_APP_DIR "/Data/JQ_CardMgr.dat"), file)) {
            state.SkipWithError("delivered database missing");
            return;
        }
        db::Database d;
        d.open(file, DatabasePassword());
        CurUserCode = QStringLiteral("admin");
        const quint32 seed = fixed.isEmpty() ? QRandomGenerator::global()->generate() : fixed.toUInt();
        state.ResumeTiming();
        const model::RunResult r = model::Run(d, seed, steps, 500);
        state.counters["seed"] = double(seed);
        state.counters["refused"] = r.refused;
        if (!r.mismatch.isEmpty()) {
            state.SkipWithError(QStringLiteral("seed %1: %2").arg(seed).arg(r.mismatch).toStdString().c_str());
            return;
        }
        state.SetItemsProcessed(state.items_processed() + r.steps);
    }
}
BENCHMARK(ModelRun)->Unit(benchmark::kSecond)->Iterations(1);
