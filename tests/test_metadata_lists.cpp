// The metadata lists: a suite's keywords one by one, the keyword table's
// suites, the DOI table's data sets and where the DOI table lacks a question;
// and the DOI key and keyword join rules under them. The keyword list is held
// against the joined answer and against a plain reading of random tables.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "doiKeys.h"
#include "kesinfo.h"
#include "keywordList.h"
#include "test_support.h"
#include "xml_fixtures.h"

namespace {

using Strings = std::vector<std::string>;

// Both paths are relative to the data root a test writes into. The fault tests tell the two tables
// apart by comparing these strings as text, so each CountCall has to name one of them.
const char* const keywordsPath = "common/GCMDKeywords.xml";
const char* const doiPath = "common/doi.xml";

// This thread's keyword list for `suite`; nullopt where the count is -1.
std::optional<Strings> keywordList(const char* suite) {
    // The count call builds the list that kesinfoKeyword then reads, so it must come first. On -1
    // the list of an earlier suite is still in place, and reading it here would return the wrong
    // suite's keywords.
    int count = kesinfoKeywordCount(suite);
    if (count < 0)
        return std::nullopt;
    Strings keywords;
    for (int i = 0; i < count; ++i)
        keywords.emplace_back(kesinfoKeyword(i));
    // Every successful listing also probes both ends: the index equal to the count and -1 must
    // give null rather than a stale or neighbouring keyword.
    EXPECT_EQ(kesinfoKeyword(count), nullptr);
    EXPECT_EQ(kesinfoKeyword(-1), nullptr);
    return keywords;
}

// Collects the suite names in the order the library gives them. A count of -1 or 0 skips the loop,
// so a failed load and a table without listed suites both come back as an empty vector.
Strings suiteList() {
    Strings suites;
    for (int i = 0, n = kesinfoKeywordSuiteCount(); i < n; ++i)
        suites.emplace_back(kesinfoKeywordSuite(i));
    return suites;
}

// A join written apart from kesinfo::joinKeywords, so the list can be held against getGCMDKeywords
// without using the library's own code. The separator depends on the position and not on the text:
// {"a; b", "", "c"} becomes "a; b; ; c".
std::string joined(const Strings& keywords) {
    std::string list;
    for (std::size_t i = 0; i < keywords.size(); ++i)
        list += (i == 0 ? "" : "; ") + keywords[i];
    return list;
}

// Several tests rely on the order and number of these suites: six of them are listed, and
// SEPARATED is the second. DUP and BARE each appear twice to show that the first suite of a name
// decides, even when it holds no keyword.
const char* const keywordTable = R"(<GCMDKeywords>
  <suite name="ONE"><keyword>EARTH SCIENCE &gt; OCEANS</keyword></suite>
  <suite name="SEPARATED"><keyword>a; b</keyword><keyword/><keyword>c</keyword></suite>
  <suite name="PADDED"><keyword>  lead</keyword><keyword>   </keyword><keyword>trail </keyword></suite>
  <suite name="SPREAD"><keyword>a</keyword><note>x</note><group><keyword>deep</keyword></group>
    <!-- between --><keyword>b</keyword></suite>
  <suite name="DEEP"><group><keyword>nested</keyword></group></suite>
  <suite name="NONE"/>
  <suite name="DUP"><keyword>first</keyword></suite>
  <suite name="DUP"><keyword>second</keyword></suite>
  <suite name="BARE"/>
  <suite name="BARE"><keyword>never reached</keyword></suite>
  <other name="OTHER"><keyword>wrong element</keyword></other>
  <suite><keyword>unnamed</keyword></suite>
  <suite name=""><keyword>empty name</keyword></suite>
</GCMDKeywords>
)";

