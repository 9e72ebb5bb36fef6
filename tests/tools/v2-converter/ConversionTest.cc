// The conversion of a binary script into a wave database
// (tools/v2-converter/Conversion.h): the same events written directly to a
// wave database and, through the binary-script writer, to a recording; the
// recording converted, whole or step by step, in every time mode, must give
// the same database. Cut and damaged recordings convert up to their last
// good record and leave a readable database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "binary_script/BinaryScript.h"
#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "object/Finalizer.h"
#include "storage/zlib/RandomAccessCompressedFile.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "support/TempDir.h"
#include "utl/BitSet.h"
#include "utl/OutputStream.h"
#include "v2-converter/Conversion.h"
#include "wave_db/WaveDbTestSupport.h"

namespace {

using _jyx_telva_utl::BitSet;
using _jyx_telva_utl::ScLogicSet;
using _jyx_telva_utl::String;
using _jyx_telva_v2::converter::Conversion;
using _jyx_telva_v2::wave_db::DbEventConsumer;
using _jyx_telva_v2::wave_db::DbOutDatabase;
using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;
using wave_db_test::Reading;
using wave_db_test::Specification;

// Writes each event to a wave database and to a binary script, as a trace
// does with its pair of writers, and notes the script's offset after each.
class DirectPair {
  public:
    // The two writers are given the same three counters, which are declared above them and so
    // exist before either is built. Only the wave database is told the time modes; the script
    // takes none, and a Conversion of it has to be given the same modes to reach the same result.
    DirectPair(const std::string& wave, const std::string& script, bool deltaMode, bool counterMode)
        : database(new DbOutDatabase(wave.c_str(), time, deltaCount, currentDelta, deltaMode,
                                     counterMode)),
          binary(new DbOutDatabaseBinaryScript(script.c_str(), time, deltaCount, currentDelta)) {}

    // One track as each writer knows it: the wave database hands out a consumer, the script a
    // numeric id. An event has to go to both, or the two outputs stop being comparable.
    struct Track {
        DbEventConsumer* consumer;
        uint32_t id;
    };
    // Declarations are marked like events, so the first entries of marks belong to tracks and not
    // to values. With the ten tracks of recordEvents, marks[0] to marks[9] are declarations and
    // marks[10] is the first value.
    Track declare(const Specification& specification, uint32_t size) {
        Track t{database->initializeDatabaseTrack(specification, size),
                binary->initializeDatabaseTrack(specification, size)};
        mark();
        return t;
    }
    // Null bytes with size 0 record an unknown value. The script is told the size with each event,
    // the wave database only when the track is declared.
    void value(const Track& t, const void* bytes, uint32_t size) {
        database->addEvent(t.consumer, bytes);
        binary->addEvent(t.id, bytes, size);
        mark();
    }
    // The wave database stores the text first and its event carries just the 64-bit reference to
    // it, while the script's event carries the text itself. That is why such tracks are declared
    // with size 8 whatever the length of the text. bits() and logic() work the same way.
    void text(const Track& t, const char* s) {
        const uint64_t reference = database->writeString(String(s));
        database->addEvent(t.consumer, &reference);
        binary->addStringEvent(t.id, String(s));
        mark();
    }
    void bits(const Track& t, const BitSet& set) {
        const uint64_t reference = database->writeBitSet(set);
        database->addEvent(t.consumer, &reference);
        binary->addBitSetEvent(t.id, set);
        mark();
    }
    void logic(const Track& t, const ScLogicSet& set) {
        const uint64_t reference = database->writeScLogicSet(set);
        database->addEvent(t.consumer, &reference);
        binary->addScLogicSetEvent(t.id, set);
        mark();
    }
    // Both outputs must be finished before a test reads them. The script is closed explicitly,
    // then its reference is dropped, and the finalizer runs last so that it finds the writer
    // released. No event may follow, since both members are empty from here on.
    void close() {
        database.reset();
        binary->close();
        binary = nullptr;
        _jyx_telva_object::Finalizer::run();
    }

    // Callers move these directly between events, and the next event is recorded at the new
    // values. They stay above the writers in the class because members are initialised in the
    // order of declaration.
    uint64_t time = 0, deltaCount = 0, currentDelta = 0;
    // The script's offset after each event, with the counters then.
    struct Mark {
        uint64_t position, time, deltaCount;
    };
    std::vector<Mark> marks;

