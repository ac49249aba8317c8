// The bands as people know them: the BandName and FWHM keys of a
// characteristics file, the band record, the band of a name, the nearest
// band with its width, the regions, and the sensors an alias stands for.
// Fixture files live in temporary data roots; every test starts with no
// sensor loaded.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bandConstants.h"
#include "bandRegions.h"
#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "test_support.h"

namespace {

constexpr int kSeaWiFS = 0; // reads seawifs/kelvo_sensor_info.dat
const char* const kSeaWiFSFile = "seawifs/kelvo_sensor_info.dat";

class Bands : public ::testing::Test {
  protected:
    void SetUp() override {
        kesinfo::releaseSensorInfoState();
        want_verbose = 0;
        root.activate();
    }
    void TearDown() override { kesinfo::releaseSensorInfoState(); }

    // Writes SeaWiFS's file and forgets every load, so the next question
    // reads it.
    void writeFile(const std::string& content) {
        root.write(kSeaWiFSFile, content);
        kesinfo::releaseSensorInfoState();
    }

    TempDataRoot root;
};

// Three bands with names and widths, and the lines the reader must pass
// over: keys before the first Nbands line, numbers outside 1..3, later lines
// for a band already given, a width that is not a positive number.
const char* const kLabelled = "BandName(1) = early\n"
                              "FWHM(1) = 99\n"
                              "Nbands = 3\n"
                              "Lambda(1) = 412\n"
                              "Lambda(2) = 443.5\n"
                              "Lambda(3) = 865\n"
                              "BandName(1) = B1\n"
                              "BandName(1) = later\n"
                              "FWHM(1) = 20\n"
                              "FWHM(1) = 40\n"
                              "BandName(0) = zero\n"
                              "BandName(4) = four\n"
                              "FWHM(4) = 10\n"
                              "BandName(865) = byWavelength\n"
                              "FWHM(2) = -5\n"
                              "BandName(3) = Oa17\n"
                              "FWHM(3) = 40\n";

TEST_F(Bands, RecordsGiveNamesWidthsAndRegionsByTheFirstLineForEachBand) {
    writeFile(kLabelled);
    struct Case {
        int number;
        const char* name;
        double centre;
        double width;
        int region;
    } cases[] = {
        {1, "B1", 412.0, 20.0, KESINFO_REGION_VISIBLE},
        {2, nullptr, 443.5, 0.0, KESINFO_REGION_VISIBLE}, // -5 is no width
        {3, "Oa17", 865.0, 40.0, KESINFO_REGION_NIR},
    };
    for (const Case& c : cases) {
        kesinfoBand band{};
        ASSERT_EQ(kesinfoSensorBand(kSeaWiFS, 0, c.number, &band), c.number);
        EXPECT_EQ(band.number, c.number);
        expectText(band.name, c.name);
        EXPECT_DOUBLE_EQ(band.centre, c.centre);
        EXPECT_DOUBLE_EQ(band.width, c.width) << c.number;
        EXPECT_EQ(band.region, c.region);
    }
    for (int outside : {0, 4, -1}) {
        kesinfoBand band{};
        band.number = 77;
        EXPECT_EQ(kesinfoSensorBand(kSeaWiFS, 0, outside, &band), 0) << outside;
        EXPECT_EQ(band.number, 77) << "left untouched";
    }
}

TEST_F(Bands, NamesDenoteTheirBandWithCaseIgnored) {
    writeFile(kLabelled);
    struct Case {
        const char* name;
        int band;
    } cases[] = {
        {"B1", 1},   {"b1", 1},   {"OA17", 3}, {"early", 0}, {"later", 0},
        {"zero", 0}, {"four", 0}, {"", 0},     {"B", 0},     {"byWavelength", 0},
    };
    for (const Case& c : cases) {
        kesinfoBand band{};
        EXPECT_EQ(kesinfoBandOfName(kSeaWiFS, 0, c.name, &band), c.band) << c.name;
        if (c.band > 0) {
            EXPECT_EQ(band.number, c.band);
        }
    }
    EXPECT_EQ(kesinfoBandOfName(kSeaWiFS, 0, "Oa17", nullptr), 3);
}

TEST_F(Bands, NearestBandWithDistanceWidthAndTies) {
    writeFile(kLabelled);
    struct Case {
        double wavelength;
        int band;
        double distance;
        int within;
    } cases[] = {
        {412.0, 1, 0.0, 1},     {421.9, 1, 9.9, 1},  // inside the 20 nm width
        {423.0, 1, 11.0, 0},                         // past its half width
        {427.75, 1, 15.75, 0},                       // midway between 412 and 443.5: the lower band
        {427.76, 2, 15.74, 0},                       // band 2 has no width, so never holds one
        {443.5, 2, 0.0, 0},     {885.0, 3, 20.0, 1}, // exactly half the width away
        {2000.0, 3, 1135.0, 0}, {-1.0e9, 1, 1.0e9 + 412, 0}, // far below every band
    };
    for (const Case& c : cases) {
        kesinfoBand band{};
        double distance = -1;
        int within = -1;
        EXPECT_EQ(kesinfoNearestBand(kSeaWiFS, 0, c.wavelength, &band, &distance, &within), c.band)
            << c.wavelength;
        EXPECT_EQ(band.number, c.band) << c.wavelength;
        EXPECT_NEAR(distance, c.distance, 1e-9) << c.wavelength;
        EXPECT_EQ(within, c.within) << c.wavelength;
    }
    EXPECT_EQ(kesinfoNearestBand(kSeaWiFS, 0, std::nan(""), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(kesinfoNearestBand(kSeaWiFS, 0, 500, nullptr, nullptr, nullptr), 2);
}

TEST_F(Bands, AFileWithoutNamesOrWidthsAnswersNullNamesAndNoWidth) {
    writeFile("Nbands = 2\nLambda(1) = 390\nLambda(2) = 11000\n");
    kesinfoBand band{};
    ASSERT_EQ(kesinfoSensorBand(kSeaWiFS, 0, 2, &band), 2);
    EXPECT_EQ(band.name, nullptr);
    EXPECT_EQ(band.width, 0.0);
    EXPECT_EQ(band.region, KESINFO_REGION_TIR);
    EXPECT_EQ(kesinfoBandOfName(kSeaWiFS, 0, "1", nullptr), 0);
    int within = -1;
    EXPECT_EQ(kesinfoNearestBand(kSeaWiFS, 0, 390, nullptr, nullptr, &within), 1);
    EXPECT_EQ(within, 0);
}

// Infrared bands are records too, numbered after the others as the arrays
// hold them; names may stand for them.
TEST_F(Bands, InfraredBandsAreNumberedAfterTheOthers) {
    writeFile("Nbands = 3\nLambda(1) = 443\nLambda(2) = 3750\nLambda(3) = 550\n"
              "BandName(2) = 20\nBandName(3) = 4\n");
    EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, "NbandsIR", nullptr), 2);
    kesinfoBand band{};
    EXPECT_EQ(kesinfoBandOfName(kSeaWiFS, 0, "4", &band), 3);
    EXPECT_EQ(band.region, KESINFO_REGION_VISIBLE);
    EXPECT_EQ(kesinfoNearestBand(kSeaWiFS, 0, 3700, &band, nullptr, nullptr), 2);
    expectText(band.name, "20");
    EXPECT_EQ(band.region, KESINFO_REGION_MWIR);
}

// A name handed out stays readable after other sensors are loaded, as the
// arrays do.
TEST_F(Bands, NamesLiveAsLongAsTheLoadsArrays) {
    writeFile(
        "Nbands = 1\nLambda(1) = 443\nBandName(1) = a-long-band-name-past-any-small-buffer\n");
    kesinfoBand band{};
    ASSERT_EQ(kesinfoSensorBand(kSeaWiFS, 0, 1, &band), 1);
    root.write("modis/aqua/kelvo_sensor_info.dat",
               "Nbands = 1\nLambda(1) = 412\nBandName(1) = 8\n");
    kesinfoReload();
    kesinfoBand other{};
    ASSERT_EQ(kesinfoSensorBand(7, 0, 1, &other), 1);
    expectText(band.name, "a-long-band-name-past-any-small-buffer");
    expectText(other.name, "8");
}

TEST(BandRegions, BoundariesAndNames) {
    struct Case {
        double centre;
        int region;
    } cases[] = {
        {-5, KESINFO_REGION_UV},          {315, KESINFO_REGION_UV},
        {399.99, KESINFO_REGION_UV},      {400, KESINFO_REGION_VISIBLE},
        {699.99, KESINFO_REGION_VISIBLE}, {700, KESINFO_REGION_NIR},
        {999.9, KESINFO_REGION_NIR},      {1000, KESINFO_REGION_SWIR},
        {2999, KESINFO_REGION_SWIR},      {3000, KESINFO_REGION_MWIR},
        {7999.9, KESINFO_REGION_MWIR},    {8000, KESINFO_REGION_TIR},
        {1e30, KESINFO_REGION_TIR},       {std::nan(""), KESINFO_REGION_UV},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kesinfo::bandRegionOf(c.centre), c.region) << c.centre;
    const char* names[] = {"UV", "visible", "NIR", "SWIR", "MWIR", "TIR"};
    for (int r = 0; r < 6; ++r)
        expectText(kesinfoRegionName(r), names[r]);
    EXPECT_EQ(kesinfoRegionName(-1), nullptr);
    EXPECT_EQ(kesinfoRegionName(6), nullptr);
}

// ---- The sample root -----------------------------------------------------------

// Names, the nearest band and its width, per sensor of the bundled root.
TEST(SampleRootBands, NamesAndNearestBandsOfEverySensor) {
    setenv("KESDATAROOT", KESINFO_SOURCE_DIR "/data", 1);
    kesinfo::releaseSensorInfoState();
    struct Case {
        int sensor;
        const char* name;    // an instrument band name
        int named;           // the band it denotes (0: none)
        double wavelength;   // and a wavelength
        const char* nearest; // the name of the band nearest it
        int within;
    } cases[] = {
        {0, "8", 8, 865, "8", 1},      // SeaWiFS
        {7, "9", 2, 443, "9", 1},      // MODIS's band 9 is kesinfo's band 2
        {7, "2", 12, 858, "2", 1},     // and its band 2 lies at 859 nm
        {7, "31", 23, 11000, "31", 1}, // thermal
        {6, "B9", 0, 600, "4", 0},     // 45 nm from 555 and 645: the lower band
        {11, "m4", 4, 560, "M4", 1},   // VIIRSN
        {11, "M15", 15, 10763, "M15", 1},  {20, "Oa06", 6, 560, "Oa06", 1}, // OLCIS3A
        {20, "Oa21", 21, 1100, "Oa21", 0}, {30, "1", 0, 412.5, nullptr, 1}, // OCI: widths, no names
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kesinfoBandOfName(c.sensor, 0, c.name, nullptr), c.named)
            << c.sensor << " " << c.name;
        kesinfoBand band{};
        int within = -1;
        ASSERT_GT(kesinfoNearestBand(c.sensor, 0, c.wavelength, &band, nullptr, &within), 0);
        expectText(band.name, c.nearest);
        EXPECT_EQ(within, c.within) << c.sensor << " " << c.wavelength;
        EXPECT_GT(band.width, 0) << "every sample band has its width";
    }
    kesinfo::releaseSensorInfoState();
}

