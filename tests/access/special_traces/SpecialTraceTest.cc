// The special traces (container sizes, vector<bool> elements, TLM payload
// data and payload data fields), made by their access creators for a small
// traceable object and recorded through the trace recorder over hand-made
// memory; every event is read back from the written files: the wave
// database (bit sets and texts through its value store) and the binary
// script.
#include <sys/mman.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "access/AccessTestSupport.h"
#include "access/ListImages.h"
#include "access/SpecialAccessCreator.h"
#include "access/TraceFiles.h"
#include "access/trace/SpecialTraces.h"
#include "common/TraceRecorder.h"
#include "debuggee/MemoryImage.h"
#include "lambda/ContainerLambdas.h"
#include "support/TempDir.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"

namespace access_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::trace_probe::TracedObject;
using _jyx_telva_v2::trace_probe::TraceRecorder;
namespace sc = _jyx_telva_v2::systemc;

class SpecialTraceTest : public AccessTest {
  protected:
    void SetUp() override {
        AccessTest::SetUp();
        recorder.reset(new TraceRecorder(dir.path("trace.wave"), dir.path("trace.script")));
    }
    void TearDown() override {
        recorder.reset();
        handles.clear();
        _jyx_telva_v2::lambda::StlListElementLambda::reset();
        AccessTest::TearDown();
    }

    // A traceable object named `name` (its descriptor too) of that TLM kind.
    const TracedObject* handle(const char* name, int32_t tlmKind = 4) {
        handles.push_back(ObjRef<TracedObject>(new TracedObject(
            String(name), static_cast<const _jyx_telva_v2::types::LambdaAndType*>(nullptr),
            tlmKind)));
        return handles.back();
    }
    // The trace the creator makes, added to the recorder; its number.
    int add(const TracedObject* object, sc::AccessCreator* creator) {
        ObjRef<sc::AccessCreator> hold(creator);
        _jyx_telva_v2::access::trace::Trace* trace = creator->createTrace();
        EXPECT_NE(nullptr, trace);
        return recorder->add(*object, trace);
    }

    testsupport::TempDir dir;
    std::unique_ptr<TraceRecorder> recorder;
    std::vector<std::string> wave(const std::string& descriptor, char kind = 'n') {
        return trace_files::waveEvents(dir.path("trace.wave"), descriptor, kind);
    }
    std::vector<std::string> script() {
        return trace_files::scriptRecords(dir.path("trace.script"));
    }
    std::vector<ObjRef<TracedObject>> handles;
};

// Sizes and elements of every container kind: recorded when they change
// (TLM kind 4), as 4-byte values.
TEST_F(SpecialTraceTest, ContainerSizesAreRecordedWhenTheyChange) {
    const uint32_t list = makeList(image, 3);
    const uint32_t start = image.words({0x1000}), finish = image.words({0x1000 + 160});
    const uint32_t map = 0x3000, buffer = 0x10000;
    const uint32_t deque = image.words({map, buffer + 512, buffer, map, buffer, buffer});
    const uint32_t words = image.words({1u, 0u, 1u << 5});
    const uint32_t bits = image.words({words, words + 8, 0, 6});
    const TracedObject* l = handle("l");
    const TracedObject* v = handle("v");
    const TracedObject* d = handle("d");
    const TracedObject* b = handle("b");
    const TracedObject* e = handle("e");
    const int traces[] = {
        add(l, new sc::StlListSizeAccessCreator(l, at(list))),
        add(v, new sc::StlVectorSizeAccessCreator(v, at(start), at(finish), 4)),
        add(d,
            new sc::StlDequeSizeAccessCreator(d, at(deque), at(deque + 4), at(deque + 8),
                                              at(deque + 12), at(deque + 16), at(deque + 20), 4)),
        add(b, new sc::StlBitVectorSizeAccessCreator(b, at(bits), at(bits + 4), at(bits + 8),
                                                     at(bits + 12))),
        add(e, new sc::StlBitVectorElementAccessCreator(e, at(bits), at(bits + 4), at(bits + 8),
                                                        at(bits + 12), 0, true)),
    };
    for (int n : traces) EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));
    recorder->advanceTime(10);
    for (int n : traces) EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));  // unchanged
    recorder->advanceTime(10);
    growList(image, list);
    image.put32(finish, 0x1000 + 164);
    image.put32(deque + 12, map + 8);  // two more buffers: 256 more
    image.put32(bits + 12, 5);         // 69 bits: the last is bit 4 of word 2, clear
    for (int n : traces) EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));
    EXPECT_EQ(4u, recorder->trace(traces[0])->getDataWidth());
    recorder->close();
    EXPECT_EQ((std::vector<std::string>{"0:3", "20:4"}), wave("l"));
    EXPECT_EQ((std::vector<std::string>{"0:40", "20:41"}), wave("v"));
    EXPECT_EQ((std::vector<std::string>{"0:0", "20:256"}), wave("d"));
    EXPECT_EQ((std::vector<std::string>{"0:70", "20:69"}), wave("b"));
    EXPECT_EQ((std::vector<std::string>{"0:1", "20:0"}), wave("e"));
    const std::vector<std::string> records = script();
    auto has = [&](const std::string& line) {
        return std::find(records.begin(), records.end(), line) != records.end();
    };
    EXPECT_TRUE(has("::v2::wave_db::data4 1 3")) << ::testing::PrintToString(records);
    EXPECT_TRUE(has("::v2::wave_db::data4 1 4"));
    EXPECT_TRUE(has("::v2::wave_db::data4 3 256"));
    EXPECT_TRUE(has("::v2::wave_db::data4 4 69"));
}

