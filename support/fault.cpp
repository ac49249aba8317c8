// The library's single fault path and its bounded formatting helpers.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kesinfo_internal.h"

namespace kesinfo {

namespace {
FaultHook faultHook = nullptr;
}

void setFaultHook(FaultHook hook) {
    faultHook = hook;
}

void fault(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
    if (faultHook != nullptr)
        faultHook(1);
    std::exit(1);
}

bool formatTo(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n >= 0 && static_cast<std::size_t>(n) < size;
}

char* duplicate(const char* text) {
    std::size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy == nullptr)
        fault("-E- out of memory duplicating a string of %zu bytes\n", length);
    std::memcpy(copy, text, length);
    return copy;
}

} // namespace kesinfo
