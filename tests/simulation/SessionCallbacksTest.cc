// The session's callbacks and public commands over the logging companion
// that plays the debugger side: routing by connection name, the public
// aliases following the debugger's connection, the public evaluations, the
// users' scripts and the requests the public commands send, also through
// the plain names the installation gives them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "simulation/LifeCycleModel.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SessionCallbacks.h"
#include "simulation/SessionFiles.h"
#include "simulation/SessionTranscript.h"
#include "simulation/SimulationTestSupport.h"
#include "support/ThrownText.h"
#include "tcl/Interpreter.h"

namespace simulation_test {
namespace {

// The form in which the companion logs a request (tests/tcl/net/
// companion.tcl): each backslash doubled, each line end written "\n".
std::string logged(const TclObject& request) {
    std::string out;
    // One pass over the original characters, so a backslash written here is not doubled again. A
    // backslash followed by the letter n comes out as two backslashes and n, a real line end as
    // one backslash and n, and the two stay distinct in the log.
    for (const char* p = request.getString(); *p != '\0'; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '\n')
            out += "\\n";
        else if (*p == '\r')
            out += "\\r";
        else
            out += *p;
    }
    return out;
}

// The request wrapper: {::v2::gdb::gui_tcl_call EXPRESSION WAIT}.
std::string call(const TclObject& expression, int wait) {
    // The expression goes in as one nested element, so its quoting is that of Tcl's own list form.
    // Expected requests have to be built from lists in the same way; joining the words by hand
    // would differ as soon as one is empty or holds a space.
    return logged(listOf({"::v2::gdb::gui_tcl_call", expression, wait}));
}

// Looks into a session's public interpreter from the outside: which command an alias leads to, and
// what a script printed there. Both work on the interpreter of the session passed in, so a test
// with several sessions can ask each one separately.
class SessionCallbacksTest : public SimulationTest {
  protected:
    // Asks `interp alias PATH ALIAS`, which answers with the target command followed by the
    // arguments fixed in front of the caller's own. A caller therefore compares against text such
    // as "COMMAND -overrideconnection NAME".
    std::string aliasOf(SimulationSession* session, const char* alias) {
        TclObject query = listOf(
            {"interp", "alias", session->getPublicInterpreter()->getInterpreterPath(), alias});
        return text(query.eval());
    }
    // Redefines `puts` in the public interpreter to collect its arguments
    // in ::printed.
    void collectPrints(SimulationSession* session) {
        // The original `puts` is deleted, not kept aside, so the interpreter prints nothing more
        // for the rest of its life. Each call adds one element holding its whole argument list,
        // which keeps `puts a` and `puts stderr a` apart.
        session->getPublicInterpreter()->eval(listOf(
            {"eval",
             "set ::printed {}; rename puts {}; proc puts {args} {lappend ::printed $args}"}));
    }
    std::string printed(SimulationSession* session) {
        return text(session->getPublicInterpreter()->eval(listOf({"set", "::printed"})));
    }
};

// The name given to the callback selects the session, and the script then runs in that session's
// public interpreter. An unknown name is an error of the lookup itself, before any script is
// evaluated.
TEST_F(SessionCallbacksTest, ACallbackReachesTheSessionItNames) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    std::string name = session->getUniqueIdentifier().c_str();
    EXPECT_EQ(callback("::v2::simulation::public_eval", name, "{expr {6 * 7}}"), "42");
    EXPECT_EQ(callback("::v2::simulation::public_eval", "nobody", "{expr 1}"),
              "error: Unable to find Connection Object");
    // The public interpreter's error is the callback's.
    EXPECT_EQ(callback("::v2::simulation::public_eval", name, "{error oops}"), "error: oops\n");
}

