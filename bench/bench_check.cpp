// The check of a data root against the floor that it must stay near: a full
// walk of the same catalogue, the parse included in both. The check of a
// 20,000-entry catalogue should take at most twice the walk. On a small root
// (the size of a fuzzer's input), the check of the characteristics with its
// search from directory listings against the plain search that tests every
// path of every sensor, and the whole check against the floor of reading its
// four files. And the check of one characteristics file of 10,000 bands
// against loading it (a Lambda line and every per-band key for each band, half
// of them naming the band by its wavelength): the check should stay within 3x
// of the load at this size, as it does at 8 bands.
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bandConstants.h"
#include "bench_support.h"
#include "checkSupport.h"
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

// One check of the root, its findings counted.
void checkOnce(benchmark::State& state, const std::string& root) {
    long findings = 0;
    int errors = kesinfoCheckDataRoot(
        root.c_str(), [](const kesinfoFinding*, void* user) { ++*static_cast<long*>(user); },
        &findings);
    if (errors < 0)
        state.SkipWithError("check refused the root");
    benchmark::DoNotOptimize(findings);
}

void BM_Check(benchmark::State& state) {
    const std::string root = rootOf(catalogueOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        checkOnce(state, root);
    }
    reportPerEntry(state);
}

// The same root with MODISA's bands, so that the wave entries' names at a
// sensor's bands are judged too (registered after BM_Check, which would see
// the file as well).
void BM_CheckWithBands(benchmark::State& state) {
    const std::string root = kesbench::rootWithModisAqua(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        checkOnce(state, root);
    }
    reportPerEntry(state);
}

// A root as small as a fuzzer's input: a short catalogue, both tables and
// one characteristics file.
class SmallRoot {
  public:
    SmallRoot() {
        write("common/product.xml",
              "<products>\n<product name=\"chl\">\n<units>mg m^-3</units>\n"
              "<category>Biology</category>\n<description>Chlorophyll</description>\n"
              "<algorithm><units>mg m^-3</units></algorithm>\n</product>\n</products>\n");
        write("common/doi.xml", "<doiTable>\n</doiTable>\n");
        write("common/GCMDKeywords.xml", "<gcmdKeywords>\n</gcmdKeywords>\n");
        write("seawifs/kelvo_sensor_info.dat",
              "Nbands = 3\nLambda(1) = 412\nLambda(2) = 443\nLamda(3) = 490\nF0(1) = 1\n");
    }
    const std::string& path() const { return root_.path(); }
    static constexpr const char* files[] = {"common/product.xml", "common/doi.xml",
                                            "common/GCMDKeywords.xml",
                                            "seawifs/kelvo_sensor_info.dat"};

  private:
    void write(const std::string& relative, const char* text) {
        std::filesystem::path file = root_.path() + "/" + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    kesbench::TempDirectory root_;
};

const SmallRoot& smallRoot() {
    static const SmallRoot root;
    return root;
}

// The plain search's test of one path.
kesinfo::CandidateKind plainCandidate(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return kesinfo::CandidateKind::unreadable;
        return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)
                   ? kesinfo::CandidateKind::danglingLink
                   : kesinfo::CandidateKind::absent;
    }
    if (!S_ISREG(info.st_mode))
        return kesinfo::CandidateKind::other;
    return ::access(path.c_str(), R_OK) == 0 ? kesinfo::CandidateKind::regular
                                             : kesinfo::CandidateKind::unreadable;
}

// The floor: reading the root's four files as the check reads them.
void BM_SmallRootRead(benchmark::State& state) {
    const SmallRoot& root = smallRoot();
    std::string text;
    for (auto _ : state)
        for (const char* file : SmallRoot::files)
            if (kesinfo::readDataFile(root.path(), file, &text) != kesinfo::FileStatus::read)
                state.SkipWithError("cannot read the small root");
}

void BM_SmallRootCheck(benchmark::State& state) {
    const std::string root = smallRoot().path();
    for (auto _ : state) {
        checkOnce(state, root);
    }
}

// The characteristics of the small root, found by the plain search (1) or
// from directory listings (0).
void BM_SmallRootCharacteristics(benchmark::State& state) {
    const std::string root = smallRoot().path();
    for (auto _ : state) {
        kesinfo::CheckContext context;
        context.root = root;
        if (state.range(0) != 0)
            context.candidateTest = plainCandidate;
        kesinfo::checkCharacteristics(context);
        benchmark::DoNotOptimize(context.findings.all().size());
    }
}

// A root that holds one generated characteristics file, for SeaWiFS (id 0,
// no subsensor directory).
class BandsRoot {
  public:
    explicit BandsRoot(int bands) {
        std::filesystem::path dir = std::filesystem::path(root_.path()) / "seawifs";
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "kelvo_sensor_info.dat");
        out << "Nbands = " << bands << "\n";
        char line[80];
        for (int k = 1; k <= bands; ++k) {
            double wavelength = 340.25 + 2.5 * k;
            std::snprintf(line, sizeof line, "Lambda(%d) = %.3f\n", k, wavelength);
            out << line;
            for (std::size_t j = 0; j < kesinfo::kBandConstantCount; ++j) {
                long n = j % 2 == 0 ? k : std::lround(wavelength);
                std::snprintf(line, sizeof line, "%s(%ld) = %.6e\n",
                              kesinfo::kBandConstants[j].keyStem, n, 1.0e-3 * (k + j));
                out << line;
            }
        }
    }
    const std::string& path() const { return root_.path(); }

  private:
    kesbench::TempDirectory root_;
};

const BandsRoot& bandsRoot(int bands) {
    static std::map<int, BandsRoot> roots;
    return roots.try_emplace(bands, bands).first->second;
}

// The floor: the library's load of the file. Each load keeps its arrays (a
// caller may hold them), so the iterations are few.
void BM_BandsLoad(benchmark::State& state) {
    const BandsRoot& root = bandsRoot(static_cast<int>(state.range(0)));
    setenv("KESDATAROOT", root.path().c_str(), 1);
    for (auto _ : state) {
        kesinfo::resetSensorInfoState();
        // Nbands answers the bands before the infrared ones.
        if (rdsensorinfo(0, 0, "Nbands", nullptr) < 1)
            state.SkipWithError("load failed");
    }
}

void BM_BandsCheck(benchmark::State& state) {
    const BandsRoot& root = bandsRoot(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kesinfo::CheckContext context;
        context.root = root.path();
        kesinfo::checkCharacteristics(context);
        benchmark::DoNotOptimize(context.findings.all().size());
    }
}

// The same two as one ratio, taken in alternating rounds so that the shared
// machine's load falls on both alike: the check of the file against its load.
void BM_BandsCheckToLoad(benchmark::State& state) {
    const BandsRoot& root = bandsRoot(static_cast<int>(state.range(0)));
    setenv("KESDATAROOT", root.path().c_str(), 1);
    auto load = [] {
        kesinfo::resetSensorInfoState();
        return rdsensorinfo(0, 0, "Nbands", nullptr) >= 1;
    };
    auto check = [&root] {
        kesinfo::CheckContext context;
        context.root = root.path();
        kesinfo::checkCharacteristics(context);
        return !context.findings.all().empty();
    };
    for (auto _ : state)
        if (!check()) {
            state.SkipWithError("the check found nothing");
            return;
        }
    kesbench::reportRatio(state, check, load, 3.0, kesbench::RatioRounds{7, 1});
}

BENCHMARK(BM_BandsLoad)->Arg(8)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandsCheck)->Arg(8)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandsCheckToLoad)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkWithParse)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckWithBands)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRootRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallRootCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallRootCharacteristics)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
