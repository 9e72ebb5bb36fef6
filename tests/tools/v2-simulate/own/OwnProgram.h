// The user's own program (programs/pipeline.cc): its run alone, under the
// tool (v2_simulate) and under plain gdb attached to qemu-i386's stub, for
// the tests that compare what the tool says with what gdb says.
#ifndef TESTS_TOOLS_V2_SIMULATE_OWN_OWNPROGRAM_H
#define TESTS_TOOLS_V2_SIMULATE_OWN_OWNPROGRAM_H

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// The line of the program's source that holds "line-mark: MARK"; 0 when
// none does.
inline int lineOf(const std::string& mark) {
    std::ifstream in(source());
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

// Plain gdb's answers "$N = VALUE" in `out`, in order.
inline std::vector<std::string> gdbValues(const std::string& out) {
    std::vector<std::string> values;
    for (const std::string& line : testsupport::lines(out)) {
        const size_t equals = line.find(" = ");
        if (line.rfind("$", 0) == 0 && equals != std::string::npos)
            values.push_back(line.substr(equals + 3));
    }
    return values;
}

// A test with a folder of its own: the program run alone, under the tool
// and under plain gdb.
class OwnProgramTest : public ::testing::Test {
  protected:
    // The program run alone under qemu-i386.
    ProgramRun alone() {
        return runProgram("SC_COPYRIGHT_MESSAGE=DISABLE timeout -k 10 200 qemu-i386 -L / " +
                          quote(program()));
    }

    // v2_simulate run PROGRAM FILE with the commands `text`, its temporary
    // files in the test's folder.
    ProgramRun simulate(const std::string& text) {
        const std::string file = dir.path("commands.txt");
        EXPECT_TRUE(testsupport::writeFile(file, text));
        ::mkdir(dir.path("tmp").c_str(), 0700);
        return runProgram(
            "env -u DISPLAY SC_COPYRIGHT_MESSAGE=DISABLE TMPDIR=" + quote(dir.path("tmp")) +
            " timeout -k 10 600 " + V2_SIMULATE + " run " + quote(program()) + " " + quote(file));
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
                          quote(socket) + " " + quote(program()) + " & while [ ! -S " +
                          quote(socket) +
                          " ]; do sleep 0.01; done; timeout -k 10 300 gdb -batch -nx -iex "
                          "'set debuginfod enabled off' " +
                          quote(program()) + " -x " + quote(file) + "; wait");
    }

    testsupport::TempDir dir;
};

}  // namespace own_program

#endif  // TESTS_TOOLS_V2_SIMULATE_OWN_OWNPROGRAM_H
