// The science keyword lookup over small tables in temporary data roots: the
// joined list, which keyword elements count, suite matching, the kept result
// and the faults.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "test_support.h"
#include "xml_fixtures.h"

namespace {

const char* const keywordsPath = "common/GCMDKeywords.xml";

const char* const keywordTable = R"(<?xml version="1.0" encoding="UTF-8"?>
<GCMDKeywords>
  <suite name="ONE"><keyword>EARTH SCIENCE &gt; OCEANS &gt; OCEAN OPTICS</keyword></suite>
  <suite name="THREE">
    <keyword>first</keyword>
    <keyword>second</keyword>
    <keyword>third</keyword>
  </suite>
  <suite name="HOLE"><keyword>a</keyword><keyword/><keyword>c</keyword></suite>
  <suite name="PADDED"><keyword>  lead</keyword><keyword>trail  </keyword></suite>
  <suite name="WHITE"><keyword>   </keyword><keyword>b</keyword></suite>
  <suite name="CDATA"><keyword><![CDATA[x < y]]></keyword></suite>
  <suite name="SPREAD">
    <keyword>a</keyword>
    <note>not a keyword</note>
    <keyword>b</keyword>
    <!-- between -->
    <group><keyword>nested</keyword></group>
    <keyword>c</keyword>
  </suite>
  <suite name="DEEP"><group><keyword>nested</keyword></group></suite>
  <suite name="NONE"/>
  <suite name="DUP"><keyword>first suite</keyword></suite>
  <suite name="DUP"><keyword>second suite</keyword></suite>
  <suite name="BARE"/>
  <suite name="BARE"><keyword>never reached</keyword></suite>
  <suite name="Case"><keyword>mixed</keyword></suite>
  <other name="OTHER"><keyword>wrong element</keyword></other>
  <suite><keyword>unnamed</keyword></suite>
  <suite name=""><keyword>empty name</keyword></suite>
</GCMDKeywords>
)";

class KeywordTable : public ::testing::Test {
  protected:
    void SetUp() override {
        root.write(keywordsPath, keywordTable);
        root.activate();
    }
    TempDataRoot root;
};

} // namespace

TEST_F(KeywordTable, ListsTheSuitesKeywords) {
    struct {
        const char* suite;
        const char* expected; // null: no list
    } const cases[] = {
        {"ONE", "EARTH SCIENCE > OCEANS > OCEAN OPTICS"},
        {"THREE", "first; second; third"},
        {"HOLE", "a; ; c"},
        {"PADDED", "  lead; trail  "},
        {"WHITE", "; b"}, // white-space-only text is no text
        {"CDATA", "x < y"},
        {"SPREAD", "a; b; c"},
        {"DEEP", nullptr},
        {"NONE", nullptr},
        {"DUP", "first suite"},
        {"BARE", nullptr}, // the first BARE has no keyword; the second is never searched
        {"Case", "mixed"},
        {"CASE", nullptr},
        {"case", nullptr},
        {"OTHER", nullptr},
        {"", "empty name"}, // the unnamed suite before it is never matched
        {"MISSING", nullptr},
        {nullptr, nullptr}, // outside the contract: matches no suite
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suite != nullptr ? c.suite : "(null)");
        expectText(getGCMDKeywords(c.suite), c.expected);
    }
}

TEST_F(KeywordTable, NullResultLeavesThePreviousList) {
    const char* first = getGCMDKeywords("THREE");
    ASSERT_STREQ(first, "first; second; third");
    EXPECT_EQ(getGCMDKeywords("MISSING"), nullptr);
    EXPECT_EQ(getGCMDKeywords("NONE"), nullptr);
    EXPECT_STREQ(first, "first; second; third");
    EXPECT_STREQ(getGCMDKeywords("ONE"), "EARTH SCIENCE > OCEANS > OCEAN OPTICS");
}

// A fault hook that throws lets the call end early without ending the process:
// the list of the call before is still in place.
TEST_F(KeywordTable, FaultLeavesThePreviousList) {
    ChildResult child = runInChild([&] {
        const char* first = getGCMDKeywords("THREE");
        root.write(keywordsPath, "<Keywords><suite name=\"THREE\"/></Keywords>");
        kesinfo::setFaultHook(throwAtFault);
        try {
            getGCMDKeywords("THREE");
        } catch (const FaultThrown&) {
            std::printf("kept %s\n", first);
        }
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(withoutLocation(child.out),
              "-E- @: could not find GCMDKeywords tag in XML file = " + root.path() + "/" +
                  keywordsPath + "\nkept first; second; third\n");
}

// Every call loads and releases its own document: many calls leave the heap
// as they found it (checked here in plain builds, by LeakSanitizer at exit in
// sanitizer builds, where the allocator statistics stay flat anyway).
TEST_F(KeywordTable, ManyCallsLeakNothing) {
    expectHeapSteady([] {
        for (int i = 0; i < 500; ++i) {
            getGCMDKeywords("THREE");
            getGCMDKeywords("SPREAD");
            getGCMDKeywords("MISSING");
        }
    });
}

TEST(KeywordFault, EndsTheProcessWithTheMessage) {
    TempDataRoot root;
    std::string path = root.path() + "/" + keywordsPath;
    const std::vector<LoadFault> cases = {
        {"missing file", nullptr, "-E- @: Can not load " + path + ".  "},
        {"malformed file", "<GCMDKeywords><suite name=\"A\"><keyword>x</suite></GCMDKeywords>",
         "-E- @: Can not load " + path + ".  "},
        {"empty file", "", "-E- @: Can not load " + path + ".  "},
        {"other top-level element",
         "<Keywords><suite name=\"A\"><keyword>x</keyword></suite></Keywords>",
         "-E- @: could not find GCMDKeywords tag in XML file = " + path + "\n"},
    };
    expectLoadFaults(root, keywordsPath, cases, [] { getGCMDKeywords("A"); });
}

TEST(KeywordFault, UnsetDataRoot) {
    ChildResult child = runInChild([] {
        unsetenv("KESDATAROOT");
        getGCMDKeywords("A");
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.out, "-E- KESDATAROOT environment variable is not defined.\n");
}
