// The recorder of a traced run (tools/v2-recorder) run as a program over a
// recorded stream of the program's records (a file standing for its pipe):
// the binary script equals the trace probe's for the same changes over the
// SystemC program's types database; a cut stream ends at its last whole
// record, a damaged one at the damage, each with one line; the stream's own
// format read and refused record by record.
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
#include "v2-recorder/RecordStream.h"

namespace {

using testsupport::runProgram;
namespace rec = _jyx_telva_v2::recorder;

std::string bytes32(uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

std::string hexOf(const std::string& bytes) {
    std::string out;
    char two[3];
    for (char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", unsigned(uint8_t(c)));
        out += two;
    }
    return out;
}

// A traced object of the SystemC program: name, type key, size, access code
// (0: the type's own).
struct Object {
    const char* name;
    const char* type;
    uint32_t size;
    uint32_t code;
};

// clang-format off
const Object kObjects[] = {
    {"gInt",    "i",                 4, 0},
    {"gShort",  "s",                 2, 0},
    {"gSmall",  "5Small",            4, 29},
    {"gLogicZ", "N5sc_dt8sc_logicE", 4, 0},
};
// clang-format on

// One step of a run: a change of an object to `bytes`, or (object -1) a
// time step of `ticks` (0: one delta cycle).
struct Step {
    int object;
    std::string bytes;
    uint64_t ticks;
};

class RecorderTest : public SystemCProbeTest {
  protected:
    uint32_t at(const Object& o) { return uint32_t(std::stoul(address(o.name), nullptr, 16)); }

    // The same steps as a probe schedule and as the program's records.
    std::string schedule(const std::vector<Step>& steps) {
        std::string text;
        for (const Object& o : kObjects) {
            text += std::string("trace ") + o.name + " " + o.type + " " + address(o.name);
            text += o.code != 0 ? " 4 " + std::to_string(o.code) + "\n" : "\n";
        }
        for (const Step& s : steps) {
            if (s.object < 0) {
                text += s.ticks == 0 ? "delta\n" : "time " + std::to_string(s.ticks) + "\n";
            } else {
                const Object& o = kObjects[s.object];
                text +=
                    "memory " + address(o.name) + " " + hexOf(s.bytes) + "\nwrite " + o.name + "\n";
            }
        }
        return text;
    }
    std::string stream(const std::vector<Step>& steps, const std::string& simulation) {
        std::string out = rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload()});
        out += rec::encodeRecord({rec::kPath, rec::kSimulationDirectoryPath, 0, 0, 0, simulation});
        out += rec::encodeRecord({rec::kPath, rec::kTypesDatabasePath, 0, 0, 0, database()});
        uint32_t track = 0;
        for (const Object& o : kObjects) {
            rec::Declaration d{o.size, o.code, 4, o.name, o.type};
            out += rec::encodeRecord(
                {rec::kDeclare, track++, at(o), 0, 0, rec::declarationPayload(d)});
        }
        uint64_t time = 0, delta = 0;
        for (const Step& s : steps) {
            if (s.object < 0) {
                time += s.ticks;
                ++delta;
            } else {
                out += rec::encodeRecord({rec::kChange, uint32_t(s.object), at(kObjects[s.object]),
                                          time, delta, s.bytes});
            }
        }
        return out;
    }
    // Runs the recorder over `records` in a fresh simulation directory.
    testsupport::ProgramRun record(const std::string& records) {
        testsupport::writeFile(dir.path("stream"), records);
        return runProgram(std::string(V2_RECORDER) + " < " + dir.path("stream"));
    }
    static std::string dump(const std::string& file) {
        return runProgram(std::string(V2_BINARY_SCRIPT_TOOL) + " dump " + file).out;
    }
    std::string probeScript(const std::vector<Step>& steps) {
        testsupport::writeFile(dir.path("schedule"), schedule(steps));
        const testsupport::ProgramRun run =
            runProgram(std::string(V2_TRACE_PROBE) + " --types " + database() + " --image " +
                       debuggee::Facts::systemcFactsFile() + " " + dir.path("schedule") + " " +
                       dir.path("probe"));
        EXPECT_EQ(0, run.status) << run.err;
        return dump(dir.path("probe/trace.script"));
    }
    std::string simulation() { return dir.path(""); }
    std::string recorded() { return dump(dir.path("JYX_TELVA_SIM_history.data")); }

    testsupport::TempDir dir;
};

