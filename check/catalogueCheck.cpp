// The check of product.xml: everything that would make a walk or a lookup
// fault, read a value other than the one written, or never reach an entry,
// each at its line. It reads the file by the readers' own tables (the
// elements, the designators, the default chlorophyll products) and derives
// every entry's names as the header readers do, but in a document of its own.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "boundary.h"
#include "catalogueTables.h"
#include "checkSupport.h"
#include "descriptionTemplate.h"
#include "entryRules.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "threadResults.h"

namespace kesinfo {

namespace {

// The file relative to the data root.
const char* const kFile = kCatalogueTail + 1;

enum class Kind { none, band, intNumber, wave };

// One catalogue entry as a lookup sees it.
struct Entry {
    std::string prefix;
    std::string suffix;
    Kind kind = Kind::none;
    int min = -1;
    int max = -1;
    Place place;         // the algorithm element
    std::string product; // names for messages
    std::string algorithm;
    std::size_t productIndex = 0;
    // What the entry's record is read from: its product's elements other than
    // the algorithms, and its algorithm. Entries of equal text answer alike.
    std::string text;
};

// One product element, with the entries its algorithms give.
struct Product {
    std::string name;
    Place place;
    std::size_t firstEntry = 0;
    std::size_t entries = 0;
    std::string text; // the product without its algorithms
};

// An entry that no name reaches, with the entries that answer its names
// first; `same` when one of them answers with the very record it would.
struct Shadowed {
    std::string why;
    bool same = false;
};

// The designator and window that a run of paramDesignator children gives.
struct Designator {
    Kind kind = Kind::none;
    int min = -1;
    int max = -1;
    bool valid = true; // false when a value ends the reading with a fault
};

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::none:
        return "none";
    case Kind::band:
        return "band";
    case Kind::intNumber:
        return "int";
    case Kind::wave:
        return "wave";
    }
    return "none";
}

// The lookup's kind of entry: band and int entries take any integer alike.
EntryKind entryKind(Kind kind) {
    return kind == Kind::none   ? EntryKind::fixed
           : kind == Kind::wave ? EntryKind::wave
                                : EntryKind::number;
}

Kind kindOfDesignator(const char* designator) {
    for (Kind kind : {Kind::none, Kind::band, Kind::intNumber, Kind::wave})
        if (std::strcmp(kindName(kind), designator) == 0)
            return kind;
    return Kind::none;
}

std::string trimmedText(pugi::xml_node node) {
    return std::string(trimmedView(node.child_value()));
}

// The node as the parser holds it, unindented: equal texts read alike.
std::string nodeText(pugi::xml_node node) {
    struct Append : pugi::xml_writer {
        std::string text;
        void write(const void* data, std::size_t size) override {
            text.append(static_cast<const char*>(data), size);
        }
    } out;
    node.print(out, "", pugi::format_raw);
    return std::move(out.text);
}

std::string pattern(const Entry& e) {
    return entryPattern(e.prefix, e.suffix, entryKind(e.kind), kindName(e.kind), e.min, e.max);
}

std::string describe(const Entry& e) {
    return "entry " + pattern(e) + " (product " + quoted(e.product) + ", algorithm " +
           quoted(e.algorithm) + ", line " + std::to_string(e.place.line) + ")";
}

// The entries' names are checked through two indexes: fixed names by their
// text, and parameterised entries by their prefix, so that the entries that
// may answer a name are found by trying each of the name's own prefixes.
class NameIndex {
  public:
    explicit NameIndex(const std::vector<Entry>& entries) : entries_(entries) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            if (e.kind == Kind::none)
                fixed_.emplace(e.prefix + e.suffix, std::vector<std::size_t>{})
                    .first->second.push_back(i);
            else
                byPrefix_[e.prefix].push_back(i);
        }
    }

    const std::unordered_map<std::string, std::vector<std::size_t>>& fixed() const {
        return fixed_;
    }

    // The parameterised entries whose prefix, middle and suffix take `name`,
    // with the value of the middle; wave windows are tested, sensor bands not.
    template <typename Visit> void parameterised(std::string_view name, Visit visit) const {
        std::string text(name);
        for (std::size_t length = 0; length < name.size(); ++length) {
            auto found = byPrefix_.find(std::string(name.substr(0, length)));
            if (found == byPrefix_.end())
                continue;
            for (std::size_t i : found->second) {
                const Entry& e = entries_[i];
                int value = -1;
                if (matchName(text.c_str(), e.prefix.c_str(), e.suffix.c_str(), entryKind(e.kind),
                              e.min, e.max, &value) != NameMatch::no)
                    visit(i, value);
            }
        }
    }

  private:
    const std::vector<Entry>& entries_;
    std::unordered_map<std::string, std::vector<std::size_t>> fixed_;
    std::unordered_map<std::string, std::vector<std::size_t>> byPrefix_;
};

