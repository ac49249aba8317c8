// The boundary and the two fault modes: what each entry point returns and
// keeps when it meets a fault in return mode, the state that a fault leaves
// behind, kesinfoReload, and the boundary's own bookkeeping (catching, the
// per-thread depth, the kept message).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "boundary.h"
#include "catalogue_fixtures.h"
#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"
#include "test_support.h"

namespace {

// Checks what kesinfo's entry points do when a call fails: in return mode they give a no-answer
// value and keep the message, in exit mode the message is printed and a fault ends the process,
// except in the characteristics query. Tests on ReturnMode and AfterFault run in the test process
// and reset the library around each test; the tables of cases run in child processes, so hooks,
// gates and loaded data do not reach the next case. The next call from outside clears the kept
// message and its kind, so they must be read before any further library call.
constexpr int kModisAqua = 7;
constexpr int kAvhrr = 3; // a sensor without a default chlorophyll product
// With neither this file nor the one directly in modis/ present, the failure names the one in
// modis/. That is why some expected messages below hold the shorter path.
const char* const kModisAquaFile = "modis/aqua/kelvo_sensor_info.dat";
const char* const kDoiFile = "common/doi.xml";
const char* const kKeywordsFile = "common/GCMDKeywords.xml";

// The message with each source location ("<path>.cpp", then " Line <n>" or
// " line <n>" when present) replaced by "@" and the data root by "{root}".
std::string normalised(const std::string& message, const std::string& root) {
    std::string text = message;
    for (std::size_t cpp = 0; (cpp = text.find(".cpp", cpp)) != std::string::npos;) {
        // The path starts after the nearest space, "=" or line feed before ".cpp", or at the start
        // of the text when there is none.
        std::size_t begin = text.find_last_of(" =\n", cpp);
        begin = begin == std::string::npos ? 0 : begin + 1;
        std::size_t end = cpp + 4;
        // `end` is at most the length of the text, where compare sees an empty piece and simply
        // finds no match, so a message that ends in ".cpp" needs no check of its own.
        if (text.compare(end, 6, " Line ") == 0 || text.compare(end, 6, " line ") == 0) {
            end += 6;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
        }
        text.replace(begin, end - begin, "@");
        // The replacement has changed the length of the text, so the search goes on just behind
        // the "@" and not at the old offset, which could skip a location that follows closely.
        cpp = begin + 1;
    }
    // The check for an empty root is needed because an empty string is found at any position: the
    // loop would insert "{root}" without end. The position need not move on after a replacement,
    // since a data root's path does not occur inside "{root}".
    for (std::size_t at = 0; !root.empty() && (at = text.find(root, at)) != std::string::npos;)
        text.replace(at, root.size(), "{root}");
    return text;
}

// Reading the kept message does not clear it, so a test may ask repeatedly. No message becomes
// "(none)", which keeps a null pointer out of the string comparisons.
std::string lastFault(const std::string& root) {
    const char* kept = kesinfoLastFault();
    return kept != nullptr ? normalised(kept, root) : "(none)";
}

// Makes a null answer comparable as text, so that one table can hold the results of calls
// returning numbers and calls returning strings.
std::string text(const char* value) {
    return value != nullptr ? value : "null";
}

// Two bands, at 443 and 555 nm. The file counts them from 1, while the array that the query hands
// out starts at 0, so Lambda(1) is read back as element 0.
const std::string modisaBands = "Nbands = 2\nLambda(1) = 443.0\nLambda(2) = 555.0\n";

std::string catalogueOf(const std::string& products) {
    return "<products>" + products + "</products>";
}

// Builds a product with the units that the walk insists on; tests of a missing element write their
// XML by hand. A named algorithm is joined to the product, so "chl" with "oc3" is looked up as
// chl_oc3, while an empty algorithm name leaves the product's name alone. `extra` goes in front of
// the algorithm.
std::string entry(const std::string& product, const std::string& algorithm,
                  const std::string& description, const std::string& extra = "") {
    return "<product name=\"" + product + "\"><units>u</units><category>c</category>" + extra +
           "<algorithm name=\"" + algorithm + "\"><description>" + description +
           "</description></algorithm></product>";
}

// Holds one product with a fixed name, chl_oc3, and one that takes a wavelength. A lookup such as
// abc_443 needs the sensor's bands to decide on the second, which is how the cases below bring a
// characteristics failure into a lookup.
const std::string goodCatalogue =
    entry("chl", "oc3", "OC3") +
    entry("abc", "", "Rrs %d", "<paramDesignator>visible</paramDesignator>");

// ---- The boundary itself ---------------------------------------------------

class ReturnMode : public ::testing::Test {
  protected:
    // Forgets the catalogue and sensor that earlier tests loaded, so that the test meets its own
    // files, and remembers the old mode for TearDown.
    void SetUp() override {
        kesinfoReload();
        previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    }
    // Runs even when the body stopped at a failed ASSERT, so a gate that refuses all memory or a
    // changed mode does not leak into later tests. The kept fault is cleared last, after the other
    // calls.
    void TearDown() override {
        kesinfoSetFaultMode(previous);
        kesinfoReload();
        kesinfo::setAllocationGate(nullptr);
        kesinfoClearFault();
    }
    int previous = KESINFO_FAULT_EXIT;
};

// A null message marks a body that does not fail; its own value, 5, must then come back in place
// of the no-answer value.
struct CaughtCase {
    const char* what;
    std::function<int()> body;
    const char* message;
};

// The no-answer value is -3, which none of the bodies returns, so it can only come from the
// boundary. A fault's trailing line feed is dropped from the kept message, and a message without
// one is kept unchanged. The last row follows five failures and expects no message, so it also
// shows that entering the boundary clears the old one.
TEST_F(ReturnMode, TheBoundaryCatchesEverythingAndReturnsTheNoAnswerValue) {
    const CaughtCase cases[] = {
        {"fault", []() -> int { kesinfo::fault("-E- broken %d\n", 7); }, "-E- broken 7"},
        {"fault without line feed", []() -> int { kesinfo::fault("no line feed"); },
         "no line feed"},
        {"bad_alloc", []() -> int { throw std::bad_alloc(); }, "-E- out of memory"},
        {"std::exception", []() -> int { throw std::runtime_error("odd"); },
         "-E- internal error: odd"},
        {"anything else", []() -> int { throw 42; }, "-E- internal error: unknown exception"},
        {"no fault", [] { return 5; }, nullptr},
    };
    for (const CaughtCase& c : cases) {
        SCOPED_TRACE(c.what);
        int result = kesinfo::atBoundary(-3, c.body);
        EXPECT_EQ(result, c.message != nullptr ? -3 : 5);
        expectText(kesinfoLastFault(), c.message);
    }
}

// The message is far longer than a fixed formatting buffer would usually be. What is kept is "-E-
// " and all 5000 letters, without the line feed.
TEST_F(ReturnMode, ALongMessageIsKeptWhole) {
    std::string name(5000, 'n');
    kesinfo::atBoundary([&] { kesinfo::fault("-E- %s\n", name.c_str()); });
    EXPECT_EQ(std::string(kesinfoLastFault()), "-E- " + name);
}

// A call the library makes to an entry point (allocateMemory) is inside the
// outer call: it neither catches nor clears, and the fault reaches the outer
// boundary.
TEST_F(ReturnMode, CallsFromInsideHandTheirFaultToTheOutermostBoundary) {
    // The gate refuses requests of any size and stays set until TearDown, so it also serves the
    // call from outside at the end of the test.
    kesinfo::setAllocationGate([](std::size_t) { return false; });
    bool reachedAfter = false;
    int result = kesinfo::atBoundary(-1, [&] {
        // The report is kept first and then replaced by the fault of the inner call: the message
        // checked below is the refusal, not "-E- first".
        kesinfo::report(kesinfo::Stream::out, "-E- first\n");
        void* block = allocateMemory(8, "inner");
        // Must stay false. The fault leaves allocateMemory by unwinding through this body, so
        // neither this line nor the return of 1 is reached; a null return to the body would have
        // set it.
        reachedAfter = true;
        std::free(block);
        return 1;
    });
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(reachedAfter);
    expectText(kesinfoLastFault(), "-E- could not allocate 8 bytes for inner");
    // From outside, the same refusal is the call's own: null, and kept.
    EXPECT_EQ(allocateMemory(8, "outer"), nullptr);
    expectText(kesinfoLastFault(), "-E- could not allocate 8 bytes for outer");
}

// Shows both ways to lose a kept fault: a later call that succeeds, here isValidInt, and
// kesinfoClearFault. The failing query is repeated in between so that the second has something to
// clear.
TEST_F(ReturnMode, EachCallFromOutsideClearsTheKeptFault) {
    EXPECT_EQ(rdsensorinfo(99, 0, "Nbands", nullptr), -1);
    EXPECT_NE(kesinfoLastFault(), nullptr);
    EXPECT_EQ(isValidInt("12"), 1);
    EXPECT_EQ(kesinfoLastFault(), nullptr);
    EXPECT_EQ(rdsensorinfo(99, 0, "Nbands", nullptr), -1);
    kesinfoClearFault();
    EXPECT_EQ(kesinfoLastFault(), nullptr);
}

// The program's own code run from inside a call (its allocateMemory) may call
// the library: those calls are from outside, keep their own faults, and leave
// none behind for the enclosing call.
TEST_F(ReturnMode, TheProgramsCallsFromInsideACallKeepNoFaultForIt) {
    std::string nested;
    int result = kesinfo::atBoundary(0, [&] {
        {
            // While this object lives, library calls count as coming from outside although a
            // boundary is open around them. The nested fault has to be read before the scope
            // closes; afterwards the enclosing call returns its 1 with no message kept.
            kesinfo::CallerCode program;
            EXPECT_EQ(rdsensorinfo(99, 0, "Nbands", nullptr), -1);
            nested = normalised(text(kesinfoLastFault()), "");
        }
        return 1;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(nested, "-E- @: 99 is not a valid sensor id.");
    EXPECT_EQ(kesinfoLastFault(), nullptr);
}

// The new thread starts with no message although this one holds a fault. Its own failure, for id
// 98, then leaves the message about 99 here untouched. The join ends the thread before `other` is
// read.
TEST_F(ReturnMode, TheKeptFaultBelongsToTheThread) {
    EXPECT_EQ(rdsensorinfo(99, 0, "Nbands", nullptr), -1);
    std::string other = "unset";
    std::thread([&] {
        other = kesinfoLastFault() == nullptr ? "none" : kesinfoLastFault();
        rdsensorinfo(98, 0, "Nbands", nullptr);
    }).join();
    EXPECT_EQ(other, "none");
    EXPECT_EQ(normalised(kesinfoLastFault(), ""), "-E- @: 99 is not a valid sensor id.");
}

// Runs without the fixture because it expects the exit mode as its starting point. A refused value
// gives -1 and changes nothing: after the attempt with 7, the next call still reports return mode
// as the previous one. The last call leaves exit mode set for the tests that follow.
TEST(FaultMode, SetReturnsThePreviousModeAndRefusesOtherValues) {
    EXPECT_EQ(kesinfoSetFaultMode(KESINFO_FAULT_RETURN), KESINFO_FAULT_EXIT);
    EXPECT_EQ(kesinfoSetFaultMode(7), -1);
    EXPECT_EQ(kesinfoSetFaultMode(KESINFO_FAULT_EXIT), KESINFO_FAULT_RETURN);
    EXPECT_EQ(kesinfoSetFaultMode(-1), -1);
    EXPECT_EQ(kesinfoSetFaultMode(KESINFO_FAULT_EXIT), KESINFO_FAULT_EXIT);
}

// ---- Entry point x fault ---------------------------------------------------

// One fault met by one entry point in return mode: the files of the root, what
// the call returns and the message kept, "@" for the source location and
// "{root}" for the data root. Nothing else may be printed. A call that goes on
// to other library calls (which clear the kept fault) notes the fault first.
struct EntryFault {
    const char* what;
    // Runs in the test process before the child is started, and only writes files.
    std::function<void(const TempDataRoot&)> install;
    // Runs in the child, after the library's state has been reset. It returns the outcome as text,
    // so that a count, a string or a changed record can be compared in the same way.
    std::function<std::string()> call;
    std::string result;
    std::string message;
};

// Set only in the child processes. The test process leaves both alone, so each child starts with
// nothing noted.
std::string noted;
bool hasNoted = false;

// Has to follow the call under test directly. Releasing a Record or asking for a product's name is
// a library call too and would clear the message.
void noteFault() {
    const char* kept = kesinfoLastFault();
    noted = kept != nullptr ? kept : "(none)";
    hasNoted = true;
}

void noFiles(const TempDataRoot&) {}

// The list is captured by value, because the returned function is stored in a case and called long
// after the argument is gone.
std::function<void(const TempDataRoot&)> files(std::vector<std::pair<std::string, std::string>> f) {
    return [f](const TempDataRoot& root) {
        for (const auto& [path, content] : f)
            root.write(path, content);
    };
}

// getFirstProductInfo returns nothing, so the product's name shows the outcome: empty after a
// fault, hence the expected "returned " with nothing behind it. The fault is noted before
// getProductNameFull is called.
std::string firstEntry() {
    Record record;
    getFirstProductInfo(record.info);
    noteFault();
    return "returned " + std::string(getProductNameFull(record.info));
}

// Joins the count and the description, as in "1 band 443". When nothing is found, the record keeps
// the text it was created with, so a failure reads "0 no description". The note is taken before
// `record` goes out of scope.
std::string lookUp(const char* name, int sensorId) {
    Record record;
    int found = findProductInfo(name, sensorId, record.info);
    noteFault();
    return std::to_string(found) + " " + record.info->description;
}

bool refuseAll(std::size_t) {
    return false;
}

// pugixml's allocations, refused while `refusePugixml` is set.
bool refusePugixml = false;
// pugixml takes a null from its allocation function as out of memory and reports it in the load
// result. Blocks come from malloc otherwise, which fits the std::free installed beside it.
void* pugixmlAllocate(std::size_t size) {
    return refusePugixml ? nullptr : std::malloc(size);
}

const std::string notFound = "File was not found";
const std::string mismatch = "Start-end tags mismatch";
// Unlike the other load messages, the catalogue's has no "-E-" in front, and it puts the parser's
// reason on an indented second line.
const std::string catalogueOpen =
    "@: could not open product XML file = {root}/common/product.xml\n    ";

TEST(EntryFaults, EachEntryPointReturnsItsNoAnswerValueWithTheMessage) {
    // The size of the record depends on the platform's pointer and padding sizes, so the expected
    // text is computed and not written out.
    const std::string recordSize = std::to_string(sizeof(productInfo_str));
    const EntryFault cases[] = {
        // Missing file.
        {"walk, missing catalogue", noFiles, firstEntry, "returned ", catalogueOpen + notFound},
        {"lookup, missing catalogue", noFiles, [] { return lookUp("chl_oc3", kModisAqua); },
         "0 no description", catalogueOpen + notFound},
        {"initXmlFile, missing catalogue", noFiles,
         [] {
             initXmlFile();
             return std::string("returned");
         },
         "returned", catalogueOpen + notFound},
        {"DOI, missing table", noFiles, [] { return text(getDOI("A", "B", "C", "D", "1")); },
         "null", "-E- @: Can not load {root}/common/doi.xml.  " + notFound},
        {"keywords, missing table", noFiles, [] { return text(getGCMDKeywords("OC")); }, "null",
         "-E- @: Can not load {root}/common/GCMDKeywords.xml.  " + notFound},
        {"characteristics, missing file", noFiles,
         [] { return std::to_string(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr)); }, "-1",
         "-E- @: unable to open {root}/modis/kelvo_sensor_info.dat for reading"},
        // Malformed XML.
        {"walk, malformed catalogue", files({{"common/product.xml", "<products><product>"}}),
         firstEntry, "returned ", catalogueOpen + mismatch},
        {"lookup, malformed catalogue", files({{"common/product.xml", "<products><product>"}}),
         [] { return lookUp("chl_oc3", kModisAqua); }, "0 no description",
         catalogueOpen + mismatch},
        {"DOI, malformed table", files({{kDoiFile, "<EID><platform>"}}),
         [] { return text(getDOI("A", "B", "C", "D", "1")); }, "null",
         "-E- @: Can not load {root}/common/doi.xml.  " + mismatch},
        {"keywords, malformed table", files({{kKeywordsFile, "<GCMDKeywords><suite>"}}),
         [] { return text(getGCMDKeywords("OC")); }, "null",
         "-E- @: Can not load {root}/common/GCMDKeywords.xml.  " + mismatch},
        // Missing element.
        {"walk, no products tag", files({{"common/product.xml", "<catalogue/>"}}), firstEntry,
         "returned ", "@: could not find products tag in XML file = {root}/common/product.xml"},
        {"walk, no product", files({{"common/product.xml", "<products/>"}}), firstEntry,
         "returned ",
         "@: could not find first product tag in XML file = {root}/common/product.xml"},
        {"walk, product without units",
         files({{"common/product.xml",
                 "<products><product name=\"p\"><category>c</category><algorithm>"
                 "<description>d</description></algorithm></product></products>"}}),
         firstEntry, "returned ", "-E- Need to define \"units\" in product \"p\" in product.xml"},
        {"next, product without algorithm",
         files({{"common/product.xml",
                 catalogueOf(entry("chl", "oc3", "OC3") + "<product name=\"q\"/>")}}),
         [] {
             // The first step succeeds and the second meets the product without an algorithm. It
             // returns 0 and leaves the record as it was, so the name is still chl_oc3.
             Record record;
             getFirstProductInfo(record.info);
             int next = getNextProductInfo(record.info);
             noteFault();
             return std::to_string(next) + " " + getProductNameFull(record.info);
         },
         "0 chl_oc3",
         "@: could not find first algorithm tag for product=q in XML file = "
         "{root}/common/product.xml"},
        {"DOI, no EID tag", files({{kDoiFile, "<DOI/>"}}),
         [] { return text(getDOI("A", "B", "C", "D", "1")); }, "null",
         "-E- @: could not find EID tag in XML file = {root}/common/doi.xml"},
        {"keywords, no GCMDKeywords tag", files({{kKeywordsFile, "<Keywords/>"}}),
         [] { return text(getGCMDKeywords("OC")); }, "null",
         "-E- @: could not find GCMDKeywords tag in XML file = {root}/common/GCMDKeywords.xml"},
        // No default chlorophyll product.
        {"lookup chl_ocx for AVHRR", files({{"common/product.xml", catalogueOf(goodCatalogue)}}),
         [] { return lookUp("chl_ocx", kAvhrr); }, "0 no description",
         "@: need a default chlorophyll algorithm for this sensor"},
        // Characteristics without Nbands: the query fails, and a lookup that
        // needs the wavelengths goes on without them, keeping the message.
        {"characteristics without Nbands", files({{kModisAquaFile, "Lambda(1) = 443\n"}}),
         [] { return std::to_string(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr)); }, "-1",
         "-E- @: error find Nbands in {root}/modis/aqua/kelvo_sensor_info.dat."},
        {"lookup over characteristics without Nbands",
         files({{"common/product.xml", catalogueOf(goodCatalogue)},
                {kModisAquaFile, "Lambda(1) = 443\n"}}),
         [] { return lookUp("abc_443", kModisAqua); }, "0 no description",
         "-E- @: error find Nbands in {root}/modis/aqua/kelvo_sensor_info.dat."},
        {"lookup over characteristics without Nbands, found elsewhere",
         files({{"common/product.xml",
                 catalogueOf(goodCatalogue + entry("abc", "", "band %d",
                                                   "<paramDesignator>band</paramDesignator>"))},
                {kModisAquaFile, "Lambda(1) = 443\n"}}),
         [] { return lookUp("abc_443", kModisAqua); }, "1 band 443",
         "-E- @: error find Nbands in {root}/modis/aqua/kelvo_sensor_info.dat."},
        // Allocation refused.
        {"allocateProductInfo, refused", noFiles,
         [] {
             kesinfo::setAllocationGate(refuseAll);
             return allocateProductInfo() == nullptr ? std::string("null") : "record";
         },
         "null", "-E- could not allocate " + recordSize + " bytes for productInfo"},
        {"allocateMemory, refused", noFiles,
         [] {
             kesinfo::setAllocationGate(refuseAll);
             return text(static_cast<const char*>(allocateMemory(4, "four")));
         },
         "null", "-E- could not allocate 4 bytes for four"},
        {"trimBlanksDup, refused", noFiles,
         [] {
             // The two blanks are trimmed before memory is asked for, so the message speaks of the
             // 2 bytes of "ab".
             kesinfo::setAllocationGate(refuseAll);
             return text(trimBlanksDup(" ab "));
         },
         "null", "-E- out of memory trimming a string of 2 bytes"},
        {"copyProductInfo, refused", noFiles,
         [] {
             // Both records are made before the gate is set, since their own allocation would be
             // refused as well.
             Record a, b;
             // Longer than the block it replaces, so that the copy must allocate.
             std::free(a.info->description);
             // strdup allocates with malloc, as the field that was just freed requires. The text
             // has 20 characters and its terminator, which gives the 21 bytes in the message; "no
             // description" needs only 15.
             a.info->description = strdup("a longer description");
             kesinfo::setAllocationGate(refuseAll);
             copyProductInfo(b.info, a.info);
             noteFault();
             // The gate is lifted before the records are released, so only the copy meets the
             // refusal.
             kesinfo::setAllocationGate(nullptr);
             return "returned " + std::string(b.info->description);
         },
         "returned no description", "-E- out of memory duplicating a string of 21 bytes"},
        {"walk, refused", files({{"common/product.xml", catalogueOf(goodCatalogue)}}),
         [] {
             Record record;
             // Set after `record` exists, so that the refusal strikes the walk's own allocation
             // and not the record of the caller.
             kesinfo::setAllocationGate(refuseAll);
             getFirstProductInfo(record.info);
             noteFault();
             kesinfo::setAllocationGate(nullptr);
             return "returned " + std::string(getProductNameFull(record.info));
         },
         "returned ", "-E- could not allocate " + recordSize + " bytes for productInfo"},
        {"characteristics, refused", files({{kModisAquaFile, modisaBands}}),
         [] {
             // The file is read up to its count of 2 before space for the bands is refused, which
             // is why the message can name the number.
             kesinfo::setAllocationGate(refuseAll);
             return std::to_string(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr));
         },
         "-1", "-E- @: error allocating space for 2 bands in sensor info."},
        {"DOI, refused", files({{kDoiFile, "<EID name=\"10.1\"/>"}}),
         [] {
             // The library's allocation gate does not cover pugixml, which allocates through
             // functions of its own. They are replaced before the lookup creates its document, and
             // in the child, so other tests keep pugixml's defaults.
             pugi::set_memory_management_functions(pugixmlAllocate, std::free);
             refusePugixml = true;
             return text(getDOI("A", "B", "C", "D", "1"));
         },
         "null", "-E- @: Can not load {root}/common/doi.xml.  Could not allocate memory"},
    };
    // Each case gets an empty root and a child process of its own, so a replaced allocator, a
    // closed gate or a loaded catalogue ends with the case.
    for (const EntryFault& c : cases) {
        SCOPED_TRACE(c.what);
        TempDataRoot root;
        c.install(root);
        ChildResult child = runInChild([&] {
            root.activate();
            // The child may carry over a catalogue or sensor that earlier tests loaded in this
            // process. Without the two resets a case could be answered from memory and never meet
            // its missing or broken file.
            kesinfo::resetCatalogueState();
            kesinfo::resetSensorInfoState();
            kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
            std::string result = c.call();
            // Calls that had to note the fault early have done so; noting it again here would
            // replace their message with whatever the later library calls left.
            if (!hasNoted)
                noteFault();
            kesinfo::setAllocationGate(nullptr);
            refusePugixml = false;
            std::printf("result=%s\nfault=%s\n", result.c_str(), noted.c_str());
        });
        EXPECT_EQ(child.status, 0);
        // The comparison covers the whole output, so a message that return mode printed by mistake
        // would fail the case even if the result and the kept text were right.
        EXPECT_EQ(normalised(child.out, root.path()),
                  "result=" + c.result + "\nfault=" + c.message + "\n");
        EXPECT_EQ(child.err, "");
    }
}

