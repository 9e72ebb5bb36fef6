// The start options from a command line, from the environment and from a
// project's file of other binaries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "simulation/SimulationParameters.h"
#include "simulation/SimulationTestSupport.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::project::Project;
using _jyx_telva_v2::simulation::SimulationParameters;
using testsupport::ScopedEnv;

// What a set holds that the readers write: the canonical list, then the
// fields it leaves out.
std::string describe(const SimulationParameters& p) {
    // A null String shows as "-" and an empty one as "{}", because the readers tell the two apart:
    // V2_EXEC_OUTPUT set to "" must give "out {}", while an unset variable gives "out -".
    auto show = [](const String& s) {
        return s.isNull() ? std::string("-") : "{" + std::string(s.c_str()) + "}";
    };
    // The three digits after "script" are runSimulationScript, runTranscript and
    // restoreLastTracing, in that order: a reset set shows 001, and naming a simulation script
    // turns that into 100. "cause" shows the stackLogging field itself, so a case can check it
    // apart from the -cause option in the canonical list. An empty canonical list leaves the text
    // starting at " | in".
    return text(p.getAsTclObject()) + " | in " + show(p.execInput) + " out " + show(p.execOutput) +
           " err " + show(p.execError) + " cause " + (p.stackLogging ? "1" : "0") + " script " +
           (p.runSimulationScript ? "1" : "0") + (p.runTranscript ? "1" : "0") +
           (p.restoreLastTracing ? "1" : "0");
}

// A set at its reset values.
SimulationParameters fresh() {
    // With no document to read from, the values come from reset(), so a case starts from the same
    // state whatever ran before it.
    SimulationParameters parameters(nullptr);
    parameters.reset();
    return parameters;
}

// The tail of describe() for a set with no redirection, no stack logging and no script. It starts
// with the space and the bar, so it can follow a canonical list or stand alone when that list is
// empty. If reset() or describe() changes, this text and the tails written out in the tables have
// to change with it.
const char* const kNoRedirections = " | in - out - err - cause 0 script 001";

class SimulationParameterSourcesTest : public SimulationTest {};