class CatalogueCheck {
  public:
    CatalogueCheck(CheckContext& context, const XmlFile& xml)
        : c_(context), xml_(xml), findings_(context.findings) {}

    void run();

  private:
    void checkProduct(pugi::xml_node product);
    void checkAlgorithm(pugi::xml_node algorithm, const std::string& productName,
                        const Designator& productDesignator);
    // `unread` names a number child whose value the readers never take, or
    // is "*" when none of the numbers is taken: a bad one is then a warning.
    template <std::size_t N>
    void checkChildren(pugi::xml_node parent, const CatalogueChild (&table)[N], const char* what,
                       const char* unread = nullptr);
    void checkNumber(pugi::xml_node node, ChildKind kind, bool read);
    void checkRanges(pugi::xml_node parent);
    void checkUnits(pugi::xml_node units);
    Designator readDesignators(pugi::xml_node parent, Designator inherited);
    void checkTemplate(pugi::xml_node description, Kind kind);

    void checkNames(const NameIndex& index);
    void checkWaveNames(const NameIndex& index);
    void checkNameLength(const Entry& e);
    void shadow(const Entry& e, const std::vector<const Entry*>& winners, std::string why);
    void reportShadowed();
    void checkDefaultChlorophyll(const NameIndex& index, pugi::xml_node products);

    void at(kesinfoSeverity severity, pugi::xml_node node, const std::string& code,
            std::string text) {
        findings_.add(severity, kFile, xml_.placeOf(node), code, std::move(text));
    }

    CheckContext& c_;
    const XmlFile& xml_;
    Findings& findings_;
    std::vector<Entry> entries_;
    std::vector<Product> products_;
    std::map<std::size_t, Shadowed> shadowed_; // by entry
    std::map<std::string, bool> unitsChecked_;
};

void CatalogueCheck::run() {
    pugi::xml_node products = xml_.document().child("products");
    if (!products) {
        findings_.error(kFile, xml_.placeOf(xml_.document().document_element()),
                        "catalogue.no-products",
                        "no <products> element at the top; loading the catalogue ends the "
                        "process");
        return;
    }
    bool anyProduct = false;
    for (pugi::xml_node child = products.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), "product") == 0) {
            anyProduct = true;
            checkProduct(child);
        } else {
            at(KESINFO_WARNING, child, "catalogue.unknown-element",
               "<" + std::string(child.name()) + "> in <products> is ignored");
        }
    }
    if (!anyProduct) {
        at(KESINFO_ERROR, products, "catalogue.no-product",
           "<products> holds no <product>; the first walk or lookup ends the process");
        return;
    }
    NameIndex index(entries_);
    checkNames(index);
    reportShadowed();
    checkDefaultChlorophyll(index, products);
}

template <std::size_t N>
void CatalogueCheck::checkChildren(pugi::xml_node parent, const CatalogueChild (&table)[N],
                                   const char* what, const char* unread) {
    std::map<std::string, pugi::xml_node> first;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const CatalogueChild* known = findCatalogueChild(table, child.name());
        if (known == nullptr) {
            at(KESINFO_WARNING, child, "catalogue.unknown-element",
               "<" + std::string(child.name()) + "> in <" + what + "> is ignored");
            continue;
        }
        if (known->occurs == ChildOccurs::Many)
            continue;
        auto [seen, isFirst] = first.emplace(child.name(), child);
        if (!isFirst)
            at(KESINFO_WARNING, child, "catalogue.repeated-element",
               "<" + std::string(child.name()) + "> is given again; only the first, on line " +
                   std::to_string(xml_.placeOf(seen->second).line) + ", is read");
        else if (known->kind == ChildKind::Decimal || known->kind == ChildKind::Integer)
            checkNumber(child, known->kind,
                        unread == nullptr || (std::strcmp(unread, "*") != 0 &&
                                              std::strcmp(unread, known->name) != 0));
    }
}

