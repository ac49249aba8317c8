// The product record's operations inside the library: the exported calls'
// contract (argument checks included), which api/record.cpp runs through the
// boundary, and the partial clear that the entry readers use.
#ifndef KESINFO_PRODUCT_RECORD_H
#define KESINFO_PRODUCT_RECORD_H

#include "kesinfo.h"

namespace kesinfo {

// clearRecord, leaving the string fields in `keep` (a mask of bitOf) as they are.
void clearRecordExcept(productInfo_str* info, unsigned keep);

} // namespace kesinfo

namespace kesinfo::calls {
void initProductInfo(productInfo_str* info);
productInfo_str* allocateProductInfo();
void freeProductInfo(productInfo_str* info);
void clearProductInfo(productInfo_str* info);
void copyProductInfo(productInfo_str* dest, const productInfo_str* src);
void printProductInfo(const char* productNameFull, const productInfo_str* info);
char* getProductNameFull(const productInfo_str* info);
void copyProductInfoHeader(productInfo_str* dest, const productInfo_str* src);
} // namespace kesinfo::calls

#endif // KESINFO_PRODUCT_RECORD_H
