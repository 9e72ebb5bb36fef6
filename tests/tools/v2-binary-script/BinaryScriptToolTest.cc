// The dump tool run as a program on recordings of the script writer and on
// damaged files: its lines, its error line and its statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "storage/zlib/RandomAccessCompressedFile.h"
#include "support/Files.h"
#include "support/RacfTestReader.h"
#include "support/TempDir.h"

namespace {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;

struct Outcome {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class BinaryScriptTool : public ::testing::Test {
  protected:
    void SetUp() override {
        _jyx_telva_object::CollectQueue::singleton();
        ASSERT_TRUE(Finalizer::run());
    }
    void TearDown() override { EXPECT_TRUE(Finalizer::run()); }

    // Runs the tool with `arguments` (already quoted for the shell).
    Outcome run(const std::string& arguments) {
        std::string errFile = dir.path("stderr");
        std::string command =
            std::string(V2_BINARY_SCRIPT_TOOL) + " " + arguments + " 2>" + errFile;
        Outcome outcome;
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) return outcome;
        std::string out;
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        int status = pclose(p);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = splitLines(out);
        std::ifstream err(errFile);
        std::stringstream text;
        text << err.rdbuf();
        outcome.err = text.str();
        return outcome;
    }

    // A recording of `events` one-bit changes on 1000 tracks, time moving
    // every 1000 events, ended by end_of_simulation.
    std::string record(const std::string& name, int events) {
        std::string path = dir.path(name);
        uint64_t time = 0, deltas = 0, current = 0;
        {
            ObjRef<DbOutDatabaseBinaryScript> writer(
                new DbOutDatabaseBinaryScript(path.c_str(), time, deltas, current));
            for (int i = 0; i < events; ++i) {
                if (i % 1000 == 0) time += 10;
                uint8_t bit = uint8_t(i / 1000 % 2);
                writer->addEvent((unsigned long)(i % 1000 + 1), &bit, 1);
            }
            writer->endOfSimulation(time);
            writer->close();
        }
        EXPECT_TRUE(Finalizer::run());
        return path;
    }

    // A compressed file holding `bytes` as its content.
    std::string compressedFile(const std::string& name, const std::string& bytes) {
        std::string path = dir.path(name);
        _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream out(
            path.c_str(), _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream::Create);
        EXPECT_EQ(bytes.size(), out.write(bytes.data(), unsigned(bytes.size())));
        return path;
    }

    testsupport::TempDir dir;
};

TEST_F(BinaryScriptTool, DumpsARecordingForwardsAndBackwards) {
    std::string path = record("small.bin", 3);
    Outcome forwards = run("dump " + path);
    EXPECT_EQ(0, forwards.status);
    EXPECT_EQ("", forwards.err);
    ASSERT_EQ(70u + 154u + 5u, forwards.out.size());
    EXPECT_EQ("proc 3 \"::v2::wave_db::data\"", forwards.out[0]);
    EXPECT_EQ("arg 3 \"id\" 6", forwards.out[1]);
    EXPECT_EQ(
        (std::vector<std::string>{"::v2::wave_db::time_inc 10 0 0", "::v2::wave_db::data1 1 0",
                                  "::v2::wave_db::data1 2 0", "::v2::wave_db::data1 3 0",
                                  "::v2::wave_db::end_of_simulation 10"}),
        std::vector<std::string>(forwards.out.end() - 5, forwards.out.end()));

    Outcome backwards = run("dump --backward " + path);
    EXPECT_EQ(0, backwards.status);
    std::reverse(backwards.out.begin(), backwards.out.end());
    EXPECT_EQ(forwards.out, backwards.out);
}

TEST_F(BinaryScriptTool, ARecordingOfSeveralMegabytes) {
    std::string path = record("large.bin", 600000);
    ASSERT_GT(racf_test::Reader(path).totalLength(), 2 * racf_test::kMegabyte);
    Outcome forwards = run("dump " + path);
    ASSERT_EQ(0, forwards.status) << forwards.err;
    EXPECT_EQ(70u + 154u + 600u + 600000u + 1u, forwards.out.size());
    Outcome backwards = run(path + " --backward");
    EXPECT_EQ(2, backwards.status) << "the command comes first";
    backwards = run("dump " + path + " --backward");
    ASSERT_EQ(0, backwards.status) << backwards.err;
    std::reverse(backwards.out.begin(), backwards.out.end());
    EXPECT_TRUE(forwards.out == backwards.out);
}

TEST_F(BinaryScriptTool, DamagedFilesGiveOneLineAndStatus1) {
    // The definition of "c" (id 3, one uint32 "n"), then records.
    const std::string definition = std::string(
        "\x01\x03\x01"
        "c"
        "\xC4"
        "\x02\x03\x01"
        "n"
        "\x06\xC5",
        11);
    std::string cut =
        compressedFile("cut.bin", definition + std::string("\x03\x05\xC2\x03\x82", 5));
    Outcome r = run("dump " + cut);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ((std::vector<std::string>{"proc 3 \"c\"", "arg 3 \"n\" 6", "c 5"}), r.out);
    EXPECT_EQ("v2_binary_script: " + cut + ": Record at byte 14: Read failed\n", r.err);

    r = run("dump --backward " + cut);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, r.err.find("v2_binary_script: " + cut + ": Record ending at byte 16: ")) << r.err;