void CatalogueCheck::checkNumber(pugi::xml_node node, ChildKind kind, bool read) {
    const char* text = node.child_value();
    std::string name = node.name();
    // A value that no reader takes answers nothing wrongly.
    const kesinfoSeverity severity = read ? KESINFO_ERROR : KESINFO_WARNING;
    const std::string readsAs = read ? "; it reads as " : "; it would read as ";
    const std::string unused = read ? "" : ", but it is never read";
    if (trimmedView(text).empty()) {
        at(KESINFO_WARNING, node, "catalogue.empty-number",
           "<" + name + "> is empty and reads as 0");
        return;
    }
    if (kind == ChildKind::Decimal) {
        double value;
        bool outOfRange = false;
        if (!isWholeDecimal(text, &value, &outOfRange))
            at(severity, node, "catalogue.bad-number",
               "<" + name + "> " + quoted(trimmedView(text)) + " is not a number" + readsAs +
                   quoted(std::to_string(std::atof(text))) + unused);
        else if (outOfRange)
            at(severity, node, "catalogue.bad-number",
               "<" + name + "> " + quoted(trimmedView(text)) +
                   " lies beyond the range of a double" + readsAs + quoted(std::to_string(value)) +
                   unused);
    } else {
        int whole;
        if (!isWholeInteger(text, &whole)) {
            long value = std::strtol(text, nullptr, 10);
            at(severity, node, "catalogue.bad-number",
               "<" + name + "> " + quoted(trimmedView(text)) +
                   " is not an integer of the int range" + readsAs + std::to_string(value) +
                   unused);
        }
    }
}

void CatalogueCheck::checkRanges(pugi::xml_node parent) {
    for (pugi::xml_node range : parent.children("range")) {
        pugi::xml_attribute min = range.attribute("min");
        pugi::xml_attribute max = range.attribute("max");
        // A range with only one of the two is never applied, nor read.
        const bool applied = static_cast<bool>(min) == static_cast<bool>(max);
        checkChildren(range, kRangeChildren, "range", applied ? nullptr : "*");
        for (pugi::xml_attribute bound : {min, max}) {
            int value;
            if (bound && !isWholeAttributeInteger(bound.value(), &value))
                findings_.add(applied ? KESINFO_ERROR : KESINFO_WARNING, kFile,
                              xml_.placeOf(range, bound.name()), "catalogue.bad-number",
                              "attribute " + std::string(bound.name()) + "=" +
                                  quoted(bound.value()) + " is not an integer of the int range" +
                                  (applied ? "; it reads as " : "; it would read as ") +
                                  std::to_string(bound.as_int()) +
                                  (applied ? "" : ", but the range is never applied"));
        }
        if (applied && min && max && min.as_int() > max.as_int())
            at(KESINFO_ERROR, range, "catalogue.reversed-range",
               "<range min=" + quoted(min.value()) + " max=" + quoted(max.value()) +
                   "> holds no wavelength, so it never applies");
        if (!applied)
            at(KESINFO_WARNING, range, "catalogue.half-range",
               std::string("<range> has a ") + (min ? "min" : "max") + " but no " +
                   (min ? "max" : "min") + " attribute, so it is never applied");
    }
}

void CatalogueCheck::checkUnits(pugi::xml_node units) {
    std::string text = trimmedText(units);
    if (text.empty()) {
        at(KESINFO_WARNING, units, "catalogue.empty-units", "<units> is empty");
        return;
    }
    // Common in catalogues, and unknown to the usual units libraries.
    if (text == "dimensionless" || text == "number" || text == "1" || c_.units == nullptr)
        return;
    auto [known, isNew] = unitsChecked_.emplace(text, false);
    if (isNew) {
        // The caller's function runs without the library-wide lock.
        CallerCode caller;
        known->second = c_.units(text.c_str(), c_.unitsUser) != 0;
    }
    if (!known->second)
        at(KESINFO_WARNING, units, "catalogue.unknown-units",
           "units " + quoted(text) + " cannot be parsed as units");
}

