// Placeholder: prints a freshly allocated product record.
#include "kesinfo.h"

int main() {
    productInfo_str* info = allocateProductInfo();
    printProductInfo(getProductNameFull(info), info);
    freeProductInfo(info);
    return 0;
}
