// Calls that find their file unchanged, on a copy of the sample data root: a
// repeated getDOI and getGCMDKeywords, and a sensor switch (rdsensorinfo
// alternating SeaWiFS and MODIS on Aqua, whose loads are kept). Each must cost
// at most 1.3x a bare stat() of the path it reads, since one stat is all it
// takes to tell that the kept table or load still answers; the rest (the
// lock, the search in the kept table, the result copied out) has to fit in
// the remaining 0.3. The floor is measured in the same run, in rounds
// alternating with the call.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "bench_support.h"
#include "kesinfo.h"

namespace {

constexpr double kTarget = 1.3;
constexpr kesbench::RatioRounds kRounds{15, 5000};

const std::string& root() {
    const std::string& copy = kesbench::sampleRootCopy();
    setenv("KESDATAROOT", copy.c_str(), 1);
    return copy;
}

bool statOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

bool doi() {
    return getDOI("AQUA", "MODIS", "L2", "OC", "2022") != nullptr;
}

bool keywords() {
    return getGCMDKeywords("OC") != nullptr;
}

constexpr int kSeaWiFS = 0;
constexpr int kModisAqua = 7;

// Alternates the two sensors from call to call; each switch reads the bands
// of the sensor it switches to.
bool switchSensor() {
    static long switches = 0;
    int* wavelengths = nullptr;
    int sensor = switches++ % 2 == 0 ? kSeaWiFS : kModisAqua;
    return rdsensorinfo(sensor, 0, "iwave", &wavelengths) > 0 && wavelengths != nullptr;
}

// The stat of the file each switch reads, alternating in the same way.
bool statPerSwitch() {
    static long switches = 0;
    static const std::string seawifs = root() + "/seawifs/kelvo_sensor_info.dat";
    static const std::string aqua = root() + "/modis/aqua/kelvo_sensor_info.dat";
    return statOf(switches++ % 2 == 0 ? seawifs : aqua);
}

// Times `call` by the framework, then reports its ratio to `floor`.
void measure(benchmark::State& state, bool (*call)(), const std::function<bool()>& floor) {
    root();
    // The first calls load what later calls find unchanged.
    if (!call() || !call()) {
        state.SkipWithError("the call finds no answer");
        return;
    }
    for (auto _ : state)
        if (!call()) {
            state.SkipWithError("the call finds no answer");
            return;
        }
    kesbench::reportRatio(state, call, floor, kTarget, kRounds);
}

void BM_RepeatedGetDOI(benchmark::State& state) {
    std::string path = root() + "/common/doi.xml";
    measure(state, doi, [&path] { return statOf(path); });
}

void BM_RepeatedGetGCMDKeywords(benchmark::State& state) {
    std::string path = root() + "/common/GCMDKeywords.xml";
    measure(state, keywords, [&path] { return statOf(path); });
}

void BM_SensorSwitch(benchmark::State& state) {
    measure(state, switchSensor, statPerSwitch);
}

// The floor alone, for its absolute time.
void BM_StatOfDoiFile(benchmark::State& state) {
    std::string path = root() + "/common/doi.xml";
    for (auto _ : state)
        benchmark::DoNotOptimize(statOf(path));
}

BENCHMARK(BM_RepeatedGetDOI);
BENCHMARK(BM_RepeatedGetGCMDKeywords);
BENCHMARK(BM_SensorSwitch);
BENCHMARK(BM_StatOfDoiFile);

} // namespace

BENCHMARK_MAIN();