const std::vector<Step> kSteps = {
    {0, bytes32(7), 0},
    {1, std::string("\x05\x00", 2), 0},
    {2, bytes32(1), 0},
    {3, bytes32(1), 0},
    {-1, "", 10},
    {0, bytes32(42), 0},
    {-1, "", 0},
    {0, bytes32(43), 0},
    {3, bytes32(3), 0},
    {-1, "", 0},
    {-1, "", 5},
    {1, std::string("\xff\xff", 2), 0},
    {0, bytes32(0xffffffff), 0},
    {2, bytes32(2), 0},
};

TEST_F(RecorderTest, ScriptIsTheProbesForTheSameChanges) {
    const std::string expected = probeScript(kSteps);
    ASSERT_NE(std::string::npos, expected.find("::v2::wave_db::time_inc 10 1 0")) << expected;
    const testsupport::ProgramRun run = record(stream(kSteps, simulation()));
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ(expected, recorded());
}

// Cut anywhere inside the last change (its header or its bytes): the
// script is the probe's without that change.
TEST_F(RecorderTest, CutStreamEndsAtItsLastWholeRecord) {
    const std::string whole = stream(kSteps, simulation());
    const std::vector<Step> fewer(kSteps.begin(), kSteps.end() - 1);
    const std::string expected = probeScript(fewer);
    const size_t last = stream(fewer, simulation()).size();
    for (size_t cut : {last + 31, last + 35}) {
        SCOPED_TRACE(cut);
        const testsupport::ProgramRun run = record(whole.substr(0, cut));
        EXPECT_EQ(1, run.status);
        const std::string where = cut < last + 32 ? "the header of the record" : "the record";
        EXPECT_EQ("v2_recorder: the stream ends inside " + where + " at byte " +
                      std::to_string(last) + "; the recording ends at the last whole record\n",
                  run.err);
        EXPECT_EQ(expected, recorded());
    }
}

// Damage ends the recording at the damaged record, with one line; what
// came before stays readable. (The reader's refusals of malformed records
// are tabled in RecordStreamTest below; here one of them, and what only the
// recorder can tell.)
TEST_F(RecorderTest, DamageEndsTheRecordingThere) {
    const std::vector<Step> before(kSteps.begin(), kSteps.begin() + 6);  // up to time 10
    const std::string good = stream(before, simulation());
    const std::string expected = probeScript(before);
    struct Case {
        std::string record;
        std::string why;
    };
    const std::string there =
        " (the record at byte " + std::to_string(good.size()) + "); the recording ends there\n";
    const Case cases[] = {
        {rec::encodeRecord({10, 0, 0, 10, 1, ""}),
         "a record of unknown kind 10 at byte " + std::to_string(good.size()) +
             "; the recording ends at the last whole record\n"},
        {rec::encodeRecord({rec::kChange, 9, 0, 10, 1, bytes32(1)}),
         "a record of track 9, never declared" + there},
        {rec::encodeRecord({rec::kChange, 0, 0, 9, 1, bytes32(1)}),
         "time 9 delta 1 is before time 10 delta 1" + there},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const testsupport::ProgramRun run =
            record(good + c.record +
                   rec::encodeRecord({rec::kChange, 0, at(kObjects[0]), 20, 2, bytes32(5)}));
        EXPECT_EQ(1, run.status);
        EXPECT_EQ("v2_recorder: " + c.why, run.err);
        EXPECT_EQ(expected, recorded());
    }
}

