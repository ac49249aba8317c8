// The checks of the DOI and keyword tables: what makes a lookup fault, and the
// names, aliases and keywords that a lookup can never reach or returns other
// than written. They follow the lookups' own steps from the lookups' own tables:
// the same elements, the same normalisation of the keys and the first-match
// search by name attribute.
#include <cstring>
#include <map>
#include <string>

#include "checkSupport.h"
#include "doiKeys.h"
#include "keywordList.h"

namespace kesinfo {

namespace {

// The files relative to the data root.
const char* const kDoiFile = kDoiTail + 1;
// Points into the tail's own storage; the + 1 skips its first character, which has no place in a
// relative path.
const char* const kKeywordFile = kKeywordTail + 1;

// Compares sizes only, so blanks at either end count and inner ones do not. Empty text gives
// false, whereas text of blanks alone gives true; the keyword check therefore tests for emptiness
// first.
bool hasBlankEnds(std::string_view text) {
    return !text.empty() && trimmedView(text).size() != text.size();
}

// One pass over one table. The findings and the XML file are held by reference and must outlive
// the object; both callers use it as a temporary while their local XmlFile is alive. The family
// does two jobs: it prefixes every finding code, as in "doi.missing-name", and it sets the
// severity of a name with blank ends.
class MetadataCheck {
  public:
    MetadataCheck(CheckContext& context, const XmlFile& xml, const char* family)
        : findings_(context.findings), xml_(xml), family_(family) {}

    void doiTable(pugi::xml_node eid);
    void keywordTable(pugi::xml_node top);

  private:
    // Checks the children of `parent` as elements of coordinate `step`, then descends into each
    // match with step + 1.
    void doiStep(pugi::xml_node parent, int step);
    // The name attribute of one of the elements that a search by name looks
    // at; false when it is never matched.
    void checkName(pugi::xml_node node, std::map<std::string, pugi::xml_node>& seen, bool upperCase,
                   bool noDot);
    void checkPlatform(pugi::xml_node platform);

    // Places the finding at the element itself, for faults of the whole element or where there is
    // no name attribute to point at.
    void at(kesinfoSeverity severity, pugi::xml_node node, const char* code, std::string text) {
        findings_.add(severity, xml_.file(), xml_.placeOf(node), family_ + "." + code,
                      std::move(text));
    }
    // Places the finding at the name attribute, so call it only for an element that has one.
    void atName(kesinfoSeverity severity, pugi::xml_node node, const char* code, std::string text) {
        findings_.add(severity, xml_.file(), xml_.placeOf(node, "name"), family_ + "." + code,
                      std::move(text));
    }

