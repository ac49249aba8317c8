// The catalogue subject: the listing of the catalogue's entries (whole, by
// category, by search, by the names a sensor supports) and the entry a full
// product name denotes, explained, from the walk and the lookup.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "kesinfo.h"
#include "subjects.h"
#include "suggest.h"

namespace kesinfo_tool {

namespace {

struct RecordDeleter {
    void operator()(productInfo_str* record) const { freeProductInfo(record); }
};
using Record = std::unique_ptr<productInfo_str, RecordDeleter>;

Record newRecord() {
    return Record(allocateProductInfo());
}

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// The name that stands for a sensor's default chlorophyll product.
const char* const kDefaultChlorophyll = "chl_ocx";

// One entry of the walk: what a listing shows and what names it answers to.
struct Entry {
    std::string prefix, suffix, designator;
    int waveMin = -1, waveMax = -1;
    std::string productName, algorithmName, units, category, standardName, description, titleFormat;
    Json fields; // the record's fields that a listing shows, nulls as null

    // The JSON fields are built only when `withFields` (a listing in JSON).
    explicit Entry(const productInfo_str& r, bool withFields = true)
        : prefix(text(r.prefix)), suffix(text(r.suffix)), designator(text(r.paramDesignator)),
          waveMin(r.paramWaveMin), waveMax(r.paramWaveMax), productName(text(r.productName)),
          algorithmName(text(r.algorithmName)), units(text(r.units)), category(text(r.category)),
          standardName(text(r.standardName)), description(text(r.description)),
          titleFormat(text(r.titleFormat)) {
        if (withFields)
            fields = {{"productName", orNull(r.productName)},
                      {"algorithmName", orNull(r.algorithmName)},
                      {"prefix", orNull(r.prefix)},
                      {"suffix", orNull(r.suffix)},
                      {"paramDesignator", orNull(r.paramDesignator)},
                      {"paramWaveMin", r.paramWaveMin},
                      {"paramWaveMax", r.paramWaveMax},
                      {"units", orNull(r.units)},
                      {"category", orNull(r.category)},
                      {"standardName", orNull(r.standardName)},
                      {"titleFormat", orNull(r.titleFormat)}};
    }

    bool hasWavelength() const { return designator == "wave"; }
    bool hasParameter() const { return designator != "none"; }
    bool inWindow(int v) const { return v >= waveMin && v <= waveMax; }

    // The names it answers to: the prefix and suffix around a placeholder
    // for the parameter, such as chl_oc3 or Rrs_<wave 400-725>.
    std::string pattern() const {
        std::string middle;
        if (hasWavelength())
            middle = "<wave " + std::to_string(waveMin) + "-" + std::to_string(waveMax) + ">";
        else if (hasParameter())
            middle = "<" + designator + ">";
        return prefix + middle + suffix;
    }