class KeywordLists : public ::testing::Test {
  protected:
    // The reload drops whatever an earlier test loaded, so the first lookup in the test reads the
    // table written here. No lookup runs between these three steps.
    void SetUp() override {
        kesinfoReload();
        root.write(keywordsPath, keywordTable);
        root.activate();
    }
    // TearDown runs before the root member is destroyed, so tables read from this root are dropped
    // while it still exists and don't carry over into the next test.
    void TearDown() override { kesinfoReload(); }
    TempDataRoot root;
};

// ---- The rules -------------------------------------------------------------

TEST(DoiKeyRules, KeysAndTheNamesThatAreTheirOwnKey) {
    // In each row ownKey is true exactly where argument and key are the same text. The version is
    // cut at its first dot, so "2022.1.3" gives "2022" and ".5" gives an empty key. Upper-casing
    // touches ASCII letters only: the two bytes after "sentinel-3a" come through unchanged.
    struct {
        int step;
        const char* argument;
        const char* key;
        bool ownKey; // a table name that some question finds
    } const cases[] = {
        {KESINFO_DOI_PLATFORM, "aqua", "AQUA", false},
        {KESINFO_DOI_PLATFORM, "AQUA", "AQUA", true},
        {KESINFO_DOI_PLATFORM, "Adeos", "ADEOS-I", false},
        {KESINFO_DOI_PLATFORM, "ADEOS", "ADEOS-I", false},
        {KESINFO_DOI_PLATFORM, "ADEOS-I", "ADEOS-I", true},
        {KESINFO_DOI_PLATFORM, "ADEOS-II", "ADEOS-II", true}, // whole keys only
        {KESINFO_DOI_PLATFORM, "suomi-npp", "NPP", false},
        {KESINFO_DOI_PLATFORM, "SUOMI-NPP", "NPP", false},
        {KESINFO_DOI_PLATFORM, "NPP", "NPP", true},
        {KESINFO_DOI_PLATFORM, "sentinel-3a\xc3\xa9", "SENTINEL-3A\xc3\xa9", false},
        {KESINFO_DOI_SENSOR, "ADEOS", "ADEOS", true}, // only the platform is replaced
        {KESINFO_DOI_LEVEL, "l2", "L2", false},
        {KESINFO_DOI_SUITE, "", "", true},
        {KESINFO_DOI_VERSION, "2022.1.3", "2022", false},
        {KESINFO_DOI_VERSION, ".5", "", false},
        {KESINFO_DOI_VERSION, "r1", "r1", true}, // the version keeps its case
        {KESINFO_DOI_VERSION, "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " " + c.argument);
        EXPECT_EQ(kesinfo::doiKey(c.step, c.argument), c.key);
        EXPECT_EQ(kesinfo::isDoiKey(c.step, c.argument), c.ownKey);
        EXPECT_TRUE(kesinfo::isDoiKey(c.step, c.key)); // a key is its own key
    }
}

// Empty keywords still take their place, so two of them give a lone separator. The joined text
// can't be split back reliably: the last case joins three keywords, but cutting its result at "; "
// would give four.
TEST(KeywordRules, JoinsWithTheSeparatorOnlyBetween) {
    EXPECT_EQ(kesinfo::joinKeywords({}), "");
    EXPECT_EQ(kesinfo::joinKeywords({"a"}), "a");
    EXPECT_EQ(kesinfo::joinKeywords({"", ""}), "; ");
    EXPECT_EQ(kesinfo::joinKeywords({"a; b", "", "c "}), "a; b; ; c ");
}

// ---- Keywords one by one ---------------------------------------------------

TEST_F(KeywordLists, ListsTheKeywordsAsTheTableHoldsThem) {
    // An expected nullopt means the count is -1, which is not the same as a list with empty
    // strings in it. SEPARATED keeps its empty middle keyword and so has three entries, while DEEP
    // has a keyword only inside a group and counts as a miss.
    struct {
        const char* suite;
        std::optional<Strings> expected;
    } const cases[] = {
        {"ONE", Strings{"EARTH SCIENCE > OCEANS"}},
        {"SEPARATED", Strings{"a; b", "", "c"}},
        {"PADDED", Strings{"  lead", "", "trail "}}, // white space alone is no text
        {"SPREAD", Strings{"a", "b"}},
        {"DEEP", std::nullopt},
        {"NONE", std::nullopt},
        {"DUP", Strings{"first"}},
        {"BARE", std::nullopt},
        {"OTHER", std::nullopt},
        {"one", std::nullopt},
        {"", Strings{"empty name"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suite);
        std::optional<Strings> list = keywordList(c.suite);
        EXPECT_EQ(list, c.expected);
        const char* answer = getGCMDKeywords(c.suite);
        // The list and the joined answer have to agree on whether the suite is found as well as on
        // the text. The "(null)" text makes a null answer fail the comparison, where comparing a
        // std::string with a null pointer would be undefined.
        if (list) {
            EXPECT_EQ(joined(*list), answer != nullptr ? answer : "(null)");
        } else {
            EXPECT_EQ(answer, nullptr);
        }
    }
}

TEST_F(KeywordLists, AMissKeepsTheListBeforeAndLeavesTheJoinedAnswerAlone) {
    // This pointer is held across the count calls below and read only after them. If the list and
    // the joined answer shared storage, the text behind it would have changed by then.
    const char* answer = getGCMDKeywords("ONE");
    ASSERT_EQ(kesinfoKeywordCount("SEPARATED"), 3);
    const char* first = kesinfoKeyword(0);
    EXPECT_EQ(kesinfoKeywordCount("NONE"), -1);
    EXPECT_EQ(kesinfoKeywordCount(nullptr), -1);
    // This compares addresses, not text: after two misses the keyword is still the same object, so
    // a miss neither clears nor rebuilds the list.
    EXPECT_EQ(kesinfoKeyword(0), first);
    EXPECT_STREQ(first, "a; b");
    EXPECT_STREQ(answer, "EARTH SCIENCE > OCEANS"); // the two results are apart
    // A hit replaces the whole list. SEPARATED had three keywords and ONE has one, so index 1 must
    // now be null and not the empty second keyword of the list before.
    EXPECT_EQ(kesinfoKeywordCount("ONE"), 1);
    EXPECT_STREQ(kesinfoKeyword(0), "EARTH SCIENCE > OCEANS");
    EXPECT_EQ(kesinfoKeyword(1), nullptr);
}

TEST_F(KeywordLists, ListsTheSuitesTheLookupAnswers) {
    // DEEP, NONE and BARE answer null; the second DUP is never read; the
    // unnamed suite is never matched; "" is.
    EXPECT_EQ(suiteList(), (Strings{"ONE", "SEPARATED", "PADDED", "SPREAD", "DUP", ""}));
    // Each listed name is put back to the lookup, which must answer it, the empty name included.
    // The index checks after the loop also show that the six-entry list is still bounded correctly
    // once the lookups have run.
    for (const std::string& suite : suiteList())
        EXPECT_NE(getGCMDKeywords(suite.c_str()), nullptr) << suite;
    EXPECT_EQ(kesinfoKeywordSuite(6), nullptr);
    EXPECT_EQ(kesinfoKeywordSuite(-1), nullptr);
}

// A random keyword table and what a plain reading of it gives: the first
// suite of each name, its keyword elements directly under it.
struct RandomKeywordTable {
    std::string xml;
    // The name is nullopt for a suite without a name attribute, which differs from an empty name.
    // This vector and anyKeyword run in parallel: entry i of both describes the same suite, in
    // document order.
    std::vector<std::pair<std::optional<std::string>, Strings>> suites; // name, keywords
    std::vector<bool> anyKeyword;

    // The first suite with the name settles the result. If it has no direct keyword the answer is
    // nullopt and the search doesn't go on to a later suite of that name. An unnamed suite never
    // equals a name, not even "".
    std::optional<Strings> plainList(const std::string& name) const {
        for (std::size_t i = 0; i < suites.size(); ++i)
            if (suites[i].first == name)
                return anyKeyword[i] ? std::optional<Strings>(suites[i].second) : std::nullopt;
        return std::nullopt;
    }
};

RandomKeywordTable randomKeywordTable(std::mt19937& random) {
    // Five names for up to six suites make duplicates frequent. "A" beside "a" checks that case
    // matters, and "" can meet suites that have no name at all.
    const char* const names[] = {"A", "B", "C", "a", ""};
    // Markup and the text it stands for.
    const std::pair<const char*, const char*> pieces[] = {
        {"a", "a"},   {"B", "B"},     {" ", " "},   {";", ";"},
        {"; ", "; "}, {"&amp;", "&"}, {"&lt;", "<"}};
    // Gives a number from 0 to n - 1, so n must be positive. The plain remainder, unlike a
    // standard distribution, gives the same sequence from one seed with every standard library, so
    // a reported seed rebuilds the same tables.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    RandomKeywordTable table;
    table.xml = "<GCMDKeywords>";
    // Zero to six suites. With none the document is just the empty top-level element, and the
    // expected suite list is empty too.
    for (int s = pick(7); s > 0; --s) {
        std::optional<std::string> name;
        if (pick(8) != 0)
            name = names[pick(5)];
        table.xml += name ? "<suite name=\"" + *name + "\">" : "<suite>";
        Strings keywords;
        bool any = false;
        for (int k = pick(6); k > 0; --k) {
            // Two of the five outcomes add elements that must not show up in the list: a note, and
            // a group whose keyword is one level too deep. Neither touches keywords or any. The
            // other three add a direct keyword.
            switch (pick(5)) {
            case 0:
                table.xml += "<note>x</note>";
                break;
            case 1:
                table.xml += "<group><keyword>deep</keyword></group><!-- c -->";
                break;
            default: {
                std::string markup, text;
                // Zero to four pieces, with the markup and its plain text built side by side. The
                // pieces "&amp;", "; " and "a" give the markup "&amp;; a" and the expected text
                // "&; a". Zero pieces give an empty keyword, which still counts as one.
                for (int p = pick(5); p > 0; --p) {
                    const auto& piece = pieces[pick(7)];
                    markup += piece.first;
                    text += piece.second;
                }
                if (text.find_first_not_of(' ') == std::string::npos)
                    text.clear(); // white space alone is no text
                table.xml += "<keyword>" + markup + "</keyword>";
                keywords.push_back(text);
                any = true;
            }
            }
        }
        table.xml += "</suite>";
        table.suites.emplace_back(name, keywords);
        table.anyKeyword.push_back(any);
    }
    table.xml += "</GCMDKeywords>";
    return table;
}

TEST(KeywordListDifferential, EqualsThePlainReadingAndJoinsIntoTheAnswer) {
    TempDataRoot root;
    root.activate();
    // The seed is new on each run, so the trace below carries the seed, the round and the whole
    // table to make a failing case repeatable.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
        RandomKeywordTable table = randomKeywordTable(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ": " +
                     table.xml);
        // The file is written first and the reload follows, so the next lookup reads this round's
        // table and not the one before.
        root.write(keywordsPath, table.xml);
        kesinfoReload();
        Strings plainSuites;
        // "Z" is not among the generated names, so each round has at least one certain miss.
        for (const char* name : {"A", "B", "C", "a", "", "Z"}) {
            std::optional<Strings> plain = table.plainList(name);
            std::optional<Strings> list = keywordList(name);
            const char* answer = getGCMDKeywords(name);
            ASSERT_EQ(list, plain) << name;
            ASSERT_EQ(answer != nullptr, list.has_value()) << name;
            if (list) {
                ASSERT_EQ(joined(*list), answer) << name;
            }
        }
        // Builds the expected suite list: names in document order, each once, and only where the
        // first suite of that name has a keyword. For an empty A, then B with a keyword, then A
        // with a keyword, the list is B alone.
        for (std::size_t i = 0; i < table.suites.size(); ++i) {
            const auto& [name, keywords] = table.suites[i];
            if (name && table.plainList(*name) &&
                std::find(plainSuites.begin(), plainSuites.end(), *name) == plainSuites.end())
                plainSuites.push_back(*name);
        }
        ASSERT_EQ(suiteList(), plainSuites);
    }
    kesinfoReload();
}

// ---- The DOI table's data sets and misses ----------------------------------

const char* const doiTable = R"(<EID name="10.1">
  <platform name="AQUA">
    <sensor name="MODIS">
      <level name="L2"><suite name="OC">
        <version name="1"/><version name="2"/><version name="1"/>
      </suite></level>
      <level name="L3"><alias> 10.9/L3 </alias><suite name="CHL"><version name="1"/></suite></level>
      <level><suite name="X"><version name="1"/></suite></level>
    </sensor>
  </platform>
  <platform name="Aqua"><sensor name="MODIS"><level name="L2"><suite name="OC">
    <version name="1"/></suite></level></sensor></platform>
  <platform name="AQUA"><sensor name="MODIS"><level name="L2"><suite name="OC">
    <version name="3"/></suite></level></sensor></platform>
  <platform name="ADEOS"><sensor name="OCTS"><level name="L2"><suite name="S">
    <version name="1"/></suite></level></sensor></platform>
  <platform name="ADEOS-I"><sensor name="OCTS"><level name="L2"><suite name="S">
    <version name="1"/></suite></level></sensor></platform>
  <platform name="NPP"><sensor name="VIIRS"><level name="L2"><suite name="S">
    <version name="1.5"/><version name="1"/></suite></level></sensor></platform>
</EID>
)";

