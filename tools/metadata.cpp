// The metadata subject: a data set's DOI and a product suite's science
// keywords, and the listings of both tables: what their coordinates and
// suites are, each with the library's answer for it.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <pugixml.hpp>

#include "kesinfo.h"
#include "subjects.h"
#include "suggest.h"

namespace kesinfo_tool {

namespace {

struct DoiQuestion {
    std::string platform, sensor, level, suite, version;
    bool list = false;

    auto key() const { return std::tie(platform, sensor, level, suite, version); }
};

Json doiJson(const DoiQuestion& q, const char* doi) {
    return Json{{"platform", q.platform}, {"sensor", q.sensor},   {"level", q.level},
                {"suite", q.suite},       {"version", q.version}, {"doi", doi}};
}

// A table of the data root, read as the library reads it; empty when it does
// not load (the library has then reported why).
pugi::xml_node tableRoot(pugi::xml_document& document, const char* tail, const char* top) {
    const char* root = std::getenv("KESDATAROOT");
    std::string path = std::string(root != nullptr ? root : "") + tail;
    if (!document.load_file(path.c_str()))
        return {};
    return document.child(top);
}

std::vector<pugi::xml_node> named(pugi::xml_node parent, const char* kind) {
    std::vector<pugi::xml_node> nodes;
    for (pugi::xml_node node : parent.children(kind))
        if (node.attribute("name"))
            nodes.push_back(node);
    return nodes;
}

// Where the table lacks what was asked: the first coordinate, in the
// lookup's order and with its keys (the first four in upper case, ADEOS and
// Suomi-NPP under the table's names, the version cut at its first "."), that
// the table has no element for under those found before it, and the names
// there that the lookup could match.
std::string doiNearMiss(const DoiQuestion& q) {
    auto upper = [](std::string key) {
        for (char& ch : key)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return key;
    };
    std::string platform = upper(q.platform);
    if (platform == "ADEOS")
        platform = "ADEOS-I";
    else if (platform == "SUOMI-NPP")
        platform = "NPP";
    const std::pair<const char*, std::string> steps[] = {
        {"platform", platform},
        {"sensor", upper(q.sensor)},
        {"level", upper(q.level)},
        {"suite", upper(q.suite)},
        {"version", q.version.substr(0, q.version.find('.'))}};
    pugi::xml_document document;
    pugi::xml_node node = tableRoot(document, "/common/doi.xml", "EID");
    std::string found;
    for (const auto& [kind, key] : steps) {
        if (pugi::xml_node child = node.find_child_by_attribute(kind, "name", key.c_str())) {
            found += (found.empty() ? "" : " ") + key;
            node = child;
            continue;
        }
        bool version = std::string(kind) == "version";
        std::vector<std::string> names;
        for (pugi::xml_node child : named(node, kind)) {
            std::string name = child.attribute("name").value();
            bool reachable = version ? name.find('.') == std::string::npos : name == upper(name);
            if (reachable && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        std::string text = std::string("; the table has no ") + kind + " \"" + key + "\"" +
                           (found.empty() ? "" : " under " + found);
        if (!version)
            return text + didYouMean(nearestWords(key, names, 3), true);
        // Versions are years: any of them may be the one meant.
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? ", only " : i + 1 == names.size() ? " and " : ", ") + names[i];
        return text;
    }
    return {};
}

int showDoi(Context& c, const DoiQuestion& q) {
    c.beforeLibrary();
    const char* doi = getDOI(q.platform.c_str(), q.sensor.c_str(), q.level.c_str(), q.suite.c_str(),
                             q.version.c_str());
    if (c.libraryFault())
        return kFault;
    if (doi == nullptr)
        return c.noAnswer("no DOI for platform \"" + q.platform + "\", sensor \"" + q.sensor +
                          "\", level \"" + q.level + "\", suite \"" + q.suite + "\", version \"" +
                          q.version + "\"" + doiNearMiss(q));
    if (c.json)
        c.print(doiJson(q, doi));
    else
        c.out << doi << '\n';
    return kAnswered;
}

// Every combination of coordinates the table spells out that the lookup
// answers, in the table's order, each once.
int listDois(Context& c) {
    c.beforeLibrary();
    // A first question lets the library report a table it cannot read.
    getDOI("", "", "", "", "");
    if (c.libraryFault())
        return kFault;
    pugi::xml_document document;
    pugi::xml_node eid = tableRoot(document, "/common/doi.xml", "EID");
    std::vector<std::pair<DoiQuestion, std::string>> found;
    for (pugi::xml_node platform : named(eid, "platform"))
        for (pugi::xml_node sensor : named(platform, "sensor"))
            for (pugi::xml_node level : named(sensor, "level"))
                for (pugi::xml_node suite : named(level, "suite"))
                    for (pugi::xml_node version : named(suite, "version")) {
                        DoiQuestion q{
                            platform.attribute("name").value(), sensor.attribute("name").value(),
                            level.attribute("name").value(), suite.attribute("name").value(),
                            version.attribute("name").value()};
                        if (std::any_of(found.begin(), found.end(),
                                        [&](const auto& f) { return f.first.key() == q.key(); }))
                            continue;
                        const char* doi =
                            getDOI(q.platform.c_str(), q.sensor.c_str(), q.level.c_str(),
                                   q.suite.c_str(), q.version.c_str());
                        if (c.libraryFault())
                            return kFault;
                        if (doi != nullptr)
                            found.emplace_back(q, doi);
                    }
    if (found.empty())
        return c.noAnswer("no DOIs in the table");
    if (c.json) {
        Json rows = Json::array();
        for (const auto& [q, doi] : found)
            rows.push_back(doiJson(q, doi.c_str()));
        c.print(rows);
        return kAnswered;
    }
    Table table({"platform", "sensor", "level", "suite", "version", "doi"}, "");
    for (const auto& [q, doi] : found)
        table.add({q.platform, q.sensor, q.level, q.suite, orDash(q.version.c_str()), doi});
    table.print(c.out);
    return kAnswered;
}

// The library joins the keywords with "; "; people and scripts get them apart.
std::vector<std::string> splitKeywords(const std::string& joined) {
    std::vector<std::string> keywords;
    std::string::size_type start = 0, end;
    while ((end = joined.find("; ", start)) != std::string::npos) {
        keywords.push_back(joined.substr(start, end - start));
        start = end + 2;
    }
    keywords.push_back(joined.substr(start));
    return keywords;
}

// A suite's keywords one by one, for the library's answer joined. A keyword
// may hold "; " itself, which no split of the answer tells apart, so they are
// taken from the table, read as the library reads it, whenever they join into
// that answer; split from the answer only when they do not.
std::vector<std::string> keywordsOf(pugi::xml_node top, const std::string& suite,
                                    const std::string& joined) {
    for (pugi::xml_node node : top.children("suite")) {
        pugi::xml_attribute name = node.attribute("name");
        if (!name || suite != name.value())
            continue;
        std::vector<std::string> keywords;
        std::string together;
        for (pugi::xml_node keyword : node.children("keyword")) {
            together += keywords.empty() ? "" : "; ";
            keywords.emplace_back(keyword.text().get());
            together += keywords.back();
        }
        if (!keywords.empty() && together == joined)
            return keywords;
        break;
    }
    return splitKeywords(joined);
}

// The suite names the keyword table spells out, in its order.
std::vector<std::string> suiteNames() {
    pugi::xml_document document;
    std::vector<std::string> names;
    for (pugi::xml_node suite :
         named(tableRoot(document, "/common/GCMDKeywords.xml", "GCMDKeywords"), "suite"))
        names.push_back(suite.attribute("name").value());
    return names;
}

int showKeywords(Context& c, const std::string& suite) {
    c.beforeLibrary();
    const char* joined = getGCMDKeywords(suite.c_str());
    if (c.libraryFault())
        return kFault;
    if (joined == nullptr)
        return c.noAnswer("no keywords for suite \"" + suite + "\"" +
                          didYouMean(nearestWords(suite, suiteNames(), 3), true));
    std::string answer = joined;
    pugi::xml_document document;
    std::vector<std::string> keywords =
        keywordsOf(tableRoot(document, "/common/GCMDKeywords.xml", "GCMDKeywords"), suite, answer);
    if (c.json) {
        c.print(Json{{"suite", suite}, {"keywords", keywords}});
    } else {
        for (const std::string& keyword : keywords)
            c.out << keyword << '\n';
    }
    return kAnswered;
}

// The suites the table names that the lookup answers, each once.
int listKeywords(Context& c) {
    c.beforeLibrary();
    getGCMDKeywords("");
    if (c.libraryFault())
        return kFault;
    pugi::xml_document document;
    pugi::xml_node top = tableRoot(document, "/common/GCMDKeywords.xml", "GCMDKeywords");
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    for (pugi::xml_node suite : named(top, "suite")) {
        std::string name = suite.attribute("name").value();
        if (std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.first == name; }))
            continue;
        const char* joined = getGCMDKeywords(name.c_str());
        if (c.libraryFault())
            return kFault;
        if (joined != nullptr)
            found.emplace_back(name, keywordsOf(top, name, joined));
    }
    if (found.empty())
        return c.noAnswer("no suites in the table");
    if (c.json) {
        Json rows = Json::array();
        for (const auto& [suite, keywords] : found)
            rows.push_back(Json{{"suite", suite}, {"keywords", keywords}});
        c.print(rows);
        return kAnswered;
    }
    Table table({"suite", "keywords"}, "lr");
    for (const auto& [suite, keywords] : found)
        table.add({suite, std::to_string(keywords.size())});
    table.print(c.out);
    return kAnswered;
}

} // namespace

