// Traces recorded through the trace recorder over a hand-made memory image
// and read back from the written wave database and binary script: the
// dispatch table of every value kind with its data width, change suppression
// by TLM kind, unknown values, NaN, timed writes, bool and ratio traces,
// enumeration texts, AC traces, and reads that fail.
#include <cmath>
#include <cstring>
#include <sstream>

#include "access/trace/TraceTestSupport.h"

namespace trace_test {
namespace {

// The records of one track of the script (the second word is the track;
// time steps belong to no track).
std::vector<std::string> track(const std::vector<std::string>& records, int id) {
    std::vector<std::string> out;
    for (const std::string& r : records) {
        std::istringstream words(r);
        std::string command, number;
        words >> command >> number;
        if (command == "::v2::wave_db::time_inc" || command == "::v2::wave_db::delta_inc") continue;
        if (number == std::to_string(id)) out.push_back(r);
    }
    return out;
}
// The same without the track's declaration.
std::vector<std::string> values(const std::vector<std::string>& records, int id) {
    std::vector<std::string> out = track(records, id);
    if (!out.empty() && out[0].rfind("::v2::wave_db::initialize_track ", 0) == 0)
        out.erase(out.begin());
    return out;
}

class TraceWriteTest : public TraceTest {
  protected:
    uint32_t bytes(const void* data, uint32_t n) {
        uint32_t a = image.alloc(n);
        std::memcpy(image.at(a), data, n);
        return a;
    }
    template <class T>
    uint32_t value(T v) {
        return bytes(&v, sizeof v);
    }
};

// Every access type of the dispatch table, written once: the event each file
// holds and the track's data width in both.
TEST_F(TraceWriteTest, EveryValueKindOfTheDispatchTable) {
    uint32_t bit = image.alloc(8);
    image.put8(bit + 4, 1);
    uint32_t logic = image.alloc(8);
    image.put32(logic + 4, 2);
    uint32_t fifo = image.alloc(40);
    image.put32(fifo + 28, 5);
    image.put32(fifo + 32, 2);
    uint32_t rep = image.alloc(12);
    image.put32(rep + 8, image.text("sc text"));
    uint32_t chars = image.alloc(4);
    image.put32(chars, image.text("hello"));
    long double one = 1.0L;
    unsigned char extended[12] = {};
    std::memcpy(extended, &one, 10);

    struct Case {
        Accessible::AccessType code;
        uint32_t address;
        Stored kind;
        uint32_t width;
        const char* event;   // in the wave database, at time 0
        const char* record;  // in the binary script, after its command and track
    };
    // clang-format off
    const Case cases[] = {
        {1,  value<uint8_t>(1), Stored::kNumber, 4, "00000001", "::v2::wave_db::data4 1"},
        {43, value<uint8_t>(1), Stored::kNumber, 4, "00000001", "::v2::wave_db::data4 1"},
        {2,  bit,   Stored::kNumber, 4, "00000001", "::v2::wave_db::data4 1"},
        {3,  logic, Stored::kNumber, 4, "00000002", "::v2::wave_db::data4 2"},
        {4,  vector(4, 1, image.words({0xA})), Stored::kBits, 8, "1010",
             "::v2::wave_db::bit_set04 10"},
        // data 1 control 1 is X, data 0 control 1 is Z.
        {5,  vector(4, 1, image.words({0xA}), image.words({0xC})), Stored::kLogic, 8, "XZ10",
             "::v2::wave_db::sc_logic_set04 228"},
        {6,  scInt(5, uint64_t(-3)), Stored::kBits, 8, "11101",
             "::v2::wave_db::bit_set 5 (1 bytes) [29]"},
        {7,  scInt(12, 2748), Stored::kBits, 8, "101010111100", "::v2::wave_db::bit_set12 2748"},
        {8,  big(-1, 8, {5}), Stored::kBits, 8, "111111011",
             "::v2::wave_db::bit_set 9 (2 bytes) [251, 1]"},
        {9,  big(0, 9, {200}), Stored::kBits, 8, "11001000", "::v2::wave_db::bit_set08 200"},
        {10, big(1, 8, {5}), Stored::kBits, 8, "000000101",
             "::v2::wave_db::bit_set 9 (2 bytes) [5, 0]"},
        {11, big(0, 9, {200}), Stored::kBits, 8, "11001000", "::v2::wave_db::bit_set08 200"},
        {12, value<uint32_t>(rep), Stored::kText, 8, "\"sc text\"",
             "::v2::wave_db::string \"sc text\""},
        {13, fifo, Stored::kNumber, 4, "00000003", "::v2::wave_db::data4 3"},
        {14, value<float>(1.5f), Stored::kNumber, 8, "3ff8000000000000",
             "::v2::wave_db::data8 4609434218613702656"},
        {15, value<double>(-2.25), Stored::kNumber, 8, "c002000000000000",
             "::v2::wave_db::data8 13835621005235585024"},
        {16, bytes(extended, 12), Stored::kNumber, 12, "00003fff8000000000000000",
             "::v2::wave_db::data (12 bytes) [0, 0, 0, 0, 0, 0, 0, 128, 255, 63, 0, 0]"},
        {17, chars, Stored::kText, 8, "\"hello\"", "::v2::wave_db::string \"hello\""},
        {18, value<int32_t>(-2), Stored::kNumber, 4, "fffffffe", "::v2::wave_db::data4 4294967294"},
        {19, value<uint32_t>(0x1000), Stored::kNumber, 4, "00001000", "::v2::wave_db::data4 4096"},
        {20, value<int8_t>(-5), Stored::kNumber, 4, "fffffffb", "::v2::wave_db::data4 4294967291"},
        // Unsigned 8- and 16-bit values are recorded widened with sign.
        {21, value<uint8_t>(200), Stored::kNumber, 4, "ffffffc8",
             "::v2::wave_db::data4 4294967240"},
        {22, value<int16_t>(-2), Stored::kNumber, 4, "fffffffe", "::v2::wave_db::data4 4294967294"},
        {23, value<uint16_t>(65535), Stored::kNumber, 4, "ffffffff",
             "::v2::wave_db::data4 4294967295"},
        {24, value<int64_t>(-1), Stored::kNumber, 8, "ffffffffffffffff",
             "::v2::wave_db::data8 18446744073709551615"},
        {25, value<uint64_t>(0x123456789ull), Stored::kNumber, 8, "0000000123456789",
             "::v2::wave_db::data8 4886718345"},
        {26, value<int32_t>(7), Stored::kNumber, 4, "00000007", "::v2::wave_db::data4 7"},
        {27, value<uint32_t>(0xffffffffu), Stored::kNumber, 4, "ffffffff",
             "::v2::wave_db::data4 4294967295"},
        {37, value<int32_t>(9), Stored::kNumber, 4, "00000009", "::v2::wave_db::data4 9"},
    };
    // clang-format on
    std::vector<int> numbers;
    for (const Case& c : cases) {
        const std::string name = "code" + std::to_string(c.code);
        numbers.push_back(traced(object(name.c_str(), c.code, c.address)));
        EXPECT_EQ(c.width, recorder->trace(numbers.back())->getDataWidth()) << name;
        EXPECT_EQ(TraceRecorder::kDone, recorder->write(numbers.back())) << name;
    }
    const std::vector<std::string> records = script();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        const std::string name = "code" + std::to_string(c.code);
        EXPECT_EQ(std::vector<std::string>{std::string("0 ") + c.event}, wave(name, c.kind))
            << name;
        EXPECT_EQ(c.width, waveSize) << name;
        // The declaration (its width, and the csc value kind and TLM kind
        // packed), then the value.
        const int id = int(i) + 1;
        std::string record = c.record;
        record.insert(record.find(' '), " " + std::to_string(id));
        char declaration[160];
        std::snprintf(declaration, sizeof declaration,
                      "::v2::wave_db::initialize_track %d \"%s\" \"%s\" \"%s\" \"\" \"%s\" %u %u",
                      id, name.c_str(), name.c_str(), name.c_str(), name.c_str(), c.width,
                      trace::Traceable::cscValueKindOf(c.code, nullptr, String()) | 4u << 8);
        EXPECT_EQ((std::vector<std::string>{declaration, record}), track(records, id)) << name;
    }
}

TEST_F(TraceWriteTest, CodesWithoutATraceGetNone) {
    const uint32_t any = image.words({1, 2, 3, 4});
    for (Accessible::AccessType code : {0, 28, 32, 33, 34, 35, 36, 38, 39, 42, 47, 100, -1}) {
        const ObjRef<trace::Trace> made(object("x", code, any)->createTrace());
        EXPECT_EQ(nullptr, made) << code;
    }
    // The recorder declares nothing for them.
    EXPECT_EQ(-1, recorder->add(*object("none", 33, any)));
    EXPECT_EQ(lines({"no track"}), wave("none"));
    EXPECT_TRUE(script().empty());
}

// With TLM kind 4 an unchanged value is not recorded; with 1, 2 and 3 every
// sample is. The first value is recorded, also 0.
TEST_F(TraceWriteTest, ChangeSuppressionByTlmKind) {
    const uint32_t v = image.words({0});
    std::vector<int> numbers;
    for (int32_t kind : {4, 1, 2, 3, 5}) {
        const std::string name = "k" + std::to_string(kind);
        numbers.push_back(traced(object(name.c_str(), 26, v, kind)));
    }
    auto writeAll = [&] {
        for (int n : numbers) recorder->write(n);
        recorder->advanceTime(10);
    };
    writeAll();
    writeAll();
    image.put32(v, 3);
    writeAll();
    writeAll();
    for (const char* name : {"k4", "k5"})
        EXPECT_EQ(lines({"0 00000000", "20 00000003"}), wave(name)) << name;
    for (const char* name : {"k1", "k2", "k3"}) {
        EXPECT_EQ(lines({"0 00000000", "10 00000000", "20 00000003", "30 00000003"}), wave(name))
            << name;
    }
    EXPECT_EQ(lines({"::v2::wave_db::initialize_track 1 \"k4\" \"k4\" \"k4\" \"\" \"k4\" 4 1029",
                     "::v2::wave_db::data4 1 0", "::v2::wave_db::data4 1 3"}),
              track(script(), 1));
    EXPECT_EQ(4u, track(script(), 2).size() - 1) << "TLM kind 1: every sample";
}

TEST_F(TraceWriteTest, UnknownValues) {
    const uint32_t v = image.words({5});
    const int quiet = traced(object("quiet", 26, v, 4));
    const int every = traced(object("every", 26, v, 3));
    // Right after the declaration: nothing for TLM kind 4, an unknown for 3.
    recorder->unknown(quiet);
    recorder->unknown(every);
    recorder->advanceTime(1);
    // A timed write does not make the track known.
    recorder->writeAt(quiet, 1);
    recorder->unknown(quiet);
    recorder->advanceTime(1);
    // A recorded value does; the next unknown is recorded, a second not.
    recorder->write(quiet);
    recorder->advanceTime(1);
    recorder->unknown(quiet);
    recorder->unknown(quiet);
    recorder->advanceTime(1);
    // The value from before the unknown is recorded again.
    recorder->write(quiet);
    recorder->write(every);
    EXPECT_EQ(lines({"2 00000005", "3 unknown", "4 00000005"}), wave("quiet"));
    EXPECT_EQ(lines({"0 unknown", "4 00000005"}), wave("every"));
    const std::vector<std::string> records = script();
    EXPECT_EQ(lines({"::v2::wave_db::data4_at 1 5 1", "::v2::wave_db::data4 1 5",
                     "::v2::wave_db::unknown_value 1", "::v2::wave_db::data4 1 5"}),
              values(records, 1));
    EXPECT_EQ(lines({"::v2::wave_db::unknown_value 2", "::v2::wave_db::data4 2 5"}),
              values(records, 2));
}

// A disabled trace reads and records no value; an unknown value it still
// records.
TEST_F(TraceWriteTest, ADisabledTraceRecordsNoValue) {
    const uint32_t v = image.words({6});
    const int n = traced(object("v", 26, v, 1));
    recorder->trace(n)->disabled = true;
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));
    EXPECT_EQ(TraceRecorder::kDone, recorder->writeAt(n, 2));
    EXPECT_EQ(TraceRecorder::kDone, recorder->unknown(n));
    recorder->trace(n)->disabled = false;
    recorder->advanceTime(1);
    recorder->write(n);
    EXPECT_EQ(lines({"0 unknown", "1 00000006"}), wave("v"));
}

