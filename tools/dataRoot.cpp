// The choice of the data root.
#include "dataRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kesinfo_tool {

namespace fs = std::filesystem;

namespace {

fs::path executableDirectory() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : exe.parent_path();
}

} // namespace

// Installed, the sample data lies at a fixed place relative to the executable
// (<prefix>/share/kesinfo/data); run from its build directory, the tool uses
// the source tree's data/, which the file kesinfo-source-data beside it names.
std::string bundledDataRoot() {
    fs::path exeDir = executableDirectory();
    if (exeDir.empty())
        return {};
    std::error_code error;
    fs::path installed = fs::weakly_canonical(exeDir / KESINFO_INSTALLED_DATA_RELATIVE, error);
    if (!error && fs::is_directory(installed, error))
        return installed.string();
    std::ifstream pointer(exeDir / "kesinfo-source-data");
    std::string source;
    if (std::getline(pointer, source) && !source.empty() && fs::is_directory(source, error))
        return source;
    return {};
}

// An empty KESDATAROOT counts as unset: it would make the library read
// /common/... at the file system's root. Without any root the library's own
// message reports the missing KESDATAROOT.
void selectDataRoot(const std::string& option, bool quiet, std::ostream& err) {
    if (!option.empty()) {
        setenv("KESDATAROOT", option.c_str(), 1);
        return;
    }
    const char* environment = std::getenv("KESDATAROOT");
    if (environment != nullptr && *environment != '\0')
        return;
    std::string bundled = bundledDataRoot();
    if (bundled.empty()) {
        unsetenv("KESDATAROOT");
        err << "kesinfo: no data root: pass --data-root DIR or set KESDATAROOT\n";
        return;
    }
    if (!quiet)
        err << "kesinfo: using the bundled sample data root " << bundled << '\n';
    setenv("KESDATAROOT", bundled.c_str(), 1);
}

} // namespace kesinfo_tool
