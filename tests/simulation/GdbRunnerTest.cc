// The debugger runner: what it sends the gdb shell for a document, with and
// without one, in attach mode and after; the shell started once and again
// after it closed; the builder registration; failures; the document routine
// that runs the debugger through a runner; the installation's start of a
// program. The shell is the logging companion of the debugger tests started
// as "GdbShell" (its log holds each request exactly as sent).
#include <gtest/gtest.h>
#include <unistd.h>

#include "simulation/InstallationGdbRunner.h"
#include "simulation/SimulationTestSupport.h"
#include "utl/LocalVariable.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::GdbRunner;
using _jyx_telva_v2::simulation::Interfaces;
using testsupport::thrownText;

// A runner whose shell is the logging companion (none with `startNothing`);
// records each startProgram call as "DOCUMENT PROGRAM" ("-" for no
// document).
class LoggingShellRunner : public GdbRunner {
  public:
    // The time-out is in milliseconds and goes to the base class, whose waits for a connection it
    // bounds. In the initializer, the inner log is the parameter, which is moved into the member
    // of the same name.
    LoggingShellRunner(std::string log, long long timeout = 10000)
        : GdbRunner(timeout), log(std::move(log)) {}

    // Called by the runner when it needs a shell. The call is recorded before anything is started,
    // so a start that leads to no connection still counts in starts.
    void startProgram(Document* document, const String& program) override {
        starts.push_back(
            (document == nullptr ? std::string("-") : std::to_string(document->getID())) + " " +
            program.c_str());
        if (startNothing) return;
        std::string home = gdb_test::sourceDirectory() + "/tests/gdb/companion";
        // A named local, so that V2_HOME keeps pointing at the companion's tree until the start
        // below has been made.
        _jyx_telva_tcl::utl::TclLocal v2home("::env(V2_HOME)", TclObject(home.c_str()));
        net_test::CompanionRunner::start("GdbShell", {"-log", log});
    }

    std::string log;
    std::vector<std::string> starts;
    bool startNothing = false;
};

class GdbRunnerTest : public SimulationTest {
  protected:
    std::string home() { return gdb_test::sourceDirectory() + "/v2home"; }

    // The request the runner sends: PROCEDURE EXE {} DIRECTORY {{V2_GDB_LOGFILE
    // GDB} {V2_SYSTEMC_LOGFILE SC}},
    // as the companion logs it.
    std::string request(const char* procedure, const char* directory, const char* gdbLog,
                        const char* scLog) {
        TclObject environment =
            listOf({listOf({"V2_GDB_LOGFILE", gdbLog}), listOf({"V2_SYSTEMC_LOGFILE", scLog})});
        TclObject words =
            listOf({procedure, (home() + "/bin/telva_gdb").c_str(), "", directory, environment});
        // The log doubles each backslash.
        std::string logged;
        for (char c : std::string(words.getString()))
            logged += c == '\\' ? "\\\\" : std::string(1, c);
        return logged;
    }
};