// Gives each test the DOI table above under a fresh root, with the same reload before and after as
// the keyword fixture. Eight data sets come out of that table, and tests below rely on that number
// and on their order.
class DoiLists : public ::testing::Test {
  protected:
    void SetUp() override {
        kesinfoReload();
        root.write(doiPath, doiTable);
        root.activate();
    }
    void TearDown() override { kesinfoReload(); }
    TempDataRoot root;
};

std::vector<Strings> dataSets() {
    std::vector<Strings> sets;
    for (int i = 0, n = kesinfoDoiDataSetCount(); i < n; ++i) {
        Strings set;
        // The loop needs the field constants to be consecutive, from the platform to the answer.
        // Each row thus holds six strings: the five names as the table writes them, then the DOI
        // they lead to.
        for (int field = KESINFO_DOI_PLATFORM; field <= KESINFO_DOI_ANSWER; ++field)
            set.emplace_back(kesinfoDoiDataSet(i, field));
        sets.push_back(set);
    }
    return sets;
}

// A DOI is the top-level name followed by the five keys, joined by slashes, unless an alias
// replaces it: the L3 level answers "10.9/L3", without the spaces around it in the table. The
// repeated version 1 under OC is listed once, but 1.5 and 1 under NPP are two rows with the same
// DOI, because their names differ.
TEST_F(DoiLists, ListsEachCombinationThatTheLookupAnswersOnce) {
    // Asked with the table's own names: Aqua and ADEOS are answered under the
    // keys AQUA and ADEOS-I, the version 1.5 under 1; the second AQUA's
    // version 3 and the unnamed level are never reached.
    const std::vector<Strings> expected = {
        {"AQUA", "MODIS", "L2", "OC", "1", "10.1/AQUA/MODIS/L2/OC/1"},
        {"AQUA", "MODIS", "L2", "OC", "2", "10.1/AQUA/MODIS/L2/OC/2"},
        {"AQUA", "MODIS", "L3", "CHL", "1", "10.9/L3"},
        {"Aqua", "MODIS", "L2", "OC", "1", "10.1/AQUA/MODIS/L2/OC/1"},
        {"ADEOS", "OCTS", "L2", "S", "1", "10.1/ADEOS-I/OCTS/L2/S/1"},
        {"ADEOS-I", "OCTS", "L2", "S", "1", "10.1/ADEOS-I/OCTS/L2/S/1"},
        {"NPP", "VIIRS", "L2", "S", "1.5", "10.1/NPP/VIIRS/L2/S/1"},
        {"NPP", "VIIRS", "L2", "S", "1", "10.1/NPP/VIIRS/L2/S/1"},
    };
    const char* doi = getDOI("aqua", "modis", "l3", "chl", "1");
    EXPECT_EQ(dataSets(), expected);
    // Putting each row back to getDOI shows that the listed names are themselves a valid question
    // and lead to the DOI in the row's sixth field.
    for (const Strings& set : expected)
        EXPECT_STREQ(
            getDOI(set[0].c_str(), set[1].c_str(), set[2].c_str(), set[3].c_str(), set[4].c_str()),
            set[5].c_str());
    // Both indexes are checked at both ends: row 8 is one past the eight rows, and the field may
    // not pass the answer or fall below zero.
    EXPECT_EQ(kesinfoDoiDataSet(8, KESINFO_DOI_PLATFORM), nullptr);
    EXPECT_EQ(kesinfoDoiDataSet(0, KESINFO_DOI_ANSWER + 1), nullptr);
    EXPECT_EQ(kesinfoDoiDataSet(0, -1), nullptr);
    EXPECT_EQ(kesinfoDoiDataSet(-1, 0), nullptr);
    (void)doi;
}

