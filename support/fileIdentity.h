// What tells an unchanged file from a rewritten one, for the data kept
// between calls: the DOI and keyword tables and the sensor characteristics.
#ifndef KESINFO_FILE_IDENTITY_H
#define KESINFO_FILE_IDENTITY_H

#include <sys/stat.h>
#include <time.h>

namespace kesinfo {

struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
    timespec readAt; // taken before the file was read
};

// The identity of an open file from its fstat, with the present moment as
// the moment it is read; false for a file that is not a regular file, which
// is never kept.
bool identifyStatus(const struct stat& status, FileIdentity* identity);

// Whether `now` (from identifyStatus) shows the file that `kept` was read from,
// unchanged since: same device, inode, size, modification and status-change
// times, both times older than the moment it was read. A rewrite within the
// file system's timestamp granularity keeps the times, so the times must be
// older by at least the coarsest granularity in common use (two seconds);
// a file read sooner after it changed is read again next time.
bool isUnchanged(const FileIdentity& kept, const FileIdentity& now);

// isUnchanged for a file known only by its stat, as identifyStatus would
// take it: a file that is not a regular file is never the kept one. The
// present moment, which isUnchanged never reads of `now`, is not asked.
bool isUnchangedStatus(const FileIdentity& kept, const struct stat& now);

} // namespace kesinfo

#endif // KESINFO_FILE_IDENTITY_H
