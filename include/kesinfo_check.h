/* kesinfo_check: every fault of a data root at once, each at its place in its
 * file. The check reads the data files itself; it never prints, never ends the
 * process and leaves the library's loaded catalogue, cursor, scratch records
 * and recorded sensor untouched. C-compatible interface (C11 and C++). */
#ifndef KESINFO_CHECK_H
#define KESINFO_CHECK_H

#include "kesinfo_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How bad a finding is. */
typedef enum kesinfoSeverity {
    /* A fact about the root, such as which sensors have a characteristics file. */
    KESINFO_NOTE = 0,
    /* Accepted by the library, but very likely not what the author meant. */
    KESINFO_WARNING = 1,
    /* A call of the library would fault, or give a wrong answer. */
    KESINFO_ERROR = 2
} kesinfoSeverity;

/* One finding. Its strings are valid only during the call that receives it. */
typedef struct kesinfoFinding {
    const char* file; /* relative to the data root, such as "common/product.xml" */
    int line;         /* 1-based; 0 when the finding concerns the whole file */
    int column;       /* 1-based; 0 when there is none */
    kesinfoSeverity severity;
    const char* code;    /* stable identifier, such as "catalogue.missing-units" */
    const char* message; /* one line of text for people */
} kesinfoFinding;

/* Receives the findings one by one; `user` is the pointer given to the check. */
typedef void (*kesinfoFindingFn)(const kesinfoFinding* finding, void* user);

/* Non-zero when `units` is a units text that the caller's units library
 * understands. */
typedef int (*kesinfoUnitsFn)(const char* units, void* user);

/* Checks the data root `root`: calls `fn` (which may be null) once per finding,
 * sorted by file and then by line and column. Returns the number of errors,
 * or -1 when `root` is not a directory. Fault: -1 in both modes, for a null
 * `root` (kept in return mode, as KESINFO_KEPT_FAULT) and for a check that
 * cannot run to its end (an exhausted heap); the process never ends. */
KESINFO_API int kesinfoCheckDataRoot(const char* root, kesinfoFindingFn fn, void* user);

/* As kesinfoCheckDataRoot, and also asks `units` (when not null) about every
 * distinct units text of the catalogue; texts it refuses are warnings. */
KESINFO_API int kesinfoCheckDataRootWithUnits(const char* root, kesinfoUnitsFn units,
                                              void* unitsUser, kesinfoFindingFn fn, void* user);

#ifdef __cplusplus
}
#endif

#endif /* KESINFO_CHECK_H */
