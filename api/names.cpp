// The exported questions about the names the catalogue answers to, each the
// boundary over its internal answer (catalogue/productNames.cpp). The
// catalogue's walk ends when one of them meets a fault, as it does for the
// walk's own calls.
#include "boundary.h"
#include "kesinfo.h"
#include "productNames.h"

using kesinfo::atBoundaryUndoing;
using kesinfo::atStatelessBoundary;
using kesinfo::endCatalogueWalk;

extern "C" {

// clang-format off
int kesinfoRecordFieldCount(void) { return atStatelessBoundary(0, [] { return kesinfo::recordFieldCount(); }); }
const char* kesinfoRecordField(int index, int* type, size_t* offset) { return atStatelessBoundary<const char*>(nullptr, [&] { return kesinfo::recordField(index, type, offset); }); }
size_t kesinfoRecordSize(void) { return atStatelessBoundary<size_t>(0, [] { return kesinfo::recordSize(); }); }
int kesinfoEntryKind(const productInfo_str* info) { return atStatelessBoundary(-1, [&] { return kesinfo::entryKind(info); }); }
const char* kesinfoEntryPattern(const productInfo_str* info) { return atStatelessBoundary<const char*>(nullptr, [&] { return kesinfo::entryPatternText(info); }); }
int kesinfoSensorProducts(int sensorId) { return atBoundaryUndoing(-1, endCatalogueWalk, [&] { return kesinfo::sensorProducts(sensorId); }); }
const char* kesinfoSensorProduct(int index, int* entry, int* isPattern) { return atStatelessBoundary<const char*>(nullptr, [&] { return kesinfo::sensorProduct(index, entry, isPattern); }); }
int kesinfoNameKind(const char* productName) { return atBoundaryUndoing(-1, endCatalogueWalk, [&] { return kesinfo::nameKind(productName); }); }
int kesinfoNearMiss(const char* productName, int sensorId, int* count) { return atBoundaryUndoing(-1, endCatalogueWalk, [&] { return kesinfo::nearMiss(productName, sensorId, count); }); }
const char* kesinfoNearMissItem(int index) { return atStatelessBoundary<const char*>(nullptr, [&] { return kesinfo::nearMissItem(index); }); }
// clang-format on

} // extern "C"
