// Fuzzes the characteristics file and its line splitter. An input is the
// whole kelvo_sensor_info.dat of SeaWiFS (sensor 0, no subsensor directory);
// after a fresh start every name of the query table is asked for, and every
// array handed out is read to the length its counts promise. Each line that
// holds a "=" is also split by parseline into buffers exactly as long as the
// line, as a caller of parseline may size them (the first maxSplitLines lines
// and pieces of an input: splitting all of a long input would take more time
// than loading it, and the splitter's paths are covered by far fewer).
//
// Every load keeps its arrays for the life of the process (callers may hold
// pointers into them); the state reset after each input releases them, so a
// run stays small and every input frees what it allocated (libFuzzer's leak
// check then runs only for an input that leaks). Inputs that could ask for
// more than maxFuzzedBands bands are passed over, to keep the run time small
// (band counts up to the allocation limit are exercised by the hostile-input
// tests).
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bandConstants.h"
#include "fuzz_support.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"

namespace {

constexpr int sensorId = 0;
const char* const sensorFile = "seawifs/kelvo_sensor_info.dat";

// The arrays of the query table besides the per-band constants ("Nbands",
// "NbandsIR" and "NbandsVIS" hand out counts, not arrays). Every element is
// four bytes wide.
const char* const fixedArrayNames[] = {"Bindx", "iwave", "Lambda", "fwave"};

std::vector<const char*> arrayNames() {
    std::vector<const char*> names(std::begin(fixedArrayNames), std::end(fixedArrayNames));
    for (const kesinfo::BandConstant& constant : kesinfo::kBandConstants)
        names.push_back(constant.queryName);
    return names;
}

// The reader's line buffer holds 80 bytes: a piece is at most 79 characters.
constexpr std::size_t pieceLength = 79;

constexpr long maxFuzzedBands = 4096;
constexpr int maxSplitLines = 48;

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void splitLine(const std::string& line) {
    if (line.find('=') == std::string::npos)
        return;
    // calloc gives the cleared buffers that parseline's callers provide.
    char* key = static_cast<char*>(std::calloc(line.size(), 1));
    char* value = static_cast<char*>(std::calloc(line.size(), 1));
    if (key == nullptr || value == nullptr)
        fuzz::violated("cannot allocate the split buffers");
    parseline(line.c_str(), key, value);
    std::size_t keyLength = std::strlen(key);
    if (keyLength > 0 && (isBlank(key[0]) || isBlank(key[keyLength - 1])))
        fuzz::violated("parseline kept white space around the key");
    for (const char* p = value; *p != '\0'; ++p)
        if (isBlank(*p))
            fuzz::violated("parseline kept white space in the value");
    std::free(key);
    std::free(value);
}

// Each line whole, and each piece as the loader reads it.
void splitLines(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    int split = 0;
    while (start < text.size() && (split += 1) <= maxSplitLines) {
        std::size_t newline = text.find('\n', start);
        std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
        std::string line = text.substr(start, end - start);
        splitLine(line.c_str()); // a NUL ends the line for the library as well
        for (std::size_t piece = 0; line.size() > pieceLength && piece < line.size();
             piece += pieceLength, ++split)
            splitLine(line.substr(piece, pieceLength).c_str());
        start = end;
    }
}

// True when some "Nbands" in the input, wherever a line or piece boundary
// falls, may be followed by "=" and a value that atoi reads as more than
// maxFuzzedBands. Over-cautious by design: any digit run that long counts.
bool mayAskForManyBands(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = text.find("Nbands"); at != std::string::npos;
         at = text.find("Nbands", at + 1)) {
        std::size_t i = at + 6;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '=')
            continue;
        ++i;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        long value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if ((value = value * 10 + (text[i] - '0')) > maxFuzzedBands)
                return true;
    }
    return false;
}

void checkArrays(int nbands, int total) {
    void* iwave = nullptr;
    static const std::vector<const char*> names = arrayNames();
    for (const char* name : names) {
        void* array = nullptr;
        if (rdsensorinfo(sensorId, 0, name, &array) != nbands)
            fuzz::violated("an array query returned another count than Nbands");
        if (array == nullptr)
            fuzz::violated("an array query handed out a null pointer");
        if (total > 0)
            fuzz::touch(array, static_cast<std::size_t>(total) * 4);
        if (std::strcmp(name, "Bindx") == 0)
            for (int i = 0; i < total; ++i)
                if (static_cast<const int*>(array)[i] != i)
                    fuzz::violated("Bindx does not hold the band indices");
        if (std::strcmp(name, "iwave") == 0)
            iwave = array;
        if (std::strcmp(name, "Lambda") == 0 && array != iwave)
            fuzz::violated("Lambda and iwave differ");
    }
}

void query() {
    void* count = nullptr;
    int nbands = rdsensorinfo(sensorId, 0, "Nbands", &count);
    if (nbands < 0)
        return; // a failed load, reported by its message
    if (count == nullptr || *static_cast<const int*>(count) != nbands)
        fuzz::violated("Nbands pointer does not hold the count");
    int nbandsir = rdsensorinfo(sensorId, 0, "NbandsIR", nullptr);
    int nbandsvis = rdsensorinfo(sensorId, 0, "NbandsVIS", nullptr);
    if (nbandsvis < 0 || nbandsvis > nbands)
        fuzz::violated("NbandsVIS outside 0 to Nbands");
    if (rdsensorinfo(sensorId, 0, nullptr, nullptr) != nbands)
        fuzz::violated("a count query without a name did not give Nbands");
    checkArrays(nbands, nbands + nbandsir);
    void* ignored = nullptr;
    if (rdsensorinfo(sensorId, 0, "NoSuchName", &ignored) != -1 || ignored != nullptr)
        fuzz::violated("a name outside the table was answered");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    splitLines(data, size);
    if (mayAskForManyBands(data, size))
        return -1; // not kept in the corpus
    fuzz::writeFile(sensorFile, data, size);
    query();
    kesinfo::releaseSensorInfoState();
    return 0;
}