// Streams that are no recording at all, and objects the shadow cannot keep
// or the types database does not know: the rest is recorded.
TEST_F(RecorderTest, WrongStreamsAndObjectsLeftOut) {
    struct Case {
        std::string records;
        std::string err;
    };
    const Case wrong[] = {
        {rec::encodeRecord({rec::kPath, 0, 0, 0, 0, "x"}),
         "v2_recorder: the stream does not begin with a start record (the record at byte 0); "
         "the recording ends there\n"},
        {rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload(2)}),
         "v2_recorder: a stream of version 2 (this recorder reads 1) (the record at byte 0); "
         "the recording ends there\n"},
        {rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload()}) +
             rec::encodeRecord({rec::kDeclare, 0, 0x10000000, 0, 0,
                                rec::declarationPayload({4, 0, 4, "x", "i"})}),
         "v2_recorder: no simulation directory before the first declaration (the record at "
         "byte 44); the recording ends there\n"},
        {rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload()}) +
             rec::encodeRecord({rec::kPath, 0, 0, 0, 0, dir.path("never")}) +
             rec::encodeRecord({rec::kDeclare, 1, 0x10000000, 0, 0, ""}),
         "v2_recorder: a declaration of track 1 where 0 was next (the record at byte " +
             std::to_string(44 + 32 + dir.path("never").size()) + "); the recording ends there\n"},
        {rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload()}) +
             rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload()}),
         "v2_recorder: a second start record (the record at byte 44); the recording ends "
         "there\n"},
        {rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload()}) +
             rec::encodeRecord({rec::kPath, 0, 0, 0, 0, dir.path("")}) +
             rec::encodeRecord({rec::kDeclare, 0, 0x10000000, 0, 0,
                                rec::declarationPayload({4, 0, 4, "x", "i"})}) +
             rec::encodeRecord({rec::kPath, 0, 0, 0, 0, "/elsewhere"}),
         "v2_recorder: x: no type i (no types database); not recorded\n"
         "v2_recorder: a path after the first declaration (the record at byte " +
             std::to_string(44 + 32 + dir.path("").size() + 32 + 16 + 2) +
             "); the recording ends there\n"},
    };
    for (const Case& c : wrong) {
        const testsupport::ProgramRun run = record(c.records);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ(c.err, run.err);
    }
    EXPECT_EQ(0, record("").status) << "an empty stream: nothing to record";
    const testsupport::ProgramRun noTypes =
        record(rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload()}) +
               rec::encodeRecord({rec::kPath, 0, 0, 0, 0, simulation()}) +
               rec::encodeRecord({rec::kPath, 1, 0, 0, 0, dir.path("never-made.tdb")}) +
               rec::encodeRecord({rec::kDeclare, 0, 0x10000000, 0, 0,
                                  rec::declarationPayload({4, 0, 4, "x", "i"})}) +
               rec::encodeRecord({rec::kChange, 0, 0x10000000, 5, 1, bytes32(1)}));
    EXPECT_EQ(0, noTypes.status);
    EXPECT_EQ(0u, noTypes.err.rfind("v2_recorder: " + dir.path("never-made.tdb") + ": ", 0))
        << noTypes.err;
    EXPECT_NE(std::string::npos,
              noTypes.err.find("\nv2_recorder: x: no type i (no types database); not recorded\n"))
        << noTypes.err;
    EXPECT_EQ(2, runProgram(std::string(V2_RECORDER) + " extra").status);
    EXPECT_EQ(0, runProgram(std::string(V2_RECORDER) + " --help").status);

    // Track 4 above 2 GiB, track 5 of an unknown type: lines, then the
    // others are recorded as the probe records them.
    std::string records = stream({}, simulation());
    records += rec::encodeRecord(
        {rec::kDeclare, 4, 0x90000000u, 0, 0, rec::declarationPayload({4, 0, 4, "high", "i"})});
    records += rec::encodeRecord(
        {rec::kDeclare, 5, 0x10000000u, 0, 0, rec::declarationPayload({4, 0, 4, "odd", "nosuch"})});
    records += rec::encodeRecord({rec::kChange, 4, 0x90000000u, 0, 0, bytes32(1)});
    records += rec::encodeRecord({rec::kChange, 5, 0x10000000u, 0, 0, bytes32(1)});
    records += rec::encodeRecord({rec::kChange, 4, 0x90000000u, 0, 0, bytes32(2)});
    records += stream(kSteps, simulation()).substr(stream({}, simulation()).size());
    const testsupport::ProgramRun run = record(records);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(
        "v2_recorder: odd: no type nosuch in the types database; not recorded\n"
        "v2_recorder: track 4: bytes at 0x90000000 cannot be kept (not below 2 GiB); its "
        "values are not recorded\n",
        run.err);
    const std::string script = recorded();
    EXPECT_NE(std::string::npos, script.find("\"high\"")) << script;
    EXPECT_NE(std::string::npos, script.find("::v2::wave_db::data4 1 7")) << script;
}

