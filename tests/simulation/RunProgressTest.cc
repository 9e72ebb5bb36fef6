// The reader of the progress the run-time writes while the program runs
// (simulation/RuntimeControl.h): the written form read back, and what is
// not that form (nothing written yet, a line cut short or torn, numbers
// beyond 64 bits) read as no progress.
#include <gtest/gtest.h>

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

}  // namespace
