// The command line: the options every subcommand shares, the subjects'
// subcommands, and the dispatch to the one given.
#include <cstdio>
#include <memory>

#include "dataRoot.h"
#include "kesinfo.h"
#include "kesinfo_tool.h"
#include "subjects.h"

namespace kesinfo_tool {

void Context::beforeLibrary() {
    if (!rootSelected) {
        selectDataRoot(dataRoot, err);
        rootSelected = true;
    }
    out.flush();
    err.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

int Context::noAnswer(const std::string& what) {
    err << "kesinfo: " << what << '\n';
    return kNoAnswer;
}

void Context::print(const Json& json) {
    out << json.dump(2) << '\n';
}

void Commands::add(CLI::App* subcommand, Answer answer, Check check) {
    commands_.push_back({subcommand, std::move(answer), std::move(check)});
}

namespace {

const char* const kFooter =
    R"(Data root: --data-root DIR, else $KESDATAROOT, else the bundled sample data.

Exit status:
  0  answered
  1  a fault in the data, reported in the library's own message; for check, errors found
     (with --strict, warnings too)
  2  usage error
  3  no answer: nothing matches what was asked (message on standard error))";

} // namespace

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::string dataRoot;
    bool verbose = false;
    bool json = false;
    CLI::App app("Sensor, product-catalogue, DOI and science-keyword lookups for ocean-colour "
                 "processing.",
                 "kesinfo");
    app.footer(kFooter);
    app.set_version_flag("--version", "kesinfo " KESINFO_VERSION_STRING);
    app.add_option("--data-root", dataRoot, "Data root directory (overrides KESDATAROOT)")
        ->check(CLI::ExistingDirectory);
    app.add_flag("-v,--verbose", verbose, "Let the library print its progress messages");
    app.require_subcommand(1);
    app.fallthrough();

    Commands commands;
    addSensorCommands(app, commands);
    addCatalogueCommands(app, commands);
    addMetadataCommands(app, commands);
    addCheckCommands(app, commands);
    for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        sub->add_flag("--json", json, "Machine-readable output");

    const Commands::Command* given = nullptr;
    try {
        app.parse(argc, argv);
        for (const Commands::Command& command : commands.all())
            if (command.subcommand->parsed())
                given = &command;
        if (given != nullptr && given->check)
            given->check();
    } catch (const CLI::ParseError& e) {
        // Help and version exit with 0; every other parse error is a usage error.
        return app.exit(e, out, err) == 0 ? kAnswered : kUsage;
    }
    if (given == nullptr)
        return kUsage; // not reached: CLI11 requires one subcommand

    want_verbose = verbose ? 1 : 0;
    Context c{out, err, json, dataRoot};
    return given->answer(c);
}

} // namespace kesinfo_tool
