// The product catalogue: entry readers, loading, cursor moves and the walk,
// over small catalogues written into temporary data roots.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_fixtures.h"
#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"
#include "test_support.h"
#include "xml_fixtures.h"

namespace {

using Fields = std::map<std::string, std::string>;
using Expected = std::vector<std::pair<std::string, std::string>>;

// An entry lacking either units or category ends the process, as the fault cases show. Putting
// both in front of a product body lets a case add only the element it is about. An algorithm
// inherits these two texts unless it writes its own.
const std::string units = "<units>m^-1</units><category>Test</category>";

std::string catalogue(const std::string& products) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<products>\n" + products + "</products>\n";
}

// The name goes into the attribute unescaped, so it must not hold a quote, an ampersand or an
// angle bracket. Blanks are kept as given, which the trimming cases rely on when they pass " abc
// ".
std::string product(const std::string& name, const std::string& body) {
    return "<product name=\"" + name + "\">" + body + "</product>\n";
}

// A description is written first because an entry without one is a fault. The body follows it, so
// a description inside the body is the second of its name, and the case on repeated elements
// expects "d" to win over "second". With an empty name the attribute is still present, only blank.
std::string algorithm(const std::string& name, const std::string& body = "") {
    return "<algorithm name=\"" + name + "\"><description>d</description>" + body + "</algorithm>";
}

// Keeps a null pointer apart from an empty string. An absent standardName compares as "(null)",
// while the suffix of an unnamed algorithm compares as "". Building a std::string straight from a
// null pointer would be undefined behaviour.
std::string text(const char* value) {
    return value != nullptr ? value : "(null)";
}

// Fifteen significant digits give back a short decimal as it was written: 0.01 stays "0.01" and
// not a long binary expansion, 1e3 becomes "1000", and the ten digits of 4294967295 print without
// an exponent. The expected values in the tables are spelled to match.
std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// Every field of a record as text, numbers written exactly.
Fields fieldsOf(const productInfo_str* r) {
    // The three macros below turn the field list into assignments, one per listed field, with the
    // field's own name as the key. The list decides which macro a field uses and so how it becomes
    // text. A field added there shows up in this map, and in whole-record comparisons, without a
    // change here.
    Fields fields;
#define KESINFO_STRING_FIELD(name, cleared) fields[#name] = text(r->name);
#define KESINFO_INT_FIELD(name, cleared) fields[#name] = std::to_string(r->name);
#define KESINFO_DOUBLE_FIELD(name, cleared) fields[#name] = number(r->name);
#include "productFields.def"
    return fields;
}

// Compares only the keys that a case lists, so a table row stays short. An unknown key is a
// mistake in the row: the ASSERT leaves this function at once, skipping the remaining pairs, but
// the calling test goes on because a fatal assertion returns from its own function only.
void expectFields(const Fields& fields, const Expected& expected, const std::string& label) {
    for (const auto& [key, value] : expected) {
        auto found = fields.find(key);
        ASSERT_NE(found, fields.end()) << key;
        EXPECT_EQ(found->second, value) << label << ": " << key;
    }
}

// Each test starts from an unloaded catalogue in a data root of its own.
class Catalogue : public CatalogueRootTest {
  protected:
    // The loaded catalogue and the walk's cursor outlive a single call, and a loaded file is not
    // read again. Without the reset a test would walk the catalogue that an earlier test
    // installed.
    void SetUp() override { kesinfo::resetCatalogueState(); }
    // Resetting again at the end keeps tests outside this fixture from meeting a catalogue whose
    // data root belonged to this test.
    void TearDown() override { kesinfo::resetCatalogueState(); }

    // Every entry of a whole walk, in order.
    static std::vector<Fields> walk() {
        // One record serves the whole walk and is overwritten at each step, so every entry is
        // turned into a map of strings before the cursor moves on. The result has at least one
        // element, because a catalogue without a first entry ends the process inside
        // getFirstProductInfo.
        std::vector<Fields> entries;
        Record record;
        getFirstProductInfo(record.info);
        entries.push_back(fieldsOf(record.info));
        while (getNextProductInfo(record.info))
            entries.push_back(fieldsOf(record.info));
        return entries;
    }

