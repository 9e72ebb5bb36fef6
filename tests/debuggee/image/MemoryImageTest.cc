// Memory images (src/debuggee/MemoryImage.h): hand-made facts files of dump
// records, their reads, the refusal of damaged records, the Tcl command
// "gdb_read_mem" over an image, the "--image" option, and the SystemC
// program's image against gdb's prints and the Tcl stand-ins' reader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "debuggee/MemoryImage.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "support/ThrownText.h"

namespace {

using _jyx_telva_v2::debuggee::MemoryImage;
using _jyx_telva_v2::debuggee::takeImageOption;
using testsupport::thrownText;

// Builds small facts files and dump files in a temporary folder, reads them back as a MemoryImage
// and compares every answer, or the whole text of the thrown error, with a table of cases. The
// fixture supplies the folder and a two-range image, and its base class supplies the Tcl
// interpreter in which the image's read command is run. A dump file has to exist with exactly its
// range's length before the facts file naming it is read, so each test writes its files first. The
// last test swaps the hand-made files for the facts of the SystemC program.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The bytes count up by one from `first`, modulo 256, so any byte of a range tells its own offset:
// bytesOf(0x80, 8) gives 0x80 to 0x87.
std::string bytesOf(uint8_t first, size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += char(uint8_t(first + i));
    return bytes;
}

// A fresh folder for each test keeps the facts files apart; `interp`, `run` and `result` come from
// the Tcl base class.
class MemoryImageTest : public tcl_test::TclTest {
  protected:
    // An image of two ranges: 16 bytes 0x00.. at 0x1000 and 8 bytes 0x80..
    // at 0x2000 (the second by its absolute path), among other records.
    std::string makeImage() {
        // The lengths must match the ranges below exactly: 0x1010 - 4096 is 16 and 0x2008 - 0x2000
        // is 8. A change to one side only makes read() refuse the image.
        writeFile(dir.path("low.bin"), bytesOf(0x00, 16));
        writeFile(dir.path("high.bin"), bytesOf(0x80, 8));
        const std::string facts = dir.path("facts.txt");
        // The higher range comes first, one start is decimal and one file name is relative, so a
        // single image covers ordering, both number forms and names resolved against the facts
        // file's folder.
        writeFile(facts,
                  "program /bin/true\n"
                  "dump 0x2000 0x2008 " +
                      dir.path("high.bin") +
                      "\n"
                      "stop x pc 0x1 cfa 0x2\n"
                      "\n"
                      "dump 4096 0x1010 low.bin\n"
                      "print d gInt -1\n");
        return facts;
    }

