// The trace probe (tools/v2-trace-probe) run as a program over the SystemC
// program's memory image and its types database: the recorded values of real
// objects equal gdb's answers in the harness's facts, changes of memory and
// time are recorded, bad addresses end in unknown values with the recorder
// going on, and the exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "ProbeTestSupport.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::runProgram;

class TraceProbeTest : public SystemCProbeTest {
  protected:
    // gdb's print of an object in a format ("d", "-").
    static std::string gdb(const char* format, const char* object) {
        return debuggee::Facts::systemc().printed(format, object);
    }
    testsupport::ProgramRun probe(const std::string& schedule, const std::string& options = "") {
        const std::string file = dir.path("schedule");
        testsupport::writeFile(file, schedule);
        return runProgram(std::string(V2_TRACE_PROBE) + " --types " + database() + " --image " +
                          debuggee::Facts::systemcFactsFile() + " " + options + " " + file + " " +
                          dir.path("out"));
    }

    testsupport::TempDir dir;
};

// The events of a track in the wave database's dump ("TIME VALUE" lines
// after its "events" line, the initial event left out).
std::vector<std::string> events(const std::string& out, const std::string& name) {
    std::vector<std::string> found;
    const size_t track = out.find("\" name \"" + name + "\" ");
    if (track == std::string::npos) return {"no track " + name};
    std::istringstream lines(out.substr(out.find("  events\n", track) + 9));
    for (std::string line; std::getline(lines, line) && line.rfind("    ", 0) == 0;) {
        if (line.rfind("    -10 ", 0) != 0) found.push_back(line.substr(4));
    }
    return found;
}

