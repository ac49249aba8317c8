// The check of a data root against the floor that it must stay near: a full
// walk of the same catalogue, the parse included in both. The check of a
// 20,000-entry catalogue should take at most twice the walk.
#include <benchmark/benchmark.h>
#include <string>

#include "bench_support.h"
#include "kesinfo.h"
#include "kesinfo_check.h"
#include "kesinfo_internal.h"

namespace {

using kesbench::catalogueOf;
using kesbench::reportPerEntry;

std::string rootOf(const kesbench::GeneratedCatalogue& catalogue) {
    std::string file = catalogue.file();
    return file.substr(0, file.size() - std::string("/common/product.xml").size());
}

void BM_WalkWithParse(benchmark::State& state) {
    const auto& catalogue = catalogueOf(static_cast<int>(state.range(0)));
    catalogue.load();
    productInfo_str* info = allocateProductInfo();
    for (auto _ : state) {
        // Forgetting the catalogue makes the walk parse it again.
        kesinfo::resetCatalogueState();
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

void BM_Check(benchmark::State& state) {
    const std::string root = rootOf(catalogueOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        long findings = 0;
        int errors = kesinfoCheckDataRoot(
            root.c_str(), [](const kesinfoFinding*, void* user) { ++*static_cast<long*>(user); },
            &findings);
        if (errors < 0)
            state.SkipWithError("check refused the root");
        benchmark::DoNotOptimize(findings);
    }
    reportPerEntry(state);
}

BENCHMARK(BM_WalkWithParse)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
