// The pieces that the data-root check of every subsystem shares: findings,
// places in a text, the reading of data files and number tests that say
// whether the library's conversions read a text wholly.
#include "checkSupport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "dataFile.h"
#include "kesinfo_internal.h"

namespace kesinfo {

void Findings::add(kesinfoSeverity severity, const std::string& file, Place place, std::string code,
                   std::string message) {
    if (severity == KESINFO_ERROR)
        ++errors_;
    Count& count = counts_[{file, code}];
    if (++count.found > kPerCodeAndFile) {
        if (count.found == kPerCodeAndFile + 1)
            count.firstLeftOut = place;
        // The summary takes the gravest severity of those left out.
        count.errorsLeftOut += severity == KESINFO_ERROR;
        if (severity > count.severity)
            count.severity = severity;
        return;
    }
    findings_.push_back(
        Finding{file, place.line, place.column, severity, std::move(code), std::move(message)});
}

void Findings::closeSummaries() {
    for (auto& [key, count] : counts_) {
        if (count.found <= kPerCodeAndFile)
            continue;
        std::size_t leftOut = count.found - kPerCodeAndFile;
        // The result counts every error, so the summary says how many of its
        // own are: the findings a caller saw and the result then agree.
        std::string errors;
        if (count.errorsLeftOut > 0)
            errors = " (" + std::to_string(count.errorsLeftOut) +
                     (count.errorsLeftOut == 1 ? " error)" : " errors)");
        findings_.push_back(Finding{key.first, count.firstLeftOut.line, count.firstLeftOut.column,
                                    count.severity, key.second,
                                    std::to_string(leftOut) + " more finding" +
                                        (leftOut == 1 ? "" : "s") + " of this code in this file " +
                                        "from here on, not listed" + errors});
        count.found = kPerCodeAndFile; // closed: a second call adds nothing
    }
}

std::vector<std::size_t> Findings::order() const {
    std::vector<std::size_t> out(findings_.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = i;
    std::stable_sort(out.begin(), out.end(), [this](std::size_t i, std::size_t j) {
        const Finding& a = findings_[i];
        const Finding& b = findings_[j];
        int files = a.file.compare(b.file);
        if (files != 0)
            return files < 0;
        if (a.line != b.line)
            return a.line < b.line;
        return a.column < b.column;
    });
    return out;
}

LineIndex::LineIndex(std::string_view text) {
    starts_.push_back(0);
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p)
        starts_.push_back(static_cast<std::size_t>(p - text.data()) + 1);
}

Place LineIndex::at(std::size_t offset) const {
    if (starts_.empty())
        return {};
    auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
    std::size_t line = static_cast<std::size_t>(next - starts_.begin());
    return {static_cast<int>(line), static_cast<int>(offset - starts_[line - 1]) + 1};
}

FileStatus openCheckedFile(const std::string& root, const std::string& relative, int* fd,
                           int* cause) {
    std::string path = root + "/" + relative;
    struct stat info;
    *fd = -1;
    *cause = 0;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileStatus::missing;
        *cause = errno;
        return FileStatus::unreadable;
    }
    if (!S_ISREG(info.st_mode))
        return FileStatus::notRegular;
    // Opened as the library opens its data files: should the name have been
    // replaced by a FIFO since the test, the open does not wait for a writer,
    // and the file is refused. A regular file reads alike with O_NONBLOCK set
    // or not, so the flag stays.
    const char* reason = nullptr;
    errno = 0;
    *fd = openRegularFile(path.c_str(), &reason);
    if (*fd >= 0)
        return FileStatus::read;
    if (reason != nullptr)
        return FileStatus::notRegular;
    *cause = errno;
    return FileStatus::unreadable;
}

