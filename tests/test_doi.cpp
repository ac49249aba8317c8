// The DOI lookup over small tables in temporary data roots: key normalisation,
// first-match walking, the level's alias, the kept result and the faults.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "test_support.h"
#include "xml_fixtures.h"

namespace {

// Drives getDOI over small XML tables written into temporary data roots and compares the text it
// returns. Most tests are tables of DoiCase rows handed to expectDois, which installs a row's
// table, looks up its five keys and checks the result. The DoiResult fixture instead keeps the
// main table in place for tests that follow a result across several calls. A root has to be
// active, or KESDATAROOT set, before a lookup, because the table is found through it. The fault
// tests written out here run the lookup in a child process and check its output and exit status.
const char* const doiPath = "common/doi.xml";

// Every case of the walk lives somewhere in here: mixed case, the renamed
// platforms, versions, aliases at each depth, unnamed and repeated elements.
const char* const mainTable = R"(<?xml version="1.0"?>
<EID name="10.1000">
  <mission name="GOCI"><sensor name="GOCI"><level name="L2"><suite name="S">
    <version name="1"/></suite></level></sensor></mission>
  <platform name="AQUA">
    <sensor name="MODIS">
      <level name="L2">
        <suite name="XYZ">
          <version name="1"/>
          <version name=""/>
          <version name="R1"/>
          <version name="2.0"/>
        </suite>
        <suite name="INNER">
          <alias>10.9/suite</alias>
          <version name="1"><alias>10.9/version</alias></version>
        </suite>
      </level>
      <level name="L3">
        <alias>
            10.5067/AQUA/MODIS/L3
        </alias>
        <suite name="CHL"><version name="1"/><version name="2"/></suite>
        <suite name="SST"><version name="1"/></suite>
      </level>
      <level><suite name="S"><version name="2"/></suite></level>
      <level name=""><suite name="S"><version name="1"/></suite></level>
    </sensor>
  </platform>
  <platform name="Terra"><sensor name="MODIS"><level name="L2"><suite name="XYZ">
    <version name="1"/></suite></level></sensor></platform>
  <platform name="ADEOS"><sensor name="GLI"><level name="L2"><suite name="S">
    <version name="1"/></suite></level></sensor></platform>
  <platform name="ADEOS-I"><sensor name="OCTS"><level name="L2"><suite name="S">
    <version name="1"/></suite></level></sensor></platform>
  <platform name="ADEOS-II"><sensor name="GLI"><level name="L2"><suite name="S">
    <version name="1"/></suite></level></sensor></platform>
  <platform name="SUOMI-NPP"><sensor name="OTHER"><level name="L2"><suite name="S">
    <version name="1"/></suite></level></sensor></platform>
  <platform name="NPP"><sensor name="VIIRS"><level name="L2"><suite name="S">
    <version name="1"/></suite></level></sensor></platform>
  <platform name="DUP">
    <sensor name="A"><level name="L2"><suite name="S"><version name="1"/></suite></level></sensor>
    <sensor name="A"><level name="L3"><suite name="S"><version name="1"/></suite></level></sensor>
    <sensor name="B">
      <level name="L2"><suite name="S"><version name="1"/></suite></level>
      <level name="L2"><suite name="T"><version name="1"/></suite></level>
      <level name="L3">
        <suite name="S"><version name="1"/></suite>
        <suite name="S"><version name="2"/></suite>
      </level>
    </sensor>
  </platform>
  <platform name="DUP"><sensor name="C"><level name="L2"><suite name="S">
    <version name="1"/></suite></level></sensor></platform>
</EID>
)";

