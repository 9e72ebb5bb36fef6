// What v2_simulate reads of an interconnect of a user's own
// (programs/fabric.cc: sc_vectors of modules, signals, sockets, ports and
// the run-time's tracers) against plain gdb on the same binary: an
// sc_vector's element by its index ("hits[1]") and by its own name
// ("hits_1"), a breakpoint on an element named by its index, and after the
// program's end a value that says why there is none.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

// The lines the tool printed for its commands between its stops and
// after its end, in order (the stops', frames' and the debugger's own
// lines left out).
std::vector<std::string> printedOf(const std::string& out) {
    static const char* const noise[] = {"frame ",
                                        "stop ",
                                        "breakpoint",
                                        "warning: ",
                                        "quit",
                                        "end ",
                                        "[Inferior",
                                        "converted ",
                                        "Program received signal",
                                        "telva_v2_control_stop",
                                        "object ",
                                        "element ",
                                        "accesses ",
                                        "END ",
                                        "Breakpoint ",
                                        "Elaboration done, ",
                                        "Simulation ended, ",
                                        "Channel breakpoint",
                                        "Event breakpoint",
                                        "Info: ",
                                        "$",
                                        "(gdb)",
                                        "Time breakpoint",
                                        "        "};
    std::vector<std::string> printed;
    for (const std::string& line : testsupport::lines(out)) {
        bool skip = line.empty() ||
                    (line[0] >= '0' && line[0] <= '9' && line.find('\t') != std::string::npos);
        for (const char* prefix : noise) skip = skip || line.rfind(prefix, 0) == 0;
        if (!skip) printed.push_back(line);
    }
    return printed;
}

// The rows `tree PATH` printed in `out` (its first row, then those indented
// below it), taken out of `out`.
std::vector<std::string> takeTree(std::string& out, const std::string& path) {
    std::vector<std::string> rows;
    std::string rest;
    bool in = false;
    for (const std::string& line : testsupport::lines(out)) {
        if (line == "tree " + path) {
            in = true;
            continue;
        }
        if (in && (rows.empty() || line.rfind("  ", 0) == 0)) {
            rows.push_back(line);
            continue;
        }
        in = false;
        rest += line + "\n";
    }
    out = rest;
    return rows;
}

// One run of the tool and one of plain gdb serve the table: at the 20th
// pass of the keeper over its writes each path reads as gdb reads the same
// object (a signal as the keeper read it, a memory through the vector's
// pointer to it); a breakpoint on a signal named by its index stops at its
// change; after the end each reads "<the program has ended>".
TEST_F(OwnProgramTest, VectorElementsReadByIndexAndByNameAsGdbReadsThem) {
    const int keeper = lineOf("keeper wrote");
    ASSERT_GT(keeper, 0);
    const std::string memory1 = "((Memory*)this->fabric.mem.vec_._M_impl._M_start[1])";
    const struct {
        const char* path;
        std::string gdb;  // gdb's expression of the same value, in the keeper's frame
    } cases[] = {
        {"top.soc.fabric.hits[0]", "this->held[0]"},
        {"top.soc.fabric.hits_0", "this->held[0]"},
        {"top.soc.fabric.hits[1]", "this->held[1]"},
        {"top.soc.fabric.hits_1", "this->held[1]"},
        {"top.soc.fabric.hits[2]", "this->held[2]"},
        {"top.soc.keeper.hits_out[1]", "this->held[1]"},
        {"top.soc.fabric.mem[1].stats", memory1 + "->stats"},
        {"top.soc.fabric.mem_1.stats", memory1 + "->stats"},
    };
    // The design tree of a vector of tracers at the elaboration stop.
    std::string commands = "tree top.soc.fabric.mem_tracer\n";
    commands += "break-line " + source() + " " + std::to_string(keeper) + "\n";
    std::string script = "break fabric.cc:" + std::to_string(keeper) + "\n";
    // By then memory 1 has been written (its first access is the cpu's
    // ninth): no value is still the one of the start.
    const int passes = 20;
    for (int pass = 0; pass < passes; ++pass) commands += "continue\n";
    script += "ignore 1 " + std::to_string(passes - 1) + "\ncontinue\n";
    for (const auto& c : cases) {
        commands += std::string("watch ") + c.path + " d\n";
        script += "print " + c.gdb + "\n";
    }
    // A breakpoint on an element by its index, then the end.
    commands +=
        "delete-breakpoints\nbreak top.soc.fabric.hits[2]\ncontinue\n"
        "watch top.soc.fabric.hits[2] d\nwatch top.soc.fabric.hits_2 d\ndelete-breakpoints\n"
        "eval print g_finish = 1\ncontinue\ncontinue\n";
    for (const char* path : {"top.soc.fabric.hits[1]", "top.soc.fabric.mem_1.stats"})
        commands += std::string("watch ") + path + " d\n";
    commands += "quit\n";
    ProgramRun run = simulate(commands);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string walk = run.out;
    const std::vector<std::string> tree = takeTree(run.out, "top.soc.fabric.mem_tracer");
    const ProgramRun gdb = plainGdb(script);
    const std::vector<std::string> expected = gdbValues(gdb.out);
    ASSERT_EQ(expected.size(), std::size(cases)) << gdb.out << gdb.err;
    EXPECT_NE(expected.back().find("min = "), std::string::npos) << expected.back();
    EXPECT_NE(expected[2], "0") << "memory 1 was not written yet";

    // The vector is a row listing its elements as the program's walk does,
    // each a tracer showing its two sockets.
    ASSERT_FALSE(tree.empty()) << run.out;
    EXPECT_EQ(tree[0].rfind("mem_tracer", 0), 0u) << tree[0];
    EXPECT_NE(tree[0].find("(sc_vector"), std::string::npos) << tree[0];
    std::vector<std::string> elements;
    for (const std::string& line : linesWith(walk, "element top.soc.fabric.mem_tracer "))
        elements.push_back(line.substr(line.rfind('.') + 1));
    ASSERT_EQ(elements.size(), 3u) << walk;
    std::vector<std::string> shown;
    std::map<std::string, std::set<std::string>> below;
    for (size_t i = 1; i < tree.size(); ++i) {
        const std::string row = tree[i].substr(tree[i].find_first_not_of(' '));
        const std::string name = row.substr(0, row.find(' '));
        if (tree[i].find_first_not_of(' ') == 2) {
            shown.push_back(name);
            EXPECT_NE(row.find("(tlm_tracer"), std::string::npos) << row;
        } else if (!shown.empty()) {
            below[shown.back()].insert(name);
        }
    }
    EXPECT_EQ(shown, elements);
    for (const std::string& element : elements)
        for (const char* socket : {"initiator_socket", "target_socket"}) {
            EXPECT_NE(walk.find("object top.soc.fabric." + element + "." + socket + " "),
                      std::string::npos);
            EXPECT_EQ(below[element].count(socket), 1u) << element << " " << socket;
        }

    const std::vector<std::string> printed = printedOf(run.out);
    ASSERT_EQ(printed.size(), std::size(cases) + 2 + 2) << run.out;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(printed[i], expected[i]) << cases[i].path;
    // The element's breakpoint stopped at its change: both names read the
    // value it took.
    EXPECT_NE(run.out.find("stop event "), std::string::npos) << run.out;
    EXPECT_EQ(printed[std::size(cases)], printed[std::size(cases) + 1]);
    for (size_t i = std::size(cases) + 2; i < printed.size(); ++i)
        EXPECT_EQ(printed[i], "<the program has ended>");
}

}  // namespace
