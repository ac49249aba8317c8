/* A C program that asks the library one question and ends: the name and the
   sensor id from its arguments, found with findProductInfo. Its status is 0
   when the name answers. Started by bench_first_answer for the time from a
   new process to its first answer. */
#include <stdlib.h>

#include "kesinfo.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    productInfo_str* info = allocateProductInfo();
    int found = findProductInfo(argv[1], atoi(argv[2]), info);
    freeProductInfo(info);
    return found == 1 ? 0 : 1;
}