TEST_F(SessionCallbacksTest, TwoSessionsOnOneNameTheLaterWins) {
    // The package has to be loaded before the rename, since the command must exist to be moved
    // aside. The replacement ignores its prefix and hands every caller the same name, which makes
    // the two sessions below collide.
    run("pelmar_package_require Utilities:Identifier\n"
        "rename ::Utilities::createUniqueIdentifier ::realCreate\n"
        "proc ::Utilities::createUniqueIdentifier {prefix} {return SharedName}");
    SimulationSession* first = sessionOf(makeSimulation(dir.path("a")));
    SimulationSession* second = sessionOf(makeSimulation(dir.path("b")));
    // The replacement is deleted first because `rename` refuses a target name that already exists.
    // After this, identifiers are made by the real command again.
    run("rename ::Utilities::createUniqueIdentifier {}\n"
        "rename ::realCreate ::Utilities::createUniqueIdentifier");
    // Each session has its own public interpreter, so `who` is a separate variable in each. The
    // value that the callback reads back shows which of the two sessions the shared name led to.
    SessionScripts::of(first)->publicEval(listOf({"set who first"}));
    SessionScripts::of(second)->publicEval(listOf({"set who second"}));
    EXPECT_EQ(callback("::v2::simulation::public_eval", "SharedName", "{set who}"), "second");
}

// An `-overrideconnection` with an empty value is not taken as routing information. Both words
// stay in front of `hello`, and the session's request passes all three on as the arguments of
// `puts`.
TEST_F(SessionCallbacksTest, AnEmptyOverrideStaysAmongTheArguments) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    GdbSession* gdb = gdbOf(document);
    // Takes what opening the simulation has logged out of the way; the count of two below covers
    // just what follows.
    newRequests();
    // Called back through the debugger's connection: the connection names
    // the session, and the two words reach the method.
    TclObject answer = gdb->getConnection()->call(
        listOf({"eval",
                "companion::callback ::v2::simulation::public::remote_puts "
                "-overrideconnection {} hello"}));
    (void)answer;
    std::vector<std::string> requests = newRequests();
    ASSERT_EQ(requests.size(), 2u);  // the eval above, then the session's request
    EXPECT_EQ(requests[1],
              call(listOf({"eval", "puts", listOf({"-overrideconnection", "", "hello"})}), 1));
}

// The name fixed in the aliases has to be the one under which the session can be found at that
// moment: its own identifier until the debugger opens, the connection's name while it is open, and
// its own again after the close. The same check therefore runs in all three states.
TEST_F(SessionCallbacksTest, TheAliasesFollowTheDebuggersConnection) {
    ObjRef<gdb_test::LoggingCompanionRunner> runner(
        new gdb_test::LoggingCompanionRunner(dir.path("requests.log")));
    Document* document = makeSimulation("", runner);
    SimulationSession* session = sessionOf(document);
    GdbSession* gdb = gdbOf(document);
    const std::string own = session->getUniqueIdentifier().c_str();
    // clang-format off
    const struct {
        // The name as a user's script sees it in the public interpreter.
        const char* alias;
        // The callback that the alias leads to, without the connection arguments that follow it.
        const char* target;
    } aliases[] = {
        {"::v2::simulation::public::impl::show_file",     "::v2::simulation::public::show_file"},
        {"::v2::simulation::public::impl::new_wave_name", "::v2::simulation::public::new_wave_name"},
        {"remove_timed_action",                           "::v2::simulation::public::remove_timed_action"},
        {"acquire_to_analysis",                           "::v2::simulation::public::acquire_to_analysis"},
    };
    // clang-format on
    auto expectAliases = [&](const std::string& connection) {
        for (const auto& a : aliases)
            EXPECT_EQ(aliasOf(session, a.alias),
                      std::string(a.target) + " -overrideconnection " + connection);
        // Every public command of the table, the same way.
        for (const SimulationSession::CallbackRow& row : SimulationSession::callbackTable()) {
            // An empty name marks a row that has no public command; such a row has no alias to
            // look up.
            std::string alias = _jyx_telva_v2::simulation::publicAliasName(row);
            if (alias.empty()) continue;
            EXPECT_EQ(aliasOf(session, alias.c_str()),
                      _jyx_telva_v2::simulation::callbackCommand(row) + " -overrideconnection " +
                          connection);
        }
    };
    expectAliases(own);
    gdb->open(gdb_test::startRequest("/bin/true", "", listOf({}), listOf({})));
    ASSERT_TRUE(gdb->isAlive());
    std::string connection = gdb->getTclConnectionName().c_str();
    // If the two names were equal, the checks after the opening would pass even with aliases that
    // had never moved.
    EXPECT_NE(connection, own);
    EXPECT_EQ(session->getTclConnectionName().c_str(), connection);
    expectAliases(connection);
    // A public command from the user's script reaches this session.
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(
                  listOf({"::v2::simulation::public::impl::show_file nothing"}))),
              "");
    gdb->close(GdbSession::KillGdb);
    expectAliases(own);
    EXPECT_EQ(session->getTclConnectionName().c_str(), own);
}