    testsupport::TempDir dir;
};

TEST_F(MemoryImageTest, ReadsWhatOneRangeHoldsAndNothingElse) {
    const MemoryImage image = MemoryImage::read(makeImage());
    ASSERT_EQ(2u, image.ranges().size());
    // The facts list 0x2000 before 0x1000, so this holds only if the ranges are sorted by address
    // and not kept in file order.
    EXPECT_EQ(0x1000u, image.ranges()[0].start);
    EXPECT_EQ(0x2008u, image.ranges()[1].end);
    struct Case {
        uint32_t address;
        uint32_t size;
        bool found;
        uint8_t first;
    };
    // clang-format off
    const Case cases[] = {
        {0x1000, 16, true,  0x00},   // a whole range
        {0x1004, 4,  true,  0x04},
        {0x100f, 1,  true,  0x0f},   // its last byte
        {0x100f, 2,  false, 0},      // one past its end
        {0x0fff, 2,  false, 0},      // one before its start
        {0x2000, 8,  true,  0x80},
        {0x1008, 0x1000, false, 0},  // over the gap into the next range
        {0x1800, 1,  false, 0},      // in the gap
        {0x2008, 1,  false, 0},
        {0xffffffff, 2, false, 0},   // wraps
    };
    // clang-format on
    for (const Case& c : cases) {
        // One byte more than asked for, all 0xee, a value neither range contains: a byte that is
        // still 0xee afterwards was not written.
        std::vector<uint8_t> out(c.size + 1, 0xee);
        EXPECT_EQ(c.found, image.read(c.address, c.size, out.data())) << std::hex << c.address;
        if (c.found && c.size > 0) {
            EXPECT_EQ(c.first, out[0]) << std::hex << c.address;
            // Since the bytes count up, the last one follows from the first: 16 bytes from 0x00
            // end in 0x0f. First and last together show that the copy has the right start and
            // length.
            EXPECT_EQ(uint8_t(c.first + c.size - 1), out[c.size - 1]);
        } else {
            EXPECT_EQ(0xee, out[0]) << "a refused read copies nothing";
        }
        EXPECT_EQ(0xee, out[c.size]) << "no byte past the read";
    }
}

TEST_F(MemoryImageTest, DamagedRecordsAreRefusedNamingFileAndLine) {
    // four.bin fits the good first record, 0x10 to 0x14, and eight.bin fits 0x12 to 0x1a, so the
    // overlap case has no length error to be refused for first.
    writeFile(dir.path("four.bin"), "abcd");
    writeFile(dir.path("eight.bin"), "abcdefgh");
    const std::string facts = dir.path("facts.txt");
    struct Case {
        const char* record;
        std::string message;
    };
    // The record under test is always the second line of the facts file, after a good one.
    const std::string at = facts + " line 2";
    const std::string want = "malformed dump record in " + at + " (want: dump START END FILE)\n";
    const Case cases[] = {
        {"dump 0x10", want},
        {"dump 0x10 0x14", want},
        {"dump 0x10 0x14 four.bin extra", want},
        {"dump x 0x14 four.bin", want},
        {"dump 0x10 0x10 four.bin", want},
        {"dump 0x14 0x10 four.bin", want},
        {"dump -16 0x10 four.bin", want},
        {"dump 0x10 0x100000000 four.bin", want},
        // 0100 is decimal 100 (0x64), never octal 64 (0x40).
        {"dump 0x10 0100 four.bin", "the dump " + dir.path("four.bin") +
                                        " is shorter than its range [0x00000010, 0x00000064) of " +
                                        at + "\n"},
        {"dump 0x10 0x14 missing.bin", "cannot read the dump " + dir.path("missing.bin") + " of " +
                                           at + ": No such file or directory\n"},
        {"dump 0x10 0x14 .",
         "cannot read the dump " + dir.path(".") + " of " + at + ": not a regular file\n"},
        {"dump 0x10 0x18 four.bin", "the dump " + dir.path("four.bin") +
                                        " is shorter than its range [0x00000010, 0x00000018) of " +
                                        at + "\n"},
        // A range of 4 GiB less one byte over 4 bytes of file: refused by the
        // file's length, before a buffer of the range's size is made.
        {"dump 0x0 0xffffffff four.bin", "the dump " + dir.path("four.bin") +
                                             " is shorter than its range [0x00000000, 0xffffffff) "
                                             "of " +
                                             at + "\n"},
        {"dump 0x10 0x12 four.bin", "the dump " + dir.path("four.bin") +
                                        " is longer than its range [0x00000010, 0x00000012) of " +
                                        at + "\n"},
        {"dump 0x12 0x1a eight.bin", "the dumps " + dir.path("four.bin") + " and " +
                                         dir.path("eight.bin") + " of " + facts + " overlap\n"},
    };
    for (const Case& c : cases) {
        // The good first record gives the overlap case something to collide with: 0x12 to 0x1a
        // shares 0x12 and 0x13 with it. It also shows that the message counts lines and does not
        // just name the first.
        writeFile(facts, std::string("dump 0x10 0x14 four.bin\n") + c.record + "\n");
        EXPECT_EQ(c.message, thrownText([&] { MemoryImage::read(facts); })) << c.record;
    }
    EXPECT_EQ(
        "cannot read the memory image " + dir.path("none.txt") + ": No such file or directory\n",
        thrownText([&] { MemoryImage::read(dir.path("none.txt")); }));
    // A facts file without dump records is an empty image; a folder is no
    // facts file at all.
    writeFile(facts, "program x\n");
    EXPECT_TRUE(MemoryImage::read(facts).ranges().empty());
    EXPECT_EQ("not a facts file: " + dir.path() + "\n",
              thrownText([&] { MemoryImage::read(dir.path()); }));
}

TEST(MemoryImageNumbers, HexadecimalWithItsPrefixElseDecimalDigitsOnly) {
    struct Case {
        const char* word;
        bool read;
        uint32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"0",          true,  0},
        {"4096",       true,  4096},
        {"0100",       true,  100},          // a leading zero is decimal, not octal
        {"0009",       true,  9},
        {"0x1000",     true,  0x1000},
        {"0XfF",       true,  0xff},
        {"4294967295", true,  0xffffffffu},
        {"0xffffffff", true,  0xffffffffu},
        {"4294967296", false, 0},            // does not fit
        {"0x100000000", false, 0},
        {"99999999999999999999", false, 0},
        {"",           false, 0},
        {"0x",         false, 0},
        {"-1",         false, 0},
        {"+1",         false, 0},
        {" 1",         false, 0},
        {"1 ",         false, 0},
        {"12a",        false, 0},
        {"0b101",      false, 0},
        {"[exec touch X]", false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // 77 is the value of no case, so finding it afterwards proves that a refused word leaves
        // the caller's variable alone.
        uint32_t value = 77;
        EXPECT_EQ(c.read, _jyx_telva_v2::debuggee::readNumber32(c.word, value)) << c.word;
        EXPECT_EQ(c.read ? c.value : 77u, value) << c.word;
    }
}

TEST_F(MemoryImageTest, TheReadCommandAnswersAsTheDebuggerDoes) {
    const MemoryImage image = MemoryImage::read(makeImage());
    image.defineReadCommand(interp);
    // The command returns raw bytes, so they are turned into hex digits before being compared as
    // text.
    EXPECT_EQ("04050607", run("binary encode hex [gdb_read_mem 0x1004 4]"));
    // A count of zero is no error: it gives an empty result.
    EXPECT_EQ("", run("gdb_read_mem 8192 0"));
    // clang-format off
    const std::pair<const char*, const char*> errors[] = {
        {"gdb_read_mem 0x100e 4",  "Cannot access memory at address 0x100e"},
        {"gdb_read_mem 0 1",       "Cannot access memory at address 0x0"},
        {"gdb_read_mem -1 1",      "Cannot access memory at address 0xffffffff"},
        {"gdb_read_mem 0x1000 -1", "Cannot access memory at address 0x1000"},
        {"gdb_read_mem 0x1000",    "wrong # args: should be \"gdb_read_mem address count\""},
        {"gdb_read_mem x 1",       "expected integer but got \"x\""},
    };
    // clang-format on
    for (const auto& e : errors) {
        // Evaluated directly because an error is the expected outcome here; the length -1 lets Tcl
        // take the script up to its terminating null.
        EXPECT_EQ(TCL_ERROR, Tcl_EvalEx(interp, e.first, -1, TCL_EVAL_GLOBAL)) << e.first;
        // The message names the address asked for, not the first unreadable one: four bytes from
        // 0x100e fail at 0x1010, yet 0x100e is reported. A negative address appears as its 32-bit
        // value, -1 as 0xffffffff.
        EXPECT_EQ(e.second, result()) << e.first;
    }
}

TEST_F(MemoryImageTest, MappingPutsTheBytesAtTheirAddressesOrFailsNamingTheRange) {
    // Padded with zeros to 4096 bytes, the full length of the range 0x30000000 to 0x30001000.
    writeFile(dir.path("page.bin"), bytesOf(0x40, 64) + std::string(4096 - 64, '\0'));
    const std::string facts = dir.path("facts.txt");
    writeFile(facts, "dump 0x30000000 0x30001000 page.bin\n");
    const MemoryImage image = MemoryImage::read(facts);
    image.mapAtOriginalAddresses();
    // Reads straight through the original address, which is valid only because the mapping call
    // above returned without throwing.
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const void*>(uintptr_t(0x30000000)),
                             bytesOf(0x40, 64).data(), 64));
    // The range is in use now: mapped again, by this image or another, it
    // is refused, and the bytes there stay.
    writeFile(dir.path("other.bin"), std::string(4096, 'x'));
    writeFile(dir.path("other.txt"), "dump 0x30000000 0x30001000 other.bin\n");
    for (const std::string& file : {std::string("page.bin"), std::string("other.bin")}) {
        EXPECT_EQ("cannot map the dump " + dir.path(file) +
                      " at [0x30000000, 0x30001000): File exists (the range is in use by this "
                      "process)\n",
                  thrownText([&] {
                      MemoryImage::read(file == "page.bin" ? facts : dir.path("other.txt"))
                          .mapAtOriginalAddresses();
                  }));
    }
    // Still 0x40 from page.bin; the 'x' bytes of other.bin would show as 0x78 had the refused
    // mapping replaced the first.
    EXPECT_EQ(0x40, *reinterpret_cast<const uint8_t*>(uintptr_t(0x30000000)));
}

