// The sensor registry: id bounds, the columns of selected rows, the subsensor
// mapping, the name search with its aliases and numeric shortcut, and the
// instrument and platform search.
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <strings.h>

#include "kesinfo.h"

namespace {

// One expected registry row. A sensor without a subsensor has -1 in subsensor and null in
// subsensorDir, and the two go together in kRows.
struct Row {
    int id;
    const char* sensor;
    const char* instrument;
    const char* platform;
    const char* dir;
    int subsensor;
    const char* subsensorDir;
};

// The first and last rows, the rows with subsensors and the rows whose
// instrument or platform repeats.
const Row kRows[] = {
    {0, "SeaWiFS", "SeaWiFS", "Orbview-2", "seawifs", -1, nullptr},
    {3, "AVHRR", "AVHRR", "AVHRR", "avhrr", -1, nullptr},
    {6, "MODIST", "MODIS", "Terra", "modis", 2, "terra"},
    {7, "MODISA", "MODIS", "Aqua", "modis", 3, "aqua"},
    {8, "OCM1", "OCM", "IRS-P4", "ocm1", -1, nullptr},
    {9, "OCM2", "OCM-2", "Oceansat-2", "ocm2", -1, nullptr},
    {11, "VIIRSN", "VIIRS", "Suomi-NPP", "viirs", 4, "npp"},
    {15, "OLIL8", "OLI", "Landsat-8", "oli", 11, "l8"},
    {16, "Aquarius", "Aquarius", "SAC-D", "aquarius", -1, nullptr},
    {20, "OLCIS3A", "OLCI", "Sentinel-3A", "olci", 8, "s3a"},
    {21, "SGLI", "SGLI", "GCOM_C", "sgli", -1, nullptr},
    {22, "MSIS2A", "MSI", "Sentinel-2A", "msi", 6, "s2a"},
    {25, "VIIRSJ1", "VIIRS", "JPSS-1", "viirs", 5, "j1"},
    {26, "MSIS2B", "MSI", "Sentinel-2B", "msi", 7, "s2b"},
    {27, "HAWKEYE", "HAWKEYE", "Seahawk1", "hawkeye", -1, nullptr},
    {28, "MISR", "MISR", "Terra", "misr", -1, nullptr},
    {29, "OLCIS3B", "OLCI", "Sentinel-3B", "olci", 9, "s3b"},
    {30, "OCI", "OCI", "PACE", "oci", -1, nullptr},
    {32, "VIIRSJ2", "VIIRS", "JPSS-2", "viirs", 10, "j2"},
    {33, "OLIL9", "OLI", "Landsat-9", "oli", 12, "l9"},
    {34, "SPEXONE", "SPEXONE", "PACE", "spexone", -1, nullptr},
    {36, "HARP", "HARP", "Air-HARP", "harp", -1, nullptr},
};

// Compares two texts of which the expected one may be null. A null expectation is met by a null
// pointer and not by an empty string, so a column that wrongly gives "" still fails.
void expectText(const char* actual, const char* expected, const std::string& what) {
    if (expected == nullptr)
        EXPECT_EQ(actual, nullptr) << what;
    else
        EXPECT_STREQ(actual, expected) << what;
}

} // namespace

TEST(SensorTable, RowsGiveTheirColumns) {
    for (const Row& r : kRows) {
        std::string at = "id " + std::to_string(r.id);
        expectText(sensorId2SensorName(r.id), r.sensor, at);
        expectText(sensorId2InstrumentName(r.id), r.instrument, at);
        expectText(sensorId2PlatformName(r.id), r.platform, at);
        expectText(sensorId2SensorDir(r.id), r.dir, at);
        EXPECT_EQ(sensorId2SubsensorId(r.id), r.subsensor) << at;
        // The subsensor id goes straight into the directory lookup: MODISA gives 7, then 3, then
        // "aqua". SeaWiFS gives -1, which the lookup must answer with null instead of indexing
        // with it.
        expectText(subsensorId2SubsensorDir(sensorId2SubsensorId(r.id)), r.subsensorDir, at);
    }
}

