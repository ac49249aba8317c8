// The sensor characteristics: loading a sensor's kelvo_sensor_info.dat into
// process-wide band arrays, answering queries for them by name, and naming the
// file that a query reads. The file's format (its keys, lines, bands and
// place) is the rules'; the exported functions are in api/characteristics.cpp.
//
// The file is read in one stream: a first pass up to the "Nbands" line, then a
// second pass over the rest that stores each per-band value. Each line of the
// second pass costs the same whatever the band count: its key is split once
// into a name and a band number, and the band is looked up in an index of the
// current rounded wavelengths instead of trying every key pattern for every
// band, with the same outcome.
//
// A successful load is kept with the path and identity of its file: when a
// later load opens the same file, unchanged, that load's arrays answer again
// instead of a new set, so that switching between sensors neither reads their
// files again nor grows the process.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <new>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "bandConstants.h"
#include "bandRegions.h"
#include "bands.h"
#include "boundary.h"
#include "characteristicsFile.h"
#include "characteristicsLine.h"
#include "dataFile.h"
#include "dataRoot.h"
#include "fileIdentity.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "sensorTable.h"
#include "threadState.h"

namespace {

constexpr int kNoSensor = -999;
constexpr int kLineSize = kesinfo::kLineBufferSize;
constexpr std::size_t kPathSize = kesinfo::kCharacteristicsPathSize;

// The 35 band arrays of one load, in their order of declaration: the band
// index, the wavelengths, then the per-band constants.
struct BandArrays {
    int* bindx;
    int* iwave;
    float* fwave;
#define KESINFO_BAND_CONSTANT(array, keyStem, queryName, initial) float* array;
#include "bandConstants.def"
};

constexpr int kIntArrays = 2;    // bindx, iwave
constexpr int kFloatArrays = 33; // fwave and the per-band constants
constexpr std::size_t kBytesPerBand = kIntArrays * sizeof(int) + kFloatArrays * sizeof(float);
static_assert(kBytesPerBand == kesinfo::kBytesPerBand, "the arrays are the ones the rules count");
constexpr std::size_t kMaxBands = static_cast<std::size_t>(kesinfo::maxBandCount());

// A per-band constant: the name in its file key "name(n)", its query name,
// its array and the value every element starts with.
struct PerBandKey {
    const char* key;
    const char* queryName;
    float* BandArrays::*array;
    float initial;
};

// In the order in which the keys are tried, which is the arrays' order.
const PerBandKey perBandKeys[] = {
#define KESINFO_BAND_CONSTANT(array, keyStem, queryName, initial)                                  \
    {keyStem, queryName, &BandArrays::array, initial},
#include "bandConstants.def"
};
static_assert(sizeof perBandKeys / sizeof perBandKeys[0] + 1 == kFloatArrays,
              "fwave and one array per per-band key");

// The names and widths of a load's bands, from its BandName and FWHM lines:
// an empty name for a band without one, a width as its line gave it (0 for
// none). The names handed out point into `names`, which is never resized
// after the load, so they live as long as the load's arrays. Both stay empty
// for a file without either key, so that a large band count costs nothing
// more.
struct BandLabels {
    std::vector<std::string> names;
    std::vector<float> widths;
};

// Every load allocates its arrays as one block behind this header. The blocks
// are chained from the newest so that earlier sensors' arrays, which callers
// may still read, stay reachable; nothing releases them.
struct LoadBlock {
    LoadBlock* previous;
    std::size_t bands;  // the arrays' length
    BandLabels* labels; // owned
};

// The process-wide state of the query, which the query and the reset for tests
// share.
struct SensorInfoState {
    int sensorID_s = kNoSensor;
    int nbands = 0;
    int nbandsir = 0;
    int nbandsvis = 0;
    BandArrays arrays{};
    const BandLabels* labels = nullptr;
    LoadBlock* loads = nullptr;
};

// Never destroyed, as all process-wide state: a thread still in a call while
// another ends the process, or an atexit handler's call (which would otherwise
// run after the destruction of a static first built after the handler was
// registered), never meets a destroyed state.
SensorInfoState& sensorInfoState() {
    static SensorInfoState& state = *new SensorInfoState;
    return state;
}

// What a successful load hands over to the state.
struct LoadedSensor {
    int nbands;
    int nbandsir;
    int nbandsvis;
    BandArrays arrays;
    LoadBlock* block;
    const BandLabels* labels;
};

// A load builds the new sensor aside and hands it over only when it succeeds,
// so a failed load never leaves a null array or one shorter than the counts.
// One that fails before its band count was read leaves the state as it was;
// one that fails after it (a count below 1, an allocation failure) also
// forgets the recorded sensor, so that the next query loads afresh.
enum class LoadStatus { loaded, failedBeforeCount, failedAfterCount };

// A value word as the C library's atof converts it. std::from_chars rounds as
// correctly as strtod and is much faster; its result is taken only when the
// locale's decimal point is "." (from_chars ignores the locale) and when it
// succeeds on the whole word. Everything else (a leading "+", hexadecimal
// words, trailing text, values out of range) goes to atof itself.
double valueOf(std::string_view word, bool decimalPointIsDot) {
    if (decimalPointIsDot) {
        double value = 0;
        const char* end = word.data() + word.size();
        auto [stop, error] = std::from_chars(word.data(), end, value);
        if (error == std::errc() && stop == end)
            return value;
    }
    // The word ends at white space or at the end of the text, where atof
    // stops as well, so it can be read in place.
    return std::atof(word.data());
}

bool decimalPointIsDot() {
    return std::strcmp(std::localeconv()->decimal_point, ".") == 0;
}

// FNV-1a over the few characters of a key name.
struct NameHash {
    std::size_t operator()(std::string_view name) const {
        std::uint64_t hash = 14695981039346656037ull;
        for (char c : name)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<std::size_t>(hash);
    }
};

const PerBandKey* findPerBandKey(std::string_view name) {
    using ByName = std::unordered_map<std::string_view, const PerBandKey*, NameHash>;
    // Never destroyed, as all process-wide state (see rdsensorinfo).
    static const ByName& byName = *[] {
        ByName* map = new ByName;
        for (const PerBandKey& key : perBandKeys)
            map->emplace(key.key, &key);
        return map;
    }();
    auto found = byName.find(name);
    return found != byName.end() ? found->second : nullptr;
}

// The bands that hold each rounded wavelength, kept up to date while Lambda
// lines change `iwave`, so that the lowest band holding a wavelength is found
// without a scan. Bands that no Lambda line has assigned yet still hold 0;
// they are tracked by the lowest of them alone.
struct WavelengthIndex {
    std::vector<bool> assigned;
    int firstUnassigned = 0;
    std::unordered_map<int, std::set<int>> assignedBandsAt;
};

void initIndex(WavelengthIndex* index, int bands) {
    index->assigned.assign(static_cast<std::size_t>(bands), false);
}

// The lowest band whose `iwave` is `wavelength`, or `bands` when none is.
int lowestBandAt(const WavelengthIndex& index, int bands, int wavelength) {
    int lowest = bands;
    if (wavelength == 0)
        lowest = index.firstUnassigned;
    auto found = index.assignedBandsAt.find(wavelength);
    if (found != index.assignedBandsAt.end())
        lowest = std::min(lowest, *found->second.begin());
    return lowest;
}

void setWavelength(WavelengthIndex* index, int bands, int* iwave, int band, int wavelength) {
    std::size_t at = static_cast<std::size_t>(band);
    if (index->assigned[at]) {
        auto old = index->assignedBandsAt.find(iwave[band]);
        old->second.erase(band);
        if (old->second.empty())
            index->assignedBandsAt.erase(old);
    } else {
        index->assigned[at] = true;
        while (index->firstUnassigned < bands &&
               index->assigned[static_cast<std::size_t>(index->firstUnassigned)])
            ++index->firstUnassigned;
    }
    index->assignedBandsAt[wavelength].insert(band);
    iwave[band] = wavelength;
}

// The band that a per-band key with number n denotes among the first `limit`
// bands, by the rule of bands.h; -1 for none.
int bandForKey(const WavelengthIndex& index, int bands, int limit, int n) {
    return kesinfo::bandForKey(n, limit, lowestBandAt(index, bands, n));
}

// A BandName or FWHM line for band n among the first `limit`: the first line
// for a band sets it, later ones are ignored. False for a key of neither stem.
// `bands` is the size of the arrays.
bool readLabel(std::string_view name, int n, int limit, int bands, std::string_view value, bool dot,
               BandLabels* labels, std::vector<unsigned char>* seen) {
    enum : unsigned char { kNamed = 1, kWidened = 2 };
    unsigned char which = name == kesinfo::kBandNameKeyStem    ? kNamed
                          : name == kesinfo::kBandWidthKeyStem ? kWidened
                                                               : 0;
    if (which == 0)
        return false;
    if (n < 1 || n > limit)
        return true;
    if (seen->empty()) {
        std::size_t size = static_cast<std::size_t>(bands);
        seen->assign(size, 0);
        labels->names.assign(size, std::string());
        labels->widths.assign(size, 0.0f);
    }
    unsigned char& done = (*seen)[static_cast<std::size_t>(n - 1)];
    if ((done & which) != 0)
        return true;
    done |= which;
    if (which == kNamed)
        labels->names[static_cast<std::size_t>(n - 1)].assign(value);
    else
        labels->widths[static_cast<std::size_t>(n - 1)] = kesinfo::floatOf(valueOf(value, dot));
    return true;
}

// The second pass: every piece after the "Nbands" line. `bands` is the size
// of the arrays; `*count` is the band count, which a later "Nbands" line may
// change. A greater later count is capped at the arrays' size wherever bands
// are addressed.
void readBandValues(FILE* file, int bands, int* count, BandArrays* arrays, BandLabels* labels) {
    WavelengthIndex index;
    initIndex(&index, bands);
    std::vector<unsigned char> seen;
    const bool dot = decimalPointIsDot();
    char piece[kLineSize];
    while (std::fgets(piece, kLineSize, file) != nullptr) {
        kesinfo::LineParts parts;
        if (!kesinfo::splitPiece(piece, &parts))
            continue;
        if (parts.key == kesinfo::kBandCountKey) {
            *count = std::atoi(parts.value.data());
            continue;
        }
        std::string_view name;
        int n = 0;
        if (!kesinfo::splitBandKey(parts.key, &name, &n))
            continue;
        int limit = std::min(*count, bands);
        if (name == kesinfo::kWavelengthKeyStem) {
            // Lambda keys take band numbers only.
            if (n >= 1 && n <= limit) {
                float wavelength = kesinfo::floatOf(valueOf(parts.value, dot));
                arrays->fwave[n - 1] = wavelength;
                setWavelength(&index, bands, arrays->iwave, n - 1,
                              kesinfo::roundedWavelength(wavelength));
            }
            continue;
        }
        if (readLabel(name, n, limit, bands, parts.value, dot, labels, &seen))
            continue;
        const PerBandKey* key = findPerBandKey(name);
        if (key == nullptr)
            continue;
        int band = bandForKey(index, bands, limit, n);
        if (band >= 0)
            (arrays->*(key->array))[band] = kesinfo::floatOf(valueOf(parts.value, dot));
    }
}

template <typename T> T* carve(char** next, std::size_t count) {
    T* array = reinterpret_cast<T*>(*next);
    *next += count * sizeof(T);
    return array;
}

// Carves the 35 arrays for `bands` bands out of one zeroed block and gives
// them their initial values; null when the block cannot be had.
LoadBlock* allocateArrays(int bands, BandArrays* arrays) {
    std::size_t count = static_cast<std::size_t>(bands);
    if (count > kMaxBands)
        return nullptr;
    std::size_t bytes = sizeof(LoadBlock) + count * kBytesPerBand;
    void* block = kesinfo::mayAllocate(bytes) ? std::calloc(1, bytes) : nullptr;
    if (block == nullptr)
        return nullptr;
    static_cast<LoadBlock*>(block)->bands = count;
    char* next = static_cast<char*>(block) + sizeof(LoadBlock);
    arrays->bindx = carve<int>(&next, count);
    arrays->iwave = carve<int>(&next, count);
    arrays->fwave = carve<float>(&next, count);
    for (const PerBandKey& key : perBandKeys)
        arrays->*(key.array) = carve<float>(&next, count);
    for (int i = 0; i < bands; ++i)
        arrays->bindx[i] = i;
    for (const PerBandKey& key : perBandKeys)
        if (key.initial != 0.0f)
            std::fill_n(arrays->*(key.array), count, key.initial);
    return static_cast<LoadBlock*>(block);
}

void reportAllocationFailure(int bands) {
    kesinfo::report(kesinfo::Stream::out,
                    "-E- %s: error allocating space for %d bands in sensor info.\n", __FILE__,
                    bands);
}

// Both passes over an open file.
LoadStatus readCharacteristics(FILE* file, const char* path, LoadedSensor* sensor) {
    char piece[kLineSize];
    bool found = false;
    int count = 0;
    while (!found && std::fgets(piece, kLineSize, file) != nullptr) {
        kesinfo::LineParts parts;
        if (kesinfo::splitPiece(piece, &parts) && parts.key == kesinfo::kBandCountKey) {
            count = std::atoi(parts.value.data());
            found = true;
        }
    }
    if (!found || count < 1) {
        kesinfo::report(kesinfo::Stream::out, "-E- %s: error find Nbands in %s.\n", __FILE__, path);
        return found ? LoadStatus::failedAfterCount : LoadStatus::failedBeforeCount;
    }
    const int bands = count;
    BandArrays arrays{};
    LoadBlock* block = allocateArrays(bands, &arrays);
    if (block == nullptr) {
        reportAllocationFailure(bands);
        return LoadStatus::failedAfterCount;
    }
    try {
        block->labels = new BandLabels;
        readBandValues(file, bands, &count, &arrays, block->labels);
    } catch (const std::bad_alloc&) {
        delete block->labels;
        std::free(block);
        reportAllocationFailure(bands);
        return LoadStatus::failedAfterCount;
    }
    // A later count below 1 leaves no bands at all, and one above the first
    // count is capped at the bands the arrays hold.
    kesinfo::BandSplit split = kesinfo::splitBands(arrays.iwave, std::clamp(count, 0, bands));
    sensor->nbands = split.beforeInfrared;
    sensor->nbandsir = split.infrared;
    sensor->nbandsvis = split.visible;
    sensor->arrays = arrays;
    sensor->block = block;
    sensor->labels = block->labels;
    return LoadStatus::loaded;
}

// The message for a data root too long for the path buffers.
constexpr const char* kRootTooLong =
    "-E- %s: KESDATAROOT is too long for a path of at most %zu characters.\n";

// The message for a characteristics file that does not open.
void reportUnopened(const char* path, int line) {
    kesinfo::report(kesinfo::Stream::err, "-E- %s line %d: unable to open %s for reading\n",
                    __FILE__, line, path);
}

// What the search for a sensor's file found.
enum class Search { opened, noRoot, tooLong, none };

// The candidates that a search composed, in the order tried, and the file
// that it opened (the last candidate composed).
struct Candidates {
    int tried = 0;
    char paths[2][kPathSize];
    int fd = -1;
    struct stat status;

