// The science keyword table's format: where it lies, which elements hold a
// suite's keywords, and how the keywords join into the one string that
// getGCMDKeywords answers. Stateless; the list and the joined answer are both
// made here, so that the two always agree.
#ifndef KESINFO_RULES_KEYWORD_LIST_H
#define KESINFO_RULES_KEYWORD_LIST_H

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace kesinfo {

// The table's path below the data root, with its "/", and its elements.
inline constexpr const char* kKeywordTail = "/common/GCMDKeywords.xml";
inline constexpr const char* kKeywordTop = "GCMDKeywords";
inline constexpr const char* kKeywordSuite = "suite";
inline constexpr const char* kKeyword = "keyword";

// What stands between two keywords of the joined answer. A keyword may hold
// it too, so the joined answer cannot be split back into the keywords.
inline constexpr const char* kKeywordSeparator = "; ";

// Calls `visit` with the text of each keyword of `suite`, in document order:
// the keyword elements directly under it (others, and deeper ones, do not
// count), each its first text node as pugixml gives it, an element without
// text an empty keyword.
template <typename Visit> void forEachKeyword(pugi::xml_node suite, Visit&& visit) {
    for (pugi::xml_node keyword = suite.child(kKeyword); keyword;
         keyword = keyword.next_sibling(kKeyword))
        visit(keyword.text().get());
}

// The keywords of `suite`, one item each; empty when it has none.
std::vector<std::string> suiteKeywords(pugi::xml_node suite);

// The keywords joined as getGCMDKeywords answers them.
std::string joinKeywords(const std::vector<std::string>& keywords);
// The keywords of `suite` joined so, without making the list first.
std::string joinedKeywords(pugi::xml_node suite);

} // namespace kesinfo

#endif // KESINFO_RULES_KEYWORD_LIST_H