TEST_F(DoiLists, TheListingLeavesGetDoisAnswerAlone) {
    // The pointer is taken before the listing and read after it. The listing finds a DOI for eight
    // data sets, and none of them may overwrite the text getDOI returned.
    const char* doi = getDOI("aqua", "modis", "l3", "chl", "1");
    ASSERT_EQ(kesinfoDoiDataSetCount(), 8);
    EXPECT_STREQ(doi, "10.9/L3");
}

TEST_F(DoiLists, FindsTheFirstCoordinateTheTableLacks) {
    // The keys run up to and including the one that was not found, so a missing level gives three
    // of them, and a question with an answer gives all five. The names are what the table offers
    // at the failing step and are empty when nothing is missing. For NPP version "2.0" the key is
    // "2" and only "1" is offered, since "1.5" is not its own key.
    struct {
        const char* question[5];
        int step;
        Strings keys;
        Strings names;
    } const cases[] = {
        {{"aqua", "modis", "l2", "oc", "1.9"},
         KESINFO_DOI_ANSWER,
         {"AQUA", "MODIS", "L2", "OC", "1"},
         {}},
        {{"suomi-npp", "viirs", "l2", "s", "1"},
         KESINFO_DOI_ANSWER,
         {"NPP", "VIIRS", "L2", "S", "1"},
         {}},
        // Aqua and ADEOS are no key; AQUA is named once.
        {{"terra", "modis", "l2", "oc", "1"},
         KESINFO_DOI_PLATFORM,
         {"TERRA"},
         {"AQUA", "ADEOS-I", "NPP"}},
        {{"aqua", "seawifs", "l2", "oc", "1"}, KESINFO_DOI_SENSOR, {"AQUA", "SEAWIFS"}, {"MODIS"}},
        {{"aqua", "modis", "l4", "oc", "1"},
         KESINFO_DOI_LEVEL,
         {"AQUA", "MODIS", "L4"},
         {"L2", "L3"}},
        {{"Aqua", "MODIS", "L2", "chl", "1"},
         KESINFO_DOI_SUITE,
         {"AQUA", "MODIS", "L2", "CHL"},
         {"OC"}},
        {{"aqua", "modis", "l2", "oc", "3"},
         KESINFO_DOI_VERSION,
         {"AQUA", "MODIS", "L2", "OC", "3"},
         {"1", "2"}},
        {{"npp", "viirs", "l2", "s", "2.0"},
         KESINFO_DOI_VERSION,
         {"NPP", "VIIRS", "L2", "S", "2"},
         {"1"}},
    };
    for (const auto& c : cases) {
        const char* const* q = c.question;
        SCOPED_TRACE(std::string(q[0]) + " " + q[1] + " " + q[2] + " " + q[3] + " " + q[4]);
        EXPECT_EQ(kesinfoDoiMissStep(q[0], q[1], q[2], q[3], q[4]), c.step);
        // The keys and names describe the latest kesinfoDoiMissStep call, so they are read after
        // it. The key loop has no count to go by and stops at the first null.
        Strings keys, names;
        for (int step = 0; kesinfoDoiMissKey(step) != nullptr; ++step)
            keys.emplace_back(kesinfoDoiMissKey(step));
        for (int i = 0; i < kesinfoDoiMissNameCount(); ++i)
            names.emplace_back(kesinfoDoiMissName(i));
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(kesinfoDoiMissKey(-1), nullptr);
        EXPECT_EQ(kesinfoDoiMissName(kesinfoDoiMissNameCount()), nullptr);
        // A miss is exactly where getDOI answers null.
        EXPECT_EQ(getDOI(q[0], q[1], q[2], q[3], q[4]) == nullptr, c.step != KESINFO_DOI_ANSWER);
    }
}

