// The names the catalogue answers to, each measured from a freshly loaded
// catalogue (kesinfoReload before every run), as a program that asks once
// pays for them, beside the floor that the same program pays anyway:
//
// - at 20,000 entries, the sensor's products (kesinfoSensorProducts) against
//   a walk of every entry (what a listing of the catalogue costs); at most 3x;
// - at 100,000 entries, a misspelt name's lookup and its explanation
//   (findProductInfo, then kesinfoNearMiss) against the lookup of a name
//   that an entry answers; at most 3x.
//
// The generated catalogue's every fifth product is a "visible" one, so the
// sensor (MODIS on Aqua, with ten bands in the visible window) gives ten
// names for each of its entries.
#include <benchmark/benchmark.h>
#include <string>

#include "bench_support.h"
#include "kesinfo.h"

namespace {

using kesbench::catalogueOf;

constexpr int kModisAqua = 7;

// The catalogue of `entries` entries with MODIS on Aqua's bands beside it.
void loadWithSensor(int entries) {
    kesbench::rootWithModisAqua(entries);
    catalogueOf(entries).load();
}

void prepare(benchmark::State& state) {
    loadWithSensor(static_cast<int>(state.range(0)));
}

void BM_Walk(benchmark::State& state) {
    prepare(state);
    productInfo_str* record = allocateProductInfo();
    for (auto _ : state) {
        kesinfoReload();
        int entries = 0;
        getFirstProductInfo(record);
        do
            ++entries;
        while (getNextProductInfo(record));
        benchmark::DoNotOptimize(entries);
    }
    freeProductInfo(record);
    kesbench::reportPerEntry(state);
}

void BM_SensorProducts(benchmark::State& state) {
    prepare(state);
    for (auto _ : state) {
        kesinfoReload();
        int names = kesinfoSensorProducts(kModisAqua);
        if (names <= 0)
            state.SkipWithError("no names for the sensor");
        benchmark::DoNotOptimize(names);
    }
    kesbench::reportPerEntry(state);
}

void BM_LookupHit(benchmark::State& state) {
    prepare(state);
    productInfo_str* record = allocateProductInfo();
    std::string name = "p" + std::to_string(static_cast<int>(state.range(0)) / 8 + 10000) + "_a1";
    for (auto _ : state) {
        kesinfoReload();
        if (!findProductInfo(name.c_str(), kModisAqua, record))
            state.SkipWithError("the name finds no entry");
    }
    freeProductInfo(record);
    kesbench::reportPerEntry(state);
}

void BM_MissExplained(benchmark::State& state) {
    prepare(state);
    productInfo_str* record = allocateProductInfo();
    // One letter off a name in the middle: the similar names are measured.
    std::string name = "q" + std::to_string(static_cast<int>(state.range(0)) / 8 + 10000) + "_a1";
    for (auto _ : state) {
        kesinfoReload();
        if (findProductInfo(name.c_str(), kModisAqua, record))
            state.SkipWithError("the misspelt name finds an entry");
        int count = 0;
        int kind = kesinfoNearMiss(name.c_str(), kModisAqua, &count);
        if (kind != KESINFO_MISS_SIMILAR_NAMES || count == 0)
            state.SkipWithError("no similar names");
        benchmark::DoNotOptimize(kind);
    }
    freeProductInfo(record);
    kesbench::reportPerEntry(state);
}

} // namespace

BENCHMARK(BM_Walk)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SensorProducts)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupHit)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissExplained)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
