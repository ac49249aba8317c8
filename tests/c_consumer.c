/* A C11 caller: allocate, print, copy and free records through the public header. */
#include <stdio.h>
#include <string.h>

#include "kesinfo.h"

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
    clearProductInfo(b);
    freeProductInfo(a);
    freeProductInfo(b);
    want_verbose = 0;
    return 0;
}
