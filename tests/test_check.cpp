// The check of a data root: one small broken fixture per rule family with the
// findings expected at their lines, one root with faults in every file at
// once, the library's own behaviour wherever the check reports an error, and a
// randomised comparison of the check's name analysis with the lookup itself.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "catalogue_fixtures.h"
#include "checkDataRoot.h"
#include "checkSupport.h"
#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_check.h"
#include "kesinfo_internal.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Indexed by a finding's severity, so the order of the words must follow the numeric order of the
// severities: note, warning, error.
const char* const kSeverity[] = {"note", "warning", "error"};

// What the collecting callback gathers from one check. The entries of lines and messages are added
// together, so the same index in both belongs to one finding.
struct Seen {
    std::vector<std::string> lines; // "file:line:column severity code"
    std::vector<kesinfoFinding> raw;
    std::vector<std::string> messages;
};

// Has the signature the check expects of a callback; the user pointer must be a Seen. The texts of
// a finding are copied into strings of our own, so nothing here depends on how long the check
// keeps them.
void collect(const kesinfoFinding* f, void* user) {
    auto* seen = static_cast<Seen*>(user);
    // Which sensors have a file is reported for every root; the cases test
    // the rest.
    if (std::string(f->code) == "sensor.characteristics")
        return;
    // Builds the form used in the expected lists, for example "common/doi.xml:2:13 error
    // doi.lower-case-name". The message is left out of it, so that a case can pin place and code
    // without repeating the wording.
    seen->lines.push_back(std::string(f->file) + ":" + std::to_string(f->line) + ":" +
                          std::to_string(f->column) + " " + kSeverity[f->severity] + " " + f->code);
    seen->messages.push_back(f->message);
}

// Runs the check on a root and returns its findings in the order delivered. The result of the
// check, the number of errors or -1 when it could not run to its end, goes to the optional
// pointer.
Seen check(const std::string& root, int* errors = nullptr) {
    Seen seen;
    int n = kesinfoCheckDataRoot(root.c_str(), collect, &seen);
    if (errors != nullptr)
        *errors = n;
    return seen;
}

// A small root that checks clean, which each case breaks in one file.
const char* const kCatalogue =
    "<products>\n"
    "  <product name=\"chl\">\n"
    "    <units>mg m^-3</units>\n"
    "    <category>Ocean Biology</category>\n"
    "    <algorithm name=\"oc2\"><description>OC2</description></algorithm>\n"
    "    <algorithm name=\"oc3\"><description>OC3</description></algorithm>\n"
    "    <algorithm name=\"oc4\"><description>OC4</description></algorithm>\n"
    "  </product>\n"
    "</products>\n";
// A single complete chain from platform to version, so a lookup of AQUA, MODIS, L2, OC and 1 gives
// "10.1000/AQUA/MODIS/L2/OC/1", which the test of the library's state relies on.
const char* const kDoi = "<EID name=\"10.1000\">\n"
                         "  <platform name=\"AQUA\"><sensor name=\"MODIS\"><level name=\"L2\">\n"
                         "    <suite name=\"OC\"><version name=\"1\"/></suite>\n"
                         "  </level></sensor></platform>\n"
                         "</EID>\n";
const char* const kKeywords = "<GCMDKeywords>\n"
                              "  <suite name=\"OC\"><keyword>A</keyword></suite>\n"
                              "</GCMDKeywords>\n";
// AVHRR has no default chlorophyll product, so the base catalogue needs none.
const char* const kBands = "Nbands = 2\n"
                           "Lambda(1) = 412\n"
                           "Lambda(2) = 443\n"
                           "F0(1) = 171.2\n";

// These paths are relative to the root and serve twice: to write a file and to recognise it in
// findings, which name files in the same form.
constexpr const char* kCatalogueFile = "common/product.xml";
constexpr const char* kDoiFile = "common/doi.xml";
constexpr const char* kKeywordFile = "common/GCMDKeywords.xml";
constexpr const char* kAvhrrFile = "avhrr/kelvo_sensor_info.dat";
constexpr const char* kSeaWiFSFile = "seawifs/kelvo_sensor_info.dat";

// Writes the three tables and one sensor's characteristics. A test that wants one of them broken
// writes it again afterwards, which replaces the whole file.
void writeBase(const TempDataRoot& root) {
    root.write(kCatalogueFile, kCatalogue);
    root.write(kDoiFile, kDoi);
    root.write(kKeywordFile, kKeywords);
    root.write(kAvhrrFile, kBands);
}

struct Case {
    const char* what;
    const char* file;
    // The complete content of the file and not an addition to the base text, so line numbers in
    // the expected findings count from the start of this string.
    std::string text;
    // "line:column severity code", in the order delivered; a finding in
    // another file is written with its file first.
    std::vector<std::string> expected;
};

// Tells the two forms apart by the first character: "2:1 error x" starts with a digit and gets the
// case's file put in front, while "common/product.xml:1:1 warning y" is taken as it stands. An
// expected string must therefore not be empty, and a file whose name begins with a digit could not
// be written in the second form.
std::vector<std::string> expectedLines(const Case& c) {
    std::vector<std::string> out;
    for (const std::string& e : c.expected)
        out.push_back(e[0] >= '0' && e[0] <= '9' ? std::string(c.file) + ":" + e : e);
    return out;
}

// Every case gets a fresh root, so the one file it replaces is the only difference from a root
// that checks clean. Any finding is then due to that file, including findings it causes in others.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDataRoot root;
        writeBase(root);
        root.write(c.file, c.text);
        int errors = 0;
        Seen seen = check(root.path(), &errors);
        // The whole list is compared, so an extra finding fails a case just as a lacking one does,
        // and so does a different order.
        EXPECT_EQ(seen.lines, expectedLines(c));
        int expectedErrors = 0;
        for (const std::string& e : c.expected)
            expectedErrors += e.find(" error ") != std::string::npos;
        // The returned count must agree with the findings marked as errors. The blanks around "
        // error " keep the search on the severity word and off the codes.
        EXPECT_EQ(errors, expectedErrors);
        for (std::size_t i = 0; i < seen.lines.size(); ++i)
            SCOPED_TRACE(seen.lines[i] + ": " + seen.messages[i]);
    }
}

std::string catalogueOf(const std::string& products) {
    return "<products>\n" + products + "</products>\n";
}

// ---- The base root ---------------------------------------------------------

TEST(CheckRoot, BaseRootAndSampleRootCheckClean) {
    TempDataRoot root;
    writeBase(root);
    // Starts at a value that is neither a clean result (0) nor a refusal (-1), so the comparison
    // below cannot succeed unless the check has filled it in.
    int errors = -2;
    EXPECT_EQ(check(root.path(), &errors).lines, std::vector<std::string>{});
    EXPECT_EQ(errors, 0);
    // The sample data in the source tree is held to the same standard. A change to those files
    // that gives any finding, a note included, fails here; only the lists of sensors are filtered
    // out by collect.
    EXPECT_EQ(check(KESINFO_SOURCE_DIR "/data", &errors).lines, std::vector<std::string>{});
    EXPECT_EQ(errors, 0);
}

// -1 is kept apart from a count of errors. It stands for a root that cannot be checked at all: a
// regular file, a path that does not exist, or a null pointer. The callback may be null as well.
TEST(CheckRoot, RootThatIsNotADirectoryIsRefused) {
    TempDataRoot root;
    root.write("file", "x");
    EXPECT_EQ(kesinfoCheckDataRoot((root.path() + "/file").c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(kesinfoCheckDataRoot((root.path() + "/none").c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(kesinfoCheckDataRoot(nullptr, nullptr, nullptr), -1);
}

TEST(CheckRoot, EmptyRootLacksTheThreeTablesAndSaysWhichSensorsItServes) {
    TempDataRoot root;
    int errors = 0;
    Seen seen;
    errors = kesinfoCheckDataRoot(root.path().c_str(), collect, &seen);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{
                              "common/GCMDKeywords.xml:0:0 error keywords.missing-file",
                              "common/doi.xml:0:0 error doi.missing-file",
                              "common/product.xml:0:0 error catalogue.missing-file",
                          }));
    EXPECT_EQ(errors, 3);
}

// collect drops these notes, so this test has a callback of its own. A sensor below a mission
// directory uses its own file when there is one and the directory's otherwise: VIIRSJ1 has
// viirs/j1, while VIIRSN and VIIRSJ2 both come back to the file in viirs.
TEST(CheckRoot, NotesNameTheSensorsThatReadEachFile) {
    TempDataRoot root;
    writeBase(root);
    root.write("viirs/kelvo_sensor_info.dat", kBands);
    root.write("viirs/j1/kelvo_sensor_info.dat", kBands);
    std::vector<std::string> notes;
    // The callback captures nothing, so that it can be passed as a plain function pointer; the
    // list reaches it through the user argument.
    kesinfoCheckDataRoot(
        root.path().c_str(),
        [](const kesinfoFinding* f, void* user) {
            if (f->severity == KESINFO_NOTE)
                static_cast<std::vector<std::string>*>(user)->push_back(std::string(f->file) +
                                                                        ": " + f->message);
        },
        &notes);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "avhrr/kelvo_sensor_info.dat: read for AVHRR (id 3)",
                         "viirs/j1/kelvo_sensor_info.dat: read for VIIRSJ1 (id 25)",
                         "viirs/kelvo_sensor_info.dat: read for VIIRSN (id 11), VIIRSJ2 (id 32)",
                     }));
}

TEST(CheckRoot, LeavesTheLibrarysStateAlone) {
    // A walk of one root stands at its second entry and one sensor is loaded;
    // checking another root changes neither.
    TempDataRoot used;
    writeBase(used);
    used.activate();
    // Both caches may hold data of an earlier test, and the walk and the sensor load below must
    // come from this root.
    kesinfo::resetCatalogueState();
    kesinfo::resetSensorInfoState();
    Record record;
    getFirstProductInfo(record.info);
    ASSERT_EQ(getNextProductInfo(record.info), 1);
    int* before = nullptr;
    // Loads the characteristics of sensor 3 and keeps the address of the band list. An equal
    // address after the check shows that the same loaded table is still in use and was not
    // replaced by one with equal content.
    ASSERT_EQ(rdsensorinfo(3, 0, "iwave", &before), 2);
    const char* doi = getDOI("aqua", "modis", "l2", "oc", "1");
    const char* keywords = getGCMDKeywords("OC");
    ASSERT_STREQ(doi, "10.1000/AQUA/MODIS/L2/OC/1");
    ASSERT_STREQ(keywords, "A");
    want_verbose = 0;

    // Every file here differs from its counterpart in the first root: a product without elements,
    // 5 bands instead of 2, another keyword. If the check loaded any of it into the library's own
    // state, one of the answers below would change.
    TempDataRoot other;
    other.write(kCatalogueFile, "<products><product/></products>");
    other.write(kAvhrrFile, "Nbands = 5\n");
    other.write(kDoiFile, "<EID name=\"x\"/>");
    other.write(kKeywordFile, "<GCMDKeywords><suite name=\"OC\"><keyword>B</keyword></suite>"
                              "</GCMDKeywords>");
    EXPECT_GT(kesinfoCheckDataRoot(other.path().c_str(), nullptr, nullptr), 0);
    // The loaded file is gone: a reload would fail, so the answer comes from
    // memory, and the walk continues where it stood.
    fs::remove(used.path() + "/" + kAvhrrFile);
    int* after = nullptr;
    EXPECT_EQ(rdsensorinfo(3, 0, "iwave", &after), 2);
    // Same count and same address: neither the check nor the call after it loaded the sensor
    // again.
    EXPECT_EQ(after, before);
    // The walk stood at oc3, the second entry, so the next step must give oc4 and the one after it
    // the end. A check that moved or reset the cursor would break this sequence.
    ASSERT_EQ(getNextProductInfo(record.info), 1);
    EXPECT_STREQ(record.info->algorithmName, "oc4");
    EXPECT_EQ(getNextProductInfo(record.info), 0);
    // The pointers obtained before the check are read again, so the texts behind them must have
    // been neither freed nor overwritten.
    EXPECT_STREQ(doi, "10.1000/AQUA/MODIS/L2/OC/1");
    EXPECT_STREQ(keywords, "A");
    EXPECT_EQ(findProductInfo("chl_oc3", 3, record.info), 1);
    EXPECT_STREQ(getGCMDKeywords("OC"), "A");
    EXPECT_EQ(std::string(getenv("KESDATAROOT")), used.path());
    EXPECT_EQ(want_verbose, 0);
    // The loaded data belongs to a temporary root that is about to go, so later tests must not
    // find it.
    kesinfo::resetCatalogueState();
    kesinfo::resetSensorInfoState();
}