// Rows are independent, as each starts from a fresh set. The expected text is in the order of the
// canonical list, not in the order typed, and it shows the normalised spelling: "-run_for 1e3fs
// -run-for 7" ends as "-runfor 7ns", since the later value replaces both the number and the unit
// and a bare number counts as nanoseconds.
TEST_F(SimulationParameterSourcesTest, CommandLineTable) {
    // A std::string rather than the bare constant, so that a literal followed by + none
    // concatenates; two character pointers cannot be added.
    const std::string none = kNoRedirections;
    // clang-format off
    const struct {
        // Read as a Tcl list, so braces make one word: in "-runfor {10 US}" the value is "10 US",
        // whereas unbraced the US would be a word of its own. Brackets and dollar signs stay plain
        // data, as "{[exit 3]}" shows.
        const char* words;
        // The expected describe() text. The list names either an executable or a project with its
        // design, so "-exec /x/top -design d" drops the design and a later -project drops the
        // executable. In the quoted arguments, a'b becomes 'a'"'"'b': the single quotes close, a
        // double-quoted apostrophe follows, and they open again.
        std::string set;
    } cases[] = {
        // The run-for value.
        {"-runfor 10",                     "-runfor 10ns" + none},
        {"-runfor 10us",                   "-runfor 10us" + none},
        {"-runfor {10 US}",                "-runfor 10us" + none},
        {"-runfor {10 sec}",               "-runfor 10s" + none},
        {"-runfor {\t 2.5PS }",            "-runfor 2.5ps" + none},
        {"-run_for 1e3fs -run-for 7",      "-runfor 7ns" + none},
        // Values taken by exact words.
        {"-exec /x/top -design d",         "-executable /x/top" + none},
        {"-executable /x/top -project p -design d",
                                           "-project p -design d" + none},
        {"-systemc-version 2.3.1",         "-systemc_version 2.3.1" + none},
        {"--systemc-version 2.3.2",        "-systemc_version 2.3.2" + none},
        {"-systemc_version 2.3.3",         "-systemc_version 2.3.3" + none},
        {"-wd /w -zq-parameters-file p -zqresults r -gdblogfile g -systemclogfile s",
         "-working-directory /w -zq-params p -zq-results r -gdb-logfile g -systemc-logfile s" + none},
        {"--working-directory /v -params q",
                                           "-working-directory /v -zq-params q" + none},
        // Flags alone, with a boolean, before another option.
        {"-stop-after-elaboration 0 -tsv", "-tsv 1" + none},
        {"-stop-after-elaboration -tsv",   "-stop-after-elaboration 1 -tsv 1" + none},
        {"-stop_before_elab yes -trace_all_signals true -trace-all_sockets on",
         "-stop-before-elaboration 1 -trace-all-signals 1 -trace-all-sockets 1" + none},
        {"-trace-cache 1 -vp_plus -enable-go-to-next-software-instruction -trace_deltas",
         "-trace-cache-hit-miss-ratio 1 -enable-go-to-next-software-instruction 1 -vp-plus 1"
         " -trace-deltas 1" + none},
        {"-trace_cache_hit_miss",          "-trace-cache-hit-miss-ratio 1" + none},
        {"-trace-cache-hit-miss-ratio no", none},
        {"-with_tsv -with-memory_profiling -with_event-debugging -with-cause",
         "-tsv 1 -memory-profiling 1 -event-debugging 1 -cause 1 | in - out - err - cause 1"
         " script 001"},
        {"-trace_transactions -enable-memory-profiling -enable-event-debugging -enable-cause",
         "-tsv 1 -memory-profiling 1 -event-debugging 1 -cause 1 | in - out - err - cause 1"
         " script 001"},
        {"-little_endian -with-remove_leading_zeroes -generate_ipxact",
         "-little-endian 1 -remove-leading-zeroes 1 -generate-ipxact 1" + none},
        // Without event debugging there is no stack logging.
        {"-cause",                         none},
        {"-cause -event-debugging",        "-event-debugging 1 -cause 1 | in - out - err - cause 1"
                                           " script 001"},
        // The flag patterns are case-sensitive: a program argument.
        {"-TSV",                           "-arguments '-TSV'" + none},
        // The directory patterns; -sim*dir* is tried before -sim*script.
        {"-simulation-dir-script d",       "-simulation-results-directory d" + none},
        {"-sim_results_dir r -ipxact_out-directory i",
                                           "-simulation-results-directory r -ipxact-out-directory i" + none},
        {"-simulation-script go.tcl",      "-simulation-script go.tcl | in - out - err - cause 0"
                                           " script 100"},
        // Redirections: spaced words, one word, and ">" taking the next word.
        {"2>err.txt >out",                 " | in - out {out} err {err.txt} cause 0 script 001"},
        {"> o.txt",                        " | in - out {o.txt} err - cause 0 script 001"},
        {"< in 1> o -stderr e",            " | in {in} out {o} err {e} cause 0 script 001"},
        {"-stdin a -exec-output b -exec-error c 1>d",
                                           " | in {a} out {d} err {c} cause 0 script 001"},
        {"-exec-input x -stdout y 2> z",   " | in {x} out {y} err {z} cause 0 script 001"},
        {"{<[exit 3]}",                    " | in {[exit 3]} out - err - cause 0 script 001"},
        // Program arguments: single-quoted, after the -arguments text.
        {"a'b c -arguments {x y}",         "-arguments {x y 'a'\"'\"'b' 'c'}" + none},
        {"-arguments {x y} -arguments z",  "-arguments {x y z}" + none},
        {"{[exit 3]} * {$HOME}",           "-arguments {'[exit 3]' '*' '$HOME'}" + none},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The checks below do not stop the loop, so a failure has to say which row it belongs to.
        SCOPED_TRACE(c.words);
        SimulationParameters parameters = fresh();
        parameters.updateFromCommandLineArguments(TclObject(c.words));
        // One comparison of the whole text also catches a field that an option changed by mistake,
        // not just the field the row is about.
        EXPECT_EQ(describe(parameters), c.set);
    }
}