    // The entry a lookup's record came from: a record copies every header
    // of its entry, and of two entries alike in all of them only the first
    // is ever found. The default chlorophyll name replaces the suffix.
    bool answered(const productInfo_str& r, bool suffixReplaced) const {
        return productName == text(r.productName) && algorithmName == text(r.algorithmName) &&
               prefix == text(r.prefix) && (suffixReplaced || suffix == text(r.suffix)) &&
               designator == text(r.paramDesignator) && waveMin == r.paramWaveMin &&
               waveMax == r.paramWaveMax;
    }
};

// The entries in the walk's order; false after a fault in the data.
bool readCatalogue(Context& c, std::vector<Entry>* entries) {
    Record record = newRecord();
    c.beforeLibrary();
    getFirstProductInfo(record.get());
    if (c.libraryFault())
        return false;
    do {
        entries->emplace_back(*record);
    } while (getNextProductInfo(record.get()));
    return !c.libraryFault();
}

// How a name compares with an entry without a sensor's bands, by the
// lookup's own rule. A wavelength outside the entry's window fits it no more
// than None does; it only tells a near miss apart.
enum class Fit { None, Exact, Parameter, Wavelength, OutsideWindow };

Fit fit(const std::string& name, const Entry& e, int* value) {
    if (name.compare(0, e.prefix.size(), e.prefix) != 0)
        return Fit::None;
    if (!e.hasParameter())
        return name == e.prefix + e.suffix ? Fit::Exact : Fit::None;
    if (name.size() < e.prefix.size() + e.suffix.size() + 1 ||
        name.compare(name.size() - e.suffix.size(), e.suffix.size(), e.suffix) != 0)
        return Fit::None;
    std::string middle =
        name.substr(e.prefix.size(), name.size() - e.prefix.size() - e.suffix.size());
    if (!isValidInt(middle.c_str()))
        return Fit::None;
    *value = std::atoi(middle.c_str());
    if (!e.hasWavelength())
        return Fit::Parameter;
    return e.inWindow(*value) ? Fit::Wavelength : Fit::OutsideWindow;
}

// The sensor's rounded band wavelengths, in band order (infrared bands
// included), as the lookup compares them; false after a fault.
bool sensorBands(Context& c, int id, std::vector<int>* rounded, std::vector<float>* wavelengths) {
    int* iwave = nullptr;
    float* fwave = nullptr;
    int before = rdsensorinfo(id, 0, "iwave", &iwave);
    if (c.libraryFault())
        return false;
    int infrared = rdsensorinfo(id, 0, "NbandsIR", nullptr);
    int count = rdsensorinfo(id, 0, "fwave", &fwave);
    if (c.libraryFault())
        return false;
    if (before < 0 || infrared < 0 || count < 0 || iwave == nullptr || fwave == nullptr) {
        // Not reached while the library keeps every failure as a fault.
        c.err << "kesinfo: no band wavelengths for " << sensorId2SensorName(id) << '\n';
        return false;
    }
    rounded->assign(iwave, iwave + before + infrared);
    wavelengths->assign(fwave, fwave + before + infrared);
    return true;
}

Json entryJson(const Entry& e, const std::string& name) {
    Json json = {{"name", name}, {"entry", e.pattern()}};
    json.update(e.fields);
    return json;
}

bool containsFolded(const std::string& haystack, const std::string& needle) {
    return strcasestr(haystack.c_str(), needle.c_str()) != nullptr;
}

struct ListOptions {
    std::string category;
    std::string search;
    std::string sensor;
    bool categories = false;
};

// What the filters keep: the category ignores case, as people type it; the
// search looks for the text in the name, the description, the standard name
// and the units, ignoring case.
bool kept(const Entry& e, const std::string& name, const ListOptions& o) {
    if (!o.category.empty() && strcasecmp(e.category.c_str(), o.category.c_str()) != 0)
        return false;
    if (o.search.empty())
        return true;
    return containsFolded(name, o.search) || containsFolded(e.pattern(), o.search) ||
           containsFolded(e.description, o.search) || containsFolded(e.titleFormat, o.search) ||
           containsFolded(e.standardName, o.search) || containsFolded(e.units, o.search);
}

struct Row {
    std::string name; // a name the entry answers to, or its pattern
    std::size_t entry;
};

// The concrete names the sensor supports, each with the entry that the lookup
// really resolves it to: a "wave" entry's name for every band inside its
// window, unless an earlier entry answers it; "band" and "int" entries as
// their patterns; and the default chlorophyll name.
bool sensorRows(Context& c, int id, const std::vector<Entry>& entries, std::vector<Row>* rows) {
    std::vector<int> rounded;
    std::vector<float> wavelengths;
    if (!sensorBands(c, id, &rounded, &wavelengths))
        return false;
    Record record = newRecord();
    // The entry the lookup answers with, or entries.size() for none.
    auto resolve = [&](const std::string& name, std::size_t* index) {
        if (!findProductInfo(name.c_str(), id, record.get()))
            return !c.libraryFault();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].answered(*record, false)) {
                *index = i;
                break;
            }
        return !c.libraryFault();
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        std::vector<std::string> names;
        if (!e.hasParameter()) {
            names.push_back(e.prefix + e.suffix);
        } else if (!e.hasWavelength()) {
            rows->push_back({e.pattern(), i});
            continue;
        } else {
            for (std::size_t b = 0; b < rounded.size(); ++b) {
                std::string name = e.prefix + std::to_string(rounded[b]) + e.suffix;
                if (e.inWindow(rounded[b]) &&
                    std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        }
        for (const std::string& name : names) {
            std::size_t index = entries.size();
            if (!resolve(name, &index))
                return false;
            if (index == i)
                rows->push_back({name, i});
        }
    }
    // The catalogue loaded and every entry read, the only fault left to the
    // default chlorophyll name is a sensor without one: then it is no name
    // the sensor supports.
    std::size_t index = entries.size();
    if (findProductInfo(kDefaultChlorophyll, id, record.get())) {
        for (std::size_t i = 0; i < entries.size() && index == entries.size(); ++i)
            if (entries[i].answered(*record, true))
                index = i;
    }
    kesinfoClearFault();
    if (index < entries.size())
        rows->push_back({kDefaultChlorophyll, index});
    return true;
}

int listCategories(Context& c, const std::vector<Entry>& entries) {
    std::vector<std::pair<std::string, int>> counts; // in the order first met
    for (const Entry& e : entries) {
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto& count) { return count.first == e.category; });
        if (found == counts.end())
            counts.emplace_back(e.category, 1);
        else
            ++found->second;
    }
    if (c.json) {
        Json rows = Json::array();
        for (const auto& [category, count] : counts)
            rows.push_back(Json{{"category", category}, {"entries", count}});
        c.print(rows);
    } else {
        Table table({"category", "entries"}, "lr");
        for (const auto& [category, count] : counts)
            table.add({orDash(category.c_str()), std::to_string(count)});
        table.print(c.out);
    }
    return kAnswered;
}

