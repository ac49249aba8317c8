// Repeated DOI and keyword lookups in tables that do not change: each call
// opens and examines the file, and the table kept from an earlier call
// answers. The floor is the same search in an already-parsed document plus
// one stat of the file; a repeated call must stay within 3x of it. The cost
// of parsing the table on every call is shown beside them.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "bench_support.h"
#include "kesinfo.h"

namespace {

// A DOI table of 4 platforms x 4 sensors x 3 levels x 4 suites x 3 versions
// (576 versions) and a keyword table of 100 suites of 10 keywords, in a data
// root of their own, old enough to be kept.
class MetadataRoot {
  public:
    MetadataRoot() {
        std::filesystem::create_directories(root_.path() + "/common");
        std::ofstream doi(doiFile());
        doi << "<EID name=\"10.5067\">\n";
        for (int p = 0; p < 4; ++p) {
            doi << "<platform name=\"P" << p << "\">\n";
            for (int s = 0; s < 4; ++s) {
                doi << " <sensor name=\"S" << s << "\">\n";
                for (int l = 0; l < 3; ++l) {
                    doi << "  <level name=\"L" << l << "\">\n";
                    for (int u = 0; u < 4; ++u) {
                        doi << "   <suite name=\"U" << u << "\">";
                        for (int v = 0; v < 3; ++v)
                            doi << "<version name=\"" << 2018 + v << "\"/>";
                        doi << "</suite>\n";
                    }
                    doi << "  </level>\n";
                }
                doi << " </sensor>\n";
            }
            doi << "</platform>\n";
        }
        doi << "</EID>\n";
        doi.close();
        std::ofstream keywords(keywordFile());
        keywords << "<GCMDKeywords>\n";
        for (int s = 0; s < 100; ++s) {
            keywords << "<suite name=\"SUITE" << s << "\">";
            for (int k = 0; k < 10; ++k)
                keywords << "<keyword>EARTH SCIENCE &gt; OCEANS &gt; KEYWORD " << k << "</keyword>";
            keywords << "</suite>\n";
        }
        keywords << "</GCMDKeywords>\n";
        keywords.close();
        setenv("KESDATAROOT", root_.path().c_str(), 1);
        // Files changed less than two seconds before they are read are read again.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
    std::string doiFile() const { return root_.path() + "/common/doi.xml"; }
    std::string keywordFile() const { return root_.path() + "/common/GCMDKeywords.xml"; }

  private:
    kesbench::TempDirectory root_;
};

const MetadataRoot& metadataRoot() {
    static MetadataRoot root;
    return root;
}

void BM_GetDOI(benchmark::State& state) {
    metadataRoot();
    for (auto _ : state) {
        const char* doi = getDOI("p3", "s3", "l2", "u3", "2020.1");
        if (doi == nullptr)
            state.SkipWithError("no DOI");
        benchmark::DoNotOptimize(doi);
    }
}

std::string upper(const char* text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// The DOI search in a parsed document, keys and result built as getDOI
// builds them, and one stat of the file.
const char* searchDoi(pugi::xml_node eid, std::string* result) {
    const char* const arguments[] = {"p3", "s3", "l2", "u3"};
    const char* const elements[] = {"platform", "sensor", "level", "suite"};
    std::string keys[5];
    pugi::xml_node node = eid;
    for (int i = 0; i < 4; ++i) {
        keys[i] = upper(arguments[i]);
        node = node.find_child_by_attribute(elements[i], "name", keys[i].c_str());
    }
    keys[4] = "2020";
    node = node.find_child_by_attribute("version", "name", keys[4].c_str());
    if (!node)
        return nullptr;
    std::string doi = eid.attribute("name").value();
    for (const std::string& key : keys)
        doi.append("/").append(key);
    *result = std::move(doi);
    return result->c_str();
}

void BM_DoiFloor(benchmark::State& state) {
    const std::string file = metadataRoot().doiFile();
    pugi::xml_document document;
    document.load_file(file.c_str());
    pugi::xml_node eid = document.child("EID");
    std::string result;
    for (auto _ : state) {
        struct stat status;
        benchmark::DoNotOptimize(stat(file.c_str(), &status));
        if (searchDoi(eid, &result) == nullptr)
            state.SkipWithError("no DOI");
        benchmark::DoNotOptimize(result.data());
    }
}

void BM_DoiParsedEveryCall(benchmark::State& state) {
    const std::string file = metadataRoot().doiFile();
    std::string result;
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_file(file.c_str());
        benchmark::DoNotOptimize(searchDoi(document.child("EID"), &result));
    }
}

void BM_GetGCMDKeywords(benchmark::State& state) {
    metadataRoot();
    for (auto _ : state) {
        const char* keywords = getGCMDKeywords("SUITE99");
        if (keywords == nullptr)
            state.SkipWithError("no keywords");
        benchmark::DoNotOptimize(keywords);
    }
}

const char* searchKeywords(pugi::xml_node top, std::string* result) {
    pugi::xml_node keyword =
        top.find_child_by_attribute("suite", "name", "SUITE99").child("keyword");
    if (!keyword)
        return nullptr;
    std::string list = keyword.text().get();
    while ((keyword = keyword.next_sibling("keyword")))
        list.append("; ").append(keyword.text().get());
    *result = std::move(list);
    return result->c_str();
}

void BM_KeywordFloor(benchmark::State& state) {
    const std::string file = metadataRoot().keywordFile();
    pugi::xml_document document;
    document.load_file(file.c_str());
    pugi::xml_node top = document.child("GCMDKeywords");
    std::string result;
    for (auto _ : state) {
        struct stat status;
        benchmark::DoNotOptimize(stat(file.c_str(), &status));
        if (searchKeywords(top, &result) == nullptr)
            state.SkipWithError("no keywords");
        benchmark::DoNotOptimize(result.data());
    }
}

void BM_KeywordsParsedEveryCall(benchmark::State& state) {
    const std::string file = metadataRoot().keywordFile();
    std::string result;
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_file(file.c_str());
        benchmark::DoNotOptimize(searchKeywords(document.child("GCMDKeywords"), &result));
    }
}

BENCHMARK(BM_GetDOI);
BENCHMARK(BM_DoiFloor);
BENCHMARK(BM_DoiParsedEveryCall);
BENCHMARK(BM_GetGCMDKeywords);
BENCHMARK(BM_KeywordFloor);
BENCHMARK(BM_KeywordsParsedEveryCall);

} // namespace

BENCHMARK_MAIN();
