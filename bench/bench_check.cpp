// The check of a data root against the floor that it must stay near: a full
// walk of the same catalogue, the parse included in both. The check of a
// 20,000-entry catalogue should take at most twice the walk. On a small root
// (the size of a fuzzer's input), the check of the characteristics with its
// search from directory listings against the plain search that tests every
// path of every sensor, and the whole check against the floor of reading its
// four files.
#include <benchmark/benchmark.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? kesinfo::CandidateKind::absent
                                                   : kesinfo::CandidateKind::unreadable;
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

BENCHMARK(BM_WalkWithParse)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRootRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallRootCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallRootCharacteristics)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
