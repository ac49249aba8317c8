// The catalogue subject: the listing of the catalogue's entries (whole, by
// category, by search, by the names a sensor supports) and the entry a full
// product name denotes, explained. Which names an entry answers to, which
// entry answers a name and why none does are the library's answers; this
// unit only filters and prints them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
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

// One entry of the walk: what a listing shows, and the pattern of the names
// it answers to (chl_oc3, Rrs_<wave 400-725>), as the library writes it.
struct Entry {
    std::string pattern;
    std::string algorithmName, units, category, standardName, description, titleFormat;
    Json fields; // the record's fields that a listing shows, nulls as null

    // The JSON fields are built only when `withFields` (a listing in JSON).
    explicit Entry(const productInfo_str& r, bool withFields = true)
        : pattern(text(kesinfoEntryPattern(&r))), algorithmName(text(r.algorithmName)),
          units(text(r.units)), category(text(r.category)), standardName(text(r.standardName)),
          description(text(r.description)), titleFormat(text(r.titleFormat)) {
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
};

// The entries in the walk's order; false after a fault in the data. Their
// JSON fields are built only for an answer in JSON, which is most of a
// listing's cost.
bool readCatalogue(Context& c, std::vector<Entry>* entries) {
    Record record = newRecord();
    c.beforeLibrary();
    c.about(KESINFO_FILE_CATALOGUE);
    getFirstProductInfo(record.get());
    if (c.libraryFault())
        return false;
    do {
        entries->emplace_back(*record, c.json);
    } while (getNextProductInfo(record.get()));
    return !c.libraryFault();
}

// The sensor's rounded band wavelengths, in band order (infrared bands
// included), as the lookup compares them; false after a fault.
bool sensorBands(Context& c, int id, std::vector<int>* rounded, std::vector<float>* wavelengths) {
    int* iwave = nullptr;
    float* fwave = nullptr;
    c.about(KESINFO_FILE_CHARACTERISTICS, id);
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
    Json json = {{"name", name}, {"entry", e.pattern}};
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
    return containsFolded(name, o.search) || containsFolded(e.pattern, o.search) ||
           containsFolded(e.description, o.search) || containsFolded(e.titleFormat, o.search) ||
           containsFolded(e.standardName, o.search) || containsFolded(e.units, o.search);
}

struct Row {
    std::string name; // a name the entry answers to, or its pattern
    std::size_t entry;
};

// The names the sensor supports, each with the entry that the lookup
// resolves it to, as the library lists them; false after a fault.
bool sensorRows(Context& c, int id, std::size_t entries, std::vector<Row>* rows) {
    // The catalogue was walked whole before: what faults now is the sensor's
    // characteristics, read for the names with a wavelength.
    c.about(KESINFO_FILE_CHARACTERISTICS, id);
    int count = kesinfoSensorProducts(id);
    if (c.libraryFault() || count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        int entry = -1;
        const char* name = kesinfoSensorProduct(i, &entry, nullptr);
        // Not reached while the catalogue is the one just walked.
        if (name == nullptr || entry < 0 || static_cast<std::size_t>(entry) >= entries) {
            c.err << "kesinfo: the catalogue changed during the listing\n";
            return false;
        }
        rows->push_back({name, static_cast<std::size_t>(entry)});
    }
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
// catalogue's categories when the one asked for is none of them. In JSON the
// listing is then an empty array, so that a script reads a whole document.
int nothingToList(Context& c, const ListOptions& o, const std::vector<std::string>& categories) {
    if (c.json)
        c.print(Json::array());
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
// categories. A fault in a later entry ends the listing there with status 1:
// the text rows before it stand, for a person who reads on; JSON, CSV and TSV
// are written to a buffer and go out only when the walk is done, so that a
// script gets one whole document or table, or nothing.
int streamProducts(Context& c, const ListOptions& o) {
    Record record = newRecord();
    c.beforeLibrary();
    c.about(KESINFO_FILE_CATALOGUE);
    getFirstProductInfo(record.get());
    if (c.libraryFault())
        return kFault;
    // The walk's steps print nothing (no sensor is queried and faults are
    // kept, not printed), so the text may go out between them.
    std::ostringstream buffer;
    JsonArrayWriter json(buffer);
    bool delimited = tableFormat() != TableFormat::text;
    RowWriter text(delimited ? buffer : c.out, kListingHeader, kListingWidths);
    std::vector<std::string> categories;
    bool listed = false;
    do {
        Entry e(*record, c.json);
        addCategory(&categories, e.category);
        const std::string& name = e.pattern;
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
    if (c.json) {
        json.finish();
        c.jsonOut() << buffer.str();
    } else if (delimited) {
        c.out << buffer.str();
    }
    return kAnswered;
}

int listProducts(Context& c, const ListOptions& o) {
    if (o.sensor.empty() && !o.categories)
        return streamProducts(c, o);
    int id = -1;
    if (!o.sensor.empty()) {
        std::string why;
        id = sensorOfName(o.sensor, &why);
        if (id < 0)
            return c.noAnswer(why);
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
    if (!sensorRows(c, id, entries.size(), &rows))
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
        row.insert(row.begin() + 1, entries[r.entry].pattern);
        table.add(std::move(row));
    }
    table.print(c.out);
    return kAnswered;
}

// Every field of the record under its own name, nulls as null.
Json recordJson(const productInfo_str& r) {
    Json json = {{"fullProductName", getProductNameFull(&r)}};
    const char* record = reinterpret_cast<const char*>(&r);
    for (int i = 0; i < kesinfoRecordFieldCount(); ++i) {
        int type = -1;
        std::size_t offset = 0;
        const char* name = kesinfoRecordField(i, &type, &offset);
        if (type == KESINFO_FIELD_TEXT)
            json[name] = orNull(*reinterpret_cast<char* const*>(record + offset));
        else if (type == KESINFO_FIELD_INT)
            json[name] = *reinterpret_cast<const int*>(record + offset);
        else
            json[name] = doubleJson(*reinterpret_cast<const double*>(record + offset));
    }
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
    std::string window = kesinfoEntryKind(&r) == KESINFO_ENTRY_WAVELENGTH
                             ? ", window " + std::to_string(r.paramWaveMin) + "-" +
                                   std::to_string(r.paramWaveMax) + " nm"
                             : "";
    return "entry: product " + orDash(r.productName) + ", algorithm " + orDash(r.algorithmName) +
           ", designator " + orDash(r.paramDesignator) + window;
}

// Why no entry answers, as the library explains it: the nearest bands for a
// wavelength that no band of the sensor has, the window that a wavelength
// lies outside, else names of a similar spelling. False after a fault.
bool nearMiss(Context& c, const std::string& name, int id, std::string* why) {
    int count = 0;
    c.about(KESINFO_FILE_CATALOGUE, id);
    int kind = kesinfoNearMiss(name.c_str(), id, &count);
    if (kind < 0) {
        c.libraryFault();
        return false;
    }
    // The sensor's bands only add suggestions here: a sensor whose
    // characteristics cannot be read goes without them, and no fault.
    kesinfoClearFault();
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        items.push_back(text(kesinfoNearMissItem(i)));
    why->clear();
    if (kind == KESINFO_MISS_NEAREST_BANDS && !items.empty()) {
        *why = "; nearest bands: ";
        for (std::size_t i = 0; i < items.size(); ++i)
            *why += (i > 0 ? ", " : "") + items[i];
    } else if (kind == KESINFO_MISS_NO_BAND && items.size() == 1) {
        *why = "; no band of the sensor lies in " + items[0];
    } else if (kind == KESINFO_MISS_OUTSIDE_WINDOW && items.size() == 2) {
        *why = "; " + items[0] + " nm lies outside the window of " + items[1];
    } else if (kind == KESINFO_MISS_SIMILAR_NAMES) {
        *why = didYouMean(items);
    }
    return true;
}

int showProduct(Context& c, const std::string& name, const std::string& sensor) {
    int id = -1;
    if (!sensor.empty()) {
        std::string why;
        id = sensorOfName(sensor, &why);
        if (id < 0)
            return c.noAnswer(why);
    } else {
        c.beforeLibrary();
        c.about(KESINFO_FILE_CATALOGUE);
        int kind = kesinfoNameKind(name.c_str());
        if (c.libraryFault() || kind < 0)
            return kFault;
        if (kind == KESINFO_NAME_WAVELENGTH || kind == KESINFO_NAME_DEFAULT_CHLOROPHYLL) {
            c.err << "kesinfo: \"" << name << "\" "
                  << (kind == KESINFO_NAME_DEFAULT_CHLOROPHYLL
                          ? "stands for a sensor's default chlorophyll product"
                          : "carries a wavelength, which only a sensor's bands resolve")
                  << ": give --sensor SENSOR\nRun 'kesinfo help product' for more information.\n";
            return kUsage;
        }
        if (kind == KESINFO_NAME_NO_ENTRY) {
            std::string why;
            if (!nearMiss(c, name, -1, &why))
                return kFault;
            return c.noAnswer("no product \"" + name + "\"" + why);
        }
    }
    Record record = newRecord();
    c.beforeLibrary();
    c.about(KESINFO_FILE_CATALOGUE, id);
    // Without a sensor no entry before the answer carries a wavelength that
    // the name fits, so the lookup asks no sensor's bands.
    int found = findProductInfo(name.c_str(), id, record.get());
    if (c.libraryFault())
        return kFault;
    if (!found) {
        std::string why;
        if (!nearMiss(c, name, id, &why))
            return kFault;
        return c.noAnswer("no product \"" + name + "\"" +
                          (id >= 0 ? std::string(" for ") + sensorId2SensorName(id) : "") + why);
    }
    BandMatch band;
    if (id >= 0 && kesinfoEntryKind(record.get()) == KESINFO_ENTRY_WAVELENGTH) {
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
    if (tableFormat() != TableFormat::text) {
        // The record's fields as rows, as the JSON names them.
        Table table({"field", "value"}, "");
        const Json fields = recordJson(*record);
        for (auto field = fields.begin(); field != fields.end(); ++field)
            table.add({field.key(), field->is_string() ? field->get<std::string>()
                                    : field->is_null() ? std::string()
                                                       : field->dump()});
        table.print(c.out);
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
