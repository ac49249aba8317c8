/* The version of the kesinfo interface that this header describes. The build
 * takes its project version from the three numbers below, so they are the one
 * place where the version is written. */
#ifndef KESINFO_VERSION_H
#define KESINFO_VERSION_H

#define KESINFO_VERSION_MAJOR 1
#define KESINFO_VERSION_MINOR 0
#define KESINFO_VERSION_PATCH 0

#define KESINFO_VERSION_TEXT_(number) #number
#define KESINFO_VERSION_TEXT(number) KESINFO_VERSION_TEXT_(number)
/* "MAJOR.MINOR.PATCH", such as "1.0.0". */
#define KESINFO_VERSION_STRING                                                                     \
    KESINFO_VERSION_TEXT(KESINFO_VERSION_MAJOR)                                                    \
    "." KESINFO_VERSION_TEXT(KESINFO_VERSION_MINOR) "." KESINFO_VERSION_TEXT(KESINFO_VERSION_PATCH)

#endif /* KESINFO_VERSION_H */