// A socket pair's track (access code 37): its begin and end records are
// the script's transactions, numbered in the order of their begins; an end
// without its begin is left out.
TEST_F(RecorderTest, TransactionsOfASocketPair) {
    auto fields = [](uint32_t command, uint32_t length) {
        return bytes32(command) + bytes32(0) + bytes32(0x40) + bytes32(0) + bytes32(length) +
               std::string(length, 'x');
    };
    std::string records = rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload()});
    records += rec::encodeRecord({rec::kPath, 0, 0, 0, 0, simulation()});
    records += rec::encodeRecord({rec::kPath, 1, 0, 0, 0, database()});
    records += rec::encodeRecord(
        {rec::kDeclare, 0, 0x10000000u, 0, 0, rec::declarationPayload({8, 37, 4, "pair", "i"})});
    records += rec::encodeRecord({rec::kBegin, 0, 0x1000, 100, 1, fields(0, 4)});
    records += rec::encodeRecord({rec::kBegin, 0, 0x2000, 100, 1, fields(1, 8)});
    records += rec::encodeRecord({rec::kEnd, 0, 0x3000, 150, 2, fields(1, 8)});
    records += rec::encodeRecord({rec::kEnd, 0, 0x2000, 200, 3, fields(1, 8)});
    records += rec::encodeRecord({rec::kEnd, 0, 0x1000, 250, 4, fields(0, 4)});
    const testsupport::ProgramRun run = record(records);
    ASSERT_EQ(0, run.status) << run.err;
    std::vector<std::string> transactions;
    std::istringstream lines(recorded());
    for (std::string line; std::getline(lines, line);)
        if (line.find("_transaction ") != std::string::npos && line.rfind("proc ", 0) != 0)
            transactions.push_back(line);
    EXPECT_EQ((std::vector<std::string>{
                  "::v2::wave_db::start_transaction 1 100 1 4 1",
                  "::v2::wave_db::start_transaction 1 100 0 8 2",
                  "::v2::wave_db::end_transaction 1 200 2",
                  "::v2::wave_db::end_transaction 1 250 1",
              }),
              transactions);
}

// The reader alone: every field round-trips; a record is refused whole.
// The uncompressed length a random-access compressed file records
// (storage/zlib/RandomAccessCompressedFile.h: totalLength at 8 + 456).
uint64_t recordedLength(const std::string& file) {
    const std::string bytes = testsupport::readFile(file);
    if (bytes.size() < 472) return 0;
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = (length << 8) | uint8_t(bytes[size_t(464 + i)]);
    return length;
}

std::string syncRecord(uint64_t number, uint64_t time, uint64_t delta) {
    std::string payload;
    for (int i = 0; i < 8; ++i) payload.push_back(char(number >> (8 * i)));
    return rec::encodeRecord({rec::kSync, 0, 0, time, delta, payload});
}

// Syncs at the program's stops: each is answered on the reply pipe with its
// number and the script's length then, which the file already records (a
// reader of the file sees every record before the sync); a sync before the
// script exists answers 0; the script is the probe's, syncs or not; without
// the pipe nothing is answered and the recording is the same.
TEST_F(RecorderTest, SyncsAnswerTheLengthTheFileHolds) {
    const std::vector<Step> first(kSteps.begin(), kSteps.begin() + 6);  // up to time 10
    const std::string head = rec::encodeRecord({rec::kStart, 0, 0, 0, 0, rec::startPayload()});
    std::string records = stream(first, simulation());
    const std::string start = records.substr(0, head.size());
    records = start + syncRecord(1, 0, 0) + records.substr(head.size());
    records += syncRecord(2, 10, 1);
    const size_t afterSecond = records.size();
    records += stream(kSteps, simulation()).substr(stream(first, simulation()).size());
    records += syncRecord(3, 20, 5);
    const std::string expected = probeScript(kSteps);
    testsupport::writeFile(dir.path("stream"), records);
    const std::string answers = dir.path("answers");
    const std::string command = "(" + std::string(V2_RECORDER) + " < " +
                                testsupport::quote(dir.path("stream")) +
                                " 3>&1 1>/dev/null) | cat > " + testsupport::quote(answers);
    const testsupport::ProgramRun run = runProgram(command);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ(expected, recorded());
    const std::string told = testsupport::readFile(answers);
    ASSERT_EQ(3 * rec::kAnswerSize, told.size());
    auto field = [&](int answer, int which) {
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | uint8_t(told[size_t(answer * 16 + which * 8 + i)]);
        return value;
    };
    EXPECT_EQ(rec::encodeAnswer(1, 0), told.substr(0, 16)) << "no script before a declaration";
    EXPECT_EQ(2u, field(1, 0));
    EXPECT_EQ(3u, field(2, 0));
    const uint64_t second = field(1, 1), third = field(2, 1);
    EXPECT_GT(second, 0u);
    EXPECT_GT(third, second);
    EXPECT_EQ(third, recordedLength(dir.path("JYX_TELVA_SIM_history.data")));
    // The stream ended right after the second sync: the file records the
    // length that sync answered, nothing more was written after it.
    const testsupport::ProgramRun cut = record(records.substr(0, afterSecond));
    ASSERT_EQ(0, cut.status) << cut.err;
    EXPECT_EQ(second, recordedLength(dir.path("JYX_TELVA_SIM_history.data")));
    // Replayed without the reply pipe: the same script, nothing answered.
    const testsupport::ProgramRun replay = record(records);
    ASSERT_EQ(0, replay.status) << replay.err;
    EXPECT_EQ("", replay.out);
    EXPECT_EQ(expected, recorded());
}

