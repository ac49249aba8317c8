// Fixtures for the catalogue and lookup tests: a record that frees itself,
// the test base that installs catalogues into a data root of its own, and the
// normaliser of the catalogue's fault messages. Header-only.
#ifndef KESINFO_TESTS_CATALOGUE_FIXTURES_H
#define KESINFO_TESTS_CATALOGUE_FIXTURES_H

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

#include "kesinfo.h"
#include "test_support.h"

// A product record allocated by the library and freed when the object goes.
struct Record {
    productInfo_str* info = allocateProductInfo();
    Record() = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record() { freeProductInfo(info); }
};

// A test with a data root of its own, into which it installs catalogues.
class CatalogueRootTest : public ::testing::Test {
  protected:
    static constexpr const char* cataloguePath = "common/product.xml";

    // Writes `xml` as the root's catalogue and points KESDATAROOT at the root.
    void install(const std::string& xml) {
        root.write(cataloguePath, xml);
        root.activate();
    }

    // The full name of the root's catalogue file.
    std::string path() const { return root.path() + "/" + cataloguePath; }

    TempDataRoot root;
};

// Replaces "<source file> Line <n>" with "{src}" so that messages compare
// exactly except for the line number.
inline std::string withSourcePlaceholder(std::string out) {
    const std::string source = "catalogue/productInfo.cpp Line ";
    for (std::size_t at = 0; (at = out.find(source, at)) != std::string::npos;) {
        std::size_t end = at + source.size();
        while (end < out.size() && out[end] >= '0' && out[end] <= '9')
            ++end;
        out.replace(at, end - at, "{src}");
    }
    return out;
}

#endif // KESINFO_TESTS_CATALOGUE_FIXTURES_H