// Arguments are checked one coordinate at a time, so a null matters only if everything before it
// was found. With "terra" the walk ends at the platform and the null sensor is not reported; with
// "aqua" the same null gives -1.
TEST_F(DoiLists, ANullArgumentIsMetWhereTheWalkReachesIt) {
    ASSERT_EQ(kesinfoDoiMissStep("aqua", "modis", "l4", "oc", "1"), KESINFO_DOI_LEVEL);
    // The table lacks the platform before the null sensor is reached.
    EXPECT_EQ(kesinfoDoiMissStep("terra", nullptr, "l2", "oc", "1"), KESINFO_DOI_PLATFORM);
    EXPECT_EQ(kesinfoDoiMissStep("aqua", nullptr, "l2", "oc", "1"), -1);
    EXPECT_EQ(kesinfoLastFault(), nullptr);      // silent in exit mode
    EXPECT_STREQ(kesinfoDoiMissKey(0), "TERRA"); // the miss before stays

    // In return mode the same kind of failure also leaves a message that names the function and
    // the argument. The old mode is kept so that it can be put back at the end, since the setting
    // would otherwise carry over into later tests.
    int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    EXPECT_EQ(kesinfoDoiMissStep("aqua", "modis", "l2", "oc", nullptr), -1);
    EXPECT_STREQ(kesinfoLastFault(), "-E- kesinfoDoiMissStep: version is a null pointer");
    EXPECT_EQ(kesinfoKeywordCount(nullptr), -1); // loads a keyword table first
    kesinfoClearFault();
    kesinfoSetFaultMode(previous);
}

