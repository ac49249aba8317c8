// The names the catalogue answers to: the record's fields from the one field
// table, the kind and pattern of an entry, the names a sensor supports, what a
// name needs, and the explanations of a miss. Each question over the
// catalogue walks it once, as the walk reads it (so it meets the walk's
// faults), and asks the lookup itself which entry answers a name; the answers
// live in the calling thread's results until its next call of the same kind.
#include "productNames.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "boundary.h"
#include "catalogueIndex.h"
#include "catalogueState.h"
#include "catalogueTables.h"
#include "entryRules.h"
#include "kesinfo_internal.h"
#include "similarNames.h"
#include "threadState.h"

namespace kesinfo {

namespace {

// The name that stands for a sensor's default chlorophyll product.
constexpr const char* kDefaultChlorophyll = "chl_ocx";
// At most this many names of a similar spelling explain a miss.
constexpr std::size_t kSimilarNames = 3;
// At most this many bands are offered for a wavelength that no band has.
constexpr std::size_t kNearestBands = 2;

// ---- The calling thread's answers -------------------------------------------------

struct SensorProduct {
    std::string name;
    int entry;
    bool pattern;
};

// In the thread's block, like the thread results: valid until the thread's
// next such call or its end, when the next thread takes them emptied.
struct NameResults {
    std::string pattern;
    std::vector<SensorProduct> products;
    std::vector<std::string> missItems;
};

NameResults& nameResults() {
    return perThread<Slot::catalogueNames, NameResults>();
}

// ---- The entries as the walk reads them ---------------------------------------------

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

EntryKind kindOfRecord(const productInfo_str& info) {
    return kindOf(info.paramDesignator != nullptr ? info.paramDesignator : "");
}

struct NamedEntry {
    std::string prefix, suffix, designator;
    EntryKind kind;
    int waveMin, waveMax;

    explicit NamedEntry(const productInfo_str& r)
        : prefix(text(r.prefix)), suffix(text(r.suffix)), designator(text(r.paramDesignator)),
          kind(kindOfRecord(r)), waveMin(r.paramWaveMin), waveMax(r.paramWaveMax) {}

    bool inWindow(int value) const { return value >= waveMin && value <= waveMax; }
    std::string nameAt(const std::string& parameter) const { return prefix + parameter + suffix; }
};

std::string patternOf(const NamedEntry& e) {
    return entryPattern(e.prefix, e.suffix, e.kind, e.designator, e.waveMin, e.waveMax);
}

// Every entry in the walk's order.
std::vector<NamedEntry> walkCatalogue() {
    std::vector<NamedEntry> entries;
    steps::walkEntries([&](const productInfo_str& record) { entries.emplace_back(record); });
    return entries;
}

// The entry that a lookup for the sensor answers a name with, decided from
// the entries' headers as the walk read them: the first entry in the walk's
// order that the name denotes by the lookup's own rule (matchName, and for a
// wavelength entry one of the sensor's wavelengths). Fixed names are found by
// their text and the other entries by their prefix, so that a name costs a
// look at its own prefixes only, not a move of the cursor and a header read
// for every entry the lookup would propose.
class NameAnswers {
  public:
    NameAnswers(const std::vector<NamedEntry>& entries, const std::vector<int>& wavelengths)
        : entries_(entries), wavelengths_(wavelengths.begin(), wavelengths.end()) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const NamedEntry& e = entries[i];
            if (e.kind == EntryKind::fixed) {
                fixed_.emplace(e.prefix + e.suffix, static_cast<int>(i)); // the first one stays
            } else {
                byPrefix_[e.prefix].push_back(static_cast<int>(i));
                prefixLengths_.push_back(e.prefix.size());
            }
        }
        std::sort(prefixLengths_.begin(), prefixLengths_.end());
        prefixLengths_.erase(std::unique(prefixLengths_.begin(), prefixLengths_.end()),
                             prefixLengths_.end());
    }

    // The walk position of the entry that answers `name`, or -1.
    int answer(const std::string& name) const {
        int best = -1;
        if (auto found = fixed_.find(name); found != fixed_.end())
            best = found->second;
        // A parameterised entry's prefix is shorter than any name it answers;
        // only the lengths that some prefix has are asked.
        for (std::size_t length : prefixLengths_) {
            if (length >= name.size())
                break;
            auto found = byPrefix_.find(std::string_view(name).substr(0, length));
            if (found == byPrefix_.end())
                continue;
            for (int j : found->second) {
                if (best >= 0 && j >= best)
                    break;
                const NamedEntry& e = entries_[static_cast<std::size_t>(j)];
                int value = -1;
                NameMatch match = matchName(name.c_str(), e.prefix.c_str(), e.suffix.c_str(),
                                            e.kind, e.waveMin, e.waveMax, &value);
                if (match == NameMatch::yes ||
                    (match == NameMatch::ifSensorWavelength && wavelengths_.count(value) != 0)) {
                    best = j;
                    break;
                }
            }
        }
        return best;
    }

