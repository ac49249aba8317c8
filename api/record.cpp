// The product record's exported functions: each runs its call through the
// boundary, which decides what a fault becomes.
#include "boundary.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "productRecord.h"

using kesinfo::atBoundary;
namespace calls = kesinfo::calls;

extern "C" {

// The record functions use the plain boundary, not catalogueCall, so a fault in one of them does
// not end a catalogue walk in progress.
void initProductInfo(productInfo_str* info) {
    atBoundary([&] { calls::initProductInfo(info); });
}

// The caller owns the record and gives it back through freeProductInfo. Null means that a fault
// stopped the allocation, so test the pointer before use.
productInfo_str* allocateProductInfo(void) {
    return atBoundary<productInfo_str*>(nullptr, [] { return calls::allocateProductInfo(); });
}

void freeProductInfo(productInfo_str* info) {
    atBoundary([&] { calls::freeProductInfo(info); });
}

void clearProductInfo(productInfo_str* info) {
    atBoundary([&] { calls::clearProductInfo(info); });
}

void copyProductInfo(productInfo_str* dest, const productInfo_str* src) {
    atBoundary([&] { calls::copyProductInfo(dest, src); });
}

void printProductInfo(const char* productNameFull, const productInfo_str* info) {
    atBoundary([&] { calls::printProductInfo(productNameFull, info); });
}

char* getProductNameFull(const productInfo_str* info) {
    return atBoundary<char*>(nullptr, [&] { return calls::getProductNameFull(info); });
}

} // extern "C"

// Stands outside the extern "C" block, so it has C++ linkage like the steps in api/catalogue.cpp;
// moving it inside would change its symbol.
void copyProductInfoHeader(productInfo_str* dest, const productInfo_str* src) {
    atBoundary([&] { calls::copyProductInfoHeader(dest, src); });
}
