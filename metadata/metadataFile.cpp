// The table loading and name search of the two metadata lookups. The tables
// are read anew on every call; the document belongs to the caller's frame, so
// it is released whatever the outcome.
#include "metadataFile.h"

#include <cstdlib>
#include <string>

#include "kesinfo_internal.h"

namespace kesinfo {

pugi::xml_node loadMetadataTable(pugi::xml_document& document, const char* tail,
                                 const char* topName) {
    const char* root = std::getenv("KESDATAROOT");
    if (root == nullptr)
        fault("-E- KESDATAROOT environment variable is not defined.\n");
    // The root is used unchanged: an empty one leaves the bare tail, one that
    // ends in "/" gives two slashes in a row.
    std::string path = std::string(root) + tail;
    pugi::xml_parse_result result = document.load_file(path.c_str());
    if (!result)
        fault("-E- %s Line %d: Can not load %s.  %s\n", __FILE__, __LINE__, path.c_str(),
              result.description());
    pugi::xml_node top = document.child(topName);
    if (!top)
        fault("-E- %s Line %d: could not find %s tag in XML file = %s\n", __FILE__, __LINE__,
              topName, path.c_str());
    return top;
}

pugi::xml_node findNamedChild(pugi::xml_node parent, const char* element, const char* key) {
    if (key == nullptr)
        return pugi::xml_node();
    return parent.find_child_by_attribute(element, "name", key);
}

} // namespace kesinfo
