// The reader of the progress the run-time writes while the program runs
// (simulation/RuntimeControl.h): the written form read back, and what is
// not that form (nothing written yet, a line cut short or torn, numbers
// beyond 64 bits) read as no progress.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "simulation/RuntimeControl.h"
#include "support/TempDir.h"

namespace {

using _jyx_telva_v2::simulation::readRunProgress;
using _jyx_telva_v2::simulation::RunProgress;

TEST(RunProgressTest, TheWrittenLineIsReadAndAnythingElseIsNone) {
    struct Case {
        const char* name;
        std::string content;  // "" and no file differ: see `write`
        bool write;
        bool read;
        unsigned long long ticks;
        unsigned long long delta;
    };
    // clang-format off
    const Case cases[] = {
        {"a line",           "00000000000001250000 00000000000000000417\n", true,  true,  1250000, 417},
        {"the largest",      "18446744073709551615 18446744073709551615\n", true,  true,  18446744073709551615ull, 18446744073709551615ull},
        {"no file",          "",                                             false, false, 0, 0},
        {"nothing yet",      "",                                             true,  false, 0, 0},
        {"cut short",        "00000000000001250000 000000000000000004",     true,  false, 0, 0},
        {"no newline",       "00000000000001250000 00000000000000000417 ",  true,  false, 0, 0},
        {"longer",           "00000000000001250000 00000000000000000417\nx", true, false, 0, 0},
        {"a blank in it",    "0000000000000125000  00000000000000000417\n", true,  false, 0, 0},
        {"no digit",         "0000000000000125000x 00000000000000000417\n", true,  false, 0, 0},
        {"past 64 bits",     "18446744073709551616 00000000000000000417\n", true,  false, 0, 0},
        {"far past 64 bits", "99999999999999999999 00000000000000000417\n", true,  false, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        if (c.write) {
            std::ofstream out(dir.path("JYX_TELVA_SIM_progress"), std::ios::binary);
            out << c.content;
        }
        RunProgress progress;
        progress.ticks = 7;
        progress.delta = 7;
        EXPECT_EQ(readRunProgress(dir.path(""), progress), c.read);
        EXPECT_EQ(progress.ticks, c.read ? c.ticks : 7u);
        EXPECT_EQ(progress.delta, c.read ? c.delta : 7u);
    }
}

// What stands at the file's name and is not the run-time's file is not
// read, nothing waits on it, and the refusal names it; a regular file too
// long for the line (1 GiB, sparse) is not read whole.
TEST(RunProgressTest, AFileThatIsNotTheRunTimesIsRefusedAtOnce) {
    testsupport::TempDir dir;
    // The reader's own spelling: the directory, a slash, the name.
    const std::string file = dir.path("") + "/JYX_TELVA_SIM_progress";
    std::ofstream(dir.path("target"), std::ios::binary)
        << "00000000000001250000 00000000000000000417\n";
    // clang-format off
    const struct {
        const char* name;
        void (*make)(const std::string& file, const std::string& target);
        std::string said;
    } cases[] = {
        {"a FIFO",   [](const std::string& f, const std::string&) { ::mkfifo(f.c_str(), 0600); },
                     " is a FIFO, not a regular file"},
        {"a link",   [](const std::string& f, const std::string& t) { (void)!::symlink(t.c_str(), f.c_str()); },
                     " is a symbolic link, not a regular file"},
        {"a folder", [](const std::string& f, const std::string&) { ::mkdir(f.c_str(), 0700); },
                     " is a folder, not a regular file"},
        {"1 GiB",    [](const std::string& f, const std::string&) {
                         std::ofstream(f, std::ios::binary) << "x";
                         (void)!::truncate(f.c_str(), off_t(1) << 30);
                     },
                     " holds 1073741824 bytes, not the run-time's line of 42"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(file, dir.path("target"));
        RunProgress progress;
        std::string refusal = "unset";
        EXPECT_FALSE(readRunProgress(dir.path(""), progress, &refusal));
        EXPECT_EQ(refusal, file + c.said);
        EXPECT_EQ(progress.ticks, 0u);
        ::unlink(file.c_str());
        ::rmdir(file.c_str());
    }
    std::string refusal = "unset";
    RunProgress progress;
    EXPECT_FALSE(readRunProgress(dir.path(""), progress, &refusal));
    EXPECT_EQ(refusal, "") << "no file is no refusal";
}

}  // namespace