    const char* last() const { return paths[tried - 1]; }
};

// Opens the first candidate of the rules' list (characteristicsFile.h) that
// is a regular file that opens; anything else counts as a file that does
// not open. A candidate too long for the buffer ends the search: the data
// root is the only part of unbounded length, and the later candidate is no
// longer. Prints nothing; `sensorId` must be in the registry.
Search searchCharacteristics(int sensorId, int flags, Candidates* found) {
    const char* root = kesinfo::dataRoot();
    if (root == nullptr)
        return Search::noRoot;
    int count = kesinfo::characteristicsCandidateCount(sensorId);
    for (int which = 0; which < count; ++which) {
        char* path = found->paths[found->tried++];
        if (!kesinfo::characteristicsCandidate(root, sensorId, flags, which, path, kPathSize))
            return Search::tooLong;
        const char* reason = nullptr;
        found->fd = kesinfo::openRegularFile(path, &reason, &found->status);
        if (found->fd >= 0)
            return Search::opened;
    }
    return Search::none;
}

// A load that answers again while its file is unchanged: the path it was
// read from, the file's identity and the decimal point that its values were
// converted with. A reload makes every kept load `stale`: the file is read
// again, and a stale load whose values the new reading gives again answers in
// its place, so that reloads over unchanged files cost no memory.
struct KeptLoad {
    std::string path;
    kesinfo::FileIdentity identity;
    std::string decimalPoint;
    LoadedSensor sensor;
    bool stale = false;
};

// The kept loads, one per path read. Their arrays are the ones chained in the
// state, so keeping them costs nothing beyond these few records.
// Never destroyed, as all process-wide state.
std::vector<KeptLoad>& keptLoads() {
    static std::vector<KeptLoad>& loads = *new std::vector<KeptLoad>;
    return loads;
}

const KeptLoad* findKeptLoad(const char* path, const kesinfo::FileIdentity& identity) {
    for (const KeptLoad& kept : keptLoads())
        if (!kept.stale && kept.path == path && kesinfo::isUnchanged(kept.identity, identity) &&
            kept.decimalPoint == std::localeconv()->decimal_point)
            return &kept;
    return nullptr;
}

// findKeptLoad for a file known by its stat alone. The decimal point is the
// same item of the current locale that localeconv() gives, read without
// localeconv's filling of every other field.
const KeptLoad* findKeptLoadByStatus(const std::string& path, const struct stat& status) {
    const char* decimalPoint = nl_langinfo(RADIXCHAR);
    for (const KeptLoad& kept : keptLoads())
        if (!kept.stale && kept.path == path && kesinfo::isUnchangedStatus(kept.identity, status) &&
            kept.decimalPoint == decimalPoint)
            return &kept;
    return nullptr;
}

bool sameLabels(const BandLabels* a, const BandLabels* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    // Compared bit for bit, as the arrays are; an empty vector's data() may
    // be null, which memcmp must not be given even for no bytes.
    return a->names == b->names && a->widths.size() == b->widths.size() &&
           (a->widths.empty() ||
            std::memcmp(a->widths.data(), b->widths.data(), a->widths.size() * sizeof(float)) == 0);
}

bool sameValues(const LoadedSensor& a, const LoadedSensor& b) {
    return a.nbands == b.nbands && a.nbandsir == b.nbandsir && a.nbandsvis == b.nbandsvis &&
           a.block->bands == b.block->bands &&
           std::memcmp(a.block + 1, b.block + 1, a.block->bands * kBytesPerBand) == 0 &&
           sameLabels(a.block->labels, b.block->labels);
}

// The load of `path` kept before a reload that holds the values just read
// into `sensor`, or null. Only a reload's stale loads are taken: outside one, a
// file read again has changed, or is too new for its identity to be trusted,
// and gets arrays of its own.
const KeptLoad* keptWithValues(const char* path, const LoadedSensor& sensor) {
    for (const KeptLoad& kept : keptLoads())
        if (kept.stale && kept.path == path &&
            kept.decimalPoint == std::localeconv()->decimal_point &&
            sameValues(kept.sensor, sensor))
            return &kept;
    return nullptr;
}

void keepLoad(const char* path, const kesinfo::FileIdentity& identity, const LoadedSensor& sensor) {
    std::vector<KeptLoad>& loads = keptLoads();
    KeptLoad kept{path, identity, std::localeconv()->decimal_point, sensor};
    for (KeptLoad& old : loads)
        if (old.path == path) {
            old = std::move(kept);
            return;
        }
    loads.push_back(std::move(kept));
}

void forgetKeptLoad(const char* path) {
    std::vector<KeptLoad>& loads = keptLoads();
    for (std::size_t i = 0; i < loads.size(); ++i)
        if (loads[i].path == path) {
            loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// The candidates of a sensor in a tree, as composed for one data root.
struct ComposedCandidates {
    bool composed = false;
    int count = 0; // the candidates that fit, in the order tried, up to one that does not
    std::string paths[kesinfo::kMostCharacteristicsCandidates];
};

// The candidates composed for the root they were composed for, so that the
// stat that tells a kept load composes no path: each sensor's are composed at
// its first question under the root, and all are forgotten at the first
// question under another (the root is compared as text at each question, as
// it is read at each use). A path is a value of the root, the sensor and the
// tree alone. Never destroyed, as all process-wide state.
struct CandidatesOfRoot {
    bool rooted = false;
    std::string root;
    ComposedCandidates of[kesinfo::kSensorCount][2];
};

CandidatesOfRoot& candidatesOfRoot() {
    static CandidatesOfRoot& candidates = *new CandidatesOfRoot;
    return candidates;
}

// The candidates of `sensorId` (in the registry) under `root`; null when
// there is no memory to keep them, for the search to go on without them.
const ComposedCandidates* composedCandidates(const char* root, int sensorId, int flags) try {
    CandidatesOfRoot& all = candidatesOfRoot();
    if (!all.rooted || all.root != root) {
        all.rooted = false;
        for (auto& sensor : all.of)
            for (ComposedCandidates& tree : sensor)
                tree.composed = false;
        all.root = root;
        all.rooted = true;
    }
    bool eval = *kesinfo::characteristicsTree(flags) != '\0';
    ComposedCandidates& composed = all.of[sensorId][eval ? 1 : 0];
    if (composed.composed)
        return &composed;
    composed.count = 0;
    int count = kesinfo::characteristicsCandidateCount(sensorId);
    if (count > kesinfo::kMostCharacteristicsCandidates)
        return nullptr; // more than are kept: the search finds them itself
    char path[kPathSize];
    for (int which = 0; which < count; ++which) {
        if (!kesinfo::characteristicsCandidate(root, sensorId, flags, which, path, kPathSize))
            break;
        composed.paths[which] = path;
        composed.count = which + 1;
    }
    composed.composed = true;
    return &composed;
} catch (const std::bad_alloc&) {
    return nullptr;
}

// The kept load that the search would take again, told by one stat of the
// file it would open: the first candidate that exists must be the kept one's
// path, with the kept identity (a kept file passed every test of the open, and
// an unchanged identity is the same file). Null whenever anything else is
// found, for the search to decide as it does.
const KeptLoad* keptLoadByStat(int sensorId, int flags) {
    if (keptLoads().empty())
        return nullptr;
    // The root the search itself takes: a root chosen for the process, else
    // KESDATAROOT.
    const char* root = kesinfo::dataRoot();
    if (root == nullptr)
        return nullptr;
    const ComposedCandidates* candidates = composedCandidates(root, sensorId, flags);
    if (candidates == nullptr)
        return nullptr;
    for (int which = 0; which < candidates->count; ++which) {
        const std::string& path = candidates->paths[which];
        struct stat status;
        int result;
        do
            result = ::stat(path.c_str(), &status);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue; // the search passes over it as well
            return nullptr;
        }
        return findKeptLoadByStatus(path, status);
    }
    return nullptr; // none exists, or the next does not fit
}

// Loads the sensor's file into `sensor`, or takes the load that read it before
// when the file opened is that one, unchanged; `*reused` tells which, and
// `*loaded` is the load that answers (a kept one is not copied: it stays in
// place until the next load).
LoadStatus loadSensor(int sensorId, int flags, LoadedSensor* sensor, const LoadedSensor** loaded,
                      bool* reused) {
    *reused = false;
    *loaded = sensor;
    if (want_verbose)
        std::printf("\nLoading characteristics for %s\n", kesinfo::sensorNameOf(sensorId));
    if (const KeptLoad* kept = keptLoadByStat(sensorId, flags)) {
        if (want_verbose)
            std::printf("Opening sensor information file %s\n", kept->path.c_str());
        *loaded = &kept->sensor;
        *reused = true;
        return LoadStatus::loaded;
    }
    Candidates found;
    switch (searchCharacteristics(sensorId, flags, &found)) {
    case Search::opened:
        break;
    case Search::noRoot:
        kesinfo::report(kesinfo::Stream::out, "-E- %s: KESDATAROOT env variable undefined.\n",
                        __FILE__);
        return LoadStatus::failedBeforeCount;
    case Search::tooLong:
        kesinfo::report(kesinfo::Stream::out, kRootTooLong, __FILE__, kPathSize - 1);
        return LoadStatus::failedBeforeCount;
    case Search::none:
        reportUnopened(found.last(), __LINE__);
        return LoadStatus::failedBeforeCount;
    }
    const char* path = found.last();
    int fd = found.fd;
    const struct stat& opened = found.status;
    if (want_verbose)
        std::printf("Opening sensor information file %s\n", path);
    kesinfo::FileIdentity identity{};
    bool identified = kesinfo::identifyStatus(opened, &identity);
    if (identified) {
        if (const KeptLoad* kept = findKeptLoad(path, identity)) {
            close(fd);
            *loaded = &kept->sensor;
            *reused = true;
            return LoadStatus::loaded;
        }
    }
    FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
        close(fd);
        reportUnopened(path, __LINE__);
        return LoadStatus::failedBeforeCount;
    }
    LoadStatus status = readCharacteristics(file, path, sensor);
    std::fclose(file);
    if (status == LoadStatus::loaded) {
        if (const KeptLoad* same = keptWithValues(path, *sensor)) {
            delete sensor->block->labels;
            std::free(sensor->block);
            *sensor = same->sensor;
            *reused = true;
        }
    }
    if (status == LoadStatus::loaded && identified)
        keepLoad(path, identity, *sensor);
    else
        forgetKeptLoad(path);
    return status;
}

// Makes a load the one that answers; a new load's arrays join the chain.
void adopt(SensorInfoState* state, const LoadedSensor& sensor, bool reused) {
    state->nbands = sensor.nbands;
    state->nbandsir = sensor.nbandsir;
    state->nbandsvis = sensor.nbandsvis;
    state->arrays = sensor.arrays;
    state->labels = sensor.labels;
    if (reused)
        return;
    sensor.block->previous = state->loads;
    state->loads = sensor.block;
}

void printBandTables(const SensorInfoState& state) {
    const BandArrays& a = state.arrays;
    std::printf("  %3s %5s %8s %8s %8s %8s %8s %8s %8s %8s\n", "Bnd", "Lam", "Fo", "Tau_r", "k_oz",
                "k_no2", "t_co2", "awhite", "aw", "bbw");
    for (int i = 0; i < state.nbands; ++i)
        std::printf("  %3d %8.3f %8.3f %8.3e %8.3e %8.3e %8.3e %8.3e %8.3e %8.3e\n", i,
                    double{a.fwave[i]}, double{a.Fo[i]}, double{a.Tau_r[i]}, double{a.k_oz[i]},
                    double{a.k_no2[i]}, double{a.t_co2[i]}, double{a.awhite[i]}, double{a.aw[i]},
                    double{a.bbw[i]});
    std::printf("\n");
    if (state.nbandsir > 0) {
        std::printf("  %3s %5s\n", "Bnd", "Lam");
        for (int j = 0; j < state.nbandsir; ++j)
            std::printf("  %3d %8.3f\n", state.nbands + j, double{a.fwave[state.nbands + j]});
    }
    std::printf("\n");
}

void storePointer(void* out, const void* pointer) {
    std::memcpy(out, &pointer, sizeof pointer);
}

// Stores the pointer that `name` denotes through `out`; false for a name
// outside the table (a null name included, which callers must not pass with
// `out`).
bool storeNamedPointer(SensorInfoState* state, const char* name, void* out) {
    if (name == nullptr)
        return false;
    const BandArrays& a = state->arrays;
    struct Named {
        const char* name;
        const void* pointer;
    } const named[] = {
        {"Nbands", &state->nbands},
        {"NbandsIR", &state->nbandsir},
        {"NbandsVIS", &state->nbandsvis},
        {"Bindx", a.bindx},
        {"fwave", a.fwave},
        {"iwave", a.iwave},
        {"Lambda", a.iwave},
    };
    for (const Named& entry : named)
        if (std::strcmp(entry.name, name) == 0) {
            storePointer(out, entry.pointer);
            return true;
        }
    for (const PerBandKey& key : perBandKeys)
        if (std::strcmp(key.queryName, name) == 0) {
            storePointer(out, a.*(key.array));
            return true;
        }
    return false;
}

int countFor(const SensorInfoState& state, const char* name) {
    if (name != nullptr && std::strcmp(name, "NbandsIR") == 0)
        return state.nbandsir;
    if (name != nullptr && std::strcmp(name, "NbandsVIS") == 0)
        return state.nbandsvis;
    return state.nbands;
}

// The bands of the loaded sensor as records: `band` from 0.
int totalBands(const SensorInfoState& state) {
    return state.nbands + state.nbandsir;
}

void fillBand(const SensorInfoState& state, int band, kesinfoBand* out) {
    std::size_t at = static_cast<std::size_t>(band);
    const BandLabels* labels = state.labels;
    bool labelled = labels != nullptr && at < labels->names.size();
    double centre = state.arrays.fwave[band];
    double width = labelled ? double{labels->widths[at]} : 0.0;
    out->number = band + 1;
    out->name = labelled && !labels->names[at].empty() ? labels->names[at].c_str() : nullptr;
    out->centre = centre;
    out->width = width > 0 && std::isfinite(width) ? width : 0.0; // NaN fails the test too
    out->region = kesinfo::bandRegionOf(centre);
}

// Loads the sensor as the query does; false after its message.
bool loadForBands(int sensorId, int flags) {
    return kesinfo::sensorInfoQuery(sensorId, flags, "Nbands", nullptr) >= 0;
}

} // namespace

