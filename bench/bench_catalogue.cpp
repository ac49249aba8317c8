// Walks over generated catalogues of 100 to 10,000 entries: the full walk that
// callers see, beside a floor that visits the same elements once, fetching
// each child element that the readers use and copying its text into each
// entry that holds it (the walk must stay within 1.3x of it), and the
// header-only cursor moves of a lookup.
#include <benchmark/benchmark.h>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench_support.h"
#include "catalogueTables.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"

// The cursor moves as the library runs them inside one call, without the
// boundary that each exported call passes.
namespace kesinfo::steps {
void findFirstAlgorithmHeader();
int findNextAlgorithmHeader();
} // namespace kesinfo::steps

namespace {

using kesbench::catalogueOf;
using kesbench::reportPerEntry;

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

// Whether the readers take the text of a child named `name` of a parent whose
// children are `children`: any but a range or an algorithm, which hold
// children of their own.
template <std::size_t N>
bool isTextChild(const char* name, const kesinfo::CatalogueChild (&children)[N]) {
    for (const kesinfo::CatalogueChild& child : children)
        if (child.kind != kesinfo::ChildKind::Range &&
            child.kind != kesinfo::ChildKind::Algorithm && std::strcmp(name, child.name) == 0)
            return true;
    return false;
}

// Copies the text of each child of `element` that the readers take, and of
// each range child's children, and keeps the texts in `kept` when given;
// returns the characters copied.
template <std::size_t N>
std::size_t copyChildren(pugi::xml_node element, const kesinfo::CatalogueChild (&children)[N],
                         std::string* text, std::vector<const char*>* kept = nullptr) {
    std::size_t copied = 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        if (isTextChild(name, children)) {
            const char* value = child.child_value();
            text->assign(value);
            copied += text->size();
            if (kept != nullptr)
                kept->push_back(value);
        } else if (std::strcmp(name, "range") == 0) {
            copied += copyChildren(child, kesinfo::kRangeChildren, text, kept);
        }
    }
    return copied;
}

// The walk's floor. Every entry's record holds its product's texts as well as
// its algorithm's, so the product's texts, fetched once, are copied for each
// of its algorithms; `perEntry` false copies them for the first alone, every
// text once in all (BM_TextsOnce, shown beside it).
void walkFloor(benchmark::State& state, bool perEntry) {
    pugi::xml_document document;
    if (!document.load_file(catalogueOf(static_cast<int>(state.range(0))).file().c_str()))
        state.SkipWithError("the catalogue does not load");
    std::string text;
    std::vector<const char*> productTexts;
    for (auto _ : state) {
        std::size_t copied = 0;
        for (pugi::xml_node product : document.child("products").children("product")) {
            productTexts.clear();
            productTexts.push_back(product.attribute("name").value());
            text.assign(productTexts.back());
            copied += copyChildren(product, kesinfo::kProductChildren, &text,
                                   perEntry ? &productTexts : nullptr);
            bool first = true;
            for (pugi::xml_node algorithm : product.children("algorithm")) {
                text.assign(algorithm.attribute("name").value());
                copied += copyChildren(algorithm, kesinfo::kAlgorithmChildren, &text);
                if (perEntry && !first)
                    for (const char* productText : productTexts) {
                        text.assign(productText);
                        copied += text.size();
                    }
                first = false;
            }
        }
        benchmark::DoNotOptimize(copied);
    }
    reportPerEntry(state);
}

void BM_WalkFloor(benchmark::State& state) {
    walkFloor(state, true);
}

void BM_TextsOnce(benchmark::State& state) {
    walkFloor(state, false);
}

void BM_HeaderWalk(benchmark::State& state) {
    catalogueOf(static_cast<int>(state.range(0))).load();
    for (auto _ : state) {
        int count = 1;
        kesinfo::steps::findFirstAlgorithmHeader();
        while (kesinfo::steps::findNextAlgorithmHeader())
            ++count;
        benchmark::DoNotOptimize(count);
    }
    reportPerEntry(state);
}

BENCHMARK(BM_Walk)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_WalkFloor)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_TextsOnce)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_HeaderWalk)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