  private:
    // Has to run after the script's write, so that position is the end of the record just written
    // and not its start.
    void mark() { marks.push_back({binary->getWritePosition(), time, deltaCount}); }
    std::unique_ptr<DbOutDatabase> database;
    _jyx_telva_object::ObjRef<DbOutDatabaseBinaryScript> binary;
};

// Builds a vector whose bytes differ even for a small pattern, as each byte is XORed with its
// index. bitsOf(12, 3) gives byte 0 = 3 and byte 1 = 0 ^ 1 = 1. Beyond eight bytes the pattern
// starts again, which keeps the shift below 64: byte 8 of a 70-bit vector is the low pattern byte
// ^ 8.
BitSet bitsOf(unsigned width, uint64_t pattern) {
    BitSet set;
    set.init(width);
    for (unsigned i = 0; i < (width + 7) / 8; ++i)
        set.getMutableBits()[i] = uint8_t(pattern >> (8 * (i % 8)) ^ i);
    // Clears the bits above the width in the last byte: for 5 bits the mask is 31, for 70 bits it
    // is 63. dump() prints whole bytes, so stray bits there would be compared too.
    if (width % 8 != 0) set.getMutableBits()[width / 8] &= uint8_t((1u << (width % 8)) - 1);
    return set;
}

// A logic value takes two bits, so count values need (2 * count + 7) / 8 bytes. logicOf(9, 1)
// fills three bytes with 1, 2, 3 and masks the last with 3, as only 18 % 8 = 2 of its bits are
// used; eight values fill two bytes exactly and need no mask.
ScLogicSet logicOf(unsigned count, uint8_t pattern) {
    ScLogicSet set(count);
    for (unsigned i = 0; i < (2 * count + 7) / 8; ++i) set.getMutableValues()[i] = pattern + i;
    if ((2 * count) % 8 != 0)
        set.getMutableValues()[2 * count / 8] &= uint8_t((1u << ((2 * count) % 8)) - 1);
    return set;
}

// Every kind of value a trace records, over time steps, delta steps and
// steps back and forth of the current delta; `rounds` repeats the changes.
void recordEvents(DirectPair& pair, unsigned rounds) {
    // The descriptors matter beyond this function: dump() tells by their prefixes which tracks
    // hold references. A new track of texts or vectors needs one of those prefixes, or its raw
    // references would be compared.
    const auto byte = pair.declare(Specification("<b>", 5, 4), 1);
    const auto word = pair.declare(Specification("<w>", 6, 0, true), 4);
    const auto wide = pair.declare(Specification("<q>", 7, 6), 8);
    const auto odd = pair.declare(Specification("<o>", 8, 4), 3);
    const auto text = pair.declare(Specification("<s>", 9, 4), 8);
    const auto small = pair.declare(Specification("<bits5>", 10, 4), 8);
    const auto twelve = pair.declare(Specification("<bits12>", 10, 4), 8);
    const auto big = pair.declare(Specification("<bits70>", 10, 4), 8);
    const auto logic = pair.declare(Specification("<logic8>", 11, 4), 8);
    const auto logicWide = pair.declare(Specification("<logic9>", 11, 4), 8);
    // Each round writes 12 events, so a recording has 10 + 12 * rounds marks. Tests that pick a
    // mark by index or check a number of events depend on this.
    for (unsigned r = 0; r < rounds; ++r) {
        const uint8_t b = uint8_t(r * 7);
        const uint32_t w = 0x01020304u * (r + 1);
        const uint64_t q = 0x1122334455667788ull + r;
        const unsigned char o[3] = {uint8_t(r), 0xAB, uint8_t(r >> 8)};
        pair.value(byte, &b, 1);
        pair.value(word, &w, 4);
        // A delta step: the time stays while both delta counters advance, so the second value of
        // the byte track in this round falls at the same time as the first but in a later delta.
        pair.deltaCount += 1;
        pair.currentDelta += 1;
        pair.value(wide, &q, 8);
        pair.value(odd, o, 3);
        pair.value(byte, nullptr, 0);  // unknown
        pair.text(text, r % 3 == 0 ? "" : (r % 3 == 1 ? "hello" : "a longer text"));
        // A time step of 10 to 13 units. The delta count goes on growing while the current delta
        // falls back to 0, so the two counters cannot stand in for each other.
        pair.time += 10 + r % 4;
        pair.deltaCount += 2;
        pair.currentDelta = 0;
        pair.bits(small, bitsOf(5, r));
        pair.bits(twelve, bitsOf(12, r * 3));
        pair.bits(big, bitsOf(70, r * 5));
        pair.logic(logic, logicOf(8, uint8_t(r)));
        pair.logic(logicWide, logicOf(9, uint8_t(r + 1)));
        // No counter moves between this and the next round's first events, so from the second
        // round on the word track gets an unknown and then a known value at the same instant.
        // Their order has to survive the conversion.
        pair.value(word, nullptr, 0);
    }
}

// Every track of a closed database with every event, as text.
std::vector<std::string> dump(const std::string& path) {
    // Gives one line per track followed by one line per event, in the order the reader returns
    // them. Two dumps are therefore equal only if tracks, order, times and values all agree.
    Reading reading(path);
    std::vector<std::string> lines;
    for (const auto& track : reading.tracks()) {
        std::ostringstream head;
        head << "track " << track.getDescriptorString(&reading.mapping).c_str() << " "
             << track.getName(&reading.mapping).c_str() << "|"
             << track.getSimpleName(&reading.mapping).c_str() << "|"
             << track.getTypeName(&reading.mapping).c_str() << " size " << track.dataSize
             << " kinds " << track.cscValueKind << "/" << track.tlmKind << "/"
             << track.mustBeTracedWithParent;
        lines.push_back(head.str());
        // Texts and vectors by what is stored: their references depend on
        // where the value area had room.
        const std::string descriptor = track.getDescriptorString(&reading.mapping).c_str();
        const char kind = descriptor.rfind("<s>", 0) == 0      ? 's'
                          : descriptor.rfind("<bits", 0) == 0  ? 'b'
                          : descriptor.rfind("<logic", 0) == 0 ? 'l'
                                                               : 'n';
        for (const auto& event : reading.forward(track)) {
            std::ostringstream line;
            // Plain values are printed as they are. So are unknown events and those with a
            // negative time, whose bytes are not to be followed as a reference.
            if (kind == 'n' || !event.known || event.time < 0) {
                line << "  " << event;
            } else {
                uint64_t reference = 0;
                // The stored reference has its most significant byte first: bytes ending in 1, 44
                // after zeros give 1 * 256 + 44 = 300.
                for (unsigned char c : event.value) reference = reference << 8 | c;
                line << "  (" << event.time << ", ";
                if (kind == 's') {
                    const String text = reading.mapping.getString(int64_t(reference));
                    // A null text gets its own wording, so it does not print like the empty text
                    // that every third round records.
                    line << '"' << (text.isNull() ? "(null)" : text.c_str()) << '"';
                } else if (kind == 'b') {
                    const BitSet bits = reading.mapping.fetchBitSet(int64_t(reference));
                    line << bits.getBitCount() << " bits";
                    for (unsigned i = 0; i < (bits.getBitCount() + 7) / 8; ++i)
                        line << " " << unsigned(bits.getBits()[i]);
                } else {
                    const ScLogicSet set = reading.mapping.fetchScLogicSet(int64_t(reference));
                    line << set.getValueCount() << " values";
                    for (unsigned i = 0; i < (2 * set.getValueCount() + 7) / 8; ++i)
                        line << " " << unsigned(set.getValues()[i]);
                }
                line << ")";
            }
            lines.push_back(line.str());
        }
    }
    return lines;
}

// The uncompressed content of a recording.
std::string contentOf(const std::string& path) {
    _jyx_telva_pure_zlib::racf::ContentStream content(path);
    std::string bytes(content.getLength(), '\0');
    unsigned done = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the buffer is full or
    // nothing more comes. The resize below then drops the unread tail, which would otherwise look
    // like zero bytes of content.
    while (done < bytes.size()) {
        const unsigned n = content.read(&bytes[done], unsigned(bytes.size() - done));
        if (n == 0) break;
        done += n;
    }
    bytes.resize(done);
    return bytes;
}

// A recording holding `bytes` as its content.
void writeContent(const std::string& path, const std::string& bytes) {
    _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream out(
        path.c_str(), _jyx_telva_pure_zlib::DirectAccessCompressedOutputStream::Create);
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on
    // running.
    ASSERT_EQ(out.write(bytes.data(), unsigned(bytes.size())), bytes.size());
}

class ConversionTest : public ::testing::Test {
  protected:
    // Records `rounds` into the direct database and the script.
    DirectPair::Mark record(unsigned rounds, bool deltaMode = false, bool counterMode = false) {
        // The marks are copied into the fixture because the pair ends with this function. There is
        // a last mark even for 0 rounds, as the declarations leave marks of their own.
        DirectPair pair(direct, script, deltaMode, counterMode);
        recordEvents(pair, rounds);
        marks = pair.marks;
        pair.close();
        return marks.back();
    }

