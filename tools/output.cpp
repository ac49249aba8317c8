// The tool's output helpers.
#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kesinfo_tool {

std::string dumpJson(const Json& json) {
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string orDash(const char* text) {
    return text != nullptr && *text != '\0' ? text : "-";
}

// Unlike orDash, an empty text stays an empty JSON string; only a null pointer becomes null.
Json orNull(const char* text) {
    return text != nullptr ? Json(text) : Json(nullptr);
}

// 412.3f is shown as 412.3 and not as the digits of its double widening.
std::string floatText(float value) {
    char buffer[32];
    // Six significant digits are tried first and nine are enough for every finite float, so the
    // loop ends with a text that reads back exactly: 16777216 fails at six and seven digits and
    // passes at eight. NaN equals nothing, itself included, and leaves with its last text.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

Json floatJson(float value) {
    if (!std::isfinite(value))
        return nullptr;
    // Going through the text drops the digits of the widening: 412.3f would widen to
    // 412.29998779296875, but "412.3" parses to the double that dumps as 412.3.
    return std::strtod(floatText(value).c_str(), nullptr);
}

Json doubleJson(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

namespace {
// Read when a row is printed, not when a Table or RowWriter is built, so the scope must still be
// alive at print time.
TableFormat currentFormat = TableFormat::text;
} // namespace

TableFormat tableFormat() {
    return currentFormat;
}

// The old format is saved before the body overwrites it, so nested scopes unwind in reverse order.
TableFormatScope::TableFormatScope(TableFormat format) : previous_(currentFormat) {
    currentFormat = format;
}

TableFormatScope::~TableFormatScope() {
    currentFormat = previous_;
}

namespace {

// Only a cell with a comma, quote or line break is quoted, its quotes doubled: a "b" becomes "a
// ""b""".
std::string csvCell(const std::string& cell) {
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string tsvCell(const std::string& cell) {
    std::string escaped;
    for (char c : cell) {
        switch (c) {
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        // Escaping the backslash too keeps a real tab distinct from a cell that spells out \t,
        // which becomes \\t.
        case '\\':
            escaped += "\\\\";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string delimitedRow(const std::vector<std::string>& row, TableFormat format) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0)
            line += format == TableFormat::csv ? ',' : '\t';
        line += format == TableFormat::csv ? csvCell(row[c]) : tsvCell(row[c]);
    }
    // CSV's line end is CR LF by the RFC, but every reader takes LF, and LF
    // is what a pipe into another tool expects.
    return line + '\n';
}

Table::Table(std::vector<std::string> header, std::string alignment)
    : alignment_(std::move(alignment)) {
    // The header is row 0, so it counts towards the column widths and print() always finds a front
    // row.
    rows_.push_back(std::move(header));
}

// A row may be shorter than the header but not longer: print() sizes its widths by the header's
// cells.
void Table::add(std::vector<std::string> row) {
    rows_.push_back(std::move(row));
}

void Table::print(std::ostream& out) const {
    if (tableFormat() != TableFormat::text) {
        for (const auto& row : rows_)
            out << delimitedRow(row, tableFormat());
        return;
    }
    std::vector<std::size_t> width(rows_.front().size(), 0);
    for (const auto& row : rows_)
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], row[c].size());
    // One line buffer for every row, padded in place: a listing of a
    // hundred thousand rows makes no temporary strings.
    std::string line;
    for (const auto& row : rows_) {
        line.clear();
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::size_t pad = width[c] - row[c].size();
            bool last = c + 1 == row.size();
            if (c > 0)
                line += "  ";
            // Columns past the end of the alignment text are left-aligned, so "r" right-aligns
            // just the first.
            if (c < alignment_.size() && alignment_[c] == 'r') {
                line.append(pad, ' ');
                line += row[c];
            } else {
                line += row[c];
                // A left-aligned last cell gets no padding, which keeps trailing blanks off the
                // line.
                if (!last)
                    line.append(pad, ' ');
            }
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

RowWriter::RowWriter(std::ostream& out, std::vector<std::string> header,
                     std::vector<std::size_t> widths)
    : out_(out), header_(std::move(header)), widths_(std::move(widths)) {}

// The header waits for the first row, so a listing without rows writes nothing.
void RowWriter::add(const std::vector<std::string>& row) {
    if (!started_)
        write(header_);
    started_ = true;
    write(row);
}

void RowWriter::write(const std::vector<std::string>& row) {
    if (tableFormat() != TableFormat::text) {
        out_ << delimitedRow(row, tableFormat());
        return;
    }
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0)
            line += "  ";
        line += row[c];
        // The size comparison comes before the subtraction, which is unsigned and would wrap for a
        // cell wider than its column.
        if (c + 1 < row.size() && c < widths_.size() && row[c].size() < widths_[c])
            line.append(widths_[c] - row[c].size(), ' ');
    }
    out_ << line << '\n';
}

// Each call leaves the array open with no line feed after the element, so that the next comma or
// finish() can follow directly.
void JsonArrayWriter::add(const Json& element) {
    out_ << (empty_ ? "[\n  " : ",\n  ");
    empty_ = false;
    // The element one level in: a dumped string never holds a raw line feed,
    // so every line feed starts a line of the layout.
    std::string text = dumpJson(element);
    std::string::size_type start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        out_.write(text.data() + start, static_cast<std::streamsize>(end + 1 - start));
        out_ << "  ";
        start = end + 1;
    }
    out_.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}

// Call once, after the last add().
void JsonArrayWriter::finish() {
    out_ << (empty_ ? "[]\n" : "\n]\n");
}

} // namespace kesinfo_tool
