// The user's own programs (programs/pipeline.cc, programs/kinds.cc,
// programs/spawner.cc, programs/soc.cc): a run alone, under the tool
// (v2_simulate) and under plain gdb attached to qemu-i386's stub, for the
// tests that compare what the tool says with what gdb says and what a
// traced run recorded with what the program recorded itself.
#ifndef TESTS_TOOLS_V2_SIMULATE_OWN_OWNPROGRAM_H
#define TESTS_TOOLS_V2_SIMULATE_OWN_OWNPROGRAM_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace own_program {

using testsupport::ProgramRun;
using testsupport::quote;
using testsupport::runProgram;

inline const std::string& program() {
    static const std::string path = V2_OWN_PROGRAM;
    return path;
}

inline const std::string& source() {
    static const std::string path = V2_OWN_SOURCE;
    return path;
}

// The line of the program's source (`file`: the pipeline's unless given)
// that holds "line-mark: MARK"; 0 when none does.
inline int lineOf(const std::string& mark, const std::string& file = source()) {
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (line.find("line-mark: " + mark) != std::string::npos) return number;
    return 0;
}

// The lines of `text` that begin with `prefix`.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::lines(text))
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

// gdb's answers "$N = VALUE" in order.
inline std::vector<std::string> gdbValues(const std::string& out) {
    std::vector<std::string> values;
    for (const std::string& line : testsupport::lines(out)) {
        const size_t equals = line.find(" = ");
        if (line.rfind("$", 0) == 0 && equals != std::string::npos)
            values.push_back(line.substr(equals + 3));
    }
    return values;
}

// The program's own record of what changed ("flag T V", "level T V",
// "f2 T N"): the lines of `what`, as {T, V} in the program's order.
struct Change {
    unsigned long long time;
    long long value;
    bool operator==(const Change& other) const {
        return time == other.time && value == other.value;
    }
};

inline std::vector<Change> changesOf(const std::string& out, const std::string& what) {
    std::vector<Change> found;
    for (const std::string& line : linesWith(out, what + " ")) {
        Change change{};
        if (std::sscanf(line.c_str() + what.size() + 1, "%llu %lld", &change.time, &change.value) ==
            2)
            found.push_back(change);
    }
    return found;
}

inline void PrintTo(const Change& change, std::ostream* out) {
    *out << "{" << change.time << " " << change.value << "}";
}

// One event of a wave database's track as `v2_wave_db dump --events`
// prints it: its time and its value's text (hexadecimal bytes, or "bits
// ...", "logic ...", "text ...").
struct Event {
    long long time;
    std::string value;
};

// A test with a folder of its own: the program (`binary`, the pipeline
// unless a test says otherwise) run alone, under the tool and under plain
// gdb.
class OwnProgramTest : public ::testing::Test {
  protected:
    // The program run alone under qemu-i386.
    ProgramRun alone() {
        return runProgram("SC_COPYRIGHT_MESSAGE=DISABLE timeout -k 10 200 qemu-i386 -L / " +
                          quote(binary));
    }

    // v2_simulate run PROGRAM FILE with the commands `text`, its temporary
    // files in the test's folder.
    ProgramRun simulate(const std::string& text) { return simulateWith(text, ""); }

    // The same, with the run's directory kept in the test's folder (run()),
    // and the start options `options` (words for the shell) after the
    // commands file.
    ProgramRun simulateKept(const std::string& text, const std::string& options = "") {
        return simulateWith(text, " V2_SIMULATE_DIRECTORY=" + quote(run()),
                            options.empty() ? "" : " " + options);
    }

    // v2_simulate run with the program's arguments `arguments` (words
    // after the commands file that are no start options).
    ProgramRun simulateArguments(const std::string& text, const std::string& arguments) {
        return simulateWith(text, "", " " + arguments);
    }

    // The kept run's directory: the folder `runName` of the test's folder.
    std::string run() { return dir.path(runName); }

    // The events of the track named `name` (its SystemC path) in the wave
    // database of the kept run, in the order the tool prints them; the
    // database's value before any time (a negative time, none the program
    // recorded) and unknown values left out.
    std::vector<Event> trackEvents(const std::string& name) {
        const ProgramRun dump =
            runProgram(std::string(V2_WAVE_DB_TOOL) + " dump " +
                       quote(run() + "/JYX_TELVA_SIM_history.data.wave_db") + " --events");
        std::vector<Event> events;
        bool inTrack = false, inEvents = false;
        for (const std::string& line : testsupport::lines(dump.out)) {
            if (line.compare(0, 6, "track ") == 0) {
                inTrack = line.find(" name \"" + name + "\" ") != std::string::npos;
                inEvents = false;
                continue;
            }
            if (!inTrack) continue;
            if (line == "  events") {
                inEvents = true;
                continue;
            }
            if (!inEvents || line.compare(0, 4, "    ") != 0) continue;
            const size_t blank = line.find(' ', 4);
            if (blank == std::string::npos || line.substr(blank + 1) == "unknown") continue;
            const long long time = std::atoll(line.substr(4, blank - 4).c_str());
            if (time >= 0) events.push_back({time, line.substr(blank + 1)});
        }
        return events;
    }

    // Plain gdb on the same binary under qemu-i386, reading the commands
    // `script` once attached to qemu's stub (gdb -batch: it ends after the
    // script). gdb sees no shared library through qemu's stub, so it would
    // not load libstdc++'s printers by itself as it does for a native
    // program: they are registered first, so that a vector prints as a
    // user's gdb prints it.
    ProgramRun plainGdb(const std::string& script) {
        const std::string socket = dir.path("gdbstub");
        const std::string file = dir.path("plain.gdb");
        EXPECT_TRUE(testsupport::writeFile(
            file,
            "set sysroot /\nset pagination off\nset confirm off\n"
            "python\nimport sys\nsys.path.insert(0, '/usr/share/gcc/python')\n"
            "from libstdcxx.v6.printers import register_libstdcxx_printers\n"
            "register_libstdcxx_printers(None)\nend\ntarget remote " +
                socket + "\n" + script + "\nkill\nquit\n"));
        // qemu waits for gdb on its socket: gdb starts once the socket is there.
        return runProgram("SC_COPYRIGHT_MESSAGE=DISABLE timeout -k 10 300 qemu-i386 -L / -g " +
                          quote(socket) + " " + quote(binary) + " & while [ ! -S " + quote(socket) +
                          " ]; do sleep 0.01; done; timeout -k 10 300 gdb -batch -nx -iex "
                          "'set debuginfod enabled off' " +
                          quote(binary) + " -x " + quote(file) + "; wait");
    }

    std::string binary = program();
    std::string runName = "run";
    testsupport::TempDir dir;

  private:
    // The run with the variables `environment` (" NAME=VALUE"...) added and
    // the words `after` (" WORD"...: the start's options, the program's
    // arguments) after the commands file.
    ProgramRun simulateWith(const std::string& text, const std::string& environment,
                            const std::string& after = "") {
        const std::string file = dir.path("commands.txt");
        EXPECT_TRUE(testsupport::writeFile(file, text));
        ::mkdir(dir.path("tmp").c_str(), 0700);
        return runProgram("env -u DISPLAY SC_COPYRIGHT_MESSAGE=DISABLE TMPDIR=" +
                          quote(dir.path("tmp")) + environment + " timeout -k 10 600 " +
                          V2_SIMULATE + " run " + quote(binary) + " " + quote(file) + after);
    }
};

}  // namespace own_program

#endif  // TESTS_TOOLS_V2_SIMULATE_OWN_OWNPROGRAM_H
