// The sensors subject: the registry listing, one sensor's identity and
// bands, and the band that a name or wavelength denotes, from the registry's
// conversions, its aliases, the characteristics query and the band questions.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kesinfo.h"
#include "subjects.h"
#include "suggest.h"

namespace kesinfo_tool {

namespace {

struct SensorChoice {
    std::string name; // a sensor name, alias or id
    std::string instrument;
    std::string platform;

    bool byInstrument() const { return !instrument.empty(); }
    // A name, id or alias that stands for one sensor; an alias of several
    // (a platform that carries more than one) stands for none.
    int id() const {
        if (byInstrument())
            return instrumentPlatform2SensorId(instrument.c_str(), platform.c_str());
        int ids[1];
        return kesinfoSensorsOfAlias(name.c_str(), ids, 1) == 1 ? ids[0] : -1;
    }
    std::string what() const {
        if (byInstrument())
            return "no sensor for instrument \"" + instrument + "\" on platform \"" + platform +
                   "\"";
        int count = kesinfoSensorsOfAlias(name.c_str(), nullptr, 0);
        if (count > 1) {
            std::vector<int> ids(static_cast<std::size_t>(count));
            kesinfoSensorsOfAlias(name.c_str(), ids.data(), count);
            std::string names;
            for (int id : ids)
                names += (names.empty() ? "" : ", ") + std::string(sensorId2SensorName(id));
            return "\"" + name + "\" names several sensors: " + names + "; name one of them";
        }
        return unknownSensor(name);
    }
};

// The characteristics file that a query for the sensor reads, as the library
// finds it; empty when the data root holds none (or is unknown). The library
// keeps its reason, which the listing has no use for.
std::string characteristicsFile(int id, bool eval) {
    const char* path = kesinfoCharacteristicsFile(id, eval ? KESINFO_EVAL_TREE : 0);
    return path != nullptr ? std::string(path) : std::string();
}

// The per-band constants' query names, in the characteristics file's order.
std::vector<std::string> bandConstantNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kesinfoBandConstantCount(); ++i)
        names.emplace_back(kesinfoBandConstantName(i));
    return names;
}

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
                {"sensorDir", sensorId2SensorDir(id)},
                {"subsensorDir", orNull(subsensorId2SubsensorDir(sensorId2SubsensorId(id)))}};
}

Json pathOrNull(const std::string& path) {
    return path.empty() ? Json(nullptr) : Json(path);
}