std::string nothingListed(const ListOptions& o) {
    std::string what = "no products";
    if (!o.sensor.empty())
        what += " for " + o.sensor;
    if (!o.category.empty())
        what += " in category \"" + o.category + "\"";
    if (!o.search.empty())
        what += " matching \"" + o.search + "\"";
    return what;
}

// The answer when nothing is listed: what was asked, with the nearest of the
// catalogue's categories when the one asked for is none of them.
int nothingToList(Context& c, const ListOptions& o, const std::vector<std::string>& categories) {
    bool unknownCategory =
        !o.category.empty() &&
        std::none_of(categories.begin(), categories.end(), [&](const std::string& known) {
            return strcasecmp(known.c_str(), o.category.c_str()) == 0;
        });
    return c.noAnswer(
        nothingListed(o) +
        (unknownCategory ? didYouMean(nearestWords(o.category, categories), true) : ""));
}

void addCategory(std::vector<std::string>* categories, const std::string& category) {
    if (std::find(categories->begin(), categories->end(), category) == categories->end())
        categories->push_back(category);
}

// The columns of the catalogue's listing, and the widths of all but the last:
// those of the bundled catalogue's widest texts, so that its rows line up
// although each goes out as soon as the walk has read it.
const std::vector<std::string> kListingHeader = {"name", "algorithm", "units", "category",
                                                 "description"};
const std::vector<std::size_t> kListingWidths = {23, 9, 20, 18};

std::vector<std::string> listingRow(const Entry& e, const std::string& name) {
    return {name, orDash(e.algorithmName.c_str()), orDash(e.units.c_str()),
            orDash(e.category.c_str()), orDash(e.titleFormat.c_str())};
}

// The catalogue's entries that the filters keep, each printed as the walk
// hands it over: nothing of the catalogue is kept but the names of its
// categories. A fault in a later entry ends the listing there with status 1;
// in JSON the array is then left open, so that no reader takes what came
// before the fault for a whole answer.
int streamProducts(Context& c, const ListOptions& o) {
    Record record = newRecord();
    c.beforeLibrary();
    getFirstProductInfo(record.get());
    if (c.libraryFault())
        return kFault;
    // The walk's steps print nothing (no sensor is queried and faults are
    // kept, not printed), so the answer may go out between them.
    std::ostream& out = c.json ? c.jsonOut() : c.out;
    JsonArrayWriter json(out);
    RowWriter text(out, kListingHeader, kListingWidths);
    std::vector<std::string> categories;
    bool listed = false;
    do {
        Entry e(*record, c.json);
        addCategory(&categories, e.category);
        std::string name = e.pattern();
        if (!kept(e, name, o))
            continue;
        listed = true;
        if (c.json)
            json.add(entryJson(e, name));
        else
            text.add(listingRow(e, name));
    } while (getNextProductInfo(record.get()));
    if (c.libraryFault())
        return kFault;
    if (!listed)
        return nothingToList(c, o, categories);
    if (c.json)
        json.finish();
    return kAnswered;
}

