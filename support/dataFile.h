// Opening the data files: the product catalogue, the DOI and keyword tables
// and the characteristics files. Only regular files are read; a directory, a
// FIFO, a device, a socket or a file of a pseudo file system (procfs, sysfs)
// in their place is treated as a file that cannot be opened, found out
// without blocking and without reading from it. The XML files may be held to
// a size limit, none by default.
#ifndef KESINFO_DATA_FILE_H
#define KESINFO_DATA_FILE_H

#include <cstddef>
#include <cstdio>
#include <pugixml.hpp>
#include <sys/stat.h>

namespace kesinfo {

// A descriptor open for reading on the regular file `path` (symbolic links
// followed), or -1. Then *reason says why when `path` names something that
// is not a regular file ("is a directory", "is not a regular file"), and is
// left as it was when nothing can be opened there at all, errno then saying
// why the open failed. The descriptor
// keeps the O_NONBLOCK of its open (which keeps a FIFO from blocking it): a
// regular file reads alike with it, and its removal would cost two more
// system calls on every call that opens a file. `status`, when given,
// receives the descriptor's fstat.
int openRegularFile(const char* path, const char** reason, struct stat* status = nullptr);

// Why this thread's current call could not open a data file: the errno of the
// open (EACCES, ELOOP, EMFILE, ENOENT...) and the path, for the faces to name
// the cause that the library's messages leave at "File was not found". A
// cause other than a missing file outlives later misses of the same call (a
// search that goes on past an unreadable candidate still names it). The
// boundary forgets it with the kept message; 0 when nothing failed to open.
// Kept in the thread's block (threadState.h), beside the kept message.
int lastOpenFailure(char* path, std::size_t size);

// The same as a stream, or null.
std::FILE* openDataFile(const char* path);

// The outcome of loading an XML data file: `description` says why it failed,
// in the XML library's words, or with the reason of openRegularFile.
struct XmlLoad {
    bool ok = false;
    const char* description = "";
};

// Loads the file behind `fd`, from where it stands to its end, into
// `document` with the XML library's default parse options and automatic
// encoding detection, as its load from a file does. `fd` stays open. A file
// past the size limit fails with the reason "is larger than N bytes", found
// before its text is read when its size tells it.
XmlLoad loadXmlDescriptor(pugi::xml_document& document, int fd);

// Loads the file that openRegularFile gave as `fd` and `reason`: from the
// descriptor when it is open, else the failure, with the reason when there
// is one and in the XML library's words for a file that is not there. `fd`
// stays open.
XmlLoad loadXmlOpened(pugi::xml_document& document, int fd, const char* reason);

// Opens `path` with openRegularFile and loads it with loadXmlOpened.
XmlLoad loadXmlDataFile(pugi::xml_document& document, const char* path);

// Sets the size limit of the XML files in bytes (0 or less: none) for the
// whole process and returns the previous one (0 for none).
long long setMaxXmlFileSize(long long bytes);
long long maxXmlFileSize();

// For fuzzing and tests: a source of files held in memory. For a path it
// holds it returns a new descriptor open for reading at the start of the
// file's bytes (a memfd, say), which the library then reads and closes as
// the file's; for any other path -1, and the file system is asked.
using MemoryFileSource = int (*)(const char* path);
void setMemoryFileSource(MemoryFileSource source);

} // namespace kesinfo

#endif // KESINFO_DATA_FILE_H