Designator CatalogueCheck::readDesignators(pugi::xml_node parent, Designator inherited) {
    pugi::xml_node first = parent.child("paramDesignator");
    if (!first)
        return inherited;
    Designator d;
    DesignatorReading reading;
    bool done = false;
    for (pugi::xml_node node = first; node; node = node.next_sibling("paramDesignator")) {
        std::string value = trimmedText(node);
        if (done) {
            at(KESINFO_WARNING, node, "catalogue.unread-designator",
               "<paramDesignator> " + quoted(value) + " is never read: an earlier one is final");
            continue;
        }
        DesignatorStep step = readDesignator(value.c_str(), &reading);
        if (step == DesignatorStep::illegal) {
            d.valid = false;
            if (value.empty())
                at(KESINFO_ERROR, node, "catalogue.empty-designator",
                   "<paramDesignator> is empty; reading the entry ends the process");
            else
                at(KESINFO_ERROR, node, "catalogue.illegal-designator",
                   "<paramDesignator> " + quoted(value) +
                       " is not none, band, int, uv, visible, nir, swir or emissive; reading "
                       "the entry ends the process");
            continue;
        }
        done = step == DesignatorStep::last;
    }
    d.kind = kindOfDesignator(reading.designator);
    d.min = reading.waveMin;
    d.max = reading.waveMax;
    return d;
}

// The conversion that begins at the "%" at `offset`, as printf would take it:
// flags, width, precision, length and its letter.
std::string conversionAt(const std::string& text, std::size_t offset) {
    std::size_t end = offset + 1;
    auto takes = [&](const char* set) {
        return end < text.size() && std::strchr(set, text[end]) != nullptr;
    };
    while (takes("-+ #0"))
        ++end;
    while (takes("0123456789*"))
        ++end;
    if (takes(".")) {
        ++end;
        while (takes("0123456789*"))
            ++end;
    }
    while (takes("hlLqjzt"))
        ++end;
    if (end < text.size() && !isCSpace(text[end]) && text[end] != '%')
        ++end;
    return text.substr(offset, end - offset);
}

void CatalogueCheck::checkTemplate(pugi::xml_node description, Kind kind) {
    std::string text = trimmedText(description);
    TemplateScan scan = scanDescription(text.c_str());
    if (kind == Kind::none) {
        if (scan.conversion != TemplateScan::npos)
            at(KESINFO_WARNING, description, "catalogue.unexpanded-template",
               "the description holds " + quoted(conversionAt(text, scan.conversion)) +
                   ", but the entry carries no parameter, so it is never filled in");
        return;
    }
    for (std::size_t offset : scan.literalPercents)
        at(KESINFO_WARNING, description, "catalogue.template-conversion",
           "the description template holds " + quoted(conversionAt(text, offset)) +
               ", which is kept literally: only one %d or %i receives the parameter value");
}

void CatalogueCheck::checkProduct(pugi::xml_node product) {
    std::string name(trimmedView(product.attribute("name").value()));
    if (!product.attribute("name")) {
        std::string near;
        for (pugi::xml_attribute a : product.attributes())
            if (strcasecmp(a.name(), "name") == 0)
                near = "; it has " + std::string(a.name()) + "=" + quoted(a.value()) +
                       ", but the attribute's name is case-sensitive";
        at(KESINFO_ERROR, product, "catalogue.missing-name",
           "<product> has no name attribute, so no lookup reaches its entries" + near);
    }
    checkChildren(product, kProductChildren, "product");
    checkRanges(product);
    bool hasAlgorithm = static_cast<bool>(product.child("algorithm"));
    if (!hasAlgorithm)
        at(KESINFO_ERROR, product, "catalogue.no-algorithm",
           "product " + quoted(name) +
               " has no <algorithm>; a walk or lookup that reaches it ends the process");
    else
        for (const CatalogueChild& child : kProductChildren)
            if (child.occurs == ChildOccurs::Required && !product.child(child.name))
                at(KESINFO_ERROR, product, std::string("catalogue.missing-") + child.name,
                   "product " + quoted(name) + " has no <" + child.name +
                       ">; reading any of its entries ends the process");
    if (pugi::xml_node standardName = product.child("standardName")) {
        std::string text = trimmedText(standardName);
        bool good = !text.empty() && text[0] >= 'a' && text[0] <= 'z';
        for (char ch : text)
            good = good && ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_');
        if (!good)
            at(KESINFO_WARNING, standardName, "catalogue.bad-standard-name",
               "standard name " + quoted(text) +
                   " is not lower case letters, digits and underscores");
    }
    if (pugi::xml_node units = product.child("units"))
        checkUnits(units);
    Product p;
    p.name = name;
    p.place = xml_.placeOf(product);
    p.firstEntry = entries_.size();
    p.text = product.name();
    for (pugi::xml_attribute a : product.attributes())
        p.text += std::string(" ") + a.name() + "=" + quoted(a.value());
    for (pugi::xml_node child : product.children())
        if (std::strcmp(child.name(), "algorithm") != 0)
            p.text += nodeText(child);
    products_.push_back(std::move(p));
    Designator designator = readDesignators(product, Designator{});
    for (pugi::xml_node algorithm : product.children("algorithm"))
        checkAlgorithm(algorithm, name, designator);
    products_.back().entries = entries_.size() - products_.back().firstEntry;
}

