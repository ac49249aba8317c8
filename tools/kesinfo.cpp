// kesinfo: the library's answers for people (text) and for scripts (JSON).
// Each subcommand asks the library one question through its public interface.
// Answers go to standard output, diagnostics to standard error. The library
// itself prints the product record and its fault messages on standard output
// with C stdio, so the tool flushes its own streams before every library call.
//
// Exit status: 0 answered, 1 a fault in the data (the library's message and
// status), 2 usage error, 3 no answer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "kesinfo.h"
#include "kesinfo_utilities.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr int kAnswered = 0;
constexpr int kFault = 1;
constexpr int kUsage = 2;
constexpr int kNoAnswer = 3;

// The characteristics query's flag for the evaluation tree.
constexpr int kEvalFlag = 0x20;

// The per-band constants that the characteristics query hands out, by query
// name, in the order of the characteristics file's keys. "Bindx" is left out:
// it is the band index, which the band column already shows.
const char* const kBandConstants[] = {
    "Fobar",   "Tau_r",   "k_oz",    "t_co2",   "k_no2",   "a_h2o",   "b_h2o",   "c_h2o",
    "d_h2o",   "e_h2o",   "f_h2o",   "g_h2o",   "awhite",  "aw",      "bbw",     "wed",
    "waph",    "ooblw01", "ooblw02", "ooblw03", "oobwv01", "oobwv02", "oobwv03", "oobwv04",
    "oobwv05", "oobwv06", "oobwv07", "oobwv08", "oobwv09", "oobwv10", "oobwv11", "oobwv12",
};

// ---- Output helpers --------------------------------------------------------

std::string orDash(const char* text) {
    return text != nullptr && *text != '\0' ? text : "-";
}

Json orNull(const char* text) {
    return text != nullptr ? Json(text) : Json(nullptr);
}

// The shortest decimal that reads back as the same float, so that 412.3f is
// shown as 412.3 and not as the digits of its double widening.
std::string floatText(float value) {
    char buffer[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

Json floatJson(float value) {
    if (!std::isfinite(value))
        return nullptr;
    return std::strtod(floatText(value).c_str(), nullptr);
}

Json doubleJson(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// A text table: columns as wide as their widest cell, two blanks apart; the
// columns whose alignment letter is 'r' are right-aligned (numbers).
class Table {
  public:
    Table(std::vector<std::string> header, std::string alignment)
        : alignment_(std::move(alignment)) {
        rows_.push_back(std::move(header));
    }
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

    void print(std::ostream& out) const {
        std::vector<std::size_t> width(rows_.front().size(), 0);
        for (const auto& row : rows_)
            for (std::size_t c = 0; c < row.size(); ++c)
                width[c] = std::max(width[c], row[c].size());
        for (const auto& row : rows_) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c) {
                std::string pad(width[c] - row[c].size(), ' ');
                bool last = c + 1 == row.size();
                if (c > 0)
                    line += "  ";
                if (c < alignment_.size() && alignment_[c] == 'r')
                    line += pad + row[c];
                else
                    line += last ? row[c] : row[c] + pad;
            }
            out << line << '\n';
        }
    }

  private:
    std::string alignment_;
    std::vector<std::vector<std::string>> rows_;
};

// ---- The data root ---------------------------------------------------------

fs::path executableDirectory() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : exe.parent_path();
}

// The sample data root that ships with the tool: installed, it lies at a fixed
// place relative to the executable (<prefix>/share/kesinfo/data); run from its
// build directory, the tool uses the source tree's data/. Empty when neither.
std::string bundledDataRoot() {
    fs::path exeDir = executableDirectory();
    if (exeDir.empty())
        return {};
    std::error_code error;
    fs::path installed = fs::weakly_canonical(exeDir / KESINFO_INSTALLED_DATA_RELATIVE, error);
    if (!error && fs::is_directory(installed, error))
        return installed.string();
    if (fs::equivalent(exeDir, KESINFO_BUILD_DIR, error) &&
        fs::is_directory(KESINFO_SOURCE_DATA_DIR, error))
        return KESINFO_SOURCE_DATA_DIR;
    return {};
}