// ---- Faults, in both modes -------------------------------------------------

struct CountCall {
    const char* name;
    const char* table; // the file it reads
    // A plain function pointer is enough because the lambdas in the table below capture nothing.
    int (*call)();
};

// Every call that can fail while loading, with the file it depends on. Both fault tests run over
// this array, so a new entry is covered in exit mode and in return mode alike. The arguments are
// ones the good tables can answer, which leaves the file as the only cause of a failure.
const CountCall countCalls[] = {
    {"kesinfoKeywordCount", keywordsPath, [] { return kesinfoKeywordCount("ONE"); }},
    {"kesinfoKeywordSuiteCount", keywordsPath, [] { return kesinfoKeywordSuiteCount(); }},
    {"kesinfoDoiDataSetCount", doiPath, [] { return kesinfoDoiDataSetCount(); }},
    {"kesinfoDoiMissStep", doiPath,
     [] { return kesinfoDoiMissStep("aqua", "modis", "l2", "oc", "1"); }},
};

TEST(MetadataListFaults, EndTheProcessWithTheLookupsMessages) {
    for (const CountCall& c : countCalls) {
        SCOPED_TRACE(c.name);
        TempDataRoot root;
        std::string path = root.path() + "/" + c.table;
        bool keywords = std::string(c.table) == keywordsPath;
        // The "@" stands where the real message has its source location, so the expected text
        // doesn't depend on where the fault is raised. The wrong-element message names the tag
        // that the table in question should start with.
        const std::vector<LoadFault> cases = {
            {"missing file", nullptr, "-E- @: Can not load " + path + ".  "},
            {"malformed file", "<EID><platform>", "-E- @: Can not load " + path + ".  "},
            {"other top-level element", "<table/>",
             std::string("-E- @: could not find ") + (keywords ? "GCMDKeywords" : "EID") +
                 " tag in XML file = " + path + "\n"},
        };
        // The reload makes the call read the file of the case at hand. The "answered" line is
        // printed only if the call returns, so it would show up in the output if the fault failed
        // to end the process.
        expectLoadFaults(root, c.table, cases, [&] {
            kesinfoReload();
            std::printf("answered %d\n", c.call());
        });
    }
}

