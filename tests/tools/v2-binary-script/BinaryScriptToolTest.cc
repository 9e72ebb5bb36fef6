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
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace racf = _jyx_telva_pure_zlib::racf;

namespace {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;

// What one run of the tool left behind: its standard output split into lines, its standard error
// as one text, and its exit status. The status stays -1 when the pipe could not be opened or the
// shell did not exit normally, so such a run matches none of the statuses 0, 1 and 2 that the
// tests expect.
struct ScriptOutcome {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

// Runs the tool through the shell and makes its input files in a temporary directory owned by the
// fixture. record() goes through the real script writer, while compressedFile() stores hand-made
// bytes, so a test can put damage at a known offset. A finalizer pass must succeed before and
// after each test.
class BinaryScriptTool : public ::testing::Test {
  protected:
    void SetUp() override {
        _jyx_telva_object::CollectQueue::singleton();
        ASSERT_TRUE(Finalizer::run());
    }
    void TearDown() override { EXPECT_TRUE(Finalizer::run()); }

    // Runs the tool with `arguments` (already quoted for the shell).
    ScriptOutcome run(const std::string& arguments) {
        // popen hands back standard output alone, so standard error is redirected to a file. Every
        // run uses the same name, and the shell truncates it, so a run does not see the messages
        // of the one before.
        std::string errFile = dir.path("stderr");
        std::string command =
            std::string(V2_BINARY_SCRIPT_TOOL) + " " + arguments + " 2>" + errFile;
        ScriptOutcome outcome;
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) return outcome;
        std::string out;
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        // pclose waits for the command to end. The error file is read only after this, when
        // everything written to it is there.
        int status = pclose(p);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = testsupport::lines(out);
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
        // The writer is given these variables once, and addEvent takes no time. The loop below
        // changes only the local `time`, yet the recording shows the new times, so the writer
        // works on the variables themselves. They are declared outside the block so that they
        // outlive it.
        uint64_t time = 0, deltas = 0, current = 0;
        {
            ObjRef<DbOutDatabaseBinaryScript> writer(
                new DbOutDatabaseBinaryScript(path.c_str(), time, deltas, current));
            for (int i = 0; i < events; ++i) {
                // Time moves before the first event too: event 0 is at time 10, and 600000 events
                // make 600 steps.
                if (i % 1000 == 0) time += 10;
                // The bit is the same for a whole round of 1000 events and flips with the next
                // round, so each track's value differs from the one it had before: events 0 to 999
                // write 0, events 1000 to 1999 write 1.
                uint8_t bit = uint8_t(i / 1000 % 2);
                writer->addEvent((unsigned long)(i % 1000 + 1), &bit, 1);
            }
            writer->endOfSimulation(time);
            writer->close();
        }
        // The block above has ended, so the local reference to the writer is gone before this pass
        // runs, and the file is handed out only after it.
        EXPECT_TRUE(Finalizer::run());
        return path;
    }

    // A compressed file holding `bytes` as its content.
    std::string compressedFile(const std::string& name, const std::string& bytes) {
        std::string path = dir.path(name);
        // The stream is destroyed when this function returns, so a caller opens the file only
        // after the stream's destructor has run.
        _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream out(
            path.c_str(), _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream::Create);
        EXPECT_EQ(bytes.size(), out.write(bytes.data(), unsigned(bytes.size())));
        return path;
    }