TEST(SensorTable, IdsOutsideTheTableGiveNullAndMinusOne) {
    // The table's ids run from 0 to 36, so 37 is the first one past the end. INT_MIN and INT_MAX
    // would expose a bounds check that does arithmetic on the id before comparing it.
    for (int id : {-1, 37, 38, -999, INT_MIN, INT_MAX}) {
        std::string at = "id " + std::to_string(id);
        EXPECT_EQ(sensorId2SensorName(id), nullptr) << at;
        EXPECT_EQ(sensorId2InstrumentName(id), nullptr) << at;
        EXPECT_EQ(sensorId2PlatformName(id), nullptr) << at;
        EXPECT_EQ(sensorId2SensorDir(id), nullptr) << at;
        EXPECT_EQ(sensorId2SubsensorId(id), -1) << at;
    }
}

TEST(SensorTable, EveryRowIsFilledAndSensorNamesAreUniqueIgnoringCase) {
    // The null checks are assertions because strcasecmp below needs two real strings. They run in
    // rising id order, so each lower name has been checked by the time the inner loop compares
    // with it.
    for (int id = 0; id <= 36; ++id) {
        ASSERT_NE(sensorId2SensorName(id), nullptr) << id;
        ASSERT_NE(sensorId2InstrumentName(id), nullptr) << id;
        ASSERT_NE(sensorId2PlatformName(id), nullptr) << id;
        ASSERT_NE(sensorId2SensorDir(id), nullptr) << id;
        // Comparing with lower ids covers each pair once. Names that differ just in case would be
        // ambiguous, because sensorName2SensorId takes "modisa" and "MODISA" alike.
        for (int other = 0; other < id; ++other)
            EXPECT_NE(strcasecmp(sensorId2SensorName(id), sensorId2SensorName(other)), 0)
                << id << " and " << other;
    }
}

TEST(SubsensorTable, DirectoriesAndBounds) {
    // The position is the subsensor id, so the order matters: entry 3 is "aqua", the subsensor
    // that kRows gives for MODISA.
    const char* expected[] = {"gac", "lac", "terra", "aqua", "npp", "j1", "s2a",
                              "s2b", "s3a", "s3b",   "j2",   "l8",  "l9"};
    for (int id = 0; id < 13; ++id)
        EXPECT_STREQ(subsensorId2SubsensorDir(id), expected[id]) << id;
    for (int id : {-1, 13, 16, INT_MIN, INT_MAX})
        EXPECT_EQ(subsensorId2SubsensorDir(id), nullptr) << id;
    // Subsensors 0 and 1 have directories but no sensor maps to them.
    for (int id = 0; id <= 36; ++id) {
        // SeaWiFS is a case in point: its subsensor is -1, although "gac" and "lac" stand in the
        // directory table.
        EXPECT_NE(sensorId2SubsensorId(id), 0) << id;
        EXPECT_NE(sensorId2SubsensorId(id), 1) << id;
    }
}

