// The names the catalogue answers to. The sensor's products, a miss's
// explanation and a name's need of a sensor are compared, on generated
// catalogues (shadowing entries, windows, every designator kind, sensors
// with and without bands), with the plain way kept here as the reference:
// the quadratic algorithms over the public walk and lookup that the tool
// used before the library answered these questions. Then the fault modes,
// the record's field table and an entry's kind and pattern.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "catalogue_fixtures.h"
#include "child_process.h"
#include "kesinfo.h"
#include "similarNames.h"
#include "test_support.h"

namespace {

using Random = std::mt19937;

// Null becomes the empty string, so a null field and an empty one compare as equal wherever the
// tests use this.
std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// ---- The reference: the plain way ---------------------------------------------

std::size_t referenceDistance(const std::string& a, const std::string& b) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char may hold.
    auto folded = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    // d[i][j] is the cost of turning the first i characters of a into the first j of b. Row 0 and
    // column 0 hold pure insertions and deletions, and they must be filled before the main loop
    // reads them.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    // A cell takes the cheapest of a deletion, an insertion and a substitution, where a
    // substitution costs 0 if the letters differ at most in case. So "rrs_443" is at distance 0
    // from "Rrs_443", and "chl_oc5" at distance 1 from "chl_oc3".
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1)});
    return d[a.size()][b.size()];
}

// Distance 0 already implies equal lengths, so the size test changes no answer; it spares building
// the table for words that cannot match.
bool referenceEqualFolded(const std::string& a, const std::string& b) {
    return a.size() == b.size() && referenceDistance(a, b) == 0;
}

std::vector<std::string> referenceNearest(const std::string& word,
                                          const std::vector<std::string>& candidates,
                                          std::size_t limit) {
    // Three stages run from strict to loose, and the first that finds something ends the search:
    // equal but for case, then beginning with the word, then close by edit distance. Results of
    // different stages are therefore not mixed.
    std::vector<std::string> found;
    // Appends accepted candidates in their given order, skips exact repeats and stops growing at
    // limit. It tells whether found holds anything, so with limit 0 every stage reports false and
    // the result stays empty.
    auto collect = [&](auto accept) {
        for (const std::string& candidate : candidates)
            if (found.size() < limit && accept(candidate) &&
                std::find(found.begin(), found.end(), candidate) == found.end())
                found.push_back(candidate);
        return !found.empty();
    };
    // Without this an empty word would reach the last stage, where a distance of 1 is allowed, and
    // match one-letter candidates.
    if (word.empty())
        return found;
    if (collect([&](const std::string& c) { return referenceEqualFolded(c, word); }))
        return found;
    // A single letter is kept out of this stage, since it would match every candidate that begins
    // with it. The size test comes before substr so that the compared piece has the word's full
    // length.
    if (word.size() >= 2 && collect([&](const std::string& c) {
            return word.size() <= c.size() && referenceEqualFolded(c.substr(0, word.size()), word);
        }))
        return found;
    // The allowance is about a third of the word, at least 1, and is then lowered to the smallest
    // distance found. For "chl_oc5" it is (7 + 1) / 3 = 2, lowered to 1 by "chl_oc3", so "chl_oc4"
    // at distance 1 is accepted as well. If all candidates are further away than the allowance,
    // none is accepted.
    std::size_t best = std::max<std::size_t>(1, (word.size() + 1) / 3);
    for (const std::string& candidate : candidates)
        best = std::min(best, referenceDistance(word, candidate));
    collect([&](const std::string& c) { return referenceDistance(word, c) <= best; });
    return found;
}

// One catalogue entry as the walk reported it. The strings are copies, because the walk fills the
// same record again at its next step.
struct Entry {
    std::string prefix, suffix, designator, productName, algorithmName;
    int waveMin, waveMax;
    explicit Entry(const productInfo_str& r)
        : prefix(text(r.prefix)), suffix(text(r.suffix)), designator(text(r.paramDesignator)),
          productName(text(r.productName)), algorithmName(text(r.algorithmName)),
          waveMin(r.paramWaveMin), waveMax(r.paramWaveMax) {}
    // Band designators of the catalogue arrive here as "wave" with a window: the "visible" entry
    // of kSmallCatalogue is expected as "Rrs_<wave 400-725>".
    bool hasWavelength() const { return designator == "wave"; }
    // Everything but "none" counts as a parameter, an empty designator included.
    bool hasParameter() const { return designator != "none"; }
    // Both ends of the window belong to it.
    bool inWindow(int v) const { return v >= waveMin && v <= waveMax; }
    // A fixed entry has an empty middle, so its pattern is its full name. The text must match the
    // library's pattern character for character, since it is compared with listed products and
    // miss items.
    std::string pattern() const {
        std::string middle;
        if (hasWavelength())
            middle = "<wave " + std::to_string(waveMin) + "-" + std::to_string(waveMax) + ">";
        else if (hasParameter())
            middle = "<" + designator + ">";
        return prefix + middle + suffix;
    }
    // Of two entries alike in every header only the first is ever found.
    bool answered(const productInfo_str& r) const {
        // The lookup fills a record but gives no entry number, so the entry is recognised by these
        // header fields.
        return productName == text(r.productName) && algorithmName == text(r.algorithmName) &&
               prefix == text(r.prefix) && suffix == text(r.suffix) &&
               designator == text(r.paramDesignator) && waveMin == r.paramWaveMin &&
               waveMax == r.paramWaveMax;
    }
};

