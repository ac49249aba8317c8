// Time to the first answer in a new process, for each face, against the bare
// start of a process of the same kind:
//
// - a C program linked with the library that finds one name
//   (programs/first_answer.c) against an empty C program (programs/empty.c);
// - the tool (`kesinfo product NAME --sensor MODISA`) against /bin/true;
// - Python (`import kesinfo; kesinfo.find_product(NAME, "MODISA")`) against
//   `python3 -c pass`;
//
// at the sample data root (chl_ocx) and at a generated catalogue of 100,000
// entries (a name in its middle). What a new process cannot avoid is its start
// and one parse of the catalogue, so the goal is at most 1.5x of the start
// plus one parse (pugixml's load_file of the same file, timed in this
// process); the ratio to the bare start is reported beside it. A third
// process of each kind loads the library (and, for the C program and the
// tool, the C++ runtime and pugixml) but asks nothing that reads a file:
// the C program asking only the version, `kesinfo --version`, `import
// kesinfo` with the library's version. Its start plus the parse is the floor
// of `ratio_to_loaded`: what the answer costs beyond loading the code, which
// for a C program on a C++ library is most of the distance to the bare start.
// The processes are timed in alternating rounds, one process each, and each
// figure is its best round.
//
// Beside them, scripts/kesinfo's shortcut (the script running the tool it
// built, `scripts/kesinfo product chl_ocx --sensor MODISA`) against that
// tool run directly, at the sample root: at most 3x. The script's build must
// be fresh already: with KESINFO_NO_BUILD the script never builds, and a
// missing or stale build skips the case.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pugixml.hpp>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace {

constexpr double kGoal = 1.5;
constexpr int kRounds = 9;
// scripts/kesinfo against the tool it runs.
constexpr double kScriptGoal = 3.0;

// The data root and the name asked at it.
struct Root {
    std::string path;
    std::string name;
};

Root rootOf(int entries) {
    if (entries == 0)
        return {kesbench::sampleRootCopy(), "chl_ocx"};
    // The generated products are p00000 .. with algorithms a0 .. a3.
    char name[32];
    std::snprintf(name, sizeof name, "p%05d_a1", entries / kesbench::algorithmsPerProduct / 2);
    return {kesbench::rootWithModisAqua(entries), name};
}

// The environment of every started process: this one's, with the data root
// and the package's place set.
std::vector<std::string> environmentFor(const Root& root) {
    static const std::string pycache = [] {
        static kesbench::TempDirectory directory;
        return directory.path();
    }();
    std::vector<std::string> words;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string word = *entry;
        for (const char* replaced : {"KESDATAROOT=", "PYTHONPATH=", "KESINFO_LIBRARY=",
                                     "PYTHONPYCACHEPREFIX=", "PYTHONDONTWRITEBYTECODE="})
            if (word.rfind(replaced, 0) == 0)
                word.clear();
        if (!word.empty())
            words.push_back(word);
    }
    words.push_back("KESDATAROOT=" + root.path);
    words.push_back(std::string("PYTHONPATH=") + KESINFO_PYTHON_SOURCE);
    words.push_back(std::string("KESINFO_LIBRARY=") + KESINFO_LIBRARY_FILE);
    // Byte code kept as an installation keeps it, outside the source tree.
    words.push_back("PYTHONPYCACHEPREFIX=" + pycache);
    return words;
}