int openFailureCause(const std::string& path) {
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::string cannotBeRead(int cause) {
    if (cause == 0)
        return "cannot be read";
    return std::string("cannot be read (") + std::strerror(cause) + ")";
}

FileStatus readDataFile(const std::string& root, const std::string& relative, std::string* text,
                        int* cause) {
    int fd = -1;
    int why = 0;
    FileStatus status = openCheckedFile(root, relative, &fd, &why);
    if (cause != nullptr)
        *cause = why;
    if (status != FileStatus::read)
        return status;
    struct stat info;
    if (::fstat(fd, &info) != 0)
        info.st_size = 0;
    // Read straight into the text, which grows should the file have grown.
    std::size_t size = 0;
    text->resize(static_cast<std::size_t>(info.st_size) + 1);
    for (;;) {
        if (size == text->size())
            text->resize(2 * size);
        ssize_t n = ::read(fd, &(*text)[size], text->size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            text->clear();
            return FileStatus::unreadable;
        }
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    text->resize(size);
    ::close(fd);
    return FileStatus::read;
}

void reportFileStatus(Findings& findings, const std::string& relative, FileStatus status,
                      const char* family, kesinfoSeverity missingSeverity,
                      const std::string& whatMissingMeans, int cause) {
    std::string prefix = family;
    switch (status) {
    case FileStatus::read:
        return;
    case FileStatus::missing:
        findings.add(missingSeverity, relative, {}, prefix + ".missing-file",
                     "no such file: " + whatMissingMeans);
        return;
    case FileStatus::notRegular:
        findings.error(relative, {}, prefix + ".not-regular-file",
                       "not a regular file; the library does not read it, as if it were missing");
        return;
    case FileStatus::unreadable:
        findings.error(relative, {}, prefix + ".unreadable-file",
                       cannotBeRead(cause) + ": " + whatMissingMeans);
        return;
    }
}

bool XmlFile::load(CheckContext& context, const std::string& relative, const char* family,
                   const std::string& whatMissingMeans) {
    relative_ = relative;
    int cause = 0;
    FileStatus status = readDataFile(context.root, relative, &text_, &cause);
    if (status != FileStatus::read) {
        reportFileStatus(context.findings, relative, status, family, KESINFO_ERROR,
                         whatMissingMeans, cause);
        return false;
    }
    lines_ = LineIndex(text_);
    pugi::xml_parse_result result = document_.load_buffer(text_.data(), text_.size());
    // pugixml's offsets index its own copy of the text, which equals ours for
    // UTF-8; a file in another encoding is converted first, and its places
    // are then left unknown rather than given wrongly.
    exactOffsets_ = result.encoding == pugi::encoding_utf8;
    // An exhausted heap says nothing about the file.
    if (result.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    if (!result) {
        Place place;
        if (exactOffsets_)
            place = lines_.at(static_cast<std::size_t>(result.offset));
        context.findings.error(relative, place, std::string(family) + ".not-well-formed",
                               std::string("not well-formed XML: ") + result.description() +
                                   "; the library cannot load it");
        return false;
    }
    return true;
}

Place XmlFile::placeOf(pugi::xml_node node) const {
    if (!exactOffsets_ || !node)
        return {};
    std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0)
        return {};
    // An element's offset is that of its name, just after the "<".
    if (node.type() == pugi::node_element && offset > 0)
        --offset;
    return lines_.at(static_cast<std::size_t>(offset));
}

Place XmlFile::placeOf(pugi::xml_node element, const char* attribute) const {
    Place fallback = placeOf(element);
    std::ptrdiff_t offset = element.offset_debug();
    if (!exactOffsets_ || offset < 0)
        return fallback;
    std::size_t end = text_.find('>', static_cast<std::size_t>(offset));
    std::string_view tag(text_.data() + offset, (end == std::string::npos ? text_.size() : end) -
                                                    static_cast<std::size_t>(offset));
    std::size_t length = std::strlen(attribute);
    for (std::size_t at = tag.find(attribute); at != std::string_view::npos;
         at = tag.find(attribute, at + 1)) {
        if (at == 0 || !isCSpace(tag[at - 1]))
            continue;
        std::size_t after = at + length;
        while (after < tag.size() && isCSpace(tag[after]))
            ++after;
        if (after < tag.size() && tag[after] == '=')
            return lines_.at(static_cast<std::size_t>(offset) + at);
    }
    return fallback;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The cells of the table tell a coverage-guided fuzzer nothing about the
// check, and tracing each of their comparisons costs more than the table.
#if defined(__clang__)
#define KESINFO_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define KESINFO_NO_COVERAGE
#endif

KESINFO_NO_COVERAGE
std::size_t boundedEditDistance(std::string_view a, std::string_view b, std::size_t limit) {
    if (a.size() < b.size())
        std::swap(a, b);
    // No distance exceeds the longer length.
    limit = std::min(limit, a.size());
    if (limit == 0)
        return a == b ? 0 : 1;
    // The lengths' difference is a floor of the distance.
    if (a.size() - b.size() > limit)
        return limit + 1;
    // One row of the table, and only its cells within `limit` of the
    // diagonal: the others exceed the limit. Cells outside the band read as
    // limit + 1, which is what they would be capped at.
    const std::size_t over = limit + 1;
    // The stems measured are short: their row fits on the stack.
    std::size_t shortRow[32];
    std::vector<std::size_t> longRow;
    std::size_t* row = shortRow;
    if (b.size() + 1 > sizeof shortRow / sizeof shortRow[0]) {
        longRow.resize(b.size() + 1);
        row = longRow.data();
    }
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = std::min(j, over);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t from = i > limit ? i - limit : 1;
        std::size_t to = std::min(b.size(), i + limit);
        std::size_t diagonal = from > 1 ? row[from - 1] : row[0];
        if (from == 1)
            row[0] = std::min(i, over);
        else
            row[from - 1] = over;
        std::size_t smallest = from == 1 ? row[0] : over;
        for (std::size_t j = from; j <= to; ++j) {
            std::size_t above = row[j];
            bool same = a[i - 1] == b[j - 1];
            std::size_t cell = std::min(above, row[j - 1]) + 1;
            cell = std::min(cell, diagonal + (same ? 0 : 1));
            row[j] = std::min(cell, over);
            diagonal = above;
            smallest = std::min(smallest, row[j]);
        }
        if (to < b.size())
            row[to + 1] = over;
        if (smallest >= over)
            return over;
    }
    return row[b.size()];
}

std::string_view trimmedView(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isCSpace(text[begin]))
        ++begin;
    while (end > begin && isCSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

namespace {
bool onlySpaceFrom(const char* p) {
    while (isCSpace(*p))
        ++p;
    return *p == '\0';
}
} // namespace

bool isWholeDecimal(const char* text, double* value) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (end == text || !onlySpaceFrom(end))
        return false;
    *value = v;
    return true;
}

bool isWholeDecimal(const char* text, double* value, bool* outOfRange) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    // Read before anything else may set errno.
    bool range = errno == ERANGE;
    if (end == text || !onlySpaceFrom(end))
        return false;
    *value = v;
    *outOfRange = range && (std::isinf(v) || v == 0.0);
    return true;
}

bool isDecimalOutOfRange(const char* text) {
    errno = 0;
    double v = std::strtod(text, nullptr);
    return errno == ERANGE && (std::isinf(v) || v == 0.0);
}

bool isWholeInteger(const char* text, int* value) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || !onlySpaceFrom(end) || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool isWholeAttributeInteger(const char* text, int* value) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    const char* digits = p;
    unsigned long long magnitude = 0;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Beyond the int range pugixml saturates: not the value written.
        if (magnitude > 2147483648ull)
            return false;
    }
    if (p == digits || !onlySpaceFrom(p))
        return false;
    if (!negative && magnitude > 2147483647ull)
        return false;
    *value = negative ? static_cast<int>(-static_cast<long long>(magnitude))
                      : static_cast<int>(magnitude);
    return true;
}

} // namespace kesinfo
