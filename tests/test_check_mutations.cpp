// The check held against the lookups themselves on mutated copies of real
// roots (the sample root and the tool's fixtures): each mutant changes one
// data file in one of the ways the check knows, and wherever a lookup of
// something the unmutated root answers then faults or answers otherwise, the
// check must give an error in that file; a mutant without any error must
// answer every such lookup as the unmutated root does. The mutations are
// seeded, so a failure names the seed that reproduces it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kesinfo.h"
#include "kesinfo_check.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// What the lookups answer on a root, by question.
using Answers = std::map<std::string, std::string>;

// The questions asked of every mutant: those the unmutated root answers.
struct Questions {
    std::vector<std::pair<int, std::string>> products; // sensor id, full name
    std::vector<std::vector<std::string>> doi;         // five coordinates
    std::vector<std::string> suites;
    std::vector<std::pair<int, int>> sensors; // sensor id, flags
};

// The binary mode keeps every byte, NULs and line ends included, so writing the text back restores
// the file exactly. A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes when it goes out of scope, so the whole text has reached the file before the
// check or a lookup opens it.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Sensor ids are taken to run from 0 without a gap, so the first id with a null name is the count.
int sensorCount() {
    int n = 0;
    while (sensorId2SensorName(n) != nullptr)
        ++n;
    return n;
}

// rdsensorinfo prints its failures even when it returns; the mutants make
// many of them.
class QuietStderr {
  public:
    // The redirection is made on descriptor 2 itself, so it covers whatever the library prints
    // there. The flush comes first, so that text already buffered still reaches the real stderr.
    // Once descriptor 2 refers to /dev/null, the extra descriptor can be closed.
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    // Flushing before the switch back sends what is still buffered to /dev/null; in the other
    // order it would appear on the real stderr.
    ~QuietStderr() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

  private:
    int saved_;
};

// The text is empty when nothing was kept, so it can be added to any answer without changing it.
// isFault searches for this exact wording, leading space included, so the two must change
// together.
std::string lastFault() {
    int kind = kesinfoLastFaultKind();
    return kind == KESINFO_KEPT_NONE ? "" : " kept " + std::to_string(kind);
}

// The fields are found through the library's own table of names, types and offsets, so a field
// added to that table is compared without a change here. The record must have been filled by a
// successful lookup.
std::string recordText(const productInfo_str* info) {
    std::string text = std::string("full=") + getProductNameFull(info);
    for (int i = 0; i < kesinfoRecordFieldCount(); ++i) {
        int type = 0;
        std::size_t offset = 0;
        const char* name = kesinfoRecordField(i, &type, &offset);
        const char* at = reinterpret_cast<const char*>(info) + offset;
        text += std::string(" ") + name + "=";
        if (type == KESINFO_FIELD_TEXT) {
            // The field is itself a pointer to text, so its address is read as a pointer to a
            // pointer. The quotes set a null apart from the text "(null)" and make a trailing
            // space visible in a failure.
            const char* value = *reinterpret_cast<const char* const*>(at);
            text += value == nullptr ? "(null)" : "\"" + std::string(value) + "\"";
        } else if (type == KESINFO_FIELD_INT) {
            text += std::to_string(*reinterpret_cast<const int*>(at));
        } else {
            char number[64];
            // Seventeen significant digits tell any two different finite doubles apart, so even a
            // change in the last bit shows as another answer.
            std::snprintf(number, sizeof number, "%.17g", *reinterpret_cast<const double*>(at));
            text += number;
        }
    }
    return text;
}

