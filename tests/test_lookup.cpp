// Product lookup by full name: prefix and suffix matching, parameter values
// checked against the window and the sensor's bands, the default chlorophyll
// product, and the cursor that the lookup leaves behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "catalogue_fixtures.h"
#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"
#include "test_support.h"

namespace {

// A full read of a product that lacks units ends the process, as the "broken" entry further down
// shows, so product() puts these elements into every entry it builds.
const std::string required = "<units>u</units><category>c</category>";

// Name and body are pasted in as raw XML, so a caller must escape special characters itself and
// pass whole elements.
std::string product(const std::string& name, const std::string& body) {
    return "<product name=\"" + name + "\">" + required + body + "</product>\n";
}

// An empty name still writes a name="" attribute. Under product "abc" such an entry gets the
// prefix "abc_" and an empty suffix, so the rest of a looked-up name is its parameter value.
std::string algorithm(const std::string& name, const std::string& description,
                      const std::string& body = "") {
    return "<algorithm name=\"" + name + "\"><description>" + description + "</description>" +
           body + "</algorithm>";
}

std::string designator(const char* value) {
    return std::string("<paramDesignator>") + value + "</paramDesignator>";
}

std::string catalogue(const std::string& products) {
    return "<products>\n" + products + "</products>\n";
}

// The entries the tests look up, in document order. Three parameterised
// entries share the prefix abc_, so a name that one refuses goes on to the next.
const std::string standardCatalogue = catalogue(
    product("chl",
            algorithm("oc4", "OC4") + algorithm("oc3", "first oc3") + algorithm("oc2", "OC2")) +
    product("chl", algorithm("oc3", "second oc3")) +
    product("abc",
            designator("visible") +
                "<range><validMax>1</validMax><displayMax>2</displayMax></range>" +
                algorithm("", "Rrs at %d nm",
                          "<range min=\"400\" max=\"450\"><validMin>443</validMin></range>"
                          "<range min=\"440\" max=\"460\"><validMin>-9</validMin>"
                          "<displayMax>-9</displayMax></range>"
                          "<range min=\"500\" max=\"600\"><validMin>-8</validMin></range>")) +
    product("abc", designator("emissive") + algorithm("", "IR %d")) +
    product("abc", designator("band") + algorithm("", "band %d")) +
    product("num", designator("int") + algorithm("", "number %d")) +
    product("flag", algorithm("", "flags")));

// Sensor 7 (MODISA): five bands below 3000 nm and one infrared band.
const std::string modisaBands = "# MODIS Aqua\n"
                                "Nbands = 6\n"
                                "Lambda(1) = 400.0\n"
                                "Lambda(2) = 412.0\n"
                                "Lambda(3) = 443.0\n"
                                "Lambda(4) = 725.0\n"
                                "Lambda(5) = 865.0\n"
                                "Lambda(6) = 3959.5\n";

// Holds {src} where the message names its source location, so it must be compared with output that
// went through withSourcePlaceholder.
const char* const noDefaultChlorophyll =
    "{src}: need a default chlorophyll algorithm for this sensor\n";

// Each test starts with nothing loaded, neither catalogue nor sensor.
class Lookup : public CatalogueRootTest {
  protected:
    void SetUp() override {
        // The loaded catalogue and sensor are process-wide state, and children forked by a test
        // inherit them. Clearing both first makes each test read the files written here.
        resetState();
        root.write("modis/aqua/kelvo_sensor_info.dat", modisaBands);
        install(standardCatalogue);
    }
    // Clears the state again so that a later test in the same process doesn't answer from this
    // catalogue or these bands.
    void TearDown() override { resetState(); }

    static void resetState() {
        kesinfo::resetCatalogueState();
        kesinfo::resetSensorInfoState();
    }