// An entry's position in this vector is the entry number that the library's rows are compared
// with, so the walk's order must be kept.
std::vector<Entry> readEntries() {
    std::vector<Entry> entries;
    Record record;
    getFirstProductInfo(record.info);
    // The first record is stored before the loop condition asks for the next, so this relies on a
    // catalogue with at least one entry.
    do
        entries.emplace_back(*record.info);
    while (getNextProductInfo(record.info));
    return entries;
}

// The sensor's rounded bands, or false when they cannot be read.
bool referenceBands(int id, std::vector<int>* rounded) {
    // The first call sets iwave and returns one band count, the second returns the infrared count.
    // The array is read over both counts together, which is why both must succeed before it is
    // touched.
    int* iwave = nullptr;
    int before = rdsensorinfo(id, 0, "iwave", &iwave);
    int infrared = rdsensorinfo(id, 0, "NbandsIR", nullptr);
    if (before < 0 || infrared < 0 || iwave == nullptr)
        return false;
    // The bands are copied out, so later code does not depend on the array behind iwave.
    rounded->assign(iwave, iwave + before + infrared);
    return true;
}

// The search names of "chl_ocx" for the sensors the test uses. The tool
// matched the chl_ocx record with any entry alike but for the suffix, which
// could name an earlier look-alike; the lookup of the search name is what
// the lookup really answers with.
const char* defaultSearchName(int id) {
    // For other sensors the null answer means that no "chl_ocx" row is expected.
    switch (id) {
    case 7:
        return "chl_oc3";
    case 0:
    case 9:
        return "chl_oc4";
    default:
        return nullptr;
    }
}

// One row of a sensor's product list: a name, the number of the entry that answers it, and whether
// the name is a pattern with a placeholder instead of a name that can be looked up.
struct Product {
    std::string name;
    int entry;
    bool pattern;
    // EXPECT_EQ on vectors of rows needs this, and it compares all three fields.
    bool operator==(const Product& o) const {
        return name == o.name && entry == o.entry && pattern == o.pattern;
    }
};

// Lets a failed comparison print rows in readable form, such as "Rrs_412@2" or "x_<int>@4
// (pattern)".
std::ostream& operator<<(std::ostream& out, const Product& p) {
    return out << p.name << "@" << p.entry << (p.pattern ? " (pattern)" : "");
}

// -1 when the bands cannot be read.
int referenceProducts(int id, std::vector<Product>* rows) {
    std::vector<Entry> entries = readEntries();
    std::vector<int> rounded;
    // Returns before a row is added, so a failure leaves the caller's list as it was.
    if (!referenceBands(id, &rounded))
        return -1;
    Record record;
    // Asks the real lookup which entry answers a name and maps the record back to its entry
    // number. -1 stands for a name not found.
    auto resolve = [&](const std::string& name) {
        if (!findProductInfo(name.c_str(), id, record.info))
            return -1;
        // The search stops at the first match, so a duplicate later in the catalogue never gets a
        // row for a name.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].answered(*record.info))
                return static_cast<int>(i);
        return -1;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        std::vector<std::string> names;
        if (!e.hasParameter()) {
            names.push_back(e.prefix + e.suffix);
        } else if (!e.hasWavelength()) {
            // The possible values of such a parameter are not known from the sensor, so the entry
            // gives one pattern row, such as "x_<int>", without passing through the lookup.
            rows->push_back({e.pattern(), static_cast<int>(i), true});
            continue;
        } else {
            // Bands keep the sensor's order. A wavelength that occurs twice would give the same
            // name twice, so repeats are dropped.
            for (int w : rounded) {
                std::string name = e.prefix + std::to_string(w) + e.suffix;
                if (e.inWindow(w) && std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        }
        // A name is kept only where the lookup ends at this very entry. A name that is answered by
        // another entry is listed there and not here.
        for (const std::string& name : names)
            if (resolve(name) == static_cast<int>(i))
                rows->push_back({name, static_cast<int>(i), false});
    }
    // The row for "chl_ocx" comes last and carries the entry its search name resolves to. It is
    // left out when the catalogue has no such entry.
    if (const char* search = defaultSearchName(id)) {
        int index = resolve(search);
        if (index >= 0)
            rows->push_back({"chl_ocx", index, false});
    }
    return static_cast<int>(rows->size());
}

// OutsideWindow is kept apart from None because the name has the entry's shape and only its number
// is wrong. referenceNameKind treats the two alike, while referenceMiss builds an explanation from
// the difference.
enum class Fit { None, Exact, Parameter, Wavelength, OutsideWindow };

// Matches a name against one entry. value is written only once the middle is known to be an
// integer, so callers set it beforehand.
Fit fit(const std::string& name, const Entry& e, int* value) {
    // compare cuts its range at the end of the name, so a name shorter than the prefix is simply
    // unequal.
    if (name.compare(0, e.prefix.size(), e.prefix) != 0)
        return Fit::None;
    if (!e.hasParameter())
        return name == e.prefix + e.suffix ? Fit::Exact : Fit::None;
    // At least one character must remain between prefix and suffix. With prefix "x_" and suffix
    // "_a", "x_a" has 3 characters where 5 are needed, although it begins and ends as required.
    // The test also keeps the unsigned subtractions that follow from wrapping.
    if (name.size() < e.prefix.size() + e.suffix.size() + 1 ||
        name.compare(name.size() - e.suffix.size(), e.suffix.size(), e.suffix) != 0)
        return Fit::None;
    std::string middle =
        name.substr(e.prefix.size(), name.size() - e.prefix.size() - e.suffix.size());
    if (!isValidInt(middle.c_str()))
        return Fit::None;
    *value = std::atoi(middle.c_str());
    // With a window of 400 to 725, "Rrs_444" is a Wavelength and "Rrs_900" is OutsideWindow with
    // value 900. Parameters of other kinds have no window to check.
    if (!e.hasWavelength())
        return Fit::Parameter;
    return e.inWindow(*value) ? Fit::Wavelength : Fit::OutsideWindow;
}

int referenceNameKind(const std::string& name) {
    std::vector<Entry> entries = readEntries();
    // The default name is decided before any entry is tried, so a catalogue entry cannot claim it.
    if (name == "chl_ocx")
        return KESINFO_NAME_DEFAULT_CHLOROPHYLL;
    // The first entry that fits decides, in catalogue order. An entry whose window excludes the
    // number is passed over, since a later one may still take the name.
    for (const Entry& e : entries) {
        int value = 0;
        Fit f = fit(name, e, &value);
        if (f == Fit::None || f == Fit::OutsideWindow)
            continue;
        return f == Fit::Wavelength ? KESINFO_NAME_WAVELENGTH : KESINFO_NAME_SENSORLESS;
    }
    return KESINFO_NAME_NO_ENTRY;
}

std::vector<std::string> numbersIn(const std::string& name) {
    std::vector<std::string> numbers;
    // The bounds check inside lets the scan below stop at the end of the name without a test of
    // its own.
    auto digit = [&](std::size_t i) {
        return i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]));
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!digit(i))
            continue;
        std::size_t end = i;
        while (digit(end))
            ++end;
        // Runs of more than nine digits are dropped, so the later atoi stays within a 32-bit int:
        // 999999999 still fits, while ten digits may not.
        if (end - i <= 9)
            numbers.push_back(name.substr(i, end - i));
        // The loop's own increment then steps past the character that ended the run, which is
        // known not to be a digit.
        i = end;
    }
    return numbers;
}

