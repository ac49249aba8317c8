// The candidate paths of a sensor's characteristics file.
#include "characteristicsFile.h"

#include <cstdio>

#include "kesinfo.h"
#include "sensorTable.h"

namespace kesinfo {

const char* characteristicsTree(int flags) {
    return (flags & KESINFO_EVAL_TREE) != 0 ? kEvalTreeDirectory : "";
}

int characteristicsCandidateCount(int sensorId) {
    const SensorRow* row = sensorRow(sensorId);
    if (row == nullptr)
        return 0;
    return subsensorDirectory(row->subsensor) != nullptr ? 2 : 1;
}

bool characteristicsCandidate(const char* root, int sensorId, int flags, int which, char* path,
                              std::size_t size) {
    // The count is 0 for an id outside the registry, so every `which` is then refused here and the
    // row looked up below cannot be null.
    int count = characteristicsCandidateCount(sensorId);
    if (which < 0 || which >= count) {
        if (size > 0)
            path[0] = '\0';
        return false;
    }
    const SensorRow* row = sensorRow(sensorId);
    // Only the first of two candidates lies in the subsensor directory.
    const char* subsensor = which == 0 && count == 2 ? subsensorDirectory(row->subsensor) : "";
    // A null root gives a path relative to the root, with no leading "/". The subsensor's "/" is
    // written only with a subsensor directory, so the second of two candidates has no doubled "/".
    int n = std::snprintf(path, size, "%s%s%s%s/%s%s%s", root != nullptr ? root : "",
                          root != nullptr ? "/" : "", characteristicsTree(flags), row->directory,
                          subsensor, *subsensor != '\0' ? "/" : "", kCharacteristicsFileName);
    // snprintf returns the length of the whole path without its NUL, so a result equal to `size`
    // already means a cut path.
    return n >= 0 && static_cast<std::size_t>(n) < size;
}

} // namespace kesinfo
