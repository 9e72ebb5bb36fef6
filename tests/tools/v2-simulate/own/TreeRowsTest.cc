// The design tree v2_simulate prints (tree) and the values it reads (watch)
// on programs of a user's own, against plain gdb on the same binary and
// against what the programs count themselves:
//   - a new user's first project (programs/first.cc), whose clock, signal
//     and tracer sc_main holds itself: each object of the program's walk is
//     a row of the top or of the top's folders;
//   - a FIFO seen through the port bound to it (atm.cc's cpu.cmd_in, the
//     pipeline's sink.in) lists as many elements as it holds, never its
//     capacity;
//   - a library's object of no kind of its own (atm.cc's payload event
//     queue) shows gdb's type, and the thread a simple target socket spawns
//     stays behind its socket;
//   - the natural radix, every row's and watch's until the user chooses
//     one, reads a number as gdb prints it and a logic vector as its bits.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace tree_rows {

using namespace own_program;

// One row of the tool's tree: "LABEL (KIND[, TYPE])", indented two blanks
// a level.
struct Row {
    int depth = 0;
    std::string label;
    std::string kind;
    std::string type;
    // The label up to its value ("element[0]={id = 1, addr = 4}").
    std::string name() const { return label.substr(0, label.find('=')); }
};

// `line` read as a row; false for any other line.
bool parseRow(const std::string& line, Row& row) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || start % 2 != 0 || line.back() != ')') return false;
    // The parenthesis that opens the last group (a type holds some).
    int level = 0;
    size_t open = std::string::npos;
    for (size_t i = line.size(); i-- > start;) {
        if (line[i] == ')') ++level;
        if (line[i] == '(' && --level == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string::npos || open <= start || line[open - 1] != ' ') return false;
    row.depth = int(start / 2);
    row.label = line.substr(start, open - 1 - start);
    const std::string inner = line.substr(open + 1, line.size() - open - 2);
    const size_t comma = inner.find(", ");
    row.kind = inner.substr(0, comma);
    row.type = comma == std::string::npos ? "" : inner.substr(comma + 2);
    return true;
}

// The lines the tool printed after the marker line `marker` (printed by
// "eval concat MARKER"), up to the next marker ("@..."), blank ones left out.
std::vector<std::string> linesAfter(const std::string& out, const std::string& marker) {
    std::vector<std::string> found;
    bool in = false;
    for (const std::string& line : testsupport::lines(out)) {
        if (line == marker) {
            in = true;
            continue;
        }
        if (!in) continue;
        if (line.rfind("@", 0) == 0) break;
        if (!line.empty()) found.push_back(line);
    }
    return found;
}

// The first line after `marker`: the value a watch printed.
std::string valueAfter(const std::string& out, const std::string& marker) {
    const std::vector<std::string> lines = linesAfter(out, marker);
    return lines.empty() ? "(nothing after " + marker + ")" : lines.front();
}

// The rows of the tree printed after `marker`.
std::vector<Row> treeAfter(const std::string& out, const std::string& marker) {
    std::vector<Row> rows;
    bool in = false;
    for (const std::string& line : linesAfter(out, marker)) {
        if (line.rfind("tree", 0) == 0) {
            in = true;
            continue;
        }
        Row row;
        if (!in || !parseRow(line, row)) {
            if (in) break;
            continue;
        }
        rows.push_back(row);
    }
    return rows;
}

// The rows right below row `at` (one level deeper, up to the next row at
// its level or above); with `name`, below the row so named that lies
// directly below `at`.
std::vector<Row> below(const std::vector<Row>& rows, size_t at) {
    std::vector<Row> found;
    for (size_t i = at + 1; i < rows.size() && rows[i].depth > rows[at].depth; ++i)
        if (rows[i].depth == rows[at].depth + 1) found.push_back(rows[i]);
    return found;
}