// The size of a vector<bool> whose start word pointer is null (never
// allocated) is 0, in the watch and the trace, until the vector is built;
// a size creator missing any of its four members makes neither.
TEST_F(SpecialTraceTest, BitVectorSizeOfAnEmptyVectorAndMissingMembers) {
    const uint32_t words = image.words({0xffffffffu, 0xffffffffu, 0xffffffffu});
    const uint32_t bits = image.words({0, words + 8, 0, 6});  // finish set, start null
    const TracedObject* b = handle("b");
    ObjRef<sc::AccessCreator> creator(new sc::StlBitVectorSizeAccessCreator(
        b, at(bits), at(bits + 4), at(bits + 8), at(bits + 12)));
    ObjRef<_jyx_telva_v2::access::watch::Watch> watch(creator->createWatch('d'));
    ASSERT_NE(nullptr, watch);
    EXPECT_EQ("0", std::string(watch->getStringValue().c_str()));
    const int trace = add(b, creator);
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(trace));
    recorder->advanceTime(10);
    image.put32(bits, words);  // now 2 words and 6 bits
    EXPECT_EQ("70", std::string(watch->getStringValue().c_str()));
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(trace));
    recorder->close();
    EXPECT_EQ((std::vector<std::string>{"0:0", "10:70"}), wave("b"));

    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(missing);
        const _jyx_telva_v2::lambda::Lambda* member[4] = {at(bits), at(bits + 4), at(bits + 8),
                                                          at(bits + 12)};
        member[missing] = nullptr;
        ObjRef<sc::AccessCreator> partial(
            new sc::StlBitVectorSizeAccessCreator(b, member[0], member[1], member[2], member[3]));
        EXPECT_TRUE(partial->isSpecialAccess());
        EXPECT_EQ(nullptr, partial->createWatch('d'));
        EXPECT_EQ(nullptr, partial->createTrace());
    }
}

// Lists of 100000 and 100001 elements and a chain that never closes: the
// walk stops after 100000 links and records 100001; only a walk that
// arrived tells the element expressions the size.
TEST_F(SpecialTraceTest, ListWalksAreBounded) {
    const uint32_t list = makeList(image, 100000);
    const uint32_t loop = makeLoop(image);
    const TracedObject* l = handle("l");
    const TracedObject* c = handle("c");
    const int sized = add(l, new sc::StlListSizeAccessCreator(l, at(list)));
    const int cycle = add(c, new sc::StlListSizeAccessCreator(c, at(loop)));
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(sized));
    EXPECT_EQ(list, _jyx_telva_v2::lambda::StlListElementLambda::currentNextNodeAddress);
    EXPECT_EQ(100000u, _jyx_telva_v2::lambda::StlListElementLambda::currentSize);
    recorder->advanceTime(1);
    growList(image, list);
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(sized));
    EXPECT_EQ(100000u, _jyx_telva_v2::lambda::StlListElementLambda::currentSize);
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(cycle));
    recorder->close();
    EXPECT_EQ((std::vector<std::string>{"0:100000", "1:100001"}), wave("l"));
    EXPECT_EQ((std::vector<std::string>{"1:100001"}), wave("c"));
}

