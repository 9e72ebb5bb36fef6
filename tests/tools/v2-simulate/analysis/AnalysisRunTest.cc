// A program of a user's own (programs/traffic.cc) under v2_simulate, its
// tracer's socket pair, a signal and a FIFO traced with the analysis
// database on: what the run's analysis database, its summary and the
// summary report say, against what the program counted itself; the run
// time the converter hears at a stop and at the end; the design tree the
// tool prints. One run of the program serves every check. Its directory,
// with the program's output, is copied to V2_ANALYSIS_RUN_COPY when set
// (the analysis window's test reads it: tests/ui/analysis/traffic.test).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::quote;
using testsupport::runProgram;

// A number as the report tools print it.
std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> linesWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::lines(text))
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

// What the program counted of one direction ("READ count N bytes B latency
// L", latency in ticks of 1 ps).
struct Counted {
    unsigned count = 0, bytes = 0;
    unsigned long long latency = 0;
};

Counted countedOf(const std::string& out, const std::string& command) {
    Counted c;
    const std::vector<std::string> found = linesWith(out, command + " count ");
    if (found.size() == 1)
        std::sscanf(found[0].c_str() + command.size(), " count %u bytes %u latency %llu", &c.count,
                    &c.bytes, &c.latency);
    return c;
}

// The program's record of its FIFO's fill ("fill T N"): the fill after the
// last change of each time, from time 0.
std::map<unsigned long long, long> fillOf(const std::string& out) {
    std::map<unsigned long long, long> fill{{0, 0}};
    for (const std::string& line : linesWith(out, "fill ")) {
        unsigned long long time = 0;
        long value = 0;
        if (std::sscanf(line.c_str(), "fill %llu %ld", &time, &value) == 2) fill[time] = value;
    }
    return fill;
}

