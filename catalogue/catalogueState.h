// What the catalogue's units share: the loaded catalogue's nodes, the cursor
// and the two scratch records, which productInfo.cpp owns (it loads and
// forgets them); the catalogue steps as the library runs them; and the
// exported calls' contract, argument checks included, that api/ runs through
// the boundary. Internal: never installed.
#ifndef KESINFO_CATALOGUE_STATE_H
#define KESINFO_CATALOGUE_STATE_H

#include <functional>
#include <pugixml.hpp>
#include <utility>

#include "boundary.h"
#include "kesinfo.h"

namespace kesinfo::catalogue {

extern pugi::xml_node productsNode;
extern pugi::xml_node productNode;     // the cursor's product
extern pugi::xml_node algorithmNode;   // the cursor's algorithm
extern productInfo_str* productInfo;   // what the product element gives
extern productInfo_str* algorithmInfo; // the entry: product and algorithm merged
extern char productXMLFileName[1024];

// The catalogue's faults that name their source line, raised in
// productInfo.cpp for every unit of the catalogue: callers and their tests
// know these messages by that source name.
[[noreturn]] void faultIllegalDesignator(const char* value);
[[noreturn]] void faultNoDefaultChlorophyll();

// Moves the cursor past the last entry, where the walk returns 0 until it is
// started again.
void endWalk();

// Forgets the loaded catalogue, its scratch records, the entry reads and the
// lookup index.
void forgetCatalogue();

// Forgets the lookup index and what the lookups know of the catalogue.
void forgetLookupIndex();

// Runs one exported catalogue function through the boundary. A fault ends the
// walk: the cursor may stand anywhere in an entry that could not be read.
template <typename Result, typename Body> Result catalogueCall(Result noAnswer, Body&& body) {
    return atBoundaryUndoing(noAnswer, endWalk, std::forward<Body>(body));
}

template <typename Body> void catalogueCall(Body&& body) {
    catalogueCall(0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}

} // namespace kesinfo::catalogue

// The catalogue steps as the library runs them, inside a call. The exported
// functions of the same names (api/catalogue.cpp) run these through the
// boundary; the library itself calls only these.
namespace kesinfo::steps {
void readParamDesignator(productInfo_str* info, pugi::xml_node node);
void readSingleRange(productInfo_str* info, pugi::xml_node node);
void readRange(productInfo_str* info, pugi::xml_node node, int wave);
void readProductHeader();
void readProduct(int wave);
void readAlgorithmHeader();
void readAlgorithm(int wave);
void initXmlFile();
void checkProductNode();
void checkAlgorithmNode();
void findFirstAlgorithmHeader();
int findNextAlgorithmHeader();
int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue);
void getFirstProductInfo(productInfo_str* info);
int getNextProductInfo(productInfo_str* info);
int findProductInfo(const char* productName, int sensorId, productInfo_str* info);
// The walk from the first entry to the last, each entry read fully as
// getFirstProductInfo and getNextProductInfo read it (so meeting the same
// faults), handed to `visit` in the readers' own record, which is valid only
// during the call: for the library's questions over every entry, which need
// no copy of their own.
void walkEntries(const std::function<void(const productInfo_str&)>& visit);
} // namespace kesinfo::steps

// The exported calls whose arguments are checked first (refusedNull): what
// each exported function of that name does inside the boundary.
namespace kesinfo::calls {
// The entry readers, refused (a fault) while no catalogue is loaded: before
// the first load, after a reload, after a load that failed.
void readProductHeader();
void readProduct(int wave);
void readAlgorithmHeader();
void readAlgorithm(int wave);
void readParamDesignator(productInfo_str* info, pugi::xml_node node);
void readSingleRange(productInfo_str* info, pugi::xml_node node);
void readRange(productInfo_str* info, pugi::xml_node node, int wave);
int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue);
void getFirstProductInfo(productInfo_str* info);
int getNextProductInfo(productInfo_str* info);
int findProductInfo(const char* productName, int sensorId, productInfo_str* info);
} // namespace kesinfo::calls

#endif // KESINFO_CATALOGUE_STATE_H
