// Temporary data roots and generated catalogues for the benchmarks.
#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"

namespace kesbench {

// The template must end in six X characters, which mkdtemp replaces in place, hence the writable
// data() of a local string. A failure aborts, as no benchmark can run without its root.
TempDirectory::TempDirectory() {
    std::string templ = (std::filesystem::temp_directory_path() / "kesinfo bench XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        std::abort();
    path_ = templ;
}

TempDirectory::~TempDirectory() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Writes the whole file while constructing. The division rounds down: 20000 entries give 5000
// products of four algorithms, while 10 entries give 2 products and so only 8 entries.
GeneratedCatalogue::GeneratedCatalogue(int entries) {
    std::filesystem::create_directories(root_.path() + "/common");
    std::ofstream out(file());
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<products>\n";
    for (int p = 0; p < entries / algorithmsPerProduct; ++p) {
        char name[32];
        // Five digits with leading zeros, p00000 upward; the lookup benchmarks build their names
        // to match this form.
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

void GeneratedCatalogue::load() const {
    // initXmlFile takes no path, so the environment is what carries the root to it; the 1 replaces
    // the root of a catalogue loaded earlier.
    setenv("KESDATAROOT", root_.path().c_str(), 1);
    kesinfo::resetCatalogueState();
    initXmlFile();
}

const GeneratedCatalogue& catalogueOf(int entries) {
    static std::map<int, std::unique_ptr<GeneratedCatalogue>> catalogues;
    // A first request leaves a null pointer here, which the next lines fill. Later requests for
    // the same count get the same object, so its file is written once per process.
    auto& catalogue = catalogues[entries];
    if (!catalogue)
        catalogue = std::make_unique<GeneratedCatalogue>(entries);
    return *catalogue;
}

void reportPerEntry(benchmark::State& state) {
    state.SetComplexityN(state.range(0));
    // The flags multiply the entries by the iterations, divide by the time and invert, giving
    // seconds per entry: 20000 entries in 10 ms per iteration report 5e-7.
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

std::string rootWithModisAqua(int entries) {
    const GeneratedCatalogue& catalogue = catalogueOf(entries);
    // Cutting the fixed tail off the file's path gives back the root, as file() is the root
    // followed by exactly that tail.
    std::string root = catalogue.file().substr(0, catalogue.file().size() -
                                                      std::string("/common/product.xml").size());
    std::filesystem::create_directories(root + "/modis");
    // Opening truncates, so a repeated call writes the same content again instead of appending.
    std::ofstream bands(root + "/modis/kelvo_sensor_info.dat");
    const int wavelengths[] = {412, 443, 469, 488, 531, 547, 555, 645, 667, 678, 748, 859, 869};
    bands << "Nbands = " << std::size(wavelengths) << "\n";
    for (std::size_t i = 0; i < std::size(wavelengths); ++i)
        bands << "Lambda(" << i + 1 << ") = " << wavelengths[i] << ".0\n";
    return root;
}

const std::string& sampleRootCopy() {
    struct Copy {
        TempDirectory directory;
        // Declared after directory because its initialiser reads that member's path; members are
        // initialised in order of declaration.
        std::string root = directory.path() + "/data";
        Copy() {
            std::filesystem::copy(KESINFO_SAMPLE_ROOT, root,
                                  std::filesystem::copy_options::recursive);
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        }
    };
    // A function-local static, so the copy and its wait of 2.1 seconds are paid once, by the first
    // caller.
    static const Copy copy;
    return copy.root;
}

namespace {

// The time per call of one round of `calls` calls, or a negative time when a
// call fails.
double roundTime(const std::function<bool()>& call, int calls) {
    // A steady clock cannot run backwards, so a negative result can only mean a failed call. calls
    // must be above zero, since the total is divided by it.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        if (!call())
            return -1;
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / calls;
}

} // namespace

bool reportRatio(benchmark::State& state, const std::function<bool()>& measured,
                 const std::function<bool()>& floor, double target, RatioRounds rounds) {
    double best = 0, bestFloor = 0;
    // At least one round is needed, as round 0 sets both minimums that the ratio is made from.
    for (int round = 0; round < rounds.rounds; ++round) {
        double time = roundTime(measured, rounds.calls);
        double floorTime = roundTime(floor, rounds.calls);
        if (time < 0 || floorTime < 0) {
            state.SkipWithError(time < 0 ? "a measured call failed" : "a floor call failed");
            return false;
        }
        best = round == 0 ? time : std::min(best, time);
        bestFloor = round == 0 ? floorTime : std::min(bestFloor, floorTime);
    }
    // Best is compared with best, even from different rounds: 2.4 us against a floor of 2.0 us
    // gives 1.2, which holds a target of 1.3.
    double ratio = best / bestFloor;
    state.counters["floor_us"] = bestFloor * 1e6;
    state.counters["ratio"] = ratio;
    state.counters["target"] = target;
    labelRatio(state, ratio, target);
    return true;
}

void labelRatio(benchmark::State& state, double ratio, double target, const char* what) {
    char label[128];
    // With an empty what the text reads "ratio 1.200 holds 1.30"; with "stat" it starts "ratio to
    // stat". A ratio equal to the target holds. what is dereferenced, so it must not be null.
    std::snprintf(label, sizeof label, "ratio%s%s %.3f %s %.2f", *what != '\0' ? " to " : "", what,
                  ratio, ratio <= target ? "holds" : "EXCEEDS the target", target);
    state.SetLabel(label);
}

} // namespace kesbench
