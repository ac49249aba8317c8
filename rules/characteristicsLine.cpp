// Splitting the lines of a characteristics file, for the loader and the check.
#include "characteristicsLine.h"

#include <cstddef>
#include <cstring>

#include "kesinfo_internal.h"

namespace kesinfo {

namespace {

// Splits `line` at `equals`, its first "=".
LineParts splitAt(const char* line, const char* equals) {
    const char* keyBegin = line;
    // "=" is not white space, so this scan stops there at the latest and keyBegin never passes
    // keyEnd; " = 5" gives an empty key.
    while (isCSpace(*keyBegin))
        ++keyBegin;
    const char* keyEnd = equals;
    while (keyEnd > keyBegin && isCSpace(keyEnd[-1]))
        --keyEnd;
    const char* valueBegin = equals + 1;
    while (isCSpace(*valueBegin))
        ++valueBegin;
    // The value is one word: "Lambda(1) = 412 nm" gives "412".
    const char* valueEnd = valueBegin;
    while (*valueEnd != '\0' && !isCSpace(*valueEnd))
        ++valueEnd;
    return {std::string_view(keyBegin, static_cast<std::size_t>(keyEnd - keyBegin)),
            std::string_view(valueBegin, static_cast<std::size_t>(valueEnd - valueBegin))};
}

} // namespace

LineParts splitLine(const char* line) {
    const char* equals = std::strchr(line, '=');
    return equals != nullptr ? splitAt(line, equals) : LineParts{};
}

bool splitPiece(const char* piece, LineParts* parts) {
    // Tested before the search for "=", so "#a=b" is a comment. Only the first character counts: "
    // #a=b" is split, with key "#a".
    if (piece[0] == '#' || piece[0] == '\n')
        return false;
    const char* equals = std::strchr(piece, '=');
    if (equals == nullptr)
        return false;
    *parts = splitAt(piece, equals);
    return true;
}

bool splitBandKey(std::string_view key, std::string_view* name, int* number) {
    std::size_t open = key.find('(');
    // At least one character must stand between the parentheses, which digits.front() below relies
    // on; "FWHM()" has open 4 and size 6, less than 7.
    if (open == std::string_view::npos || key.size() < open + 3 || key.back() != ')')
        return false;
    std::string_view digits = key.substr(open + 1, key.size() - open - 2);
    bool negative = digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    // "%d" writes no leading zero, and no sign before zero.
    if (digits.empty() || (digits.front() == '0' && (digits.size() > 1 || negative)))
        return false;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the product cannot overflow long long. The limit is the
        // magnitude of the least int; without a "-" the test after the loop refuses that value
        // too.
        if (value > 2147483648LL)
            return false;
    }
    if (!negative && value > 2147483647LL)
        return false;
    *name = key.substr(0, open);
    *number = static_cast<int>(negative ? -value : value);
    return true;
}

} // namespace kesinfo