TEST_F(MemoryImageTest, TheImageOptionIsTakenOutOfTheArguments) {
    struct Case {
        std::vector<std::string> arguments;
        std::string facts;
        std::vector<std::string> left;
        std::string error;
    };
    const Case cases[] = {
        {{"--types", "db", "--image", "f.txt"}, "f.txt", {"--types", "db"}, ""},
        {{"--image", "f.txt", "x"}, "f.txt", {"x"}, ""},
        {{"x"}, "", {"x"}, ""},
        {{"--image"}, "", {}, "--image needs a facts file\n"},
        {{"--image", ""}, "", {}, "--image needs a facts file\n"},
        {{"--image", "a", "--image", "b"}, "", {}, "--image given twice\n"},
    };
    for (const Case& c : cases) {
        // A copy, because takeImageOption removes the option and its value from the vector it is
        // given, and the cases are const.
        std::vector<std::string> arguments = c.arguments;
        std::string facts;
        EXPECT_EQ(c.error, thrownText([&] { facts = takeImageOption(arguments); }));
        // After an error neither the returned name nor the remaining arguments are checked, so the
        // table's values for them carry no meaning in those rows.
        if (!c.error.empty()) continue;
        EXPECT_EQ(c.facts, facts);
        EXPECT_EQ(c.left, arguments);
    }
}