// A NaN equals nothing, so every write records it, whatever the TLM kind.
TEST_F(TraceWriteTest, NaNIsRecordedOnEveryWrite) {
    const uint32_t d = value<double>(std::nan(""));
    const uint32_t f = value<float>(std::nanf(""));
    const int dn = traced(object("d", 15, d));
    const int fn = traced(object("f", 14, f));
    for (int i = 0; i < 3; ++i) {
        recorder->write(dn);
        recorder->write(fn);
        recorder->writeAt(dn, uint64_t(100 + i));
        recorder->advanceTime(1);
    }
    EXPECT_EQ(3u, wave("d").size());
    EXPECT_EQ(3u, wave("f").size());
    EXPECT_EQ(7u, track(script(), 1).size()) << "declaration, 3 writes, 3 timed writes";
}

// Timed writes go to the script alone, compared with their own last value
// whatever the TLM kind; a value recorded by writeValue is recorded again by
// writeValueAtTime.
TEST_F(TraceWriteTest, TimedWritesKeepTheirOwnLastValue) {
    const uint32_t v = image.words({8});
    const int n = traced(object("v", 26, v, 1));
    recorder->write(n);
    recorder->writeAt(n, 50);
    recorder->writeAt(n, 60);
    image.put32(v, 9);
    recorder->writeAt(n, 70);
    EXPECT_EQ(lines({"0 00000008"}), wave("v"));
    EXPECT_EQ(lines({"::v2::wave_db::data4 1 8", "::v2::wave_db::data4_at 1 8 50",
                     "::v2::wave_db::data4_at 1 9 70"}),
              values(script(), 1));
}