    Record record;
};

// An expected prodIx of -1 marks an entry without a parameter. Where description is null the test
// stops after checking the result, so the 0 in those rows is only a filler.
struct LookupCase {
    const char* name;
    int sensorId;
    const char* description; // of the entry found; null when none matches
    int prodIx;
};

// The three abc entries are tried in document order. For example, abc_865 is a band of sensor 7
// but lies above the visible window's 725, and it is below the emissive window, so the band entry,
// which takes any integer, answers.
TEST_F(Lookup, NamesFindTheFirstEntryThatTheyDenote) {
    const LookupCase cases[] = {
        {"chl_oc4", 7, "OC4", -1},
        {"chl_oc3", 7, "first oc3", -1},
        {"chl_oc2", 7, "OC2", -1},
        {"flag", 7, "flags", -1},
        {"chl_oc3x", 7, nullptr, 0},
        {"chl_oc", 7, nullptr, 0},
        {"chl", 7, nullptr, 0},
        {"fla", 7, nullptr, 0},
        {"", 7, nullptr, 0},
        {"abc_443", 7, "Rrs at 443 nm", 443},
        {"abc_412", 7, "Rrs at 412 nm", 412},
        {"abc_400", 7, "Rrs at 400 nm", 400}, // the window holds both of its bounds
        {"abc_725", 7, "Rrs at 725 nm", 725},
        {"abc_444", 7, "band 444", 444},    // no band at 444 nm: on to the band entry
        {"abc_865", 7, "band 865", 865},    // a band, but outside the visible window
        {"abc_3960", 7, "IR 3960", 3960},   // an infrared band inside the emissive window
        {"abc_3959", 7, "band 3959", 3959}, // wavelengths compare rounded
        {"abc_-5", 7, "band -5", -5},
        {"abc_0443", 7, "Rrs at 443 nm", 443},
        {"abc_", 7, nullptr, 0},
        {"abc_44x", 7, nullptr, 0},
        {"abc_+443", 7, nullptr, 0},
        {"abc_ 443", 7, nullptr, 0},
        {"abc_99999999999", 7, nullptr, 0},
        {"num_12", 7, "number 12", 12},
        {"num_x", 7, nullptr, 0},
        {"nothing at all", 7, nullptr, 0},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each name keeps one case's result from standing in for the next
        // one's.
        Record found;
        int result = findProductInfo(c.name, c.sensorId, found.info);
        if (c.description == nullptr) {
            EXPECT_EQ(result, 0);
            continue;
        }
        ASSERT_EQ(result, 1);
        EXPECT_STREQ(found.info->description, c.description);
        EXPECT_EQ(found.info->prod_ix, c.prodIx);
        // The full name is rebuilt from the integer prod_ix and not from the text searched for, so
        // the leading zero of abc_0443 is lost.
        EXPECT_STREQ(getProductNameFull(found.info),
                     std::strcmp(c.name, "abc_0443") == 0 ? "abc_443" : c.name);
    }
}

TEST_F(Lookup, AWavelengthFillsTheDescriptionAndSelectsItsRanges) {
    ASSERT_EQ(findProductInfo("abc_443", 7, record.info), 1);
    // The catalogue says "visible", but the header reader turns that into the designator "wave"
    // plus the window 400 to 725 checked below.
    EXPECT_STREQ(record.info->paramDesignator, "wave");
    EXPECT_EQ(record.info->paramWaveMin, 400);
    EXPECT_EQ(record.info->paramWaveMax, 725);
    EXPECT_STREQ(record.info->titleFormat, "Rrs at %d nm");
    EXPECT_STREQ(record.info->prefix, "abc_");
    EXPECT_STREQ(record.info->suffix, "");
    EXPECT_EQ(record.info->validMin, 443); // first range holding 443 only
    EXPECT_EQ(record.info->validMax, 1);   // the product's default range
    // 443 lies in both the 400 to 450 and the 440 to 460 range. Had the second been applied too,
    // validMin and displayMax would both be -9; instead displayMax keeps the product's 2.
    EXPECT_EQ(record.info->displayMax, 2);

    ASSERT_EQ(findProductInfo("abc_412", 7, record.info), 1);
    // 412 lies only in the first range. The 443 here is that range's fixed validMin, not the
    // wavelength looked up.
    EXPECT_EQ(record.info->validMin, 443);
    ASSERT_EQ(findProductInfo("abc_865", 7, record.info), 1);
    // The same record is used for all three lookups, so the 0 also shows that validMin isn't
    // carried over from the entry found before.
    EXPECT_EQ(record.info->validMin, 0); // the band entry has no ranges
}

TEST_F(Lookup, DefaultChlorophyllFollowsTheSensorTable) {
    // The search name for each sensor id; null where the id is refused.
    const char* const byId[] = {
        "oc4", "oc4",   "oc4",   nullptr, "oc3",   "oc3",   "oc3",   "oc3", "oc4", "oc4",
        "oc4", "oc3",   "oc3",   "oc4",   "oc3",   "oc3",   nullptr, "oc4", "oc4", "oc4",
        "oc4", "oc3",   nullptr, "oc2",   "oc2",   "oc3",   nullptr, "oc4", "oc2", "oc4",
        "oc4", nullptr, nullptr, "oc3",   nullptr, nullptr, nullptr,
    };
    // The row's position is the sensor id, so a row added or dropped in the middle would shift
    // every later expectation. This catches a wrong count, though not two rows swapped.
    static_assert(sizeof byId / sizeof byId[0] == 37, "one row per sensor id");
    // Runs two ids past each end of the table, so that ids outside it are seen to be refused like
    // its null rows.
    for (int id = -2; id <= 38; ++id) {
        SCOPED_TRACE("sensor id " + std::to_string(id));
        const char* expected = id >= 0 && id <= 36 ? byId[id] : nullptr;
        // A refused id exits the process, so each lookup needs a child. For those ids the printf
        // is never reached and the output is the message alone.
        ChildResult r = runInChild([id] {
            Record found;
            int result = findProductInfo("chl_ocx", id, found.info);
            std::printf("%d %s %s %s", result, found.info->algorithmName, found.info->suffix,
                        getProductNameFull(found.info));
        });
        if (expected == nullptr) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(withSourcePlaceholder(r.out), noDefaultChlorophyll);
        } else {
            EXPECT_EQ(r.status, 0);
            // For id 7 this is "1 oc3 _ocx chl_ocx": algorithmName keeps the algorithm really
            // found, while the suffix, and with it the full name, keeps the name asked for.
            EXPECT_EQ(r.out, "1 " + std::string(expected) + " _ocx chl_ocx");
        }
    }
}