TEST(CheckRoot, NeverPrintsNorEndsTheProcessInEitherFaultMode) {
    TempDataRoot root;
    root.write(kCatalogueFile, "<products>");
    root.write(kDoiFile, "<EID/>");
    root.write(kAvhrrFile, "x\n");
    // The fault mode decides whether the library's own faults end the process. The check has to
    // behave alike in both, since it reports through findings and its result.
    for (int mode : {KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN}) {
        SCOPED_TRACE(mode);
        // In a child, an exit in the middle of the check shows up as a wrong status and does not
        // end the test program. Its output must consist of the one line printed here, so anything
        // the check printed would break the comparison.
        ChildResult child = runInChild([&] {
            kesinfoSetFaultMode(mode);
            int errors = kesinfoCheckDataRoot(root.path().c_str(), nullptr, nullptr);
            // A callback that throws ends the check with -1 and a kept fault.
            int thrown = kesinfoCheckDataRoot(
                root.path().c_str(), [](const kesinfoFinding*, void*) { throw 7; }, nullptr);
            // The first number is the error count of the unbroken run, 3, and the second the -1 of
            // the run whose callback threw on its first finding. The kept fault tells that second
            // outcome apart from a root that was refused.
            std::printf("%d %d %s\n", errors, thrown,
                        kesinfoLastFault() == nullptr ? "no fault" : kesinfoLastFault());
        });
        EXPECT_EQ(child.status, 0);
        EXPECT_EQ(child.out, "3 -1 -E- a function given to the check threw an exception; the "
                             "check stopped before its end\n");
        EXPECT_EQ(child.err, "");
    }
}

// A fault repeated without end in one file: the first findings of each code
// come as they are, the rest as one summary at the first one left out, with
// the gravest severity left out; every error still counts. A code below the
// bound, and the same code in another file, are not touched.
TEST(CheckRoot, RepeatedFindingsOfOneCodeInOneFileEndInASummary) {
    // Taken from the library so that the repeats follow the bound. The texts in the last row are
    // fixed, though: 40 times the bound less the bound is 1950 only with a bound of 50, so a
    // change of the bound has to change that message too.
    const int bound = static_cast<int>(kesinfo::Findings::kPerCodeAndFile);
    struct Case {
        int repeats;
        int listed;          // findings of the code delivered, summary included
        const char* summary; // message of the last one, or null
    } const cases[] = {
        {bound, bound, nullptr},
        {bound + 1, bound + 1,
         "1 more finding of this code in this file from here on, not listed (1 error)"},
        {bound * 40, bound + 1,
         "1950 more findings of this code in this file from here on, not listed (1950 errors)"},
    };
    for (const Case& c : cases) {
        TempDataRoot root;
        writeBase(root);
        // The four valid lines come first, then the same bad line again and again. Each repeat is
        // also a second F0(1), which has a code of its own, so the loop below looks at
        // sensor.bad-number alone.
        std::string text = kBands;
        for (int i = 0; i < c.repeats; ++i)
            text += "F0(1) = not a number\n";
        root.write(kAvhrrFile, text);
        // One more bad number in another file. It must be delivered although the first file has
        // used up its share, which shows that the bound is kept for each file separately.
        root.write(kSeaWiFSFile, "Nbands = 1\nLambda(1) = 412\nF0(1) = x\n");
        int errors = 0;
        Seen seen = check(root.path(), &errors);
        int listed = 0, elsewhere = 0;
        std::string last, lastLine;
        for (std::size_t i = 0; i < seen.lines.size(); ++i) {
            if (seen.lines[i].find(" error sensor.bad-number") == std::string::npos)
                continue;
            // A starts-with test: rfind from position 0 can only match at the very beginning.
            if (seen.lines[i].rfind(kAvhrrFile, 0) == 0) {
                ++listed;
                // Overwritten on each match, so after the loop it holds the last finding of this
                // code in the file, which is the summary when there is one.
                last = seen.messages[i];
                lastLine = seen.lines[i];
            } else {
                ++elsewhere;
            }
        }
        EXPECT_EQ(listed, c.listed) << c.repeats;
        EXPECT_EQ(elsewhere, 1) << c.repeats;
        // The total is not shortened by the summary: 2000 repeats and the one in the other file
        // give 2001 errors, although only 51 and 1 findings were delivered.
        EXPECT_EQ(errors, c.repeats + 1) << c.repeats;
        if (c.summary != nullptr) {
            EXPECT_EQ(last, c.summary) << c.repeats;
            // At the first line left out, past the lines of kBands.
            const long head = std::count(kBands, kBands + std::strlen(kBands), '\n');
            EXPECT_EQ(lastLine.substr(0, lastLine.find(' ')),
                      std::string(kAvhrrFile) + ":" + std::to_string(head + bound + 1) + ":1")
                << c.repeats;
        }
    }
}

// A code whose findings are warnings and errors alike: the summary takes the
// error's severity and says how many errors it leaves out, so that the
// errors a caller sees, each summary counted as it says, are the result.
TEST(CheckRoot, ASummaryOfWarningsAndErrorsCountsItsErrors) {
    const int bound = static_cast<int>(kesinfo::Findings::kPerCodeAndFile);
    TempDataRoot root;
    writeBase(root);
    // With a bound of 50 there are 52 warnings, then one error, then one more warning: 54 findings
    // of one code. The first 50 are listed and 4 are left out, among them the single error. The
    // error sits between warnings so that a summary taking its severity from the first or the last
    // one left out would get it wrong.
    std::string text = kBands;
    for (int i = 0; i < bound + 2; ++i)
        text += "Fooo = 1\n";   // no data key is near: a warning
    text += "Lamda(1) = 412\n"; // nearly a data key: an error
    text += "Fooo = 2\n";
    root.write(kAvhrrFile, text);
    int errors = 0;
    Seen seen = check(root.path(), &errors);
    int seenErrors = 0;
    std::string summary;
    for (std::size_t i = 0; i < seen.lines.size(); ++i) {
        // Warnings are skipped, so the listed Fooo lines do not count. The one unknown-key finding
        // of this file that passes is the summary, which has to carry the severity of the error it
        // stands for.
        if (seen.lines[i].find(" error ") == std::string::npos)
            continue;
        if (seen.lines[i].rfind(kAvhrrFile, 0) == 0 &&
            seen.lines[i].find("sensor.unknown-key") != std::string::npos)
            summary = seen.messages[i];
        else
            ++seenErrors;
    }
    EXPECT_EQ(summary,
              "4 more findings of this code in this file from here on, not listed (1 error)");
    // The summary is worth the one error that it mentions, so the errors seen elsewhere plus 1
    // must give the returned count.
    EXPECT_EQ(errors, seenErrors + 1);
}

// An exhausted heap inside the check is no finding about a file: the check
// answers -1 with "out of memory" kept, in both modes, and the process goes on.
TEST(CheckRoot, AnExhaustedHeapIsKeptAsOutOfMemory) {
    TempDataRoot root;
    writeBase(root);
    for (int mode : {KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN}) {
        ChildResult child = runInChild([&] {
            kesinfoSetFaultMode(mode);
            // The allocator is global to pugixml, so it is replaced inside the child only; in this
            // process every later parse would fail. Returning null from it makes each XML load run
            // out of memory.
            pugi::set_memory_management_functions([](std::size_t) -> void* { return nullptr; },
                                                  std::free);
            Seen seen;
            int errors = kesinfoCheckDataRoot(root.path().c_str(), collect, &seen);
            // Expected are -1, no collected finding, and the kept message. A count of 0 or more
            // would present the exhausted memory as the state of the files.
            std::printf("%d %zu %s\n", errors, seen.lines.size(),
                        kesinfoLastFault() == nullptr ? "no fault" : kesinfoLastFault());
        });
        EXPECT_EQ(child.status, 0) << mode;
        EXPECT_EQ(child.out, "-1 0 -E- out of memory\n") << mode;
        EXPECT_EQ(child.err, "") << mode;
    }
}

// ---- Catalogue -------------------------------------------------------------

TEST(CheckCatalogue, FindingsAtTheirLines) {
    // Gives a product the two elements it cannot do without, so that a case on designators,
    // numbers or names is not also reported for units or category.
    const std::string required = "<units>u</units><category>c</category>";
    // The last case measures full names against 511 characters. 507 + "_" + 3 is 511 and fits,
    // while 507 + "_" + 4 is 512 and is cut. The int entry has a prefix of 501, which leaves ten
    // characters for the number: shorter numbers fit, so it is a warning. The visible entry has
    // 509 and its window holds three-digit wavelengths only, so each name is cut and it is an
    // error.
    runCases({
        {"not well-formed",
         kCatalogueFile,
         "<products>\n  <product>\n</products>\n",
         {"3:3 error catalogue.not-well-formed"}},
        {"no products element",
         kCatalogueFile,
         "<?xml version=\"1.0\"?>\n<catalog/>\n",
         {"2:1 error catalogue.no-products"}},
        {"no product",
         kCatalogueFile,
         "<products>\n  <item/>\n</products>\n",
         {"1:1 error catalogue.no-product", "2:3 warning catalogue.unknown-element"}},
        {"entry faults",
         kCatalogueFile,
         catalogueOf("<product name=\"a\">\n"
                     "  <category>c</category>\n"
                     "  <algorithm name=\"x\"><description>d</description></algorithm>\n"
                     "</product>\n"
                     "<product name=\"b\"><units>u</units>\n"
                     "  <algorithm name=\"y\"/>\n"
                     "</product>\n"
                     "<product name=\"c\">" +
                     required + "</product>\n"),
         {"2:1 error catalogue.missing-units", "6:1 error catalogue.missing-category",
          "7:3 error catalogue.missing-description", "9:1 error catalogue.no-algorithm"}},
        {"designators",
         kCatalogueFile,
         catalogueOf("<product name=\"a\">" + required +
                     "\n<paramDesignator> UV </paramDesignator>\n"
                     "  <algorithm><description>d %d</description></algorithm>\n"
                     "</product>\n"
                     "<product name=\"b\">" +
                     required +
                     "\n  <algorithm><paramDesignator/><description>d</description></algorithm>\n"
                     "  <algorithm><paramDesignator>band</paramDesignator>\n"
                     "    <paramDesignator>xyz</paramDesignator><description>d</description>\n"
                     "  </algorithm>\n"
                     "</product>\n"),
         {"3:1 error catalogue.illegal-designator", "7:14 error catalogue.empty-designator",
          "9:5 warning catalogue.unread-designator"}},
        {"numbers",
         kCatalogueFile,
         catalogueOf("<product name=\"a\">" + required +
                     "\n  <range><validMax>1,5</validMax><validMin> 0.5 </validMin></range>\n"
                     "  <range min=\"4o0\" max=\"500\"/>\n"
                     // Never applied, so its numbers are never read.
                     "  <range max=\"5x0\"><validMin>x</validMin></range>\n"
                     "  <algorithm name=\"x\"><rank>two</rank><cat_ix/>\n"
                     "    <fillValue>-1e</fillValue><prod_ix>99999999999</prod_ix>\n"
                     "    <description>d</description>\n"
                     "  </algorithm>\n"
                     // prod_ix of an entry with a parameter is never read.
                     "  <algorithm name=\"w\"><paramDesignator>nir</paramDesignator>"
                     "<prod_ix>x</prod_ix><description>d %d</description></algorithm>\n"
                     "</product>\n"),
         {"3:10 error catalogue.bad-number", "4:10 error catalogue.bad-number",
          "5:3 warning catalogue.half-range", "5:10 warning catalogue.bad-number",
          "5:20 warning catalogue.bad-number", "6:23 error catalogue.bad-number",
          "6:39 warning catalogue.empty-number", "7:5 error catalogue.bad-number",
          "7:31 error catalogue.bad-number", "10:61 warning catalogue.bad-number",
          "10:61 warning catalogue.unused-prod-ix"}},
        {"templates",
         kCatalogueFile,
         catalogueOf("<product name=\"a\">" + required +
                     "<paramDesignator>visible</paramDesignator>\n"
                     "  <algorithm><description>%s at %d nm, %d%% of %x</description>\n"
                     "  </algorithm>\n"
                     "</product>\n"
                     "<product name=\"b\">" +
                     required +
                     "\n"
                     "  <algorithm><description>b at %d nm</description></algorithm>\n"
                     "  <algorithm name=\"w\"><paramDesignator>nir</paramDesignator>\n"
                     "    <prod_ix>3</prod_ix><description>b %i</description></algorithm>\n"
                     "</product>\n"),
         {"3:14 warning catalogue.template-conversion",
          "3:14 warning catalogue.template-conversion",
          "3:14 warning catalogue.template-conversion",
          "7:14 warning catalogue.unexpanded-template", "9:5 warning catalogue.unused-prod-ix"}},
        {"element faults",
         kCatalogueFile,
         catalogueOf("<product name=\"a\">" + required +
                     "\n"
                     "  <standardName>Sea Water Temperature</standardName>\n"
                     "  <unit>K</unit><units>K</units>\n"
                     "  <algorithm><units> </units><description>d</description>\n"
                     "    <description>e</description></algorithm>\n"
                     "</product>\n"),
         {"3:3 warning catalogue.bad-standard-name", "4:3 warning catalogue.unknown-element",
          "4:17 warning catalogue.repeated-element", "5:14 warning catalogue.empty-units",
          "6:5 warning catalogue.repeated-element"}},
        {"names",
         kCatalogueFile,
         catalogueOf(std::string(kCatalogue + 11, std::strlen(kCatalogue) - 23) +
                     "<product name=\"chl\">" + required +
                     "\n"
                     "  <algorithm name=\"oc3\"><description>again</description></algorithm>\n"
                     "</product>\n"
                     "<product name=\"Kd\">" +
                     required +
                     "<paramDesignator>visible</paramDesignator>\n"
                     "  <algorithm><description>Kd %d</description></algorithm>\n"
                     "  <algorithm><paramDesignator>uv</paramDesignator>\n"
                     "    <paramDesignator>visible</paramDesignator>\n"
                     "    <description>Kd %d</description></algorithm>\n"
                     "</product>\n"
                     "<product name=\"Kd_490\">" +
                     required +
                     "\n"
                     "  <algorithm><description>fixed</description></algorithm>\n"
                     "</product>\n"
                     "<product name=\"Kd\">" +
                     required +
                     "<paramDesignator>band</paramDesignator>\n"
                     "  <algorithm><description>Kd band %d</description></algorithm>\n"
                     "</product>\n"
                     "<product name=\"Kd\">" +
                     required +
                     "<paramDesignator>nir</paramDesignator>\n"
                     "  <algorithm><description>Kd %d</description></algorithm>\n"
                     "</product>\n"),
         {"9:1 error catalogue.duplicate-product", "14:3 note catalogue.shared-name",
          "19:3 warning catalogue.name-conflict", "22:3 note catalogue.shared-name",
          "22:3 note catalogue.shared-name", "24:1 error catalogue.duplicate-product"}},
        {"entries lost, whole products lost, and repeated alike",
         kCatalogueFile,
         catalogueOf(std::string(kCatalogue + 11, std::strlen(kCatalogue) - 23) +
                     // line 9: oc2 is lost, oc5 is reached: the product stays.
                     "<product name=\"chl\">" + required +
                     "\n"
                     "  <algorithm name=\"oc2\"><description>other</description></algorithm>\n"
                     "  <algorithm name=\"oc5\"><description>OC5</description></algorithm>\n"
                     "</product>\n"
                     // line 13: the product of line 9 again, less its lost entry.
                     "<product name=\"chl\">" +
                     required +
                     "\n"
                     "  <algorithm name=\"oc5\"><description>OC5</description></algorithm>\n"
                     "</product>\n"
                     // line 16: one entry repeated alike beside a new one.
                     "<product name=\"chl\">" +
                     required +
                     "\n"
                     "  <algorithm name=\"oc6\"><description>OC6</description></algorithm>\n"
                     "  <algorithm name=\"oc5\"><description>OC5</description></algorithm>\n"
                     "</product>\n"
                     // line 20: a product of another name whose prefix gives
                     // an earlier product's names.
                     "<product name=\"x\">" +
                     required +
                     "\n"
                     "  <algorithm><prefix>chl_oc4</prefix><suffix/><description>OC4"
                     "</description></algorithm>\n"
                     "</product>\n"
                     // line 23: two products of one name, both reached.
                     "<product name=\"Kd\">" +
                     required +
                     "\n"
                     "  <algorithm name=\"a\"><description>a</description></algorithm>\n"
                     "</product>\n"
                     "<product name=\"Kd\">" +
                     required +
                     "\n"
                     "  <algorithm name=\"b\"><description>b</description></algorithm>\n"
                     "</product>\n"),
         {"10:3 error catalogue.shadowed", "13:1 warning catalogue.exact-duplicate",
          "18:3 warning catalogue.exact-duplicate", "21:3 error catalogue.shadowed"}},
        {"names too long for the full name",
         kCatalogueFile,
         catalogueOf("<product name=\"" + std::string(507, 'p') + "\">" + required +
                     "\n"
                     // 507 + "_" + 3 fit in 511; 507 + "_" + 4 do not.
                     "  <algorithm name=\"abc\"><description>fits</description></algorithm>\n"
                     "  <algorithm name=\"abcd\"><description>cut</description></algorithm>\n"
                     "  <algorithm><paramDesignator>int</paramDesignator>\n"
                     "    <prefix>" +
                     std::string(501, 'q') +
                     "</prefix><description>%d</description></algorithm>\n"
                     "  <algorithm><paramDesignator>visible</paramDesignator>\n"
                     "    <prefix>" +
                     std::string(509, 'r') +
                     "</prefix><description>%d</description></algorithm>\n"
                     "</product>\n"),
         {"4:3 error catalogue.long-name", "5:3 warning catalogue.long-name",
          "7:3 error catalogue.long-name"}},
    });
}

