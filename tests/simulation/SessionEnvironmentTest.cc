// The environment a run's program starts with: every row in order against a
// document, the composed search paths, the defaults of the result and
// IP-XACT paths, and a document without a design top.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/DesignTop.h"
#include "simulation/SessionEnvironment.h"
#include "simulation/SimulationTestSupport.h"
#include "support/ScopedEnv.h"

namespace simulation_test {
namespace {

using testsupport::ScopedEnv;

// The process variables the composed paths read, unset for a scope, then
// `values` set.
class PathEnvironment {
  public:
    // Works in two passes. The first unsets every variable the composed paths read, so nothing
    // from the shell that started the tests gets into an expected value; the second sets the ones
    // a case asks for.
    PathEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"V2_GCC_BIN_DIRECTORY", "V2_GCC_LIB_DIRECTORY", "PATH",
                                 "V2_SYSTEMC_LIB_PIC_DIRECTORY", "V2_INDEPENDENT_LIB_PIC_DIRECTORY",
                                 "V2_LATEST_LIBS_DIRECTORY", "TELVA_WITH_NC", "LD_LIBRARY_PATH"})
            scopes.emplace_back(new ScopedEnv(name, nullptr));
        for (const auto& value : values)
            scopes.emplace_back(new ScopedEnv(value.first, value.second));
    }

  private:
    std::vector<std::unique_ptr<ScopedEnv>> scopes;
};

class SessionEnvironmentTest : public SimulationTest {
  protected:
    // The rows, one "NAME=VALUE" each.
    static std::vector<std::string> rows(const TclObject& list) {
        // Checks that each row is a pair and joins it with "=". Order and duplicates are kept, so
        // comparing with a full list also finds extra, missing or moved rows.
        std::vector<std::string> out;
        for (int i = 0; i < list.getElementCount(); ++i) {
            TclObject row = list.getElement(i);
            EXPECT_EQ(row.getElementCount(), 2) << text(row);
            out.push_back(text(row.getElement(0)) + "=" + text(row.getElement(1)));
        }
        return out;
    }

    // The value of the row `name`; "<none>" without one.
    static std::string valueOf(const TclObject& list, const std::string& name) {
        for (int i = 0; i < list.getElementCount(); ++i) {
            TclObject row = list.getElement(i);
            if (text(row.getElement(0)) == name) return text(row.getElement(1));
        }
        return "<none>";
    }

    // A document of a run in /w/run with a parameters file, results and
    // IP-XACT defaults, and the user's pairs.
    Document* makeRun() {
        Document* document = makeSimulation();
        // The two empty paths make the defaults inside /w/run apply. EnvironmentList is a flat Tcl
        // list of names and values: BAR gets the one value "2 3", and its PATH and LD_LIBRARY_PATH
        // entries go into the composed paths instead of becoming plain rows.
        setAll(document, {{"Executable", "/w/bin/top.x"},
                          {"SimulationDirectory", "/w/run"},
                          {"ParametersFilePath", "p.txt"},
                          {"ZQResultsFilePath", ""},
                          {"IpXactOutputDirectory", ""},
                          {"StopBeforeElaboration", "0"},
                          {"StopAfterElaboration", "1"},
                          {"EnvironmentList", "FOO 1 PATH /x BAR {2 3} LD_LIBRARY_PATH /ul"}});
        return document;
    }
};

