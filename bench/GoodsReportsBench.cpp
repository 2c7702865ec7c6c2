// The goods report statements on the large shop over the last month and the last year
// of its sales, through the Jet layer and hand-written for SQLite.

#include "BenchSupport.h"

#include "reports/GoodsReports.h"

namespace {

// The last day with sales and the window ending there.
GoodsFilter Window(db::Database &shop, int months)
{
    // The latest sale time is text. Its first ten characters are the date part that the yyyy-MM-dd
    // parse expects.
    const QString last = shop.query(QStringLiteral("select max(CostDate) from T_GoodsCostDetailInfo")).value(0, 0).asString();
    GoodsFilter f;
    f.kind = QStringLiteral("9999");
    f.to = QDate::fromString(last.left(10), QStringLiteral("yyyy-MM-dd"));
    // For example, a last sale on the 15th with months 1 gives a window from the 15th of the
    // previous month through the 15th.
    f.from = f.to.addMonths(-months);
    return f;
}

QByteArray Range(const char *column, const GoodsFilter &f)
{
    // The window is half-open: from the first day inclusive to the day after the last exclusive.
    // As a result, text times like the last day at 18:30 still fall inside, because they sort
    // below the next day's date.
    return QStringLiteral(" %1 >= '%2' AND %1 < '%3' ")
        .arg(QString::fromLatin1(column), f.from.toString(QStringLiteral("yyyy-MM-dd")),
             f.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")))
        .toUtf8();
}

void RunJet(benchmark::State &state, db::Database &shop, const QString &sql)
{
    // Only the last iteration's row count is reported, and the statement is identical each time.
    int rows = 0;
    for (auto _ : state)
        rows = shop.query(sql).rowCount();
    state.counters["rows"] = rows;
}

void RunRaw(benchmark::State &state, const QByteArray &sql)
{
    int rows = 0;
    for (auto _ : state)
        rows = RunRawSqlite(sql.constData());
    state.counters["rows"] = rows;
}

void Jet_GoodsSalesSummary(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const GoodsFilter f = Window(*shop, months);
    // The report's own statement, assembled from the same pieces the report screen uses.
    RunJet(state, *shop, SalesSummarySql() + SalesSummarySource(f) + SalesSummaryCondition(f) + SalesSummaryGrouping());
}
// The statement over every goods line of the period, which the summaries replaced.
void Old_GoodsSalesSummary(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const GoodsFilter f = Window(*shop, months);
    // The older join over every goods line is kept here as a baseline. It has no hand-written
    // twin.
    RunJet(state, *shop,
           QStringLiteral("select a.GoodsID,a.GoodsPrice,(select KindName from D_GoodsKind c where b.goodsKind=c.KindID) "
                          "as GoodsKind,b.GoodsName,b.GoodsUnit, sum(a.GoodsCount) as GoodsCount,sum(a.SumPrice) as SumPrice "
                          "from T_GoodsCostDetailInfo a,D_GoodsStore b  ") +
               SalesCondition(f) + SalesSummaryGrouping());
}
void Raw_GoodsSalesSummary(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const GoodsFilter f = Window(*shop, months);
    // A const char pointer plus the QByteArray from Range yields a QByteArray, so the statement is
    // built in UTF-8.
    RunRaw(state, "SELECT a.GoodsId, a.GoodsPrice, (SELECT KindName FROM D_GoodsKind c WHERE b.GoodsKind=c.KindID) AS GoodsKind,"
                  " b.GoodsName, b.GoodsUnit, sum(a.GoodsCount), sum(a.SumPrice) FROM T_GoodsCostDetailInfo a, D_GoodsStore b"
                  " WHERE a.GoodsId=b.GoodsID AND" +
                      Range("a.CostDate", f) + "GROUP BY a.GoodsId, a.GoodsPrice, GoodsKind, b.GoodsName, b.GoodsUnit");
}

void Jet_GoodsSalesDetail(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const GoodsFilter f = Window(*shop, months);
    RunJet(state, *shop, SalesDetailSql() + SalesCondition(f));
}
void Raw_GoodsSalesDetail(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const GoodsFilter f = Window(*shop, months);
    // Lists every goods line of the window without grouping, so its row count grows with the
    // period.
    RunRaw(state, "SELECT a.GoodsId, b.GoodsName, b.GoodsUnit, (SELECT KindName FROM D_GoodsKind c WHERE b.GoodsKind=c.KindID),"
                  " a.GoodsPrice, a.GoodsDisc, a.GoodsCount, a.GoodsDiscPrice, a.SumPrice, a.CostDate"
                  " FROM T_GoodsCostDetailInfo a, D_GoodsStore b WHERE a.GoodsId=b.GoodsID AND" +
                      Range("a.CostDate", f));
}

void Jet_GoodsMovements(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const GoodsFilter f = Window(*shop, months);
    RunJet(state, *shop, MovementSql() + MovementCondition(f));
}
void Raw_GoodsMovements(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const GoodsFilter f = Window(*shop, months);
    // Rows of Kind 1 get the first label and every other kind the second.
    RunRaw(state, "SELECT a.GoodsID, a.GoodsCount, CASE WHEN a.Kind=1 THEN '进货' ELSE '退货' END, a.CreateDate,"
                  " (SELECT KindName FROM D_GoodsKind c WHERE b.GoodsKind=c.KindID), b.GoodsName, b.SalePrice, b.BuyPrice,"
                  " b.GoodsUnit, b.GoodsDisc, a.Remark FROM T_GoodsBuySale a, D_GoodsStore b WHERE a.GoodsID=b.GoodsID AND" +
                      Range("a.CreateDate", f));
}

// For each report, the Jet and raw versions run three times over one month and once over twelve
// months, so the pairs compare on the same windows.
#define PAIR(name)                                                                                                   \
    BENCHMARK_CAPTURE(Jet_##name, month, 1)->Unit(benchmark::kMillisecond)->Iterations(3);                          \
    BENCHMARK_CAPTURE(Raw_##name, month, 1)->Unit(benchmark::kMillisecond)->Iterations(3);                          \
    BENCHMARK_CAPTURE(Jet_##name, year, 12)->Unit(benchmark::kMillisecond)->Iterations(1);                          \
    BENCHMARK_CAPTURE(Raw_##name, year, 12)->Unit(benchmark::kMillisecond)->Iterations(1)

PAIR(GoodsSalesSummary);
// The old statement has no raw twin and runs once per window.
BENCHMARK_CAPTURE(Old_GoodsSalesSummary, month, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Old_GoodsSalesSummary, year, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
PAIR(GoodsSalesDetail);
PAIR(GoodsMovements);

} // namespace
