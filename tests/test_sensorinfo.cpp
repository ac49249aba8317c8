// The sensor characteristics: line and key splitting, the band values a file
// gives, the band split, the file search, the query's cache and pointers, the
// messages and the verbose band tables. Fixture files live in temporary data
// roots; every test starts with no sensor remembered.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bandConstants.h"
#include "bands.h"
#include "characteristicsFile.h"
#include "characteristicsLine.h"
#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "test_support.h"

namespace {

// The source path as the library's messages print it; the expected texts below are built from it.
const std::string kSource = "sensor/rdsensorinfo.cpp";
const char* const kInfoFile = "kelvo_sensor_info.dat";

// Sensor 0 (SeaWiFS) has no subsensor; 6 (MODIST) and 7 (MODISA) share the
// directory "modis" with the subsensors "terra" and "aqua".
constexpr int kSeaWiFS = 0;
constexpr int kModisTerra = 6;
constexpr int kModisAqua = 7;

// The pointer that a query stores, or null when it stores none.
template <typename T> T* pointerOf(int sensor, const char* name, int* result = nullptr) {
    // T has to be the array's real element type: int for the counts, Bindx, iwave and Lambda,
    // float for fwave and the band constants. The same query function takes an int** and a float**
    // alike, so the compiler does not catch a mix-up.
    T* pointer = nullptr;
    int r = rdsensorinfo(sensor, 0, name, &pointer);
    if (result != nullptr)
        *result = r;
    return pointer;
}

// Every element that an array query reports: the visible and near-infrared
// bands it counts, and the infrared bands after them.
template <typename T> std::vector<T> bandsOf(int sensor, const char* name) {
    // An array query returns the number of bands without the infrared ones. For the wavelengths
    // 412.3, 442.7 and 3959.5 it gives 2 and NbandsIR gives 1, so the vector gets all 3 elements.
    // The second query asks for the same sensor and so leaves the array in place.
    int count = 0;
    T* array = pointerOf<T>(sensor, name, &count);
    int infrared = rdsensorinfo(sensor, 0, "NbandsIR", nullptr);
    if (array == nullptr || count < 0 || infrared < 0)
        return {};
    return std::vector<T>(array, array + count + infrared);
}

// The three counts of a loaded sensor. The infrared bands are not part of nbands, while the
// visible ones are a subset of it: 412, 800 and 3959 give {2, 1, 1}.
struct Counts {
    int nbands, nbandsir, nbandsvis;
    bool operator==(const Counts& o) const {
        return nbands == o.nbands && nbandsir == o.nbandsir && nbandsvis == o.nbandsvis;
    }
};
// Lets a failed comparison print the numbers.
std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{" << c.nbands << ", " << c.nbandsir << ", " << c.nbandsvis << "}";
}

Counts countsOf(int sensor) {
    // The first query loads the file if the sensor is not the remembered one; the other two are
    // then answered from memory.
    return {rdsensorinfo(sensor, 0, "Nbands", nullptr),
            rdsensorinfo(sensor, 0, "NbandsIR", nullptr),
            rdsensorinfo(sensor, 0, "NbandsVIS", nullptr)};
}

// A query run in a child, for the messages: its result and both streams.
struct QueryRun {
    int result;
    std::string out;
    std::string err;
};

// The child exits with the result + 1, so results from -1 to 126 come back.
QueryRun runQueryInChild(const std::function<int()>& query) {
    ChildResult child = runInChild([&] {
        int result = query();
        // _exit does not flush the stdio buffers, so without these two calls the text of the query
        // could be lost.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(result + 1);
    });
    return {child.status - 1, child.out, child.err};
}

// Gives each test its own temporary data root and a library that remembers no sensor. Googletest
// builds a new fixture object per test, so files from one test cannot be found by another.
class SensorInfo : public ::testing::Test {
  protected:
    void SetUp() override {
        // The remembered sensor outlives a test. Without the reset, a query could be answered with
        // the values of the previous test's file.
        kesinfo::resetSensorInfoState();
        want_verbose = 0;
        root.activate();
    }
    void TearDown() override { want_verbose = 0; }

    // Writes the characteristics file of a directory below the root.
    void writeInfo(const std::string& directory, const std::string& content) {
        root.write(directory + "/" + kInfoFile, content);
    }
    std::string infoPath(const std::string& directory) const {
        return root.path() + "/" + directory + "/" + kInfoFile;
    }
    // Once the file is gone, a correct answer for its sensor can come from memory only.
    void removeInfo(const std::string& directory) const {
        std::filesystem::remove(infoPath(directory));
    }

    TempDataRoot root;
};

// Builds a file whose count covers all entries but which has no Lambda line for an empty one.
// {"412", "", "865"} gives "Nbands = 3", "Lambda(1) = 412" and "Lambda(3) = 865", so band 2 keeps
// the wavelength 0.
std::string lambdaFile(const std::vector<std::string>& wavelengths) {
    std::string text = "Nbands = " + std::to_string(wavelengths.size()) + "\n";
    for (std::size_t i = 0; i < wavelengths.size(); ++i)
        if (!wavelengths[i].empty())
            text += "Lambda(" + std::to_string(i + 1) + ") = " + wavelengths[i] + "\n";
    return text;
}

} // namespace

// ---- Splitting lines and keys ----------------------------------------------

TEST(Parseline, SplitsKeyAndValueAtTheFirstEquals) {
    // The key loses the blanks at its ends but keeps inner ones, while the value stops at its
    // first blank: "a = b c" gives "b". A second equals sign belongs to the value, so "a=b=c"
    // gives "b=c".
    struct Case {
        const char* line;
        const char* key;
        const char* value;
    } cases[] = {
        {"Nbands = 8\n", "Nbands", "8"},
        {"  F0(1)  =   171.18  more words\n", "F0(1)", "171.18"},
        {"key with blank = v\n", "key with blank", "v"},
        {"   = 5\n", "", "5"},
        {"=5", "", "5"},
        {"k =", "k", ""},
        {"k =  \t \n", "k", ""},
        {"\tk\t=\tv\r\n", "k", "v"},
        {"\v\fk\v=\fv\v", "k", "v"},
        {"a=b=c", "a", "b=c"},
        {"a = b c", "a", "b"},
        {"a\xa0 = \xa0z", "a\xa0", "\xa0z"}, // only the six C white-space bytes are blanks
        {"# not = skipped here", "# not", "skipped"},
        {"no equals sign\n", "", ""}, // outside the contract: copies nothing
    };
    for (const Case& c : cases) {
        // Neither part can be longer than the line, so its length plus a terminator is enough. The
        // zero fill makes both buffers read as "" when the call copies nothing, as in the last
        // case.
        std::vector<char> key(std::strlen(c.line) + 1, '\0');
        std::vector<char> value(std::strlen(c.line) + 1, '\0');
        parseline(c.line, key.data(), value.data());
        EXPECT_STREQ(key.data(), c.key) << "[" << c.line << "]";
        EXPECT_STREQ(value.data(), c.value) << "[" << c.line << "]";
    }
}

TEST(BandKey, AcceptsOnlyTheCanonicalIntegerSpelling) {
    // A number is accepted if printing it with "%d" would give the same characters. That rules out
    // "01", "+1" and "-0", blanks inside the brackets, and values just outside the int range such
    // as 2147483648. An empty name is no error at this level.
    struct Case {
        const char* key;
        bool ok;
        const char* name;
        int number;
    } cases[] = {
        {"F0(1)", true, "F0", 1},
        {"oobwv12(443)", true, "oobwv12", 443},
        {"F0(0)", true, "F0", 0},
        {"F0(-1)", true, "F0", -1},
        {"F0(2147483647)", true, "F0", INT_MAX},
        {"F0(-2147483648)", true, "F0", INT_MIN},
        {"(7)", true, "", 7},
        {"F0(-0)", false, "", 0},
        {"F0(01)", false, "", 0},
        {"F0(+1)", false, "", 0},
        {"F0( 1)", false, "", 0},
        {"F0(1 )", false, "", 0},
        {"F0()", false, "", 0},
        {"F0(-)", false, "", 0},
        {"F0(", false, "", 0},
        {"F0(1", false, "", 0},
        {"F0", false, "", 0},
        {"F0(1))", false, "", 0},
        {"F0(1)x", false, "", 0},
        {"F0(1a)", false, "", 0},
        {"F0((1)", false, "", 0},
        {"F0(2147483648)", false, "", 0},
        {"F0(-2147483649)", false, "", 0},
        {"F0(99999999999999999999)", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string_view name;
        int number = 12345;
        ASSERT_EQ(kesinfo::splitBandKey(c.key, &name, &number), c.ok) << c.key;
        // The name and number in the rejected rows are fillers, so they are compared after a
        // success only.
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.key;
            EXPECT_EQ(number, c.number) << c.key;
        }
    }
}

// ---- What a file gives -------------------------------------------------------