// ---- Files with and without the keys load the same arrays -----------------

// Every array and count that the query hands out, copied.
struct Loaded {
    int nbands = -1, nbandsir = -1, nbandsvis = -1;
    std::vector<std::vector<float>> floats;
    std::vector<std::vector<int>> ints;
    bool operator==(const Loaded& o) const {
        // Compared bit for bit, so that NaN equals NaN.
        if (nbands != o.nbands || nbandsir != o.nbandsir || nbandsvis != o.nbandsvis ||
            ints != o.ints || floats.size() != o.floats.size())
            return false;
        for (std::size_t i = 0; i < floats.size(); ++i)
            if (floats[i].size() != o.floats[i].size() ||
                std::memcmp(floats[i].data(), o.floats[i].data(),
                            floats[i].size() * sizeof(float)) != 0)
                return false;
        return true;
    }
};

Loaded loadAll(int sensor) {
    Loaded loaded;
    loaded.nbands = rdsensorinfo(sensor, 0, "Nbands", nullptr);
    loaded.nbandsir = rdsensorinfo(sensor, 0, "NbandsIR", nullptr);
    loaded.nbandsvis = rdsensorinfo(sensor, 0, "NbandsVIS", nullptr);
    if (loaded.nbands < 0)
        return loaded;
    std::size_t total = static_cast<std::size_t>(loaded.nbands + loaded.nbandsir);
    for (const char* name : {"Bindx", "iwave"}) {
        int* array = nullptr;
        rdsensorinfo(sensor, 0, name, &array);
        loaded.ints.emplace_back(array, array + total);
    }
    std::vector<std::string> names = {"fwave"};
    for (const kesinfo::BandConstant& c : kesinfo::kBandConstants)
        names.emplace_back(c.queryName);
    for (const std::string& name : names) {
        float* array = nullptr;
        rdsensorinfo(sensor, 0, name.c_str(), &array);
        loaded.floats.emplace_back(array, array + total);
    }
    return loaded;
}