// Alias texts, one level each under the sensors of platform P.
const char* const aliasTable = "<EID name=\"10.1000\"><platform name=\"P\">\n"
                               "<sensor name=\"WS\"><level name=\"L\">"
                               "<alias>\n \t\v\f 10.5067/WS \r\n</alias>"
                               "<suite name=\"S\"><version name=\"1\"/></suite></level></sensor>\n"
                               "<sensor name=\"INSIDE\"><level name=\"L\">"
                               "<alias>  10.5067/A B\t</alias>"
                               "<suite name=\"S\"><version name=\"1\"/></suite></level></sensor>\n"
                               "<sensor name=\"EMPTY\"><level name=\"L\"><alias/>"
                               "<suite name=\"S\"><version name=\"1\"/></suite></level></sensor>\n"
                               "<sensor name=\"BLANK\"><level name=\"L\"><alias> \n </alias>"
                               "<suite name=\"S\"><version name=\"1\"/></suite></level></sensor>\n"
                               "<sensor name=\"CDATA\"><level name=\"L\">"
                               "<alias><![CDATA[ 10.5067/CD ]]></alias>"
                               "<suite name=\"S\"><version name=\"1\"/></suite></level></sensor>\n"
                               "<sensor name=\"ENTITY\"><level name=\"L\">"
                               "<alias>10.5067/A&amp;B&#x2F;C</alias>"
                               "<suite name=\"S\"><version name=\"1\"/></suite></level></sensor>\n"
                               "<sensor name=\"LATE\"><level name=\"L\">"
                               "<suite name=\"S\"><version name=\"1\"/></suite>"
                               "<alias>10.5067/FIRST</alias><alias>10.5067/SECOND</alias>"
                               "</level></sensor>\n"
                               "</platform></EID>\n";

// The EID element has no name, so the DOI's prefix is empty and an assembled result starts with
// the slash: "/AQUA/MODIS/L2/XYZ/1".
const char* const unnamedEidTable = "<EID><platform name=\"AQUA\"><sensor name=\"MODIS\">"
                                    "<level name=\"L2\"><suite name=\"XYZ\"><version name=\"1\"/>"
                                    "</suite></level></sensor></platform></EID>";

// One lookup and its outcome. A null `expected` and an empty one differ: null means that the walk
// missed, "" that it succeeded at a level whose alias text is blank.
struct DoiCase {
    const char* table;
    const char* platform;
    const char* sensor;
    const char* level;
    const char* suite;
    const char* version;
    const char* expected; // null: no DOI
};

// Keys are quoted and a null is printed bare, so that a failing row shows whether an argument was
// null, empty or the word "null". The check comes first because a std::string must not be built
// from a null pointer.
std::string describe(const DoiCase& c) {
    auto shown = [](const char* s) { return s != nullptr ? "\"" + std::string(s) + "\"" : "null"; };
    return shown(c.platform) + ", " + shown(c.sensor) + ", " + shown(c.level) + ", " +
           shown(c.suite) + ", " + shown(c.version);
}

// One root serves all rows. The table is written anew before each lookup, since neighbouring rows
// may name different tables; this works because getDOI reads its file on each call and keeps no
// parsed table between them.
void expectDois(const DoiCase* cases, std::size_t count) {
    TempDataRoot root;
    root.activate();
    for (std::size_t i = 0; i < count; ++i) {
        const DoiCase& c = cases[i];
        // The trace lasts until the end of the iteration, so a mismatch reported from inside
        // expectText still names the row's keys.
        SCOPED_TRACE(describe(c));
        root.write(doiPath, c.table);
        expectText(getDOI(c.platform, c.sensor, c.level, c.suite, c.version), c.expected);
    }
}

// Each test reads the main table from a data root of its own.
class DoiResult : public ::testing::Test {
  protected:
    // The table is in place before the body's first lookup. A test may overwrite it later, and the
    // next lookup then reads the new content.
    void SetUp() override {
        root.write(doiPath, mainTable);
        root.activate();
    }
    // GoogleTest builds a new fixture object for each test, so a table that one test spoils is
    // gone with its root before the next test starts.
    TempDataRoot root;
};

} // namespace

