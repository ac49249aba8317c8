// The DOI lookup: walks the DOI table from platform to version with the
// normalised coordinates and answers with the level's alias or the DOI
// assembled from the table's prefix and the keys. Owns doiStr, the result
// string that outlives the call, and the table kept between calls.
#include <string>
#include <utility>

#include "boundary.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "metadataFile.h"
#include "metadataTables.h"
#include "threadResults.h"

namespace {

// Upper case as toupper gives it in the C locale, where only a to z change.
// Spelled out so that a locale chosen by the calling program cannot alter keys.
std::string upperKey(const char* text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// Two platforms are listed under other names than the upper case of theirs.
std::string platformKey(const char* text) {
    std::string key = upperKey(text);
    for (const kesinfo::PlatformReplacement& r : kesinfo::kPlatformReplacements)
        if (key == r.key)
            return r.replacement;
    return key;
}

// Versions are listed by major number: the first "." and what follows go.
std::string versionKey(const char* text) {
    std::string key(text);
    std::string::size_type dot = key.find('.');
    if (dot != std::string::npos)
        key.erase(dot);
    return key;
}

// The text without white space at its ends.
std::string trimmed(const char* text) {
    std::string value(text);
    std::string::size_type begin = 0, end = value.size();
    while (begin < end && kesinfo::isCSpace(value[begin]))
        ++begin;
    while (end > begin && kesinfo::isCSpace(value[end - 1]))
        --end;
    return value.substr(begin, end - begin);
}

// The key that the walk searches for at one step.
std::string keyOf(kesinfo::DoiKey rule, const char* argument) {
    switch (rule) {
    case kesinfo::DoiKey::platform:
        return platformKey(argument);
    case kesinfo::DoiKey::upperCase:
        return upperKey(argument);
    case kesinfo::DoiKey::version:
        break;
    }
    return versionKey(argument);
}

using kesinfo::kDoiCoordinateCount;
using kesinfo::kDoiCoordinates;

const char* lookUpDOI(const char* platform, const char* sensor, const char* level,
                      const char* suite, const char* version) {
    pugi::xml_node node =
        kesinfo::loadMetadataTable(kesinfo::doiTable(), kesinfo::kDoiTail, kesinfo::kDoiTop);
    const char* prefix = node.attribute("name").value();

    const char* const arguments[] = {platform, sensor, level, suite, version};
    static_assert(sizeof arguments / sizeof arguments[0] == kDoiCoordinateCount,
                  "one argument per coordinate");
    std::string keys[kDoiCoordinateCount];
    pugi::xml_node levelNode;
    for (int step = 0; step < kDoiCoordinateCount; ++step) {
        // An argument is read only once the walk reaches its step; a null one
        // is answered there with no DOI. Each argument is named after the
        // element its step looks for.
        const kesinfo::DoiCoordinate& coordinate = kDoiCoordinates[step];
        if (kesinfo::refusedNull(arguments[step], "getDOI", coordinate.element))
            return nullptr;
        keys[step] = keyOf(coordinate.key, arguments[step]);
        node = kesinfo::findNamedChild(node, coordinate.element, keys[step].c_str());
        if (!node)
            return nullptr;
        if (step == kesinfo::kDoiLevelStep)
            levelNode = node;
    }

    // The level's own alias decides; suite and version only have to be listed.
    std::string doi;
    if (pugi::xml_node alias = levelNode.child(kesinfo::kDoiAlias)) {
        doi = trimmed(alias.text().get());
    } else {
        doi = prefix;
        for (const std::string& key : keys)
            doi.append("/").append(key);
    }
    // Built aside first, so that a failure on the way leaves the previous DOI.
    // The result is the calling thread's, created at its first call and kept
    // for the life of the process; only a call that finds a DOI rewrites it.
    std::string& doiStr = kesinfo::threadResults().doi;
    doiStr = std::move(doi);
    return doiStr.c_str();
}

} // namespace

extern "C" const char* getDOI(const char* platform, const char* sensor, const char* level,
                              const char* suite, const char* version) {
    return kesinfo::atBoundary<const char*>(
        nullptr, [&] { return lookUpDOI(platform, sensor, level, suite, version); });
}