void CatalogueCheck::checkAlgorithm(pugi::xml_node algorithm, const std::string& productName,
                                    const Designator& productDesignator) {
    std::string name(trimmedView(algorithm.attribute("name").value()));
    Designator d = readDesignators(algorithm, productDesignator);
    // prod_ix is read only for an entry without parameter.
    checkChildren(algorithm, kAlgorithmChildren, "algorithm",
                  d.valid && d.kind != Kind::none ? "prod_ix" : nullptr);
    checkRanges(algorithm);
    pugi::xml_node description = algorithm.child("description");
    if (!description)
        at(KESINFO_ERROR, algorithm, "catalogue.missing-description",
           "algorithm " + quoted(name) + " of product " + quoted(productName) +
               " has no <description>; reading the entry ends the process");
    else if (d.valid)
        checkTemplate(description, d.kind);
    if (pugi::xml_node units = algorithm.child("units"))
        checkUnits(units);
    if (!d.valid)
        return;
    if (d.kind != Kind::none)
        if (pugi::xml_node prodIx = algorithm.child("prod_ix"))
            at(KESINFO_WARNING, prodIx, "catalogue.unused-prod-ix",
               std::string("<prod_ix> is never read: the entry's designator is ") +
                   kindName(d.kind) + ", so the parameter value takes its place");
    Entry e;
    e.kind = d.kind;
    e.min = d.min;
    e.max = d.max;
    e.place = xml_.placeOf(algorithm);
    e.product = productName;
    e.algorithm = name;
    e.productIndex = products_.size() - 1;
    e.text = products_.back().text + nodeText(algorithm);
    auto joined = [](const TextPiece(&pieces)[2]) {
        return std::string(pieces[0].text, pieces[0].length) +
               std::string(pieces[1].text, pieces[1].length);
    };
    TextPiece pieces[2];
    if (pugi::xml_node prefix = algorithm.child("prefix")) {
        e.prefix = trimmedText(prefix);
    } else {
        defaultPrefix({productName.data(), productName.size()}, entryKind(d.kind), pieces);
        e.prefix = joined(pieces);
    }
    if (pugi::xml_node suffix = algorithm.child("suffix")) {
        e.suffix = trimmedText(suffix);
    } else {
        defaultSuffix({name.data(), name.size()}, pieces);
        e.suffix = joined(pieces);
    }
    checkNameLength(e);
    entries_.push_back(std::move(e));
}

