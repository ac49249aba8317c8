// Shared pieces of the benchmarks: temporary data roots, generated product
// catalogues of a given number of entries, and the per-entry time counter.
#ifndef KESINFO_BENCH_BENCH_SUPPORT_H
#define KESINFO_BENCH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>
#include <functional>
#include <string>

namespace kesbench {

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes. Its name holds a blank, as real paths may.
class TempDirectory {
  public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Every generated product has this many algorithms, so this many entries.
constexpr int algorithmsPerProduct = 4;

// A catalogue of `entries` entries in a temporary data root of its own.
// Products carry the usual children; every fifth is a "wave" product.
class GeneratedCatalogue {
  public:
    explicit GeneratedCatalogue(int entries);

    std::string file() const { return root_.path() + "/common/product.xml"; }

    // Loads this catalogue in place of whatever was loaded before.
    void load() const;

  private:
    TempDirectory root_;
};

// The catalogue of `entries` entries, generated on first use and removed at exit.
const GeneratedCatalogue& catalogueOf(int entries);

// The data root of catalogueOf(entries), with a characteristics file for MODIS
// on Aqua (thirteen bands, ten of them in the visible window) beside it.
std::string rootWithModisAqua(int entries);

// Reports the time per entry ("per_entry") and the entries for the complexity fit.
void reportPerEntry(benchmark::State& state);

// A copy of the sample data root in a temporary directory, its files made
// old enough to be kept (the library reads again a file changed less than two
// seconds before), removed at exit.
const std::string& sampleRootCopy();

// The time of `measured` against the time of `floor`, taken in alternating
// rounds of `calls` calls each, so that a burst of load on the shared machine
// falls on both alike; each figure is its best round, the one that such
// bursts disturbed least. Reported as counters: "floor_us" (per call),
// "ratio", and "target" with the label saying whether the ratio holds.
// Returns false, and skips the benchmark with an error, when a call fails.
struct RatioRounds {
    int rounds = 15;
    int calls = 1;
};
bool reportRatio(benchmark::State& state, const std::function<bool()>& measured,
                 const std::function<bool()>& floor, double target, RatioRounds rounds = {});

// Labels the benchmark with `ratio`, `what` it is measured against (empty
// for none), and whether it holds `target`.
void labelRatio(benchmark::State& state, double ratio, double target, const char* what = "");

} // namespace kesbench

#endif // KESINFO_BENCH_BENCH_SUPPORT_H