// The binary script's records after its definitions.
std::vector<std::string> records(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream lines(out.substr(out.find("== binary script")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (line.rfind("proc ", 0) != 0 && line.rfind("arg ", 0) != 0) found.push_back(line);
    }
    return found;
}

std::string hex32(long long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", unsigned(value));
    return text;
}

// The values recorded from the program's memory are gdb's: integers of 8 and
// 16 bits widened with sign (an unsigned char holding 255 is 0xffffffff),
// enumerations by name or "?(...)", texts, SystemC and AC values.
TEST_F(TraceProbeTest, RecordedValuesAreGdbs) {
    const char* integers[][2] = {
        {"gBool", "b"},          {"gUnsignedChar", "h"}, {"gTen", "h"},  {"gShort", "s"},
        {"gUnsignedShort", "t"}, {"gInt", "i"},          {"gLong", "l"}, {"gUnsigned", "j"},
    };
    std::string schedule;
    for (const auto& i : integers)
        schedule += std::string("trace ") + i[0] + " " + i[1] + " " + address(i[0]) + "\n";
    schedule += "trace gText PKc " + address("gText") + "\n" + "trace gSmall 5Small " +
                address("gSmall") + " 4 29\n" + "trace gSmallUnnamed 5Small " +
                address("gSmallUnnamed") + " 4 29\n" + "trace gSmallUnprintable 5Small " +
                address("gSmallUnprintable") + " 4 29\n" + "trace gMediumUnnamed 6Medium " +
                address("gMediumUnnamed") + " 4 30\n" + "trace gInt5 N5sc_dt6sc_intILi5EEE " +
                address("gInt5") + "\n" + "trace gLogicZ N5sc_dt8sc_logicE " + address("gLogicZ") +
                "\n" + "trace fifo N7sc_core7sc_fifoIiEE " + address("this->fifo") + " 4 13\n" +
                "trace gAcInt12 6ac_intILi12ELb1EE " + address("gAcInt12") + "\n" +
                "trace gAcFixedMin 8ac_fixedILi8ELi8ELb1EL9ac_q_mode1EL9ac_o_mode1EE " +
                address("gAcFixedMin") + "\n";
    for (const char* name :
         {"gBool", "gUnsignedChar", "gTen", "gShort", "gUnsignedShort", "gInt", "gLong",
          "gUnsigned", "gText", "gSmall", "gSmallUnnamed", "gSmallUnprintable", "gMediumUnnamed",
          "gInt5", "gLogicZ", "fifo", "gAcInt12", "gAcFixedMin"})
        schedule += std::string("write ") + name + "\n";
    const testsupport::ProgramRun run = probe(schedule);
    ASSERT_EQ(0, run.status) << run.err << run.out;
    for (const auto& i : integers) {
        EXPECT_EQ(std::vector<std::string>{"0 " + hex32(std::stoll(gdb("d", i[0])))},
                  events(run.out, i[0]))
            << i[0];
    }
    EXPECT_EQ("ffffffff", hex32(std::stoll(gdb("d", "gUnsignedChar")))) << "gdb: 255 as -1";
    const std::string text = gdb("-", "gText");
    const std::string small = gdb("-", "gSmall");
    const std::vector<std::string> script = records(run.out);
    auto has = [&](const std::string& record) {
        for (const std::string& r : script)
            if (r == record) return true;
        return false;
    };
    EXPECT_TRUE(has("::v2::wave_db::string 9 " + text.substr(text.find('"')))) << text;
    EXPECT_TRUE(has("::v2::wave_db::string 10 \"" + small.substr(small.rfind(':') + 1) + "\""));
    EXPECT_TRUE(has("::v2::wave_db::string 11 \"?(A)\""));
    EXPECT_TRUE(has("::v2::wave_db::string 12 \"?(7)\""));
    EXPECT_TRUE(has("::v2::wave_db::string 13 \"?(-3)\""));
    // sc_int<5> holding -3 (gdb: m_val = -3), sc_logic Z, the FIFO's 5
    // readable less 2 read, ac_int<12, true> holding -1, ac_fixed -128.
    EXPECT_NE(std::string::npos, gdb("-", "gInt5").find("m_val = -3, m_len = 5"));
    EXPECT_TRUE(has("::v2::wave_db::bit_set 14 5 (1 bytes) [29]"));
    EXPECT_TRUE(has("::v2::wave_db::data4 15 2"));
    EXPECT_TRUE(has("::v2::wave_db::data4 16 3"));
    EXPECT_TRUE(has("::v2::wave_db::bit_set12 17 4095"));
    EXPECT_EQ("{v = {-128}}", gdb("-", "gAcFixedMin"));
    EXPECT_TRUE(has("::v2::wave_db::string 18 \"-128\""));
}

// Memory and time change; a bad address is recorded as unknown (once the
// track has a value) and the recorder goes on.
TEST_F(TraceProbeTest, ChangesAndBadAddresses) {
    const std::string x = address("gZero");
    const testsupport::ProgramRun run =
        probe("# a comment\ntrace x i " + x + "\ntrace low i 0x8\ntrace far i 0x7ff00000\n" +
              "write x\nwrite low\nwrite far\ntime 5\nmemory " + x + " 2a000000\nwrite x\n" +
              "write_at x 3\ndelta\nunknown x\nunknown x\ntime 5\nwrite x\nboolean x 1\n");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos,
              run.out.find("6 write low: bad address\n7 write far: bad address\n"))
        << run.out;
    EXPECT_NE(std::string::npos, run.out.find("8 time 5: now 5\n")) << run.out;
    EXPECT_EQ((std::vector<std::string>{"0 00000000", "5 0000002a", "5 unknown", "10 0000002a"}),
              events(run.out, "x"));
    EXPECT_EQ(std::vector<std::string>{}, events(run.out, "low"));
    const std::vector<std::string> script = records(run.out);
    ASSERT_EQ(11u, script.size()) << run.out;
    EXPECT_EQ(
        (std::vector<std::string>{"::v2::wave_db::data4 1 0", "::v2::wave_db::time_inc 5 1 0",
                                  "::v2::wave_db::data4 1 42", "::v2::wave_db::data4_at 1 42 3",
                                  "::v2::wave_db::delta_inc 1", "::v2::wave_db::unknown_value 1",
                                  "::v2::wave_db::time_inc 5 1 0", "::v2::wave_db::data4 1 42"}),
        std::vector<std::string>(script.begin() + 3, script.end()));
}

