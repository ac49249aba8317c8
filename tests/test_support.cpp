// Temporary data roots, the throwing fault hook, the message normaliser and
// the result and heap checks shared by every test executable.
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdexcept>

namespace fs = std::filesystem;

TempDataRoot::TempDataRoot() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be writable;
    // afterwards it holds the real directory name.
    std::string templ = (fs::temp_directory_path() / "kesinfo data XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDataRoot::~TempDataRoot() {
    // With an error_code, a failed removal is reported here instead of thrown; an exception
    // leaving a destructor would end the test process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TempDataRoot::write(const std::string& relative, const std::string& content) const {
    fs::path file = fs::path(path_) / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void TempDataRoot::activate() const {
    setenv("KESDATAROOT", path_.c_str(), 1);
}

void throwAtFault(int) {
    throw FaultThrown();
}

std::string withoutLocation(const std::string& message) {
    const std::string head = "-E- ", mark = ".cpp Line ";
    std::size_t at = message.find(mark);
    if (message.compare(0, head.size(), head) != 0 || at == std::string::npos || at == head.size())
        return message;
    std::size_t digits = at + mark.size(), end = digits;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9')
        ++end;
    if (end == digits || message.compare(end, 2, ": ") != 0)
        return message;
    return "-E- @: " + message.substr(end + 2);
}

void expectText(const char* text, const char* expected) {
    if (expected == nullptr)
        EXPECT_EQ(text, nullptr) << text;
    else if (text == nullptr)
        ADD_FAILURE() << "null, expected " << expected;
    else
        EXPECT_STREQ(text, expected);
}

void expectHeapSteady(const std::function<void()>& calls) {
    // This run absorbs one-time allocations, so that they do not count as growth.
    calls();
    std::size_t before = mallinfo2().uordblks;
    calls();
    // Adding the allowance to the old figure, not subtracting the two, avoids unsigned wraparound
    // when the heap has shrunk.
    EXPECT_LE(mallinfo2().uordblks, before + 16 * 1024);
}