namespace kesinfo {

int sensorBandOf(int sensorId, int flags, int number, kesinfoBand* band) {
    if (refusedNull(band, "kesinfoSensorBand", "band") || !loadForBands(sensorId, flags))
        return -1;
    const SensorInfoState& state = sensorInfoState();
    if (number < 1 || number > totalBands(state))
        return 0;
    fillBand(state, number - 1, band);
    return number;
}

int bandOfNameOf(int sensorId, int flags, const char* name, kesinfoBand* band) {
    if (refusedNull(name, "kesinfoBandOfName", "name") || !loadForBands(sensorId, flags))
        return -1;
    const SensorInfoState& state = sensorInfoState();
    if (state.labels == nullptr)
        return 0;
    const std::vector<std::string>& names = state.labels->names;
    int total = std::min(totalBands(state), static_cast<int>(names.size()));
    for (int i = 0; i < total; ++i) {
        const std::string& named = names[static_cast<std::size_t>(i)];
        if (!named.empty() && strcasecmp(named.c_str(), name) == 0) {
            if (band != nullptr)
                fillBand(state, i, band);
            return i + 1;
        }
    }
    return 0;
}

int nearestBandOf(int sensorId, int flags, double wavelength, kesinfoBand* band, double* distance,
                  int* within) {
    if (!loadForBands(sensorId, flags))
        return -1;
    const SensorInfoState& state = sensorInfoState();
    int total = totalBands(state);
    // The widths as the records give them: a width that is not a positive
    // number holds no wavelength, which nearestBand already tells.
    const float* widths = nullptr;
    if (state.labels != nullptr && static_cast<int>(state.labels->widths.size()) >= total)
        widths = state.labels->widths.data();
    NearestBand nearest = kesinfo::nearestBand(state.arrays.fwave, widths, total, wavelength);
    if (nearest.band < 0)
        return 0;
    if (band != nullptr)
        fillBand(state, nearest.band, band);
    if (distance != nullptr)
        *distance = nearest.distance;
    if (within != nullptr)
        *within = nearest.within ? 1 : 0;
    return nearest.band + 1;
}

void resetSensorInfoState() {
    sensorInfoState().sensorID_s = kNoSensor;
    staleSensorLoads();
}

void staleSensorLoads() {
    for (KeptLoad& kept : keptLoads())
        kept.stale = true;
}

int recordedSensor() {
    return sensorInfoState().sensorID_s;
}

void releaseSensorInfoState() {
    SensorInfoState& state = sensorInfoState();
    for (LoadBlock* block = state.loads; block != nullptr;) {
        LoadBlock* previous = block->previous;
        delete block->labels;
        std::free(block);
        block = previous;
    }
    state = SensorInfoState{};
    keptLoads().clear(); // they hand out the arrays just released
}

int sensorInfoQuery(int sensorId, int flags, const char* name, void* out) {
    SensorInfoState& state = sensorInfoState();
    // An id outside the table has no directory to compose a path from; the
    // query fails without touching the state.
    if (kesinfo::sensorDirOf(sensorId) == nullptr) {
        kesinfo::report(kesinfo::Stream::out, "-E- %s: %d is not a valid sensor id.\n", __FILE__,
                        sensorId);
        return -1;
    }
    bool loadedNow = false;
    if (sensorId != state.sensorID_s) {
        // Set by a load that reads the file, and read only then.
        LoadedSensor sensor;
        const LoadedSensor* loaded = nullptr;
        bool reused = false;
        LoadStatus status = loadSensor(sensorId, flags, &sensor, &loaded, &reused);
        if (status == LoadStatus::failedAfterCount)
            state.sensorID_s = kNoSensor;
        if (status != LoadStatus::loaded)
            return -1;
        adopt(&state, *loaded, reused);
        loadedNow = true;
        if (want_verbose)
            printBandTables(state);
    }
    if (out != nullptr && !storeNamedPointer(&state, name, out)) {
        // The new sensor is not recorded; since the arrays no longer describe
        // the sensor recorded before, that one is forgotten too.
        if (loadedNow)
            state.sensorID_s = kNoSensor;
        return -1;
    }
    state.sensorID_s = sensorId;
    return countFor(state, name);
}

int sensorInfoQueryChecked(int sensorId, int flags, const char* name, void* out) {
    // Without `out` a null name asks for Nbands; with it, it names nothing.
    if (out != nullptr && refusedNull(name, "rdsensorinfo", "name"))
        return -1;
    return sensorInfoQuery(sensorId, flags, name, out);
}

void splitLineInto(const char* line, char* key, char* value) {
    if (refusedNull(line, "parseline", "line") || refusedNull(key, "parseline", "key") ||
        refusedNull(value, "parseline", "value"))
        return;
    LineParts parts = splitLine(line);
    // A line without "=" gives empty views with no data at all: nothing to copy.
    if (!parts.key.empty())
        std::memcpy(key, parts.key.data(), parts.key.size());
    if (!parts.value.empty())
        std::memcpy(value, parts.value.data(), parts.value.size());
}

const char* characteristicsFileOf(int sensorId, int flags) {
    if (sensorNameOf(sensorId) == nullptr) {
        keepReason("-E- %s: %d is not a valid sensor id.\n", __FILE__, sensorId);
        return nullptr;
    }
    Candidates found;
    switch (searchCharacteristics(sensorId, flags, &found)) {
    case Search::opened:
        break;
    case Search::noRoot:
        keepReason("-E- %s: KESDATAROOT env variable undefined.\n", __FILE__);
        return nullptr;
    case Search::tooLong:
        keepReason(kRootTooLong, __FILE__, kPathSize - 1);
        return nullptr;
    case Search::none:
        if (found.tried == 2)
            keepReason("-E- %s: no characteristics file for %s: neither %s nor %s is a regular "
                       "file that opens\n",
                       __FILE__, sensorNameOf(sensorId), found.paths[0], found.paths[1]);
        else
            keepReason("-E- %s: no characteristics file for %s: %s is not a regular file that "
                       "opens\n",
                       __FILE__, sensorNameOf(sensorId), found.paths[0]);
        return nullptr;
    }
    close(found.fd);
    char* answer = threadState().characteristicsPath;
    static_assert(sizeof ThreadState::characteristicsPath == kPathSize);
    std::memcpy(answer, found.last(), std::strlen(found.last()) + 1);
    return answer;
}

} // namespace kesinfo