    // Runs `body` in a child and checks that it ends with exactly `message`
    // ("{src}" standing for the source and line, "{path}" for the catalogue).
    void expectFault(const std::function<void()>& body, std::string message,
                     const std::string& label = "") {
        // Each pass replaces one "{path}", six characters long, and the search starts again from
        // the front, so the loop ends as long as the path itself does not contain that mark.
        // "{src}" stays in the message, since it is the child's output that has its source place
        // turned into the mark further down.
        for (std::size_t at; (at = message.find("{path}")) != std::string::npos;)
            message.replace(at, 6, path());
        // A fault ends the process, so the body has to run in a child for the test to survive it.
        // Status 1 and an empty error stream are part of the expectation: the message belongs on
        // standard output.
        ChildResult r = runInChild(body);
        EXPECT_EQ(r.status, 1) << label;
        EXPECT_EQ(withSourcePlaceholder(r.out), message) << label;
        EXPECT_EQ(r.err, "") << label;
    }
};

struct EntryCase {
    const char* label;
    std::string products;
    // Compared with the first map that walk returns. Fields not named here are not looked at.
    Expected first; // fields of the walk's first entry
};

// Each catalogue holds one product with one algorithm, so the walk yields one record in which the
// product's elements are read first and the algorithm's are laid over them. A walk has no band or
// number to offer, so -1 stands in for it: it is what "%d" in a template becomes, and what a range
// must hold to apply.
TEST_F(Catalogue, EntryFieldsMergeProductAndAlgorithm) {
    // On its own this gives the window 400 to 725. Several spectral designators in one element
    // join into the smallest window that holds them all: with nir, 725 to 1400, the lower end is
    // min(400, 725) = 400 and the upper end max(725, 1400) = 1400, in either order. Designators on
    // the algorithm start a new window instead of widening the product's.
    const std::string visible = "<paramDesignator>visible</paramDesignator>";
    // The fill value rows turn on one rule: a type sets its own fill value only while the record
    // still holds -32767. With ubyte on the product the value becomes 255, so a later byte on the
    // algorithm changes dataType but leaves 255. If the algorithm first writes -32767 back, its
    // ushort applies the rule again and gives 65535. An explicit 0 is not -32767, so it stays.
    const EntryCase cases[] = {
        {"visible and nir widen the window",
         product("abc", units + visible + "<paramDesignator>nir</paramDesignator>" + algorithm("")),
         {{"paramDesignator", "wave"}, {"paramWaveMin", "400"}, {"paramWaveMax", "1400"}}},
        {"nir and visible in the other order",
         product("abc", units + std::string("<paramDesignator>nir</paramDesignator>") + visible +
                            algorithm("")),
         {{"paramDesignator", "wave"}, {"paramWaveMin", "400"}, {"paramWaveMax", "1400"}}},
        {"uv and emissive give the smallest window holding both",
         product("abc", units +
                            std::string("<paramDesignator>emissive</paramDesignator>"
                                        "<paramDesignator>uv</paramDesignator>") +
                            algorithm("")),
         {{"paramDesignator", "wave"}, {"paramWaveMin", "100"}, {"paramWaveMax", "15000"}}},
        {"swir alone",
         product("abc",
                 units + std::string("<paramDesignator>swir</paramDesignator>") + algorithm("")),
         {{"paramWaveMin", "1400"}, {"paramWaveMax", "3000"}}},
        {"band ends the designators; a later illegal value is never read",
         product("abc", units + visible +
                            "<paramDesignator>band</paramDesignator>"
                            "<paramDesignator>BOGUS</paramDesignator>" +
                            algorithm("")),
         {{"paramDesignator", "band"}, {"paramWaveMin", "-1"}, {"paramWaveMax", "-1"}}},
        {"designator text is trimmed",
         product("abc", units + std::string("<paramDesignator>\n  nir \t</paramDesignator>") +
                            algorithm("")),
         {{"paramDesignator", "wave"}, {"paramWaveMin", "725"}, {"paramWaveMax", "1400"}}},
        {"no designator keeps none",
         product("abc", units + algorithm("")),
         {{"paramDesignator", "none"}, {"paramWaveMin", "-1"}, {"paramWaveMax", "-1"}}},
        {"the algorithm inherits the product's designator",
         product("abc", units + visible + algorithm("")),
         {{"paramDesignator", "wave"}, {"paramWaveMin", "400"}, {"paramWaveMax", "725"}}},
        {"the algorithm's designators replace the product's",
         product("abc", units + visible + algorithm("", "<paramDesignator>swir</paramDesignator>")),
         {{"paramDesignator", "wave"}, {"paramWaveMin", "1400"}, {"paramWaveMax", "3000"}}},
        {"an algorithm with none drops the product's window and underscore",
         product("abc", units + visible + algorithm("", "<paramDesignator>none</paramDesignator>")),
         {{"paramDesignator", "none"},
          {"paramWaveMin", "-1"},
          {"paramWaveMax", "-1"},
          {"prefix", "abc"}}},
        {"int on the algorithm over band on the product",
         product("abc", units + std::string("<paramDesignator>band</paramDesignator>") +
                            algorithm("", "<paramDesignator>int</paramDesignator>")),
         {{"paramDesignator", "int"}, {"prefix", "abc_"}}},
        {"ubyte without fillValue gives 255",
         product("abc", units + std::string("<type>ubyte</type>") + algorithm("")),
         {{"dataType", "ubyte"}, {"fillValue", "255"}}},
        {"byte gives -1",
         product("abc", units + std::string("<type>byte</type>") + algorithm("")),
         {{"fillValue", "-1"}}},
        {"ushort gives 65535",
         product("abc", units + std::string("<type> ushort </type>") + algorithm("")),
         {{"dataType", "ushort"}, {"fillValue", "65535"}}},
        {"uint gives 4294967295",
         product("abc", units + std::string("<type>uint</type>") + algorithm("")),
         {{"fillValue", "4294967295"}}},
        {"float keeps -32767",
         product("abc", units + std::string("<type>float</type>") + algorithm("")),
         {{"dataType", "float"}, {"fillValue", "-32767"}}},
        {"an unknown type keeps -32767",
         product("abc", units + std::string("<type>UBYTE</type>") + algorithm("")),
         {{"dataType", "UBYTE"}, {"fillValue", "-32767"}}},
        {"the algorithm's fillValue wins over a repeated type",
         product("abc", units + std::string("<type>ubyte</type>") +
                            algorithm("", "<fillValue>0</fillValue><type>ubyte</type>")),
         {{"fillValue", "0"}}},
        {"an algorithm fillValue of -32767 lets the rule apply again",
         product("abc", units + std::string("<type>ubyte</type>") +
                            algorithm("", "<fillValue>-32767</fillValue><type>ushort</type>")),
         {{"dataType", "ushort"}, {"fillValue", "65535"}}},
        {"an algorithm type after the product's rule keeps the product's fill value",
         product("abc",
                 units + std::string("<type>ubyte</type>") + algorithm("", "<type>byte</type>")),
         {{"dataType", "byte"}, {"fillValue", "255"}}},
        {"a fillValue that is no number reads 0",
         product("abc", units + algorithm("", "<fillValue>abc</fillValue>")),
         {{"fillValue", "0"}}},
        {"none with a named algorithm: name and _name",
         product("abc", units + algorithm("xyz")),
         {{"prefix", "abc"}, {"suffix", "_xyz"}, {"algorithmName", "xyz"}}},
        {"wave with an unnamed algorithm: name_ and nothing",
         product("abc", units + visible + algorithm("")),
         {{"prefix", "abc_"}, {"suffix", ""}, {"algorithmName", ""}}},
        {"names are trimmed",
         product(" abc ", units + algorithm(" xyz\n")),
         {{"productName", "abc"}, {"algorithmName", "xyz"}, {"prefix", "abc"}, {"suffix", "_xyz"}}},
        {"explicit prefix and suffix are trimmed",
         product("chlor",
                 units + algorithm("oc3", "<prefix> chl </prefix><suffix> _oc3 </suffix>")),
         {{"prefix", "chl"}, {"suffix", "_oc3"}}},
        {"an empty suffix element wins over the algorithm's name",
         product("abc", units + algorithm("xyz", "<suffix/>")),
         {{"prefix", "abc"}, {"suffix", ""}}},
        {"no name attributes at all",
         "<product>" + units + "<algorithm><description>d</description></algorithm></product>",
         {{"productName", ""}, {"algorithmName", ""}, {"prefix", ""}, {"suffix", ""}}},
        {"cat_ix absent gives 0 and rank keeps 2",
         product("abc", units + algorithm("")),
         {{"cat_ix", "0"}, {"rank", "2"}}},
        {"cat_ix and rank read with atoi",
         product("abc", units + algorithm("", "<cat_ix> 12x</cat_ix><rank>1</rank>")),
         {{"cat_ix", "12"}, {"rank", "1"}}},
        {"the template is filled with -1 in a walk",
         product("abc", units + visible +
                            "<algorithm><description>  Rrs at %d nm </description></algorithm>"),
         {{"description", "Rrs at -1 nm"}, {"titleFormat", "Rrs at %d nm"}, {"prod_ix", "-1"}}},
        {"a hostile template reads nothing but the one value",
         product("abc", units + visible +
                            "<algorithm><description>%s %n %d %d %x</description></algorithm>"),
         {{"description", "%s %n -1 %d %x"}}},
        {"a none template is kept as written and prod_ix read",
         product("abc", units + std::string("<algorithm><description>Chl %d</description>"
                                            "<prod_ix>5</prod_ix></algorithm>")),
         {{"description", "Chl %d"}, {"titleFormat", "Chl %d"}, {"prod_ix", "5"}}},
        {"prod_ix is ignored when the designator is not none",
         product("abc", units + std::string("<paramDesignator>band</paramDesignator>") +
                            algorithm("", "<prod_ix>5</prod_ix>")),
         {{"prod_ix", "-1"}}},
        {"a CDATA description",
         product("abc", units + std::string("<algorithm><description><![CDATA[ a < b ]]>"
                                            "</description></algorithm>")),
         {{"description", "a < b"}}},
        {"product texts, trimmed, and the algorithm's overrides",
         product("abc", "<standardName> sn </standardName><units> m </units><palette> p </palette>"
                        "<category> c </category><displayScale> log </displayScale>"
                        "<reference> r </reference><comment> k </comment>" +
                            algorithm("", "<units> mg </units><reference> r2 </reference>")),
         {{"standardName", "sn"},
          {"units", "mg"},
          {"palette", "p"},
          {"category", "c"},
          {"displayScale", "log"},
          {"reference", "r2"},
          {"comment", "k"}}},
        {"absent optional texts keep the cleared values",
         product("abc", units + algorithm("")),
         {{"standardName", "(null)"},
          {"palette", "default"},
          {"displayScale", "linear"},
          {"reference", "(null)"},
          {"comment", "(null)"},
          {"dataType", "float"}}},
        {"only the first element of a name is read",
         product("abc", "<units>u1</units><units>u2</units><category>c1</category>"
                        "<category>c2</category>" +
                            algorithm("", "<description>second</description>")),
         {{"units", "u1"}, {"category", "c1"}, {"description", "d"}}},
        {"algorithm ranges override the product's field by field",
         product("abc", units +
                            std::string("<range><validMin>1</validMin><validMax>10</validMax>"
                                        "<displayMax>5</displayMax></range>") +
                            algorithm("", "<range><validMax>20</validMax></range>")),
         {{"validMin", "1"}, {"validMax", "20"}, {"displayMax", "5"}}},
        {"in a walk a range holding -1 applies and one above does not",
         product("abc", units +
                            std::string("<range min=\"400\" max=\"700\"><scaleFactor>3"
                                        "</scaleFactor></range>"
                                        "<range min=\"-1\" max=\"-1\"><addOffset>2.5"
                                        "</addOffset></range>") +
                            algorithm("")),
         {{"scaleFactor", "1"}, {"addOffset", "2.5"}}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The library keeps what it loaded, so without this the second case would still walk the
        // first case's catalogue, whatever install writes.
        kesinfo::resetCatalogueState();
        install(catalogue(c.products));
        std::vector<Fields> entries = walk();
        // Fatal, because entries[0] is read next. A count other than one would also mean that the
        // case's text was split into entries differently from what its row assumes.
        ASSERT_EQ(entries.size(), 1u);
        expectFields(entries[0], c.first, c.label);
    }
}

struct RangeCase {
    const char* label;
    std::string ranges;
    // The number that the ranges are tested against, handed to readRange as it is. With -1 the
    // ranges without bounds still apply, and so does a bounded range that happens to hold -1.
    int wave;
    Expected fields;
};

// readRange works on a parsed element and a record alone, so these cases need neither a data root
// nor a loaded catalogue. It makes two passes in effect: first every range with neither min nor
// max, later ones overriding field by field, then the first range with both attributes that holds
// the value.
TEST(Ranges, DefaultRangesThenTheFirstRangeThatHoldsTheValue) {
    // A fresh record has 0 in the valid and display limits, so an expected 0 says that no range
    // touched the field. For 443 with ranges 400 to 500 and 440 to 450, the first match sets
    // validMax to 10 and the second is not read at all: validMin stays 0 although that range gives
    // 3.
    const RangeCase cases[] = {
        {"later default ranges override field by field",
         "<range><validMin>1</validMin><validMax>2</validMax></range>"
         "<range><validMax>5</validMax></range>",
         -1,
         {{"validMin", "1"}, {"validMax", "5"}}},
        {"only the first range holding the value applies",
         "<range min=\"400\" max=\"500\"><validMax>10</validMax></range>"
         "<range min=\"440\" max=\"450\"><validMax>20</validMax><validMin>3</validMin></range>",
         443,
         {{"validMax", "10"}, {"validMin", "0"}}},
        {"bounds are inclusive at the lower end",
         "<range min=\"400\" max=\"500\"><validMax>10</validMax></range>",
         400,
         {{"validMax", "10"}}},
        {"bounds are inclusive at the upper end",
         "<range min=\"400\" max=\"500\"><validMax>10</validMax></range>",
         500,
         {{"validMax", "10"}}},
        {"a value outside every range leaves the fields",
         "<range min=\"400\" max=\"500\"><validMax>10</validMax></range>",
         501,
         {{"validMax", "0"}}},
        {"a range with min alone is never applied",
         "<range min=\"-10\"><validMax>7</validMax></range>"
         "<range max=\"1000\"><validMin>7</validMin></range>",
         443,
         {{"validMax", "0"}, {"validMin", "0"}}},
        {"min alone is not a default range either",
         "<range min=\"-10\"><validMax>7</validMax></range>",
         -1,
         {{"validMax", "0"}}},
        {"with -1 only a range holding -1 applies",
         "<range min=\"0\" max=\"5\"><displayMin>1</displayMin></range>"
         "<range min=\"-5\" max=\"-1\"><displayMax>9</displayMax></range>",
         -1,
         {{"displayMin", "0"}, {"displayMax", "9"}}},
        {"the matching range overrides the defaults, whatever the order",
         "<range min=\"400\" max=\"500\"><validMin>3</validMin></range>"
         "<range><validMin>1</validMin><validMax>2</validMax></range>",
         443,
         {{"validMin", "3"}, {"validMax", "2"}}},
        {"all six fields, decimals read with atof",
         "<range><validMin>-1.5</validMin><validMax>1e3</validMax><displayMin>0.01</displayMin>"
         "<displayMax>x</displayMax><scaleFactor>2</scaleFactor><addOffset>-4</addOffset>"
         "</range>",
         -1,
         {{"validMin", "-1.5"},
          {"validMax", "1000"},
          {"displayMin", "0.01"},
          {"displayMax", "0"},
          {"scaleFactor", "2"},
          {"addOffset", "-4"}}},
        {"attributes that are no numbers read 0",
         "<range min=\"low\" max=\"high\"><validMax>4</validMax></range>",
         0,
         {{"validMax", "4"}}},
    };
    for (const RangeCase& c : cases) {
        pugi::xml_document doc;
        // The concatenated text is a temporary that lives until the end of this statement. That is
        // enough, because load_string parses a private copy and the document does not point into
        // the argument.
        ASSERT_TRUE(doc.load_string(("<product>" + c.ranges + "</product>").c_str())) << c.label;
        Record record;
        readRange(record.info, doc.child("product"), c.wave);
        expectFields(fieldsOf(record.info), c.fields, c.label);
    }
}

// This is the path by which an algorithm inherits its product's designator: with no
// paramDesignator child to read, the three fields must come out as they went in. The record is set
// up by hand to look as it does after a product with visible.
TEST(ParamDesignator, WithoutChildrenTheRecordKeepsItsDesignator) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<algorithm><units>u</units></algorithm>"));
    Record record;
    // The record holds its designator as heap text, so the old one is released before the pointer
    // is replaced, and the new one comes from strdup so that it can be released the same way.
    std::free(record.info->paramDesignator);
    record.info->paramDesignator = strdup("wave");
    record.info->paramWaveMin = 400;
    record.info->paramWaveMax = 725;
    readParamDesignator(record.info, doc.child("algorithm"));
    expectFields(fieldsOf(record.info),
                 {{"paramDesignator", "wave"}, {"paramWaveMin", "400"}, {"paramWaveMax", "725"}},
                 "no children");
}