// The trace script gets `eval {}` as its answer whether the evaluation succeeds or fails. The
// result or the error message is printed through the public interpreter's `puts` instead, which is
// why the prints are collected before the first callback.
TEST_F(SessionCallbacksTest, PublicEvaluationsPrintAndAnswerTheTraceScript) {
    SimulationSession* session = sessionOf(makeSimulation());
    std::string name = session->getUniqueIdentifier().c_str();
    collectPrints(session);
    EXPECT_EQ(callback("::v2::simulation::public_eval_and_return_action", name, "{expr {2 + 3}}"),
              "eval {}");
    EXPECT_EQ(callback("::v2::simulation::public_eval_and_return_action", name, "{error failed}"),
              "eval {}")
        << "the error goes no further";
    // Two calls were collected. The first had the single argument 5. The second had the message
    // with a line end added; that argument is braced once within its own argument list and once
    // more as an element of the outer list.
    EXPECT_EQ(printed(session), "5 {{failed\n}}");
}

// A user script runs with dontWriteTranscript at 1, and the flag must be 0 again afterwards on the
// error path as well. If it stayed at 1, later commands would go on running as if they were still
// inside the script.
TEST_F(SessionCallbacksTest, UserScriptsRunWithoutTranscriptAndReportTheirErrors) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    SimulationSession* session = sessionOf(document);
    std::string good = dir.path("good.tcl");
    // The script copies the flag while it runs, since its value during the run can't be seen from
    // outside once eval_user_script has returned. The temporary stream closes at the end of the
    // statement, so the file is complete before it is evaluated.
    std::ofstream(good) << "set ::during $::v2::simulation::public::impl::dontWriteTranscript\n";
    SessionScripts::of(session)->eval_user_script(String(good.c_str()));
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(listOf({"set ::during"}))), "1");
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(
                  listOf({"set ::v2::simulation::public::impl::dontWriteTranscript"}))),
              "0")
        << "put back";
    newRequests();
    SessionScripts::of(session)->eval_user_script(String(""));
    EXPECT_TRUE(newRequests().empty()) << "an empty path runs nothing";
    std::string bad = dir.path("bad.tcl");
    std::ofstream(bad) << "error {broken on purpose}\n";
    // The script's error does not reach the caller: it becomes a single request that prints on the
    // companion's stderr.
    SessionScripts::of(session)->eval_user_script(String(bad.c_str()));
    std::vector<std::string> requests = newRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(
        requests[0],
        call(listOf({"puts", "stderr", "\nError executing user script:\nbroken on purpose\n\n"}),
             1));
    EXPECT_EQ(text(SessionScripts::of(session)->publicEval(
                  listOf({"set ::v2::simulation::public::impl::dontWriteTranscript"}))),
              "0")
        << "put back after an error too";
    // While the debugger's IPC is busy nothing is sent, and nothing thrown.
    std::string connection = gdbOf(document)->getTclConnectionName().c_str();
    // The busy notice is addressed by the debugger's connection name, not by the session's own
    // identifier.
    callback("::gdb::ipc_busy_callback", connection, "");
    SessionScripts::of(session)->eval_user_script(String(bad.c_str()));
    EXPECT_TRUE(newRequests().empty());
}