// A wave entry whose names at the bands of the root's sensors earlier
// entries of other names take, each for every sensor with that band: fixed
// names, band and int entries whose prefix and middle take the name. The
// root's AVHRR has 412 and 443; a case may add sensors.
TEST(CheckCatalogue, WaveEntriesWhoseBandNamesEarlierEntriesTake) {
    const std::string required = "<units>u</units><category>c</category>";
    // A product on a single line whose one entry has no parameter, so it answers exactly the given
    // name. In a catalogue the n-th of them at the front stands on line n + 1.
    auto fixed = [&](const std::string& name) {
        return "<product name=\"" + name + "\">" + required + "<algorithm><description>" + name +
               "</description></algorithm></product>\n";
    };
    // An entry whose name is the prefix followed by any number. With the prefix "Rrs_44" it
    // answers "Rrs_443" as number 3, and with "Rrs_4" it answers "Rrs_412" as number 12, which is
    // how it can take a wavelength's name without being about wavelengths.
    auto numbered = [&](const std::string& prefix, const std::string& designator) {
        return "<product name=\"n\">" + required + "<algorithm><paramDesignator>" + designator +
               "</paramDesignator><prefix>" + prefix +
               "</prefix><description>%d</description></algorithm></product>\n";
    };
    const std::string wave = "<product name=\"Rrs\">" + required +
                             "<paramDesignator>visible</paramDesignator>\n"
                             "  <algorithm><description>Rrs %d</description></algorithm>\n"
                             "</product>\n";
    struct WaveCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> sensors; // file, bands
        std::string catalogue;
        std::vector<std::string> expected; // "line:column severity code"
        // The entry that an error names as the first that takes its names.
        std::string first = "";
    };
    // Shares 412 and 443 with the base root's AVHRR and adds 490. That extra band is what decides
    // between a wave entry that is lost and one that still answers some name.
    const std::string kSeaWiFSBands = "Nbands = 3\nLambda(1) = 412\nLambda(2) = 443\n"
                                      "Lambda(3) = 490\n";
    // The two cases with SeaWiFS differ in Rrs_490. While nothing earlier takes it, the wave entry
    // still answers for that band and the overlap is a note. Once it is taken too, by a fixed
    // name, while 443 goes to prefix "Rrs_44" and number 3, no name is left and it is an error.
    // These catalogues have no chl product, which gives the warning for SeaWiFS in both.
    const WaveCase cases[] = {
        {"every band name fixed",
         {},
         catalogueOf(fixed("Rrs_412") + fixed("Rrs_443") + wave),
         {"5:3 error catalogue.shadowed"},
         "Rrs_412 (product \"Rrs_412\", algorithm \"\", line 2)"},
        {"fixed and an int entry of a longer prefix",
         {},
         catalogueOf(fixed("Rrs_412") + numbered("Rrs_44", "int") + wave),
         {"5:3 error catalogue.shadowed"},
         "Rrs_412 (product \"Rrs_412\", algorithm \"\", line 2)"},
        {"a band entry of a longer prefix alone",
         {},
         catalogueOf(numbered("Rrs_4", "band") + wave),
         {"4:3 error catalogue.shadowed"},
         "Rrs_4<band> (product \"n\", algorithm \"\", line 2)"},
        {"the names of a second sensor's band left to it",
         {{kSeaWiFSFile, kSeaWiFSBands}},
         catalogueOf(fixed("Rrs_412") + fixed("Rrs_443") + wave),
         {"1:1 warning catalogue.no-default-chlorophyll", "5:3 note catalogue.shared-name",
          "5:3 note catalogue.shared-name"}},
        {"taken for the second sensor too",
         {{kSeaWiFSFile, kSeaWiFSBands}},
         catalogueOf(fixed("Rrs_412") + fixed("Rrs_490") + numbered("Rrs_44", "int") + wave),
         {"1:1 warning catalogue.no-default-chlorophyll", "6:3 error catalogue.shadowed"},
         "Rrs_412 (product \"Rrs_412\", algorithm \"\", line 2)"},
        {"after the wave entry the fixed names are the ones lost",
         {},
         catalogueOf(wave + fixed("Rrs_412") + fixed("Rrs_443")),
         {"5:63 warning catalogue.name-conflict", "6:63 warning catalogue.name-conflict"}},
        {"no band of the root in the window",
         {},
         catalogueOf(fixed("Rrs_865") + "<product name=\"Rrs\">" + required +
                     "<paramDesignator>nir</paramDesignator>\n"
                     "  <algorithm><description>Rrs %d</description></algorithm>\n"
                     "</product>\n"),
         {"4:3 note catalogue.shared-name"}},
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDataRoot root;
        writeBase(root);
        for (const auto& [file, bands] : c.sensors)
            root.write(file, bands);
        root.write(kCatalogueFile, c.catalogue);
        int errors = 0;
        Seen seen = check(root.path(), &errors);
        std::vector<std::string> expected;
        int expectedErrors = 0;
        for (const std::string& e : c.expected) {
            // All findings of these cases lie in the catalogue, so the rows leave the file out.
            expected.push_back(std::string(kCatalogueFile) + ":" + e);
            expectedErrors += e.find(" error ") != std::string::npos;
        }
        EXPECT_EQ(seen.lines, expected);
        EXPECT_EQ(errors, expectedErrors);
        for (std::size_t i = 0; i < seen.lines.size(); ++i)
            if (seen.lines[i].find(" error ") != std::string::npos) {
                // An error has to tell the maintainer which earlier entry is to blame. The entry
                // named is the first in document order, given with its product, its algorithm and
                // its line. Cases without an error leave the text empty, and the loop does not use
                // it.
                EXPECT_NE(seen.messages[i].find(", first entry " + c.first + ", answer every name"),
                          std::string::npos)
                    << seen.messages[i];
            }
    }
}

// The name chl_ocx stands for a different algorithm with different sensors, so the catalogue is
// judged against the sensors whose files the root has. It offers only chl_oc3: L5TM needs oc2 and
// SeaWiFS oc4, which makes two warnings, while the MODIS file in aqua and the AVHRR of the base
// root draw none.
TEST(CheckCatalogue, DefaultChlorophyllOfEachSensorOfTheRoot) {
    TempDataRoot root;
    writeBase(root);
    root.write(kSeaWiFSFile, kBands);
    root.write("modis/aqua/kelvo_sensor_info.dat", kBands);
    root.write("l5tm/kelvo_sensor_info.dat", kBands);
    root.write(kCatalogueFile,
               catalogueOf("<product name=\"chl\"><units>u</units><category>c</category>\n"
                           "  <algorithm name=\"oc3\"><description>d</description></algorithm>\n"
                           "</product>\n"));
    Seen seen = check(root.path());
    EXPECT_EQ(seen.lines, (std::vector<std::string>{
                              "common/product.xml:1:1 warning catalogue.no-default-chlorophyll",
                              "common/product.xml:1:1 warning catalogue.no-default-chlorophyll"}));
    // The place is the same for both findings, so the messages are what tells them apart; they
    // come in the order of the names asked for.
    EXPECT_EQ(seen.messages,
              (std::vector<std::string>{
                  "no entry answers \"chl_oc2\", which chl_ocx stands for with L5TM; a lookup "
                  "of chl_ocx for them finds nothing",
                  "no entry answers \"chl_oc4\", which chl_ocx stands for with SeaWiFS; a "
                  "lookup of chl_ocx for them finds nothing"}));
}

TEST(CheckCatalogue, DefaultChlorophyllMayComeFromAParameterisedEntry) {
    TempDataRoot root;
    writeBase(root);
    root.write(kSeaWiFSFile, kBands);
    // No entry is called chl_oc4 here, but the prefix "chl_oc" with the number 4 answers it. The
    // default of SeaWiFS is therefore covered, as the lookup would find it.
    root.write(kCatalogueFile,
               catalogueOf("<product name=\"chl\"><units>u</units><category>c</category>\n"
                           "<paramDesignator>int</paramDesignator>\n"
                           "  <algorithm><prefix>chl_oc</prefix><description>d %d</description>"
                           "</algorithm>\n"
                           "</product>\n"));
    EXPECT_EQ(check(root.path()).lines, std::vector<std::string>{});
}

