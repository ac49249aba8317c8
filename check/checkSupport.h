// What the data-root check of every subsystem shares: the finding it reports,
// the collection of findings, the places in a file's text, and the reading of
// a data file that opens regular files only. Nothing here touches the state of
// the library's lookups, prints, or ends the process.
#ifndef KESINFO_CHECK_SUPPORT_H
#define KESINFO_CHECK_SUPPORT_H

#include <cstddef>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kesinfo_check.h"

namespace kesinfo {

struct Finding {
    std::string file; // relative to the data root
    int line = 0;     // 1-based, 0 for none
    int column = 0;   // 1-based, 0 for none
    kesinfoSeverity severity = KESINFO_NOTE;
    std::string code;
    std::string message;
};

// A place in a file: line and column, both 1-based, 0 when unknown.
struct Place {
    int line = 0;
    int column = 0;
};

// The findings of one check of a data root, in the order they were found.
// A file that repeats one fault without end (a characteristics file of
// millions of bad lines) must not cost a finding each: past the first
// kPerCodeAndFile findings of one code in one file, the rest are counted,
// and closeSummaries() adds one finding that says how many were left out,
// and how many of those are errors. Errors left out still count among the
// errors (errorCount()).
class Findings {
  public:
    static constexpr std::size_t kPerCodeAndFile = 50;

    void add(kesinfoSeverity severity, const std::string& file, Place place, std::string code,
             std::string message);
    void error(const std::string& file, Place place, std::string code, std::string message) {
        add(KESINFO_ERROR, file, place, std::move(code), std::move(message));
    }
    void warning(const std::string& file, Place place, std::string code, std::string message) {
        add(KESINFO_WARNING, file, place, std::move(code), std::move(message));
    }
    void note(const std::string& file, Place place, std::string code, std::string message) {
        add(KESINFO_NOTE, file, place, std::move(code), std::move(message));
    }

    // Indices into all() in the order of delivery: by file, then line, then
    // column; findings at the same place keep the order in which they were
    // found.
    std::vector<std::size_t> order() const;
    const std::vector<Finding>& all() const { return findings_; }

    // Adds the summary of each code and file that went past the bound.
    void closeSummaries();
    // Every error found, those left out of all() included.
    int errorCount() const { return errors_; }

  private:
    struct Count {
        std::size_t found = 0;
        std::size_t errorsLeftOut = 0;
        kesinfoSeverity severity = KESINFO_NOTE;
        Place firstLeftOut;
    };
    std::vector<Finding> findings_;
    std::map<std::pair<std::string, std::string>, Count> counts_; // by file, code
    int errors_ = 0;
};

// Line and column of byte offsets into a text.
class LineIndex {
  public:
    LineIndex() = default;
    explicit LineIndex(std::string_view text);
    Place at(std::size_t offset) const;

  private:
    std::vector<std::size_t> starts_;
};

// Facts that one subsystem's check learns and another's needs.
struct RootFacts {
    // The rounded band wavelengths of every sensor whose characteristics file
    // this root holds (normal tree), by sensor id, infrared bands included.
    std::map<int, std::vector<int>> wavelengths;
};

// What a path where a characteristics file may lie holds, for the loader,
// which opens regular files only.
// A symbolic link to nothing is absent to the loader, but was meant.
enum class CandidateKind { absent, regular, other, unreadable, danglingLink };

// What every check of one data root works with.
struct CheckContext {
    std::string root;               // the data root, as given
    kesinfoUnitsFn units = nullptr; // the caller's units test, may be null
    void* unitsUser = nullptr;
    Findings findings;
    RootFacts facts;
    // Tests only: when set, every path where a characteristics file may lie
    // goes to this test, each time it is asked about, in place of the search
    // from directory listings (which must answer as this plain way does).
    CandidateKind (*candidateTest)(const std::string& path) = nullptr;
};

// What became of reading a data file.
enum class FileStatus { read, missing, notRegular, unreadable };

// Reads root/relative into `text` when it is a regular file, without opening
// anything else (a FIFO or a device would block or never end). For an
// unreadable file, *cause (when given) receives the errno that says why.
FileStatus readDataFile(const std::string& root, const std::string& relative, std::string* text,
                        int* cause = nullptr);

// root/relative opened for reading as readDataFile opens it: *fd receives
// the descriptor (the caller closes it) when the answer is `read`, and
// *cause the errno of an unreadable file. For reading a file in pieces.
FileStatus openCheckedFile(const std::string& root, const std::string& relative, int* fd,
                           int* cause);

// The errno that keeps `path` from being opened for reading (the test of a
// path found unreadable), 0 when it opens.
int openFailureCause(const std::string& path);

// Reports a file that could not be read (status other than read), with the
// given severity for a missing file, under codes "<family>.missing-file",
// "<family>.not-regular-file" and "<family>.unreadable-file"; the message of
// an unreadable one names `cause` (an errno) when it is not 0.
void reportFileStatus(Findings& findings, const std::string& relative, FileStatus status,
                      const char* family, kesinfoSeverity missingSeverity,
                      const std::string& whatMissingMeans, int cause = 0);

// "cannot be read", with the system's words for `cause` when it is not 0.
std::string cannotBeRead(int cause);

// An XML data file parsed as the library parses it (pugixml's default
// options, the encoding detected), with the places of its nodes.
class XmlFile {
  public:
    // Reads and parses root/relative. False, after its findings, when the file
    // is missing, not a regular file, unreadable or not well-formed.
    bool load(CheckContext& context, const std::string& relative, const char* family,
              const std::string& whatMissingMeans);

