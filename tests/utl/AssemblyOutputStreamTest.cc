/*
 * Checks assembly text for constant data in a 32-bit and a 64-bit GNU dialect, first as exact
 * strings and then by running the real assembler and comparing the bytes it makes. writeSample
 * sends one fixed sequence of strings and arrays to a stream; both text tests and the assembler
 * test use it, so a change there must be carried into kCommonHead, the two endings and the
 * expected bytes. An array is opened by a start call, filled by add calls and closed by a finish
 * call, in that order. The assembler tests skip themselves where the tools they look for are not
 * installed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"
#include "utl/AssemblyOutputStream.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

typedef AssemblyOutputStream::LocalSymbol Symbol;

// Takes a plain int so that a test can also ask for types that have no dialect, for which the
// result is null. The stream is given the address of out, so the buffer must outlive it; the tests
// declare the buffer first for that reason.
std::unique_ptr<AssemblyOutputStream> make(StringBuffer& out, int type) {
    return std::unique_ptr<AssemblyOutputStream>(AssemblyOutputStream::createAssemblyOutputStream(
        &out, AssemblyOutputStream::AssemblyType(type)));
}

TEST(AssemblyOutputStream, DialectsByType) {
    StringBuffer out;
    EXPECT_EQ(AssemblyOutputStream::X86_GNU, AssemblyOutputStream::getDefaultAssemblyType());
    // Types 0 and 2 lead to the same 32-bit class; only type 1 gives the 64-bit one.
    for (int type : {0, 2}) {
        auto s = make(out, type);
        ASSERT_NE(nullptr, dynamic_cast<X86GNUAssemblyOutputStream*>(s.get())) << type;
    }
    auto s64 = make(out, 1);
    ASSERT_NE(nullptr, dynamic_cast<X86_64GNUAssemblyOutputStream*>(s64.get()));
    EXPECT_EQ(nullptr, make(out, 3));
    EXPECT_EQ(nullptr, make(out, -1));
    auto* generic = dynamic_cast<GenericAssemblyOutputStream*>(s64.get());
    EXPECT_STREQ(".quad", generic->getPointerDataPrefix());
    EXPECT_STREQ(".byte", generic->getByteDataPrefix());
    EXPECT_STREQ(".globl", generic->getGlobalSymbolPrefix());
    EXPECT_STREQ(":", generic->getSymbolDataDelimeter());
    EXPECT_STREQ("#", generic->getCommentPrefix());
    // The entry size is where the dialects part: .quad for type 1 above, .long for type 0 here.
    EXPECT_STREQ(
        ".long",
        dynamic_cast<GenericAssemblyOutputStream*>(make(out, 0).get())->getPointerDataPrefix());
}

// Writes the same constant data in a dialect.
void writeSample(AssemblyOutputStream& s) {
    s.generateConstDataSectionHeader();
    s.declareGlobalSymbol("package_data");
    // Names s1 before it is defined two lines further down in the output; the assembler resolves
    // such forward references.
    s.assignLocalSymbolToGlobal(Symbol("s1"), "package_data");
    // The last argument only goes into the comment line: here "# WorkingDirectory s1 = hi", and
    // with nullptr below just "# s2 =".
    s.generateStringSymbolEntry(Symbol("s1"), "hi", "WorkingDirectory");
    s.generateStringSymbolEntry(Symbol("s2"), "", nullptr);
    s.startByteArrayAssignment(Symbol("b"), "bytes");
    // 17 values are one more than the 16 that fit on a line, so the last one starts a second .byte
    // line. It is -1 to show that a negative char is written as 255.
    for (int i = 0; i < 17; ++i) s.addByteValueToArray(char(i == 16 ? -1 : i));
    s.finishLocalSymbolAssignment("bytes done");
    s.startPointerDataArrayAssignment(Symbol("w"), "words");
    s.addIntValueToArray(-1);
    // 4294967296 is 2 to the power 32 and does not fit in 32 bits. The 64-bit dialect writes it as
    // one entry, the 32-bit one as two, low half first: 0,1.
    s.addLLongValueToArray(4294967296LL);
    s.addLongValueToArray(7);
    s.finishLocalSymbolAssignment(nullptr);
    // An array without values still gets data behind its label: .byte 0,0 in the 32-bit dialect
    // and .byte 0 in the 64-bit one.
    s.startByteArrayAssignment(Symbol("e"), "empty");
    s.finishLocalSymbolAssignment("empty done");
    // The line feed and the carriage return must each become a blank ("# two lines "), or the rest
    // of the text would leave the comment.
    s.generateAssemblyComment("two\nlines\r");
    s.startPointerDataArrayAssignment(Symbol("table"), "pointers");
    s.addLocalSymbolValueToArray(Symbol("s1"));
    s.addLocalSymbolValueToArray(Symbol("s2"));
    // Closes the table with two null entries. In the 32-bit dialect each takes two .long zeros,
    // giving 0,0,0,0; in the 64-bit dialect each is one .quad zero.
    s.finishLocalSymbolAssignmentByNULLEntry(2, "table done");
}

// The part of the sample that is the same in both dialects. It ends just before the "w" array, the
// first one whose directive depends on the entry size.
const char* const kCommonHead =
    ".section .rodata\n"
    ".align 8\n"
    "# declareGlobalSymbol package_data\n"
    ".globl package_data\n"
    "package_data = .s1\n"
    "# WorkingDirectory s1 = hi\n"
    ".s1 : .byte 104,105,0\n"
    "# SymbolOutputStream done\n"
    "# s2 =\n"
    ".s2 : .byte 0\n"
    "# SymbolOutputStream done\n"
    ".b : .byte 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n"
    ".byte 255\n"
    "# bytes done\n";

TEST(AssemblyOutputStream, X86Text) {
    StringBuffer out;
    auto s = make(out, 0);
    writeSample(*s);
    EXPECT_EQ(std::string(kCommonHead) +
                  ".w : .long -1,0,1,7\n"
                  "#\n"
                  ".e : .byte 0,0\n"
                  "# empty done\n"
                  "# two lines \n"
                  ".table : .long .s1,.s2,0,0,0,0\n"
                  "# table done\n",
              str(out));
}

TEST(AssemblyOutputStream, X86_64Text) {
    StringBuffer out;
    auto s = make(out, 1);
    writeSample(*s);
    EXPECT_EQ(std::string(kCommonHead) +
                  ".w : .quad -1,4294967296,7\n"
                  "#\n"
                  ".e : .byte 0\n"
                  "# empty done\n"
                  "# two lines \n"
                  ".table : .quad .s1,.s2,0,0\n"
                  "# table done\n",
              str(out));
}

TEST(AssemblyOutputStream, LongLinesContinueWithTheDirective) {
    StringBuffer out;
    auto s = make(out, 1);
    s->startPointerDataArrayAssignment(Symbol("p"), nullptr);
    // 33 values make two full lines of 16 and a third with one value; each further line has to
    // repeat .quad, since a line of data cannot simply run on.
    for (int i = 0; i < 33; ++i) s->addIntValueToArray(i);
    s->finishLocalSymbolAssignment("n");
    std::string expected =
        ".p : .quad 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n"
        ".quad 16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31\n"
        ".quad 32\n"
        "# n\n";
    EXPECT_EQ(expected, str(out));
}

TEST(AssemblyOutputStream, SymbolStreamCountsItsBytes) {
    StringBuffer out;
    auto s = make(out, 0);
    {
        // The destructor writes the end of the array, so the text is compared only after the inner
        // block has closed. The number 12 goes out as the characters 49 and 50, which makes four
        // bytes together with "ab"; no terminating zero is added.
        AssemblyOutputStream::SymbolOutputStream data(s.get(), Symbol("d"));
        data << "ab" << 12;
        EXPECT_EQ(4u, data.getSize());
        EXPECT_EQ(4u, data.getCounter().getSize());
    }
    EXPECT_EQ(".d : .byte 97,98,49,50\n# SymbolOutputStream done\n", str(out));
    // With nothing written, the destructor still closes the array and leaves the same 0,0 as the
    // empty array of the sample.
    StringBuffer empty;
    auto e = make(empty, 0);
    { AssemblyOutputStream::SymbolOutputStream nothing(e.get(), Symbol("z")); }
    EXPECT_EQ(".z : .byte 0,0\n# SymbolOutputStream done\n", str(empty));
}

TEST(AssemblyOutputStream, TwoHalvesLowFirst) {
    StringBuffer out;
    auto s = make(out, 1);
    s->startPointerDataArrayAssignment(Symbol("h"), nullptr);
    // Each half takes an entry of its own, even where one .quad could hold the whole value. -2
    // gives low half -2 and high half -1; 0x123456789 gives 0x23456789, which is 591751049, and
    // then 1.
    s->addLLongValueToArrayAsTwoIntValues(-2);
    s->addLLongValueToArrayAsTwoIntValues(0x123456789LL);
    s->finishLocalSymbolAssignment("");
    EXPECT_EQ(".h : .quad -2,-1,591751049,1\n#\n", str(out));
}

// ---------------------------------------------------------------- the assembler

// Runs a shell command; its exit status, with its standard error in `err`.
int run(const std::string& script, std::string* err) {
    ShellCommand command;
    command << "sh"
            << "-c" << (script + " 2>&1").c_str();
    StringBuffer out;
    int status = command.runAndReadOutput(out);
    if (err != nullptr) *err = str(out);
    return status;
}

// The .rodata bytes of `source` assembled with `as` and `flag`.
std::string assemble(const TempDir& dir, const std::string& source, const char* flag,
                     std::string* messages) {
    writeFile(dir.path("in.s"), source);
    std::string object = dir.path("out.o");
    std::string bytes = dir.path("rodata.bin");
    // objcopy copies out the bare contents of .rodata without any object file headers, so the
    // result can be compared byte by byte. It runs only if the assembler succeeded.
    std::string script = std::string("as ") + flag + " -o '" + object + "' '" + dir.path("in.s") +
                         "' && objcopy -O binary --only-section=.rodata '" + object + "' '" +
                         bytes + "'";
    if (run(script, messages) != 0) return "<failed>";
    return readFile(bytes);
}

// The lowest `width` bytes of value, least significant first, as x86 stores them: little(7, 4) is
// 07 00 00 00.
std::string little(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += char((value >> (8 * i)) & 0xff);
    return bytes;
}

TEST(AssemblyOutputStream, GnuAssemblerAcceptsBothDialects) {
    if (run("command -v as && command -v objcopy", nullptr) != 0) {
        GTEST_SKIP() << "GNU as or objcopy not installed";
    }
    // For the table only a length is kept, since its entries are addresses that are not settled
    // before linking. For 32 bits that is two symbols of 4 bytes and two null entries of 8, 24 in
    // all; for 64 bits it is four entries of 8, 32 in all.
    struct Case {
        int type;
        const char* flag;
        std::string words;  // the ".w" array
        std::string empty;  // the ".e" array
        size_t tableBytes;  // ".table": two symbols and two null entries
    };
    const Case cases[] = {
        {0, "--32", little(uint32_t(-1), 4) + little(0, 4) + little(1, 4) + little(7, 4),
         std::string(2, '\0'), 2 * 4 + 2 * 8},
        {1, "--64", little(uint64_t(-1), 8) + little(4294967296ULL, 8) + little(7, 8),
         std::string(1, '\0'), 4 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        TempDir dir;
        StringBuffer source;
        auto s = make(source, c.type);
        writeSample(*s);
        std::string messages;
        std::string data = assemble(dir, str(source), c.flag, &messages);
        EXPECT_EQ("", messages);  // no errors, no warnings
        // The explicit length keeps the zero byte, at which a plain literal would end. Nothing is
        // expected between the arrays: for 32 bits 3 + 1 + 17 + 16 + 2 = 39 bytes come before the
        // 24 of the table.
        std::string expected = std::string("hi\0", 3) + std::string(1, '\0');
        for (int i = 0; i < 16; ++i) expected += char(i);
        expected += char(0xff);
        expected += c.words + c.empty;
        ASSERT_EQ(expected.size() + c.tableBytes, data.size());
        EXPECT_EQ(expected, data.substr(0, expected.size()));
        // The global symbol names the first string.
        std::string symbols;
        EXPECT_EQ(0, run("nm '" + dir.path("out.o") + "'", &symbols));
        // nm prints a capital R for a global symbol in read-only data; a local one would show as a
        // small r.
        EXPECT_NE(std::string::npos, symbols.find("R package_data")) << symbols;
    }
}

TEST(AssemblyOutputStream, CommentTextNeverBecomesCode) {
    if (run("command -v as", nullptr) != 0) GTEST_SKIP() << "GNU as not installed";
    TempDir dir;
    StringBuffer source;
    auto s = make(source, 1);
    s->generateConstDataSectionHeader();
    // The string appears twice in the output, as byte values and in the comment above them. If its
    // line feeds reached the comment unchanged, ".byte 1,2,3" and "nop" would be assembled and add
    // bytes; expected are just the 17 characters and the closing zero.
    s->generateStringSymbolEntry(Symbol("v"), "x\n.byte 1,2,3\nnop", "Hostile");
    std::string messages;
    std::string data = assemble(dir, str(source), "--64", &messages);
    EXPECT_EQ("", messages);
    EXPECT_EQ(std::string("x\n.byte 1,2,3\nnop", 17) + std::string(1, '\0'), data);
}

}  // namespace
}  // namespace _jyx_telva_utl
