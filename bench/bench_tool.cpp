// The tool's listings and lookups as a user runs them, in process through the
// tool's own entry point (kesinfo_tool::run) with the answer written to a
// stream that keeps nothing, each from a freshly loaded catalogue, as a new
// process of the tool would pay:
//
// - at 20,000 entries, `products --sensor MODISA` against `products`, in text
//   and in JSON; at most 3x;
// - at 100,000 entries, a misspelt name (`product`, which explains the miss)
//   against a name that an entry answers; at most 3x.
//
// The generated catalogue's every fifth product is a "visible" one, so the
// sensor's listing holds about three names for each entry of the plain one.
#include <benchmark/benchmark.h>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kesinfo.h"
#include "kesinfo_tool.h"

namespace {

// A stream buffer that counts what it is given and keeps none of it.
class Discard : public std::streambuf {
  public:
    std::size_t written = 0;

  protected:
    int overflow(int c) override {
        ++written;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        written += static_cast<std::size_t>(n);
        return n;
    }
};

// Runs the tool with `arguments` after --data-root ROOT --quiet, and skips
// the benchmark with an error when the status is not `status`.
void runTool(benchmark::State& state, const std::vector<std::string>& arguments, int status) {
    std::string root = kesbench::rootWithModisAqua(static_cast<int>(state.range(0)));
    std::vector<std::string> words = {"kesinfo", "--data-root", root};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Discard out, err;
    std::ostream outStream(&out), errStream(&err);
    for (auto _ : state) {
        kesinfoReload();
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int got =
            kesinfo_tool::run(static_cast<int>(words.size()), argv.data(), outStream, errStream);
        if (got != status) {
            state.SkipWithError("the tool answered with another status");
            break;
        }
    }
    state.counters["bytes_out"] = static_cast<double>(out.written) / state.iterations();
    kesbench::reportPerEntry(state);
}

std::string middleName(benchmark::State& state, char first) {
    return first + std::to_string(static_cast<int>(state.range(0)) / 8 + 10000) + "_a1";
}

void BM_Products(benchmark::State& state) {
    runTool(state, {"products"}, 0);
}

void BM_SensorProducts(benchmark::State& state) {
    runTool(state, {"products", "--sensor", "MODISA"}, 0);
}

void BM_ProductsJson(benchmark::State& state) {
    runTool(state, {"products", "--json"}, 0);
}

void BM_SensorProductsJson(benchmark::State& state) {
    runTool(state, {"products", "--sensor", "MODISA", "--json"}, 0);
}

void BM_ProductHit(benchmark::State& state) {
    runTool(state, {"product", middleName(state, 'p'), "--sensor", "MODISA", "--json"}, 0);
}

// One letter off a name in the middle: the tool explains the miss.
void BM_ProductMisspelt(benchmark::State& state) {
    runTool(state, {"product", middleName(state, 'q'), "--sensor", "MODISA", "--json"}, 3);
}

} // namespace

BENCHMARK(BM_Products)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SensorProducts)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsJson)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SensorProductsJson)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductHit)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductMisspelt)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