// The registry, each sensor marked with the characteristics file that this
// data root holds for it.
int listSensors(Context& c) {
    c.beforeLibrary();
    // The registry ends where its conversions start answering null.
    if (c.json) {
        Json rows = Json::array();
        for (int id = 0; sensorId2SensorName(id) != nullptr; ++id) {
            Json row = identityJson(id);
            row["characteristicsFile"] = pathOrNull(characteristicsFile(id, false));
            rows.push_back(std::move(row));
        }
        c.print(rows);
    } else {
        std::vector<std::string> header = {
            "id", "name", "instrument", "platform", "directory", "subdirectory", "characteristics"};
        Table table(header, "r");
        for (int id = 0; sensorId2SensorName(id) != nullptr; ++id) {
            std::vector<std::string> row = identityRow(id);
            row.push_back(characteristicsFile(id, false).empty() ? "-" : "yes");
            table.add(std::move(row));
        }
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
    std::vector<kesinfoBand> records;       // names, widths and regions, in band order
    std::vector<std::string> constantNames; // with --all
    std::vector<const float*> constants;    // parallel to constantNames

    int total() const { return beforeInfrared + infrared; }
};

// False when the library reported a fault: in its own message, or kept and
// reported by the context.
template <typename T>
bool query(Context& c, int id, int flags, const char* name, T** array, int* count) {
    *count = rdsensorinfo(id, flags, name, array);
    return !c.libraryFault() && *count >= 0 && *array != nullptr;
}

bool readBands(Context& c, int id, int flags, bool all, Bands* bands) {
    int* rounded = nullptr;
    float* wavelength = nullptr;
    int count = 0;
    if (!query(c, id, flags, "iwave", &rounded, &bands->beforeInfrared))
        return false;
    bands->infrared = rdsensorinfo(id, flags, "NbandsIR", nullptr);
    bands->visible = rdsensorinfo(id, flags, "NbandsVIS", nullptr);
    if (c.libraryFault() || bands->infrared < 0 || bands->visible < 0 ||
        !query(c, id, flags, "fwave", &wavelength, &count))
        return false;
    bands->roundedWavelength = rounded;
    bands->wavelength = wavelength;
    for (int n = 1; n <= bands->total(); ++n) {
        kesinfoBand band{};
        if (kesinfoSensorBand(id, flags, n, &band) != n || c.libraryFault())
            return false;
        bands->records.push_back(band);
    }
    if (all) {
        // "Bindx" is left out: it is the band index, which the band column
        // already shows.
        bands->constantNames = bandConstantNames();
        for (const std::string& name : bands->constantNames) {
            float* values = nullptr;
            if (!query(c, id, flags, name.c_str(), &values, &count))
                return false;
            bands->constants.push_back(values);
        }
    }
    return true;
}

// A band's width, which the file may not give (0 then).
std::string widthText(const kesinfoBand& band) {
    return band.width > 0 ? floatText(static_cast<float>(band.width)) : "-";
}

Json widthJson(const kesinfoBand& band) {
    return band.width > 0 ? floatJson(static_cast<float>(band.width)) : Json(nullptr);
}

void printSensorText(int id, const Bands& bands, bool all, const std::string& file,
                     std::ostream& out) {
    // As CSV or TSV the answer is its one table, the bands.
    bool delimited = tableFormat() != TableFormat::text;
    Table identity = identityTable();
    identity.add(identityRow(id));
    if (!delimited) {
        identity.print(out);
        out << "\ncharacteristics: " << file << "\nbands: " << bands.total() << " total, "
            << bands.beforeInfrared << " before infrared, " << bands.infrared << " infrared, "
            << bands.visible << " visible\n\n";
    }

    // The rounded wavelength is the one that product names carry (Rrs_413
    // for a band at 412.5 nm).
    std::vector<std::string> header = {"band", "name", "wavelength", "rounded", "fwhm", "region"};
    std::string align = "rlrrrl";
    if (all)
        for (const std::string& name : bands.constantNames)
            header.push_back(name);
    align.resize(header.size(), 'r');
    Table table(header, align);
    for (int i = 0; i < bands.total(); ++i) {
        const kesinfoBand& band = bands.records[static_cast<std::size_t>(i)];
        std::vector<std::string> row = {std::to_string(i + 1),
                                        orDash(band.name),
                                        floatText(bands.wavelength[i]),
                                        std::to_string(bands.roundedWavelength[i]),
                                        widthText(band),
                                        kesinfoRegionName(band.region)};
        if (all) {
            for (const float* values : bands.constants)
                row.push_back(floatText(values[i]));
        }
        table.add(std::move(row));
    }
    table.print(out);
}

Json sensorJson(int id, const Bands& bands, bool all, const std::string& file) {
    Json json = identityJson(id);
    json["characteristicsFile"] = pathOrNull(file);
    json["bandCounts"] = Json{{"total", bands.total()},
                              {"beforeInfrared", bands.beforeInfrared},
                              {"infrared", bands.infrared},
                              {"visible", bands.visible}};
    Json rows = Json::array();
    for (int i = 0; i < bands.total(); ++i) {
        const kesinfoBand& band = bands.records[static_cast<std::size_t>(i)];
        Json row = {{"band", i + 1},
                    {"name", orNull(band.name)},
                    {"wavelength", floatJson(bands.wavelength[i])},
                    {"roundedWavelength", bands.roundedWavelength[i]},
                    {"fwhm", widthJson(band)},
                    {"region", kesinfoRegionName(band.region)}};
        if (all) {
            // The constants under the characteristics query's own names.
            for (std::size_t c = 0; c < bands.constants.size(); ++c)
                row[bands.constantNames[c]] = floatJson(bands.constants[c][i]);
        }
        rows.push_back(std::move(row));
    }
    json["bands"] = std::move(rows);
    return json;
}

// The STAC eo extension's (v1.1.0) common band names with the ranges its
// table gives them, in micrometres. The ranges overlap (pan holds most of
// the others, nir holds nir08): a band takes the narrowest range that holds
// its centre, the table's first of equal widths.
struct CommonName {
    const char* name;
    double from;
    double to;
};
constexpr CommonName kCommonNames[] = {
    {"pan", 0.40, 1.00},     {"coastal", 0.40, 0.45}, {"blue", 0.45, 0.53},
    {"green", 0.51, 0.60},   {"yellow", 0.58, 0.62},  {"red", 0.62, 0.69},
    {"rededge", 0.69, 0.79}, {"nir", 0.75, 1.00},     {"nir08", 0.75, 0.90},
    {"nir09", 0.85, 1.05},   {"cirrus", 1.35, 1.40},  {"swir16", 1.55, 1.75},
    {"swir22", 2.10, 2.30},  {"lwir", 10.5, 12.5},    {"lwir11", 10.5, 11.5},
    {"lwir12", 11.5, 12.5},
};

const char* commonName(double micrometres) {
    const CommonName* best = nullptr;
    for (const CommonName& range : kCommonNames)
        if (micrometres >= range.from && micrometres <= range.to &&
            (best == nullptr || range.to - range.from < best->to - best->from))
            best = &range;
    return best != nullptr ? best->name : nullptr;
}

// A value of the file scaled to another unit, from the decimal the file
// gives: 442.7 nm is 0.4427 um, not the float's 0.44270000457.
double scaled(float value, double factor) {
    double scaledValue = std::strtod(floatText(value).c_str(), nullptr) * factor;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", scaledValue);
    return std::strtod(buffer, nullptr);
}

// The bands as the eo extension's eo:bands objects, to go in a STAC item's
// properties or an asset. F0 ("Fobar") is in mW cm^-2 um^-1, ten times
// smaller than the extension's W m^-2 um^-1. What the file lacks (a name, a
// width, a positive F0) is left out, as the extension's fields are optional.
Json stacBands(const Bands& bands, const float* f0) {
    Json rows = Json::array();
    for (int i = 0; i < bands.total(); ++i) {
        const kesinfoBand& band = bands.records[static_cast<std::size_t>(i)];
        Json row = Json::object();
        if (band.name != nullptr)
            row["name"] = band.name;
        if (!std::isfinite(bands.wavelength[i])) {
            rows.push_back(std::move(row));
            continue;
        }
        double centre = scaled(bands.wavelength[i], 1e-3);
        if (const char* common = commonName(centre))
            row["common_name"] = common;
        row["center_wavelength"] = centre;
        if (band.width > 0)
            row["full_width_half_max"] = scaled(static_cast<float>(band.width), 1e-3);
        if (std::isfinite(f0[i]) && f0[i] > 0)
            row["solar_illumination"] = scaled(f0[i], 10.0);
        rows.push_back(std::move(row));
    }
    return Json{{"eo:bands", std::move(rows)}};
}

int showSensor(Context& c, const SensorChoice& choice, bool eval, bool all, bool stac) {
    int id = choice.id();
    if (id < 0)
        return c.noAnswer(choice.what());
    Bands bands;
    c.beforeLibrary();
    c.about(KESINFO_FILE_CHARACTERISTICS, id, eval ? KESINFO_EVAL_TREE : 0);
    if (!readBands(c, id, eval ? KESINFO_EVAL_TREE : 0, all, &bands))
        return kFault;
    if (stac) {
        float* f0 = nullptr;
        int count = 0;
        if (!query(c, id, eval ? KESINFO_EVAL_TREE : 0, "Fobar", &f0, &count))
            return kFault;
        c.print(stacBands(bands, f0));
        return kAnswered;
    }
    std::string file = characteristicsFile(id, eval);
    if (c.json)
        c.print(sensorJson(id, bands, all, file));
    else
        printSensorText(id, bands, all, file, c.out);
    return kAnswered;
}

struct SensorOptions {
    SensorChoice sensor;
    bool eval = false;
    bool all = false;
    bool stac = false;
};

// One band as the band questions answer it.
std::vector<std::string> bandRow(const kesinfoBand& band) {
    return {std::to_string(band.number), orDash(band.name),
            floatText(static_cast<float>(band.centre)), widthText(band),
            kesinfoRegionName(band.region)};
}

Json bandJson(const kesinfoBand& band) {
    return Json{{"band", band.number},
                {"name", orNull(band.name)},
                {"wavelength", floatJson(static_cast<float>(band.centre))},
                {"fwhm", widthJson(band)},
                {"region", kesinfoRegionName(band.region)}};
}

struct BandOptions {
    std::string sensor;
    std::string band; // a wavelength in nm or an instrument band name; empty for all
    bool eval = false;
};

// The bands of a sensor as people know them, or the one band that a name or
// a wavelength denotes: a name first, then the nearest band to a number.
int showBand(Context& c, const BandOptions& o) {
    SensorChoice choice{o.sensor, "", ""};
    int id = choice.id();
    if (id < 0)
        return c.noAnswer(choice.what());
    int flags = o.eval ? KESINFO_EVAL_TREE : 0;
    c.beforeLibrary();
    c.about(KESINFO_FILE_CHARACTERISTICS, id, flags);
    kesinfoBand band{};
    if (o.band.empty()) {
        std::vector<kesinfoBand> bands;
        for (int n = 1;; ++n) {
            int found = kesinfoSensorBand(id, flags, n, &band);
            if (c.libraryFault() || found < 0)
                return kFault;
            if (found == 0)
                break;
            bands.push_back(band);
        }
        if (c.json) {
            Json rows = Json::array();
            for (const kesinfoBand& b : bands)
                rows.push_back(bandJson(b));
            c.print(Json{{"sensor", sensorId2SensorName(id)}, {"bands", rows}});
        } else {
            Table table({"band", "name", "wavelength", "fwhm", "region"}, "rlrrl");
            for (const kesinfoBand& b : bands)
                table.add(bandRow(b));
            table.print(c.out);
        }
        return kAnswered;
    }
    int named = kesinfoBandOfName(id, flags, o.band.c_str(), &band);
    if (c.libraryFault() || named < 0)
        return kFault;
    double distance = 0;
    int within = 0;
    bool byWavelength = named == 0;
    if (byWavelength) {
        char* end = nullptr;
        double wavelength = std::strtod(o.band.c_str(), &end);
        if (end == o.band.c_str() || *end != '\0')
            return c.noAnswer("no band of " + std::string(sensorId2SensorName(id)) +
                              " is named \"" + o.band + "\"");
        int nearest = kesinfoNearestBand(id, flags, wavelength, &band, &distance, &within);
        if (c.libraryFault() || nearest < 0)
            return kFault;
        if (nearest == 0)
            return c.noAnswer("no band of " + std::string(sensorId2SensorName(id)) + " is near " +
                              o.band);
    }
    if (c.json) {
        Json json = bandJson(band);
        json["sensor"] = sensorId2SensorName(id);
        if (byWavelength) {
            json["distance"] = distance;
            json["withinWidth"] = within != 0;
        }
        c.print(json);
        return kAnswered;
    }
    Table table({"band", "name", "wavelength", "fwhm", "region"}, "rlrrl");
    table.add(bandRow(band));
    table.print(c.out);
    if (byWavelength && within == 0)
        c.out << o.band << " nm lies outside every band's width; the nearest band is "
              << floatText(static_cast<float>(distance)) << " nm away\n";
    return kAnswered;
}

} // namespace

