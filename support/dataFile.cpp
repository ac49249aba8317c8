// Opening the data files. A FIFO in place of a data file would block the
// open or the first read forever, a device such as /dev/zero would feed the
// readers without end, and a directory makes the XML library ask for a buffer
// of the size the file system reports for it; so each file is opened without
// blocking, its type is checked on the open descriptor (no race with a rename
// between a check and the open), and only a regular file is read. A file of a
// pseudo file system (procfs, sysfs) says it is regular, yet reports a size
// that has nothing to do with what it reads (/proc/self/pagemap reads for
// hours): it is told by the file system of the open descriptor, and refused
// as a file that is not regular.
#include "dataFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "threadState.h"

namespace kesinfo {

namespace {

MemoryFileSource memorySource = nullptr;

const char* const kDirectory = "is a directory";
const char* const kNotRegular = "is not a regular file";

// No limit by default: any size is read.
std::atomic<long long> maxXmlSize{0};

// The reason of a file past the limit, which must outlive the call that
// formats it: in the thread's block.
const char* tooLarge(long long limit) {
    char* text = threadState().tooLarge;
    std::snprintf(text, sizeof ThreadState::tooLarge, "is larger than %lld bytes", limit);
    return text;
}

bool isMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

void keepOpenFailure(int error, const char* path) {
    OpenFailure& openFailure = threadState().openFailure;
    if (openFailure.error != 0 && !isMissing(openFailure.error))
        return;
    openFailure.error = error;
    std::snprintf(openFailure.path, sizeof openFailure.path, "%s", path);
}

int fstatRetried(int fd, struct stat* status) {
    int result;
    do
        result = ::fstat(fd, status);
    while (result != 0 && errno == EINTR);
    return result;
}

// Whether the descriptor lies on a file system whose files are made up by
// the kernel as they are read.
bool onPseudoFileSystem(int fd) {
    struct statfs system;
    int result;
    do
        result = ::fstatfs(fd, &system);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

const char* whatItIs(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? kDirectory : kNotRegular;
}

pugi::xml_parse_result failed(pugi::xml_parse_status status) {
    pugi::xml_parse_result result;
    result.status = status;
    return result;
}

// The encoding that the XML library detects for `text`. It looks at the first
// four bytes and at the encoding named in the declaration, which ends before
// the first '>': a copy of that much tells it, for the cost of a tiny parse.
pugi::xml_encoding detectedEncoding(const char* text, std::size_t size) {
    const void* end = std::memchr(text, '>', size);
    std::size_t head =
        end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) + 1 : size;
    head = std::min(size, std::max<std::size_t>(head, 64));
    pugi::xml_document probe;
    return probe.load_buffer(text, head).encoding;
}

// Parses the `size` bytes of `buffer` (taken from the XML library's allocator,
// with room for one byte more) and hands the buffer over to `document`. A
// UTF-8 text is parsed in place, so that the file is held once: terminated as
// the library's copy would terminate it, so that the outcome is the copy's to
// the byte (a text holding NUL bytes included). Any other encoding is
// converted by the library from a copy, as its load from a file does.
pugi::xml_parse_result parseOwned(pugi::xml_document& document, char* buffer, std::size_t size) {
    if (size < 4 || detectedEncoding(buffer, size) != pugi::encoding_utf8) {
        pugi::xml_parse_result result = document.load_buffer(buffer, size);
        pugi::get_memory_deallocation_function()(buffer);
        return result;
    }
    buffer[size] = '\0';
    return document.load_buffer_inplace_own(buffer, size + 1, pugi::parse_default,
                                            pugi::encoding_utf8);
}

// The whole rest of the file behind `fd`, parsed as the XML library's load
// from a file parses. `tooLargeReason` receives the reason of a file past the
// size limit, found from its reported size before any buffer is taken, or
// while reading when it has grown since.
pugi::xml_parse_result loadFrom(pugi::xml_document& document, int fd, const char** tooLargeReason) {
    void* (*allocate)(std::size_t) = pugi::get_memory_allocation_function();
    void (*deallocate)(void*) = pugi::get_memory_deallocation_function();
    const long long limit = maxXmlSize.load(std::memory_order_relaxed);
    struct stat status;
    std::size_t capacity = fstatRetried(fd, &status) == 0 && status.st_size > 0
                               ? static_cast<std::size_t>(status.st_size)
                               : 0;
    if (limit > 0 && capacity > static_cast<unsigned long long>(limit)) {
        *tooLargeReason = tooLarge(limit);
        return failed(pugi::status_io_error);
    }
    // One byte more than the size reported, so that a file that has grown
    // since is noticed by a read that does not return 0; that byte is also
    // the terminator that the parse in place needs.
    capacity += 1;
    char* buffer = static_cast<char*>(allocate(capacity));
    std::size_t size = 0;
    while (buffer != nullptr) {
        if (size == capacity) {
            std::size_t larger = capacity * 2;
            if (limit > 0 && size > static_cast<unsigned long long>(limit)) {
                deallocate(buffer);
                *tooLargeReason = tooLarge(limit);
                return failed(pugi::status_io_error);
            }
            char* grown = larger > capacity ? static_cast<char*>(allocate(larger)) : nullptr;
            if (grown != nullptr)
                std::memcpy(grown, buffer, size);
            deallocate(buffer);
            buffer = grown;
            capacity = larger;
            if (buffer == nullptr)
                break;
        }
        ssize_t n = ::read(fd, buffer + size, capacity - size);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            deallocate(buffer);
            return failed(pugi::status_io_error);
        }
        size += static_cast<std::size_t>(n);
    }
    if (buffer == nullptr)
        return failed(pugi::status_out_of_memory);
    if (limit > 0 && size > static_cast<unsigned long long>(limit)) {
        deallocate(buffer);
        *tooLargeReason = tooLarge(limit);
        return failed(pugi::status_io_error);
    }
    if (size == capacity) {
        // No room for the terminator (the file grew to fill the buffer):
        // parsed from a copy, which the XML library terminates itself.
        pugi::xml_parse_result result = document.load_buffer(buffer, size);
        deallocate(buffer);
        return result;
    }
    return parseOwned(document, buffer, size);
}
} // namespace