    testsupport::TempDir dir;
};

TEST_F(BinaryScriptTool, DumpsARecordingForwardsAndBackwards) {
    std::string path = record("small.bin", 3);
    ScriptOutcome forwards = run("dump " + path);
    EXPECT_EQ(0, forwards.status);
    EXPECT_EQ("", forwards.err);
    // The first two terms do not depend on the events and appear again in the test of the large
    // recording. The 5 is one time_inc, three data1 records and end_of_simulation.
    ASSERT_EQ(70u + 154u + 5u, forwards.out.size());
    EXPECT_EQ("proc 3 \"::v2::wave_db::data\"", forwards.out[0]);
    EXPECT_EQ("arg 3 \"id\" 6", forwards.out[1]);
    EXPECT_EQ(
        (std::vector<std::string>{"::v2::wave_db::time_inc 10 0 0", "::v2::wave_db::data1 1 0",
                                  "::v2::wave_db::data1 2 0", "::v2::wave_db::data1 3 0",
                                  "::v2::wave_db::end_of_simulation 10"}),
        std::vector<std::string>(forwards.out.end() - 5, forwards.out.end()));

    // A backward dump prints the same lines in the opposite order, definitions last, so reversing
    // it must give the forward dump exactly.
    ScriptOutcome backwards = run("dump --backward " + path);
    EXPECT_EQ(0, backwards.status);
    std::reverse(backwards.out.begin(), backwards.out.end());
    EXPECT_EQ(forwards.out, backwards.out);
}

TEST_F(BinaryScriptTool, ARecordingOfSeveralMegabytes) {
    std::string path = record("large.bin", 600000);
    // The content has to span more than two megabytes, otherwise neither direction would cross
    // from one separately stored megabyte into the next.
    ASSERT_GT(racf::Reader(path).totalLength(), 2 * racf::kMegabyte);
    ScriptOutcome forwards = run("dump " + path);
    ASSERT_EQ(0, forwards.status) << forwards.err;
    // After the fixed lines come 600000 / 1000 = 600 time steps, one line per event and the end
    // record.
    EXPECT_EQ(70u + 154u + 600u + 600000u + 1u, forwards.out.size());
    ScriptOutcome backwards = run(path + " --backward");
    EXPECT_EQ(2, backwards.status) << "the command comes first";
    backwards = run("dump " + path + " --backward");
    ASSERT_EQ(0, backwards.status) << backwards.err;
    std::reverse(backwards.out.begin(), backwards.out.end());
    EXPECT_TRUE(forwards.out == backwards.out);
}

// Damage is tried at three levels: a record cut short inside intact compressed data, a stored
// megabyte that is missing or does not inflate, and a file that cannot be opened as a recording at
// all.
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
    // The definitions fill bytes 0 to 10 and the record "c 5" bytes 11 to 13, its last byte being
    // 0xC0 plus the 2 bytes before it. The next record starts at byte 14, but its argument byte
    // 0x82 announces a further byte and the content ends at 16.
    std::string cut =
        compressedFile("cut.bin", definition + std::string("\x03\x05\xC2\x03\x82", 5));
    ScriptOutcome r = run("dump " + cut);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ((std::vector<std::string>{"proc 3 \"c\"", "arg 3 \"n\" 6", "c 5"}), r.out);
    EXPECT_EQ("v2_binary_script: " + cut + ": Record at byte 14: Read failed\n", r.err);