// The data root, in order of precedence: --data-root, KESDATAROOT, the bundled
// sample data. An empty KESDATAROOT counts as unset: it would make the library
// read /common/... at the file system's root. Without any root the library's
// own message reports the missing KESDATAROOT.
void selectDataRoot(const std::string& option, std::ostream& err) {
    if (!option.empty()) {
        setenv("KESDATAROOT", option.c_str(), 1);
        return;
    }
    const char* environment = std::getenv("KESDATAROOT");
    if (environment != nullptr && *environment != '\0')
        return;
    std::string bundled = bundledDataRoot();
    if (bundled.empty()) {
        unsetenv("KESDATAROOT");
        err << "kesinfo: no data root: pass --data-root DIR or set KESDATAROOT\n";
        return;
    }
    err << "kesinfo: using the bundled sample data root " << bundled << '\n';
    setenv("KESDATAROOT", bundled.c_str(), 1);
}

// What every answer needs: the two streams, the output form, and the data
// root, chosen only when a question reaches the data files (the registry
// needs none).
struct Context {
    std::ostream& out;
    std::ostream& err;
    bool json = false;
    std::string dataRoot; // --data-root, empty when not given
    bool rootSelected = false;

    // Call before every library call that reads the data root. The library
    // may print there (the record, progress, fault messages) with C stdio, so
    // everything the tool wrote so far must be out before it does.
    void beforeLibrary() {
        if (!rootSelected) {
            selectDataRoot(dataRoot, err);
            rootSelected = true;
        }
        out.flush();
        err.flush();
        std::fflush(stdout);
        std::fflush(stderr);
    }

    int noAnswer(const std::string& what) {
        err << "kesinfo: " << what << '\n';
        return kNoAnswer;
    }

    void print(const Json& json) { out << json.dump(2) << '\n'; }
};

// ---- Sensors ---------------------------------------------------------------

struct SensorChoice {
    std::string name; // a sensor name, alias or id
    std::string instrument;
    std::string platform;

    bool byInstrument() const { return !instrument.empty(); }
    int id() const {
        return byInstrument() ? instrumentPlatform2SensorId(instrument.c_str(), platform.c_str())
                              : sensorName2SensorId(name.c_str());
    }
    std::string what() const {
        return byInstrument() ? "no sensor for instrument \"" + instrument + "\" on platform \"" +
                                    platform + "\""
                              : "no sensor named \"" + name + "\"";
    }
};

std::vector<std::string> identityRow(int id) {
    return {
        std::to_string(id),          sensorId2SensorName(id),
        sensorId2InstrumentName(id), sensorId2PlatformName(id),
        sensorId2SensorDir(id),      orDash(subsensorId2SubsensorDir(sensorId2SubsensorId(id)))};
}

Table identityTable() {
    return Table({"id", "name", "instrument", "platform", "directory", "subdirectory"}, "r");
}

Json identityJson(int id) {
    return Json{{"id", id},
                {"name", sensorId2SensorName(id)},
                {"instrument", sensorId2InstrumentName(id)},
                {"platform", sensorId2PlatformName(id)},
                {"sensor_dir", sensorId2SensorDir(id)},
                {"subsensor_dir", orNull(subsensorId2SubsensorDir(sensorId2SubsensorId(id)))}};
}

int listSensors(Context& c) {
    // The registry ends where its conversions start answering null.
    if (c.json) {
        Json rows = Json::array();
        for (int id = 0; sensorId2SensorName(id) != nullptr; ++id)
            rows.push_back(identityJson(id));
        c.print(rows);
    } else {
        Table table = identityTable();
        for (int id = 0; sensorId2SensorName(id) != nullptr; ++id)
            table.add(identityRow(id));
        table.print(c.out);
    }
    return kAnswered;
}

// What the characteristics query answers for one sensor.
struct Bands {
    int beforeInfrared = 0; // bands before the first infrared band
    int infrared = 0;
    int visible = 0;
    const float* wavelength = nullptr;
    const int* roundedWavelength = nullptr;
    std::vector<const float*> constants; // parallel to kBandConstants, with --all

    int total() const { return beforeInfrared + infrared; }
};

template <typename T> bool query(int id, int flags, const char* name, T** array, int* count) {
    *count = rdsensorinfo(id, flags, name, array);
    return *count >= 0 && *array != nullptr;
}

