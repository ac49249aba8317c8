// The names the catalogue answers to, as the library's faces ask for them:
// the record's fields, an entry's kind and pattern, the names a sensor
// supports with the entry each resolves to, whether a name needs a sensor,
// and why a name finds no entry. Each question walks the catalogue once.
#ifndef KESINFO_PRODUCT_NAMES_H
#define KESINFO_PRODUCT_NAMES_H

#include <cstddef>
#include <string>
#include <vector>

#include "kesinfo.h"

namespace kesinfo {

// ---- With the walk (catalogue/productInfo.cpp) --------------------------------

// Ends the walk, as a catalogue call that meets a fault ends it.
void endCatalogueWalk();

// ---- The record's fields --------------------------------------------------------

int recordFieldCount();
// The field's name, type (KESINFO_FIELD_...) and offset; null outside.
const char* recordField(int index, int* type, std::size_t* offset);
std::size_t recordSize();

// ---- Entries ----------------------------------------------------------------------

// KESINFO_ENTRY_... of a record's entry; -1 for a null record.
int entryKind(const productInfo_str* info);
// The names the entry answers to, as one pattern: "chl_oc3", "Rrs_<wave 400-725>".
std::string entryPattern(const productInfo_str& info);
// entryPattern in the calling thread's buffer; null for a null record.
const char* entryPatternText(const productInfo_str* info);

// ---- Names ------------------------------------------------------------------------

// The names sensor `sensorId` supports, kept for the calling thread and read
// with sensorProduct; -1 when its bands cannot be read (the fault kept).
int sensorProducts(int sensorId);
const char* sensorProduct(int index, int* entry, int* isPattern);

// KESINFO_NAME_... of a name without a sensor.
int nameKind(const char* name);

// KESINFO_MISS_... for a name that finds no entry, its items kept for the
// calling thread and read with nearMissItem; -1 when the sensor's bands that
// the answer needs cannot be read (the fault kept).
int nearMiss(const char* name, int sensorId, int* count);
const char* nearMissItem(int index);

} // namespace kesinfo

#endif // KESINFO_PRODUCT_NAMES_H
