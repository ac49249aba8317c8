// Expansion of a catalogue description template with one integer parameter.
#ifndef KESINFO_DESCRIPTION_TEMPLATE_H
#define KESINFO_DESCRIPTION_TEMPLATE_H

namespace kesinfo {

// New heap string (released with free) holding `templ` with its integer
// conversion replaced by `value`; never returns null.
char* expandDescription(const char* templ, int value);

} // namespace kesinfo

#endif // KESINFO_DESCRIPTION_TEMPLATE_H