TEST_F(SessionEnvironmentTest, EveryRowInOrder) {
    // Every part has a directory of its own, so each piece of the two composed paths in the
    // expected rows can be traced back to its variable.
    PathEnvironment environment({{"V2_GCC_BIN_DIRECTORY", "/g/bin"},
                                 {"V2_GCC_LIB_DIRECTORY", "/g/lib"},
                                 {"PATH", "/usr/bin:/bin"},
                                 {"V2_SYSTEMC_LIB_PIC_DIRECTORY", "/sc"},
                                 {"V2_INDEPENDENT_LIB_PIC_DIRECTORY", "/ind"},
                                 {"V2_LATEST_LIBS_DIRECTORY", "/latest"},
                                 {"TELVA_WITH_NC", "1"},
                                 {"LD_LIBRARY_PATH", "/own"}});
    Document* document = makeRun();
    // Some flags are turned on and others left, so the expected rows hold both 0 and 1.
    setAll(document, {{"SaveDeltaCycles", "1"},
                      {"EnableStackLogging", "1"},
                      {"RemoveLeadingZeroes", "1"},
                      {"EnableGoToNextSoftwareInstruction", "1"},
                      {"GenerateIpXactDesign", "1"},
                      {"IsLittleEndian", "0"}});
    SimulationSession* session = sessionOf(document);
    // The number belongs to this session, so it is read from it and not written into the
    // expectation.
    const std::string id = std::to_string(session->getInvocationId());
    // The design and types files take the executable's base name without its suffix and sit in the
    // simulation directory: /w/bin/top.x gives /w/run/top.dgn and /w/run/top.db. PATH joins the
    // compiler's bin and lib, the user's part and the process's own, in that order. The library
    // path puts the SystemC, independent and latest libraries before the compiler's lib, the
    // user's part and the own one.
    std::vector<std::string> expected = {
        "V2_RUNNING_UNDER_GDB=1",
        "V2SimulationInvocationId=" + id,
        "V2Executable=/w/bin/top.x",
        "V2_SIMULATION_ACTIVE=1",
        "V2SimulationDesignFile=/w/run/top.dgn",
        "V2SimulationTypesDataFile=/w/run/top.db",
        "TELVA_PARAMETERS_FILE=p.txt",
        "V2_PARAMETERS_FILE=p.txt",
        "V2_SIMULATION_DIRECTORY=/w/run",
        "ZQ_RESULTS_TEMP_FILE=/w/run/results.zq",
        "V2_HAS_DELTAS=1",
        "V2_HAS_COUNTERS=0",
        "V2_HAS_MEM_PROFILING=0",
        "V2_HAS_EVENT_DEBUG=0",
        "V2_HAS_STACK_LOG=1",
        "V2_HAS_LITTLE_ENDIAN=0",
        "V2_HAS_REMOVE_LEADING_ZEROES=1",
        "V2_TRACE_HIT_MISS_RATIO=0",
        "V2_IO_DEBUG_ENABLED=1",
        "V2_VP_PLUS=0",
        "V2_STOP_BEFORE_ELABORATION=0",
        "V2_STOP_AFTER_ELABORATION=1",
        "FOO=1",
        "BAR=2 3",
        "PATH=/g/bin:/g/lib:/x:/usr/bin:/bin",
        "LD_LIBRARY_PATH=/sc:/ind:/latest:/g/lib:/ul:/own",
        "V2_GENERATE_IPXACT_DESIGN=1",
        "V2_IPXACT_GENERATE_PATH=/w/run/IP-XACT",
    };
    EXPECT_EQ(rows(_jyx_telva_v2::simulation::getStartingEnvironments(session)), expected);

    // Without a design top the design and types rows are left out, the
    // others stay.
    document->removeModel(_jyx_telva_v2::top::Top::ID);
    // Asserted, because the shortened list below makes sense only if the top is really gone.
    ASSERT_EQ(session->getTop(), nullptr);
    // Erases the elements at 4 and 5, the design and types rows; the end iterator at 6 is not
    // included.
    expected.erase(expected.begin() + 4, expected.begin() + 6);
    EXPECT_EQ(rows(_jyx_telva_v2::simulation::getStartingEnvironments(session)), expected);
}

