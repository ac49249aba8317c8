// The resident set of a process whose threads start, make a call and end,
// one after another (a thread per request): the per-thread blocks of ended
// threads are taken again by the next ones, so the resident set must stay
// near the floor of the same threads calling nothing, never grow by a block
// per thread. Figures: the growth per thread with the calls and without, and
// the resident set after the threads against the one before them.
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "bench_support.h"
#include "kesinfo.h"

namespace {

double residentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

template <typename Body> double growthPerThread(int threads, Body body) {
    const double before = residentBytes();
    for (int i = 0; i < threads; ++i)
        std::thread(body).join();
    return (residentBytes() - before) / threads;
}

void BM_ThreadChurnResidentSet(benchmark::State& state) {
    setenv("KESDATAROOT", kesbench::sampleRootCopy().c_str(), 1);
    const int threads = static_cast<int>(state.range(0));
    auto call = [] { benchmark::DoNotOptimize(getDOI("Aqua", "MODIS", "L2", "OC", "2022")); };
    auto nothing = [] { benchmark::ClobberMemory(); };
    for (auto _ : state) {
        // The tables loaded and a thread's block made before the count.
        std::thread(call).join();
        const double start = residentBytes();
        const double floor = growthPerThread(threads, nothing);
        const double growth = growthPerThread(threads, call);
        state.counters["growth_per_thread_B"] = growth;
        state.counters["floor_per_thread_B"] = floor;
        state.counters["resident_after_vs_before"] = residentBytes() / start;
        state.counters["resident_MiB"] = residentBytes() / (1024.0 * 1024.0);
    }
}

} // namespace

BENCHMARK(BM_ThreadChurnResidentSet)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
