// Placeholder: replaced by the metadata work.
#include "kesinfo.h"
extern "C" const char* getDOI(const char*, const char*, const char*, const char*, const char*) {
    return nullptr;
}
