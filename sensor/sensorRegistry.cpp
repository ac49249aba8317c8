// The sensor registry: the built-in sensor and subsensor tables and the
// conversions between sensor ids, names, platforms and data directories.
// Constant tables only; nothing here keeps state, reads a file or prints.
// The exported conversions go through the boundary like every entry point;
// the library's own lookups use the kesinfo:: definitions.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "boundary.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"

namespace {

constexpr int kSensorCount = 37;
constexpr int kSubsensorCount = 13;

// One entry per sensor id, in id order: the searches by name scan from id 0
// upward and stop at the first match, so the order is part of the interface.
const char* const sensorName[kSensorCount] = {
    "SeaWiFS",  "MOS",     "OCTS",    "AVHRR",   "OSMI",    "CZCS",    "MODIST", "MODISA",
    "OCM1",     "OCM2",    "MERIS",   "VIIRSN",  "OCRVC",   "HICO",    "GOCI",   "OLIL8",
    "Aquarius", "OCIA",    "AVIRIS",  "PRISM",   "OLCIS3A", "SGLI",    "MSIS2A", "L5TM",
    "L7ETMP",   "VIIRSJ1", "MSIS2B",  "HAWKEYE", "MISR",    "OLCIS3B", "OCI",    "OCIS",
    "VIIRSJ2",  "OLIL9",   "SPEXONE", "HARP2",   "HARP",
};

const char* const instrumentName[kSensorCount] = {
    "SeaWiFS",  "MOS",   "OCTS",    "AVHRR",   "OSMI",  "CZCS", "MODIS", "MODIS",
    "OCM",      "OCM-2", "MERIS",   "VIIRS",   "OCRVC", "HICO", "GOCI",  "OLI",
    "Aquarius", "OCIA",  "AVIRIS",  "PRISM",   "OLCI",  "SGLI", "MSI",   "L5TM",
    "L7ETMP",   "VIIRS", "MSI",     "HAWKEYE", "MISR",  "OLCI", "OCI",   "OCIS",
    "VIIRS",    "OLI",   "SPEXONE", "HARP2",   "HARP",
};

const char* const platformName[kSensorCount] = {
    "Orbview-2", "IRS-P3",      "ADEOS",      "AVHRR",   "KOMPSAT",   "Nimbus-7",    "Terra",
    "Aqua",      "IRS-P4",      "Oceansat-2", "Envisat", "Suomi-NPP", "OCRVC",       "ISS",
    "COMS",      "Landsat-8",   "SAC-D",      "PACE",    "AVIRIS",    "PRISM",       "Sentinel-3A",
    "GCOM_C",    "Sentinel-2A", "L5TM",       "L7ETMP",  "JPSS-1",    "Sentinel-2B", "Seahawk1",
    "Terra",     "Sentinel-3B", "PACE",       "PACE",    "JPSS-2",    "Landsat-9",   "PACE",
    "PACE",      "Air-HARP",
};

const char* const sensorDir[kSensorCount] = {
    "seawifs",  "mos",   "octs",    "avhrr",   "osmi",  "czcs", "modis", "modis",
    "ocm1",     "ocm2",  "meris",   "viirs",   "ocrvc", "hico", "goci",  "oli",
    "aquarius", "ocia",  "aviris",  "prism",   "olci",  "sgli", "msi",   "l5tm",
    "l7etmp",   "viirs", "msi",     "hawkeye", "misr",  "olci", "oci",   "ocis",
    "viirs",    "oli",   "spexone", "harp2",   "harp",
};

// The subsensor id of each sensor id; -1 for sensors without a subsensor.
const int subsensorId[kSensorCount] = {
    -1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, 4,  -1, -1, -1, 11, -1, -1, -1,
    -1, 8,  -1, 6,  -1, -1, 5, 7, -1, -1, 9,  -1, -1, 10, 12, -1, -1, -1,
};

// Ids 0 and 1 are reached only by passing the subsensor id directly.
const char* const subsensorDir[kSubsensorCount] = {
    "gac", "lac", "terra", "aqua", "npp", "j1", "s2a", "s2b", "s3a", "s3b", "j2", "l8", "l9",
};

bool isSensorId(int id) {
    return id >= 0 && id < kSensorCount;
}

const char* sensorColumn(const char* const (&column)[kSensorCount], int id) {
    return isSensorId(id) ? column[id] : nullptr;
}

} // namespace

namespace kesinfo {

const char* sensorNameOf(int sensorId) {
    return sensorColumn(sensorName, sensorId);
}

const char* sensorDirOf(int sensorId) {
    return sensorColumn(sensorDir, sensorId);
}

int subsensorIdOf(int sensorId) {
    return isSensorId(sensorId) ? subsensorId[sensorId] : -1;
}

const char* subsensorDirOf(int id) {
    return id >= 0 && id < kSubsensorCount ? subsensorDir[id] : nullptr;
}

} // namespace kesinfo

namespace {

int idOfName(const char* name) {
    if (name == nullptr)
        return -1;
    // A number outside the ids falls through to the name comparison, where it
    // matches nothing since no name or alias is a number.
    if (kesinfo::validInt(name)) {
        int id = std::atoi(name);
        if (isSensorId(id))
            return id;
    }
    if (strcasecmp(name, "hmodisa") == 0)
        return 7;
    if (strcasecmp(name, "hmodist") == 0)
        return 6;
    for (int id = 0; id < kSensorCount; ++id)
        if (strcasecmp(sensorName[id], name) == 0)
            return id;
    return -1;
}

int idOfInstrumentPlatform(const char* instrument, const char* platform) {
    if (instrument == nullptr || platform == nullptr)
        return -1;
    // The instrument must match whole; the platform text need only contain
    // the row's platform name.
    for (int id = 0; id < kSensorCount; ++id)
        if (strcasecmp(instrumentName[id], instrument) == 0 &&
            strcasestr(platform, platformName[id]) != nullptr)
            return id;
    return -1;
}

} // namespace

using kesinfo::atStatelessBoundary;

extern "C" {

const char* sensorId2SensorName(int sensorId) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::sensorNameOf(sensorId); });
}

const char* sensorId2InstrumentName(int sensorId) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return sensorColumn(instrumentName, sensorId); });
}

const char* sensorId2PlatformName(int sensorId) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return sensorColumn(platformName, sensorId); });
}

const char* sensorId2SensorDir(int sensorId) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::sensorDirOf(sensorId); });
}

int sensorId2SubsensorId(int sensorId) {
    return atStatelessBoundary(-1, [&] { return kesinfo::subsensorIdOf(sensorId); });
}

const char* subsensorId2SubsensorDir(int id) {
    return atStatelessBoundary<const char*>(nullptr, [&] { return kesinfo::subsensorDirOf(id); });
}

int sensorName2SensorId(const char* name) {
    return atStatelessBoundary(-1, [&] { return idOfName(name); });
}

int instrumentPlatform2SensorId(const char* instrument, const char* platform) {
    return atStatelessBoundary(-1, [&] { return idOfInstrumentPlatform(instrument, platform); });
}

const char* instrumentPlatform2SensorName(const char* instrument, const char* platform) {
    return atStatelessBoundary<const char*>(nullptr, [&] {
        return kesinfo::sensorNameOf(idOfInstrumentPlatform(instrument, platform));
    });
}

} // extern "C"
