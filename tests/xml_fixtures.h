// Fixtures for the tests of units that read XML files: pugixml's own words for
// a file that does not load, and a table of the faults met loading one file.
// Header-only, since only the executables that link a unit reading XML have
// pugixml to link.
#ifndef KESINFO_TESTS_XML_FIXTURES_H
#define KESINFO_TESTS_XML_FIXTURES_H

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"

// The message that pugixml gives for loading `path`.
inline std::string loadFailure(const std::string& path) {
    pugi::xml_document document;
    return document.load_file(path.c_str()).description();
}

// A fault met loading a file: the file's text (null: no file) and the message,
// "-E- @: " standing for the location. A message that does not end in a
// newline is a load failure, completed by the parser's words and a newline.
struct LoadFault {
    const char* what;
    const char* text;
    std::string message;
};

// For each case, writes its text as `relative` below `root`, activates the
// root and expects `call`, run in a child, to end with status 1 and exactly
// the case's message on standard output, nothing on standard error.
inline void expectLoadFaults(const TempDataRoot& root, const std::string& relative,
                             const std::vector<LoadFault>& cases,
                             const std::function<void()>& call) {
    const std::string path = root.path() + "/" + relative;
    root.activate();
    for (const LoadFault& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        if (c.text != nullptr)
            root.write(relative, c.text);
        std::string expected = c.message;
        if (expected.back() != '\n')
            expected += loadFailure(path) + "\n";
        ChildResult child = runInChild(call);
        EXPECT_EQ(child.status, 1);
        EXPECT_EQ(withoutLocation(child.out), expected);
        EXPECT_EQ(child.err, "");
    }
}

#endif // KESINFO_TESTS_XML_FIXTURES_H