TEST(SensorName2SensorId, NamesAliasesAndNumbers) {
    // Names match as a whole and ignoring case, without trimming: "MODIS" is an instrument of two
    // rows but no sensor, and "MODISA " fails for its blank. The numeric shortcut takes plain
    // digits, so "007" is 7 while "+7" and " 7" are not numbers here. "37" is past the last row,
    // and "99999999999" does not fit an int and must not wrap to some valid id.
    struct Case {
        const char* name;
        int id;
    } cases[] = {
        {"modisa", 7},  {"MODISA", 7},  {"hmodisa", 7}, {"HMODISA", 7},      {"HMODIST", 6},
        {"hmodist", 6}, {"seawifs", 0}, {"SeaWiFS", 0}, {"aquarius", 16},    {"harp", 36},
        {"HARP2", 35},  {"OCIS", 31},   {"MODIS", -1},  {"VIIRS", -1},       {"OLI", -1},
        {"OLCI", -1},   {"MSI", -1},    {"OCM", -1},    {"OCM-2", -1},       {"aqua", -1},
        {"Terra", -1},  {"modis", -1},  {"", -1},       {" MODISA", -1},     {"MODISA ", -1},
        {"7", 7},       {"0", 0},       {"36", 36},     {"37", -1},          {"-1", -1},
        {"007", 7},     {"+7", -1},     {" 7", -1},     {"99999999999", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sensorName2SensorId(c.name), c.id) << "[" << c.name << "]";
    EXPECT_EQ(sensorName2SensorId(nullptr), -1);
}

TEST(SensorName2SensorId, EverySensorNameFindsItsOwnRow) {
    // The round trip works for all ids because the sensor names are unique ignoring case; with a
    // shared name, one of the two rows could not be reached.
    for (int id = 0; id <= 36; ++id)
        EXPECT_EQ(sensorName2SensorId(sensorId2SensorName(id)), id);
}

TEST(InstrumentPlatform, FirstRowWithWholeInstrumentAndContainedPlatformWins) {
    // The platform test looks for the row's platform inside the argument, not the other way round.
    // "EOS-Aqua satellite" contains "Aqua" and gives 7, but "NPP" does not contain "Suomi-NPP" and
    // gives -1. "Aqua and Terra" contains the platforms of rows 6 and 7, and the lower row wins.
    // The instrument has to be the entire column, so "MODI" and "MODISA" find nothing.
    struct Case {
        const char* instrument;
        const char* platform;
        int id;
    } cases[] = {
        {"modis", "aqua", 7},
        {"MODIS", "Terra", 6},
        {"MODIS", "Aqua and Terra", 6},
        {"MODIS", "EOS-Aqua satellite", 7},
        {"MISR", "Terra", 28},
        {"OCI", "PACE", 30},
        {"OCIS", "PACE", 31},
        {"HARP2", "pace", 35},
        {"HARP", "PACE", -1},
        {"HARP", "Air-HARP", 36},
        {"VIIRS", "Suomi-NPP", 11},
        {"VIIRS", "JPSS-1", 25},
        {"VIIRS", "JPSS-2", 32},
        {"VIIRS", "NPP", -1},
        {"OLI", "Landsat-9", 33},
        {"OLCI", "Sentinel-3B", 29},
        {"MODIS", "", -1},
        {"MODI", "Aqua", -1},
        {"MODISA", "Aqua", -1},
        {"", "Aqua", -1},
    };
    for (const Case& c : cases) {
        std::string at = std::string("[") + c.instrument + "] [" + c.platform + "]";
        EXPECT_EQ(instrumentPlatform2SensorId(c.instrument, c.platform), c.id) << at;
        const char* name = instrumentPlatform2SensorName(c.instrument, c.platform);
        // EXPECT_EQ on two char pointers compares addresses, so a copy of the name with the same
        // text would fail.
        if (c.id < 0)
            EXPECT_EQ(name, nullptr) << at;
        else
            EXPECT_EQ(name, sensorId2SensorName(c.id)) << at; // the table's own pointer
    }
    EXPECT_EQ(instrumentPlatform2SensorId(nullptr, "Aqua"), -1);
    EXPECT_EQ(instrumentPlatform2SensorId("MODIS", nullptr), -1);
    EXPECT_EQ(instrumentPlatform2SensorName(nullptr, "Aqua"), nullptr);
    EXPECT_EQ(instrumentPlatform2SensorName("MODIS", nullptr), nullptr);
}

// No two rows share both instrument and platform, so every row is found from
// its own columns.
TEST(InstrumentPlatform, EveryRowIsFoundFromItsOwnColumns) {
    // A row would be hidden if an earlier one had the same instrument and a platform contained in
    // its own. Row 7, for instance, is reached because "Aqua" does not contain row 6's "Terra".
    for (int id = 0; id <= 36; ++id)
        EXPECT_EQ(
            instrumentPlatform2SensorId(sensorId2InstrumentName(id), sensorId2PlatformName(id)),
            id);
}
