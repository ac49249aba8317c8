// The DOI table's format: where it lies, its elements, and how a question's
// platform, sensor, level, suite and version become the keys that the table
// is searched by. Stateless, so that the lookup, the data-root check, the
// benchmarks and the fuzzers all follow the one rule.
#ifndef KESINFO_RULES_DOI_KEYS_H
#define KESINFO_RULES_DOI_KEYS_H

#include <string>
#include <string_view>

namespace kesinfo {

// The table's path below the data root, with its "/", and its top element,
// whose name attribute is the prefix of every assembled DOI.
inline constexpr const char* kDoiTail = "/common/doi.xml";
inline constexpr const char* kDoiTop = "EID";

// How the lookup makes the key of one coordinate from its argument: upper
// case (the platform then replaced as below), or the version cut at its
// first ".".
enum class DoiKey { platform, upperCase, version };

// The coordinates below the top element, one step of the walk each, in the
// order of getDOI's arguments.
struct DoiCoordinate {
    const char* element;
    DoiKey key;
};
inline constexpr DoiCoordinate kDoiCoordinates[] = {{"platform", DoiKey::platform},
                                                    {"sensor", DoiKey::upperCase},
                                                    {"level", DoiKey::upperCase},
                                                    {"suite", DoiKey::upperCase},
                                                    {"version", DoiKey::version}};
inline constexpr int kDoiCoordinateCount = sizeof kDoiCoordinates / sizeof kDoiCoordinates[0];
// The step whose first alias child, when there is one, is the answer.
inline constexpr int kDoiLevelStep = 2;
inline constexpr const char* kDoiAlias = "alias";

// Two platforms are listed under other keys than the upper case of their names.
struct PlatformReplacement {
    const char* key;
    const char* replacement;
};
inline constexpr PlatformReplacement kPlatformReplacements[] = {{"ADEOS", "ADEOS-I"},
                                                                {"SUOMI-NPP", "NPP"}};

// Upper case as toupper gives it in the C locale, where only a to z change,
// whatever locale the calling program chose.
std::string upperCaseKey(std::string_view text);
// The upper case, with a whole key of kPlatformReplacements replaced.
std::string platformKey(std::string_view text);
// The text before its first ".", all of it when it has none.
std::string versionKey(std::string_view text);

// The key that step `step` (0 to kDoiCoordinateCount - 1) searches for when
// its argument is `argument`.
std::string doiKey(int step, std::string_view argument);

// True when some argument makes step `step` search for `name`: the names of
// the table that a lookup can find. Each key rule gives back a key unchanged,
// so these are the names that are their own key.
bool isDoiKey(int step, std::string_view name);

// The answer that a level's alias gives: its text without white space at the
// ends.
std::string aliasDoi(std::string_view aliasText);
// The answer assembled from the table's prefix and the five keys: the prefix,
// then "/" and each key in order.
std::string assembledDoi(std::string_view prefix, const std::string (&keys)[kDoiCoordinateCount]);

} // namespace kesinfo

#endif // KESINFO_RULES_DOI_KEYS_H
