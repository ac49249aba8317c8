// Walks over generated catalogues of 100 to 10,000 entries: the full walk that
// callers see, and the header-only cursor moves that a lookup makes. Reports
// the time per entry; the walk must grow linearly with the entries.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"

namespace {

constexpr int algorithmsPerProduct = 4;

// A catalogue of `entries` entries in a temporary data root, removed at exit.
// Products carry the usual children; every fifth is a "wave" product.
class GeneratedCatalogue {
  public:
    explicit GeneratedCatalogue(int entries) {
        std::string templ =
            (std::filesystem::temp_directory_path() / "kesinfo bench XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr)
            std::abort();
        root_ = templ;
        std::filesystem::create_directories(root_ + "/common");
        std::ofstream out(root_ + "/common/product.xml");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<products>\n";
        for (int p = 0; p < entries / algorithmsPerProduct; ++p) {
            char name[32];
            std::snprintf(name, sizeof name, "p%05d", p);
            out << "<product name=\"" << name << "\">\n"
                << "  <standardName>quantity_" << p << "</standardName>\n"
                << "  <units>m^-1</units>\n  <category>Generated</category>\n"
                << "  <type>float</type>\n"
                << (p % 5 == 1 ? "  <paramDesignator>visible</paramDesignator>\n" : "")
                << "  <range><validMin>0</validMin><validMax>10</validMax></range>\n";
            for (int a = 0; a < algorithmsPerProduct; ++a)
                out << "  <algorithm name=\"a" << a << "\">\n"
                    << "    <description>Product " << p << " by algorithm " << a
                    << " at %d nm</description>\n"
                    << "    <cat_ix>" << p % 50 << "</cat_ix>\n    <rank>1</rank>\n"
                    << "    <reference>Generated reference</reference>\n"
                    << "  </algorithm>\n";
            out << "</product>\n";
        }
        out << "</products>\n";
    }
    ~GeneratedCatalogue() { std::filesystem::remove_all(root_); }
    GeneratedCatalogue(const GeneratedCatalogue&) = delete;
    GeneratedCatalogue& operator=(const GeneratedCatalogue&) = delete;

    // Loads this catalogue in place of whatever was loaded before.
    void load() const {
        setenv("KESDATAROOT", root_.c_str(), 1);
        kesinfo::resetCatalogueState();
        initXmlFile();
    }

  private:
    std::string root_;
};

const GeneratedCatalogue& catalogueOf(int entries) {
    static std::map<int, std::unique_ptr<GeneratedCatalogue>> catalogues;
    auto& catalogue = catalogues[entries];
    if (!catalogue)
        catalogue = std::make_unique<GeneratedCatalogue>(entries);
    return *catalogue;
}

void reportPerEntry(benchmark::State& state) {
    state.SetComplexityN(state.range(0));
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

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
