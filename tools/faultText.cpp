// Fault sentences for people. The library says what its reader met and where
// in its own source; a person needs the data file and the next step, which is
// the check of the root: its findings name the line.
#include "faultText.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "kesinfo.h"

namespace kesinfo_tool {

namespace {

std::string fileTitle(int file, int sensorId) {
    switch (file) {
    case KESINFO_FILE_CATALOGUE:
        return "the product catalogue";
    case KESINFO_FILE_DOI:
        return "the DOI table";
    case KESINFO_FILE_KEYWORDS:
        return "the keyword table";
    case KESINFO_FILE_CHARACTERISTICS: {
        const char* name = sensorId2SensorName(sensorId);
        return std::string("the characteristics file of ") +
               (name != nullptr ? name : "the sensor");
    }
    default:
        return "a file";
    }
}

// What the file system says of the file, when that is what is wrong; empty
// when the file is there and readable, so that its content is at fault.
std::string fileProblem(const std::string& path, int file, long long maxFileSize, bool* tooLarge) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "is missing" : "cannot be reached";
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    if (access(path.c_str(), R_OK) != 0)
        return "cannot be read";
    // The limit holds for the XML tables only.
    if (file != KESINFO_FILE_CHARACTERISTICS && maxFileSize > 0 && st.st_size > maxFileSize) {
        *tooLarge = true;
        return "is larger than the limit of " + std::to_string(maxFileSize) + " bytes";
    }
    return {};
}

} // namespace

std::string shellQuoted(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text)
        plain =
            plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string("_-./=:,+@%").find(c) != std::string::npos);
    if (plain)
        return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string faultText(int file, int sensorId, int flags, bool warning, long long maxFileSize,
                      bool verbose) {
    const char* environment = std::getenv("KESDATAROOT");
    std::string root = environment != nullptr ? environment : "";
    std::string path;
    if (file >= 0)
        if (const char* found = kesinfoDataFile(file, sensorId, flags))
            path = found;
    kesinfoClearFault(); // a null path's reason is no news

    bool tooLarge = false;
    std::string problem = path.empty() ? "" : fileProblem(path, file, maxFileSize, &tooLarge);
    std::string sentence;
    if (path.empty())
        sentence = "the data root " + (root.empty() ? std::string("(none chosen)") : root) +
                   " holds a fault";
    else
        sentence = fileTitle(file, sensorId) + " " + path + " " +
                   (problem.empty() ? "holds a fault" : problem);
    if (warning)
        sentence += ", so the answer goes without it";
    // The step to take comes last, so that the command can be copied whole.
    std::string step;
    if (tooLarge)
        step = "; give a larger --max-file-size (0 lifts it)";
    else
        step = std::string("; to see ") +
               (problem.empty() ? "where and why" : "what the data root lacks") +
               ", run: kesinfo check" + (root.empty() ? "" : " " + shellQuoted(root));
    return sentence + (verbose ? "" : " (-v shows the library's message)") + step;
}

} // namespace kesinfo_tool
