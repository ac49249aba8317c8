// The command line: the options every subcommand shares, the subjects'
// subcommands, the dispatch to the one given, and the usage messages, each
// starting with "kesinfo:" and naming what was probably meant.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "dataRoot.h"
#include "faultText.h"
#include "kesinfo.h"
#include "kesinfo_tool.h"
#include "subjects.h"
#include "suggest.h"

namespace kesinfo_tool {

void Context::beforeLibrary() {
    if (!rootSelected_) {
        selectDataRoot(dataRoot, quiet, err);
        rootSelected_ = true;
    }
    out.flush();
    err.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    if (json && savedStdout_ < 0) {
        savedStdout_ = dup(STDOUT_FILENO);
        if (savedStdout_ >= 0)
            dup2(STDERR_FILENO, STDOUT_FILENO);
    }
}

void Context::restoreStdout() {
    if (savedStdout_ < 0)
        return;
    std::fflush(stdout);
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
    savedStdout_ = -1;
}

bool Context::libraryFault() {
    // The kept fault is gone with the next library call (even the release of
    // a record), but a fault once reported decides the answer's status.
    if (faultReported_)
        return true;
    const char* kept = kesinfoLastFault();
    if (kept == nullptr)
        return false;
    std::string message = kept;
    int kind = kesinfoLastFaultKind();
    bool warning = kind == KESINFO_KEPT_REPORT;
    // Asked first: the calls that make the sentence forget it.
    char path[4096];
    int cause = kesinfoLastOpenError(path, sizeof path);
    std::string sentence =
        faultText(kind == KESINFO_KEPT_FAULT ? file_ : KESINFO_FILE_CHARACTERISTICS, sensorId_,
                  flags_, warning, maxFileSize, verbose || json);
    bool named = cause != 0 && cause != ENOENT && cause != ENOTDIR;
    if (json) {
        // One document on one line, so that a script reads the fault with
        // the same parser as the answer; standard output stays as it was.
        Json fault;
        fault["severity"] = warning ? "warning" : "error";
        fault["fault"] = sentence;
        fault["message"] = message;
        if (named) {
            fault["cause"] = std::strerror(cause);
            fault["path"] = path;
        }
        err << fault.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    } else {
        err << "kesinfo: " << (warning ? "warning: " : "") << sentence << '\n';
        if (verbose)
            err << "kesinfo: the library's message: " << message << '\n';
        // The library's message says "File was not found" of any file it
        // could not open; a cause other than a missing file is named apart.
        if (named)
            err << "kesinfo: cannot open " << path << ": " << std::strerror(cause) << '\n';
    }
    if (warning)
        // The answer stands; forgotten (faultText asked the library, which
        // forgot it), the report is printed once however often the answer
        // asks before its next library call.
        return false;
    faultReported_ = true;
    return true;
}

int Context::noAnswer(const std::string& what) {
    err << "kesinfo: " << what << '\n';
    return kNoAnswer;
}

std::ostream& Context::jsonOut() {
    restoreStdout();
    return out;
}

void Context::print(const Json& json) {
    jsonOut() << dumpJson(json) << '\n';
}

void Commands::add(CLI::App* subcommand, Answer answer, Check check, UsesDataRoot usesDataRoot) {
    commands_.push_back({subcommand, std::move(answer), std::move(check), std::move(usesDataRoot)});
}

namespace {

const char* const kFooter =
    R"(Data root: --data-root DIR, else $KESDATAROOT, else the bundled sample data.
Before or after any subcommand: --data-root DIR, --json, -q (no word about
the bundled data), -v (the library's progress messages).
Likewise --format FORMAT (csv or tsv tables) and --max-file-size BYTES (the
largest XML file read; 0 for no limit).
Run 'kesinfo help COMMAND' for the options of one subcommand.

Exit status:
  0  answered
  1  a fault in the data (the library's message on standard error) or an
     answer that could not be written; for check, errors found (with
     --strict, warnings too)
  2  usage error
  3  no answer: nothing matches what was asked (message on standard error))";

// The options of the command line that take a value, where it is not a
// subcommand that comes next.
bool takesValue(const std::string& option) {
    return option == "--data-root";
}

// The subcommands' names; the hidden one (the completion's) only when asked,
// so that no suggestion offers it.
std::vector<std::string> subcommandNames(const CLI::App& app, bool hidden = false) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        if (hidden || !sub->get_group().empty())
            names.push_back(sub->get_name());
    return names;
}

// The subcommand the command line names: the first word that is neither an
// option nor an option's value. Empty when there is none.
std::string firstWord(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--")
            return i + 1 < argc ? argv[i + 1] : "";
        if (word.empty() || word[0] != '-')
            return word;
        if (takesValue(word))
            ++i;
    }
    return {};
}

// The long and short names of the options that apply to a subcommand: its
// own and those of the command line, which fall through to it.
std::vector<std::string> optionNames(const CLI::App& app, const CLI::App* sub) {
    std::vector<std::string> names;
    for (const CLI::App* owner : {sub, &app}) {
        if (owner == nullptr)
            continue;
        for (const CLI::Option* option : owner->get_options()) {
            for (const std::string& name : option->get_lnames())
                names.push_back("--" + name);
            for (const std::string& name : option->get_snames())
                names.push_back("-" + name);
        }
    }
    return names;
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// CLI11's message for the error, reworded where a suggestion helps: unknown
// options and arguments are named one by one. Without a subcommand CLI11
// reports the missing one before the words it did not know (kesinfo --jsn),
// though these are what was mistyped.
std::string usageMessage(const CLI::ParseError& e, const CLI::App& app, const CLI::App* sub) {
    bool unknownWords = dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr ||
                        (sub == nullptr && !app.remaining().empty());
    if (!unknownWords)
        return e.what();
    std::vector<std::string> extras = sub != nullptr ? sub->remaining() : app.remaining();
    if (sub != nullptr)
        for (const std::string& extra : app.remaining())
            extras.push_back(extra);
    std::string message;
    for (const std::string& extra : extras) {
        if (!message.empty())
            message += "\nkesinfo: ";
        if (!extra.empty() && extra[0] == '-') {
            std::string name = extra.substr(0, extra.find('='));
            message += "unknown option " + inQuotes(name) +
                       didYouMean(nearestWords(name, optionNames(app, sub), 3), true);
        } else {
            message += "unexpected argument " + inQuotes(extra);
        }
    }
    return message.empty() ? e.what() : message;
}

int usageError(std::ostream& err, const std::string& message, const CLI::App* sub) {
    err << "kesinfo: " << message << "\nRun 'kesinfo "
        << (sub != nullptr ? "help " + sub->get_name() : std::string("--help"))
        << "' for more information.\n";
    return kUsage;
}

// The data root the library would read, checked before any answer so that a
// mistyped one gets the same usage error whichever way it came.
bool checkDataRoot(const std::string& option, std::ostream& err) {
    const char* environment = std::getenv("KESDATAROOT");
    std::string root = !option.empty() ? option : environment != nullptr ? environment : "";
    if (root.empty())
        return true;
    std::error_code error;
    if (std::filesystem::is_directory(root, error))
        return true;
    err << "kesinfo: data root " << inQuotes(root) << " (from "
        << (!option.empty() ? "--data-root" : "KESDATAROOT") << ") is not a directory\n"
        << "Run 'kesinfo --help' for more information.\n";
    return false;
}

// The usage error for a word that names no subcommand, with the nearest names.
int unknownSubcommand(std::ostream& err, const std::string& word,
                      const std::vector<std::string>& names) {
    return usageError(
        err, "no subcommand " + inQuotes(word) + didYouMean(nearestWords(word, names, 3), true),
        nullptr);
}

// The options and arguments of a command as JSON: what a front end needs to
// offer them (names, description, whether it takes a value, is required).
Json optionsJson(const CLI::App& command, bool positional) {
    Json list = Json::array();
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_positional() != positional || option->get_group().empty())
            continue;
        Json entry = {{"name", option->get_name()}, {"description", option->get_description()}};
        if (!positional) {
            std::vector<std::string> names;
            for (const std::string& name : option->get_lnames())
                names.push_back("--" + name);
            for (const std::string& name : option->get_snames())
                names.push_back("-" + name);
            entry["names"] = names;
            entry["takesValue"] = option->get_expected_max() > 0;
        }
        entry["required"] = option->get_required();
        list.push_back(std::move(entry));
    }
    return list;
}

