// The keyword list of a suite and its join.
#include "keywordList.h"

namespace kesinfo {

std::vector<std::string> suiteKeywords(pugi::xml_node suite) {
    std::vector<std::string> keywords;
    forEachKeyword(suite, [&](const char* text) { keywords.emplace_back(text); });
    return keywords;
}

std::string joinKeywords(const std::vector<std::string>& keywords) {
    std::string list;
    for (const std::string& keyword : keywords) {
        // Compared by address, not by text, so that a later keyword equal to the first still gets
        // its separator.
        if (&keyword != &keywords.front())
            list.append(kKeywordSeparator);
        list.append(keyword);
    }
    return list;
}

std::string joinedKeywords(pugi::xml_node suite) {
    std::string list;
    // A flag, not a test for an empty `list`: an empty first keyword leaves the list empty, yet a
    // separator must follow it, as in joinKeywords.
    bool first = true;
    forEachKeyword(suite, [&](const char* text) {
        if (!first)
            list.append(kKeywordSeparator);
        list.append(text);
        first = false;
    });
    return list;
}

} // namespace kesinfo