// The faulty value stands in the middle of the line, with options on both sides, because the
// reader applies words as it goes and does not roll back. A caller that catches the error is left
// with a partly updated set.
TEST_F(SimulationParameterSourcesTest, RunForErrors) {
    // clang-format off
    const struct {
        // Passed to listOf as one element, so "1 2 3" reaches the reader as a single value with
        // spaces in it and not as three words.
        const char* value;
        // The message tells which check refused the value. "10ns ns" and "1 2 3" hold more than a
        // number and a unit. "5h" splits into 5 and an unknown unit. "ten" has no number, so the
        // whole text is taken as the unit and refused as one.
        const char* error;
    } cases[] = {
        {"10ns ns",   "Error: Incorrect \"-runfor\" parameter value.\n"},
        {"1 2 3",     "Error: Incorrect \"-runfor\" parameter value.\n"},
        {"-5 ns",     "Error: Negative time value\n"},
        {"-1e-3",     "Error: Negative time value\n"},
        {"5 hours",   "Error: Incorrect time units value\n"},
        {"5h",        "Error: Incorrect time units value\n"},
        {"ten",       "Error: Incorrect time units value\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The fields before the faulty value take their new values, those
        // after it keep their old ones; the time is unchanged.
        SimulationParameters parameters = fresh();
        // 3 ms differs from the reset values and from the values in the table, so a time that was
        // half written before the error would show.
        parameters.breakTime = String("3");
        parameters.breakTimeUnit = String("ms");
        // -wd comes before the fault and must take effect; -design and the plain word x come after
        // it and must not.
        TclObject words = listOf({"-wd", "/new", "-runfor", c.value, "-design", "d", "x"});
        EXPECT_EQ(
            testsupport::thrownText([&] { parameters.updateFromCommandLineArguments(words); }),
            c.error);
        EXPECT_STREQ(parameters.workingDirectory.c_str(), "/new");
        // The reader stopped before -design, so its value never arrived.
        EXPECT_STREQ(parameters.scMain.c_str(), "");
        EXPECT_STREQ(parameters.breakTime.c_str(), "3");
        EXPECT_STREQ(parameters.breakTimeUnit.c_str(), "ms");
        // Had the reader gone on, x would be here as a quoted program argument, 'x'.
        EXPECT_EQ(parameters.arguments, "");
    }
    // A value of no number keeps the unit only: no time is listed.
    SimulationParameters parameters = fresh();
    // This is why "ten" fails above with a unit error: a value without a number is legal as long
    // as its text is a known unit.
    parameters.updateFromCommandLineArguments(TclObject("-runfor ns"));
    EXPECT_STREQ(parameters.breakTime.c_str(), "");
    EXPECT_STREQ(parameters.breakTimeUnit.c_str(), "ns");
    // An empty or blank value changes nothing.
    parameters.breakTime = String("4");
    // Two options in one line, the first with an empty word and the second with a single blank.
    // Neither may clear the 4 set just before, nor raise the error for an incorrect value.
    parameters.updateFromCommandLineArguments(TclObject("-runfor {} -runfor { }"));
    EXPECT_STREQ(parameters.breakTime.c_str(), "4");
}

// One set is carried through the whole test, so the order of the steps matters: the log file name
// set halfway must still be there after the refused list and after the empty object at the end.
TEST_F(SimulationParameterSourcesTest, CommandLineEdges) {
    // An option that wants a value and ends the line takes the absent value.
    SimulationParameters parameters = fresh();
    // Starts with a value so that the null below proves an overwrite. An option without its value
    // does not keep the old text; it replaces it with null, which is not the same as an empty
    // string.
    parameters.executable = String("/old");
    parameters.updateFromCommandLineArguments(listOf({"-executable"}));
    EXPECT_TRUE(parameters.executable.isNull());
    // The same rule for a redirection sign with no file after it: the target becomes null, and the
    // sign itself must not fall through to the program's arguments.
    parameters.updateFromCommandLineArguments(listOf({">"}));
    EXPECT_TRUE(parameters.execOutput.isNull());
    EXPECT_EQ(parameters.arguments, "") << "a dangling redirection is no argument";
    // Nothing is reset: values of earlier sources stay.
    parameters.gdbLogfile = String("g");
    parameters.stopAfterElaboration = true;
    // The line names one flag, so a log file and a flag that it does not mention must survive.
    // This is what lets several sources be read one after the other into the same set.
    parameters.updateFromCommandLineArguments(TclObject("-tsv"));
    EXPECT_STREQ(parameters.gdbLogfile.c_str(), "g");
    EXPECT_TRUE(parameters.stopAfterElaboration);
    // A value that is no list is refused and changes nothing.
    EXPECT_EQ(testsupport::thrownText(
                  [&] { parameters.updateFromCommandLineArguments(TclObject("-wd {x")); }),
              "Error: the start options are not a well-formed Tcl list\n");
    // The unbalanced brace is found before an option is applied, unlike a faulty run-for value,
    // which leaves the words before it in force.
    EXPECT_STREQ(parameters.workingDirectory.c_str(), "");
    // An object without a value counts as no options: no error, and nothing changes.
    parameters.updateFromCommandLineArguments(TclObject());
    EXPECT_STREQ(parameters.gdbLogfile.c_str(), "g");
}

// A round trip: the document's values become a list, the list is read into a fresh set, and that
// set must list itself with the same text. An option written in a spelling the reader does not
// accept would end up among the program's arguments and break the comparison.
TEST_F(SimulationParameterSourcesTest, TheCanonicalListReadsBack) {
    Document* document = makeSimulation();
    SimInterfaces::setStringToModel(document, SimInterfaces::SystemCVersion, "2.3.4");
    // The space makes the list quote this value, so the test fails if the path is ever split into
    // two words.
    SimInterfaces::setStringToModel(document, SimInterfaces::Executable, "/w/top x");
    // The arguments already carry their own quoting. They travel as the value of -arguments, which
    // is taken as it stands; if they were read as plain words, they would be quoted a second time.
    SimInterfaces::setStringToModel(document, SimInterfaces::CommandLineArgs, "a 'b c'");
    // Number and unit are two fields in the document but one word in the list, 2.5us, which the
    // reader has to split again.
    SimInterfaces::setStringToModel(document, SimInterfaces::BreakTime, "2.5");
    SimInterfaces::setStringToModel(document, SimInterfaces::BreakTimeUnit, "us");
    SimInterfaces::setStringToModel(document, SimInterfaces::SimulationScript, "s.tcl");
    // Event debugging has to be on along with stack logging, because -cause has no effect without
    // it and the round trip would not cover it.
    for (auto* flag : {&SimInterfaces::EnableEventDebugging, &SimInterfaces::EnableStackLogging,
                       &SimInterfaces::SaveDeltaCycles, &SimInterfaces::GenerateIpXactDesign,
                       &SimInterfaces::RemoveLeadingZeroes})
        SimInterfaces::setBooleanToModel(document, *flag, true);
    TclObject list = SimulationParameters(document).getAsTclObject();
    // Stops the test if the list lacks the version; two empty lists would otherwise compare equal
    // below and prove nothing.
    ASSERT_NE(text(list).find("-systemc_version 2.3.4"), std::string::npos);
    SimulationParameters parameters = fresh();
    parameters.updateFromCommandLineArguments(list);
    EXPECT_EQ(text(parameters.getAsTclObject()), text(list));
    EXPECT_STREQ(parameters.systemCVersion.c_str(), "2.3.4") << "the canonical spelling is read";
}

// The environment variables the reader knows, unset for a case.
const char* const kSourceVariables[] = {"V2_SIMULATION_DIRECTORY",
                                        "V2_SYSTEMC_VERSION",
                                        "V2_SIMULATION_EXECUTABLE",
                                        "V2_SIMULATION_PROJECT",
                                        "V2_DESIGN_NAME",
                                        "V2_SIMULATION_ARGV",
                                        "V2_SIMULATION_WORKING_DIRECTORY",
                                        "V2_STOP_BEFORE_ELABORATION",
                                        "V2_STOP_AFTER_ELABORATION",
                                        "V2_RUN_FOR",
                                        "V2_HAS_MEM_PROFILING",
                                        "V2_HAS_EVENT_DEBUG",
                                        "V2_HAS_STACK_LOG",
                                        "V2_HAS_LITTLE_ENDIAN",
                                        "V2_HAS_REMOVE_LEADING_ZEROES",
                                        "V2_RUNTIME_SIMULATION_SCRIPT",
                                        "V2_TRACE_ALL_SIGNALS",
                                        "V2_TRACE_ALL_SOCKETS",
                                        "V2_TRACE_HIT_MISS_RATIO",
                                        "V2_ENABLE_GO_TO_NEXT_SOFTWARE_INSTRUCTION_CMD",
                                        "V2_VP_PLUS",
                                        "V2_HAS_DELTAS",
                                        "V2_HAS_COUNTERS",
                                        "V2_PARAMETERS_FILE",
                                        "V2_ZQ_RESULTS",
                                        "V2_GDB_LOGFILE",
                                        "V2_SYSTEMC_LOGFILE",
                                        "V2_GENERATE_IPXACT_DESIGN",
                                        "V2_IPXACT_GENERATE_PATH",
                                        "V2_EXEC_INPUT",
                                        "V2_EXEC_OUTPUT",
                                        "V2_EXEC_ERROR"};

// Every variable of the reader unset, then `values` set, for a scope.
class SourceEnvironment {
  public:
    SourceEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        // The unsetting comes first: after the values it would wipe them out. It keeps variables
        // of the shell that runs the tests from leaking into a case, so a variable newly read by
        // updateFromEnvironments() belongs in kSourceVariables too. A null value unsets, while ""
        // sets an empty text, and the cases rely on that difference.
        for (const char* name : kSourceVariables) scopes.emplace_back(new ScopedEnv(name, nullptr));
        for (const auto& value : values)
            scopes.emplace_back(new ScopedEnv(value.first, value.second));
    }

  private:
    std::vector<std::unique_ptr<ScopedEnv>> scopes;
};

