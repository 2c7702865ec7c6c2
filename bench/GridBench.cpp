// The lists as the shared grid opens them on the large shop: the screen's own statement
// read through the row cache and the grid's table model. "first rows" is opening plus a
// screenful (40 rows, every shown column formatted); "count" is the footer line (count
// and sums from the database); "last row" is opening, counting and reading the last row,
// as a jump to the end of the list does; "sorted" is a title click on a 100,000-row list.

#include "BenchSupport.h"

#include "goods/GoodsRules.h"
#include "members/Ut_HYManage.h"
#include "platform/db/ReadWorker.h"
#include "platform/db/ResultModel.h"
#include "platform/db/RowCache.h"
#include "pos/Ut_HYCost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <memory>

namespace {

struct List {
    QString sql;
    QVariantList params;
    QStringList sums;
};

// The card with the most consumptions.
QString HeaviestCard(db::Database &shop)
{
    static const QString card =
        shop.query(QStringLiteral("select top 1 CardID from T_MemberCostInfo group by CardID order by count(*) desc"))
            .value(0, 0)
            .asString();
    return card;
}

List MemberList(const char *text)
{
    const TFrm_HYManage::ListQuery q = TFrm_HYManage::BuildListQuery(QString::fromUtf8(text), QStringLiteral("9999"));
    return {q.sql, q.params, {}};
}

List ListOf(db::Database &shop, const std::string &which)
{
    if (which == "members_all")
        return MemberList("");
    if (which == "members_13")
        return MemberList("13");
    if (which == "members_name")
        return MemberList("王");
    if (which == "desk_history")
        return {TFrm_HYCost::HistorySql(), {HeaviestCard(shop)},
                {QStringLiteral("CostMoney"), QStringLiteral("CostScore")}};
    const BoundSql goods = GoodsListSql(QStringLiteral("9999"), QString());
    return {goods.sql, goods.params, {}};
}

int ShowScreenful(db::ResultModel &model, int from)
{
    int shown = 0;
    for (int row = from; row < std::min(from + 40, model.rowCount()); ++row)
        for (int c = 0; c < model.columnCount(); ++c)
            shown += model.data(model.index(row, c)).toString().size();
    return shown;
}

void Grid_FirstRows(benchmark::State &state, const std::string &which)
{
    REQUIRE_LARGE_SHOP(state);
    const List list = ListOf(*shop, which);
    int rows = 0;
    for (auto _ : state) {
        db::ResultModel model;
        model.setRowCache(std::make_shared<db::RowCache>(*shop, list.sql, list.params));
        benchmark::DoNotOptimize(ShowScreenful(model, 0));
        rows = model.rowCount();
    }
    state.counters["rows_known"] = rows;
}

void Grid_Count(benchmark::State &state, const std::string &which)
{
    REQUIRE_LARGE_SHOP(state);
    const List list = ListOf(*shop, which);
    db::RowCache cache(*shop, list.sql, list.params);
    for (auto _ : state)
        cache.readTotals(list.sums);
    state.counters["rows"] = cache.rowCount();
}

void Grid_LastRow(benchmark::State &state, const std::string &which)
{
    REQUIRE_LARGE_SHOP(state);
    const List list = ListOf(*shop, which);
    qint64 fetched = 0;
    for (auto _ : state) {
        auto cache = std::make_shared<db::RowCache>(*shop, list.sql, list.params);
        db::ResultModel model;
        model.setRowCache(cache);
        cache->readTotals(list.sums);
        model.rowCountKnown();
        benchmark::DoNotOptimize(ShowScreenful(model, std::max(0, model.rowCount() - 40)));
        fetched = cache->fetchedRows();
    }
    state.counters["fetched"] = double(fetched);
}

// A title click on a column of the unfiltered member list: the statement runs again
// sorted by the database, and the first screenful is read. A stored column with an
// index (the name) and a computed one (the balance).
void Grid_SortedFirstRows(benchmark::State &state, const char *column)
{
    REQUIRE_LARGE_SHOP(state);
    const List list = MemberList("");
    for (auto _ : state) {
        auto cache = std::make_shared<db::RowCache>(*shop, list.sql, list.params);
        cache->setOrder(cache->columnIndex(QString::fromLatin1(column)), true);
        db::ResultModel model;
        model.setRowCache(cache);
        benchmark::DoNotOptimize(ShowScreenful(model, 0));
    }
}

// The same title click on the member list as the screen opens it (key field ID): the sort
// reads only the keys in order, then the screenful by key.
void Grid_SortedByKeys(benchmark::State &state, const char *column)
{
    REQUIRE_LARGE_SHOP(state);
    const List list = MemberList("");
    for (auto _ : state) {
        auto cache = std::make_shared<db::RowCache>(*shop, list.sql, list.params);
        cache->setKeyColumn(QStringLiteral("ID"));
        cache->setOrder(cache->columnIndex(QString::fromLatin1(column)), true);
        db::ResultModel model;
        model.setRowCache(cache);
        benchmark::DoNotOptimize(ShowScreenful(model, 0));
    }
}

// Opening a list as the grid does now: the window's thread opens and shows a screenful,
// the count and sums run on the worker's connection. window_ms is the window thread's
// share (what a clerk could see as a freeze); the real time includes the worker's count.
// Its baseline is Grid_FirstRows + Grid_Count, both on the window's thread before.
void Grid_OpenOffThread(benchmark::State &state, const std::string &which)
{
    REQUIRE_LARGE_SHOP(state);
    const List list = ListOf(*shop, which);
    db::ReadWorker &worker = shop->reader();
    QObject context;
    double windowMs = 0, longestMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        QElapsedTimer window;
        window.start();
        auto cache = std::make_shared<db::RowCache>(*shop, list.sql, list.params);
        db::ResultModel model;
        model.setRowCache(cache);
        benchmark::DoNotOptimize(ShowScreenful(model, 0));
        auto [sql, params] = cache->totalsStatement(list.sums);
        const db::ReadTicket job = worker.post<db::Result>(
            &context, [sql, params](db::Database &d) { return d.queryNative(sql, params); }, [](db::Result) {});
        const double ms = window.nsecsElapsed() / 1e6;
        windowMs += ms;
        longestMs = std::max(longestMs, ms);
        ++rounds;
        while (job->state() == db::ReadJob::State::Queued || job->state() == db::ReadJob::State::Running)
            QThread::usleep(200);
    }
    QCoreApplication::processEvents();
    state.counters["window_ms"] = windowMs / std::max(rounds, 1);
    state.counters["window_max_ms"] = longestMs;
}

} // namespace

BENCHMARK_CAPTURE(Grid_SortedFirstRows, members_by_name, "memberName")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grid_SortedFirstRows, members_by_balance, "curMoney1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grid_SortedFirstRows, members_by_state, "stateName")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Grid_SortedByKeys, members_by_name, "memberName")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grid_SortedByKeys, members_by_balance, "curMoney1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grid_SortedByKeys, members_by_state, "stateName")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grid_SortedByKeys, members_by_sex, "sex")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grid_OpenOffThread, members_13, "members_13")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grid_OpenOffThread, desk_history, "desk_history")->Unit(benchmark::kMillisecond);

#define GRID_BENCH(which)                                                                          \
    BENCHMARK_CAPTURE(Grid_FirstRows, which, #which)->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(Grid_Count, which, #which)->Unit(benchmark::kMillisecond);                   \
    BENCHMARK_CAPTURE(Grid_LastRow, which, #which)->Unit(benchmark::kMillisecond);

GRID_BENCH(members_all)
GRID_BENCH(members_13)
GRID_BENCH(members_name)
GRID_BENCH(desk_history)
GRID_BENCH(goods_all)
