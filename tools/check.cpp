// The check subject: every fault of a data root at once, as a compiler reports
// them (file:line:column: severity: message [code]) with a summary line, or as
// one JSON object. The library finds them; the tool adds the test of units,
// by udunits2 when it was built with it.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifdef KESINFO_HAVE_UDUNITS2
#include <udunits2.h>
#endif

#include "dataRoot.h"
#include "kesinfo_check.h"
#include "subjects.h"

namespace kesinfo_tool {

namespace {

const char* const kSeverityName[] = {"note", "warning", "error"};

struct Finding {
    std::string file;
    int line;
    int column;
    kesinfoSeverity severity;
    std::string code;
    std::string message;
};

struct CheckOptions {
    std::string root;
    bool strict = false;
};

void collect(const kesinfoFinding* f, void* user) {
    static_cast<std::vector<Finding>*>(user)->push_back(
        {f->file, f->line, f->column, f->severity, f->code, f->message});
}

#ifdef KESINFO_HAVE_UDUNITS2
// The units system, read once; null when udunits2 finds no database.
ut_system* unitsSystem() {
    static ut_system* system = [] {
        ut_set_error_message_handler(ut_ignore);
        return ut_read_xml(nullptr);
    }();
    return system;
}

int unitsParse(const char* units, void* system) {
    ut_unit* unit = ut_parse(static_cast<ut_system*>(system), units, UT_UTF8);
    if (unit == nullptr)
        return 0;
    ut_free(unit);
    return 1;
}
#endif

// Runs the library's check with the units test that this build has, and says
// in a note when units go unchecked.
int checkWithUnits(const std::string& root, std::vector<Finding>* findings) {
    const char* unchecked = nullptr;
#ifdef KESINFO_HAVE_UDUNITS2
    if (ut_system* system = unitsSystem())
        return kesinfoCheckDataRootWithUnits(root.c_str(), unitsParse, system, collect, findings);
    unchecked = "units are not checked: udunits2 found no units database";
#else
    unchecked = "units are not checked: kesinfo was built without udunits2";
#endif
    int errors = kesinfoCheckDataRoot(root.c_str(), collect, findings);
    if (errors >= 0) {
        findings->push_back(
            {"common/product.xml", 0, 0, KESINFO_NOTE, "catalogue.units-not-checked", unchecked});
        // In the library's order: by file, then line and column.
        std::stable_sort(findings->begin(), findings->end(),
                         [](const Finding& a, const Finding& b) {
                             if (a.file != b.file)
                                 return a.file < b.file;
                             if (a.line != b.line)
                                 return a.line < b.line;
                             return a.column < b.column;
                         });
    }
    return errors;
}

std::string place(const Finding& f) {
    std::string text = f.file;
    if (f.line > 0) {
        text += ":" + std::to_string(f.line);
        if (f.column > 0)
            text += ":" + std::to_string(f.column);
    }
    return text;
}

std::string plural(int count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

int checkRoot(Context& c, const CheckOptions& options) {
    std::string root = options.root;
    if (root.empty()) {
        selectDataRoot(c.dataRoot, c.quiet, c.err);
        const char* selected = std::getenv("KESDATAROOT");
        if (selected == nullptr || *selected == '\0')
            return kUsage;
        root = selected;
    }
    std::vector<Finding> findings;
    int errors = checkWithUnits(root, &findings);
    if (errors < 0) {
        c.err << "kesinfo: " << root << " is not a directory\n";
        return kUsage;
    }
    int counts[3] = {0, 0, 0};
    for (const Finding& f : findings)
        ++counts[f.severity];
    // The library counts every error, also those that a summary finding
    // stands for; warnings and notes are counted as listed.
    counts[KESINFO_ERROR] = errors;
    if (c.json) {
        Json list = Json::array();
        for (const Finding& f : findings)
            list.push_back(Json{{"file", f.file},
                                {"line", f.line},
                                {"column", f.column},
                                {"severity", kSeverityName[f.severity]},
                                {"code", f.code},
                                {"message", f.message}});
        c.print(Json{{"root", root},
                     {"errors", counts[KESINFO_ERROR]},
                     {"warnings", counts[KESINFO_WARNING]},
                     {"notes", counts[KESINFO_NOTE]},
                     {"findings", std::move(list)}});
    } else if (tableFormat() != TableFormat::text) {
        // One row a finding; the counts follow from the rows.
        Table table({"file", "line", "column", "severity", "code", "message"}, "");
        for (const Finding& f : findings)
            table.add({f.file, std::to_string(f.line), std::to_string(f.column),
                       kSeverityName[f.severity], f.code, f.message});
        table.print(c.out);
    } else {
        for (const Finding& f : findings)
            c.out << place(f) << ": " << kSeverityName[f.severity] << ": " << f.message << " ["
                  << f.code << "]\n";
        c.out << root << ": " << plural(counts[KESINFO_ERROR], "error") << ", "
              << plural(counts[KESINFO_WARNING], "warning") << ", "
              << plural(counts[KESINFO_NOTE], "note") << '\n';
    }
    bool failed = counts[KESINFO_ERROR] > 0 || (options.strict && counts[KESINFO_WARNING] > 0);
    return failed ? kFault : kAnswered;
}

} // namespace

void addCheckCommands(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* check =
        app.add_subcommand("check", "Check every file of a data root and report each fault");
    check->add_option("ROOT", options->root,
                      "Data root to check (default: the data root the tool would use)");
    check->add_flag("--strict", options->strict, "Fail on warnings too");
    // A root given here is the one checked: a wrong KESDATAROOT is then no
    // usage error.
    commands.add(
        check, [options](Context& c) { return checkRoot(c, *options); }, {},
        [options] { return options->root.empty(); });
}

} // namespace kesinfo_tool
