// Placeholder: replaced by the catalogue work.
#include "descriptionTemplate.h"
#include "kesinfo_internal.h"

namespace kesinfo {
char* expandDescription(const char* templ, int) {
    return duplicate(templ);
}
} // namespace kesinfo