// False when the library reported a fault (its message is already out).
bool readBands(int id, int flags, bool all, Bands* bands) {
    int* rounded = nullptr;
    float* wavelength = nullptr;
    int count = 0;
    if (!query(id, flags, "iwave", &rounded, &bands->beforeInfrared))
        return false;
    bands->infrared = rdsensorinfo(id, flags, "NbandsIR", nullptr);
    bands->visible = rdsensorinfo(id, flags, "NbandsVIS", nullptr);
    if (bands->infrared < 0 || bands->visible < 0 ||
        !query(id, flags, "fwave", &wavelength, &count))
        return false;
    bands->roundedWavelength = rounded;
    bands->wavelength = wavelength;
    if (all) {
        for (const char* name : kBandConstants) {
            float* values = nullptr;
            if (!query(id, flags, name, &values, &count))
                return false;
            bands->constants.push_back(values);
        }
    }
    return true;
}

void printSensorText(int id, const Bands& bands, bool all, std::ostream& out) {
    Table identity = identityTable();
    identity.add(identityRow(id));
    identity.print(out);
    out << "\nbands: " << bands.total() << " total, " << bands.beforeInfrared
        << " before infrared, " << bands.infrared << " infrared, " << bands.visible
        << " visible\n\n";

    std::vector<std::string> header = {"band", "wavelength"};
    if (all) {
        header.push_back("iwave");
        header.insert(header.end(), std::begin(kBandConstants), std::end(kBandConstants));
    }
    Table table(header, std::string(header.size(), 'r'));
    for (int i = 0; i < bands.total(); ++i) {
        std::vector<std::string> row = {std::to_string(i + 1), floatText(bands.wavelength[i])};
        if (all) {
            row.push_back(std::to_string(bands.roundedWavelength[i]));
            for (const float* values : bands.constants)
                row.push_back(floatText(values[i]));
        }
        table.add(std::move(row));
    }
    table.print(out);
}

Json sensorJson(int id, const Bands& bands, bool all) {
    Json json = identityJson(id);
    json["band_counts"] = Json{{"total", bands.total()},
                               {"before_infrared", bands.beforeInfrared},
                               {"infrared", bands.infrared},
                               {"visible", bands.visible}};
    Json rows = Json::array();
    for (int i = 0; i < bands.total(); ++i) {
        Json row = {{"band", i + 1}, {"wavelength", floatJson(bands.wavelength[i])}};
        if (all) {
            row["iwave"] = bands.roundedWavelength[i];
            for (std::size_t c = 0; c < bands.constants.size(); ++c)
                row[kBandConstants[c]] = floatJson(bands.constants[c][i]);
        }
        rows.push_back(std::move(row));
    }
    json["bands"] = std::move(rows);
    return json;
}

int showSensor(Context& c, const SensorChoice& choice, bool eval, bool all) {
    int id = choice.id();
    if (id < 0)
        return c.noAnswer(choice.what());
    Bands bands;
    c.beforeLibrary();
    if (!readBands(id, eval ? kEvalFlag : 0, all, &bands))
        return kFault;
    if (c.json)
        c.print(sensorJson(id, bands, all));
    else
        printSensorText(id, bands, all, c.out);
    return kAnswered;
}

// ---- The catalogue ---------------------------------------------------------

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

// The names an entry answers to: the prefix and suffix around a placeholder
// for the parameter, such as chl_oc3 or Rrs_<wave 400-725>.
std::string namePattern(const productInfo_str& entry) {
    std::string designator = text(entry.paramDesignator);
    std::string middle;
    if (designator == "wave")
        middle = "<wave " + std::to_string(entry.paramWaveMin) + "-" +
                 std::to_string(entry.paramWaveMax) + ">";
    else if (designator != "none")
        middle = "<" + designator + ">";
    return text(entry.prefix) + middle + text(entry.suffix);
}

Json entryJson(const productInfo_str& entry) {
    return Json{{"name", namePattern(entry)},
                {"product", orNull(entry.productName)},
                {"algorithm", orNull(entry.algorithmName)},
                {"paramDesignator", orNull(entry.paramDesignator)},
                {"paramWaveMin", entry.paramWaveMin},
                {"paramWaveMax", entry.paramWaveMax},
                {"units", orNull(entry.units)},
                {"category", orNull(entry.category)},
                {"titleFormat", orNull(entry.titleFormat)}};
}

