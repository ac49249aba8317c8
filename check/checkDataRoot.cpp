// The check of a whole data root: each subsystem checks its own files, then
// the findings go to the caller sorted by file and line. Everything is
// collected first, so the caller's function never runs inside a check. The
// exported functions are in api/check.cpp.
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "boundary.h"
#include "catalogueTables.h"
#include "characteristicsFile.h"
#include "checkDataRoot.h"
#include "checkSupport.h"
#include "kesinfo_check.h"
#include "kesinfo_internal.h"
#include "sensorTable.h"

namespace {

// The loaders build their paths in buffers of a fixed size and refuse a root
// too long for them: every lookup of that kind faults.
void checkRootLength(kesinfo::CheckContext& context) {
    const std::size_t longest = kesinfo::kCharacteristicsPathSize - 1;
    std::vector<std::string> refused;
    if (context.root.size() + std::strlen(kesinfo::kCatalogueTail) > longest)
        refused.push_back("the catalogue's");
    char path[kesinfo::kCharacteristicsPathSize];
    bool sensors = false;
    for (int flags : {0, KESINFO_EVAL_TREE})
        for (int id = 0; id < kesinfo::kSensorCount && !sensors; ++id)
            for (int which = 0; which < kesinfo::characteristicsCandidateCount(id); ++which)
                if (!kesinfo::characteristicsCandidate(context.root.c_str(), id, flags, which, path,
                                                       sizeof path))
                    sensors = true;
    if (sensors)
        refused.push_back("the sensors' characteristics");
    if (refused.empty())
        return;
    std::string which = refused[0] + (refused.size() > 1 ? " and " + refused[1] : "");
    context.findings.error("", {}, "root.too-long",
                           "the data root's path, of " + std::to_string(context.root.size()) +
                               " characters, is too long: " + which +
                               " lookups fault, for their paths hold at most " +
                               std::to_string(longest) + " characters");
}

// The check reports everything as findings and never faults: whatever goes
// wrong inside (an exhausted heap, an exception from the caller's own
// functions) makes the answer -1, so that the boundary has nothing to settle.
// Each such -1 keeps its reason as the call's message in both modes (an
// exhausted heap is never taken for a fault of a file), so that a failed check
// never reads as one that merely lacked a root.
int checkRoot(const char* root, kesinfoUnitsFn units, void* unitsUser, kesinfoFindingFn fn,
              void* user) {
    struct stat info;
    if (root == nullptr || ::stat(root, &info) != 0 || !S_ISDIR(info.st_mode))
        return -1;
    try {
        kesinfo::CheckContext context;
        context.root = root;
        context.units = units;
        context.unitsUser = unitsUser;
        checkRootLength(context);
        kesinfo::checkCharacteristics(context);
        kesinfo::checkCatalogue(context);
        kesinfo::checkDoiTable(context);
        kesinfo::checkKeywordTable(context);
        context.findings.closeSummaries();
        int errors = context.findings.errorCount();
        const std::vector<kesinfo::Finding>& all = context.findings.all();
        for (std::size_t i : context.findings.order()) {
            const kesinfo::Finding& f = all[i];
            if (fn != nullptr) {
                kesinfoFinding out{f.file.c_str(), f.line,         f.column,
                                   f.severity,     f.code.c_str(), f.message.c_str()};
                // The caller's function runs without the library-wide lock,
                // and may call the library.
                kesinfo::CallerCode caller;
                fn(&out, user);
            }
        }
        return errors;
    } catch (abi::__forced_unwind&) {
        throw; // thread cancellation must go on unwinding
    } catch (const std::bad_alloc&) {
        // Kept for kesinfoLastFault in both modes; the check still never
        // ends the process.
        kesinfo::keepOutOfMemory();
        return -1;
    } catch (...) {
        // Only the caller's functions (the units test, the finding function)
        // throw anything else.
        kesinfo::keepFault(kesinfo::Stream::out,
                           "-E- a function given to the check threw an exception; the check "
                           "stopped before its end\n");
        return -1;
    }
}

} // namespace

namespace kesinfo {

int checkDataRoot(const char* function, const char* root, kesinfoUnitsFn units, void* unitsUser,
                  kesinfoFindingFn fn, void* user) {
    if (refusedNull(root, function, "root"))
        return -1;
    return checkRoot(root, units, unitsUser, fn, user);
}

} // namespace kesinfo
