// Internal steps of the product catalogue, exported with C++ linkage for
// programs that drive the catalogue cursor themselves. In return mode a fault
// returns (0 from the functions that return an int) with the message kept,
// and ends the walk. A null record, name or parameter pointer is answered as
// kesinfo.h says: nothing done, 0 returned. Each keeps a message of the kind
// KESINFO_KEPT_FAULT (kesinfoLastFaultKind), but compareAlgorithmHeader,
// which keeps a characteristics failure as findProductInfo does.
#ifndef KESINFO_CATALOGUE_HPP
#define KESINFO_CATALOGUE_HPP

#include <pugixml.hpp>

#include "kesinfo.h"

// Copies productName, paramDesignator, paramWaveMin and paramWaveMax only.
KESINFO_API void copyProductInfoHeader(productInfo_str* dest, const productInfo_str* src);

// Entry readers: fill the catalogue's scratch records from the current nodes.
KESINFO_API void readParamDesignator(productInfo_str* info, pugi::xml_node node);
KESINFO_API void readSingleRange(productInfo_str* info, pugi::xml_node node);
KESINFO_API void readRange(productInfo_str* info, pugi::xml_node node, int wave);
KESINFO_API void readProductHeader();
KESINFO_API void readProduct(int wave);
KESINFO_API void readAlgorithmHeader();
KESINFO_API void readAlgorithm(int wave);

// Loading and cursor moves.
KESINFO_API void initXmlFile();
KESINFO_API void checkProductNode();
KESINFO_API void checkAlgorithmNode();
KESINFO_API void findFirstAlgorithmHeader();
KESINFO_API int findNextAlgorithmHeader();

// 1 when `name` denotes the entry at the cursor; stores its parameter value.
KESINFO_API int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue);

#endif // KESINFO_CATALOGUE_HPP
