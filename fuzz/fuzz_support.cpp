#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

#include "dataFile.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"

// Defaults of AddressSanitizer for every target, so that the replay tests and
// scripts/fuzz behave alike: an allocation that cannot be had returns null, so
// that the library's own handling of it is what runs.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace fuzz {

namespace {

// In memory: below a directory that does not exist, so that a path the
// harness did not write is not found, as in an empty data root. On a file
// system: a fresh directory in /dev/shm, which is memory too.
std::string root = "/nonexistent/kesinfo-fuzz-root";
bool onFileSystem = false;
// Each file is a memfd of its own, rewritten in place; every write gives it a
// modification time of its own (a count, not the clock, whose ticks are
// coarser than an input), so that a file the library keeps while it is
// unchanged is seen to change.
std::unordered_map<std::string, int> files;
long writes = 0;
volatile unsigned char touchedSum; // keeps the reads of touch()

// A descriptor of its own for the library, read from the start; -1 for a
// path the harness did not write.
int memoryFile(const char* path) {
    auto found = files.find(path);
    if (found == files.end())
        return -1;
    int fd = dup(found->second);
    if (fd >= 0)
        lseek(fd, 0, SEEK_SET);
    return fd;
}

ssize_t discard(void*, const char*, size_t size) {
    return static_cast<ssize_t>(size);
}

// Writes the input over the start of the file.
void writeWhole(int fd, const std::uint8_t* data, std::size_t size) {
    for (std::size_t written = 0; written < size;) {
        ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0)
            violated("cannot write to the data root");
        written += static_cast<std::size_t>(n);
    }
}

// On the file system: each file is opened once, with its directories created
// as needed, and rewritten in place for every input: the new bytes over the
// old, then the file cut to their length when it was longer, so that the
// pages it keeps are reused instead of freed and taken again.
struct OpenFile {
    int fd = -1;
    std::size_t size = 0;
};
std::unordered_map<std::string, OpenFile> fileSystemFiles;

void writeOnFileSystem(const std::string& relative, const std::uint8_t* data, std::size_t size) {
    auto [entry, added] = fileSystemFiles.emplace(relative, OpenFile{});
    if (added) {
        std::string path = root + "/" + relative;
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        entry->second.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    int fd = entry->second.fd;
    if (fd < 0)
        violated("cannot create a file of the data root");
    writeWhole(fd, data, size);
    if (size < entry->second.size && ftruncate(fd, static_cast<off_t>(size)) != 0)
        violated("cannot write to the data root");
    entry->second.size = size;
}

void removeRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

} // namespace

void initialise(DataRoot where) {
    kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    if (where == DataRoot::inMemory) {
        kesinfo::setMemoryFileSource(memoryFile);
    } else {
        std::string templ =
            std::filesystem::is_directory("/dev/shm")
                ? std::string("/dev/shm/kesinfo-fuzz-XXXXXX")
                : (std::filesystem::temp_directory_path() / "kesinfo-fuzz-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr)
            violated("cannot create the data root");
        root = templ;
        onFileSystem = true;
        std::atexit(removeRoot);
    }
    // The library's messages would dominate the run time, even written to
    // /dev/null; libFuzzer reports on standard error, which stays.
    std::FILE* sink = fopencookie(nullptr, "w", {nullptr, discard, nullptr, nullptr});
    if (sink == nullptr)
        violated("cannot open the discarding stream");
    stdout = sink;
    setenv("KESDATAROOT", root.c_str(), 1);
}

void writeFile(const std::string& relative, const std::uint8_t* data, std::size_t size) {
    if (onFileSystem) {
        writeOnFileSystem(relative, data, size);
        return;
    }
    auto [entry, added] = files.emplace(root + "/" + relative, -1);
    if (added)
        entry->second = memfd_create("kesinfo-fuzz", MFD_CLOEXEC);
    int fd = entry->second;
    if (fd < 0 || ftruncate(fd, 0) != 0)
        violated("cannot create a file of the data root");
    writeWhole(fd, data, size);
    ++writes;
    const timespec times[2] = {{0, UTIME_OMIT}, {writes / 1000000000, writes % 1000000000}};
    if (futimens(fd, times) != 0)
        violated("cannot date a file of the data root");
}

void linkFile(const std::string& relative, const std::string& existing) {
    if (!onFileSystem)
        violated("links need the data root on the file system");
    std::string path = root + "/" + relative;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    if (::link((root + "/" + existing).c_str(), path.c_str()) != 0)
        violated("cannot link a file of the data root");
}

void writeFile(const std::string& relative, const std::string& content) {
    writeFile(relative, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
}

bool faulted() {
    return kesinfoLastFault() != nullptr;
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