TEST_F(SensorInfo, WavelengthsAreRoundedAndBandsSplitAt3000And720) {
    // Rounding goes half away from zero, so 2.5 becomes 3 and -0.5 becomes -1. The split uses the
    // rounded value: 3000.4 counts as 3000 and stays, 3000.5 becomes 3001 and is infrared.
    struct Case {
        std::vector<std::string> lambdas; // "" for a band without a Lambda line
        std::vector<int> iwave;
        // Both limits end a run instead of filtering. In 412, 3959, 865 the second band starts the
        // infrared part, and 865 falls into it for standing behind. In 500, 800, 600 the visible
        // count stops at 800, so 600 is not counted. A band without a Lambda line has 0 and counts
        // as visible.
        Counts counts;
    } cases[] = {
        {{"412.3", "442.7", "3959.5"}, {412, 443, 3960}, {2, 1, 2}},
        {{"720.4", "720.5"}, {720, 721}, {2, 0, 1}},
        {{"3000", "3001"}, {3000, 3001}, {1, 1, 0}},
        {{"3000.4", "3000.5"}, {3000, 3001}, {1, 1, 0}},
        {{"412", "3959", "865"}, {412, 3959, 865}, {1, 2, 1}},
        {{"3959", "412"}, {3959, 412}, {0, 2, 0}},
        {{"500", "800", "600"}, {500, 800, 600}, {3, 0, 1}},
        {{"412", "", "865"}, {412, 0, 865}, {3, 0, 2}},
        {{"2.5", "-0.5", "0.49", "-2.5"}, {3, -1, 0, -3}, {4, 0, 4}},
    };
    for (const Case& c : cases) {
        std::string text = lambdaFile(c.lambdas);
        writeInfo("seawifs", text);
        // Each case rewrites the file of the same sensor; without forgetting it, the first case's
        // values would answer the rest.
        kesinfo::resetSensorInfoState();
        EXPECT_EQ(bandsOf<int>(kSeaWiFS, "iwave"), c.iwave) << text;
        EXPECT_EQ(countsOf(kSeaWiFS), c.counts) << text;
    }
}

TEST_F(SensorInfo, WavelengthsAreKeptAsSinglePrecisionFloats) {
    writeInfo("seawifs", lambdaFile({"412.3", "442.7", "3959.5"}));
    // Exact comparison works because the float literals are the nearest single precision values,
    // which is what the loader is expected to store. The rounding that iwave gets must not touch
    // this array.
    EXPECT_EQ(bandsOf<float>(kSeaWiFS, "fwave"), (std::vector<float>{412.3f, 442.7f, 3959.5f}));
}

TEST_F(SensorInfo, ArraysStartWithTheirInitialValues) {
    writeInfo("seawifs", "Nbands = 3\n");
    // Bindx holds each band's index from 0, although the keys in the file count bands from 1.
    EXPECT_EQ(bandsOf<int>(kSeaWiFS, "Bindx"), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(bandsOf<int>(kSeaWiFS, "iwave"), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(bandsOf<float>(kSeaWiFS, "fwave"), (std::vector<float>{0, 0, 0}));
    // The expected start values come from the shared table; that the table itself is right is
    // checked by the BandConstants test.
    for (const kesinfo::BandConstant& c : kesinfo::kBandConstants)
        EXPECT_EQ(bandsOf<float>(kSeaWiFS, c.queryName), std::vector<float>(3, c.initial))
            << c.queryName;
}

TEST_F(SensorInfo, EveryPerBandKeyFillsItsOwnArray) {
    std::string text = "Nbands = 2\n";
    // Every key gets a value of its own, from 10.5 for the first to 41.5 for the last, so a value
    // that lands in the wrong array is noticed. Numbers ending in .5 are exact in a float. Band 1
    // has no line and must keep its initial value.
    for (std::size_t i = 0; i < kesinfo::kBandConstantCount; ++i)
        text += std::string(kesinfo::kBandConstants[i].keyStem) +
                "(2) = " + std::to_string(i + 10) + ".5\n";
    writeInfo("seawifs", text);
    for (std::size_t i = 0; i < kesinfo::kBandConstantCount; ++i) {
        const kesinfo::BandConstant& c = kesinfo::kBandConstants[i];
        EXPECT_EQ(bandsOf<float>(kSeaWiFS, c.queryName),
                  (std::vector<float>{c.initial, static_cast<float>(i + 10) + 0.5f}))
            << c.keyStem;
    }
}

// The shared table that drives the loader, the tool and these tests against
// what the characteristics file is documented to hold: 32 constants, each
// key pattern its stem and "(%d)", F0 answered as "Fobar" and every other
// one under its own key, 1.0 to start with for exactly four of them.
TEST(BandConstants, TableHoldsTheDocumentedKeys) {
    // An assertion, because the test indexes stems[15] and takes the front and back further down.
    ASSERT_EQ(kesinfo::kBandConstantCount, 32u);
    EXPECT_STREQ(kesinfo::kBandCountKey, "Nbands");
    EXPECT_STREQ(kesinfo::kWavelengthKeyStem, "Lambda");
    const std::vector<std::string> startAtOne = {"t_co2", "k_no2", "a_h2o", "oobwv01"};
    std::vector<std::string> stems;
    for (const kesinfo::BandConstant& c : kesinfo::kBandConstants) {
        std::string stem = c.keyStem;
        stems.push_back(stem);
        EXPECT_EQ(c.keyPattern, stem + "(%d)");
        EXPECT_EQ(c.queryName, stem == "F0" ? std::string("Fobar") : stem);
        bool one = std::find(startAtOne.begin(), startAtOne.end(), stem) != startAtOne.end();
        EXPECT_EQ(c.initial, one ? 1.0f : 0.0f) << stem;
    }
    EXPECT_EQ(stems.front(), "F0");
    EXPECT_EQ(stems[15], "wed");
    EXPECT_EQ(stems.back(), "oobwv12");
    // Sorting brings equal stems next to each other, where adjacent_find sees them. It works on a
    // copy because the checks above depend on the table's order.
    std::vector<std::string> sorted = stems;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a key twice";
}

// A per-band key names its band by number or by the band's rounded wavelength
// as it stands when the line is read; the lowest band that either names wins.
TEST_F(SensorInfo, PerBandKeysFindTheirBandByNumberOrCurrentWavelength) {
    // Bands are searched from the lowest up, and each is tried under both its names. With
    // "Lambda(1) = 3", the key F0(3) already matches band 1 by wavelength and never reaches band
    // 3. With "Lambda(4) = 2", F0(2) matches band 2 by number before band 4 by wavelength.
    struct Case {
        const char* what;
        const char* text;
        std::vector<int> iwave;
        // In the case about wavelength 0, the first F0(0) goes to band 1 as all three bands still
        // hold 0. After Lambda(1) the lowest such band is 2, which gets the second value. After
        // the other Lambda lines no band holds 0 and the third value is dropped, which leaves {1,
        // 2, 0}.
        std::vector<float> fo;
    } cases[] = {
        {"band number", "Nbands = 3\nF0(2) = 4\n", {0, 0, 0}, {0, 4, 0}},
        {"wavelength after its Lambda line",
         "Nbands = 3\nLambda(1) = 412\nLambda(2) = 442.7\nF0(443) = 7\nF0(1) = 1\n",
         {412, 443, 0},
         {1, 7, 0}},
        {"wavelength before its Lambda line",
         "Nbands = 3\nF0(443) = 5\nLambda(1) = 412\nLambda(2) = 442.7\n",
         {412, 443, 0},
         {0, 0, 0}},
        {"a lower band's wavelength beats a band number",
         "Nbands = 5\nLambda(1) = 3\nF0(3) = 9\n",
         {3, 0, 0, 0, 0},
         {9, 0, 0, 0, 0}},
        {"a lower band number beats a wavelength",
         "Nbands = 5\nLambda(4) = 2\nF0(2) = 9\n",
         {0, 0, 0, 2, 0},
         {0, 9, 0, 0, 0}},
        {"0 is the wavelength of bands without a Lambda line",
         "Nbands = 3\nF0(0) = 1\nLambda(1) = 412\nF0(0) = 2\nLambda(2) = 443\nLambda(3) = 490\n"
         "F0(0) = 3\n",
         {412, 443, 490},
         {1, 2, 0}},
        {"a Lambda line may round to 0",
         "Nbands = 3\nLambda(1) = 412\nLambda(2) = 443\nLambda(1) = 0.2\nF0(0) = 3\n",
         {0, 443, 0},
         {3, 0, 0}},
        {"a changed wavelength no longer names its band",
         "Nbands = 3\nLambda(1) = 443\nLambda(1) = 500\nF0(443) = 1\nF0(500) = 2\n",
         {500, 0, 0},
         {2, 0, 0}},
        {"shared wavelengths: the lowest band that still holds it",
         "Nbands = 3\nLambda(2) = 443\nLambda(3) = 443\nF0(443) = 1\nLambda(2) = 500\n"
         "F0(443) = 2\n",
         {0, 500, 443},
         {0, 1, 2}},
        {"negative wavelength", "Nbands = 2\nLambda(2) = -1\nF0(-1) = 6\n", {0, -1}, {0, 6}},
        {"numbers outside the bands", "Nbands = 3\nF0(4) = 1\nF0(-1) = 2\n", {0, 0, 0}, {0, 0, 0}},
        {"Lambda takes band numbers only",
         "Nbands = 3\nLambda(2) = 443\nLambda(443) = 500\nLambda(4) = 1\nLambda(0) = 2\n",
         {0, 443, 0},
         {0, 0, 0}},
        {"Lambda above Nbands is never used",
         "Lambda(1) = 412\nF0(1) = 5\nNbands = 2\n",
         {0, 0},
         {0, 0}},
    };
    // In the case of shared wavelengths, F0(443) first reaches band 2. Once Lambda(2) has changed
    // to 500, the same key reaches band 3, which leaves {0, 1, 2}. Lines that stand above the
    // first "Nbands" line have no arrays to go to and leave no trace.
    for (const Case& c : cases) {
        writeInfo("seawifs", c.text);
        kesinfo::resetSensorInfoState();
        EXPECT_EQ(bandsOf<int>(kSeaWiFS, "iwave"), c.iwave) << c.what;
        EXPECT_EQ(bandsOf<float>(kSeaWiFS, "Fobar"), c.fo) << c.what;
    }
}

TEST_F(SensorInfo, KeysMustBeSpelledExactly) {
    // Blanks around a key are dropped, but those inside it count, so "F0 (1)" is a different key.
    // "Fobar" is the name for the query, not for the file. The empty value of "t_co2(1) ="
    // replaces the initial 1 by 0.
    struct Case {
        const char* line;
        const char* query;
        std::vector<float> values;
    } cases[] = {
        {"F0(1) = 5", "Fobar", {5, 0}},
        {"  F0(1)  =   5.5  more words", "Fobar", {5.5f, 0}},
        {"\tF0(1)\t=\t6\r", "Fobar", {6, 0}},
        {"F0(1) = 5=6", "Fobar", {5, 0}},
        {"F0(412) = 7", "Fobar", {7, 0}},
        {"t_co2(1) =", "t_co2", {0, 1}}, // an empty value stores 0
        {"F0 (1) = 5", "Fobar", {0, 0}},
        {"F0( 1) = 5", "Fobar", {0, 0}},
        {"F0(01) = 5", "Fobar", {0, 0}},
        {"F0(+1) = 5", "Fobar", {0, 0}},
        {"F0(-0) = 5", "Fobar", {0, 0}},
        {"f0(1) = 5", "Fobar", {0, 0}},
        {"Fo(1) = 5", "Fobar", {0, 0}},
        {"Fobar(1) = 5", "Fobar", {0, 0}},
        {"F0(1) 5", "Fobar", {0, 0}},
        {"#F0(1) = 5", "Fobar", {0, 0}},
        {" #F0(1) = 5", "Fobar", {0, 0}},
        {" = 5", "Fobar", {0, 0}},
    };
    for (const Case& c : cases) {
        // The Lambda line is there for "F0(412) = 7", which names band 1 by its wavelength.
        writeInfo("seawifs", std::string("Nbands = 2\nLambda(1) = 412\n") + c.line + "\n");
        kesinfo::resetSensorInfoState();
        EXPECT_EQ(bandsOf<float>(kSeaWiFS, c.query), c.values) << "[" << c.line << "]";
    }
}

// Values are what atof makes of the value word, narrowed to single precision,
// whichever way the loader converts them.
TEST_F(SensorInfo, ValuesConvertAsAtofDoes) {
    // Covers hexadecimal and incomplete numbers, infinities, words that are no number at all, and
    // both ways of leaving the range: 1e400 is too large for a double, while 1e39 fits a double
    // but not a float.
    const char* words[] = {
        "171.18", "1.234560e-03", "-2.5E+02", "+5",    "-.5",       "5.",    "00012",
        "-0",     "1e",           "1.5e+",    "0x1p3", "-0X1.8p1",  "1e400", "-1e400",
        "1e-400", "4.9e-324",     "1e39",     "inf",   "-Infinity", "12abc", "abc",
        "1,5",    "0.1e1x",       ".",        "-",     "nan",       "1e-45", "3.4028235e38",
    };
    for (const char* word : words) {
        // The word " trailing" checks that the conversion sees the value word alone.
        writeInfo("seawifs", std::string("Nbands = 1\nF0(1) = ") + word + " trailing\n");
        kesinfo::resetSensorInfoState();
        float* fo = pointerOf<float>(kSeaWiFS, "Fobar");
        ASSERT_NE(fo, nullptr) << word;
        // The expectation comes from atof at run time and not from constants, so the rule tested
        // is agreement with that function.
        float expected = static_cast<float>(std::atof(word));
        // NaN is not equal to itself and needs its own check. EXPECT_EQ takes -0 and 0 as equal,
        // so the sign of a zero is not tested.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(fo[0])) << word;
        else
            EXPECT_EQ(fo[0], expected) << word;
    }
}

TEST_F(SensorInfo, NbandsValueIsTheLeadingIntegerOfItsWord) {
    // The conversion stops at the first character that does not belong to an integer, so "3.9"
    // gives 3 and is not rounded.
    struct Case {
        const char* line;
        int count;
    } cases[] = {
        {"Nbands = 8 bands in all", 8},
        {"   Nbands   =   3   ", 3},
        {"\tNbands\t=\t2\r", 2},
        {"Nbands = 3.9", 3},
        {"Nbands = 4", 4}, // the last line, without a line feed
    };
    for (const Case& c : cases) {
        // The comment and the blank line in front check that the search for the count goes past
        // lines without the key.
        writeInfo("seawifs", std::string("# characteristics\n\n") + c.line);
        kesinfo::resetSensorInfoState();
        EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), c.count) << c.line;
    }
}