std::vector<std::string> candidateNames(const std::string& name, int id,
                                        const std::vector<Entry>& entries) {
    // Bands that cannot be read are treated like no bands here, because they would only add
    // suggestions. Wavelength entries then fall back on the numbers in the misspelt name.
    std::vector<int> bands;
    if (id >= 0 && !referenceBands(id, &bands))
        bands.clear();
    std::vector<std::string> numbers = numbersIn(name);
    std::vector<std::string> names;
    // The order of first insertion matters: referenceNearest takes candidates in this order until
    // its limit is reached.
    auto add = [&](std::string candidate) {
        if (std::find(names.begin(), names.end(), candidate) == names.end())
            names.push_back(std::move(candidate));
    };
    for (const Entry& e : entries) {
        if (!e.hasParameter()) {
            add(e.prefix + e.suffix);
        } else if (e.hasWavelength() && !bands.empty()) {
            // With bands at hand, only wavelengths the sensor has are offered, not the number that
            // was typed.
            for (int w : bands)
                if (e.inWindow(w))
                    add(e.prefix + std::to_string(w) + e.suffix);
        } else {
            // The digits are put in as they were typed; their value is used only for the window
            // test. "rrs_443" without a sensor thus yields "Rrs_443" and also "x_443" from
            // kSmallCatalogue.
            for (const std::string& number : numbers)
                if (!e.hasWavelength() || e.inWindow(std::atoi(number.c_str())))
                    add(e.prefix + number + e.suffix);
        }
    }
    return names;
}

// An explanation: kind is a KESINFO_MISS_ value, or -1 when it could not be made, and items are
// the texts that go with that kind, in order.
struct Miss {
    int kind;
    std::vector<std::string> items;
};

