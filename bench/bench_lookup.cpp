// Lookups of the last entry of generated catalogues of 100 to 10,000 entries,
// beside a floor that walks the same product and algorithm nodes and compares
// names without building records. Reports the time per entry of both; the
// lookup must stay within a small factor of the floor and grow linearly.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

    std::string file() const { return root_ + "/common/product.xml"; }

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

// The full name of the last entry: the last product has the designator "none".
std::string lastEntryName(int entries) {
    char name[32];
    std::snprintf(name, sizeof name, "p%05d_a%d", entries / algorithmsPerProduct - 1,
                  algorithmsPerProduct - 1);
    return name;
}

// True when `name` is the product's name, "_" and the algorithm's name.
bool denotes(const char* name, pugi::xml_node product, pugi::xml_node algorithm) {
    const char* productName = product.attribute("name").value();
    std::size_t length = std::strlen(productName);
    return std::strncmp(name, productName, length) == 0 && name[length] == '_' &&
           std::strcmp(name + length + 1, algorithm.attribute("name").value()) == 0;
}

void reportPerEntry(benchmark::State& state) {
    state.SetComplexityN(state.range(0));
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_Lookup(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    catalogueOf(entries).load();
    std::string name = lastEntryName(entries);
    productInfo_str* info = allocateProductInfo();
    for (auto _ : state) {
        if (findProductInfo(name.c_str(), 7, info) != 1)
            state.SkipWithError("the last entry was not found");
    }
    freeProductInfo(info);
    reportPerEntry(state);
}

void BM_Floor(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    pugi::xml_document doc;
    if (!doc.load_file(catalogueOf(entries).file().c_str()))
        state.SkipWithError("the catalogue does not load");
    std::string name = lastEntryName(entries);
    for (auto _ : state) {
        pugi::xml_node found;
        for (pugi::xml_node product : doc.child("products").children("product")) {
            for (pugi::xml_node algorithm : product.children("algorithm"))
                if (denotes(name.c_str(), product, algorithm)) {
                    found = algorithm;
                    break;
                }
            if (found)
                break;
        }
        if (!found)
            state.SkipWithError("the last entry was not found");
        benchmark::DoNotOptimize(found);
    }
    reportPerEntry(state);
}

BENCHMARK(BM_Lookup)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_Floor)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
