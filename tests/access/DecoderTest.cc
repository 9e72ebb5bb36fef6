// The value accessors on both read policies (in place over the image, and
// through the watch hooks, directly and through "gdb_read_mem"), and the
// watch texts of every value kind in every radix letter.
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AccessTestSupport.h"
#include "access/Accessors.h"
#include "access/WatchFactory.h"
#include "types/LambdaAndType.h"

namespace access_test {
namespace {

using _jyx_telva_utl::BitSet;
using _jyx_telva_utl::ScLogicSet;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;

std::string show(const BitSet& s) {
    String t =
        s.toString(2, false, _jyx_telva_utl::DataRepresentationOptions::EndianessInfo(0), false);
    return std::to_string(s.getBitCount()) + ":" + (t.isNull() ? "" : t.c_str());
}
std::string show(const ScLogicSet& s) {
    String t = s.toString(2, false);
    return t.isNull() ? "" : t.c_str();
}
std::string show(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }
std::string show(bool v) { return v ? "1" : "0"; }
std::string show(int v) { return std::to_string(v); }
std::string show(LogicCode v) { return std::to_string(v.code); }

class DecoderTest : public AccessTest {
  protected:
    // The value of accessor A<Policy> at `address` on the trace side, on the
    // watch side with direct hooks and with the evaluator's hooks; all three
    // must agree. Failures read as "<message>".
    template <template <class> class A>
    std::string readAll(uint32_t address) {
        auto one = [&](auto read) -> std::string {
            try {
                return show(read());
            } catch (Exception* e) {
                return "<" + std::string(e->front().c_str()) + ">";
            }
        };
        std::string traced = one([&] { return A<trace::Access>(at(address)).read(); });
        useDirectHooks();
        std::string watched = one([&] { return A<watch::Access>(at(address)).read(); });
        watch::installDebuggerHooks();
        std::string debugger = one([&] { return A<watch::Access>(at(address)).read(); });
        useDirectHooks();
        // The hooks name the address they cannot read where the trace side
        // makes its own pointer check.
        auto same = [&](const std::string& other) {
            if (traced == "<Unhandled C Exception>" &&
                other.rfind("<Cannot access memory at address", 0) == 0) {
                return;
            }
            EXPECT_EQ(traced, other) << "at " << address;
        };
        same(watched);
        same(debugger);
        return traced;
    }