// Texts, bit sets and logic sets have no timed form: a timed write records
// nothing, but its comparison and last value are kept (a later change is
// seen as such).
TEST_F(TraceWriteTest, TimedWritesOfStoredKindsWriteNothing) {
    uint32_t chars = image.alloc(4);
    image.put32(chars, image.text("one"));
    const int text = traced(object("text", 17, chars));
    const int bits = traced(object("bits", 4, vector(4, 1, image.words({0xA}))));
    const int logic = traced(object("logic", 5, vector(2, 1, image.words({1}), image.words({0}))));
    for (int n : {text, bits, logic}) {
        recorder->writeAt(n, 5);
        recorder->writeAt(n, 6);
    }
    recorder->write(text);
    EXPECT_EQ(lines({"0 \"one\""}), wave("text", Stored::kText));
    EXPECT_EQ(lines({}), wave("bits", Stored::kBits));
    EXPECT_EQ(lines({}), wave("logic", Stored::kLogic));
    const std::vector<std::string> records = script();
    EXPECT_EQ(2u, track(records, 1).size());
    EXPECT_EQ(1u, track(records, 2).size());
    EXPECT_EQ(1u, track(records, 3).size());
}

// A ratio trace records every sample; a bool trace only changes with TLM
// kind 4. writeBooleanValue records on both (as 0 or 1) and on nothing else.
TEST_F(TraceWriteTest, BoolRatioAndBooleanWrites) {
    const uint32_t flag = value<uint8_t>(1);
    const int ratio = traced(object("ratio", 43, flag));
    const int boolean = traced(object("bool", 1, flag));
    const int integer = traced(object("int", 26, image.words({4})));
    for (int i = 0; i < 2; ++i) {
        for (int n : {ratio, boolean, integer}) recorder->write(n);
        recorder->advanceTime(10);
    }
    for (int n : {ratio, boolean, integer}) recorder->boolean(n, false);
    recorder->advanceTime(10);
    for (int n : {ratio, boolean, integer}) recorder->boolean(n, true);
    EXPECT_EQ(lines({"0 00000001", "10 00000001", "20 00000000", "30 00000001"}), wave("ratio"));
    EXPECT_EQ(lines({"0 00000001", "20 00000000", "30 00000001"}), wave("bool"));
    EXPECT_EQ(lines({"0 00000004"}), wave("int"));
    const std::vector<std::string> records = script();
    EXPECT_EQ(5u, track(records, 1).size());
    EXPECT_EQ(4u, track(records, 2).size());
    EXPECT_EQ(2u, track(records, 3).size());
    // The flags do not change the bool trace's last value: its value is
    // still unchanged for writeValue.
    const auto* b = dynamic_cast<const trace::BoolTrace*>(recorder->trace(boolean));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(1, b->lastValue);
}

