// The general utilities the library relies on: trimming, integer validation,
// zero-filled allocation and the number conversions of data files. The
// exported names and the verbosity flag are in api/utilities.cpp.
//
// White space, for both trimmers, is what isspace() classifies as such in the
// C locale: blank, tab, line feed, vertical tab, form feed, carriage return.
//
// isValidInt accepts an optional leading minus sign but no plus sign and no
// surrounding blanks, and only values that fit an int (so that the caller's
// atoi is well defined). The minus sign lets a name that getProductNameFull
// composes from a negative parameter (abc_-1) be found again; a plus sign would
// let two spellings (abc_5, abc_+5) denote the same entry.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "boundary.h"
#include "kesinfo_internal.h"
#include "kesinfo_utilities.h"

namespace {
// The bounds [begin, end) of `str` without its leading and trailing white space.
void trimmedBounds(const char* str, std::size_t* begin, std::size_t* end) {
    std::size_t length = std::strlen(str);
    std::size_t b = 0;
    while (b < length && kesinfo::isCSpace(str[b]))
        ++b;
    std::size_t e = length;
    while (e > b && kesinfo::isCSpace(str[e - 1]))
        --e;
    *begin = b;
    *end = e;
}
} // namespace

namespace kesinfo {

int integerOf(const char* text) {
    const char* digit = text[0] == '-' ? text + 1 : text;
    int value = 0;
    int count = 0;
    for (; count < 9 && digit[count] >= '0' && digit[count] <= '9'; ++count)
        value = value * 10 + (digit[count] - '0');
    // A tenth digit could overflow: atoi reads those.
    if (count == 0 || (digit[count] >= '0' && digit[count] <= '9'))
        return std::atoi(text);
    return digit == text ? value : -value;
}

double decimalOf(const char* text) {
    const char* digit = text[0] == '-' ? text + 1 : text;
    long long value = 0;
    int count = 0;
    for (; count < 16 && digit[count] >= '0' && digit[count] <= '9'; ++count)
        value = value * 10 + (digit[count] - '0');
    if (count == 0 || count > 15 || digit[count] != '\0')
        return std::atof(text);
    auto whole = static_cast<double>(value);
    return digit == text ? whole : -whole;
}

float floatOf(double value) {
    // Round to nearest, ties to even: from FLT_MAX's upper half-way point on
    // (2^128 - 2^103, a tie that goes to the even infinity) the float is
    // infinite; between FLT_MAX and that point it is FLT_MAX.
    const double halfway = 0x1.ffffffp+127;
    double magnitude = std::fabs(value);
    if (!(magnitude > FLT_MAX))
        return static_cast<float>(value);
    float rounded = magnitude >= halfway ? HUGE_VALF : FLT_MAX;
    return value < 0 ? -rounded : rounded;
}

char* trimInPlace(char* str) {
    std::size_t begin, end;
    trimmedBounds(str, &begin, &end);
    if (begin > 0)
        std::memmove(str, str + begin, end - begin);
    str[end - begin] = '\0';
    return str;
}

char* trimmedCopy(const char* str) {
    std::size_t begin, end;
    trimmedBounds(str, &begin, &end);
    char* copy =
        mayAllocate(end - begin + 1) ? static_cast<char*>(std::malloc(end - begin + 1)) : nullptr;
    if (copy == nullptr)
        fault("-E- out of memory trimming a string of %zu bytes\n", end - begin);
    std::memcpy(copy, str + begin, end - begin);
    copy[end - begin] = '\0';
    return copy;
}

void* allocateCleared(std::size_t size, const char* what) {
    std::size_t bytes = size == 0 ? 1 : size;
    void* block = mayAllocate(bytes) ? std::calloc(1, bytes) : nullptr;
    if (block == nullptr)
        fault("-E- could not allocate %zu bytes for %s\n", size,
              what != nullptr ? what : "(unnamed)");
    return block;
}

bool validInt(const char* str) {
    if (str == nullptr)
        return false;
    const char* p = str;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p == '\0')
        return false;
    // Accumulate towards the negative side so that INT_MIN is representable.
    long long value = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    return negative || value <= INT_MAX;
}

} // namespace kesinfo