    // Backwards, reading begins at the broken end, so the error gives the position where the
    // record ends, 16, and not its start.
    r = run("dump --backward " + cut);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, r.err.find("v2_binary_script: " + cut + ": Record ending at byte 16: ")) << r.err;

    // A file cut inside the stored data of its second megabyte, and one
    // whose second megabyte does not inflate.
    std::string recording = record("truncated.bin", 300000);
    const uint64_t total = racf::Reader(recording).totalLength();
    // Without a second megabyte there would be nothing to damage below, and page entry 1 would
    // describe no data.
    ASSERT_GT(total, racf::kMegabyte);
    uint64_t start, stored;
    {
        // The reader and its page live only in this block, so the recording is no longer open here
        // when it is overwritten further down.
        racf::Reader reader(recording);
        auto page = reader.stream.getGigaPage(0);
        ASSERT_TRUE(page);
        start = page->getMegabyteStart(1);
        stored = page->getMegabyteLength(1);
    }
    std::string whole = testsupport::readFile(recording);
    ASSERT_LE(start + stored, whole.size());
    std::string corrupt = dir.path("corrupt.bin");
    std::string changed = whole;
    // Inverting 32 bytes inside the stored data changes each of them for certain and keeps the
    // file's length, so only inflating can reveal the damage.
    for (uint64_t i = start + 16; i < start + 48; ++i) changed[i] = char(~changed[i]);
    testsupport::writeFile(corrupt, changed);
    // `whole` was read before this, so the corrupt copy is unaffected by the cut. The file now
    // ends halfway through the second megabyte's stored data, while the total length it records is
    // still the old one.
    testsupport::writeFile(recording, whole.substr(0, start + stored / 2));
    struct Case {
        std::string file;
        std::string error;
    } cases[] = {
        {recording, "byte 1048576: the file records " + std::to_string(total) +
                        " bytes but holds no stored data from here on"},
        {corrupt, "byte 1048576: the megabyte stored here does not inflate to its " +
                      std::to_string(total - racf::kMegabyte) + " bytes"},
    };
    for (const Case& c : cases) {
        // The same message is expected both ways. The damaged megabyte is the last one, holding
        // total - kMegabyte bytes, so a forward dump meets it after the first megabyte and a
        // backward dump at its very start.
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

// A file that is long enough to hold the compressed file's header but has
// no file-database magic is no recording: a file of zeros as long as the
// header (8 + 8,648 bytes), and a recording whose magic (bytes 72 to 79) is
// zeroed, are refused without a record, forwards and backwards.
TEST_F(BinaryScriptTool, FilesWithoutTheFileDatabaseMagicAreRefused) {
    std::string recording = testsupport::readFile(record("magic.bin", 3));
    ASSERT_GT(recording.size(), 8656u);
    std::string zeroedMagic = recording;
    // The range is half open: bytes 72 to 79 are cleared and the rest of a valid recording is
    // kept, so the missing magic is the only reason left to refuse it.
    std::fill(zeroedMagic.begin() + 72, zeroedMagic.begin() + 80, '\0');
    const std::string cases[] = {std::string(8656, '\0'), std::string(20000, '\0'), zeroedMagic};
    int n = 0;
    for (const std::string& bytes : cases) {
        std::string file = dir.path("nomagic" + std::to_string(n++));
        testsupport::writeFile(file, bytes);
        for (const char* direction : {"", "--backward "}) {
            ScriptOutcome r = run(std::string("dump ") + direction + file);
            EXPECT_EQ(1, r.status) << file << " " << direction;
            EXPECT_TRUE(r.out.empty()) << file << " " << direction << r.out.size();
            EXPECT_EQ("v2_binary_script: not a random-access compressed file: File database \"" +
                          file + "\" has no file-database magic at byte offset 72\n",
                      r.err);
        }
    }
}

// The 16- and 32-bit arguments are varints of at most 3 and 5 bytes: bytes
// that hold a value beyond the argument's type (more bits, or a last byte
// with bit 7 set) are damage, never a value cut to fit. The signed types'
// zigzag forms cover the same unsigned range; 64-bit forms hold every value.
TEST_F(BinaryScriptTool, VarintsBeyondTheirTypeAreDamage) {
    struct Case {
        char type;          // argument type code
        std::string bytes;  // the argument as stored
        const char* shown;  // the record as printed; null: damage
    };
    // Seven bits per byte, highest group first, bit 7 announcing another byte. 83 FF 7F is 3 *
    // 16384 + 127 * 128 + 127 = 65535, the largest 16-bit value; as zigzag, odd 65535 is -32768
    // and even 65534 is 32767. 90 80 80 80 01 is 16 * 2^28 + 1, past 32 bits. In the 64-bit forms
    // a ninth byte gives all its 8 bits: 8 * 7 + 8 = 64.
    const Case cases[] = {
        {4, "\x83\xFF\x7F", "c 65535"},
        {4, "\x80\x80\x05", "c 5"},  // leading zero groups: still in range
        {4, "\x84\x80\x00", nullptr},
        {4, "\xFF\xFF\x7F", nullptr},
        {4, "\x83\xFF\xFF", nullptr},
        {3, "\x83\xFF\x7F", "c -32768"},
        {3, "\x83\xFF\x7E", "c 32767"},
        {3, "\x84\x80\x00", nullptr},
        {6, "\x8F\xFF\xFF\xFF\x7F", "c 4294967295"},
        {6, "\x80\x80\x80\x80\x01", "c 1"},
        {6, "\xFF\xFF\xFF\xFF\x7F", nullptr},
        {6, "\x90\x80\x80\x80\x00", nullptr},
        {6, "\x8F\xFF\xFF\xFF\xFF", nullptr},
        {5, "\x8F\xFF\xFF\xFF\x7F", "c -2147483648"},
        {5, "\x8F\xFF\xFF\xFF\x7E", "c 2147483647"},
        {5, "\x90\x80\x80\x80\x01", nullptr},
        {8, std::string(9, '\xFF'), "c 18446744073709551615"},
        {7, std::string(9, '\xFF'), "c -9223372036854775808"},
        {7, std::string(8, '\xFF') + "\xFE", "c 9223372036854775807"},
        {9, "\xFF\xFF\xFF\xFF\x7F", nullptr},  // a text's length
    };
    int n = 0;
    for (const Case& c : cases) {
        // "c" (id 3) with one argument "n" of the case's type, then its record.
        const std::string definition = std::string(
                                           "\x01\x03\x01"
                                           "c"
                                           "\xC4"
                                           "\x02\x03\x01"
                                           "n",
                                           9) +
                                       c.type + "\xC5";
        // The closing byte is 0xC0 plus the length before it, the id byte and the argument: three
        // argument bytes give 0xC4.
        const std::string record = "\x03" + c.bytes + char(0xC0 + 1 + c.bytes.size());
        std::string file = compressedFile("varint" + std::to_string(n++), definition + record);
        ScriptOutcome r = run("dump " + file);
        SCOPED_TRACE(std::to_string(int(c.type)) + ": " + std::to_string(n - 1));
        // The definition is intact in every case, so its proc and arg lines are printed even when
        // the record is refused. The check also guards the accesses to out below.
        ASSERT_GE(r.out.size(), 2u);
        EXPECT_EQ(c.shown == nullptr ? 1 : 0, r.status) << r.err;
        if (c.shown != nullptr) {
            ASSERT_EQ(3u, r.out.size());
            EXPECT_EQ(c.shown, r.out[2]);
            EXPECT_EQ("", r.err);
        } else {
            EXPECT_EQ(2u, r.out.size()) << r.out.back();
            // The definition takes 9 bytes, the type code and a closing byte, 11 in all, so the
            // record starts at byte 11.
            EXPECT_NE(std::string::npos, r.err.find(": Record at byte 11: ")) << r.err;
            EXPECT_NE(std::string::npos, r.err.find(c.type == 9 ? "The length of a text or byte "
                                                                  "block holds a value beyond its "
                                                                  "type\n"
                                                                : " argument holds a value beyond "
                                                                  "its type\n"))
                << r.err;
        }
    }
}

// Wrong command lines give status 2 and print nothing on standard output. The files named here do
// not exist, so status 2 instead of 1 also shows that the arguments are judged before a file is
// opened.
TEST_F(BinaryScriptTool, CommandLine) {
    ScriptOutcome help = run("--help");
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
        ScriptOutcome r = run(c.arguments);
        EXPECT_EQ(2, r.status) << c.arguments;
        // Only the first line is compared; whatever follows it on standard error is left open.
        EXPECT_EQ(c.firstLine, r.err.substr(0, r.err.find('\n'))) << c.arguments;
        EXPECT_TRUE(r.out.empty()) << c.arguments;
    }
}

}  // namespace