Miss referenceMiss(const std::string& name, int id) {
    std::vector<Entry> entries = readEntries();
    // The first entry that fits but for its window is only remembered. A later entry may fit with
    // its window too, and then the explanation by bands takes precedence.
    const Entry* outside = nullptr;
    int outsideValue = 0;
    for (const Entry& e : entries) {
        int value = 0;
        Fit f = fit(name, e, &value);
        if (f == Fit::OutsideWindow && outside == nullptr) {
            outside = &e;
            outsideValue = value;
        }
        // Needs a sensor, as the explanation names its bands. Here unreadable bands make the whole
        // answer -1, unlike in candidateNames.
        if (id >= 0 && f == Fit::Wavelength) {
            std::vector<int> rounded;
            if (!referenceBands(id, &rounded))
                return {-1, {}};
            std::vector<int> inside;
            for (int w : rounded)
                if (e.inWindow(w) && std::find(inside.begin(), inside.end(), w) == inside.end())
                    inside.push_back(w);
            // Sorting by distance selects the two nearest bands, and stability gives a tie to the
            // band listed first. For 444 with bands 412 and 443 the distances are 32 and 1, giving
            // 443, 412; the second sort returns them in ascending order as 412, 443.
            std::stable_sort(inside.begin(), inside.end(), [value](int a, int b) {
                return std::abs(a - value) < std::abs(b - value);
            });
            if (inside.size() > 2)
                inside.resize(2);
            std::sort(inside.begin(), inside.end());
            // The entry would take the name, but the sensor has no band in its window, so the
            // pattern with that window is the explanation.
            if (inside.empty())
                return {KESINFO_MISS_NO_BAND, {e.pattern()}};
            Miss miss{KESINFO_MISS_NEAREST_BANDS, {}};
            for (int w : inside)
                miss.items.push_back(std::to_string(w));
            return miss;
        }
    }
    if (outside != nullptr)
        return {KESINFO_MISS_OUTSIDE_WINDOW, {std::to_string(outsideValue), outside->pattern()}};
    // Reached when no entry explains the miss by its window or bands. At most three names are
    // suggested, and an empty list turns the kind into unexplained.
    std::vector<std::string> names = referenceNearest(name, candidateNames(name, id, entries), 3);
    return {names.empty() ? KESINFO_MISS_UNEXPLAINED : KESINFO_MISS_SIMILAR_NAMES, names};
}

// ---- The library's answers, read whole -------------------------------------------

int libraryProducts(int id, std::vector<Product>* rows) {
    // A count of -1 skips the loop, so a failure gives -1 with no rows, as referenceProducts does.
    int count = kesinfoSensorProducts(id);
    for (int i = 0; i < count; ++i) {
        // No expected row has entry -2, so an output the library failed to set shows up as a
        // mismatch.
        int entry = -2;
        int pattern = -2;
        const char* name = kesinfoSensorProduct(i, &entry, &pattern);
        rows->push_back({text(name), entry, pattern == 1});
    }
    return count;
}

Miss libraryMiss(const std::string& name, int id) {
    // Starting at -1 means no items are read unless the call sets a count. The items are fetched
    // at once, since they are asked for by index alone and belong to the latest call.
    int count = -1;
    Miss miss{kesinfoNearMiss(name.c_str(), id, &count), {}};
    for (int i = 0; i < count; ++i)
        miss.items.push_back(text(kesinfoNearMissItem(i)));
    return miss;
}

// ---- Generated catalogues ------------------------------------------------------------

template <typename T> const T& pick(Random& random, const std::vector<T>& pool) {
    // The pool must not be empty, because size() - 1 would wrap to a huge upper bound.
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
}

bool chance(Random& random, double p) {
    return std::bernoulli_distribution(p)(random);
}

// Few names, so that entries shadow one another: a fixed chl_oc3 before a
// band entry whose name at 3 is the same, windows that overlap, and
// explicit prefixes and suffixes that repeat another entry's.
const std::vector<std::string> productNames = {"chl", "Rrs", "aot", "Lt", "x"};
const std::vector<std::string> algorithmNames = {"", "oc3", "oc4", "a"};
const std::vector<std::string> prefixes = {"Rrs_", "chl_oc", "x_", "", "Lt_"};
const std::vector<std::string> suffixes = {"", "_a", "3"};
const std::vector<std::string> designators = {"none",    "band", "int",  "uv",
                                              "visible", "nir",  "swir", "emissive"};
// 443 stands here twice so that sensors with a repeated band occur and the removal of duplicate
// names is exercised.
const std::vector<int> bandPool = {350, 412, 443, 443, 490, 555, 670, 748, 869, 1240, 2130, 3960};

std::string generateCatalogue(Random& random) {
    std::string xml = "<products>";
    int products = std::uniform_int_distribution<int>(2, 12)(random);
    for (int p = 0; p < products; ++p) {
        std::string body =
            "<units>u</units><category>" + pick(random, productNames) + "</category>";
        // The two draws are independent: a product gets no designator of its own in 0.5 * 0.8 =
        // 40% of cases and two of them in 0.5 * 0.2 = 10%.
        if (chance(random, 0.5))
            body += "<paramDesignator>" + pick(random, designators) + "</paramDesignator>";
        if (chance(random, 0.2))
            body += "<paramDesignator>" + pick(random, designators) + "</paramDesignator>";
        int algorithms = std::uniform_int_distribution<int>(1, 3)(random);
        for (int a = 0; a < algorithms; ++a) {
            std::string algorithm;
            if (chance(random, 0.3))
                algorithm += "<prefix>" + pick(random, prefixes) + "</prefix>";
            if (chance(random, 0.3))
                algorithm += "<suffix>" + pick(random, suffixes) + "</suffix>";
            // An algorithm may also carry its own designator beside those of its product, so
            // entries of one product can differ in kind.
            if (chance(random, 0.25))
                algorithm += "<paramDesignator>" + pick(random, designators) + "</paramDesignator>";
            algorithm += "<description>d %d</description>";
            body += "<algorithm name=\"" + pick(random, algorithmNames) + "\">" + algorithm +
                    "</algorithm>";
        }
        xml += "<product name=\"" + pick(random, productNames) + "\">" + body + "</product>";
    }
    return xml + "</products>";
}