    const pugi::xml_document& document() const { return document_; }
    const std::string& file() const { return relative_; }

    // The place of an element's "<", or of a text node.
    Place placeOf(pugi::xml_node node) const;
    // The place of an attribute's name in the start tag of `element`; the
    // element's place when it cannot be found.
    Place placeOf(pugi::xml_node element, const char* attribute) const;

  private:
    std::string relative_;
    std::string text_;
    LineIndex lines_;
    bool exactOffsets_ = false; // offsets index text_ (UTF-8 input)
    pugi::xml_document document_;
};

// The XML findings that do not depend on the family's format: a duplicated
// attribute, which the parser takes and XML forbids, and a text element whose
// text a comment, a processing instruction or a CDATA section cuts in two.
void checkXmlShape(CheckContext& context, const XmlFile& xml, const char* family);

// The checks of each subsystem, each beside the readers of its files. The
// characteristics run first: the catalogue's check uses their wavelengths.
void checkCharacteristics(CheckContext& context);
void checkCatalogue(CheckContext& context);
void checkDoiTable(CheckContext& context);
void checkKeywordTable(CheckContext& context);

// Quotes text for a message: in double quotes, control characters escaped.
std::string quoted(std::string_view text);

// True when the whole of `text`, white space at its ends allowed, is a
// number as atof reads it; *value receives it.
bool isWholeDecimal(const char* text, double* value);
// True when the text converts as a decimal whose magnitude lies beyond the
// double range, so that it reads as infinity or as 0 ("1e400", "1e-400").
bool isDecimalOutOfRange(const char* text);
// Both of the above from one conversion, for the files whose every line
// holds a number: false when the text is not wholly a decimal; else true,
// with *outOfRange as isDecimalOutOfRange gives it.
bool isWholeDecimal(const char* text, double* value, bool* outOfRange);
// The same for atoi: an optional sign and decimal digits that fit an int.
bool isWholeInteger(const char* text, int* value);
// The same for pugixml's integer conversion of an attribute value, which also
// reads hexadecimal after "0x" and saturates at the int limits.
bool isWholeAttributeInteger(const char* text, int* value);

// The edit distance of a and b when it is at most `limit`, else limit + 1:
// the cost grows with the limit, not with the lengths.
std::size_t boundedEditDistance(std::string_view a, std::string_view b, std::size_t limit);
// A function that measures edit distances as boundedEditDistance does.
using EditDistanceFn = std::size_t (*)(std::string_view, std::string_view, std::size_t limit);

// The known characteristics key that an unknown `key` most likely means
// ("Lamda(3)", "F0 (3)", "nbands"), or empty; `distance` measures stems.
std::string likelyCharacteristicsKey(std::string_view key,
                                     EditDistanceFn distance = boundedEditDistance);

// The text without C-locale white space at its ends.
std::string_view trimmedView(std::string_view text);

} // namespace kesinfo

#endif // KESINFO_CHECK_SUPPORT_H