    const watch::Watch* watchOf(Accessible::AccessType code, uint32_t address, char radix) {
        const LambdaAndType* path = keep(new LambdaAndType(at(address), TypePointer()));
        return keep(watch::createWatch(path, code, radix));
    }
    std::string text(Accessible::AccessType code, uint32_t address, char radix) {
        return textOf(watchOf(code, address, radix));
    }
};

TEST_F(DecoderTest, SystemCValuesReadTheSameOnBothPolicies) {
    uint32_t bit = image.alloc(8);
    image.put8(bit + 4, 1);
    EXPECT_EQ("1", readAll<ScBitAccess>(bit));
    uint32_t logic = image.alloc(8);
    image.put32(logic + 4, 2);
    EXPECT_EQ("2", readAll<ScLogicAccess>(logic));

    // 64 bits of value at most: a damaged length of 70 gives 64 bits.
    EXPECT_EQ("8:11111111", readAll<ScIntAccess>(scInt(8, ~0ull)));
    EXPECT_EQ("64:" + std::string(63, '0') + "1", readAll<ScIntAccess>(scInt(70, 1)));
    EXPECT_EQ("12:101010111100", readAll<ScUIntAccess>(scInt(12, 2748)));

    // An sc_bv of 40 bits: bit 33 is bit 1 of the second word.
    uint32_t bv = vector(40, 2, image.words({0x1, 0x2}));
    EXPECT_EQ("40:" + std::string(6, '0') + "10" + std::string(31, '0') + "1",
              readAll<ScBitVectorAccess>(bv));
    // data 1 control 1 is X, data 0 control 1 is Z.
    uint32_t lv = vector(4, 1, image.words({0xA}), image.words({0xC}));
    EXPECT_EQ("XZ10", readAll<ScLogicVectorAccess>(lv));

    uint32_t fifo = image.alloc(40);
    image.put32(fifo + 28, 5);
    image.put32(fifo + 32, 2);
    EXPECT_EQ("3", readAll<ScFifoAccess>(fifo));

    // Big numbers: an sc_biguint of 8 bits (nbits 9) holding 200; an
    // sc_bigint of 8 bits holding -5 and 5 (sign and magnitude).
    EXPECT_EQ("8:11001000", readAll<ScBigUIntAccess>(big(0, 9, {200})));
    EXPECT_EQ("9:111111011", readAll<ScBigIntAccess>(big(-1, 8, {5})));
    EXPECT_EQ("9:000000101", readAll<ScSignedAccess>(big(1, 8, {5})));
    EXPECT_EQ("8:11001000", readAll<ScUnsignedAccess>(big(0, 9, {200})));
    // 31 bits over two 30-bit digits: bit 30 is bit 0 of the second digit.
    EXPECT_EQ("31:1" + std::string(29, '0') + "1", readAll<ScBigUIntAccess>(big(0, 32, {1, 1})));
}

TEST_F(DecoderTest, StringsOnBothPolicies) {
    uint32_t pointer = image.alloc(4);
    image.put32(pointer, image.text("abcdef"));
    EXPECT_EQ("abcdef", readAll<StringAccess>(pointer));
    {
        // The trace side cuts at the current limit (below 1: no cut); the
        // watch side always asks for 256.
        _jyx_telva_utl::Local<int32_t> limit(light::stringLimit, 3);
        EXPECT_EQ("abc", show(StringAccess<trace::Access>(at(pointer)).read()));
        EXPECT_EQ("abcdef", show(StringAccess<watch::Access>(at(pointer)).read()));
    }
    {
        _jyx_telva_utl::Local<int32_t> limit(light::stringLimit, 0);
        EXPECT_EQ("abcdef", show(StringAccess<trace::Access>(at(pointer)).read()));
    }
    // A null char* is the bad-address report on the trace side.
    uint32_t null = image.alloc(4);
    EXPECT_EQ("<Unhandled C Exception>", readAll<StringAccess>(null));

    // sc_string: rep -> third word -> characters; null on the way is null.
    uint32_t rep = image.words({0, 0, image.text("hello")});
    uint32_t s = image.words({rep});
    EXPECT_EQ("hello", readAll<ScStringAccess>(s));
    EXPECT_EQ("<null>", readAll<ScStringAccess>(image.words({0})));
    EXPECT_EQ("<null>", readAll<ScStringAccess>(image.words({image.words({0, 0, 0})})));
}

TEST_F(DecoderTest, BadObjectsAreBadAddressesOnBothPolicies) {
    const char* bad = "<Unhandled C Exception>";
    uint32_t data = image.alloc(4 * 4096);
    EXPECT_EQ(bad, readAll<ScBitVectorAccess>(vector(8, 0, data)));
    EXPECT_EQ(bad, readAll<ScBitVectorAccess>(vector(8, 5000, data)));
    EXPECT_EQ(bad, readAll<ScBitVectorAccess>(vector(0, 1, data)));
    EXPECT_EQ(bad, readAll<ScBitVectorAccess>(vector(33, 1, data)));
    EXPECT_EQ(bad, readAll<ScLogicVectorAccess>(vector(4, 4097, data, data)));
    // The word counts are checked before any data is read.
    EXPECT_EQ(bad, readAll<ScBitVectorAccess>(vector(8, 5000, 0)));
    // Big numbers: digit counts 0 and huge, bits beyond 30 per digit
    // (unsigned classes count nbits - 1).
    EXPECT_EQ(bad, readAll<ScSignedAccess>(big(0, 8, {})));
    uint32_t huge = big(0, 8, {1});
    image.put32(huge + 12, 0x7fffffff);
    EXPECT_EQ(bad, readAll<ScSignedAccess>(huge));
    EXPECT_EQ(bad, readAll<ScSignedAccess>(big(0, 31, {1})));
    EXPECT_EQ("30:" + std::string(29, '0') + "1", readAll<ScBigUIntAccess>(big(0, 31, {1})));
    EXPECT_EQ(bad, readAll<ScBigUIntAccess>(big(0, 32, {1})));
    EXPECT_EQ(bad, readAll<ScBigUIntAccess>(big(0, 1, {1})));
    // A null digit pointer: the trace side's pointer check, the hook's error
    // on the watch side.
    uint32_t noDigits = big(0, 8, {1});
    image.put32(noDigits + 16, 0);
    EXPECT_EQ(bad, readAll<ScBigIntAccess>(noDigits));
    // A layout size of 0 (values not set) is a bad object too.
    light::SystemCFriend::sc_bit_helper::size = 0;
    EXPECT_EQ(bad, readAll<ScBitAccess>(image.alloc(8)));
}

TEST_F(DecoderTest, AcIntAndAcFixedValues) {
    auto acInt = [&](uint32_t address, int32_t width, bool isSigned) {
        AcIntAccess<trace::Access> traced(at(address), width, isSigned);
        AcIntAccess<watch::Access> watched(at(address), width, isSigned);
        BitSet a = traced.read(), b = watched.read();
        EXPECT_EQ(show(a), show(b));
        EXPECT_EQ(a.getSignedness(), b.getSignedness());
        return std::to_string(a.getSignedness()) + "/" + show(a);
    };
    EXPECT_EQ("1/12:111111111111", acInt(image.words({0xffffffff}), 12, true));
    EXPECT_EQ("2/12:111111111111", acInt(image.words({4095, 0}), 12, false));
    EXPECT_EQ("1/4:0101", acInt(image.words({5, 0, 0, 0}), 100, true));
    EXPECT_EQ("1/4:1010", acInt(image.words({0xfffffffa, ~0u, ~0u, ~0u}), 100, true));
    EXPECT_EQ("1/1:0", acInt(image.words({0, 0, 0, 0}), 100, true));
    EXPECT_EQ("1/1:1", acInt(image.words({~0u, ~0u, ~0u, ~0u}), 100, true));

    // The worked examples: W, I, S, stored bits.
    struct Row {
        int32_t W, I;
        bool S;
        std::initializer_list<uint32_t> words;
        const char* text;
    };
    const Row rows[] = {
        {8, 4, true, {0xfffffff8}, "-0.5"},
        {8, 8, true, {0xffffff80}, "-128"},
        {6, 3, false, {0x2B}, "5.375"},
        {4, 6, false, {0x3}, "12"},
        {4, 0, false, {0x1}, "0.0625"},
        {4, 0, true, {0xffffffff}, "-0.0625"},
        {8, 4, true, {0}, "0"},
        {8, -2, false, {0x1, 0}, "0.0009765625"},
        {70, 70, true, {0, 0, 0xffffffe0}, "-590295810358705651712"},
        {64, 64, false, {~0u, ~0u, 0}, "18446744073709551615"},
        {2, 1, true, {0xfffffffe}, "-1"},
    };
    for (const Row& r : rows) {
        uint32_t v = image.words(r.words);
        AcFixedParameters p;
        p.W = r.W;
        p.I = r.I;
        p.S = r.S;
        EXPECT_EQ(r.text, show(AcFixedAccess<trace::Access>(at(v), p).read())) << r.W << "," << r.I;
        EXPECT_EQ(r.text, show(AcFixedAccess<watch::Access>(at(v), p).read())) << r.W << "," << r.I;
    }
}

// SystemC's fixed-point values: a representation behind a pointer (words
// of the magnitude, the units' word, the sign, the state) and the fast
// forms' double, in the texts the program's to_string() gives them
// (SystemC 2.3.4's, as a program printed them); what is no number is the
// bad-address report.
TEST_F(DecoderTest, SystemCFixedPointValues) {
    // The representation's layout made here: its five words in order.
    ScFixedLayout rep;
    rep.valueShift = 4;
    rep.repSize = 20;
    rep.arrayShift = 0;
    rep.sizeShift = 4;
    rep.wpShift = 8;
    rep.signShift = 12;
    rep.stateShift = 16;
    auto text = [&](uint32_t object, const ScFixedLayout& layout) {
        auto one = [&](auto access) -> std::string {
            try {
                return show(access.read());
            } catch (Exception* e) {
                return "<" + std::string(e->front().c_str()) + ">";
            }
        };
        const std::string traced = one(ScFixedAccess<trace::Access>(at(object), layout));
        EXPECT_EQ(traced, one(ScFixedAccess<watch::Access>(at(object), layout)));
        return traced;
    };
    // clang-format off
    const struct {
        std::initializer_list<uint32_t> mantissa;
        int32_t wp, sign, state;
        const char* text;
    } values[] = {
        {{0, 0x40000000, 3, 0},          2, -1, 0, "-3.25"},
        {{0x02000000, 0, 0x20000000, 0}, 2,  1, 0, "536870912.000000000001818989403545856475830078125"},
        {{0, 0x80000000, 0, 0},          2,  1, 0, ".5"},
        {{0, 0x10000000, 0, 0},          2, -1, 0, "-.0625"},
        {{0, 0, 0, 0},                   2, -1, 0, "0"},
        {{0, 0, 1024, 0},                2,  1, 0, "1024"},
        {{1},                            1,  1, 0, ".00000000023283064365386962890625"},
        {{5},                           -1,  1, 0, "21474836480"},
        {{0, 0, 1, 0},                   2,  1, 1, "<Unhandled C Exception>"},  // infinity
        {{0, 0, 1, 0},                   2,  1, 2, "<Unhandled C Exception>"},  // not a number
    };
    // clang-format on
    for (const auto& v : values) {
        const uint32_t words = image.words(v.mantissa);
        const uint32_t representation =
            image.words({words, uint32_t(v.mantissa.size()), uint32_t(v.wp), uint32_t(v.sign),
                         uint32_t(v.state)});
        EXPECT_EQ(v.text, text(image.words({0, representation}), rep)) << v.text;
    }
    // A mantissa of no words, or of more than an AC width, and units far
    // beyond it: damage.
    for (uint32_t count : {0u, 0x10000u}) {
        const uint32_t representation = image.words({image.words({1}), count, 1, 1, 0});
        EXPECT_EQ("<Unhandled C Exception>", text(image.words({0, representation}), rep)) << count;
    }
    const uint32_t far = image.words({image.words({1}), 1, 0x7fffffff, 1, 0});
    EXPECT_EQ("<Unhandled C Exception>", text(image.words({0, far}), rep));
    // Not found in the program's types: no value.
    EXPECT_EQ("<Unhandled C Exception>", text(image.words({0, far}), ScFixedLayout()));

    ScFixedLayout fast;
    fast.fast = true;
    fast.valueShift = 8;
    for (const auto& v : std::vector<std::pair<double, const char*>>{
             {-1.23455810546875, "-1.23455810546875"},
             {0.0, "0"},
             {-0.0, "0"},
             {0.5, ".5"},
             {-0.09375, "-.09375"},
             {1e20, "100000000000000000000"},
             {0.1, ".1000000000000000055511151231257827021181583404541015625"},
             {std::nan(""), "<Unhandled C Exception>"},
         }) {
        const uint32_t object = image.alloc(16);
        std::memcpy(image.at(object + 8), &v.first, sizeof v.first);
        EXPECT_EQ(v.second, text(object, fast)) << v.first;
    }
}

// ---------------------------------------------------------------- texts

TEST_F(DecoderTest, IntegerTextsInEveryRadixLetter) {
    uint32_t minusOne = image.words({0xffffffff, 0xffffffff});
    uint32_t u255 = image.words({255, 0});
    uint32_t zero = image.words({0, 0});
    uint32_t ten = image.words({10});
    struct Row {
        const char* radixes;
        const char* int_1;  // int -1
        const char* uint255;
        const char* short_1;
        const char* zero;
    };
    const Row rows[] = {
        {"dD", "-1", "255", "-1", "0"},
        // The natural radix (and any letter without a base) as gdb prints
        // a number.
        {"uq", "-1", "255", "-1", "0"},
        {"oO", "037777777777", "0377", "0177777", "00"},
        {"hx", "0xffffffff", "0xff", "0xffff", "0x0"},
        {"HX", "0xFFFFFFFF", "0xFF", "0xFFFF", "0x0"},
        {"bB", "11111111111111111111111111111111", "11111111", "1111111111111111", "0"},
    };
    for (const Row& r : rows) {
        for (const char* c = r.radixes; *c != '\0'; ++c) {
            SCOPED_TRACE(std::string("radix ") + *c);
            EXPECT_EQ(r.int_1, text(26, minusOne, *c));
            EXPECT_EQ(r.int_1, text(18, minusOne, *c));  // long: 4 bytes
            EXPECT_EQ(r.uint255, text(27, u255, *c));
            // An address (19) in the natural radix: lower-case hex, as gdb
            // prints a pointer; in a radix chosen, that radix.
            const bool natural = *c == 'u' || *c == 'q';
            EXPECT_EQ(natural ? "0xff" : r.uint255, text(19, u255, *c));
            EXPECT_EQ(natural ? "0x0" : r.zero, text(19, zero, *c));
            EXPECT_EQ(r.uint255, text(
                                     13,
                                     [&] {  // an sc_fifo holding 255
                                         uint32_t f = image.alloc(40);
                                         image.put32(f + 28, 300);
                                         image.put32(f + 32, 45);
                                         return f;
                                     }(),
                                     *c));
            EXPECT_EQ(r.short_1, text(22, minusOne, *c));
            for (Accessible::AccessType code : {18, 22, 23, 24, 25, 26, 27}) {
                EXPECT_EQ(r.zero, text(code, zero, *c)) << code;
            }
        }
    }
    EXPECT_EQ(std::string(64, '1'), text(24, minusOne, 'b'));
    EXPECT_EQ("0xffffffffffffffff", text(25, minusOne, 'x'));
    EXPECT_EQ("18446744073709551615", text(25, minusOne, 'd'));
    EXPECT_EQ("-1", text(24, minusOne, 'd'));
    EXPECT_EQ("65535", text(23, minusOne, 'd'));

    // One-byte integers through a base.
    EXPECT_EQ("0xff", text(21, u255, 'x'));
    EXPECT_EQ("255", text(21, u255, 'd'));
    EXPECT_EQ("11111111", text(21, u255, 'b'));
    EXPECT_EQ("377", text(21, u255, 'o'));
    EXPECT_EQ("0xffffffff", text(20, minusOne, 'x'));
    EXPECT_EQ("-1", text(20, minusOne, 'd'));
    const char* tens[][2] = {{"b", "00001010"}, {"o", "012"},  {"x", "0x0a"},
                             {"H", "0x0a"},     {"q", "0x0a"}, {"d", "10"}};
    for (auto& t : tens) {
        EXPECT_EQ(t[1], text(20, ten, t[0][0]));
        EXPECT_EQ(t[1], text(21, ten, t[0][0]));
    }
}

TEST_F(DecoderTest, OtherValueTextsIgnoreOrFollowTheRadix) {
    uint32_t f = image.alloc(4);
    float one5 = 1.5f;
    std::memcpy(image.at(f), &one5, 4);
    uint32_t d = image.alloc(8);
    double large = 1e20;
    std::memcpy(image.at(d), &large, 8);
    uint32_t ld = image.alloc(12);
    long double minus = -2.5L;
    std::memcpy(image.at(ld), &minus, 10);
    image.put8(ld + 10, 0x55);  // padding of the 12 bytes: not part of the value
    for (char radix : std::string("bdoxHXq")) {
        EXPECT_EQ("1.5", text(14, f, radix));
        EXPECT_EQ("1e+20", text(15, d, radix));
        EXPECT_EQ("-2.5", text(16, ld, radix));
    }
    uint32_t t = image.words({1});
    EXPECT_EQ("1", text(1, t, 'x'));
    EXPECT_EQ("1", text(43, t, 'x'));
    EXPECT_EQ("0", text(1, image.words({0}), 'b'));
    uint32_t bit = image.alloc(8);
    EXPECT_EQ("0", text(2, bit, 'd'));
    for (uint32_t code = 0; code < 5; ++code) {
        uint32_t logic = image.words({0, code});
        EXPECT_EQ(std::string(1, "01ZXX"[code]), text(3, logic, 'x'));
    }

    // Bit sets with the fallback bases and signedness of their codes.
    uint32_t int8 = scInt(8, ~0ull);
    EXPECT_EQ("-1", text(6, int8, 'd'));
    EXPECT_EQ("0xff", text(6, int8, 'x'));
    EXPECT_EQ("0xff", text(6, int8, 'q'));
    EXPECT_EQ("11111111", text(6, int8, 'b'));
    EXPECT_EQ("255", text(7, int8, 'd'));
    EXPECT_EQ("0x0abc", text(7, scInt(12, 2748), 'x'));
    uint32_t bv = vector(4, 1, image.words({0xA}));
    EXPECT_EQ("1010", text(4, bv, 'b'));
    EXPECT_EQ("1010", text(4, bv, 'q'));
    EXPECT_EQ("10", text(4, bv, 'd'));
    uint32_t lv = vector(4, 1, image.words({0xA}), image.words({0xC}));
    for (char radix : std::string("bdoxq")) EXPECT_EQ("XZ10", text(5, lv, radix));
    EXPECT_EQ("A", text(5, vector(4, 1, image.words({0xA}), image.words({0})), 'x'));
    EXPECT_EQ("-5", text(8, big(-1, 8, {5}), 'd'));
    EXPECT_EQ("200", text(9, big(0, 9, {200}), 'd'));
    EXPECT_EQ("0xc8", text(9, big(0, 9, {200}), 'q'));
    EXPECT_EQ("5", text(10, big(0, 8, {5}), 'd'));
    EXPECT_EQ("200", text(11, big(0, 9, {200}), 'd'));

    // Strings.
    uint32_t rep = image.words({0, 0, image.text("hi there")});
    EXPECT_EQ("\"hi there\"", text(12, image.words({rep}), 'x'));
    EXPECT_EQ("\"\"", text(12, image.words({0}), 'x'));
    uint32_t chars = image.text("abc");
    uint32_t pointer = image.words({chars});
    char expected[64];
    std::snprintf(expected, sizeof expected, "0x%x abc", chars);
    EXPECT_EQ(expected, text(17, pointer, 'x'));
    std::snprintf(expected, sizeof expected, "%u abc", chars);
    EXPECT_EQ(expected, text(17, pointer, 'd'));
    // A pointer of any other type reads as gdb prints an address in the
    // natural radix (u, q: no base of their own), in lower-case hex; a radix
    // chosen for it is that radix.
    uint32_t address = image.words({0x407ff2a4});
    EXPECT_EQ("0x407ff2a4", text(19, address, 'u'));
    EXPECT_EQ("0x407ff2a4", text(19, address, 'q'));
    EXPECT_EQ("0x407ff2a4", text(19, address, 'x'));
    EXPECT_EQ("1082127012", text(19, address, 'd'));
}

TEST_F(DecoderTest, EnumerationTexts) {
    auto enumWatch = [&](auto* w, std::initializer_list<std::pair<unsigned, const char*>> names) {
        keep(w);
        for (auto& n : names) w->names[n.first] = String(n.second);
        return textOf(w);
    };
    uint32_t five = image.words({5});
    EXPECT_EQ("?(5)", enumWatch(new watch::EnumWatch<int>(at(five), 'x'), {{4, "four"}}));
    EXPECT_EQ("five", enumWatch(new watch::EnumWatch<int>(at(five), 'x'), {{5, "five"}}));
    uint32_t minus3 = image.words({0xfffffffd});
    EXPECT_EQ("?(-3)", enumWatch(new watch::EnumWatch<short>(at(minus3), 'd'), {}));
    // Sign-extended, then looked up unsigned.
    EXPECT_EQ("m3", enumWatch(new watch::EnumWatch<short>(at(minus3), 'd'), {{0xfffffffd, "m3"}}));
    // One byte without a name: printable ASCII as the character, any other
    // code in decimal.
    EXPECT_EQ("?(A)", enumWatch(new watch::EnumWatch<char>(at(image.words({65})), 'x'), {}));
    EXPECT_EQ("?(-56)", enumWatch(new watch::EnumWatch<char>(at(image.words({200})), 'x'), {}));
    EXPECT_EQ("?(10)", enumWatch(new watch::EnumWatch<char>(at(image.words({10})), 'x'), {}));
    EXPECT_EQ("?(0)", enumWatch(new watch::EnumWatch<char>(at(image.words({0})), 'x'), {}));
}

TEST_F(DecoderTest, EventRunStateTexts) {
    uint32_t n1 = image.alloc(8);
    image.put64(n1, 12345678901ull);
    uint32_t n3 = image.alloc(8);
    image.put64(n3, 42);
    const char* texts[] = {
        "discharged", "%12345678901",          "charged(discharged in the next cycle)",
        "@42",        "discharged(cancelled)", ""};
    for (uint32_t kind = 0; kind < 6; ++kind) {
        uint32_t record = image.words({image.words({kind}), n3, n1});
        EXPECT_EQ(texts[kind], text(36, record, 'x')) << kind;
    }
    // Kind 1 never reads word 1, kind 3 never word 2.
    EXPECT_EQ("@42", text(36, image.words({image.words({3}), n3, 0}), 'x'));
    EXPECT_EQ("<Cannot access memory at address 0x10>",
              text(36, image.words({image.words({3}), 16, n1}), 'x'));
}

// The process watch over run-state records (target/runtime/control/RunState.h) and
// the process objects they name, laid out by an offsets table of the test's
// own: its status characters and the wait it reads live from the object.
TEST_F(DecoderTest, ProcessRunStateTexts) {
    image.put64(currentDelta, 7);
    // Offsets in SystemCOffset's order: event 0, list 8, runnable 12,
    // static events 16, timeout event 24, trigger 28; an event's notify
    // type 4 and timed 8, a timed notification's time 0, a list's events
    // 0; the process state 32.
    const uint32_t offsets = image.words({0, 4, 8, 12, 16, 24, 28, 0, 4, 8, 0, 0, 32});
    const uint32_t now = image.alloc(8);
    image.put64(now, 1000);
    const uint32_t e1 = image.alloc(12), e2 = image.alloc(12);
    const uint32_t events = image.words({e1, e2});
    const uint32_t list = image.words({events, events + 8});
    // A timeout event with a timed notification at 1600 (600 ticks left),
    // and one with a delta notification (nothing pending in time).
    const uint32_t at1600 = image.words({1600, 0});
    const uint32_t timed = image.words({0, 2, at1600});
    const uint32_t delta = image.words({0, 1, 0});
    const uint32_t count7 = image.words({7, 0});
    const uint32_t count3 = image.words({3, 0});
    auto byte = [&](uint8_t v) { return image.words({v}); };
    struct Process {
        uint32_t trigger = 0;
        uint32_t event = 0;
        uint32_t list = 0;
        uint32_t timeout = 0;
        uint32_t state = 0;
        uint32_t runnable = 0;
    };
    auto object = [&](const Process& p) {
        return image.words(
            {p.event, 0, p.list, p.runnable, events, events + 8, p.timeout, p.trigger, p.state});
    };
    struct Record {
        uint8_t scheduled = 1;
        uint8_t terminated = 0;
        bool inThisDelta = false;
        bool current = false;
        bool letGo = false;
    };
    // `start`: the run-time's note of when the wait began, 0 for none.
    auto record = [&](const Process& p, const Record& r, uint32_t start = 0) {
        const uint32_t process = object(p);
        return image.words({byte(r.scheduled), r.letGo ? 0 : process, r.letGo ? 0 : offsets, now,
                            r.inThisDelta ? count7 : count3, process + 12, byte(r.terminated),
                            image.words({r.current ? process : 0}), start});
    };
    auto note = [&](int32_t trigger, uint32_t since, uint32_t duration) {
        return image.words({uint32_t(trigger), 0, since, 0, duration, 0});
    };
    const std::string one = std::to_string(e1), two = std::to_string(e2);
    Process waiting;  // on its static sensitivity (both events)
    Process runnable;
    runnable.runnable = 0x1234;
    Process ended;
    ended.state = 8;
    Process event;
    event.trigger = 1;
    event.event = e2;
    Process orList, andList;
    orList.trigger = 2;
    orList.list = list;
    andList.trigger = 3;
    andList.list = list;
    Process timeout, eventTimeout, orTimeout, andTimeout, zeroTimeout;
    timeout.trigger = 4;
    timeout.timeout = timed;
    eventTimeout.trigger = 5;
    eventTimeout.event = e1;
    eventTimeout.timeout = timed;
    orTimeout.trigger = 6;
    orTimeout.list = list;
    orTimeout.timeout = timed;
    andTimeout.trigger = 7;
    andTimeout.list = list;
    andTimeout.timeout = timed;
    zeroTimeout.trigger = 4;
    zeroTimeout.timeout = delta;
    Process unknown;
    unknown.trigger = 9;
    Record fresh, inThisDelta, notScheduled, terminated, current, letGo;
    inThisDelta.inThisDelta = true;
    notScheduled.scheduled = 0;
    terminated.terminated = 1;
    current.current = true;
    letGo.terminated = 1;
    letGo.letGo = true;
    const struct {
        const char* what;
        uint32_t record;
        std::string text;
    } cases[] = {
        {"static sensitivity", record(waiting, fresh), "10000{3 0 0 " + one + " " + two + "}"},
        {"ran in this delta", record(waiting, inThisDelta), "10100{3 0 0 " + one + " " + two + "}"},
        {"runnable", record(runnable, fresh), "10010{2 0 0}"},
        {"the running process", record(waiting, current), "10000{2 0 0}"},
        {"one event", record(event, fresh), "10000{4 0 0 " + two + "}"},
        {"an or-list", record(orList, fresh), "10000{6 0 0 " + one + " " + two + "}"},
        {"an and-list", record(andList, fresh), "10000{5 0 0 " + one + " " + two + "}"},
        {"a time", record(timeout, fresh), "10000{7 600 0}"},
        {"a time or an event", record(eventTimeout, fresh), "10000{8 600 0 " + one + "}"},
        {"a time or an or-list", record(orTimeout, fresh),
         "10000{10 600 0 " + one + " " + two + "}"},
        {"a time or an and-list", record(andTimeout, fresh),
         "10000{9 600 0 " + one + " " + two + "}"},
        {"no time pending", record(zeroTimeout, fresh), "10000{7 0 0}"},
        {"a trigger SystemC does not have", record(unknown, fresh), "10000"},
        {"never scheduled", record(runnable, notScheduled), "00010"},
        {"terminated, the library's flag", record(waiting, terminated), "11000"},
        {"terminated since, SystemC's state", record(ended, fresh), "11000"},
        {"let go", record(waiting, letGo), "11000"},
        // When the wait began: the note of this wait (its kind; its timeout
        // at its time plus the time asked for), not that of another.
        {"a time begun at 100", record(timeout, fresh, note(4, 100, 1500)), "10000{7 600 100}"},
        {"another time", record(timeout, fresh, note(4, 100, 1400)), "10000{7 600 0}"},
        {"an event waited for since 300", record(event, fresh, note(1, 300, 0)),
         "10000{4 0 300 " + two + "}"},
        {"a note of another kind", record(event, fresh, note(2, 300, 0)),
         "10000{4 0 0 " + two + "}"},
        {"a zero time", record(zeroTimeout, fresh, note(4, 900, 0)), "10000{7 0 900}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, text(28, c.record, 'x')) << c.what;

    // The current delta's address not known yet (0): not this delta, and
    // nothing read at address 0.
    using Portability = light::SystemCFriend::pelmar_sc_portability_helper;
    const int32_t known = Portability::pcurrent_delta;
    Portability::pcurrent_delta = 0;
    EXPECT_EQ("10000{3 0 0 " + one + " " + two + "}", text(28, record(waiting, inThisDelta), 'x'));
    Portability::pcurrent_delta = known;

    // Damage: an offset outside any object, a list whose end lies before
    // its start.
    const uint32_t badOffsets = image.words({0, 4, 8, 12, 16, 24, 5000, 0, 4, 8, 0, 0, 32});
    const uint32_t process = object(waiting);
    EXPECT_EQ("<Unhandled C Exception>",
              text(28,
                   image.words({byte(1), process, badOffsets, now, count3, process + 12, byte(0),
                                image.words({0}), 0}),
                   'x'));
    const uint32_t backwards = image.words({events + 8, events});
    Process broken = orList;
    broken.list = backwards;
    EXPECT_EQ("<Unhandled C Exception>", text(28, record(broken, fresh), 'x'));
}

}  // namespace
}  // namespace access_test

namespace access_test {
namespace {

// On the trace side the bad-address report jumps back to an armed guard
// (the way the recorder reads), before anything is read.
TEST_F(DecoderTest, TraceReadsJumpBackToTheArmedGuard) {
    uint32_t data = image.alloc(4);
    uint32_t bad = vector(8, 5000, data);
    uint32_t good = vector(4, 1, image.words({0xA}));
    const Lambda* badLambda = at(bad);
    const Lambda* goodLambda = at(good);
    // Nothing with a destructor is made between the guard and the jump.
    auto guarded = [](const Lambda* lambda, unsigned* bits) {
        using _jyx_telva_utl::CExceptionHandler;
        ScBitVectorAccess<trace::Access> access(lambda);
        sigjmp_buf here;
        sigjmp_buf* savedBuf = CExceptionHandler::current_jmp_buf;
        bool savedMode = CExceptionHandler::handling_bad_pointer;
        CExceptionHandler::current_jmp_buf = &here;
        CExceptionHandler::handling_bad_pointer = true;
        volatile bool jumped = false;
        if (sigsetjmp(here, 0) == 0) {
            *bits = access.read().getBitCount();
        } else {
            jumped = true;
        }
        CExceptionHandler::current_jmp_buf = savedBuf;
        CExceptionHandler::handling_bad_pointer = savedMode;
        return bool(jumped);
    };
    unsigned bits = 0;
    EXPECT_TRUE(guarded(badLambda, &bits));
    EXPECT_FALSE(guarded(goodLambda, &bits));
    EXPECT_EQ(4u, bits);
}

}  // namespace
}  // namespace access_test
