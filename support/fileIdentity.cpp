// File identities for the data kept between calls.
#include "fileIdentity.h"

namespace kesinfo {

namespace {

constexpr time_t kGranularitySeconds = 2;

bool equal(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether `time` lies at least the granularity before `moment`.
bool olderThan(const timespec& time, const timespec& moment) {
    // Only the seconds are shifted, so the nanoseconds still decide a tie: for a moment of 100 s +
    // 500 ns the limit is 98 s, and a time of 98 s + 500 ns passes while 98 s + 501 ns does not.
    time_t limit = moment.tv_sec - kGranularitySeconds;
    return time.tv_sec < limit || (time.tv_sec == limit && time.tv_nsec <= moment.tv_nsec);
}

bool sameStatus(const FileIdentity& kept, const struct stat& now) {
    return kept.device == now.st_dev && kept.inode == now.st_ino && kept.size == now.st_size &&
           equal(kept.modified, now.st_mtim) && equal(kept.changed, now.st_ctim);
}

// Both times are measured against the kept identity's own readAt, so the verdict never improves
// with waiting: a file kept too soon after a change, or stamped in the future, fails until it is
// identified afresh.
bool trusted(const FileIdentity& kept) {
    return olderThan(kept.modified, kept.readAt) && olderThan(kept.changed, kept.readAt);
}

} // namespace

bool identifyStatus(const struct stat& status, FileIdentity* identity) {
    if (!S_ISREG(status.st_mode))
        return false;
    identity->device = status.st_dev;
    identity->inode = status.st_ino;
    identity->size = status.st_size;
    identity->modified = status.st_mtim;
    identity->changed = status.st_ctim;
    // Wall-clock time, to be comparable with the file's timestamps. If the clock fails, the other
    // fields are already overwritten, so the identity is usable only on true.
    return clock_gettime(CLOCK_REALTIME, &identity->readAt) == 0;
}

bool isUnchanged(const FileIdentity& kept, const FileIdentity& now) {
    return kept.device == now.device && kept.inode == now.inode && kept.size == now.size &&
           equal(kept.modified, now.modified) && equal(kept.changed, now.changed) && trusted(kept);
}

bool isUnchangedStatus(const FileIdentity& kept, const struct stat& now) {
    return S_ISREG(now.st_mode) && sameStatus(kept, now) && trusted(kept);
}

} // namespace kesinfo