TEST_F(TraceWriteTest, APairWithOneWriter) {
    recordInto(false, true);
    const int n = traced(object("v", 26, image.words({3})));
    const auto* t = dynamic_cast<const trace::TraceAccess<
        int, SimpleAccess<trace::Access, int, int, IdentityConverter<int>>, int>*>(
        recorder->trace(n));
    ASSERT_NE(nullptr, t);
    EXPECT_TRUE(t->hasBinaryScript);
    EXPECT_FALSE(t->hasDatabase);
    EXPECT_EQ(nullptr, t->databaseConsumer);
    EXPECT_EQ(1u, t->scriptTrack);
    recorder->write(n);
    recorder->unknown(n);
    EXPECT_EQ(lines({"::v2::wave_db::initialize_track 1 \"v\" \"v\" \"v\" \"\" \"v\" 4 1029",
                     "::v2::wave_db::data4 1 3", "::v2::wave_db::unknown_value 1"}),
              script());

    recordInto(true, false);
    const int m = traced(object("w", 26, image.words({4})));
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(m));
    EXPECT_EQ(TraceRecorder::kDone, recorder->writeAt(m, 3));
    EXPECT_EQ(lines({"0 00000004"}), wave("w"));
}

// A trace with nothing to read (no access path, or an ac_int without its
// member) records nothing, and never reads.
TEST_F(TraceWriteTest, ATraceWithoutPathWritesNothing) {
    auto* bare = keep(new TracedObject(String("bare"), static_cast<const LambdaAndType*>(nullptr)));
    bare->setAccessType(26);
    auto* noLambda =
        keep(new TracedObject(String("nolambda"), keep(new LambdaAndType(nullptr, TypePointer()))));
    noLambda->setAccessType(26);
    const int a = traced(bare);
    const int b = traced(noLambda);
    for (int n : {a, b}) {
        EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));
        EXPECT_EQ(TraceRecorder::kDone, recorder->writeAt(n, 4));
    }
    EXPECT_EQ(lines({}), wave("bare"));
    EXPECT_EQ(lines({}), wave("nolambda"));
    EXPECT_EQ(2u, script().size()) << "the two declarations only";
}