// The payload's first 1024 bytes as a bit set of 8 bits a byte, stored in
// the wave database's value store; TLM kind 4 records changes only, TLM
// kind 3 every write.
TEST_F(SpecialTraceTest, PayloadDataIsRecordedAsBitSets) {
    auto payload = [&](uint32_t n) {
        const uint32_t bytes = image.alloc(n);
        for (uint32_t i = 0; i < n; ++i) image.put8(bytes + i, uint8_t(7 * i + 3));
        return std::make_pair(image.words({bytes}), image.words({n}));
    };
    const auto one = payload(1), big = payload(5000);
    const TracedObject* p1 = handle("p1");
    const TracedObject* p5000 = handle("p5000");
    const TracedObject* every = handle("every", 3);
    const int t1 = add(p1, new sc::PayloadDataAccessCreator(p1, at(one.first), at(one.second), 0));
    const int t5000 =
        add(p5000, new sc::PayloadDataAccessCreator(p5000, at(big.first), at(big.second), 32));
    const int tEvery =
        add(every, new sc::PayloadDataAccessCreator(every, at(one.first), at(one.second), 0));
    EXPECT_EQ(8u, recorder->trace(t1)->getDataWidth());
    for (int round = 0; round < 2; ++round) {
        for (int n : {t1, t5000, tEvery}) EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));
        recorder->advanceTime(5);
    }
    image.put8(wordAt(image, one.first), 0xab);
    for (int n : {t1, t5000, tEvery}) EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));
    // A timed write of a bit set writes nothing.
    EXPECT_EQ(TraceRecorder::kDone, recorder->writeAt(t1, 100));
    // After an unknown value the same bytes are recorded again.
    recorder->advanceTime(5);
    EXPECT_EQ(TraceRecorder::kDone, recorder->unknown(t1));
    recorder->advanceTime(5);
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(t1));
    recorder->close();
    EXPECT_EQ((std::vector<std::string>{"0:8/03", "10:8/ab", "15:?", "20:8/ab"}), wave("p1", 'b'));
    EXPECT_EQ((std::vector<std::string>{"0:8/03", "5:8/03", "10:8/ab"}), wave("every", 'b'));
    const std::vector<std::string> big5000 = wave("p5000", 'b');
    ASSERT_EQ(1u, big5000.size());
    std::string expected = "0:8192/";
    for (uint32_t i = 0; i < 1024; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", uint8_t(7 * i + 3));
        expected += two;
    }
    EXPECT_EQ(expected, big5000[0]);
    std::string scriptText;
    for (const std::string& line : script()) scriptText += line + "\n";
    EXPECT_NE(std::string::npos, scriptText.find("bit_set")) << scriptText;
}

