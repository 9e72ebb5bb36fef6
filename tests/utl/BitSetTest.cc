/*
 * Checks how bit vectors and four-valued logic vectors are stored, compared, copied and turned
 * into text. The text depends on radix, sign, byte order and field width. One form of toString
 * gets byte order and zero removal as arguments, while the form with a width takes them from the
 * process-wide options object, so tests of the latter run in a fixture that saves and restores it.
 * Logic vectors print as a number only when they hold no X or Z.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "utl/BitSet.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

typedef DataRepresentationOptions Options;

// Restores the process options after each test.
class BitSetPrinting : public ::testing::Test {
  protected:
    // The width form of toString reads these shared options, so the tests need a known start. The
    // old values must be copied before they are overwritten, or TearDown would put back the test's
    // own settings.
    void SetUp() override {
        saved = *Options::singleton();
        Options::singleton()->endianess = Options::NotSet;
        Options::singleton()->removeLeadingZeroes = false;
    }
    void TearDown() override { *Options::singleton() = saved; }
    Options saved;
};

TEST(BitSet, ConstructionAndBits) {
    // A set built from a number holds at most 64 bits, so the count of 70 is cut to 64, and -1
    // sets the top byte to 0xFF.
    BitSet wide(70, -1);
    EXPECT_EQ(64u, wide.getBitCount());
    EXPECT_EQ(0xFF, wide.getBits()[7]);

    BitSet b(12, 0xABC);
    EXPECT_EQ(0xBC, b.getBits()[0]);
    EXPECT_EQ(0x0A, b.getBits()[1]);
    b.setBit(12, true);  // beyond the count: ignored
    EXPECT_EQ(0x0A, b.getBits()[1]);
    // 0xBC is 1011 1100; setting bit 0 gives 0xBD, and clearing bit 2 then gives 1011 1001, which
    // is 0xB9.
    b.setBit(0, true);
    b.setBit(2, false);
    EXPECT_EQ(0xB9, b.getBits()[0]);

    BitSet empty;
    EXPECT_EQ(nullptr, empty.getBits());
    EXPECT_EQ(0u, empty.getBitCount());
    // With a count of 0, index 0 is already out of range, so this must do nothing and not write
    // through the null pointer.
    empty.setBit(0, true);

    BitSet fresh(8, 0x5A);
    fresh.setSignedness(2);
    fresh.init(16);  // replaces the bytes with zeroed ones
    EXPECT_EQ(16u, fresh.getBitCount());
    EXPECT_EQ(0, fresh.getBits()[0]);
    EXPECT_EQ(0, fresh.getBits()[1]);
    EXPECT_EQ(2, fresh.getSignedness());
    fresh.init(0);
    EXPECT_EQ(nullptr, fresh.getBits());
}

TEST(BitSet, EqualityCopyAndMove) {
    BitSet a(12, 0xABC);
    BitSet b(12, 0xABC);
    b.setSignedness(1);
    EXPECT_TRUE(a == b);  // signedness is not compared
    EXPECT_FALSE(a == BitSet(16, 0xABC));
    EXPECT_FALSE(a == BitSet(12, 0xABD));
    EXPECT_TRUE(BitSet() == BitSet());

    // A copy owns its own bytes. A move leaves the source empty but still usable: it is assigned
    // to twice below, with 12 bits and then with 3.
    BitSet copy(a);
    EXPECT_NE(a.getBits(), copy.getBits());
    EXPECT_TRUE(copy == a);
    BitSet moved(std::move(copy));
    EXPECT_TRUE(moved == a);
    EXPECT_EQ(0u, copy.getBitCount());
    copy = moved;
    EXPECT_TRUE(copy == a);
    copy = BitSet(3, 5);
    EXPECT_TRUE(copy == BitSet(3, 5));
}

TEST(BitSet, TextHelpers) {
    // Removal keeps the radix prefix and at least one digit after it, so 0x0000 becomes 0x0 and
    // octal 0000 becomes 00. Radix 10 text stays as it is, and so does text with no spare zero.
    struct RemoveCase {
        const char* in;
        int radix;
        const char* out;
    } removes[] = {
        {"0x0abc", 16, "0xabc"}, {"0x0000", 16, "0x0"}, {"0xabc", 16, "0xabc"},
        {"0005", 8, "05"},       {"0000", 8, "00"},     {"00000101", 2, "101"},
        {"0000", 2, "0"},        {"007", 10, "007"},    {"", 16, ""},
        {"0x", 16, "0x"},        {"0", 8, "0"},
    };
    for (const RemoveCase& c : removes)
        EXPECT_EQ(std::string(c.out), str(BitSetBase::removeLeadingZeroes(c.in, c.radix))) << c.in;
    EXPECT_TRUE(BitSetBase::removeLeadingZeroes(nullptr, 16).isNull());

    // The zeros go right after the prefix when leading is true and at the end when it is false.
    // Text without a prefix gets one, so octal 75 with two zeros becomes 0, 00, 75.
    struct AddCase {
        const char* in;
        unsigned count;
        int radix;
        bool leading;
        const char* out;
    } adds[] = {
        {"0xabc", 1, 16, true, "0x0abc"}, {"0x05", 2, 16, false, "0x0500"},
        {"005", 1, 8, true, "0005"},      {"75", 2, 8, true, "00075"},
        {"101", 3, 2, true, "000101"},    {"abc", 2, 16, true, "0x00abc"},
        {"0x5", 0, 16, true, "0x5"},
    };
    for (const AddCase& c : adds)
        EXPECT_EQ(std::string(c.out), str(BitSetBase::addZeroes(c.in, c.count, c.radix, c.leading)))
            << c.in;

    BitSet b(12, 0xABC);
    char digit[9];
    // The second argument is the highest bit index, the third the number of bits read downward,
    // and the result the number of characters written. Bits 11 to 8 of 0xABC are 1010, hence a.
    EXPECT_EQ(1, b.makeDigit(digit, 11, 4));
    EXPECT_STREQ("a", digit);
    EXPECT_EQ(1, b.makeDigit(digit, 13, 4));  // bits 13, 12 read as 0: 0010 -> bits 11,10 = 1,0
    EXPECT_STREQ("2", digit);
    EXPECT_EQ(3, b.makeDigit(digit, 11, 12));
    EXPECT_STREQ("abc", digit);
}

TEST_F(BitSetPrinting, SpecimenPrints) {
    BitSet abc(12, 0xABC);
    // A width of 0 asks for no grouping. Hex has two digits for each stored byte, so 12 bits fill
    // four; octal needs three digits for 8 bits after its prefix zero, hence 0005.
    EXPECT_EQ("0x0abc", str(abc.toString(16, false, 0u)));
    EXPECT_EQ("0x0abc", str(abc.toString(16, true, 0u)));  // radix 16 stays unsigned
    BitSet five(8, 5);
    EXPECT_EQ("00000101", str(five.toString(2, false, 0u)));
    EXPECT_EQ("0005", str(five.toString(8, false, 0u)));
    EXPECT_EQ("5", str(five.toString(10, false, 0u)));
    EXPECT_EQ("0x05", str(five.toString(16, false, 0u)));

    Options::singleton()->removeLeadingZeroes = true;
    EXPECT_EQ("0xabc", str(abc.toString(16, false, 0u)));
    EXPECT_EQ("101", str(five.toString(2, false, 0u)));
    EXPECT_EQ("05", str(five.toString(8, false, 0u)));
}

TEST(BitSetConversion, Table) {
    // A signedness of 1 or 2 overrides isSigned, and 0 lets it decide. A signed decimal takes its
    // sign from the top bit of the count, so the 4-bit value 0x8 gives -8. In big-endian order the
    // first stored byte is the most significant: 0x0201, stored as 0x01, 0x02, reads as 0x0102 and
    // prints 258.
    struct Case {
        unsigned bits;
        long long value;
        int signedness;
        int radix;
        bool isSigned;
        Options::EndianessInfo order;
        bool removeZeroes;
        const char* text;
    } cases[] = {
        // radix 2
        {4, 0xA, 0, 2, true, Options::NotSet, false, "1010"},
        {1, 0, 0, 2, false, Options::NotSet, true, "0"},
        // decimal: number path unsigned, decimal path signed
        {8, 0xFF, 0, 10, false, Options::NotSet, false, "255"},
        {8, 0xFF, 0, 10, true, Options::NotSet, false, "-1"},
        {8, 0x7F, 0, 10, true, Options::NotSet, false, "127"},
        {4, 0x8, 0, 10, true, Options::NotSet, false, "-8"},
        {8, 0xFF, 1, 10, false, Options::NotSet, false, "-1"},  // forced signed
        {8, 0xFF, 2, 10, true, Options::NotSet, false, "255"},  // forced unsigned
        {64, -1, 0, 10, false, Options::NotSet, false, "18446744073709551615"},
        {64, -1, 0, 10, true, Options::NotSet, false, "-1"},
        {64, 0x7FFFFFFFFFFFFFFFLL, 0, 10, true, Options::NotSet, false, "9223372036854775807"},
        // hex: number path, padded to 2 digits per byte
        {1, 1, 0, 16, false, Options::NotSet, false, "0x01"},
        {16, 0x0012, 0, 16, false, Options::NotSet, false, "0x0012"},
        {16, 0x0012, 0, 16, false, Options::LittleEndian, true, "0x12"},
        {40, 0x12, 0, 16, false, Options::NotSet, false, "0x0000000012"},
        {40, 0x100000000LL, 0, 16, false, Options::NotSet, false, "0x0100000000"},
        {64, -1, 0, 16, true, Options::NotSet, false, "0xffffffffffffffff"},
        {64, 1, 0, 16, false, Options::NotSet, false, "0x0000000000000001"},
        // octal: number path unsigned, digit path signed
        {9, 0x1FF, 0, 8, false, Options::NotSet, false, "00000777"},  // prefix + 4 zeros
        {9, 0x1FF, 0, 8, true, Options::NotSet, false, "0777"},
        {8, 5, 0, 8, true, Options::NotSet, false, "0005"},
        {8, 5, 0, 8, true, Options::NotSet, true, "05"},
        {64, -1, 0, 8, false, Options::NotSet, false, "00001777777777777777777777"},
        // big-endian byte order: the bytes in memory order
        {12, 0xABC, 0, 16, false, Options::BigEndian, false, "0xbc0a"},
        {16, 0x0A0C, 0, 16, false, Options::BigEndian, false, "0x0c0a"},
        {16, 0x0A0C, 0, 16, false, Options::BigEndian, true, "0xc0a"},
        {16, 0, 0, 16, false, Options::BigEndian, false, "0x0000"},
        {64, 0x0102030405060708LL, 0, 16, false, Options::BigEndian, false, "0x0807060504030201"},
        {16, 0x0201, 0, 10, false, Options::BigEndian, false, "258"},
        // other radices
        {8, 5, 0, 3, false, Options::NotSet, false, "5"},
        {8, 5, 0, 3, true, Options::NotSet, false, ""},
        {0, 0, 0, 16, false, Options::NotSet, false, ""},
    };
    for (const Case& c : cases) {
        BitSet b(c.bits, c.value);
        b.setSignedness(c.signedness);
        EXPECT_EQ(std::string(c.text),
                  str(b.toString(c.radix, c.isSigned, c.order, c.removeZeroes)))
            << c.bits << " bits, value " << c.value << ", radix " << c.radix
            << (c.isSigned ? " signed" : "") << ", order " << c.order;
    }
}

TEST(BitSetConversion, WideSets) {
    // 72 bits: more than 8 bytes always take the digit or decimal path.
    BitSet b;
    // The constructor from a number stops at 64 bits, so a wider set is sized with init and filled
    // bit by bit. The value is 2^71 + 1; as signed, bit 71 is the sign and gives -2^71 + 1.
    b.init(72);
    b.setBit(71, true);
    b.setBit(0, true);
    EXPECT_EQ("0x800000000000000001", str(b.toString(16, false, Options::NotSet, false)));
    EXPECT_EQ("0x800000000000000001", str(b.toString(16, false, Options::BigEndian, false)));
    EXPECT_EQ("2361183241434822606849", str(b.toString(10, false, Options::NotSet, false)));
    EXPECT_EQ("-2361183241434822606847", str(b.toString(10, true, Options::NotSet, false)));
    EXPECT_EQ("0400000000000000000000001", str(b.toString(8, false, Options::NotSet, false)));
    EXPECT_EQ(72u, str(b.toString(2, false, Options::NotSet, false)).size());
    BitSet low;
    low.init(72);
    low.setBit(3, true);
    EXPECT_EQ("0x8", str(low.toString(16, false, Options::NotSet, true)));
}

TEST(BitSetConversion, BitsPastTheCountReadAsZero) {
    // Foreign memory with junk above the 12 bits of the vector.
    const unsigned char bytes[2] = {0xBC, 0xFA};
    // The bytes read as 0xFABC, low byte first, but bits 12 to 15 lie beyond the count, so each
    // radix below must print 0xABC, which is 2748 or octal 5274.
    BitSetWrapper w(12, bytes);
    EXPECT_EQ("0x0abc", str(w.toString(16, false, Options::NotSet, false)));
    EXPECT_EQ("2748", str(w.toString(10, false, Options::NotSet, false)));
    EXPECT_EQ("101010111100", str(w.toString(2, false, Options::NotSet, false)));
    EXPECT_EQ("05274", str(w.toString(8, true, Options::NotSet, false)));
}

// A set narrower than its field is padded with leading zeros whatever the
// byte order: it keeps its value (a one-byte payload 0x0b on a 32-bit bus is
// 0x0000000b; trailing zeros made it 0x0b000000).
TEST_F(BitSetPrinting, NarrowSetsArePaddedWithLeadingZerosInEveryByteOrder) {
    const BitSet eight(8, 5);
    const BitSet eleven(8, 0x0b);
    const unsigned char payload[2] = {0x0b, 0x30};
    const BitSetWrapper twoBytes(16, payload);
    struct Case {
        const BitSetBase* set;
        int radix;
        // The width sets the digit count for the radix: 16 bits take four digits in hex, sixteen
        // in binary, and six in octal plus the prefix zero.
        unsigned width;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {&eight,    16, 16u, "0x0005"},
        {&eight,     2, 16u, "0000000000000101"},
        {&eight,     8, 16u, "0000005"},
        {&eight,    10, 16u, "5"},              // radix 10 ignores the width
        {&eleven,   16, 32u, "0x0000000b"},
        {&twoBytes, 16, 32u, "0x0000300b"},     // the grouped form's value, low byte first
    };
    // clang-format on
    for (Options::EndianessInfo order :
         {Options::NotSet, Options::LittleEndian, Options::BigEndian}) {
        Options::singleton()->endianess = order;
        for (const Case& c : cases) {
            // Big-endian: two bytes are swapped, and octal digits come from
            // the top of a 64-bit word (the conversion's own rule).
            if (order == Options::BigEndian && (c.set == &twoBytes || c.radix == 8)) continue;
            EXPECT_EQ(c.text, str(c.set->toString(c.radix, false, c.width)))
                << "byte order " << order << ", radix " << c.radix << ", width " << c.width;
        }
    }
    // In this order 0x0b, first in memory, is the high byte, so the value is 0x0b30, and the
    // padding still goes in front.
    Options::singleton()->endianess = Options::BigEndian;
    EXPECT_EQ("0x00000b30", str(twoBytes.toString(16, false, 32u)));
    // Removal also strips the zeros that the width would add, so 0x0005 comes out as 0x5.
    Options::singleton()->removeLeadingZeroes = true;
    EXPECT_EQ("0x5", str(eight.toString(16, false, 16u)));
}

TEST_F(BitSetPrinting, FieldWidths) {
    // Chunks are printed from the low end and joined by underscores: 0x123456 in 16-bit chunks
    // gives 0x3456, then the remaining byte 0x12, which is not padded to the chunk size.
    BitSet b24(24, 0x123456);
    EXPECT_EQ("0x3456_0x12", str(b24.toString(16, false, 16u)));
    EXPECT_EQ("0x56_0x34_0x12", str(b24.toString(16, false, 8u)));
    EXPECT_EQ("0x123456", str(b24.toString(16, false, 24u)));  // width = count
    EXPECT_EQ("0x123456", str(b24.toString(16, false, 0u)));
    EXPECT_EQ("0x123456", str(b24.toString(16, false, 4096u)));
    EXPECT_EQ("0x00123456", str(b24.toString(16, false, 32u)));  // little-endian: leading
    // Chunks of 12 bits round up to 2 bytes; the chunk printing is signed on
    // request.
    BitSet b32(32, 0x80FF7F01LL);
    EXPECT_EQ("0x7f01_0x80ff", str(b32.toString(16, true, 12u)));
    // 0x7f01 is octal 077401 and 0x80ff is 100377, each after a prefix zero; the second gets no
    // minus sign although its top bit is set.
    EXPECT_EQ("0077401_0100377", str(b32.toString(8, true, 16u)));
}

TEST(DataRepresentationOptions, Environment) {
    // The constructor reads both variables, so they must be cleared first or the caller's
    // environment would decide the result.
    unsetenv("V2_HAS_LITTLE_ENDIAN");
    unsetenv("V2_HAS_REMOVE_LEADING_ZEROES");
    Options unset;
    EXPECT_EQ(Options::NotSet, unset.endianess);
    EXPECT_FALSE(unset.removeLeadingZeroes);

    setenv("V2_HAS_LITTLE_ENDIAN", "0", 1);
    setenv("V2_HAS_REMOVE_LEADING_ZEROES", "1", 1);
    Options big;
    EXPECT_EQ(Options::BigEndian, big.endianess);
    EXPECT_TRUE(big.removeLeadingZeroes);

    setenv("V2_HAS_LITTLE_ENDIAN", "1yes", 1);
    setenv("V2_HAS_REMOVE_LEADING_ZEROES", "0", 1);
    big.setOptions();  // never turns removal off again
    EXPECT_EQ(Options::LittleEndian, big.endianess);
    EXPECT_TRUE(big.removeLeadingZeroes);

    // Unlike setOptions, this call can turn removal off; it changes the same object and returns
    // its address.
    EXPECT_EQ(&big, big.resetOptions(false, false));
    EXPECT_EQ(Options::BigEndian, big.endianess);
    EXPECT_FALSE(big.removeLeadingZeroes);
    unsetenv("V2_HAS_LITTLE_ENDIAN");
    unsetenv("V2_HAS_REMOVE_LEADING_ZEROES");

    EXPECT_EQ(Options::singleton(), Options::singleton());
}

// Builds a set from text whose last character is index 0: XZ10 puts 0 at index 0 and X at index 3.
// A character other than 1, Z or X becomes 0, and empty text gives an empty set.
ScLogicSet logic(const char* topDown) {
    // Characters from the highest index down, as the set prints them.
    unsigned n = unsigned(std::string(topDown).size());
    ScLogicSet s(n);
    for (unsigned i = 0; i < n; ++i) {
        char c = topDown[n - 1 - i];
        s.setValue(i, c == '1'   ? ScLogicSet::Value_1
                      : c == 'Z' ? ScLogicSet::Value_Z
                      : c == 'X' ? ScLogicSet::Value_X
                                 : ScLogicSet::Value_0);
    }
    return s;
}

TEST(ScLogicSet, PackingAndEquality) {
    ScLogicSet s = logic("XZ10");
    EXPECT_EQ(0xE4, s.getValues()[0]);  // 3<<6 | 2<<4 | 1<<2 | 0
    EXPECT_EQ(ScLogicSet::Value_Z, s.getValue(2));
    EXPECT_EQ(ScLogicSet::Value_0, s.getValue(9));
    EXPECT_TRUE(s == logic("XZ10"));
    EXPECT_FALSE(s == logic("XZ11"));
    EXPECT_FALSE(s == logic("0XZ10"));
    EXPECT_TRUE(ScLogicSet() == ScLogicSet());
    EXPECT_EQ(nullptr, ScLogicSet().getValues());
    ScLogicSet copy(s);
    EXPECT_NE(s.getValues(), copy.getValues());
    EXPECT_TRUE(copy == s);
    EXPECT_EQ('Z', ScLogicSet::valueToChar(ScLogicSet::Value_Z));
}

// Index 0 is the lowest bit of the digit, digits above 9 are upper case, and X outranks Z, which
// outranks plain bits. A count of 0 gives the digit 0.
TEST(ScLogicSet, ValuesToChar) {
    typedef ScLogicSet::Value V;
    const V v0 = ScLogicSet::Value_0, v1 = ScLogicSet::Value_1, z = ScLogicSet::Value_Z,
            x = ScLogicSet::Value_X;
    V a[] = {v0, v1, v0, v1};  // index 3 most significant: 1010
    EXPECT_EQ('A', ScLogicSet::valuesToChar(a, 4));
    V b[] = {v1, v0, v0, v1};
    EXPECT_EQ('9', ScLogicSet::valuesToChar(b, 4));
    V c[] = {x, z, v1};
    EXPECT_EQ('X', ScLogicSet::valuesToChar(c, 3));  // an X after a Z still wins
    V d[] = {v1, z};
    EXPECT_EQ('Z', ScLogicSet::valuesToChar(d, 2));
    EXPECT_EQ('0', ScLogicSet::valuesToChar(a, 0));
}

TEST(ScLogicSet, Printing) {
    // One Z makes the set print value by value whatever the radix. Otherwise digits are grouped
    // from index 0, without a prefix: 10110 splits into 1 0110 for hex 16 and 10 110 for octal 26.
    // In signed decimal the top value is the sign, so a lone 1 is -1.
    struct Case {
        const char* values;
        int radix;
        bool isSigned;
        const char* text;
    } cases[] = {
        {"10Z1", 2, false, "10Z1"},   {"10Z1", 8, false, "10Z1"}, {"10Z1", 10, true, "10Z1"},
        {"10Z1", 16, false, "10Z1"},  {"10110", 16, false, "16"}, {"10110", 8, false, "26"},
        {"10110", 2, false, "10110"}, {"10110", 10, false, "22"}, {"11111111", 16, false, "FF"},
        {"1111", 10, true, "-1"},     {"0111", 10, true, "7"},    {"1111", 10, false, "15"},
        {"", 16, false, ""},          {"1", 10, true, "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.text), str(logic(c.values).toString(c.radix, c.isSigned)))
            << c.values << " radix " << c.radix;

    std::string ones64(64, '1');
    EXPECT_EQ("-1", str(logic(ones64.c_str()).toString(10, true)));
    EXPECT_EQ("18446744073709551615", str(logic(ones64.c_str()).toString(10, false)));
    // Sixty-five values no longer fit a 64-bit integer, so the decimal text must be made without
    // one; as signed, the top 1 has the weight -2^64.
    std::string big = "1" + std::string(64, '0');  // 2^64 in 65 values
    EXPECT_EQ("18446744073709551616", str(logic(big.c_str()).toString(10, false)));
    EXPECT_EQ("-18446744073709551616", str(logic(big.c_str()).toString(10, true)));

    ScLogicSet n = logic("1011");
    EXPECT_TRUE(n.isNumber());
    // The number is read as unsigned: 1011 gives 11, not -5.
    EXPECT_EQ(11, n.getNumber());
    EXPECT_FALSE(logic("1X").isNumber());
}

}  // namespace
}  // namespace _jyx_telva_utl