// Of the children of products, only product elements count, and of those of a product only
// algorithm elements. The note, the comment and the product nested in a group must therefore leave
// no trace, and the walk gives exactly three entries.
TEST_F(Catalogue, WalkVisitsEveryAlgorithmOfEveryProductInDocumentOrder) {
    install(catalogue(
        "<note>ignored</note>\n" +
        product("P1", units +
                          "<palette>rainbow</palette><type>ubyte</type>"
                          "<range><validMax>9</validMax></range>" +
                          algorithm("A") + "<comment>not an algorithm</comment>" + algorithm("B")) +
        "<group><product name=\"nested\"/></group>\n" + product("P2", units + algorithm("C"))));
    std::vector<Fields> entries = walk();
    ASSERT_EQ(entries.size(), 3u);
    const char* expected[][2] = {{"P1", "A"}, {"P1", "B"}, {"P2", "C"}};
    // The pairs show that the cursor goes through the algorithms of one product before it moves to
    // the next product.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]["productName"], expected[i][0]);
        EXPECT_EQ(entries[i]["algorithmName"], expected[i][1]);
    }
    // A full read starts from the cleared record: nothing of P1 reaches P2.
    expectFields(entries[2], {{"palette", "default"}, {"fillValue", "-32767"}, {"validMax", "0"}},
                 "P2");
    // The second algorithm of P1 has no type, palette or range of its own, so these values can
    // only come from the product. The 255 is the fill value that ubyte gave.
    expectFields(entries[1], {{"palette", "rainbow"}, {"fillValue", "255"}, {"validMax", "9"}},
                 "P1/B");
}