// The index of the row reached from row `at` through the rows named `path`
// (each directly below the one before); rows.size() when there is none.
size_t rowAt(const std::vector<Row>& rows, size_t at, const std::vector<std::string>& path) {
    for (const std::string& name : path) {
        size_t next = rows.size();
        for (size_t i = at + 1; i < rows.size() && rows[i].depth > rows[at].depth; ++i)
            if (rows[i].depth == rows[at].depth + 1 && rows[i].name() == name) {
                next = i;
                break;
            }
        if (next == rows.size()) return next;
        at = next;
    }
    return at;
}

std::string names(const std::vector<Row>& rows) {
    std::string text;
    for (const Row& row : rows) text += row.label + " (" + row.kind + ") ";
    return text;
}

// How many rows named element[N] lie below the "Fields" folder of the
// tree's first row.
long elementRows(const std::vector<Row>& rows) {
    if (rows.empty()) return -1;
    const size_t fields = rowAt(rows, 0, {"Fields"});
    if (fields == rows.size()) return -1;
    long count = 0;
    for (const Row& row : below(rows, fields))
        if (row.name().rfind("element[", 0) == 0) ++count;
    return count;
}

// gdb's "type = T" answers, in order.
std::vector<std::string> gdbTypes(const std::string& out) {
    std::vector<std::string> types;
    for (const std::string& line : testsupport::lines(out))
        if (line.rfind("type = ", 0) == 0) types.push_back(line.substr(7));
    return types;
}

// An sc_lv's bits, most significant first, from gdb's reading of its
// first data and control words (SystemC's 0 1 Z X: data bit plus twice the
// control bit).
std::string logicBits(unsigned long data, unsigned long control, int width) {
    std::string bits;
    for (int bit = width - 1; bit >= 0; --bit)
        bits += "01ZX"[((data >> bit) & 1) + 2 * ((control >> bit) & 1)];
    return bits;
}

const std::string& firstProgram() {
    static const std::string path = V2_FIRST_PROGRAM;
    return path;
}

const std::string& atmProgram() {
    static const std::string path = V2_ATM_PROGRAM;
    return path;
}

class TreeRowsTest : public OwnProgramTest {};