Json helpJson(const CLI::App& app, const CLI::App* sub) {
    if (sub == nullptr) {
        Json commands = Json::array();
        for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
            if (!command->get_group().empty())
                commands.push_back(Json{{"name", command->get_name()},
                                        {"description", command->get_description()}});
        return Json{{"command", "kesinfo"},
                    {"description", app.get_description()},
                    {"options", optionsJson(app, false)},
                    {"arguments", Json::array()},
                    {"subcommands", std::move(commands)}};
    }
    return Json{{"command", sub->get_name()},
                {"description", sub->get_description()},
                {"options", optionsJson(*sub, false)},
                {"arguments", optionsJson(*sub, true)},
                {"subcommands", Json::array()}};
}

int answerHelp(CLI::App& app, const std::string& topic, bool json, std::ostream& out,
               std::ostream& err) {
    // App::help() would describe the help subcommand itself, which was parsed.
    if (topic.empty() || topic == "help") {
        if (json)
            out << dumpJson(helpJson(app, nullptr)) << '\n';
        else
            out << app.get_formatter()->make_help(&app, "kesinfo", CLI::AppFormatMode::Normal);
        return kAnswered;
    }
    for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (sub->get_name() == topic && !sub->get_group().empty()) {
            if (json)
                out << dumpJson(helpJson(app, sub)) << '\n';
            else
                out << sub->help("kesinfo");
            return kAnswered;
        }
    }
    return unknownSubcommand(err, topic, subcommandNames(app));
}