// The transcript's commands, and `schedule`, noted in the public
// interpreter's ::replayed and ::scheduled instead of run.
void noteTranscriptCommands(SimulationSession* session) {
    // The name is written into each procedure's body, so an entry of ::replayed starts with the
    // command that was called, followed by its words unchanged: `trace a b` is noted as the list
    // {trace a b}. The bare `return` gives an empty result in place of the grown list.
    for (const char* command : {"trace", "untrace", "trace_transactions", "untrace_transactions"})
        SessionScripts::of(session)->publicEval(
            listOf({(std::string("proc ") + command + " {args} {lappend ::replayed [list " +
                     command + " {*}$args]; return}")
                        .c_str()}));
    SessionScripts::of(session)->publicEval(
        listOf({"set ::replayed {}; set ::scheduled {}\n"
                "proc ::schedule {args} {lappend ::scheduled $args; return}"}));
}

std::string replace(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not expanded again. The searched text must not be empty: it would be found at each
    // step and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The request that prints a refused or failed replay.
std::string replayError(const std::string& message) {
    // The whole message is one argument of `puts`. Its line ends are real ones here and take their
    // logged form in call().
    std::string printed = "\nError replaying the transcript:\n" + message + "\n\n";
    return call(listOf({"puts", "stderr", printed.c_str()}), 1);
}

const char kNotACommand[] =
    " is not a command of a transcript (trace, untrace, trace_transactions, "
    "untrace_transactions)";

// A run directory's transcript is data: a file with any line but the
// transcript's commands is refused by that line before any of it runs, and
// nothing it names is made.
TEST_F(SessionCallbacksTest, AHostileTranscriptRunsNothing) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    SimulationSession* session = sessionOf(document);
    // Must come before the first replay. The empty lists are what the checks below rely on, and an
    // accepted line would leave its trace in them.
    noteTranscriptCommands(session);
    const std::string transcript = get_transcript_file_name(session).c_str();
    const std::string marker = dir.path("transcript_ran");
    // With the six characters of "trace " the line has 1048592 characters, 16 more than the
    // 1048576 of 1 MiB. It starts with an allowed command, so its length alone is the reason for
    // the refusal.
    const std::string huge = "trace " + std::string((1 << 20) + 10, 'a');
    // clang-format off
    const struct {
        std::string text;   // %M: the marker's path
        long line;
        // The refused word is quoted as it stands in the file. Names are compared literally, so
        // `::trace` is no `trace`. One time is taken from the front of a line, so in `@5 @6 trace
        // top.a` the word `@6` stands where the command should be. Words end at blanks, which cuts
        // `@[exec touch ...]` down to `@[exec`.
        std::string why;
    } cases[] = {
        {"trace top.a\nexec touch %M\n",        2, std::string("\"exec\"") + kNotACommand},
        {"open %M w\n",                         1, std::string("\"open\"") + kNotACommand},
        {"trace top.a\nfile mkdir %M\n",        2, std::string("\"file\"") + kNotACommand},
        {"socket -server accept 0\n",           1, std::string("\"socket\"") + kNotACommand},
        {"source %M\n",                         1, std::string("\"source\"") + kNotACommand},
        {"[exec touch %M]\n",                   1, std::string("\"[exec\"") + kNotACommand},
        {"trace top.a\n\n@5 [[exec touch %M]]", 3, std::string("\"[[exec\"") + kNotACommand},
        {"set x [exec touch %M]; trace $x\n",   1, std::string("\"set\"") + kNotACommand},
        {"frobnicate top.a\n",                  1, std::string("\"frobnicate\"") + kNotACommand},
        {"::trace top.a\n",                     1, std::string("\"::trace\"") + kNotACommand},
        {"@5 @6 trace top.a\n",                 1, std::string("\"@6\"") + kNotACommand},
        {"trace {top.a\n[exec touch %M]}\n",    1, "not a list of words"},
        {"trace top.a\ntrace \"b [exec touch %M]\n", 2, "not a list of words"},
        {"@later trace top.a\n",                1, "\"@later\" is no time"},
        {"@-5 trace top.a\n",                   1, "\"@-5\" is no time"},
        {"@[exec touch %M] trace top.a\n",      1, "\"@[exec\" is no time"},
        {"@5\n",                                1, "a time with no command"},
        {"trace top.a\n" + huge + "\n",         2, "a line longer than 1 MiB"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        std::ofstream(transcript, std::ios::trunc) << replace(c.text, "%M", marker);
        newRequests();
        replayTranscript(session, String(transcript.c_str()));
        EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing ran";
        // The two lists are not emptied between the cases, so a command that ran in one case would
        // also show in those after it.
        EXPECT_EQ(text(SessionScripts::of(session)->publicEval(
                      listOf({"concat $::replayed $::scheduled"}))),
                  "")
            << "not even the lines before";
        std::vector<std::string> requests = newRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0],
                  replayError(transcript + ":" + std::to_string(c.line) + ": " + c.why));
    }

    // Files that are no transcript at all, refused before they are read.
    const std::string refusedWhole[][2] = {
        {"directory", "not a regular file"},
        {"fifo", "not a regular file"},
        {"sparse", "larger than 64 MiB"},
    };
    // These refusals concern the file as a whole, so their message has the path but no line
    // number.
    for (const auto& c : refusedWhole) {
        SCOPED_TRACE(c[0]);
        // The previous round may have left a file, a directory or a fifo at this path, and it has
        // to go before the next kind can be made there.
        std::filesystem::remove_all(transcript);
        if (c[0] == "directory") std::filesystem::create_directory(transcript);
        if (c[0] == "fifo") {
            // Opening a fifo for reading normally waits for a writer, and there is none here. The
            // kind of file has to be found out before it is opened, or the replay would hang.
            ASSERT_EQ(::mkfifo(transcript.c_str(), 0600), 0);
        }
        if (c[0] == "sparse") {
            std::ofstream(transcript) << "trace top.a\n";
            // One byte over the limit: 67108864 + 1. The first line is a good one, so the size is
            // the only reason to refuse the file, and extending it this way spares the test from
            // writing 64 MiB.
            std::filesystem::resize_file(transcript, (64u << 20) + 1);
        }
        newRequests();
        replayTranscript(session, String(transcript.c_str()));
        EXPECT_EQ(text(SessionScripts::of(session)->publicEval(
                      listOf({"concat $::replayed $::scheduled"}))),
                  "");
        std::vector<std::string> requests = newRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], replayError(transcript + ": " + c[1]));
    }
    std::filesystem::remove_all(transcript);
    newRequests();
    replayTranscript(session, String(transcript.c_str()));
    EXPECT_TRUE(newRequests().empty()) << "no transcript, nothing to replay";
}