    // A file cut inside the stored data of its second megabyte, and one
    // whose second megabyte does not inflate.
    std::string recording = record("truncated.bin", 300000);
    const uint64_t total = racf_test::Reader(recording).totalLength();
    ASSERT_GT(total, racf_test::kMegabyte);
    uint64_t start, stored;
    {
        racf_test::Reader reader(recording);
        auto page = reader.stream.getGigaPage(0);
        ASSERT_TRUE(page);
        start = page->getMegabyteStart(1);
        stored = page->getMegabyteLength(1);
    }
    std::string whole = testsupport::readFile(recording);
    ASSERT_LE(start + stored, whole.size());
    std::string corrupt = dir.path("corrupt.bin");
    std::string changed = whole;
    for (uint64_t i = start + 16; i < start + 48; ++i) changed[i] = char(~changed[i]);
    testsupport::writeFile(corrupt, changed);
    testsupport::writeFile(recording, whole.substr(0, start + stored / 2));
    struct Case {
        std::string file;
        std::string error;
    } cases[] = {
        {recording, "byte 1048576: the file records " + std::to_string(total) +
                        " bytes but holds no stored data from here on"},
        {corrupt, "byte 1048576: the megabyte stored here does not inflate to its " +
                      std::to_string(total - racf_test::kMegabyte) + " bytes"},
    };
    for (const Case& c : cases) {
        for (const char* direction : {"", "--backward "}) {
            r = run(std::string("dump ") + direction + c.file);
            EXPECT_EQ(1, r.status) << direction << c.file;
            EXPECT_EQ("v2_binary_script: " + c.file + ": " + c.error + "\n", r.err);
        }
        r = run("dump " + c.file);
        EXPECT_GT(r.out.size(), 1000u) << "the records before the damage are printed";
    }

    std::string garbage = dir.path("garbage.bin");
    testsupport::writeFile(garbage, std::string(5000, 'x'));
    r = run("dump " + garbage);
    EXPECT_EQ(1, r.status);
    // One line naming the file once (the reason names it).
    EXPECT_EQ(0u, r.err.find("v2_binary_script: not a random-access compressed file: ")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(garbage)) << r.err;
    EXPECT_EQ(r.err.find(garbage), r.err.rfind(garbage)) << r.err;
    EXPECT_TRUE(r.out.empty());

    r = run("dump " + dir.path("missing.bin"));
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("v2_binary_script: " + dir.path("missing.bin") + ": No such file or directory\n",
              r.err);
}

TEST_F(BinaryScriptTool, CommandLine) {
    Outcome help = run("--help");
    EXPECT_EQ(0, help.status);
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ("Usage: v2_binary_script dump FILE [--backward]", help.out[0]);
    struct Case {
        const char* arguments;
        const char* firstLine;
    } cases[] = {
        {"", "v2_binary_script: missing command"},
        {"list x", "v2_binary_script: unknown command \"list\""},
        {"dump", "v2_binary_script: missing file"},
        {"dump a b", "v2_binary_script: more than one file"},
        {"dump a --forward", "v2_binary_script: unknown option \"--forward\""},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.arguments);
        EXPECT_EQ(2, r.status) << c.arguments;
        EXPECT_EQ(c.firstLine, r.err.substr(0, r.err.find('\n'))) << c.arguments;
        EXPECT_TRUE(r.out.empty()) << c.arguments;
    }
}

}  // namespace