TEST_F(GdbRunnerTest, RequestsForNoDocumentAndForADocument) {
    std::string log = dir.path("shell.log");
    ObjRef<LoggingShellRunner> runner(new LoggingShellRunner(log));
    EXPECT_EQ(runner->getGdbExecutable().c_str(), home() + "/bin/telva_gdb");
    EXPECT_EQ(std::string(runner->getGdbArguments().c_str()), "");
    {
        SCOPED_TRACE("no document: the shell starts for none, every value empty");
        runner->run(nullptr);
        EXPECT_EQ(runner->starts, std::vector<std::string>({"- gdb.shell.exe"}));
        EXPECT_EQ(runner->getDocument(), nullptr);
        EXPECT_EQ(gdb_test::readLines(log),
                  std::vector<std::string>({request("::v2::gdb::shell::execute", "", "", "")}));
    }
    {
        SCOPED_TRACE("attach mode while bound, the plain form after; the shell stays");
        {
            // The inner braces end this binding before the second run. Without them both requests
            // would use execute_and_attach.
            _jyx_telva_utl::Local<bool> attach(GdbRunner::isAttaching, true);
            runner->run(nullptr);
        }
        runner->run(nullptr);
        std::vector<std::string> lines = gdb_test::readLines(log);
        // Fatal on a mismatch, because the next checks index into the vector.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], request("::v2::gdb::shell::execute_and_attach", "", "", ""));
        EXPECT_EQ(lines[2], request("::v2::gdb::shell::execute", "", "", ""));
        // Three runs so far and still one start, so the later two reused the first connection.
        EXPECT_EQ(runner->starts.size(), 1u);
    }
    Document* document = makeSimulation();
    // The three values hold characters that Tcl treats specially: a blank, a semicolon, a dollar
    // sign, brackets and a lone brace. Each has to reach the shell as plain data within its own
    // list element.
    const char* directory = "/tmp/a b";
    const char* gdbLog = "g;$(x) [y].log";
    const char* scLog = "sc {log";
    Interfaces::setStringToModel(document, Interfaces::WorkingDirectory, directory);
    Interfaces::setStringToModel(document, Interfaces::GDBLogfile, gdbLog);
    Interfaces::setStringToModel(document, Interfaces::SystemCLogfile, scLog);
    {
        SCOPED_TRACE("a document: its directory and exactly the two log-file pairs");
        runner->run(document);
        EXPECT_EQ(runner->getDocument(), document);
        EXPECT_EQ(gdb_test::readLines(log).back(),
                  request("::v2::gdb::shell::execute", directory, gdbLog, scLog));
        EXPECT_EQ(text(runner->getEnvironments(document)),
                  text(listOf({listOf({"V2_GDB_LOGFILE", gdbLog}),
                               listOf({"V2_SYSTEMC_LOGFILE", scLog})})));
    }
    {
        SCOPED_TRACE("the shell gone, the next run starts one for the document");
        for (long id : net_test::CompanionRunner::startedProcesses())
            net_test::signalOwnChild(id, SIGTERM);
        // Ending the process is not enough: the runner must have seen its connection close, or the
        // next run could still take the old one. The wait gives up after 10000 ms.
        ASSERT_TRUE(
            gdb_test::waitUntil([&] { return !runner->getConnection()->isValid(); }, 10000));
        runner->run(document);
        ASSERT_EQ(runner->starts.size(), 2u);
        EXPECT_EQ(runner->starts[1], std::to_string(document->getID()) + " gdb.shell.exe");
        // Four requests were logged before, yet one line is expected: the new shell begins the
        // file afresh, and the run sends its request once.
        EXPECT_EQ(gdb_test::readLines(log),
                  std::vector<std::string>(
                      {request("::v2::gdb::shell::execute", directory, gdbLog, scLog)}));
    }
}

// Constructing a runner is enough to register the builder; no run is needed.
TEST_F(GdbRunnerTest, OneRegistrationOfThePassiveBuilder) {
    ObjRef<LoggingShellRunner> first(new LoggingShellRunner(dir.path("one.log")));
    EXPECT_EQ(run("set ::Net::Ipc::builders(GdbShell)"),
              "::Net::Ipc::BuildThroughFactory ::Net::TcpIp::passiveConnectionBuilder");
    EXPECT_EQ(run("list [catch {::Net::Ipc::connectionManager createNewConnection GdbShell} m] $m"),
              "1 {Connections of this type are opened by the companion only.}");
    // The marker replaces the registered builder. A second constructor that registered again would
    // overwrite it, so finding it afterwards shows that an existing entry is kept.
    run("::Net::Ipc::connectionFactory registerBuilder GdbShell ::marker");
    ObjRef<LoggingShellRunner> second(new LoggingShellRunner(dir.path("two.log")));
    EXPECT_EQ(run("set ::Net::Ipc::builders(GdbShell)"),
              "::Net::Ipc::BuildThroughFactory ::marker");
}