// In exit mode the same faults print their message and end the process, as
// they always did; a characteristics failure is printed and kept.
TEST(EntryFaults, ExitModePrintsAndEnds) {
    TempDataRoot root;
    ChildResult child = runInChild([&] {
        root.activate();
        kesinfo::resetCatalogueState();
        // Ends the process inside the call with status 1. The output must therefore be the message
        // alone, without "not reached".
        lookUp("chl_oc3", kModisAqua);
        std::printf("not reached\n");
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(normalised(child.out, root.path()), catalogueOpen + notFound);
    EXPECT_EQ(child.err, "");

    child = runInChild([&] {
        root.activate();
        kesinfo::resetSensorInfoState();
        // The characteristics query differs from the other entry points in exit mode: its failure
        // goes to standard error, the call returns -1 and the process carries on to print the line
        // below and end with status 0.
        int bands = rdsensorinfo(kModisAqua, 0, "Nbands", nullptr);
        std::printf("bands=%d kept=%s\n", bands, kesinfoLastFault() != nullptr ? "yes" : "no");
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "bands=-1 kept=yes\n");
    EXPECT_EQ(normalised(child.err, root.path()),
              "-E- @: unable to open {root}/modis/kelvo_sensor_info.dat for reading\n");
}

// Return mode silences the fault's message alone: a verbose load prints its
// progress and the record print its lines as in exit mode, wherever the
// message would have gone. Both modes keep the same message.
TEST(EntryFaults, ReturnModePrintsAllButTheMessage) {
    struct Case {
        const char* what;
        const char* characteristics; // null: no file
        const char* message;         // null: no fault
    };
    const Case cases[] = {
        {"a good file", "Nbands = 2\nLambda(1) = 443.0\nLambda(2) = 555.0\n", nullptr},
        {"no band count", "Lambda(1) = 443\n",
         "-E- @: error find Nbands in {root}/modis/aqua/kelvo_sensor_info.dat."},
        {"no file", nullptr,
         "-E- @: unable to open {root}/modis/kelvo_sensor_info.dat for reading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDataRoot root;
        if (c.characteristics != nullptr)
            root.write(kModisAquaFile, c.characteristics);
        ChildResult printed[2];
        // The mode also serves as the index into `printed`, which relies on the two constants
        // being 0 and 1.
        for (int mode : {KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN}) {
            printed[mode] = runInChild([&] {
                root.activate();
                kesinfo::resetSensorInfoState();
                kesinfoSetFaultMode(mode);
                want_verbose = 1;
                int bands = rdsensorinfo(kModisAqua, 0, "Nbands", nullptr);
                // Read before the Record below is created, since that and the print are library
                // calls which would clear the message.
                std::string kept = lastFault(root.path());
                want_verbose = 0;
                Record record;
                printProductInfo("name", record.info);
                std::printf("bands=%d\n", bands);
                std::fflush(stdout);
                std::fprintf(stderr, "kept=%s\n", kept.c_str());
            });
        }
        const ChildResult& exitMode = printed[KESINFO_FAULT_EXIT];
        const ChildResult& returnMode = printed[KESINFO_FAULT_RETURN];
        EXPECT_EQ(exitMode.status, 0);
        EXPECT_EQ(returnMode.status, 0);
        std::string kept = "kept=" + std::string(c.message ? c.message : "(none)") + "\n";
        std::string exitOut = normalised(exitMode.out, root.path());
        std::string exitErr = normalised(exitMode.err, root.path());
        // These two checks make sure that the verbose line and the record print are really there.
        // Otherwise the comparison of the two modes could succeed on output that lacks both.
        EXPECT_NE(exitOut.find("Loading characteristics for MODISA\n"), std::string::npos);
        EXPECT_NE(exitOut.find("fullProductName=name\n"), std::string::npos);
        // The message, on whichever stream exit mode printed it, is the one
        // difference.
        if (c.message != nullptr) {
            std::string line = std::string(c.message) + "\n";
            // Exit mode prints some messages on standard output and others on standard error. The
            // reference picks the stream that holds this one, and the message is cut out of it, so
            // what remains must equal the output of return mode.
            std::string& stream = exitOut.find(line) != std::string::npos ? exitOut : exitErr;
            ASSERT_NE(stream.find(line), std::string::npos);
            stream.erase(stream.find(line), line.size());
        }
        EXPECT_EQ(normalised(returnMode.out, root.path()), exitOut);
        EXPECT_EQ(normalised(returnMode.err, root.path()), exitErr);
        // Looking at exit mode is enough: its standard error has just been found equal to that of
        // return mode, the "kept=" line included, so both modes kept this message.
        EXPECT_EQ(exitErr.substr(exitErr.size() - kept.size()), kept);
    }
}

// ---- State after a fault ---------------------------------------------------

class AfterFault : public ReturnMode {
  protected:
    // The base comes first, so that old state is dropped and return mode is set before the new
    // root becomes active.
    void SetUp() override {
        ReturnMode::SetUp();
        root.activate();
    }
    // Does not clear the message, but describes only the latest call from outside. It has to be
    // asked before the record's name is fetched or another entry point is used.
    std::string fault() const { return lastFault(root.path()); }
    TempDataRoot root;
    // Built with the fixture object, so before SetUp, and released after TearDown, when the
    // allocation gate is off again.
    Record record;
};

// A failed load is not remembered: the second attempt opens the file again and gives the same
// reason, not a bare 0. After each change of the file the next lookup sees the new state without
// kesinfoReload: first a missing file, then one without a products tag, then a good one that
// answers with OC3.
TEST_F(AfterFault, AFailedLoadIsTriedAgainAndReportsItsCauseAgain) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(findProductInfo("chl_oc3", kModisAqua, record.info), 0);
        EXPECT_EQ(fault(), catalogueOpen + notFound);
    }
    root.write("common/product.xml", "<catalogue/>");
    EXPECT_EQ(findProductInfo("chl_oc3", kModisAqua, record.info), 0);
    EXPECT_EQ(fault(), "@: could not find products tag in XML file = {root}/common/product.xml");
    root.write("common/product.xml", catalogueOf(goodCatalogue));
    EXPECT_EQ(findProductInfo("chl_oc3", kModisAqua, record.info), 1);
    EXPECT_EQ(fault(), "(none)");
    EXPECT_STREQ(record.info->description, "OC3");
}

// The catalogue lists chl_oc3, chl_oc2, a product without units and one more good product behind
// it. The fault at the third leaves the record on chl_oc2 and ends the walk, so the fourth is not
// reached by going on; only getFirstProductInfo starts again, from the top.
TEST_F(AfterFault, AWalkThatMetAFaultAnswersZeroUntilStartedAgain) {
    root.write("common/product.xml",
               catalogueOf(entry("chl", "oc3", "OC3") + entry("chl", "oc2", "OC2") +
                           "<product name=\"bad\"><category>c</category><algorithm>"
                           "<description>d</description></algorithm></product>" +
                           entry("after", "", "after")));
    getFirstProductInfo(record.info);
    EXPECT_STREQ(getProductNameFull(record.info), "chl_oc3");
    EXPECT_EQ(getNextProductInfo(record.info), 1);
    EXPECT_EQ(getNextProductInfo(record.info), 0);
    EXPECT_EQ(fault(), "-E- Need to define \"units\" in product \"bad\" in product.xml");
    EXPECT_STREQ(getProductNameFull(record.info), "chl_oc2");
    // The walk is over, so these calls return 0 without meeting the bad product again, and no
    // message is kept. A caller can thus tell the fault, reported once, from the end that follows
    // it.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(getNextProductInfo(record.info), 0);
        EXPECT_EQ(fault(), "(none)");
    }
    getFirstProductInfo(record.info);
    EXPECT_STREQ(getProductNameFull(record.info), "chl_oc3");

    // A lookup's fault ends the walk too.
    EXPECT_EQ(findProductInfo("chl_ocx", kAvhrr, record.info), 0);
    // The walk stood on chl_oc3, so without the lookup's fault this call would have gone on to
    // chl_oc2 and returned 1.
    EXPECT_EQ(getNextProductInfo(record.info), 0);
    EXPECT_EQ(fault(), "(none)");
}

TEST_F(AfterFault, CharacteristicsKeepTheirFailureState) {
    root.write(kModisAquaFile, modisaBands);
    int* first = nullptr;
    ASSERT_EQ(rdsensorinfo(kModisAqua, 0, "iwave", &first), 2);
    // Before the count: the sensor loaded before stays recorded and answers
    // without its file.
    EXPECT_EQ(rdsensorinfo(0, 0, "Nbands", nullptr), -1);
    EXPECT_EQ(fault(), "-E- @: unable to open {root}/seawifs/kelvo_sensor_info.dat for reading");
    // With the file gone, the answer of 2 can only come from what was loaded before the failed
    // query for the other sensor.
    std::filesystem::remove(root.path() + "/" + kModisAquaFile);
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), 2);
    // After the count: no sensor is recorded, so the next query reads again.
    root.write("seawifs/kelvo_sensor_info.dat", "Nbands = 0\n");
    // The file opens this time, but a count of 0 is refused with the same message as a missing
    // one. By then the record of the sensor loaded earlier has been dropped.
    EXPECT_EQ(rdsensorinfo(0, 0, "Nbands", nullptr), -1);
    EXPECT_EQ(fault(), "-E- @: error find Nbands in {root}/seawifs/kelvo_sensor_info.dat.");
    // The same query succeeded two steps ago from memory. Now it has to read the file, which was
    // removed above, and so it fails.
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), -1);
    EXPECT_EQ(fault(), "-E- @: unable to open {root}/modis/kelvo_sensor_info.dat for reading");
    // The array handed out at the start still holds its values after the failures, so a caller may
    // go on using the wavelengths it was given.
    EXPECT_EQ(first[0], 443);
}

