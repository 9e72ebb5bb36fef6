// Runs of v2_simulate read by the tests of the values it shows: the test's
// folder and commands file, the browser on a display of its own, and what
// the tool printed after a stop.
#ifndef TESTS_TOOLS_V2_SIMULATE_SIMULATERUNS_H
#define TESTS_TOOLS_V2_SIMULATE_SIMULATERUNS_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace simulate_test {

// What the tool printed for the commands after a stop, up to the next: the
// rows' labels by path, and the other lines (the watches' and gdb's
// answers) in order, without the debugger's own lines (frames, stops,
// warnings, the source lines it shows).
struct Printed {
    std::map<std::string, std::string> labels;
    std::vector<std::string> values;
};

inline Printed printedAfter(const std::string& out, const std::string& stop) {
    Printed printed;
    bool after = false;
    for (const std::string& line : testsupport::lines(out)) {
        if (!after) {
            after = line.compare(0, stop.size(), stop) == 0;
            continue;
        }
        if (line.rfind("stop ", 0) == 0) break;
        if (line.compare(0, 6, "label ") == 0) {
            const size_t colon = line.find(": ");
            if (colon != std::string::npos)
                printed.labels[line.substr(6, colon - 6)] = line.substr(colon + 2);
            continue;
        }
        static const char* const noise[] = {
            "frame ",    "Breakpoint ",    "warning: ", "stop ", "breakpoint ", "closed", "quit",
            "qemu-i386", "values_check: ", "[Inferior", "#"};
        bool skip = line.empty() ||
                    (line[0] >= '0' && line[0] <= '9' && line.find('\t') != std::string::npos);
        for (const char* prefix : noise) skip = skip || line.rfind(prefix, 0) == 0;
        if (!skip) printed.values.push_back(line);
    }
    return printed;
}

// v2_simulate browse EXECUTABLE FILE OPTIONS on a display of its own
// (V2_VIRTUAL_DISPLAY), its temporary files in `tmp`, the sanitizer told of
// the system libraries' leaks (Tk's fonts); bounded at 900 s.
inline testsupport::ProgramRun browseRun(const std::string& tmp, const std::string& executable,
                                         const std::string& file, const std::string& options) {
    using testsupport::quote;
    const char* source = std::getenv("V2_TEST_SOURCE_DIR");
    return testsupport::runProgram("TMPDIR=" + quote(tmp) + " LSAN_OPTIONS=suppressions=" +
                                   quote(std::string(source == nullptr ? "." : source) +
                                         "/tests/tcl/lsan-system-libraries.supp") +
                                   " timeout 900 " + V2_VIRTUAL_DISPLAY + " " + V2_SIMULATE +
                                   " browse " + quote(executable) + " " + quote(file) + " " +
                                   options);
}

// A test of runs of the tool: a temporary folder of its own, the tool's
// temporary files in its "tmp", the commands file in it.
class SimulateRunTest : public ::testing::Test {
  protected:
    std::string tmp() {
        std::string path = dir.path("tmp");
        ::mkdir(path.c_str(), 0700);
        return path;
    }
    std::string commands(const std::string& text) {
        EXPECT_TRUE(testsupport::writeFile(dir.path("commands.txt"), text));
        return dir.path("commands.txt");
    }
    testsupport::TempDir dir;
};

}  // namespace simulate_test

#endif  // TESTS_TOOLS_V2_SIMULATE_SIMULATERUNS_H