// The first project at its elaboration stop: every object the program's
// walk finds at the top (sc_main's own clock, signal and tracer, its
// modules and the clock's two methods) is a row at the top or in the
// top's folder of its kind, with the type gdb's whatis gives it; at the
// producer's third write the signal and a member read in the natural radix
// as gdb prints them.
TEST_F(TreeRowsTest, TheFirstProjectsTopListsWhatScMainHolds) {
    binary = firstProgram();
    const std::string source = V2_FIRST_SOURCE;
    const int sent = lineOf("prod sent", source);
    ASSERT_GT(sent, 0);
    const struct {
        const char* name;
        const char* folder;  // "" for a row of the top itself
        const char* kind;
        const char* gdb;  // gdb's whatis of it in sc_main, "" for none
    } cases[] = {
        {"prod", "", "module", "prod"},
        {"cons", "", "module", "cons"},
        {"clk", "Primitive Channels", "prim_channel", "clk"},
        {"count", "Primitive Channels", "prim_channel", "count"},
        {"tracer", "Hierarchical Channels", "tlm_tracer", ""},
        {"clk_posedge_action_0", "Processes", "process", ""},
        {"clk_negedge_action_0", "Processes", "process", ""},
    };
    const struct {
        const char* path;
        char radix;
        const char* gdb;
    } values[] = {
        {"count", 'u', "print $count->m_cur_val"},
        {"prod.sent", 'u', "print $prod->sent"},
        {"prod.sent", 'd', "print $prod->sent"},
        {"prod.sent", 'x', "print/x $prod->sent"},
    };
    std::string commands = "eval concat @top\ntree\nbreak-line " + source + " " +
                           std::to_string(sent) + "\ncontinue\ncontinue\ncontinue\n";
    std::string script = "break sc_main\ncontinue\n";
    for (const auto& c : cases)
        if (*c.gdb != 0) script += std::string("whatis ") + c.gdb + "\n";
    script += "set $count = &count\nset $prod = &prod\nbreak first.cc:" + std::to_string(sent) +
              "\ncontinue\ncontinue\ncontinue\n";
    for (size_t i = 0; i < std::size(values); ++i) {
        commands += "eval concat @value" + std::to_string(i) + "\nwatch " + values[i].path + " " +
                    values[i].radix + "\n";
        script += std::string(values[i].gdb) + "\n";
    }
    commands += "quit\n";
    const ProgramRun run = simulate(commands);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun gdb = plainGdb(script);
    const std::vector<std::string> types = gdbTypes(gdb.out);
    const std::vector<std::string> printed = gdbValues(gdb.out);
    ASSERT_EQ(types.size(), 4u) << gdb.out << gdb.err;
    ASSERT_EQ(printed.size(), std::size(values)) << gdb.out << gdb.err;
    const ProgramRun walk = alone();
    ASSERT_EQ(walk.status, 0) << walk.out << walk.err;

    const std::vector<Row> top = treeAfter(run.out, "@top");
    ASSERT_FALSE(top.empty()) << run.out;
    // The rows of the top itself, and those of each of its folders.
    std::vector<Row> atTop;
    for (const Row& row : top)
        if (row.depth == 0) atTop.push_back(row);
    auto folderRows = [&](const std::string& folder) {
        if (folder.empty()) return atTop;
        for (size_t i = 0; i < top.size(); ++i)
            if (top[i].depth == 0 && top[i].label == folder) return below(top, i);
        return std::vector<Row>();
    };
    std::set<std::string> shown;
    size_t type = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Row> rows = folderRows(c.folder);
        const Row* row = nullptr;
        for (const Row& candidate : rows)
            if (candidate.name() == c.name) row = &candidate;
        ASSERT_NE(row, nullptr) << "\"" << c.folder << "\": " << names(rows) << "\n" << names(top);
        EXPECT_EQ(row->kind, c.kind);
        if (*c.gdb != 0) {
            EXPECT_EQ(row->type, types[type]);
            ++type;
        }
        shown.insert(c.name);
    }
    // The program's own walk: its objects at the top are those rows.
    std::set<std::string> walked;
    for (const std::string& line : linesWith(walk.out, "object ")) {
        const std::string name = line.substr(7, line.find(' ', 7) - 7);
        if (name.find('.') == std::string::npos) walked.insert(name);
    }
    EXPECT_EQ(walked, shown) << walk.out;

    // The natural radix reads as gdb prints; a chosen one as gdb's format.
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(valueAfter(run.out, "@value" + std::to_string(i)), printed[i])
            << values[i].path << " " << values[i].radix;
    EXPECT_EQ(printed[0], "2") << "count after the producer's second write";
}

