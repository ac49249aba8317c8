// The check of a whole data root: each subsystem checks its own files, then
// the findings go to the caller sorted by file and line. Everything is
// collected first, so the caller's function never runs inside a check.
#include <exception>
#include <sys/stat.h>

#include "checkSupport.h"
#include "kesinfo_check.h"

namespace {

int checkRoot(const char* root, kesinfoUnitsFn units, void* unitsUser, kesinfoFindingFn fn,
              void* user) {
    struct stat info;
    if (root == nullptr || ::stat(root, &info) != 0 || !S_ISDIR(info.st_mode))
        return -1;
    std::vector<kesinfo::Finding> findings;
    try {
        kesinfo::CheckContext context;
        context.root = root;
        context.units = units;
        context.unitsUser = unitsUser;
        kesinfo::checkCharacteristics(context);
        kesinfo::checkCatalogue(context);
        kesinfo::checkDoiTable(context);
        kesinfo::checkKeywordTable(context);
        findings = context.findings.sorted();
    } catch (const std::exception&) {
        // Out of memory: no partial answer.
        return -1;
    }
    int errors = 0;
    for (const kesinfo::Finding& f : findings) {
        if (f.severity == KESINFO_ERROR)
            ++errors;
        if (fn != nullptr) {
            kesinfoFinding out{f.file.c_str(), f.line,         f.column,
                               f.severity,     f.code.c_str(), f.message.c_str()};
            fn(&out, user);
        }
    }
    return errors;
}

} // namespace

extern "C" {

int kesinfoCheckDataRoot(const char* root, kesinfoFindingFn fn, void* user) {
    return checkRoot(root, nullptr, nullptr, fn, user);
}

int kesinfoCheckDataRootWithUnits(const char* root, kesinfoUnitsFn units, void* unitsUser,
                                  kesinfoFindingFn fn, void* user) {
    return checkRoot(root, units, unitsUser, fn, user);
}

} // extern "C"