int listProducts(Context& c, const std::string& category) {
    // The walk hands out every entry; the category filter ignores case, as
    // people type it.
    std::vector<Record> entries;
    Record record = newRecord();
    c.beforeLibrary();
    getFirstProductInfo(record.get());
    do {
        if (category.empty() || strcasecmp(text(record->category).c_str(), category.c_str()) == 0) {
            entries.push_back(newRecord());
            copyProductInfo(entries.back().get(), record.get());
        }
    } while (getNextProductInfo(record.get()));
    if (entries.empty())
        return c.noAnswer("no products in category \"" + category + "\"");

    if (c.json) {
        Json rows = Json::array();
        for (const Record& entry : entries)
            rows.push_back(entryJson(*entry));
        c.print(rows);
        return kAnswered;
    }
    Table table({"name", "algorithm", "units", "category", "description"}, "");
    for (const Record& entry : entries)
        table.add({namePattern(*entry), orDash(entry->algorithmName), orDash(entry->units),
                   orDash(entry->category), orDash(entry->titleFormat)});
    table.print(c.out);
    return kAnswered;
}

// Every field of the record under its own name, nulls as null.
Json recordJson(const productInfo_str& r) {
    return Json{{"fullProductName", getProductNameFull(&r)},
                {"description", orNull(r.description)},
                {"units", orNull(r.units)},
                {"palette", orNull(r.palette)},
                {"paramDesignator", orNull(r.paramDesignator)},
                {"paramWaveMin", r.paramWaveMin},
                {"paramWaveMax", r.paramWaveMax},
                {"standardName", orNull(r.standardName)},
                {"category", orNull(r.category)},
                {"dataType", orNull(r.dataType)},
                {"prefix", orNull(r.prefix)},
                {"suffix", orNull(r.suffix)},
                {"algorithmName", orNull(r.algorithmName)},
                {"productName", orNull(r.productName)},
                {"cat_ix", r.cat_ix},
                {"prod_ix", r.prod_ix},
                {"rank", r.rank},
                {"fillValue", doubleJson(r.fillValue)},
                {"validMin", doubleJson(r.validMin)},
                {"validMax", doubleJson(r.validMax)},
                {"displayScale", orNull(r.displayScale)},
                {"displayMin", doubleJson(r.displayMin)},
                {"displayMax", doubleJson(r.displayMax)},
                {"scaleFactor", doubleJson(r.scaleFactor)},
                {"addOffset", doubleJson(r.addOffset)},
                {"reference", orNull(r.reference)},
                {"comment", orNull(r.comment)},
                {"titleFormat", orNull(r.titleFormat)}};
}

int showProduct(Context& c, const std::string& name, const std::string& sensor) {
    int id = sensorName2SensorId(sensor.c_str());
    if (id < 0)
        return c.noAnswer("no sensor named \"" + sensor + "\"");
    Record record = newRecord();
    c.beforeLibrary();
    if (!findProductInfo(name.c_str(), id, record.get()))
        return c.noAnswer("no product \"" + name + "\" for sensor " + sensorId2SensorName(id));
    if (c.json) {
        c.print(recordJson(*record));
    } else {
        // The library's own 28-line print, on C stdio's standard output.
        printProductInfo(getProductNameFull(record.get()), record.get());
        std::fflush(stdout);
    }
    return kAnswered;
}

// ---- Metadata --------------------------------------------------------------

struct DoiQuestion {
    std::string platform, sensor, level, suite, version;
};

int showDoi(Context& c, const DoiQuestion& q) {
    c.beforeLibrary();
    const char* doi = getDOI(q.platform.c_str(), q.sensor.c_str(), q.level.c_str(), q.suite.c_str(),
                             q.version.c_str());
    if (doi == nullptr)
        return c.noAnswer("no DOI for platform \"" + q.platform + "\", sensor \"" + q.sensor +
                          "\", level \"" + q.level + "\", suite \"" + q.suite + "\", version \"" +
                          q.version + "\"");
    if (c.json)
        c.print(Json{{"platform", q.platform},
                     {"sensor", q.sensor},
                     {"level", q.level},
                     {"suite", q.suite},
                     {"version", q.version},
                     {"doi", doi}});
    else
        c.out << doi << '\n';
    return kAnswered;
}

// The library joins the keywords with "; "; people and scripts get them apart.
std::vector<std::string> splitKeywords(const std::string& joined) {
    std::vector<std::string> keywords;
    std::string::size_type start = 0, end;
    while ((end = joined.find("; ", start)) != std::string::npos) {
        keywords.push_back(joined.substr(start, end - start));
        start = end + 2;
    }
    keywords.push_back(joined.substr(start));
    return keywords;
}

int showKeywords(Context& c, const std::string& suite) {
    c.beforeLibrary();
    const char* joined = getGCMDKeywords(suite.c_str());
    if (joined == nullptr)
        return c.noAnswer("no keywords for suite \"" + suite + "\"");
    std::vector<std::string> keywords = splitKeywords(joined);
    if (c.json) {
        c.print(Json{{"suite", suite}, {"keywords", keywords}});
    } else {
        for (const std::string& keyword : keywords)
            c.out << keyword << '\n';
    }
    return kAnswered;
}