    testsupport::TempDir dir;
    const std::string direct = dir.path("direct.wave");
    const std::string script = dir.path("script");
    const std::string converted = dir.path("converted.wave");
    std::vector<DirectPair::Mark> marks;
};

TEST_F(ConversionTest, TheWholeRecordingGivesTheDirectDatabaseInEveryMode) {
    // Bit 0 of mode selects the delta mode and bit 1 the counter mode, so 0 to 3 cover the four
    // combinations; mode 2 is counter mode alone.
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        const bool deltaMode = (mode & 1) != 0, counterMode = (mode & 2) != 0;
        unlink(converted.c_str());
        unlink(direct.c_str());
        const DirectPair::Mark last = record(40, deltaMode, counterMode);
        {
            // The conversion lives in its own block so that its database is closed before dump()
            // opens it. The other tests that read the converted file use a block for the same
            // reason.
            Conversion conversion(script, converted, deltaMode, counterMode);
            EXPECT_TRUE(conversion.convertTo(UINT64_MAX));
            // Reaching the end of the recording does not end the conversion: a recording may still
            // grow, so only damage or a cancel does.
            EXPECT_FALSE(conversion.hasEnded());
            EXPECT_EQ(conversion.getPosition(), last.position);
            EXPECT_EQ(conversion.getTime(), last.time);
            EXPECT_EQ(conversion.getDeltaCount(), last.deltaCount);
        }
        const std::vector<std::string> expected = dump(direct);
        // 40 rounds of 12 events make 480 lines, and the track lines come on top. Without this
        // check two empty dumps would pass as equal.
        EXPECT_GT(expected.size(), 40u * 12);
        EXPECT_EQ(dump(converted), expected);
    }
}