int listProducts(Context& c, const ListOptions& o) {
    if (o.sensor.empty() && !o.categories)
        return streamProducts(c, o);
    int id = -1;
    if (!o.sensor.empty()) {
        id = sensorName2SensorId(o.sensor.c_str());
        if (id < 0)
            return c.noAnswer(unknownSensor(o.sensor));
    }
    // The names a sensor supports are known only once every entry has been
    // read (an earlier entry may answer a later one's names), and the
    // categories' counts once the walk is done: these listings go out after
    // the walk, and a fault in a later entry leaves nothing of them.
    std::vector<Entry> entries;
    if (!readCatalogue(c, &entries))
        return kFault;
    if (o.categories)
        return listCategories(c, entries);

    std::vector<Row> rows;
    if (!sensorRows(c, id, entries, &rows))
        return kFault;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row& r) { return !kept(entries[r.entry], r.name, o); }),
               rows.end());
    if (rows.empty()) {
        std::vector<std::string> categories;
        for (const Entry& e : entries)
            addCategory(&categories, e.category);
        return nothingToList(c, o, categories);
    }

    if (c.json) {
        JsonArrayWriter writer(c.jsonOut());
        for (const Row& r : rows)
            writer.add(entryJson(entries[r.entry], r.name));
        writer.finish();
        return kAnswered;
    }
    std::vector<std::string> header = kListingHeader;
    header.insert(header.begin() + 1, "entry");
    Table table(header, "");
    for (const Row& r : rows) {
        std::vector<std::string> row = listingRow(entries[r.entry], r.name);
        row.insert(row.begin() + 1, entries[r.entry].pattern());
        table.add(std::move(row));
    }
    table.print(c.out);
    return kAnswered;
}

// Every field of the record under its own name, nulls as null.
Json recordJson(const productInfo_str& r) {
    Json json = {{"fullProductName", getProductNameFull(&r)}};
#define KESINFO_STRING_FIELD(name, cleared) json[#name] = orNull(r.name);
#define KESINFO_INT_FIELD(name, cleared) json[#name] = r.name;
#define KESINFO_DOUBLE_FIELD(name, cleared) json[#name] = doubleJson(r.name);
#include "../rules/productFields.def"
    return json;
}

// Which band of the sensor a wavelength name matched: the first band whose
// rounded wavelength is the name's, as the lookup scans them.
struct BandMatch {
    int band = 0; // from 1; 0 for none
    float wavelength = 0;
    int rounded = 0;
};

BandMatch matchedBand(Context& c, int id, int value) {
    std::vector<int> rounded;
    std::vector<float> wavelengths;
    BandMatch match;
    if (!sensorBands(c, id, &rounded, &wavelengths))
        return match;
    for (std::size_t b = 0; b < rounded.size(); ++b)
        if (rounded[b] == value)
            return {static_cast<int>(b) + 1, wavelengths[b], rounded[b]};
    return match;
}

// The entry that answered, as its record tells it.
Json answeredJson(const productInfo_str& r) {
    return Json{{"productName", orNull(r.productName)},
                {"algorithmName", orNull(r.algorithmName)},
                {"paramDesignator", orNull(r.paramDesignator)},
                {"paramWaveMin", r.paramWaveMin},
                {"paramWaveMax", r.paramWaveMax}};
}

std::string answeredText(const productInfo_str& r) {
    std::string window = text(r.paramDesignator) == "wave"
                             ? ", window " + std::to_string(r.paramWaveMin) + "-" +
                                   std::to_string(r.paramWaveMax) + " nm"
                             : "";
    return "entry: product " + orDash(r.productName) + ", algorithm " + orDash(r.algorithmName) +
           ", designator " + orDash(r.paramDesignator) + window;
}

// The runs of digits in a name, as it spells them: the parameter values it
// may have meant (rrs_443 for Rrs_443).
std::vector<std::string> numbersIn(const std::string& name) {
    std::vector<std::string> numbers;
    auto digit = [&](std::size_t i) {
        return i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]));
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!digit(i))
            continue;
        std::size_t end = i;
        while (digit(end))
            ++end;
        if (end - i <= 9) // what atoi reads without overflow
            numbers.push_back(name.substr(i, end - i));
        i = end;
    }
    return numbers;
}

