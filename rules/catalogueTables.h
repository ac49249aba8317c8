// The catalogue's format as tables, shared by the readers and by the data-root
// check so that the two cannot drift apart: the elements of product.xml and
// the record field each one sets, the values of paramDesignator and the
// default chlorophyll product of each sensor. No state, no I/O.
#ifndef KESINFO_CATALOGUE_TABLES_H
#define KESINFO_CATALOGUE_TABLES_H

#include <cstring>
#include <string_view>

#include "kesinfo.h"
#include "sensorTable.h"

namespace kesinfo {

// The catalogue's path below the data root, with its "/".
inline constexpr const char* kCatalogueTail = "/common/product.xml";

// The record's string fields by position in productFields.def, for masks
// over them.
enum RecordString : unsigned {
#define KESINFO_STRING_FIELD(name, cleared) recordString_##name,
#include "productFields.def"
    recordStringCount
};
constexpr unsigned bitOf(RecordString field) {
    return 1u << field;
}
static_assert(recordStringCount <= 32, "masks of string fields are unsigned");

// The mask bit of the string field named `field`, or 0 for any other name.
constexpr unsigned stringFieldBit(std::string_view field) {
    unsigned bit = 0;
#define KESINFO_STRING_FIELD(name, cleared)                                                        \
    if (field == #name)                                                                            \
        bit = bitOf(recordString_##name);
#include "productFields.def"
    return bit;
}

enum class ChildKind { Text, Decimal, Integer, Designator, Template, Range, Algorithm };
enum class ChildOccurs { Optional, Required, Many };

struct CatalogueChild {
    const char* name;
    ChildKind kind;
    ChildOccurs occurs;
    const char* field; // the record field that its value sets, or "none"
    // stringFieldBit(field), worked out with the table: readers ask it of
    // every entry they read.
    unsigned fieldBit;
};

#define KESINFO_CHILD_ENTRY(name, kind, occurs, field)                                             \
    CatalogueChild{#name, ChildKind::kind, ChildOccurs::occurs, #field, stringFieldBit(#field)},
#define KESINFO_CHILD_SKIP(name, kind, occurs, field)

#define KESINFO_CHILD_Product KESINFO_CHILD_ENTRY
#define KESINFO_CHILD_Algorithm KESINFO_CHILD_SKIP
#define KESINFO_CHILD_Range KESINFO_CHILD_SKIP
#define KESINFO_CATALOGUE_CHILD(parent, name, kind, occurs, field)                                 \
    KESINFO_CHILD_##parent(name, kind, occurs, field)
inline constexpr CatalogueChild kProductChildren[] = {
#include "catalogueElements.def"
};
#undef KESINFO_CHILD_Product
#undef KESINFO_CHILD_Algorithm
#define KESINFO_CHILD_Product KESINFO_CHILD_SKIP
#define KESINFO_CHILD_Algorithm KESINFO_CHILD_ENTRY
inline constexpr CatalogueChild kAlgorithmChildren[] = {
#include "catalogueElements.def"
};
#undef KESINFO_CHILD_Algorithm
#undef KESINFO_CHILD_Range
#define KESINFO_CHILD_Algorithm KESINFO_CHILD_SKIP
#define KESINFO_CHILD_Range KESINFO_CHILD_ENTRY
inline constexpr CatalogueChild kRangeChildren[] = {
#include "catalogueElements.def"
};
#undef KESINFO_CHILD_Product
#undef KESINFO_CHILD_Algorithm
#undef KESINFO_CHILD_Range
#undef KESINFO_CATALOGUE_CHILD
#undef KESINFO_CHILD_ENTRY
#undef KESINFO_CHILD_SKIP

// Whether `field` names a field of the record, or is "none".
constexpr bool isRecordFieldOrNone(std::string_view field) {
    bool known = field == "none";
#define KESINFO_STRING_FIELD(name, cleared) known = known || field == #name;
#define KESINFO_INT_FIELD(name, cleared) known = known || field == #name;
#define KESINFO_DOUBLE_FIELD(name, cleared) known = known || field == #name;
#include "productFields.def"
    return known;
}

template <std::size_t N> constexpr bool fieldsAreKnown(const CatalogueChild (&table)[N]) {
    for (const CatalogueChild& child : table)
        if (!isRecordFieldOrNone(child.field))
            return false;
    return true;
}
static_assert(fieldsAreKnown(kProductChildren) && fieldsAreKnown(kAlgorithmChildren) &&
                  fieldsAreKnown(kRangeChildren),
              "catalogueElements.def names fields of productFields.def");

// The string fields that the children of `table` from `first` on set, of
// those in `present` (a mask over the table) alone; of the Text children
// alone when `textsOnly`.
constexpr unsigned stringFieldsOf(const CatalogueChild* table, std::size_t count, std::size_t first,
                                  unsigned present, bool textsOnly) {
    unsigned fields = 0;
    for (std::size_t i = first; i < count; ++i)
        if ((present & (1u << i)) != 0 && (!textsOnly || table[i].kind == ChildKind::Text))
            fields |= table[i].fieldBit;
    return fields;
}

// The child of that name in the table, or null.
template <std::size_t N>
const CatalogueChild* findCatalogueChild(const CatalogueChild (&table)[N], const char* name) {
    for (const CatalogueChild& child : table)
        if (std::strcmp(child.name, name) == 0)
            return &child;
    return nullptr;
}

// A spectral region that a paramDesignator may name: the designator becomes
// "wave", and the window widens to hold the region.
struct SpectralRegion {
    const char* name;
    int min;
    int max;
};

inline constexpr SpectralRegion kSpectralRegions[] = {
    {"uv", 100, 400},     {"visible", 400, 725},     {"nir", 725, 1400},
    {"swir", 1400, 3000}, {"emissive", 3000, 15000},
};

// The region of that name, or null.
inline const SpectralRegion* findSpectralRegion(const char* name) {
    for (const SpectralRegion& region : kSpectralRegions)
        if (std::strcmp(region.name, name) == 0)
            return &region;
    return nullptr;
}

// The designators that stand for themselves and end the reading of
// paramDesignator children.
inline constexpr const char* kFinalDesignators[] = {"none", "band", "int"};

} // namespace kesinfo

#endif // KESINFO_CATALOGUE_TABLES_H