TEST(CheckCatalogue, UnitsGoToTheCallersTestOncePerTextExceptTheCommonDimensionless) {
    TempDataRoot root;
    writeBase(root);
    root.write(kCatalogueFile,
               catalogueOf("<product name=\"a\"><units>furlong</units><category>c</category>\n"
                           "  <algorithm name=\"x\"><units>1</units><description>d</description>"
                           "</algorithm>\n"
                           "  <algorithm name=\"y\"><units> furlong </units>"
                           "<description>d</description></algorithm>\n"
                           "  <algorithm name=\"z\"><units>number</units><description>d"
                           "</description></algorithm>\n"
                           "</product>\n"
                           "<product name=\"b\"><units>dimensionless</units><category>c"
                           "</category>\n"
                           "  <algorithm name=\"x\"><units>m</units><description>d</description>"
                           "</algorithm>\n"
                           "</product>\n"));
    // Records each text that the check passes on, in order. Two things can be read from it: which
    // units are worth asking about, and that a text is asked about once even when several elements
    // use it.
    std::vector<std::string> asked;
    Seen seen;
    int errors = kesinfoCheckDataRootWithUnits(
        root.path().c_str(),
        [](const char* units, void* user) {
            static_cast<std::vector<std::string>*>(user)->push_back(units);
            return std::string(units) == "m" ? 1 : 0;
        },
        &asked, collect, &seen);
    EXPECT_EQ(errors, 0);
    // "furlong" occurs twice, once with blanks around it, and is asked about once after trimming.
    // "1", "number" and "dimensionless" are not asked about at all.
    EXPECT_EQ(asked, (std::vector<std::string>{"furlong", "m"}));
    // Both uses of the unknown text are reported although it was asked about once. The columns are
    // those of the units elements: the opening tag of product a has 18 characters, so its units
    // begin at column 19.
    EXPECT_EQ(seen.lines, (std::vector<std::string>{
                              "common/product.xml:2:19 warning catalogue.unknown-units",
                              "common/product.xml:4:23 warning catalogue.unknown-units",
                          }));
}

// ---- DOI and keyword tables ----------------------------------------------------

TEST(CheckMetadata, FindingsAtTheirLines) {
    runCases({
        {"doi not well-formed",
         kDoiFile,
         "<EID>\n<platform name=\"A\">\n</EID>\n",
         {"3:3 error doi.not-well-formed"}},
        {"no EID", kDoiFile, "<eid name=\"10.1\"/>\n", {"1:1 error doi.no-eid"}},
        {"doi names",
         kDoiFile,
         "<EID>\n"
         "  <platform name=\"Aqua\"/>\n"
         "  <platform name=\"ADEOS\"/>\n"
         "  <platform name=\" TERRA\">\n"
         "    <sensor><level name=\"L2\"/></sensor>\n"
         "    <sensor name=\"MODIS\"><level name=\"L2\"><suite name=\"OC\">\n"
         "      <version name=\"1.2\"/><version name=\"1\"/><version name=\"1\"/>\n"
         "    </suite></level></sensor>\n"
         "  </platform>\n"
         "</EID>\n",
         {"1:1 warning doi.no-prefix", "2:13 error doi.lower-case-name",
          "3:13 error doi.replaced-platform", "4:13 error doi.blank-name",
          "5:5 error doi.missing-name", "7:16 error doi.dotted-version",
          "7:56 warning doi.exact-duplicate"}},
        {"aliases",
         kDoiFile,
         "<EID name=\"p\"><platform name=\"A\"><sensor name=\"S\">\n"
         "  <level name=\"L1\"><alias>\n  </alias><alias>x</alias>\n"
         "    <suite name=\"OC\"><alias>y</alias><version name=\"1\"/></suite>\n"
         "  </level>\n"
         "  <alias>z</alias><levels/>\n"
         "</sensor></platform></EID>\n",
         {"2:20 error doi.empty-alias", "3:11 warning doi.repeated-alias",
          "4:22 warning doi.ineffective-alias", "6:3 warning doi.ineffective-alias",
          "6:19 warning doi.unknown-element"}},
        {"keywords not well-formed",
         kKeywordFile,
         "<GCMDKeywords><suite>\n",
         {"1:22 error keywords.not-well-formed"}},
        {"no keyword table", kKeywordFile, "<Keywords/>\n", {"1:1 error keywords.no-top-element"}},
        {"keywords",
         kKeywordFile,
         "<GCMDKeywords>\n"
         "  <suite><keyword>a</keyword></suite>\n"
         "  <suite name=\"OC \"><keyword/><keyword>\n    b\n  </keyword></suite>\n"
         "  <suite name=\"OC \"><keyword>c</keyword></suite>\n"
         "  <suite name=\"X\"><note/></suite>\n"
         "  <group/>\n"
         "</GCMDKeywords>\n",
         {"2:3 error keywords.missing-name", "3:10 warning keywords.blank-name",
          "3:21 warning keywords.empty-keyword", "3:31 warning keywords.untrimmed-keyword",
          "6:10 error keywords.duplicate-name", "7:3 warning keywords.no-keywords",
          "7:19 warning keywords.unknown-element", "8:3 warning keywords.unknown-element"}},
    });
}

// ---- Characteristics files -----------------------------------------------------

TEST(CheckCharacteristics, FindingsAtTheirLines) {
    // The loader takes a long line in pieces, the first of which ends after column 79. Here the
    // remainder is only dashes and changes nothing, so this is a warning.
    const std::string longComment = "# " + std::string(90, '-') + "\n";
    // Written so that the comment text fills the first 79 columns. The remainder, "Lambda(2) =
    // 999", then starts a piece of its own and is read as a key and a value, although in the file
    // it belongs to a comment. That is an error, and a duplicate key as well.
    const std::string sneaky = "# a note that runs on and on past the end of what one read takes "
                               "in............Lambda(2) = 999\n";
    // "F0(1) = 1." has 10 characters, and 69 more digits bring it to 79, so the closing "345"
    // falls into the next piece. The value is cut and the digits are read as a separate line,
    // which makes it an error.
    const std::string cutValue = "F0(1) = 1." + std::string(69, '2') + "345\n";
    runCases({
        {"no Nbands",
         kAvhrrFile,
         "# nothing\nLambda(1) = 412\nNBands = 2\n",
         {"0:0 error sensor.no-nbands", "2:1 warning sensor.before-nbands"}},
        {"count below one, and nothing read after it",
         kAvhrrFile,
         "Nbands = 0\nLambda(1) = 412\nF0(1) = 1\n",
         {"1:1 error sensor.bad-nbands"}},
        {"later count below one",
         kAvhrrFile,
         "Nbands = 1\nLambda(1) = 412\nNbands = -2\n",
         {"3:1 error sensor.bad-nbands"}},
        {"long lines",
         kAvhrrFile,
         "Nbands = 2\nLambda(1) = 412\nLambda(2) = 443\n" + longComment + sneaky + cutValue,
         {"4:80 warning sensor.long-line", "5:80 warning sensor.duplicate-key",
          "5:80 error sensor.long-line", "6:80 error sensor.long-line"}},
        {"keys",
         kAvhrrFile,
         "Nbands = 3\n"
         "Lambda(1) = 412\nLamda(2) = 443\nLambda(3) = 490\n"
         "F0 (1) = 1\nF0(02) = 2\nLambda(4) = 510\nF0(4) = 3\nF0(490) = 4\nF0(3) = 5\n"
         "Tau_r(443) = 6\n = 7\n",
         {"1:1 warning sensor.missing-lambda", "3:1 error sensor.unknown-key",
          "5:1 error sensor.unknown-key", "6:1 error sensor.unknown-key",
          "7:1 warning sensor.band-beyond-count", "8:1 warning sensor.no-such-band",
          "10:1 warning sensor.duplicate-key", "11:1 warning sensor.no-such-band",
          "12:2 warning sensor.unknown-key"}},
        {"values and order",
         kAvhrrFile,
         "Lambda(1) = 1\n"
         "Nbands = 4x\n"
         "Lambda(1) = 412,5\nLambda(2) = 3959\nLambda(3) = 865\nLambda(4) = 2e40\n"
         "F0(1) = 1.0\nF0(1) = 1.5 # again\nNbands = 3.5\n",
         {"1:1 warning sensor.before-nbands", "2:1 error sensor.bad-number",
          "3:1 error sensor.bad-number", "5:1 warning sensor.infrared-order",
          "6:1 error sensor.bad-number", "8:1 warning sensor.duplicate-key",
          "9:1 error sensor.bad-number", "9:1 warning sensor.duplicate-key"}},
        {"every band after the first infrared one",
         kAvhrrFile,
         "Nbands = 4\nLambda(1) = 412\nLambda(2) = 3959\nLambda(3) = 865\nLambda(4) = 670\n",
         {"4:1 warning sensor.infrared-order", "5:1 warning sensor.infrared-order"}},
    });
}

// BandName and FWHM: known keys, read by band number only, first line wins.
TEST(CheckCharacteristics, BandNamesAndWidths) {
    runCases({
        {"clean: names, widths, a wide band covering a narrow one",
         kAvhrrFile,
         "Nbands = 3\nLambda(1) = 645\nLambda(2) = 667\nLambda(3) = 2.5e3\n"
         "BandName(1) = 1\nFWHM(1) = 50\nBandName(2) = 13\nFWHM(2) = 10\n"
         "BandName(3) = 7\nFWHM(3) = 50\n",
         {}},
        {"before the count, beyond it, repeated, empty, bad widths",
         kAvhrrFile,
         "BandName(1) = x\n"
         "Nbands = 3\nLambda(1) = 412\nLambda(2) = 443\nLambda(3) = 490\n"
         "BandName(0) = z\nFWHM(4) = 10\nBandName(412) = w\n"
         "BandName(1) = M1\nBandName(1) = M9\nBandName(2) =\nBandName(3) = m1\n"
         "FWHM(1) = 0\nFWHM(2) = -4\nFWHM(3) = 1O\n",
         {"1:1 warning sensor.before-nbands", "6:1 warning sensor.band-beyond-count",
          "7:1 warning sensor.band-beyond-count", "8:1 warning sensor.band-beyond-count",
          "10:1 warning sensor.duplicate-key", "11:1 warning sensor.empty-band-name",
          "12:1 warning sensor.repeated-band-name", "13:1 warning sensor.bad-width",
          "14:1 warning sensor.bad-width", "15:1 error sensor.bad-number"}},
        {"bands nearer each other than half the narrower width",
         kAvhrrFile,
         "Nbands = 4\nLambda(1) = 443\nLambda(2) = 445\nLambda(3) = 460\nLambda(4) = 470\n"
         "FWHM(1) = 10\nFWHM(2) = 20\nFWHM(3) = 20\nFWHM(4) = 20\n",
         {"7:1 warning sensor.bands-overlap"}},
    });
}

TEST(CheckCharacteristics, MessagesSayWhatTheReaderMakesOfTheLine) {
    TempDataRoot root;
    writeBase(root);
    // The fourth line has 94 characters: 79 of comment and the 15 of "Lambda(2) = 999". Reading
    // goes on at column 80, which moves band 2 from 443 to 999 and so decides what the lines after
    // it mean.
    root.write(kAvhrrFile, "Nbands = 2\nLambda(1) = 412\nLambda(2) = 443\n"
                           "# a note that runs on and on past the end of what one read takes "
                           "in............Lambda(2) = 999\n"
                           "Lamda(1) = 3\nF0 (2) = 1\nF0(443) = 1\nF0(02) = 1\n");
    Seen seen = check(root.path());
    // Pins the wording because the messages carry the advice: the first line of a repeated key,
    // what the rest of a long line is read as, and the nearest valid spelling of an unknown key.
    // The list follows the file's lines.
    EXPECT_EQ(seen.messages,
              (std::vector<std::string>{
                  "\"Lambda(2)\" is given again (first on line 3); this later value wins",
                  "line of 94 characters; the reader takes at most 78 at once and reads the rest "
                  "as lines of their own: column 80 on is read as \"Lambda(2)\" = \"999\"",
                  "unknown key \"Lamda(1)\" is ignored; did you mean \"Lambda(1)\"?",
                  "unknown key \"F0 (2)\" is ignored; did you mean \"F0(2)\"?",
                  // The long line made band 2 lie at 999 nm.
                  "\"F0(443)\" names no band: not a band number from 1 to 2, nor the wavelength "
                  "of a band whose Lambda line came before; the line is ignored",
                  "unknown key \"F0(02)\" is ignored; did you mean \"F0(2)\"?",
              }));
}

TEST(CheckCharacteristics, OverlappingBandsAreToldApartByTheirDistanceAsWritten) {
    TempDataRoot root;
    writeBase(root);
    // 412.3 and 415 are 2.7 apart; rounded to whole numbers they would be 3 apart, so the message
    // shows that the written values are compared. Half of the narrower width is 5, hence the
    // overlap. Band 3 is 100 wide but 28 away from band 2, whose width of 10 sets the limit, so it
    // is not reported.
    root.write(kAvhrrFile, "Nbands = 3\nLambda(1) = 412.3\nLambda(2) = 415\nLambda(3) = 443\n"
                           "FWHM(1) = 10\nFWHM(2) = 10\nFWHM(3) = 100\n");
    EXPECT_EQ(check(root.path()).messages,
              (std::vector<std::string>{
                  "band 2 and band 1 lie 2.7 nm apart, within half of either's width: the "
                  "widths make them one band"}));
}

TEST(CheckCharacteristics, AMissingBandCountNamesTheLineThatLooksLikeIt) {
    TempDataRoot root;
    writeBase(root);
    root.write(kAvhrrFile, "Sensor = AVHRR\nNBands = 2\nnbands = 3\n");
    EXPECT_EQ(check(root.path()).messages,
              std::vector<std::string>{"no Nbands line: loading the characteristics fails; line 2 "
                                       "has \"NBands\""});
}

