/*
 * Checks how a ShellCommand turns its words into a shell line or an argument array and reads them
 * back from text, and how its ways of running treat output, redirections, working directory,
 * results and log. One list of hostile words is both read back as text and passed through a real
 * shell, so quoting is tested from both ends. Steps that change the directory, replace the process
 * or could signal it run in a forked child, whose outcome is checked afterwards. A DebugLog is
 * created before the call under test, because it sees only what is logged after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Deadline.h"
#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::ChildResult;
using testsupport::DebugLog;
using testsupport::readFile;
using testsupport::runInChild;
using testsupport::TempDir;
using testsupport::writeFile;

std::string line(const ShellCommand& command) {
    StringBuffer out;
    command.printCommandLine(out);
    return str(out);
}

// A null word is shown as <null>, because building a std::string from a null pointer is undefined
// and the marker makes a stray null word visible in a failed comparison.
std::vector<std::string> words(const ShellCommand& command) {
    std::vector<std::string> result;
    for (const String& word : command) result.push_back(word.isNull() ? "<null>" : word.c_str());
    return result;
}

// Names that a shell would run, expand, split or redirect if they were not
// quoted.
const std::vector<std::string> kHostile = {
    "a b",
    "it's",
    "it's here",
    "$HOME",
    "${HOME}",
    "`touch pwned1`",
    "$(touch pwned2)",
    "a;b",
    "a&b",
    "a&&b",
    "a|b",
    "*",
    "a*b",
    "?",
    "[ab]",
    "~",
    "~root",
    "#x",
    "x#y",
    "<in",
    ">out",
    "2>err",
    "\\",
    "\"",
    "'",
    "''",
    "a\nb",
    "tab\there",
    "!",
    "!!",
    "{a,b}",
    "-n",
    "%s",
    "=x",
    "x=y",
    "if",
    "done",
    "\xc3\xa9t\xc3\xa9",
    "a\\'b\"c$d`e",
    "(x)",
    ")",
    " lead",
    "trail ",
};

// ---------------------------------------------------------------- quoting

TEST(ShellCommand, PrintArgumentQuotesForTheShell) {
    struct Case {
        const char* word;
        const char* expected;
    };
    // Only words that need it get single quotes, and a quote inside a word is put in double
    // quotes. So it's becomes it"'"s, while the space in it's here makes the parts around the
    // quote quoted too, giving 'it'"'"'s here'.
    const Case cases[] = {
        {"plain", "plain"},
        {"/usr/bin/x-1.2_3@host:a,b+c%d", "/usr/bin/x-1.2_3@host:a,b+c%d"},
        {"a b", "'a b'"},
        {"it's", "it\"'\"s"},
        {"it's here", "'it'\"'\"'s here'"},
        {"", "''"},
        {"a*b", "'a*b'"},
        {"$HOME", "'$HOME'"},
        {"`x`", "'`x`'"},
        {"a;b", "'a;b'"},
        {"a&b", "'a&b'"},
        {"~", "'~'"},
        {"a\nb", "'a\nb'"},
        {"x=y", "x=y"},  // not first on the line
        {"if", "if"},
    };
    for (const Case& c : cases) {
        StringBuffer out;
        // True means that a word already stands on the line, so a separating space is expected
        // first and x=y or if can stay bare.
        bool written = true;
        ShellCommand::printArgument(c.word, out, written);
        EXPECT_EQ(std::string(" ") + c.expected, str(out)) << c.word;
    }
    // The first word always names the program.
    for (const Case& c :
         {Case{"x=y", "'x=y'"}, Case{"if", "'if'"}, Case{"{", "'{'"}, Case{"ls", "ls"}}) {
        StringBuffer out;
        // Nothing is written yet, so the shell would take a bare x=y for an assignment and if or {
        // for syntax; quotes keep them program names. No space comes first, and the flag must end
        // up true.
        bool written = false;
        ShellCommand::printArgument(c.word, out, written);
        EXPECT_TRUE(written);
        EXPECT_EQ(c.expected, str(out)) << c.word;
    }
    StringBuffer out;
    bool written = false;
    ShellCommand::printArgument(nullptr, out, written);
    EXPECT_FALSE(written);
    EXPECT_EQ("", str(out));
}

TEST(ShellCommand, CommandLineWithRedirections) {
    ShellCommand command;
    command << "echo" << String("a b") << String() << 42;
    EXPECT_EQ((std::vector<std::string>{"echo", "a b", "42"}), words(command));
    EXPECT_EQ("echo 'a b' 42", line(command));

    ShellCommand a;
    a << "a";
    a.stderrFile = "e";
    a.stdoutFile = "o";
    a.stdinFile = "i";
    EXPECT_EQ("a 2> e > o < i", line(a));
    a.stdoutFile = "my out";
    a.stdinFile = "";
    EXPECT_EQ("a 2> e > 'my out'", line(a));

    // Without words there is no line at all; a bare > o would make a shell create or truncate the
    // file.
    ShellCommand empty;
    empty.stdoutFile = "o";
    EXPECT_EQ("", line(empty));
    const char* nullWord = nullptr;
    empty << nullWord << String();
    EXPECT_TRUE(empty.empty());
}

TEST(ShellCommand, SerializedArgsReadBackEveryWrittenLine) {
    // The round trip holds for non-empty words: an empty one is written as '' and, as the table
    // below shows, '' reads back as no word. An empty entry in the hostile list would break the
    // comparison.
    ShellCommand written;
    written << "prog";
    for (const std::string& word : kHostile) written << word.c_str();
    ShellCommand read;
    read.addSerializedArgs(line(written).c_str());
    EXPECT_EQ(words(written), words(read));

    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // A backslash outside quotes takes the next character literally; inside double quotes it does
    // so before a quote but stays in the text before y, and inside single quotes it is plain text.
    // Quoted and bare parts that touch form one word, so a"b c"d gives ab cd, and an unclosed
    // quote runs to the end of the text.
    const Case cases[] = {
        {"a  b", {"a", "b"}},
        {"\ta\t b ", {"a", "b"}},
        {"''", {}},
        {"x '' y", {"x", "y"}},
        {"a\\ b", {"a b"}},
        {"\"x\\\"y\"", {"x\"y"}},
        {"\"x\\y\"", {"x\\y"}},
        {"'a\\b'", {"a\\b"}},
        {"'unclosed word", {"unclosed word"}},
        {"a\"b c\"d", {"ab cd"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        ShellCommand command;
        command.addSerializedArgs(c.text);
        EXPECT_EQ(c.expected, words(command)) << c.text;
    }
    ShellCommand none;
    none.addSerializedArgs(nullptr);
    EXPECT_TRUE(none.empty());
}

TEST(ShellCommand, InsertingAtAPosition) {
    ShellCommand command;
    command << "first"
            << "last";
    // Words go in before the given position: b and c land between first and last, then x and y go
    // to the front with the null entry dropped.
    command.addSerializedArgs("b c", std::next(command.begin()));
    const char* args[] = {"x", nullptr, "y"};
    command.addArgs(3, args, command.begin());
    ShellCommand other;
    other << "o1" << String() << "o2";
    other.push_back(String());
    command.addArgs(other);
    EXPECT_EQ((std::vector<std::string>{"x", "y", "first", "b", "c", "last", "o1", "o2"}),
              words(command));
}

TEST(ShellCommand, ArgumentArraySkipsNullWords) {
    ShellCommand command;
    command.push_back(String());
    command << "a"
            << "b";
    command.push_back(String());
    // The array ends with a null pointer, so a null word left in it would cut the list short. The
    // caller hands it back through freeArgs, and a command with nothing but null words gives no
    // array.
    char** args = command.makeArgs();
    ASSERT_NE(nullptr, args);
    EXPECT_STREQ("a", args[0]);
    EXPECT_STREQ("b", args[1]);
    EXPECT_EQ(nullptr, args[2]);
    command.freeArgs(args);
    ShellCommand empty;
    empty.push_back(String());
    EXPECT_EQ(nullptr, empty.makeArgs());
}

// ---------------------------------------------------------------- running through the shell

TEST(ShellCommand, HostileWordsReachTheProgramUnchanged) {
    TempDir dir(0755);
    // The child keeps the directory change away from the other tests, and a file made by a wrongly
    // run word would land in the directory searched below.
    ChildResult r = runInChild([&] {
        ASSERT_EQ(0, chdir(dir.path().c_str()));
        ShellCommand command;
        // printf repeats its format until the arguments are used up, so each word comes back
        // followed by its own newline and can be compared unaltered.
        command << "printf"
                << "%s\\n";
        std::string expected;
        for (const std::string& word : kHostile) {
            command << word.c_str();
            expected += word + "\n";
        }
        StringBuffer out;
        EXPECT_EQ(0, command.runAndReadOutput(out));
        EXPECT_EQ(expected, str(out));
        EXPECT_EQ(0, command.system());
    });
    EXPECT_CHILD_OK(r);
    // Nothing was run, redirected or globbed.
    for (const char* name : {"pwned1", "pwned2", "out", "err", "in", "b"}) {
        EXPECT_FALSE(FileUtilities::fileExistsOrSymbolicLink(dir.path(name).c_str())) << name;
    }
}

TEST(ShellCommand, HostileFileNamesAsRedirectionsAndDirectories) {
    TempDir dir;
    std::string weird = dir.path("dir 'q' $x `y`; & * #");
    ASSERT_EQ(0, mkdir(weird.c_str(), 0755));
    std::string in = weird + "/in put;$(touch pwned)";
    writeFile(in, "from the input file\n");
    ShellCommand command;
    // Each part of the script proves one setting: cat the input file, pwd the working directory,
    // and echo the separate error file.
    command << "sh"
            << "-c"
            << "cat; pwd; echo oops >&2";
    command.stdinFile = in.c_str();
    command.stdoutFile = (weird + "/out *").c_str();
    command.stderrFile = (weird + "/err &").c_str();
    command.workingDirectory = weird.c_str();
    EXPECT_EQ(0, command.system());
    // pwd may print the path with symbolic links resolved, so it is compared with realpath, whose
    // buffer is malloc'd and must be freed.
    char* real = realpath(weird.c_str(), nullptr);
    EXPECT_EQ("from the input file\n" + std::string(real) + "\n", readFile(weird + "/out *"));
    EXPECT_EQ("oops\n", readFile(weird + "/err &"));
    free(real);
    EXPECT_FALSE(FileUtilities::fileExists((weird + "/pwned").c_str()));
    EXPECT_FALSE(FileUtilities::fileExists(dir.path("pwned").c_str()));
}

TEST(ShellCommand, RunAndReadOutputResults) {
    ChildResult r = runInChild([] {
        TempDir dir;
        String before = ShellUtilities::pwd();
        struct Case {
            std::string script;
            int expected;
            const char* output;
        };
        // The result is 3 both for a script that exits 1 and for a program that cannot be run, so
        // it is not the command's own status; output printed before the failure is still returned.
        const Case cases[] = {
            {"echo hello", 0, "hello\n"},
            {"echo partial; exit 1", 3, "partial\n"},
            {"echo hidden >&2", 0, ""},
            {"exec " + dir.path("never-made"), 3, ""},
        };
        for (const Case& c : cases) {
            ShellCommand command;
            command << "sh"
                    << "-c" << c.script.c_str();
            StringBuffer out;
            StringBuffer err;
            // err stays empty even for echo hidden >&2: it is for runAndReadOutput's own messages,
            // such as the one about the directory below.
            EXPECT_EQ(c.expected, command.runAndReadOutput(out, &err)) << c.script;
            EXPECT_EQ(c.output, str(out)) << c.script;
            EXPECT_EQ("", str(err)) << c.script;
        }

        ShellCommand inDir;
        inDir << "pwd";
        inDir.workingDirectory = dir.path().c_str();
        StringBuffer out;
        EXPECT_EQ(0, inDir.runAndReadOutput(out));
        char* real = realpath(dir.path().c_str(), nullptr);
        EXPECT_EQ(std::string(real) + "\n", str(out));
        free(real);

        // A missing working directory: 2, a message, and no directory change.
        ShellCommand missing;
        missing << "pwd";
        missing.workingDirectory = dir.path("missing").c_str();
        DebugLog log;
        StringBuffer nothing;
        StringBuffer err;
        EXPECT_EQ(2, missing.runAndReadOutput(nothing, &err));
        EXPECT_EQ("", str(nothing));
        EXPECT_EQ("Cannot change directory\n", str(err));
        EXPECT_EQ("runAndReadOutput: pwd\nSetting working directory to " + dir.path("missing") +
                      "\nFailed to set working directory\n",
                  log.text());
        EXPECT_EQ(2, missing.runAndReadOutput(nothing));  // without an error stream
        EXPECT_STREQ(before.c_str(), ShellUtilities::pwd().c_str());

        // A file is no working directory either.
        writeFile(dir.path("file"), "");
        missing.workingDirectory = dir.path("file").c_str();
        EXPECT_EQ(2, missing.runAndReadOutput(nothing));
    });
    EXPECT_CHILD_OK(r);
    EXPECT_EQ("", r.err);  // the commands' standard error was discarded
}

TEST(ShellCommand, RunAndReadOutputLogsTheCommandLine) {
    DebugLog log;
    ShellCommand command;
    command << "echo"
            << "a b";
    StringBuffer out;
    EXPECT_EQ(0, command.runAndReadOutput(out));
    EXPECT_EQ("runAndReadOutput: echo 'a b'\n", log.text());
}

TEST(ShellCommand, SystemWaitsAndLogsItsStatus) {
    TempDir dir;
    ShellCommand command;
    command << "sh"
            << "-c"
            << "exit 3";
    DebugLog log;
    // system returns the raw wait status, to be taken apart with the wait macros; on Linux exit 3
    // arrives, and is logged, as 768.
    int status = command.system();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));
    EXPECT_EQ(
        "system: sh -c 'exit 3'\nResult of: sh -c 'exit 3' is " + std::to_string(status) + "\n",
        log.text());

    ShellCommand missing;
    missing << "true";
    missing.workingDirectory = dir.path("none").c_str();
    DebugLog missingLog;
    // Here 127 is the return value itself and not a wait status to decode, and the log has no
    // result line because the command was never started.
    EXPECT_EQ(127, missing.system());
    EXPECT_EQ("system: true\nSetting working directory to " + dir.path("none") +
                  "\nFailed to set working directory\n",
              missingLog.text());
}

// Whether the file `path` appears; the minute only turns a command that
// never makes it into a failure.
bool waitForFile(const std::string& path) {
    for (int i = 0; i < 6000; ++i) {
        if (FileUtilities::fileExists(path.c_str())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ShellCommand, BackgroundRunsReturnAtOnce) {
    TempDir dir;
    ShellCommand command;
    // The command cannot end before the test makes "go": a call that
    // waited for it would never return.
    command << "sh"
            << "-c"
            << "while [ ! -e go ]; do sleep 0.01; done; touch done";
    command.workingDirectory = dir.path().c_str();
    DebugLog log;
    testsupport::withinSeconds(60, "system_background", [&] { command.system_background(); });
    // done cannot exist yet, since the script is still waiting for go, so this check has no race
    // with the running command.
    EXPECT_FALSE(FileUtilities::fileExists(dir.path("done").c_str()));
    { std::ofstream go(dir.path("go")); }
    EXPECT_TRUE(waitForFile(dir.path("done")));
    EXPECT_EQ(
        "system_background: sh -c 'while [ ! -e go ]; do sleep 0.01; done; touch done'\n"
        "Setting working directory to " +
            dir.path() + "\n",
        log.text());

    ShellCommand missing;
    missing << "touch" << dir.path("never").c_str();
    missing.workingDirectory = dir.path("none").c_str();
    missing.system_background();
    // The absence of a file cannot be waited for, so a wrongly started touch gets 100 ms to show
    // itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(FileUtilities::fileExists(dir.path("never").c_str()));
}

TEST(ShellCommand, PipeFileHolderReadsTheOutput) {
    TempDir dir;
    ShellCommand command;
    command << "sh"
            << "-c"
            << "pwd; echo err >&2";
    command.workingDirectory = dir.path().c_str();
    std::string text;
    {
        PipeFileHolder holder(command);
        ASSERT_NE(nullptr, holder.getFile());
        FileInputStream in(holder.getFile(), false);
        StringBuffer out;
        in.readAll(&out);
        text = str(out);
    }
    char* real = realpath(dir.path().c_str(), nullptr);
    EXPECT_EQ(std::string(real) + "\n", text);
    free(real);

    command.workingDirectory = dir.path("missing").c_str();
    // A missing directory shows up as a null file, so callers must test getFile before reading.
    PipeFileHolder none(command);
    EXPECT_EQ(nullptr, none.getFile());
}

// ---------------------------------------------------------------- execvp

TEST(ShellCommand, ExecvpReplacesTheProcess) {
    TempDir dir;
    std::string out = dir.path("out");
    writeFile(dir.path("in"), "input line\n");
    // A successful execvp never returns, and the child ends with the exit status of sh, which is
    // that of its last echo. Status 99 therefore means that execvp came back.
    ChildResult r = runInChild([&] {
        ShellCommand command;
        command << "sh"
                << "-c"
                << "cat; pwd; echo to-err >&2";
        command.stdoutFile = out.c_str();
        command.stderrFile = dir.path("err").c_str();
        command.stdinFile = dir.path("in").c_str();
        command.workingDirectory = dir.path().c_str();
        command.execvp();
        std::_Exit(99);  // not reached
    });
    EXPECT_CHILD_OK(r);
    char* real = realpath(dir.path().c_str(), nullptr);
    EXPECT_EQ("input line\n" + std::string(real) + "\n", readFile(out));
    free(real);
    EXPECT_EQ("to-err\n", readFile(dir.path("err")));
}

TEST(ShellCommand, FailedExecvpRestoresDescriptorsAndDirectory) {
    TempDir dir;
    ChildResult r = runInChild([&] {
        String before = ShellUtilities::pwd();
        ShellCommand command;
        const std::string program = dir.path("never-made-program");
        command << program.c_str() << "arg";
        command.stdoutFile = dir.path("out").c_str();
        command.stdinFile = dir.path("missing-input").c_str();  // cannot be opened
        command.workingDirectory = dir.path().c_str();
        DebugLog log;
        // The program does not exist, so output is already redirected and the directory changed
        // when the call fails, and both must be undone.
        EXPECT_EQ(2, command.execvp());
        EXPECT_EQ("execvp:\n" + program + "\narg\n===============\nSetting working directory to " +
                      dir.path() + "\nexecvp FAILED:\n" + program + "\narg\n",
                  log.text());
        EXPECT_STREQ(before.c_str(), ShellUtilities::pwd().c_str());
        // -1 means that no saved descriptor is left over. The text printed next must turn up in
        // r.out; if descriptor 1 still pointed at the redirection file, it would land in out
        // instead.
        EXPECT_EQ(-1, command.savedStdout);
        EXPECT_EQ(-1, command.savedStdin);
        std::printf("standard output is back\n");

        ShellCommand badDir;
        badDir << "true";
        badDir.stdoutFile = dir.path("out2").c_str();
        badDir.workingDirectory = dir.path("none").c_str();
        DebugLog badLog;
        EXPECT_EQ(2, badDir.execvp());
        EXPECT_EQ("execvp:\ntrue\n===============\nSetting working directory to " +
                      dir.path("none") + "\nFailed to set working directory\n",
                  badLog.text());
        std::printf("still ours\n");

        ShellCommand empty;
        EXPECT_EQ(1, empty.execvp());
    });
    EXPECT_CHILD_OK(r);
    EXPECT_EQ("standard output is back\nstill ours\n", r.out);
    EXPECT_EQ("", readFile(dir.path("out")));  // truncated on the way, nothing written
}

// ---------------------------------------------------------------- process ids

volatile sig_atomic_t usr1Seen = 0;
void onUsr1(int) { usr1Seen = 1; }

TEST(ProcessIds, AliveSignalledAndKilled) {
    EXPECT_FALSE(isProcessAlive(0));
    EXPECT_FALSE(isProcessAlive(-1));
    EXPECT_TRUE(isProcessAlive(getpid()));
    // Ids beyond the pid range are refused, never cut down to ours.
    long wrapped = (1L << 32) + getpid();
    // Cut to a 32-bit pid_t, the value would be this process: with pid 1234 it is 4294968530,
    // whose low 32 bits are 1234 again.
    EXPECT_FALSE(isProcessAlive(wrapped));
    // Ids of zero or less come back unchanged and nothing is sent, as kill would take them for
    // whole process groups.
    EXPECT_EQ(0, signalProcess_SIGUSR1(0));
    EXPECT_EQ(-5, signalProcess_SIGUSR2(-5));
    EXPECT_EQ(-5, signalProcess_SIGUSR1_ex(-5));

    pid_t dead = fork();
    if (dead == 0) _exit(0);
    // Reaping comes before the checks because a zombie still owns its pid and would count as
    // existing to kill.
    waitpid(dead, nullptr, 0);
    EXPECT_FALSE(isProcessAlive(dead));
    EXPECT_EQ(-1, signalProcess_SIGUSR1(dead));
    try {
        // The _ex form throws a pointer where the plain one above returns -1; the message is the
        // system's text for the error with a newline added.
        signalProcess_SIGUSR2_ex(dead);
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        EXPECT_STREQ("No such process\n", e->toString().c_str());
    }

    ChildResult r = runInChild([] {
        signal(SIGUSR1, onUsr1);
        // A signal sent to oneself is delivered before kill returns when it is unblocked and the
        // process has one thread, so the flag can be read at once. The handler must be in place
        // first, since SIGUSR1 ends a process by default.
        EXPECT_EQ(1, signalProcess_SIGUSR1_ex(getpid()));
        EXPECT_EQ(1, usr1Seen);
        long beyond = (1L << 32) + getpid();
        EXPECT_EQ(-1, signalProcess_SIGUSR1(beyond));
        killProcess(beyond);  // must not reach this process
        // To kill, 0 means the sender's process group and -1 every process it may signal, so these
        // calls must do nothing; the child reaching its normal exit is the evidence.
        killProcess(0);
        killProcess(-1);
    });
    EXPECT_CHILD_OK(r);

    pid_t victim = fork();
    if (victim == 0) {
        pause();
        _exit(0);
    }
    killProcess(victim);
    int status = 0;
    waitpid(victim, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGKILL, WTERMSIG(status));
}

}  // namespace
}  // namespace _jyx_telva_utl