TEST_F(SensorInfo, LastLineWithoutLineFeedIsRead) {
    writeInfo("seawifs", "Nbands = 2\nF0(2) = 7");
    EXPECT_EQ(bandsOf<float>(kSeaWiFS, "Fobar"), (std::vector<float>{0, 7}));
}

// The line buffer holds 79 characters: a line of 78 and its line feed is read
// whole, a longer one in pieces that count as lines of their own.
TEST_F(SensorInfo, LongLinesAreReadAsPiecesOf79Characters) {
    // The key and equals sign take 10 characters, so 67 blanks and the digit make 78, and the line
    // feed fills the buffer exactly.
    std::string whole = "t_co2(1) =" + std::string(67, ' ') + "5";  // 78 characters
    // The "#" and 78 x's fill the first piece, so the rest, "F0(1) = 4", is read as a line of its
    // own and takes effect in spite of the comment sign.
    std::string comment = "#" + std::string(78, 'x') + "F0(1) = 4"; // a second piece
    // The first piece ends within the blanks and holds a key with an empty value, which stores 0
    // over the initial 1. The piece with the 9 has no equals sign and changes nothing.
    std::string cut = "t_co2(2) =" + std::string(75, ' ') + "9";    // value in the second piece
    writeInfo("seawifs", "Nbands = 2\n" + whole + "\n" + comment + "\n" + cut + "\n");
    EXPECT_EQ(bandsOf<float>(kSeaWiFS, "t_co2"), (std::vector<float>{5, 0}));
    EXPECT_EQ(bandsOf<float>(kSeaWiFS, "Fobar"), (std::vector<float>{4, 0}));
}

