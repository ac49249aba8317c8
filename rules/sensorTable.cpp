// The sensor table: every sensor's identity, directories and default
// chlorophyll product in one row, so that adding a sensor is one line.
#include "sensorTable.h"

namespace kesinfo {

namespace {

constexpr const char* oc4 = "chl_oc4";
constexpr const char* oc3 = "chl_oc3";
constexpr const char* oc2 = "chl_oc2";

// clang-format off
constexpr SensorRow kSensors[kSensorCount] = {
    // name       instrument  platform       directory  sub  chl_ocx
    {"SeaWiFS",  "SeaWiFS",  "Orbview-2",   "seawifs",  -1, oc4},     // 0
    {"MOS",      "MOS",      "IRS-P3",      "mos",      -1, oc4},     // 1
    {"OCTS",     "OCTS",     "ADEOS",       "octs",     -1, oc4},     // 2
    {"AVHRR",    "AVHRR",    "AVHRR",       "avhrr",    -1, nullptr}, // 3
    {"OSMI",     "OSMI",     "KOMPSAT",     "osmi",     -1, oc3},     // 4
    {"CZCS",     "CZCS",     "Nimbus-7",    "czcs",     -1, oc3},     // 5
    {"MODIST",   "MODIS",    "Terra",       "modis",     2, oc3},     // 6
    {"MODISA",   "MODIS",    "Aqua",        "modis",     3, oc3},     // 7
    {"OCM1",     "OCM",      "IRS-P4",      "ocm1",     -1, oc4},     // 8
    {"OCM2",     "OCM-2",    "Oceansat-2",  "ocm2",     -1, oc4},     // 9
    {"MERIS",    "MERIS",    "Envisat",     "meris",    -1, oc4},     // 10
    {"VIIRSN",   "VIIRS",    "Suomi-NPP",   "viirs",     4, oc3},     // 11
    {"OCRVC",    "OCRVC",    "OCRVC",       "ocrvc",    -1, oc3},     // 12
    {"HICO",     "HICO",     "ISS",         "hico",     -1, oc4},     // 13
    {"GOCI",     "GOCI",     "COMS",        "goci",     -1, oc3},     // 14
    {"OLIL8",    "OLI",      "Landsat-8",   "oli",      11, oc3},     // 15
    {"Aquarius", "Aquarius", "SAC-D",       "aquarius", -1, nullptr}, // 16
    {"OCIA",     "OCIA",     "PACE",        "ocia",     -1, oc4},     // 17
    {"AVIRIS",   "AVIRIS",   "AVIRIS",      "aviris",   -1, oc4},     // 18
    {"PRISM",    "PRISM",    "PRISM",       "prism",    -1, oc4},     // 19
    {"OLCIS3A",  "OLCI",     "Sentinel-3A", "olci",      8, oc4},     // 20
    {"SGLI",     "SGLI",     "GCOM_C",      "sgli",     -1, oc3},     // 21
    {"MSIS2A",   "MSI",      "Sentinel-2A", "msi",       6, nullptr}, // 22
    {"L5TM",     "L5TM",     "L5TM",        "l5tm",     -1, oc2},     // 23
    {"L7ETMP",   "L7ETMP",   "L7ETMP",      "l7etmp",   -1, oc2},     // 24
    {"VIIRSJ1",  "VIIRS",    "JPSS-1",      "viirs",     5, oc3},     // 25
    {"MSIS2B",   "MSI",      "Sentinel-2B", "msi",       7, nullptr}, // 26
    {"HAWKEYE",  "HAWKEYE",  "Seahawk1",    "hawkeye",  -1, oc4},     // 27
    {"MISR",     "MISR",     "Terra",       "misr",     -1, oc2},     // 28
    {"OLCIS3B",  "OLCI",     "Sentinel-3B", "olci",      9, oc4},     // 29
    {"OCI",      "OCI",      "PACE",        "oci",      -1, oc4},     // 30
    {"OCIS",     "OCIS",     "PACE",        "ocis",     -1, nullptr}, // 31
    {"VIIRSJ2",  "VIIRS",    "JPSS-2",      "viirs",    10, nullptr}, // 32
    {"OLIL9",    "OLI",      "Landsat-9",   "oli",      12, oc3},     // 33
    {"SPEXONE",  "SPEXONE",  "PACE",        "spexone",  -1, nullptr}, // 34
    {"HARP2",    "HARP2",    "PACE",        "harp2",    -1, nullptr}, // 35
    {"HARP",     "HARP",     "Air-HARP",    "harp",     -1, nullptr}, // 36
};
// clang-format on

// Ids 0 and 1 are reached only by passing the subsensor id directly.
constexpr const char* kSubsensorDirectories[kSubsensorCount] = {
    "gac", "lac", "terra", "aqua", "npp", "j1", "s2a", "s2b", "s3a", "s3b", "j2", "l8", "l9",
};

} // namespace

const SensorRow* sensorRow(int sensorId) {
    return sensorId >= 0 && sensorId < kSensorCount ? &kSensors[sensorId] : nullptr;
}

const char* subsensorDirectory(int subsensorId) {
    return subsensorId >= 0 && subsensorId < kSubsensorCount ? kSubsensorDirectories[subsensorId]
                                                             : nullptr;
}

const char* defaultChlorophyllName(int sensorId) {
    const SensorRow* row = sensorRow(sensorId);
    return row != nullptr ? row->defaultChlorophyll : nullptr;
}

} // namespace kesinfo