TEST_F(TraceProbeTest, BadLinesAndExitStatuses) {
    const testsupport::ProgramRun run = probe(
        "trace x i 0x10\ntrace x i 0x10\ntrace y nosuch 0x10\nfoo\nwrite z\n"
        "memory 0x8 00\ntime x\nboolean x 2\ntrace v i 0x10 200\n");
    EXPECT_EQ(1, run.status);
    const std::string schedule = "v2_trace_probe: " + dir.path("schedule") + ": ";
    EXPECT_EQ(schedule + "line 2: the name x is traced already\n" + schedule +
                  "line 3: no type nosuch in the types database\n" + schedule +
                  "line 4: unknown directive foo\n" + schedule + "line 5: no trace named z\n" +
                  schedule + "line 6: the mapped image holds no 1 bytes at 0x8\n" + schedule +
                  "line 7: want time TICKS\n" + schedule + "line 8: want boolean NAME 0|1\n" +
                  schedule + "line 9: the TLM kind 200 is not a number from 0 to 127\n",
              run.err);
    EXPECT_NE(std::string::npos, run.out.find("== binary script")) << "the files are printed";

    EXPECT_EQ(0, probe("", "--string-limit 3").status);
    EXPECT_EQ(2, probe("", "--string-limit").status);
    EXPECT_EQ(2, runProgram(std::string(V2_TRACE_PROBE) + " --types x").status);
    EXPECT_EQ(2, runProgram(std::string(V2_TRACE_PROBE) + " --types x --image y onlyone").status);
    EXPECT_EQ(0, runProgram(std::string(V2_TRACE_PROBE) + " --help").status);
    const std::string absent = dir.path("never-made.tdb");
    const testsupport::ProgramRun missing =
        runProgram(std::string(V2_TRACE_PROBE) + " --types " + absent + " --image " +
                   debuggee::Facts::systemcFactsFile() + " s o");
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ(0u, missing.err.rfind("v2_trace_probe: " + absent + ": ", 0)) << missing.err;
}

// A hand-made image: ranges at any alignment, two sharing a page, and one
// above 2 GiB. The probe maps the pages that hold them and reads the
// ranges' bytes only: beside a range, in its page, a read is a bad address
// as it is outside every page, and so is a read in page 0.
TEST_F(TraceProbeTest, RangesAtAnyAlignmentAndReadsBesideThem) {
    const auto word = [](uint32_t value) {
        return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    };
    testsupport::writeFile(dir.path("odd.bin"), word(7) + word(8) + word(9) + "ab");  // 14 bytes
    testsupport::writeFile(dir.path("near.bin"), word(11) + std::string("top\0", 4));
    testsupport::writeFile(dir.path("high.bin"), word(13));
    testsupport::writeFile(dir.path("cut.bin"), "xyz");  // a text without its NUL
    testsupport::writeFile(dir.path("text.bin"), word(0x30000104) + word(0x30002ffd));
    const std::string facts = dir.path("facts.txt");
    testsupport::writeFile(facts,
                           "dump 0x3000000d 0x3000001b odd.bin\n"
                           "dump 0x30000100 0x30000108 near.bin\n"
                           "dump 0x90000000 0x90000004 high.bin\n"
                           "dump 0x30002ffd 0x30003000 cut.bin\n"
                           "dump 0x30005000 0x30005008 text.bin\n");
    testsupport::writeFile(dir.path("schedule"),
                           "trace a i 0x3000000d\n"    // the first word of a range
                           "trace b i 0x30000015\n"    // its last whole word
                           "trace c i 0x30000019\n"    // two bytes past its end
                           "trace d i 0x30000009\n"    // before it, in its page
                           "trace e i 0x30000100\n"    // a second range in the page
                           "trace f i 0x30000200\n"    // between them
                           "trace g i 0x10\n"          // page 0
                           "trace z i 0\n"             // address 0
                           "trace h i 0x1010\n"        // the first pages
                           "trace k i 0x90000000\n"    // above 2 GiB
                           "trace t PKc 0x30005000\n"  // "top"
                           "trace u PKc 0x30005004\n"  // "xyz" at the end of its range
                           "memory 0x30000011 2a000000\n"
                           "memory 0x30000019 00000000\n"
                           "write a\nwrite b\nwrite c\nwrite d\nwrite e\nwrite f\nwrite g\n"
                           "write z\nwrite h\nwrite k\nwrite t\nwrite u\n");
    const testsupport::ProgramRun run =
        runProgram(std::string(V2_TRACE_PROBE) + " --types " + database() + " --image " + facts +
                   " " + dir.path("schedule") + " " + dir.path("out"));
    EXPECT_EQ(1, run.status) << run.err;  // the one memory line beside a range
    EXPECT_EQ("v2_trace_probe: " + dir.path("schedule") +
                  ": line 14: the mapped image holds no 4 bytes at 0x30000019\n",
              run.err);
    const char* outcomes[] = {"a: ok",          "b: ok",          "c: bad address",
                              "d: bad address", "e: ok",          "f: bad address",
                              "g: bad address", "z: bad address", "h: bad address",
                              "k: bad address", "t: ok",          "u: bad address"};
    for (const char* outcome : outcomes) {
        EXPECT_NE(std::string::npos, run.out.find(" write " + std::string(outcome) + "\n"))
            << outcome << "\n"
            << run.out;
    }
    EXPECT_EQ(std::vector<std::string>{"0 00000007"}, events(run.out, "a"));
    EXPECT_EQ(std::vector<std::string>{"0 00000009"}, events(run.out, "b"));
    EXPECT_EQ(std::vector<std::string>{"0 0000000b"}, events(run.out, "e"));
    EXPECT_NE(std::string::npos, run.out.find("::v2::wave_db::string 11 \"top\"")) << run.out;
}

