// The data root chosen for the process, which stands in for KESDATAROOT.
#include "dataRoot.h"

#include <cstdlib>
#include <string>

namespace kesinfo {

namespace {
// Never destroyed, as all process-wide state; null while none is chosen.
std::string* chosen = nullptr;
} // namespace

const char* dataRoot() {
    return chosen != nullptr ? chosen->c_str() : std::getenv("KESDATAROOT");
}

void chooseDataRoot(const char* path) {
    if (path == nullptr) {
        delete chosen;
        chosen = nullptr;
        return;
    }
    auto* root = new std::string(path);
    delete chosen;
    chosen = root;
}

} // namespace kesinfo