TEST(AnalysisRunTest, ATracedRunReadsAsTheProgramCountedIt) {
    testsupport::TempDir dir;
    const std::string run = dir.path("run");
    const std::string log = dir.path("converter.log");
    const std::string commands = dir.path("commands.txt");
    ::mkdir(dir.path("tmp").c_str(), 0700);
    ASSERT_TRUE(testsupport::writeFile(commands,
                                       "set AccelerateAnalysis 1\n"
                                       "trace top.cpu.socket\n"
                                       "trace top.level\n"
                                       "trace top.queue\n"
                                       "tree top.cpu\n"
                                       "tree\n"
                                       "break-time 100 ns\n"
                                       "continue\n"
                                       "delete-breakpoints\n"
                                       "continue\n"));
    const ProgramRun simulated =
        runProgram("env -u DISPLAY SC_COPYRIGHT_MESSAGE=DISABLE TMPDIR=" + quote(dir.path("tmp")) +
                   " V2_SIMULATE_DIRECTORY=" + quote(run) + " V2_CONVERTER_LOG=" + quote(log) +
                   " timeout -k 10 600 " + V2_SIMULATE + " run " + quote(V2_TRAFFIC_PROGRAM) + " " +
                   quote(commands));
    ASSERT_EQ(simulated.status, 0) << simulated.out << simulated.err;
    const std::string& out = simulated.out;
    ASSERT_EQ(linesWith(out, "END time 300 ns").size(), 1u) << out;
    ASSERT_EQ(linesWith(out, "end status 0").size(), 1u) << out;
    const Counted reads = countedOf(out, "READ"), writes = countedOf(out, "WRITE");
    ASSERT_EQ(reads.count, 10u) << out;
    ASSERT_EQ(writes.count, 11u) << out;
    const Counted both{reads.count + writes.count, reads.bytes + writes.bytes,
                       reads.latency + writes.latency};
    // The run lasted 300 ns, its last traced activity (the FIFO's last
    // read) at 220 ns: every rate is over the 300 ns.
    const double runNs = 300;

    {
        SCOPED_TRACE("the converter heard the time the run reached: at the stop, at the end");
        const std::string converted = testsupport::readFile(log);
        std::vector<std::string> updates;
        for (const std::string& line : linesWith(converted, "update "))
            updates.push_back(line.substr(line.rfind(' ') + 1));
        ASSERT_FALSE(updates.empty()) << converted;
        EXPECT_NE(std::find(updates.begin(), updates.end(), "100000"), updates.end()) << converted;
        EXPECT_FALSE(linesWith(converted, "update 18446744073709551615 300000").empty())
            << converted;
    }

    const ProgramRun tracks =
        runProgram(std::string(V2_ANALOG_DB_TOOL) + " query tracks " + quote(run));
    ASSERT_EQ(tracks.status, 0) << tracks.err;
    const ProgramRun report = runProgram(std::string(V2_SUMMARY_REPORT_TOOL) + " " + quote(run));
    ASSERT_EQ(report.status, 0) << report.err;
    {
        SCOPED_TRACE("the run's analysis database and summary report");
        // clang-format off
        const struct {
            const std::string& text;
            std::string line;
        } cases[] = {
            // The run's time: its end, not its last recorded event.
            {tracks.out, "# run time 300000 ticks, 1000 fs per tick, default unit ns"},
            {report.out, "run time 300 ns (300000 ticks of 1000 fs)"},
            // The pair's calls, all and by direction.
            {tracks.out, "top.cpu_tracer=> READ @\tsocket\t" + std::to_string(reads.count) +
                         " items"},
            {tracks.out, "top.cpu_tracer=> WRITE @\tsocket\t" + std::to_string(writes.count) +
                         " items"},
            // The FIFO's fill went into the database as a value of its own;
            // a signal's values do not.
            {tracks.out, "top.queue\tattribute"},
        };
        // clang-format on
        for (const auto& c : cases)
            EXPECT_NE(c.text.find(c.line), std::string::npos) << c.line << " in\n" << c.text;
        EXPECT_EQ(tracks.out.find("top.level"), std::string::npos) << tracks.out;
    }
    {
        SCOPED_TRACE("every rate over the run's 300 ns, each direction as the program counted");
        const struct {
            const char* tree;  // the summary report's track and the summary's key
            const char* key;
            const Counted& counted;
        } directions[] = {{"BOTH", "top.cpu_tracer=>", both},
                          {"READ", "top.cpu_tracer=>.READ", reads},
                          {"WRITE", "top.cpu_tracer=>.WRITE", writes}};
        for (const auto& d : directions) {
            SCOPED_TRACE(d.tree);
            const double calls = d.counted.count;
            const double latencyNs = double(d.counted.latency) / 1000 / calls;
            // No two accesses overlap: busy for the summed latency.
            const double busy = 100 * (double(d.counted.latency) / 1000) / runNs;
            const std::string wholeRun = "transactions " + std::to_string(d.counted.count) +
                                         ", latency " + number(latencyNs) + " ns, maximum latency ";
            const std::string rates =
                " ns, data throughput " + number(d.counted.bytes / runNs * 1000) +
                " bytes/us, transaction throughput " + number(calls / runNs * 1000) +
                " /us, utilization " + number(busy) + " %";
            const std::string track = std::string("socket top.cpu_tracer=>.") + d.tree +
                                      ".@ (top.cpu_tracer=>." + d.tree +
                                      "): " + std::to_string(d.counted.count) + " items";
            const size_t at = report.out.find(track);
            ASSERT_NE(at, std::string::npos) << track << " in\n" << report.out;
            const std::string values =
                report.out.substr(report.out.find('\n', at) + 1,
                                  report.out.find('\n', report.out.find('\n', at) + 1) -
                                      report.out.find('\n', at) - 1);
            EXPECT_NE(values.find(wholeRun), std::string::npos) << values;
            EXPECT_NE(values.find(rates), std::string::npos) << values;
            // The summary the run wrote (values in ns) under the key of the
            // window's row.
            const std::string summary = std::string(d.key) + ": latency " + number(latencyNs) +
                                        "; data " + number(d.counted.bytes / runNs) +
                                        "; throughput " + number(calls / runNs) + "; utilization " +
                                        number(busy);
            EXPECT_NE(report.out.find(summary + "\n"), std::string::npos) << summary << " in\n"
                                                                          << report.out;
        }
    }
    {
        SCOPED_TRACE("the FIFO's fill over the run, as the program recorded it");
        const std::map<unsigned long long, long> fill = fillOf(out);
        ASSERT_GT(fill.size(), 10u) << out;
        double integral = 0, minimum = 0, maximum = 0;
        for (auto it = fill.begin(); it != fill.end(); ++it) {
            auto next = std::next(it);
            const double until = next == fill.end() ? runNs * 1000 : double(next->first);
            integral += double(it->second) * (until - double(it->first));
            minimum = std::min(minimum, double(it->second));
            maximum = std::max(maximum, double(it->second));
        }
        const std::string summary = "top.queue: attribute " + number(minimum) + " " +
                                    number(integral / (runNs * 1000)) + " " + number(maximum);
        EXPECT_NE(report.out.find(summary + "\n"), std::string::npos) << summary << " in\n"
                                                                      << report.out;
    }
    {
        SCOPED_TRACE("the design tree, as the browser shows it");
        // clang-format off
        const char* const rows[] = {
            "tree top.cpu\ncpu (module, Cpu)\n",
            "\ntree\ntop (module, Top)\n",
            "\n  cpu (module, Cpu)\n",
            "\n    Sockets (general_folder)\n      socket (initiator_socket, "
            "tlm_utils::simple_initiator_socket<Cpu, 32u, tlm::tlm_base_protocol_types>)\n"
            "        top.cpu_tracer.target_socket (target_socket, "
            "tlm::tlm_target_socket<32u, tlm::tlm_base_protocol_types, 1, (sc_core::sc_port_policy)0>)\n"
            "        top.cpu_tracer (tlm_tracer, TlmTracer<32>)\n",
            "\n    Processes (general_folder)\n      run (process)\n",
            "\n  Hierarchical Channels (general_folder)\n"
            "    cpu_tracer (tlm_tracer, TlmTracer<32>)\n      Sockets (general_folder)\n"
            "        initiator_socket (initiator_socket, ",
            "\n        target_socket (target_socket, ",
            "\n  Primitive Channels (general_folder)\n"
            "    level (prim_channel, sc_core::sc_signal<int, (sc_core::sc_writer_policy)0>)\n"
            "    queue (prim_channel, sc_core::sc_fifo<int>)\n",
        };
        // clang-format on
        for (const char* row : rows)
            EXPECT_NE(out.find(row), std::string::npos) << row << " in\n" << out;
    }
    // The run and the program's output, for the analysis window's test.
    if (const char* keep = std::getenv("V2_ANALYSIS_RUN_COPY")) {
        std::error_code error;
        std::filesystem::remove_all(keep, error);
        std::filesystem::copy(run, keep, std::filesystem::copy_options::recursive, error);
        EXPECT_FALSE(error) << keep << ": " << error.message();
        EXPECT_TRUE(testsupport::writeFile(std::string(keep) + "/program.out", out));
    }
}

}  // namespace
