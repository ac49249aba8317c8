// The product record: clearing, copying, printing and the full product name,
// and what the record's exported calls do inside the boundary (api/record.cpp).
// Records own their strings; every operation that replaces a string releases
// the block it replaces, once its replacement is had: a record that a fault
// interrupts holds valid strings (some old, some new) and can be freed.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "boundary.h"
#include "catalogueTables.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "productRecord.h"
#include "threadResults.h"

namespace {

// replaceString for a field that does not hold `text` already, kept out of
// line so that the test that most fields pass is inlined.
__attribute__((noinline)) void replaceDifferentString(char** field, const char* text) {
    if (text == nullptr) {
        std::free(*field);
        *field = nullptr;
        return;
    }
    std::size_t length = std::strlen(text);
    if (*field != nullptr && std::strlen(*field) >= length) {
        std::memcpy(*field, text, length + 1);
        return;
    }
    char* copy = kesinfo::duplicate(text);
    std::free(*field);
    *field = copy;
}

// Stores a copy of `text` in *field, or null when `text` is null. Clearing
// and copying run for every entry a walk delivers, so the field's block is
// reused when it is large enough: the record owns it, and it holds at least
// its text's length. Records never share blocks, so `text` lies elsewhere.
// A new block is had before the old one goes. Refilling a record mostly
// stores the texts that it holds already.
void replaceString(char** field, const char* text) {
    if (text != nullptr && *field != nullptr && std::strcmp(*field, text) == 0)
        return;
    replaceDifferentString(field, text);
}

// What the C library's printf would print for a null string, without ever
// handing it a null pointer.
const char* printable(const char* text) {
    return text != nullptr ? text : "(null)";
}

// Appends `text` at `*used` within a buffer of `size` bytes, cutting it so
// that the result stays NUL-terminated.
void appendCut(char* buffer, std::size_t size, std::size_t* used, const char* text) {
    std::size_t room = size - 1 - *used;
    std::size_t length = std::strlen(text);
    if (length > room)
        length = room;
    std::memcpy(buffer + *used, text, length);
    *used += length;
    buffer[*used] = '\0';
}

// productFields.def names every field of the record once, in record order,
// with the field's type.
constexpr std::size_t kFieldOffsets[] = {
#define KESINFO_STRING_FIELD(name, cleared) offsetof(productInfo_str, name),
#define KESINFO_INT_FIELD(name, cleared) offsetof(productInfo_str, name),
#define KESINFO_DOUBLE_FIELD(name, cleared) offsetof(productInfo_str, name),
#include "productFields.def"
};
static_assert(std::size(kFieldOffsets) == 27, "the record has 27 fields");

constexpr bool inRecordOrder() {
    for (std::size_t i = 1; i < std::size(kFieldOffsets); ++i)
        if (kFieldOffsets[i] <= kFieldOffsets[i - 1])
            return false;
    return true;
}
static_assert(inRecordOrder(), "productFields.def follows the record's order");

#define KESINFO_STRING_FIELD(name, cleared)                                                        \
    static_assert(std::is_same_v<decltype(productInfo_str::name), char*>, #name " is a string");
#define KESINFO_INT_FIELD(name, cleared)                                                           \
    static_assert(std::is_same_v<decltype(productInfo_str::name), int>, #name " is an int");
#define KESINFO_DOUBLE_FIELD(name, cleared)                                                        \
    static_assert(std::is_same_v<decltype(productInfo_str::name), double>, #name " is a double");
#include "productFields.def"

} // namespace

namespace kesinfo {

void freeRecord(productInfo_str* info) {
#define KESINFO_STRING_FIELD(name, cleared) std::free(info->name);
#include "productFields.def"
    std::free(info);
}

void clearRecord(productInfo_str* info) {
#define KESINFO_STRING_FIELD(name, cleared) replaceString(&info->name, cleared);
#define KESINFO_INT_FIELD(name, cleared) info->name = cleared;
#define KESINFO_DOUBLE_FIELD(name, cleared) info->name = cleared;
#include "productFields.def"
}

void clearRecordExcept(productInfo_str* info, unsigned keep) {
#define KESINFO_STRING_FIELD(name, cleared)                                                        \
    if ((keep & bitOf(recordString_##name)) == 0)                                                  \
        replaceString(&info->name, cleared);
#define KESINFO_INT_FIELD(name, cleared) info->name = cleared;
#define KESINFO_DOUBLE_FIELD(name, cleared) info->name = cleared;
#include "productFields.def"
}

void copyRecordDiffering(productInfo_str* dest, const productInfo_str* src, unsigned differing) {
#define KESINFO_STRING_FIELD(name, cleared)                                                        \
    if ((differing & bitOf(recordString_##name)) != 0)                                             \
        replaceDifferentString(&dest->name, src->name);                                            \
    else                                                                                           \
        replaceString(&dest->name, src->name);
#define KESINFO_INT_FIELD(name, cleared) dest->name = src->name;
#define KESINFO_DOUBLE_FIELD(name, cleared) dest->name = src->name;
#include "productFields.def"
}

void copyRecord(productInfo_str* dest, const productInfo_str* src) {
#define KESINFO_STRING_FIELD(name, cleared) replaceString(&dest->name, src->name);
#define KESINFO_INT_FIELD(name, cleared) dest->name = src->name;
#define KESINFO_DOUBLE_FIELD(name, cleared) dest->name = src->name;
#include "productFields.def"
}

} // namespace kesinfo

namespace {

void printRecord(const char* productNameFull, const productInfo_str* info) {
    std::printf("fullProductName=%s\n", printable(productNameFull));
#define KESINFO_STRING_FIELD(name, cleared) std::printf(#name "=%s\n", printable(info->name));
#define KESINFO_INT_FIELD(name, cleared) std::printf(#name "=%d\n", info->name);
#define KESINFO_DOUBLE_FIELD(name, cleared) std::printf(#name "=%g\n", info->name);
#include "productFields.def"
}

// The name is composed in one 512-byte buffer. A name longer than 511 bytes is
// cut at 511 bytes; a null prefix or suffix (a cleared record) counts as empty.
char* composeNameFull(const productInfo_str* info) {
    char(&nameFull)[kesinfo::kNameFullSize] = kesinfo::threadResults().productNameFull;
    std::size_t used = 0;
    nameFull[0] = '\0';
    appendCut(nameFull, sizeof nameFull, &used, info->prefix != nullptr ? info->prefix : "");
    if (info->paramDesignator == nullptr || std::strcmp(info->paramDesignator, "none") != 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", info->prod_ix);
        appendCut(nameFull, sizeof nameFull, &used, number);
    }
    appendCut(nameFull, sizeof nameFull, &used, info->suffix != nullptr ? info->suffix : "");
    return nameFull;
}

} // namespace

using kesinfo::refusedNull;

namespace kesinfo::calls {

void initProductInfo(productInfo_str* info) {
    if (refusedNull(info, "initProductInfo", "info"))
        return;
    std::memset(info, 0, sizeof(*info));
    clearRecord(info);
}

productInfo_str* allocateProductInfo() {
    auto* info = static_cast<productInfo_str*>(allocate(sizeof(productInfo_str), "productInfo"));
    try {
        clearRecord(info);
    } catch (...) {
        freeRecord(info);
        throw;
    }
    return info;
}

void freeProductInfo(productInfo_str* info) {
    // A null record is nothing to free, as for free().
    if (info != nullptr)
        freeRecord(info);
}

void clearProductInfo(productInfo_str* info) {
    if (!refusedNull(info, "clearProductInfo", "info"))
        clearRecord(info);
}

void copyProductInfo(productInfo_str* dest, const productInfo_str* src) {
    if (!refusedNull(dest, "copyProductInfo", "dest") &&
        !refusedNull(src, "copyProductInfo", "src"))
        copyRecord(dest, src);
}

void printProductInfo(const char* productNameFull, const productInfo_str* info) {
    // A null name is printed as a null field is.
    if (!refusedNull(info, "printProductInfo", "info"))
        printRecord(productNameFull, info);
}

char* getProductNameFull(const productInfo_str* info) {
    if (refusedNull(info, "getProductNameFull", "info"))
        return nullptr;
    return composeNameFull(info);
}

void copyProductInfoHeader(productInfo_str* dest, const productInfo_str* src) {
    if (refusedNull(dest, "copyProductInfoHeader", "dest") ||
        refusedNull(src, "copyProductInfoHeader", "src"))
        return;
    replaceString(&dest->productName, src->productName);
    replaceString(&dest->paramDesignator, src->paramDesignator);
    dest->paramWaveMin = src->paramWaveMin;
    dest->paramWaveMax = src->paramWaveMax;
}

} // namespace kesinfo::calls

namespace kesinfo {

char* reserveText(char** field, std::size_t length) {
    if (*field == nullptr || std::strlen(*field) < length) {
        // The new block first, so that a fault leaves the old text in place.
        // The library's own allocator: the caller's allocateMemory would run
        // without the lock in the middle of a walk.
        char* block = static_cast<char*>(allocateZeroed(length + 1, "productInfo string"));
        std::free(*field);
        *field = block;
    }
    (*field)[length] = '\0';
    return *field;
}

} // namespace kesinfo