    Findings& findings_;
    const XmlFile& xml_;
    std::string family_;
};

// Compares two nodes alone, without their children. Attributes are paired by position, so the same
// attributes in another order count as a difference.
bool sameNode(pugi::xml_node a, pugi::xml_node b) {
    // Elements have an empty value; comparing values matters for text and the like.
    if (a.type() != b.type() || std::strcmp(a.name(), b.name()) != 0 ||
        std::strcmp(a.value(), b.value()) != 0)
        return false;
    pugi::xml_attribute x = a.first_attribute(), y = b.first_attribute();
    for (; x && y; x = x.next_attribute(), y = y.next_attribute())
        if (std::strcmp(x.name(), y.name()) != 0 || std::strcmp(x.value(), y.value()) != 0)
            return false;
    // The loop stops when either list runs out, so both must be at their end: one attribute
    // against two leaves y set and gives false.
    return !x && !y;
}

// True when two elements hold the same names, attributes, texts and
// children in the same order. Walked side by side without recursion: a deep
// document must not exhaust the stack.
bool sameTree(pugi::xml_node a, pugi::xml_node b) {
    // Marks where the walk ends. Both sides move in step, so watching a alone is enough.
    const pugi::xml_node topA = a;
    for (;;) {
        // The negations turn the handles into truth values: the question is whether both sides
        // have a child, not whether it is the same node.
        if (!sameNode(a, b) || !a.first_child() != !b.first_child())
            return false;
        if (a.first_child()) {
            a = a.first_child();
            b = b.first_child();
            continue;
        }
        // The subtree at a and b is done: move to the next siblings, or climb until a level has
        // some.
        for (;;) {
            // Must come before the sibling test, or the walk would run on into the siblings of the
            // two elements being compared.
            if (a == topA)
                return true;
            if (!a.next_sibling() != !b.next_sibling())
                return false;
            if (a.next_sibling()) {
                a = a.next_sibling();
                b = b.next_sibling();
                break;
            }
            a = a.parent();
            b = b.parent();
        }
    }
}

void MetadataCheck::checkName(pugi::xml_node node, std::map<std::string, pugi::xml_node>& seen,
                              bool upperCase, bool noDot) {
    std::string element = "<" + std::string(node.name()) + ">";
    pugi::xml_attribute name = node.attribute("name");
    if (!name) {
        at(KESINFO_ERROR, node, "missing-name",
           element + " has no name attribute, so no lookup ever finds it");
        return;
    }
    const char* text = name.value();
    if (*text == '\0') {
        atName(KESINFO_ERROR, node, "empty-name",
               element + " has an empty name, which no key matches, so no lookup ever finds it");
        return;
    }
    auto [earlier, isFirst] = seen.emplace(text, node);
    if (!isFirst && sameTree(earlier->second, node)) {
        atName(KESINFO_WARNING, node, "exact-duplicate",
               element + " " + quoted(text) + " repeats the one on line " +
                   std::to_string(xml_.placeOf(earlier->second).line) +
                   " exactly; it is never searched, and the answers are the same");
        return;
    }
    if (!isFirst) {
        atName(KESINFO_ERROR, node, "duplicate-name",
               element + " " + quoted(text) + " is never searched: the one on line " +
                   std::to_string(xml_.placeOf(earlier->second).line) + " has the same name");
        // The spelling checks below are left out for a repeat: the first element of that name has
        // already had them.
        return;
    }
    // These checks are independent, so one name can draw several findings: "Terra " at an
    // upper-cased step has both lower case and a blank end.
    if (upperCase && upperCaseKey(text) != text)
        atName(KESINFO_ERROR, node, "lower-case-name",
               element + " " + quoted(text) +
                   " holds lower case; the lookup upper-cases its key, so it never matches");
    // For "5.1" the lookup's key is "5", which differs from the name as written.
    if (noDot && versionKey(text) != text)
        atName(KESINFO_ERROR, node, "dotted-version",
               element + " " + quoted(text) +
                   " holds a \".\"; the lookup cuts the version at its first \".\", so it "
                   "never matches");
    // A DOI key is built from the caller's words, which never carry blanks;
    // a suite name is the caller's whole text.
    if (hasBlankEnds(text))
        atName(family_ == "doi" ? KESINFO_ERROR : KESINFO_WARNING, node, "blank-name",
               element + " " + quoted(text) +
                   " has blanks at its ends; only a key with the same blanks matches it");
}

// Runs beside checkName: a well-formed platform name is still out of reach when the lookup
// replaces it before searching. The comparison is exact, so case matters.
void MetadataCheck::checkPlatform(pugi::xml_node platform) {
    for (const PlatformReplacement& r : kPlatformReplacements)
        if (std::strcmp(platform.attribute("name").value(), r.key) == 0)
            atName(KESINFO_ERROR, platform, "replaced-platform",
                   "<platform> " + quoted(r.key) + " is never found: the lookup searches for " +
                       quoted(r.replacement) + " instead");
}

// Recursion is fine here, unlike in sameTree: it enters only the element wanted at each step, so
// its depth is bounded by the number of coordinates, however deep the document.
void MetadataCheck::doiStep(pugi::xml_node parent, int step) {
    // Null below the last coordinate, where no further element is wanted and anything but an alias
    // is reported as unknown.
    const DoiCoordinate* wanted = step < kDoiCoordinateCount ? &kDoiCoordinates[step] : nullptr;
    // Fresh for each parent: the same name under two different parents is no duplicate.
    std::map<std::string, pugi::xml_node> seen;
    pugi::xml_node firstAlias;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        // Passes over comments and text between the elements.
        if (child.type() != pugi::node_element)
            continue;
        const char* name = child.name();
        if (wanted != nullptr && std::strcmp(name, wanted->element) == 0) {
            checkName(child, seen, wanted->key != DoiKey::version, wanted->key == DoiKey::version);
            if (wanted->key == DoiKey::platform)
                checkPlatform(child);
            // Descends even into an unnamed or repeated element, so faults inside it are reported
            // too.
            doiStep(child, step + 1);
        } else if (std::strcmp(name, kDoiAlias) == 0) {
            // A level matched at kDoiLevelStep has its children examined one step later, hence the
            // + 1.
            if (step != kDoiLevelStep + 1) {
                at(KESINFO_WARNING, child, "ineffective-alias",
                   "<alias> in <" + std::string(parent.name()) +
                       "> has no effect: only the alias of a <level> decides");
            } else if (firstAlias) {
                at(KESINFO_WARNING, child, "repeated-alias",
                   "<alias> has no effect: the level's first alias, on line " +
                       std::to_string(xml_.placeOf(firstAlias).line) + ", decides");
            } else {
                // Remembered even when it is empty, since the first alias decides; a later one
                // with text is still reported as repeated.
                firstAlias = child;
                if (trimmedView(child.text().get()).empty())
                    at(KESINFO_ERROR, child, "empty-alias",
                       "<alias> is empty: the lookup answers an empty DOI for every suite and "
                       "version of the level");
            }
        } else {
            at(KESINFO_WARNING, child, "unknown-element",
               "<" + std::string(name) + "> in <" + parent.name() + "> is ignored");
        }
    }
}

void MetadataCheck::doiTable(pugi::xml_node eid) {
    if (!eid.attribute("name"))
        at(KESINFO_WARNING, eid, "no-prefix",
           "<EID> has no name attribute, so every assembled DOI begins with \"/\"");
    doiStep(eid, 0);
}

// The names seen span the whole table, as suites are not nested under anything that would tell
// them apart.
void MetadataCheck::keywordTable(pugi::xml_node top) {
    std::map<std::string, pugi::xml_node> seen;
    for (pugi::xml_node suite = top.first_child(); suite; suite = suite.next_sibling()) {
        if (suite.type() != pugi::node_element)
            continue;
        if (std::strcmp(suite.name(), kKeywordSuite) != 0) {
            at(KESINFO_WARNING, suite, "unknown-element",
               "<" + std::string(suite.name()) + "> in <" + kKeywordTop + "> is ignored");
            continue;
        }
        // Suite names may hold lower case and dots, so both spelling checks are off; missing,
        // empty, repeated and blank-ended names are still reported.
        checkName(suite, seen, false, false);
        bool anyKeyword = false;
        for (pugi::xml_node child = suite.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            if (std::strcmp(child.name(), kKeyword) != 0) {
                at(KESINFO_WARNING, child, "unknown-element",
                   "<" + std::string(child.name()) + "> in <suite> is ignored");
                continue;
            }
            // Set before the text is looked at: an empty keyword still gives the list an item, so
            // the suite does not count as having none.
            anyKeyword = true;
            // A view into the document's own text, valid while the XmlFile lives; an element
            // without text gives an empty view.
            std::string_view text = child.text().get();
            if (trimmedView(text).empty())
                at(KESINFO_WARNING, child, "empty-keyword",
                   "<keyword> is empty; the list holds an empty item for it");
            else if (hasBlankEnds(text))
                at(KESINFO_WARNING, child, "untrimmed-keyword",
                   "<keyword> " + quoted(text) +
                       " has white space at its ends, which the list keeps");
        }
        if (!anyKeyword)
            at(KESINFO_WARNING, suite, "no-keywords",
               "<suite> " + quoted(suite.attribute("name").value()) +
                   " has no <keyword>; the lookup answers as if it were absent");
    }
}

} // namespace

