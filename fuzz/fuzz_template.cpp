// Fuzzes the expansion of catalogue description templates. The first four
// bytes of an input are the parameter value, the rest (up to a NUL) the
// template. Besides the sanitizers, two properties are checked: the result
// fits the block the catalogue promises (template length plus 64), and a
// template whose only conversion is one plain integer conversion expands
// exactly as the C library's formatted output would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "descriptionTemplate.h"
#include "fuzz_support.h"

namespace {

constexpr std::size_t extraRoom = 64;
// Widths and precisions up to this size are compared with snprintf.
constexpr std::size_t comparableCount = 1000;

struct Conversion {
    std::string flags;
    std::size_t width = 0;
    bool hasPrecision = false;
    std::size_t precision = 0;
    std::size_t begin = 0; // offset of the '%'
    std::size_t end = 0;   // offset after the conversion letter
};

std::size_t readCount(const std::string& text, std::size_t* i) {
    std::size_t count = 0;
    for (; *i < text.size() && text[*i] >= '0' && text[*i] <= '9'; ++*i)
        count = count < comparableCount ? count * 10 + static_cast<std::size_t>(text[*i] - '0')
                                        : comparableCount;
    return count;
}

// Parses "%[-+ 0]*[0-9]*(.[0-9]*)?[di]" at text[at] == '%'.
bool parseConversion(const std::string& text, std::size_t at, Conversion* c) {
    std::size_t i = at + 1;
    for (; i < text.size() && std::strchr("-+ 0", text[i]) != nullptr && text[i] != '\0'; ++i)
        if (c->flags.find(text[i]) == std::string::npos)
            c->flags += text[i];
    c->width = readCount(text, &i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        c->hasPrecision = true;
        c->precision = readCount(text, &i);
    }
    if (i >= text.size() || (text[i] != 'd' && text[i] != 'i'))
        return false;
    c->begin = at;
    c->end = i + 1;
    return true;
}

// The expansion the C library gives a template whose every '%' belongs to
// "%%" or to its one integer conversion; false for any other template.
bool expectedExpansion(const std::string& templ, int value, std::string* expected) {
    Conversion conversion;
    bool seen = false;
    std::string out;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] != '%') {
            out += templ[i];
        } else if (i + 1 < templ.size() && templ[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            if (seen || !parseConversion(templ, i, &conversion))
                return false;
            if (conversion.width >= comparableCount || conversion.precision >= comparableCount)
                return false;
            seen = true;
            // The format is composed from fixed pieces; the numbers travel as arguments.
            std::string format =
                "%" + conversion.flags + "*" + (conversion.hasPrecision ? ".*" : "") + "d";
            char buffer[2 * comparableCount + 16];
            int n = conversion.hasPrecision
                        ? std::snprintf(buffer, sizeof buffer, format.c_str(),
                                        static_cast<int>(conversion.width),
                                        static_cast<int>(conversion.precision), value)
                        : std::snprintf(buffer, sizeof buffer, format.c_str(),
                                        static_cast<int>(conversion.width), value);
            if (n < 0)
                return false;
            out += buffer;
            i = conversion.end - 1;
        }
    }
    *expected = out.substr(0, templ.size() + extraRoom);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int value = 0;
    std::size_t head = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, head);
    std::string templ(reinterpret_cast<const char*>(data + head), size - head);
    templ.resize(std::strlen(templ.c_str()));

    char* expanded = kesinfo::expandDescription(templ.c_str(), value);
    if (expanded == nullptr)
        fuzz::violated("expandDescription returned null");
    std::size_t length = std::strlen(expanded);
    if (length > templ.size() + extraRoom)
        fuzz::violated("expansion longer than its block");
    std::string expected;
    if (expectedExpansion(templ, value, &expected) && expected != expanded)
        fuzz::violated("expansion differs from the C library's");
    std::free(expanded);
    return 0;
}