TEST_F(AfterFault, MetadataResultsKeepThePreviousAnswer) {
    root.write(kDoiFile, "<EID name=\"10.1\"><platform name=\"A\"><sensor name=\"B\"><level "
                         "name=\"C\"><suite name=\"D\"><version name=\"1\"/></suite></level>"
                         "</sensor></platform></EID>");
    root.write(kKeywordsFile, "<GCMDKeywords><suite name=\"OC\"><keyword>k</keyword></suite>"
                              "</GCMDKeywords>");
    const char* doi = getDOI("A", "B", "C", "D", "1");
    const char* keywords = getGCMDKeywords("OC");
    ASSERT_STREQ(doi, "10.1/A/B/C/D/1");
    ASSERT_STREQ(keywords, "k");
    root.write(kDoiFile, "<EID>");
    root.write(kKeywordsFile, "<GCMDKeywords>");
    // Both tables now lack their closing tags. Each call is followed at once by a look at the
    // fault, because the next entry point would clear it. The texts behind `doi` and `keywords`
    // must outlive the failed loads.
    EXPECT_EQ(getDOI("A", "B", "C", "D", "1"), nullptr);
    EXPECT_NE(fault(), "(none)");
    EXPECT_EQ(getGCMDKeywords("OC"), nullptr);
    EXPECT_NE(fault(), "(none)");
    EXPECT_STREQ(doi, "10.1/A/B/C/D/1");
    EXPECT_STREQ(keywords, "k");
}

