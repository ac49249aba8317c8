#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "kesinfo_internal.h"

namespace fs = std::filesystem;

// Defaults of AddressSanitizer for every target, so that the replay tests and
// scripts/fuzz behave alike: an allocation that cannot be had returns null, so
// that the library's own handling of it is what runs.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace fuzz {

namespace {

std::string root;
volatile unsigned char touchedSum; // keeps the reads of touch()

[[noreturn]] void throwFault(int status) {
    throw Fault{status};
}

void removeRoot() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

bool writeBytes(const std::string& path, const void* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace

void initialise() {
    kesinfo::setFaultHook(throwFault);
    // The library's messages would dominate the run time; libFuzzer reports on
    // standard error, which stays.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        violated("cannot redirect standard output");
    std::string templ = (fs::temp_directory_path() / "kesinfo-fuzz-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        violated("cannot create the data root");
    root = templ;
    std::atexit(removeRoot);
    setenv("KESDATAROOT", root.c_str(), 1);
}

void addDefaultFlag(int* argc, char*** argv, const char* flag) {
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), const_cast<char*>(flag));
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
}

void writeFile(const std::string& relative, const std::uint8_t* data, std::size_t size) {
    std::string path = root + "/" + relative;
    if (writeBytes(path, data, size))
        return;
    std::error_code ignored;
    fs::create_directories(fs::path(path).parent_path(), ignored);
    if (!writeBytes(path, data, size))
        violated("cannot write to the data root");
}

void writeFile(const std::string& relative, const std::string& content) {
    writeFile(relative, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
}

void violated(const char* what) {
    std::fprintf(stderr, "kesinfo fuzz: property violated: %s\n", what);
    std::abort();
}

void touch(const void* data, std::size_t size) {
    const volatile unsigned char* bytes = static_cast<const unsigned char*>(data);
    unsigned char sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = static_cast<unsigned char>(sum + bytes[i]);
    touchedSum = sum;
}

} // namespace fuzz