// A random characteristics file: bands of random wavelengths (some beyond
// 3000 nm, some repeated, some missing), constants keyed by band number or by
// wavelength, a later Nbands line now and then, comments and noise.
std::vector<std::string> randomLines(std::mt19937& random) {
    std::uniform_int_distribution<int> bandCount(1, 12);
    int bands = bandCount(random);
    std::vector<std::string> lines = {"# generated", "Nbands = " + std::to_string(bands)};
    std::vector<int> wavelengths;
    const int choices[] = {412, 443, 443, 555, 720, 721, 865, 3000, 3001, 3750, 11000};
    for (int i = 0; i < bands; ++i)
        wavelengths.push_back(choices[random() % (sizeof choices / sizeof choices[0])]);
    int lineCount = 5 + static_cast<int>(random() % 40);
    for (int l = 0; l < lineCount; ++l) {
        int band = 1 + static_cast<int>(random() % static_cast<unsigned>(bands + 2)) - 1;
        switch (random() % 6) {
        case 0:
        case 1:
            lines.push_back("Lambda(" + std::to_string(band) +
                            ") = " + std::to_string(wavelengths[random() % wavelengths.size()]) +
                            (random() % 2 ? ".5" : ""));
            break;
        case 2:
            lines.push_back(std::string(kesinfo::kBandConstants[random() % 32].keyStem) + "(" +
                            std::to_string(band) + ") = " + std::to_string(random() % 1000) +
                            ".25");
            break;
        case 3:
            lines.push_back(std::string(kesinfo::kBandConstants[random() % 32].keyStem) + "(" +
                            std::to_string(wavelengths[random() % wavelengths.size()]) +
                            ") = " + std::to_string(random() % 100));
            break;
        case 4:
            if (random() % 8 == 0)
                lines.push_back("Nbands = " + std::to_string(bandCount(random)));
            else
                lines.push_back("# comment");
            break;
        default:
            lines.push_back("unknown_key(" + std::to_string(band) + ") = 1");
        }
    }
    return lines;
}