// A range in page 0 is memory of no program: the image is refused, naming
// the range and its dump, and nothing is recorded.
TEST_F(TraceProbeTest, ARangeInPageZeroIsRefused) {
    for (const char* record : {"dump 0x10 0x18 zero.bin\n", "dump 0xff8 0x1000 zero.bin\n"}) {
        testsupport::writeFile(dir.path("zero.bin"), std::string(8, '\5'));
        const std::string facts = dir.path("facts.txt");
        testsupport::writeFile(facts, record);
        testsupport::writeFile(dir.path("schedule"), "trace g i 0x10\nwrite g\n");
        const testsupport::ProgramRun run =
            runProgram(std::string(V2_TRACE_PROBE) + " --types " + database() + " --image " +
                       facts + " " + dir.path("schedule") + " " + dir.path("out"));
        EXPECT_EQ(1, run.status) << record;
        EXPECT_NE(std::string::npos, run.err.find("of " + dir.path("zero.bin") +
                                                  " lies in page 0, which no program maps"))
            << run.err;
        EXPECT_EQ(std::string::npos, run.out.find("write g")) << run.out;
    }
}

// The probe's time cannot wrap: a time past the wave database's last one
// (a signed 64-bit number) is an error naming its line, and the time stays;
// so is a number past 64 bits.
TEST_F(TraceProbeTest, ATimePastTheLastOneIsAnErrorNamingTheLine) {
    const testsupport::ProgramRun run =
        probe("trace x i " + address("gZero") + "\nwrite x\ntime 9223372036854775806\n" +
              "time 18446744073709551615\ntime 2\ntime 1\nwrite x\ntime 99999999999999999999\n");
    EXPECT_EQ(1, run.status);
    const std::string schedule = "v2_trace_probe: " + dir.path("schedule") + ": ";
    EXPECT_EQ(schedule +
                  "line 4: the time 9223372036854775806 + 18446744073709551615 is past the last "
                  "time recorded, 9223372036854775807\n" +
                  schedule +
                  "line 5: the time 9223372036854775806 + 2 is past the last time recorded, "
                  "9223372036854775807\n" +
                  schedule + "line 8: the time 99999999999999999999 does not fit in 64 bits\n",
              run.err);
    EXPECT_NE(std::string::npos, run.out.find("6 time 1: now 9223372036854775807\n")) << run.out;
    EXPECT_EQ(std::vector<std::string>{"0 00000000"}, events(run.out, "x"));
}

// A folder is no facts file: refused, not read as an empty image.
TEST_F(TraceProbeTest, AFolderAsTheImageIsRefused) {
    testsupport::writeFile(dir.path("schedule"), "");
    const testsupport::ProgramRun run =
        runProgram(std::string(V2_TRACE_PROBE) + " --types " + database() + " --image " +
                   dir.path() + " " + dir.path("schedule") + " " + dir.path("out"));
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("v2_trace_probe: " + dir.path() + ": not a facts file: " + dir.path() + "\n",
              run.err);
}

// Texts of character pointers are cut at the limit.
TEST_F(TraceProbeTest, TheTextLimit) {
    const testsupport::ProgramRun run =
        probe("trace t PKc " + address("gText") + "\nwrite t\n", "--string-limit 3");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("::v2::wave_db::string 1 \"top\"", records(run.out).back());
}

}  // namespace