TEST_F(ConversionTest, StepsAtEveryEventAndInsideRecordsGiveTheSameDatabase) {
    record(6, true, true);
    {
        Conversion conversion(script, converted, true, true);
        for (const DirectPair::Mark& mark : marks) {
            // A position inside the next record converts up to this one.
            ASSERT_TRUE(conversion.convertTo(mark.position - 1));
            ASSERT_TRUE(conversion.convertTo(mark.position));
            ASSERT_EQ(conversion.getPosition(), mark.position);
            ASSERT_EQ(conversion.getTime(), mark.time);
            ASSERT_EQ(conversion.getDeltaCount(), mark.deltaCount);
            // An older position converts nothing.
            ASSERT_TRUE(conversion.convertTo(mark.position / 2));
            ASSERT_EQ(conversion.getPosition(), mark.position);
        }
    }
    EXPECT_EQ(dump(converted), dump(direct));
}

TEST_F(ConversionTest, ABudgetOfRecordsSplitsAStepAndLosesNothing) {
    record(20);
    unsigned slices = 0;
    {
        // The conversion runs in counter mode while the direct database above was written without
        // it. That is why the direct database is written again in counter mode before the
        // comparison; the expected position still comes from the first recording.
        Conversion conversion(script, converted, false, true);
        do {
            ASSERT_TRUE(conversion.convertTo(UINT64_MAX, 7));
            ++slices;
            // The record count adds up over all calls, so after n slices of at most 7 records it
            // may not exceed 7 * n.
            ASSERT_LE(conversion.getRecordCount(), slices * 7);
        } while (conversion.hasMore());
        EXPECT_EQ(conversion.getPosition(), marks.back().position);
        // 20 rounds leave 250 declarations and events, which at 7 records a slice need at least 36
        // slices. The looser bound only shows that the budget really split the work.
        EXPECT_GT(slices, 20u);
    }
    unlink(direct.c_str());
    record(20, false, true);
    EXPECT_EQ(dump(converted), dump(direct));
}