TEST_F(AfterFault, FaultsLeaveNothingBehind) {
    root.write("common/product.xml", catalogueOf("<product name=\"bad\"/>"));
    root.write(kDoiFile, "<EID");
    // Each round meets a different kind of failure per call: a product without an algorithm, a
    // failed lookup, a malformed table, a missing table, a missing characteristics file and, under
    // the gate, refused memory.
    expectHeapSteady([&] {
        for (int i = 0; i < 50; ++i) {
            getFirstProductInfo(record.info);
            findProductInfo("chl_ocx", kAvhrr, record.info);
            getDOI("A", "B", "C", "D", "1");
            getGCMDKeywords("OC");
            rdsensorinfo(kModisAqua, 0, "Nbands", nullptr);
            kesinfo::setAllocationGate(refuseAll);
            copyProductInfo(record.info, record.info);
            // The result may be dropped because the gate refuses the record; there is nothing to
            // release.
            allocateProductInfo();
            // The gate must be open again before the next round, or its calls would fail for lack
            // of memory and not for the reasons set up above.
            kesinfo::setAllocationGate(nullptr);
        }
    });
}

// ---- kesinfoReload ---------------------------------------------------------

TEST_F(ReturnMode, ReloadSwitchesDataRoots) {
    TempDataRoot first, second;
    first.write("common/product.xml", catalogueOf(entry("p", "a", "from the first root")));
    first.write(kModisAquaFile, modisaBands);
    second.write("common/product.xml", catalogueOf(entry("p", "a", "from the second root")));
    second.write(kModisAquaFile, "Nbands = 1\nLambda(1) = 412.0\n");
    Record record;

    first.activate();
    ASSERT_EQ(findProductInfo("p_a", kModisAqua, record.info), 1);
    EXPECT_STREQ(record.info->description, "from the first root");
    int* firstWaves = nullptr;
    ASSERT_EQ(rdsensorinfo(kModisAqua, 0, "iwave", &firstWaves), 2);

    // The catalogue is read once, and the sensor is remembered, until reloaded.
    second.activate();
    // The second root is active by now, but the lookup still answers from the first root's
    // catalogue, and the query below still counts its 2 bands where the second root's file has 1.
    ASSERT_EQ(findProductInfo("p_a", kModisAqua, record.info), 1);
    EXPECT_STREQ(record.info->description, "from the first root");
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "Nbands", nullptr), 2);

    getFirstProductInfo(record.info);
    kesinfoReload();
    EXPECT_EQ(getNextProductInfo(record.info), 0); // the walk ended
    ASSERT_EQ(findProductInfo("p_a", kModisAqua, record.info), 1);
    EXPECT_STREQ(record.info->description, "from the second root");
    int* secondWaves = nullptr;
    // The second root's file has one band, so the count changes from 2 to 1 and the new array is
    // separate from the one handed out earlier.
    EXPECT_EQ(rdsensorinfo(kModisAqua, 0, "iwave", &secondWaves), 1);
    EXPECT_EQ(secondWaves[0], 412);
    EXPECT_EQ(firstWaves[0], 443); // handed out before, still valid
    EXPECT_EQ(firstWaves[1], 555);
    EXPECT_EQ(kesinfoLastFault(), nullptr);
}