// getProductNameFull composes the name in a buffer of kNameFullSize bytes and
// cuts what does not fit; the lookup itself compares names of any length.
void CatalogueCheck::checkNameLength(const Entry& e) {
    constexpr std::size_t kLongest = kNameFullSize - 1;
    const std::size_t around = e.prefix.size() + e.suffix.size();
    // The fewest and the most characters the parameter can take.
    std::size_t fewest = 0, most = 0;
    if (e.kind == Kind::wave) {
        fewest = std::to_string(std::max(e.min, 0)).size();
        most = std::max(std::to_string(e.min).size(), std::to_string(e.max).size());
    } else if (e.kind != Kind::none) {
        fewest = 1;
        most = std::to_string(std::numeric_limits<int>::min()).size();
    }
    if (around + fewest > kLongest)
        findings_.error(kFile, e.place, "catalogue.long-name",
                        describe(e) + " has names of " + std::to_string(around + fewest) +
                            " characters or more; the full name of its record is cut at " +
                            std::to_string(kLongest));
    else if (around + most > kLongest)
        findings_.warning(kFile, e.place, "catalogue.long-name",
                          describe(e) + " has names of up to " + std::to_string(around + most) +
                              " characters; the full name of its record is cut at " +
                              std::to_string(kLongest));
}

// ---- Names -------------------------------------------------------------------

// The sensors of this root with a band at `wavelength`, by name.
std::string sensorsWithBand(const RootFacts& facts, int wavelength) {
    std::string names;
    for (const auto& [id, bands] : facts.wavelengths)
        if (std::find(bands.begin(), bands.end(), wavelength) != bands.end())
            names += (names.empty() ? "" : ", ") + std::string(sensorNameOf(id));
    return names.empty() ? "none of this root's sensors has one" : "here: " + names;
}

void CatalogueCheck::checkNames(const NameIndex& index) {
    // First the wave entries that earlier entries of other names leave
    // unreached, so that the notes below leave them out.
    checkWaveNames(index);
    // Fixed names: every entry that answers a fixed name after the first one
    // that does loses it.
    for (const auto& [name, fixedEntries] : index.fixed()) {
        std::vector<std::pair<std::size_t, int>> answerers;
        for (std::size_t i : fixedEntries)
            answerers.emplace_back(i, -1);
        index.parameterised(name,
                            [&](std::size_t i, int value) { answerers.emplace_back(i, value); });
        if (answerers.size() < 2)
            continue;
        std::sort(answerers.begin(), answerers.end());
        const Entry& first = entries_[answerers.front().first];
        const int firstValue = answerers.front().second;
        // The earliest answerer that takes the name for every sensor: a wave
        // entry takes it only for sensors with a band at its value.
        const Entry* always = first.kind != Kind::wave ? &first : nullptr;
        for (std::size_t k = 1; k < answerers.size(); ++k) {
            const Entry& e = entries_[answerers[k].first];
            if (e.kind == Kind::none && always != nullptr)
                shadow(e, {always},
                       describe(*always) + " answers the name " + quoted(name) + " first");
            else if (e.kind == Kind::none)
                findings_.warning(kFile, e.place, "catalogue.name-conflict",
                                  describe(e) + " is not found for sensors with a band at " +
                                      std::to_string(firstValue) + " nm (" +
                                      sensorsWithBand(c_.facts, firstValue) +
                                      "): " + describe(first) + " answers the name " +
                                      quoted(name) + " first for them");
            else if (const Entry& winner = always != nullptr ? *always : first;
                     shadowed_.count(answerers[k].first) == 0 &&
                     (winner.kind == Kind::none || winner.prefix != e.prefix ||
                      winner.suffix != e.suffix))
                // Entries of the same prefix and suffix are compared below;
                // an entry that no name reaches is told so once.
                findings_.note(kFile, e.place, "catalogue.shared-name",
                               "the name " + quoted(name) + " of " + describe(e) +
                                   " is answered first by " + describe(winner));
            if (always == nullptr && e.kind != Kind::wave)
                always = &e;
        }
    }
    // Parameterised entries with the same prefix and suffix: an earlier band
    // or int entry takes every name, earlier wave windows take their values.
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].kind != Kind::none)
            groups[{entries_[i].prefix, entries_[i].suffix}].push_back(i);
    for (const auto& [key, members] : groups) {
        const Entry* all = nullptr;
        std::vector<std::pair<int, int>> windows; // disjoint, sorted
        std::vector<const Entry*> waves;
        for (std::size_t i : members) {
            const Entry& e = entries_[i];
            if (all != nullptr) {
                shadow(e, {all}, describe(*all) + " answers every name it would, first");
                continue;
            }
            if (e.kind != Kind::wave) {
                if (!waves.empty())
                    findings_.note(kFile, e.place, "catalogue.shared-name",
                                   "the wavelengths in the window of " + describe(*waves.front()) +
                                       " are answered by it first, not by " + describe(e));
                all = &e;
                continue;
            }
            bool covered = false, overlaps = false;
            for (const auto& [lo, hi] : windows) {
                if (lo <= e.min && e.max <= hi)
                    covered = true;
                if (lo <= e.max && e.min <= hi)
                    overlaps = true;
            }
            if (covered) {
                // Only an entry whose window alone covers this one's can
                // answer every name with the same record.
                std::vector<const Entry*> covering;
                for (const Entry* w : waves)
                    if (w->min <= e.min && e.max <= w->max)
                        covering.push_back(w);
                shadow(e, covering,
                       "earlier entries, first " + describe(*waves.front()) +
                           ", answer every wavelength of its window");
            } else if (overlaps)
                findings_.note(kFile, e.place, "catalogue.shared-name",
                               "part of the window of " + describe(e) +
                                   " is answered first by earlier entries, first " +
                                   describe(*waves.front()));
            waves.push_back(&e);
            windows.emplace_back(e.min, e.max);
            std::sort(windows.begin(), windows.end());
            std::vector<std::pair<int, int>> merged;
            for (const auto& w : windows)
                if (!merged.empty() && w.first <= merged.back().second + 1)
                    merged.back().second = std::max(merged.back().second, w.second);
                else
                    merged.push_back(w);
            windows = std::move(merged);
        }
    }
}

