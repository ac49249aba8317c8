// The tool's output helpers: aligned text tables (or CSV and TSV rows), JSON
// values and the text of numbers, shared by every subject.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kesinfo_tool {

using Json = nlohmann::ordered_json;

// How the tables go out: aligned text for people, or delimited rows for a
// spreadsheet (CSV as RFC 4180 quotes it; TSV with tab, line feed, carriage
// return and backslash written as \t, \n, \r and \\).
enum class TableFormat { text, csv, tsv };

// The format every Table and RowWriter uses: one per command line, set by
// the command line's --format for its whole answer (TableFormatScope).
TableFormat tableFormat();
struct TableFormatScope {
    explicit TableFormatScope(TableFormat format);
    ~TableFormatScope();
    TableFormatScope(const TableFormatScope&) = delete;
    TableFormatScope& operator=(const TableFormatScope&) = delete;

  private:
    TableFormat previous_;
};

// One row of delimited cells, with its line feed, as `format` writes it.
std::string delimitedRow(const std::vector<std::string>& row, TableFormat format);

// The JSON text, indented by two. Bytes that are not UTF-8 (a Latin-1 letter
// in a data file, or in an argument) become U+FFFD instead of an exception.
std::string dumpJson(const Json& json);

// The text, or "-" for a null or empty one.
std::string orDash(const char* text);

// The text as a JSON string, or null.
Json orNull(const char* text);

// The shortest decimal that reads back as the same float.
std::string floatText(float value);

// The float as a JSON number by its shortest text; null when not finite.
Json floatJson(float value);

// The double as a JSON number; null when not finite.
Json doubleJson(double value);

// A text table: columns as wide as their widest cell, two blanks apart; the
// columns whose alignment letter is 'r' are right-aligned (numbers).
class Table {
  public:
    Table(std::vector<std::string> header, std::string alignment);
    void add(std::vector<std::string> row);
    void print(std::ostream& out) const;

  private:
    std::string alignment_;
    std::vector<std::vector<std::string>> rows_;
};

// A text table written one row at a time, for a listing that prints as it
// walks: left-aligned columns of fixed widths, two blanks apart, the header
// written before the first row. A cell wider than its column pushes the rest
// of its row to the right.
class RowWriter {
  public:
    RowWriter(std::ostream& out, std::vector<std::string> header, std::vector<std::size_t> widths);
    void add(const std::vector<std::string>& row);
    bool empty() const { return !started_; }

  private:
    void write(const std::vector<std::string>& row);
    std::ostream& out_;
    std::vector<std::string> header_;
    std::vector<std::size_t> widths_;
    bool started_ = false;
};

// A JSON array written one element at a time, in the layout of a whole
// array's dump(2), so that a listing needs no tree of all its elements.
class JsonArrayWriter {
  public:
    explicit JsonArrayWriter(std::ostream& out) : out_(out) {}
    void add(const Json& element);
    // Closes the array; an array without elements is written as [].
    void finish();

  private:
    std::ostream& out_;
    bool empty_ = true;
};

} // namespace kesinfo_tool