TEST_F(ConversionTest, AMissingRecordingConvertsNothingUntilItAppears) {
    const std::string later = dir.path("later");
    {
        Conversion conversion(later, converted, false, false);
        // A missing file counts as nothing to convert yet, not as damage: the call succeeds and
        // the position stays 0, so the same object can pick the recording up later.
        EXPECT_TRUE(conversion.convertTo(1000));
        EXPECT_EQ(conversion.getPosition(), 0u);
        record(3);
        // The recording is written under another name and then renamed, so it appears complete
        // under the name the conversion is waiting for.
        ASSERT_EQ(rename(script.c_str(), later.c_str()), 0);
        EXPECT_TRUE(conversion.convertTo(UINT64_MAX));
        EXPECT_EQ(conversion.getPosition(), marks.back().position);
    }
    EXPECT_EQ(dump(converted), dump(direct));
}

// A recording cut in the middle of its compressed file (a run killed while
// writing): its readable records are converted, then the conversion ends
// with its line.
TEST_F(ConversionTest, ACutRecordingConvertsUpToItsLastWholeRecord) {
    record(30000);  // megabytes of content
    const std::string whole = contentOf(script);
    ASSERT_GT(whole.size(), 2u << 20);
    FILE* file = std::fopen(script.c_str(), "rb+");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    // The cut is made in the compressed file, so it falls at no chosen place in the content. How
    // much can still be read is therefore measured with contentOf() and not taken as half.
    ASSERT_EQ(truncate(script.c_str(), size / 2), 0);
    const uint64_t readable = contentOf(script).size();
    ASSERT_GT(readable, 0u);
    ASSERT_LT(readable, whole.size());

    uint64_t position;
    {
        Conversion conversion(script, converted, false, false);
        EXPECT_FALSE(conversion.convertTo(UINT64_MAX));
        EXPECT_TRUE(conversion.hasEnded());
        EXPECT_NE(conversion.getDamage().find(script), std::string::npos);
        position = conversion.getPosition();
    }
    // The last whole record before the cut: at or after the last event's
    // end there (a time step may follow it), within what can be read.
    uint64_t lastEvent = 0;
    // Marks ascend, so the last one that passes the test is the end of the last event lying wholly
    // within the readable part.
    for (const DirectPair::Mark& mark : marks)
        if (mark.position <= readable) lastEvent = mark.position;
    EXPECT_GE(position, lastEvent);
    EXPECT_LE(position, readable);

    // What was converted is the start of every track of the direct database.
    Reading all(direct), part(converted);
    size_t events = 0;
    for (const auto& track : part.tracks()) {
        const std::string descriptor = track.getDescriptorString(&part.mapping).c_str();
        const auto mine = part.forward(track);
        // Tracks are matched by descriptor, because the cut database need not hold every track of
        // the direct one. The size check that follows also keeps theirs[i] within range.
        const auto theirs = all.forward(descriptor);
        ASSERT_LE(mine.size(), theirs.size()) << descriptor;
        for (size_t i = 0; i < mine.size(); ++i) ASSERT_EQ(mine[i], theirs[i]) << descriptor;
        events += mine.size();
    }
    EXPECT_GT(events, 1000u);
}

