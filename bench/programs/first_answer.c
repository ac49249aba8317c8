/* A C program that asks the library one question and ends: the name and the
   sensor id from its arguments, found with findProductInfo. Its status is 0
   when the name answers. Started by bench_first_answer for the time from a
   new process to its first answer. Without arguments it asks only the
   library's version, which reads nothing: the start of a program that loads
   the library and its C++ runtime, the part of the first answer that is no
   work of the library's. */
#include <stdlib.h>

#include "kesinfo.h"

int main(int argc, char** argv) {
    if (argc == 1)
        return kesinfoVersion() != NULL ? 0 : 1;
    if (argc != 3)
        return 2;
    productInfo_str* info = allocateProductInfo();
    int found = findProductInfo(argv[1], atoi(argv[2]), info);
    freeProductInfo(info);
    return found == 1 ? 0 : 1;
}
