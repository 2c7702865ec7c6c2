// The books on the large shop: the check of every card, goods and gift against its
// ledger and of every consumption, goods line and recharge against its rows; and what
// the ledger adds to a 20-line checkout committed as the counter commits it (durably,
// on a private copy of the shop).

#include "BenchSupport.h"

#include "BuildConfig.h"
#include "books/Books.h"
#include "core/DM.h"
#include "pos/Checkout.h"

namespace {

void Jet_BooksCheck(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    qsizetype differences = 0;
    for (auto _ : state)
        differences = books::CheckBooks(*shop).size();
    state.counters["differences"] = double(differences);
}

// A discount card of the copy: its checkout is the plain sale.
QString PlainSaleCard(db::Database &d)
{
    return d.query(QStringLiteral("select top 1 CodeID from T_MemberInfo where memberKind=1 and ID>=5000 order by ID"))
        .value(0, 0)
        .asString();
}

// The program's own checkout, committed: what the clerk waits for. With argument 0 a
// temporary trigger drops the ledger rows as they are inserted (their statements still
// run and read the values after): the difference to argument 1 is what writing the
// ledger adds.
void Jet_Checkout20Committed(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    static ShopCopy copy;
    if (!copy.ok()) {
        state.SkipWithError("cannot copy the large shop");
        return;
    }
    db::Database d;
    d.open(copy.file(), QStringLiteral(KELVO_DB_PASSWORD));
    if (state.range(0) == 0)
        d.execScript(QStringLiteral("CREATE TEMP TRIGGER no_ledger BEFORE INSERT ON T_Ledger BEGIN SELECT RAISE(IGNORE); END;"));
    CurUserCode = QStringLiteral("admin");
    Checkout::Request sale;
    sale.card = PlainSaleCard(d);
    for (const QString &g : TwentyGoods(*shop))
        sale.lines.append({0, g, g, 10.0, 1.0, 0.9, 9.0, 9.0});
    sale.amount = 180;
    sale.costStand = 10;
    for (auto _ : state)
        if (!Checkout::Run(d, sale).ok()) {
            state.SkipWithError("checkout refused");
            break;
        }
}

} // namespace

BENCHMARK(Jet_BooksCheck)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Jet_Checkout20Committed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(5);