// Enumerations record their enumerator's name; a value without one "?(" the
// value ")", a one-byte value as its character when it is printable.
TEST_F(TraceWriteTest, EnumerationTexts) {
    TypesBuilder& b = builder();
    b.objectFile("/build/a.out");
    b.enumeration("4Enum", "Enum", {{"A", 0}, {"B", 1}, {"MINUS", 0xfffffffd}});
    struct Case {
        Accessible::AccessType code;
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {
        {31, 1, "\"B\""},          {31, 5, "\"?(5)\""},
        {30, 0xfffd, "\"MINUS\""}, {30, 0x7ffd, "\"?(32765)\""},
        {29, 65, "\"?(A)\""},      {29, 200, "\"?(-56)\""},
        {29, 10, "\"?(10)\""},     {29, 0, "\"A\""},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "e" + std::to_string(i++);
        TracedObject* o = typed(name.c_str(), "4Enum", image.words({c.value}));
        o->setAccessType(c.code);
        traced(o);
        recorder->write(int(i - 1));
    }
    i = 0;
    for (const Case& c : cases) {
        const std::string name = "e" + std::to_string(i++);
        EXPECT_EQ(std::vector<std::string>{std::string("0 ") + c.text}, wave(name, Stored::kText))
            << name;
    }
}

// ac_int: width and signedness from the type's visible name, the value from
// its member v; without ',' after '<', or without v, width 0: the value
// cannot be read. ac_fixed: its decimal text.
TEST_F(TraceWriteTest, AcTraces) {
    builder().objectFile("/build/a.out");
    acType("6ac_intILi12ELb1EE", "ac_int<12, true>");
    acType("6ac_intILi12ELb0EE", "ac_int<12, false>");
    acType("6ac_intI5EE", "ac_int<5>");
    builder().compound(Type::kStruct, "6ac_intILi7ELb1EEx", "ac_int<7, true>", 4).done();
    acType("8ac_fixedILi8ELi4ELb1EL9ac_q_mode1EL9ac_o_mode1EE",
           "ac_fixed<8, 4, true, AC_RND, AC_SAT>");
    const uint32_t minus1 = image.words({0xffffffffu});
    const int s = traced(typed("signed", "6ac_intILi12ELb1EE", minus1));
    const int u = traced(typed("unsigned", "6ac_intILi12ELb0EE", minus1));
    const int noComma = traced(typed("nocomma", "6ac_intI5EE", minus1));
    TracedObject* noV = typed("nov", "6ac_intILi7ELb1EEx", minus1);
    noV->setAccessType(40);
    const int withoutV = traced(noV);
    const int fixed = traced(typed("fixed", "8ac_fixedILi8ELi4ELb1EL9ac_q_mode1EL9ac_o_mode1EE",
                                   image.words({0xffffffe8u})));
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(s));
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(u));
    // Width 0 cannot be read: the bad-address report, recorded as unknown
    // (nothing, for a track that is unknown already).
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(noComma));
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(withoutV)) << "no v: nothing to read";
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(fixed));
    EXPECT_EQ(lines({"0 111111111111"}), wave("signed", Stored::kBits));
    EXPECT_EQ(lines({"0 111111111111"}), wave("unsigned", Stored::kBits));
    EXPECT_EQ(lines({}), wave("nocomma", Stored::kBits));
    EXPECT_EQ(lines({}), wave("nov", Stored::kBits));
    EXPECT_EQ(lines({"0 \"-1.5\""}), wave("fixed", Stored::kText));
    const auto* ac = dynamic_cast<const trace::AcIntTrace*>(recorder->trace(s));
    ASSERT_NE(nullptr, ac);
    EXPECT_EQ(12, ac->width);
    EXPECT_TRUE(ac->isSigned);
    ac = dynamic_cast<const trace::AcIntTrace*>(recorder->trace(u));
    EXPECT_FALSE(ac->isSigned);
    ac = dynamic_cast<const trace::AcIntTrace*>(recorder->trace(noComma));
    EXPECT_EQ(0, ac->width);
    EXPECT_FALSE(ac->isSigned);
    ac = dynamic_cast<const trace::AcIntTrace*>(recorder->trace(withoutV));
    EXPECT_EQ(0, ac->width);
    EXPECT_EQ(nullptr, ac->getLambda());
}

