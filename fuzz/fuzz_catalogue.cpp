// Fuzzes the product catalogue. An input is the whole common/product.xml;
// after a fresh start the catalogue is walked to its end, then looked up by
// names built from what the walk returned: the full name of each entry, with
// wavelengths of MODIS-Aqua (sensor 7, whose fixed characteristics file the
// data root holds) for "wave" entries, and near misses; the first entry is
// printed and the cursor checked where the lookups left it. Every record the
// catalogue hands out must have the strings it promises.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"

namespace {

constexpr int sensorId = 7; // MODISA: modis/aqua/kelvo_sensor_info.dat
const int wavelengths[] = {412, 443, 469, 488, 531,  547,  555,  645,  667,
                           678, 748, 859, 869, 1240, 2130, 3750, 11000};
constexpr std::size_t maxNames = 48;

std::string sensorFile() {
    std::string text = "# MODIS-Aqua, as the catalogue target sees it\nNbands = 17\n";
    int band = 1;
    for (int wavelength : wavelengths)
        text += "Lambda(" + std::to_string(band++) + ") = " + std::to_string(wavelength) + "\n";
    return text;
}

// Every string field of a record the catalogue filled is set, except the
// three that the catalogue may leave without a value.
void checkFilled(const productInfo_str* r) {
    auto check = [](const char* name, const char* field) {
        bool optional = std::strcmp(name, "standardName") == 0 ||
                        std::strcmp(name, "reference") == 0 || std::strcmp(name, "comment") == 0;
        if (field == nullptr && !optional)
            fuzz::violated("a filled record lacks a string");
    };
#define KESINFO_STRING_FIELD(name, cleared) check(#name, r->name);
#include "productFields.def"
}

class Names {
  public:
    void add(const std::string& name) {
        if (names_.size() < maxNames)
            names_.push_back(name);
    }
    bool full() const { return names_.size() >= maxNames; }
    const std::vector<std::string>& all() const { return names_; }

    // The names that denote the entry in `r`, and two that almost do.
    void addEntry(productInfo_str* r) {
        checkFilled(r);
        std::string designator = r->paramDesignator;
        if (designator == "none") {
            add(getProductNameFull(r));
        } else if (designator == "wave") {
            int added = 0;
            for (int wavelength : wavelengths)
                if (wavelength >= r->paramWaveMin && wavelength <= r->paramWaveMax && added++ < 2)
                    addWithParameter(r, wavelength);
            addWithParameter(r, r->paramWaveMin - 1);
        } else {
            addWithParameter(r, 3);
            addWithParameter(r, -1);
        }
        add(r->prefix);
        add(std::string(r->prefix) + "4x" + r->suffix);
    }

  private:
    void addWithParameter(productInfo_str* r, int value) {
        int saved = r->prod_ix;
        r->prod_ix = value;
        add(getProductNameFull(r));
        r->prod_ix = saved;
    }
    std::vector<std::string> names_;
};

// False when the catalogue does not load or has no first entry.
bool walk(productInfo_str* record, Names& names) {
    getFirstProductInfo(record);
    if (fuzz::faulted())
        return false;
    printProductInfo(getProductNameFull(record), record);
    names.addEntry(record);
    while (!names.full() && getNextProductInfo(record) == 1)
        names.addEntry(record);
    return true;
}

// What a lookup left behind.
enum class Cursor { atEntry, pastTheEnd, faulted };

Cursor lookUp(const std::string& name, productInfo_str* record) {
    if (findProductInfo(name.c_str(), sensorId, record) != 1)
        return fuzz::faulted() ? Cursor::faulted : Cursor::pastTheEnd;
    checkFilled(record);
    if (name != "chl_ocx" &&
        std::strncmp(name.c_str(), record->prefix, std::strlen(record->prefix)))
        fuzz::violated("a lookup found an entry whose prefix does not begin the name");
    // A walk continues from the entry found.
    if (getNextProductInfo(record) != 1)
        return fuzz::faulted() ? Cursor::faulted : Cursor::pastTheEnd;
    checkFilled(record);
    return Cursor::atEntry;
}

// A fault in an entry is met again by every lookup that reaches it; after a
// few, the remaining names add nothing but the cost of their faults.
constexpr int maxFaultedLookups = 3;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    fuzz::writeFile("modis/aqua/kelvo_sensor_info.dat", sensorFile());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeFile("common/product.xml", data, size);
    productInfo_str* record = allocateProductInfo();
    Names names;
    // A catalogue that does not load gives every later call the same fault.
    if (walk(record, names)) {
        names.add("chl_ocx");
        Cursor cursor = Cursor::pastTheEnd;
        int faults = 0;
        for (const std::string& name : names.all())
            if ((cursor = lookUp(name, record)) == Cursor::faulted && ++faults == maxFaultedLookups)
                break;
        // The cursor as the last lookup left it: at an entry, or past the last
        // (also after a fault), where the walk has nothing more.
        if (cursor == Cursor::atEntry) {
            checkProductNode();
            checkAlgorithmNode();
            if (fuzz::faulted())
                fuzz::violated("the cursor is not at an entry where a walk found one");
        } else if (getNextProductInfo(record) != 0) {
            fuzz::violated("a walk went on past the end or past a fault");
        }
    }
    freeProductInfo(record);
    // Released after each input, so that each input frees what it allocated
    // (the sensor's arrays, loaded by the first input, stay).
    kesinfo::resetCatalogueState();
    return 0;
}