// As in the command line table, each row starts from a fresh set, but here the whole environment
// is fixed too: a variable that a row does not name is unset, not inherited.
TEST_F(SimulationParameterSourcesTest, EnvironmentTable) {
    const std::string none = kNoRedirections;
    // clang-format off
    const struct {
        // An initializer_list does not own its pairs. The rows are brace-initialised in place, so
        // the pairs live as long as the array; a list copied out of it would not keep them alive.
        std::initializer_list<std::pair<const char*, const char*>> values;
        // The row with all the texts gives a project and a design as well as an executable, and
        // the executable wins, so neither p nor d is listed. Its arguments, a 'b c', are kept as
        // written and not quoted again, and "5 US" is normalised to 5us as on a command line.
        std::string set;
    } cases[] = {
        // Nothing set: external mode, no texts, every flag off.
        {{}, none},
        // Only the text "1" is true.
        {{{"V2_VP_PLUS", "10"}, {"V2_HAS_DELTAS", "true"}, {"V2_HAS_COUNTERS", " 1"},
          {"V2_TRACE_ALL_SIGNALS", "yes"}, {"V2_TRACE_ALL_SOCKETS", ""}}, none},
        {{{"V2_STOP_BEFORE_ELABORATION", "1"}, {"V2_STOP_AFTER_ELABORATION", "1"},
          {"V2_TRACE_ALL_SIGNALS", "1"}, {"V2_TRACE_ALL_SOCKETS", "1"},
          {"V2_TRACE_HIT_MISS_RATIO", "1"}, {"V2_ENABLE_GO_TO_NEXT_SOFTWARE_INSTRUCTION_CMD", "1"},
          {"V2_VP_PLUS", "1"}, {"V2_HAS_DELTAS", "1"}, {"V2_HAS_COUNTERS", "1"},
          {"V2_HAS_MEM_PROFILING", "1"}, {"V2_HAS_EVENT_DEBUG", "1"}, {"V2_HAS_STACK_LOG", "1"},
          {"V2_HAS_LITTLE_ENDIAN", "1"}, {"V2_HAS_REMOVE_LEADING_ZEROES", "1"},
          {"V2_GENERATE_IPXACT_DESIGN", "1"}},
         "-stop-before-elaboration 1 -stop-after-elaboration 1 -trace-all-signals 1"
         " -trace-all-sockets 1 -trace-cache-hit-miss-ratio 1"
         " -enable-go-to-next-software-instruction 1 -vp-plus 1 -trace-deltas 1 -tsv 1"
         " -memory-profiling 1 -event-debugging 1 -cause 1 -little-endian 1"
         " -remove-leading-zeroes 1 -generate-ipxact 1 | in - out - err - cause 1 script 001"},
        // The texts.
        {{{"V2_SIMULATION_DIRECTORY", "/s"}, {"V2_SYSTEMC_VERSION", "2.3"},
          {"V2_SIMULATION_EXECUTABLE", "/x"}, {"V2_SIMULATION_PROJECT", "p"},
          {"V2_DESIGN_NAME", "d"}, {"V2_SIMULATION_ARGV", "a 'b c'"},
          {"V2_SIMULATION_WORKING_DIRECTORY", "/w"}, {"V2_RUN_FOR", "5 US"},
          {"V2_PARAMETERS_FILE", "p.txt"}, {"V2_ZQ_RESULTS", "r.zq"}, {"V2_GDB_LOGFILE", "g"},
          {"V2_SYSTEMC_LOGFILE", "s"}, {"V2_IPXACT_GENERATE_PATH", "/i"},
          {"V2_EXEC_INPUT", "in"}, {"V2_EXEC_OUTPUT", ""}, {"V2_EXEC_ERROR", "e r"}},
         "-executable /x -systemc_version 2.3 -working-directory /w -zq-params p.txt"
         " -zq-results r.zq -gdb-logfile g -systemc-logfile s -simulation-results-directory /s"
         " -ipxact-out-directory /i -arguments {a 'b c'} -runfor 5us"
         " | in {in} out {} err {e r} cause 0 script 001"},
        // A project without an executable is project mode.
        {{{"V2_SIMULATION_PROJECT", "p"}, {"V2_DESIGN_NAME", "d"}},
         "-project p -design d" + none},
        {{{"V2_SIMULATION_PROJECT", ""}, {"V2_DESIGN_NAME", "d"}}, none},
        // The stack log is read only with event debugging.
        {{{"V2_HAS_STACK_LOG", "1"}}, none},
        // A script turns the script on and the transcript and tracing off.
        {{{"V2_RUNTIME_SIMULATION_SCRIPT", "go.tcl"}},
         "-simulation-script go.tcl | in - out - err - cause 0 script 100"},
        {{{"V2_RUNTIME_SIMULATION_SCRIPT", ""}}, none},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Has to exist before the reader runs and stay alive until it has finished; it ends with
        // this pass of the loop, ahead of the next row's environment.
        SourceEnvironment environment(c.values);
        SimulationParameters parameters = fresh();
        parameters.updateFromEnvironments();
        EXPECT_EQ(describe(parameters), c.set);
    }
}

