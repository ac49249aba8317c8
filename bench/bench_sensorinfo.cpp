// Loading sensor characteristics files of 8, 64 and 290 bands, against a floor
// that only reads the same file in pieces and splits its lines. Both report
// the time per line ("per_line", in seconds): the load should stay within 3x
// of the floor and take the same time per line at every band count. And
// switching back and forth between two sensors whose files do not change,
// against a stat of the file per switch (within 3x), with the heap's growth
// over 100,000 switches (flat).
//
// Every load allocates a new set of arrays that is never released (callers may
// keep pointers into them), so the iteration counts are fixed to about three
// million lines per benchmark: some 13 MB of arrays each, whatever the size.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "bandConstants.h"
#include "bands.h"
#include "bench_support.h"
#include "characteristicsFile.h"
#include "characteristicsLine.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"

namespace {

constexpr long kLinesPerBenchmark = 3000000;

// One generated file: which sensor reads it, where it is, how many lines.
struct Generated {
    int sensorId;
    std::string path;
    long lines;
};

// A data root of generated files, removed at exit. Each band has its Lambda
// line and the 32 per-band keys, half of them written with the band number and
// half with the band's wavelength; the last two bands are infrared.
class GeneratedRoot {
  public:
    GeneratedRoot() { setenv("KESDATAROOT", root_.path().c_str(), 1); }

    // Sensors 0, 1 and 2 have no subsensor directory: one open per load.
    Generated forBands(int bands) const {
        int sensorId = bands == 8 ? 0 : bands == 64 ? 1 : 2;
        std::filesystem::path dir =
            std::filesystem::path(root_.path()) / sensorId2SensorDir(sensorId);
        std::filesystem::create_directories(dir);
        Generated file{sensorId, (dir / "kelvo_sensor_info.dat").string(), 0};
        std::ofstream out(file.path);
        out << "# generated characteristics of " << bands << " bands\n";
        out << "Nbands = " << bands << "\n";
        file.lines = 2;
        for (int k = 1; k <= bands; ++k) {
            double wavelength = k > bands - 2 ? 3500.0 + 250.0 * k : 340.25 + 2.5 * k;
            long rounded = std::lround(wavelength);
            char line[80];
            std::snprintf(line, sizeof line, "Lambda(%d) = %.3f\n", k, wavelength);
            out << line;
            for (std::size_t j = 0; j < kesinfo::kBandConstantCount; ++j) {
                long n = j % 2 == 0 ? k : rounded;
                std::snprintf(line, sizeof line, "%s(%ld) = %.6e\n",
                              kesinfo::kBandConstants[j].keyStem, n,
                              1.0e-3 * (k * 37 + static_cast<double>(j)));
                out << line;
            }
            file.lines += 33;
        }
        return file;
    }

    const std::string& path() const { return root_.path(); }

  private:
    kesbench::TempDirectory root_;
};

const GeneratedRoot& generatedRoot() {
    static GeneratedRoot root;
    return root;
}

void reportPerLine(benchmark::State& state, long lines) {
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(lines),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.counters["lines"] = static_cast<double>(lines);
}

void loadCharacteristics(benchmark::State& state) {
    Generated file = generatedRoot().forBands(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kesinfo::resetSensorInfoState(); // force a load every time
        int count = rdsensorinfo(file.sensorId, 0, "Nbands", nullptr);
        if (count < 0) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(count);
    }
    reportPerLine(state, file.lines);
}

void readAndSplitOnly(benchmark::State& state) {
    Generated file = generatedRoot().forBands(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.path.c_str(), "r");
        if (in == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        char piece[80];
        std::size_t characters = 0;
        kesinfo::LineParts parts;
        while (std::fgets(piece, sizeof piece, in) != nullptr)
            if (kesinfo::splitPiece(piece, &parts))
                characters += parts.key.size() + parts.value.size();
        std::fclose(in);
        benchmark::DoNotOptimize(characters);
    }
    reportPerLine(state, file.lines);
}

// Iterations for about kLinesPerBenchmark lines: 2 + 33 lines per band.
benchmark::IterationCount iterationsFor(int bands) {
    return kLinesPerBenchmark / (2 + 33L * bands);
}

void registerSizes(const char* name, void (*function)(benchmark::State&)) {
    for (int bands : {8, 64, 290})
        benchmark::RegisterBenchmark(name, function)
            ->Arg(bands)
            ->Iterations(iterationsFor(bands))
            ->Unit(benchmark::kMicrosecond);
}

// Sensors 0 (the 8-band file) and 7 (the 64-band file, in the subsensor
// directory modis/aqua), old enough to be kept: a switch between them opens
// and examines the file and answers from the arrays loaded before.
struct SwitchFiles {
    std::string seawifs;
    std::string aqua;
};

const SwitchFiles& switchFiles() {
    static const SwitchFiles files = [] {
        SwitchFiles made{generatedRoot().forBands(8).path, generatedRoot().path() + "/modis/aqua"};
        std::filesystem::create_directories(made.aqua);
        made.aqua += "/kelvo_sensor_info.dat";
        std::filesystem::copy_file(generatedRoot().forBands(64).path, made.aqua,
                                   std::filesystem::copy_options::overwrite_existing);
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        return made;
    }();
    return files;
}

constexpr int kSeaWiFS = 0;
constexpr int kModisAqua = 7;

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

void switchSensors(benchmark::State& state) {
    switchFiles();
    kesinfo::resetSensorInfoState();
    int* wavelengths = nullptr;
    long switches = 0;
    for (auto _ : state) {
        int sensor = switches++ % 2 == 0 ? kSeaWiFS : kModisAqua;
        if (rdsensorinfo(sensor, 0, "iwave", &wavelengths) < 0) {
            state.SkipWithError("query failed");
            break;
        }
        benchmark::DoNotOptimize(wavelengths);
    }
    // The heap over 100,000 further switches.
    std::size_t before = heapInUse();
    for (int i = 0; i < 100000; ++i)
        rdsensorinfo(i % 2 == 0 ? kSeaWiFS : kModisAqua, 0, "iwave", &wavelengths);
    state.counters["heap_growth_bytes_per_100k_switches"] =
        static_cast<double>(heapInUse()) - static_cast<double>(before);
}

void statPerSwitch(benchmark::State& state) {
    const SwitchFiles& files = switchFiles();
    long switches = 0;
    for (auto _ : state) {
        struct stat status;
        benchmark::DoNotOptimize(
            stat(switches++ % 2 == 0 ? files.seawifs.c_str() : files.aqua.c_str(), &status));
    }
}

} // namespace

int main(int argc, char** argv) {
    registerSizes("loadCharacteristics", loadCharacteristics);
    registerSizes("readAndSplitOnly", readAndSplitOnly);
    benchmark::RegisterBenchmark("switchSensors", switchSensors);
    benchmark::RegisterBenchmark("statPerSwitch", statPerSwitch);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
