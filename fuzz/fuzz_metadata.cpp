// Fuzzes the DOI table and the science keyword table. An input is written as
// both common/doi.xml and common/GCMDKeywords.xml; the harness parses it too,
// collects the names the tables hold and asks both lookups for them (and for
// variants in lower case and with a version suffix). Each answer is compared
// with the one a direct reading of the document gives, and an answer handed
// out earlier must survive a later call that finds nothing.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kesinfo.h"

namespace {

constexpr std::size_t maxQueries = 16;

struct DoiQuery {
    std::string platform, sensor, level, suite, version;
};

std::string changeCase(std::string text, int (*convert)(int)) {
    for (char& c : text)
        c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(const std::string& text) {
    return changeCase(text, std::toupper);
}

std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// The first `kind` child with a `name` attribute equal to `key`. pugixml keeps
// repeated attributes, and any of an element's `name` attributes may match.
pugi::xml_node findNamed(pugi::xml_node parent, const char* kind, const std::string& key) {
    for (pugi::xml_node child = parent.child(kind); child; child = child.next_sibling(kind))
        for (pugi::xml_attribute attribute : child.attributes())
            if (std::strcmp(attribute.name(), "name") == 0 && key == attribute.value())
                return child;
    return pugi::xml_node();
}

// The DOI the table gives for a query, read directly from the document; false
// when the table lacks one of the coordinates.
bool expectedDoi(const pugi::xml_document& doc, const DoiQuery& q, std::string* doi) {
    pugi::xml_node eid = doc.child("EID");
    std::string platform = upper(q.platform);
    if (platform == "ADEOS")
        platform = "ADEOS-I";
    else if (platform == "SUOMI-NPP")
        platform = "NPP";
    std::string sensor = upper(q.sensor), level = upper(q.level), suite = upper(q.suite);
    std::string version = q.version.substr(0, q.version.find('.'));
    pugi::xml_node p = findNamed(eid, "platform", platform);
    pugi::xml_node s = findNamed(p, "sensor", sensor);
    pugi::xml_node l = findNamed(s, "level", level);
    pugi::xml_node v = findNamed(findNamed(l, "suite", suite), "version", version);
    if (!v)
        return false;
    pugi::xml_node alias = l.child("alias");
    *doi = alias ? trimmed(alias.child_value())
                 : std::string(eid.attribute("name").value()) + "/" + platform + "/" + sensor +
                       "/" + level + "/" + suite + "/" + version;
    return true;
}

bool expectedKeywords(const pugi::xml_document& doc, const std::string& suite, std::string* list) {
    pugi::xml_node keyword = findNamed(doc.child("GCMDKeywords"), "suite", suite).child("keyword");
    if (!keyword)
        return false;
    *list = keyword.child_value();
    while ((keyword = keyword.next_sibling("keyword")))
        *list += std::string("; ") + keyword.child_value();
    return true;
}

// Collects the coordinates of up to maxQueries paths through the DOI table;
// a path that ends early is completed with a name the table lacks.
void collectDois(pugi::xml_node parent, const char* const* kinds, std::vector<std::string>& path,
                 std::vector<DoiQuery>& queries) {
    auto complete = [&] {
        std::vector<std::string> c = path;
        c.resize(5, "absent");
        queries.push_back({c[0], c[1], c[2], c[3], c[4]});
    };
    if (*kinds == nullptr) {
        complete();
        return;
    }
    bool any = false;
    for (pugi::xml_node child = parent.child(*kinds); child && queries.size() < maxQueries;
         child = child.next_sibling(*kinds)) {
        any = true;
        path.push_back(child.attribute("name").value());
        collectDois(child, kinds + 1, path, queries);
        path.pop_back();
    }
    if (!any && queries.size() < maxQueries)
        complete();
}

// Keeps the last answer of a lookup and checks that it survives calls that
// find nothing.
class LastAnswer {
  public:
    void update(const char* answer) {
        if (answer != nullptr) {
            pointer_ = answer;
            copy_ = answer;
        } else if (pointer_ != nullptr && copy_ != pointer_) {
            fuzz::violated("an answer changed after a call that found nothing");
        }
    }

  private:
    const char* pointer_ = nullptr;
    std::string copy_;
};

void checkAnswer(const char* answer, bool expected, const std::string& text, const char* what) {
    if ((answer != nullptr) != expected || (answer != nullptr && text != answer))
        fuzz::violated(what);
}

void lookUpDois(const pugi::xml_document& doc, bool parsed) {
    std::vector<DoiQuery> queries;
    const char* const kinds[] = {"platform", "sensor", "level", "suite", "version", nullptr};
    std::vector<std::string> path;
    if (parsed)
        collectDois(doc.child("EID"), kinds, path, queries);
    if (queries.empty())
        queries.push_back({"aqua", "modis", "l2", "oc", "1"});
    static LastAnswer last;
    for (std::size_t i = 0, n = queries.size(); i < n; ++i) {
        DoiQuery variant = queries[i];
        variant.platform = changeCase(variant.platform, std::tolower);
        variant.sensor = changeCase(variant.sensor, std::tolower);
        variant.version += ".2";
        queries.push_back(variant);
    }
    // The library answers only from a table that parses and has its top
    // element; otherwise every call meets a fault. A document that does not
    // parse may still hold a partial tree, which is no table.
    const bool table = parsed && doc.child("EID");
    for (const DoiQuery& q : queries) {
        const char* doi = getDOI(q.platform.c_str(), q.sensor.c_str(), q.level.c_str(),
                                 q.suite.c_str(), q.version.c_str());
        if (fuzz::faulted() == table)
            fuzz::violated("getDOI met a fault for a good table, or none for a bad one");
        std::string expected;
        checkAnswer(doi, table && expectedDoi(doc, q, &expected), expected,
                    "getDOI differs from the table");
        last.update(doi);
    }
}

void lookUpKeywords(const pugi::xml_document& doc, bool parsed) {
    std::vector<std::string> suites;
    pugi::xml_node root = parsed ? doc.child("GCMDKeywords") : pugi::xml_node();
    for (pugi::xml_node suite = root.child("suite"); suite && suites.size() < maxQueries;
         suite = suite.next_sibling("suite"))
        suites.push_back(suite.attribute("name").value());
    suites.push_back("absent");
    static LastAnswer last;
    const bool table = static_cast<bool>(root);
    for (const std::string& suite : suites) {
        const char* list = getGCMDKeywords(suite.c_str());
        if (fuzz::faulted() == table)
            fuzz::violated("getGCMDKeywords met a fault for a good table, or none for a bad one");
        std::string expected;
        checkAnswer(list, table && expectedKeywords(doc, suite, &expected), expected,
                    "getGCMDKeywords differs from the table");
        last.update(list);
        // The keywords one by one are the answer's, and join into it.
        int count = kesinfoKeywordCount(suite.c_str());
        if (fuzz::faulted() == table || (table && (count < 0) != (list == nullptr)))
            fuzz::violated("kesinfoKeywordCount and getGCMDKeywords disagree");
        std::string joined;
        for (int i = 0; i < count; ++i)
            joined.append(i == 0 ? "" : "; ").append(kesinfoKeyword(i));
        if (list != nullptr && joined != list)
            fuzz::violated("the keyword list does not join into getGCMDKeywords' answer");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeFile("common/doi.xml", data, size);
    fuzz::writeFile("common/GCMDKeywords.xml", data, size);
    pugi::xml_document doc;
    bool parsed = static_cast<bool>(doc.load_buffer(data, size));
    lookUpDois(doc, parsed);
    lookUpKeywords(doc, parsed);
    return 0;
}
