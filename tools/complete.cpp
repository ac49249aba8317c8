// The hidden "complete" subcommand: the words the bash completion offers,
// one a line, as the library answers them: the catalogue's names that need no
// sensor, its categories, the keyword table's suites and the DOI table's
// coordinates under those typed so far. Faults say nothing: a completion
// offers what it can.
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "kesinfo.h"
#include "subjects.h"

namespace kesinfo_tool {

namespace {

struct CompleteOptions {
    std::string what;
    std::vector<std::string> typed;
};

void addOnce(std::vector<std::string>* words, const std::string& word) {
    for (const std::string& known : *words)
        if (known == word)
            return;
    words->push_back(word);
}

// The names of the catalogue's entries that answer without a sensor (no
// wavelength in them), and the categories, in the walk's order.
void catalogueWords(bool categories, std::vector<std::string>* words) {
    productInfo_str* record = allocateProductInfo();
    if (record == nullptr)
        return;
    getFirstProductInfo(record);
    if (kesinfoLastFault() == nullptr) {
        do {
            const char* pattern = kesinfoEntryPattern(record);
            if (categories) {
                if (record->category != nullptr && *record->category != '\0')
                    addOnce(words, record->category);
            } else if (pattern != nullptr && std::string(pattern).find('<') == std::string::npos) {
                addOnce(words, pattern);
            }
        } while (getNextProductInfo(record));
    }
    freeProductInfo(record);
}

void suiteWords(std::vector<std::string>* words) {
    for (int i = 0, n = kesinfoKeywordSuiteCount(); i < n; ++i)
        addOnce(words, kesinfoKeywordSuite(i));
}

// The DOI table's names for the coordinate after those typed, among the data
// sets whose earlier coordinates match them, ignoring case as the lookup's
// upper-cased keys do.
void doiWords(const std::vector<std::string>& typed, std::vector<std::string>* words) {
    if (typed.size() > KESINFO_DOI_VERSION)
        return;
    for (int i = 0, n = kesinfoDoiDataSetCount(); i < n; ++i) {
        bool matches = true;
        for (std::size_t k = 0; k < typed.size() && matches; ++k) {
            const char* name = kesinfoDoiDataSet(i, static_cast<int>(k));
            matches = name != nullptr && strcasecmp(name, typed[k].c_str()) == 0;
        }
        const char* next = kesinfoDoiDataSet(i, static_cast<int>(typed.size()));
        if (matches && next != nullptr && *next != '\0')
            addOnce(words, next);
    }
}

int complete(Context& c, const CompleteOptions& o) {
    c.beforeLibrary();
    std::vector<std::string> words;
    if (o.what == "products")
        catalogueWords(false, &words);
    else if (o.what == "categories")
        catalogueWords(true, &words);
    else if (o.what == "suites")
        suiteWords(&words);
    else if (o.what == "doi")
        doiWords(o.typed, &words);
    kesinfoClearFault();
    for (const std::string& word : words)
        c.out << word << '\n';
    return kAnswered;
}

} // namespace

void addCompleteCommands(CLI::App& app, Commands& commands) {
    auto o = std::make_shared<CompleteOptions>();
    CLI::App* sub = app.add_subcommand("complete", "The words the bash completion offers");
    sub->group(""); // hidden: for the completion script, not for people
    sub->add_option("WHAT", o->what, "products, categories, suites or doi")
        ->required()
        ->check(CLI::IsMember({"products", "categories", "suites", "doi"}));
    sub->add_option("TYPED", o->typed, "For doi: the coordinates typed so far");
    commands.add(sub, [o](Context& c) { return complete(c, *o); });
}

} // namespace kesinfo_tool
