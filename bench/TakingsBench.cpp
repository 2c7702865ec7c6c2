// The comprehensive summary's totals on the large shop over the last month and the last
// year of its consumptions, through the program's own statements and, for comparison,
// the same sums hand-written for SQLite (one pass per payment path and the recharges).

#include "BenchSupport.h"

#include "reports/Takings.h"

namespace {

// The last day with consumptions and the window ending there.
TakingsPeriod Window(db::Database &shop, int months)
{
    const QString last = shop.query(QStringLiteral("select max(CostDate) from T_MemberCostInfo")).value(0, 0).asString();
    const QDate to = QDate::fromString(last.left(10), QStringLiteral("yyyy-MM-dd"));
    TakingsPeriod p;
    p.kind = TakingsKind::Summary;
    p.from = to.addMonths(-months).toString(QStringLiteral("yyyy-MM-dd"));
    p.to = to.toString(QStringLiteral("yyyy-MM-dd"));
    return p;
}

void Jet_CollectSum(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const TakingsPeriod p = Window(*shop, months);
    double received = 0;
    for (auto _ : state)
        received = ComputeTakings(*shop, p).received;
    state.counters["received"] = received;
}

void Raw_CollectSum(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const TakingsPeriod p = Window(*shop, months);
    const QString range = QStringLiteral(" >= '%1' AND %2 < '%3'")
                              .arg(p.from, QStringLiteral("%1"),
                                   QDate::fromString(p.to, QStringLiteral("yyyy-MM-dd")).addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    const QByteArray cost = ("SELECT b.memberKind, sum(a.CostMoney), sum(a.XJJN) FROM T_MemberCostInfo a, T_MemberInfo b "
                             "WHERE a.CardID=b.CodeID AND a.CostDate" + range.arg(QStringLiteral("a.CostDate")) +
                             " GROUP BY b.memberKind").toUtf8();
    const QByteArray recharge =
        ("SELECT sum(PayMoney) FROM T_CardPutMoney WHERE PayDate" + range.arg(QStringLiteral("PayDate"))).toUtf8();
    int rows = 0;
    for (auto _ : state)
        rows = RunRawSqlite(cost.constData()) + RunRawSqlite(recharge.constData());
    state.counters["rows"] = rows;
}

BENCHMARK_CAPTURE(Jet_CollectSum, month, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Raw_CollectSum, month, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Jet_CollectSum, year, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Raw_CollectSum, year, 12)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