void checkDoiTable(CheckContext& context) {
    XmlFile xml;
    if (!xml.load(context, kDoiFile, "doi", "every DOI lookup ends the process"))
        return;
    // Runs before the search for the top element, so its findings appear even when that element is
    // missing.
    checkXmlShape(context, xml, "doi");
    pugi::xml_node eid = xml.document().child(kDoiTop);
    if (!eid) {
        // The place is that of whatever element stands at the top instead.
        context.findings.error(kDoiFile, xml.placeOf(xml.document().document_element()),
                               "doi.no-eid",
                               "no <EID> element at the top; every DOI lookup ends the process");
        return;
    }
    MetadataCheck(context, xml, "doi").doiTable(eid);
}

// Follows the same order as checkDoiTable: load, shape, top element, table. Each return leaves out
// checks that would have nothing to work on.
void checkKeywordTable(CheckContext& context) {
    XmlFile xml;
    if (!xml.load(context, kKeywordFile, "keywords", "every keyword lookup ends the process"))
        return;
    checkXmlShape(context, xml, "keywords");
    pugi::xml_node top = xml.document().child(kKeywordTop);
    if (!top) {
        context.findings.error(kKeywordFile, xml.placeOf(xml.document().document_element()),
                               "keywords.no-top-element",
                               "no <GCMDKeywords> element at the top; every keyword lookup ends "
                               "the process");
        return;
    }
    MetadataCheck(context, xml, "keywords").keywordTable(top);
}

} // namespace kesinfo
