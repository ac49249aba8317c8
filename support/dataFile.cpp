// Opening the data files. A FIFO in place of a data file would block the
// open or the first read forever, a device such as /dev/zero would feed the
// readers without end, and a directory makes the XML library ask for a buffer
// of the size the file system reports for it; so each file is opened without
// blocking, its type is checked on the open descriptor (no race with a rename
// between a check and the open), and only a regular file is read.
#include "dataFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesinfo {

namespace {

MemoryFileSource memorySource = nullptr;

const char* const kDirectory = "is a directory";
const char* const kNotRegular = "is not a regular file";

const char* whatItIs(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? kDirectory : kNotRegular;
}

pugi::xml_parse_result failed(pugi::xml_parse_status status) {
    pugi::xml_parse_result result;
    result.status = status;
    return result;
}

// The whole rest of the file behind `fd`, parsed as the XML library's load
// from a file parses.
pugi::xml_parse_result loadFrom(pugi::xml_document& document, int fd) {
    void* (*allocate)(std::size_t) = pugi::get_memory_allocation_function();
    void (*deallocate)(void*) = pugi::get_memory_deallocation_function();
    struct stat status;
    std::size_t capacity = ::fstat(fd, &status) == 0 && status.st_size > 0
                               ? static_cast<std::size_t>(status.st_size)
                               : 0;
    // One byte more than the size reported, so that a file that has grown
    // since is noticed by a read that does not return 0.
    capacity += 1;
    char* buffer = static_cast<char*>(allocate(capacity));
    std::size_t size = 0;
    while (buffer != nullptr) {
        if (size == capacity) {
            std::size_t larger = capacity * 2;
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
    // Parsed from a copy, which the XML library terminates as its load from a
    // file does: parsed in place, a buffer that holds NUL bytes can end in
    // another outcome.
    pugi::xml_parse_result result = document.load_buffer(buffer, size);
    deallocate(buffer);
    return result;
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
        // Some files refuse the open itself (a socket): still say what they are.
        if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode))
            *reason = whatItIs(status);
        return -1;
    }
    bool known = ::fstat(fd, &status) == 0;
    if (!known || !S_ISREG(status.st_mode)) {
        *reason = known ? whatItIs(status) : kNotRegular;
        ::close(fd);
        return -1;
    }
    if (opened != nullptr)
        *opened = status;
    return fd;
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
    pugi::xml_parse_result result = loadFrom(document, fd);
    XmlLoad load;
    load.ok = static_cast<bool>(result);
    load.description = result.description();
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

void setMemoryFileSource(MemoryFileSource source) {
    memorySource = source;
}

} // namespace kesinfo