// A later "Nbands" line changes the count used from then on, but bands are
// only ever addressed within the arrays allocated for the first count.
TEST_F(SensorInfo, LaterNbandsLineChangesTheCountWithinTheArrays) {
    // In "greater", the count of 10 is held to the 2 bands allocated: Lambda(5) and F0(5) are
    // dropped, and F0(500) finds no band. Lambda(2) = 3500 is infrared, which gives the counts {1,
    // 1, 1}. A later count of 0, a negative one or a word leaves a loaded sensor with no bands,
    // whereas such a first count fails the load.
    struct Case {
        const char* what;
        const char* text;
        Counts counts;
        std::vector<float> fo; // every element allocated
    } cases[] = {
        {"smaller",
         "Nbands = 3\nLambda(1) = 412\nNbands = 2\nF0(3) = 5\nF0(2) = 4\n",
         {2, 0, 2},
         {0, 4, 0}},
        {"greater",
         "Nbands = 2\nNbands = 10\nLambda(5) = 500\nF0(5) = 1\nF0(500) = 1\nLambda(2) = 3500\n"
         "F0(2) = 3\n",
         {1, 1, 1},
         {0, 3}},
        {"zero", "Nbands = 2\nF0(1) = 1\nNbands = 0\nF0(2) = 2\n", {0, 0, 0}, {1, 0}},
        {"negative", "Nbands = 2\nNbands = -4\n", {0, 0, 0}, {0, 0}},
        {"not a number", "Nbands = 2\nNbands = many\nF0(1) = 1\n", {0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        writeInfo("seawifs", c.text);
        kesinfo::resetSensorInfoState();
        EXPECT_EQ(countsOf(kSeaWiFS), c.counts) << c.what;
        // Uses the bare pointer because the reported count can be smaller than the arrays:
        // "smaller" reports 2 bands, but all 3 elements are compared.
        float* fo = pointerOf<float>(kSeaWiFS, "Fobar");
        ASSERT_NE(fo, nullptr) << c.what;
        EXPECT_EQ(std::vector<float>(fo, fo + c.fo.size()), c.fo) << c.what;
    }
}

// Compares the loader with the loops that try every key pattern for every band
// on random files whose wavelengths and band numbers collide.
TEST_F(SensorInfo, LoadMatchesTryingEveryPatternForEveryBand) {
    // The fixed seed lets a failing round be repeated. The engine's sequence is set by the
    // standard, but that of uniform_int_distribution is not, so another standard library may
    // produce other files.
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const char* names[] = {"F0", "t_co2", "oobwv12"};
    // The wavelengths are chosen to round into the range of the band numbers: "2" gives 2, "2.5"
    // and "3.4" both give 3, and "0.2" gives 0. A key such as F0(3) can therefore name several
    // bands at once.
    const char* waves[] = {"0.2", "1", "2", "3.4", "443", "-1", "2.5"};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines;
        // Up to two lines stand above the count, where the loader must ignore them. They would set
        // band 1 to 3, so a loader that used them would show it.
        for (int i = pick(0, 2); i > 0; --i)
            lines.push_back("Lambda(1) = 3");
        // At least 1, because a first count below 1 makes the load fail and there would be nothing
        // to compare.
        int first = pick(1, 6);
        lines.push_back("Nbands = " + std::to_string(first));
        for (int i = pick(0, 40); i > 0; --i) {
            // Of the 21 kinds, one changes the count, seven set a wavelength and thirteen set a
            // constant. A constant's value is the loop counter i, so no two such lines carry the
            // same value and a difference tells which line was applied.
            int kind = pick(0, 20);
            if (kind == 0)
                lines.push_back("Nbands = " + std::to_string(pick(-1, 8)));
            else if (kind < 8)
                lines.push_back("Lambda(" + std::to_string(pick(0, 8)) +
                                ") = " + waves[pick(0, 6)]);
            else
                lines.push_back(std::string(names[pick(0, 2)]) + "(" + std::to_string(pick(-1, 8)) +
                                ") = " + std::to_string(i));
        }
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";

        // The loops, on the lines after the first "Nbands" line.
        std::vector<int> iwave(static_cast<std::size_t>(first), 0);
        std::vector<float> fwave(iwave.size(), 0);
        // The start values follow the order of names[]: 0 for F0, 1 for t_co2 and 0 for oobwv12.
        std::vector<std::vector<float>> values = {std::vector<float>(iwave.size(), 0),
                                                  std::vector<float>(iwave.size(), 1),
                                                  std::vector<float>(iwave.size(), 0)};
        int count = first;
        std::size_t at = 0;
        // Ends at the latest at the line pushed with the first count, so it cannot run past the
        // lines. The loop below starts one further on.
        while (lines[at].rfind("Nbands", 0) != 0)
            ++at;
        for (++at; at < lines.size(); ++at) {
            char key[80] = {}, value[80] = {};
            parseline(lines[at].c_str(), key, value);
            if (std::strcmp(key, "Nbands") == 0) {
                count = std::atoi(value);
                continue;
            }
            // A later count may exceed the arrays or be negative. Taking the smaller of the two
            // keeps the indexes inside the arrays, and a negative limit makes both loops below do
            // nothing.
            int limit = std::min(count, first);
            bool done = false;
            for (int n = 1; n <= limit && !done; ++n) {
                char pattern[80];
                std::snprintf(pattern, sizeof pattern, "Lambda(%d)", n);
                if (std::strcmp(key, pattern) == 0) {
                    fwave[n - 1] = static_cast<float>(std::atof(value));
                    // Stored at once, because the lines that follow must see the new wavelength
                    // and no longer find the band under the old one.
                    iwave[n - 1] = static_cast<int>(std::roundf(fwave[n - 1]));
                    done = true;
                }
            }
            // The band is the outer loop, so the lowest band wins whichever of its two names
            // matched. With the bands inside, the result would be the same here only because a key
            // names a single constant.
            for (int k = 0; k < limit && !done; ++k)
                for (int a = 0; a < 3 && !done; ++a) {
                    char byNumber[80], byWave[80];
                    std::snprintf(byNumber, sizeof byNumber, "%s(%d)", names[a], k + 1);
                    std::snprintf(byWave, sizeof byWave, "%s(%d)", names[a], iwave[k]);
                    // The same line is tried by number and by the current wavelength within one
                    // band, which gives neither name priority over a lower band.
                    if (std::strcmp(key, byNumber) == 0 || std::strcmp(key, byWave) == 0) {
                        values[a][k] = static_cast<float>(std::atof(value));
                        done = true;
                    }
                }
        }

        writeInfo("seawifs", text);
        kesinfo::resetSensorInfoState();
        int* loadedIwave = pointerOf<int>(kSeaWiFS, "iwave");
        ASSERT_NE(loadedIwave, nullptr) << text;
        EXPECT_EQ(std::vector<int>(loadedIwave, loadedIwave + first), iwave) << text;
        float* loadedFwave = pointerOf<float>(kSeaWiFS, "fwave");
        EXPECT_EQ(std::vector<float>(loadedFwave, loadedFwave + first), fwave) << text;
        const char* queries[] = {"Fobar", "t_co2", "oobwv12"};
        for (int a = 0; a < 3; ++a) {
            float* loaded = pointerOf<float>(kSeaWiFS, queries[a]);
            EXPECT_EQ(std::vector<float>(loaded, loaded + first), values[a]) << text << queries[a];
        }
        Counts counts = countsOf(kSeaWiFS);
        // Just the sum is compared, since the division at 3000 is tested elsewhere. With 4 bands
        // allocated, a last count of 8 gives 4 and one of -1 gives 0.
        EXPECT_EQ(counts.nbands + counts.nbandsir, std::clamp(count, 0, first)) << text;
    }
}

// ---- Finding the file --------------------------------------------------------

TEST_F(SensorInfo, SubsensorDirectoryComesFirstThenTheSensorDirectory) {
    // Each file has a different count, so the answer tells which one was read. The file in
    // modis/terra/extra lies one level too deep and must not be found.
    writeInfo("modis/aqua", "Nbands = 2\n");
    writeInfo("modis", "Nbands = 3\n");
    writeInfo("modis/terra/extra", "Nbands = 9\n");
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), 2);
    EXPECT_EQ(rdsensorinfo(kModisTerra, 0, "Nbands", nullptr), 3); // no terra file: fallback
    // The directory gac belongs to a subsensor in the table, but no sensor is mapped to it, so its
    // file is out of reach.
    writeInfo("seawifs/gac", "Nbands = 4\n");
    EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), -1); // only seawifs/ is tried
}

TEST_F(SensorInfo, EvalFlagSelectsTheEvalTreeOnlyWhenLoading) {
    writeInfo("eval/modis/aqua", "Nbands = 5\n");
    writeInfo("modis/aqua", "Nbands = 2\n");
    writeInfo("eval/seawifs", "Nbands = 6\n");
    // The four queries build on each other. The first loads 5 from the eval tree, and the second
    // gets 5 again though its flag is 0. The third, whose extra bit 0x1 must make no difference,
    // replaces the remembered sensor. The last therefore has to load again and finds the 2 of the
    // plain tree.
    EXPECT_EQ(rdsensorinfo(kModisAqua, KESINFO_EVAL_TREE, "Nbands", nullptr), 5);
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), 5); // remembered by id alone
    EXPECT_EQ(rdsensorinfo(kSeaWiFS, KESINFO_EVAL_TREE | 0x1, "Nbands", nullptr), 6);
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), 2);
}

TEST_F(SensorInfo, VerboseLoadNamesTheSensorAndTheFileOpened) {
    writeInfo("modis", "Nbands = 1\nLambda(1) = 412\n");
    QueryRun run = runQueryInChild([] {
        // Set inside the child, so the test process itself stays quiet.
        want_verbose = 1;
        return rdsensorinfo(kModisAqua, 0, "Nbands", nullptr);
    });
    EXPECT_EQ(run.result, 1);
    // A match of rfind at position 0 means that the output starts with this text. The band tables
    // that follow are left to another test.
    EXPECT_EQ(
        run.out.rfind("\nLoading characteristics for MODISA\nOpening sensor information file " +
                          infoPath("modis") + "\n",
                      0),
        0u)
        << run.out;
}