// Whether the command line asks for JSON before CLI11 has read it: --version
// answers while the parse is under way, perhaps before a later --json.
bool asksJson(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--")
            break;
        if (word == "--json")
            return true;
    }
    return false;
}

Json versionJson() {
    return Json{{"name", "kesinfo"},
                {"version", KESINFO_VERSION_STRING},
                {"libraryVersion", kesinfoVersion()}};
}

// 256 MiB: ten times the largest catalogue in use, far below what a machine
// holds.
constexpr long long kDefaultMaxFileSize = 256LL << 20;

// Takes "--max-file-size N" and "--max-file-size=N" out of the arguments,
// before or after the subcommand, into *limit; false after a message for a
// value that is not a whole number of bytes. Kept out of CLI11's parse, which
// only shows it in the help (showTakenOptions).
bool takeMaxFileSize(std::vector<char*>& args, long long* limit, std::ostream& err) {
    static const std::string name = "--max-file-size";
    for (std::size_t i = 1; i < args.size();) {
        std::string word = args[i];
        if (word == "--")
            break;
        std::string value;
        std::size_t taken = 1;
        if (word == name) {
            if (i + 1 >= args.size()) {
                err << "kesinfo: " << name << " needs a number of bytes\n";
                return false;
            }
            value = args[i + 1];
            taken = 2;
        } else if (word.rfind(name + "=", 0) == 0) {
            value = word.substr(name.size() + 1);
        } else {
            ++i;
            continue;
        }
        char* end = nullptr;
        errno = 0;
        long long bytes = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno == ERANGE || bytes < 0) {
            err << "kesinfo: " << name << " needs a number of bytes (0 for no limit), not \""
                << value << "\"\n";
            return false;
        }
        *limit = bytes;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + taken));
    }
    return true;
}

// Takes "--format F" and "--format=F" out of the arguments, as
// takeMaxFileSize does; false after a message for a form it does not know.
bool takeFormat(std::vector<char*>& args, std::string* format, std::ostream& err) {
    static const std::string name = "--format";
    for (std::size_t i = 1; i < args.size();) {
        std::string word = args[i];
        if (word == "--")
            break;
        std::size_t taken = 1;
        std::string value;
        if (word == name && i + 1 < args.size()) {
            value = args[i + 1];
            taken = 2;
        } else if (word.rfind(name + "=", 0) == 0 || word == name) {
            value = word.size() > name.size() ? word.substr(name.size() + 1) : "";
        } else {
            ++i;
            continue;
        }
        if (value != "text" && value != "json" && value != "csv" && value != "tsv") {
            err << "kesinfo: " << name << " takes text, json, csv or tsv, not \"" << value
                << "\"\nRun 'kesinfo --help' for more information.\n";
            return false;
        }
        *format = value;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + taken));
    }
    return true;
}