TEST(CheckCharacteristics, FilesOfTheWrongKindOrNeverRead) {
    TempDataRoot root;
    writeBase(root);
    // A directory stands where the Aqua file belongs. The regular file written into modis below
    // serves that sensor instead, so this is only a warning.
    fs::create_directories(root.path() + "/modis/aqua/kelvo_sensor_info.dat");
    root.write("modis/terra/kelvo_sensor_info.dat", kBands);
    root.write("modis/kelvo_sensor_info.dat", kBands);
    fs::create_directories(root.path() + "/oci");
    // A named pipe without a writer would block a program that simply opened it for reading, so
    // the check has to look at the kind of file first. The oci directory offers nothing to read
    // instead, which makes this an error.
    ASSERT_EQ(mkfifo((root.path() + "/oci/kelvo_sensor_info.dat").c_str(), 0600), 0);
    int errors = 0;
    EXPECT_EQ(check(root.path(), &errors).lines,
              (std::vector<std::string>{
                  "modis/aqua/kelvo_sensor_info.dat:0:0 warning sensor.not-regular-file",
                  "oci/kelvo_sensor_info.dat:0:0 error sensor.not-regular-file",
              }));
    EXPECT_EQ(errors, 1);
}

// A file of procfs is regular to stat, but the loader refuses it once open and
// reads the sensor directory's file instead: a warning, and that file is read.
TEST(CheckCharacteristics, APseudoFileSystemCandidateIsPassedOverAsTheLoaderDoes) {
    TempDataRoot root;
    writeBase(root);
    // The file that takes over once the one in modis/aqua has been refused. Its presence is the
    // reason why the first check below gives a warning and not an error.
    root.write("modis/kelvo_sensor_info.dat", kBands);
    fs::create_directories(root.path() + "/modis/aqua");
    // Needs a Linux procfs. The link stands in a sensor directory like any characteristics file,
    // and what it leads to decides how it is treated.
    ASSERT_EQ(
        symlink("/proc/self/pagemap", (root.path() + "/modis/aqua/kelvo_sensor_info.dat").c_str()),
        0);
    int errors = 0;
    EXPECT_EQ(check(root.path(), &errors).lines,
              (std::vector<std::string>{
                  "modis/aqua/kelvo_sensor_info.dat:0:0 warning sensor.not-regular-file",
              }));
    EXPECT_EQ(errors, 0);
    // Now nothing is left to read for that sensor. The same finding at the same place has to rise
    // from a warning to an error, and the count from 0 to 1.
    ASSERT_EQ(unlink((root.path() + "/modis/kelvo_sensor_info.dat").c_str()), 0);
    EXPECT_EQ(check(root.path(), &errors).lines,
              (std::vector<std::string>{
                  "modis/aqua/kelvo_sensor_info.dat:0:0 error sensor.not-regular-file",
              }));
    EXPECT_EQ(errors, 1);
}

TEST(CheckCharacteristics, EvaluationTreeIsCheckedToo) {
    TempDataRoot root;
    writeBase(root);
    // Characteristics files below eval form a second tree of the same shape. Its findings name the
    // path from the root, eval included, so they cannot be mistaken for those of the ordinary
    // tree.
    root.write("eval/seawifs/kelvo_sensor_info.dat", "Lambda(1) = 3\n");
    EXPECT_EQ(check(root.path()).lines,
              (std::vector<std::string>{
                  "eval/seawifs/kelvo_sensor_info.dat:0:0 error sensor.no-nbands",
                  "eval/seawifs/kelvo_sensor_info.dat:1:1 warning sensor.before-nbands"}));
}

// ---- Every error means what it says ----------------------------------------------

// What the library does in the place of an error: in a child, the demo either
// ends with the library's fault (status 1 and its message) or returns
// kWrongAnswer after seeing the wrong answer that the error predicts.
constexpr int kWrongAnswer = 42;

// Ties an error code to what the library does with the same files. If a code's demo stops behaving
// as described, either the library has changed or the finding is no longer an error.
struct ErrorCase {
    const char* code;
    // Written over the base root. An empty list means that the base file of the code's family is
    // removed, which is how the missing-file codes are set up.
    std::vector<std::pair<std::string, std::string>> files;
    std::function<int()> demo;
    // 1 when the library ends the process with a fault, kWrongAnswer when the call returns the
    // predicted wrong answer. A demo that meets neither returns 0 and fails the case.
    int status;
    std::string out; // "{root}" stands for the data root; "@" for a source place
};

std::string normalised(const std::string& out, const std::string& root) {
    // "<source>.cpp", with " Line <n>" or " line <n>" when it follows, is "@".
    std::string text = out;
    const std::string mark = ".cpp";
    // Each pass removes one ".cpp" and puts "@" in its place, so the loop ends. From the mark it
    // walks back over letters, digits, underscores and slashes to the start of the file name. The
    // cast to unsigned char is needed because isalnum is undefined for negative values.
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
        std::size_t begin = at, end = at + mark.size();
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) ||
                             text[begin - 1] == '_' || text[begin - 1] == '/'))
            --begin;
        if (text.compare(end, 6, " Line ") == 0 || text.compare(end, 6, " line ") == 0) {
            std::size_t digits = end + 6;
            while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
                ++digits;
            // The line suffix is swallowed only when digits follow the word. Otherwise the end
            // stays right behind ".cpp" and the words remain in the text.
            if (digits > end + 6)
                end = digits;
        }
        text.replace(begin, end - begin, "@");
    }
    // Runs last, when the file names of the sources are already gone. The mark does not contain
    // the root's path, so this loop ends too.
    for (std::size_t at; (at = text.find(root)) != std::string::npos;)
        text.replace(at, root.size(), "{root}");
    return text;
}

// Visits all entries, since a faulty entry may come after good ones. Returning 0 means that no
// fault ended the process, which the cases using it count as a failure.
int walk() {
    productInfo_str* info = allocateProductInfo();
    getFirstProductInfo(info);
    while (getNextProductInfo(info))
        ;
    freeProductInfo(info);
    return 0;
}

int wrongIf(bool wrong) {
    return wrong ? kWrongAnswer : 0;
}

// Asks the parser for its own description of the broken text, so that the expected message follows
// the installed pugixml and is not a copy of its wording.
std::string pugixmlSays(const std::string& text) {
    pugi::xml_document document;
    return document.load_string(text.c_str()).description();
}

