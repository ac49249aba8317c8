// The catalogue's rules as tables, shared by the readers and by the data-root
// check so that the two cannot drift apart: the elements of product.xml, the
// values of paramDesignator and the default chlorophyll product of each sensor.
#ifndef KESINFO_CATALOGUE_TABLES_H
#define KESINFO_CATALOGUE_TABLES_H

#include <cstring>

#include "kesinfo.h"
#include "sensorTable.h"

namespace kesinfo {

// The catalogue's path below the data root, with its "/".
inline constexpr const char* kCatalogueTail = "/common/product.xml";

enum class ChildKind { Text, Decimal, Integer, Designator, Template, Range, Algorithm };
enum class ChildOccurs { Optional, Required, Many };

struct CatalogueChild {
    const char* name;
    ChildKind kind;
    ChildOccurs occurs;
};

#define KESINFO_CHILD_ENTRY(name, kind, occurs)                                                    \
    CatalogueChild{#name, ChildKind::kind, ChildOccurs::occurs},
#define KESINFO_CHILD_SKIP(name, kind, occurs)

#define KESINFO_CHILD_Product KESINFO_CHILD_ENTRY
#define KESINFO_CHILD_Algorithm KESINFO_CHILD_SKIP
#define KESINFO_CHILD_Range KESINFO_CHILD_SKIP
#define KESINFO_CATALOGUE_CHILD(parent, name, kind, occurs)                                        \
    KESINFO_CHILD_##parent(name, kind, occurs)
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

// clearRecord, leaving the string fields in `keep` (a mask of bitOf) as they are.
void clearRecordExcept(productInfo_str* info, unsigned keep);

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
// paramDesignator children: "none", "band" and "int".
inline bool isFinalDesignator(const char* name) {
    return std::strcmp(name, "none") == 0 || std::strcmp(name, "band") == 0 ||
           std::strcmp(name, "int") == 0;
}

} // namespace kesinfo

#endif // KESINFO_CATALOGUE_TABLES_H
