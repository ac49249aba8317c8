// The DOI and keyword tables kept between calls: a kept table answers only
// while the file at its path is the one it was read from, unchanged; a table
// rewritten in place (same size, new content), a changed data root and a
// table that fails to load are all read anew. Files that are to be kept must
// be older than the two seconds of timestamp granularity the identity test
// allows for, so the tests wait that long where they rely on a table being
// kept.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <string>
#include <thread>

#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "test_support.h"
#include "xml_fixtures.h"

namespace {

// Allocations made by pugixml, which parses only when a table is read.
std::size_t parserAllocations = 0;
void* countingAllocate(std::size_t size) {
    ++parserAllocations;
    return std::malloc(size);
}

// Installs the counting allocator for the life of the object.
struct CountedParser {
    pugi::allocation_function allocate = pugi::get_memory_allocation_function();
    pugi::deallocation_function deallocate = pugi::get_memory_deallocation_function();
    CountedParser() { pugi::set_memory_management_functions(countingAllocate, std::free); }
    ~CountedParser() { pugi::set_memory_management_functions(allocate, deallocate); }
};

void waitPastGranularity() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

// One table of each lookup, in two versions of the same size that answer
// differently, and the call that shows which version answered.
struct Table {
    const char* what;
    const char* relative;
    std::string first;
    std::string second;
    const char* (*call)();
    const char* firstAnswer;
    const char* secondAnswer;
};

const char* doi() {
    return getDOI("aqua", "modis", "l2", "s", "1");
}
const char* keywords() {
    return getGCMDKeywords("S");
}

const Table tables[] = {
    {"DOI", "common/doi.xml",
     "<EID name=\"10.1\"><platform name=\"AQUA\"><sensor name=\"MODIS\"><level name=\"L2\">"
     "<suite name=\"S\"><version name=\"1\"/></suite></level></sensor></platform></EID>",
     "<EID name=\"10.2\"><platform name=\"AQUA\"><sensor name=\"MODIS\"><level name=\"L2\">"
     "<suite name=\"S\"><version name=\"1\"/></suite></level></sensor></platform></EID>",
     doi, "10.1/AQUA/MODIS/L2/S/1", "10.2/AQUA/MODIS/L2/S/1"},
    {"keywords", "common/GCMDKeywords.xml",
     "<GCMDKeywords><suite name=\"S\"><keyword>first</keyword></suite></GCMDKeywords>",
     "<GCMDKeywords><suite name=\"S\"><keyword>other</keyword></suite></GCMDKeywords>", keywords,
     "first", "other"},
};

TEST(KeptTables, AnswerUntilTheFileChanges) {
    TempDataRoot root;
    TempDataRoot otherRoot;
    for (const Table& t : tables) {
        ASSERT_EQ(t.first.size(), t.second.size());
        root.write(t.relative, t.first);
        otherRoot.write(t.relative, t.second);
    }
    root.activate();
    // Fresh files are read on every call.
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        expectText(t.call(), t.firstAnswer);
        CountedParser counted;
        parserAllocations = 0;
        expectText(t.call(), t.firstAnswer);
        EXPECT_GT(parserAllocations, 0u);
    }
    waitPastGranularity();
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        expectText(t.call(), t.firstAnswer); // read once more, now old enough to keep
        CountedParser counted;
        parserAllocations = 0;
        expectText(t.call(), t.firstAnswer);
        EXPECT_EQ(parserAllocations, 0u) << "an unchanged table is not parsed again";
        kesinfoReload();
        expectText(t.call(), t.firstAnswer);
        EXPECT_GT(parserAllocations, 0u) << "a reload forgets the kept tables";
        // Another data root holds another file; back at the first, it is read anew.
        otherRoot.activate();
        expectText(t.call(), t.secondAnswer);
        root.activate();
        expectText(t.call(), t.firstAnswer);
        // Rewritten in place with the same size: only the times tell.
        root.write(t.relative, t.second);
        expectText(t.call(), t.secondAnswer);
    }
}

TEST(KeptTables, AFileThatFailsToLoadIsNeverKept) {
    TempDataRoot root;
    root.activate();
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        std::string path = root.path() + "/" + t.relative;
        root.write(t.relative, t.first);
        expectText(t.call(), t.firstAnswer);
        root.write(t.relative, "<broken");
        std::string failure = "-E- @: Can not load " + path + ".  " + loadFailure(path) + "\n";
        ChildResult child = runInChild([&] {
            kesinfo::setFaultHook(throwAtFault);
            for (int i = 0; i < 2; ++i)
                try {
                    t.call();
                } catch (const FaultThrown&) {
                    std::printf("thrown\n");
                }
            std::fflush(stdout);
        });
        EXPECT_EQ(child.status, 0);
        std::string out = child.out;
        std::size_t split = out.find("thrown\n") + 7;
        EXPECT_EQ(withoutLocation(out.substr(0, split)), failure + "thrown\n");
        EXPECT_EQ(withoutLocation(out.substr(split)), failure + "thrown\n");
        ChildResult exits = runInChild([&] { t.call(); });
        EXPECT_EQ(exits.status, 1);
        EXPECT_EQ(withoutLocation(exits.out), failure);
        root.write(t.relative, t.second);
        expectText(t.call(), t.secondAnswer);
    }
}

} // namespace