// A good transcript replays word by word: what looks like a substitution
// is a word, a timed command goes to `schedule` as a list that runs with
// the transcript off, and a command's error stops the replay at its line.
TEST_F(SessionCallbacksTest, ATranscriptReplaysWordByWord) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    SimulationSession* session = sessionOf(document);
    noteTranscriptCommands(session);
    const std::string transcript = get_transcript_file_name(session).c_str();
    const std::string marker = dir.path("transcript_ran");
    // The semicolon in the second line ends no command: `top.a;`, `exec`, `touch` and the path are
    // all words of `trace`. The last line has no line end and must be replayed all the same.
    std::ofstream(transcript) << "trace {$x} {[exec touch " << marker << "]}\n"
                              << "trace top.a; exec touch " << marker << "\n"
                              << "@12 untrace -tree -unlimited\n"
                              << "\n"
                              << "   \n"
                              << "trace_transactions {top.b c}";
    newRequests();
    replayTranscript(session, String(transcript.c_str()));
    EXPECT_TRUE(newRequests().empty()) << "no error";
    EXPECT_FALSE(std::filesystem::exists(marker));
    auto publicText = [&](const std::string& script) {
        return text(SessionScripts::of(session)->publicEval(listOf({script.c_str()})));
    };
    // Two `trace` lines and the `trace_transactions` line. The blank lines count for nothing, and
    // the `@12` line went to ::scheduled.
    EXPECT_EQ(publicText("llength $::replayed"), "3");
    // Index 0 of an entry is the command's name, so the words from the file begin at 1.
    EXPECT_EQ(publicText("lindex $::replayed 0 1"), "$x");
    EXPECT_EQ(publicText("lindex $::replayed 0 2"), "[exec touch " + marker + "]");
    // The braces around `top.a;` come from Tcl's list quoting; the word itself has none.
    EXPECT_EQ(publicText("lrange [lindex $::replayed 1] 0 2"), "trace {top.a;} exec");
    EXPECT_EQ(publicText("lindex $::replayed 2 1"), "top.b c");
    EXPECT_EQ(publicText("llength $::scheduled"), "1");
    EXPECT_EQ(publicText("lindex $::scheduled 0 0"), "12");
    {
        SCOPED_TRACE("the timed command at its time");
        // The first element of the scheduled entry is the time without its `@`, the second the
        // script. Evaluating the script by hand stands for the moment when the time is reached;
        // `untrace` now also notes the flag, so the expected entry is its words followed by 1.
        SessionScripts::of(session)->publicEval(
            listOf({"set ::replayed {}\n"
                    "proc untrace {args} {lappend ::replayed [list $args "
                    "$::v2::simulation::public::impl::dontWriteTranscript]}\n"
                    "eval [lindex $::scheduled 0 1]"}));
        EXPECT_EQ(publicText("set ::replayed"), "{{-tree -unlimited} 1}");
        EXPECT_EQ(publicText("set ::v2::simulation::public::impl::dontWriteTranscript"), "0");
    }
    {
        SCOPED_TRACE("an error stops the replay");
        SessionScripts::of(session)->publicEval(
            listOf({"set ::replayed {}\n"
                    "proc untrace {args} {error {no such object}}"}));
        std::ofstream(transcript, std::ios::trunc) << "trace a\nuntrace b\ntrace c\n";
        newRequests();
        replayTranscript(session, String(transcript.c_str()));
        // Unlike a refused file, a file of good lines whose command fails has already run the
        // lines before it: `trace a` stays done, `untrace b` fails and `trace c` is not reached.
        EXPECT_EQ(publicText("set ::replayed"), "{trace a}");
        std::vector<std::string> requests = newRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], replayError(transcript + ":2: no such object"));
        EXPECT_EQ(publicText("set ::v2::simulation::public::impl::dontWriteTranscript"), "0");
    }
}