// The same lines with BandName and FWHM lines put anywhere, with any number
// (also wavelengths that other keys would take as a band's), any value.
std::vector<std::string> withLabels(std::vector<std::string> lines, std::mt19937& random) {
    const char* values[] = {"M4", "Oa06", "9", "", "-3", "nan", "1e40", "0", "12.5", "x=y"};
    int count = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < count; ++i) {
        const char* stem = random() % 2 ? kesinfo::kBandNameKeyStem : kesinfo::kBandWidthKeyStem;
        const int numbers[] = {0, 1, 2, 3, 5, 12, 13, 443, -1};
        std::string line =
            std::string(stem) + "(" +
            std::to_string(numbers[random() % (sizeof numbers / sizeof numbers[0])]) +
            ") = " + values[random() % (sizeof values / sizeof values[0])];
        std::size_t at = random() % (lines.size() + 1);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(Bands, FilesWithTheNewKeysLoadTheArraysOfFilesWithout) {
    std::mt19937 random(20240521);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> plain = randomLines(random);
        std::vector<std::string> labelled = withLabels(plain, random);
        writeFile(joined(plain));
        Loaded expected = loadAll(kSeaWiFS);
        writeFile(joined(labelled));
        Loaded actual = loadAll(kSeaWiFS);
        ASSERT_TRUE(actual == expected) << "plain:\n"
                                        << joined(plain) << "labelled:\n"
                                        << joined(labelled);
        // And every record agrees with the arrays it came from.
        int total = expected.nbands < 0 ? 0 : expected.nbands + expected.nbandsir;
        for (int n = 1; n <= total; ++n) {
            kesinfoBand band{};
            ASSERT_EQ(kesinfoSensorBand(kSeaWiFS, 0, n, &band), n);
            float centre = static_cast<float>(band.centre);
            ASSERT_EQ(std::memcmp(&centre, &expected.floats[0][static_cast<std::size_t>(n - 1)],
                                  sizeof centre),
                      0);
        }
    }
}

// ---- Faults -----------------------------------------------------------------

