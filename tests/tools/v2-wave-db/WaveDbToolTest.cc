// The wave database's dump tool run as a program on files of the writer, on
// their copies in the other byte order and on damaged copies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Files.h"
#include "support/TempDir.h"
#include "support/WaveDbByteSwapper.h"
#include "wave_db/WaveDbTestSupport.h"

namespace wave_db_test {
namespace {

// The status stays -1 when the tool cannot be started or is ended by a signal, so it can match
// none of the exit statuses 0, 1 and 2 that the tests expect.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the tool with `arguments` (already quoted for the shell).
Outcome tool(const std::string& arguments, const std::string& scratch) {
    // The name is the same for each run in a scratch directory, so a run overwrites the messages
    // of the run before. They are copied into the result before returning, which lets a test hold
    // two outcomes side by side.
    std::string errFile = scratch + "/stderr";
    // The pipe of popen carries standard output alone. Standard error goes to a file, so that the
    // tests can check the two apart.
    std::string command = std::string(V2_WAVE_DB_TOOL) + " " + arguments + " 2>" + errFile;
    Outcome run;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return run;
    // Output is drained to its end before pclose waits for the tool; a tool still writing into a
    // full pipe would otherwise not end. Appending by length also keeps zero bytes.
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
    int status = pclose(p);
    // WEXITSTATUS has a meaning only for a process that ended by itself, so a tool killed by a
    // signal is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    return run;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class WaveDbToolTest : public ::testing::Test {
  protected:
    // Writes the file that the tests dump. The writer sees time through the clock's fields handed
    // to its constructor, so setting them before an event dates that event. The clock is declared
    // first and so outlives the writer, and the writer is gone when SetUp returns, before a test
    // opens the file.
    void SetUp() override {
        Clock clock;
        DbOutDatabase writer(path.c_str(), clock.time, clock.deltaCount, clock.currentDelta, true,
                             false);
        DbEventConsumer* value = writer.initializeDatabaseTrack(Specification("top.value"), 2);
        DbEventConsumer* clk = writer.initializeDatabaseTrack(Specification("top.clock"), 1);
        DbEventConsumer* wide = writer.initializeDatabaseTrack(Specification("top.wide"), 16);
        for (int i = 0; i < 50; ++i) {
            // Time and delta advance at different rates so that the dump shows which one it
            // prints: event 8 has time 80 and delta 24, and the last one, event 49, has time 490
            // and delta 147.
            clock.time = 10 * uint64_t(i);
            clock.deltaCount = 3 * uint64_t(i);
            uint16_t v = uint16_t(0x0102 + i);
            // A null value records the event as unknown. It is event 7, at delta 3 * 7 = 21, and
            // its neighbour at 24 holds 0x0102 + 8 = 0x010a.
            writer.addEvent(value, i == 7 ? nullptr : &v);
            uint8_t level = uint8_t(i % 2);
            writer.addEvent(clk, &level);
            std::string bytes(16, char(i % 2 ? 'a' : 'b'));
            // This event carries its own position in place of the clock's. Two values take turns
            // at a fixed distance of 5, a pattern regular enough to be stored as a cycle.
            writer.addEventAt(wide, 5 * i, bytes.data());
        }
    }
    Outcome dump(const std::string& arguments) { return tool("dump " + arguments, dir.path("")); }

    // The directory must stay declared before the path, because members are initialized in order
    // of declaration and the path is made from the directory.
    TempDir dir;
    std::string path = dir.path("run.wave");
};

TEST_F(WaveDbToolTest, DumpsHeaderTracksBlocksAndEvents) {
    Outcome r = dump(path);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(has(r.out, "byte order native\n")) << r.out;
    EXPECT_TRUE(has(r.out, "magic \"jyx/telva/v2/wave_db\" version \"2.3.0\"\n")) << r.out;
    EXPECT_TRUE(has(r.out, "deltaMode 1 counterMode 0 optionFlag3 0 optionFlag4 0\n")) << r.out;
    // These are the clock's values at the last of the 50 events: 10 * 49 = 490 and 3 * 49 = 147.
    EXPECT_TRUE(has(r.out, "lastTime 490 lastDelta 147 eventCounter 0\n")) << r.out;
    // SetUp creates three tracks; the other two come from the writer itself, and the delta-to-time
    // track checked next is one of them.
    EXPECT_TRUE(has(r.out, "trackCount 5 ")) << r.out;
    EXPECT_TRUE(has(r.out,
                    " \"<DT>\" name \"__deltaToTime__\" simpleName \"__deltaToTime__\" "
                    "typeName \"deltaToTime\" dataSize 8 cscValueKind 7 tlmKind 4 "
                    "mustBeTracedWithParent 0 trackNumber 0\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, " \"top.wide\" name \"visible name of top.wide\"")) << r.out;
    // A data size of 2 belongs to top.value alone among the tracks of SetUp. Its first block
    // starts at -10, before the first event written, because the track opens with an event of
    // value 0000 there.
    EXPECT_TRUE(has(r.out,
                    " DbDataBlockHeader blockTime=-10 eventCount=5 dataSize=2 "
                    "eventCapacity=5 timeOffsetSize=2\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, " DbCounterBlockHeader blockTime=0 ")) << r.out;
    // One round is two values 5 apart, so its length is 10; 25 rounds of 2 components make up the
    // 50 events.
    EXPECT_TRUE(has(r.out,
                    " DbCycleBlockHeader blockTime=0 eventCount=50 dataSize=16 "
                    "cycleLength=10 repeatCount=25 componentCount=2\n"))
        << r.out;
    // The header fields spell eventCount and eventCapacity, so the plural in lower case appears
    // only when the events themselves are listed.
    EXPECT_FALSE(has(r.out, "events")) << r.out;

    r = dump(path + " --track top.value --events");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_FALSE(has(r.out, "top.clock")) << r.out;
    // The line breaks within the expected text prove that the three events follow one another
    // directly, with nothing between the opening event and delta 0.
    EXPECT_TRUE(has(r.out, "  events\n    -10 0000\n    0 0102\n    3 0103\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\n    21 unknown\n    24 010a\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\n    147 0133\n")) << r.out;

    r = dump(path + " --track missing");
    // A track that is not there gives status 1, as a file that cannot be read does; status 2 is
    // kept for mistakes on the command line.
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(has(r.err, path + ": no track \"missing\"")) << r.err;
}

TEST_F(WaveDbToolTest, FilesOfTheOtherByteOrderDumpTheSame) {
    std::string swapped = dir.path("swapped.wave");
    testsupport::writeFile(swapped, swapByteOrder(testsupport::readFile(path)));
    Outcome a = dump(path + " --events"), b = dump(swapped + " --events");
    EXPECT_EQ(0, b.status) << b.err;
    EXPECT_TRUE(has(b.out, "byte order reversed\n"));
    // Takes out the two things that may differ between the dumps, the file's name and the byte
    // order line. The loop searches from the start after each replacement, so it ends only because
    // the replacement text does not contain the path.
    auto normalize = [](std::string text, const std::string& file) {
        for (size_t at; (at = text.find(file)) != std::string::npos;)
            text.replace(at, file.size(), "FILE");
        size_t order = text.find("byte order ");
        text.erase(order, text.find('\n', order) - order);
        return text;
    };
    EXPECT_EQ(normalize(a.out, path), normalize(b.out, swapped));
}

// A track of bit sets, logic-value sets or texts keeps references to the
// file's stored values: the dump prints what they refer to.
TEST_F(WaveDbToolTest, StoredValuesAreDumpedAsWhatTheyReferTo) {
    const std::string file = dir.path("stored.wave");
    {
        // The block ends the writer's life before the dump opens the file.
        Clock clock;
        DbOutDatabase writer(file.c_str(), clock.time, clock.deltaCount, clock.currentDelta, true,
                             false);
        // clang-format off
        DbEventConsumer* bits  = writer.initializeDatabaseTrack(Specification("top.bits", 18), 8);
        DbEventConsumer* sbits = writer.initializeDatabaseTrack(Specification("top.sbits", 17), 8);
        DbEventConsumer* logic = writer.initializeDatabaseTrack(Specification("top.logic", 22), 8);
        DbEventConsumer* text  = writer.initializeDatabaseTrack(Specification("top.text", 13), 8);
        // clang-format on
        _jyx_telva_utl::ScLogicSet values(70);
        // The step of 7 walks through the four logic values in the order 0, 3, 2, 1. Seventy
        // positions do not fit one 64-bit word, so storage across words is covered too.
        for (unsigned i = 0; i < 70; ++i)
            values.setValue(i, _jyx_telva_utl::ScLogicSet::Value((i * 7) % 4));
        _jyx_telva_utl::BitSet wide;
        wide.init(70);
        wide.setBit(69, true);
        wide.setBit(0, true);
        // The values are stored first and give back 64-bit references; the events then record
        // those references, which is why the four tracks have a data size of 8. The first set,
        // 0x5A3 in 12 bits, is dumped as 0101 1010 0011, highest bit first.
        const uint64_t references[] = {writer.writeBitSet(_jyx_telva_utl::BitSet(12, 0x5A3)),
                                       writer.writeBitSet(wide), writer.writeScLogicSet(values),
                                       writer.writeString("the value v")};
        DbEventConsumer* tracks[] = {bits, sbits, logic, text};
        clock.time = 50;
        clock.deltaCount = 5;
        for (int i = 0; i < 4; ++i) writer.addEvent(tracks[i], &references[i]);
    }
    std::string logic;
    // The text runs from the highest index down. Index 69 gives 483 % 4 = 3, an X, and comes
    // first; index 0 gives 0 and comes last.
    for (unsigned i = 70; i-- > 0;) logic += "01ZX"[(i * 7) % 4];
    // clang-format off
    const struct {
        const char* track;
        std::string event;
    } cases[] = {
        {"top.bits",  "    5 bits 010110100011\n"},
        {"top.sbits", "    5 bits 1" + std::string(68, '0') + "1\n"},
        {"top.logic", "    5 logic " + logic + "\n"},
        {"top.text",  "    5 text \"the value v\"\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        Outcome r = dump(file + " --track " + c.track + " --events");
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_TRUE(has(r.out, c.event)) << r.out;
    }
}

TEST_F(WaveDbToolTest, DamagedFilesGiveOneLineNamingThePosition) {
    std::string sound = testsupport::readFile(path);
    Reading reading(path);
    DbTrack value = reading.track("top.value");
    uint64_t second = 0;
    {
        // Loads the first block of top.value, whose events are 2 bytes wide, to learn where the
        // second one starts. The damage below is placed relative to that address.
        impl::DbBlockView view;
        view.load(&reading.mapping, value.firstBlock, 2, false);
        second = view.getNextAddress();
    }
    // Zero would mean that the track has a single block, and the damage would then land at the
    // start of the file instead of in a block.
    ASSERT_NE(0u, second);
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    std::string kind = sound;
    kind[second + impl::DbBlockHeader::kKindOffset] = 7;
    std::string backwards = sound;
    // The second block now leads back to the first, so a reader that followed the chain without
    // comparing addresses would go round without end.
    std::memcpy(&backwards[second + impl::DbBlockHeader::kNextBlockOffset], &value.firstBlock, 8);
    std::string text = sound;
    text[456] = 'X';
    std::string cut = sound.substr(0, second + 20);
    // A descriptor string pointing past the end of the file is damage, not
    // "(none)".
    const uint64_t record = reading.mapping.getHandleByDescriptor("top.value").getAddress();
    const uint64_t descriptorAt = record + impl::DbHandle::kDescriptorStringOffset;
    std::string pastTheEnd = sound;
    // An address 64 bytes past the last byte is sure to lie outside the file, whatever size the
    // writer gave it.
    const uint64_t beyond = sound.size() + 64;
    std::memcpy(&pastTheEnd[descriptorAt], &beyond, 8);
    // The order matters for the first case: it is written as damaged0, which is dumped once more
    // after the loop.
    const Case cases[] = {
        {"a descriptor past the file", pastTheEnd,
         "damaged at byte offset " + std::to_string(descriptorAt) +
             ": the descriptor string cannot be read"},
        {"unknown block kind", kind,
         "damaged at byte offset " + std::to_string(second) + ": unknown block kind"},
        {"a chain pointing backwards", backwards,
         "damaged at byte offset " + std::to_string(second + 8) +
             ": next block does not lie after its block"},
        {"no magic text", text, "damaged at byte offset 456: not a wave database"},
        // (The first track whose chain reaches past the cut is named.)
        {"cut inside a block", cut, ": no block header at this address"},
        {"a text file", "hello\n", "byte offset 8"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string file = dir.path("damaged" + std::to_string(n++));
        testsupport::writeFile(file, c.bytes);
        Outcome r = dump(file + " --events");
        EXPECT_EQ(1, r.status) << c.what;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << c.what << ": " << r.err;
        // The line names the file once, also where the reader's own message
        // names it.
        EXPECT_EQ(0u, r.err.find("v2_wave_db: ")) << c.what << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find(file)) << c.what << ": " << r.err;
        // First and last occurrence being the same means that the name appears once. The check
        // above it is needed, since two failed searches would compare equal as well.
        EXPECT_EQ(r.err.find(file), r.err.rfind(file)) << c.what << ": " << r.err;
        EXPECT_TRUE(has(r.err, c.message)) << c.what << ": " << r.err << " expected " << c.message;
    }
    // The tracks before the damage are printed.
    Outcome r = dump(dir.path("damaged0"));
    // This track comes before the one with the bad descriptor, so output already made must survive
    // the failure.
    EXPECT_TRUE(has(r.out, "\"<DT>\"")) << r.out;
}

TEST_F(WaveDbToolTest, CommandLineAndFileErrors) {
    // Five mistakes on the command line give status 2: no file, an unknown command, an unknown
    // option, an option without its value, and a second file.
    EXPECT_EQ(2, dump("").status);
    EXPECT_EQ(2, tool("list " + path, dir.path("")).status);
    EXPECT_EQ(2, dump(path + " --bogus").status);
    EXPECT_EQ(2, dump(path + " --track").status);
    EXPECT_EQ(2, dump(path + " " + path).status);
    Outcome help = tool("--help", dir.path(""));
    EXPECT_EQ(0, help.status);
    EXPECT_TRUE(has(help.out, "Usage: v2_wave_db dump FILE")) << help.out;
    Outcome missing = dump(dir.path("missing"));
    EXPECT_EQ(1, missing.status);
    EXPECT_TRUE(has(missing.err, "No such file or directory")) << missing.err;
    // The empty name stands for the test's directory itself, which exists and yet must be refused
    // as input.
    Outcome directory = dump(dir.path(""));
    EXPECT_EQ(1, directory.status);
    EXPECT_TRUE(has(directory.err, "not a regular file")) << directory.err;
}

}  // namespace
}  // namespace wave_db_test
