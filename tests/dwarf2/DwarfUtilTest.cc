// The calculator on hand-made expressions: every operation, the worked
// examples, location lists, frames, hostile input, the codecs and the
// builders. Memory the expressions read lies in the low test arena.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "dwarf2/DwarfUtil.h"
#include "utl/StringBuffer.h"

namespace {

using _jyx_telva_dwarf2::calculator::DwarfUtil;
using _jyx_telva_dwarf2::calculator::EvaluationContext;
using _jyx_telva_dwarf2::calculator::RegisterContext;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::StringBuffer;
using Bytes = std::vector<uint8_t>;

// Registers r0..r8 hold 0x100 * (number + 1); pc 0x8150, CFA 0x7000.
class FixedRegisters : public RegisterContext {
  public:
    // Reads the field `pc`, so a test can move the program counter between two evaluations without
    // building a new context.
    uint32_t getPC() const override { return pc; }
    // The formula holds for numbers past r8 as well: register 31 reads as 0x100 * 32 = 0x2000,
    // which the reg31 case relies on.
    uint32_t getRegister(uint32_t regno) const override { return 0x100 * (regno + 1); }
    uint32_t getCFA() const override { return 0x7000; }
    // Does nothing, because the tests keep these objects on their own stack and use them again
    // after an evaluation.
    void release() override {}
    uint32_t pc = 0x8150;
};

// What one evaluation gives back. The two parts are checked separately because 0 is also a valid
// value: a lone drop ends with 0 and no failure, while a broken expression ends with 0 and
// `failed` set.
struct Result {
    uint32_t value;
    bool failed;
};

// Evaluates exactly the bytes of the vector, passed as a begin and end pointer. `initial` lies on
// the stack before the first operation, so an expression such as {0x23, 0x08} has something to add
// to.
Result run(const Bytes& bytes, uint32_t initial, const EvaluationContext& context) {
    bool failed = false;
    uint32_t value = DwarfUtil::computeDwarfExprInContext(
        context, bytes.data(), bytes.data() + bytes.size(), initial, failed);
    return {value, failed};
}

// Evaluates without registers, and with load shift, frame base and object address all 0.
// Operations that need a register fail here, while fbreg just counts from 0: offset -4 gives
// uint32_t(-4).
Result run(const Bytes& bytes, uint32_t initial = 0) {
    return run(bytes, initial, EvaluationContext{nullptr, 0, 0, 0});
}

// Least significant byte first, the order in which the calculator reads addresses and constants:
// 0x8000 becomes 00 80 00 00.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Joins the parts in the order given, so that a location list can be written down entry by entry.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Copies the contents out of the block, so that EXPECT_EQ compares bytes and not block objects.
Bytes bytesOf(const ByteBlock& block) {
    return Bytes(block.getData(), block.getData() + block.getLength());
}

ByteBlock block(const Bytes& bytes) { return ByteBlock(bytes.data(), unsigned(bytes.size())); }

class DwarfUtilTest : public ::testing::Test {
  protected:
    // Runs after every test of this fixture, so an arena address must not be kept from one test to
    // the next.
    void TearDown() override { debuggee::resetArena(); }
};

// ---- Operations ------------------------------------------------------------------

struct OperationCase {
    // Printed when a check fails; it is the only hint to which row of the table went wrong.
    const char* name;
    Bytes bytes;
    // The entry lying on the stack before the expression starts. With initial 9, {0x35, 0x14} sees
    // the stack 9, 5, and over copies the 9 to the top.
    uint32_t initial;
    // The top of the stack at the end, as an unsigned word; negative results are therefore written
    // as uint32_t(-3) and the like.
    uint32_t expected;
};

TEST_F(DwarfUtilTest, EveryOperationWithoutMemoryOrRegisters) {
    // Branch offsets count from the byte after the two offset bytes. In "skip backward" the first
    // skip goes from 3 by +4 to 7, the skip there from 10 by -7 to 3, where 5 is pushed, and the
    // last one from 7 by +3 to 10. That is the end of the expression, a valid target that finishes
    // it. Binary operations take the top as the right operand: 5, 3, minus gives 2.
    const OperationCase cases[] = {
        // clang-format off
        {"empty expression keeps the initial value", {}, 7, 7},
        {"addr", {0x03, 0x78, 0x56, 0x34, 0x12}, 0, 0x12345678},
        {"const1u", {0x08, 0xff}, 0, 0xff},
        {"const1s", {0x09, 0xff}, 0, 0xffffffff},
        {"const2u", {0x0a, 0x34, 0x92}, 0, 0x9234},
        {"const2s", {0x0b, 0x00, 0x80}, 0, 0xffff8000},
        {"const4u", {0x0c, 1, 2, 3, 4}, 0, 0x04030201},
        {"const4s", {0x0d, 0xfe, 0xff, 0xff, 0xff}, 0, 0xfffffffe},
        {"const8u keeps the low word", {0x0e, 1, 0, 0, 0, 9, 9, 9, 9}, 0, 1},
        {"const8s keeps the low word", {0x0f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 0,
         0xffffffff},
        {"constu", {0x10, 0xe5, 0x8e, 0x26}, 0, 624485},
        {"consts", {0x11, 0xc0, 0xbb, 0x78}, 0, uint32_t(-123456)},
        {"dup", {0x12, 0x22}, 21, 42},
        {"drop alone leaves nothing: 0", {0x13}, 99, 0},
        {"over", {0x35, 0x14}, 9, 9},
        {"pick 0 is dup", {0x35, 0x15, 0x00}, 9, 5},
        {"pick 1", {0x35, 0x36, 0x15, 0x01}, 9, 5},
        {"swap", {0x35, 0x16, 0x1c}, 9, uint32_t(5 - 9)},
        {"rot: top to third, second on top", {0x31, 0x32, 0x33, 0x17}, 0, 2},
        {"rot: third becomes second", {0x31, 0x32, 0x33, 0x17, 0x13}, 0, 1},
        {"rot: top becomes third", {0x31, 0x32, 0x33, 0x17, 0x13, 0x13}, 0, 3},
        {"abs", {0x1f, 0x19}, 5, 5},
        {"abs of the most negative value", {0x19}, 0x80000000, 0x80000000},
        {"and", {0x0c, 0x0f, 0x0f, 0, 0, 0x1a}, 0xff, 0x0f},
        {"div truncates toward zero", {0x11, 0x79, 0x32, 0x1b}, 0, uint32_t(-3)},
        {"minus", {0x35, 0x33, 0x1c}, 0, 2},
        {"mod is signed", {0x11, 0x79, 0x32, 0x1d}, 0, uint32_t(-1)},
        {"mul wraps", {0x10, 0x80, 0x80, 0x04, 0x1e}, 0x10000, 0},
        {"neg", {0x1f}, 1, 0xffffffff},
        {"not", {0x20}, 0x0f0f0f0f, 0xf0f0f0f0},
        {"or", {0x38, 0x21}, 1, 9},
        {"plus wraps", {0x31, 0x22}, 0xffffffff, 0},
        {"plus_uconst", {0x23, 0x08}, 0x1000, 0x1008},
        {"shl modulo 32", {0x10, 0x21, 0x24}, 1, 2},
        {"shr is logical", {0x4f, 0x25}, 0x80000000, 1},
        {"shra is arithmetic", {0x4f, 0x26}, 0x80000000, 0xffffffff},
        {"xor", {0x3f, 0x27}, 0x1f, 0x10},
        {"eq", {0x35, 0x35, 0x29}, 0, 1},
        {"ge", {0x35, 0x35, 0x2a}, 0, 1},
        {"gt is signed", {0x31, 0x1f, 0x31, 0x2b}, 0, 0},
        {"le", {0x35, 0x33, 0x2c}, 0, 0},
        {"lt: 5 < 3", {0x35, 0x33, 0x2d}, 0, 0},
        {"lt: 3 < 5", {0x33, 0x35, 0x2d}, 0, 1},
        {"ne", {0x35, 0x33, 0x2e}, 0, 1},
        {"lit5 lit3 minus", {0x35, 0x33, 0x1c}, 0, 2},
        {"bra with zero top does not branch", {0x30, 0x28, 0x01, 0x00, 0x13, 0x37}, 4, 7},
        {"bra with non-zero top branches", {0x31, 0x28, 0x01, 0x00, 0x13, 0x37}, 4, 7},
        {"bra past a drop", {0x31, 0x28, 0x01, 0x00, 0x13}, 4, 4},
        {"skip forward", {0x2f, 0x01, 0x00, 0x13, 0x36}, 1, 6},
        {"skip to the end", {0x2f, 0x01, 0x00, 0x13}, 3, 3},
        {"skip backward", {0x2f, 0x04, 0x00, 0x35, 0x2f, 0x03, 0x00, 0x2f, 0xf9, 0xff}, 0, 5},
        {"lit0", {0x30}, 9, 0},
        {"lit31", {0x4f}, 9, 31},
        {"fbreg without frame base", {0x91, 0x7c}, 0, uint32_t(-4)},
        {"nop", {0x96}, 3, 3},
        {"push_object_address without object", {0x97}, 3, 0},
        {"call_frame_cfa without registers pushes 0", {0x9c}, 3, 0},
        // clang-format on
    };
    // One loop serves all rows; EXPECT rather than ASSERT lets the remaining rows run after a
    // failure.
    for (const OperationCase& c : cases) {
        Result r = run(c.bytes, c.initial);
        EXPECT_FALSE(r.failed) << c.name;
        EXPECT_EQ(c.expected, r.value) << c.name;
    }
}

TEST_F(DwarfUtilTest, RegisterFrameAndObjectOperationsUseTheContext) {
    FixedRegisters registers;
    // The fields in order are registers, load shift, frame base and object address. The frame base
    // 0x5000 makes fbreg -12 give 0x4ff4; the CFA is not a field but is asked from the registers.
    const EvaluationContext context = {&registers, 0, 0x5000, 0x6000};
    // Offsets are signed LEB128, so the byte 0x78 means -8 and breg5 gives 0x600 - 8 = 0x5f8. regx
    // and bregx take the register number from the expression instead of the operation code.
    const OperationCase cases[] = {
        {"reg0", {0x50}, 0, 0x100},
        {"reg5", {0x55}, 0, 0x600},
        {"reg31", {0x6f}, 0, 0x2000},
        {"breg5 -8", {0x75, 0x78}, 0, 0x5f8},
        {"regx 8", {0x90, 0x08}, 0, 0x900},
        {"bregx 4 +16", {0x92, 0x04, 0x10}, 0, 0x510},
        {"fbreg -12", {0x91, 0x74}, 0, 0x4ff4},
        {"push_object_address", {0x97}, 0, 0x6000},
        {"call_frame_cfa", {0x9c}, 0, 0x7000},
    };
    for (const OperationCase& c : cases) {
        Result r = run(c.bytes, c.initial, context);
        EXPECT_FALSE(r.failed) << c.name;
        EXPECT_EQ(c.expected, r.value) << c.name;
    }
    // Without register context the register operations fail.
    for (Bytes bytes :
         {Bytes{0x55}, Bytes{0x75, 0x00}, Bytes{0x90, 0x01}, Bytes{0x92, 0x01, 0x00}}) {
        // Uses the overload that passes null registers. The calculator must report this as a
        // failure and not go through the null pointer.
        Result r = run(bytes, 0);
        // The cast makes gtest print the operation code as a number; a uint8_t would come out as a
        // character.
        EXPECT_TRUE(r.failed) << int(bytes[0]);
        EXPECT_EQ(0u, r.value);
    }
}

TEST_F(DwarfUtilTest, MemoryReadsOfEverySize) {
    // The memory has to come from the arena, because the expression carries the address as a
    // 32-bit stack entry.
    uint8_t* memory = debuggee::arenaAllocate(16);
    const uint8_t content[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
    std::memcpy(memory, content, sizeof content);
    // This address is handed over as the initial value, so each expression below starts with it on
    // the stack.
    const uint32_t at = debuggee::address(memory);
    EXPECT_EQ(0x44332211u, run({0x06}, at).value);
    EXPECT_EQ(0x55443322u, run({0x06}, at + 1).value) << "unaligned";
    // xderef expects the address on top and the address space below it. The 5 is pushed after the
    // address, so the swap is needed to bring the address up again.
    EXPECT_EQ(0x44332211u, run({0x35, 0x16, 0x18}, at).value) << "xderef ignores the space";
    // Sizes below 4 are filled up with zero bits, as 3 gives 0x332211. Sizes 5 and 8 are accepted
    // too, but only the low word fits a stack entry, so they give the same as 4.
    const struct {
        uint8_t size;
        uint32_t expected;
    } sizes[] = {{1, 0x11},       {2, 0x2211},     {3, 0x332211},
                 {4, 0x44332211}, {5, 0x44332211}, {8, 0x44332211}};
    for (auto s : sizes) {
        EXPECT_EQ(s.expected, run({0x94, s.size}, at).value) << "deref_size " << int(s.size);
        // Pushes 0 as the address space and swaps it below the address before xderef_size reads
        // its size byte.
        EXPECT_EQ(s.expected, run({0x30, 0x16, 0x95, s.size}, at).value)
            << "xderef_size " << int(s.size);
    }
    // A size of 0 or one above 8 is refused, and the result is 0 instead of a partly read value.
    for (uint8_t size : {0, 9, 255}) {
        Result r = run({0x94, size}, at);
        EXPECT_TRUE(r.failed) << "deref_size " << int(size);
        EXPECT_EQ(0u, r.value);
    }
}

TEST_F(DwarfUtilTest, TheStackHolds255Entries) {
    // The initial value takes one entry itself, so 254 pushes fill the stack to exactly 255.
    Bytes pushes(254, 0x31);
    Result full = run(pushes, 0);
    EXPECT_FALSE(full.failed);
    EXPECT_EQ(1u, full.value);
    // The 256th entry. It pushes 2 instead of 1, so a push that was silently dropped would show up
    // as a value of 1.
    pushes.push_back(0x32);
    Result over = run(pushes, 0);
    EXPECT_TRUE(over.failed);
    EXPECT_EQ(0u, over.value);
    // Popping everything is no failure; the result is 0.
    Result empty = run({0x13}, 5);
    // Only taking from an empty stack is a failure, not ending with one: one drop passes here,
    // while two drops are among the failing inputs below.
    EXPECT_FALSE(empty.failed);
    EXPECT_EQ(0u, empty.value);
}

// Inputs that must fail cleanly, never read outside their bytes and end.
TEST_F(DwarfUtilTest, HostileExpressionsFailCleanly) {
    // The two loops need a limit of their own. "skip to itself" goes from 3 by -3 back to 0, and
    // the bra loop pushes one entry and pops it again in each round, so neither ever fills the
    // stack. The division rows cover the two cases a signed machine division cannot do: a zero
    // divisor, and 0x80000000 by -1, whose quotient does not fit into 32 bits.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"addr cut", {0x03, 1, 2, 3}},
        {"const1u cut", {0x08}},
        {"const2s cut", {0x0b, 1}},
        {"const4u cut", {0x0c, 1, 2}},
        {"const8u cut", {0x0e, 1, 2, 3, 4, 5, 6, 7}},
        {"constu unterminated", {0x10, 0x80, 0x80}},
        {"consts unterminated", {0x11, 0xff}},
        {"overlong LEB128 past the end", {0x10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {"plus_uconst unterminated", {0x23, 0x81}},
        {"breg unterminated", {0x75, 0x80}},
        {"bregx offset missing", {0x92, 0x01}},
        {"fbreg unterminated", {0x91, 0x80}},
        {"pick without index", {0x15}},
        {"pick past the depth", {0x31, 0x15, 0x02}},
        {"deref_size without size", {0x94}},
        {"bra without offset", {0x31, 0x28, 0x01}},
        {"skip before the start", {0x2f, 0xf0, 0xff}},
        {"skip past the end", {0x2f, 0x02, 0x00, 0x30}},
        {"bra past the end", {0x31, 0x28, 0x10, 0x00}},
        {"skip to itself loops", {0x2f, 0xfd, 0xff}},
        {"bra loop with a non-zero top", {0x31, 0x31, 0x28, 0xfc, 0xff}},
        {"div by 0", {0x31, 0x30, 0x1b}},
        {"mod by 0", {0x31, 0x30, 0x1d}},
        {"most negative div -1", {0x0c, 0, 0, 0, 0x80, 0x31, 0x1f, 0x1b}},
        {"most negative mod -1", {0x0c, 0, 0, 0, 0x80, 0x31, 0x1f, 0x1d}},
        {"drop twice", {0x13, 0x13}},
        {"dup of nothing", {0x13, 0x12}},
        {"over with one entry", {0x14}},
        {"swap with one entry", {0x16}},
        {"rot with two entries", {0x30, 0x17}},
        {"plus with one entry", {0x22}},
        {"xderef with one entry", {0x18}},
        {"bra with nothing", {0x13, 0x28, 0x00, 0x00}},
        {"code 0x00", {0x00}},
        {"reserved 0x04", {0x04}},
        {"piece", {0x30, 0x93, 0x04}},
        {"call2", {0x98, 0, 0}},
        {"form_tls_address", {0x9b}},
        {"stack_value", {0x9f}},
        {"implicit_value", {0x9e, 0x01, 0x00}},
        {"GNU entry value", {0xf3, 0x01, 0x50}},
        {"255", {0xff}},
    };
    for (const auto& c : cases) {
        // A copy of exactly the bytes: the sanitizers see any read past them.
        std::vector<uint8_t> exact(c.bytes);
        // The initial value is not 0, so the check for 0 below proves that a failure discards the
        // stack and does not hand back what lay on it.
        Result r = run(exact, 0x40);
        EXPECT_TRUE(r.failed) << c.name;
        EXPECT_EQ(0u, r.value) << c.name;
    }
}

// An overlong encoding that does end inside the expression decodes; its
// groups past the fifth land at bit 7k mod 32.
TEST_F(DwarfUtilTest, OverlongLeb128InsideTheExpression) {
    // The initial 7 would show through if the constant were not pushed.
    EXPECT_EQ(0u, run({0x10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 7).value);
    // The sixth group has k = 5, and 35 mod 32 is 3, so its 1 lands at bit 3 and gives 8.
    EXPECT_EQ(8u, run({0x10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0).value);
    EXPECT_EQ(0x7fu, run({0x23, 0xff, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 0).value);
}

// ---- Location lists and frames -------------------------------------------------------

// 0, a base-address entry of 0x8000, [0x100, 0x200) -> lit9, end of list.
Bytes listWithBase() {
    // The leading 0x00 byte tells a list from a plain expression. The base entry takes bytes 1 to
    // 8, the range entry begins at 9 with two addresses and a two-byte length, and its expression
    // is the single byte 19. With the base added, the range is [0x8100, 0x8200).
    return cat({{0x00},
                le32(0xffffffff),
                le32(0x8000),
                le32(0x100),
                le32(0x200),
                {0x01, 0x00},
                {0x39},
                le32(0),
                le32(0)});
}

struct ListResult {
    uint32_t value;
    bool failed;
};

// Like run, but through the entry point that accepts either a location list or a single
// expression.
ListResult runList(const Bytes& bytes, const EvaluationContext& context, uint32_t initial = 0) {
    bool failed = false;
    uint32_t value = DwarfUtil::computeLocationBasedExpression(
        context, bytes.data(), bytes.data() + bytes.size(), initial, failed);
    return {value, failed};
}

TEST_F(DwarfUtilTest, LocationListsPickTheEntryOfThePc) {
    FixedRegisters registers;
    // The load shift 0x1000 is subtracted from the pc before it is compared with the ranges of the
    // list.
    const EvaluationContext context = {&registers, 0x1000, 0, 0};
    Bytes list = listWithBase();

    registers.pc = 0x9150;  // 0x8150 after the load shift
    ListResult hit = runList(list, context);
    EXPECT_FALSE(hit.failed);
    EXPECT_EQ(9u, hit.value);

    registers.pc = 0x9200;  // the end is outside the range
    ListResult miss = runList(list, context);
    // A pc that no entry covers is an ordinary answer of 0, not a failure.
    EXPECT_FALSE(miss.failed);
    EXPECT_EQ(0u, miss.value);

    // 0x9100 - 0x1000 is 0x8100, the first address of the range, which belongs to it.
    registers.pc = 0x9100;
    EXPECT_EQ(9u, runList(list, context).value);

    // Entries are taken in order; the initial value reaches the expression.
    Bytes two = cat({{0x00},
                     le32(0x10),
                     le32(0x20),
                     {0x02, 0x00, 0x23, 0x01},
                     le32(0x10),
                     le32(0x30),
                     {0x01, 0x00, 0x3a},
                     le32(0),
                     le32(0)});
    // No load shift here, so the pc is compared as it stands.
    const EvaluationContext plain = {&registers, 0, 0, 0};
    registers.pc = 0x18;
    // 0x18 lies in both ranges and the first one wins: 100 + 1 = 101. If the later entry won, the
    // result would be 10.
    EXPECT_EQ(101u, runList(two, plain, 100).value);
    registers.pc = 0x28;
    // 0x28 lies only in the second range, whose expression pushes 10 on top of the initial value.
    EXPECT_EQ(10u, runList(two, plain, 100).value);

    // A single expression is evaluated as it is, registers or not.
    EXPECT_EQ(105u, runList({0x23, 0x05}, EvaluationContext{nullptr, 0, 0, 0}, 100).value);
}

TEST_F(DwarfUtilTest, LocationListsWithoutRegistersOrWholeEntriesFail) {
    FixedRegisters registers;
    registers.pc = 0x8150;
    const EvaluationContext context = {&registers, 0, 0, 0};
    Bytes list = listWithBase();

    ListResult noRegisters = runList(list, EvaluationContext{nullptr, 0, 0, 0});
    // Without registers there is no pc to choose an entry by, so this fails, unlike a pc that
    // simply matches nothing.
    EXPECT_TRUE(noRegisters.failed);
    EXPECT_EQ(0u, noRegisters.value);

    // Cut after every byte: no end-of-list entry, a cut header, a cut
    // expression. The sanitizers see any read past the copy.
    for (size_t cut = 1; cut < list.size(); ++cut) {
        // A fresh vector for each length, so its end really is the end of the input.
        Bytes shorter(list.begin(), list.begin() + cut);
        ListResult r = runList(shorter, context);
        // 20 bytes: the marker, the base entry, the header of the range entry and its one-byte
        // expression. The search stops at the matching entry, so from there on the missing
        // end-of-list entry does no harm.
        bool reachesTheEntry = cut >= 1 + 8 + 10 + 1;
        if (reachesTheEntry) {
            EXPECT_FALSE(r.failed) << cut;
            EXPECT_EQ(9u, r.value) << cut;
        } else {
            EXPECT_TRUE(r.failed) << cut;
            EXPECT_EQ(0u, r.value) << cut;
        }
    }
    // A list of only base-address entries never meets its end.
    Bytes bases = cat({{0x00}, le32(0xffffffff), le32(1), le32(0xffffffff), le32(2)});
    EXPECT_TRUE(runList(bases, context).failed);
    // An entry whose length passes the list.
    Bytes longEntry = cat({{0x00}, le32(0x8100), le32(0x8200), {0xff, 0x00, 0x39}});
    // The pc 0x8150 is inside the range, so the entry is chosen, but it announces 255 bytes and
    // only one follows.
    EXPECT_TRUE(runList(longEntry, context).failed);
    // An empty description yields 0.
    ListResult empty = runList({}, context);
    EXPECT_EQ(0u, empty.value);
}

TEST_F(DwarfUtilTest, FrameRelativeObjects) {
    FixedRegisters registers;  // reg5 = 0x600, CFA 0x7000
    registers.pc = 0x8150;
    const EvaluationContext context = {&registers, 0, 0, 0x1234};
    // The first block describes the frame base and the second the location. The first is
    // evaluated, and its result is what fbreg counts from in the second.
    const ByteBlock cfaBase = block({0x9c});
    const ByteBlock ebpBase = block({0x75, 0x08});
    const ByteBlock fbreg = block({0x91, 0x74});  // fbreg -12
    EXPECT_EQ(0x7000u - 12, DwarfUtil::computeDwarfExprInFrame(context, cfaBase, fbreg));
    // breg5 +8 gives 0x600 + 8 = 0x608 as the frame base, and the location lies 12 below it.
    EXPECT_EQ(0x608u - 12, DwarfUtil::computeDwarfExprInFrame(context, ebpBase, fbreg));
    // The object address reaches the location; the frame base does not
    // leak into a location that does not ask for it.
    EXPECT_EQ(0x1234u, DwarfUtil::computeDwarfExprInFrame(context, cfaBase, block({0x97})));
    // A frame base from a list.
    EXPECT_EQ(0x9u - 12, DwarfUtil::computeDwarfExprInFrame(context, block(listWithBase()), fbreg));
    // A list with no entry for the pc gives frame base 0.
    registers.pc = 0x9999;
    // No entry covers 0x9999, which is not a failure, so the location is still evaluated, with
    // frame base 0. The failing cases below give 0 instead of -12, which tells the two apart.
    EXPECT_EQ(uint32_t(-12),
              DwarfUtil::computeDwarfExprInFrame(context, block(listWithBase()), fbreg));
    // The list has to match again, so that the checks below fail for their own reasons and not
    // because of the pc.
    registers.pc = 0x8150;

    const EvaluationContext noRegisters = {nullptr, 0, 0, 0};
    EXPECT_EQ(0u, DwarfUtil::computeDwarfExprInFrame(noRegisters, block(listWithBase()), fbreg))
        << "list frame base without registers";
    EXPECT_EQ(0u, DwarfUtil::computeDwarfExprInFrame(noRegisters, ebpBase, fbreg))
        << "failing frame base";
    EXPECT_EQ(0u, DwarfUtil::computeDwarfExprInFrame(context, cfaBase, block({0x9f})))
        << "failing location";
    // An empty frame base ends the calculation with 0; it is not treated like a frame base of
    // value 0, which would give -12.
    EXPECT_EQ(0u, DwarfUtil::computeDwarfExprInFrame(context, ByteBlock(), fbreg))
        << "empty frame base";
    EXPECT_EQ(0u, DwarfUtil::computeDwarfExprInFrame(context, cfaBase, ByteBlock()))
        << "empty location";
}

TEST_F(DwarfUtilTest, LengthPrefixedExpressions) {
    const EvaluationContext context = {nullptr, 0, 0, 0};
    // The length 3 covers 0x23 0x05 0x36; the 0xee lies behind the expression and must not be run.
    // 10 + 5 is computed first, then 6 is pushed on top.
    Bytes bytes = {0x03, 0x23, 0x05, 0x36, 0xee};
    uint32_t result = 0;
    // Starts as true, so the check below proves that a successful call clears the flag.
    bool failed = true;
    // Answers the bytes used up, the length prefix included: 1 + 3 = 4. A return of 0 therefore
    // can only mean failure.
    EXPECT_EQ(4u, DwarfUtil::execute_length_prefixed_stack_op(
                      context, bytes.data(), bytes.data() + bytes.size(), 10, result, failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(6u, result);
    // Announces five bytes where one is left.
    Bytes cut = {0x05, 0x35};
    EXPECT_EQ(0u, DwarfUtil::execute_length_prefixed_stack_op(
                      context, cut.data(), cut.data() + cut.size(), 10, result, failed));
    EXPECT_TRUE(failed);
    // Here the length itself never ends, so the call fails before it reaches any expression.
    Bytes unterminated = {0x80};
    EXPECT_EQ(0u, DwarfUtil::execute_length_prefixed_stack_op(
                      context, unterminated.data(), unterminated.data() + 1, 10, result, failed));
    EXPECT_TRUE(failed);
}

// ---- Codecs --------------------------------------------------------------------------

TEST_F(DwarfUtilTest, Leb128RoundTripsEveryPowerOfTwo) {
    std::vector<uint32_t> values = {0, 0xffffffff};
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t p = 1u << bit;
        // The neighbours of each power of two cover the places where an encoding grows by a byte,
        // such as 127 with one byte and 128 with two.
        values.insert(values.end(), {p - 1, p, p + 1});
    }
    for (uint32_t v : values) {
        uint8_t buffer[8];
        unsigned n = DwarfUtil::write_uleb128(buffer, v);
        // The number of significant bits. Zero is handled apart because __builtin_clz is undefined
        // for 0; it counts as one bit, since it still takes one byte.
        unsigned bits = 32 - (v == 0 ? 31 : __builtin_clz(v));
        // Seven bits fit into a byte, rounded up: 127 has 7 bits and takes 13 / 7 = 1 byte, 128
        // has 8 bits and takes 14 / 7 = 2.
        EXPECT_EQ((bits + 6) / 7, n) << v;
        uint32_t back = 0;
        EXPECT_EQ(n, DwarfUtil::read_uleb128(buffer, &back));
        EXPECT_EQ(v, back);
        // The reader with an end pointer must agree with the one without when the encoding fits
        // exactly.
        EXPECT_EQ(n, DwarfUtil::read_uleb128(buffer, buffer + n, &back));
        // With the last byte cut off, the bounded reader answers 0. For a one-byte encoding the
        // range is empty.
        EXPECT_EQ(0u, DwarfUtil::read_uleb128(buffer, buffer + n - 1, &back)) << "cut " << v;

        // The negation is done unsigned, because negating the most negative int32_t would
        // overflow.
        for (int32_t s : {int32_t(v), int32_t(0u - v)}) {
            n = DwarfUtil::write_sleb128(buffer, s);
            int32_t signedBack = 0;
            EXPECT_EQ(n, DwarfUtil::read_sleb128(buffer, &signedBack));
            EXPECT_EQ(s, signedBack);
            EXPECT_EQ(n, DwarfUtil::read_sleb128(buffer, buffer + n, &signedBack));
            EXPECT_EQ(0u, DwarfUtil::read_sleb128(buffer, buffer + n - 1, &signedBack));
        }

        StringBuffer out;
        // Something already in the buffer shows that the writers append; the comparison below
        // therefore starts at offset 1.
        out << "x";
        DwarfUtil::writeULEB128(out, v);
        DwarfUtil::writeSLEB128(out, int32_t(v));
        uint8_t expected[16];
        unsigned u = DwarfUtil::write_uleb128(expected, v);
        unsigned s = DwarfUtil::write_sleb128(expected + u, int32_t(v));
        // ASSERT, because the comparison after it would read past the written bytes if the length
        // were short.
        ASSERT_EQ(1 + u + s, out.getLength());
        EXPECT_EQ(0, std::memcmp(out.getBuffer() + 1, expected, u + s));
    }
    uint8_t buffer[8];
    EXPECT_EQ(1u, DwarfUtil::write_sleb128(buffer, -1));
    EXPECT_EQ(0x7f, buffer[0]);
    // 64 would fit into seven bits, but bit 6 of the last byte is the sign, so a second byte is
    // needed to keep it positive. -64 has that bit set anyway and stays at one byte.
    EXPECT_EQ(2u, DwarfUtil::write_sleb128(buffer, 64));
    EXPECT_EQ(1u, DwarfUtil::write_sleb128(buffer, -64));
}

TEST_F(DwarfUtilTest, Addresses) {
    uint8_t bytes[4];
    EXPECT_EQ(4u, DwarfUtil::write_address(bytes, 0x08049d70));
    EXPECT_EQ(Bytes({0x70, 0x9d, 0x04, 0x08}), Bytes(bytes, bytes + 4));
    uint32_t back = 0;
    EXPECT_EQ(4u, DwarfUtil::read_address(bytes, &back));
    EXPECT_EQ(0x08049d70u, back);
    StringBuffer out;
    DwarfUtil::writeAddress(out, 0x80000001);
    ASSERT_EQ(4u, out.getLength());
    // Compared with an explicit length, because the address contains zero bytes.
    EXPECT_EQ(0, std::memcmp(out.getBuffer(), "\x01\x00\x00\x80", 4));
}

TEST_F(DwarfUtilTest, EncodedPointers) {
    // Arena memory again: the pc-relative and indirect forms compute with the field's own address
    // in 32 bits.
    uint8_t* field = debuggee::arenaAllocate(64);
    const uint32_t at = debuggee::address(field);
    uint32_t out = 0;

    // pc-relative sdata4 holding 0x10: the field's address plus 0x10; with
    // the indirect bit the word stored there.
    std::memcpy(field, "\x10\x00\x00\x00", 4);
    std::memcpy(field + 0x10, "\x44\x33\x22\x11", 4);
    EXPECT_EQ(field + 4, DwarfUtil::read_encoded_value_with_base(0x1b, 0, field, &out));
    EXPECT_EQ(at + 0x10, out);
    // The returned pointer follows the encoded field, not the word that was fetched through it.
    EXPECT_EQ(field + 4, DwarfUtil::read_encoded_value_with_base(0x9b, 0, field, &out));
    EXPECT_EQ(0x11223344u, out);

    // All rows are decoded with base 0x1000, and signed formats can go below it: the byte 0x7f is
    // -1 and gives 0x0fff. A stored 0 stays 0 without the base, so a null pointer remains
    // recognizable.
    const struct {
        const char* name;
        uint8_t encoding;
        Bytes bytes;
        uint32_t expected;
        unsigned length;
    } cases[] = {
        {"absptr plus base", 0x00, {1, 0, 0, 0}, 0x1001, 4},
        {"uleb128", 0x01, {0xe5, 0x8e, 0x26}, 0x1000 + 624485, 3},
        {"udata2", 0x02, {0xff, 0xff}, 0x1000 + 0xffff, 2},
        {"udata4", 0x03, {0, 0, 0, 1}, 0x01001000, 4},
        {"udata8: low word", 0x04, {1, 0, 0, 0, 7, 7, 7, 7}, 0x1001, 8},
        {"sleb128", 0x09, {0x7f}, 0x0fff, 1},
        {"sdata2", 0x0a, {0xfe, 0xff}, 0x0ffe, 2},
        {"sdata4", 0x0b, {0xfc, 0xff, 0xff, 0xff}, 0x0ffc, 4},
        {"sdata8", 0x0c, {0xf0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 0x0ff0, 8},
        {"text-relative still adds the base", 0x23, {2, 0, 0, 0}, 0x1002, 4},
        {"zero stays zero", 0x03, {0, 0, 0, 0}, 0, 4},
        {"unknown format", 0x05, {1, 2}, 0, 0},
    };
    for (const auto& c : cases) {
        std::memcpy(field + 32, c.bytes.data(), c.bytes.size());
        // A value no row expects, so the rows expecting 0 prove that 0 is really written.
        out = 0xdeadbeef;
        const uint8_t* after =
            DwarfUtil::read_encoded_value_with_base(c.encoding, 0x1000, field + 32, &out);
        EXPECT_EQ(c.expected, out) << c.name;
        // The unknown format has length 0: the pointer comes back unmoved, which is how a caller
        // can notice it.
        EXPECT_EQ(field + 32 + c.length, after) << c.name;
    }

    // Aligned: the next multiple of 4, taken as it is; omitted: nothing.
    std::memcpy(field + 8, "\x78\x56\x34\x12", 4);
    // field + 5 is rounded up to field + 8, where the word is read, and the pointer ends at field
    // + 12. The base 0x1000 is not added.
    EXPECT_EQ(field + 12, DwarfUtil::read_encoded_value_with_base(0x50, 0x1000, field + 5, &out));
    EXPECT_EQ(0x12345678u, out);
    EXPECT_EQ(field + 12, DwarfUtil::read_encoded_value_with_base(0x50, 0x1000, field + 8, &out));
    // An omitted value leaves the output alone, so 77 must survive the call.
    out = 77;
    EXPECT_EQ(field, DwarfUtil::read_encoded_value_with_base(0xff, 0x1000, field, &out));
    EXPECT_EQ(77u, out);

    // 0 stands for omitted, for unknown formats and for the LEB128 formats, whose size depends on
    // the value. Only the format part counts: 0x1b has the size of 0x0b.
    const struct {
        uint8_t encoding;
        unsigned size;
    } sizes[] = {{0xff, 0}, {0x00, 4}, {0x03, 4}, {0x0b, 4}, {0x02, 2}, {0x0a, 2},
                 {0x04, 8}, {0x0c, 8}, {0x01, 0}, {0x09, 0}, {0x1b, 4}, {0x07, 0}};
    for (auto s : sizes) {
        EXPECT_EQ(s.size, DwarfUtil::size_of_encoded_value(s.encoding)) << int(s.encoding);
    }
    // Each of these keeps the low bytes named in its suffix and clears the rest; a value that is
    // already small enough stays as it is.
    EXPECT_EQ(0x332211u, DwarfUtil::chop_high_bytes_3u(0x44332211u));
    EXPECT_EQ(0x5544332211ull, DwarfUtil::chop_high_bytes_5u(0x8877665544332211ull));
    EXPECT_EQ(0x665544332211ull, DwarfUtil::chop_high_bytes_6u(0x8877665544332211ull));
    EXPECT_EQ(0x77665544332211ull, DwarfUtil::chop_high_bytes_7u(0x8877665544332211ull));
    EXPECT_EQ(0x44332211ull, DwarfUtil::chop_high_bytes_5u(0x44332211u));
}

// ---- Builders --------------------------------------------------------------------------

TEST_F(DwarfUtilTest, SignedConstants) {
    // 0 to 31 have operations of their own, so they take a single byte with no operand.
    for (int32_t v = 0; v < 32; ++v) {
        EXPECT_EQ(Bytes({uint8_t(0x30 + v)}), bytesOf(DwarfUtil::createDwarfSignedConstant(v)));
    }
    // The first value past the single-byte range: the constant operation 0x11 followed by a signed
    // LEB128.
    EXPECT_EQ(Bytes({0x11, 0x20}), bytesOf(DwarfUtil::createDwarfSignedConstant(int32_t(32))));
    EXPECT_EQ(Bytes({0x11, 0x7f}), bytesOf(DwarfUtil::createDwarfSignedConstant(int32_t(-1))));
    // Every value pushes itself.
    for (int32_t v : {-2147483647 - 1, -65, -64, 31, 32, 63, 64, 2147483647}) {
        // The initial 9 is not among the values, so a constant that was never pushed would be
        // noticed.
        EXPECT_EQ(uint32_t(v),
                  DwarfUtil::computeDwarfExpr(DwarfUtil::createDwarfSignedConstant(v), 9));
    }
}

TEST_F(DwarfUtilTest, AddingToAnExpression) {
    const ByteBlock addr = block({0x03, 0x00, 0x80, 0x00, 0x00});
    // The original bytes stay in front; the constant 40 and a plus are appended.
    EXPECT_EQ(Bytes({0x03, 0x00, 0x80, 0x00, 0x00, 0x11, 0x28, 0x22}),
              bytesOf(DwarfUtil::addToDwarfExpr(addr, 40)));
    // Nothing has to be appended for 0, so the data pointer stays the same and no new block is
    // built.
    ByteBlock same = DwarfUtil::addToDwarfExpr(addr, 0);
    EXPECT_EQ(addr.getData(), same.getData()) << "the very same block";
    // With an empty expression there is nothing to add to, so only the constant is written,
    // without a plus.
    EXPECT_EQ(Bytes({0x33}), bytesOf(DwarfUtil::addToDwarfExpr(ByteBlock(), 3)));
    EXPECT_EQ(0x8000u - 5, DwarfUtil::computeDwarfExpr(DwarfUtil::addToDwarfExpr(addr, -5), 0));
    // The extended expression still starts from the initial value: 0x1000 + 0, then + 7.
    EXPECT_EQ(0x1000u + 7, DwarfUtil::computeDwarfExpr(
                               DwarfUtil::addToDwarfExpr(block({0x23, 0x00}), 7), 0x1000));
}

}  // namespace