// The data field's text: "0x" and the bytes, or bus-width words; through
// the value store's texts.
TEST_F(SpecialTraceTest, PayloadDataFieldsAreRecordedAsTexts) {
    const uint32_t bytes = image.alloc(8);
    for (uint32_t i = 0; i < 8; ++i) image.put8(bytes + i, uint8_t(i));
    const uint32_t count3 = image.words({3}), count8 = image.words({8}), none = image.words({0});
    const TracedObject* m = handle("m");
    const TracedObject* w = handle("w");
    const TracedObject* z = handle("z");
    const int plain = add(m, new sc::MemoryAccessCreator(m, at(bytes), at(count3), 4, 0));
    const int words = add(w, new sc::MemoryAccessCreator(w, at(bytes), at(count8), 4, 32));
    const int empty = add(z, new sc::MemoryAccessCreator(z, at(bytes), at(none), 4, 0));
    for (int n : {plain, words, empty}) EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));
    EXPECT_EQ(TraceRecorder::kDone, recorder->writeAt(plain, 50));  // no timed text
    recorder->close();
    EXPECT_EQ((std::vector<std::string>{"0:0x000102"}), wave("m", 's'));
    EXPECT_EQ((std::vector<std::string>{"0:0x03020100_0x07060504"}), wave("w", 's'));
    EXPECT_EQ((std::vector<std::string>{"0:(null)"}), wave("z", 's'));
    // One text event each, none for the timed write.
    EXPECT_EQ(
        (std::vector<std::string>{
            "::v2::wave_db::initialize_track 1 \"m\" \"m\" \"m\" \"\" \"m\" 8 1024",
            "::v2::wave_db::initialize_track 2 \"w\" \"w\" \"w\" \"\" \"w\" 8 1024",
            "::v2::wave_db::initialize_track 3 \"z\" \"z\" \"z\" \"\" \"z\" 8 1024",
            "::v2::wave_db::string 1 \"0x000102\"",
            "::v2::wave_db::string 2 \"0x03020100_0x07060504\"", "::v2::wave_db::string 3 \"\""}),
        script());
}

// Hostile memory: each read that cannot be done ends in an unknown value,
// the recorder going on; the next good read records again.
TEST_F(SpecialTraceTest, HostileMemoryEndsInUnknownValues) {
    // A page that is surely unmapped: mapped, then given back.
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(MAP_FAILED, page);
    munmap(page, 4096);
    const uint32_t unmapped = uint32_t(uintptr_t(page));

    const uint32_t list = makeList(image, 4);
    const uint32_t second = wordAt(image, list);
    const uint32_t third = wordAt(image, second);
    const uint32_t map = 0x3000, buffer = 0x10000;
    const uint32_t deque = image.words({map + 8, buffer + 512, buffer, map, buffer, buffer});
    const uint32_t data = image.alloc(16);
    const uint32_t pointer = image.words({data}), length = image.words({0xFFFFFFFFu});
    const uint32_t low = image.words({1000}), lowLength = image.words({4});
    const TracedObject* l = handle("l");
    const TracedObject* d = handle("d");
    const TracedObject* p = handle("p");
    const TracedObject* q = handle("q");
    const TracedObject* v = handle("v");
    const int walk = add(l, new sc::StlListSizeAccessCreator(l, at(list)));
    const int backwards = add(
        d, new sc::StlDequeSizeAccessCreator(d, at(deque), at(deque + 4), at(deque + 8),
                                             at(deque + 12), at(deque + 16), at(deque + 20), 4));
    const int huge = add(p, new sc::PayloadDataAccessCreator(p, at(pointer), at(length), 0));
    const int lowPointer = add(q, new sc::PayloadDataAccessCreator(q, at(low), at(lowLength), 0));
    const int field = add(v, new sc::StlVectorSizeAccessCreator(v, at(8), at(12), 4));
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(walk));
    recorder->advanceTime(1);
    // A link to 0 in the middle of the list, then a link into unmapped memory.
    image.put32(third, 0);
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(walk));
    recorder->advanceTime(1);
    image.put32(third, unmapped);
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(walk));
    recorder->advanceTime(1);
    image.put32(third, list);  // mended: two elements
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(walk));
    // A deque whose finish lies before its start; a payload of 0xFFFFFFFF
    // bytes (1024 read, running into unmapped memory when its data lies
    // there); a data pointer at 1000; vector fields at 8 and 12.
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(backwards));
    image.put32(pointer, unmapped);
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(huge));
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(lowPointer));
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(field));
    // Payload length 0: nothing to record either.
    image.put32(length, 0);
    EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(huge));
    image.put32(pointer, data);
    image.put32(length, 2);
    EXPECT_EQ(TraceRecorder::kDone, recorder->write(huge));
    recorder->close();
    EXPECT_EQ((std::vector<std::string>{"0:4", "1:?", "3:2"}), wave("l"));
    EXPECT_EQ((std::vector<std::string>{"3:16/0000"}), wave("p", 'b'));
}