// The answer starts with the three counts, as in "8/2/6", followed by the values of each array by
// name. Without a band count no array length is known, so the answer is then only "fault" and the
// kept kind.
std::string sensorText(int id, int flags) {
    std::string text;
    int* count = nullptr;
    int nbands = rdsensorinfo(id, flags, "Nbands", &count);
    if (nbands < 0)
        return "fault" + lastFault();
    int infrared = rdsensorinfo(id, flags, "NbandsIR", nullptr);
    int visible = rdsensorinfo(id, flags, "NbandsVIS", nullptr);
    text = std::to_string(nbands) + "/" + std::to_string(infrared) + "/" + std::to_string(visible);
    // The infrared values follow the others in the same array: 8 bands and 2 infrared give 10
    // values to read. A failed infrared count is negative and must not shorten the array, so it
    // adds 0.
    const int length = nbands + std::max(infrared, 0);
    for (const char* name : {"Bindx", "iwave"}) {
        int* values = nullptr;
        // A failing array is noted and the loop goes on, so that one fault does not hide the
        // answers of the other arrays. isFault looks for this " fault" with its space.
        if (rdsensorinfo(id, flags, name, &values) < 0 || values == nullptr) {
            text += std::string(" ") + name + " fault";
            continue;
        }
        text += std::string(" ") + name + ":";
        for (int b = 0; b < length; ++b)
            text += " " + std::to_string(values[b]);
    }
    // "fwave" is put in by hand, and the remaining names come from the library's list of band
    // constants, so the list decides what is compared.
    std::vector<const char*> constants = {"fwave"};
    for (int c = 0; c < kesinfoBandConstantCount(); ++c)
        constants.push_back(kesinfoBandConstantName(c));
    for (const char* name : constants) {
        float* values = nullptr;
        if (rdsensorinfo(id, flags, name, &values) < 0 || values == nullptr) {
            text += std::string(" ") + name + " fault";
            continue;
        }
        text += std::string(" ") + name + ":";
        for (int b = 0; b < length; ++b) {
            char number[32];
            // Nine significant digits are enough to tell any two different floats apart.
            std::snprintf(number, sizeof number, " %.9g", static_cast<double>(values[b]));
            text += number;
        }
    }
    return text;
}

// Every answer the questions get from the root chosen now, read afresh.
Answers ask(const Questions& q) {
    Answers answers;
    kesinfoReload();
    productInfo_str* info = allocateProductInfo();
    for (const auto& [id, name] : q.products) {
        // One record serves all the products and is turned into text before the next lookup fills
        // it again. A product not found answers "none", which counts as a change but not as a
        // fault.
        int found = findProductInfo(name.c_str(), id, info);
        answers["product " + std::to_string(id) + " " + name] =
            (found ? recordText(info) : "none") + lastFault();
    }
    freeProductInfo(info);
    for (const auto& c : q.doi) {
        const char* doi =
            getDOI(c[0].c_str(), c[1].c_str(), c[2].c_str(), c[3].c_str(), c[4].c_str());
        answers["doi " + c[0] + "/" + c[1] + "/" + c[2] + "/" + c[3] + "/" + c[4]] =
            (doi == nullptr ? "(null)" : std::string(doi)) + lastFault();
    }
    for (const std::string& suite : q.suites) {
        const char* keywords = getGCMDKeywords(suite.c_str());
        answers["keywords " + suite] =
            (keywords == nullptr ? "(null)" : std::string(keywords)) + lastFault();
    }
    for (const auto& [id, flags] : q.sensors)
        answers["sensor " + std::to_string(id) + " " + std::to_string(flags)] =
            sensorText(id, flags);
    return answers;
}