TEST_F(Lookup, DefaultChlorophyllFindsTheFirstEntryAndRenamesItsSuffix) {
    // Sensor 7 maps to chl_oc3, which two entries in the catalogue spell; the earlier one must
    // win.
    ASSERT_EQ(findProductInfo("chl_ocx", 7, record.info), 1);
    EXPECT_STREQ(record.info->description, "first oc3");
    EXPECT_STREQ(record.info->algorithmName, "oc3");
    EXPECT_STREQ(record.info->suffix, "_ocx");
    EXPECT_STREQ(getProductNameFull(record.info), "chl_ocx");
}

TEST_F(Lookup, ARefusedSensorEndsTheProcessBeforeLoading) {
    unsetenv("KESDATAROOT"); // loading would end the process with another message
    // 3, 32 and 34 are null rows in the table of the sensor test above, and -1 lies below its
    // first id.
    for (int id : {3, 32, 34, -1}) {
        ChildResult r = runInChild([id] {
            Record found;
            findProductInfo("chl_ocx", id, found.info);
        });
        EXPECT_EQ(r.status, 1) << id;
        EXPECT_EQ(withSourcePlaceholder(r.out), noDefaultChlorophyll) << id;
    }
}

TEST_F(Lookup, DefaultChlorophyllMissingFromTheCatalogueFindsNothing) {
    install(catalogue(product("chl", algorithm("oc4", "OC4") + algorithm("oc3", "OC3"))));
    // Sensor 23 maps to chl_oc2, which this catalogue lacks. A missing entry returns 0, unlike a
    // sensor without a default, which ends the process. Sensor 0 maps to chl_oc4, which is
    // present.
    EXPECT_EQ(findProductInfo("chl_ocx", 23, record.info), 0);
    EXPECT_EQ(findProductInfo("chl_ocx", 0, record.info), 1);
}

TEST_F(Lookup, NoMatchLeavesTheRecordAndTheCursorPastTheEnd) {
    ASSERT_EQ(findProductInfo("chl_oc2", 7, record.info), 1);
    std::string before = getProductNameFull(record.info);
    // Keeping the pointer lets the checks below show that the record's block wasn't replaced,
    // which equal text alone wouldn't prove.
    char* description = record.info->description;
    EXPECT_EQ(findProductInfo("abc_44x", 7, record.info), 0);
    EXPECT_EQ(record.info->description, description);
    EXPECT_STREQ(getProductNameFull(record.info), before.c_str());
    // The failed search ran through every entry, so there is no next one, and this call must leave
    // the record alone as well.
    EXPECT_EQ(getNextProductInfo(record.info), 0);
    EXPECT_EQ(record.info->description, description);
}