// ---- The kind of the kept message ------------------------------------------

// The kind and the message kept by the last call, noted before any further
// library call (the release of a record) clears them.
struct KeptNote {
    int kind = -1;
    std::string message;
};
KeptNote keptNote;
bool hasKeptNote = false;

// Takes the kind and the message in one go; reading either leaves the other in place.
void noteKept(const std::string& root) {
    keptNote = {kesinfoLastFaultKind(), lastFault(root)};
    hasKeptNote = true;
}

// Each use below is an argument, so the name is resolved before the call whose message is to be
// noted and cannot clear that message.
int seawifs() {
    return sensorName2SensorId("SeaWiFS");
}

// A wavelength entry that Rrs_443 fits, then the fixed name Rrs_443; MODISA
// has a characteristics file (443 and 555 nm), SeaWiFS none.
void reportRoot(const TempDataRoot& root) {
    // The order of the two entries matters. A lookup of Rrs_443 meets the wavelength entry first
    // and needs the bands: MODISA has 443 and gets "Rrs 443", while SeaWiFS has no file, so the
    // failure is reported and the search goes on to "fixed 443".
    root.write(
        "common/product.xml",
        catalogueOf(entry("Rrs", "", "Rrs %d", "<paramDesignator>visible</paramDesignator>") +
                    entry("Rrs_443", "", "fixed 443")));
    root.write(kModisAquaFile, modisaBands);
}