TEST(RecordStreamTest, FieldsRoundTripAndCutsAreSeen) {
    std::string bytes;
    std::vector<rec::Record> written;
    for (int i = 0; i < 64; ++i) {
        rec::Record r{uint16_t(1 + i % 8), uint32_t(1) << (i % 32),
                      ~uint32_t(i),        uint64_t(1) << i,
                      ~(uint64_t(1) << i), std::string(size_t(i), char(i))};
        written.push_back(r);
        bytes += rec::encodeRecord(r);
    }
    std::istringstream in(bytes);
    rec::RecordReader reader(in);
    rec::Record r;
    for (const rec::Record& w : written) {
        ASSERT_EQ(rec::RecordReader::kRecord, reader.next(r));
        EXPECT_EQ(w.kind, r.kind);
        EXPECT_EQ(w.track, r.track);
        EXPECT_EQ(w.address, r.address);
        EXPECT_EQ(w.time, r.time);
        EXPECT_EQ(w.delta, r.delta);
        EXPECT_EQ(w.payload, r.payload);
    }
    EXPECT_EQ(rec::RecordReader::kFinished, reader.next(r));
    EXPECT_EQ(rec::RecordReader::kFinished, reader.next(r));

    rec::Declaration d{12, 33, 4, "top.sig", "N7sc_core9sc_signalIiLNS_16sc_writer_policyE0EEE"};
    rec::Declaration back;
    ASSERT_TRUE(rec::readDeclaration(rec::declarationPayload(d), back));
    EXPECT_EQ(d.name, back.name);
    EXPECT_EQ(d.typeKey, back.typeKey);
    EXPECT_EQ(d.size, back.size);
    EXPECT_EQ(d.code, back.code);
    std::string longName = rec::declarationPayload(d);
    longName[12] = char(200);
    EXPECT_FALSE(rec::readDeclaration(longName, back));
    EXPECT_FALSE(rec::readDeclaration("short", back));
}

// A malformed or cut record ends the stream there; the records before it
// were read. Each case: the bad record's bytes, the status and the reason.
TEST(RecordStreamTest, MalformedAndCutRecordsEndTheStream) {
    const std::string good = rec::encodeRecord({rec::kChange, 1, 2, 3, 4, "abc"});
    std::string reserved = good;
    reserved[6] = 1;
    std::string huge = good;
    huge[3] = 0x7f;
    std::string small = good;
    small[0] = 31;
    struct Case {
        std::string bytes;
        rec::RecordReader::Status status;
        std::string why;
    };
    const std::string at = " at byte " + std::to_string(good.size());
    const Case cases[] = {
        {rec::encodeRecord({10, 0, 0, 0, 0, ""}), rec::RecordReader::kDamaged,
         "a record of unknown kind 10" + at},
        {rec::encodeRecord({0, 0, 0, 0, 0, ""}), rec::RecordReader::kDamaged,
         "a record of unknown kind 0" + at},
        {huge, rec::RecordReader::kDamaged, "a record of 2130706467 bytes" + at},
        {small, rec::RecordReader::kDamaged, "a record of 31 bytes" + at},
        {reserved, rec::RecordReader::kDamaged, "a record with its reserved field set" + at},
        {good.substr(0, 1), rec::RecordReader::kCut,
         "the stream ends inside the header of the record" + at},
        {good.substr(0, 31), rec::RecordReader::kCut,
         "the stream ends inside the header of the record" + at},
        {good.substr(0, 32), rec::RecordReader::kCut, "the stream ends inside the record" + at},
        {good.substr(0, good.size() - 1), rec::RecordReader::kCut,
         "the stream ends inside the record" + at},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A cut record is the stream's last; a damaged one has more after it.
        const bool cut = c.status == rec::RecordReader::kCut;
        std::istringstream in(good + c.bytes + (cut ? "" : good));
        rec::RecordReader reader(in);
        rec::Record r;
        ASSERT_EQ(rec::RecordReader::kRecord, reader.next(r));
        EXPECT_EQ("abc", r.payload);
        EXPECT_EQ(c.status, reader.next(r));
        EXPECT_EQ(c.why, reader.why());
        EXPECT_EQ(good.size(), reader.offset());
        EXPECT_EQ(c.status, reader.next(r)) << "the stream stays ended";
    }
}

}  // namespace
