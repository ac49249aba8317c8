// The product record: clearing, copying, printing and the full product name.
// Records own their strings; every operation that replaces a string releases
// the block it replaces.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"

using kesinfo::duplicate;

namespace {

// Releases *field and stores a copy of `text`, or null when `text` is null.
void replaceString(char** field, const char* text) {
    std::free(*field);
    *field = text != nullptr ? duplicate(text) : nullptr;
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

} // namespace

extern "C" {

void initProductInfo(productInfo_str* info) {
    std::memset(info, 0, sizeof(*info));
    clearProductInfo(info);
}

productInfo_str* allocateProductInfo(void) {
    auto* info =
        static_cast<productInfo_str*>(allocateMemory(sizeof(productInfo_str), "productInfo"));
    clearProductInfo(info);
    return info;
}

void freeProductInfo(productInfo_str* info) {
    char** strings[] = {&info->description,     &info->units,        &info->palette,
                        &info->paramDesignator, &info->standardName, &info->category,
                        &info->dataType,        &info->prefix,       &info->suffix,
                        &info->algorithmName,   &info->productName,  &info->displayScale,
                        &info->reference,       &info->comment,      &info->titleFormat};
    for (char** field : strings)
        std::free(*field);
    std::free(info);
}

void clearProductInfo(productInfo_str* info) {
    replaceString(&info->description, "no description");
    replaceString(&info->units, "unspecified");
    replaceString(&info->palette, "default");
    replaceString(&info->paramDesignator, "none");
    info->paramWaveMin = -1;
    info->paramWaveMax = -1;
    replaceString(&info->standardName, nullptr);
    replaceString(&info->category, "Miscellaneous");
    replaceString(&info->dataType, "float");
    replaceString(&info->prefix, nullptr);
    replaceString(&info->suffix, nullptr);
    replaceString(&info->algorithmName, "");
    replaceString(&info->productName, "");
    info->cat_ix = -1;
    info->prod_ix = -1;
    info->rank = 2;
    info->fillValue = -32767;
    info->validMin = 0;
    info->validMax = 0;
    replaceString(&info->displayScale, "linear");
    info->displayMin = 0;
    info->displayMax = 0;
    info->scaleFactor = 1;
    info->addOffset = 0;
    replaceString(&info->reference, nullptr);
    replaceString(&info->comment, nullptr);
    replaceString(&info->titleFormat, "no format string");
}

void copyProductInfo(productInfo_str* dest, const productInfo_str* src) {
    replaceString(&dest->description, src->description);
    replaceString(&dest->units, src->units);
    replaceString(&dest->palette, src->palette);
    replaceString(&dest->paramDesignator, src->paramDesignator);
    dest->paramWaveMin = src->paramWaveMin;
    dest->paramWaveMax = src->paramWaveMax;
    replaceString(&dest->standardName, src->standardName);
    replaceString(&dest->category, src->category);
    replaceString(&dest->dataType, src->dataType);
    replaceString(&dest->prefix, src->prefix);
    replaceString(&dest->suffix, src->suffix);
    replaceString(&dest->algorithmName, src->algorithmName);
    replaceString(&dest->productName, src->productName);
    dest->cat_ix = src->cat_ix;
    dest->prod_ix = src->prod_ix;
    dest->rank = src->rank;
    dest->fillValue = src->fillValue;
    dest->validMin = src->validMin;
    dest->validMax = src->validMax;
    replaceString(&dest->displayScale, src->displayScale);
    dest->displayMin = src->displayMin;
    dest->displayMax = src->displayMax;
    dest->scaleFactor = src->scaleFactor;
    dest->addOffset = src->addOffset;
    replaceString(&dest->reference, src->reference);
    replaceString(&dest->comment, src->comment);
    replaceString(&dest->titleFormat, src->titleFormat);
}

void printProductInfo(const char* productNameFull, const productInfo_str* info) {
    std::printf("fullProductName=%s\n", printable(productNameFull));
    std::printf("description=%s\n", printable(info->description));
    std::printf("units=%s\n", printable(info->units));
    std::printf("palette=%s\n", printable(info->palette));
    std::printf("paramDesignator=%s\n", printable(info->paramDesignator));
    std::printf("paramWaveMin=%d\n", info->paramWaveMin);
    std::printf("paramWaveMax=%d\n", info->paramWaveMax);
    std::printf("standardName=%s\n", printable(info->standardName));
    std::printf("category=%s\n", printable(info->category));
    std::printf("dataType=%s\n", printable(info->dataType));
    std::printf("prefix=%s\n", printable(info->prefix));
    std::printf("suffix=%s\n", printable(info->suffix));
    std::printf("algorithmName=%s\n", printable(info->algorithmName));
    std::printf("productName=%s\n", printable(info->productName));
    std::printf("cat_ix=%d\n", info->cat_ix);
    std::printf("prod_ix=%d\n", info->prod_ix);
    std::printf("rank=%d\n", info->rank);
    std::printf("fillValue=%g\n", info->fillValue);
    std::printf("validMin=%g\n", info->validMin);
    std::printf("validMax=%g\n", info->validMax);
    std::printf("displayScale=%s\n", printable(info->displayScale));
    std::printf("displayMin=%g\n", info->displayMin);
    std::printf("displayMax=%g\n", info->displayMax);
    std::printf("scaleFactor=%g\n", info->scaleFactor);
    std::printf("addOffset=%g\n", info->addOffset);
    std::printf("reference=%s\n", printable(info->reference));
    std::printf("comment=%s\n", printable(info->comment));
    std::printf("titleFormat=%s\n", printable(info->titleFormat));
}

// The name is composed in one 512-byte buffer. A name longer than 511 bytes is
// cut at 511 bytes; a null prefix or suffix (a cleared record) counts as empty.
char* getProductNameFull(const productInfo_str* info) {
    static char nameFull[512];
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

} // extern "C"

void copyProductInfoHeader(productInfo_str* dest, const productInfo_str* src) {
    replaceString(&dest->productName, src->productName);
    replaceString(&dest->paramDesignator, src->paramDesignator);
    dest->paramWaveMin = src->paramWaveMin;
    dest->paramWaveMax = src->paramWaveMax;
}
