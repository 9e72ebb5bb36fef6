// v2_simulate on the run-time's values program (target/runtime/check/ValuesCheck.cc)
// under the real debugger side and qemu, against gdb's own answers at the
// same stops: every kind of wait read by the process watches and shown by
// the browser's rows; the FIFO's values through its elements; both
// bindings of a port; at a process breakpoint, the running process and the
// ready ones told apart; and acquires into one wave in batch mode.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"
#include "tools/v2-simulate/SimulateRuns.h"

namespace {

using simulate_test::browseRun;
using simulate_test::Printed;
using simulate_test::printedAfter;
using testsupport::ProgramRun;
using testsupport::quote;
using testsupport::runProgram;

class ValuesTest : public simulate_test::SimulateRunTest {
  protected:
    ProgramRun browse(const std::string& executable, const std::string& file,
                      const std::string& options) {
        return browseRun(tmp(), executable, file, options);
    }
};

// One process of the program: where it is, the wait SystemC gives it
// (sc_process_b::trigger_t), the watch's wait code, the events it names,
// and the label its row shows at 55 ns (the events named with event
// debugging on).
struct Waiting {
    const char* path;
    int index;  // in gValues->process
    int trigger;
    int code;
    std::vector<const char*> events;
    bool timed;
    bool since;  // began at 5 ns (else at 0)
    const char* label;
};

TEST_F(ValuesTest, EveryWaitTheFifoAndBothBindingsAsGdbSeesThem) {
    // clang-format off
    const std::vector<Waiting> processes = {
        {"top.timed",           0, 4, 7,  {},         true,  true,  "timed waits for 50.000 ns (since 5.000 ns)"},
        {"top.one",             1, 1, 4,  {"a"},      false, true,  "one waits for a (since 5.000 ns)"},
        {"top.any",             2, 2, 6,  {"a", "b"}, false, true,  "any waits for a or b (since 5.000 ns)"},
        {"top.all",             3, 3, 5,  {"a", "b"}, false, true,  "all waits for a and b (since 5.000 ns)"},
        {"top.timeout_or_one",  4, 5, 8,  {"a"},      true,  true,  "timeout_or_one waits for 50.000 ns or a (since 5.000 ns)"},
        {"top.timeout_or_any",  5, 6, 10, {"a", "b"}, true,  true,  "timeout_or_any waits for 50.000 ns or a or b (since 5.000 ns)"},
        {"top.timeout_or_all",  6, 7, 9,  {"a", "b"}, true,  true,  "timeout_or_all waits for 50.000 ns or a and b (since 5.000 ns)"},
        {"top.statically",      7, 0, 3,  {"c"},      false, true,  "statically waits for * or c (since 5.000 ns)"},
        {"top.triggered",       8, 1, 4,  {"b"},      false, false, "triggered waits for b"},
        {"top.spawner.spawned", 10, 1, 4, {"b"},      false, true,  "spawned waits for b (since 5.000 ns)"},
    };
    // clang-format on
    std::string text =
        "run-for 55 ns\n"
        "eval {output telva_v2_control_state.time}\n"
        "eval {output (unsigned)&gValues->a}\n"
        "eval {output (unsigned)&gValues->b}\n"
        "eval {output (unsigned)&gValues->c}\n";
    for (const Waiting& p : processes) {
        const std::string process = "gValues->process[" + std::to_string(p.index) + "]";
        text += "watch " + std::string(p.path) + " d\n";
        text += "label " + std::string(p.path) + "\n";
        text += "eval {output (int)" + process + "->m_trigger_type}\n";
        if (p.timed)
            text += "eval {output " + process +
                    "->m_timeout_event_p->m_timed->m_notify_time.m_value}\n";
    }
    // A method that never ran (dont_initialize, its signal never changed).
    text += "watch top.follows d\nlabel top.follows\n";
    // The FIFO: its fill, its elements by the names a listing prints, all
    // of it; gdb's view of its ring from the read index.
    text += "watch top.fifo.num_available d\n";
    for (int i = 0; i < 7; ++i) text += "watch top.fifo.element[" + std::to_string(i) + "] d\n";
    text += "watch top.fifo d\nlabel top.fifo.element[2]\n";
    text += "eval {output gValues->fifo.m_ri}\neval {output *gValues->fifo.m_buf@7}\n";
    // The port's two bindings and gdb's values of the signals.
    text += "watch top.both(0) d\nwatch top.both(1) d\n";
    text += "eval {output gValues->left.m_cur_val}\neval {output gValues->right.m_cur_val}\n";
    // At 105 ns the timeouts wake four threads: stopped as top.timed is
    // handed the processor, it runs and the other three are ready; top.one
    // still waits.
    text += "break-process top.timed\ncontinue\n";
    for (const char* path :
         {"top.timed", "top.timeout_or_one", "top.timeout_or_any", "top.timeout_or_all", "top.one"})
        text += "watch " + std::string(path) + " d\nlabel " + std::string(path) + "\n";
    text += "close\n";

    ProgramRun run = browse(V2_VALUES_CHECK, commands(text), "-event-debugging");
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    Printed at55 = printedAfter(run.out, "stop time time 55000 ");
    ASSERT_GE(at55.values.size(), 4u) << run.out;
    size_t next = 0;
    auto value = [&]() -> std::string {
        return next < at55.values.size() ? at55.values[next++] : "<missing>";
    };
    const unsigned long long now = std::stoull(value());
    EXPECT_EQ(now, 55000u);
    std::map<std::string, std::string> address;
    for (const char* event : {"a", "b", "c"}) address[event] = value();
    for (const Waiting& p : processes) {
        SCOPED_TRACE(p.path);
        const std::string watched = value();
        EXPECT_EQ(std::stoi(value()), p.trigger) << "the kind of wait SystemC gives it";
        std::string expected = "10000{" + std::to_string(p.code) + " ";
        if (p.timed) {
            const unsigned long long at = std::stoull(value());
            EXPECT_EQ(at, 105000u);
            expected += std::to_string(at - now);
        } else {
            expected += "0";
        }
        expected += p.since ? " 5000" : " 0";
        for (const char* event : p.events) expected += " " + address[event];
        EXPECT_EQ(watched, expected + "}");
        EXPECT_EQ(at55.labels[p.path], p.label);
    }
    EXPECT_EQ(value(), "00000");
    EXPECT_EQ(at55.labels["top.follows"], "follows");

    EXPECT_EQ(value(), "7") << "the FIFO's fill";
    std::vector<std::string> elements;
    for (int i = 0; i < 7; ++i) elements.push_back(value());
    const std::string all = value();
    EXPECT_EQ(value(), "0") << "nothing read yet: the ring from its start";
    std::string ring = "{";
    for (size_t i = 0; i < elements.size(); ++i) ring += (i ? ", " : "") + elements[i];
    EXPECT_EQ(value(), ring + "}") << "gdb's view of the ring";
    EXPECT_EQ(elements[0], "11");
    std::string joined;
    for (size_t i = 0; i < elements.size(); ++i) joined += (i ? " " : "") + elements[i];
    EXPECT_EQ(all, joined) << "the FIFO's own watch: its values, oldest first";
    // The row in its natural radix: the value as gdb prints it.
    EXPECT_EQ(at55.labels["top.fifo.element[2]"], "element[2]=" + elements[2]);
    EXPECT_EQ(elements[2], "33");

    const std::string left = value(), right = value();
    EXPECT_EQ(value(), left);
    EXPECT_EQ(value(), right);
    EXPECT_EQ(left, "3");
    EXPECT_EQ(right, "4") << "the port's second binding";

    Printed at105 = printedAfter(run.out, "stop process time 105000 ");
    ASSERT_EQ(at105.values.size(), 5u) << run.out;
    EXPECT_EQ(at105.values[0], "10000{2 0 0}") << "running: no wait, not runnable";
    EXPECT_EQ(at105.labels["top.timed"], "timed");
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(at105.values[i], "10010{2 0 0}") << "ready to run";
    EXPECT_EQ(at105.labels["top.timeout_or_one"], "timeout_or_one");
    EXPECT_EQ(at105.labels["top.timeout_or_all"], "timeout_or_all");
    EXPECT_EQ(at105.values[4], "10000{4 0 5000 " + address["a"] + "}");
    EXPECT_EQ(at105.labels["top.one"], "one waits for a (since 5.000 ns)");
}

// Without event debugging the rows do not know the events' names.
TEST_F(ValuesTest, UnnamedEventsAreCounted) {
    ProgramRun run = browse(V2_VALUES_CHECK,
                            commands("run-for 55 ns\nlabel top.one\nlabel top.timeout_or_all\n"
                                     "label top.statically\nclose\n"),
                            "");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    Printed at55 = printedAfter(run.out, "stop time time 55000 ");
    EXPECT_EQ(at55.labels["top.one"], "one waits for event (since 5.000 ns)");
    EXPECT_EQ(at55.labels["top.timeout_or_all"],
              "timeout_or_all waits for 50.000 ns or events (since 5.000 ns)");
    EXPECT_EQ(at55.labels["top.statically"], "statically waits for * or event (since 5.000 ns)");
}

// In batch mode no wave opens: each acquire adds to the wave's names file.
TEST_F(ValuesTest, AFifoSlotPastItsFillIsRefusedWithTheFill) {
    // The FIFO holds 7 values in 8 places: element[6] is its last value,
    // element[7] holds none.
    const std::string file = commands(
        "run-for 55 ns\n"
        "watch top.fifo.element[6] d\n"
        "watch top.fifo.element[7] d\n"
        "quit\n");
    ProgramRun result =
        runProgram("env -u DISPLAY TMPDIR=" + quote(tmp()) + " timeout 900 " + V2_SIMULATE +
                   " run " + quote(V2_VALUES_CHECK) + " " + quote(file));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("\n77\n"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("v2_simulate: " + file +
                              ":3: top.fifo.element[7]: the FIFO holds 7 values (element[0] to "
                              "element[6])\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("Cannot access memory"), std::string::npos) << result.out;
}

TEST_F(ValuesTest, AcquiresIntoOneWaveInBatchModeKeepEachOther) {
    const std::string run = dir.path("run");
    const std::string file = commands(
        "run-for 10 ns\n"
        "acquire top.left w1\n"
        "acquire top.right w1\n"
        "acquire top.left w2\n"
        "quit\n");
    ProgramRun result =
        runProgram("env -u DISPLAY TMPDIR=" + quote(tmp()) +
                   " V2_BATCH_MODE=1 V2_SIMULATE_DIRECTORY=" + quote(run) + " timeout 900 " +
                   V2_SIMULATE + " run " + quote(V2_VALUES_CHECK) + " " + quote(file));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::vector<std::string> reports;
    for (const std::string& line : testsupport::lines(result.out))
        if (line.rfind("Acquired ", 0) == 0) reports.push_back(line);
    EXPECT_EQ(reports, std::vector<std::string>({"Acquired 1 data elements to w1.",
                                                 "Acquired 1 data elements to w1.",
                                                 "Acquired 1 data elements to w2."}));
    const std::vector<std::string> w1 = testsupport::lines(testsupport::readFile(run + "/w1.wave"));
    ASSERT_EQ(w1.size(), 2u) << testsupport::readFile(run + "/w1.wave");
    EXPECT_NE(w1[0].find("left"), std::string::npos) << w1[0];
    EXPECT_NE(w1[1].find("right"), std::string::npos) << w1[1];
    EXPECT_EQ(testsupport::lines(testsupport::readFile(run + "/w2.wave")).size(), 1u);
}

}  // namespace
