// The harness that every fuzz target shares: the library in return mode, so
// that a fault is a returned "no answer" with a kept message instead of the
// end of the process; a standard output that discards what it is given; and
// a data root held in memory, each file a memfd that the library is handed
// in place of opening the path, so that an input never goes to a disk.
#ifndef KESINFO_FUZZ_SUPPORT_H
#define KESINFO_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Where the data root lives: in memory, handed to the library file by file
// (the default), or as files in a fresh directory of /dev/shm, for code that
// looks at the data root's directories itself (the data-root check).
enum class DataRoot { inMemory, onFileSystem };

// Sets return mode, makes standard output discard, installs the data root and
// points KESDATAROOT at it. Called once, from LLVMFuzzerInitialize.
void initialise(DataRoot where = DataRoot::inMemory);

// Sets the file `relative` below the data root to `content`.
void writeFile(const std::string& relative, const std::string& content);
void writeFile(const std::string& relative, const std::uint8_t* data, std::size_t size);

// On the file system only: makes `relative` a second name (a hard link) of
// the file `existing` below the data root, which writeFile wrote, so that
// every later write of either is the content of both.
void linkFile(const std::string& relative, const std::string& existing);

// True when the library's last call from this thread met a fault.
bool faulted();

// Reports a broken property of the library's answer and aborts, so that
// libFuzzer keeps the input as a crash.
[[noreturn]] void violated(const char* what);

// Reads every byte of [data, data + size), so that AddressSanitizer reports a
// block shorter than the size the library promised.
void touch(const void* data, std::size_t size);

} // namespace fuzz

#endif // KESINFO_FUZZ_SUPPORT_H
