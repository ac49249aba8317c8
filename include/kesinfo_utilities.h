/* General utilities that the library relies on: trimming, integer validation,
 * zero-filled allocation and the suite-wide verbosity flag. What they keep in
 * return mode is a fault (KESINFO_KEPT_FAULT, kesinfo.h). */
#ifndef KESINFO_UTILITIES_H
#define KESINFO_UTILITIES_H

#include <stddef.h>

#include "kesinfo_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero asks the library for progress messages on standard output. */
KESINFO_API extern int want_verbose;

/* Zero-filled block of `size` bytes, released with free(); never returns null:
 * on exhaustion it reports what was being allocated and ends the process.
 * Called by the program in return mode, it returns null with the fault kept.
 * A program may define its own, under the same contract; the library then
 * uses that one. */
KESINFO_API void* allocateMemory(size_t size, const char* what);

/* Removes leading and trailing white space from `str` in place; returns `str`.
 * A null `str` gives null (kept as a fault in return mode), as it does for
 * trimBlanksDup; isValidInt gives 0 for it. */
KESINFO_API char* trimBlanks(char* str);

/* New copy of `str` without leading and trailing white space, released with free().
 * Fault (exhausted heap): null in return mode. */
KESINFO_API char* trimBlanksDup(const char* str);

/* Non-zero when the whole of `str` is a decimal integer that fits an int.
 * Fault (a null `str`): 0. */
KESINFO_API int isValidInt(const char* str);

#ifdef __cplusplus
}
#endif

#endif /* KESINFO_UTILITIES_H */
