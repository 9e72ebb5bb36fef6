// Every way a breakpoint comes, on each kind, on the user's own program in
// one run of v2_simulate: the stops of one breakpoint of each kind (a
// process, an event, a primitive channel, a time) set from rows are the
// reference, and the same four set at the debugger's console, loaded from
// a breakpoint file, restored into the program a reset or a restart made
// (after its end too) and enabled again after they were disabled stop
// exactly there. The rows' process, event and channel stops are plain
// gdb's on the same program.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tools/v2-simulate/own/OwnProgram.h"

namespace {

using namespace own_program;

// The stops of each way in the tool's output: its "stop ..." lines after
// the line "way NAME" (printed by an eval of "concat way NAME") up to the next
// such line, those of its reset or restart and of the elaboration after it
// left out.
std::map<std::string, std::vector<std::string>> stopsByWay(const std::string& out) {
    std::map<std::string, std::vector<std::string>> ways;
    std::string way;
    for (const std::string& line : testsupport::lines(out)) {
        if (line.compare(0, 4, "way ") == 0) way = line.substr(4);
        if (line.compare(0, 5, "stop ") != 0 || way.empty()) continue;
        if (line.compare(0, 14, "stop debugger ") == 0 ||
            line.compare(0, 16, "stop elaborated ") == 0)
            continue;
        ways[way].push_back(line);
    }
    return ways;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

const char kProcessKind[] = "::v2::gdb::user_defined::process_breakpoint";
const char kEventKind[] = "::v2::gdb::user_defined::event_breakpoint";
const char kChannelKind[] = "::v2::gdb::user_defined::primitive_channel_breakpoint";
const char kTimeKind[] = "::v2::gdb::user_defined::time_breakpoint";

// The first stops of the four breakpoints: top.ctrl.ping's notification at
// 0 ns, top.flag's update and top.mon.react's run at 12 ns, 20 ns, then the
// ping again and the flag's next update.
const int kStops = 6;

std::string continues(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "continue\n";
    return text;
}

TEST_F(OwnProgramTest, EveryWayABreakpointComesStopsWhereARowsStops) {
    const std::string file = dir.path("four.bp");
    // The records are numbered from 100001 in the order they are set.
    const std::string all = "100001 100002 100003 100004";
    std::string commands =
        // Rows: the reference; the four saved into a file.
        "eval concat way row\n"
        "break-process top.mon.react\nbreak top.ctrl.ping\nbreak top.flag\n"
        "break-time 20 ns\n"
        "eval telva save_breakpoints {" +
        file + "}\n" + continues(kStops) +
        // The same records restored into the program a reset makes.
        "eval concat way reset\nreset\ncontinue\n" + continues(kStops) +
        // Disabled: a time breakpoint at 13 ns is the first stop; enabled
        // again, they stop as before from there.
        "eval concat way disabled\nreset\ncontinue\neval disable " + all +
        "\nbreak-time 13 ns\ncontinue\neval delete 100005\n"
        "eval concat way enabled\neval enable " +
        all + "\n" + continues(3) +
        // Typed at the debugger's console, by their SystemC names.
        "eval concat way console\ndelete-breakpoints\nreset\n"
        "eval user_defined_break @top.mon.react@" +
        kProcessKind + "@\neval user_defined_break @top.ctrl.ping@" + kEventKind +
        "@\neval user_defined_break @top.flag@" + kChannelKind +
        "@\neval user_defined_break {@20 ns@" + kTimeKind + "@20000}\n" + continues(kStops) +
        // From the file.
        "eval concat way file\ndelete-breakpoints\nreset\nload-breakpoints " + "{" + file + "}" +
        "\n" + continues(kStops) +
        // After the program's end: a reset, then a restart, each restoring
        // the file's records (with the breakpoint on sc_main).
        "eval concat way ended\neval disable\ncontinue\n"
        "eval concat way reset-after-end\neval enable\nreset\ncontinue\n" +
        continues(kStops) +
        "eval concat way ended-again\neval disable\ncontinue\n"
        "eval concat way restart-after-end\neval enable\nrestart\ncontinue\n" +
        continues(kStops);
    const ProgramRun run = simulate(commands);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto ways = stopsByWay(run.out);
    ASSERT_EQ(ways.count("row"), 1u) << run.out;
    const std::vector<std::string>& row = ways.at("row");
    // One stop of each kind among them, at the times the program's own
    // record gives for the flag.
    ASSERT_EQ(row.size(), size_t(kStops)) << run.out;
    EXPECT_EQ(joined(row),
              "stop event time 0 delta 0 process -\n"
              "stop event time 12000 delta 23 process -\n"
              "stop process time 12000 delta 24 process top.mon.react\n"
              "stop time time 20000 delta 38 process -\n"
              "stop event time 24000 delta 45 process -\n"
              "stop event time 26000 delta 51 process -\n");
    // clang-format off
    const struct {
        const char* way;
        std::vector<std::string> expected;
    } cases[] = {
        {"reset",             row},
        {"disabled",          {"stop time time 13000 delta 26 process -"}},
        {"enabled",           {row.begin() + 3, row.end()}},
        {"console",           row},
        {"file",              row},
        {"ended",             {}},
        {"reset-after-end",   row},
        {"ended-again",       {}},
        {"restart-after-end", row},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        const auto found = ways.find(c.way);
        EXPECT_EQ(joined(found == ways.end() ? std::vector<std::string>() : found->second),
                  joined(c.expected))
            << run.out;
    }
    // The program ran to its end twice, and from its start three times
    // more, each time as alone.
    EXPECT_EQ(linesWith(run.out, "end status 0").size(), 2u) << run.out;
    EXPECT_EQ(linesWith(run.out, "END time 200 ns delta ").size(), 2u) << run.out;
    EXPECT_EQ(linesWith(run.out, "reset").size(), 5u) << run.out;
    EXPECT_EQ(linesWith(run.out, "restart").size(), 1u) << run.out;

    // Plain gdb on the same program: the process's function (top.mon.react),
    // the method the event wakes (Control::seen: top.ctrl.ping's triggers)
    // and the line that writes top.flag (its update ends that delta cycle)
    // give the times and delta cycles of the rows' process, event and
    // channel stops. gdb has no breakpoint at a time: the time stop is the
    // time asked for.
    const auto printed = [](const char* what) {
        return std::string("commands\nsilent\nprintf \"") + what +
               " %llu delta %llu\\n\", this->m_simc->m_curr_time.m_value, "
               "this->m_simc->m_delta_count\ncontinue\nend\n";
    };
    const ProgramRun gdb =
        plainGdb("break Monitor::react\n" + printed("process") + "break Control::seen\n" +
                 printed("event") + "break pipeline.cc:" + std::to_string(lineOf("tick") + 1) +
                 " if edges % 7 == 0\n" + printed("channel") + "continue\n");
    const auto first = [&gdb](const std::string& what, size_t count) {
        std::vector<std::string> stops = linesWith(gdb.out, what + " ");
        stops.resize(std::min(stops.size(), count));
        for (std::string& stop : stops) stop = stop.substr(what.size() + 1);
        return stops;
    };
    // The rows' stops of each kind, as {TIME delta DELTA}.
    const auto rows = [&row](const std::string& kind, std::vector<size_t> indices) {
        std::vector<std::string> stops;
        for (size_t i : indices) {
            const std::string& line = row[i];
            const size_t time = line.find(" time ") + 6;
            stops.push_back(line.substr(time, line.find(" process ", time) - time));
        }
        EXPECT_EQ(row[indices[0]].compare(0, 5 + kind.size(), "stop " + kind), 0)
            << row[indices[0]];
        return stops;
    };
    EXPECT_EQ(rows("process", {2}), first("process", 1)) << gdb.out << gdb.err;
    EXPECT_EQ(rows("event", {0, 4}), first("event", 2)) << gdb.out << gdb.err;
    EXPECT_EQ(rows("event", {1, 5}), first("channel", 2)) << gdb.out << gdb.err;
}

}  // namespace
