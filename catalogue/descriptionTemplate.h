// Expansion of a catalogue description template with one integer parameter.
#ifndef KESINFO_DESCRIPTION_TEMPLATE_H
#define KESINFO_DESCRIPTION_TEMPLATE_H

#include <cstddef>
#include <vector>

namespace kesinfo {

// The room beyond the template's length that an expanded description has.
constexpr std::size_t kDescriptionRoom = 64;

// New heap string (released with free) holding `templ` with its integer
// conversion replaced by `value`; never returns null.
char* expandDescription(const char* templ, int value);

// What the expansion makes of a template: the offset of the "%" of the
// integer conversion that receives the value (npos when there is none), and
// the offsets of every other "%" that stays literally (not those of "%%").
struct TemplateScan {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t conversion = npos;
    std::vector<std::size_t> literalPercents;
};
TemplateScan scanDescription(const char* templ);

// The same expansion into `block`, which holds `capacity` characters and the
// terminating NUL; expandDescription's capacity is the template's length +
// kDescriptionRoom.
void expandDescriptionInto(char* block, std::size_t capacity, const char* templ, int value);

} // namespace kesinfo

#endif // KESINFO_DESCRIPTION_TEMPLATE_H