// ---- The command line ------------------------------------------------------

const char* const kFooter =
    R"(Data root: --data-root DIR, else $KESDATAROOT, else the bundled sample data.

Exit status:
  0  answered
  1  a fault in the data, reported in the library's own message
  2  usage error
  3  no answer: nothing matches what was asked (message on standard error))";

struct Options {
    std::string dataRoot;
    bool verbose = false;
    bool json = false;
    bool eval = false;
    bool all = false;
    std::string category;
    SensorChoice sensor;
    std::string product;
    std::string productSensor;
    DoiQuestion doi;
    std::string suite;
};

} // namespace

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Options o;
    CLI::App app("Sensor, product-catalogue, DOI and science-keyword lookups for ocean-colour "
                 "processing.",
                 "kesinfo");
    app.footer(kFooter);
    app.set_version_flag("--version", "kesinfo " KESINFO_VERSION);
    app.add_option("--data-root", o.dataRoot, "Data root directory (overrides KESDATAROOT)")
        ->check(CLI::ExistingDirectory);
    app.add_flag("-v,--verbose", o.verbose, "Let the library print its progress messages");
    app.require_subcommand(1);
    app.fallthrough();

    CLI::App* sensors = app.add_subcommand("sensors", "List the sensor registry");
    CLI::App* sensor = app.add_subcommand("sensor", "Show a sensor's identity and bands");
    CLI::Option* sensorName =
        sensor->add_option("SENSOR", o.sensor.name, "Sensor name, alias or id");
    CLI::Option* instrument =
        sensor->add_option("--instrument", o.sensor.instrument, "Instrument name");
    CLI::Option* platform =
        sensor->add_option("--platform", o.sensor.platform, "Platform name (or a text holding it)");
    instrument->needs(platform)->excludes(sensorName);
    platform->needs(instrument)->excludes(sensorName);
    sensor->add_flag("--eval", o.eval, "Load the characteristics from the evaluation tree");
    sensor->add_flag("--all", o.all, "Show every per-band constant");

    CLI::App* products = app.add_subcommand("products", "List the catalogue's entries");
    products->add_option("--category", o.category, "Only entries of this category");

    CLI::App* product = app.add_subcommand("product", "Show the entry a full product name denotes");
    product->add_option("NAME", o.product, "Full product name, such as chl_ocx or Rrs_443")
        ->required();
    product->add_option("--sensor", o.productSensor, "Sensor name, alias or id")->required();

    CLI::App* doi = app.add_subcommand("doi", "Show the DOI of a data set");
    doi->add_option("PLATFORM", o.doi.platform, "Platform, such as Aqua")->required();
    doi->add_option("SENSOR", o.doi.sensor, "Sensor, such as MODIS")->required();
    doi->add_option("LEVEL", o.doi.level, "Processing level, such as L2")->required();
    doi->add_option("SUITE", o.doi.suite, "Product suite, such as OC")->required();
    doi->add_option("VERSION", o.doi.version, "Version; only its major number counts")->required();

    CLI::App* keywords = app.add_subcommand("keywords", "Show a product suite's science keywords");
    keywords->add_option("SUITE", o.suite, "Product suite name")->required();

    for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        sub->add_flag("--json", o.json, "Machine-readable output");

    try {
        app.parse(argc, argv);
        if (sensor->parsed() && o.sensor.name.empty() && o.sensor.instrument.empty())
            throw CLI::RequiredError("SENSOR or --instrument with --platform");
    } catch (const CLI::ParseError& e) {
        // Help and version exit with 0; every other parse error is a usage error.
        return app.exit(e, out, err) == 0 ? kAnswered : kUsage;
    }

    want_verbose = o.verbose ? 1 : 0;
    Context c{out, err, o.json, o.dataRoot};
    if (sensors->parsed())
        return listSensors(c);
    if (sensor->parsed())
        return showSensor(c, o.sensor, o.eval, o.all);
    if (products->parsed())
        return listProducts(c, o.category);
    if (product->parsed())
        return showProduct(c, o.product, o.productSensor);
    if (doi->parsed())
        return showDoi(c, o.doi);
    return showKeywords(c, o.suite);
}

int main(int argc, char** argv) {
    int status = run(argc, argv, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