std::vector<char*> pointersTo(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `argv` with `environment`, its output discarded, and waits for it;
// true when it ends with status 0.
bool run(std::vector<std::string> argv, std::vector<std::string>& environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> arguments = pointersTo(argv);
    std::vector<char*> variables = pointersTo(environment);
    pid_t child;
    int failed =
        posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return false;
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A face: the process that answers, the bare process of its kind and the
// process that loads the library without asking it anything.
struct Face {
    std::vector<std::string> (*answer)(const Root&);
    std::vector<std::string> bare;
    std::vector<std::string> loaded;
};

const Face kC{[](const Root& root) {
                  return std::vector<std::string>{KESINFO_FIRST_ANSWER, root.name, "7"};
              },
              {KESINFO_EMPTY_PROGRAM},
              {KESINFO_FIRST_ANSWER}};
const Face kTool{
    [](const Root& root) {
        return std::vector<std::string>{KESINFO_TOOL, "product", root.name, "--sensor", "MODISA"};
    },
    {"/bin/true"},
    {KESINFO_TOOL, "--version"}};
const Face kPython{[](const Root& root) {
                       return std::vector<std::string>{"/usr/bin/python3", "-c",
                                                       "import kesinfo\nkesinfo.find_product('" +
                                                           root.name + "', 'MODISA')"};
                   },
                   {"/usr/bin/python3", "-c", "pass"},
                   {"/usr/bin/python3", "-c", "import kesinfo\nkesinfo.library_version()"}};

void firstAnswer(benchmark::State& state, const Face& face) {
    Root root = rootOf(static_cast<int>(state.range(0)));
    std::vector<std::string> environment = environmentFor(root);
    std::vector<std::string> answer = face.answer(root);
    std::string catalogue = root.path + "/common/product.xml";
    // The first start warms the page cache and writes Python's byte code.
    if (!run(answer, environment) || !run(face.bare, environment) ||
        !run(face.loaded, environment)) {
        state.SkipWithError("a process did not end with status 0");
        return;
    }
    for (auto _ : state)
        if (!run(answer, environment)) {
            state.SkipWithError("the process found no answer");
            return;
        }
    double best = 0, bestStart = 0, bestParse = 0, bestLoaded = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = run(answer, environment);
        auto t1 = std::chrono::steady_clock::now();
        ok = run(face.bare, environment) && ok;
        auto t2 = std::chrono::steady_clock::now();
        {
            pugi::xml_document document;
            ok = document.load_file(catalogue.c_str()) && ok;
        }
        auto t3 = std::chrono::steady_clock::now();
        ok = run(face.loaded, environment) && ok;
        auto t4 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("a round failed");
            return;
        }
        double time = std::chrono::duration<double>(t1 - t0).count();
        double start = std::chrono::duration<double>(t2 - t1).count();
        double parse = std::chrono::duration<double>(t3 - t2).count();
        double loaded = std::chrono::duration<double>(t4 - t3).count();
        best = round == 0 ? time : std::min(best, time);
        bestStart = round == 0 ? start : std::min(bestStart, start);
        bestParse = round == 0 ? parse : std::min(bestParse, parse);
        bestLoaded = round == 0 ? loaded : std::min(bestLoaded, loaded);
    }
    double ratio = best / (bestStart + bestParse);
    state.counters["answer_ms"] = best * 1e3;
    state.counters["start_ms"] = bestStart * 1e3;
    state.counters["parse_ms"] = bestParse * 1e3;
    state.counters["loaded_ms"] = bestLoaded * 1e3;
    state.counters["ratio_to_start"] = best / bestStart;
    state.counters["ratio_to_loaded"] = best / (bestLoaded + bestParse);
    state.counters["ratio"] = ratio;
    kesbench::labelRatio(state, ratio, kGoal, "start and parse");
}

void BM_FirstAnswerC(benchmark::State& state) {
    firstAnswer(state, kC);
}

void BM_FirstAnswerTool(benchmark::State& state) {
    firstAnswer(state, kTool);
}

void BM_FirstAnswerPython(benchmark::State& state) {
    firstAnswer(state, kPython);
}

// The script's call against its own tool's, the build left as it is.
void BM_ScriptOverTool(benchmark::State& state) {
    const std::string script = std::string(KESINFO_SOURCE_DIR) + "/scripts/kesinfo";
    const std::string tool = std::string(KESINFO_SOURCE_DIR) + "/build/tool/tools/kesinfo";
    Root root = rootOf(0);
    std::vector<std::string> environment = environmentFor(root);
    environment.push_back("KESINFO_NO_BUILD=1");
    const std::vector<std::string> question{"product", root.name, "--sensor", "MODISA"};
    std::vector<std::string> viaScript{script};
    std::vector<std::string> direct{tool};
    viaScript.insert(viaScript.end(), question.begin(), question.end());
    direct.insert(direct.end(), question.begin(), question.end());
    if (!run(viaScript, environment)) {
        state.SkipWithError("scripts/kesinfo did not answer: its build (build/tool) is missing or "
                            "stale; run scripts/kesinfo --version once to build it");
        return;
    }
    for (auto _ : state)
        if (!run(viaScript, environment)) {
            state.SkipWithError("scripts/kesinfo found no answer");
            return;
        }
    kesbench::reportRatio(
        state, [&] { return run(viaScript, environment); },
        [&] { return run(direct, environment); }, kScriptGoal, {kRounds * 2, 3});
}

// 0 is the sample data root.
BENCHMARK(BM_FirstAnswerC)->Arg(0)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstAnswerTool)->Arg(0)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstAnswerPython)->Arg(0)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptOverTool)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
