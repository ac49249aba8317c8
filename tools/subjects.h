// What the tool's subjects share: the context every answer gets, the exit
// statuses, and the registry of subcommands. A subject is one file with one
// function that adds its subcommands to the command line; cli.cpp calls each.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "output.h"

namespace kesinfo_tool {

constexpr int kAnswered = 0;
constexpr int kFault = 1;
constexpr int kUsage = 2;
constexpr int kNoAnswer = 3;

// What every answer needs: the two streams, the output form, and the data
// root, chosen only when a question reaches the data files (the registry
// needs none).
struct Context {
    Context(std::ostream& out, std::ostream& err, bool json, bool quiet, std::string dataRoot)
        : out(out), err(err), json(json), quiet(quiet), dataRoot(std::move(dataRoot)) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    std::ostream& out;
    std::ostream& err;
    bool json = false;
    bool quiet = false;   // no notice of the bundled data root
    std::string dataRoot; // --data-root, empty when not given
    bool verbose = false; // the library's own message under a fault's sentence
    long long maxFileSize = 0;

    // The data file (a KESINFO_FILE_ value, with the sensor's id and query
    // flags for a characteristics file) that the next library calls read, so
    // that a fault they meet can name it. A report is always the sensor's
    // characteristics file, whatever was asked.
    void about(int file, int sensorId = -1, int flags = 0) {
        file_ = file;
        sensorId_ = sensorId;
        flags_ = flags;
    }

    // Call before every library call that reads the data root. The library
    // may print there (the record, progress) with C stdio, so everything the
    // tool wrote so far must be out before it does. With --json the
    // library's standard output goes to standard error until the answer is
    // written, so that standard output holds JSON alone.
    void beforeLibrary();

    // Whether the library call just made, or one before it, met a fault in
    // the data: then it is reported on err, once, as one sentence that names
    // the file and what to do (faultText.h), and the answer's status is
    // kFault; with --json, as one JSON line (docs/schema/fault.schema.json). A report on a call
    // that still answered (a sensor's characteristics missing on the way to the entry found) is no
    // fault: it goes to err as a warning, and the answer stands.
    bool libraryFault();

    // Reports on err that nothing matches and returns kNoAnswer.
    int noAnswer(const std::string& what);

    // The stream for the JSON answer: standard output again.
    std::ostream& jsonOut();

    // Writes the JSON answer, indented by two.
    void print(const Json& json);

    // Gives the library its standard output back.
    void restoreStdout();

    ~Context() { restoreStdout(); }

  private:
    int file_ = -1;
    int sensorId_ = -1;
    int flags_ = 0;
    bool rootSelected_ = false;
    bool faultReported_ = false;
    int savedStdout_ = -1;
};

// "no sensor named ..." with the sensor names it most likely meant.
std::string unknownSensor(const std::string& name);

// The sensor that a name, id or alias stands for; -1 with the reason in
// *why for none, or for an alias of several sensors.
int sensorOfName(const std::string& name, std::string* why);

// The subcommands the subjects registered, each with what answers it.
class Commands {
  public:
    using Answer = std::function<int(Context&)>;
    // Runs after a successful parse when the subcommand was given; throws a
    // CLI::ParseError for a combination CLI11 cannot express.
    using Check = std::function<void()>;
    // True when the answer reads the data root the tool chose (KESDATAROOT or
    // --data-root), which is then checked before it runs; without it, always.
    using UsesDataRoot = std::function<bool()>;

    void add(CLI::App* subcommand, Answer answer, Check check = {}, UsesDataRoot usesDataRoot = {});

    struct Command {
        CLI::App* subcommand;
        Answer answer;
        Check check;
        UsesDataRoot usesDataRoot;
    };
    const std::vector<Command>& all() const { return commands_; }

  private:
    std::vector<Command> commands_;
};

// The subjects, in the order their subcommands appear in the help. Each adds
// its subcommands to app and their answers to commands; the options they
// parse into live as long as the answers.
void addSensorCommands(CLI::App& app, Commands& commands);
void addCatalogueCommands(CLI::App& app, Commands& commands);
void addMetadataCommands(CLI::App& app, Commands& commands);
void addCheckCommands(CLI::App& app, Commands& commands);
// Hidden: the words of the bash completion.
void addCompleteCommands(CLI::App& app, Commands& commands);

} // namespace kesinfo_tool