  private:
    const std::vector<NamedEntry>& entries_;
    std::unordered_set<int> wavelengths_;
    std::unordered_map<std::string, int> fixed_;
    // Keyed by views of the entries' own prefixes, which outlive the map.
    std::unordered_map<std::string_view, std::vector<int>> byPrefix_;
    std::vector<std::size_t> prefixLengths_;
};

// The sensor's rounded band wavelengths, infrared bands included, in band
// order; false when they cannot be read, with the query's fault kept.
bool sensorBands(int sensorId, std::vector<int>* rounded) {
    int* iwave = nullptr;
    int before = sensorInfoQuery(sensorId, 0, "iwave", &iwave);
    if (before < 0)
        return false;
    int infrared = sensorInfoQuery(sensorId, 0, "NbandsIR", nullptr);
    if (infrared < 0)
        return false;
    rounded->clear();
    if (iwave != nullptr)
        rounded->assign(iwave, iwave + before + infrared);
    return true;
}

// The bands for suggestions alone, which the answer never needs: a sensor
// whose characteristics cannot be read has none here, and goes on.
std::vector<int> bandsForSuggestions(int sensorId) {
    std::vector<int> rounded;
    if (sensorId < 0)
        return rounded;
    int verbose = want_verbose;
    want_verbose = 0;
    if (!sensorBands(sensorId, &rounded))
        rounded.clear();
    want_verbose = verbose;
    return rounded;
}

// How a name compares with an entry without a sensor's bands, by the
// lookup's rule. A wavelength outside the window fits the entry no more than
// `none` does; it only tells a near miss apart.
enum class Fit { none, exact, parameter, wavelength, outsideWindow };

Fit fit(const std::string& name, const NamedEntry& e, int* value) {
    if (name.compare(0, e.prefix.size(), e.prefix) != 0)
        return Fit::none;
    if (e.kind == EntryKind::fixed)
        return name.size() == e.prefix.size() + e.suffix.size() &&
                       name.compare(e.prefix.size(), std::string::npos, e.suffix) == 0
                   ? Fit::exact
                   : Fit::none;
    if (name.size() < e.prefix.size() + e.suffix.size() + 1 ||
        name.compare(name.size() - e.suffix.size(), e.suffix.size(), e.suffix) != 0)
        return Fit::none;
    std::string middle =
        name.substr(e.prefix.size(), name.size() - e.prefix.size() - e.suffix.size());
    if (!validInt(middle.c_str()))
        return Fit::none;
    *value = std::atoi(middle.c_str());
    if (e.kind == EntryKind::number)
        return Fit::parameter;
    return e.inWindow(*value) ? Fit::wavelength : Fit::outsideWindow;
}

// The runs of digits in a name, as it spells them: the parameter values it
// may have meant (rrs_443 for Rrs_443). Longer runs than atoi reads without
// overflow are none.
std::vector<std::string> numbersIn(const std::string& name) {
    std::vector<std::string> numbers;
    auto digit = [&](std::size_t i) { return i < name.size() && name[i] >= '0' && name[i] <= '9'; };
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!digit(i))
            continue;
        std::size_t end = i;
        while (digit(end))
            ++end;
        if (end - i <= 9)
            numbers.push_back(name.substr(i, end - i));
        i = end;
    }
    return numbers;
}

// The names that a misspelt one is measured against, in the order first met
// (a name met again changes nothing that nearestNames finds): every fixed name; a wavelength entry
// at each of the sensor's bands in its window (without bands, at the numbers the name holds, if
// inside); a band or integer entry at the numbers the name holds.
std::vector<std::string> candidateNames(const std::string& name, int sensorId,
                                        const std::vector<NamedEntry>& entries) {
    std::vector<int> bands = bandsForSuggestions(sensorId);
    std::vector<std::string> numbers = numbersIn(name);
    std::vector<std::string> names;
    auto add = [&](std::string candidate) { names.push_back(std::move(candidate)); };
    for (const NamedEntry& e : entries) {
        if (e.kind == EntryKind::fixed) {
            add(e.prefix + e.suffix);
        } else if (e.kind == EntryKind::wave && !bands.empty()) {
            for (int w : bands)
                if (e.inWindow(w))
                    add(e.nameAt(std::to_string(w)));
        } else {
            for (const std::string& number : numbers)
                if (e.kind != EntryKind::wave || e.inWindow(std::atoi(number.c_str())))
                    add(e.nameAt(number));
        }
    }
    return names;
}

} // namespace