// One set passes through three environments in turn, and each block builds on what the last one
// left. The time of 3 ms is set once here and must outlive an unset, an empty and a faulty
// run-for.
TEST_F(SimulationParameterSourcesTest, EnvironmentOverCurrentValues) {
    SimulationParameters parameters = fresh();
    parameters.arguments = "x";
    parameters.breakTime = String("3");
    parameters.breakTimeUnit = String("ms");
    // True while event debugging is off, a state the readers themselves do not produce from a
    // fresh set. It makes visible whether V2_HAS_STACK_LOG was read at all.
    parameters.stackLogging = true;
    // This flag and the next start as true so that their unset variables can be seen to turn them
    // off. A command line leaves flags it does not name alone; the environment overwrites them.
    parameters.vpMode = true;
    parameters.littleEndian = true;
    {
        // Without event debugging the stack log keeps its value; the
        // arguments are appended to; an unset run-for keeps the time; the
        // texts become absent and the flags false.
        SourceEnvironment environment({{"V2_SIMULATION_ARGV", "y 'z'"}, {"V2_HAS_STACK_LOG", "0"}});
        parameters.updateFromEnvironments();
        // V2_HAS_STACK_LOG is "0" here, so a reader that looked at it would have cleared the
        // field.
        EXPECT_TRUE(parameters.stackLogging);
        // The two texts are joined by one space, and the new part keeps its own quotes.
        EXPECT_EQ(parameters.arguments, "x y 'z'");
        EXPECT_STREQ(parameters.breakTime.c_str(), "3");
        EXPECT_TRUE(parameters.executable.isNull());
        EXPECT_FALSE(parameters.littleEndian);
        EXPECT_FALSE(parameters.vpMode);
        // No project is set, and that alone selects the external mode, even though there is no
        // executable either.
        EXPECT_TRUE(parameters.simulateExternalExecutable);
    }
    {
        SourceEnvironment environment({{"V2_RUN_FOR", ""}, {"V2_HAS_EVENT_DEBUG", "1"}});
        parameters.updateFromEnvironments();
        EXPECT_STREQ(parameters.breakTime.c_str(), "3") << "an empty run-for keeps the time";
        // The variable is unset in this block. With event debugging on it is read nevertheless,
        // and unset counts as false, so the value kept by the first block is now lost.
        EXPECT_FALSE(parameters.stackLogging) << "read with event debugging";
    }
    {
        // A faulty run-for: the variables before it are read, those after
        // it are not.
        SourceEnvironment environment({{"V2_SIMULATION_WORKING_DIRECTORY", "/w"},
                                       {"V2_RUN_FOR", "-2 ns"},
                                       {"V2_HAS_MEM_PROFILING", "1"}});
        // The environment is read in a fixed order with no roll-back, so the error leaves a
        // mixture: the working directory is new, while memory profiling is still false although
        // its variable is "1".
        EXPECT_EQ(testsupport::thrownText([&] { parameters.updateFromEnvironments(); }),
                  "Error: Negative time value\n");
        EXPECT_STREQ(parameters.workingDirectory.c_str(), "/w");
        EXPECT_FALSE(parameters.memoryProfiling);
        EXPECT_STREQ(parameters.breakTime.c_str(), "3");
    }
}

