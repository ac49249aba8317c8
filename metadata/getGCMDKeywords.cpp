// The science keyword lookup: the keywords listed under a product suite in the
// keyword table, joined with "; ". Owns keyStr, the result string that
// outlives the call, and the table kept between calls.
#include <string>
#include <utility>

#include "boundary.h"
#include "kesinfo.h"
#include "metadataFile.h"

namespace {

const char* lookUpKeywords(const char* suite) {
    // Created on the first call (safely, should first calls race) and released
    // at process exit; only a call that finds a list rebuilds it.
    static std::string keyStr;

    pugi::xml_node top = kesinfo::loadMetadataTable(kesinfo::keywordTable(),
                                                    "/common/GCMDKeywords.xml", "GCMDKeywords");
    // A null suite is outside the contract and matches no suite. When no suite
    // matches, the empty handle has no keyword child either.
    pugi::xml_node keyword = kesinfo::findNamedChild(top, "suite", suite).child("keyword");
    if (!keyword)
        return nullptr;

    // Only keywords directly under the suite count; other siblings are skipped.
    std::string list = keyword.text().get();
    while ((keyword = keyword.next_sibling("keyword")))
        list.append("; ").append(keyword.text().get());
    // Built aside first, so that a failure on the way leaves the previous list.
    keyStr = std::move(list);
    return keyStr.c_str();
}

} // namespace

extern "C" const char* getGCMDKeywords(const char* suite) {
    return kesinfo::atBoundary<const char*>(nullptr, [&] { return lookUpKeywords(suite); });
}