// Like lookUp, but notes the kind along with the message, again before the record is released.
std::string lookUpNoting(const char* name, int sensorId, const std::string& root) {
    Record record;
    int found = findProductInfo(name, sensorId, record.info);
    noteKept(root);
    return std::to_string(found) + " " + record.info->description;
}

struct KindCase {
    const char* what;
    std::function<std::string(const std::string& root)> call;
    std::string result;
    int kind[2];            // by mode: KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN
    std::string kept[2];    // the message kept, "(none)" for none
    std::string printed;    // what exit mode printed at once on standard output
    std::string printedErr; // ... and on standard error
};

const std::string unopened =
    "-E- @: unable to open {root}/seawifs/kelvo_sensor_info.dat for reading";
// A lookup asks for the wavelengths and then the infrared count: exit mode
// prints the failure of each.
const std::string unopenedTwice = unopened + "\n" + unopened + "\n";

// Runs `call` in a child process with the root active, the catalogue and the
// sensor forgotten, and fault mode `mode`.
template <typename Call> ChildResult inFreshChild(const TempDataRoot& root, int mode, Call call) {
    return runInChild([&] {
        root.activate();
        kesinfo::resetCatalogueState();
        kesinfo::resetSensorInfoState();
        kesinfoSetFaultMode(mode);
        call();
    });
}