// Reads that fail end in an unknown value (once the track had a value) and
// the recorder goes on with the next operation: pointers at or below 1023,
// unmapped memory under the guard, inconsistent objects.
TEST_F(TraceWriteTest, HostileMemoryEndsInUnknownValues) {
    const uint32_t pointer = image.alloc(4);
    image.put32(pointer, image.text("fine"));
    const int text = traced(object("text", 17, pointer));
    const int low = traced(object("low", 26, 1023));
    // Memory this process does not map: a page unmapped below 2 GiB.
    const uint32_t hole = image.alloc(1);
    const uint32_t unmapped = (hole + 8192) & ~4095u;
    image.alloc(unmapped + 4096 - image.end());
    ASSERT_EQ(0, munmap(image.at(unmapped), 4096));
    const int far = traced(object("far", 26, unmapped));
    const int vector = traced(object("bv", 4, this->vector(4, 1, unmapped)));
    // Its data readable, its control words not: nothing read is left behind.
    const int logic =
        traced(object("lv", 5, this->vector(4, 1, image.words({1}), unmapped + 4092)));
    const int bad = traced(object("huge", 4, this->vector(5000, 1, image.words({1}))));

    EXPECT_EQ(TraceRecorder::kDone, recorder->write(text));
    image.put32(pointer, 5);  // now a pointer at 5
    recorder->advanceTime(1);
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(text));
    for (int n : {low, far, vector, logic, bad})
        EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(n));
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->writeAt(far, 9));
    recorder->advanceTime(1);
    image.put32(pointer, image.text("again"));
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(text));
    EXPECT_EQ(lines({"0 \"fine\"", "1 unknown", "2 \"again\""}), wave("text", Stored::kText));
    for (const char* name : {"low", "far", "bv", "lv", "huge"})
        EXPECT_EQ(lines({}), wave(name)) << name;
    // Re-mapped for the fixture's own unmapping.
    ASSERT_EQ(image.at(unmapped), mmap(image.at(unmapped), 4096, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0));
}

}  // namespace
}  // namespace trace_test