// The questions that the root chosen now answers.
Questions questionsOf() {
    Questions q;
    kesinfoReload();
    const int sensors = sensorCount();
    std::vector<int> withFile;
    std::vector<int> wavelengths;
    for (int id = 0; id < sensors; ++id)
        for (int flags : {0, KESINFO_EVAL_TREE})
            if (kesinfoCharacteristicsFile(id, flags) != nullptr) {
                // A sensor is asked once for each of the two flag values under which it has a
                // file, so it can be listed twice here, while withFile takes it only for flags 0.
                q.sensors.emplace_back(id, flags);
                int* iwave = nullptr;
                int n = rdsensorinfo(id, flags, "Nbands", nullptr);
                int ir = rdsensorinfo(id, flags, "NbandsIR", nullptr);
                if (flags == 0)
                    withFile.push_back(id);
                // The wavelengths are read over the same length as in sensorText, bands plus
                // infrared. They serve below to build product names that carry a wavelength.
                if (n > 0 && rdsensorinfo(id, flags, "iwave", &iwave) >= 0 && iwave != nullptr)
                    wavelengths.insert(wavelengths.end(), iwave, iwave + n + std::max(ir, 0));
            }
    // unique removes only neighbouring duplicates, so the sort has to come first; sensors that
    // share a wavelength such as 443 would otherwise repeat every name built from it.
    std::sort(wavelengths.begin(), wavelengths.end());
    wavelengths.erase(std::unique(wavelengths.begin(), wavelengths.end()), wavelengths.end());
    // A sensor without a file asks the catalogue's names without bands.
    std::vector<int> askers = withFile;
    // The first sensor without a file is enough, so the loop stops there.
    for (int id = 0; id < sensors; ++id)
        if (std::find(withFile.begin(), withFile.end(), id) == withFile.end()) {
            askers.push_back(id);
            break;
        }

    // This name is asked whether or not the catalogue lists it. Should the loop below produce it
    // too, the sort and unique after the loop leave one.
    std::vector<std::string> names = {"chl_ocx"};
    productInfo_str* info = allocateProductInfo();
    getFirstProductInfo(info);
    // The walk does not start when reading the first entry left a fault, and it ends when no next
    // entry is given.
    for (bool more = kesinfoLastFaultKind() == KESINFO_KEPT_NONE; more;
         more = getNextProductInfo(info) != 0) {
        std::string prefix = info->prefix ? info->prefix : "";
        std::string suffix = info->suffix ? info->suffix : "";
        // A fixed entry gives one name and a parameter entry three: with prefix "x_" and suffix
        // "_y" these are x_1_y, x_7_y and x_443_y. Any other entry gives a name for each known
        // wavelength within its bounds, both included: with 400 to 700, 443 is used and 869 is
        // not.
        switch (kesinfoEntryKind(info)) {
        case KESINFO_ENTRY_FIXED:
            names.push_back(prefix + suffix);
            break;
        case KESINFO_ENTRY_PARAMETER:
            for (const char* value : {"1", "7", "443"})
                names.push_back(prefix + value + suffix);
            break;
        default:
            for (int w : wavelengths)
                if (w >= info->paramWaveMin && w <= info->paramWaveMax)
                    names.push_back(prefix + std::to_string(w) + suffix);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Each name is tried on each asker, and only the pairs found become questions. The names above
    // may therefore be mere guesses, and every product question has a record as its answer to
    // compare with.
    for (int id : askers)
        for (const std::string& name : names) {
            kesinfoClearFault();
            if (findProductInfo(name.c_str(), id, info) != 0)
                q.products.emplace_back(id, name);
        }
    freeProductInfo(info);

    // The loop over the fields needs their constants to be consecutive and in the order of
    // getDOI's arguments, since ask passes c[0] to c[4] straight on.
    int sets = kesinfoDoiDataSetCount();
    for (int i = 0; i < sets; ++i) {
        std::vector<std::string> c;
        for (int field = KESINFO_DOI_PLATFORM; field <= KESINFO_DOI_VERSION; ++field)
            c.push_back(kesinfoDoiDataSet(i, field));
        q.doi.push_back(c);
    }
    int suites = kesinfoKeywordSuiteCount();
    for (int i = 0; i < suites; ++i)
        q.suites.push_back(kesinfoKeywordSuite(i));
    return q;
}

// ---- Mutations -----------------------------------------------------------------

using Random = std::mt19937;

// The result lies in 0 to n - 1, and n must be above 0, as the remainder by zero is undefined. The
// C++ standard fixes the numbers mt19937 gives but not how a distribution uses them, so the plain
// remainder lets a seed draw the same values with any standard library.
int pick(Random& random, int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
}

// The result refers into the array passed. A braced list lives only to the end of the full
// expression, so its item must be used or copied there.
template <typename T, std::size_t N> const T& pickOf(Random& random, const T (&items)[N]) {
    return items[pick(random, static_cast<int>(N))];
}

// The XML library may hand over its output in several pieces, so each is appended.
struct XmlText : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

// Each element is listed before its children, in document order. The order is fixed for a given
// text, so an index drawn from a seed picks the same element on every run.
void elementsOf(pugi::xml_node node, std::vector<pugi::xml_node>* out) {
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element) {
            out->push_back(child);
            elementsOf(child, out);
        }
}

// One mutation of an XML file, described in *what; empty when the file
// gives nothing to mutate that way.
std::string mutateXml(const std::string& text, Random& random, std::string* what, bool* kept) {
    *kept = true;
    // About one mutant in twelve gets a NUL. It goes into the raw bytes before any parsing, so the
    // rest of the file stays as it was. The text must not be empty.
    if (pick(random, 12) == 0) {
        std::string out = text;
        std::size_t at = static_cast<std::size_t>(pick(random, static_cast<int>(text.size())));
        out.insert(at, 1, '\0');
        *what = "NUL byte at offset " + std::to_string(at);
        return out;
    }
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        return "";
    std::vector<pugi::xml_node> elements;
    elementsOf(document, &elements);
    if (elements.empty())
        return "";
    pugi::xml_node node =
        elements[static_cast<std::size_t>(pick(random, static_cast<int>(elements.size())))];
    // The description is built before the switch because a removed node can no longer be asked for
    // its name. The offset is that in the unmutated text, where a failure can be looked up.
    std::string where =
        "<" + std::string(node.name()) + "> at offset " + std::to_string(node.offset_debug());
    pugi::xml_attribute attribute = node.first_attribute();
    // A case that does not fit the element drawn returns an empty string, and the test then draws
    // again from the same generator.
    switch (pick(random, 10)) {
    case 0:
        *kept = false;
        *what = "delete " + where;
        node.parent().remove_child(node);
        break;
    case 1:
        // A keyword given twice is listed twice, as the file says.
        *kept = std::strcmp(node.name(), "keyword") != 0;
        *what = "duplicate " + where;
        node.parent().insert_copy_after(node, node);
        break;
    case 2:
        *kept = false;
        *what = "rename " + where;
        // With the empty suffix only the capital can change the name; with "s" and the capital,
        // "product" becomes "Products".
        node.set_name((std::string(node.name()) + pickOf(random, {"x", "s", ""})).c_str());
        if (pick(random, 2))
            node.set_name((std::string(1, static_cast<char>(std::toupper(node.name()[0]))) +
                           (node.name() + 1))
                              .c_str());
        break;
    case 3:
        if (!attribute)
            return "";
        *kept = false;
        *what = "delete attribute " + std::string(attribute.name()) + " of " + where;
        node.remove_attribute(attribute);
        break;
    case 4:
        if (!attribute)
            return "";
        *kept = false;
        *what = "capitalise attribute " + std::string(attribute.name()) + " of " + where;
        attribute.set_name((std::string(1, static_cast<char>(std::toupper(attribute.name()[0]))) +
                            (attribute.name() + 1))
                               .c_str());
        break;
    case 5:
        if (!attribute)
            return "";
        *what = "duplicate attribute " + std::string(attribute.name()) + " of " + where;
        // The library appends the attribute without looking for one of that name. The old value
        // still comes first and is the one found by name, so the file counts as saying the same.
        node.append_attribute(attribute.name()) = "zz";
        break;
    case 6: {
        if (!attribute)
            return "";
        const std::string value = attribute.value();
        std::string lower = value;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string values[] = {"", value + " ", lower, "1e400", "-3", value + ".1", "0x10"};
        const std::string& chosen = pickOf(random, values);
        *what =
            "attribute " + std::string(attribute.name()) + " of " + where + " = \"" + chosen + "\"";
        // Only a bound out of the int range still says the number written.
        *kept = chosen == "1e400" && (std::strcmp(attribute.name(), "min") == 0 ||
                                      std::strcmp(attribute.name(), "max") == 0);
        attribute.set_value(chosen.c_str());
        break;
    }
    case 7: {
        // This case leaves the element drawn aside and takes the first range in the document that
        // has both bounds.
        pugi::xml_node range = document.find_node([](pugi::xml_node n) {
            return std::strcmp(n.name(), "range") == 0 && n.attribute("min") && n.attribute("max");
        });
        if (!range)
            return "";
        *what = "reverse the range at offset " + std::to_string(range.offset_debug());
        // The lower bound is copied, because the next assignment may overwrite the text that
        // value() points to.
        std::string min = range.attribute("min").value();
        range.attribute("min") = range.attribute("max").value();
        range.attribute("max") = min.c_str();
        break;
    }
    case 8: {
        pugi::xml_node pcdata = node.first_child();
        if (pcdata.type() != pugi::node_pcdata)
            return "";
        std::string value = pcdata.value();
        // The text "443" is cut after 1 character and becomes "4", a comment and "43". Read as a
        // whole it is unchanged, but a reader that takes only the first text node sees 4.
        std::size_t cut = value.size() / 2;
        *what = "comment inside the text of " + where;
        pcdata.set_value(value.substr(0, cut).c_str());
        node.insert_child_after(pugi::node_comment, pcdata).set_value(" x ");
        node.append_child(pugi::node_pcdata).set_value(value.substr(cut).c_str());
        break;
    }
    default: {
        pugi::xml_node pcdata = node.first_child();
        if (pcdata.type() != pugi::node_pcdata)
            return "";
        const std::string value = pcdata.value();
        const std::string values[] = {"",     "1e400", "1e-400",    "abc", "12x",
                                      "-7",   "2.5",   value + " ", " ",   value + "%s",
                                      "none", "int",   "2147483648"};
        const std::string& chosen = pickOf(random, values);
        *what = "text of " + where + " = \"" + chosen + "\"";
        // Values that still say the number, or words the reader takes as
        // written; the others say something else.
        char* end = nullptr;
        // The text is a number when strtod stops at its very end, so "443" is one and "443 nm" is
        // not. Empty text has to be ruled out separately, as strtod stops at its end too.
        std::strtod(value.c_str(), &end);
        const bool number = !value.empty() && *end == '\0';
        *kept = number && (chosen == "1e400" || chosen == "1e-400" || chosen == "abc" ||
                           chosen == "12x" || chosen == "2147483648");
        pcdata.set_value(chosen.c_str());
    }
    }
    XmlText out;
    // The whole document is written anew, without indentation. Comments of the file were already
    // dropped by the default parse, so the mutant's bytes differ from the file in more than the
    // mutation.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.text;
}

// One mutation of a characteristics file.
std::string mutateCharacteristics(const std::string& text, Random& random, std::string* what,
                                  bool* kept) {
    *kept = true;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (lines.empty())
        return "";
    std::size_t n = static_cast<std::size_t>(pick(random, static_cast<int>(lines.size())));
    // This is a reference into the vector, and inserting or erasing a line can invalidate it. The
    // position of '=' and the description are therefore taken before the switch.
    std::string& line = lines[n];
    const std::string where = "line " + std::to_string(n + 1);
    std::size_t equals = line.find('=');
    switch (pick(random, 9)) {
    case 0:
        *kept = false;
        *what = "delete " + where;
        lines.erase(lines.begin() + static_cast<long>(n));
        break;
    case 1:
        *what = "duplicate " + where;
        lines.insert(lines.begin() + static_cast<long>(n), line);
        break;
    case 2:
        if (n + 1 >= lines.size())
            return "";
        *kept = false;
        *what = "swap " + where + " with the next";
        std::swap(lines[n], lines[n + 1]);
        break;
    case 3: {
        if (equals == std::string::npos || equals == 0)
            return "";
        // The position lies before the '='. In "Nbands = 8" the sign stands at 7, so 0 to 6 can be
        // drawn, the space before the sign among them.
        std::size_t at = static_cast<std::size_t>(pick(random, static_cast<int>(equals)));
        *what = "misspell the key of " + where;
        *kept = false;
        if (pick(random, 2))
            line.erase(at, 1);
        else
            line[at] = pickOf(random, {'a', 'X', ' ', '0', '('});
        break;
    }
    case 4: {
        if (equals == std::string::npos)
            return "";
        // The numbers 0 and -1 and the empty value say something new, so they may change answers.
        // The others are out of range or malformed, so they must either get an error or leave the
        // answers alone.
        const char* values[] = {"1e999", "abc", "0", "-1", "3.5x", "", "1e-60", "99999999999"};
        const char* chosen = pickOf(random, values);
        *what = "value of " + where + " = \"" + chosen + "\"";
        *kept = std::strcmp(chosen, "0") != 0 && std::strcmp(chosen, "-1") != 0 &&
                std::strcmp(chosen, "") != 0;
        line = line.substr(0, equals + 1) + " " + chosen;
        break;
    }
    case 5: {
        // One more than the length is drawn from, so the NUL can also land after the last
        // character.
        std::size_t at = static_cast<std::size_t>(pick(random, static_cast<int>(line.size()) + 1));
        *what = "NUL byte in " + where + " at column " + std::to_string(at + 1);
        line.insert(at, 1, '\0');
        break;
    }
    case 6:
        if (equals == std::string::npos)
            return "";
        *what = "no '=' in " + where;
        line.erase(equals, 1);
        break;
    case 7:
        *what = "lengthen " + where;
        // Between 70 and 89 spaces and a digit are added, so the line grows by 71 to 90 characters
        // and ends in a second value far to the right.
        line += std::string(static_cast<std::size_t>(70 + pick(random, 20)), ' ') + "7";
        break;
    default:
        *kept = false;
        *what = "comment line before " + where;
        lines.insert(lines.begin() + static_cast<long>(n), "# a note = 5");
    }
    // Every line ends in a newline here, so a file whose last line had none gains one.
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

std::vector<std::string> dataFilesOf(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::string name = entry.path().filename().string();
        if (name == "product.xml" || name == "doi.xml" || name == "GCMDKeywords.xml" ||
            name == "kelvo_sensor_info.dat")
            files.push_back(fs::relative(entry.path(), root).string());
    }
    // The directory iterator gives its entries in no fixed order, and the test picks a file by
    // index, so without the sort a seed could name another file on another machine.
    std::sort(files.begin(), files.end());
    return files;
}

// The caller sets the file, as a path relative to the root, and countErrors fills in the rest.
struct Errors {
    std::string file;
    int inFile = 0;
    std::vector<std::string> lines;
};

void countErrors(const kesinfoFinding* f, void* user) {
    auto* errors = static_cast<Errors*>(user);
    if (f->severity != KESINFO_ERROR)
        return;
    // The comparison counts as 1 or 0. The finding must name its file just as dataFilesOf does,
    // relative to the root, or it is not counted.
    errors->inFile += errors->file == f->file;
    errors->lines.push_back(std::string(f->file) + ":" + std::to_string(f->line) + ": " + f->code +
                            ": " + f->message);
}

// A fault: the kept kind, or a sensor whose file no longer loads.
bool isFault(const std::string& answer) {
    // The three forms are the kept kind from lastFault, a sensor without a band count, whose whole
    // answer starts with "fault", and a single array that failed within a sensor's answer.
    return answer.find(" kept " + std::to_string(KESINFO_KEPT_FAULT)) != std::string::npos ||
           answer.compare(0, 5, "fault") == 0 || answer.find(" fault") != std::string::npos;
}

// The first question answered otherwise (with `anyChange`; else only one
// that faults now), or empty.
std::string firstDifference(const Answers& before, const Answers& after, bool anyChange) {
    // The questions are gone through in the order of their keys, so the same one is reported on
    // each run. Without anyChange, a question that already faulted on the unmutated root is passed
    // over.
    for (const auto& [question, answer] : before) {
        auto other = after.find(question);
        if (other == after.end() || (other->second != answer &&
                                     (anyChange || (isFault(other->second) && !isFault(answer)))))
            return question + "\n  was:   " + answer +
                   "\n  is now: " + (other == after.end() ? "(not asked)" : other->second);
    }
    return "";
}

// Each base root is copied and its questions are settled once. Every mutant is then written into
// the copy, checked, asked the same questions and undone, so one mutation is in place at a time.
TEST(CheckMutations, AnErrorWhereverALookupFaultsOrAnswersOtherwise) {
    const fs::path source = KESINFO_SOURCE_DIR;
    std::vector<fs::path> bases = {source / "data"};
    for (const auto& entry : fs::directory_iterator(source / "tests/tool/fixtures"))
        if (entry.is_directory())
            bases.push_back(entry.path());
    // The sample root has to stay at index 0, which gets the larger number of mutants, so the sort
    // starts after it. The fixtures need a fixed order because their index goes into the seed.
    std::sort(bases.begin() + 1, bases.end());

    // The answers are built from return values and the kept fault kind, so a faulting lookup has
    // to come back to its caller.
    const int previousMode = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    int differing = 0, silent = 0;
    for (std::size_t b = 0; b < bases.size(); ++b) {
        TempDataRoot copy;
        fs::copy(bases[b], copy.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing |
                     fs::copy_options::copy_symlinks);
        std::vector<std::string> files = dataFilesOf(copy.path());
        // Drawing from an empty list would take a remainder by zero.
        if (files.empty())
            continue;
        Questions questions;
        Answers unmutated;
        {
            QuietStderr quiet;
            kesinfoSetDataRoot(copy.path().c_str());
            questions = questionsOf();
            unmutated = ask(questions);
        }
        // The sample root holds the most to mutate.
        const int mutants = b == 0 ? 90 : 15;
        for (int m = 0; m < mutants; ++m) {
            // With fewer than 1000 mutants a root, no seed occurs twice: root 2, mutant 7 gives
            // 20261222 + 2007 = 20263229.
            const unsigned seed = 20261222u + static_cast<unsigned>(b * 1000 + m);
            Random random(seed);
            const std::string& file =
                files[static_cast<std::size_t>(pick(random, static_cast<int>(files.size())))];
            const fs::path path = fs::path(copy.path()) / file;
            const std::string original = readFile(path);
            std::string what;
            std::string mutant;
            bool kept = true;
            // The tries go on with the same generator, so the seed reproduces them as well.
            for (int tries = 0; tries < 20 && mutant.empty(); ++tries)
                mutant = file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0
                             ? mutateXml(original, random, &what, &kept)
                             : mutateCharacteristics(original, random, &what, &kept);
            if (mutant.empty() || mutant == original)
                continue;
            SCOPED_TRACE(bases[b].filename().string() + "/" + file + ", seed " +
                         std::to_string(seed) + ": " + what);
            writeFile(path, mutant);
            Errors errors;
            errors.file = file;
            int total = 0;
            Answers answers;
            {
                QuietStderr quiet;
                total = kesinfoCheckDataRoot(copy.path().c_str(), countErrors, &errors);
                kesinfoSetDataRoot(copy.path().c_str());
                answers = ask(questions);
            }
            // The file is put back before anything is judged, so the next mutant and the next
            // reading of it start from the unmutated text.
            writeFile(path, original);
            // A mutation that keeps what the file says must keep every answer
            // or get an error; one that says something else may change
            // answers, but never make a lookup fault without an error.
            const std::string difference = firstDifference(unmutated, answers, kept);
            if (!difference.empty()) {
                ++differing;
                // Only errors in the mutated file count here; one reported for another file does
                // not explain the change.
                EXPECT_GT(errors.inFile, 0) << (kept ? "answered otherwise" : "faulted")
                                            << ", yet no error in " << file << ":\n"
                                            << difference;
            }
            silent += total == 0;
        }
    }
    // The data root and the fault mode outlast this test within the process, so both are put back.
    kesinfoSetDataRoot(nullptr);
    kesinfoSetFaultMode(previousMode);
    // The mutations must reach answers, and leave some roots without error.
    EXPECT_GT(differing, 30);
    // A check that gave errors for every mutant would meet the expectation in the loop, and this
    // count rules that out.
    EXPECT_GT(silent, 10);
}

} // namespace
