// The peak memory of a cold catalogue load of 100,000 entries against a parse
// alone (pugixml's load_file of the same file with the default options, which
// reads the file into one buffer and parses it in place): the load may hold at
// most 1.05x of it, so the file's text must be held once, not read into a
// buffer and copied again. The first lookup (load and index) is shown beside.
//
// How the peak is measured: this binary counts every block handed out by the
// global operator new and delete (the library's containers and strings) and
// by pugixml's allocation functions, which are set to counting ones before
// main (pugixml's documents and the library's read buffer both take their
// memory from them). Each block counts its malloc_usable_size; a counter of
// live bytes keeps its maximum, and a figure is that maximum less the live
// bytes before the step. Blocks from malloc called directly (the library's
// records) are not counted; a load makes none of any size.
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <pugixml.hpp>
#include <string>

#include "bench_support.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* counted(void* block) {
    if (block != nullptr) {
        std::size_t live = liveBytes += malloc_usable_size(block);
        std::size_t peak = peakBytes.load();
        while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
        }
    }
    return block;
}

void uncounted(void* block) {
    if (block != nullptr) {
        liveBytes -= malloc_usable_size(block);
        std::free(block);
    }
}

void* countedAllocate(std::size_t size) {
    return counted(std::malloc(size));
}

// Set before main, so that every pugixml block is freed by the function
// that counted it.
const bool countingPugixml = [] {
    pugi::set_memory_management_functions(countedAllocate, uncounted);
    return true;
}();

// The peak of live bytes during `step`, above the live bytes before it.
template <typename Step> double peakOf(Step step) {
    std::size_t before = liveBytes.load();
    peakBytes = before;
    step();
    return static_cast<double>(peakBytes.load() - before);
}

constexpr int kEntries = 100000;
constexpr double kTarget = 1.05;
constexpr double kMiB = 1024.0 * 1024.0;

std::string rootOf(const kesbench::GeneratedCatalogue& catalogue) {
    std::string file = catalogue.file();
    return file.substr(0, file.size() - std::string("/common/product.xml").size());
}

// The parse alone: its peak, with the document freed at the end.
double parsePeak(const std::string& file) {
    return peakOf([&file] {
        pugi::xml_document document;
        if (!document.load_file(file.c_str()))
            std::abort();
    });
}

// Reports the peak of `step` run from a forgotten catalogue, against the
// parse's peak measured in the same iteration, and against `target` when it
// has one (0 for none).
template <typename Step> void measurePeak(benchmark::State& state, double target, Step step) {
    if (!countingPugixml) {
        state.SkipWithError("pugixml's allocation is not counted");
        return;
    }
    const kesbench::GeneratedCatalogue& catalogue = kesbench::catalogueOf(kEntries);
    setenv("KESDATAROOT", rootOf(catalogue).c_str(), 1);
    double peak = 0, floor = 0;
    for (auto _ : state) {
        kesinfo::resetCatalogueState();
        peak = peakOf(step);
        kesinfo::resetCatalogueState();
        floor = parsePeak(catalogue.file());
    }
    double ratio = peak / floor;
    state.counters["peak_MiB"] = peak / kMiB;
    state.counters["floor_peak_MiB"] = floor / kMiB;
    state.counters["ratio"] = ratio;
    if (target > 0) {
        kesbench::labelRatio(state, ratio, target);
    } else {
        char label[64];
        std::snprintf(label, sizeof label, "ratio %.3f (no target)", ratio);
        state.SetLabel(label);
    }
}

void BM_ColdLoadPeak(benchmark::State& state) {
    measurePeak(state, kTarget, [] { initXmlFile(); });
}

// Not held to the target: the index that the lookup builds is its own cost.
void BM_FirstLookupPeak(benchmark::State& state) {
    productInfo_str* info = allocateProductInfo();
    measurePeak(state, 0, [info] {
        if (findProductInfo("p24999_a3", 7, info) != 1)
            std::abort();
    });
    freeProductInfo(info);
}

BENCHMARK(BM_ColdLoadPeak)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLookupPeak)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

void* operator new(std::size_t size) {
    void* block = counted(std::malloc(size == 0 ? 1 : size));
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(std::malloc(size == 0 ? 1 : size));
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(std::malloc(size == 0 ? 1 : size));
}

void operator delete(void* block) noexcept {
    uncounted(block);
}

void operator delete[](void* block) noexcept {
    uncounted(block);
}

void operator delete(void* block, std::size_t) noexcept {
    uncounted(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    uncounted(block);
}

BENCHMARK_MAIN();
