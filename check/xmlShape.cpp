// The findings of an XML data file that hold for every family: what the
// parser takes without a word but changes what a lookup reads. A duplicated
// attribute answers with its first value; a text element split by a comment,
// a processing instruction or a CDATA section answers with its first piece
// only (the parser drops comments and instructions between the pieces).
#include <set>
#include <string>

#include "checkSupport.h"

namespace kesinfo {

namespace {

bool isText(pugi::xml_node node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

void checkElement(CheckContext& context, const XmlFile& xml, const std::string& family,
                  pugi::xml_node element) {
    std::set<std::string> names;
    for (pugi::xml_attribute attribute : element.attributes())
        if (!names.insert(attribute.name()).second)
            context.findings.error(
                xml.file(), xml.placeOf(element), family + ".duplicate-attribute",
                "<" + std::string(element.name()) + "> has the attribute " +
                    quoted(attribute.name()) + " twice; the lookup reads only the first, " +
                    quoted(element.attribute(attribute.name()).value()));
    pugi::xml_node first;
    for (pugi::xml_node child : element.children()) {
        if (!isText(child))
            continue;
        if (!first) {
            first = child;
            continue;
        }
        if (!trimmedView(child.value()).empty()) {
            context.findings.error(
                xml.file(), xml.placeOf(child), family + ".cut-text",
                "the text of <" + std::string(element.name()) +
                    "> is cut by a comment, a processing instruction or a CDATA section: "
                    "the lookup reads only " +
                    quoted(first.value()) + ", not " + quoted(child.value()));
            break;
        }
    }
}

} // namespace

void checkXmlShape(CheckContext& context, const XmlFile& xml, const char* family) {
    // Iterative: a deep document must not exhaust the stack.
    pugi::xml_node node = xml.document().first_child();
    const std::string name = family;
    while (node) {
        if (node.type() == pugi::node_element)
            checkElement(context, xml, name, node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
}

} // namespace kesinfo
