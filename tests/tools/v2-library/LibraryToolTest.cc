// v2_library run as a program: find on the example library and on libraries
// given on the command line, its messages and statuses, and watch with the
// real directory monitor until interrupted.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

// POSIX leaves this declaration to the program. The watch test hands it to posix_spawn, so that
// the tool starts with the test's own environment.
extern char** environ;

namespace library_tool_test {
namespace {

using testsupport::lines;
using testsupport::quote;
using testsupport::runProgram;

std::string tool() { return quote(V2_LIBRARY_TOOL); }

// Used where the order of the output is not part of what is tested. Duplicates stay, so an item
// printed twice still fails the comparison.
std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

TEST(LibraryTool, FindsInTheExampleLibrary) {
    auto run = runProgram(tool() + " find -unlimited -tree");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(
        sorted(lines(run.out)),
        sorted({"(root)/", "(library)protocols", "(library)Generic_Library", "(library)example",
                "(library)example/(schematics)dma", "(library)example/(schematics)dma/(symbol)dma",
                "(library)example/(mbunit)cpu", "(library)example/(mbunit)cpu/(port)bus",
                "(library)example/(mbunit)cpu/(port)irq", "(library)example/(mbunit)cpu/(port)clk",
                "(library)example/(mbunit)cpu/(file)cpu.txt",
                "(library)example/(mbunit)cpu/(simulation_directory)smoke",
                "(library)example/(mbunit)memory", "(library)example/(mbunit)memory/(port)bus",
                "(library)example/(mifc_unit)uart",
                "(library)example/(mifc_unit)uart/(file)uart.html",
                "(library)example/(file)example_types.h", "(library)example/(file)cpu.txt",
                "(library)example/(file)uart.html"}));
    // The quotes keep the shell from expanding `b*` itself. The pattern applies to the item's own
    // name: `irq` and `clk` drop out, and the `bus` of cpu and of memory remain.
    auto ports = runProgram(tool() + " find -kind port -tree -name 'b*'");
    ASSERT_EQ(ports.status, 0) << ports.err;
    EXPECT_EQ(sorted(lines(ports.out)), sorted({"(library)example/(mbunit)cpu/(port)bus",
                                                "(library)example/(mbunit)memory/(port)bus"}));
}

TEST(LibraryTool, LibrariesFromTheCommandLine) {
    testsupport::TempDir dir;
    // A space, a `;` and a `$(...)` in one directory name: if the name reached a shell unquoted,
    // `touch hacked` would leave a file in the working directory, which the run below sets to this
    // one. The last line of the test looks for it.
    std::string normal = dir.path("a lib;$(touch hacked)");
    std::string standard = dir.path("std");
    ::mkdir(normal.c_str(), 0755);
    ::mkdir(standard.c_str(), 0755);
    // The file name without its ending becomes the unit's name and the ending its kind: n.mb is
    // `(mbunit)n` with the port its body adds, s.mifc is `(mifc_unit)s`, listed even with an empty
    // body.
    testsupport::writeFile(normal + "/n.mb", "add_port p x master\n");
    testsupport::writeFile(standard + "/s.mifc", "");
    // A "$" of a formal path is written "$$".
    std::string formal = normal;
    formal.replace(formal.find('$'), 1, "$$");
    // The output is not sorted here, because the order is what counts: `mine` comes first on the
    // command line and last in the answer. The patterns need quoting, as parentheses are shell
    // syntax and `*` could be expanded.
    auto run = runProgram("cd " + quote(dir.path()) + " && " + tool() + " --library " +
                          quote("mine=" + formal) + " --standard " + quote("std=" + standard) +
                          " --standard " + quote("example=" + standard) + " find '(library)*' " +
                          quote("mine/*/*"));
    ASSERT_EQ(run.status, 0) << run.err;
    // The standard libraries given come first; the first of a name wins.
    EXPECT_EQ(lines(run.out),
              (std::vector<std::string>{"(library)protocols", "(library)Generic_Library",
                                        "(library)std", "(library)example", "(library)mine",
                                        "(library)mine/(mbunit)n/(port)p"}));
    // A library given under the name `example` replaces the installation's own as a whole: s is
    // listed and cpu, memory and uart are not.
    auto example =
        runProgram(tool() + " --standard " + quote("example=" + standard) + " find 'example/*'");
    EXPECT_EQ(lines(example.out), (std::vector<std::string>{"(library)example/(mifc_unit)s"}));
    EXPECT_NE(::access(dir.path("hacked").c_str(), F_OK), 0);
}

TEST(LibraryTool, MessagesAndStatuses) {
    auto unknown = runProgram(tool() + " find -x /");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    // The message comes twice, first with a full stop and a blank line, then as the last line
    // without the stop. 18 and 17 are the lengths of those two texts with their line ends.
    EXPECT_EQ(unknown.err.substr(0, 18), "Unknown flag -x.\n\n");
    EXPECT_EQ(unknown.err.substr(unknown.err.size() - 17), "\nUnknown flag -x\n");
    auto missing = runProgram(tool() + " find");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.substr(0, 17), "Missing path(s).\n");
    auto nothing = runProgram(tool() + " find no/such/node");
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "");
    auto help = runProgram(tool() + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 14), "Usage: v2_libr");
    // clang-format off
    const struct { const char* arguments; const char* message; } usage[] = {
        {"",                        "v2_library: a command is needed: find, watch or builder\n"},
        {"--library",               "v2_library: --library needs NAME=PATH\n"},
        {"--library x find /",      "v2_library: --library needs NAME=PATH with a name, not \"x\"\n"},
        {"--standard =/x find /",   "v2_library: --standard needs NAME=PATH with a name, not \"=/x\"\n"},
        {"list",                    "v2_library: unknown command \"list\"\n"},
        {"watch now",               "v2_library: watch takes no words\n"},
        {"builder",                 "v2_library: builder takes one PATH\n"},
        {"builder / /TLM",          "v2_library: builder takes one PATH\n"},
        {"builder TLM",             "v2_library: builder needs a path beginning with /, not \"TLM\"\n"},
    };
    // clang-format on
    for (const auto& row : usage) {
        // A command line the tool cannot use gives status 2, and the reason comes ahead of the
        // usage text. Each message ends with its line end, so comparing that many characters also
        // shows that nothing more stands on that line.
        auto run = runProgram(tool() + " " + row.arguments);
        EXPECT_EQ(run.status, 2) << row.arguments;
        EXPECT_EQ(run.err.substr(0, std::string(row.message).size()), row.message);
        EXPECT_NE(run.err.find("Usage: v2_library"), std::string::npos);
    }
    testsupport::TempDir empty;
    auto home = runProgram("V2_HOME=" + quote(empty.path()) + " " + tool() + " find /");
    EXPECT_EQ(home.status, 1);
    EXPECT_EQ(home.err.substr(0, 44), "v2_library: cannot load the script library: ");
}