TEST_F(SessionEnvironmentTest, EachFlagItsOwnRow) {
    // clang-format off
    const std::pair<const char*, const char*> flags[] = {
        {"SaveDeltaCycles",                   "V2_HAS_DELTAS"},
        {"SaveEventsCounter",                 "V2_HAS_COUNTERS"},
        {"EnableMemoryProfiling",             "V2_HAS_MEM_PROFILING"},
        {"EnableEventDebugging",              "V2_HAS_EVENT_DEBUG"},
        {"EnableStackLogging",                "V2_HAS_STACK_LOG"},
        {"IsLittleEndian",                    "V2_HAS_LITTLE_ENDIAN"},
        {"RemoveLeadingZeroes",               "V2_HAS_REMOVE_LEADING_ZEROES"},
        {"TraceHitMisRatio",                  "V2_TRACE_HIT_MISS_RATIO"},
        {"EnableGoToNextSoftwareInstruction", "V2_IO_DEBUG_ENABLED"},
        {"EnableVPPLUS",                      "V2_VP_PLUS"},
        {"GenerateIpXactDesign",              "V2_GENERATE_IPXACT_DESIGN"},
    };
    // clang-format on
    Document* document = makeRun();
    SimulationSession* session = sessionOf(document);
    // Turns on one flag at a time and then checks all eleven rows, so a row that reads a
    // neighbour's variable fails. All flags are first set to 0 because the rounds share one
    // document.
    for (const auto& on : flags) {
        SCOPED_TRACE(on.first);
        for (const auto& flag : flags) setAll(document, {{flag.first, "0"}});
        setAll(document, {{on.first, "1"}});
        TclObject list = _jyx_telva_v2::simulation::getStartingEnvironments(session);
        // The comparison with on.first is of pointers and not of texts. It works because both
        // loops walk the same array, where equal pointers mean the same entry.
        for (const auto& flag : flags)
            EXPECT_EQ(valueOf(list, flag.second), flag.first == on.first ? "1" : "0")
                << flag.second;
    }
    // The stop rows carry the variables' texts (a boolean variable holds 0
    // or 1).
    setAll(document, {{"StopBeforeElaboration", "1"}, {"StopAfterElaboration", "0"}});
    // Both stop variables now hold the opposite of what makeRun() gave them, so a fixed value in
    // either row would be noticed.
    TclObject list = _jyx_telva_v2::simulation::getStartingEnvironments(session);
    EXPECT_EQ(valueOf(list, "V2_STOP_BEFORE_ELABORATION"), "1");
    EXPECT_EQ(valueOf(list, "V2_STOP_AFTER_ELABORATION"), "0");
}

TEST_F(SessionEnvironmentTest, ComposedSearchPaths) {
    // clang-format off
    const struct {
        const char* what;
        // The variables to set for the case; the others that PathEnvironment knows are unset.
        std::initializer_list<std::pair<const char*, const char*>> process;
        // The text for EnvironmentList. Where a name occurs twice the later one counts: "PATH /a
        // LD_LIBRARY_PATH /la PATH /b" with the own PATH /bin gives /b:/bin, and /a does not
        // appear.
        const char* userPairs;
        const char* path;
        // The latest libraries depend on TELVA_WITH_NC. Unset or "0" leaves them out, while "1"
        // takes them, and so does a variable that is set but empty.
        const char* libraryPath;
    } cases[] = {
        {"the compiler's bin and the own PATH, no trailing colon",
         {{"V2_GCC_BIN_DIRECTORY", "/g/bin"}, {"PATH", "/usr/bin:/bin"}}, "",
         "/g/bin:/usr/bin:/bin", "<none>"},
        {"no part at all: no rows", {}, "", "<none>", "<none>"},
        {"empty parts are left out",
         {{"V2_GCC_BIN_DIRECTORY", ""}, {"PATH", ""}, {"V2_GCC_LIB_DIRECTORY", "/g/lib"},
          {"LD_LIBRARY_PATH", ""}},
         "PATH {} LD_LIBRARY_PATH {}", "/g/lib", "/g/lib"},
        {"the user's parts, the later of two winning",
         {{"PATH", "/bin"}, {"LD_LIBRARY_PATH", "/lib"}},
         "PATH /a LD_LIBRARY_PATH /la PATH /b", "/b:/bin", "/la:/lib"},
        {"only the user's parts", {}, "LD_LIBRARY_PATH /u PATH /p", "/p", "/u"},
        {"TELVA_WITH_NC 1 takes the latest libraries",
         {{"TELVA_WITH_NC", "1"}, {"V2_LATEST_LIBS_DIRECTORY", "/latest"},
          {"V2_SYSTEMC_LIB_PIC_DIRECTORY", "/sc"}, {"V2_GCC_LIB_DIRECTORY", "/g/lib"}}, "",
         "/g/lib", "/sc:/latest:/g/lib"},
        {"TELVA_WITH_NC empty takes them too",
         {{"TELVA_WITH_NC", ""}, {"V2_LATEST_LIBS_DIRECTORY", "/latest"}}, "",
         "<none>", "/latest"},
        {"TELVA_WITH_NC 0 leaves them out",
         {{"TELVA_WITH_NC", "0"}, {"V2_LATEST_LIBS_DIRECTORY", "/latest"},
          {"V2_INDEPENDENT_LIB_PIC_DIRECTORY", "/ind"}}, "",
         "<none>", "/ind"},
        {"TELVA_WITH_NC unset leaves them out",
         {{"V2_LATEST_LIBS_DIRECTORY", "/latest"}}, "", "<none>", "<none>"},
        {"TELVA_WITH_NC 1 with an empty directory",
         {{"TELVA_WITH_NC", "1"}, {"V2_LATEST_LIBS_DIRECTORY", ""}}, "", "<none>", "<none>"},
    };
    // clang-format on
    Document* document = makeRun();
    SimulationSession* session = sessionOf(document);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setAll(document, {{"EnvironmentList", c.userPairs}});
        TclObject list;
        {
            // The process variables are changed only while the rows are made. The list is declared
            // outside this block so that it can be checked after the scope has ended.
            PathEnvironment environment(c.process);
            list = _jyx_telva_v2::simulation::getStartingEnvironments(session);
        }
        EXPECT_EQ(valueOf(list, "PATH"), c.path);
        EXPECT_EQ(valueOf(list, "LD_LIBRARY_PATH"), c.libraryPath);
    }
    // The other pairs keep their order; a name without a value has the
    // empty one.
    setAll(document, {{"EnvironmentList", "B 2 PATH /x A 1 LONE"}});
    // Every other word is a name here, so LONE at the end has no value to follow it.
    std::vector<std::string> all =
        rows(_jyx_telva_v2::simulation::getStartingEnvironments(session));
    // The document has its top and its parameters file, so 22 fixed rows come first and the user's
    // rows start at index 22. Three are left of the four pairs, because PATH went into the
    // composed path.
    std::vector<std::string> users(all.begin() + 22, all.begin() + 25);
    EXPECT_EQ(users, (std::vector<std::string>{"B=2", "A=1", "LONE="}));
}

