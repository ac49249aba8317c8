// The boundary's own cost per call: an exported function that does next to
// nothing (isValidInt: the lock, the depth, the kept message and its kind
// around one short validation), beside the floor of the same validation
// called directly. A lookup (bench_lookup) pays it once per call.
#include <benchmark/benchmark.h>

#include "kesinfo.h"
#include "kesinfo_internal.h"

namespace {

void BM_BoundaryCall(benchmark::State& state) {
    const char* text = "12";
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(isValidInt(text));
    }
}

void BM_BoundaryFloor(benchmark::State& state) {
    const char* text = "12";
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(kesinfo::validInt(text));
    }
}

} // namespace

BENCHMARK(BM_BoundaryCall);
BENCHMARK(BM_BoundaryFloor);

BENCHMARK_MAIN();
