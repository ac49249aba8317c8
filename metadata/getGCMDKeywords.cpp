// The science keyword lookup: the keywords listed under a product suite in the
// keyword table, joined with "; ". Owns keyStr, the result string that
// outlives the call, and the table kept between calls.
#include <string>
#include <utility>

#include "boundary.h"
#include "kesinfo.h"
#include "metadataFile.h"
#include "metadataTables.h"
#include "threadResults.h"

namespace {

const char* lookUpKeywords(const char* suite) {
    pugi::xml_node top = kesinfo::loadMetadataTable(kesinfo::keywordTable(), kesinfo::kKeywordTail,
                                                    kesinfo::kKeywordTop);
    // A null suite is answered with no list, once the table is loaded. When no
    // suite matches, the empty handle has no keyword child either.
    if (kesinfo::refusedNull(suite, "getGCMDKeywords", "suite"))
        return nullptr;
    pugi::xml_node keyword =
        kesinfo::findNamedChild(top, kesinfo::kKeywordSuite, suite).child(kesinfo::kKeyword);
    if (!keyword)
        return nullptr;

    // Only keywords directly under the suite count; other siblings are skipped.
    std::string list = keyword.text().get();
    while ((keyword = keyword.next_sibling(kesinfo::kKeyword)))
        list.append("; ").append(keyword.text().get());
    // Built aside first, so that a failure on the way leaves the previous list.
    // The result is the calling thread's, created at its first call and kept
    // for the life of the process; only a call that finds a list rebuilds it.
    std::string& keyStr = kesinfo::threadResults().keywords;
    keyStr = std::move(list);
    return keyStr.c_str();
}

} // namespace

extern "C" const char* getGCMDKeywords(const char* suite) {
    return kesinfo::atBoundary<const char*>(nullptr, [&] { return lookUpKeywords(suite); });
}