// The options taken out of the arguments before CLI11 parses them, added to
// `command` for its help text and help JSON alone: CLI11 never meets them, so
// the variable they are bound to is never written.
void showTakenOptions(CLI::App& command) {
    static std::string never;
    command
        .add_option("--format", never, "Output as text, json (as --json), or a csv or tsv table")
        ->type_name("FORMAT");
    command
        .add_option("--max-file-size", never,
                    "Largest XML data file read (256 MiB by default, 0 for no limit)")
        ->type_name("BYTES");
}

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    // A limit on the XML files, so that a hostile or mistaken root cannot
    // make the tool read gigabytes; 0 lifts it.
    long long maxFileSize = kDefaultMaxFileSize;
    std::vector<char*> args(argv, argv + argc);
    if (!takeMaxFileSize(args, &maxFileSize, err))
        return kUsage;
    argc = static_cast<int>(args.size());
    argv = args.data();
    // The output form, kept out of CLI11 as --max-file-size is: text, json,
    // or the tables as csv or tsv.
    std::string format;
    if (!takeFormat(args, &format, err))
        return kUsage;
    argc = static_cast<int>(args.size());
    argv = args.data();
    std::string dataRoot;
    bool verbose = false;
    bool json = false;
    bool quiet = false;
    CLI::App app("Sensor, product-catalogue, DOI and science-keyword lookups for ocean-colour "
                 "processing.",
                 "kesinfo");
    app.footer(kFooter);
    app.set_version_flag("-V,--version", "kesinfo " KESINFO_VERSION_STRING);
    app.add_option("--data-root", dataRoot, "Data root directory (overrides KESDATAROOT)");
    app.add_flag("-v,--verbose", verbose, "Let the library print its progress messages");
    app.add_flag("-q,--quiet", quiet, "Say nothing about falling back on the bundled data");
    app.add_flag("--json", json, "Machine-readable output");
    showTakenOptions(app);
    app.require_subcommand(1);
    app.fallthrough();

    Commands commands;
    addSensorCommands(app, commands);
    addCatalogueCommands(app, commands);
    addMetadataCommands(app, commands);
    addCheckCommands(app, commands);
    addCompleteCommands(app, commands);
    auto topic = std::make_shared<std::string>();
    CLI::App* help = app.add_subcommand("help", "Show the options of a subcommand");
    help->add_option("COMMAND", *topic, "The subcommand");
    for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        sub->add_flag("--json", json, "Machine-readable output");
        showTakenOptions(*sub);
    }

    // A misspelt subcommand would otherwise be reported as an unexpected
    // argument, or as a missing subcommand.
    std::string first = firstWord(argc, argv);
    std::vector<std::string> all = subcommandNames(app, true);
    std::vector<std::string> names = subcommandNames(app);
    if (!first.empty() && std::find(all.begin(), all.end(), first) == all.end()) {
        bool wantsHelp = false;
        for (int i = 1; i < argc; ++i)
            wantsHelp =
                wantsHelp || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        if (!wantsHelp)
            return unknownSubcommand(err, first, names);
    }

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
        if (dynamic_cast<const CLI::CallForVersion*>(&e) != nullptr &&
            (format == "json" || asksJson(argc, argv))) {
            out << dumpJson(versionJson()) << '\n';
            return kAnswered;
        }
        if (e.get_exit_code() == 0)
            return app.exit(e, out, err) == 0 ? kAnswered : kUsage;
        const CLI::App* sub = nullptr;
        for (const CLI::App* candidate : app.get_subcommands([](const CLI::App*) { return true; }))
            if (candidate->parsed())
                sub = candidate;
        return usageError(err, usageMessage(e, app, sub), sub);
    }
    if (format == "json")
        json = true;
    if (json && (format == "csv" || format == "tsv"))
        return usageError(err, "--format " + format + " excludes --json",
                          given ? given->subcommand : help);
    if (help->parsed())
        return answerHelp(app, *topic, json, out, err);
    if (given == nullptr)
        return kUsage; // not reached: CLI11 requires one subcommand
    bool usesDataRoot = !given->usesDataRoot || given->usesDataRoot();
    if (usesDataRoot && !checkDataRoot(dataRoot, err))
        return kUsage;

    want_verbose = verbose ? 1 : 0;
    // Faults come back to the tool, which reports them on standard error;
    // the caller of run() gets its own mode back.
    struct ReturnMode {
        int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
        ~ReturnMode() { kesinfoSetFaultMode(previous); }
    } returnMode;
    struct FileSizeLimit {
        long long previous;
        ~FileSizeLimit() { kesinfoSetMaxFileSize(previous); }
    } fileSizeLimit{kesinfoSetMaxFileSize(maxFileSize)};
    TableFormatScope tables(format == "csv"   ? TableFormat::csv
                            : format == "tsv" ? TableFormat::tsv
                                              : TableFormat::text);
    Context c{out, err, json, quiet, dataRoot};
    c.verbose = verbose;
    c.maxFileSize = maxFileSize;
    return given->answer(c);
}

} // namespace

// Nothing the answers throw leaves the tool: the JSON library's, the
// standard library's or an exhausted heap end with a message and status 1.
int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    try {
        return runCommandLine(argc, argv, out, err);
    } catch (const std::exception& e) {
        err << "kesinfo: " << e.what() << '\n';
    } catch (...) {
        err << "kesinfo: unexpected failure\n";
    }
    return kFault;
}

} // namespace kesinfo_tool
