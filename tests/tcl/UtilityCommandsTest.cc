// The utility Tcl commands: list scanners, option-list matching, type and
// comparison commands, the Lisp printer, process, channel and host
// commands, native calls and feeding standard input.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "tcl/UtilityCommands.h"

namespace tcl_test {
namespace {

using _jyx_telva_tcl::utl::getProcessTime;
using _jyx_telva_tcl::utl::PelmartclUtlInit;

class UtilityCommandsTest : public TclTest {
  protected:
    void SetUp() override {
        // The base fixture has to run first, as the commands are registered in the interpreter it
        // provides.
        TclTest::SetUp();
        PelmartclUtlInit(interp);
    }

    // The completion code and result text of a script.
    std::pair<int, std::string> evaluate(const std::string& script) {
        // Unlike a helper that returns text alone, this also gives the completion code, so scripts
        // that are meant to fail can be checked. Evaluation is at global level.
        int code = Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        // The text is copied into the pair at once, because Tcl's pointer is good only until the
        // result changes.
        return {code, Tcl_GetStringResult(interp)};
    }

    struct Case {
        const char* script;
        int code;
        const char* result;
    };
    // Runs the rows in order in one interpreter, so a variable set by one row is still there for
    // the next. The script is printed on failure to tell which row it was.
    void checkAll(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) {
            auto outcome = evaluate(c->script);
            EXPECT_EQ(outcome.first, c->code) << c->script;
            EXPECT_EQ(outcome.second, c->result) << c->script;
        }
    }
};

// listItem gives the index just past the first element: 5 for {a b} c, whose braced part is five
// characters long. getElement gives the first and last index of the element's text, braces
// included, the start of the next element, and whether it is braced. For the same string from 0
// that is 0 4 6 1. Blanks at the start position are skipped, a negative start counts as 0, and a
// start at or past the end gives an empty result.
TEST_F(UtilityCommandsTest, ListScanners) {
    // searchElement gives the start of the first match and a trailing blank, or -1. An end of -1
    // sets no limit. Otherwise the element has to start at or before the end: beta, at index 6, is
    // found with 6 but not with 3. The beginning of an element is enough, so be finds beta, and
    // the raw text is compared, so {x matches at the brace.
    const Case cases[] = {
        {"::List::listItem {{a b} c}", TCL_OK, "5"},
        {"::List::listItem { a}", TCL_OK, "0"},
        {"::List::listItem {}", TCL_OK, "0"},
        {"::List::listItem {a\\ b c}", TCL_OK, "4"},
        {"::List::listItem {a{b c}d e}", TCL_OK, "7"},
        {"::List::listItem", TCL_ERROR, "wrong # args: should be \"::List::listItem string\""},
        {"::List::getElement {{a b} c} 0", TCL_OK, "0 4 6 1"},
        {"::List::getElement {{a b} c} 6", TCL_OK, "6 6 7 0"},
        {"::List::getElement {{a b} c} 5", TCL_OK, "6 6 7 0"},
        {"::List::getElement {{a b} c} 7", TCL_OK, ""},
        {"::List::getElement {{a b} c} 70", TCL_OK, ""},
        {"::List::getElement {{a b} c} -4", TCL_OK, "0 4 6 1"},
        {"::List::getElement {ab   cd} 0", TCL_OK, "0 1 5 0"},
        {"::List::getElement {ab   } 2", TCL_OK, ""},
        {"::List::getElement {} 0", TCL_OK, ""},
        {"::List::getElement \"\\} a\" 0", TCL_OK, ""},
        {"::List::getElement {a b} x", TCL_ERROR, "expected integer but got \"x\""},
        {"::List::getElement {a b}", TCL_ERROR,
         "wrong # args: should be \"::List::getElement string start\""},
        {"::List::searchElement {alpha beta} 0 -1 be", TCL_OK, "6 "},
        {"::List::searchElement {alpha beta} 0 -1 gamma", TCL_OK, "-1 "},
        {"::List::searchElement {alpha beta} 0 -1 alpha", TCL_OK, "0 "},
        {"::List::searchElement {alpha beta} 0 3 beta", TCL_OK, "-1 "},
        {"::List::searchElement {alpha beta} 0 6 beta", TCL_OK, "6 "},
        {"::List::searchElement {alpha betamax} 0 6 betam", TCL_OK, "6 "},
        {"::List::searchElement {alpha beta} 5 2 beta", TCL_OK, "-1 "},
        {"::List::searchElement {alpha beta} 1 99 alpha", TCL_OK, "-1 "},
        {"::List::searchElement {{x y} z} 0 -1 \"{x\"", TCL_OK, "0 "},
        {"::List::searchElement {} 0 -1 a", TCL_OK, "-1 "},
        {"::List::searchElement {a b} 0 x a", TCL_ERROR, "expected integer but got \"x\""},
        {"::List::searchElement {a b} 0 1", TCL_ERROR,
         "wrong # args: should be \"::List::searchElement string start end element\""},
    };
    checkAll(std::begin(cases), std::end(cases));
}

TEST_F(UtilityCommandsTest, OptionListMatch) {
    // Shared by the rows with too few arguments, including a key without its pattern.
    const char* usage = "wrong # args: should ?mode? list key valuePattern key? valuePattern?";
    // Each key given must be in the list with a matching value, in whatever order. A key is looked
    // for at every position, not only at even ones: in {1 -a -a 2} the first -a is at index 1 and
    // its value is the second -a, so 2 does not match. A key at the very end counts as having an
    // empty value. An invalid regular expression is no match, while a malformed list is an error.
    const Case cases[] = {
        {"::List::optionListMatch {-a 1 -b 2} -a 1 -b 2", TCL_OK, "1"},
        {"::List::optionListMatch {-a 1 -b 2} -b 2 -a 1", TCL_OK, "1"},
        {"::List::optionListMatch {-a 1 -b 2} -a 1 -b 3", TCL_OK, "0"},
        {"::List::optionListMatch -exact {-a 1} -a 1", TCL_OK, "1"},
        {"::List::optionListMatch -exact {-a 1*} -a 1", TCL_OK, "0"},
        {"::List::optionListMatch {-a 1} -c *", TCL_OK, "0"},
        {"::List::optionListMatch -glob {-a abc} -a a*", TCL_OK, "1"},
        {"::List::optionListMatch {-a abc} -a A*", TCL_OK, "0"},
        {"::List::optionListMatch -regexp {-a abc} -a {^a.c$}", TCL_OK, "1"},
        {"::List::optionListMatch -regexp {-a abc} -a {(}", TCL_OK, "0"},
        {"::List::optionListMatch {x -a} -a {}", TCL_OK, "1"},
        {"::List::optionListMatch {1 -a -a 2} -a 2", TCL_OK, "0"},
        {"::List::optionListMatch -bad {-a 1} -a 1", TCL_ERROR,
         "bad search mode : must be -exact, -glob, or -regexp"},
        {"::List::optionListMatch {-a 1} -a", TCL_ERROR, usage},
        {"::List::optionListMatch {-a 1}", TCL_ERROR, usage},
        {"::List::optionListMatch", TCL_ERROR, usage},
        {"::List::optionListMatch \"{\" -a 1", TCL_ERROR, "unmatched open brace in list"},
    };
    checkAll(std::begin(cases), std::end(cases));
}

TEST_F(UtilityCommandsTest, TypeofBoolAndComparisons) {
    // A literal 5 has no internal type until incr makes it an int. The signed row with both ends
    // of the 64-bit range would go wrong if the comparison subtracted its operands. In the
    // unsigned commands -1 stands for the largest value, 18446744073709551615, so it is not less
    // than 0. The message of sign_le for a bad number has no quotes and ends in a newline, unlike
    // that of bool.
    const Case cases[] = {
        {"set x 5; typeof $x", TCL_OK, ""},
        {"set x 5; incr x 0; typeof $x", TCL_OK, "int"},
        {"typeof [list a b]", TCL_OK, "list"},
        {"typeof [MATH_PLUS 1 2]", TCL_OK, "wideInt"},
        {"typeof", TCL_ERROR, "wrong # args: should be \"typeof type object\""},
        {"bool 5", TCL_OK, "1"},
        {"bool 0", TCL_OK, "0"},
        {"bool x", TCL_ERROR, "expected integer but got \"x\""},
        {"bool 1 2", TCL_ERROR, "wrong # args: should be \"bool bool number\""},
        {"::Utilities::sign_le 5 5", TCL_OK, "1"},
        {"::Utilities::sign_lt -1 0", TCL_OK, "1"},
        {"::Utilities::sign_gt 9223372036854775807 -9223372036854775808", TCL_OK, "1"},
        {"::Utilities::sign_ge 2 3", TCL_OK, "0"},
        {"::Utilities::unsign_gt 2 3", TCL_OK, "0"},
        {"::Utilities::unsign_lt -1 0", TCL_OK, "0"},
        {"::Utilities::unsign_gt 18446744073709551615 1", TCL_OK, "1"},
        {"::Utilities::unsign_le 0x10 16", TCL_OK, "1"},
        {"::Utilities::unsign_ge 1 2", TCL_OK, "0"},
        {"::Utilities::sign_le 5 x", TCL_ERROR, "expected integer but got x\n"},
        {"::Utilities::sign_le 5", TCL_ERROR,
         "wrong # args: should be \"::Utilities::sign_le sign_le x1 x2\""},
    };
    checkAll(std::begin(cases), std::end(cases));
}

TEST_F(UtilityCommandsTest, ApplyKeepsBothForms) {
    // The lappend row changes w, a local variable of f, which works only if the function runs in
    // the caller's frame. In the last row {a b} could also be a lambda with parameter a and body
    // b; the command of that name wins.
    const Case cases[] = {
        // The program's form: the function with the list's elements, in the
        // caller's scope, no substitution.
        {"proc f {} { set w {}; apply lappend {w x {y z}}; return $w }; f", TCL_OK, "x {y z}"},
        {"apply list {{$notSubstituted} [neither]}", TCL_OK, "{$notSubstituted} {[neither]}"},
        {"apply list {}", TCL_OK, ""},
        {"apply error {boom}", TCL_ERROR, "boom"},
        {"apply list \"{\"", TCL_ERROR, "unmatched open brace in list"},
        {"apply list", TCL_ERROR, "wrong # args: should be \"apply apply function list\""},
        // Tcl's lambdas.
        {"apply {{x y} {expr {$x * $y}}} 6 7", TCL_OK, "42"},
        {"apply {{} {return none}}", TCL_OK, "none"},
        {"apply {x {namespace current} ::tcl} 1", TCL_OK, "::tcl"},
        {"history add {set a 1}; string trim [history]", TCL_OK, "1  set a 1"},
        // A command whose name reads as a lambda is still called.
        {"proc {a b} {args} { return called }; apply {a b} {}", TCL_OK, "called"},
    };
    checkAll(std::begin(cases), std::end(cases));
}

TEST_F(UtilityCommandsTest, RegisteringAgainKeepsTclsApply) {
    // SetUp has registered the commands once already. If this second call took the replaced apply
    // for Tcl's own, the lambda below would no longer reach the real one.
    PelmartclUtlInit(interp);
    EXPECT_EQ(run("apply {{x} {expr {$x + 1}}} 1"), "2");
    EXPECT_EQ(run("apply list {a b}"), "a b");
}

TEST_F(UtilityCommandsTest, LispPrinter) {
    // Lists get a leading quote mark, strings are quoted and escaped, and several arguments are
    // joined by a blank. What prints bare depends on the internal type, not on the look of the
    // text: adding 0 to the list's element turns that very object into a number, so "1" becomes 1
    // in the third row. The literal 2.5 stays a quoted string.
    const Case cases[] = {
        {"t2l", TCL_OK, ""},
        {"set l [list a 1]; t2l $l", TCL_OK, "'(\"a\" \"1\")"},
        {"set l [list a 1]; expr {[lindex $l 1] + 0}; t2l $l", TCL_OK, "'(\"a\" 1)"},
        {"t2l [list [list a b] c] x", TCL_OK, "'((\"a\" \"b\") \"c\") \"x\""},
        {"t2l [lreplace [list a] 0 0]", TCL_OK, "'()"},
        {"t2l {a\"b\\c}", TCL_OK, "\"a\\\"b\\\\c\""},
        {"set n 5; incr n 0; t2l $n 2.5", TCL_OK, "5 \"2.5\""},
    };
    checkAll(std::begin(cases), std::end(cases));
}

// ---- Processes ------------------------------------------------------------------

TEST_F(UtilityCommandsTest, UniqueProcessIdentity) {
    std::string own = run("::Utilities::getUniqueProcessId");
    EXPECT_EQ(run("::Utilities::getUniqueProcessId"), own);
    // The identity is the process id, a dot and the start time, so a later process that gets the
    // same id is still told apart.
    EXPECT_EQ(own, std::to_string(getpid()) + "." + std::to_string(getProcessTime(getpid())));
    EXPECT_NE(getProcessTime(getpid()), 0u);
    EXPECT_EQ(run(("::Utilities::getUniqueProcessId " + std::to_string(getpid())).c_str()), own);
    EXPECT_EQ(run(("::Utilities::isUniqueProcessExist " + own).c_str()), "1");
    // The same id with a start time one higher stands for such a later process, and must not be
    // found.
    std::string otherStart =
        std::to_string(getpid()) + "." + std::to_string(getProcessTime(getpid()) + 1);
    EXPECT_EQ(run(("::Utilities::isUniqueProcessExist " + otherStart).c_str()), "0");
    EXPECT_EQ(run("::Utilities::isUniqueProcessExist {}"), "0");
    // Text without both parts is answered with 0, not with an error.
    EXPECT_EQ(run("::Utilities::isUniqueProcessExist 12"), "0");
    auto bad = evaluate("::Utilities::getUniqueProcessId abc");
    EXPECT_EQ(bad.first, TCL_ERROR);
    EXPECT_EQ(bad.second, "expected a process identifier but got \"abc\"");
    // No process has the id 0 here, and 0 is the answer for a start time that cannot be read.
    EXPECT_EQ(getProcessTime(0), 0u);
}

// A process name holding blanks and parentheses does not shift the fields:
// the start time is read from the last ")" on.
TEST_F(UtilityCommandsTest, ProcessTimeOfAnOddlyNamedProcess) {
    testsupport::TempDir work;
    std::string link = work.path("a b) c");
    // Linux names a process after the file it was started from, so running sleep through this link
    // puts "(a b) c)" into the stat line.
    ASSERT_EQ(symlink("/bin/sleep", link.c_str()), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(link.c_str(), link.c_str(), "5", (char*)nullptr);
        // Reached only if the program could not be started. _exit keeps the child from going on
        // with the parent's tests and exit handlers.
        _exit(127);
    }
    // Wait until the child runs the new program.
    char stat[256] = "";
    std::string path = "/proc/" + std::to_string(child) + "/stat";
    // Until exec has happened the line still shows the test program's name. The loop gives up
    // after 6000 waits of 10 ms, about a minute.
    for (int i = 0; i < 6000 && std::string(stat).find("(a b) c)") == std::string::npos; ++i) {
        usleep(10000);
        FILE* file = fopen(path.c_str(), "r");
        if (file != nullptr) {
            // One byte is left free for the terminator set below.
            size_t n = fread(stat, 1, sizeof stat - 1, file);
            stat[n] = '\0';
            fclose(file);
        }
    }
    // Both times are read while the child is alive, since its /proc entry is gone once it has been
    // reaped.
    unsigned long long childStart = getProcessTime((unsigned long)child);
    unsigned long long ownStart = getProcessTime((unsigned long)getpid());
    // The cleanup comes before the checks, because a failing ASSERT leaves the test at once and
    // would leave the child and the link behind.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    unlink(link.c_str());
    ASSERT_NE(std::string(stat).find("(a b) c)"), std::string::npos) << stat;
    EXPECT_GE(childStart, ownStart);
    // Start times count clock ticks. At the usual 100 a second the limit is about 1000 seconds,
    // wide enough for a slow machine, while a value from a neighbouring field would hardly fall in
    // the range.
    EXPECT_LT(childStart - ownStart, 100000u);
}

TEST_F(UtilityCommandsTest, ProcessExistenceAndGroups) {
    EXPECT_EQ(run(("::Utilities::isProcessExist " + std::to_string(getpid())).c_str()), "1");
    EXPECT_EQ(run("::Utilities::isProcessExist 0"), "0");
    EXPECT_EQ(run("::Utilities::isProcessExist abc"), "0");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    // The child has to be reaped first: a process that has ended but was not waited for still
    // keeps its id.
    waitpid(child, nullptr, 0);
    std::string dead = std::to_string(child);
    EXPECT_EQ(run(("::Utilities::isProcessExist " + dead).c_str()), "0");

    // Without an argument the command answers for the calling process, as the next check does with
    // its id spelled out.
    EXPECT_EQ(run("::Utilities::getpgid"), std::to_string(getpgrp()));
    EXPECT_EQ(run(("::Utilities::getpgid " + std::to_string(getpid())).c_str()),
              std::to_string(getpgrp()));
    auto gone = evaluate("::Utilities::getpgid " + dead);
    EXPECT_EQ(gone.first, TCL_ERROR);
    // The system's text for an unknown process is passed on as the result.
    EXPECT_EQ(gone.second, "No such process");

    EXPECT_EQ(run("::Utilities::getCurrentUser"), std::to_string(getuid()));
    auto extra = evaluate("::Utilities::getCurrentUser now");
    EXPECT_EQ(extra.second, "wrong # args: should be \"::Utilities::getCurrentUser\"");
    EXPECT_EQ(run("::Utilities::allowSetForegroundWindow anything"), "");
}

// setsid makes the process a session leader; a second call then fails with
// the system's message. Run in a child, which reports by its status.
TEST_F(UtilityCommandsTest, Setsid) {
    // A process that leads its group may not call setsid. A fresh child does not lead one, so its
    // first call can succeed, and the session of the test program stays as it is.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int first = Tcl_EvalEx(interp, "::Utilities::setsid", -1, 0);
        bool leader = getsid(0) == getpid();
        int second = Tcl_EvalEx(interp, "::Utilities::setsid", -1, 0);
        bool message = std::string(Tcl_GetStringResult(interp)) == "Operation not permitted";
        // Assertions made in the child would not reach the parent, so the four findings are folded
        // into the exit status.
        _exit(first == TCL_OK && leader && second == TCL_ERROR && message ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Checks for a normal exit too, as the exit status means nothing if the child was ended by a
    // signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// ---- Channels and descriptors ----------------------------------------------------

TEST_F(UtilityCommandsTest, DescriptorsOfChannels) {
    testsupport::TempDir work;
    std::string file = work.path("utility-descriptor.txt");
    // Opened with w+ because the command needs a channel that can be read; the write-only channel
    // further down is refused.
    run(("set f [open {" + file + "} w+]").c_str());
    int fd = std::stoi(run("::Utilities::getSocketDescriptor $f"));
    struct stat byDescriptor, byName;
    ASSERT_EQ(fstat(fd, &byDescriptor), 0);
    ASSERT_EQ(stat(file.c_str(), &byName), 0);
    // The same inode shows that the number belongs to the file that was opened and not to some
    // other descriptor.
    EXPECT_EQ(byDescriptor.st_ino, byName.st_ino);

    EXPECT_EQ(run(("::Utilities::set_close_on_exec_flag " + std::to_string(fd) + " 1").c_str()),
              "");
    // The flag is read back from the system, as the command itself returns only an empty result.
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    run(("::Utilities::set_close_on_exec_flag " + std::to_string(fd) + " 0").c_str());
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    run("close $f");

    // A descriptor number high enough not to be open in the test program.
    auto closed = evaluate("::Utilities::set_close_on_exec_flag 987 1");
    EXPECT_EQ(closed.first, TCL_ERROR);
    EXPECT_EQ(closed.second, "bad file number");
    // Only the first two elements are compared; the third is the message text.
    EXPECT_EQ(run("lrange $::errorCode 0 1"), "POSIX EBADF");

    auto unknown = evaluate("::Utilities::getSocketDescriptor nochannel");
    EXPECT_EQ(unknown.first, TCL_ERROR);
    EXPECT_EQ(unknown.second, "can not find channel named \"nochannel\"");
    run(("set f [open {" + file + "} w]").c_str());
    auto writeOnly = evaluate("::Utilities::getSocketDescriptor $f");
    EXPECT_EQ(writeOnly.first, TCL_ERROR);
    // The failure is told by the code alone, with no message.
    EXPECT_EQ(writeOnly.second, "");
    run("close $f");
    unlink(file.c_str());
}

// dup_test queues a command on standard input, preceded by the command that
// gives the original input back.
TEST_F(UtilityCommandsTest, FeedingStandardInput) {
    struct stat before;
    // Remembers which file standard input refers to, for the comparison at the end.
    ASSERT_EQ(fstat(0, &before), 0);
    testsupport::TempDir work;
    std::string file = work.path("utility-stdin.tcl");
    auto missing = evaluate("::Utilities::dup_test {" + file + "}");
    EXPECT_EQ(missing.first, TCL_ERROR);
    EXPECT_EQ(missing.second, "_DupTest: wrong number of arguments: should be file,command");
    // An empty command is accepted and queues nothing that the read below would find.
    EXPECT_EQ(run(("::Utilities::dup_test {" + file + "} {}").c_str()), "");
    EXPECT_EQ(run(("::Utilities::dup_test {" + file + "} {puts hello}").c_str()), "");
    char text[128];
    // Reads the descriptor directly, past the buffers of Tcl and stdio, to see exactly the bytes
    // that were queued.
    ssize_t n = read(0, text, sizeof text - 1);
    ASSERT_GT(n, 0);
    text[n] = '\0';
    // The command that restores the input comes first on the line, so it takes effect before the
    // queued one runs.
    EXPECT_STREQ(text, "::Utilities::revert_stdin;puts hello");
    // The queued text was only read here, not evaluated, so the input has to be given back by
    // hand.
    EXPECT_EQ(run("::Utilities::revert_stdin"), "");
    struct stat after;
    ASSERT_EQ(fstat(0, &after), 0);
    // Inode and device together identify a file; an inode number alone can occur on several
    // devices.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_dev, before.st_dev);
    unlink(file.c_str());
}

// ---- Native calls and hosts ------------------------------------------------------

int twice(int a) { return 2 * a; }
// Depends on the order of its arguments: 10 and 3 give 7, but swapped they would give -7.
int difference(int a, int b) { return a - b; }

TEST_F(UtilityCommandsTest, NativeCalls) {
    // The commands take the function's address as a decimal number, which holds only within this
    // process.
    std::string one = std::to_string((long)(intptr_t)&twice);
    std::string two = std::to_string((long)(intptr_t)&difference);
    EXPECT_EQ(run(("::Utilities::cfunction_invoke_1 " + one + " 21").c_str()), "42");
    // An argument that is no number is passed as 0, so twice returns 0 and no error is raised.
    EXPECT_EQ(run(("::Utilities::cfunction_invoke_1 " + one + " x").c_str()), "0");
    EXPECT_EQ(run(("::Utilities::cfunction_invoke_2 " + two + " 10 3").c_str()), "7");
    // The address 0 is refused with an error and an empty message instead of being called.
    auto null = evaluate("::Utilities::cfunction_invoke_1 0 1");
    EXPECT_EQ(null.first, TCL_ERROR);
    EXPECT_EQ(null.second, "");
    // The address, unlike the arguments, must be a number, and a word in its place is an error.
    auto word = evaluate("::Utilities::cfunction_invoke_2 f 1 2");
    EXPECT_EQ(word.first, TCL_ERROR);
    EXPECT_EQ(word.second, "expected integer but got \"f\"");
}

TEST_F(UtilityCommandsTest, HostInfo) {
    EXPECT_EQ(run("host_info official_name localhost"), "localhost");
    EXPECT_EQ(run("expr {{127.0.0.1} in [host_info addresses localhost]}"), "1");
    // Only the counts are compared, one name for each address, since a machine may give localhost
    // several addresses.
    EXPECT_EQ(run("expr {[llength [host_info address_name localhost]] == "
                  "[llength [host_info addresses localhost]]}"),
              "1");
    EXPECT_EQ(run("lindex [host_info address_name localhost] 0"), "localhost");
    EXPECT_EQ(run("host_info official_name 127.0.0.1"), "localhost");
    run("host_info aliases 127.0.0.1");  // a list, possibly empty
    auto option = evaluate("host_info everything localhost");
    EXPECT_EQ(option.first, TCL_ERROR);
    EXPECT_EQ(option.second,
              "wrong # args: should be \"host_info  "
              "[addresses|address_name|official_name|aliases] host\"");
    // A name the resolver refuses without asking the network.
    auto failed = evaluate("host_info addresses bad..name");
    EXPECT_EQ(failed.first, TCL_ERROR);
    EXPECT_EQ(failed.second, "host lookup failure: bad..name (HOST_NOT_FOUND)");
    // The error code is a list of the class, a readable text and the symbolic name, so scripts can
    // test the last part without parsing the message.
    EXPECT_EQ(run("set ::errorCode"), "INET {host not found} HOST_NOT_FOUND");
}

}  // namespace
}  // namespace tcl_test
