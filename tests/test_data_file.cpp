// The library loads its XML files through its own opening of regular files;
// the outcome must be the XML library's load from a file: the same success,
// the same description of a failure and the same document. Checked against
// that load on random mutations of the sample tables (bytes changed, NULs
// and byte-order marks put in, ends cut), the reference kept here.
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "dataFile.h"
#include "test_support.h"

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string saved(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// One random change of `text`.
void mutate(std::string& text, std::mt19937& random) {
    auto pick = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    static const char* const pieces[] = {
        "\0",       "<",   ">",         "&",    "\"",   "<?xml?>", "\xef\xbb\xbf", "\xff\xfe",
        "\xfe\xff", "]]>", "<![CDATA[", "<!--", "\r\n", "\xc3",    "&#0;"};
    switch (pick(4)) {
    case 0: // a byte changed
        if (!text.empty())
            text[pick(text.size())] = static_cast<char>(pick(256));
        break;
    case 1: { // a piece put in
        const char* piece = pieces[pick(std::size(pieces))];
        std::size_t length = piece[0] == '\0' ? 1 : std::char_traits<char>::length(piece);
        text.insert(pick(text.size() + 1), piece, length);
        break;
    }
    case 2: // the end cut
        text.resize(pick(text.size() + 1));
        break;
    default: // a piece of the text repeated elsewhere
        if (!text.empty()) {
            std::size_t from = pick(text.size());
            text.insert(pick(text.size() + 1), text.substr(from, pick(40)));
        }
    }
}

TEST(DataFile, LoadsAsTheXmlLibraryLoadsAFile) {
    std::vector<std::string> seeds;
    for (const char* name : {"product.xml", "doi.xml", "GCMDKeywords.xml"})
        seeds.push_back(
            readWhole(KESINFO_SOURCE_DIR "/data/common/" + std::string(name)).substr(0, 3000));
    seeds.push_back("<a/>");
    seeds.push_back("");
    // Converted rather than parsed in place: UTF-16 with its mark, and a
    // declared Latin-1 text.
    std::string utf16 = "\xff\xfe";
    for (char c : seeds[2].substr(0, 600)) {
        utf16 += c;
        utf16 += '\0';
    }
    seeds.push_back(utf16);
    seeds.push_back("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xe9\">\xe0</a>");
    TempDataRoot root;
    const std::string path = root.path() + "/table.xml";
    std::mt19937 random(20261221);
    int failures = 0;
    for (int i = 0; i < 600; ++i) {
        std::string text = seeds[static_cast<std::size_t>(i) % seeds.size()];
        int changes = 1 + static_cast<int>(random() % 6);
        for (int c = 0; c < changes; ++c)
            mutate(text, random);
        root.write("table.xml", text);
        pugi::xml_document expected;
        pugi::xml_parse_result plain = expected.load_file(path.c_str());
        pugi::xml_document got;
        kesinfo::XmlLoad load = kesinfo::loadXmlDataFile(got, path.c_str());
        bool same = load.ok == static_cast<bool>(plain) &&
                    std::string(load.description) == plain.description() &&
                    saved(got) == saved(expected);
        if (!same && ++failures <= 3)
            ADD_FAILURE() << "case " << i << ": " << load.description << " / "
                          << plain.description() << "\n"
                          << ::testing::PrintToString(text.substr(0, 300));
    }
    EXPECT_EQ(failures, 0);
}

// The size limit: a file up to the limit loads, one past it fails with the
// reason and leaves an empty document; 0 and below mean no limit. Each setting
// gives back the one before.
TEST(DataFile, SizeLimitRefusesLargerFiles) {
    TempDataRoot root;
    const std::string text = "<a><b>text</b></a>";
    const long long size = static_cast<long long>(text.size());
    root.write("table.xml", text);
    const std::string path = root.path() + "/table.xml";
    struct Case {
        long long limit;
        const char* reason; // null: loads
    } const cases[] = {
        {0, nullptr},
        {-5, nullptr},
        {size, nullptr},
        {size + 1, nullptr},
        {size - 1, "is larger than 17 bytes"},
        {1, "is larger than 1 bytes"},
    };
    for (const Case& c : cases) {
        kesinfo::setMaxXmlFileSize(c.limit);
        EXPECT_EQ(kesinfo::maxXmlFileSize(), c.limit > 0 ? c.limit : 0);
        pugi::xml_document document;
        document.append_child("stale");
        kesinfo::XmlLoad load = kesinfo::loadXmlDataFile(document, path.c_str());
        EXPECT_EQ(load.ok, c.reason == nullptr) << c.limit;
        if (c.reason != nullptr) {
            EXPECT_STREQ(load.description, c.reason) << c.limit;
            EXPECT_FALSE(document.first_child()) << c.limit;
        } else {
            EXPECT_EQ(saved(document), text) << c.limit;
        }
    }
    EXPECT_EQ(kesinfo::setMaxXmlFileSize(0), 1);
    EXPECT_EQ(kesinfo::setMaxXmlFileSize(0), 0);
}

// Files of the kernel's pseudo file systems say they are regular, and are
// refused as files that are not, found by the file system of the open file:
// a link to one, under another name, is refused alike.
TEST(DataFile, PseudoFileSystemsAreNotRegularFiles) {
    TempDataRoot root;
    std::vector<std::string> pseudo = {"/proc/self/pagemap", "/proc/self/status", "/proc/version"};
    for (const char* sys : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/power/state",
                            "/sys/kernel/profiling", "/sys/devices/system/cpu/online"})
        if (access(sys, R_OK) == 0)
            pseudo.push_back(sys);
    int links = 0;
    for (const std::string& file : pseudo) {
        std::string link = root.path() + "/link" + std::to_string(links++) + ".xml";
        ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0) << file;
        for (const std::string& path : {file, link}) {
            const char* reason = nullptr;
            EXPECT_EQ(kesinfo::openRegularFile(path.c_str(), &reason), -1) << path;
            EXPECT_STREQ(reason, "is not a regular file") << path;
            pugi::xml_document document;
            kesinfo::XmlLoad load = kesinfo::loadXmlDataFile(document, path.c_str());
            EXPECT_FALSE(load.ok) << path;
            EXPECT_STREQ(load.description, "is not a regular file") << path;
        }
    }
    root.write("plain.xml", "<a/>");
    const char* reason = nullptr;
    int fd = kesinfo::openRegularFile((root.path() + "/plain.xml").c_str(), &reason);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        close(fd);
}

} // namespace