// Hand-damaged recordings: each ends the conversion at the damaged record
// with one line, and the database holds what came before, readable.
TEST_F(ConversionTest, DamageEndsTheConversionAndKeepsWhatWasWritten) {
    record(10);
    const std::string good = contentOf(script);
    // A record in the middle: its offset and the next one's.
    const DirectPair::Mark at = marks[marks.size() / 2];
    const DirectPair::Mark next = marks[marks.size() / 2 + 1];
    struct Case {
        const char* name;
        std::string content;
        const char* says;
    };
    // Each copy gets a single changed byte, one at the start of the record and one at its end, so
    // each case meets just one kind of damage.
    std::string undefined = good, badLength = good;
    undefined[at.position] = char(200);         // no command has that id
    badLength[next.position - 1] = char(0x00);  // no symmetric length ends so
    const Case cases[] = {
        {"undefined command", undefined, "Command id 200 is not defined"},
        {"malformed length", badLength, "Malformed record length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = dir.path("damaged");
        writeContent(damaged, c.content);
        unlink(converted.c_str());
        {
            Conversion conversion(damaged, converted, false, false);
            EXPECT_FALSE(conversion.convertTo(UINT64_MAX));
            EXPECT_TRUE(conversion.hasEnded());
            EXPECT_EQ(conversion.getPosition(), at.position);
            EXPECT_NE(conversion.getDamage().find(c.says), std::string::npos)
                << conversion.getDamage();
            EXPECT_NE(conversion.getDamage().find(damaged), std::string::npos);
            EXPECT_EQ(conversion.getDamage().find('\n'), std::string::npos);
            // Ended for good.
            EXPECT_FALSE(conversion.convertTo(UINT64_MAX));
            EXPECT_EQ(conversion.getPosition(), at.position);
        }
        // Readable, with the events before the damage.
        Reading part(converted);
        size_t events = 0;
        for (const auto& track : part.tracks()) events += part.forward(track).size();
        // Guards against a database that opens but is empty: more than four rounds of events lie
        // before the damage.
        EXPECT_GT(events, 10u);
    }
}

// Keeps every byte written, in `bytes`.
class Collect : public _jyx_telva_utl::OutputStream {
  public:
    // Only a reference is kept, so the string has to outlive the stream. The test declares it
    // outside the block in which the writer lives.
    explicit Collect(std::string& bytes) : bytes(bytes) {}
    unsigned write(const char* data, unsigned len) override {
        bytes.append(data, len);
        return len;
    }
    std::string& bytes;
};

// A recording whose vocabulary gives a known command other arguments: its
// records are never read as the command's.
TEST_F(ConversionTest, AKnownCommandWithOtherArgumentsIsDamage) {
    using namespace _jyx_telva_v2::binary_script;
    std::string bytes;
    uint64_t before;
    {
        _jyx_telva_object::ObjRef<OutputBinaryScript> foreign(
            new OutputBinaryScript(new OutputBinaryScript::StreamHolder(new Collect(bytes))));
        // The command has the name the conversion knows, but its second argument is declared as a
        // text. The arguments below are filled by position to match this description.
        CommandArgumentsDescription description(ArgumentType::UINT32, "id", ArgumentType::String,
                                                "data");
        Command* data4 = foreign->defineCommand("::v2::wave_db::data4", description);
        CommandArguments arguments;
        arguments[0].uint32Value = 1;
        arguments[1].stringValue = "not a number";
        // Taken after the definition and before the record that uses it. The conversion is
        // expected to stop here, which means it reads past the definition and refuses only the
        // record.
        before = foreign->getWritePosition();
        foreign->emitCommand(data4, arguments);
        foreign->close();
        foreign = nullptr;
        _jyx_telva_object::Finalizer::run();
    }
    writeContent(script, bytes);
    Conversion conversion(script, converted, false, false);
    EXPECT_FALSE(conversion.convertTo(UINT64_MAX));
    EXPECT_EQ(conversion.getPosition(), before);
    EXPECT_NE(conversion.getDamage().find("::v2::wave_db::data4: the command's arguments are not"),
              std::string::npos)
        << conversion.getDamage();
}

TEST_F(ConversionTest, CancelEndsTheConversion) {
    record(5);
    Conversion conversion(script, converted, false, false);
    // marks[3] is the end of the fourth track's declaration, so the conversion is cancelled with
    // most of the recording still ahead of it.
    ASSERT_TRUE(conversion.convertTo(marks[3].position));
    conversion.cancel();
    EXPECT_TRUE(conversion.hasEnded());
    // A cancel ends the conversion as damage does, but leaves no damage text, which lets a caller
    // tell the two apart.
    EXPECT_EQ(conversion.getDamage(), "");
    EXPECT_FALSE(conversion.convertTo(UINT64_MAX));
    EXPECT_EQ(conversion.getPosition(), marks[3].position);
}

}  // namespace