// The approximately-timed model: its cpu's port cmd_in shows the FIFO
// top.sys.cmds (4 places) as it holds values, at the elaboration stop and
// at top.sys.on_tick's first two activations, as gdb reads the FIFO's fill;
// the target's payload event queue is an object of gdb's type, and the
// target's processes are its own (its sockets' threads stand behind them,
// and still answer to their paths); at the target's third and fourth
// responses the logic-vector signal reads as its bits (a Z in the fourth)
// in the natural radix, numbers as gdb prints them.
TEST_F(TreeRowsTest, TheModelsRowsAndValuesAsGdbReadsThem) {
    binary = atmProgram();
    const std::string source = V2_ATM_SOURCE;
    const int tick = lineOf("on tick", source);
    const int response = lineOf("peq begin resp", source);
    ASSERT_GT(tick, 0);
    ASSERT_GT(response, 0);
    const std::string fill = "print $top->sys.cmds.m_num_readable - $top->sys.cmds.m_num_read\n";
    const std::string status = "$top->sys.sub.wrap.bank.status.m_cur_val";
    const struct {
        const char* path;
        char radix;
        const char* gdb;  // "" for the status, read through its words
    } values[] = {
        {"top.sys.sub.wrap.bank.status", 'u', ""},
        {"top.sys.sub.wrap.bank.status_x", 'u', ""},
        {"top.sys.cpu.sent", 'u', "print $top->sys.cpu.sent"},
        {"top.sys.cpu.sent", 'x', "print/x $top->sys.cpu.sent"},
        {"top.sys.cmds.num_available", 'u',
         "print $top->sys.cmds.m_num_readable - $top->sys.cmds.m_num_read"},
        {"top.sys.sub.wrap.bank.mem.requests", 'u', "print $top->sys.sub.wrap.bank.mem.requests"},
    };

    // The tool: the trees at the elaboration stop and the first two ticks,
    // then the values at the third and fourth responses.
    std::string commands =
        "eval concat @elaborated\ntree top.sys.cpu.cmd_in\n"
        "eval concat @mem\ntree top.sys.sub.wrap.bank.mem\n"
        "eval concat @b2nb\nwatch top.sys.sub.wrap.bank.mem.b2nb_thread_0 u\n"
        "break-line " +
        source + " " + std::to_string(tick) + "\n";
    for (const char* stop : {"@tick1", "@tick2"})
        commands += "continue\neval concat " + std::string(stop) + "\ntree top.sys.cpu.cmd_in\n";
    commands += "delete-breakpoints\nbreak-line " + source + " " + std::to_string(response) +
                "\ncontinue\ncontinue\ncontinue\n";
    // Plain gdb: the fill at the first activation of the FIFO's writer
    // (still empty, as at the elaboration stop) and at the two ticks; the
    // queue's type; then the values at the same responses.
    std::string script =
        "break sc_main\ncontinue\nset $top = &top\nwhatis $top->sys.sub.wrap.bank.mem.peq\n"
        "break Sys::feed\ncontinue\n" +
        fill + "delete\nbreak atm.cc:" + std::to_string(tick) + "\ncontinue\n" + fill +
        "continue\n" + fill + "delete\nbreak atm.cc:" + std::to_string(response) +
        "\ncontinue\ncontinue\ncontinue\n";
    for (const char* stop : {"@response3", "@response4"}) {
        for (size_t i = 0; i < std::size(values); ++i) {
            commands += "eval concat " + std::string(stop) + "." + std::to_string(i) + "\nwatch " +
                        values[i].path + " " + values[i].radix + "\n";
            script += *values[i].gdb != 0
                          ? std::string(values[i].gdb) + "\n"
                          : "print " + status + ".m_data[0]\nprint " + status + ".m_ctrl[0]\n";
        }
        if (std::string(stop) == "@response3") {
            commands += "continue\n";
            script += "continue\n";
        }
    }
    commands += "quit\n";
    const ProgramRun run = simulate(commands);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun gdb = plainGdb(script);
    const std::vector<std::string> printed = gdbValues(gdb.out);
    const std::vector<std::string> types = gdbTypes(gdb.out);
    ASSERT_EQ(types.size(), 1u) << gdb.out << gdb.err;
    ASSERT_EQ(printed.size(), 3 + 2 * (std::size(values) + 2)) << gdb.out << gdb.err;

    // The FIFO through its port: as many element rows as gdb's fill.
    const struct {
        const char* marker;
        const char* fill;
    } fills[] = {{"@elaborated", "0"}, {"@tick1", "1"}, {"@tick2", "0"}};
    for (size_t i = 0; i < std::size(fills); ++i) {
        SCOPED_TRACE(fills[i].marker);
        const std::vector<Row> rows = treeAfter(run.out, fills[i].marker);
        ASSERT_FALSE(rows.empty()) << run.out;
        EXPECT_EQ(rows[0].name(), "cmd_in");
        EXPECT_EQ(printed[i], fills[i].fill) << gdb.out;
        EXPECT_EQ(elementRows(rows), std::atol(printed[i].c_str())) << names(rows);
    }

    // The payload event queue and the target's processes.
    const std::vector<Row> mem = treeAfter(run.out, "@mem");
    const size_t peq = rowAt(mem, 0, {"Other", "peq"});
    ASSERT_NE(peq, mem.size()) << names(mem);
    EXPECT_EQ(mem[peq].kind, "object");
    EXPECT_EQ(mem[peq].type, types[0]);
    EXPECT_EQ(types[0], "tlm_utils::peq_with_cb_and_phase<AtMem, tlm::tlm_base_protocol_types>");
    const size_t processes = rowAt(mem, 0, {"Processes"});
    ASSERT_NE(processes, mem.size()) << names(mem);
    EXPECT_EQ(names(below(mem, processes)), "fec_0 (process) ");
    const size_t sockets = rowAt(mem, 0, {"Sockets"});
    ASSERT_NE(sockets, mem.size()) << names(mem);
    std::vector<std::string> socketNames;
    for (const Row& row : below(mem, sockets)) socketNames.push_back(row.name());
    EXPECT_EQ(socketNames, (std::vector<std::string>{"socket", "probe_socket"}));
    // The socket's thread answers to its path (a watch of what is no
    // design object ends the run: the status above).
    EXPECT_FALSE(valueAfter(run.out, "@b2nb").empty());

    // The values at the third and fourth responses: gdb's answers of each
    // stop in the order of the table, two (the status's words) for a
    // value read through them.
    size_t at = 3;
    for (const char* stop : {"@response3", "@response4"}) {
        SCOPED_TRACE(stop);
        const std::string bits = logicBits(std::strtoul(printed[at].c_str(), nullptr, 10),
                                           std::strtoul(printed[at + 1].c_str(), nullptr, 10), 8);
        // What the program counts: its requests (the table's last), a Z
        // every fourth.
        const long requests = std::atol(printed[at + std::size(values) + 1].c_str());
        std::string counted = logicBits(unsigned(requests) & 0x7f, 0, 8);
        if (requests % 4 == 0) counted[0] = 'Z';
        EXPECT_EQ(bits, counted) << "requests " << requests;
        for (size_t i = 0; i < std::size(values); ++i) {
            const std::string shown =
                valueAfter(run.out, std::string(stop) + "." + std::to_string(i));
            if (*values[i].gdb == 0) {
                EXPECT_EQ(shown, bits) << values[i].path;
                at += 2;
            } else {
                EXPECT_EQ(shown, printed[at]) << values[i].path << " " << values[i].radix;
                at += 1;
            }
        }
    }
    EXPECT_EQ(printed.back(), "4") << "the fourth request";
}

