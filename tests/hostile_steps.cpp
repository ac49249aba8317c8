// The C++ half of the hostile caller: its own versions of the catalogue steps
// that the library exports with C++ linkage and also runs itself. Each would
// break every lookup and walk if the library called it.
#include <cstdlib>

#include "kesinfo_catalogue.hpp"

void copyProductInfoHeader(productInfo_str*, const productInfo_str*) {}
void readParamDesignator(productInfo_str*, pugi::xml_node) {}
void readSingleRange(productInfo_str*, pugi::xml_node) {}
void readRange(productInfo_str*, pugi::xml_node, int) {}
void readProductHeader() {}
void readProduct(int) {}
void readAlgorithmHeader() {}
void readAlgorithm(int) {}
void initXmlFile() {}
void checkProductNode() {
    std::abort();
}
void checkAlgorithmNode() {
    std::abort();
}
void findFirstAlgorithmHeader() {}
int findNextAlgorithmHeader() {
    return 0;
}
int compareAlgorithmHeader(const char*, int, int*) {
    return 0;
}
