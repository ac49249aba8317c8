// The DOI lookup: walks the DOI table from platform to version with the
// coordinates' keys and answers with the level's alias or the DOI assembled
// from the table's prefix and the keys. Also what the table holds for a
// listing (every data set the lookup answers) and for a miss (where the walk
// stopped, and the names there). The results are the calling thread's; the
// table is the one kept between calls (metadataFile.h).
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "boundary.h"
#include "doiKeys.h"
#include "keywordList.h"
#include "metadataFile.h"
#include "metadataLookups.h"
#include "threadResults.h"

namespace kesinfo {

namespace {

using Arguments = const char* const[kDoiCoordinateCount];

// How far a walk from the top element got.
struct DoiWalk {
    std::string keys[kDoiCoordinateCount]; // set up to the step that stopped it
    pugi::xml_node found[kDoiCoordinateCount];
    int steps = 0;        // the coordinates found
    bool refused = false; // a null argument ended it
};

DoiWalk walkDoiTable(pugi::xml_node top, const Arguments& arguments, const char* function) {
    DoiWalk walk;
    pugi::xml_node node = top;
    for (; walk.steps < kDoiCoordinateCount; ++walk.steps) {
        // An argument is read only once the walk reaches its step; a null one
        // is answered there with no DOI. Each argument is named after the
        // element its step looks for.
        const DoiCoordinate& coordinate = kDoiCoordinates[walk.steps];
        if (refusedNull(arguments[walk.steps], function, coordinate.element)) {
            walk.refused = true;
            break;
        }
        std::string& key = walk.keys[walk.steps];
        key = doiKey(walk.steps, arguments[walk.steps]);
        node = findNamedChild(node, coordinate.element, key.c_str());
        if (!node)
            break;
        walk.found[walk.steps] = node;
    }
    return walk;
}

// The DOI of a walk that found every coordinate. The level's own alias
// decides; suite and version only have to be listed.
bool answerOf(pugi::xml_node top, const DoiWalk& walk, std::string* doi) {
    if (walk.steps < kDoiCoordinateCount)
        return false;
    if (pugi::xml_node alias = walk.found[kDoiLevelStep].child(kDoiAlias))
        *doi = aliasDoi(alias.text().get());
    else
        *doi = assembledDoi(top.attribute("name").value(), walk.keys);
    return true;
}

pugi::xml_node doiTop() {
    return loadMetadataTable(doiTable(), kDoiTail, kDoiTop);
}

// getDOI's last question; never destroyed, as all process-wide state.
using LastDoi = LastAnswer<kDoiCoordinateCount>;

LastDoi& lastDoi() {
    static LastDoi& last = *new LastDoi;
    return last;
}

using DataSet = std::array<std::string, kDoiCoordinateCount + 1>;
using Coordinates = std::array<std::string, kDoiCoordinateCount>;

// Every combination of named elements below `parent`, from step `step` on,
// asked as a question with the table's own names; those the lookup answers
// go to `sets`, each combination once.
void collectDataSets(pugi::xml_node top, pugi::xml_node parent, int step,
                     const char* (&names)[kDoiCoordinateCount], std::set<Coordinates>& asked,
                     std::vector<DataSet>& sets) {
    if (step == kDoiCoordinateCount) {
        Coordinates coordinates;
        for (int i = 0; i < kDoiCoordinateCount; ++i)
            coordinates[i] = names[i];
        if (!asked.insert(coordinates).second)
            return;
        // The table's names are the question: a name that is not its own key
        // is answered by whatever its key finds, as getDOI would answer it.
        std::string doi;
        if (!answerOf(top, walkDoiTable(top, names, "kesinfoDoiDataSetCount"), &doi))
            return;
        DataSet& set = sets.emplace_back();
        std::move(coordinates.begin(), coordinates.end(), set.begin());
        set.back() = std::move(doi);
        return;
    }
    for (pugi::xml_node child : parent.children(kDoiCoordinates[step].element)) {
        pugi::xml_attribute name = child.attribute("name");
        if (!name)
            continue;
        names[step] = name.value();
        collectDataSets(top, child, step + 1, names, asked, sets);
    }
}

} // namespace

const char* lookUpDOI(const char* platform, const char* sensor, const char* level,
                      const char* suite, const char* version) {
    pugi::xml_node top = doiTop();
    const Arguments arguments = {platform, sensor, level, suite, version};
    LastDoi& last = lastDoi();
    // The result is the calling thread's, created at its first call and kept
    // for the life of the process; only a call that finds a DOI rewrites it.
    if (last.answers(doiTable(), arguments)) {
        return last.answerInto(threadResults().doi);
    }
    std::string doi;
    bool found = answerOf(top, walkDoiTable(top, arguments, "getDOI"), &doi);
    last.keep(doiTable(), arguments, found, doi);
    if (!found)
        return nullptr;
    // Built aside first, so that a failure on the way leaves the previous DOI.
    std::string& doiStr = threadResults().doi;
    doiStr = std::move(doi);
    return doiStr.c_str();
}

int doiDataSetCount() {
    pugi::xml_node top = doiTop();
    const char* names[kDoiCoordinateCount] = {};
    std::set<Coordinates> asked;
    std::vector<DataSet> sets;
    collectDataSets(top, top, 0, names, asked, sets);
    std::vector<DataSet>& kept = threadResults().doiDataSets;
    kept = std::move(sets);
    return static_cast<int>(kept.size());
}

const char* doiDataSetField(int index, int field) {
    const std::vector<DataSet>& sets = threadResults().doiDataSets;
    if (index < 0 || static_cast<std::size_t>(index) >= sets.size() || field < 0 ||
        field > kDoiCoordinateCount)
        return nullptr;
    return sets[index][field].c_str();
}

int doiMissStep(const char* platform, const char* sensor, const char* level, const char* suite,
                const char* version) {
    pugi::xml_node top = doiTop();
    const Arguments arguments = {platform, sensor, level, suite, version};
    DoiWalk walk = walkDoiTable(top, arguments, "kesinfoDoiMissStep");
    if (walk.refused)
        return -1;
    int keyed = walk.steps < kDoiCoordinateCount ? walk.steps + 1 : walk.steps;
    std::vector<std::string> keys(std::make_move_iterator(walk.keys),
                                  std::make_move_iterator(walk.keys + keyed));
    std::vector<std::string> names;
    if (walk.steps < kDoiCoordinateCount) {
        pugi::xml_node parent = walk.steps == 0 ? top : walk.found[walk.steps - 1];
        std::set<std::string> listed;
        for (pugi::xml_node child : parent.children(kDoiCoordinates[walk.steps].element)) {
            pugi::xml_attribute name = child.attribute("name");
            if (name && isDoiKey(walk.steps, name.value()) && listed.insert(name.value()).second)
                names.emplace_back(name.value());
        }
    }
    ThreadResults& results = threadResults();
    results.doiMissKeys = std::move(keys);
    results.doiMissNames = std::move(names);
    return walk.steps;
}

const char* doiMissKey(int step) {
    const std::vector<std::string>& keys = threadResults().doiMissKeys;
    if (step < 0 || static_cast<std::size_t>(step) >= keys.size())
        return nullptr;
    return keys[step].c_str();
}

int doiMissNameCount() {
    return static_cast<int>(threadResults().doiMissNames.size());
}

const char* doiMissName(int index) {
    const std::vector<std::string>& names = threadResults().doiMissNames;
    if (index < 0 || static_cast<std::size_t>(index) >= names.size())
        return nullptr;
    return names[index].c_str();
}

} // namespace kesinfo