TEST(CheckErrors, TheLibraryFaultsOrAnswersWronglyWhereTheCheckSaysError) {
    const std::string req = "<units>u</units><category>c</category>";
    const std::string badXml = "<products>\n  <product>\n</products>\n";
    // A valid chain below the platform. When it is put under a platform whose name cannot be
    // looked up, a null answer can only be due to that name.
    const std::string chain = "<sensor name=\"MODIS\"><level name=\"L2\"><suite name=\"OC\">"
                              "<version name=\"1\"/></suite></level></sensor>";
    // The cases are of two kinds. Where the library faults, the message and status 1 are expected.
    // Where it answers, the demo compares the answer with the wrong one that the finding predicts:
    // a DOI that is in the file but not found, or a number read up to its first odd character.
    const std::vector<ErrorCase> cases = {
        {"catalogue.missing-file",
         {},
         walk,
         1,
         "@: could not open product XML file = {root}/common/product.xml\n    File was not found"},
        {"catalogue.not-well-formed",
         {{kCatalogueFile, badXml}},
         walk,
         1,
         "@: could not open product XML file = {root}/common/product.xml\n    " +
             pugixmlSays(badXml)},
        {"catalogue.no-products",
         {{kCatalogueFile, "<catalog/>"}},
         walk,
         1,
         "@: could not find products tag in XML file = {root}/common/product.xml\n"},
        {"catalogue.no-product",
         {{kCatalogueFile, "<products/>"}},
         walk,
         1,
         "@: could not find first product tag in XML file = {root}/common/product.xml\n"},
        {"catalogue.missing-units",
         {{kCatalogueFile, catalogueOf("<product name=\"a\"><category>c</category><algorithm>"
                                       "<description>d</description></algorithm></product>")}},
         walk,
         1,
         "-E- Need to define \"units\" in product \"a\" in product.xml\n"},
        {"catalogue.missing-category",
         {{kCatalogueFile, catalogueOf("<product name=\"a\"><units>u</units><algorithm>"
                                       "<description>d</description></algorithm></product>")}},
         walk,
         1,
         "-E- Need to define \"category\" in product \"a\" in product.xml\n"},
        {"catalogue.missing-description",
         {{kCatalogueFile,
           catalogueOf("<product name=\"a\">" + req + "<algorithm name=\"x\"/></product>")}},
         walk,
         1,
         "-E- Need to define \"description\" in product \"a_x\" in product.xml\n"},
        {"catalogue.no-algorithm",
         {{kCatalogueFile,
           catalogueOf("<product name=\"a\">" + req +
                       "<algorithm><description>d</description></algorithm></product>"
                       "<product name=\"b\">" +
                       req + "</product>")}},
         walk,
         1,
         "@: could not find first algorithm tag for product=b in XML file = "
         "{root}/common/product.xml\n"},
        {"catalogue.illegal-designator",
         {{kCatalogueFile, catalogueOf("<product name=\"a\">" + req +
                                       "<paramDesignator>UV</paramDesignator><algorithm>"
                                       "<description>d</description></algorithm></product>")}},
         walk,
         1,
         "@: \"paramDesignator\" node has illegal value \"UV\" in file "
         "{root}/common/product.xml\n"},
        {"catalogue.empty-designator",
         {{kCatalogueFile, catalogueOf("<product name=\"a\">" + req +
                                       "<algorithm><paramDesignator/>"
                                       "<description>d</description></algorithm></product>")}},
         walk,
         1,
         "@: \"paramDesignator\" node has illegal value \"\" in file {root}/common/product.xml\n"},
        {"catalogue.bad-number",
         {{kCatalogueFile, catalogueOf("<product name=\"a\">" + req +
                                       "<range><validMax>1,5</validMax></range><algorithm>"
                                       "<description>d</description></algorithm></product>")}},
         [] {
             productInfo_str* info = allocateProductInfo();
             getFirstProductInfo(info);
             // atof stops at the comma, so "1,5" reads as 1. The comparison is made before the
             // record is freed, because the field is gone afterwards.
             bool wrong = info->validMax == 1.0;
             freeProductInfo(info);
             return wrongIf(wrong);
         },
         kWrongAnswer,
         ""},
        {"catalogue.bad-number",
         // min reads as 1, so the range holds band 5 too.
         {{kCatalogueFile,
           catalogueOf("<product name=\"a\">" + req +
                       "<paramDesignator>band</paramDesignator><range min=\"1O\" max=\"20\">"
                       "<validMax>7</validMax></range><algorithm><description>d</description>"
                       "</algorithm></product>")}},
         [] {
             productInfo_str* info = allocateProductInfo();
             // "1O" ends in a letter and reads as 1, which turns a range meant to start at ten
             // into 1 to 20. Band 5 then falls inside it and gets a validMax of 7, which it should
             // not have.
             bool wrong = findProductInfo("a_5", 0, info) == 1 && info->validMax == 7.0;
             freeProductInfo(info);
             return wrongIf(wrong);
         },
         kWrongAnswer,
         ""},
        {"catalogue.not-regular-file",
         {{kCatalogueFile + std::string("/x"), ""}},
         walk,
         1,
         "@: could not open product XML file = {root}/common/product.xml\n    is a directory"},
        {"doi.missing-file",
         {},
         [] { return wrongIf(getDOI("A", "B", "C", "D", "E")); },
         1,
         "-E- @: Can not load {root}/common/doi.xml.  File was not found\n"},
        {"doi.not-well-formed",
         {{kDoiFile, "<EID>"}},
         [] { return wrongIf(getDOI("A", "B", "C", "D", "E")); },
         1,
         "-E- @: Can not load {root}/common/doi.xml.  " + pugixmlSays("<EID>") + "\n"},
        {"doi.no-eid",
         {{kDoiFile, "<eid/>"}},
         [] { return wrongIf(getDOI("A", "B", "C", "D", "E")); },
         1,
         "-E- @: could not find EID tag in XML file = {root}/common/doi.xml\n"},
        {"doi.not-regular-file",
         {{kDoiFile + std::string("/x"), ""}},
         [] { return wrongIf(getDOI("A", "B", "C", "D", "E")); },
         1,
         "-E- @: Can not load {root}/common/doi.xml.  is a directory\n"},
        {"doi.lower-case-name",
         {{kDoiFile, "<EID><platform name=\"Aqua\">" + chain + "</platform></EID>"}},
         [] { return wrongIf(getDOI("Aqua", "MODIS", "L2", "OC", "1") == nullptr); },
         kWrongAnswer,
         ""},
        {"doi.replaced-platform",
         {{kDoiFile, "<EID><platform name=\"ADEOS\">" + chain + "</platform></EID>"}},
         [] { return wrongIf(getDOI("ADEOS", "MODIS", "L2", "OC", "1") == nullptr); },
         kWrongAnswer,
         ""},
        {"doi.missing-name",
         {{kDoiFile, "<EID><platform>" + chain + "</platform></EID>"}},
         [] { return wrongIf(getDOI("", "MODIS", "L2", "OC", "1") == nullptr); },
         kWrongAnswer,
         ""},
        {"doi.dotted-version",
         {{kDoiFile, "<EID><platform name=\"A\"><sensor name=\"S\"><level name=\"L\"><suite "
                     "name=\"X\"><version name=\"1.2\"/></suite></level></sensor></platform>"
                     "</EID>"}},
         [] { return wrongIf(getDOI("A", "S", "L", "X", "1.2") == nullptr); },
         kWrongAnswer,
         ""},
        {"doi.duplicate-name",
         {{kDoiFile,
           "<EID><platform name=\"AQUA\"/><platform name=\"AQUA\">" + chain + "</platform></EID>"}},
         [] { return wrongIf(getDOI("AQUA", "MODIS", "L2", "OC", "1") == nullptr); },
         kWrongAnswer,
         ""},
        {"doi.empty-alias",
         {{kDoiFile, "<EID><platform name=\"A\"><sensor name=\"S\"><level name=\"L\"><alias> "
                     "</alias><suite name=\"X\"><version name=\"1\"/></suite></level></sensor>"
                     "</platform></EID>"}},
         [] {
             const char* doi = getDOI("A", "S", "L", "X", "1");
             // The answer is an empty string and not null, so a caller that tests only for null
             // would take it for a DOI.
             return wrongIf(doi != nullptr && *doi == '\0');
         },
         kWrongAnswer,
         ""},
        {"keywords.missing-file",
         {},
         [] { return wrongIf(getGCMDKeywords("OC")); },
         1,
         "-E- @: Can not load {root}/common/GCMDKeywords.xml.  File was not found\n"},
        {"keywords.not-well-formed",
         {{kKeywordFile, "<GCMDKeywords>"}},
         [] { return wrongIf(getGCMDKeywords("OC")); },
         1,
         "-E- @: Can not load {root}/common/GCMDKeywords.xml.  " + pugixmlSays("<GCMDKeywords>") +
             "\n"},
        {"keywords.no-top-element",
         {{kKeywordFile, "<Keywords/>"}},
         [] { return wrongIf(getGCMDKeywords("OC")); },
         1,
         "-E- @: could not find GCMDKeywords tag in XML file = {root}/common/GCMDKeywords.xml\n"},
        {"keywords.not-regular-file",
         {{kKeywordFile + std::string("/x"), ""}},
         [] { return wrongIf(getGCMDKeywords("OC")); },
         1,
         "-E- @: Can not load {root}/common/GCMDKeywords.xml.  is a directory\n"},
        {"keywords.missing-name",
         {{kKeywordFile, "<GCMDKeywords><suite><keyword>a</keyword></suite></GCMDKeywords>"}},
         [] { return wrongIf(getGCMDKeywords("") == nullptr); },
         kWrongAnswer,
         ""},
        {"keywords.duplicate-name",
         {{kKeywordFile, "<GCMDKeywords><suite name=\"OC\"><keyword>a</keyword></suite>"
                         "<suite name=\"OC\"><keyword>b</keyword></suite></GCMDKeywords>"}},
         [] {
             const char* list = getGCMDKeywords("OC");
             // Two suites of one name: the first one answers and the keywords of the second are
             // out of reach.
             return wrongIf(list != nullptr && std::string(list) == "a");
         },
         kWrongAnswer,
         ""},
        {"sensor.no-nbands",
         {{kAvhrrFile, "Lambda(1) = 412\n"}},
         [] { return wrongIf(rdsensorinfo(3, 0, "Nbands", nullptr) == -1); },
         kWrongAnswer,
         "-E- @: error find Nbands in {root}/avhrr/kelvo_sensor_info.dat.\n"},
        {"sensor.bad-nbands",
         {{kAvhrrFile, "Nbands = 0\n"}},
         [] { return wrongIf(rdsensorinfo(3, 0, "Nbands", nullptr) == -1); },
         kWrongAnswer,
         "-E- @: error find Nbands in {root}/avhrr/kelvo_sensor_info.dat.\n"},
        {"sensor.bad-nbands",
         {{kAvhrrFile, "Nbands = 1\nLambda(1) = 412\nNbands = -2\n"}},
         [] {
             // The first count is valid, so the load does not fail; the later -2 replaces it and
             // leaves both counts at 0. This is the silent form of the code, beside the two in
             // which loading fails.
             return wrongIf(rdsensorinfo(3, 0, "Nbands", nullptr) == 0 &&
                            rdsensorinfo(3, 0, "NbandsIR", nullptr) == 0);
         },
         kWrongAnswer,
         ""},
        {"sensor.bad-nbands",
         {{kAvhrrFile, "Nbands = 100000000\n"}},
         [] { return wrongIf(rdsensorinfo(3, 0, "Nbands", nullptr) == -1); },
         kWrongAnswer,
         "-E- @: error allocating space for 100000000 bands in sensor info.\n"},
        {"sensor.bad-number",
         {{kAvhrrFile, "Nbands = 1\nLambda(1) = 1e39\n"}},
         [] {
             // 1e39 is beyond the largest float, about 3.4e38, so the wavelength becomes infinite.
             // The call then reports 0 bands, and the pointer still has to be filled in for the
             // second half of the test to look at it.
             float* fwave = nullptr;
             // The band reads as infinitely far, so it counts as infrared.
             return wrongIf(rdsensorinfo(3, 0, "fwave", &fwave) == 0 && std::isinf(fwave[0]));
         },
         kWrongAnswer,
         ""},
        {"sensor.long-line",
         {{kAvhrrFile, "Nbands = 2\nLambda(1) = 412\nLambda(2) = 443\n# " + std::string(77, '-') +
                           "Lambda(2) = 999\n"}},
         [] {
             int* iwave = nullptr;
             // "# " and 77 dashes make 79 characters, so the text behind them is read as a line of
             // its own and band 2 comes out at 999 in place of 443.
             return wrongIf(rdsensorinfo(3, 0, "iwave", &iwave) == 2 && iwave[1] == 999);
         },
         kWrongAnswer,
         ""},
        {"sensor.bad-number",
         {{kAvhrrFile, "Nbands = 1\nLambda(1) = 412,5\n"}},
         [] {
             float* fwave = nullptr;
             // The number stops at the comma, and 412 is exact as a float, so comparing with == is
             // sound here.
             return wrongIf(rdsensorinfo(3, 0, "fwave", &fwave) == 1 && fwave[0] == 412.0f);
         },
         kWrongAnswer,
         ""},
        {"sensor.bad-number",
         // A later count of 1.9 reads as 1.
         {{kAvhrrFile, "Nbands = 2\nLambda(1) = 412\nLambda(2) = 443\nNbands = 1.9\n"}},
         [] { return wrongIf(rdsensorinfo(3, 0, "Nbands", nullptr) == 1); },
         kWrongAnswer,
         ""},
        {"sensor.not-regular-file",
         {{"avhrr/kelvo_sensor_info.dat/x", "Nbands = 1\n"}},
         [] { return wrongIf(rdsensorinfo(3, 0, "Nbands", nullptr) == -1); },
         kWrongAnswer,
         ""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.code);
        TempDataRoot root;
        writeBase(root);
        // The part of the code before the dot, which tells which of the base files a case is
        // about.
        std::string family = std::string(c.code).substr(0, std::string(c.code).find('.'));
        if (c.files.empty())
            fs::remove(root.path() + "/" +
                       (family == "catalogue" ? kCatalogueFile
                        : family == "doi"     ? kDoiFile
                                              : kKeywordFile));
        // Sensor cases bring their own characteristics, and one of them needs a directory under
        // this very name, so the base file goes first.
        if (family == "sensor")
            fs::remove(root.path() + "/" + kAvhrrFile);
        for (const auto& [file, text] : c.files) {
            // A directory in the place of a base file.
            fs::path parent = fs::path(root.path() + "/" + file).parent_path();
            // A path such as common/doi.xml/x asks for a directory where the base file stands. The
            // file has to be removed before write can create the directory. For ordinary paths the
            // parent is a directory already and nothing happens.
            if (fs::is_regular_file(parent))
                fs::remove(parent);
            root.write(file, text);
        }
        std::vector<kesinfoFinding> errors;
        Seen seen = check(root.path());
        bool reported = false;
        for (const std::string& line : seen.lines)
            reported = reported || line.find(std::string(" error ") + c.code) != std::string::npos;
        EXPECT_TRUE(reported) << ::testing::PrintToString(seen.lines);
        root.activate();
        // The library is used in a child with this root active. Both caches are cleared there
        // first, because the child starts with whatever this process has loaded.
        ChildResult child = runInChild([&] {
            kesinfo::resetCatalogueState();
            kesinfo::resetSensorInfoState();
            int status = c.demo();
            std::fflush(stdout);
            // _exit leaves without running the exit handlers of the test program and does not
            // flush stdio, which is why the output is flushed just before. A library fault ends
            // the child earlier, with status 1.
            _exit(status);
        });
        EXPECT_EQ(child.status, c.status);
        EXPECT_EQ(normalised(child.out, root.path()), c.out);
    }
}

// ---- The name analysis against the lookup itself ---------------------------------

