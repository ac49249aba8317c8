// Lookups by name in generated catalogues of 100 to 100,000 entries, of the
// first, the middle and the last entry, beside the floor of one full read of
// the same entry (product and algorithm read, merged record copied). The
// lookup's cost must not grow with the catalogue: the last of 100,000 within
// 2x of the first of 100, and each within 2x of its full read.
//
// The index that lookups grow is built by the first lookup before the timing
// starts; its build is measured on its own: two lookups of a name that
// matches nothing over a fresh index (the first scans, the second links the
// table), against a walk of the headers alone (at most 1.5x), and its memory
// against the parsed document's (at most a tenth). A cold lookup, which
// scans and appends what it passes (read from the document, the headers only
// of the entries that the name may denote), must cost no more than the plain
// scan, which reads every entry's headers.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>

#include "bench_support.h"
#include "catalogueIndex.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"

// The catalogue's steps as the library runs them inside one call, without the
// boundary that each exported call passes.
namespace kesinfo::steps {
void readProduct(int wave);
void readAlgorithm(int wave);
void findFirstAlgorithmHeader();
int findNextAlgorithmHeader();
int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue);
} // namespace kesinfo::steps

namespace {

namespace steps = kesinfo::steps;
using kesbench::algorithmsPerProduct;
using kesbench::catalogueOf;

// The full name of entry `entry` (0 first): product p%05d, algorithm a<n>.
// Every fifth product is a "wave" product, whose names carry 443.
std::string entryName(int entry) {
    int product = entry / algorithmsPerProduct;
    char name[48];
    if (product % 5 == 1)
        std::snprintf(name, sizeof name, "p%05d_443_a%d", product, entry % algorithmsPerProduct);
    else
        std::snprintf(name, sizeof name, "p%05d_a%d", product, entry % algorithmsPerProduct);
    return name;
}

// Position 0, 1, 2: the first, the middle and the last entry.
int entryAt(int entries, int position) {
    return position == 0 ? 0 : position == 1 ? entries / 2 : entries - 1;
}

void BM_Lookup(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    catalogueOf(entries).load();
    std::string name = entryName(entryAt(entries, static_cast<int>(state.range(1))));
    productInfo_str* info = allocateProductInfo();
    if (findProductInfo(name.c_str(), 7, info) != 1)
        state.SkipWithError("the entry was not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(findProductInfo(name.c_str(), 7, info));
    freeProductInfo(info);
}

// One full read of the entry at the cursor, where a lookup of it left it.
void BM_FullRead(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    catalogueOf(entries).load();
    std::string name = entryName(entryAt(entries, static_cast<int>(state.range(1))));
    productInfo_str* info = allocateProductInfo();
    if (findProductInfo(name.c_str(), 7, info) != 1)
        state.SkipWithError("the entry was not found");
    int wave = info->prod_ix;
    for (auto _ : state) {
        kesinfo::forgetEntryReads(); // a walk step may reuse them; a lookup never does
        steps::readProduct(wave);
        steps::readAlgorithm(wave);
        copyProductInfo(info, kesinfo::catalogueState().algorithmRecord);
        benchmark::DoNotOptimize(info->description);
    }
    freeProductInfo(info);
}

void lookupArguments(benchmark::internal::Benchmark* b) {
    for (int entries : {100, 1000, 10000, 100000})
        for (int position : {0, 1, 2})
            b->Args({entries, position});
}

BENCHMARK(BM_Lookup)->Apply(lookupArguments);
BENCHMARK(BM_FullRead)->Apply(lookupArguments);

// Allocations of pugixml, to weigh the parsed document.
std::size_t parserBytes = 0;
void* countingAllocate(std::size_t size) {
    parserBytes += size;
    return std::malloc(size);
}

std::size_t documentBytes(const std::string& file) {
    pugi::allocation_function allocate = pugi::get_memory_allocation_function();
    pugi::deallocation_function deallocate = pugi::get_memory_deallocation_function();
    pugi::set_memory_management_functions(countingAllocate, std::free);
    parserBytes = 0;
    std::size_t bytes = 0;
    {
        pugi::xml_document document;
        if (document.load_file(file.c_str()))
            bytes = parserBytes;
    }
    pugi::set_memory_management_functions(allocate, deallocate);
    return bytes;
}

void BM_IndexBuild(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    catalogueOf(entries).load();
    productInfo_str* info = allocateProductInfo();
    for (auto _ : state) {
        // The first lookup scans and appends the entries; the second links
        // them into the table and answers from it.
        kesinfo::dropCatalogueIndex();
        benchmark::DoNotOptimize(findProductInfo("no such product", 7, info));
        benchmark::DoNotOptimize(findProductInfo("no such product", 7, info));
    }
    double index = static_cast<double>(kesinfo::catalogueIndexBytes());
    double document = static_cast<double>(documentBytes(catalogueOf(entries).file()));
    state.counters["index_bytes"] = index;
    state.counters["document_bytes"] = document;
    state.counters["index_per_document"] = index / document;
    freeProductInfo(info);
}

void BM_HeaderWalk(benchmark::State& state) {
    catalogueOf(static_cast<int>(state.range(0))).load();
    for (auto _ : state) {
        int count = 1;
        steps::findFirstAlgorithmHeader();
        while (steps::findNextAlgorithmHeader())
            ++count;
        benchmark::DoNotOptimize(count);
    }
}

// A cold lookup of the last entry: the index dropped before each, so the
// lookup scans the whole catalogue and builds the index as it goes; beside it
// the plain scan that lookups made before there was an index.
void BM_ColdLookup(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    catalogueOf(entries).load();
    std::string name = entryName(entries - 1);
    productInfo_str* info = allocateProductInfo();
    for (auto _ : state) {
        kesinfo::dropCatalogueIndex();
        kesinfo::forgetEntryReads();
        benchmark::DoNotOptimize(findProductInfo(name.c_str(), 7, info));
    }
    freeProductInfo(info);
}

void BM_PlainScanLookup(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    catalogueOf(entries).load();
    std::string name = entryName(entries - 1);
    productInfo_str* info = allocateProductInfo();
    for (auto _ : state) {
        kesinfo::forgetEntryReads();
        steps::findFirstAlgorithmHeader();
        int value = -1;
        while (!steps::compareAlgorithmHeader(name.c_str(), 7, &value))
            if (!steps::findNextAlgorithmHeader())
                break;
        steps::readProduct(value);
        steps::readAlgorithm(value);
        copyProductInfo(info, kesinfo::catalogueState().algorithmRecord);
        benchmark::DoNotOptimize(info->description);
    }
    freeProductInfo(info);
}

BENCHMARK(BM_ColdLookup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainScanLookup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaderWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
