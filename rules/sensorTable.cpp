// The sensor table: every sensor's identity, directories, default
// chlorophyll product and the other names people call it by in one row, so
// that adding a sensor is one line.
#include "sensorTable.h"

#include <cstring>
#include <strings.h>

namespace kesinfo {

namespace {

// These three names fill the chl_ocx column below; a row with nullptr there has no default
// product.
constexpr const char* oc4 = "chl_oc4";
constexpr const char* oc3 = "chl_oc3";
constexpr const char* oc2 = "chl_oc2";

// clang-format off
constexpr SensorRow kSensors[kSensorCount] = {
    // name       instrument  platform       directory  sub  chl_ocx    aliases
    {"SeaWiFS",  "SeaWiFS",  "Orbview-2",   "seawifs",  -1, oc4,       "SeaStar"}, // 0
    {"MOS",      "MOS",      "IRS-P3",      "mos",      -1, oc4,       nullptr}, // 1
    {"OCTS",     "OCTS",     "ADEOS",       "octs",     -1, oc4,       "ADEOS-I"}, // 2
    {"AVHRR",    "AVHRR",    "AVHRR",       "avhrr",    -1, nullptr,   nullptr}, // 3
    {"OSMI",     "OSMI",     "KOMPSAT",     "osmi",     -1, oc3,       "KOMPSAT-1"}, // 4
    {"CZCS",     "CZCS",     "Nimbus-7",    "czcs",     -1, oc3,       "Nimbus7"}, // 5
    {"MODIST",   "MODIS",    "Terra",       "modis",     2, oc3,       "Terra,MODIS-Terra,EOS-AM1"}, // 6
    {"MODISA",   "MODIS",    "Aqua",        "modis",     3, oc3,       "Aqua,MODIS-Aqua,EOS-PM1"}, // 7
    {"OCM1",     "OCM",      "IRS-P4",      "ocm1",     -1, oc4,       "Oceansat-1,IRS-P4"}, // 8
    {"OCM2",     "OCM-2",    "Oceansat-2",  "ocm2",     -1, oc4,       "Oceansat-2"}, // 9
    {"MERIS",    "MERIS",    "Envisat",     "meris",    -1, oc4,       "Envisat"}, // 10
    {"VIIRSN",   "VIIRS",    "Suomi-NPP",   "viirs",     4, oc3,       "SNPP,S-NPP,Suomi-NPP,NPP,VIIRS-SNPP"}, // 11
    {"OCRVC",    "OCRVC",    "OCRVC",       "ocrvc",    -1, oc3,       nullptr}, // 12
    {"HICO",     "HICO",     "ISS",         "hico",     -1, oc4,       "ISS"}, // 13
    {"GOCI",     "GOCI",     "COMS",        "goci",     -1, oc3,       "COMS,COMS-1,GOCI-1"}, // 14
    {"OLIL8",    "OLI",      "Landsat-8",   "oli",      11, oc3,       "Landsat-8,L8"}, // 15
    {"Aquarius", "Aquarius", "SAC-D",       "aquarius", -1, nullptr,   "SAC-D"}, // 16
    {"OCIA",     "OCIA",     "PACE",        "ocia",     -1, oc4,       nullptr}, // 17
    {"AVIRIS",   "AVIRIS",   "AVIRIS",      "aviris",   -1, oc4,       nullptr}, // 18
    {"PRISM",    "PRISM",    "PRISM",       "prism",    -1, oc4,       nullptr}, // 19
    {"OLCIS3A",  "OLCI",     "Sentinel-3A", "olci",      8, oc4,       "S3A,Sentinel-3A"}, // 20
    {"SGLI",     "SGLI",     "GCOM_C",      "sgli",     -1, oc3,       "GCOM-C"}, // 21
    {"MSIS2A",   "MSI",      "Sentinel-2A", "msi",       6, nullptr,   "S2A,Sentinel-2A"}, // 22
    {"L5TM",     "L5TM",     "L5TM",        "l5tm",     -1, oc2,       nullptr}, // 23
    {"L7ETMP",   "L7ETMP",   "L7ETMP",      "l7etmp",   -1, oc2,       nullptr}, // 24
    {"VIIRSJ1",  "VIIRS",    "JPSS-1",      "viirs",     5, oc3,       "NOAA-20,JPSS-1,J1,N20,VIIRS-J1"}, // 25
    {"MSIS2B",   "MSI",      "Sentinel-2B", "msi",       7, nullptr,   "S2B,Sentinel-2B"}, // 26
    {"HAWKEYE",  "HAWKEYE",  "Seahawk1",    "hawkeye",  -1, oc4,       "SeaHawk,SeaHawk-1"}, // 27
    {"MISR",     "MISR",     "Terra",       "misr",     -1, oc2,       "Terra"}, // 28
    {"OLCIS3B",  "OLCI",     "Sentinel-3B", "olci",      9, oc4,       "S3B,Sentinel-3B"}, // 29
    {"OCI",      "OCI",      "PACE",        "oci",      -1, oc4,       "PACE,PACE-OCI"}, // 30
    {"OCIS",     "OCIS",     "PACE",        "ocis",     -1, nullptr,   nullptr}, // 31
    {"VIIRSJ2",  "VIIRS",    "JPSS-2",      "viirs",    10, nullptr,   "NOAA-21,JPSS-2,J2,N21,VIIRS-J2"}, // 32
    {"OLIL9",    "OLI",      "Landsat-9",   "oli",      12, oc3,       "Landsat-9,L9"}, // 33
    {"SPEXONE",  "SPEXONE",  "PACE",        "spexone",  -1, nullptr,   "PACE,SPEXone"}, // 34
    {"HARP2",    "HARP2",    "PACE",        "harp2",    -1, nullptr,   "PACE"}, // 35
    {"HARP",     "HARP",     "Air-HARP",    "harp",     -1, nullptr,   nullptr}, // 36
};
// clang-format on

// Ids 0 and 1 are reached only by passing the subsensor id directly.
constexpr const char* kSubsensorDirectories[kSubsensorCount] = {
    "gac", "lac", "terra", "aqua", "npp", "j1", "s2a", "s2b", "s3a", "s3b", "j2", "l8", "l9",
};

} // namespace

// The id is the index into the table, so a row inserted anywhere but at the end changes the id of
// every sensor after it. A row added without raising kSensorCount does not compile, but a count
// raised without a row does, and leaves a last row of null names. The pointer is to constant
// static data: it stays valid and is not to be freed.
const SensorRow* sensorRow(int sensorId) {
    // Ids 0 and 36 have rows; -1 and 37 give null, tested before the table is indexed.
    return sensorId >= 0 && sensorId < kSensorCount ? &kSensors[sensorId] : nullptr;
}

// Takes the `subsensor` number of a SensorRow: MODISA has 3, which gives "aqua". The order of the
// directory list must therefore agree with that column.
const char* subsensorDirectory(int subsensorId) {
    // The test for negative ids also turns the -1 of a sensor without a subsensor into null, so a
    // row's number can be passed on unchecked.
    return subsensorId >= 0 && subsensorId < kSubsensorCount ? kSubsensorDirectories[subsensorId]
                                                             : nullptr;
}

// Walks the comma-separated list in place, without copying it. Only the aliases column is
// searched, not the sensor's own name: for id 7 "aqua" is found, while "MODISA" is not.
bool sensorHasAlias(int sensorId, const char* name) {
    const SensorRow* row = sensorRow(sensorId);
    // A null `name` must be turned away here, before strlen reads it.
    if (row == nullptr || row->aliases == nullptr || name == nullptr)
        return false;
    std::size_t length = std::strlen(name);
    // The loop has no condition of its own: it ends at a match, or after the alias that no comma
    // follows.
    for (const char* alias = row->aliases;;) {
        const char* end = std::strchr(alias, ',');
        // The last alias has no comma after it, so its size runs to the end of the list.
        std::size_t size =
            end != nullptr ? static_cast<std::size_t>(end - alias) : std::strlen(alias);
        // The sizes must agree because strncasecmp looks at the first `size` characters alone:
        // without that test "S3Ab" would match the alias "S3A". It also keeps a name from matching
        // across a comma.
        if (size == length && strncasecmp(alias, name, size) == 0)
            return true;
        if (end == nullptr)
            return false;
        // Steps over the comma and nothing else. A space after it would count as part of the next
        // alias, so the lists are written without any.
        alias = end + 1;
    }
}

// Id 15 gives "chl_oc3" and id 23 "chl_oc2", while id 3 has a row but no default and gives null.
const char* defaultChlorophyllName(int sensorId) {
    const SensorRow* row = sensorRow(sensorId);
    // Null stands for an unknown id as well as for a sensor without a default; a caller that must
    // tell the two apart has to ask sensorRow.
    return row != nullptr ? row->defaultChlorophyll : nullptr;
}

} // namespace kesinfo
