// The start options of a simulation: read from a document, listed in the
// canonical order, completed in external and project mode, written back,
// with their refusals and the redirections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/DesignTop.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationTestSupport.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/ScopedEnv.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::SimulationParameters;

class SimulationParametersTest : public SimulationTest {
  protected:
    // A project "p" working in "/work/p/build" whose designs are
    // src/top.cc and b.cpp, with its design tops.
    Document* makeProject() {
        _jyx_telva_v2::project::installDesignTops();
        Document* project = createProject("p");
        EXPECT_NE(project, nullptr) << messages();
        set(project, ProjectInterfaces::ProjectWorkingDirectory, "/work/p/build");
        set(project, ProjectInterfaces::Designs, "src/top.cc b.cpp");
        discharge();
        return project;
    }
    void TearDown() override {
        _jyx_telva_v2::project::builder::DesignsListLink::setDesignTopFactory(nullptr);
        SimulationTest::TearDown();
    }
};

TEST_F(SimulationParametersTest, TheCanonicalListOfDocuments) {
    const std::string pwd = dir.path("projects");
    const std::string run1 = dir.path("run1");
    // The defaults of a simulation document list these.
    const std::string base = "-working-directory " + pwd +
                             " -stop-after-elaboration 1 -little-endian 1"
                             " -simulation-results-directory " +
                             run1 + " -ipxact-out-directory " + run1;
    // clang-format off
    const struct {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> variables;
        std::string list;
    } cases[] = {
        {"the defaults (a design of no project)", {}, base},
        {"an external executable with arguments and a run-for time",
         {{"SimulateExternalExecutable", "1"}, {"Executable", "/w/top.x"},
          {"SimulatingProjectName", "p"}, {"SimulatingScMain", "top.cc"},
          {"CommandLineArgs", "a 'b c'"}, {"BreakTime", "10"}, {"BreakTimeUnit", "ns"}},
         "-executable /w/top.x " + base + " -arguments {a 'b c'} -runfor 10ns"},
        {"a design of a project: neither the executable nor empty options",
         {{"Executable", "/w/top.x"}, {"SimulatingProjectName", "p"},
          {"SimulatingScMain", "top.cc"}, {"BreakTime", "2.5"}, {"SystemCVersion", "2.3.4"}},
         "-project p -design top.cc -systemc_version 2.3.4 " + base + " -runfor 2.5"},
        {"every flag, in the list's order",
         {{"StopBeforeElaboration", "1"}, {"TraceAllPrimitiveChannels", "1"},
          {"TraceAllSockets", "1"}, {"TraceHitMisRatio", "1"},
          {"EnableGoToNextSoftwareInstruction", "1"}, {"EnableVPPLUS", "1"},
          {"SaveDeltaCycles", "1"}, {"SaveEventsCounter", "1"}, {"EnableMemoryProfiling", "1"},
          {"EnableEventDebugging", "1"}, {"EnableStackLogging", "1"},
          {"RemoveLeadingZeroes", "1"}, {"GenerateIpXactDesign", "1"},
          {"ParametersFilePath", "p.txt"}, {"ZQResultsFilePath", "r.txt"},
          {"GDBLogfile", "g.log"}, {"SystemCLogfile", "s.log"}, {"SimulationScript", "go.tcl"},
          {"RunSimulationScript", "1"}, {"RunTranscript", "1"}, {"VPMode", "1"}},
         "-working-directory " + pwd + " -zq-params p.txt -zq-results r.txt -gdb-logfile g.log"
         " -systemc-logfile s.log -stop-before-elaboration 1 -stop-after-elaboration 1"
         " -trace-all-signals 1 -trace-all-sockets 1 -trace-cache-hit-miss-ratio 1"
         " -enable-go-to-next-software-instruction 1 -vp-plus 1 -trace-deltas 1 -tsv 1"
         " -memory-profiling 1 -event-debugging 1 -cause 1 -little-endian 1"
         " -remove-leading-zeroes 1 -simulation-results-directory " + run1 +
         " -simulation-script go.tcl -generate-ipxact 1 -ipxact-out-directory " + run1},
        {"the cause only with event debugging",
         {{"EnableStackLogging", "1"}, {"StopAfterElaboration", "0"}, {"IsLittleEndian", "0"}},
         "-working-directory " + pwd + " -simulation-results-directory " + run1 +
         " -ipxact-out-directory " + run1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document* document = makeSimulation();
        setAll(document, c.variables);
        EXPECT_EQ(text(SimulationParameters(document).getAsTclObject()), c.list);
    }
}

TEST_F(SimulationParametersTest, ANullDocumentReadsAbsentAndFalse) {
    SimulationParameters parameters(nullptr);
    EXPECT_TRUE(parameters.executable.isNull());
    EXPECT_TRUE(parameters.simulationDirectory.isNull());
    EXPECT_FALSE(parameters.simulateExternalExecutable);
    EXPECT_FALSE(parameters.restoreLastTracing) << "a missing variable reads false";
    EXPECT_TRUE(parameters.arguments.empty());
    EXPECT_EQ(text(parameters.batchTraceList), "");
    EXPECT_EQ(text(parameters.getAsTclObject()), "");
    parameters.reset();
    EXPECT_TRUE(parameters.restoreLastTracing);
    EXPECT_TRUE(parameters.simulateExternalExecutable);
    EXPECT_STREQ(parameters.executable.c_str(), "");
}

TEST_F(SimulationParametersTest, CompletingAnExternalExecutable) {
    Document* document = makeSimulation();
    setAll(document, {{"SimulateExternalExecutable", "1"},
                      {"Executable", "bin/top.x"},
                      {"SimulatingProjectName", "p"},
                      {"SimulatingScMain", "top.cc"},
                      {"WorkingDirectory", ""},
                      {"SimulationDirectory", ""}});
    SimulationParameters parameters(document);
    SimulationParameters completed = parameters.complete();
    EXPECT_STREQ(parameters.executable.c_str(), "bin/top.x") << "complete leaves the set alone";
    EXPECT_STREQ(completed.executable.c_str(), (dir.path("projects") + "/bin/top.x").c_str());
    EXPECT_TRUE(completed.projectName.isNull());
    EXPECT_TRUE(completed.scMain.isNull());
    EXPECT_STREQ(completed.workingDirectory.c_str(), dir.path("projects").c_str());
    EXPECT_STREQ(completed.simulationDirectory.c_str(), (dir.path("projects") + "/sim").c_str())
        << "no project: the working directory's sim";
    // Written back, completed.
    parameters.storeToDocument(document);
    EXPECT_EQ(var(document, SimInterfaces::Executable), dir.path("projects") + "/bin/top.x");
    EXPECT_EQ(var(document, SimInterfaces::SimulatingProjectName), "");
    EXPECT_EQ(var(document, SimInterfaces::SimulatingScMain), "");
    EXPECT_EQ(var(document, SimInterfaces::WorkingDirectory), dir.path("projects"));
    // An empty executable stays empty.
    setAll(document, {{"Executable", ""}});
    EXPECT_STREQ(SimulationParameters(document).complete().executable.c_str(), "");
}

TEST_F(SimulationParametersTest, CompletingADesignOfAProject) {
    Document* project = makeProject();
    Document* document = makeSimulation();
    setAll(document, {{"SimulatingProjectName", "p"},
                      {"SimulatingScMain", "top.cc"},
                      {"Executable", "/elsewhere/x"},
                      {"SimulationDirectory", ""}});
    SimulationParameters completed = SimulationParameters(document).complete();
    EXPECT_FALSE(completed.simulateExternalExecutable);
    EXPECT_STREQ(completed.projectName.c_str(), "p");
    EXPECT_STREQ(completed.scMain.c_str(), "src/top.cc");
    EXPECT_STREQ(completed.executable.c_str(), "/work/p/build/top");
    EXPECT_STREQ(completed.simulationDirectory.c_str(), "/work/p/sim")
        << "the project is loaded: its working directory's parent";
    EXPECT_EQ(text(completed.getAsTclObject()).find("-project p -design src/top.cc "), 0u);
    (void)project;
}

TEST_F(SimulationParametersTest, CompletionRefusesUnknownProjectsAndDesigns) {
    Document* project = makeProject();
    Document* document = makeSimulation();
    setAll(document, {{"SimulatingProjectName", "nowhere"}, {"SimulatingScMain", "top.cc"}});
    EXPECT_EQ(testsupport::thrownText([&] { SimulationParameters(document).complete(); }),
              "Error: Invalid project name nowhere\n"
              "Invalid project name or project file: nowhere\n");
    // storeToDocument writes nothing when completion fails.
    setAll(document, {{"Executable", "kept"}});
    EXPECT_NE(
        testsupport::thrownText([&] { SimulationParameters(document).storeToDocument(document); }),
        "");
    EXPECT_EQ(var(document, SimInterfaces::Executable), "kept");

    setAll(document, {{"SimulatingProjectName", "p"}, {"SimulatingScMain", "missing.cc"}});
    EXPECT_EQ(testsupport::thrownText([&] { SimulationParameters(document).complete(); }),
              "Could not find design missing.cc\n");
    EXPECT_EQ(var(project, ProjectInterfaces::Designs), "src/top.cc b.cpp") << "no rescan";
    // In batch mode the project's sources are scanned once more first: the
    // designs without an object file of an entry point leave the list.
    testsupport::ScopedEnv batch("V2_BATCH_MODE", "1");
    EXPECT_EQ(testsupport::thrownText([&] { SimulationParameters(document).complete(); }),
              "Could not find design missing.cc\n");
    EXPECT_EQ(var(project, ProjectInterfaces::Designs), "") << "one rescan";
}

TEST_F(SimulationParametersTest, RedirectionsBecomeArguments) {
    // clang-format off
    const struct {
        const char* input;
        const char* output;
        const char* error;
        const char* arguments;
    } cases[] = {
        {nullptr,      nullptr, nullptr,   "a b"},
        {"",           nullptr, nullptr,   "a b <"},
        {"in.txt",     "out",   "err.log", "a b <in.txt >out 2>err.log"},
        {"my file",    nullptr, nullptr,   "a b <'my file'"},
        {"it's",       nullptr, "$HOME",   "a b <'it'\"'\"'s' 2>'$HOME'"},
        {"a;rm -rf x", nullptr, nullptr,   "a b <'a;rm -rf x'"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        SimulationParameters parameters(nullptr);
        parameters.reset();
        parameters.arguments = "a b";
        if (c.input != nullptr) parameters.execInput = String(c.input);
        if (c.output != nullptr) parameters.execOutput = String(c.output);
        if (c.error != nullptr) parameters.execError = String(c.error);
        parameters.completeParameters();
        EXPECT_EQ(parameters.arguments, c.arguments);
    }
    // Into empty arguments without a leading blank.
    SimulationParameters parameters(nullptr);
    parameters.reset();
    parameters.execOutput = String("o");
    parameters.completeParameters();
    EXPECT_EQ(parameters.arguments, ">o");
}

TEST_F(SimulationParametersTest, AppendArgument) {
    std::string buffer;
    SimulationParameters::appendArgument(String(), SimulationParameters::AsIs, buffer);
    EXPECT_EQ(buffer, "");
    SimulationParameters::appendArgument(String("a b"), SimulationParameters::AsIs, buffer);
    SimulationParameters::appendArgument(String("it's"), SimulationParameters::ShellQuoted, buffer);
    SimulationParameters::appendArgument(String(""), SimulationParameters::ShellQuoted, buffer);
    EXPECT_EQ(buffer, "a b 'it'\"'\"'s' ''");
}

// The program's arguments, one line that the debugger side splits with
// Python's shlex.split: the line's check refuses exactly the lines that
// split refuses, with its reason, and a word quoted by appendArgument splits
// back as itself. python3 splits the same lines in the test.
TEST_F(SimulationParametersTest, ArgumentLinesAreCheckedAsTheDebuggerSideSplitsThem) {
    // clang-format off
    const std::vector<std::string> lines = {
        "a b", "'a b' c", "it's", "'x", "\"x", "a\\", "\"a\\\"\"", "\"a\\\"",
        "\"a\\", "'a\\'", "a\\ b", "\"\"", "''", "$HOME {x}", "\"d e\"", "a'b c'd",
        "\"a\\$b\"", "'", "\"", "\\", "x \\\\", "h\xc3\xa9 'w\xc3\xb6rld'", "\t a ",
        "a\"b'c\"d", "'a\"b", "--x=\"1 2\" 'y'\\''z'",
    };
    const std::vector<std::string> words = {
        "a b", "", "it's", "\"d e\"", "$HOME", "\\", "'", "\\\"", "a'b\"c", "\xc3\xa9", " ",
        "*", "`x`", "\t",
    };
    // clang-format on
    std::string quoted;
    for (const std::string& word : words)
        SimulationParameters::appendArgument(String(word.c_str()),
                                             SimulationParameters::ShellQuoted, quoted);
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    input += quoted + "\n";
    ASSERT_TRUE(testsupport::writeFile(dir.path("lines.txt"), input));
    // Each line's split: "E:" and shlex's refusal, or "W:" and each word as
    // its length, a colon and its bytes.
    const char* script =
        "import shlex, sys\n"
        "for line in open(sys.argv[1], 'rb').read().decode('utf-8').split('\\n')[:-1]:\n"
        "    try:\n"
        "        out = 'W:' + ''.join('%d:%s' % (len(w.encode()), w) for w in shlex.split(line))\n"
        "    except ValueError as e:\n"
        "        out = 'E:%s' % e\n"
        "    sys.stdout.buffer.write(out.encode() + b'\\n')\n";
    const testsupport::ProgramRun split =
        testsupport::runProgram("python3 -c " + testsupport::quote(script) + " " +
                                testsupport::quote(dir.path("lines.txt")));
    ASSERT_EQ(split.status, 0) << split.err;
    const std::vector<std::string> answers = testsupport::lines(split.out);
    ASSERT_EQ(answers.size(), lines.size() + 1) << split.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::string problem = SimulationParameters::argumentsProblem(lines[i]);
        if (problem.empty()) {
            EXPECT_EQ(answers[i].substr(0, 2), "W:");
            EXPECT_EQ(SimulationParameters::argumentsRefusal(lines[i]), "");
        } else {
            EXPECT_EQ("E:" + problem, answers[i]);
            EXPECT_EQ(SimulationParameters::argumentsRefusal(lines[i]),
                      "The program's arguments cannot be read (" + problem + "): " + lines[i]);
        }
    }
    EXPECT_EQ(SimulationParameters::argumentsProblem(quoted), "");
    std::string expected = "W:";
    for (const std::string& word : words) expected += std::to_string(word.size()) + ":" + word;
    EXPECT_EQ(answers.back(), expected);
    // What the debugger side takes no line with, nor a program as an
    // argument.
    for (const char* line : {"a\nb", "a\rb", "'a\nb'"})
        EXPECT_EQ(SimulationParameters::argumentsProblem(line), "a line end") << line;
    EXPECT_EQ(SimulationParameters::argumentsProblem("'a\xc0\x80"
                                                     "b'"),
              "a NUL character");
}

}  // namespace
}  // namespace simulation_test
