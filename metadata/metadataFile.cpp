// The table loading and name search of the two metadata lookups. A table is
// kept between calls and read again only when the file at its path is not
// the one it was read from, unchanged; a stat of the path tells it.
#include "metadataFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dataFile.h"
#include "dataRoot.h"
#include "kesinfo_internal.h"

namespace kesinfo {

namespace {

// Closes the descriptor however the call ends (a fault may unwind).
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

// Never destroyed, as all process-wide state: a thread still in a call while
// another ends the process reads no destroyed table.
KeptTable& doiTable() {
    static KeptTable& table = *new KeptTable;
    return table;
}

KeptTable& keywordTable() {
    static KeptTable& table = *new KeptTable;
    return table;
}

void forgetMetadataTables() {
    for (KeptTable* table : {&doiTable(), &keywordTable()}) {
        table->document.reset();
        table->top = pugi::xml_node();
        table->path.clear();
        ++table->reads;
    }
}

pugi::xml_node loadMetadataTable(KeptTable& kept, const char* tail, const char* topName) {
    const char* root = kesinfo::dataRoot();
    if (root == nullptr)
        fault("-E- KESDATAROOT environment variable is not defined.\n");
    // One stat tells an unchanged kept table: a kept file passed every test of
    // the open, and an unchanged identity is that file. The kept path is the
    // one this root gives, so none is composed for it.
    bool samePath = kept.document && !kept.path.empty() && kept.root == root;
    if (samePath) {
        struct stat now;
        int result;
        do
            result = ::stat(kept.path.c_str(), &now);
        while (result != 0 && errno == EINTR);
        if (result == 0 && isUnchangedStatus(kept.identity, now))
            return kept.top;
    }
    // The root is used unchanged: an empty one leaves the bare tail, one that
    // ends in "/" gives two slashes in a row.
    std::string path = std::string(root) + tail;
    const char* reason = nullptr;
    struct stat status;
    OpenFile file{openRegularFile(path.c_str(), &reason, &status)};
    FileIdentity identity{};
    bool identified = file.fd >= 0 && identifyStatus(status, &identity);
    if (identified && samePath && isUnchanged(kept.identity, identity))
        return kept.top;

    // Read from the descriptor the identity was taken from; the identity taken
    // before the read can only make a later call read again.
    kept.document.reset();
    ++kept.reads;
    auto document = std::make_unique<pugi::xml_document>();
    XmlLoad load = loadXmlOpened(*document, file.fd, reason);
    if (!load.ok)
        fault("-E- %s Line %d: Can not load %s.  %s\n", __FILE__, __LINE__, path.c_str(),
              load.description);
    pugi::xml_node top = document->child(topName);
    if (!top)
        fault("-E- %s Line %d: could not find %s tag in XML file = %s\n", __FILE__, __LINE__,
              topName, path.c_str());
    kept.document = std::move(document);
    kept.top = top;
    if (identified) {
        kept.root = root;
        kept.path = std::move(path);
        kept.identity = identity;
        return kept.top;
    }
    // A file that is not a regular one is not kept; its document lives until
    // the next call reads a table.
    kept.path.clear();
    return kept.top;
}

pugi::xml_node findNamedChild(pugi::xml_node parent, const char* element, const char* key) {
    if (key == nullptr)
        return pugi::xml_node();
    return parent.find_child_by_attribute(element, "name", key);
}

} // namespace kesinfo
