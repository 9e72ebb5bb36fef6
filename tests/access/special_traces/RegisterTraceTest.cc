// Register field traces recorded through the trace recorder over hand-made
// memory: the recorded type and width per word type (1- and 2-byte fields
// as 4-byte values, sign- or zero-extended), the field recorded when it
// changes, and member locations at 1023 or below reported before any event.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/AccessTestSupport.h"
#include "access/TraceFiles.h"
#include "access/trace/RegisterTrace.h"
#include "common/TraceRecorder.h"
#include "support/TempDir.h"

namespace access_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::trace_probe::TracedObject;
using _jyx_telva_v2::trace_probe::TraceRecorder;
namespace t = _jyx_telva_v2::access::trace;

class RegisterTraceTest : public AccessTest {
  protected:
    void SetUp() override {
        AccessTest::SetUp();
        recorder.reset(new TraceRecorder(dir.path("trace.wave"), dir.path("trace.script")));
    }
    void TearDown() override {
        recorder.reset();
        handles.clear();
        AccessTest::TearDown();
    }

    // A register over T whose word holds `value`: the three member
    // locations (from, word pointer, mask) and the word's address.
    template <class T>
    std::vector<uint32_t> reg(uint64_t value, uint64_t mask, uint32_t from) {
        const uint32_t word = image.alloc(8);
        std::memcpy(image.at(word), &value, sizeof(T));
        const uint32_t m = image.alloc(8);
        std::memcpy(image.at(m), &mask, sizeof(T));
        return {image.words({from}), image.words({word}), m, word};
    }
    // The trace of register `r` for a new object named `name`, added to the
    // recorder; its number.
    template <class T>
    int add(const char* name, const std::vector<uint32_t>& r) {
        handles.push_back(ObjRef<TracedObject>(new TracedObject(
            String(name), static_cast<const _jyx_telva_v2::types::LambdaAndType*>(nullptr), 4)));
        return recorder->add(*handles.back(), new t::MbRegisterTrace<T>(*handles.back(), at(r[0]),
                                                                        at(r[1]), at(r[2])));
    }

    std::vector<std::string> wave(const std::string& descriptor) {
        return trace_files::waveEvents(dir.path("trace.wave"), descriptor);
    }

    testsupport::TempDir dir;
    std::unique_ptr<TraceRecorder> recorder;
    std::vector<ObjRef<TracedObject>> handles;
};

TEST_F(RegisterTraceTest, FieldsAreRecordedInTheirRecordedTypeAndWidth) {
    const std::vector<uint32_t> c = reg<char>(0xff, 0xff, 0);
    const std::vector<uint32_t> uc = reg<unsigned char>(0xa5, 0xf0, 4);
    const std::vector<uint32_t> s = reg<short>(0x8000, 0xf000, 12);
    const std::vector<uint32_t> us = reg<unsigned short>(0xbeef, 0xff00, 8);
    const std::vector<uint32_t> i = reg<int>(0x80000000u, 0x80000000u, 31 + 32);
    const std::vector<uint32_t> ll = reg<long long>(0x8000000000000000ull, ~0ull, 63);
    const std::vector<uint32_t> ull = reg<unsigned long long>(0x8000000000000000ull, ~0ull, 63);
    const int traces[] = {
        add<char>("c", c),
        add<unsigned char>("uc", uc),
        add<short>("s", s),
        add<unsigned short>("us", us),
        add<int>("i", i),
        add<long long>("ll", ll),
        add<unsigned long long>("ull", ull),
    };
    const uint32_t widths[] = {4, 4, 4, 4, 4, 8, 8};
    for (int k = 0; k < 7; ++k) {
        ASSERT_GE(traces[k], 0);
        EXPECT_EQ(widths[k], recorder->trace(traces[k])->getDataWidth()) << k;
        EXPECT_EQ(TraceRecorder::kDone, recorder->write(traces[k]));
    }
    recorder->advanceTime(10);
    for (int n : traces) EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));  // unchanged
    recorder->advanceTime(10);
    image.at(uc[3])[0] = 0x35;  // the field 0xa becomes 0x3
    for (int n : traces) EXPECT_EQ(TraceRecorder::kDone, recorder->write(n));
    // A trace never computes a byte offset.
    const auto* accessor =
        dynamic_cast<const t::MbRegisterTrace<char>*>(recorder->trace(traces[0]));
    ASSERT_NE(accessor, nullptr);
    EXPECT_EQ(0u, accessor->getByteOffset());
    EXPECT_EQ(nullptr, accessor->getWordOffset());
    recorder->close();
    EXPECT_EQ((std::vector<std::string>{"0:4294967295"}), wave("c"));  // sign-extended -1
    EXPECT_EQ((std::vector<std::string>{"0:10", "20:3"}), wave("uc"));
    EXPECT_EQ((std::vector<std::string>{"0:4294967288"}), wave("s"));  // -8
    EXPECT_EQ((std::vector<std::string>{"0:190"}), wave("us"));
    EXPECT_EQ((std::vector<std::string>{"0:4294967295"}), wave("i"));  // shift 63 is 31
    EXPECT_EQ((std::vector<std::string>{"0:18446744073709551615"}), wave("ll"));
    EXPECT_EQ((std::vector<std::string>{"0:1"}), wave("ull"));
}

// A from, word or mask location at 1023 or below, and a word pointer there:
// the bad-address report; the track stays unknown, with no event at all.
TEST_F(RegisterTraceTest, LowAddressesAreReportedBeforeAnyEvent) {
    const std::vector<uint32_t> good = reg<unsigned>(0x95, 0xf0, 4);
    const uint32_t lowPointer = image.words({16});
    const struct {
        const char* name;
        std::vector<uint32_t> r;
    } cases[] = {
        {"mask", {good[0], good[1], 0}},
        {"from", {1023, good[1], good[2]}},
        {"word", {good[0], 8, good[2]}},
        {"pointer", {good[0], lowPointer, good[2]}},
    };
    std::vector<int> traces;
    for (const auto& c : cases) traces.push_back(add<unsigned>(c.name, c.r));
    for (int n : traces) EXPECT_EQ(TraceRecorder::kBadAddress, recorder->write(n));
    recorder->close();
    for (const auto& c : cases) EXPECT_TRUE(wave(c.name).empty()) << c.name;
}

}  // namespace
}  // namespace access_test
