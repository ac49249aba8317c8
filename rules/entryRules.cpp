// The rules of one catalogue entry: designators, default prefix and suffix,
// and the match of a name with the entry's pattern. No state, no I/O.
#include "entryRules.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "catalogueTables.h"
#include "kesinfo_internal.h"

namespace kesinfo {

// The piece points into `text` itself: nothing is copied, so it is good only as long as that
// string is. `text` must not be null.
TextPiece trimmedPiece(const char* text) {
    std::size_t length = std::strlen(text);
    // A text of blanks alone is down to length 0 after this loop, so the one below does not run
    // and the piece is empty.
    while (length > 0 && isCSpace(text[length - 1]))
        --length;
    while (length > 0 && isCSpace(*text)) {
        ++text;
        --length;
    }
    return {text, length};
}

// Case counts, and whatever is not exactly "none" or "wave" is a number entry: "waves" and "" both
// give number.
EntryKind kindOf(const char* designator) {
    if (designator[0] == 'n' && std::strcmp(designator, "none") == 0)
        return EntryKind::fixed;
    return designator[0] == 'w' && std::strcmp(designator, "wave") == 0 ? EntryKind::wave
                                                                        : EntryKind::number;
}

DesignatorStep readDesignator(const char* value, DesignatorReading* reading) {
    // The table's own text, which outlives the value.
    for (const char* designator : kFinalDesignators)
        if (value[0] == designator[0] && std::strcmp(value, designator) == 0) {
            reading->designator = designator;
            // Regions read earlier may have set a window; it is dropped here, so that a final
            // designator leaves no trace of them.
            reading->waveMin = -1;
            reading->waveMax = -1;
            return DesignatorStep::last;
        }
    const SpectralRegion* region = findSpectralRegion(value);
    if (region == nullptr)
        return DesignatorStep::illegal;
    reading->designator = "wave";
    // -1 means no window yet, so the first region sets the lower end. Later regions only widen:
    // 400-500 followed by 700-900 gives 400-900, the gap between them included.
    if (reading->waveMin == -1 || reading->waveMin > region->min)
        reading->waveMin = region->min;
    if (reading->waveMax < region->max)
        reading->waveMax = region->max;
    return DesignatorStep::more;
}

void defaultPrefix(TextPiece productName, EntryKind kind, TextPiece (&prefix)[2]) {
    prefix[0] = productName;
    // A product "aot" gives "aot" and "_" for a number or wave entry, so the parameter follows the
    // underscore.
    prefix[1] = kind == EntryKind::fixed ? TextPiece{"", 0} : TextPiece{"_", 1};
}

void defaultSuffix(TextPiece algorithmName, TextPiece (&suffix)[2]) {
    if (algorithmName.length == 0) {
        // Both pieces are set, so a caller can join them untested and no lone "_" ends the name.
        suffix[0] = suffix[1] = TextPiece{"", 0};
        return;
    }
    suffix[0] = TextPiece{"_", 1};
    suffix[1] = algorithmName;
}

bool parameterValue(const char* middle, std::size_t length, int* value) {
    char buffer[512];
    if (length >= sizeof buffer)
        return false;
    // In a name the suffix may follow the middle directly, with no NUL between, while the calls
    // below need a string that ends; hence the copy.
    std::memcpy(buffer, middle, length);
    buffer[length] = '\0';
    if (!validInt(buffer))
        return false;
    *value = std::atoi(buffer);
    return true;
}

namespace {

// The part of `text` after `prefix`, or null when `text` does not begin with it.
const char* afterPrefix(const char* text, const char* prefix) {
    // When `text` is the shorter one, its NUL differs from the prefix's character and stops the
    // loop before anything beyond the end is read.
    while (*prefix != '\0' && *prefix == *text) {
        ++prefix;
        ++text;
    }
    return *prefix == '\0' ? text : nullptr;
}

} // namespace

// The prefix and suffix are compared in place, without composing them in a
// buffer, so entries with names of any length compare in full.
NameMatch matchName(const char* name, const char* prefix, const char* suffix, EntryKind kind,
                    int waveMin, int waveMax, int* value) {
    const char* rest = afterPrefix(name, prefix);
    if (rest == nullptr)
        return NameMatch::no;
    if (kind == EntryKind::fixed) {
        if (std::strcmp(rest, suffix) != 0)
            return NameMatch::no;
        *value = -1;
        return NameMatch::yes;
    }
    std::size_t restLength = std::strlen(rest);
    std::size_t suffixLength = std::strlen(suffix);
    // The length test comes first because the sizes are unsigned and the subtraction would wrap.
    // Equal lengths fail too, as they leave no parameter. With prefix "Rrs_" and suffix "_unc",
    // "Rrs_443_unc" leaves 7 characters, 4 of them suffix, so the middle is "443".
    if (restLength <= suffixLength || std::strcmp(rest + restLength - suffixLength, suffix) != 0)
        return NameMatch::no;
    // Held apart from `*value`, so that a number outside the window leaves the caller's variable
    // untouched.
    int middle = 0;
    if (!parameterValue(rest, restLength - suffixLength, &middle))
        return NameMatch::no;
    // Both ends belong to the window: 400-725 takes 400 and 725.
    if (kind == EntryKind::wave && (middle < waveMin || middle > waveMax))
        return NameMatch::no;
    *value = middle;
    return kind == EntryKind::wave ? NameMatch::ifSensorWavelength : NameMatch::yes;
}

std::string entryPattern(std::string_view prefix, std::string_view suffix, EntryKind kind,
                         std::string_view designator, int waveMin, int waveMax) {
    std::string pattern(prefix);
    if (kind == EntryKind::wave)
        pattern += "<wave " + std::to_string(waveMin) + "-" + std::to_string(waveMax) + ">";
    else if (kind == EntryKind::number)
        pattern.append("<").append(designator).append(">");
    return pattern.append(suffix);
}

} // namespace kesinfo