// A wave entry answers, for each sensor of the root, the names of the
// sensor's bands inside its window (as the sensor's listing spells them:
// prefix, rounded wavelength, suffix). It is never found when an earlier
// entry of any kind or prefix takes each of those names for each of those
// sensors: a fixed entry of that text, a band or int entry whose prefix and
// middle take it, a wave entry at a band of that sensor. Which entry a name
// finds is decided as the lookup decides it, the first in the walk's order
// that matchName takes; the first name that finds this entry itself ends
// the search, so an entry that is reached costs one name. Earlier windows of
// the same prefix and suffix alone are left to the rule of windows, which
// holds whatever the root's bands.
void CatalogueCheck::checkWaveNames(const NameIndex& index) {
    std::map<int, std::vector<int>> sensorsAt; // wavelength -> sensor ids
    std::map<int, std::vector<int>> bandsOf;   // sensor id -> sorted wavelengths
    for (const auto& [id, bands] : c_.facts.wavelengths) {
        std::vector<int>& sorted = bandsOf[id] = bands;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        for (int w : sorted)
            sensorsAt[w].push_back(id);
    }
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.kind != Kind::wave)
            continue;
        auto begin = sensorsAt.lower_bound(e.min), end = sensorsAt.upper_bound(e.max);
        if (begin == end)
            continue; // no sensor here has a band it could answer
        bool reached = false, same = true, mixed = false;
        std::size_t first = kNone;
        std::vector<std::pair<std::size_t, int>> waves;
        for (auto at = begin; at != end && !reached; ++at) {
            const std::string name = e.prefix + std::to_string(at->first) + e.suffix;
            // The earliest entry before this one that takes the name whatever
            // the sensor, and the wave entries before it that take it at a band.
            std::size_t always = kNone;
            if (auto fixed = index.fixed().find(name); fixed != index.fixed().end())
                always = fixed->second.front();
            waves.clear();
            index.parameterised(name, [&](std::size_t j, int value) {
                if (j >= i)
                    return;
                if (entries_[j].kind == Kind::wave)
                    waves.emplace_back(j, value);
                else
                    always = std::min(always, j);
            });
            for (int sensor : at->second) {
                std::size_t answer = always < i ? always : kNone;
                const std::vector<int>& bands = bandsOf[sensor];
                for (const auto& [j, value] : waves)
                    if (j < answer && std::binary_search(bands.begin(), bands.end(), value))
                        answer = j;
                if (answer == kNone) {
                    reached = true;
                    break;
                }
                first = std::min(first, answer);
                const Entry& winner = entries_[answer];
                same = same && winner.text == e.text;
                mixed = mixed || winner.kind != Kind::wave || winner.prefix != e.prefix ||
                        winner.suffix != e.suffix;
            }
        }
        // Windows of its own prefix and suffix alone are judged by the
        // windows, whatever the root's bands (checkNames, which then gives
        // its own reason).
        if (reached || !mixed)
            continue;
        Shadowed& lost = shadowed_[i];
        lost.why = "earlier entries, first " + describe(entries_[first]) +
                   ", answer every name it has at the bands of this root's sensors";
        lost.same = same;
    }
}

