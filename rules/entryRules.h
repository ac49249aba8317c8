// The rules of one catalogue entry, as pure functions over texts: what the
// paramDesignator children make of an entry (its kind and wavelength window),
// the prefix and suffix of an entry that names none, the white space that a
// text loses, and whether a name has the entry's pattern: the prefix, for a
// parameterised entry an integer (inside the window for a wave entry), then
// the suffix. The entry readers, the lookup, its index and its cold scan all
// follow these; none keeps a copy of its own.
#ifndef KESINFO_ENTRY_RULES_H
#define KESINFO_ENTRY_RULES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kesinfo {

// fixed: designator "none", the name is prefix and suffix alone; wave: the
// middle integer is a wavelength inside the window and of the sensor; number:
// any other designator ("band", "int"), any integer.
enum class EntryKind : std::uint8_t { fixed, number, wave };

// Characters of a text that need not end in NUL.
struct TextPiece {
    const char* text;
    std::size_t length;
};

// `text` without the white space at its ends that trimBlanks removes.
TextPiece trimmedPiece(const char* text);

// The kind of entry that a header's designator makes.
EntryKind kindOf(const char* designator);

// What the paramDesignator children of an element give, read in order. The
// designator is one of the static texts "none", "wave", "band" and "int".
struct DesignatorReading {
    const char* designator = "none";
    int waveMin = -1;
    int waveMax = -1;
};

// more: read the next child; last: the value ends the reading (a final
// designator, which also drops the window); illegal: a value that the
// catalogue refuses, the reading left as it was.
enum class DesignatorStep { more, last, illegal };

// Applies one trimmed paramDesignator value to the reading so far: a spectral
// region makes the entry "wave" and widens the window to hold the region.
DesignatorStep readDesignator(const char* value, DesignatorReading* reading);

// The prefix of an entry without a prefix element: the product's name, and
// "_" when the entry takes a parameter. Two pieces, the second maybe empty.
void defaultPrefix(TextPiece productName, EntryKind kind, TextPiece (&prefix)[2]);

// The suffix of an entry without a suffix element: "_" and the algorithm's
// name, or nothing for an algorithm without a name.
void defaultSuffix(TextPiece algorithmName, TextPiece (&suffix)[2]);

// The integer that the middle part of a name, `length` characters at
// `middle`, gives as a parameter value; false when it is none. A middle part
// longer than 511 characters is none: cutting it could turn it into a
// different number.
bool parameterValue(const char* middle, std::size_t length, int* value);

// yes: `name` denotes the entry; ifSensorWavelength: it does if *value is
// one of the sensor's wavelengths (the one question these rules cannot
// answer). *value receives the parameter (-1 for a fixed entry) unless no.
enum class NameMatch { no, yes, ifSensorWavelength };
NameMatch matchName(const char* name, const char* prefix, const char* suffix, EntryKind kind,
                    int waveMin, int waveMax, int* value);

// The names an entry answers to, as people read them: the prefix and suffix
// around a placeholder for the parameter, such as chl_oc3, Rrs_<wave 400-725>
// or aot_<band>; `designator` names the placeholder of a number entry.
std::string entryPattern(std::string_view prefix, std::string_view suffix, EntryKind kind,
                         std::string_view designator, int waveMin, int waveMax);

} // namespace kesinfo

#endif // KESINFO_ENTRY_RULES_H
