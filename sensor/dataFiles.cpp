// Where each data file of the root lies, for a program that names the file
// a fault concerns: the three tables below the root's common directory and a
// sensor's characteristics file. The tails and candidates are the rules';
// this unit only joins them with the chosen root.
#include <cstring>
#include <string>

#include "catalogueTables.h"
#include "characteristicsFile.h"
#include "dataRoot.h"
#include "doiKeys.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "keywordList.h"
#include "threadState.h"

namespace kesinfo {

namespace {

const char* tableTail(int file) {
    switch (file) {
    case KESINFO_FILE_CATALOGUE:
        return kCatalogueTail;
    case KESINFO_FILE_DOI:
        return kDoiTail;
    case KESINFO_FILE_KEYWORDS:
        return kKeywordTail;
    default:
        return nullptr;
    }
}

} // namespace

const char* dataFileOf(int file, int sensorId, int flags) {
    std::string& answer = perThread<Slot::dataFilePath, std::string>();
    if (file == KESINFO_FILE_CHARACTERISTICS) {
        if (const char* opened = characteristicsFileOf(sensorId, flags)) {
            answer = opened;
            return answer.c_str();
        }
        // No file opens: the place it belongs is the last candidate, the
        // sensor directory's own file, which the loader names when it fails.
        int count = characteristicsCandidateCount(sensorId);
        const char* root = dataRoot();
        char path[kCharacteristicsPathSize];
        if (count == 0 || root == nullptr ||
            !characteristicsCandidate(root, sensorId, flags, count - 1, path, sizeof path))
            return nullptr; // the reason is characteristicsFileOf's
        clearFault();
        answer = path;
        return answer.c_str();
    }
    const char* tail = tableTail(file);
    if (tail == nullptr) {
        keepReason("-E- %s: %d names no data file.\n", __FILE__, file);
        return nullptr;
    }
    const char* root = dataRoot();
    if (root == nullptr) {
        keepReason("-E- %s: KESDATAROOT env variable undefined.\n", __FILE__);
        return nullptr;
    }
    answer = std::string(root) + tail;
    return answer.c_str();
}

} // namespace kesinfo