std::string bandsFile(Random& random) {
    // Some sensors have no band in the visible window at all.
    int least = chance(random, 0.25) ? 748 : 0;
    std::vector<int> bands;
    for (int band : bandPool)
        if (band >= least && chance(random, 0.5))
            bands.push_back(band);
    std::string text = "Nbands = " + std::to_string(bands.size()) + "\n";
    // Lambda is numbered from 1. The ".2" makes the wavelengths fractional, so names match only
    // through the rounded bands: 443.2 must appear as 443.
    for (std::size_t i = 0; i < bands.size(); ++i)
        text += "Lambda(" + std::to_string(i + 1) + ") = " + std::to_string(bands[i]) + ".2\n";
    return text;
}

// Misspelt and well-spelt names: the entries' pieces around numbers that
// are bands, numbers that are not, and numbers outside every window.
std::string generateName(Random& random) {
    static const std::vector<std::string> middles = {"",    "443",  "444", "3", "412",
                                                     "869", "5000", "12",  "x", "670"};
    std::string name =
        chance(random, 0.5) ? pick(random, prefixes) : pick(random, productNames) + "_";
    name += pick(random, middles) + pick(random, suffixes);
    // Changes only the case of the first letter, which leads to the stage of nearest names that
    // ignores case.
    if (chance(random, 0.2) && !name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // Drops the middle character: "Rrs_443" has 7, so index 3 goes and "Rrs443" remains.
    if (chance(random, 0.15) && name.size() > 1)
        name.erase(name.size() / 2, 1);
    if (chance(random, 0.05))
        name = "chl_ocx";
    return name;
}

// Sensor 7 has bands, 0 sometimes none, 9 never a file; -1 is no sensor.
const std::vector<int> sensorIds = {7, 0, 9, -1};

class SensorNames : public CatalogueRootTest {
  protected:
    // In return mode a failure comes back as an answer that can be compared, instead of ending the
    // test process.
    void SetUp() override { kesinfoSetFaultMode(KESINFO_FAULT_RETURN); }
    // The fault mode outlives a test, so exit mode is put back, and the reload keeps this test's
    // catalogue from being carried on.
    void TearDown() override {
        kesinfoSetFaultMode(KESINFO_FAULT_EXIT);
        kesinfoReload();
    }
};

TEST_F(SensorNames, AreThePlainWaysOnGeneratedCatalogues) {
    // explained is indexed by miss kind, so it relies on the five kinds being 0 to 4.
    int rows = 0, shadowed = 0, explained[5] = {};
    for (int c = 0; c < 150; ++c) {
        // Each catalogue has its own fixed seed, so a failure can be repeated by its number.
        // Adding or removing a draw in a generator changes everything drawn after it, and another
        // standard library may draw differently from the same seed.
        Random random(4100 + c);
        std::string xml = generateCatalogue(random);
        SCOPED_TRACE("catalogue " + std::to_string(c) + ": " + xml);
        install(xml);
        root.write("modis/aqua/kelvo_sensor_info.dat", bandsFile(random));
        root.write("seawifs/kelvo_sensor_info.dat",
                   chance(random, 0.3) ? "Nbands = 0\n" : bandsFile(random));
        // Must follow the writing of the catalogue and both band files, so that the library
        // answers from the new ones.
        kesinfoReload();
        for (int id : {7, 0}) {
            std::vector<Product> expected, actual;
            int plain = referenceProducts(id, &expected);
            // The counts are compared first and end the test on a mismatch; the rows then tell
            // which names differ.
            ASSERT_EQ(libraryProducts(id, &actual), plain) << "sensor " << id;
            EXPECT_EQ(actual, expected) << "sensor " << id;
            rows += plain;
            std::vector<Entry> entries = readEntries();
            shadowed +=
                static_cast<int>(entries.size()) -
                static_cast<int>(std::count_if(expected.begin(), expected.end(),
                                               [](const Product& p) { return !p.pattern; }));
        }
        for (int n = 0; n < 30; ++n) {
            std::string name = generateName(random);
            int id = pick(random, sensorIds);
            SCOPED_TRACE("name " + name + " sensor " + std::to_string(id));
            EXPECT_EQ(kesinfoNameKind(name.c_str()), referenceNameKind(name));
            Miss plain = referenceMiss(name, id);
            Miss fast = libraryMiss(name, id);
            EXPECT_EQ(fast.kind, plain.kind);
            EXPECT_EQ(fast.items, plain.items);
            // A kind of -1, as when sensor 9 is asked about a wavelength name, must not be used as
            // an index.
            if (plain.kind >= 0)
                ++explained[plain.kind];
        }
    }
    // The generator reaches what the comparison is about.
    EXPECT_GT(rows, 500);
    // These floors keep the test from passing on trivial input. The 150 catalogues with 30 names
    // each give 4500 misses to explain, and each of the five kinds has to occur more than 5 times
    // among them.
    EXPECT_GT(shadowed, 50);
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_GT(explained[kind], 5) << "explanation " << kind;
}

TEST(NearestNames, AreThePlainWayOnRandomWords) {
    Random random(77);
    // A small alphabet with both cases makes words that differ only in case, share a beginning or
    // lie close together frequent enough to reach every stage.
    const std::string letters = "abcABC_34";
    auto word = [&] {
        std::string w;
        int length = std::uniform_int_distribution<int>(0, 9)(random);
        for (int i = 0; i < length; ++i)
            w += letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
        return w;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> candidates;
        int count = std::uniform_int_distribution<int>(0, 30)(random);
        for (int i = 0; i < count; ++i)
            candidates.push_back(word());
        std::string wanted = word();
        // Limit 0 is included: both sides must then return an empty list, even for a word that
        // matches.
        std::size_t limit = std::uniform_int_distribution<std::size_t>(0, 4)(random);
        ASSERT_EQ(kesinfo::nearestNames(wanted, candidates, limit),
                  referenceNearest(wanted, candidates, limit))
            << wanted;
        if (!candidates.empty()) {
            ASSERT_EQ(kesinfo::editDistance(wanted, candidates[0]),
                      referenceDistance(wanted, candidates[0]));
        }
    }
}

// ---- Fixed catalogues: what the answers look like ------------------------------------

const char* const kSmallCatalogue =
    "<products>"
    "<product name=\"chl\"><units>u</units><category>c</category>"
    "<algorithm name=\"oc3\"><description>d</description></algorithm>"
    "<algorithm name=\"oc4\"><description>d</description></algorithm></product>"
    "<product name=\"Rrs\"><units>u</units><category>c</category>"
    "<paramDesignator>visible</paramDesignator>"
    "<algorithm><description>d %d</description></algorithm></product>"
    "<product name=\"aot\"><units>u</units><category>c</category>"
    "<paramDesignator>nir</paramDesignator>"
    "<algorithm><description>d %d</description></algorithm></product>"
    "<product name=\"x\"><units>u</units><category>c</category>"
    "<paramDesignator>int</paramDesignator>"
    "<algorithm><description>d %d</description></algorithm></product>"
    "</products>";

// Two bands fall in the window of the "visible" entry and one in that of the "nir" entry, so both
// kinds of wavelength entry get names.
const char* const kModisBands = "Nbands = 3\nLambda(1) = 412.0\nLambda(2) = 443.0\n"
                                "Lambda(3) = 869.0\n";

class NamedCatalogue : public SensorNames {
  protected:
    // The base fixture sets return mode first. The catalogue and the bands are then written before
    // the reload that makes the library read them.
    void SetUp() override {
        SensorNames::SetUp();
        install(kSmallCatalogue);
        root.write("modis/aqua/kelvo_sensor_info.dat", kModisBands);
        kesinfoReload();
    }
};

TEST_F(NamedCatalogue, ListsTheSensorsNames) {
    std::vector<Product> rows;
    ASSERT_EQ(libraryProducts(7, &rows), 7);
    // Entry numbers count algorithms, not products: the two of "chl" take 0 and 1, so "Rrs" is 2.
    // "chl_ocx" points to entry 0 because sensor 7 searches for "chl_oc3".
    std::vector<Product> expected = {
        {"chl_oc3", 0, false}, {"chl_oc4", 1, false}, {"Rrs_412", 2, false}, {"Rrs_443", 2, false},
        {"aot_869", 3, false}, {"x_<int>", 4, true},  {"chl_ocx", 0, false}};
    EXPECT_EQ(rows, expected);
    // The rows are 0 to 6, so 7 is the first index past the end.
    EXPECT_EQ(kesinfoSensorProduct(7, nullptr, nullptr), nullptr);
    EXPECT_EQ(kesinfoSensorProduct(-1, nullptr, nullptr), nullptr);
    // The list leaves the walk ended.
    Record record;
    EXPECT_EQ(getNextProductInfo(record.info), 0);
}

// The cases cover one explanation each way. For "zzzzzzzz" the allowance is (8 + 1) / 3 = 3, while
// candidates without a z are at distance 8, so nothing is suggested.
TEST_F(NamedCatalogue, ExplainsMisses) {
    struct Case {
        const char* name;
        int sensor;
        int kind;
        std::vector<std::string> items;
    } const cases[] = {
        {"Rrs_444", 7, KESINFO_MISS_NEAREST_BANDS, {"412", "443"}},
        {"aot_900", 7, KESINFO_MISS_NEAREST_BANDS, {"869"}},
        {"Rrs_900", 7, KESINFO_MISS_OUTSIDE_WINDOW, {"900", "Rrs_<wave 400-725>"}},
        {"chl_oc5", 7, KESINFO_MISS_SIMILAR_NAMES, {"chl_oc3", "chl_oc4"}},
        {"rrs_443", -1, KESINFO_MISS_SIMILAR_NAMES, {"Rrs_443"}},
        {"rrs_443", 7, KESINFO_MISS_SIMILAR_NAMES, {"Rrs_443"}},
        {"zzzzzzzz", 7, KESINFO_MISS_UNEXPLAINED, {}},
        // Without a sensor a wavelength inside the window is no miss to explain by bands.
        {"Rrs_444", -1, KESINFO_MISS_SIMILAR_NAMES, {"Rrs_444"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Miss miss = libraryMiss(c.name, c.sensor);
        EXPECT_EQ(miss.kind, c.kind);
        EXPECT_EQ(miss.items, c.items);
    }
    // The last case left a single item, so index 5 lies past the end.
    EXPECT_EQ(kesinfoNearMissItem(5), nullptr);
}

// No sensor is passed, so a wavelength name is judged by its window alone: "Rrs_443" needs a
// sensor, while "Rrs_900" has no entry.
TEST_F(NamedCatalogue, TellsWhatANameNeeds) {
    struct Case {
        const char* name;
        int kind;
    } const cases[] = {
        {"chl_oc3", KESINFO_NAME_SENSORLESS}, {"x_12", KESINFO_NAME_SENSORLESS},
        {"Rrs_443", KESINFO_NAME_WAVELENGTH}, {"chl_ocx", KESINFO_NAME_DEFAULT_CHLOROPHYLL},
        {"Rrs_900", KESINFO_NAME_NO_ENTRY},   {"nothing", KESINFO_NAME_NO_ENTRY},
        {"", KESINFO_NAME_NO_ENTRY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kesinfoNameKind(c.name), c.kind) << c.name;
}

// ---- Faults, in both modes ---------------------------------------------------------------

const char* const kBrokenCatalogue =
    "<products><product name=\"chl\"><category>c</category>"
    "<algorithm name=\"oc3\"><description>d</description></algorithm></product></products>";

// Does not build on SensorNames, so its tests begin in exit mode. Those that switch to return mode
// switch back themselves.
class NamesFaults : public CatalogueRootTest {};

TEST_F(NamesFaults, EndTheProcessInExitModeWithTheWalksMessage) {
    install(kBrokenCatalogue);
    const std::string message = "-E- Need to define \"units\" in product \"chl\" in product.xml\n";
    // The unary plus turns each lambda into a plain function pointer; without it the three would
    // have different types and could not share one list.
    for (auto call : {+[] { kesinfoSensorProducts(7); }, +[] { kesinfoNameKind("chl_oc3"); },
                      +[] { kesinfoNearMiss("chl_oc5", -1, nullptr); }}) {
        // The call is expected to end its process with status 1, so it runs in a child.
        ChildResult child = runInChild(call);
        EXPECT_EQ(child.status, 1);
        EXPECT_EQ(child.out, message);
        EXPECT_EQ(child.err, "");
    }
}

TEST_F(NamesFaults, ReturnTheirNoAnswerInReturnModeAndEndTheWalk) {
    install(kBrokenCatalogue);
    kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    // The kept message has no line break at its end, unlike the one printed in exit mode.
    const std::string message = "-E- Need to define \"units\" in product \"chl\" in product.xml";
    EXPECT_EQ(kesinfoSensorProducts(7), -1);
    EXPECT_EQ(text(kesinfoLastFault()), message);
    EXPECT_EQ(kesinfoSensorProduct(0, nullptr, nullptr), nullptr);
    EXPECT_EQ(kesinfoNameKind("chl_oc3"), -1);
    EXPECT_EQ(text(kesinfoLastFault()), message);
    // Starts at a value other than 0 to show that a failed call resets the count.
    int count = 5;
    EXPECT_EQ(kesinfoNearMiss("chl_oc5", 7, &count), -1);
    EXPECT_EQ(text(kesinfoLastFault()), message);
    EXPECT_EQ(count, 0);
    Record record;
    EXPECT_EQ(getNextProductInfo(record.info), 0);
    kesinfoSetFaultMode(KESINFO_FAULT_EXIT);
    kesinfoReload();
}

TEST_F(NamesFaults, UnreadableBandsAreTheCharacteristicsFailure) {
    install(kSmallCatalogue); // no characteristics file for any sensor
    // Without the subsensor's file the query tries the sensor's own directory last.
    const std::string file = root.path() + "/modis/kelvo_sensor_info.dat";
    const std::string message =
        "-E- sensor/rdsensorinfo.cpp line @: unable to open " + file + " for reading\n";
    // Replaces the number between " line " and the next colon with "@", so the expected text does
    // not depend on where the message arises in the sensor source. The 6 is the length of " line
    // "; a text without it is returned unchanged.
    auto located = [](std::string err) {
        std::size_t at = err.find(" line ");
        std::size_t end = err.find(':', at);
        return at == std::string::npos ? err : err.replace(at + 6, end - at - 6, "@");
    };
    // Exit mode: rdsensorinfo's message, and -1 without an end of the process.
    ChildResult products = runInChild([] { std::exit(kesinfoSensorProducts(7) == -1 ? 0 : 2); });
    EXPECT_EQ(products.status, 0);
    EXPECT_EQ(located(products.err), message);
    ChildResult bands =
        runInChild([] { std::exit(kesinfoNearMiss("Rrs_444", 7, nullptr) == -1 ? 0 : 2); });
    EXPECT_EQ(bands.status, 0);
    EXPECT_EQ(located(bands.err), message);

    kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    EXPECT_EQ(kesinfoSensorProducts(7), -1);
    EXPECT_EQ(located(text(kesinfoLastFault())) + "\n", message);
    // Bands that only add suggestions are none, the failure kept.
    int count = 0;
    // The lower-case prefix fits no entry, so no band is needed to explain the miss. The number
    // 443 in the name is enough to build "Rrs_443", which differs only in case.
    EXPECT_EQ(kesinfoNearMiss("rrs_443", 7, &count), KESINFO_MISS_SIMILAR_NAMES);
    EXPECT_EQ(text(kesinfoNearMissItem(0)), "Rrs_443");
    kesinfoSetFaultMode(KESINFO_FAULT_EXIT);
    kesinfoReload();
}

TEST(NamesNulls, AreAnsweredInBothModes) {
    ChildResult child = runInChild([] {
        // In exit mode a null argument gets its plain answer without a message, and no fault is
        // kept for kesinfoLastFault.
        bool silent = kesinfoNameKind(nullptr) == -1 &&
                      kesinfoNearMiss(nullptr, 7, nullptr) == -1 &&
                      kesinfoEntryKind(nullptr) == -1 && kesinfoEntryPattern(nullptr) == nullptr &&
                      kesinfoLastFault() == nullptr;
        std::exit(silent ? 0 : 2);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "");
    kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    EXPECT_EQ(kesinfoNameKind(nullptr), -1);
    EXPECT_EQ(text(kesinfoLastFault()), "-E- kesinfoNameKind: productName is a null pointer");
    EXPECT_EQ(kesinfoNearMiss(nullptr, 7, nullptr), -1);
    EXPECT_EQ(text(kesinfoLastFault()), "-E- kesinfoNearMiss: productName is a null pointer");
    EXPECT_EQ(kesinfoEntryKind(nullptr), -1);
    EXPECT_EQ(text(kesinfoLastFault()), "-E- kesinfoEntryKind: info is a null pointer");
    EXPECT_EQ(kesinfoEntryPattern(nullptr), nullptr);
    EXPECT_EQ(text(kesinfoLastFault()), "-E- kesinfoEntryPattern: info is a null pointer");
    kesinfoSetFaultMode(KESINFO_FAULT_EXIT);
}

// ---- The record's fields and an entry's pattern ---------------------------------------------

TEST(RecordFields, AreTheRecordsInOrderWithTypeAndOffset) {
    ASSERT_EQ(kesinfoRecordFieldCount(), 27);
    EXPECT_EQ(kesinfoRecordSize(), sizeof(productInfo_str));
    struct Case {
        int index;
        const char* name;
        int type;
        std::size_t offset;
    } const cases[] = {
        {0, "description", KESINFO_FIELD_TEXT, offsetof(productInfo_str, description)},
        {4, "paramWaveMin", KESINFO_FIELD_INT, offsetof(productInfo_str, paramWaveMin)},
        {14, "prod_ix", KESINFO_FIELD_INT, offsetof(productInfo_str, prod_ix)},
        {16, "fillValue", KESINFO_FIELD_DOUBLE, offsetof(productInfo_str, fillValue)},
        {26, "titleFormat", KESINFO_FIELD_TEXT, offsetof(productInfo_str, titleFormat)},
    };
    for (const Case& c : cases) {
        int type = -1;
        std::size_t offset = 0;
        EXPECT_EQ(text(kesinfoRecordField(c.index, &type, &offset)), c.name);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(offset, c.offset) << c.name;
    }
    // Fields tile the record: each begins where the one before could end.
    std::size_t previous = 0;
    // Strictly growing offsets show that the table follows the record's order and that no two
    // fields share a place. The loop starts at field 1, so offset 0 is left to the first field
    // alone.
    for (int i = 1; i < kesinfoRecordFieldCount(); ++i) {
        std::size_t offset = 0;
        ASSERT_NE(kesinfoRecordField(i, nullptr, &offset), nullptr);
        EXPECT_GT(offset, previous);
        previous = offset;
    }
    // A refused index must leave the caller's variable as it was.
    int untouched = 9;
    EXPECT_EQ(kesinfoRecordField(27, &untouched, nullptr), nullptr);
    EXPECT_EQ(kesinfoRecordField(-1, &untouched, nullptr), nullptr);
    EXPECT_EQ(untouched, 9);
}

TEST(EntryPattern, PutsThePlaceholderOfItsKindBetweenPrefixAndSuffix) {
    // The last case has only null texts: a null designator is not "none", so the entry counts as a
    // parameter, and its pattern is the bare "<>".
    struct Case {
        const char* prefix;
        const char* suffix;
        const char* designator;
        int waveMin, waveMax;
        int kind;
        const char* pattern;
    } const cases[] = {
        {"chl_", "_oc3", "none", -1, -1, KESINFO_ENTRY_FIXED, "chl__oc3"},
        {"Rrs_", "", "wave", 400, 725, KESINFO_ENTRY_WAVELENGTH, "Rrs_<wave 400-725>"},
        {"x_", "_a", "int", -1, -1, KESINFO_ENTRY_PARAMETER, "x_<int>_a"},
        {"Lt_", "", "band", -1, -1, KESINFO_ENTRY_PARAMETER, "Lt_<band>"},
        {nullptr, nullptr, nullptr, -1, -1, KESINFO_ENTRY_PARAMETER, "<>"},
    };
    for (const Case& c : cases) {
        // Zeroing the whole record first leaves the fields not set below at null or 0.
        productInfo_str r{};
        // The record's text fields point to non-const char, so the literals need a cast. They must
        // only be read, as writing to a literal is undefined.
        r.prefix = const_cast<char*>(c.prefix);
        r.suffix = const_cast<char*>(c.suffix);
        r.paramDesignator = const_cast<char*>(c.designator);
        r.paramWaveMin = c.waveMin;
        r.paramWaveMax = c.waveMax;
        EXPECT_EQ(kesinfoEntryKind(&r), c.kind) << c.pattern;
        EXPECT_EQ(text(kesinfoEntryPattern(&r)), c.pattern);
    }
}

} // namespace
