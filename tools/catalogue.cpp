// The catalogue subject: the listing of the catalogue's entries and the entry
// a full product name denotes, from the walk and the lookup.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <strings.h>

#include "kesinfo.h"
#include "subjects.h"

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
    // people type it. Each entry is formatted as the walk passes it, and the
    // listing goes out once the walk is done: a fault in a later entry ends
    // the process inside the library, and then nothing of the listing
    // precedes its message.
    bool asText = !c.json;
    Table table({"name", "algorithm", "units", "category", "description"}, "");
    std::ostringstream json;
    JsonArrayWriter rows(json);
    bool any = false;
    Record record = newRecord();
    c.beforeLibrary();
    getFirstProductInfo(record.get());
    do {
        const productInfo_str& entry = *record;
        if (!category.empty() && strcasecmp(text(entry.category).c_str(), category.c_str()) != 0)
            continue;
        any = true;
        if (asText)
            table.add({namePattern(entry), orDash(entry.algorithmName), orDash(entry.units),
                       orDash(entry.category), orDash(entry.titleFormat)});
        else
            rows.add(entryJson(entry));
    } while (getNextProductInfo(record.get()));
    if (!any)
        return c.noAnswer("no products in category \"" + category + "\"");

    if (asText) {
        table.print(c.out);
    } else {
        rows.finish();
        c.out << json.str();
    }
    return kAnswered;
}

// Every field of the record under its own name, nulls as null.
Json recordJson(const productInfo_str& r) {
    Json json = {{"fullProductName", getProductNameFull(&r)}};
#define KESINFO_STRING_FIELD(name, cleared) json[#name] = orNull(r.name);
#define KESINFO_INT_FIELD(name, cleared) json[#name] = r.name;
#define KESINFO_DOUBLE_FIELD(name, cleared) json[#name] = doubleJson(r.name);
#include "../catalogue/productFields.def"
    return json;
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

struct ProductOptions {
    std::string name;
    std::string sensor;
};

} // namespace

void addCatalogueCommands(CLI::App& app, Commands& commands) {
    auto category = std::make_shared<std::string>();
    CLI::App* products = app.add_subcommand("products", "List the catalogue's entries");
    products->add_option("--category", *category, "Only entries of this category");
    commands.add(products, [category](Context& c) { return listProducts(c, *category); });

    auto o = std::make_shared<ProductOptions>();
    CLI::App* product = app.add_subcommand("product", "Show the entry a full product name denotes");
    product->add_option("NAME", o->name, "Full product name, such as chl_ocx or Rrs_443")
        ->required();
    product->add_option("--sensor", o->sensor, "Sensor name, alias or id")->required();
    commands.add(product, [o](Context& c) { return showProduct(c, o->name, o->sensor); });
}

} // namespace kesinfo_tool
