// The comprehensive summary's and the hand-over's totals on the large shop over the last
// month and the last year of its consumptions, and the hand-over of one shift: the
// program's way (whole days from the daily summary, cut days from the consumptions) beside
// the statements over every consumption it replaced, and the same sums hand-written for
// SQLite (one pass per payment path and the recharges).

#include "BenchSupport.h"

#include "core/Money.h"
#include "reports/Takings.h"

namespace {

// The statements over every consumption, seven sums of a join each.
double Number(db::Database &db, const QString &sql)
{
    const db::Result r = db.query(sql);
    // An empty result or a null first cell counts as 0, so a sum over no rows adds nothing to the
    // total.
    return r.isEmpty() || r.value(0, 0).isNull() ? 0 : r.value(0, 0).asFloat();
}

double DetailReceived(db::Database &db, const TakingsPeriod &p)
{
    const bool summary = p.kind == TakingsKind::Summary;
    // A summary compares whole days. A hand-over compares the date with the time, because its
    // bounds carry 08:00:00 and 20:00:00.
    const QString form = summary ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:MM:SS");
    auto range = [&](const QString &column) {
        // Both bounds are inclusive and compared as formatted text, so each statement formats the
        // column twice per row.
        return QStringLiteral("(format(%1,'%2')>='%3' and format(%1,'%2')<='%4')").arg(column, form, p.from, p.to);
    };
    // Each call runs one statement that joins consumptions to their members. The IIF turns an
    // empty sum into 0 on the database side as well.
    auto consumption = [&](const QString &value, const QString &condition) {
        return Number(db, QStringLiteral("select IIF(isnull(sum(%1)),0,sum(%1)) from T_MemberCostInfo a ,T_MemberInfo b "
                                         " where a.cardid=b.CodeID %2 and ")
                                  .arg(value, condition) +
                              range(QStringLiteral("a.costDate")));
    };
    const QString money = QStringLiteral("a.CostMoney");
    // This sum, and the two after the discount, do not enter the returned total. Each still runs a
    // full statement inside the timed loop.
    consumption(money, QStringLiteral(" and b.memberkind=3"));
    const double discount = consumption(
        money, summary ? QStringLiteral(" and b.memberkind=1 and b.CodeID<>'0000'") : QStringLiteral(" and b.memberkind=1"));
    consumption(money, QStringLiteral(" and b.memberkind=2 and a.ifMoney=0"));
    consumption(QStringLiteral("a.CostMoney-a.XJJN"), QStringLiteral(" and b.memberkind=2 and a.ifMoney=2"));
    // Cash is the CostMoney of the IfMoney=1 consumptions plus the XJJN part of the IfMoney=2
    // ones.
    const double cash =
        consumption(money, summary ? QStringLiteral(" and (a.IfMoney=1 or b.CodeID='0000')") : QStringLiteral(" and a.IfMoney=1")) +
        consumption(QStringLiteral("a.XJJN"), QStringLiteral(" and a.IfMoney=2"));
    // A hand-over counts only the recharges whose UserMan is its operator. A summary takes every
    // recharge in the range.
    const double recharges =
        Number(db, QStringLiteral("select IIF(isnull(sum(PayMoney)),0,sum(PayMoney)) from T_CardPutMoney a where ") +
                       range(QStringLiteral("a.PayDate")) +
                       (summary ? QString() : QStringLiteral(" and a.UserMan='%1'").arg(p.operatorCode)));
    // Each of the three parts is rounded to cents before they are added, and the sum is rounded
    // once more.
    return money::RoundCents(money::RoundCents(discount) + money::RoundCents(cash) + money::RoundCents(recharges));
}

// The last day with consumptions and the window ending there.
TakingsPeriod Window(db::Database &shop, int months)
{
    const QString last = shop.query(QStringLiteral("select max(CostDate) from T_MemberCostInfo")).value(0, 0).asString();
    // The window ends on the day of the latest consumption, not on today. QDate::addMonths clamps,
    // so with months 1 a last day on the 31st starts the window on the last day of the month
    // before.
    const QDate to = QDate::fromString(last.left(10), QStringLiteral("yyyy-MM-dd"));
    TakingsPeriod p;
    p.kind = TakingsKind::Summary;
    p.from = to.addMonths(-months).toString(QStringLiteral("yyyy-MM-dd"));
    p.to = to.toString(QStringLiteral("yyyy-MM-dd"));
    return p;
}

// The hand-over over the same days, from 08:00:00 of the first to 20:00:00 of the last.
TakingsPeriod ShiftWindow(db::Database &shop, int months)
{
    const TakingsPeriod days = Window(shop, months);
    TakingsPeriod p;
    p.kind = TakingsKind::ShiftHandOver;
    // With months 0 the shift starts at 08:00:00 of the last day, which gives a single twelve-hour
    // shift. Otherwise it starts on the window's first day.
    p.from = (months ? days.from : days.to) + QStringLiteral(" 08:00:00");
    p.to = days.to + QStringLiteral(" 20:00:00");
    p.operatorCode = QStringLiteral("admin");
    return p;
}

void Run(benchmark::State &state, const TakingsPeriod &p, bool summaries)
{
    // Every caller passes REQUIRE_LARGE_SHOP before calling this. The received value of the last
    // round is reported, so the two ways can be compared.
    db::Database *shop = LargeShop();
    double received = 0;
    for (auto _ : state)
        received = summaries ? ComputeTakings(*shop, p).received : DetailReceived(*shop, p);
    state.counters["received"] = received;
}

void Jet_CollectSum(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    Run(state, Window(*shop, months), true);
}
void Old_CollectSum(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    Run(state, Window(*shop, months), false);
}
// months 0: one shift of twelve hours on the last day.
void Jet_HandOver(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    Run(state, ShiftWindow(*shop, months), true);
}
void Old_HandOver(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    Run(state, ShiftWindow(*shop, months), false);
}

void Raw_CollectSum(benchmark::State &state, int months)
{
    REQUIRE_LARGE_SHOP(state);
    const TakingsPeriod p = Window(*shop, months);
    // .arg(from, "%1", next day) fills %1 with from and %3 with the next day, and leaves a literal
    // %1 where %2 was. range.arg(column) later fills that %1, giving "col >= 'from' AND col < 'day
    // after to'". The open upper end keeps every time on the last day.
    const QString range = QStringLiteral(" >= '%1' AND %2 < '%3'")
                              .arg(p.from, QStringLiteral("%1"),
                                   QDate::fromString(p.to, QStringLiteral("yyyy-MM-dd")).addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    // A single pass returns one row per member kind, with both sums.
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
BENCHMARK_CAPTURE(Old_CollectSum, month, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Raw_CollectSum, month, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Jet_CollectSum, year, 12)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Old_CollectSum, year, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Raw_CollectSum, year, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Jet_HandOver, shift, 0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(Old_HandOver, shift, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Jet_HandOver, month, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Old_HandOver, month, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Jet_HandOver, year, 12)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Old_HandOver, year, 12)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