TEST_F(SessionCallbacksTest, RemotePutsAndConversations) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    SimulationSession* session = sessionOf(document);
    newRequests();
    EXPECT_EQ(
        text(SessionScripts::of(session)->public_command_remote_puts(listOf({"stderr", "text"}))),
        "4321 {} 7777")
        << "the companion's answer";
    // The debuggee's script is wrapped in schedule_debuggee_script as one nested element, so the
    // companion receives it as a list and not as loose words.
    gdbOf(document)->makeConversationWithDebuggee(listOf({"set", "x", "1"}));
    std::vector<std::string> requests = newRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], call(listOf({"eval", "puts", listOf({"stderr", "text"})}), 1));
    EXPECT_EQ(
        requests[1],
        call(listOf({"::v2::Conversation::schedule_debuggee_script", listOf({"set", "x", "1"})}),
             1));
    std::string connection = gdbOf(document)->getTclConnectionName().c_str();
    // With the IPC busy this public command throws, whereas eval_user_script stays silent in the
    // same state. Nothing is sent in either case.
    callback("::gdb::ipc_busy_callback", connection, "");
    EXPECT_EQ(testsupport::thrownText(
                  [&] { SessionScripts::of(session)->public_command_remote_puts(listOf({"x"})); }),
              "Command is disabled\n");
    EXPECT_TRUE(newRequests().empty());
    // Without a debugger session: nothing, an empty result.
    Document* other = makeSimulation(dir.path("other"));
    // Takes the debugger's model out of the second document, so the command finds no session to
    // send its request through. It must return without throwing.
    other->removeModel(GdbSession::ID);
    EXPECT_EQ(text(SessionScripts::of(sessionOf(other))->public_command_remote_puts(listOf({"x"}))),
              "<null>");
}