// The pipeline's sink reads the FIFO top.f2 through its port in: at each of
// its first reads the port lists as many elements as the FIFO holds, which
// gdb reads and the program records (its fill after each update).
TEST_F(TreeRowsTest, APortListsTheValuesItsFifoHolds) {
    const int read = lineOf("sink read");
    ASSERT_GT(read, 0);
    const int stops = 8;
    std::string commands = "break-line " + source() + " " + std::to_string(read) + "\n";
    std::string script =
        "break sc_main\ncontinue\nset $top = &top\nbreak pipeline.cc:" + std::to_string(read) +
        "\n";
    for (int i = 0; i < stops; ++i) {
        commands += "continue\neval concat @read" + std::to_string(i) + "\ntree top.sink.in\n";
        script += "continue\nprint $top->f2.m_num_readable - $top->f2.m_num_read\n";
    }
    commands += "quit\n";
    const ProgramRun run = simulate(commands);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun gdb = plainGdb(script);
    const std::vector<std::string> fills = gdbValues(gdb.out);
    ASSERT_EQ(fills.size(), size_t(stops)) << gdb.out << gdb.err;
    const ProgramRun alone = OwnProgramTest::alone();
    ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
    const std::vector<Change> recorded = changesOf(alone.out, "f2");

    long most = 0;
    for (int i = 0; i < stops; ++i) {
        SCOPED_TRACE("read " + std::to_string(i));
        const std::vector<Row> rows = treeAfter(run.out, "@read" + std::to_string(i));
        ASSERT_FALSE(rows.empty()) << run.out;
        const long fill = std::atol(fills[size_t(i)].c_str());
        EXPECT_EQ(elementRows(rows), fill) << names(rows);
        most = std::max(most, fill);
    }
    // The FIFO filled up: the program saw it hold more than one value.
    long recordedMost = 0;
    for (const Change& change : recorded) recordedMost = std::max(recordedMost, long(change.value));
    EXPECT_GE(most, 2);
    EXPECT_GE(recordedMost, most);
}

}  // namespace tree_rows
