// Placeholder: replaced by the catalogue work.
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"

void readParamDesignator(productInfo_str*, pugi::xml_node) {}
void readSingleRange(productInfo_str*, pugi::xml_node) {}
void readRange(productInfo_str*, pugi::xml_node, int) {}
void readProductHeader() {}
void readProduct(int) {}
void readAlgorithmHeader() {}
void readAlgorithm(int) {}
void initXmlFile() {}
void checkProductNode() {}
void checkAlgorithmNode() {}
void findFirstAlgorithmHeader() {}
int findNextAlgorithmHeader() {
    return 0;
}
int compareAlgorithmHeader(const char*, int, int*) {
    return 0;
}
extern "C" void getFirstProductInfo(productInfo_str*) {}
extern "C" int getNextProductInfo(productInfo_str*) {
    return 0;
}
extern "C" int findProductInfo(const char*, int, productInfo_str*) {
    return 0;
}
namespace kesinfo {
void resetCatalogueState() {}
} // namespace kesinfo
