// The data root the library reads: the one the program chose for the process
// (kesinfoSetDataRoot), else the environment's KESDATAROOT, read at each use
// as it always was. Read and set only inside a call, under the library-wide
// lock, so that a switch of roots never races with a call that reads it.
#ifndef KESINFO_DATA_ROOT_H
#define KESINFO_DATA_ROOT_H

namespace kesinfo {

// The data root, or null when none is chosen and KESDATAROOT is not set. Valid
// until the root is chosen again.
const char* dataRoot();

// Chooses `path` (copied, used unchanged) as the data root of the process;
// null goes back to KESDATAROOT. The choice is unchanged when the copy cannot
// be had (an out-of-memory fault).
void chooseDataRoot(const char* path);

} // namespace kesinfo

#endif // KESINFO_DATA_ROOT_H
