// The catalogue's exported functions: the walk and the lookup with C
// linkage, and the steps of kesinfo_catalogue.hpp with C++ linkage. Each runs
// its call through the boundary, where a fault also ends the walk.
#include <pugixml.hpp>

#include "catalogueState.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"

using kesinfo::catalogue::catalogueCall;
namespace calls = kesinfo::calls;
namespace steps = kesinfo::steps;

// An xml_node is a light handle that owns nothing, so passing it by value copies no XML; the
// document it points into must stay loaded until the call returns.
void readParamDesignator(productInfo_str* info, pugi::xml_node node) {
    catalogueCall([&] { calls::readParamDesignator(info, node); });
}

void readSingleRange(productInfo_str* info, pugi::xml_node node) {
    catalogueCall([&] { calls::readSingleRange(info, node); });
}

void readRange(productInfo_str* info, pugi::xml_node node, int wave) {
    catalogueCall([&] { calls::readRange(info, node, wave); });
}

// With no result to return, a fault here can't show in a return value; the kept message is where a
// caller can look for it.
void readProductHeader() {
    catalogueCall([] { calls::readProductHeader(); });
}

void readProduct(int wave) {
    catalogueCall([&] { calls::readProduct(wave); });
}

void readAlgorithmHeader() {
    catalogueCall([] { calls::readAlgorithmHeader(); });
}

void readAlgorithm(int wave) {
    catalogueCall([&] { calls::readAlgorithm(wave); });
}

// This and the next functions wrap kesinfo::steps, which the library itself calls directly inside
// one call, so the boundary is passed once and not at every cursor move.
void initXmlFile() {
    catalogueCall([] { steps::initXmlFile(); });
}

void checkProductNode() {
    catalogueCall([] { steps::checkProductNode(); });
}

void checkAlgorithmNode() {
    catalogueCall([] { steps::checkAlgorithmNode(); });
}

void findFirstAlgorithmHeader() {
    catalogueCall([] { steps::findFirstAlgorithmHeader(); });
}

// The fault value 0 is also the value that ends a loop over the headers, so a fault stops such a
// loop instead of letting it spin.
int findNextAlgorithmHeader() {
    return catalogueCall(0, [] { return steps::findNextAlgorithmHeader(); });
}

// As 0 replaces the result after a fault, a nonzero result came from the comparison itself.
int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue) {
    return catalogueCall(0,
                         [&] { return calls::compareAlgorithmHeader(name, sensorId, paramValue); });
}

extern "C" {

void getFirstProductInfo(productInfo_str* info) {
    catalogueCall([&] { calls::getFirstProductInfo(info); });
}

// Returns nonzero while there is another entry. With 100 entries, getFirstProductInfo fills the
// first and this succeeds 99 times, then gives 0. A fault gives 0 too, so a walk cut short looks
// like a finished one.
int getNextProductInfo(productInfo_str* info) {
    return catalogueCall(0, [&] { return calls::getNextProductInfo(info); });
}

int findProductInfo(const char* productName, int sensorId, productInfo_str* info) {
    return catalogueCall(0, [&] { return calls::findProductInfo(productName, sensorId, info); });
}

} // extern "C"