// The sensor's rounded band wavelengths, for suggestions alone: the answer
// never needed them, so a sensor whose characteristics cannot be read has
// none here, and no fault.
std::vector<int> bandsForSuggestions(int id) {
    std::vector<int> rounded;
    if (id < 0)
        return rounded;
    int verbose = want_verbose;
    want_verbose = 0;
    int* iwave = nullptr;
    int before = rdsensorinfo(id, 0, "iwave", &iwave);
    bool fault = kesinfoLastFault() != nullptr;
    int infrared = rdsensorinfo(id, 0, "NbandsIR", nullptr);
    fault = fault || kesinfoLastFault() != nullptr;
    want_verbose = verbose;
    kesinfoClearFault();
    if (!fault && before >= 0 && infrared >= 0 && iwave != nullptr)
        rounded.assign(iwave, iwave + before + infrared);
    return rounded;
}

// The names that a misspelt one is measured against: every entry without a
// parameter; a wavelength entry at each of the sensor's bands in its window
// (without the sensor's bands, at the numbers the name holds, if inside);
// a band or integer entry at the numbers the name holds.
std::vector<std::string> candidateNames(const std::string& name, int id,
                                        const std::vector<Entry>& entries) {
    std::vector<int> bands = bandsForSuggestions(id);
    std::vector<std::string> numbers = numbersIn(name);
    std::vector<std::string> names;
    auto add = [&](std::string candidate) {
        if (std::find(names.begin(), names.end(), candidate) == names.end())
            names.push_back(std::move(candidate));
    };
    for (const Entry& e : entries) {
        if (!e.hasParameter()) {
            add(e.prefix + e.suffix);
        } else if (e.hasWavelength() && !bands.empty()) {
            for (int w : bands)
                if (e.inWindow(w))
                    add(e.prefix + std::to_string(w) + e.suffix);
        } else {
            for (const std::string& number : numbers)
                if (!e.hasWavelength() || e.inWindow(std::atoi(number.c_str())))
                    add(e.prefix + number + e.suffix);
        }
    }
    return names;
}

// Why no entry answers: for a wavelength that an entry's window holds but no
// band of the sensor has, the nearest bands; for one outside the window of
// the entry that the rest of the name fits, that window; else names of a
// similar spelling.
std::string nearMiss(Context& c, const std::string& name, int id) {
    std::vector<Entry> entries;
    if (!readCatalogue(c, &entries))
        return {};
    std::vector<int> rounded;
    std::vector<float> wavelengths;
    const Entry* outside = nullptr;
    int outsideValue = 0;
    for (const Entry& e : entries) {
        int value = 0;
        Fit f = fit(name, e, &value);
        if (f == Fit::OutsideWindow && outside == nullptr) {
            outside = &e;
            outsideValue = value;
        }
        if (id >= 0 && f == Fit::Wavelength) {
            if (rounded.empty() && !sensorBands(c, id, &rounded, &wavelengths))
                return {};
            std::vector<int> inside;
            for (int w : rounded)
                if (e.inWindow(w) && std::find(inside.begin(), inside.end(), w) == inside.end())
                    inside.push_back(w);
            std::stable_sort(inside.begin(), inside.end(), [value](int a, int b) {
                return std::abs(a - value) < std::abs(b - value);
            });
            if (inside.size() > 2)
                inside.resize(2);
            std::sort(inside.begin(), inside.end());
            if (inside.empty())
                return "; no band of the sensor lies in " + e.pattern();
            std::string text = "; nearest bands: ";
            for (std::size_t i = 0; i < inside.size(); ++i)
                text += (i > 0 ? ", " : "") + std::to_string(inside[i]);
            return text;
        }
    }
    if (outside != nullptr)
        return "; " + std::to_string(outsideValue) + " nm lies outside the window of " +
               outside->pattern();
    return didYouMean(nearestWords(name, candidateNames(name, id, entries), 3));
}

// Whether the name's entry depends on the sensor, decided from the entries:
// the first entry that could answer it carries a wavelength (or it is the
// default chlorophyll name). Sets *any when some entry could answer it.
bool needsSensor(const std::string& name, const std::vector<Entry>& entries, bool* any) {
    *any = false;
    if (name == kDefaultChlorophyll) {
        *any = true;
        return true;
    }
    for (const Entry& e : entries) {
        int value = 0;
        Fit f = fit(name, e, &value);
        if (f == Fit::None || f == Fit::OutsideWindow)
            continue;
        *any = true;
        return f == Fit::Wavelength;
    }
    return false;
}

