// Lookups of the last entry of generated catalogues of 100 to 10,000 entries,
// beside a floor that walks the same product and algorithm nodes and compares
// names without building records. Reports the time per entry of both; the
// lookup must stay within a small factor of the floor and grow linearly.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "bench_support.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"

namespace {

using kesbench::algorithmsPerProduct;
using kesbench::catalogueOf;
using kesbench::reportPerEntry;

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