TEST_F(Bands, AFailedLoadIsTheQuerysFailureInBothModes) {
    // No file at all: exit mode prints the query's message and answers -1
    // without ending the process, as rdsensorinfo does.
    std::string unopened = "-E- sensor/rdsensorinfo.cpp line ";
    std::vector<std::function<int()>> questions = {
        [] {
            kesinfoBand band{};
            return kesinfoSensorBand(kSeaWiFS, 0, 1, &band);
        },
        [] { return kesinfoBandOfName(kSeaWiFS, 0, "1", nullptr); },
        [] { return kesinfoNearestBand(kSeaWiFS, 0, 443, nullptr, nullptr, nullptr); },
    };
    for (const auto& question : questions) {
        ChildResult child = runInChild([&] {
            int result = question();
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(result == -1 ? 40 : 41);
        });
        EXPECT_EQ(child.status, 40);
        EXPECT_EQ(child.out, "");
        EXPECT_EQ(child.err.rfind(unopened, 0), 0u) << child.err;
        EXPECT_NE(child.err.find(": unable to open " + root.path() + "/" + kSeaWiFSFile +
                                 " for reading\n"),
                  std::string::npos)
            << child.err;

        int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
        EXPECT_EQ(question(), -1);
        EXPECT_EQ(kesinfoLastFaultKind(), KESINFO_KEPT_FAULT);
        ASSERT_NE(kesinfoLastFault(), nullptr);
        EXPECT_EQ(std::string(kesinfoLastFault()).rfind(unopened, 0), 0u);
        kesinfoSetFaultMode(previous);
    }
}

TEST_F(Bands, NullArgumentsAreRefusedWithTheirNames) {
    writeFile("Nbands = 1\nLambda(1) = 443\n");
    for (int mode : {KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN}) {
        int previous = kesinfoSetFaultMode(mode);
        EXPECT_EQ(kesinfoSensorBand(kSeaWiFS, 0, 1, nullptr), -1);
        if (mode == KESINFO_FAULT_RETURN)
            expectText(kesinfoLastFault(), "-E- kesinfoSensorBand: band is a null pointer");
        EXPECT_EQ(kesinfoBandOfName(kSeaWiFS, 0, nullptr, nullptr), -1);
        if (mode == KESINFO_FAULT_RETURN)
            expectText(kesinfoLastFault(), "-E- kesinfoBandOfName: name is a null pointer");
        EXPECT_EQ(kesinfoSensorsOfAlias("SNPP", nullptr, 1), -1);
        if (mode == KESINFO_FAULT_RETURN)
            expectText(kesinfoLastFault(), "-E- kesinfoSensorsOfAlias: ids is a null pointer");
        EXPECT_EQ(kesinfoSensorsOfAlias("SNPP", nullptr, -1), -1);
        kesinfoSetFaultMode(previous);
    }
}

// ---- Aliases ------------------------------------------------------------------

TEST(SensorAliases, AnAliasAnswersEverySensorItNames) {
    struct Case {
        const char* name;
        std::vector<int> ids;
    } cases[] = {
        {"SNPP", {11}},         {"suomi-npp", {11}}, {"NOAA-20", {25}},
        {"JPSS-1", {25}},       {"NOAA-21", {32}},   {"S3A", {20}},
        {"s3b", {29}},          {"Aqua", {7}}, // not Aquarius
        {"Terra", {6, 28}},                    // MODIS and MISR fly on Terra
        {"PACE", {30, 34, 35}},                // OCI, SPEXone, HARP2
        {"MODISA", {7}},                       // a registry name is that sensor alone
        {"hmodist", {6}},       {"30", {30}},        {"Aquarius", {16}},
        {"SNPP,", {}},          {"NPP SNPP", {}},    {"", {}},
        {"Sentinel", {}},
    };
    for (const Case& c : cases) {
        int ids[8] = {-5, -5, -5, -5, -5, -5, -5, -5};
        int count = kesinfoSensorsOfAlias(c.name, ids, 8);
        ASSERT_EQ(count, static_cast<int>(c.ids.size())) << c.name;
        EXPECT_EQ(std::vector<int>(ids, ids + count), c.ids) << c.name;
        EXPECT_EQ(ids[count], -5) << c.name;
        EXPECT_EQ(kesinfoSensorsOfAlias(c.name, nullptr, 0), count) << c.name;
    }
    EXPECT_EQ(kesinfoSensorsOfAlias(nullptr, nullptr, 0), 0);
    // The count is every sensor named, even past the room given.
    int first[1] = {-5};
    EXPECT_EQ(kesinfoSensorsOfAlias("PACE", first, 1), 3);
    EXPECT_EQ(first[0], 30);
    // The registry's own conversion knows no alias.
    EXPECT_EQ(sensorName2SensorId("SNPP"), -1);
    EXPECT_EQ(sensorName2SensorId("Aqua"), -1);
}

} // namespace