int openRegularFile(const char* path, const char** reason, struct stat* opened) {
    int fd = memorySource != nullptr ? memorySource(path) : -1;
    if (fd < 0) {
        do
            fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        while (fd < 0 && errno == EINTR);
    }
    struct stat status;
    if (fd < 0) {
        int error = errno;
        keepOpenFailure(error, path);
        // Some files refuse the open itself (a socket): still say what they are.
        if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode))
            *reason = whatItIs(status);
        errno = error;
        return -1;
    }
    bool known = fstatRetried(fd, &status) == 0;
    if (!known || !S_ISREG(status.st_mode) || onPseudoFileSystem(fd)) {
        *reason = known ? whatItIs(status) : kNotRegular;
        ::close(fd);
        return -1;
    }
    if (opened != nullptr)
        *opened = status;
    return fd;
}

int lastOpenFailure(char* path, std::size_t size) {
    const OpenFailure& openFailure = keptState().openFailure;
    if (path != nullptr && size > 0)
        std::snprintf(path, size, "%s", openFailure.error != 0 ? openFailure.path : "");
    return openFailure.error;
}

std::FILE* openDataFile(const char* path) {
    const char* reason = nullptr;
    int fd = openRegularFile(path, &reason);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "r");
    if (file == nullptr)
        ::close(fd);
    return file;
}

XmlLoad loadXmlDescriptor(pugi::xml_document& document, int fd) {
    const char* tooLargeReason = nullptr;
    pugi::xml_parse_result result = loadFrom(document, fd, &tooLargeReason);
    XmlLoad load;
    load.ok = static_cast<bool>(result);
    load.description = tooLargeReason != nullptr ? tooLargeReason : result.description();
    if (tooLargeReason != nullptr)
        document.reset();
    return load;
}

XmlLoad loadXmlOpened(pugi::xml_document& document, int fd, const char* reason) {
    if (fd >= 0)
        return loadXmlDescriptor(document, fd);
    // Not regular: the reason says what it is. Not there at all: in the XML
    // library's own words, as its load from a file gives them.
    document.reset();
    XmlLoad load;
    load.description =
        reason != nullptr ? reason : failed(pugi::status_file_not_found).description();
    return load;
}

XmlLoad loadXmlDataFile(pugi::xml_document& document, const char* path) {
    const char* reason = nullptr;
    int fd = openRegularFile(path, &reason);
    XmlLoad load = loadXmlOpened(document, fd, reason);
    if (fd >= 0)
        ::close(fd);
    return load;
}

long long setMaxXmlFileSize(long long bytes) {
    return maxXmlSize.exchange(bytes > 0 ? bytes : 0);
}

long long maxXmlFileSize() {
    return maxXmlSize.load(std::memory_order_relaxed);
}

void setMemoryFileSource(MemoryFileSource source) {
    memorySource = source;
}

} // namespace kesinfo
