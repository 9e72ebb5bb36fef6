// Names of the nodes of the run-time check program's design
// (target/runtime/check/DesignCheck.cc, run here under qemu-i386 to have its
// description) through `v2_design shell`, written with the program's own
// types database: every node that `list -tree -unlimited` shows has a path,
// a visible name and a descriptor of its own, and every design node's
// visible name is its SystemC name (NodeNames.h has the rule and its
// exceptions; FixtureDesignShellTest checks the SystemC fixture's names the
// same way).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "NodeNames.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using node_names::belowAMethod;
using node_names::DescribedNode;
using testsupport::lines;
using testsupport::ProgramRun;
using testsupport::quote;
using testsupport::runProgram;

// A design database written from a program's description with its types.
struct Design {
    testsupport::TempDir directory;
    std::string database;
    std::string types;
    std::string failure;  // empty when the design was made

    Design(const std::string& program, const std::string& description) {
        database = directory.path("design.dgn");
        types = directory.path("types.tdb");
        ProgramRun imported = runProgram(std::string(V2_TYPES_DB_TOOL) + " import " +
                                         quote(program) + " " + quote(types));
        ProgramRun written =
            runProgram(std::string(V2_DESIGN_TOOL) + " write " + quote(description) + " " +
                       quote(database) + " --types " + quote(types));
        if (imported.status != 0) failure = "import: " + imported.err;
        if (failure.empty() && written.status != 0) failure = "write: " + written.err;
    }
    ProgramRun shell(const std::string& requests) const {
        EXPECT_TRUE(testsupport::writeFile(directory.path("requests.txt"), requests));
        return runProgram(std::string(V2_DESIGN_TOOL) + " shell " + quote(database) + " --types " +
                          quote(types) + " < " + quote(directory.path("requests.txt")));
    }
};

// The check program describes its design at elaboration, as the run-time's
// own test has it do.
const Design& checkProgramDesign() {
    static const Design* made = [] {
        testsupport::TempDir run;
        run.removeAtExit();
        const std::string description = run.path("design_check.txt");
        ProgramRun ran = runProgram("env V2SimulationDesignDescription=" + quote(description) +
                                    " " + quote(V2_QEMU) + " -L / " + quote(V2_DESIGN_CHECK));
        auto* design = new Design(V2_DESIGN_CHECK, description);
        design->directory.removeAtExit();
        if (ran.out.find("design_check: ok") == std::string::npos)
            design->failure = "the check program: " + ran.out + ran.err;
        return design;
    }();
    return *made;
}

// Lists the design's tree, checks its paths, and describes each node.
std::vector<DescribedNode> describeAll(const Design& design) {
    ProgramRun listed = design.shell("list -tree -unlimited\n");
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, int> times;
    std::vector<std::string> paths;
    for (const std::string& path : lines(listed.out)) {
        if (++times[path] == 2) {
            EXPECT_TRUE(belowAMethod(path)) << "listed twice: " << path;
        }
        if (times[path] == 1 && path != "(root)") paths.push_back(path);
    }
    std::string requests;
    for (const std::string& path : paths) requests += "describe " + path + "\n";
    ProgramRun described = design.shell(requests);
    EXPECT_EQ(described.status, 0) << described.err;
    std::vector<std::string> answers = lines(described.out);
    std::vector<DescribedNode> nodes;
    size_t at = 0;
    auto field = [&](size_t i, const char* word) {
        const std::string prefix = std::string(word) + " ";
        return i < answers.size() && answers[i].compare(0, prefix.size(), prefix) == 0
                   ? answers[i].substr(prefix.size())
                   : "(missing " + std::string(word) + ")";
    };
    for (const std::string& path : paths) {
        if (at < answers.size() && answers[at] == "none") {
            // A method's overloads leave its path undecided; a FIFO
            // element's name holds brackets, which a path reads as a
            // pattern.
            EXPECT_TRUE(belowAMethod(path) || path.find(".(field)element[") != std::string::npos)
                << path;
            ++at;
            continue;
        }
        nodes.push_back({path, field(at, "descriptor"), field(at + 1, "visible"),
                         field(at + 2, "systemc"), field(at + 3, "kind")});
        at += 5;
    }
    EXPECT_EQ(at, answers.size());
    return nodes;
}

TEST(UniqueNamesRealTest, TheCheckProgramsNamesAreUnique) {
    const Design& design = checkProgramDesign();
    ASSERT_EQ(design.failure, "");
    const std::vector<DescribedNode> nodes = describeAll(design);
    ASSERT_GT(nodes.size(), 1000u);
    // No default-named object of the check program is a member itself.
    node_names::expectUniqueNames(nodes, {});
}

}  // namespace