void CatalogueCheck::shadow(const Entry& e, const std::vector<const Entry*>& winners,
                            std::string why) {
    Shadowed& s = shadowed_[static_cast<std::size_t>(&e - entries_.data())];
    s.why = std::move(why);
    s.same = std::any_of(winners.begin(), winners.end(),
                         [&](const Entry* w) { return w->text == e.text; });
}

// An entry that no lookup reaches is an error unless an earlier entry
// answers each of its names with the same record. A product of an earlier
// product's name whose every entry is lost so is reported once, as itself.
void CatalogueCheck::reportShadowed() {
    std::map<std::string, std::size_t> firstOfName;
    for (std::size_t p = 0; p < products_.size(); ++p) {
        const Product& product = products_[p];
        auto [first, isFirst] = firstOfName.emplace(product.name, p);
        bool allLost = !isFirst && product.entries > 0;
        bool allSame = true;
        for (std::size_t i = product.firstEntry; i < product.firstEntry + product.entries; ++i) {
            auto lost = shadowed_.find(i);
            allLost = allLost && lost != shadowed_.end();
            allSame = allSame && lost != shadowed_.end() && lost->second.same;
        }
        if (allLost) {
            const std::string earlier = "product " + quoted(product.name) + " of line " +
                                        std::to_string(products_[first->second].place.line);
            if (allSame)
                findings_.warning(kFile, product.place, "catalogue.exact-duplicate",
                                  "product " + quoted(product.name) + " repeats " + earlier +
                                      ": earlier entries answer each of its names alike");
            else
                findings_.error(kFile, product.place, "catalogue.duplicate-product",
                                "product " + quoted(product.name) + " repeats the name of " +
                                    earlier +
                                    ", and earlier entries answer every name of its entries, "
                                    "so no lookup reaches them");
            continue;
        }
        for (std::size_t i = product.firstEntry; i < product.firstEntry + product.entries; ++i) {
            auto lost = shadowed_.find(i);
            if (lost == shadowed_.end())
                continue;
            const Entry& e = entries_[i];
            if (lost->second.same)
                findings_.warning(kFile, e.place, "catalogue.exact-duplicate",
                                  describe(e) + " is never found, but " + lost->second.why +
                                      " with the same record");
            else
                findings_.error(kFile, e.place, "catalogue.shadowed",
                                describe(e) + " is never found: " + lost->second.why);
        }
    }
}

void CatalogueCheck::checkDefaultChlorophyll(const NameIndex& index, pugi::xml_node products) {
    std::map<std::string, std::string> lacking; // search name -> sensors
    for (const auto& sensor : c_.facts.wavelengths) {
        // Named apart: a lambda may not capture a structured binding in C++17.
        const int id = sensor.first;
        const std::vector<int>& bands = sensor.second;
        const char* search = defaultChlorophyllName(id);
        if (search == nullptr || index.fixed().count(search) != 0)
            continue;
        bool found = false;
        index.parameterised(search, [&](std::size_t i, int value) {
            if (entries_[i].kind != Kind::wave ||
                std::find(bands.begin(), bands.end(), value) != bands.end())
                found = true;
        });
        if (!found) {
            std::string& sensors = lacking[search];
            sensors += (sensors.empty() ? "" : ", ") + std::string(sensorNameOf(id));
        }
    }
    for (const auto& [search, sensors] : lacking)
        at(KESINFO_WARNING, products, "catalogue.no-default-chlorophyll",
           "no entry answers " + quoted(search) + ", which chl_ocx stands for with " + sensors +
               "; a lookup of chl_ocx for them finds nothing");
}

} // namespace

void checkCatalogue(CheckContext& context) {
    XmlFile xml;
    if (!xml.load(context, kFile, "catalogue",
                  "every walk and lookup of the catalogue ends the process"))
        return;
    checkXmlShape(context, xml, "catalogue");
    CatalogueCheck(context, xml).run();
}

} // namespace kesinfo