std::string unknownSensor(const std::string& name) {
    std::vector<std::string> names;
    for (int id = 0; sensorId2SensorName(id) != nullptr; ++id)
        names.push_back(sensorId2SensorName(id));
    return "no sensor named \"" + name + "\"" + didYouMean(nearestWords(name, names));
}

int sensorOfName(const std::string& name, std::string* why) {
    SensorChoice choice{name, "", ""};
    int id = choice.id();
    if (id < 0)
        *why = choice.what();
    return id;
}

void addSensorCommands(CLI::App& app, Commands& commands) {
    CLI::App* sensors = app.add_subcommand("sensors", "List the sensor registry");
    commands.add(sensors, listSensors);

    auto o = std::make_shared<SensorOptions>();
    CLI::App* sensor = app.add_subcommand("sensor", "Show a sensor's identity and bands");
    CLI::Option* sensorName =
        sensor->add_option("SENSOR", o->sensor.name, "Sensor name, alias or id");
    CLI::Option* instrument =
        sensor->add_option("--instrument", o->sensor.instrument, "Instrument name");
    CLI::Option* platform = sensor->add_option("--platform", o->sensor.platform,
                                               "Platform name (or a text holding it)");
    instrument->needs(platform)->excludes(sensorName);
    platform->needs(instrument)->excludes(sensorName);
    sensor->add_flag("--eval", o->eval, "Load the characteristics from the evaluation tree");
    CLI::Option* all = sensor->add_flag("--all", o->all, "Show every per-band constant");
    sensor
        ->add_flag("--stac", o->stac,
                   "Give the bands as the STAC eo extension's eo:bands objects (JSON)")
        ->excludes(all);

    auto b = std::make_shared<BandOptions>();
    CLI::App* band = app.add_subcommand(
        "band", "Show a sensor's bands, or the band a name or wavelength denotes");
    band->add_option("SENSOR", b->sensor, "Sensor name, alias or id")->required();
    band->add_option("BAND", b->band, "Wavelength in nm (the nearest band) or band name");
    band->add_flag("--eval", b->eval, "Load the characteristics from the evaluation tree");
    commands.add(band, [b](Context& c) { return showBand(c, *b); });
    commands.add(
        sensor, [o](Context& c) { return showSensor(c, o->sensor, o->eval, o->all, o->stac); },
        [o] {
            if (o->sensor.name.empty() && o->sensor.instrument.empty())
                throw CLI::RequiredError("SENSOR or --instrument with --platform");
        });
}

} // namespace kesinfo_tool
