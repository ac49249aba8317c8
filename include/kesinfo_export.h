/* Export marker for the library's interface. The library is built with hidden
 * visibility, so only what carries KESINFO_API is visible to callers. */
#ifndef KESINFO_EXPORT_H
#define KESINFO_EXPORT_H

#if defined(KESINFO_BUILDING) && (defined(__GNUC__) || defined(__clang__))
#define KESINFO_API __attribute__((visibility("default")))
#else
#define KESINFO_API
#endif

#endif /* KESINFO_EXPORT_H */
