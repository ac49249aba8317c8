// Internal helpers shared by the library's units. Not installed, not exported:
// tests and fuzzers reach them by linking the library's objects directly.
#ifndef KESINFO_INTERNAL_H
#define KESINFO_INTERNAL_H

#include <cstddef>

struct productInfo_str;
struct kesinfoBand;

namespace kesinfo {

// Called in exit mode after a fault's message is printed and flushed, instead
// of going straight to exit(1). A hook may throw (fuzzers) or _exit (forked
// tests); if it returns, the process exits with `status` as usual.
using FaultHook = void (*)(int status);
void setFaultHook(FaultHook hook);

// The one fault of the library: builds the message and hands it to the
// boundary (boundary.h), which prints it on standard output and ends the
// process in exit mode, or keeps it and returns the call's "no answer" value in
// return mode. Never returns.
[[noreturn]] void fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A failure that the call reports and survives (the characteristics query):
// printed at once on `stream` in exit mode, kept in both modes.
enum class Stream { out, err };
void report(Stream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Why a question has no answer, kept as a report in both modes and printed in
// neither: for the questions whose "no answer" is no failure of the data, such
// as a sensor without a characteristics file.
void keepReason(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Consulted before each of the library's own allocations; a gate that returns
// false refuses the allocation as an exhausted heap would. For tests.
using AllocationGate = bool (*)(std::size_t size);
void setAllocationGate(AllocationGate gate);
bool mayAllocate(std::size_t size);

// allocateMemory (which a caller may replace) checked against its contract:
// never null. Used where the interface promises it (the records); the
// caller's code runs without the library-wide lock.
void* allocate(std::size_t size, const char* what);

// The library's own zero-filled block, from the C library's allocator and
// never through allocateMemory, so that it may be had with the lock held:
// for the strings of records. Never null: on exhaustion it faults.
void* allocateZeroed(std::size_t size, const char* what);

// Bounded snprintf into a fixed buffer. Returns false (with a cut,
// NUL-terminated result) when the text did not fit.
bool formatTo(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// White space as isspace() classifies it in the C locale: blank, tab, line
// feed, vertical tab, form feed, carriage return. Spelled out so that a locale
// set by the calling program cannot change what the library trims or splits.
inline bool isCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// strdup that never returns null: on exhaustion it reports and ends the process.
char* duplicate(const char* text);

// Makes room for a string of `length` characters in the record field
// *field and returns it, NUL-terminated at `length`. The field's block is
// kept when its text is at least that long, since the block is then large
// enough; otherwise it is released for a new one. The old text stays in
// place, so a text stored into the field must not lie in its own block.
char* reserveText(char** field, std::size_t length);

// Forget the process-wide state so that the next call starts as in a fresh
// process: the loaded catalogue (and the walk) with its lookup index, and the
// remembered sensor of the characteristics query with the loads kept for
// reuse. Arrays already handed out stay valid. kesinfoReload() does both.
void resetCatalogueState();
void resetSensorInfoState();
// Forgets the DOI and keyword tables kept between calls (kesinfoReload()).
void forgetMetadataTables();

// How many per-thread blocks (threadState.h) the process has allocated, the
// recycled ones counted once. For tests.
std::size_t threadBlocksMade();

// For tests and fuzzers: resetSensorInfoState(), and the band arrays of every
// load released as well, so that a long run stays small. Pointers handed out
// before are then dangling.
void releaseSensorInfoState();

// The library's own definitions of the functions that it exports and also
// uses itself. The library calls these, never the exported names, so that a
// caller's definition of one of those names cannot change its answers (see
// the self-binding check in the tests). allocateMemory is the exception: it
// stays replaceable.
char* trimInPlace(char* str);
char* trimmedCopy(const char* str);
bool validInt(const char* str);
// atoi, read without the C library for the plain decimal texts of at most
// nine digits that catalogues hold; anything else goes to atoi.
int integerOf(const char* text);
// atof, read without the C library for texts that are a whole number of at
// most fifteen digits (which a double holds exactly); anything else goes to atof.
double decimalOf(const char* text);
// A double narrowed to float as IEEE arithmetic rounds it: beyond the float
// range the result is FLT_MAX or infinity (a plain conversion is undefined
// there); not-a-number stays not-a-number.
float floatOf(double value);
void clearRecord(productInfo_str* info);
void copyRecord(productInfo_str* dest, const productInfo_str* src);
// copyRecord, knowing that the string fields in `differing` (a mask of the
// catalogue's bitOf) mostly differ between the two: those are copied without
// first testing whether they are equal. The result is copyRecord's.
void copyRecordDiffering(productInfo_str* dest, const productInfo_str* src, unsigned differing);
void freeRecord(productInfo_str* info);
int sensorInfoQuery(int sensorId, int flags, const char* name, void* out);
// rdsensorinfo's body: sensorInfoQuery, with a null name refused when `out`
// is given.
int sensorInfoQueryChecked(int sensorId, int flags, const char* name, void* out);
const char* sensorNameOf(int sensorId);
const char* sensorDirOf(int sensorId);
int subsensorIdOf(int sensorId);
const char* subsensorDirOf(int subsensorId);
const char* instrumentNameOf(int sensorId);
const char* platformNameOf(int sensorId);
int sensorIdOfName(const char* name);
int sensorsOfAlias(const char* name, int* ids, int capacity);
int sensorIdOfInstrumentPlatform(const char* instrument, const char* platform);
// The characteristics file that sensorInfoQuery would read for the sensor,
// in a buffer of the calling thread; null, with the reason kept and nothing
// printed, when there is none.
const char* characteristicsFileOf(int sensorId, int flags);
// The bodies of the band questions (kesinfo.h): the record of band
// `number`, the band of an instrument band name, the band nearest a
// wavelength. Each loads the sensor as the characteristics query does.
int sensorBandOf(int sensorId, int flags, int number, kesinfoBand* band);
int bandOfNameOf(int sensorId, int flags, const char* name, kesinfoBand* band);
int nearestBandOf(int sensorId, int flags, double wavelength, kesinfoBand* band, double* distance,
                  int* within);
// kesinfoDataFile's body (sensor/dataFiles.cpp).
const char* dataFileOf(int file, int sensorId, int flags);
// parseline's copy of the key and value of `line` into cleared buffers.
void splitLineInto(const char* line, char* key, char* value);

// The bodies of the exported utilities and fault-mode functions.
void* allocateCleared(std::size_t size, const char* what);
int setFaultMode(int newMode);
const char* lastFault();
void clearFault();

// For tests: the sensor whose characteristics answer queries (-999 for none).
int recordedSensor();
// For tests: what a reload does to the kept characteristics loads (the next
// load of a file reads it), with the recorded sensor left as it is.
void staleSensorLoads();

} // namespace kesinfo

#endif // KESINFO_INTERNAL_H