TEST_F(SensorInfo, UnopenableFileIsReportedOnStandardErrorWithTheLastPathTried) {
    // MODISA tries two places, and the message names the second, "modis". SeaWiFS has a single
    // place to try.
    for (int sensor : {kModisAqua, kSeaWiFS}) {
        QueryRun run = runQueryInChild([&] { return rdsensorinfo(sensor, 0, "Nbands", nullptr); });
        std::string path = infoPath(sensor == kModisAqua ? "modis" : "seawifs");
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.out, "");
        std::string head = "-E- " + kSource + " line ";
        std::string tail = ": unable to open " + path + " for reading\n";
        // Makes sure that something stands between head and tail, and that the lengths subtracted
        // below do not go negative.
        ASSERT_GT(run.err.size(), head.size() + tail.size()) << run.err;
        EXPECT_EQ(run.err.substr(0, head.size()), head) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail) << run.err;
        // What is left is the source line number. It is checked to be digits and nothing more, so
        // edits to the library do not break the test.
        std::string line = run.err.substr(head.size(), run.err.size() - head.size() - tail.size());
        EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << run.err;
    }
}

TEST_F(SensorInfo, MissingDataRootIsReportedOnStandardOutput) {
    QueryRun run = runQueryInChild([] {
        // Done in the child, so the data root of the test process stays set.
        unsetenv("KESDATAROOT");
        return rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr);
    });
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.out, "-E- " + kSource + ": KESDATAROOT env variable undefined.\n");
    EXPECT_EQ(run.err, "");
}

// ---- Failures and the remembered sensor -----------------------------------

TEST_F(SensorInfo, FailureMessagesOnStandardOutput) {
    // The 35 arrays are the 32 band constants with Bindx, iwave and fwave. 256 MiB divided by 140
    // bytes per band gives 1917396, so a count of 1917397 is the first that must be refused.
    const std::size_t maxBands = (std::size_t{256} << 20) / 140; // 35 arrays of 4-byte elements
    struct Case {
        // The first text has near misses: "nbands" differs in case, and "Nbands(1)" is another
        // key, so neither counts as the band count.
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"no Nbands line", "# no count\nnbands = 3\nNbands(1) = 2\n",
         "-E- " + kSource + ": error find Nbands in " + infoPath("seawifs") + ".\n"},
        {"count below 1", "Nbands = 0\n",
         "-E- " + kSource + ": error find Nbands in " + infoPath("seawifs") + ".\n"},
        {"count too large to hold", "Nbands = " + std::to_string(maxBands + 1) + "\n",
         "-E- " + kSource + ": error allocating space for " + std::to_string(maxBands + 1) +
             " bands in sensor info.\n"},
    };
    for (const Case& c : cases) {
        writeInfo("seawifs", c.text);
        QueryRun run = runQueryInChild([] { return rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr); });
        EXPECT_EQ(run.result, -1) << c.what;
        EXPECT_EQ(run.out, c.message) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
    }
}

TEST_F(SensorInfo, LargestCountThatCanBeHeldLoads) {
    const int maxBands = static_cast<int>((std::size_t{256} << 20) / 140);
    writeInfo("seawifs", "Nbands = " + std::to_string(maxBands) + "\nF0(" +
                             std::to_string(maxBands) + ") = 2\n");
    // The count is far too large for an exit status, so the comparison is made in the child and a
    // small code comes back: 1 for the load or the constant, 2 for Bindx. Touching the last
    // element shows that the arrays reach that far.
    QueryRun run = runQueryInChild([&] {
        float* fo = nullptr;
        if (rdsensorinfo(kSeaWiFS, 0, "Fobar", &fo) != maxBands || fo[maxBands - 1] != 2)
            return 1;
        int* bindx = nullptr;
        rdsensorinfo(kSeaWiFS, 0, "Bindx", &bindx);
        return bindx[maxBands - 1] == maxBands - 1 ? 0 : 2;
    });
    EXPECT_EQ(run.result, 0) << run.out;
}

TEST_F(SensorInfo, FailureBeforeTheCountKeepsTheEarlierSensor) {
    writeInfo("seawifs", lambdaFile({"412", "443"}));
    int* iwave = pointerOf<int>(kSeaWiFS, "iwave");
    removeInfo("seawifs"); // answers now come from memory only
    writeInfo("modis/aqua", "# no count\n");
    // These loads fail before any count is read, so the arrays of sensor 0 are still untouched and
    // may go on answering.
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), -1);  // no Nbands line
    EXPECT_EQ(rdsensorinfo(kModisTerra, 0, "Nbands", nullptr), -1); // no file
    EXPECT_EQ(rdsensorinfo(37, 0, "Nbands", nullptr), -1);          // no such sensor
    EXPECT_EQ(rdsensorinfo(-999, 0, "Nbands", nullptr), -1);
    int* none = nullptr;
    EXPECT_EQ(rdsensorinfo(-999, 0, "iwave", &none), -1);
    EXPECT_EQ(none, nullptr);
    int result = 0;
    // Its file is gone, so getting the same pointer back proves that sensor 0 was remembered
    // through all the failures.
    EXPECT_EQ(pointerOf<int>(kSeaWiFS, "iwave", &result), iwave);
    EXPECT_EQ(result, 2);
}

TEST_F(SensorInfo, FailureAfterTheCountForgetsTheRememberedSensor) {
    const std::size_t maxBands = (std::size_t{256} << 20) / 140;
    // All three texts do have an "Nbands" line, but with a count that cannot be used. That is late
    // enough in the load for the earlier sensor to be given up.
    for (const std::string& bad : {std::string("Nbands = 0\n"), std::string("Nbands = -3\n"),
                                   "Nbands = " + std::to_string(maxBands + 1) + "\n"}) {
        writeInfo("seawifs", "Nbands = 2\n");
        kesinfo::resetSensorInfoState();
        ASSERT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), 2);
        writeInfo("modis/aqua", bad);
        int* iwave = nullptr;
        EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "iwave", &iwave), -1) << bad;
        EXPECT_EQ(iwave, nullptr) << bad;
        // The count changes from 2 to 3 so that an answer from memory would be told apart from a
        // new load.
        writeInfo("seawifs", "Nbands = 3\n");
        EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), 3) << bad; // loaded afresh
    }
}

TEST_F(SensorInfo, InvalidSensorIdIsReported) {
    // The library's recordedSensor() gives -999 when no sensor is loaded, as after SetUp. An id of
    // -999 must therefore be refused and not taken for the remembered sensor.
    for (int id : {37, -1, -999, INT_MIN}) {
        QueryRun run = runQueryInChild([&] { return rdsensorinfo(id, 0, "Nbands", nullptr); });
        EXPECT_EQ(run.result, -1) << id;
        EXPECT_EQ(run.out,
                  "-E- " + kSource + ": " + std::to_string(id) + " is not a valid sensor id.\n");
    }
}

TEST_F(SensorInfo, DataRootTooLongForThePathsIsReportedWithoutStateChange) {
    writeInfo("seawifs", "Nbands = 2\n");
    ASSERT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), 2);
    removeInfo("seawifs");
    const std::string message =
        "-E- " + kSource + ": KESDATAROOT is too long for a path of at most 1023 characters.\n";
    // Too long for the directory, and fitting the directory but not the file
    // in the subsensor directory.
    for (std::size_t length : {std::size_t{1100}, std::size_t{1000}}) {
        // Repeated slashes name the same directory, so the long root still exists and length is
        // the only thing wrong with it.
        std::string longRoot = root.path() + std::string(length - root.path().size(), '/');
        QueryRun run = runQueryInChild([&] {
            setenv("KESDATAROOT", longRoot.c_str(), 1);
            return rdsensorinfo(kModisAqua, 0, "Nbands", nullptr);
        });
        EXPECT_EQ(run.result, -1) << length;
        EXPECT_EQ(run.out, message) << length;
        EXPECT_EQ(run.err, "") << length;
        setenv("KESDATAROOT", longRoot.c_str(), 1);
        // Repeats the failure in the test process, because the child's state is lost when it ends.
        // Sensor 0, whose file was removed, must still answer 2 afterwards.
        EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), -1);
        EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), 2) << length;
        root.activate();
    }
}

// ---- Queries -----------------------------------------------------------------

TEST_F(SensorInfo, NamesDenoteCountsAndArrays) {
    writeInfo("seawifs", lambdaFile({"412", "800", "3959"}));
    int* nbands = pointerOf<int>(kSeaWiFS, "Nbands");
    int* nbandsir = pointerOf<int>(kSeaWiFS, "NbandsIR");
    int* nbandsvis = pointerOf<int>(kSeaWiFS, "NbandsVIS");
    ASSERT_TRUE(nbands && nbandsir && nbandsvis);
    EXPECT_EQ(*nbands, 2);
    EXPECT_EQ(*nbandsir, 1);
    EXPECT_EQ(*nbandsvis, 1);
    // Two names for one array: the addresses are equal, not just the values.
    EXPECT_EQ(pointerOf<int>(kSeaWiFS, "Lambda"), pointerOf<int>(kSeaWiFS, "iwave"));
    int result = 0;
    // The count is returned whichever array is asked for, and the infrared band is left out of it.
    pointerOf<float>(kSeaWiFS, "oobwv12", &result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, "NbandsIR", nullptr), 1);
    EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, "NbandsVIS", nullptr), 1);
    // Without a place to store a pointer, the name is not checked: an unknown or null name gives
    // the band count. With one, the same names give -1.
    EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, "anything", nullptr), 2);
    EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, nullptr, nullptr), 2);
    // Names are case-sensitive, and "F0" is the key in the file, while the query knows that array
    // as "Fobar".
    for (const char* outside : {"Fo", "F0", "lambda", "nbands", "Tau_r(1)", ""}) {
        // Any address that is not null serves as a marker and is never read through. Finding it
        // unchanged shows that a failed query stores nothing, not even a null.
        float* untouched = reinterpret_cast<float*>(&result);
        EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, outside, &untouched), -1) << outside;
        EXPECT_EQ(untouched, reinterpret_cast<float*>(&result)) << outside;
    }
    float* untouched = nullptr;
    EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, nullptr, &untouched), -1);
}

