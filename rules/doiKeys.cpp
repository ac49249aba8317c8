// The DOI key rules: upper case in the C locale, the two renamed platforms,
// the version's major number, and the answer made from what the walk found.
#include "doiKeys.h"

#include "kesinfo_internal.h"

namespace kesinfo {

std::string upperCaseKey(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

std::string platformKey(std::string_view text) {
    std::string key = upperCaseKey(text);
    // Compared after the upper-casing, so "Suomi-NPP" also becomes "NPP". No replacement is itself
    // a key of the table, so a second pass changes nothing, as isDoiKey() needs.
    for (const PlatformReplacement& r : kPlatformReplacements)
        if (key == r.key)
            return r.replacement;
    return key;
}

std::string versionKey(std::string_view text) {
    // Without a "." find gives npos and substr keeps the whole text; "2018.1" gives "2018".
    return std::string(text.substr(0, text.find('.')));
}

std::string doiKey(int step, std::string_view argument) {
    // `step` is not checked here; it must be a valid index.
    switch (kDoiCoordinates[step].key) {
    case DoiKey::platform:
        return platformKey(argument);
    case DoiKey::upperCase:
        return upperCaseKey(argument);
    case DoiKey::version:
        break;
    }
    return versionKey(argument);
}

bool isDoiKey(int step, std::string_view name) {
    // At step 0 "ADEOS" fails, as its key is "ADEOS-I", which itself passes.
    return doiKey(step, name) == name;
}

std::string aliasDoi(std::string_view aliasText) {
    std::string_view::size_type begin = 0, end = aliasText.size();
    while (begin < end && isCSpace(aliasText[begin]))
        ++begin;
    // Text of white space alone leaves begin at end, and the answer is empty.
    while (end > begin && isCSpace(aliasText[end - 1]))
        --end;
    return std::string(aliasText.substr(begin, end - begin));
}

std::string assembledDoi(std::string_view prefix, const std::string (&keys)[kDoiCoordinateCount]) {
    std::string doi(prefix);
    // An empty key still adds its "/".
    for (const std::string& key : keys)
        doi.append("/").append(key);
    return doi;
}

} // namespace kesinfo
