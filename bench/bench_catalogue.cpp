// Walks over generated catalogues of 100 to 10,000 entries: the full walk that
// callers see, and the header-only cursor moves that a lookup makes. Reports
// the time per entry; the walk must grow linearly with the entries.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"

namespace {

using kesbench::catalogueOf;
using kesbench::reportPerEntry;

void BM_Walk(benchmark::State& state) {
    catalogueOf(static_cast<int>(state.range(0))).load();
    productInfo_str* info = allocateProductInfo();
    for (auto _ : state) {
        int count = 1;
        getFirstProductInfo(info);
        while (getNextProductInfo(info))
            ++count;
        if (count != state.range(0))
            state.SkipWithError("wrong number of entries");
        benchmark::DoNotOptimize(info->description);
    }
    freeProductInfo(info);
    reportPerEntry(state);
}

void BM_HeaderWalk(benchmark::State& state) {
    catalogueOf(static_cast<int>(state.range(0))).load();
    for (auto _ : state) {
        int count = 1;
        findFirstAlgorithmHeader();
        while (findNextAlgorithmHeader())
            ++count;
        benchmark::DoNotOptimize(count);
    }
    reportPerEntry(state);
}

BENCHMARK(BM_Walk)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_HeaderWalk)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