TEST_F(SensorInfo, NameOutsideTheTableLeavesTheSensorUnrecorded) {
    writeInfo("seawifs", "Nbands = 2\n");
    writeInfo("modis/aqua", "Nbands = 4\n");
    ASSERT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), 2);
    float* out = nullptr;
    // The name is looked up after the load, so this failed query has already replaced the values
    // of sensor 0.
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "nosuch", &out), -1);
    EXPECT_EQ(out, nullptr);
    // The arrays now hold sensor 7's values, so neither sensor is remembered:
    // sensor 0 must not be answered with them, and both load their files again.
    writeInfo("seawifs", "Nbands = 3\n");
    EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), 3);
    writeInfo("modis/aqua", "Nbands = 5\n");
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "nosuch", &out), -1);
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), 5);
}

TEST_F(SensorInfo, RememberedSensorIsAnsweredWithoutReadingTheFile) {
    writeInfo("modis/aqua", lambdaFile({"412", "443"}));
    ASSERT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), 2);
    removeInfo("modis/aqua");
    // The file was removed above, so both queries behind this must be answered from memory.
    EXPECT_EQ(bandsOf<int>(kModisAqua, "iwave"), (std::vector<int>{412, 443}));

    writeInfo("modis/aqua", lambdaFile({"412", "443"}));
    kesinfo::resetSensorInfoState();
    QueryRun run = runQueryInChild([] {
        want_verbose = 1;
        rdsensorinfo(kModisAqua, 0, "Nbands", nullptr);
        return rdsensorinfo(kModisAqua, 0, "iwave", nullptr);
    });
    EXPECT_EQ(run.result, 2);
    // Needed before the next line: if the word were missing, find and rfind would both give npos
    // and compare equal.
    ASSERT_NE(run.out.find("Opening"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Opening"), run.out.rfind("Opening")) << run.out; // opened once
}

TEST_F(SensorInfo, PointersStayValidAcrossSensors) {
    writeInfo("modis/aqua", lambdaFile({"412", "443", "3959"}));
    writeInfo("modis/terra", lambdaFile({"667"}));
    int* aquaWaves = pointerOf<int>(kModisAqua, "iwave");
    // Unlike an array, the count lives in one place for whichever sensor is current, so the value
    // behind this pointer changes from 2 to 1 once terra is loaded.
    int* count = pointerOf<int>(kModisAqua, "Nbands");
    ASSERT_NE(aquaWaves, nullptr);
    ASSERT_EQ(*count, 2);
    int* terraWaves = pointerOf<int>(kModisTerra, "iwave");
    ASSERT_NE(terraWaves, nullptr);
    EXPECT_NE(terraWaves, aquaWaves);
    // A pointer handed out earlier must still lead to aqua's values after terra has been loaded;
    // callers may hold on to it.
    EXPECT_EQ(std::vector<int>(aquaWaves, aquaWaves + 3), (std::vector<int>{412, 443, 3959}));
    EXPECT_EQ(terraWaves[0], 667);
    EXPECT_EQ(*count, 1); // the count is the current sensor's
    // Reloading a sensor whose file is this new gives it new arrays and leaves
    // the old ones as they were.
    int* aquaAgain = pointerOf<int>(kModisAqua, "iwave");
    EXPECT_NE(aquaAgain, aquaWaves);
    EXPECT_EQ(aquaAgain[1], 443);
    EXPECT_EQ(terraWaves[0], 667);
}

TEST_F(SensorInfo, VerboseLoadPrintsTheBandTables) {
    // Bands are printed from 0, so band 1 of the file is row 0. "F0(443)" reaches band 2 through
    // its rounded wavelength 443. Infrared bands get a table with just number and wavelength; when
    // there are none, its heading is missing but the closing blank line stays.
    struct Case {
        const char* text;
        const char* tables;
    } cases[] = {
        {"Nbands = 3\nLambda(1) = 412.3\nLambda(2) = 442.7\nLambda(3) = 3959.5\n"
         "F0(1) = 171.18\nTau_r(1) = 0.3162\nk_oz(1) = 0.000291\nk_no2(1) = 6.1e-19\n"
         "t_co2(1) = 0.99\nawhite(1) = 0\naw(1) = 0.00455\nbbw(1) = 0.003\n"
         "F0(443) = 1892.5\nbbw(443) = -12345.678\n",
         "  Bnd   Lam       Fo    Tau_r     k_oz    k_no2    t_co2   awhite       aw      bbw\n"
         "    0  412.300  171.180 3.162e-01 2.910e-04 6.100e-19 9.900e-01 0.000e+00 4.550e-03 "
         "3.000e-03\n"
         "    1  442.700 1892.500 0.000e+00 0.000e+00 1.000e+00 1.000e+00 0.000e+00 0.000e+00 "
         "-1.235e+04\n"
         "\n"
         "  Bnd   Lam\n"
         "    2 3959.500\n"
         "\n"},
        {"Nbands = 1\nLambda(1) = 865\n",
         "  Bnd   Lam       Fo    Tau_r     k_oz    k_no2    t_co2   awhite       aw      bbw\n"
         "    0  865.000    0.000 0.000e+00 0.000e+00 1.000e+00 1.000e+00 0.000e+00 0.000e+00 "
         "0.000e+00\n"
         "\n"
         "\n"},
    };
    for (const Case& c : cases) {
        writeInfo("seawifs", c.text);
        QueryRun run = runQueryInChild([] {
            want_verbose = 1;
            return rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr);
        });
        std::string expected = "\nLoading characteristics for SeaWiFS\n"
                               "Opening sensor information file " +
                               infoPath("seawifs") + "\n" + c.tables;
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
    }
}

// A file is kept for reuse only once its times are two seconds old (the
// coarsest timestamp granularity), so this test waits that long once.
TEST_F(SensorInfo, UnchangedFilesAnswerAgainAndRewrittenOnesAreRead) {
    writeInfo("modis/aqua", lambdaFile({"412", "443", "3959"}) + "F0(1) = 1.5\n");
    writeInfo("seawifs", lambdaFile({"412", "865"}));
    // A little over the two seconds, so both files are old enough to be kept by the loads that
    // follow.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    auto verboseLoad = [] {
        want_verbose = 1;
        return rdsensorinfo(kModisAqua, 0, "Nbands", nullptr);
    };
    // Run before this process has loaded anything, so the child gives the output of a real first
    // load to compare with.
    QueryRun fresh = runQueryInChild(verboseLoad);

    float* first = pointerOf<float>(kModisAqua, "Fobar");
    ASSERT_NE(first, nullptr);
    // Makes sensor 0 the current one, so that the next question about aqua is a switch back and
    // not a plain repeat.
    ASSERT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), 2);
    // Back to the unchanged file: the same arrays answer, and the call prints
    // exactly what a load prints.
    QueryRun again = runQueryInChild([&] {
        // The switch is made with messages on. They are turned off again before the pointer query,
        // which should add nothing to the output that is compared. Different arrays turn the
        // result into -1.
        int result = verboseLoad();
        want_verbose = 0;
        return pointerOf<float>(kModisAqua, "Fobar") == first ? result : -1;
    });
    EXPECT_EQ(again.result, 2);
    EXPECT_EQ(again.out, fresh.out);
    EXPECT_EQ(again.err, fresh.err);
    EXPECT_EQ(pointerOf<float>(kModisAqua, "Fobar"), first);
    EXPECT_EQ(countsOf(kModisAqua), (Counts{2, 1, 2}));
    EXPECT_EQ(countsOf(kSeaWiFS), (Counts{2, 0, 1}));

    // Switching costs no memory.
    expectHeapSteady([] {
        // Every query here changes the sensor, so the loop makes thousands of switches; allocating
        // for each would show as a growing heap.
        for (int i = 0; i < 2000; ++i) {
            rdsensorinfo(kModisAqua, 0, "iwave", nullptr);
            rdsensorinfo(kSeaWiFS, 0, "iwave", nullptr);
        }
    });

    // Rewritten with the same size and new content: read anew into new arrays.
    writeInfo("modis/aqua", lambdaFile({"412", "443", "3959"}) + "F0(1) = 2.5\n");
    float* rewritten = pointerOf<float>(kModisAqua, "Fobar");
    ASSERT_NE(rewritten, nullptr);
    EXPECT_NE(rewritten, first);
    EXPECT_EQ(rewritten[0], 2.5f);
    // The old array keeps its value, so a caller still holding the first pointer does not see it
    // change.
    EXPECT_EQ(first[0], 1.5f);
    // Moves away from aqua first; as the remembered sensor it would be answered from memory and
    // its broken file would not be noticed.
    ASSERT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), 2);
    // A file that no longer loads is not answered by an earlier load.
    writeInfo("modis/aqua", "no band count here\n");
    QueryRun failed =
        runQueryInChild([] { return rdsensorinfo(kModisAqua, 0, "Nbands", nullptr); });
    EXPECT_EQ(failed.result, -1);
    EXPECT_EQ(failed.out,
              "-E- " + kSource + ": error find Nbands in " + infoPath("modis/aqua") + ".\n");
}