// The request to show a file is made through variables of the main document. A path that does not
// exist gives the same empty answer but leaves the counter at 0; an existing one sets the path,
// leaves the line empty and raises the counter to 1.
TEST_F(SessionCallbacksTest, ShowFile) {
    SimulationSession* session = sessionOf(makeSimulation());
    std::string name = session->getUniqueIdentifier().c_str();
    std::string file = dir.path("shown.cc");
    std::ofstream(file) << "int x;\n";
    EXPECT_EQ(callback("::v2::simulation::public::show_file", name,
                       "{" + dir.path("never-made.cc") + "}"),
              "");
    EXPECT_EQ(var(main, _jyx_telva_v2::Interfaces::FileToShowCounter), "0");
    EXPECT_EQ(callback("::v2::simulation::public::show_file", name, "{" + file + "}"), "");
    EXPECT_EQ(var(main, _jyx_telva_v2::Interfaces::FileToShow), file);
    EXPECT_EQ(var(main, _jyx_telva_v2::Interfaces::LineOrPositionToShow), "");
    EXPECT_EQ(var(main, _jyx_telva_v2::Interfaces::FileToShowCounter), "1");
}

// Users' scripts reach the ten public commands kept under
// ::v2::simulation::public::impl:: by plain names (the installation's
// init.tcl): each lands at its session command (the request the companion
// received, or the result), never in gdb as an unknown command.
TEST_F(SessionCallbacksTest, UsersScriptsCallThePublicCommandsByPlainNames) {
    Document* document = makeOpenSimulation(dir.path("requests.log"));
    SimulationSession* session = sessionOf(document);
    newRequests();
    // Folds both outcomes into one text so that the table can hold either: the result, or "error:
    // " and the message without its trailing line ends.
    auto evaluated = [&](const std::string& script) {
        std::string result;
        std::string thrown = testsupport::thrownText([&] {
            result = text(SessionScripts::of(session)->publicEval(listOf({script.c_str()})));
        });
        while (!thrown.empty() && thrown.back() == '\n') thrown.pop_back();
        return thrown.empty() ? result : "error: " + thrown;
    };
    // The one request expected from a successful `schedule`: the action's identifier, the time
    // already converted to ticks, and the script as a single word.
    auto timed = [&](const char* id, const char* ticks, const char* script) {
        return std::vector<std::string>{
            call(listOf({"::v2::Conversation::schedule_debuggee_script",
                         listOf({"::pelmar_sc::add_timed_tcl_action", id, ticks, script})}),
                 1)};
    };
    // clang-format off
    const struct {
        // The cases share one session and depend on their order: the timed actions are numbered 1
        // to 4 as they come, and the last `wave_clear` case still finds `w` as the current wave
        // because an earlier case created it.
        std::string script;
        // The conversions show one tick per picosecond: `10 ns` and `10ns` both become 10000, and
        // `1,000 ps` becomes 1000 with its comma dropped.
        std::string result;
        // Empty for commands that are answered without the companion, and also for the failing
        // ones: a wrong time or argument count must be caught before anything is sent.
        std::vector<std::string> requests;
    } cases[] = {
        {"schedule 10 ns {trace cpu}",   "timed_action1", timed("timed_action1", "10000", "trace cpu")},
        {"schedule 10ns {puts a}",       "timed_action2", timed("timed_action2", "10000", "puts a")},
        {"schedule {1,000 ps} x",        "timed_action3", timed("timed_action3", "1000", "x")},
        {"schedule 2 k x",               "timed_action4", timed("timed_action4", "2000000", "x")},
        {"schedule 10 xy x",             "error: schedule: \"xy\" is no time unit after \"10\"", {}},
        {"schedule tenns x",             "error: Missing time specification.", {}},
        {"schedule x",                   "error: wrong # args: should be \"schedule time ?unit? script\"", {}},
        {"extract_timespec 10 ns",       "10 1 ns 1", {}},
        {"remote_puts stderr hi",        "4321 {} 7777",
                                         {call(listOf({"eval", "puts", listOf({"stderr", "hi"})}), 1)}},
        {"new_wave_name",                "wave1", {}},
        {"wave_create",                  "error: Wave name not specified.", {}},
        {"wave_create w; wave_names",    "w", {}},
        {"wave_clear a b",               "error: wrong # args: should be \"wave_clear ?wavename?\"", {}},
        {"wave_clear; ::v2::simulation::public::impl::current_wave", "w", {}},
        {"show_file {" + dir.path("never-made.cc") + "}", "", {}},
    };
    // clang-format on
    int timedActions = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(evaluated(c.script), c.result) << c.script;
        EXPECT_EQ(newRequests(), c.requests) << c.script;
        // The prefix "timed_action" is 12 characters long, and the comparison adds 1 for each
        // result that starts with it.
        timedActions += c.result.compare(0, 12, "timed_action") == 0;
    }
    EXPECT_EQ(timedActions, 4);
    EXPECT_TRUE(std::ifstream(dir.path("run1") + "/w.wave").good()) << "wave_create made it";
}