// A file is taken as the executable when it is listed among the project's other binaries and is an
// existing, executable regular file. The files below are made so that each refused one fails a
// single one of these conditions.
TEST_F(SimulationParameterSourcesTest, AFileOfOtherBinaries) {
    Document* document = createProject("p");
    ASSERT_NE(document, nullptr) << messages();
    Project* project = Project::getProject(document);
    ASSERT_NE(project, nullptr);
    // The project lists its files by relative names, and these resolve against this directory, so
    // the files have to be created here.
    const std::string here = dir.path("projects");
    testsupport::writeFile(here + "/t.exe", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((here + "/t.exe").c_str(), 0755), 0);
    testsupport::writeFile(here + "/data.bin", "x");
    // Mode 0755 gives the directory execute permission too, so a check of the permission alone
    // would let it pass.
    ASSERT_EQ(::mkdir((here + "/tools").c_str(), 0755), 0);
    testsupport::writeFile(here + "/listed_elsewhere.exe", "#!/bin/sh\n");
    // Made executable like t.exe, so that its place under Linked Binaries is the one reason left
    // to refuse it.
    ASSERT_EQ(::chmod((here + "/listed_elsewhere.exe").c_str(), 0755), 0);
    set(document, ProjectInterfaces::Files,
        "{Other Binaries} {t.exe data.bin tools gone.exe} {Linked Binaries} listed_elsewhere.exe");
    discharge();
    // Makes sure that the project has taken in the new file list. Without it, the rows that expect
    // a refusal could pass merely because the list was still empty.
    ASSERT_TRUE(project->isOtherBinariesFile(String("t.exe")));

    // clang-format off
    const struct {
        const char* file;
        bool withProject;
        // "/old" means that the file was refused and the earlier executable kept. An accepted file
        // is stored by the name it was given, t.exe, and not by a full path.
        const char* executable;
    } cases[] = {
        {"t.exe",                true,  "t.exe"},
        {"t.exe",                false, "/old"},   // no project
        {"data.bin",             true,  "/old"},   // not executable
        {"tools",                true,  "/old"},   // a directory
        {"gone.exe",             true,  "/old"},   // missing
        {"listed_elsewhere.exe", true,  "/old"},   // not among the other binaries
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SimulationParameters parameters = fresh();
        parameters.executable = String("/old");
        // Starts as false so that a true value afterwards must come from the call.
        parameters.simulateExternalExecutable = false;
        parameters.updateFromFile(String(c.file), c.withProject ? project : nullptr);
        EXPECT_STREQ(parameters.executable.c_str(), c.executable);
        // The mode must change together with the executable: an accepted file switches to the
        // external mode, and a refused one leaves both fields alone.
        EXPECT_EQ(parameters.simulateExternalExecutable, std::string(c.executable) != "/old");
    }
}

}  // namespace
}  // namespace simulation_test