// ---- The record's fields --------------------------------------------------------

namespace {

struct RecordField {
    const char* name;
    int type;
    std::size_t offset;
};

constexpr RecordField kRecordFields[] = {
#define KESINFO_STRING_FIELD(name, cleared)                                                        \
    {#name, KESINFO_FIELD_TEXT, offsetof(productInfo_str, name)},
#define KESINFO_INT_FIELD(name, cleared)                                                           \
    {#name, KESINFO_FIELD_INT, offsetof(productInfo_str, name)},
#define KESINFO_DOUBLE_FIELD(name, cleared)                                                        \
    {#name, KESINFO_FIELD_DOUBLE, offsetof(productInfo_str, name)},
#include "productFields.def"
};

} // namespace

int recordFieldCount() {
    return static_cast<int>(std::size(kRecordFields));
}

const char* recordField(int index, int* type, std::size_t* offset) {
    if (index < 0 || index >= recordFieldCount())
        return nullptr;
    const RecordField& field = kRecordFields[index];
    if (type != nullptr)
        *type = field.type;
    if (offset != nullptr)
        *offset = field.offset;
    return field.name;
}

std::size_t recordSize() {
    return sizeof(productInfo_str);
}

// ---- Entries ----------------------------------------------------------------------

int entryKind(const productInfo_str* info) {
    if (refusedNull(info, "kesinfoEntryKind", "info"))
        return -1;
    switch (kindOfRecord(*info)) {
    case EntryKind::fixed:
        return KESINFO_ENTRY_FIXED;
    case EntryKind::number:
        return KESINFO_ENTRY_PARAMETER;
    case EntryKind::wave:
        break;
    }
    return KESINFO_ENTRY_WAVELENGTH;
}

std::string entryPattern(const productInfo_str& info) {
    return entryPattern(text(info.prefix), text(info.suffix), kindOfRecord(info),
                        text(info.paramDesignator), info.paramWaveMin, info.paramWaveMax);
}

const char* entryPatternText(const productInfo_str* info) {
    if (refusedNull(info, "kesinfoEntryPattern", "info"))
        return nullptr;
    NameResults& results = nameResults();
    results.pattern = entryPattern(*info);
    return results.pattern.c_str();
}

// ---- Names ------------------------------------------------------------------------

int sensorProducts(int sensorId) {
    NameResults& results = nameResults();
    results.products.clear();
    std::vector<NamedEntry> entries = walkCatalogue();
    std::vector<int> bands;
    if (!sensorBands(sensorId, &bands))
        return -1;
    // Two bands may round alike; each wavelength names once, at its first
    // band. Done once for all entries, so that a hyperspectral sensor's
    // hundreds of bands cost each entry one pass.
    std::vector<int> wavelengths;
    {
        std::vector<int> sorted = bands;
        std::sort(sorted.begin(), sorted.end());
        std::vector<bool> met(sorted.size(), false);
        for (int w : bands) {
            auto at = std::lower_bound(sorted.begin(), sorted.end(), w) - sorted.begin();
            if (!met[static_cast<std::size_t>(at)]) {
                met[static_cast<std::size_t>(at)] = true;
                wavelengths.push_back(w);
            }
        }
    }
    std::vector<SensorProduct> products;
    const NameAnswers answers(entries, bands);
    // A name is the entry's own only when the lookup answers it with that
    // entry: an earlier entry may answer it first.
    auto addIfOwn = [&](const std::string& name, int entry) {
        if (answers.answer(name) == entry)
            products.push_back({name, entry, false});
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const NamedEntry& e = entries[i];
        int entry = static_cast<int>(i);
        switch (e.kind) {
        case EntryKind::fixed:
            addIfOwn(e.prefix + e.suffix, entry);
            break;
        case EntryKind::number:
            products.push_back({patternOf(e), entry, true});
            break;
        case EntryKind::wave:
            for (int w : wavelengths)
                if (e.inWindow(w))
                    addIfOwn(e.nameAt(std::to_string(w)), entry);
            break;
        }
    }
    // A sensor without a default chlorophyll product has no such name.
    if (const char* search = defaultChlorophyllName(sensorId)) {
        int entry = answers.answer(search);
        if (entry >= 0)
            products.push_back({kDefaultChlorophyll, entry, false});
    }
    endCatalogueWalk();
    results.products = std::move(products);
    return static_cast<int>(results.products.size());
}

const char* sensorProduct(int index, int* entry, int* isPattern) {
    const std::vector<SensorProduct>& products = nameResults().products;
    if (index < 0 || static_cast<std::size_t>(index) >= products.size())
        return nullptr;
    const SensorProduct& product = products[static_cast<std::size_t>(index)];
    if (entry != nullptr)
        *entry = product.entry;
    if (isPattern != nullptr)
        *isPattern = product.pattern ? 1 : 0;
    return product.name.c_str();
}

int nameKind(const char* name) {
    if (refusedNull(name, "kesinfoNameKind", "productName"))
        return -1;
    std::vector<NamedEntry> entries = walkCatalogue();
    endCatalogueWalk();
    if (std::strcmp(name, kDefaultChlorophyll) == 0)
        return KESINFO_NAME_DEFAULT_CHLOROPHYLL;
    std::string wanted = name;
    for (const NamedEntry& e : entries) {
        int value = 0;
        Fit f = fit(wanted, e, &value);
        if (f == Fit::none || f == Fit::outsideWindow)
            continue;
        return f == Fit::wavelength ? KESINFO_NAME_WAVELENGTH : KESINFO_NAME_SENSORLESS;
    }
    return KESINFO_NAME_NO_ENTRY;
}

namespace {

// The first entry whose window holds the wavelength of a name that fits it:
// the sensor's bands nearest to it inside that window.
int nearestBands(const NamedEntry& e, int value, const std::vector<int>& rounded,
                 std::vector<std::string>* items) {
    std::vector<int> inside;
    for (int w : rounded)
        if (e.inWindow(w) && std::find(inside.begin(), inside.end(), w) == inside.end())
            inside.push_back(w);
    if (inside.empty()) {
        items->push_back(patternOf(e));
        return KESINFO_MISS_NO_BAND;
    }
    std::stable_sort(inside.begin(), inside.end(),
                     [value](int a, int b) { return std::abs(a - value) < std::abs(b - value); });
    if (inside.size() > kNearestBands)
        inside.resize(kNearestBands);
    std::sort(inside.begin(), inside.end());
    for (int w : inside)
        items->push_back(std::to_string(w));
    return KESINFO_MISS_NEAREST_BANDS;
}

int explainMiss(const std::string& name, int sensorId, std::vector<std::string>* items) {
    std::vector<NamedEntry> entries = walkCatalogue();
    const NamedEntry* outside = nullptr;
    int outsideValue = 0;
    for (const NamedEntry& e : entries) {
        int value = 0;
        Fit f = fit(name, e, &value);
        if (f == Fit::outsideWindow && outside == nullptr) {
            outside = &e;
            outsideValue = value;
        }
        if (sensorId >= 0 && f == Fit::wavelength) {
            std::vector<int> rounded;
            if (!sensorBands(sensorId, &rounded))
                return -1;
            return nearestBands(e, value, rounded, items);
        }
    }
    if (outside != nullptr) {
        items->push_back(std::to_string(outsideValue));
        items->push_back(patternOf(*outside));
        return KESINFO_MISS_OUTSIDE_WINDOW;
    }
    *items = nearestNames(name, candidateNames(name, sensorId, entries), kSimilarNames);
    return items->empty() ? KESINFO_MISS_UNEXPLAINED : KESINFO_MISS_SIMILAR_NAMES;
}

} // namespace

int nearMiss(const char* name, int sensorId, int* count) {
    std::vector<std::string>& items = nameResults().missItems;
    items.clear();
    if (count != nullptr)
        *count = 0;
    if (refusedNull(name, "kesinfoNearMiss", "productName"))
        return -1;
    std::vector<std::string> found;
    int kind = explainMiss(name, sensorId, &found);
    endCatalogueWalk();
    if (kind < 0)
        return -1;
    items = std::move(found);
    if (count != nullptr)
        *count = static_cast<int>(items.size());
    return kind;
}

const char* nearMissItem(int index) {
    const std::vector<std::string>& items = nameResults().missItems;
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return nullptr;
    return items[static_cast<std::size_t>(index)].c_str();
}

} // namespace kesinfo
