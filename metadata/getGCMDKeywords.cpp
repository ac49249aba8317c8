// Placeholder: replaced by the metadata work.
#include "kesinfo.h"
extern "C" const char* getGCMDKeywords(const char*) {
    return nullptr;
}