TEST_F(Lookup, TheWalkContinuesFromTheEntryFound) {
    // Moves the cursor to the third entry. chl_oc4 is the first, so the lookup that follows can
    // succeed only by starting over.
    getFirstProductInfo(record.info);
    ASSERT_EQ(getNextProductInfo(record.info), 1);
    ASSERT_EQ(getNextProductInfo(record.info), 1);
    ASSERT_EQ(findProductInfo("chl_oc4", 7, record.info), 1); // restarts from the first entry
    ASSERT_EQ(getNextProductInfo(record.info), 1);
    EXPECT_STREQ(record.info->description, "first oc3");
    ASSERT_EQ(findProductInfo("abc_3960", 7, record.info), 1);
    // The emissive entry that answered abc_3960 is followed by the band entry, whose %d is filled
    // with -1.
    ASSERT_EQ(getNextProductInfo(record.info), 1);
    EXPECT_STREQ(record.info->description, "band -1"); // a walk passes no parameter value
}

TEST_F(Lookup, SensorQueriesPrintNothingAndKeepWantVerbose) {
    // Without this control, the empty output expected below could also mean that a verbose load
    // prints nothing at all.
    ChildResult control = runInChild([] {
        want_verbose = 1;
        rdsensorinfo(7, 0, "Nbands", nullptr);
    });
    ASSERT_NE(control.out, "") << "a verbose load prints progress messages";

    ChildResult r = runInChild([] {
        want_verbose = 1;
        Record found;
        int result = findProductInfo("abc_443", 7, found.info);
        // Results go to standard error so that standard output holds only what the lookup itself
        // might print.
        std::fprintf(stderr, "result=%d want_verbose=%d", result, want_verbose);
        want_verbose = 0;
        int* wavelengths = nullptr;
        std::fprintf(stderr, " bands=%d", rdsensorinfo(7, 0, "iwave", &wavelengths));
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Only five of the six bands are counted, since the one at 3959.5 nm lies above 3000 nm.
    EXPECT_EQ(r.err, "result=1 want_verbose=1 bands=5");

    // Starting from 0 as well shows that the caller's value is put back, rather than the flag
    // being set to 1.
    ChildResult zero = runInChild([] {
        want_verbose = 0;
        Record found;
        int result = findProductInfo("abc_443", 7, found.info);
        std::fprintf(stderr, "result=%d want_verbose=%d", result, want_verbose);
    });
    EXPECT_EQ(zero.out, "");
    EXPECT_EQ(zero.err, "result=1 want_verbose=0");
}

// Sensor 9 (OCM2) has no characteristics file in the data root, so any query
// for it fails with a message on standard error: its absence proves that no
// query was made.
TEST_F(Lookup, OnlyWaveEntriesWhoseNameAndWindowMatchQueryTheSensor) {
    struct Case {
        const char* name;
        const char* description;
        bool queries;
    } cases[] = {
        {"abc_-5", "band -5", false},       // below every window
        {"abc_50000", "band 50000", false}, // above every window
        {"num_443", "number 443", false},   {"chl_oc3", "first oc3", false},
        {"abc_443", "band 443", true}, // the failed query refuses the visible entry
    };
    for (const Case& c : cases) {
        ChildResult r = runInChild([&c] {
            Record found;
            if (findProductInfo(c.name, 9, found.info) == 1)
                std::printf("%s", found.info->description);
        });
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.description) << c.name;
        // Standard error is empty exactly when no query was made. The exit status stays 0 even for
        // abc_443, because a failed query refuses the entry without ending the process.
        EXPECT_EQ(r.err.empty(), !c.queries) << c.name << ": " << r.err;
    }
}

TEST_F(Lookup, AnUnknownSensorGivesNoWaveMatch) {
    // 443 is inside the visible window, but an unknown id yields no bands to match it, so the
    // search goes on to the band entry.
    for (int id : {-1, 37, 99, -999}) {
        ChildResult r = runInChild([id] {
            Record found;
            int result = findProductInfo("abc_443", id, found.info);
            std::printf("%d %s", result, found.info->description);
        });
        // Whatever the characteristics query reports for the id comes first.
        EXPECT_EQ(r.status, 0) << id;
        const std::string found = "1 band 443";
        // Must come before the substr below: the sizes are unsigned, so with shorter output the
        // subtraction would wrap round to a huge offset.
        ASSERT_GE(r.out.size(), found.size()) << id;
        EXPECT_EQ(r.out.substr(r.out.size() - found.size()), found) << id;
    }
}

TEST_F(Lookup, OnlyTheMatchIsReadFully) {
    // The first product lacks units and category, and its algorithm has no description. Finding
    // good_y passes over it, which works only because a header read doesn't ask for these.
    install(catalogue("<product name=\"broken\"><algorithm name=\"x\"/></product>\n" +
                      product("good", algorithm("y", "Good"))));
    ASSERT_EQ(findProductInfo("good_y", 7, record.info), 1);
    EXPECT_STREQ(record.info->description, "Good");
    ChildResult r = runInChild([] {
        Record found;
        findProductInfo("broken_x", 7, found.info);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "-E- Need to define \"units\" in product \"broken\" in product.xml\n");
}

TEST_F(Lookup, HeadersUpToTheMatchAreReadAndTested) {
    // Product b has an illegal designator and no algorithm. a_x is found before b is reached, but
    // the search for c_z has to read b's header and ends there.
    install(catalogue(product("a", algorithm("x", "A")) + product("b", designator("red")) +
                      product("c", algorithm("z", "C"))));
    ASSERT_EQ(findProductInfo("a_x", 7, record.info), 1);
    ChildResult r = runInChild([] {
        Record found;
        findProductInfo("c_z", 7, found.info);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withSourcePlaceholder(r.out),
              "{src}: \"paramDesignator\" node has illegal value \"red\" in file " + path() + "\n");
}

TEST_F(Lookup, LongNamesCompareInFullWithoutOverrunningBuffers) {
    std::string longPrefix(600, 'p');
    install(catalogue(
        product("long",
                algorithm("", "Long", "<prefix>" + longPrefix + "</prefix><suffix>_s</suffix>")) +
        product("abc", designator("band") + algorithm("", "band %d"))));
    EXPECT_EQ(findProductInfo((longPrefix + "_s").c_str(), 7, record.info), 1);
    EXPECT_STREQ(record.info->description, "Long");
    // One character too many at the end, then the suffix missing: both must fail, so 600
    // characters of matching prefix are not enough.
    EXPECT_EQ(findProductInfo((longPrefix + "_sx").c_str(), 7, record.info), 0);
    EXPECT_EQ(findProductInfo(longPrefix.c_str(), 7, record.info), 0);

    // A middle part of up to 511 characters is judged whole; a longer one
    // does not match, since cutting it could make it another number.
    std::string zeros(510, '0');
    // The middle is 510 zeros and a 7, 511 characters in all, and reads as 7. One more zero makes
    // 512 and is refused, though the number would be the same.
    ASSERT_EQ(findProductInfo(("abc_" + zeros + "7").c_str(), 7, record.info), 1);
    EXPECT_EQ(record.info->prod_ix, 7);
    EXPECT_EQ(findProductInfo(("abc_" + zeros + "07").c_str(), 7, record.info), 0);
    EXPECT_EQ(findProductInfo(("abc_" + std::string(5000, '4')).c_str(), 7, record.info), 0);
}

TEST_F(Lookup, CompareAlgorithmHeaderStoresOnlyOnAMatch) {
    // compareAlgorithmHeader tests the header at the cursor, so the catalogue must be loaded and
    // the first header read before it is called.
    initXmlFile();
    findFirstAlgorithmHeader(); // chl_oc4
    // An arbitrary marker that no match here would store, so any write on a refusal shows.
    int value = 12345;
    EXPECT_EQ(compareAlgorithmHeader("chl_oc3", 7, &value), 0);
    EXPECT_EQ(value, 12345);
    EXPECT_EQ(compareAlgorithmHeader("chl_oc4", 7, &value), 1);
    // A matching entry without a parameter does store a value, -1.
    EXPECT_EQ(value, -1);
    while (findNextAlgorithmHeader()) {
        value = 12345;
        if (compareAlgorithmHeader("abc_443", 7, &value) == 1)
            break;
        EXPECT_EQ(value, 12345);
    }
    // Also fails if the loop ran out of entries without a match, since value would then still be
    // 12345.
    EXPECT_EQ(value, 443);
}

TEST_F(Lookup, ANullNameFindsNothing) {
    // With no data root a load would end the process, so returning 0 shows that a null name is
    // turned away before anything is read.
    unsetenv("KESDATAROOT");
    EXPECT_EQ(findProductInfo(nullptr, 7, record.info), 0);
}

} // namespace
