// Where a sensor's characteristics file lies below the data root: the file
// in the sensor's subsensor directory when the sensor has one, else the file
// in the sensor directory itself, in the normal tree or in the evaluation
// tree. The loader opens the first candidate that is a regular file; the
// check and kesinfoCharacteristicsFile() search the same list. No state, no
// I/O.
#ifndef KESINFO_CHARACTERISTICS_FILE_H
#define KESINFO_CHARACTERISTICS_FILE_H

#include <cstddef>

namespace kesinfo {

inline constexpr const char* kCharacteristicsFileName = "kelvo_sensor_info.dat";
// The evaluation tree below the data root, with its "/".
inline constexpr const char* kEvalTreeDirectory = "eval/";
// The loader's path buffers; a longer path is refused, never cut.
inline constexpr std::size_t kCharacteristicsPathSize = 1024;

// The tree below the data root that `flags` selects: kEvalTreeDirectory with
// KESINFO_EVAL_TREE, "" without.
const char* characteristicsTree(int flags);

// The most places where a sensor's file may lie.
inline constexpr int kMostCharacteristicsCandidates = 2;

// The number of places where the file of `sensorId` may lie: 2 for a sensor
// with a subsensor directory, 1 for one without, 0 for an id outside the
// registry; never more than kMostCharacteristicsCandidates.
int characteristicsCandidateCount(int sensorId);

// Writes candidate `which` (0 is tried first) into `path`: `root` and "/"
// when `root` is not null, then the tree that `flags` selects, the sensor
// directory, "/", the subsensor directory and "/" for the first of two, and
// the file name. False when `which` is not a candidate or the path does not
// fit into `size` bytes (it is then cut, NUL-terminated).
bool characteristicsCandidate(const char* root, int sensorId, int flags, int which, char* path,
                              std::size_t size);

} // namespace kesinfo

#endif // KESINFO_CHARACTERISTICS_FILE_H