// The first two rows meet the same missing file. Rrs_443 is still found through the fixed entry,
// so the message is kept as a report on an answer; Rrs_412 fits nothing, so the same message
// becomes a report on no answer. The characteristics query has no other way to answer, and its
// failure is kept as a fault.
TEST(KeptKind, EachCallTellsAReportOnAnAnswerFromOneOnNoneAndFromAFault) {
    const KindCase cases[] = {
        {"found, with a report on the way",
         [](const std::string& root) { return lookUpNoting("Rrs_443", seawifs(), root); },
         "1 fixed 443",
         {KESINFO_KEPT_REPORT, KESINFO_KEPT_REPORT},
         {unopened, unopened},
         "",
         unopenedTwice},
        {"nothing found, with a report on the way",
         [](const std::string& root) { return lookUpNoting("Rrs_412", seawifs(), root); },
         "0 no description",
         {KESINFO_KEPT_REPORT_NO_ANSWER, KESINFO_KEPT_REPORT_NO_ANSWER},
         {unopened, unopened},
         "",
         unopenedTwice},
        {"the catalogue's own step, with a report",
         [](const std::string&) {
             // The catalogue has to be loaded and positioned on its first algorithm before an
             // algorithm can be compared. That first one is the wavelength entry, which needs the
             // bands SeaWiFS lacks, so the comparison gives 0.
             initXmlFile();
             findFirstAlgorithmHeader();
             int value = 0;
             return std::to_string(compareAlgorithmHeader("Rrs_443", seawifs(), &value));
         },
         "0",
         {KESINFO_KEPT_REPORT_NO_ANSWER, KESINFO_KEPT_REPORT_NO_ANSWER},
         {unopened, unopened},
         "",
         unopenedTwice},
        {"the characteristics query's own failure",
         [](const std::string&) {
             return std::to_string(rdsensorinfo(seawifs(), 0, "Nbands", nullptr));
         },
         "-1",
         {KESINFO_KEPT_FAULT, KESINFO_KEPT_FAULT},
         {unopened, unopened},
         "",
         unopened + "\n"},
        {"the characteristics query for an id outside the table",
         [](const std::string&) { return std::to_string(rdsensorinfo(99, 0, "iwave", nullptr)); },
         "-1",
         {KESINFO_KEPT_FAULT, KESINFO_KEPT_FAULT},
         {"-E- @: 99 is not a valid sensor id.", "-E- @: 99 is not a valid sensor id."},
         "-E- @: 99 is not a valid sensor id.\n",
         ""},
        {"answered cleanly",
         [](const std::string& root) { return lookUpNoting("Rrs_443", kModisAqua, root); },
         "1 Rrs 443",
         {KESINFO_KEPT_NONE, KESINFO_KEPT_NONE},
         {"(none)", "(none)"},
         "",
         ""},
        {"answered cleanly after a report",
         [](const std::string& root) {
             // Only the printed output of this lookup remains, and its result is dropped. The
             // second lookup clears the kept report and notes afresh, so the row expects kind none
             // although exit mode has printed the failure twice.
             lookUpNoting("Rrs_443", seawifs(), root);
             return lookUpNoting("Rrs_443", kModisAqua, root);
         },
         "1 Rrs 443",
         {KESINFO_KEPT_NONE, KESINFO_KEPT_NONE},
         {"(none)", "(none)"},
         "",
         unopenedTwice},
        {"answered cleanly after a fault",
         [](const std::string&) {
             // Nothing is noted inside this call; the loop below does it, after isValidInt has
             // cleared the fault. In exit mode the message for an invalid id goes to standard
             // output, while that of an unopened file goes to standard error.
             rdsensorinfo(99, 0, "Nbands", nullptr);
             return std::to_string(isValidInt("12"));
         },
         "1",
         {KESINFO_KEPT_NONE, KESINFO_KEPT_NONE},
         {"(none)", "(none)"},
         "-E- @: 99 is not a valid sensor id.\n",
         ""},
        // Refused silently in exit mode, with a fault kept in return mode.
        {"a null argument",
         [](const std::string& root) { return lookUpNoting(nullptr, kModisAqua, root); },
         "0 no description",
         {KESINFO_KEPT_NONE, KESINFO_KEPT_FAULT},
         {"(none)", "-E- findProductInfo: productName is a null pointer"},
         "",
         ""},
    };
    for (const KindCase& c : cases) {
        TempDataRoot root;
        reportRoot(root);
        for (int mode : {KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN}) {
            SCOPED_TRACE(std::string(c.what) +
                         (mode == KESINFO_FAULT_EXIT ? ", exit" : ", return"));
            ChildResult child = inFreshChild(root, mode, [&] {
                std::string result = c.call(root.path());
                // Lookups note for themselves because their record is released before they return.
                // For the other calls the kept message is still untouched here.
                if (!hasKeptNote)
                    noteKept(root.path());
                std::printf("result=%s kind=%d kept=%s\n", result.c_str(), keptNote.kind,
                            keptNote.message.c_str());
            });
            EXPECT_EQ(child.status, 0);
            std::string line = "result=" + c.result + " kind=" + std::to_string(c.kind[mode]) +
                               " kept=" + c.kept[mode] + "\n";
            bool exitMode = mode == KESINFO_FAULT_EXIT;
            // In exit mode the messages printed on the way come before the result line. In return
            // mode the result line must be the only output and standard error must stay empty.
            EXPECT_EQ(normalised(child.out, root.path()), (exitMode ? c.printed : "") + line);
            EXPECT_EQ(normalised(child.err, root.path()), exitMode ? c.printedErr : "");
        }
    }
}

// A sensor's characteristics file that is missing, or a sensor outside the
// registry: the questions about the catalogue's names and about the file keep
// the failure as a report (the tool names the characteristics file for any
// kind but a fault), while the band questions, like rdsensorinfo, fault.
TEST(KeptKind, ASensorsFileIsAReportToAllButTheBandQuestions) {
    struct Case {
        const char* what;
        // The wide return type takes in plain results, miss codes and the 1 or 0 by which the
        // calls that answer with a path say whether they got one.
        std::function<long long()> call;
        long long result;
        int kind;
    };
    const Case cases[] = {
        {"the sensor's products", [] { return kesinfoSensorProducts(seawifs()); }, -1,
         KESINFO_KEPT_REPORT_NO_ANSWER},
        {"a miss that needs the bands",
         [] { return kesinfoNearMiss("Rrs_444", seawifs(), nullptr); }, -1,
         KESINFO_KEPT_REPORT_NO_ANSWER},
        {"a miss answered without the bands",
         [] { return kesinfoNearMiss("rrs_443", seawifs(), nullptr); }, KESINFO_MISS_SIMILAR_NAMES,
         KESINFO_KEPT_REPORT},
        {"the characteristics file",
         [] { return kesinfoCharacteristicsFile(seawifs(), 0) != nullptr ? 1LL : 0LL; }, 0,
         KESINFO_KEPT_REPORT_NO_ANSWER},
        {"the data file of a sensor outside the registry",
         [] { return kesinfoDataFile(KESINFO_FILE_CHARACTERISTICS, 99, 0) != nullptr ? 1LL : 0LL; },
         0, KESINFO_KEPT_REPORT_NO_ANSWER},
        {"a band",
         [] {
             // The band stays unfilled, as the call is expected to fail, and so only the returned
             // -1 is looked at.
             kesinfoBand band;
             return static_cast<long long>(kesinfoSensorBand(seawifs(), 0, 1, &band));
         },
         -1, KESINFO_KEPT_FAULT},
        {"the query itself",
         [] { return static_cast<long long>(rdsensorinfo(seawifs(), 0, "Nbands", nullptr)); }, -1,
         KESINFO_KEPT_FAULT},
    };
    TempDataRoot root;
    reportRoot(root);
    for (const Case& c : cases) {
        for (int mode : {KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN}) {
            SCOPED_TRACE(std::string(c.what) +
                         (mode == KESINFO_FAULT_EXIT ? ", exit" : ", return"));
            ChildResult child = inFreshChild(root, mode, [&] {
                // The result, the kind and the presence of a message are taken in this order with
                // no other library call between them, so all three describe the same call.
                long long result = c.call();
                int kind = kesinfoLastFaultKind();
                bool kept = kesinfoLastFault() != nullptr;
                std::fflush(stdout);
                // Exit mode prints failures on this stream first. The leading line feed sets the
                // result apart from them, and only the end of the stream is compared, so it does
                // not matter how often a failure was printed.
                std::fprintf(stderr, "\nresult=%lld kind=%d kept=%d\n", result, kind, kept ? 1 : 0);
            });
            EXPECT_EQ(child.status, 0);
            std::string expected = "\nresult=" + std::to_string(c.result) +
                                   " kind=" + std::to_string(c.kind) + " kept=1\n";
            // Guards the subtraction below: with a shorter output the unsigned difference would
            // wrap round to a huge offset.
            ASSERT_GE(child.err.size(), expected.size()) << child.err;
            EXPECT_EQ(child.err.substr(child.err.size() - expected.size()), expected);
        }
    }
}