TEST_F(SessionEnvironmentTest, DirectoryResultsAndIpXactDefaults) {
    // A relative simulation directory is completed with this one, and an empty one becomes this
    // directory itself.
    const std::string pwd = dir.path("projects");
    // clang-format off
    const struct {
        // Variables changed on top of makeRun(). "rel/run" shows how the values follow from one
        // another: the directory becomes pwd/rel/run, and the default results file and IP-XACT
        // directory are placed below it.
        std::initializer_list<std::pair<const char*, const char*>> variables;
        std::string directory, results, ipXact;
    } cases[] = {
        {{}, "/w/run", "/w/run/results.zq", "/w/run/IP-XACT"},
        {{{"ZQResultsFilePath", "/r/x.zq"}, {"IpXactOutputDirectory", "/ip"}},
         "/w/run", "/r/x.zq", "/ip"},
        {{{"SimulationDirectory", "rel/run"}},
         pwd + "/rel/run", pwd + "/rel/run/results.zq", pwd + "/rel/run/IP-XACT"},
        {{{"SimulationDirectory", ""}}, pwd, pwd + "/results.zq", pwd + "/IP-XACT"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A new document for each row, so that a path set by an earlier row cannot hide a default
        // in a later one.
        Document* document = makeRun();
        setAll(document, c.variables);
        TclObject list = _jyx_telva_v2::simulation::getStartingEnvironments(sessionOf(document));
        EXPECT_EQ(valueOf(list, "V2_SIMULATION_DIRECTORY"), c.directory);
        EXPECT_EQ(valueOf(list, "ZQ_RESULTS_TEMP_FILE"), c.results);
        EXPECT_EQ(valueOf(list, "V2_IPXACT_GENERATE_PATH"), c.ipXact);
    }
    // Without the parameters file its two rows are left out; without the
    // IP-XACT variable its row is empty.
    Document* document = makeRun();
    setAll(document, {{"ParametersFilePath", ""}});
    // Removing the variable differs from emptying it. An empty one gives the default directory, as
    // in the table above, while a removed one leaves the row in place with an empty value.
    document->removeModel(SimInterfaces::IpXactOutputDirectory);
    TclObject list = _jyx_telva_v2::simulation::getStartingEnvironments(sessionOf(document));
    EXPECT_EQ(valueOf(list, "TELVA_PARAMETERS_FILE"), "<none>");
    EXPECT_EQ(valueOf(list, "V2_PARAMETERS_FILE"), "<none>");
    EXPECT_EQ(valueOf(list, "V2_IPXACT_GENERATE_PATH"), "");
}

}  // namespace
}  // namespace simulation_test
