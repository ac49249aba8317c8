// The metadata subject: a data set's DOI and a product suite's science
// keywords.
#include <memory>
#include <string>
#include <vector>

#include "kesinfo.h"
#include "subjects.h"

namespace kesinfo_tool {

namespace {

struct DoiQuestion {
    std::string platform, sensor, level, suite, version;
};

int showDoi(Context& c, const DoiQuestion& q) {
    c.beforeLibrary();
    const char* doi = getDOI(q.platform.c_str(), q.sensor.c_str(), q.level.c_str(), q.suite.c_str(),
                             q.version.c_str());
    if (doi == nullptr)
        return c.noAnswer("no DOI for platform \"" + q.platform + "\", sensor \"" + q.sensor +
                          "\", level \"" + q.level + "\", suite \"" + q.suite + "\", version \"" +
                          q.version + "\"");
    if (c.json)
        c.print(Json{{"platform", q.platform},
                     {"sensor", q.sensor},
                     {"level", q.level},
                     {"suite", q.suite},
                     {"version", q.version},
                     {"doi", doi}});
    else
        c.out << doi << '\n';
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

int showKeywords(Context& c, const std::string& suite) {
    c.beforeLibrary();
    const char* joined = getGCMDKeywords(suite.c_str());
    if (joined == nullptr)
        return c.noAnswer("no keywords for suite \"" + suite + "\"");
    std::vector<std::string> keywords = splitKeywords(joined);
    if (c.json) {
        c.print(Json{{"suite", suite}, {"keywords", keywords}});
    } else {
        for (const std::string& keyword : keywords)
            c.out << keyword << '\n';
    }
    return kAnswered;
}

} // namespace

void addMetadataCommands(CLI::App& app, Commands& commands) {
    auto q = std::make_shared<DoiQuestion>();
    CLI::App* doi = app.add_subcommand("doi", "Show the DOI of a data set");
    doi->add_option("PLATFORM", q->platform, "Platform, such as Aqua")->required();
    doi->add_option("SENSOR", q->sensor, "Sensor, such as MODIS")->required();
    doi->add_option("LEVEL", q->level, "Processing level, such as L2")->required();
    doi->add_option("SUITE", q->suite, "Product suite, such as OC")->required();
    doi->add_option("VERSION", q->version, "Version; only its major number counts")->required();
    commands.add(doi, [q](Context& c) { return showDoi(c, *q); });

    auto suite = std::make_shared<std::string>();
    CLI::App* keywords = app.add_subcommand("keywords", "Show a product suite's science keywords");
    keywords->add_option("SUITE", *suite, "Product suite name")->required();
    commands.add(keywords, [suite](Context& c) { return showKeywords(c, *suite); });
}

} // namespace kesinfo_tool