void addMetadataCommands(CLI::App& app, Commands& commands) {
    auto q = std::make_shared<DoiQuestion>();
    CLI::App* doi = app.add_subcommand("doi", "Show the DOI of a data set");
    CLI::Option* platform = doi->add_option("PLATFORM", q->platform, "Platform, such as Aqua");
    doi->add_option("SENSOR", q->sensor, "Sensor, such as MODIS");
    doi->add_option("LEVEL", q->level, "Processing level, such as L2");
    doi->add_option("SUITE", q->suite, "Product suite, such as OC");
    CLI::Option* version =
        doi->add_option("VERSION", q->version, "Version; only its major number counts");
    CLI::Option* list =
        doi->add_flag("--list", q->list, "List the table's data sets and their DOIs");
    list->excludes(platform);
    commands.add(
        doi, [q](Context& c) { return q->list ? listDois(c) : showDoi(c, *q); },
        [q, list, version] {
            if (list->count() == 0 && version->count() == 0)
                throw CLI::RequiredError("PLATFORM SENSOR LEVEL SUITE VERSION (or --list)");
        });

    auto suite = std::make_shared<std::string>();
    auto listSuites = std::make_shared<bool>(false);
    CLI::App* keywords = app.add_subcommand("keywords", "Show a product suite's science keywords");
    CLI::Option* name = keywords->add_option("SUITE", *suite, "Product suite name");
    CLI::Option* all =
        keywords->add_flag("--list", *listSuites, "List the table's suites and keyword counts");
    all->excludes(name);
    commands.add(
        keywords,
        [suite, listSuites](Context& c) {
            return *listSuites ? listKeywords(c) : showKeywords(c, *suite);
        },
        [name, all] {
            if (name->count() == 0 && all->count() == 0)
                throw CLI::RequiredError("SUITE (or --list)");
        });
}

} // namespace kesinfo_tool
