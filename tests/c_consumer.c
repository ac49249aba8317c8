/* A C11 caller: allocate, print, copy and free records through the public
 * header, and compare the header's version with the library's and the
 * build's (KESINFO_PROJECT_VERSION). */
#include <stdio.h>
#include <string.h>

#include "kesinfo.h"
#include "kesinfo_check.h"

/* The shared library's consumers see its public headers only. */
#if defined(__has_include)
#if __has_include("kesinfo_internal.h") || __has_include("characteristicsLine.h") ||               \
                                                         __has_include("productFields.def")
#error "an internal header of the library is on its consumers' include path"
#endif
#endif

/* Counts the findings of a check by severity. */
static void countFinding(const kesinfoFinding* finding, void* user) {
    int* counts = (int*)user;
    if (finding->severity >= KESINFO_NOTE && finding->severity <= KESINFO_ERROR)
        ++counts[finding->severity];
}

int main(void) {
    productInfo_str* a = allocateProductInfo();
    productInfo_str* b = allocateProductInfo();
    printProductInfo(getProductNameFull(a), a);
    copyProductInfo(b, a);
    if (strcmp(b->paramDesignator, "none") != 0 || b->rank != 2 || b->fillValue != -32767.0 ||
        b->paramDesignator == a->paramDesignator) {
        fprintf(stderr, "copy lost the cleared values\n");
        return 1;
    }
    if (sensorName2SensorId(NULL) != -1 || isValidInt("12") == 0) {
        fprintf(stderr, "registry or utilities answered wrongly\n");
        return 1;
    }
    char numbers[64];
    snprintf(numbers, sizeof numbers, "%d.%d.%d", KESINFO_VERSION_MAJOR, KESINFO_VERSION_MINOR,
             KESINFO_VERSION_PATCH);
    if (strcmp(kesinfoVersion(), KESINFO_VERSION_STRING) != 0 ||
        strcmp(numbers, KESINFO_VERSION_STRING) != 0 ||
        strcmp(KESINFO_PROJECT_VERSION, KESINFO_VERSION_STRING) != 0) {
        fprintf(stderr, "versions differ: library %s, header %s (%s), project %s\n",
                kesinfoVersion(), KESINFO_VERSION_STRING, numbers, KESINFO_PROJECT_VERSION);
        return 1;
    }
    if (KESINFO_EVAL_TREE != 0x20) {
        fprintf(stderr, "KESINFO_EVAL_TREE is not the evaluation-tree bit\n");
        return 1;
    }
    clearProductInfo(b);
    freeProductInfo(a);
    freeProductInfo(b);
    want_verbose = 0;
    /* A root that is not a directory is refused; "/" holds no data root, so
     * the three tables are missing there. */
    int counts[3] = {0, 0, 0};
    if (kesinfoCheckDataRoot("/nonexistent/kesinfo", NULL, NULL) != -1 ||
        kesinfoCheckDataRoot("/", countFinding, counts) < 3 || counts[KESINFO_ERROR] < 3) {
        fprintf(stderr, "the data-root check answered wrongly\n");
        return 1;
    }
    return 0;
}
