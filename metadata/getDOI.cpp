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
    if (key == "ADEOS")
        key = "ADEOS-I";
    else if (key == "SUOMI-NPP")
        key = "NPP";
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

// The walk from the top-level element down, one coordinate per step.
struct Coordinate {
    const char* element;
    std::string (*key)(const char*);
};
const Coordinate coordinates[] = {{"platform", platformKey},
                                  {"sensor", upperKey},
                                  {"level", upperKey},
                                  {"suite", upperKey},
                                  {"version", versionKey}};
constexpr int coordinateCount = sizeof coordinates / sizeof coordinates[0];
constexpr int levelStep = 2;

const char* lookUpDOI(const char* platform, const char* sensor, const char* level,
                      const char* suite, const char* version) {
    pugi::xml_node node = kesinfo::loadMetadataTable(kesinfo::doiTable(), "/common/doi.xml", "EID");
    const char* prefix = node.attribute("name").value();

    const char* const arguments[coordinateCount] = {platform, sensor, level, suite, version};
    std::string keys[coordinateCount];
    pugi::xml_node levelNode;
    for (int step = 0; step < coordinateCount; ++step) {
        // An argument is read only once the walk reaches its step; a null one
        // is answered there with no DOI. Each argument is named after the
        // element its step looks for.
        if (kesinfo::refusedNull(arguments[step], "getDOI", coordinates[step].element))
            return nullptr;
        keys[step] = coordinates[step].key(arguments[step]);
        node = kesinfo::findNamedChild(node, coordinates[step].element, keys[step].c_str());
        if (!node)
            return nullptr;
        if (step == levelStep)
            levelNode = node;
    }

    // The level's own alias decides; suite and version only have to be listed.
    std::string doi;
    if (pugi::xml_node alias = levelNode.child("alias")) {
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
