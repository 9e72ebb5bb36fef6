// The value accessors on both read policies (in place over the image, and
// through the watch hooks, directly and through "gdb_read_mem"), and the
// watch texts of every value kind in every radix letter.
#include <csetjmp>
#include <string>
#include <vector>

#include "AccessTestSupport.h"
#include "access/Accessors.h"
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
        {"oO", "037777777777", "0377", "0177777", "00"},
        {"hxq", "0xffffffff", "0xff", "0xffff", "0x0"},
        {"HX", "0xFFFFFFFF", "0xFF", "0xFFFF", "0x0"},
        {"bB", "11111111111111111111111111111111", "11111111", "1111111111111111", "0"},
    };
    for (const Row& r : rows) {
        for (const char* c = r.radixes; *c != '\0'; ++c) {
            SCOPED_TRACE(std::string("radix ") + *c);
            EXPECT_EQ(r.int_1, text(26, minusOne, *c));
            EXPECT_EQ(r.int_1, text(18, minusOne, *c));  // long: 4 bytes
            EXPECT_EQ(r.uint255, text(27, u255, *c));
            EXPECT_EQ(r.uint255, text(19, u255, *c));  // unsigned long, an address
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
            for (Accessible::AccessType code : {18, 19, 22, 23, 24, 25, 26, 27}) {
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

TEST_F(DecoderTest, ProcessRunStateTexts) {
    image.put64(currentDelta, 7);
    auto byte = [&](uint8_t v) { return image.words({v}); };
    uint32_t name = image.words({image.text("top.p1")});
    uint32_t count7 = image.alloc(8);
    image.put64(count7, 7);
    uint32_t runnable = image.words({1});
    auto record = [&](uint32_t p1, uint32_t count, uint32_t run, uint32_t p2, uint32_t detail,
                      uint32_t text) {
        return image.words({p1, 0, 0, 0, count, run, p2, detail, text});
    };
    // The rule, not the worked example: P2 clear gives a 0 second flag.
    EXPECT_EQ("10111   6 top.p1",
              text(28, record(byte(1), count7, runnable, byte(0), 0, name), 'x'));
    // P1 and P2 set: 1100 and the text flag, nothing more; nothing else read.
    EXPECT_EQ("11001", text(28, record(byte(1), 16, 16, byte(1), 16, name), 'x'));
    EXPECT_EQ("11000", text(28, record(byte(1), 16, 16, byte(1), 16, 0), 'x'));
    // P1 clear: P2 and the counts are never read; the third flag is 0.
    EXPECT_EQ("00010", text(28, record(byte(0), 16, runnable, 16, 0, 0), 'x'));
    // No text and a detail of kind 11: the five flags, with or without word 7.
    uint32_t none = image.words({11, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ("00000", text(28, record(byte(0), 0, byte(0), 0, 0, image.words({0})), 'x'));
    EXPECT_EQ("00000", text(28, record(byte(0), 0, byte(0), 0, none, image.words({0})), 'x'));
    // A detail record: kind, the two numbers, the count's words; the blank
    // after the second number also without words.
    uint32_t words = image.words({7, 0xffffffff});
    uint32_t detail = image.words({2, 5, 0, 6, 0, 2, words});
    EXPECT_EQ("000002 5 6 7 -1", text(28, record(byte(0), 0, byte(0), 0, detail, 0), 'x'));
    uint32_t empty = image.words({3, 1, 0, 2, 0, 0, 0});
    EXPECT_EQ("000103 1 2 ", text(28, record(byte(0), 0, runnable, 0, empty, 0), 'x'));
    EXPECT_EQ("10011   6 top.p1", [&] {
        image.put64(currentDelta, 8);  // another delta
        return text(28, record(byte(1), count7, runnable, byte(0), 0, name), 'x');
    }());
    // The current delta's address not known yet (0): not this delta, and
    // nothing read at address 0.
    using Portability = light::SystemCFriend::pelmar_sc_portability_helper;
    const int32_t known = Portability::pcurrent_delta;
    Portability::pcurrent_delta = 0;
    EXPECT_EQ("10011   6 top.p1",
              text(28, record(byte(1), count7, runnable, byte(0), 0, name), 'x'));
    Portability::pcurrent_delta = known;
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