// The SystemC program's stop: the image's bytes are the values gdb printed,
// and the C++ reader and the Tcl stand-ins' reader answer alike.
TEST_F(MemoryImageTest, TheSystemCProgramsImageHoldsWhatGdbPrinted) {
    const MemoryImage image = MemoryImage::read(debuggee::Facts::systemcFactsFile());
    ASSERT_GE(image.ranges().size(), 3u);
    const debuggee::Facts& facts = debuggee::Facts::systemc();
    struct Case {
        const char* object;
        long long value;
    };
    const Case cases[] = {{"gInt", -1}, {"gLong", -123456}, {"gUnsigned", 255}, {"gZero", 0}};
    for (const Case& c : cases) {
        // The four bytes are copied unconverted into a signed word, so the comparison relies on
        // the host storing integers as the program does. For gZero the word is already 0, and only
        // the successful read shows that the object was found.
        int32_t word = 0;
        ASSERT_TRUE(image.read(facts.one("object", c.object).number("address"), 4,
                               reinterpret_cast<uint8_t*>(&word)));
        EXPECT_EQ(c.value, word) << c.object;
    }
    debuggee::loadStandIns(interp, debuggee::Facts::systemcFactsFile());
    const std::string standIn = run("binary encode hex [gdb_read_mem 0x10000000 64]");
    image.defineReadCommand(interp);
    EXPECT_EQ(standIn, run("binary encode hex [gdb_read_mem 0x10000000 64]"));
    // Eight hex digits are the first four bytes. Checking them rules out two readers that agree
    // only because both returned nothing or the same wrong bytes.
    EXPECT_EQ("7f454c46", standIn.substr(0, 8));  // the program's ELF header
}

}  // namespace
