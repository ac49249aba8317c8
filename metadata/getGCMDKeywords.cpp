// The science keyword lookup: the keywords listed under a product suite in the
// keyword table, joined with "; " or one by one, and the suites that the
// lookup answers. The results are the calling thread's; the table is the one
// kept between calls (metadataFile.h).
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "boundary.h"
#include "doiKeys.h"
#include "keywordList.h"
#include "metadataFile.h"
#include "metadataLookups.h"
#include "threadResults.h"

namespace kesinfo {

namespace {

pugi::xml_node keywordTop() {
    return loadMetadataTable(keywordTable(), kKeywordTail, kKeywordTop);
}

// The suite of the table `top` that the lookup reads, for a suite that has
// keywords; an empty handle otherwise. A null suite is answered with no list,
// once the table is loaded.
pugi::xml_node suiteWithKeywords(pugi::xml_node top, const char* suite, const char* function) {
    if (refusedNull(suite, function, "suite"))
        return pugi::xml_node();
    // When no suite matches, the empty handle has no keyword child either.
    pugi::xml_node node = findNamedChild(top, kKeywordSuite, suite);
    return node.child(kKeyword) ? node : pugi::xml_node();
}

// getGCMDKeywords's last suite and its list (none when the table has no
// keywords for it); never destroyed, as all process-wide state.
using LastKeywords = LastAnswer<1>;

LastKeywords& lastKeywords() {
    static LastKeywords& last = *new LastKeywords;
    return last;
}

template <typename Item> const char* itemAt(const std::vector<Item>& items, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return nullptr;
    return items[index].c_str();
}

} // namespace

const char* lookUpKeywords(const char* suite) {
    // The result is the calling thread's, created at its first call and kept
    // for the life of the process; only a call that finds a list rebuilds it.
    pugi::xml_node top = keywordTop();
    LastKeywords& last = lastKeywords();
    const char* const asked[1] = {suite};
    if (last.answers(keywordTable(), asked)) {
        return last.answerInto(threadResults().keywords);
    }
    pugi::xml_node node = suiteWithKeywords(top, suite, "getGCMDKeywords");
    // Built aside first, so that a failure on the way leaves the previous list.
    std::string list = node ? joinedKeywords(node) : std::string();
    last.keep(keywordTable(), asked, static_cast<bool>(node), list);
    if (!node)
        return nullptr;
    std::string& keyStr = threadResults().keywords;
    keyStr = std::move(list);
    return keyStr.c_str();
}

int keywordCount(const char* suite) {
    pugi::xml_node node = suiteWithKeywords(keywordTop(), suite, "kesinfoKeywordCount");
    if (!node)
        return -1;
    std::vector<std::string> list = suiteKeywords(node);
    std::vector<std::string>& kept = threadResults().keywordList;
    kept = std::move(list);
    return static_cast<int>(kept.size());
}

const char* keywordAt(int index) {
    return itemAt(threadResults().keywordList, index);
}

int keywordSuiteCount() {
    pugi::xml_node top = keywordTop();
    // The first suite of a name is the one that the lookup reads, and the
    // walk meets it first.
    std::set<std::string> named;
    std::vector<std::string> suites;
    for (pugi::xml_node suite : top.children(kKeywordSuite)) {
        pugi::xml_attribute name = suite.attribute("name");
        if (name && named.insert(name.value()).second && suite.child(kKeyword))
            suites.emplace_back(name.value());
    }
    std::vector<std::string>& kept = threadResults().keywordSuites;
    kept = std::move(suites);
    return static_cast<int>(kept.size());
}

const char* keywordSuiteAt(int index) {
    return itemAt(threadResults().keywordSuites, index);
}

} // namespace kesinfo
