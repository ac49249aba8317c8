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
    std::ostream& out;
    std::ostream& err;
    bool json = false;
    std::string dataRoot; // --data-root, empty when not given
    bool rootSelected = false;

    // Call before every library call that reads the data root. The library
    // may print there (the record, progress, fault messages) with C stdio, so
    // everything the tool wrote so far must be out before it does.
    void beforeLibrary();

    // Reports on err that nothing matches and returns kNoAnswer.
    int noAnswer(const std::string& what);

    // Writes the JSON answer, indented by two.
    void print(const Json& json);
};

// The subcommands the subjects registered, each with what answers it.
class Commands {
  public:
    using Answer = std::function<int(Context&)>;
    // Runs after a successful parse when the subcommand was given; throws a
    // CLI::ParseError for a combination CLI11 cannot express.
    using Check = std::function<void()>;

    void add(CLI::App* subcommand, Answer answer, Check check = {});

    struct Command {
        CLI::App* subcommand;
        Answer answer;
        Check check;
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

} // namespace kesinfo_tool