// Each argument is written followed by one blank, without quoting, so `x y` and `-z` give "x y -z
// ". A list that is empty or has nothing but blank words leaves the previous value in place
// instead of clearing it.
TEST_F(SessionCallbacksTest, CommandLineArguments) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    _jyx_telva_v2::simulation::LifeCycleModel::of(session)->setCommandLineArgs(listOf({"a", "b"}));
    EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), "a b ");
    for (const TclObject& unchanged : {listOf({}), listOf({"", " ", "\t"})}) {
        _jyx_telva_v2::simulation::LifeCycleModel::of(session)->setCommandLineArgs(unchanged);
        EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), "a b ") << text(unchanged);
    }
    _jyx_telva_v2::simulation::LifeCycleModel::of(session)->setCommandLineArgs(
        listOf({"x y", "-z"}));
    EXPECT_EQ(var(document, SimInterfaces::CommandLineArgs), "x y -z ");
}

// The documentation's list of the callbacks is the table's
// (describeCallbacks, SessionCallbacks.h), kept between the lines of
// kDocsBegin and kDocsEnd of a page under docs/ (or of README.md). Every
// page that carries them must hold the list as the table makes it now. With
// V2_WRITE_CALLBACKS=PATH the section, markers included, is written to PATH.
const char kDocsBegin[] =
    "<!-- simulation callbacks: generated from SimulationSession::callbackTable -->\n";
const char kDocsEnd[] = "<!-- end of simulation callbacks -->\n";

// Compares text exactly, from the first character of the begin marker to the last of the end
// marker, so a difference in spacing or line ends fails like a missing callback does.
TEST(SessionCallbackDocsTest, TheListOfThePagesIsTheTables) {
    namespace fs = std::filesystem;
    const std::string section =
        kDocsBegin + _jyx_telva_v2::simulation::describeCallbacks() + kDocsEnd;
    // Comes before the pages are compared, so a run that fails on an outdated page has still
    // written the section needed to bring it up to date.
    if (const char* out = std::getenv("V2_WRITE_CALLBACKS")) {
        std::ofstream file(out);
        file << section;
        ASSERT_TRUE(file.good()) << out;
    }
    std::vector<fs::path> pages = {fs::path(V2_SOURCE_DIR) / "README.md"};
    std::error_code error;
    // The form with an error code does not throw: without a docs directory the loop simply has no
    // rounds and README.md is the only page looked at.
    for (fs::recursive_directory_iterator it(fs::path(V2_SOURCE_DIR) / "docs", error), end;
         !error && it != end; it.increment(error))
        if (it->path().extension() == ".md") pages.push_back(it->path());
    int carrying = 0;
    for (const fs::path& page : pages) {
        std::ifstream in(page);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string::size_type begin = text.find(kDocsBegin);
        if (begin == std::string::npos) continue;
        ++carrying;
        // Searched from the begin marker on, so an end marker further up in the page can't be
        // paired with it.
        std::string::size_type end = text.find(kDocsEnd, begin);
        ASSERT_NE(end, std::string::npos) << page << ": the section has no end";
        // The length runs from the begin marker to behind the end marker, since the expected
        // section includes both. Only the first section of a page is compared.
        EXPECT_EQ(text.substr(begin, end + std::strlen(kDocsEnd) - begin), section)
            << page << " lists other callbacks than the table: regenerate the section with "
            << "V2_WRITE_CALLBACKS=PATH simulation_tests --gtest_filter=SessionCallbackDocsTest.*";
    }
    // Without this the test would pass having compared nothing; the skip makes that visible in the
    // results.
    if (carrying == 0) GTEST_SKIP() << "no page carries the list of the callbacks yet";
}

}  // namespace
}  // namespace simulation_test