// Random catalogues whose entries share prefixes, suffixes and windows. The
// lookup decides which entry each candidate name finds; the check's claims
// must agree: a shadowed entry is never found, a fixed name that the check
// finds no conflict for is found by its name, and a band or int entry that is
// not shadowed is found by some name.
TEST(CheckNames, AgreeWithTheLookupOnRandomCatalogues) {
    // A fixed seed, and numbers taken by remainder and not through a standard distribution, whose
    // results may differ between libraries. A failing round can thus be repeated anywhere.
    std::mt19937 random(20261221);
    const char* const designators[] = {"none",    "band", "int",  "uv",
                                       "visible", "nir",  "swir", "emissive"};
    const int bandChoices[] = {350, 412, 443, 490, 670, 865, 1240, 2130, 3959, 11000};
    // Gives 0 to n - 1; n must be above zero. The slight bias of the remainder does not matter
    // here.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The sensor (SeaWiFS, id 0) and its bands, ascending.
        std::vector<int> bands;
        // Each choice is taken with a chance of one in three. The choices ascend, so the bands do
        // as well, and infrared ones come last as the characteristics require.
        for (int b : bandChoices)
            if (pick(3) == 0)
                bands.push_back(b);
        // A count of 0 would make the file fail to load, so at least one band is put in.
        if (bands.empty())
            bands.push_back(443);
        std::string sensor = "Nbands = " + std::to_string(bands.size()) + "\n";
        for (std::size_t i = 0; i < bands.size(); ++i)
            sensor += "Lambda(" + std::to_string(i + 1) + ") = " + std::to_string(bands[i]) + "\n";
        // Entries, one algorithm per line; cat_ix tells the lookup's answer.
        std::string xml = "<products>\n";
        int line = 2, entries = 0;
        std::vector<int> entryLine;
        std::vector<std::pair<int, int>> productLine; // line, first entry
        std::vector<std::vector<std::string>> candidates;
        struct Shape {
            std::string prefix, suffix, designator;
        };
        std::vector<Shape> shapes;
        int products = 1 + pick(4);
        for (int p = 0; p < products; ++p) {
            // Two names, one the beginning of the other, and suffixes that are empty or "_x" make
            // clashes frequent, which is what the test is after.
            std::string name = pick(2) ? "a" : "ab";
            std::string productDesignators;
            int count = pick(3);
            for (int d = 0; d < count; ++d)
                productDesignators +=
                    std::string("<paramDesignator>") + designators[pick(8)] + "</paramDesignator>";
            xml += "<product name=\"" + name + "\"><units>u</units><category>c</category>" +
                   productDesignators + "\n";
            // Remembers the line of the product together with the index of its first entry, so
            // that a finding on the product can later be spread over its entries.
            productLine.emplace_back(line++, entries);
            int algorithms = 1 + pick(3);
            for (int a = 0; a < algorithms; ++a) {
                std::string algorithmName = pick(2) ? "" : "x";
                std::string own;
                if (pick(2))
                    own = std::string("<paramDesignator>") + designators[pick(8)] +
                          "</paramDesignator>";
                // The entry's own index goes into cat_ix. Whatever record a lookup fills in then
                // tells which entry answered, even where names and texts are alike.
                xml += "  <algorithm name=\"" + algorithmName + "\">" + own + "<cat_ix>" +
                       std::to_string(entries) + "</cat_ix><description>d %d</description>" +
                       "</algorithm>\n";
                entryLine.push_back(line++);
                ++entries;
            }
            xml += "</product>\n";
            // Accounts for the line of the closing tag.
            ++line;
        }
        xml += "</products>\n";

        TempDataRoot root;
        writeBase(root);
        root.write(kCatalogueFile, xml);
        root.write(kSeaWiFSFile, sensor);
        Seen seen = check(root.path());
        std::set<int> shadowed, conflicting;
        for (std::size_t i = 0; i < seen.lines.size(); ++i) {
            const std::string& l = seen.lines[i];
            std::size_t colon = l.find(':');
            if (l.compare(0, colon, kCatalogueFile) != 0)
                continue;
            // stoi reads the digits up to the next colon, which gives the line of the finding.
            int at = std::stoi(l.substr(colon + 1));
            // When the line belongs to no algorithm the search ends at the end of the list and
            // gives the number of entries. That index matches no entry in the checks below, so it
            // does no harm in the sets.
            int entry = static_cast<int>(std::find(entryLine.begin(), entryLine.end(), at) -
                                         entryLine.begin());
            // A product whose every entry is lost is reported at its own line.
            auto product =
                std::find_if(productLine.begin(), productLine.end(),
                             [&](const std::pair<int, int>& p) { return p.first == at; });
            if (product != productLine.end()) {
                // The entries of a product run up to the first entry of the next one, or to the
                // end of all entries for the last product.
                int end = product + 1 == productLine.end() ? entries : (product + 1)->second;
                if (l.find("catalogue.duplicate-product") != std::string::npos ||
                    l.find("catalogue.exact-duplicate") != std::string::npos)
                    for (int i = product->second; i < end; ++i)
                        shadowed.insert(i);
            }
            if (l.find("catalogue.shadowed") != std::string::npos ||
                l.find("catalogue.exact-duplicate") != std::string::npos)
                shadowed.insert(entry);
            if (l.find("catalogue.name-conflict") != std::string::npos)
                conflicting.insert(entry);
        }

        // The lookup's answers, from a walk for the entries' headers.
        root.activate();
        kesinfo::resetCatalogueState();
        kesinfo::resetSensorInfoState();
        // A deque does not move its elements when one is added at the back, so records already
        // filled stay where they are.
        std::deque<Record> walked;
        {
            Record first;
            getFirstProductInfo(first.info);
            walked.emplace_back();
            // The walking record is overwritten at each step, so each entry gets a copy of its
            // own.
            copyProductInfo(walked.back().info, first.info);
            while (getNextProductInfo(first.info)) {
                walked.emplace_back();
                copyProductInfo(walked.back().info, first.info);
            }
        }
        // Indexes into walked, entryLine and cat_ix must all mean the same entry. A different
        // count would make every comparison below meaningless.
        ASSERT_EQ(static_cast<int>(walked.size()), entries);
        // Sensor 0 has this root's bands; sensor 1 (MOS) has no file, so no
        // wave entry answers any name for it.
        std::set<int> found;
        // For each of the two sensors, whether an entry was found under one of its own names. This
        // is stricter than having been found at all, since another entry's name may lead to it.
        std::vector<bool> ownName[2] = {std::vector<bool>(walked.size(), false),
                                        std::vector<bool>(walked.size(), false)};
        // Numbers to try besides the bands: -1, small ones, and the bounds of the spectral
        // windows, where an error by one in a window would show.
        const int values[] = {-1, 1, 7, 100, 400, 725, 1400, 3000, 15000};
        for (std::size_t e = 0; e < walked.size(); ++e) {
            const productInfo_str& entry = *walked[e].info;
            std::vector<std::string> names;
            if (std::string(entry.paramDesignator) == "none") {
                // An entry without a parameter has a single name, prefix and suffix joined. All
                // others get one name for each number tried, such as "a_" with 443 giving "a_443".
                names.push_back(std::string(entry.prefix) + entry.suffix);
            } else {
                for (int v : values)
                    names.push_back(entry.prefix + std::to_string(v) + entry.suffix);
                for (int v : bands)
                    names.push_back(entry.prefix + std::to_string(v) + entry.suffix);
            }
            for (int sensorId : {0, 1})
                for (const std::string& name : names) {
                    Record answer;
                    if (findProductInfo(name.c_str(), sensorId, answer.info)) {
                        // Kept for whichever entry answers, not just the one whose name was asked,
                        // because a shadowed entry must not turn up under any name.
                        found.insert(answer.info->cat_ix);
                        if (answer.info->cat_ix == static_cast<int>(e))
                            ownName[sensorId][e] = true;
                    }
                }
        }
        for (std::size_t e = 0; e < walked.size(); ++e) {
            SCOPED_TRACE(xml + "entry " + std::to_string(e));
            int entry = static_cast<int>(e);
            std::string designator = walked[e].info->paramDesignator;
            if (shadowed.count(entry) != 0) {
                // The strong half of the claim: an entry reported as lost is not the answer to any
                // name of any entry, for either sensor.
                EXPECT_EQ(found.count(entry), 0u) << "shadowed, yet found";
            } else if (designator == "none") {
                // With sensor 1 no wave entry can step in front, so a fixed name that is not
                // shadowed has to be found. For sensor 0 this holds only when the check reported
                // no conflict with a wave entry.
                EXPECT_TRUE(ownName[1][e]) << "not found by its own name without bands";
                if (conflicting.count(entry) == 0) {
                    EXPECT_TRUE(ownName[0][e]) << "not found by its own name";
                }
            } else if (designator == "band" || designator == "int") {
                // Band and int entries do not depend on the sensor's wavelengths, so one of the
                // numbers tried has to reach them with both sensors.
                EXPECT_TRUE(ownName[0][e] && ownName[1][e]) << "found by none of its names";
            } else {
                // For wave entries only the severity of the claim is tested here: a name conflict
                // is reported at the fixed name that loses, not at a wave entry.
                EXPECT_EQ(conflicting.count(entry), 0u);
            }
        }
        kesinfo::resetCatalogueState();
        kesinfo::resetSensorInfoState();
    }
}

// Random catalogues of fixed band names, band and int entries whose prefix
// takes some of them, and wave entries, over three sensors of random bands.
// The lookup itself, asked every band name of every sensor, is the
// reference: a wave entry that the check reports is found by none of them,
// and one that none finds, although some sensor has a band in its window, is
// reported unless only windows of its own prefix and suffix take its names
// (those are judged by the windows alone).
TEST(CheckNames, WaveEntriesReportedAsTheLookupReachesThem) {
    std::mt19937 random(20261223);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int bandChoices[] = {240, 380, 412, 443, 555, 670, 865, 1240};
    // Each is the beginning of some band name. "Rrs_4" takes 412 and 443 as numbers 12 and 43,
    // "Rrs_5" takes 555 as 55, and "Rr" takes none, since what follows it in "Rrs_412" is no
    // number.
    const char* const prefixes[] = {"Rrs_", "Rrs_4", "Rrs_44", "Rrs_5", "Rr"};
    // Rrs_1 at 240 nm in the ultraviolet takes Rrs_1240 for a sensor with that band.
    const char* const wavePrefixes[] = {"Rrs_", "Rrs_", "Rrs_1", "Rr"};
    // One or two of these are drawn for a wave entry, and two of them join into one window.
    const char* const windows[] = {"visible", "uv", "nir"};
    struct Sensor {
        const char* name;
        const char* file;
    };
    const Sensor sensors[] = {{"AVHRR", kAvhrrFile},
                              {"SeaWiFS", kSeaWiFSFile},
                              {"MODISA", "modis/aqua/kelvo_sensor_info.dat"}};
    // Count the wave entries of both outcomes over all rounds, for the check at the end that the
    // random catalogues were of any use.
    int reportedSeen = 0, reachedSeen = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDataRoot root;
        writeBase(root);
        std::vector<std::vector<int>> bands(3);
        for (std::size_t s = 0; s < 3; ++s) {
            // Each band is in with a chance of one half, drawn separately for every sensor, so
            // that an entry can be lost with one sensor and still be reached with another. A
            // sensor that draws none is asked no names.
            for (int b : bandChoices)
                if (pick(2) == 0)
                    bands[s].push_back(b);
            std::string text = "Nbands = " + std::to_string(bands[s].size()) + "\n";
            for (std::size_t i = 0; i < bands[s].size(); ++i)
                text +=
                    "Lambda(" + std::to_string(i + 1) + ") = " + std::to_string(bands[s][i]) + "\n";
            root.write(sensors[s].file, text);
        }
        // One product a line, its entry's index in cat_ix.
        std::string xml = "<products>\n";
        const int entries = 3 + pick(8);
        std::vector<bool> isWave(static_cast<std::size_t>(entries), false);
        for (int k = 0; k < entries; ++k) {
            std::string designator, prefix;
            // Half of the draws give a fixed band name, a quarter a band or int entry, and a
            // quarter a wave entry. Many fixed names are needed for all the names of a wave entry
            // to be taken.
            switch (pick(4)) {
            case 0:
            case 1:
                prefix = "Rrs_" + std::to_string(bandChoices[pick(8)]);
                break;
            case 2:
                designator = pick(2) ? "int" : "band";
                prefix = prefixes[pick(5)];
                break;
            default:
                designator = windows[pick(3)];
                if (pick(2))
                    designator +=
                        std::string("</paramDesignator><paramDesignator>") + windows[pick(3)];
                prefix = wavePrefixes[pick(4)];
                isWave[static_cast<std::size_t>(k)] = true;
            }
            // One line for each product, so entry k is on line k + 2. The algorithm has no name
            // attribute, hence no suffix, and the names are the prefix and the number alone.
            xml += "<product name=\"p" + std::to_string(k) +
                   "\"><units>u</units><category>c</category><algorithm>" +
                   (designator.empty() ? ""
                                       : "<paramDesignator>" + designator + "</paramDesignator>") +
                   "<prefix>" + prefix + "</prefix><cat_ix>" + std::to_string(k) +
                   "</cat_ix><description>d</description></algorithm></product>\n";
        }
        xml += "</products>\n";
        root.write(kCatalogueFile, xml);
        std::set<int> reported;
        Seen seen = check(root.path());
        for (const std::string& l : seen.lines)
            if (l.find("catalogue.shadowed") != std::string::npos ||
                l.find("catalogue.exact-duplicate") != std::string::npos) {
                std::size_t colon = l.find(':');
                reported.insert(std::stoi(l.substr(colon + 1)) - 2);
            }

        root.activate();
        kesinfo::resetCatalogueState();
        kesinfo::resetSensorInfoState();
        // Created at full size, so no record has to move while the walk fills them.
        std::vector<Record> walked(static_cast<std::size_t>(entries));
        getFirstProductInfo(walked[0].info);
        for (std::size_t k = 1; k < walked.size(); ++k) {
            // The step is taken on a copy of the entry before, which is what a walk with a single
            // record would hand over.
            copyProductInfo(walked[k].info, walked[k - 1].info);
            ASSERT_TRUE(getNextProductInfo(walked[k].info));
        }
        for (int k = 0; k < entries; ++k) {
            if (!isWave[static_cast<std::size_t>(k)])
                continue;
            SCOPED_TRACE(xml + "entry " + std::to_string(k));
            const productInfo_str& e = *walked[static_cast<std::size_t>(k)].info;
            bool named = false, found = false, onlyOwnWindows = true;
            for (std::size_t s = 0; s < 3; ++s)
                for (int w : bands[s]) {
                    // The window includes both ends. A band outside it gives a name that this
                    // entry does not answer, so it says nothing about whether the entry is
                    // reached.
                    if (w < e.paramWaveMin || w > e.paramWaveMax)
                        continue;
                    named = true;
                    const std::string name = e.prefix + std::to_string(w) + e.suffix;
                    Record answer;
                    // The entry itself answers this name if nothing earlier does, so finding
                    // nothing would be a fault of the lookup. The assertion also protects the
                    // index taken from cat_ix next.
                    ASSERT_TRUE(findProductInfo(name.c_str(), sensorName2SensorId(sensors[s].name),
                                                answer.info))
                        << name;
                    const productInfo_str& a =
                        *walked[static_cast<std::size_t>(answer.info->cat_ix)].info;
                    found = found || answer.info->cat_ix == k;
                    // Stays true while each answer came from a wave entry with the same prefix and
                    // suffix, the entry itself included. The check judges overlaps among those by
                    // their windows and not band by band.
                    onlyOwnWindows =
                        onlyOwnWindows && isWave[static_cast<std::size_t>(answer.info->cat_ix)] &&
                        std::string(a.prefix) == e.prefix && std::string(a.suffix) == e.suffix;
                }
            if (reported.count(k) != 0) {
                ++reportedSeen;
                // One direction of the comparison: a reported entry answers none of the band names
                // of any sensor of the root.
                EXPECT_FALSE(found) << "reported, yet found";
            } else if (named && !found) {
                // The other direction: an entry with bands in its window that never answers has to
                // be reported, except where only windows of its own prefix and suffix are in the
                // way.
                EXPECT_TRUE(onlyOwnWindows) << "found by no band name, yet not reported";
            } else if (found) {
                ++reachedSeen;
            }
        }
        kesinfo::resetCatalogueState();
        kesinfo::resetSensorInfoState();
    }
    // The catalogues must give both outcomes often.
    EXPECT_GT(reportedSeen, 20);
    EXPECT_GT(reachedSeen, 20);
}

// ---- Many faults at once -------------------------------------------------------