int showProduct(Context& c, const std::string& name, const std::string& sensor) {
    int id = -1;
    if (!sensor.empty()) {
        id = sensorName2SensorId(sensor.c_str());
        if (id < 0)
            return c.noAnswer(unknownSensor(sensor));
    } else {
        std::vector<Entry> entries;
        if (!readCatalogue(c, &entries))
            return kFault;
        bool any = false;
        if (needsSensor(name, entries, &any)) {
            c.err << "kesinfo: \"" << name << "\" "
                  << (name == kDefaultChlorophyll
                          ? "stands for a sensor's default chlorophyll product"
                          : "carries a wavelength, which only a sensor's bands resolve")
                  << ": give --sensor SENSOR\nRun 'kesinfo help product' for more information.\n";
            return kUsage;
        }
        if (!any) {
            std::string why = nearMiss(c, name, -1);
            if (c.libraryFault())
                return kFault;
            return c.noAnswer("no product \"" + name + "\"" + why);
        }
    }
    Record record = newRecord();
    c.beforeLibrary();
    // Without a sensor no entry before the answer carries a wavelength that
    // the name fits, so the lookup asks no sensor's bands.
    int found = findProductInfo(name.c_str(), id, record.get());
    if (c.libraryFault())
        return kFault;
    if (!found) {
        std::string why = nearMiss(c, name, id);
        if (c.libraryFault())
            return kFault;
        return c.noAnswer("no product \"" + name + "\"" +
                          (id >= 0 ? std::string(" for ") + sensorId2SensorName(id) : "") + why);
    }
    BandMatch band;
    if (id >= 0 && text(record->paramDesignator) == "wave") {
        band = matchedBand(c, id, record->prod_ix);
        if (c.libraryFault())
            return kFault;
    }
    if (c.json) {
        Json json = recordJson(*record);
        json["sensor"] = id >= 0 ? Json(sensorId2SensorName(id)) : Json(nullptr);
        json["band"] = band.band > 0 ? Json{{"band", band.band},
                                            {"wavelength", floatJson(band.wavelength)},
                                            {"roundedWavelength", band.rounded}}
                                     : Json(nullptr);
        json["entry"] = answeredJson(*record);
        c.print(json);
        return kAnswered;
    }
    // The library's own 28-line print, on C stdio's standard output, then
    // what answered.
    printProductInfo(getProductNameFull(record.get()), record.get());
    std::fflush(stdout);
    c.out << '\n';
    if (band.band > 0)
        c.out << "band: " << band.band << " of " << sensorId2SensorName(id) << ", "
              << floatText(band.wavelength) << " nm in its characteristics file, " << band.rounded
              << " nm rounded\n";
    c.out << answeredText(*record) << '\n';
    return kAnswered;
}

struct ProductOptions {
    std::string name;
    std::string sensor;
};

} // namespace

void addCatalogueCommands(CLI::App& app, Commands& commands) {
    auto l = std::make_shared<ListOptions>();
    CLI::App* products = app.add_subcommand("products", "List the catalogue's entries");
    CLI::Option* category =
        products->add_option("--category", l->category, "Only entries of this category");
    CLI::Option* search = products->add_option(
        "--search", l->search,
        "Only entries whose name, description, standard name or units hold TEXT");
    CLI::Option* sensor = products->add_option(
        "--sensor", l->sensor, "The names the sensor supports, each with the entry it resolves to");
    // The counts are the whole catalogue's: a filter beside them would be
    // silently ignored.
    products->add_flag("--categories", l->categories, "The categories and their entry counts")
        ->excludes(category)
        ->excludes(search)
        ->excludes(sensor);
    commands.add(products, [l](Context& c) { return listProducts(c, *l); });

    auto o = std::make_shared<ProductOptions>();
    CLI::App* product = app.add_subcommand("product", "Show the entry a full product name denotes");
    product->add_option("NAME", o->name, "Full product name, such as chl_ocx or Rrs_443")
        ->required();
    product->add_option("--sensor", o->sensor,
                        "Sensor name, alias or id; needed for names with a wavelength");
    commands.add(product, [o](Context& c) { return showProduct(c, o->name, o->sensor); });
}

} // namespace kesinfo_tool