// The first four keys are upper-cased and the version is cut, but names in the table are compared
// as they stand. So "aqua" finds AQUA, while "terra", "Terra" and "TERRA" all become TERRA and
// miss the element named "Terra". The result is built from the normalised keys: "xyz" and "1.2"
// end as "/XYZ/1".
TEST(DoiLookup, AssemblesTheDoiFromNormalisedKeys) {
    const DoiCase cases[] = {
        {mainTable, "aqua", "modis", "l2", "xyz", "1.2", "10.1000/AQUA/MODIS/L2/XYZ/1"},
        {mainTable, "Aqua", "Modis", "L2", "Xyz", "1", "10.1000/AQUA/MODIS/L2/XYZ/1"},
        {mainTable, "AQUA", "MODIS", "L2", "XYZ", "1.2.3", "10.1000/AQUA/MODIS/L2/XYZ/1"},
        {mainTable, "terra", "modis", "l2", "xyz", "1", nullptr},
        {mainTable, "Terra", "modis", "l2", "xyz", "1", nullptr},
        {mainTable, "TERRA", "modis", "l2", "xyz", "1", nullptr},
        {unnamedEidTable, "aqua", "modis", "l2", "xyz", "1", "/AQUA/MODIS/L2/XYZ/1"},
        // An element of another kind with the wanted name is no platform.
        {mainTable, "goci", "goci", "l2", "s", "1", nullptr},
    };
    expectDois(cases, std::size(cases));
}

// The replacement comes after upper-casing and needs the whole key: ADEOS becomes ADEOS-I and
// SUOMI-NPP becomes NPP. A prefix match would turn "adeos-i" into ADEOS-I-I. The sensor is then
// sought under the new name only, so "adeos" with "gli" misses: ADEOS-I lists OCTS alone. In the
// same way "suomi-npp" with "other" misses under NPP.
TEST(DoiLookup, ReplacesTheRenamedPlatformsOnWholeKeys) {
    const DoiCase cases[] = {
        {mainTable, "adeos", "octs", "l2", "s", "1", "10.1000/ADEOS-I/OCTS/L2/S/1"},
        {mainTable, "Adeos", "octs", "l2", "s", "1", "10.1000/ADEOS-I/OCTS/L2/S/1"},
        {mainTable, "ADEOS", "octs", "l2", "s", "1", "10.1000/ADEOS-I/OCTS/L2/S/1"},
        {mainTable, "adeos-i", "octs", "l2", "s", "1", "10.1000/ADEOS-I/OCTS/L2/S/1"},
        {mainTable, "adeos", "gli", "l2", "s", "1", nullptr}, // the ADEOS element is unreachable
        {mainTable, "adeos-ii", "gli", "l2", "s", "1", "10.1000/ADEOS-II/GLI/L2/S/1"},
        {mainTable, "suomi-npp", "viirs", "l2", "s", "1", "10.1000/NPP/VIIRS/L2/S/1"},
        {mainTable, "Suomi-NPP", "viirs", "l2", "s", "1", "10.1000/NPP/VIIRS/L2/S/1"},
        {mainTable, "npp", "viirs", "l2", "s", "1", "10.1000/NPP/VIIRS/L2/S/1"},
        {mainTable, "suomi-npp", "other", "l2", "s", "1", nullptr},
        {mainTable, "suomi-npp-x", "viirs", "l2", "s", "1", nullptr},
    };
    expectDois(cases, std::size(cases));
}

