// The metadata subject: a data set's DOI and a product suite's science
// keywords, and the listings of both tables: what their coordinates and
// suites are, each with the library's answer for it.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kesinfo.h"
#include "subjects.h"
#include "suggest.h"

namespace kesinfo_tool {

namespace {

struct DoiQuestion {
    std::string platform, sensor, level, suite, version;
    bool versionGiven = false; // an empty VERSION asks for no version
    bool list = false;
};

Json doiJson(const DoiQuestion& q, const char* doi) {
    return Json{{"platform", q.platform}, {"sensor", q.sensor},   {"level", q.level},
                {"suite", q.suite},       {"version", q.version}, {"doi", doi}};
}

// The coordinates as getDOI takes them, in its order (KESINFO_DOI_PLATFORM on).
const char* const kCoordinates[] = {"platform", "sensor", "level", "suite", "version"};

// Where the table lacks what was asked, as the library finds it: the first
// coordinate, with its key, that the table has no element for under those
// found before it, and the names there that the lookup could match.
std::string doiNearMiss(const DoiQuestion& q) {
    int step = kesinfoDoiMissStep(q.platform.c_str(), q.sensor.c_str(), q.level.c_str(),
                                  q.suite.c_str(), q.version.c_str());
    if (step < 0 || step >= KESINFO_DOI_ANSWER)
        return {};
    std::string found;
    for (int before = 0; before < step; ++before)
        found += (found.empty() ? "" : " ") + std::string(kesinfoDoiMissKey(before));
    std::string key = kesinfoDoiMissKey(step);
    std::vector<std::string> names;
    for (int i = 0, n = kesinfoDoiMissNameCount(); i < n; ++i)
        names.emplace_back(kesinfoDoiMissName(i));
    std::string text = std::string("; the table has no ") + kCoordinates[step] + " \"" + key +
                       "\"" + (found.empty() ? "" : " under " + found);
    if (step != KESINFO_DOI_VERSION)
        return text + didYouMean(nearestWords(key, names, 3), true);
    // Versions are years: any of them may be the one meant.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? ", only " : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// The versions the table lists for a data set, as the lookup can find them;
// empty when the table lacks the data set before its version (or a fault).
std::vector<std::string> versionsOf(const DoiQuestion& q) {
    std::vector<std::string> versions;
    int step = kesinfoDoiMissStep(q.platform.c_str(), q.sensor.c_str(), q.level.c_str(),
                                  q.suite.c_str(), "");
    if (step == KESINFO_DOI_VERSION)
        for (int i = 0, n = kesinfoDoiMissNameCount(); i < n; ++i)
            versions.emplace_back(kesinfoDoiMissName(i));
    return versions;
}

// The latest of the versions: the greatest number, the table's later one of
// two equal; a name that is no number counts as 0.
std::string latestVersion(const std::vector<std::string>& versions) {
    std::string latest;
    double best = 0;
    for (const std::string& version : versions) {
        double value = std::strtod(version.c_str(), nullptr);
        if (latest.empty() || value >= best) {
            latest = version;
            best = value;
        }
    }
    return latest;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    return text;
}

int showDoi(Context& c, DoiQuestion q) {
    c.beforeLibrary();
    c.about(KESINFO_FILE_DOI);
    // Without a version: the latest the table lists, and which those are.
    std::vector<std::string> versions;
    if (!q.versionGiven) {
        versions = versionsOf(q);
        if (c.libraryFault())
            return kFault;
        if (!versions.empty()) {
            q.version = latestVersion(versions);
            if (!c.json)
                c.err << "kesinfo: the table lists version" << (versions.size() > 1 ? "s " : " ")
                      << joined(versions) << "; this is the latest, " << q.version << '\n';
        }
    }
    const char* doi = getDOI(q.platform.c_str(), q.sensor.c_str(), q.level.c_str(), q.suite.c_str(),
                             q.version.c_str());
    if (c.libraryFault())
        return kFault;
    if (doi == nullptr)
        return c.noAnswer("no DOI for platform \"" + q.platform + "\", sensor \"" + q.sensor +
                          "\", level \"" + q.level + "\", suite \"" + q.suite + "\"" +
                          (q.version.empty() ? "" : ", version \"" + q.version + "\"") +
                          doiNearMiss(q));
    if (c.json) {
        Json json = doiJson(q, doi);
        if (!versions.empty())
            json["versions"] = versions;
        c.print(json);
    } else if (tableFormat() != TableFormat::text) {
        Table table({"platform", "sensor", "level", "suite", "version", "doi"}, "");
        table.add({q.platform, q.sensor, q.level, q.suite, q.version, doi});
        table.print(c.out);
    } else {
        c.out << doi << '\n';
    }
    return kAnswered;
}

// Every combination of coordinates the table spells out that the lookup
// answers, in the table's order, each once.
int listDois(Context& c) {
    c.beforeLibrary();
    c.about(KESINFO_FILE_DOI);
    int count = kesinfoDoiDataSetCount();
    if (c.libraryFault())
        return kFault;
    if (count <= 0) {
        if (c.json)
            c.print(Json::array());
        return c.noAnswer("no DOIs in the table");
    }
    std::vector<std::pair<DoiQuestion, std::string>> found;
    for (int i = 0; i < count; ++i)
        found.emplace_back(DoiQuestion{kesinfoDoiDataSet(i, KESINFO_DOI_PLATFORM),
                                       kesinfoDoiDataSet(i, KESINFO_DOI_SENSOR),
                                       kesinfoDoiDataSet(i, KESINFO_DOI_LEVEL),
                                       kesinfoDoiDataSet(i, KESINFO_DOI_SUITE),
                                       kesinfoDoiDataSet(i, KESINFO_DOI_VERSION)},
                           kesinfoDoiDataSet(i, KESINFO_DOI_ANSWER));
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

// A suite's keywords one by one, as the library lists them; empty when the
// library has no list (its fault, if any, is then reported by the caller).
std::vector<std::string> keywordsOf(const std::string& suite) {
    std::vector<std::string> keywords;
    for (int i = 0, n = kesinfoKeywordCount(suite.c_str()); i < n; ++i)
        keywords.emplace_back(kesinfoKeyword(i));
    return keywords;
}

// The suites the library answers for, in the table's order.
std::vector<std::string> suiteNames() {
    std::vector<std::string> names;
    for (int i = 0, n = kesinfoKeywordSuiteCount(); i < n; ++i)
        names.emplace_back(kesinfoKeywordSuite(i));
    return names;
}

int showKeywords(Context& c, const std::string& suite) {
    c.beforeLibrary();
    c.about(KESINFO_FILE_KEYWORDS);
    std::vector<std::string> keywords = keywordsOf(suite);
    if (c.libraryFault())
        return kFault;
    if (keywords.empty())
        return c.noAnswer("no keywords for suite \"" + suite + "\"" +
                          didYouMean(nearestWords(suite, suiteNames(), 3), true));
    if (c.json) {
        c.print(Json{{"suite", suite}, {"keywords", keywords}});
    } else if (tableFormat() != TableFormat::text) {
        Table table({"keyword"}, "");
        for (const std::string& keyword : keywords)
            table.add({keyword});
        table.print(c.out);
    } else {
        for (const std::string& keyword : keywords)
            c.out << keyword << '\n';
    }
    return kAnswered;
}

// The suites the table names that the lookup answers, each once.
int listKeywords(Context& c) {
    c.beforeLibrary();
    c.about(KESINFO_FILE_KEYWORDS);
    std::vector<std::string> suites = suiteNames();
    if (c.libraryFault())
        return kFault;
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    for (const std::string& suite : suites) {
        found.emplace_back(suite, keywordsOf(suite));
        if (c.libraryFault())
            return kFault;
    }
    if (found.empty()) {
        if (c.json)
            c.print(Json::array());
        return c.noAnswer("no suites in the table");
    }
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
    CLI::Option* suiteArgument = doi->add_option("SUITE", q->suite, "Product suite, such as OC");
    CLI::Option* version = doi->add_option(
        "VERSION", q->version,
        "Version; only its major number counts (default: the latest the table lists)");
    CLI::Option* list =
        doi->add_flag("--list", q->list, "List the table's data sets and their DOIs");
    list->excludes(platform);
    commands.add(
        doi, [q](Context& c) { return q->list ? listDois(c) : showDoi(c, *q); },
        [q, list, suiteArgument, version] {
            q->versionGiven = version->count() > 0;
            if (list->count() == 0 && suiteArgument->count() == 0)
                throw CLI::RequiredError("PLATFORM SENSOR LEVEL SUITE (or --list)");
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
