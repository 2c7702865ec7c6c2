// The lists as the shared grid opens them on the large shop: the screen's own statement
// read through the row cache and the grid's table model. "first rows" is opening plus a
// screenful (40 rows, every shown column formatted); "count" is the footer line (count
// and sums from the database); "last row" is opening, counting and reading the last row,
// as a jump to the end of the list does; "sorted" is a title click on a 100,000-row list.

#include "BenchSupport.h"

#include "goods/GoodsRules.h"
#include "members/Ut_HYManage.h"
#include "platform/db/ResultModel.h"
#include "platform/db/RowCache.h"
#include "pos/Ut_HYCost.h"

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

} // namespace

BENCHMARK_CAPTURE(Grid_SortedFirstRows, members_by_name, "memberName")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grid_SortedFirstRows, members_by_balance, "curMoney1")->Unit(benchmark::kMillisecond);

#define GRID_BENCH(which)                                                                          \
    BENCHMARK_CAPTURE(Grid_FirstRows, which, #which)->Unit(benchmark::kMillisecond);               \
    BENCHMARK_CAPTURE(Grid_Count, which, #which)->Unit(benchmark::kMillisecond);                   \
    BENCHMARK_CAPTURE(Grid_LastRow, which, #which)->Unit(benchmark::kMillisecond);

GRID_BENCH(members_all)
GRID_BENCH(members_13)
GRID_BENCH(members_name)
GRID_BENCH(desk_history)
GRID_BENCH(goods_all)