// A fault in return mode is kept as one; in exit mode it is one too when the
// process ends (what a fault hook, or the program's atexit handler, sees).
TEST(KeptKind, AFaultIsAFaultInBothModes) {
    TempDataRoot root;
    root.write("common/product.xml", catalogueOf(goodCatalogue));
    for (int mode : {KESINFO_FAULT_EXIT, KESINFO_FAULT_RETURN}) {
        SCOPED_TRACE(mode == KESINFO_FAULT_EXIT ? "exit" : "return");
        ChildResult child = runInChild([&] {
            root.activate();
            kesinfo::resetCatalogueState();
            kesinfoSetFaultMode(mode);
            // The hook returns, so in exit mode the process still ends with status 1 after the
            // kind is printed. In return mode the hook is not run, and the expected output there
            // has no such line.
            kesinfo::setFaultHook(
                [](int) { std::printf("kind at the end=%d\n", kesinfoLastFaultKind()); });
            // In exit mode this call does not come back, so the result line below appears only in
            // return mode.
            std::string result = lookUpNoting("chl_ocx", kAvhrr, root.path());
            std::printf("result=%s kind=%d kept=%s\n", result.c_str(), keptNote.kind,
                        keptNote.message.c_str());
        });
        const std::string message = "@: need a default chlorophyll algorithm for this sensor";
        if (mode == KESINFO_FAULT_EXIT) {
            EXPECT_EQ(child.status, 1);
            EXPECT_EQ(normalised(child.out, root.path()), message + "\nkind at the end=3\n");
        } else {
            EXPECT_EQ(child.status, 0);
            EXPECT_EQ(normalised(child.out, root.path()),
                      "result=0 no description kind=3 kept=" + message + "\n");
        }
        EXPECT_EQ(child.err, "");
    }
}

// The boundary's own rule, over bodies that report, fault or answer: a report
// takes its kind from the result the outermost level returns.
TEST_F(ReturnMode, TheOutermostLevelGivesAReportItsKindFromTheResult) {
    // Returns nothing and is used with the comma operator: `return report(), 5` first reports and
    // then gives 5.
    auto report = [] { kesinfo::report(kesinfo::Stream::out, "-E- on the way\n"); };
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
        int kind;
    };
    const Case cases[] = {
        {"a report, then an answer",
         [&] { return kesinfo::atBoundary(0, [&] { return report(), 5; }); }, 5,
         KESINFO_KEPT_REPORT},
        {"a report, then the no-answer value",
         [&] { return kesinfo::atBoundary(0, [&] { return report(), 0; }); }, 0,
         KESINFO_KEPT_REPORT_NO_ANSWER},
        {"a report of a call whose reports are its faults, then the no-answer value",
         [&] { return kesinfo::atReportingBoundary(-1, [&] { return report(), -1; }); }, -1,
         KESINFO_KEPT_FAULT},
        {"a report of a call whose reports are its faults, then an answer",
         [&] { return kesinfo::atReportingBoundary(-1, [&] { return report(), 2; }); }, 2,
         KESINFO_KEPT_REPORT},
        {"a report, then a fault",
         [&] {
             // The result type is spelled out because the body has no return statement: it ends in
             // a fault, which replaces the report in front of it.
             return kesinfo::atBoundary(0, [&]() -> int {
                 report();
                 kesinfo::fault("-E- broken\n");
             });
         },
         0, KESINFO_KEPT_FAULT},
        // The inner call (the library asking itself) leaves the kind to the
        // outer one, which answers although the inner found nothing.
        {"a report inside an inner call that finds nothing, then an answer",
         [&] {
             return kesinfo::atBoundary(0, [&] {
                 // Taken alone, this call would end as a report on no answer, since 0 is its
                 // no-answer value. It is not the outermost level, so the 1 returned below
                 // decides, and the kind is a report on an answer.
                 kesinfo::atBoundary(0, [&] { return report(), 0; });
                 return 1;
             });
         },
         1, KESINFO_KEPT_REPORT},
        {"a function without a result that returns has answered",
         [&] {
             // There is no result to compare with a no-answer value, so coming back counts as an
             // answer. The 0 returned below belongs to the test case and does not reach the
             // boundary.
             kesinfo::atBoundary([&] { report(); });
             return 0;
         },
         0, KESINFO_KEPT_REPORT},
        {"a string answer",
         [&] {
             // The type is given explicitly because a bare nullptr would otherwise be deduced as
             // the type of the result. The comparison is with null, so any string counts as an
             // answer.
             const char* answer =
                 kesinfo::atBoundary<const char*>(nullptr, [&] { return report(), "yes"; });
             return answer != nullptr ? 1 : 0;
         },
         1, KESINFO_KEPT_REPORT},
        {"no report", [&] { return kesinfo::atBoundary(0, [] { return 0; }); }, 0,
         KESINFO_KEPT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.result);
        // Asked directly after the call. The next case's outermost call clears the message, and
        // the last row, which reports nothing, would show a kind left over from the row before.
        EXPECT_EQ(kesinfoLastFaultKind(), c.kind);
    }
}

// Asking for the kind forgets nothing: neither the message nor the kind.
TEST_F(ReturnMode, TheKindIsAskedWithoutClearingAndBelongsToTheThread) {
    // Nothing is kept at the start, because SetUp ends without a failure.
    EXPECT_EQ(kesinfoLastFaultKind(), KESINFO_KEPT_NONE);
    EXPECT_EQ(rdsensorinfo(99, 0, "Nbands", nullptr), -1);
    EXPECT_EQ(kesinfoLastFaultKind(), KESINFO_KEPT_FAULT);
    EXPECT_EQ(kesinfoLastFaultKind(), KESINFO_KEPT_FAULT);
    EXPECT_EQ(normalised(text(kesinfoLastFault()), ""), "-E- @: 99 is not a valid sensor id.");
    // Starts at a value that differs from the expected kind, so the check below fails if the
    // thread did not store its answer. The new thread sees no fault although this one still holds
    // its own.
    int other = -1;
    std::thread([&] { other = kesinfoLastFaultKind(); }).join();
    EXPECT_EQ(other, KESINFO_KEPT_NONE);
    EXPECT_EQ(kesinfoLastFaultKind(), KESINFO_KEPT_FAULT);
    kesinfoClearFault();
    EXPECT_EQ(kesinfoLastFaultKind(), KESINFO_KEPT_NONE);
}

} // namespace