// The cut happens before the comparison. ".5" leaves an empty version, which matches the element
// named "" and gives a DOI ending in a slash. "2.0" is cut to "2", which equals no name in the
// suite, although an element named "2.0" is there.
TEST(DoiLookup, CutsTheVersionAtItsFirstDot) {
    const DoiCase cases[] = {
        {mainTable, "aqua", "modis", "l2", "xyz", "1", "10.1000/AQUA/MODIS/L2/XYZ/1"},
        {mainTable, "aqua", "modis", "l2", "xyz", ".5", "10.1000/AQUA/MODIS/L2/XYZ/"},
        {mainTable, "aqua", "modis", "l2", "xyz", "R1.4", "10.1000/AQUA/MODIS/L2/XYZ/R1"},
        {mainTable, "aqua", "modis", "l2", "xyz", "r1", nullptr},  // versions keep their case
        {mainTable, "aqua", "modis", "l2", "xyz", "2.0", nullptr}, // a dotted name never matches
        {mainTable, "aqua", "modis", "l2", "xyz", "3", nullptr},
    };
    expectDois(cases, std::size(cases));
}

// An alias replaces the assembled DOI only after suite and version have been found: L3 with SST
// and version 2 stays null because SST lists version 1 alone. White space is trimmed at both ends
// and kept inside, as in "10.5067/A B". A blank alias answers with the empty string and does not
// fall back to the assembled text. The alias may follow the suites, and the first of two wins.
TEST(DoiLookup, TheLevelAliasAnswersForWhatTheLevelLists) {
    const DoiCase cases[] = {
        {mainTable, "aqua", "modis", "l3", "chl", "1", "10.5067/AQUA/MODIS/L3"},
        {mainTable, "aqua", "modis", "l3", "chl", "2.1", "10.5067/AQUA/MODIS/L3"},
        {mainTable, "aqua", "modis", "l3", "sst", "1", "10.5067/AQUA/MODIS/L3"},
        {mainTable, "aqua", "modis", "l3", "sst", "2", nullptr},
        {mainTable, "aqua", "modis", "l3", "oc", "1", nullptr},
        // Aliases inside a suite or a version are not the level's.
        {mainTable, "aqua", "modis", "l2", "inner", "1", "10.1000/AQUA/MODIS/L2/INNER/1"},
        {aliasTable, "p", "ws", "l", "s", "1", "10.5067/WS"},
        {aliasTable, "p", "inside", "l", "s", "1", "10.5067/A B"},
        {aliasTable, "p", "empty", "l", "s", "1", ""},
        {aliasTable, "p", "blank", "l", "s", "1", ""},
        {aliasTable, "p", "cdata", "l", "s", "1", "10.5067/CD"},
        {aliasTable, "p", "entity", "l", "s", "1", "10.5067/A&B/C"},
        {aliasTable, "p", "late", "l", "s", "1", "10.5067/FIRST"},
        {aliasTable, "p", "late", "l", "t", "1", nullptr},
    };
    expectDois(cases, std::size(cases));
}

// The walk never goes back to try a later element of the same name. For "dup", "a", "l3" it enters
// the first sensor A, finds only L2 there and gives up, although the second sensor A has an L3. In
// the last two rows the nameless level holds version 2 and the level named "" holds version 1, so
// an empty key finds 1 and misses 2.
TEST(DoiLookup, OnlyTheFirstElementOfAKeyIsSearched) {
    const DoiCase cases[] = {
        {mainTable, "dup", "a", "l2", "s", "1", "10.1000/DUP/A/L2/S/1"},
        {mainTable, "dup", "c", "l2", "s", "1", nullptr}, // under the second platform DUP
        {mainTable, "dup", "a", "l3", "s", "1", nullptr}, // under the second sensor A
        {mainTable, "dup", "b", "l2", "t", "1", nullptr}, // under the second level L2
        {mainTable, "dup", "b", "l3", "s", "2", nullptr}, // under the second suite S
        // An element without a name is never matched; an empty name matches "".
        {mainTable, "aqua", "modis", "", "s", "1", "10.1000/AQUA/MODIS//S/1"},
        {mainTable, "aqua", "modis", "", "s", "2", nullptr},
    };
    expectDois(cases, std::size(cases));
}

