// The DOI and keyword tables' rules as tables, shared by the lookups and by the
// data-root check so that the two cannot drift apart: where each table lies,
// its elements, and how the DOI lookup turns each argument into its key.
#ifndef KESINFO_METADATA_TABLES_H
#define KESINFO_METADATA_TABLES_H

namespace kesinfo {

// Each table's path below the data root, with its "/", and its top element.
inline constexpr const char* kDoiTail = "/common/doi.xml";
inline constexpr const char* kDoiTop = "EID";
inline constexpr const char* kKeywordTail = "/common/GCMDKeywords.xml";
inline constexpr const char* kKeywordTop = "GCMDKeywords";
inline constexpr const char* kKeywordSuite = "suite";
inline constexpr const char* kKeyword = "keyword";

// How the DOI lookup makes the key of one coordinate from its argument:
// upper case (the platform then replaced as below), or the version cut at
// its first ".".
enum class DoiKey { platform, upperCase, version };

// The coordinates below the top element, one step of the walk each, in order.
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

} // namespace kesinfo

#endif // KESINFO_METADATA_TABLES_H