// The creators: special, refusing missing fields, no trace once the handle
// is gone; the element watch always in radix "u".
TEST_F(SpecialTraceTest, CreatorsRefuseWhatTheyCannotRead) {
    const uint32_t words = image.words({0x1000, 0x1010});
    ObjRef<TracedObject> gone(new TracedObject(
        String("gone"), static_cast<const _jyx_telva_v2::types::LambdaAndType*>(nullptr)));
    ObjRef<sc::AccessCreator> vector(
        new sc::StlVectorSizeAccessCreator(gone, at(words), at(words + 4), 4));
    ObjRef<sc::AccessCreator> noSize(
        new sc::StlVectorSizeAccessCreator(gone, at(words), at(words + 4), 0));
    ObjRef<sc::AccessCreator> noField(
        new sc::PayloadDataAccessCreator(gone, at(words), nullptr, 0));
    ObjRef<sc::AccessCreator> element(new sc::StlBitVectorElementAccessCreator(
        gone, at(words), at(words + 4), at(words), at(words), 0, false));
    EXPECT_TRUE(vector->isSpecialAccess());
    EXPECT_EQ(nullptr, noSize->createWatch('d'));
    EXPECT_EQ(nullptr, noSize->createTrace());
    EXPECT_EQ(nullptr, noField->createWatch('d'));
    EXPECT_EQ(nullptr, noField->createTrace());
    ObjRef<_jyx_telva_v2::access::watch::Watch> e(element->createWatch('h'));
    ASSERT_NE(nullptr, e);
    EXPECT_EQ('u', e->getRadix());
    ObjRef<_jyx_telva_v2::access::trace::Trace> before(vector->createTrace());
    EXPECT_NE(nullptr, before);
    gone = nullptr;
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(nullptr, vector->createTrace());
    EXPECT_EQ(nullptr, vector->createTrace());
    // A watch reads only its fields: it is still made.
    ObjRef<_jyx_telva_v2::access::watch::Watch> after(vector->createWatch('d'));
    EXPECT_NE(nullptr, after);
}

// The trace probe's schedule traces special values too ("special NAME KIND
// TYPE ADDRESS [NUMBER]"), finding their fields through the types database.
TEST_F(SpecialTraceTest, SchedulesTraceSpecialValues) {
    _jyx_telva_v2::types::build::TypesBuilder b;
    b.objectFile("/build/a.out");
    b.builtin(_jyx_telva_v2::types::build::Type::kInt, "h", 1, true);
    b.builtin(_jyx_telva_v2::types::build::Type::kInt, "j", 4, true);
    b.pointer("Ph", "h");
    b.compound(_jyx_telva_v2::types::build::Type::kStruct, "7Payload", "Payload", 8)
        .field("m_data", "Ph", 0)
        .field("m_length", "j", 4)
        .done();
    const uint32_t bytes = image.alloc(2);
    image.put8(bytes, 0x12);
    image.put8(bytes + 1, 0x34);
    const uint32_t payload = image.words({bytes, 2});
    char schedule[256];
    std::snprintf(schedule, sizeof schedule,
                  "special p payload 7Payload 0x%x\n"
                  "special m memory 7Payload 0x%x 8\n"
                  "special l list-size 7Payload 0x%x\n"
                  "write p\nwrite m\n",
                  payload, payload, payload);
    std::istringstream in(schedule);
    std::ostringstream log, errors;
    _jyx_telva_v2::debuggee::MemoryImage none;
    _jyx_telva_v2::types::SetCurrentTypesData bind(b.data());
    EXPECT_FALSE(
        _jyx_telva_v2::trace_probe::runSchedule(*recorder, b.data(), none, in, log, errors));
    EXPECT_EQ("line 3: no member _M_impl\n", errors.str());
    recorder->close();
    EXPECT_EQ((std::vector<std::string>{"0:16/1234"}), wave("p", 'b'));
    EXPECT_EQ((std::vector<std::string>{"0:0x12_0x34"}), wave("m", 's'));
}

}  // namespace
}  // namespace access_test