// A switch back to a kept sensor is told by a stat of its path alone; it must
// answer as a fresh search and load would, whatever became of the files. The
// plain way, a process that has kept nothing, is the reference. Random
// changes of the subsensor file (written, removed, made a FIFO, a directory
// or unreadable) leave the sensor directory's file as it was, which is then
// the one answering again through a missing subsensor file.
TEST_F(SensorInfo, SwitchesByOneStatAnswerAsAFreshLoad) {
    writeInfo("modis", lambdaFile({"412", "443", "3959"}));
    writeInfo("modis/aqua", lambdaFile({"410", "490"}));
    writeInfo("seawifs", lambdaFile({"412", "865"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // In return mode a failed load keeps its message, which answer() can then compare, and the
    // process goes on.
    int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    // Turns an answer into one text: the count, that many wavelengths and the kept message. A
    // failure gives "-1:" and the message, since the loop does not run for a negative count.
    auto answer = [](int sensor) {
        int* iwave = nullptr;
        int n = rdsensorinfo(sensor, 0, "iwave", &iwave);
        std::string text = std::to_string(n) + ":";
        for (int i = 0; i < n; ++i)
            text += " " + std::to_string(iwave[i]);
        const char* fault = kesinfoLastFault();
        return text + "|" + (fault != nullptr ? fault : "");
    };
    const std::string aqua = infoPath("modis/aqua");
    std::mt19937 random(2024);
    for (int round = 0; round < 60; ++round) {
        switch (random() % 6) {
        // The path may hold a file, a FIFO or a directory from an earlier round, and remove_all
        // clears any of them, or nothing.
        case 0:
            std::filesystem::remove_all(aqua);
            break;
        case 1:
            std::filesystem::remove_all(aqua);
            // The second wavelength runs from 400 to 459, so files from different rounds have the
            // same size and differ in content only.
            writeInfo("modis/aqua", lambdaFile({"411", std::to_string(400 + round)}));
            break;
        case 2:
            std::filesystem::remove_all(aqua);
            // Opening a FIFO for reading waits until somebody writes to it, so a loader that
            // simply opened the path would hang here.
            ASSERT_EQ(mkfifo(aqua.c_str(), 0600), 0);
            break;
        case 3:
            std::filesystem::remove_all(aqua);
            std::filesystem::create_directory(aqua);
            break;
        case 4:
            // The mode is changed on a regular file only, so that a directory can still be removed
            // in a later round. For a privileged user the file stays readable, but the reference
            // child runs under the same user and the comparison holds.
            if (std::filesystem::is_regular_file(aqua))
                chmod(aqua.c_str(), 0);
            break;
        default:
            break; // nothing changed: the kept load answers
        }
        // Always a switch: the sensor answering keeps its arrays until another is asked.
        for (int sensor : {kSeaWiFS, kModisAqua}) {
            std::string got = answer(sensor);
            // The child starts with all that this process has kept, so kesinfoReload has to drop
            // it before the child can serve as the reference.
            ChildResult fresh = runInChild([&] {
                kesinfoReload();
                std::printf("%s", answer(sensor).c_str());
            });
            EXPECT_EQ(got, fresh.out) << "round " << round << " sensor " << sensor;
        }
    }
    // The mode applies beyond this test, so it is put back for those that follow.
    kesinfoSetFaultMode(previous);
}

// ---- The names and the file that the faces ask for ---------------------------

TEST(BandConstantNames, ListTheQueryNamesInKeyOrderAndNothingOutside) {
    // In exit mode too, an index outside the list must be answered with null and must not end the
    // process or keep a message.
    for (int mode : {KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN}) {
        int previous = kesinfoSetFaultMode(mode);
        // Asserted because the loop uses this count to index the table directly.
        ASSERT_EQ(kesinfoBandConstantCount(), static_cast<int>(kesinfo::kBandConstantCount));
        for (int i = 0; i < kesinfoBandConstantCount(); ++i)
            EXPECT_STREQ(kesinfoBandConstantName(i), kesinfo::kBandConstants[i].queryName) << i;
        EXPECT_STREQ(kesinfoBandConstantName(0), "Fobar");
        EXPECT_STREQ(kesinfoBandConstantName(kesinfoBandConstantCount() - 1), "oobwv12");
        for (int outside : {-1, kesinfoBandConstantCount(), INT_MIN, INT_MAX}) {
            EXPECT_EQ(kesinfoBandConstantName(outside), nullptr) << outside;
            EXPECT_EQ(kesinfoLastFault(), nullptr) << outside;
        }
        kesinfoSetFaultMode(previous);
    }
}

TEST_F(SensorInfo, EveryBandConstantNameIsAnArrayOfTheQuery) {
    writeInfo("seawifs", "Nbands = 2\nLambda(1) = 412\nLambda(2) = 443\n");
    for (int i = 0; i < kesinfoBandConstantCount(); ++i) {
        // Starts as null, so a query that returned the count without storing an array would be
        // noticed.
        float* values = nullptr;
        EXPECT_EQ(rdsensorinfo(kSeaWiFS, 0, kesinfoBandConstantName(i), &values), 2)
            << kesinfoBandConstantName(i);
        EXPECT_NE(values, nullptr) << kesinfoBandConstantName(i);
    }
}

namespace {

// A layout of characteristics files: each entry a directory below the root
// and what lies at its kelvo_sensor_info.dat: a file with that band count, or
// a directory of that name (count 0), which the loader passes over.
struct Placed {
    std::string directory;
    int bands;
};

// A count of 0 makes a directory with the file's name. The path then exists but is no regular
// file, which a search testing for mere existence would take by mistake.
void place(const TempDataRoot& root, const std::vector<Placed>& files) {
    for (const Placed& p : files) {
        if (p.bands > 0)
            root.write(p.directory + "/" + kInfoFile, "Nbands = " + std::to_string(p.bands) + "\n");
        else
            std::filesystem::create_directories(root.path() + "/" + p.directory + "/" + kInfoFile);
    }
}

// The search written out plainly: the subsensor directory's file, else the
// sensor directory's, the first that is a regular file.
std::string plainCharacteristicsFile(const std::string& root, int sensor, int flags) {
    // The sensor id must be a valid one, since its directory is appended without a null check. The
    // eval tree replaces the plain one and is not searched in addition to it.
    std::string directory = root + ((flags & KESINFO_EVAL_TREE) != 0 ? "/eval/" : "/") +
                            sensorId2SensorDir(sensor) + "/";
    std::vector<std::string> candidates;
    // A sensor without a subsensor gives null here, which leaves the sensor directory as the one
    // candidate.
    if (const char* sub = subsensorId2SubsensorDir(sensorId2SubsensorId(sensor)))
        candidates.push_back(directory + sub + "/" + kInfoFile);
    candidates.push_back(directory + kInfoFile);
    // Also false for a path that does not exist, so absent files and directories of that name are
    // passed over alike.
    for (const std::string& path : candidates)
        if (std::filesystem::is_regular_file(path))
            return path;
    return {};
}

// Lets a null answer be compared and printed like any other; the tests expect "(null)" where there
// is no path.
std::string textOf(const char* text) {
    return text != nullptr ? text : "(null)";
}

} // namespace

// The path named is the one the query reads: each file holds its own band
// count, so the query's answer tells which one it loaded.
TEST_F(SensorInfo, CharacteristicsFileIsTheOneTheQueryReads) {
    struct Case {
        std::vector<Placed> files;
        int sensor;
        int flags;
        const char* expected; // below the root; null for none
    };
    // In the third case a directory stands in place of aqua's file, so the search moves on to
    // "modis". With the eval flag and a file in the plain tree alone there is no answer, because
    // the search does not go back to that tree.
    const std::vector<Case> cases = {
        {{{"modis/aqua", 2}, {"modis", 3}}, kModisAqua, 0, "modis/aqua"},
        {{{"modis/aqua", 2}, {"modis", 3}}, kModisTerra, 0, "modis"},
        {{{"modis/aqua", 0}, {"modis", 3}}, kModisAqua, 0, "modis"},
        {{{"modis/aqua", 2}}, kModisTerra, 0, nullptr},
        {{{"seawifs/gac", 4}}, kSeaWiFS, 0, nullptr},
        {{{"seawifs", 5}}, kSeaWiFS, 0, "seawifs"},
        {{{"seawifs", 5}, {"eval/seawifs", 6}}, kSeaWiFS, KESINFO_EVAL_TREE, "eval/seawifs"},
        {{{"seawifs", 5}}, kSeaWiFS, KESINFO_EVAL_TREE, nullptr},
        {{{"eval/modis/aqua", 7}}, kModisAqua, KESINFO_EVAL_TREE | 0x1, "eval/modis/aqua"},
    };
    // The failed loads keep their messages instead of printing them.
    int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    for (const Case& c : cases) {
        TempDataRoot caseRoot;
        place(caseRoot, c.files);
        caseRoot.activate();
        // Several cases ask for the same sensor, which would otherwise be answered from the load
        // of an earlier case.
        kesinfo::resetSensorInfoState();
        const char* path = kesinfoCharacteristicsFile(c.sensor, c.flags);
        // Comes between getting the path and comparing it, so the check also shows that a query
        // leaves the path's buffer alone.
        int bands = rdsensorinfo(c.sensor, c.flags, "Nbands", nullptr);
        if (c.expected == nullptr) {
            EXPECT_EQ(path, nullptr) << textOf(path);
            EXPECT_EQ(bands, -1);
            continue;
        }
        std::string expected = caseRoot.path() + "/" + c.expected + "/" + kInfoFile;
        EXPECT_EQ(textOf(path), expected);
        // An expected directory is one of the case's own files, so the search succeeds and loaded
        // can be used.
        auto loaded = std::find_if(c.files.begin(), c.files.end(),
                                   [&](const Placed& p) { return p.directory == c.expected; });
        EXPECT_EQ(bands, loaded->bands) << expected;
    }
    kesinfoSetFaultMode(previous);
    // The case's root is gone by now; the fixture's root becomes the data root again.
    root.activate();
}

// Why there is no file, in both modes: nothing printed, the process goes on,
// and the reason waits for kesinfoLastFault().
TEST_F(SensorInfo, CharacteristicsFileKeepsWhyThereIsNoneAndNeverPrints) {
    const std::string head = "-E- " + kSource + ": ";
    const std::string longRoot = root.path() + std::string(1100, '/');
    struct Case {
        const char* what;
        // Runs in the child, so changes to the environment do not reach the other cases.
        std::function<void()> prepare;
        int sensor;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"two candidates", [] {}, kModisAqua,
         head + "no characteristics file for MODISA: neither " + infoPath("modis/aqua") + " nor " +
             infoPath("modis") + " is a regular file that opens"},
        {"one candidate", [] {}, kSeaWiFS,
         head + "no characteristics file for SeaWiFS: " + infoPath("seawifs") +
             " is not a regular file that opens"},
        {"no data root", [] { unsetenv("KESDATAROOT"); }, kSeaWiFS,
         head + "KESDATAROOT env variable undefined."},
        {"root too long", [&] { setenv("KESDATAROOT", longRoot.c_str(), 1); }, kSeaWiFS,
         head + "KESDATAROOT is too long for a path of at most 1023 characters."},
        {"id past the registry", [] {}, 37, head + "37 is not a valid sensor id."},
        {"negative id", [] {}, -1, head + "-1 is not a valid sensor id."},
    };
    // This file exists but is no candidate of SeaWiFS, so the reason must still name the one path
    // in "seawifs".
    writeInfo("seawifs/gac", "Nbands = 1\n"); // no candidate of SeaWiFS
    for (int mode : {KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN}) {
        for (const Case& c : cases) {
            // The child prints the answer and the kept reason itself, so that
            // anything else on its streams came from the call.
            ChildResult child = runInChild([&] {
                kesinfoSetFaultMode(mode);
                c.prepare();
                const char* path = kesinfoCharacteristicsFile(c.sensor, 0);
                std::printf("%s\n%s\n", textOf(path).c_str(), textOf(kesinfoLastFault()).c_str());
                std::fflush(stdout);
                // No file is no fault of the data: the reason is a report on
                // a question that found nothing.
                if (kesinfoLastFaultKind() != KESINFO_KEPT_REPORT_NO_ANSWER)
                    _exit(4);
                // Asking for the path must not load or record a sensor; -999 is the value for
                // none. Status 3 means that one was recorded, and 4 above that the kept reason is
                // of the wrong kind.
                _exit(kesinfo::recordedSensor() == -999 ? 0 : 3);
            });
            EXPECT_EQ(child.status, 0) << c.what << " in mode " << mode;
            EXPECT_EQ(child.out, "(null)\n" + c.reason + "\n") << c.what << " in mode " << mode;
            EXPECT_EQ(child.err, "") << c.what << " in mode " << mode;
        }
    }
}

TEST_F(SensorInfo, CharacteristicsFileLeavesTheLoadedSensorAlone) {
    writeInfo("seawifs", "Nbands = 2\n");
    writeInfo("modis", "Nbands = 3\n");
    ASSERT_EQ(rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr), 2);
    EXPECT_EQ(textOf(kesinfoCharacteristicsFile(kModisAqua, 0)), infoPath("modis"));
    // SeaWiFS is still the recorded sensor after a question about another one.
    EXPECT_EQ(kesinfo::recordedSensor(), kSeaWiFS);
    // A found path keeps no reason, and clears the one kept before.
    EXPECT_EQ(kesinfoCharacteristicsFile(37, 0), nullptr);
    EXPECT_NE(kesinfoCharacteristicsFile(kSeaWiFS, 0), nullptr);
    EXPECT_EQ(kesinfoLastFault(), nullptr);
}

// Each thread's path stays its own until that thread asks again.
TEST_F(SensorInfo, CharacteristicsFileAnswersInABufferOfTheCallingThread) {
    writeInfo("seawifs", "Nbands = 2\n");
    writeInfo("modis", "Nbands = 3\n");
    const char* mine = kesinfoCharacteristicsFile(kSeaWiFS, 0);
    std::string theirs;
    // The path is copied into a string inside the thread, since its buffer need not outlive the
    // thread. Joining first makes the comparison below come after the other thread's call.
    std::thread([&] { theirs = textOf(kesinfoCharacteristicsFile(kModisAqua, 0)); }).join();
    EXPECT_EQ(textOf(mine), infoPath("seawifs"));
    EXPECT_EQ(theirs, infoPath("modis"));
}

// Random layouts of files, directories in their place and absent candidates,
// in both trees: the library's answer is the plain search's, and the query
// loads the file named.
TEST_F(SensorInfo, CharacteristicsFileMatchesThePlainSearchOnRandomLayouts) {
    std::mt19937 random(20240611);
    // The layouts never offer "olci" or "olci/s3a", so sensor 20 has no file in any round, and
    // sensor 15 can only fall back from the absent "oli/l8" to "oli". The others have at least one
    // candidate that may be there.
    const int sensors[] = {kSeaWiFS, kModisTerra, kModisAqua, 11, 25, 15, 33, 20, 29};
    int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    for (int round = 0; round < 40; ++round) {
        TempDataRoot layout;
        std::vector<Placed> files;
        // Counts up with each file placed, so no two files of a layout share a band count and the
        // loaded count identifies the file.
        int bands = 1;
        for (const char* tree : {"", "eval/"})
            for (const char* directory : {"seawifs", "modis", "modis/terra", "modis/aqua", "viirs",
                                          "viirs/npp", "viirs/j1", "oli", "oli/l9", "olci/s3b"}) {
                switch (random() % 3) {
                case 0:
                    break;
                case 1:
                    files.push_back({std::string(tree) + directory, bands++});
                    break;
                default:
                    files.push_back({std::string(tree) + directory, 0});
                }
            }
        place(layout, files);
        layout.activate();
        for (int sensor : sensors)
            for (int flags : {0, KESINFO_EVAL_TREE}) {
                std::string expected = plainCharacteristicsFile(layout.path(), sensor, flags);
                const char* path = kesinfoCharacteristicsFile(sensor, flags);
                ASSERT_EQ(textOf(path), expected.empty() ? "(null)" : expected)
                    << "round " << round << ", sensor " << sensor << ", flags " << flags;
                // The sensor is remembered by id alone, so without the reset the second value of
                // flags would get the answer of the first.
                kesinfo::resetSensorInfoState();
                int loaded = rdsensorinfo(sensor, flags, "Nbands", nullptr);
                if (expected.empty()) {
                    EXPECT_EQ(loaded, -1);
                    continue;
                }
                // Cuts the root with its slash from the front and the file name with its slash
                // from the end, which leaves the directory as place() was given it, such as
                // "eval/modis/aqua".
                std::string relative = expected.substr(layout.path().size() + 1);
                relative.resize(relative.size() - std::strlen(kInfoFile) - 1);
                auto placed = std::find_if(files.begin(), files.end(), [&](const Placed& p) {
                    return p.directory == relative;
                });
                // Must hold before placed is used: it points at the layout's entry for the file
                // that the plain search found.
                ASSERT_NE(placed, files.end()) << relative;
                EXPECT_EQ(loaded, placed->bands) << expected;
            }
    }
    kesinfoSetFaultMode(previous);
    root.activate();
}