TEST(MetadataListFaults, ReturnMinusOneAndKeepTheMessageInReturnMode) {
    TempDataRoot root;
    root.write(keywordsPath, keywordTable);
    root.write(doiPath, doiTable);
    root.activate();
    kesinfoReload();
    // These four calls fill each list from good tables while faults are still in their usual mode.
    // Their results are what the checks at the end expect to find unchanged.
    ASSERT_EQ(kesinfoKeywordCount("ONE"), 1);
    ASSERT_EQ(kesinfoKeywordSuiteCount(), 6);
    ASSERT_EQ(kesinfoDoiDataSetCount(), 8);
    ASSERT_EQ(kesinfoDoiMissStep("terra", "modis", "l2", "oc", "1"), KESINFO_DOI_PLATFORM);

    int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    // Both files are now well-formed XML with the wrong top-level element. Without the reload the
    // calls could go on answering from the tables already loaded.
    root.write(keywordsPath, "<table/>");
    root.write(doiPath, "<table/>");
    kesinfoReload();
    for (const CountCall& c : countCalls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), -1);
        const char* fault = kesinfoLastFault();
        ASSERT_NE(fault, nullptr);
        std::string top = std::string(c.table) == keywordsPath ? "GCMDKeywords" : "EID";
        // The kept message has no line break at its end, unlike the one expected in exit mode for
        // the same fault.
        EXPECT_EQ(withoutLocation(fault), "-E- @: could not find " + top +
                                              " tag in XML file = " + root.path() + "/" + c.table);
        // This looks at the raw message, because the location is taken out of the text compared
        // above. All four calls report the same source file.
        EXPECT_NE(std::string(fault).find("metadata/metadataFile.cpp Line "), std::string::npos);
    }
    // The lists before stay.
    EXPECT_STREQ(kesinfoKeyword(0), "EARTH SCIENCE > OCEANS");
    // These are the values from the good tables: SEPARATED is the second suite, row 2 is the data
    // set with the alias, and the miss for "terra" offered three platforms, AQUA, ADEOS-I and NPP.
    EXPECT_STREQ(kesinfoKeywordSuite(1), "SEPARATED");
    EXPECT_STREQ(kesinfoDoiDataSet(2, KESINFO_DOI_ANSWER), "10.9/L3");
    EXPECT_STREQ(kesinfoDoiMissKey(0), "TERRA");
    EXPECT_EQ(kesinfoDoiMissNameCount(), 3);
    // Puts back the shared state: the kept message is cleared, the earlier fault mode returns, and
    // the reload makes later tests start without anything loaded from this root.
    kesinfoClearFault();
    kesinfoSetFaultMode(previous);
    kesinfoReload();
}

} // namespace
