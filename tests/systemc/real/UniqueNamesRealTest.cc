// Names of the nodes of two real designs through `v2_design shell`: the
// SystemC fixture's (its run-time's description, facts/SC) and the run-time
// check program's (runtime/check/DesignCheck.cc, run here under qemu-i386),
// each written with the program's own types database. Every node that
// `list -tree -unlimited` shows has a path, a visible name and a descriptor
// of its own, and a design node's visible name is its SystemC name unless
// a member of its parent's class is that very object and its default name
// gave way to the member's (the fixture's started, finished and ready).
//
// Excepted, as the namespace defines them: the overloads of a method share
// a path and a visible name (their descriptors hold the mangled names, and
// an undecided path describes as none), and so does what is below them; a
// TLM socket's binding N and socket binding N share the visible name
// "SOCKET(N)" (their paths and descriptors differ); a FIFO element, whose
// name's brackets a path reads as a pattern, is described by descriptor
// only (FixtureDesignShellTest).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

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

const Design& fixtureDesign() {
    static const Design* made = [] {
        const debuggee::Facts& facts = debuggee::Facts::systemc();
        auto* design = new Design(
            V2_SC_FIXTURE, facts.directory + "/" + facts.one("designfile", "design.txt").name());
        design->directory.removeAtExit();
        return design;
    }();
    return *made;
}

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

// One described node.
struct Node {
    std::string path;
    std::string descriptor;
    std::string visible;
    std::string systemc;
    std::string kind;
};

bool belowAMethod(const std::string& path) { return path.find(".(method)") != std::string::npos; }

// Design-node kinds: their visible names are SystemC names.
bool isDesignNode(const std::string& kind) {
    static const std::set<std::string> kinds = {
        "module",        "hierchannel",         "port",     "export",  "initiator_socket",
        "target_socket", "primchannel",         "fifo",     "channel", "event",
        "process",       "sc_object_attribute", "interface"};
    return kinds.count(kind) != 0;
}

// Lists the design's tree, checks its paths, and describes each node.
std::vector<Node> describeAll(const Design& design) {
    ProgramRun listed = design.shell("list -tree -unlimited\n");
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, int> times;
    std::vector<std::string> paths;
    for (const std::string& path : lines(listed.out)) {
        if (++times[path] == 2) EXPECT_TRUE(belowAMethod(path)) << "listed twice: " << path;
        if (times[path] == 1 && path != "(root)") paths.push_back(path);
    }
    std::string requests;
    for (const std::string& path : paths) requests += "describe " + path + "\n";
    ProgramRun described = design.shell(requests);
    EXPECT_EQ(described.status, 0) << described.err;
    std::vector<std::string> answers = lines(described.out);
    std::vector<Node> nodes;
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

// Checks the names of `design`'s nodes; `renamed` maps the SystemC name of
// each design node whose visible name differs from it to that name.
void checkNames(const Design& design, const std::map<std::string, std::string>& renamed) {
    ASSERT_EQ(design.failure, "");
    const std::vector<Node> nodes = describeAll(design);
    ASSERT_GT(nodes.size(), 1000u);
    std::map<std::string, std::vector<const Node*>> byVisible, byDescriptor;
    std::map<std::string, std::string> differing;
    for (const Node& node : nodes) {
        if (belowAMethod(node.path)) continue;
        byVisible[node.visible].push_back(&node);
        byDescriptor[node.descriptor].push_back(&node);
        if (isDesignNode(node.kind) && node.visible != node.systemc)
            differing[node.systemc] = node.visible;
    }
    for (const auto& named : byDescriptor)
        EXPECT_EQ(named.second.size(), 1u) << "descriptor " << named.first;
    for (const auto& named : byVisible) {
        if (named.second.size() == 1) continue;
        // Only a socket's binding N with its socket binding N.
        const bool socketBindings = named.second.size() == 2 &&
                                    named.second[0]->kind == "binding" &&
                                    named.second[1]->kind == "tlm_socket_binding";
        EXPECT_TRUE(socketBindings)
            << "visible name " << named.first << " of " << named.second.size() << " nodes, first "
            << named.second[0]->path << ", then " << named.second[1]->path;
    }
    EXPECT_EQ(differing, renamed);
}

TEST(UniqueNamesRealTest, TheFixturesNamesAreUnique) {
    checkNames(fixtureDesign(), {{"top.initiator.event_0", "top.initiator.started"},
                                 {"top.initiator.event_1", "top.initiator.finished"},
                                 {"top.initiator.signal_0", "top.initiator.ready"}});
}

TEST(UniqueNamesRealTest, TheCheckProgramsNamesAreUnique) { checkNames(checkProgramDesign(), {}); }

}  // namespace