// The end of a walk is a state that lasts, not an event reported once. A caller that asks again
// must get 0 again, and its record must still hold the last entry.
TEST_F(Catalogue, PastTheEndTheWalkKeepsReturningZeroAndLeavesTheRecord) {
    install(catalogue(product("P1", units + algorithm("A"))));
    Record record;
    getFirstProductInfo(record.info);
    Fields first = fieldsOf(record.info);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(getNextProductInfo(record.info), 0);
    // Whole maps are compared, so a change to any listed field of the record would show, not just
    // a changed name.
    EXPECT_EQ(fieldsOf(record.info), first);
    // getFirstProductInfo starts again from the beginning.
    getFirstProductInfo(record.info);
    EXPECT_EQ(fieldsOf(record.info), first);
    // After the restart the single entry is used up again, so the very next step must report the
    // end. A cursor left over from the first walk would not be told apart by the record alone.
    EXPECT_EQ(getNextProductInfo(record.info), 0);
}

// With KESDATAROOT gone, any attempt to load would print a message and exit with status 1. Status
// 0 and a plain "0" therefore prove that the call answered without trying to load.
TEST_F(Catalogue, NextBeforeAnyWalkReturnsZeroWithoutLoading) {
    unsetenv("KESDATAROOT"); // loading would end the process
    ChildResult r = runInChild([] {
        Record record;
        Fields before = fieldsOf(record.info);
        int result = getNextProductInfo(record.info);
        // The child's record is not visible to the test, so the comparison is made in the child
        // and only its outcome is printed. The text doubles as proof that the library itself
        // printed nothing.
        std::printf("%d %s", result, fieldsOf(record.info) == before ? "untouched" : "changed");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0 untouched");
}

// initXmlFile may be called as often as a caller likes: the first successful load stands. Both the
// replaced file and the removed one must go unnoticed, since later walks run on the document in
// memory.
TEST_F(Catalogue, TheFileIsLoadedOnce) {
    install(catalogue(product("first", units + algorithm("A"))));
    initXmlFile();
    install(catalogue(product("second", units + algorithm("B"))));
    initXmlFile();
    std::vector<Fields> entries = walk();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["productName"], "first");
    // With the file gone, a walk that went back to the disk would end the process, so this is a
    // stricter test than the changed content above.
    std::remove(path().c_str());
    EXPECT_EQ(walk()[0]["productName"], "first");
}

// The checks look at the element under the cursor, not at whether a file is loaded. Loaded but not
// yet walking, the cursor stands on nothing, so the name found is empty in both messages.
TEST_F(Catalogue, CursorChecksAcceptOnlyEntries) {
    install(catalogue(product("P1", units + algorithm("A"))));
    expectFault(
        [] {
            initXmlFile();
            checkProductNode();
        },
        "{src}: \"product\" node expected, found \"\" in file {path}\n", "before a walk");
    expectFault(
        [] {
            initXmlFile();
            checkAlgorithmNode();
        },
        "{src}: \"algorithm\" node expected, found \"\" in file {path}\n", "before a walk");
    // The checks pass silently at an entry and fail after the cursor has left the last one. With a
    // single algorithm in the catalogue, findNextAlgorithmHeader returns 0 at once, and the
    // algorithm check then finds an empty name again. The printed words mark that the first two
    // checks were passed.
    ChildResult r = runInChild([] {
        initXmlFile();
        findFirstAlgorithmHeader();
        checkProductNode();
        checkAlgorithmNode();
        std::printf("at an entry");
        if (findNextAlgorithmHeader() == 0)
            checkAlgorithmNode();
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withSourcePlaceholder(r.out),
              "at an entry{src}: \"algorithm\" node expected, found \"\" in file " + path() + "\n");
}

struct FaultCase {
    const char* label;
    std::string products;
    // May hold "{src}" and "{path}", as expectFault describes. The messages that begin with "-E-"
    // name the product by its full name, prefix and suffix joined.
    std::string message;
};

// Each catalogue loads without trouble; the fault comes from reading an entry or from moving the
// cursor. Faults in a later entry leave the first one readable, so the body has to walk to the end
// to meet them.
TEST_F(Catalogue, EntryAndWalkFaultsEndTheProcess) {
    // Designators are compared after trimming and with their case: "visible " is accepted, "UV" is
    // not, and a blank one is reported as "". For a missing description the product is called
    // "abc_xyz", because by then product abc and algorithm xyz have given the prefix "abc" and the
    // suffix "_xyz".
    const FaultCase cases[] = {
        {"UV in capitals",
         product("abc",
                 units + std::string("<paramDesignator>UV</paramDesignator>") + algorithm("")),
         "{src}: \"paramDesignator\" node has illegal value \"UV\" in file {path}\n"},
        {"a blank designator",
         product("abc",
                 units + std::string("<paramDesignator> </paramDesignator>") + algorithm("")),
         "{src}: \"paramDesignator\" node has illegal value \"\" in file {path}\n"},
        {"an empty designator element",
         product("abc", units + std::string("<paramDesignator/>") + algorithm("")),
         "{src}: \"paramDesignator\" node has illegal value \"\" in file {path}\n"},
        {"an illegal designator on an algorithm",
         product("abc", units + algorithm("", "<paramDesignator>red</paramDesignator>")),
         "{src}: \"paramDesignator\" node has illegal value \"red\" in file {path}\n"},
        {"an illegal designator after a spectral one",
         product("abc", units +
                            std::string("<paramDesignator>nir</paramDesignator>"
                                        "<paramDesignator>visible </paramDesignator>"
                                        "<paramDesignator>thermal</paramDesignator>") +
                            algorithm("")),
         "{src}: \"paramDesignator\" node has illegal value \"thermal\" in file {path}\n"},
        {"missing units", product("abc", "<category>c</category>" + algorithm("")),
         "-E- Need to define \"units\" in product \"abc\" in product.xml\n"},
        {"units are reported before category", product("abc", algorithm("")),
         "-E- Need to define \"units\" in product \"abc\" in product.xml\n"},
        {"missing category", product("abc", "<units>u</units>" + algorithm("")),
         "-E- Need to define \"category\" in product \"abc\" in product.xml\n"},
        {"missing description", product("abc", units + std::string("<algorithm name=\"xyz\"/>")),
         "-E- Need to define \"description\" in product \"abc_xyz\" in product.xml\n"},
        {"an empty products element", "",
         "{src}: could not find first product tag in XML file = {path}\n"},
        {"a first product without algorithms",
         product("P1", units) + product("P2", units + algorithm("")),
         "{src}: could not find first algorithm tag for product=P1 in XML file = {path}\n"},
        {"a later product without algorithms, met by the walk",
         product("P1", units + algorithm("A")) + product(" P2 ", units + "<alg/>"),
         "{src}: could not find first algorithm tag for product=P2 in XML file = {path}\n"},
        {"an entry fault met later in the walk",
         product("P1", units + algorithm("A")) + product("P2", "<units>u</units>" + algorithm("")),
         "-E- Need to define \"category\" in product \"P2\" in product.xml\n"},
    };
    for (const FaultCase& c : cases) {
        kesinfo::resetCatalogueState();
        install(catalogue(c.products));
        // Only the child loads the catalogue. The walk's result is dropped, as the process should
        // end before there is one.
        expectFault([] { walk(); }, c.message, c.label);
    }
}

TEST_F(Catalogue, LoadingFaultsEndTheProcess) {
    // Points the library at the root without writing a catalogue, so that the file is truly absent
    // for the first case.
    root.activate();
    std::string missing =
        "{src}: could not open product XML file = {path}\n    " + loadFailure(path());
    // A null record is good enough here because loading comes first and ends the process before a
    // record is needed. The load happens in the child, so this process stays unloaded and the
    // cases that follow need no reset.
    expectFault([] { getFirstProductInfo(nullptr); }, missing, "no catalogue file");

    install("<products><product name=\"a\"></products>\n");
    std::string malformed =
        "{src}: could not open product XML file = {path}\n    " + loadFailure(path());
    // The two messages differ only in the reason given by the parser. If the reasons were equal,
    // the malformed case could pass although its file had not been found.
    EXPECT_NE(malformed, missing);
    expectFault([] { initXmlFile(); }, malformed, "malformed catalogue");

    install("<catalogue><product name=\"a\"/></catalogue>\n");
    expectFault([] { initXmlFile(); }, "{src}: could not find products tag in XML file = {path}\n",
                "no products tag");

    unsetenv("KESDATAROOT");
    expectFault([] { getFirstProductInfo(nullptr); },
                "KESDATAROOT environment variable is not defined.\n", "no data root");
}

// The tail "/common/product.xml" has 19 characters, so 1004 + 19 = 1023, and the terminating NUL
// makes 1024. One character more would need 1025.
TEST_F(Catalogue, ADataRootTooLongForThePathIsRefused) {
    // 1004 characters and the tail fill the 1024-character path exactly.
    std::string longest(1004, 'r');
    longest[0] = '/';
    setenv("KESDATAROOT", longest.c_str(), 1);
    std::string fullPath = longest + "/common/product.xml";
    // No such directory exists, so the load still fails, but with the whole path in the message.
    // That shows the longest allowed root is used uncut.
    ChildResult r = runInChild([] { initXmlFile(); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withSourcePlaceholder(r.out), "{src}: could not open product XML file = " + fullPath +
                                                "\n    " + loadFailure(fullPath));

    // At 1005 characters the refusal comes before any attempt to open a file, and the message
    // gives the length found and the length allowed.
    setenv("KESDATAROOT", (longest + "r").c_str(), 1);
    r = runInChild([] { getFirstProductInfo(nullptr); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withSourcePlaceholder(r.out),
              "-E- {src}: KESDATAROOT is too long for the product XML file path (1005 "
              "characters, at most 1004)\n");
}

// The counterpart of TheFileIsLoadedOnce: after a reset, the next walk reads the file as it is
// now.
TEST_F(Catalogue, ResetForgetsTheLoadedCatalogue) {
    install(catalogue(product("first", units + algorithm("A"))));
    EXPECT_EQ(walk()[0]["productName"], "first");
    kesinfo::resetCatalogueState();
    Record record;
    // The earlier walk stood at an entry, so a cursor that survived the reset would still point
    // into the old document. Returning 0 shows that it was cleared together with the catalogue.
    EXPECT_EQ(getNextProductInfo(record.info), 0);
    install(catalogue(product("second", units + algorithm("B"))));
    EXPECT_EQ(walk()[0]["productName"], "second");
}

} // namespace
