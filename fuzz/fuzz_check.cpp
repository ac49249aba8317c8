// Fuzzes the check of a data root. An input is written as the catalogue, the
// DOI and keyword tables and a characteristics file at once; the check must
// neither fault nor crash, must deliver well-formed findings sorted by file,
// line and column, and must count its errors as it delivers them (a summary
// of findings left out as the errors it says it leaves out).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "kesinfo_check.h"

namespace {

struct Seen {
    std::string file;
    int line = -1;
    int column = -1;
    int errors = 0;
};

// The errors an error finding stands for: a summary of findings left out
// ("51 more findings of this code in this file from here on, not listed (3
// errors)", the whole message) the errors it says it leaves out, as the
// result counts each of them; any other finding one.
int errorsOf(const char* message) {
    const char* open = std::strrchr(message, '(');
    int leftOut = std::atoi(message);
    int errors = open != nullptr ? std::atoi(open + 1) : 0;
    char summary[192];
    std::snprintf(
        summary, sizeof summary,
        "%d more finding%s of this code in this file from here on, not listed (%d error%s)",
        leftOut, leftOut == 1 ? "" : "s", errors, errors == 1 ? "" : "s");
    return errors > 0 && std::strcmp(summary, message) == 0 ? errors : 1;
}

void inspect(const kesinfoFinding* f, void* user) {
    auto* seen = static_cast<Seen*>(user);
    if (f->file == nullptr || f->code == nullptr || f->message == nullptr || f->line < 0 ||
        f->column < 0 || (f->line == 0 && f->column != 0) || f->severity < KESINFO_NOTE ||
        f->severity > KESINFO_ERROR || std::strchr(f->code, '.') == nullptr)
        std::abort();
    int file = std::strcmp(f->file, seen->file.c_str());
    if (file < 0 || (file == 0 &&
                     std::make_pair(f->line, f->column) < std::make_pair(seen->line, seen->column)))
        std::abort();
    if (file != 0)
        seen->file = f->file;
    seen->line = f->line;
    seen->column = f->column;
    if (f->severity == KESINFO_ERROR)
        seen->errors += errorsOf(f->message);
}

} // namespace

// The input is every file at once: one file under four names (hard links),
// written once per input.
constexpr const char* kInput = "common/product.xml";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise(fuzz::DataRoot::onFileSystem);
    fuzz::writeFile(kInput, "");
    for (const char* file :
         {"common/doi.xml", "common/GCMDKeywords.xml", "seawifs/kelvo_sensor_info.dat"})
        fuzz::linkFile(file, kInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeFile(kInput, data, size);
    Seen seen;
    const char* root = std::getenv("KESDATAROOT");
    int errors = kesinfoCheckDataRoot(root, inspect, &seen);
    if (errors != seen.errors)
        std::abort();
    return 0;
}