// Null arguments are outside the contract: each reads as a name the table
// lacks once the walk reaches it, and arguments past a miss are never read.
TEST(DoiLookup, NullArgumentsYieldNull) {
    // In the sixth row the level has an alias, yet a null version still gives null: the alias is
    // not handed out before the version has matched.
    const DoiCase cases[] = {
        {mainTable, nullptr, "modis", "l2", "xyz", "1", nullptr},
        {mainTable, "aqua", nullptr, "l2", "xyz", "1", nullptr},
        {mainTable, "aqua", "modis", nullptr, "xyz", "1", nullptr},
        {mainTable, "aqua", "modis", "l2", nullptr, "1", nullptr},
        {mainTable, "aqua", "modis", "l2", "xyz", nullptr, nullptr},
        {mainTable, "aqua", "modis", "l3", "chl", nullptr, nullptr},
        {mainTable, "nope", nullptr, nullptr, nullptr, nullptr, nullptr},
        {mainTable, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    expectDois(cases, std::size(cases));
}

// The arguments are writable arrays, and each would change if it were normalised in place: four
// would be upper-cased and "1.0" would be cut. Writing ADEOS-I over "adeos" would also overrun the
// array, which has room for six bytes while the new name needs eight.
TEST(DoiLookup, LeavesTheCallersStringsAlone) {
    TempDataRoot root;
    root.write(doiPath, mainTable);
    root.activate();
    char platform[] = "adeos", sensor[] = "octs", level[] = "l2", suite[] = "s", version[] = "1.0";
    EXPECT_STREQ(getDOI(platform, sensor, level, suite, version), "10.1000/ADEOS-I/OCTS/L2/S/1");
    EXPECT_STREQ(platform, "adeos");
    EXPECT_STREQ(sensor, "octs");
    EXPECT_STREQ(level, "l2");
    EXPECT_STREQ(suite, "s");
    EXPECT_STREQ(version, "1.0");
}

// One miss happens at the version and one at the platform, so neither a late nor an early end of
// the walk touches the text handed out before. `first` is not read again after the last call,
// which succeeds and so has a result of its own to keep.
TEST_F(DoiResult, NullResultLeavesThePreviousDoi) {
    const char* first = getDOI("aqua", "modis", "l2", "xyz", "1");
    ASSERT_STREQ(first, "10.1000/AQUA/MODIS/L2/XYZ/1");
    EXPECT_EQ(getDOI("aqua", "modis", "l2", "xyz", "9"), nullptr);
    EXPECT_EQ(getDOI("nope", "modis", "l2", "xyz", "1"), nullptr);
    EXPECT_STREQ(first, "10.1000/AQUA/MODIS/L2/XYZ/1");
    EXPECT_STREQ(getDOI("aqua", "modis", "l3", "chl", "1"), "10.5067/AQUA/MODIS/L3");
}

// A fault hook that throws lets the call end early without ending the process:
// the DOI of the call before is still in place.
TEST_F(DoiResult, FaultLeavesThePreviousDoi) {
    // The hook and the spoiled table are needed for this one call only. In a child process the
    // hook cannot reach later tests, and the printed message can be captured.
    ChildResult child = runInChild([&] {
        const char* first = getDOI("aqua", "modis", "l2", "xyz", "1");
        root.write(doiPath, "<EID name=\"10.2\">");
        kesinfo::setFaultHook(throwAtFault);
        try {
            getDOI("aqua", "modis", "l2", "xyz", "1");
        } catch (const FaultThrown&) {
            // This line runs only if the hook threw. Had the lookup returned normally, nothing
            // would be printed here and the comparison below would fail.
            std::printf("kept %s\n", first);
        }
    });
    // Status 0 shows that the process outlived the fault; a fault without a throwing hook ends it
    // with status 1.
    EXPECT_EQ(child.status, 0);
    std::string path = root.path() + "/" + doiPath;
    EXPECT_EQ(withoutLocation(child.out), "-E- @: Can not load " + path + ".  " +
                                              loadFailure(path) +
                                              "\nkept 10.1000/AQUA/MODIS/L2/XYZ/1\n");
}

// The first three files fail to load, so their message ends in two spaces, after which the
// parser's reason follows. The last two are well-formed but have no EID at the top level; an EID
// nested in another element does not count. A null content leaves the file out altogether, unlike
// "", which writes an empty one.
TEST(DoiFault, EndsTheProcessWithTheMessage) {
    TempDataRoot root;
    std::string path = root.path() + "/" + doiPath;
    const std::vector<LoadFault> cases = {
        {"missing file", nullptr, "-E- @: Can not load " + path + ".  "},
        {"malformed file", "<EID name=\"10.1\"><platform name=\"AQUA\"></EID>",
         "-E- @: Can not load " + path + ".  "},
        {"empty file", "", "-E- @: Can not load " + path + ".  "},
        {"other top-level element",
         "<DOI name=\"10.1\"><platform name=\"AQUA\"><sensor name=\"MODIS\"/></platform></DOI>",
         "-E- @: could not find EID tag in XML file = " + path + "\n"},
        {"EID below the top level", "<root><EID name=\"10.1\"/></root>",
         "-E- @: could not find EID tag in XML file = " + path + "\n"},
    };
    // The keys do not matter here, since the fault comes while the file is loaded or its top
    // element sought, before the walk starts.
    expectLoadFaults(root, doiPath, cases, [] { getDOI("aqua", "modis", "l2", "xyz", "1"); });
}

// The variable is removed in the child, so the tests that follow keep their environment. This
// message carries no source location and is compared as printed.
TEST(DoiFault, UnsetDataRoot) {
    ChildResult child = runInChild([] {
        unsetenv("KESDATAROOT");
        getDOI("aqua", "modis", "l2", "xyz", "1");
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.out, "-E- KESDATAROOT environment variable is not defined.\n");
}

// The root is used unchanged: a trailing "/" doubles the slash, an empty root
// leaves the bare tail.
TEST(DoiFault, TheRootIsUsedUnchanged) {
    TempDataRoot root;
    root.write(doiPath, mainTable);
    // KESDATAROOT is set by hand so that it can end in a slash. The path then holds "//common",
    // which the file system reads like a single slash, and the lookup succeeds.
    setenv("KESDATAROOT", (root.path() + "/").c_str(), 1);
    EXPECT_STREQ(getDOI("aqua", "modis", "l2", "xyz", "1"), "10.1000/AQUA/MODIS/L2/XYZ/1");

    // With an empty root the tail becomes an absolute path outside any temporary directory. If
    // that file happens to exist on the machine, the lookup would read it and no fault could be
    // expected, so the rest of the test is skipped.
    const std::string bare = "/common/doi.xml";
    if (std::filesystem::exists(bare))
        GTEST_SKIP() << bare << " exists on this machine";
    ChildResult child = runInChild([] {
        setenv("KESDATAROOT", "", 1);
        getDOI("aqua", "modis", "l2", "xyz", "1");
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(withoutLocation(child.out),
              "-E- @: Can not load " + bare + ".  " + loadFailure(bare) + "\n");
}

// Every call loads and releases its own document: many calls leave the heap
// as they found it (checked here in plain builds, by LeakSanitizer at exit in
// sanitizer builds, where the allocator statistics stay flat anyway).
TEST_F(DoiResult, ManyCallsLeakNothing) {
    // The three calls take the three ways out of a successful load: an assembled DOI, an alias and
    // a miss. 500 rounds make 1500 documents, enough for a small leak per call to show.
    expectHeapSteady([] {
        for (int i = 0; i < 500; ++i) {
            getDOI("aqua", "modis", "l2", "xyz", "1");
            getDOI("aqua", "modis", "l3", "chl", "1");
            getDOI("aqua", "modis", "l2", "xyz", "9");
        }
    });
}
