// The books check on the large shop: every card, goods and gift against its ledger and
// every consumption, goods line and recharge against its rows.

#include "BenchSupport.h"

#include "books/Books.h"

namespace {

void Jet_BooksCheck(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    qsizetype differences = 0;
    for (auto _ : state)
        differences = books::CheckBooks(*shop).size();
    state.counters["differences"] = double(differences);
}

} // namespace

BENCHMARK(Jet_BooksCheck)->Unit(benchmark::kMillisecond)->Iterations(1);