TEST_F(GdbRunnerTest, Failures) {
    {
        SCOPED_TRACE("a shell that never connects: the wait's error, nothing retried");
        ObjRef<LoggingShellRunner> runner(new LoggingShellRunner(dir.path("none.log"), 300));
        runner->startNothing = true;
        EXPECT_NE(thrownText([&] {
                      runner->run(nullptr);
                  }).find("No connection of type GdbShell arrived within 300 ms."),
                  std::string::npos);
        // A retry would have added a second entry, since startProgram records each call before it
        // returns early.
        EXPECT_EQ(runner->starts.size(), 1u);
    }
    {
        SCOPED_TRACE("the script library's error leaves the constructor");
        // The original procedure is kept under another name, because the interpreter still needs
        // it after this block.
        run("rename ::v2::main::Net::V2GdbConnectionBuilder::getGdbArgs ::savedArgs\n"
            "proc ::v2::main::Net::V2GdbConnectionBuilder::getGdbArgs {} {error {no arguments}}");
        EXPECT_NE(thrownText([&] {
                      ObjRef<LoggingShellRunner> r(new LoggingShellRunner("x"));
                  }).find("no arguments"),
                  std::string::npos);
        run("rename ::v2::main::Net::V2GdbConnectionBuilder::getGdbArgs {}\n"
            "rename ::savedArgs ::v2::main::Net::V2GdbConnectionBuilder::getGdbArgs");
    }
}

TEST_F(GdbRunnerTest, TheDocumentRunsItsDebuggerThroughTheRunner) {
    std::string log = dir.path("shell.log");
    ObjRef<LoggingShellRunner> runner(new LoggingShellRunner(log, 1500));
    _jyx_telva_v2::simulation::SimulationDocumentSettings settings;
    settings.directory = String(dir.path("run1").c_str());
    // The document gets its runner through the settings and offers it as the model GdbRunner::ID,
    // which is where the check below finds it.
    settings.gdbRunner = static_cast<GdbRunner*>(runner);
    ObjRef<Document> document(_jyx_telva_v2::simulation::createSimulationDocument(main, settings));
    ASSERT_NE(document, nullptr);
    documents.emplace_back(document);
    EXPECT_EQ(document->getModel(GdbRunner::ID), static_cast<_jyx_telva_object::Object*>(runner));
    Interfaces::setStringToModel(document, Interfaces::GDBLogfile, "gdb.log");
    // The companion shell starts no debugger: the session's wait for "Gdb"
    // ends with the runner's time-out.
    std::string thrown = thrownText([&] {
        // Opening the session reaches the runner, which starts the shell and sends it the request.
        // Only then does the wait for the debugger's own connection run out, so both the start and
        // the request can be checked after the error.
        gdbOf(document)->open(gdb_test::startRequest("/bin/true", "", listOf({}), listOf({})));
    });
    EXPECT_NE(thrown.find("No connection of type Gdb arrived within 1500 ms."), std::string::npos)
        << thrown;
    EXPECT_EQ(runner->starts,
              std::vector<std::string>({std::to_string(document->getID()) + " gdb.shell.exe"}));
    // No working directory was set on this document, so the request is expected to carry the
    // current directory of the test process, not the run1 directory from the settings.
    char here[4096];
    const char* cwd = getcwd(here, sizeof here);
    EXPECT_EQ(gdb_test::readLines(log),
              std::vector<std::string>({request("::v2::gdb::shell::execute", cwd, "gdb.log", "")}));
}

TEST_F(GdbRunnerTest, TheInstallationStartsOnlyItsOwnPrograms) {
    struct Case {
        const char* program;
        const char* message;
    };
    // The first three are refused for the form of the name: empty, with a path, or the parent
    // directory. The last two pass that check and fail because no such program exists.
    const Case cases[] = {
        {"", "\"\" names no program of the installation."},
        {"../bin/gdb.shell.exe", "\"../bin/gdb.shell.exe\" names no program of the installation."},
        {"..", "\"..\" names no program of the installation."},
        {"no_such.exe", "The installation has no program no_such.exe"},
        {"; touch x", "The installation has no program ; touch x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // As a list element, "; touch x" stays one argument. Pasted into the script as text, its
        // semicolon would end the command and begin another.
        TclObject command = listOf({"::v2::main::Net::start_gdb_shell", "", c.program});
        std::string script = std::string("list [catch {") + command.getString() + "} m] $m";
        std::string answer = run(script.c_str());
        // The script returns the code from catch followed by the message, so a leading 1 means
        // that the command raised an error.
        EXPECT_EQ(answer.substr(0, 2), "1 ");
        EXPECT_NE(answer.find(c.message), std::string::npos) << answer;
    }
}

}  // namespace
}  // namespace simulation_test