// The process ids whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent* entry = ::readdir(proc)) {
        pid_t pid = pid_t(std::atol(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text;
        // A process may end between readdir and this read; then there is no line and the entry is
        // skipped.
        if (!std::getline(stat, text)) continue;
        // The program name stands in parentheses and may itself hold spaces and `)`, so the fields
        // are counted from the last one: `42 (a) b) S 7` leaves ` S 7`, the state and the parent.
        size_t paren = text.rfind(')');
        if (paren == std::string::npos) continue;
        char state;
        long ppid;
        if (std::sscanf(text.c_str() + paren + 1, " %c %ld", &state, &ppid) == 2 &&
            ppid == parent && state != 'Z')
            found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

// The state letter is two characters after the name's closing parenthesis. A zombie keeps its
// entry under /proc until its parent collects it, so `Z` counts as ended.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    size_t paren = text.rfind(')');
    return paren + 2 < text.size() && text[paren + 2] != 'Z';
}

// Polls `done` every 20 ms for at most `milliseconds`.
template <class F>
bool eventually(F done, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        // One more look after the deadline, in case the condition came true since the loop tested
        // it.
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// runProgram hands back a finished run, so this test starts the tool itself: it has to change the
// library while the tool runs and then end it with a signal.
TEST(LibraryTool, WatchPrintsALinePerChangeUntilInterrupted) {
    testsupport::TempDir dir;
    std::string library = dir.path("lib");
    ::mkdir(library.c_str(), 0755);
    std::string out = dir.path("out");
    std::string err = dir.path("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string pair = "lib=" + library;
    const char* argv[] = {V2_LIBRARY_TOOL, "--library", pair.c_str(), "watch", nullptr};
    pid_t pid;
    ASSERT_EQ(
        posix_spawn(&pid, V2_LIBRARY_TOOL, &actions, nullptr, const_cast<char**>(argv), environ),
        0);
    posix_spawn_file_actions_destroy(&actions);
    // The file must not be written until the tool says that it watches, or the change could come
    // too early to be seen.
    bool watching = eventually(
        [&] {
            return testsupport::readFile(err).find("watching 2 directories\n") != std::string::npos;
        },
        30000);
    EXPECT_TRUE(watching) << testsupport::readFile(err);
    // Collected while the tool still runs: once it ends, its children get another parent and
    // childrenOf no longer finds them.
    std::vector<pid_t> companions = childrenOf(pid);
    EXPECT_EQ(companions.size(), 1u);
    // A tool that did not start watching skips these checks but is still interrupted and waited
    // for below. That is why the checks from the spawn up to there use EXPECT, which goes on after
    // a failure.
    if (watching) {
        testsupport::writeFile(library + "/new.mb", "");
        EXPECT_TRUE(eventually([&] { return testsupport::readFile(out) == "change 1\n"; }, 10000))
            << testsupport::readFile(out);
        EXPECT_NE(testsupport::readFile(err).find("v2_library: watching " + library + "\n"),
                  std::string::npos);
    }
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The tool has to die of the signal itself; catching SIGINT and exiting with a code would fail
    // this.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    // The companion ends with the connection (it is not this process's child).
    for (pid_t companion : companions) {
        // waitpid works for a process's own children, so the end of the companion is read from
        // /proc; the kill clears away one that stays.
        EXPECT_TRUE(eventually([&] { return !alive(companion); }, 10000)) << companion;
        if (alive(companion)) ::kill(companion, SIGKILL);
    }
}

}  // namespace
}  // namespace library_tool_test

namespace library_tool_test {
namespace {

// Whether the process runs (a zombie does not).
bool running(long pid) {
    // Unlike in `alive`, a line that cannot be taken apart counts as running, so a doubt shows up
    // as a failure in the test and does not pass unseen.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] != 'Z';
}

// The model builder's process ids in its log ("pid N" lines).
std::vector<long> builderPids(const std::string& log) {
    std::vector<long> pids;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("pid ", 0) == 0) pids.push_back(std::atol(line.c_str() + 4));
    return pids;
}

// builder starts our model builder, prints the mirrored items under a
// path, and the model builder ends with the tool.
TEST(LibraryTool, BuilderPrintsTheModelBuildersItems) {
    testsupport::TempDir dir;
    std::string mine = dir.path("mine");
    ::mkdir(mine.c_str(), 0755);
    // In Tcl brackets run a command and `;` ends one, so the name would create `hacked` if it were
    // evaluated as a script.
    testsupport::writeFile(mine + "/a;[touch hacked].mb", "add_port p x master\n");
    std::string log = dir.path("builder.log");
    // The runs share one log, which gathers a process id per model builder. `cd` makes the test's
    // directory the place where `hacked` would appear.
    std::string prefix = "cd " + quote(dir.path()) + " && TELVA_MODEL_BUILDER_LOG=" + quote(log) +
                         " " + tool() + " --library " + quote("mine=" + mine) + " builder ";
    auto libraries = runProgram(prefix + "/TLM");
    ASSERT_EQ(libraries.status, 0) << libraries.err;
    EXPECT_EQ(lines(libraries.out),
              (std::vector<std::string>{"/TLM/protocols\tesl::module::LibraryDecl",
                                        "/TLM/Generic_Library\tesl::module::LibraryDecl",
                                        "/TLM/example\tesl::module::LibraryDecl",
                                        "/TLM/mine\tesl::module::LibraryDecl"}));
    auto example = runProgram(prefix + "/TLM/example/");
    ASSERT_EQ(example.status, 0) << example.err;
    EXPECT_EQ(lines(example.out),
              (std::vector<std::string>{"/TLM/example/cpu\tesl::module::ModelDecl",
                                        "/TLM/example/memory\tesl::module::ModelDecl"}));
    auto ports = runProgram(prefix + quote("/TLM/mine/a;[touch hacked]"));
    ASSERT_EQ(ports.status, 0) << ports.err;
    EXPECT_EQ(lines(ports.out),
              (std::vector<std::string>{"/TLM/mine/a;[touch hacked]/p\tesl::module::PortDecl"}));
    auto unknown = runProgram(prefix + "/TLM/none");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "v2_library: the model builder has no items under /TLM/none\n");
    // Refused as a wrong command line, with status 2 and without starting a model builder, so this
    // fifth run leaves no id in the log.
    auto relative = runProgram(prefix + "TLM");
    EXPECT_EQ(relative.status, 2);
    EXPECT_NE(::access(dir.path("hacked").c_str(), F_OK), 0);
    // Four runs started four model builders; none outlives its run.
    std::vector<long> pids = builderPids(log);
    EXPECT_EQ(pids.size(), 4u);
    for (long pid : pids) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (running(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (running(pid)) {
            ADD_FAILURE() << "the model builder " << pid << " outlived v2_library";
            ::kill(pid_t(pid), SIGKILL);
        }
    }
}

// A hostile library through the tool: find lists every other unit and names
// the body it could not read on standard error; the model builder, reading
// the same bodies with the same reader, survives them, names the body on its
// console and lists its models, one named with a leading "~" and one whose
// name holds a line end among them. Line ends in names are written escaped.
TEST(LibraryTool, HostileBodiesAreNamedAndTheRestLists) {
    testsupport::TempDir dir;
    std::string lib = dir.path("hostile");
    ::mkdir(lib.c_str(), 0755);
    // 800 MB asked at once: the memory bound, at once.
    testsupport::writeFile(lib + "/greedy.mb", "set l [lrepeat 100000000 x]\n");
    testsupport::writeFile(lib + "/good.mb", "add_port g x master\n");
    testsupport::writeFile(lib + "/~x.mb", "add_port t x slave\n");
    testsupport::writeFile(lib + "/new\nline.mb", "add_port n x master\n");
    const std::string problem = "Cannot read the model body " + lib +
                                "/greedy.mb: its evaluation needed more than the 256 MiB of "
                                "memory it may use (";
    std::string prefix =
        "cd " + quote(dir.path()) + " && " + tool() + " --library " + quote("hostile=" + lib) + " ";

    auto found = runProgram(prefix + "find -unlimited " + quote("hostile/*/*"));
    ASSERT_EQ(found.status, 0) << found.err;
    // The line end in the name prints as a backslash and an `n`; printed raw it would split the
    // item in two for lines(). greedy is missing, since the pattern reaches ports and its body
    // gave none.
    EXPECT_EQ(sorted(lines(found.out)), sorted({"(library)hostile/(mbunit)good/(port)g",
                                                "(library)hostile/(mbunit)new\\nline/(port)n",
                                                "(library)hostile/(mbunit)~x/(port)t"}));
    EXPECT_EQ(found.err.rfind(problem, 0), 0u) << found.err;
    EXPECT_EQ(lines(found.err).size(), 1u) << found.err;
    // The tool and its reader, far below the gigabytes the body asks for.
    EXPECT_LT(found.peakBytes, 768ll << 20);

    auto models = runProgram(prefix + "builder /TLM/hostile");
    ASSERT_EQ(models.status, 0) << models.err;
    // greedy is listed as a model even though its body could not be evaluated.
    EXPECT_EQ(lines(models.out),
              (std::vector<std::string>{"/TLM/hostile/good\tesl::module::ModelDecl",
                                        "/TLM/hostile/greedy\tesl::module::ModelDecl",
                                        "/TLM/hostile/new\\nline\tesl::module::ModelDecl",
                                        "/TLM/hostile/~x\tesl::module::ModelDecl"}));
    EXPECT_NE(models.err.find(problem), std::string::npos) << models.err;
    // 768 MiB, three times the 256 MiB one evaluation may use.
    EXPECT_LT(models.peakBytes, 768ll << 20);
    // Tcl 8 takes a leading `~` in a file name for a home directory, so `~x` read that way would
    // point outside the library and give no port `t`.
    auto tilde = runProgram(prefix + "builder " + quote("/TLM/hostile/~x"));
    ASSERT_EQ(tilde.status, 0) << tilde.err;
    EXPECT_EQ(lines(tilde.out),
              (std::vector<std::string>{"/TLM/hostile/~x/t\tesl::module::PortDecl"}));
}

// A standard library whose body takes over `set`, or breaks the commands
// bodies use, costs the installation's own units nothing: their ports are
// theirs alone, and no message is due.
TEST(LibraryTool, ABodyOfOneLibraryChangesNoOtherLibrarysUnits) {
    // clang-format off
    const struct { const char* name; const char* body; } rows[] = {
        {"inject",    "rename set __set; proc set {args} {add_port INJECTED sc_in<bool> slave; "
                      "uplevel 1 [linsert $args 0 __set]}\n"},
        {"no-if",     "rename if {}\n"},
        {"no-global", "namespace delete ::\n"},
        {"no-proc",   "rename proc {}\n"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TempDir dir;
        std::string standard = dir.path("std");
        ::mkdir(standard.c_str(), 0755);
        testsupport::writeFile(standard + "/aaa.mb", row.body);
        auto run = runProgram(tool() + " --standard " + quote("S=" + standard) +
                              " find -unlimited -tree -kind port");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Library S has no port in the list, and the example ports are as in the first test. If
        // the replaced `set` reached other bodies, `INJECTED` would turn up under their units; if
        // the loss of `if` or `proc` did, ports could be missing or a message could stand on
        // standard error.
        EXPECT_EQ(sorted(lines(run.out)), sorted({"(library)example/(mbunit)cpu/(port)bus",
                                                  "(library)example/(mbunit)cpu/(port)irq",
                                                  "(library)example/(mbunit)cpu/(port)clk",
                                                  "(library)example/(mbunit)memory/(port)bus"}));
    }
}

}  // namespace
}  // namespace library_tool_test