TEST(CheckRoot, ManyFaultsInEveryFileEachAtItsLine) {
    // The base root is not written, so all findings come from the four files below. The test shows
    // that a fault in one file, or in one product, does not keep the check from going on to the
    // next.
    TempDataRoot root;
    // Product a has an algorithm but lacks units, category and description, so it gives three
    // errors. Product c has no algorithm and is reported for that alone, not for its units as
    // well.
    root.write(kCatalogueFile, "<products>\n"
                               "  <product name=\"a\">\n"
                               "    <algorithm/>\n"
                               "  </product>\n"
                               "  <product name=\"b\"><units>u</units><category>c</category>\n"
                               "    <paramDesignator>UV</paramDesignator>\n"
                               "    <algorithm><description>d</description></algorithm>\n"
                               "  </product>\n"
                               "  <product name=\"c\"/>\n"
                               "</products>\n");
    root.write(kDoiFile, "<EID name=\"p\">\n"
                         "  <platform name=\"aqua\"/>\n"
                         "  <platform name=\"T\"><sensor name=\"S\"><level name=\"L\">\n"
                         "    <alias/>\n"
                         "  </level></sensor></platform>\n"
                         "</EID>\n");
    root.write(kKeywordFile, "<GCMDKeywords>\n"
                             "  <suite name=\"A\"><keyword>x</keyword></suite>\n"
                             "  <suite name=\"A\"><keyword>y</keyword></suite>\n"
                             "  <suite/>\n"
                             "</GCMDKeywords>\n");
    // The comment of 2 + 77 characters ends exactly at column 79, so "Lambda(2) = 9" is read as a
    // line of its own. F0(3) lies beyond the two bands and names no wavelength either.
    root.write(kSeaWiFSFile, "Nbands = 2\n"
                             "Lambda(1) = 4l2\n"
                             "# " +
                                 std::string(77, '-') + "Lambda(2) = 9\n" + "F0(3) = 1\n");
    int errors = 0;
    Seen seen = check(root.path(), &errors);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{
                              "common/GCMDKeywords.xml:3:10 error keywords.duplicate-name",
                              "common/GCMDKeywords.xml:4:3 error keywords.missing-name",
                              "common/GCMDKeywords.xml:4:3 warning keywords.no-keywords",
                              "common/doi.xml:2:13 error doi.lower-case-name",
                              "common/doi.xml:4:5 error doi.empty-alias",
                              "common/product.xml:1:1 warning catalogue.no-default-chlorophyll",
                              "common/product.xml:2:3 error catalogue.missing-units",
                              "common/product.xml:2:3 error catalogue.missing-category",
                              "common/product.xml:3:5 error catalogue.missing-description",
                              "common/product.xml:6:5 error catalogue.illegal-designator",
                              "common/product.xml:9:3 error catalogue.no-algorithm",
                              "seawifs/kelvo_sensor_info.dat:2:1 error sensor.bad-number",
                              "seawifs/kelvo_sensor_info.dat:3:80 error sensor.long-line",
                              "seawifs/kelvo_sensor_info.dat:4:1 warning sensor.no-such-band",
                          }));
    // Two errors in the keywords, two in the DOI table, five in the catalogue and two in the
    // characteristics. The three warnings do not count.
    EXPECT_EQ(errors, 11);
}

// ---- Answers that differ from the file ----------------------------------------

// Each case is a file whose lookups answer otherwise than it says, without a
// fault: an error each; and the exact duplicate that changes nothing, a
// warning.
TEST(CheckAnswers, EveryWrongAnswerIsAnErrorAtItsLine) {
    // A comment or processing instruction splits a text into two nodes, and only the first is
    // read: "S3A<!-- x -->_OL" answers as "S3A". The finding points at the place of the cut. The
    // characteristics text is built with an explicit length because it holds a NUL byte, at which
    // a plain C string would end; that byte follows the 11 characters of "F0(1) = 1.5", hence
    // column 12.
    runCases({
        {"a comment inside a DOI's text",
         kDoiFile,
         "<EID name=\"10.1000\">\n"
         "  <platform name=\"AQUA\"><sensor name=\"MODIS\"><level name=\"L2\">\n"
         "    <alias>S3A<!-- x -->_OL</alias>\n"
         "    <suite name=\"OC\"><version name=\"1\"/></suite>\n"
         "  </level></sensor></platform>\n"
         "</EID>\n",
         {"3:25 error doi.cut-text"}},
        {"a processing instruction inside a catalogue text",
         kCatalogueFile,
         "<products>\n"
         "  <product name=\"chl\">\n"
         "    <units>mg<?pi?> m^-3</units>\n"
         "    <category>Ocean Biology</category>\n"
         "    <algorithm name=\"oc2\"><description>OC2</description></algorithm>\n"
         "  </product>\n"
         "</products>\n",
         {"3:20 error catalogue.cut-text"}},
        {"a duplicated attribute",
         kKeywordFile,
         "<GCMDKeywords>\n  <suite name=\"A\" name=\"B\"><keyword>x</keyword></suite>\n"
         "</GCMDKeywords>\n",
         {"2:3 error keywords.duplicate-attribute"}},
        {"an empty DOI name",
         kDoiFile,
         "<EID name=\"10.1000\">\n  <platform name=\"\"/>\n</EID>\n",
         {"2:13 error doi.empty-name"}},
        {"a product without name, and one whose name is misspelt",
         kCatalogueFile,
         "<products>\n"
         "  <product Name=\"chl\">\n"
         "    <units>mg m^-3</units><category>Ocean Biology</category>\n"
         "    <algorithm name=\"oc2\"><description>OC2</description></algorithm>\n"
         "  </product>\n"
         "</products>\n",
         {"2:3 error catalogue.missing-name"}},
        {"a reversed range",
         kCatalogueFile,
         "<products>\n"
         "  <product name=\"chl\">\n"
         "    <units>mg m^-3</units><category>Ocean Biology</category>\n"
         "    <algorithm name=\"oc2\"><description>OC2</description></algorithm>\n"
         "    <range min=\"499\" max=\"400\"/>\n"
         "  </product>\n"
         "</products>\n",
         {"5:5 error catalogue.reversed-range"}},
        {"catalogue numbers beyond a double",
         kCatalogueFile,
         "<products>\n"
         "  <product name=\"chl\">\n"
         "    <units>mg m^-3</units><category>Ocean Biology</category>\n"
         "    <algorithm name=\"oc2\"><description>OC2</description>\n"
         "      <fillValue>1e400</fillValue></algorithm>\n"
         "    <range min=\"400\" max=\"500\"><validMin>1e-400</validMin></range>\n"
         "  </product>\n"
         "</products>\n",
         {"5:7 error catalogue.bad-number", "6:32 error catalogue.bad-number"}},
        {"characteristics that overflow, a NUL byte, and a line without \"=\"",
         kAvhrrFile,
         std::string("Nbands = 2\nLambda(1) = 412\nLambda(2) = 1e999\n"
                     "F0(1) = 1.5\0 # x\nF0(2) 3\n",
                     69),
         {"3:1 error sensor.bad-number", "4:12 error sensor.nul-byte",
          "5:1 error sensor.no-equals"}},
        {"an exact duplicate sibling changes no answer",
         kKeywordFile,
         "<GCMDKeywords>\n"
         "  <suite name=\"A\"><keyword>x</keyword></suite>\n"
         "  <suite name=\"A\"><keyword>x</keyword></suite>\n"
         "</GCMDKeywords>\n",
         {"3:10 warning keywords.exact-duplicate"}},
    });
}

TEST(CheckAnswers, ABandWithoutLambdaAfterTheInfraredOnesCountsAsInfrared) {
    TempDataRoot root;
    writeBase(root);
    // Three bands are announced and two described. The third keeps the wavelength 0, but it comes
    // after 3700 nm, and the bands behind the first infrared one count as infrared whatever they
    // hold. The message names both the value read and the way it is counted.
    root.write(kAvhrrFile, "Nbands = 3\nLambda(1) = 412\nLambda(2) = 3700\n");
    EXPECT_EQ(check(root.path()).messages,
              std::vector<std::string>{"band 3 has no Lambda line; the wavelength reads as 0 "
                                       "and counts as infrared, after band 2"});
}

TEST(CheckAnswers, LinksToNothingAndRootsTooLong) {
    TempDataRoot root;
    writeBase(root);
    // The link needs its directory to exist; the target it names does not, which is the point.
    fs::create_directories(root.path() + "/seawifs");
    ASSERT_EQ(symlink("nowhere", (root.path() + "/" + kSeaWiFSFile).c_str()), 0);
    std::vector<std::string> lines = check(root.path()).lines;
    // Searched for and not compared as a whole list, so the test does not depend on what else the
    // check says about this root.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string(kSeaWiFSFile) + ":0:0 error sensor.dangling-link"),
              lines.end());

    // A root just short enough, and one character more.
    std::string deep = root.path();
    // Lengthens the path by short components until it is within 40 characters of 1004, the most
    // that leaves room for the 19 of "/common/product.xml" in 1023.
    while (deep.size() + 40 < 1023 - std::strlen("/common/product.xml"))
        deep += "/d";
    // Padded to 1023 characters in total, so that nothing fits behind it. The padding goes onto
    // the last component, which stays far below the usual limit of 255 for a single name, so the
    // directory can be created.
    std::string tooLong = deep + std::string(1023 - deep.size(), 'x');
    fs::create_directories(tooLong);
    lines = check(tooLong).lines;
    ASSERT_FALSE(lines.empty());
    // The finding concerns the root and no file in it, so the file is empty and the line begins
    // with the colon.
    EXPECT_EQ(lines[0], ":0:0 error root.too-long");
}

} // namespace

namespace {

// A characteristics file of random lines: keys the loader reads and others,
// values, blanks, NUL bytes and lines far longer than the loader's pieces,
// long enough to span several of the check's read blocks.
std::string randomCharacteristics(std::mt19937& random) {
    // "Lamda" is among the keys so that the suggestions for misspelt keys are exercised too.
    const char* const keys[] = {"Lambda", "F0", "Tau_r", "k_oz", "aw", "BandName", "FWHM", "Lamda"};
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Between 8 and 47 bands, while the lines below use numbers from 0 to 59. Some therefore fall
    // beyond the count and give findings of their own.
    std::string text = "Nbands = " + std::to_string(8 + pick(40)) + "\n";
    while (text.size() < 200000) {
        switch (pick(6)) {
        case 0: // a long line, cut into the loader's pieces
            // 70 to 469 characters and the ending, so that most of these lines take several pieces
            // and the ending lands anywhere within one.
            text += std::string(static_cast<std::size_t>(70 + pick(400)), 'x') + " = 1";
            break;
        case 1: // a NUL byte in a line
            text += "aw(1) = 0.1";
            // Added as a single character, because a string literal with a NUL inside would be
            // appended only up to it.
            text += '\0';
            text += "tail";
            break;
        case 2:
            // Up to 89 blanks in front push the key across the end of the first piece in some
            // lines, where the split falls in the middle of a key or a number.
            text += std::string(static_cast<std::size_t>(pick(90)), ' ') + "Lambda(" +
                    std::to_string(1 + pick(50)) + ") = " + std::to_string(400 + pick(500)) + "." +
                    std::to_string(pick(10));
            break;
        default:
            text += std::string(keys[pick(8)]) + "(" + std::to_string(pick(60)) + ")" +
                    (pick(8) == 0 ? " " : " = ") + std::to_string(pick(1000)) + "e-3";
        }
        // About one line in forty runs into the next, which gives lines that hold two keys.
        text += pick(40) == 0 ? "" : "\n";
    }
    return text;
}

} // namespace

// The check reads a characteristics file a block at a time: wherever the
// reads end (one byte, a piece and a bit, the usual block), its findings are
// the same.
TEST(CheckStream, FindingsDoNotDependOnWhereTheReadsEnd) {
    // Splitting the file at other places must not matter, so a finding may depend only on the
    // bytes of the file. Reads end inside keys, numbers and lines and beside NUL bytes, and any
    // state lost between two reads would show as a difference.
    std::mt19937 random(20261221);
    for (int round = 0; round < 6; ++round) {
        TempDataRoot root;
        root.write("modis/aqua/kelvo_sensor_info.dat", randomCharacteristics(random));
        // 0 selects the usual block size; the findings made with it are the reference for this
        // round.
        kesinfo::setCharacteristicsReadSize(0);
        Seen whole = check(root.path());
        // Two empty lists would be equal as well, so the reference has to contain something.
        ASSERT_FALSE(whole.lines.empty());
        // One and two bytes put a boundary everywhere, 79 and 81 lie around the length of the
        // loader's pieces and drift against the lines, and 4093 gives large reads that do not fall
        // on a power of two.
        for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{79}, std::size_t{81},
                                 std::size_t{4093}}) {
            kesinfo::setCharacteristicsReadSize(size);
            Seen pieces = check(root.path());
            EXPECT_EQ(pieces.lines, whole.lines) << "round " << round << ", reads of " << size;
            // The messages quote columns, keys and values, so they would reveal a wrongly joined
            // line even where place and code happen to agree.
            EXPECT_EQ(pieces.messages, whole.messages)
                << "round " << round << ", reads of " << size;
        }
        // The setting is global to the library. Without this the next round, or a later test,
        // would keep the last small size.
        kesinfo::setCharacteristicsReadSize(0);
    }
}
