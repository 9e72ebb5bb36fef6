// The special watches (container sizes, vector<bool> elements, TLM payload
// data and payload data fields, FIFOs' values and slots) over hand-made
// memory: each text read
// directly and through a serialised batch in the evaluator (which must
// agree), the accessors on the trace policy in place, and hostile memory.
#include <csetjmp>
#include <functional>
#include <string>
#include <vector>

#include "AccessTestSupport.h"
#include "ListImages.h"
#include "access/SpecialWatches.h"
#include "access/WatchFactory.h"
#include "lambda/ContainerLambdas.h"
#include "tcl/Serializer.h"
#include "types/LambdaAndType.h"

namespace access_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::CExceptionHandler;
using _jyx_telva_v2::lambda::StlListElementLambda;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;
namespace w = _jyx_telva_v2::access::watch;

// The first line of what `action` throws; empty when it throws nothing.
std::string exceptionText(const std::function<void()>& action) {
    try {
        action();
    } catch (Exception* e) {
        return e->front().c_str();
    }
    return "";
}

class SpecialWatchTest : public AccessTest {
  protected:
    void TearDown() override {
        StlListElementLambda::reset();
        AccessTest::TearDown();
    }

    // The watch's text read directly, which must be the evaluator's text of
    // the watch serialised as a batch.
    std::string text(w::Watch* watch) {
        ObjRef<w::Watch> hold(watch);
        const std::string direct = textOf(watch);
        w::TypeKeyCache cache;
        _jyx_telva_tcl::utl::Serializer out(cache);
        out.serialize(watch);
        const TclObject batch = out.getResult();
        w::installDebuggerHooks();
        const std::string evaluated = w::evaluateWatches(batch, cache).getElement(0).getString();
        useDirectHooks();
        EXPECT_EQ(direct, evaluated) << batch.getString();
        return direct;
    }

    uint32_t list(uint32_t n) { return makeList(image, n); }
    void grow(uint32_t anchor) { growList(image, anchor); }

    // A deque's six iterator words (start: node last cur; finish: node cur
    // first) at addresses of their own; their expressions.
    std::vector<const Lambda*> deque(std::initializer_list<uint32_t> words) {
        std::vector<const Lambda*> fields;
        for (uint32_t word : words) fields.push_back(at(image.words({word})));
        return fields;
    }
    w::Watch* dequeWatch(std::initializer_list<uint32_t> words, uint32_t elementSize, char radix) {
        std::vector<const Lambda*> f = deque(words);
        return new w::StlDequeSizeWatch(f[0], f[1], f[2], f[3], f[4], f[5], elementSize, radix);
    }

    // A vector<bool> of `bits` bits from the word array `words`: its four
    // field expressions.
    std::vector<const Lambda*> bitVector(uint32_t words, uint32_t bits) {
        return {at(image.words({words})), at(image.words({words + 4 * (bits / 32)})),
                at(image.words({0})), at(image.words({bits % 32}))};
    }
};

// ------------------------------------------------------------ lists

TEST_F(SpecialWatchTest, ListSizesInEveryRadixAndTheCutMark) {
    const uint32_t empty = list(0), one = list(1), three = list(3);
    EXPECT_EQ("0", text(new w::StlListSizeWatch(at(empty), 'd')));
    EXPECT_EQ("1", text(new w::StlListSizeWatch(at(one), 'd')));
    EXPECT_EQ("3", text(new w::StlListSizeWatch(at(three), 'd')));
    EXPECT_EQ("0x3", text(new w::StlListSizeWatch(at(three), 'h')));
    // 100000 elements read whole; one more is cut, and so is a chain that
    // never comes back to its anchor (two nodes pointing at each other).
    const uint32_t over = list(100000);
    EXPECT_EQ("100000", text(new w::StlListSizeWatch(at(over), 'd')));
    grow(over);
    const uint32_t loop = makeLoop(image);
    const struct {
        char radix;
        const char* text;
    } cut[] = {{'d', ">100000"},  {'D', ">100000"},  {'h', ">0x186a0"},
               {'x', ">0x186a0"}, {'H', ">0x186A0"}, {'X', ">0x186A0"},
               {'o', ">0303240"}, {'O', ">0303240"}, {'b', ">11000011010100000"},
               {'z', ">100000"},  {'u', ">100000"}};
    EXPECT_EQ(">100000", text(new w::StlListSizeWatch(at(over), 'd')));
    for (const auto& c : cut) {
        EXPECT_EQ(c.text, text(new w::StlListSizeWatch(at(loop), c.radix))) << c.radix;
    }
}

TEST_F(SpecialWatchTest, OnlyAWalkThatArrivesReportsTheListSize) {
    const uint32_t empty = list(0);
    StlListElementLambda::reset();
    text(new w::StlListSizeWatch(at(empty), 'd'));
    EXPECT_EQ(empty, StlListElementLambda::currentNextNodeAddress);
    EXPECT_EQ(0u, StlListElementLambda::currentSize);
    const uint32_t five = list(5);
    text(new w::StlListSizeWatch(at(five), 'd'));
    EXPECT_EQ(five, StlListElementLambda::currentNextNodeAddress);
    EXPECT_EQ(5u, StlListElementLambda::currentSize);
    // Not built (a header link of 0), and cut: nothing reported.
    const uint32_t unbuilt = image.words({0, 0});
    EXPECT_EQ("0", text(new w::StlListSizeWatch(at(unbuilt), 'd')));
    const uint32_t over = list(100001);
    EXPECT_EQ(">100000", text(new w::StlListSizeWatch(at(over), 'd')));
    EXPECT_EQ(five, StlListElementLambda::currentNextNodeAddress);
    EXPECT_EQ(5u, StlListElementLambda::currentSize);
}

// ------------------------------------------------------------ deques, vectors

TEST_F(SpecialWatchTest, DequeSizesFromTheirIterators) {
    const uint32_t map = image.alloc(64);
    const uint32_t buffer = 0x10000;  // never read: only the iterators are
    // Empty, in one buffer.
    EXPECT_EQ("0", text(dequeWatch({map, buffer + 512, buffer, map, buffer, buffer}, 4, 'd')));
    // ints (128 a buffer) over three buffers: 123 in the first (from its
    // sixth), 128, 49 in the last: 300.
    EXPECT_EQ("300",
              text(dequeWatch({map, buffer + 512, buffer + 20, map + 8, 0x20000 + 196, 0x20000}, 4,
                              'd')));
    EXPECT_EQ("0x12c",
              text(dequeWatch({map, buffer + 512, buffer + 20, map + 8, 0x20000 + 196, 0x20000}, 4,
                              'h')));
    // 600-byte elements: one a buffer; three buffers, the last empty.
    EXPECT_EQ("2",
              text(dequeWatch({map, buffer + 600, buffer, map + 8, 0x20000, 0x20000}, 600, 'd')));
    // 200-byte elements (two a buffer), as the fixture's Big.
    EXPECT_EQ("5", text(dequeWatch({map, buffer + 400, buffer, map + 8, 0x20000 + 200, 0x20000},
                                   200, 'd')));
    // A field of 0: not built.
    EXPECT_EQ("0", text(dequeWatch({map, buffer + 512, 0, map, buffer, buffer}, 4, 'd')));
    // Finish before start, and iterators outside their buffers: damage.
    EXPECT_EQ("<Unhandled C Exception>",
              text(dequeWatch({map + 8, buffer + 512, buffer, map, buffer, buffer}, 4, 'd')));
    EXPECT_EQ("<Unhandled C Exception>",
              text(dequeWatch({map, buffer, buffer + 8, map, buffer, buffer}, 4, 'd')));
    EXPECT_EQ("<Unhandled C Exception>",
              text(dequeWatch({map, buffer + 512, buffer, map, buffer, buffer + 4}, 4, 'd')));
}

TEST_F(SpecialWatchTest, VectorSizes) {
    const struct {
        uint32_t start, finish, elementSize;
        const char* text;
    } cases[] = {
        {0x1000, 0x1000 + 160, 4, "40"},
        {0x1000, 0x1000 + 84, 12, "7"},
        {0x1000, 0x1000, 4, "0"},
        {0, 0, 4, "0"},
        {0x1000, 0, 4, "0"},
        {0x2000, 0x1000, 4, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text,
                  text(new w::StlVectorSizeWatch(at(image.words({c.start})),
                                                 at(image.words({c.finish})), c.elementSize, 'd')))
            << c.start << " " << c.finish;
    }
}

// ------------------------------------------------------------ vector<bool>

TEST_F(SpecialWatchTest, BitVectorOf70BitsAndItsElements) {
    // Bits 0, 33 and 69 set: word 2's bit 5 is element 69.
    const uint32_t words = image.words({1u, 2u, 1u << 5});
    std::vector<const Lambda*> f = bitVector(words, 70);
    EXPECT_EQ("70", text(new w::StlBitVectorSizeWatch(f[0], f[1], f[2], f[3], 'd')));
    EXPECT_EQ("0x46", text(new w::StlBitVectorSizeWatch(f[0], f[1], f[2], f[3], 'h')));
    const struct {
        uint32_t index;
        bool fromEnd;
        const char* text;
    } elements[] = {{0, false, "1"},
                    {1, false, "0"},
                    {33, false, "1"},
                    {69, false, "1"},
                    {0, true, "1"},
                    {36, true, "1"},
                    {69, true, "1"},
                    {68, true, "0"},
                    {70, false, "<Unhandled C Exception>"},
                    {70, true, "<Unhandled C Exception>"}};
    for (const auto& e : elements) {
        EXPECT_EQ(e.text,
                  text(new w::StlBitVectorElementWatch(f[0], f[1], f[2], f[3], e.index, e.fromEnd)))
            << e.index << (e.fromEnd ? " from the end" : "");
    }
    // The element's text ignores the radix: it is always made with "u".
    ObjRef<w::Watch> element(new w::StlBitVectorElementWatch(f[0], f[1], f[2], f[3], 69, false));
    EXPECT_EQ('u', element->getRadix());
    // Not built: size 0, element 0.
    std::vector<const Lambda*> none = bitVector(0, 0);
    EXPECT_EQ("0", text(new w::StlBitVectorSizeWatch(none[0], none[1], none[2], none[3], 'd')));
    EXPECT_EQ("0",
              text(new w::StlBitVectorElementWatch(none[0], none[1], none[2], none[3], 3, false)));
    // A finish word before the start word: damage, not a size.
    std::vector<const Lambda*> back = {at(image.words({words + 8})), at(image.words({words})),
                                       at(image.words({0})), at(image.words({6}))};
    EXPECT_EQ("<Unhandled C Exception>",
              text(new w::StlBitVectorSizeWatch(back[0], back[1], back[2], back[3], 'd')));
}

// ------------------------------------------------------------ payload data

class PayloadTest : public SpecialWatchTest {
  protected:
    // A payload's data pointer and length words over `n` bytes 0, 1, 2...
    // (mod 256); their expressions.
    std::pair<const Lambda*, const Lambda*> payload(uint32_t n, uint32_t storedLength) {
        const uint32_t bytes = image.alloc(n);
        for (uint32_t i = 0; i < n; ++i) image.put8(bytes + i, uint8_t(i));
        return {at(image.words({bytes})), at(image.words({storedLength}))};
    }
};

TEST_F(PayloadTest, PayloadDataOfTheFixtureLengths) {
    auto p1 = payload(1, 1);
    EXPECT_EQ("0x00", text(new w::PayloadDataWatch(p1.first, p1.second, 'h', 0)));
    // One byte 0x0b on a 32-bit bus: the word's value, padded with leading
    // zeros (as the grouped forms below read, low byte first).
    const uint32_t eleven = image.alloc(1);
    image.put8(eleven, 0x0b);
    const Lambda* elevenData = at(image.words({eleven}));
    EXPECT_EQ("0x0000000b",
              text(new w::PayloadDataWatch(elevenData, at(image.words({1})), 'h', 32)));
    EXPECT_EQ("00000000000000000000000000001011",
              text(new w::PayloadDataWatch(elevenData, at(image.words({1})), 'b', 32)));
    auto p8 = payload(8, 8);
    // Bytes 00 01 .. 07 as one number (byte 7 most significant) and as two
    // 32-bit bus words, lowest address first.
    EXPECT_EQ("0x0706050403020100", text(new w::PayloadDataWatch(p8.first, p8.second, 'h', 0)));
    EXPECT_EQ("0x03020100_0x07060504", text(new w::PayloadDataWatch(p8.first, p8.second, 'h', 32)));
    EXPECT_EQ("0x03020100_0x07060504", text(new w::PayloadDataWatch(p8.first, p8.second, 'z', 32)));
    EXPECT_EQ("0x0706050403020100", text(new w::PayloadDataWatch(p8.first, p8.second, 'h', 64)));
    // 1024 and 5000 bytes: both read as their first 1024 bytes.
    auto p1024 = payload(1024, 1024);
    auto p5000 = payload(5000, 5000);
    const std::string whole = text(new w::PayloadDataWatch(p1024.first, p1024.second, 'h', 0));
    EXPECT_EQ(2u + 2048u, whole.size());
    EXPECT_EQ(whole, text(new w::PayloadDataWatch(p5000.first, p5000.second, 'h', 0)));
    PayloadDataAccess<watch::Access> read1024(p1024.first, p1024.second);
    PayloadDataAccess<watch::Access> read5000(p5000.first, p5000.second);
    EXPECT_EQ(8192u, read5000.read().getBitCount());
    EXPECT_TRUE(read1024.read() == read5000.read());
    // Length 0: nothing to read, the bad-address report on both policies.
    auto p0 = payload(4, 0);
    EXPECT_EQ("<Unhandled C Exception>",
              text(new w::PayloadDataWatch(p0.first, p0.second, 'h', 0)));
    PayloadDataAccess<trace::Access> inPlace0(p0.first, p0.second);
    EXPECT_EQ("Unhandled C Exception", exceptionText([&] { inPlace0.read(); }));
    PayloadDataAccess<trace::Access> inPlace5000(p5000.first, p5000.second);
    EXPECT_TRUE(inPlace5000.read() == read5000.read());
}

TEST_F(PayloadTest, PayloadDataPointersOnTheTracePolicy) {
    // A data pointer of 512, a length field at 1023 and a data pointer's
    // location at 1000 are no addresses: the bad-address report, before
    // anything is read there.
    const Lambda* length = at(image.words({4}));
    PayloadDataAccess<trace::Access> low(at(image.words({512})), length);
    EXPECT_EQ("Unhandled C Exception", exceptionText([&] { low.read(); }));
    PayloadDataAccess<trace::Access> lowLength(at(image.words({image.base})), at(1023));
    EXPECT_EQ("Unhandled C Exception", exceptionText([&] { lowLength.read(); }));
    PayloadDataAccess<trace::Access> lowData(at(1000), length);
    EXPECT_EQ("Unhandled C Exception", exceptionText([&] { lowData.read(); }));
}

// ------------------------------------------------------------ payload fields

TEST_F(PayloadTest, MemoryFieldTexts) {
    const uint32_t bytes = image.alloc(400);
    for (uint32_t i = 0; i < 400; ++i) image.put8(bytes + i, uint8_t(i));
    const uint32_t three = image.alloc(3);
    image.put8(three, 0x01);
    image.put8(three + 1, 0xab);
    image.put8(three + 2, 0xff);
    auto memory = [&](uint32_t first, uint64_t count, unsigned size, char radix,
                      uint32_t busWidth) -> std::string {
        const uint32_t lengthAt = image.alloc(8);
        image.put64(lengthAt, count);
        const Lambda* data = at(first);
        const Lambda* length = at(lengthAt);
        switch (size) {
            case 1:
                return text(new w::MemoryWatch<unsigned char>(data, length, radix, busWidth));
            case 2:
                return text(new w::MemoryWatch<unsigned short>(data, length, radix, busWidth));
            case 8:
                return text(new w::MemoryWatch<unsigned long long>(data, length, radix, busWidth));
            default:
                return text(new w::MemoryWatch<unsigned int>(data, length, radix, busWidth));
        }
    };
    EXPECT_EQ("0x01abff", memory(three, 3, 4, 'h', 0));
    EXPECT_EQ("0x01abff", memory(three, 3, 4, 'd', 0));
    EXPECT_EQ("0x01abff", memory(three, 3, 1, 'b', 0));
    EXPECT_EQ("", memory(three, 0, 4, 'h', 0));
    EXPECT_EQ("", memory(0, 3, 4, 'h', 0));
    // Cut at 254 bytes: a count of 300, a one-byte 255, an eight-byte 2^32
    // and 0xFFFFFFFF.
    std::string hex254 = "0x";
    for (uint32_t i = 0; i < 254; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", i);
        hex254 += two;
    }
    EXPECT_EQ(hex254, memory(bytes, 300, 4, 'h', 0));
    EXPECT_EQ(hex254, memory(bytes, 255, 1, 'h', 0));
    EXPECT_EQ(hex254, memory(bytes, 1ull << 32, 8, 'h', 0));
    EXPECT_EQ(hex254, memory(bytes, 0xFFFFFFFFu, 4, 'h', 0));
    EXPECT_EQ("0x0001", memory(bytes, 0x10002, 2, 'h', 0));  // two bytes of count: 2
    // Bus-width words: 8 bytes as two 32-bit words; a width of the whole
    // data as one number; the radix changes nothing.
    EXPECT_EQ("0x03020100_0x07060504", memory(bytes, 8, 4, 'h', 32));
    EXPECT_EQ("0x03020100_0x07060504", memory(bytes, 8, 4, 'd', 32));
    EXPECT_EQ("0x0706050403020100", memory(bytes, 8, 4, 'h', 64));
    EXPECT_EQ("0x03020100_0x0504", memory(bytes, 6, 4, 'h', 32));
    image.put8(three + 1, 0x0b);
    EXPECT_EQ("0x0000000b", memory(three + 1, 1, 4, 'h', 32));  // leading zeros, the word's value
}

TEST_F(PayloadTest, MemoryFieldsOnTheTracePolicy) {
    const uint32_t three = image.alloc(3);
    image.put8(three, 0x01);
    image.put8(three + 1, 0xab);
    image.put8(three + 2, 0xff);
    MemoryAccess<trace::Access, unsigned int> inPlace(at(three), at(image.words({3})), 0);
    EXPECT_STREQ("0x01abff", inPlace.read().c_str());
    // A byte on a 32-bit bus is the word's value, as the watch reads it.
    image.put8(three + 1, 0x0b);
    MemoryAccess<trace::Access, unsigned int> narrow(at(three + 1), at(image.words({1})), 32);
    EXPECT_STREQ("0x0000000b", narrow.read().c_str());
    // A length field at 0 or a first byte at 1023: the bad-address report.
    MemoryAccess<trace::Access, unsigned int> noLength(at(three), at(0), 0);
    EXPECT_EQ("Unhandled C Exception", exceptionText([&] { noLength.read(); }));
    MemoryAccess<trace::Access, unsigned int> lowData(at(1023), at(image.words({3})), 0);
    EXPECT_EQ("Unhandled C Exception", exceptionText([&] { lowData.read(); }));
    MemoryAccess<trace::Access, unsigned int> nullData(at(0), at(image.words({3})), 0);
    EXPECT_TRUE(nullData.read().isNull());
}

// ------------------------------------------------------------ hostile memory

TEST_F(SpecialWatchTest, HostileMemoryEndsInAReport) {
    // A link to 0 in the middle of a list.
    const uint32_t broken = list(4);
    uint32_t node = broken;
    for (int i = 0; i < 2; ++i) node = wordAt(image, node);
    image.put32(node, 0);
    EXPECT_EQ("<Unhandled C Exception>", text(new w::StlListSizeWatch(at(broken), 'd')));
    // A link out of the image.
    const uint32_t away = list(2);
    image.put32(wordAt(image, away), 0x10);
    EXPECT_EQ("<Cannot access memory at address 0x10>",
              text(new w::StlListSizeWatch(at(away), 'd')));
    // A payload length of 0xFFFFFFFF over a short buffer at the image's end.
    const uint32_t data = image.tail("\x01\x02\x03\x04", 4);
    const Lambda* pointer = at(image.words({data}));
    const Lambda* length = at(image.words({0xFFFFFFFFu}));
    EXPECT_EQ(
        "<Cannot access memory at address 0x" +
            [&] {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%x", data);
                return std::string(hex);
            }() +
            ">",
        text(new w::PayloadDataWatch(pointer, length, 'h', 0)));
}

TEST_F(SpecialWatchTest, TracePolicyReadsInPlaceAndReportsBadPointers) {
    const uint32_t three = list(3);
    EXPECT_EQ(3u, StlListSizeAccess<trace::Access>(at(three), 0).read());
    // The trace side's walk is bounded too: a chain that never closes
    // reads one more than 100000 links, and is not reported.
    const uint32_t loop = makeLoop(image);
    StlListElementLambda::reset();
    EXPECT_EQ(100001u, StlListSizeAccess<trace::Access>(at(loop), 0).read());
    EXPECT_EQ(0u, StlListElementLambda::currentNextNodeAddress);
    // Links at or below 1023, and the anchor at 0.
    const uint32_t low = list(2);
    image.put32(wordAt(image, low), 1023);
    EXPECT_EQ("Unhandled C Exception",
              exceptionText([&] { StlListSizeAccess<trace::Access>(at(low), 0).read(); }));
    EXPECT_EQ("Unhandled C Exception",
              exceptionText([&] { StlListSizeAccess<trace::Access>(at(0), 0).read(); }));
    // A deque field at 8, a vector<bool> word at 4.
    std::vector<const Lambda*> f = deque({0x1000, 0x1200, 0x1000, 0x1000, 0x1000, 0x1000});
    EXPECT_EQ("Unhandled C Exception", exceptionText([&] {
                  StlDequeSizeAccess<trace::Access>(f[0], f[1], f[2], f[3], f[4], at(8), 4).read();
              }));
    const uint32_t words = image.words({7});
    std::vector<const Lambda*> v = bitVector(words, 3);
    EXPECT_EQ(3u, StlBitVectorSizeAccess<trace::Access>(v[0], v[1], v[2], v[3]).read());
    EXPECT_EQ(1u,
              StlBitVectorElementAccess<trace::Access>(v[0], v[1], v[2], v[3], 2, false).read());
    EXPECT_EQ(
        "Unhandled C Exception", exceptionText([&] {
            StlBitVectorElementAccess<trace::Access>(v[0], v[1], v[2], at(4), 0, false).read();
        }));
}

// An unmapped address read in place under the bad-pointer guard comes back
// to the guard, as the recorder's reads do.
TEST_F(SpecialWatchTest, UnmappedAddressesComeBackToTheGuard) {
    CExceptionHandler::initHandler();
    const uint32_t unmapped = image.base + Image::capacity + 4096 * 16;
    const uint32_t away = list(2);
    image.put32(wordAt(image, away), unmapped);
    const Lambda* anchor = at(away);
    volatile bool caught = false;
    sigjmp_buf here;
    sigjmp_buf* savedBuf = CExceptionHandler::current_jmp_buf;
    const bool savedMode = CExceptionHandler::handling_bad_pointer;
    CExceptionHandler::current_jmp_buf = &here;
    CExceptionHandler::handling_bad_pointer = true;
    // Nothing with a destructor inside the guarded part: the jump skips it.
    StlListSizeAccess<trace::Access> walk(anchor, 0);
    if (sigsetjmp(here, 1) == 0) {
        CExceptionHandler::dummyData += int32_t(walk.read());
    } else {
        caught = true;
    }
    CExceptionHandler::current_jmp_buf = savedBuf;
    CExceptionHandler::handling_bad_pointer = savedMode;
    EXPECT_TRUE(caught);
}

// ------------------------------------------------------------ FIFOs

// A FIFO of 4 places: its values and one slot read while its fill (readable
// minus read, the test layout's words 7 and 8) lies within its places; a
// fill the program damaged, past them or below 0, says so instead of
// reading slots.
TEST_F(SpecialWatchTest, AFifoFillPastItsPlacesIsDamage) {
    const uint32_t fifo = image.alloc(40);
    const uint32_t ring = image.words({7, 8, 9, 10});
    auto fill = [&] {
        return w::createWatch(keep(new LambdaAndType(at(fifo), TypePointer())), 13, 'd');
    };
    auto slot = [&](uint32_t i) {
        return w::createWatch(keep(new LambdaAndType(at(ring + 4 * i), TypePointer())), 26, 'd');
    };
    const std::string damaged = "<the FIFO's fill is damaged: ";
    const struct {
        uint32_t readable, read;
        std::string values, second;
    } cases[] = {
        {2, 0, "7 8", "8"},
        {5, 1, "7 8 9 10", "8"},
        {0, 0, "", ""},
        {1000000002, 2, damaged + "1000000000 values for 4 places>",
         damaged + "1000000000 values for 4 places>"},
        {5, 0, damaged + "5 values for 4 places>", damaged + "5 values for 4 places>"},
        {1, 3, damaged + "-2 values for 4 places>", damaged + "-2 values for 4 places>"},
    };
    for (const auto& c : cases) {
        image.put32(fifo + 28, c.readable);
        image.put32(fifo + 32, c.read);
        std::vector<_jyx_telva_object::ConstObjRef<w::Watch>> slots;
        for (uint32_t i = 0; i < 4; ++i) slots.emplace_back(slot(i));
        EXPECT_EQ(text(new w::FifoValuesWatch(fill(), slots, 4, 'd')), c.values)
            << c.readable << " " << c.read;
        EXPECT_EQ(text(new w::FifoSlotWatch(fill(), 1, slot(1), 4)), c.second)
            << c.readable << " " << c.read;
    }
}

// ------------------------------------------------------------ aggregates

// An aggregate is printed by the debugger as the type its path names, at
// the address its expression computes, in gdb's format for the radix; an
// address that cannot be computed and the debugger's error read as such.
TEST_F(SpecialWatchTest, AggregatesAreTheDebuggersPrintOfTheirType) {
    ASSERT_EQ(TCL_OK, Tcl_Eval(interp, "proc gdb_print_value {args} {return \"printed $args\"}"));
    const Lambda* object = at(0x1000);
    const struct {
        char radix;
        std::string printed;
    } cases[] = {
        {'d', "printed {{Stats} 4096}"},   {'u', "printed {{Stats} 4096}"},
        {'x', "printed {{Stats} 4096} x"}, {'H', "printed {{Stats} 4096} x"},
        {'o', "printed {{Stats} 4096} o"}, {'b', "printed {{Stats} 4096} t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(new w::AggregateWatch(object, String("Stats"), c.radix)), c.printed)
            << c.radix;
    EXPECT_EQ(exceptionText([&] {
                  ObjRef<w::Watch> none(new w::AggregateWatch(nullptr, String("Stats"), 'd'));
                  none->getStringValue();
              }),
              "Cannot access memory at address 0x0");
}

// Serialised special watches with a field missing, extra, empty or out of
// range read "<Malformed watch>"; the entries they were made from read.
TEST_F(SpecialWatchTest, MalformedEntriesAreRefused) {
    const Lambda* z = at(image.words({0}));
    const struct {
        const char* name;
        w::Watch* watch;
        // Replacements of the last field and of the one before it that
        // break the entry ("" when there is none).
        const char* badLast;
        const char* badBeforeLast;
    } kinds[] = {
        {"list", new w::StlListSizeWatch(z, 'd'), "xy", ""},
        {"deque", new w::StlDequeSizeWatch(z, z, z, z, z, z, 4, 'd'), "", "0"},
        {"vector", new w::StlVectorSizeWatch(z, z, 4, 'd'), "", "0"},
        {"bits", new w::StlBitVectorSizeWatch(z, z, z, z, 'd'), "", ""},
        {"element", new w::StlBitVectorElementWatch(z, z, z, z, 3, false), "maybe", "-1"},
        {"payload", new w::PayloadDataWatch(z, z, 'h', 32), "4294967296", "xy"},
        {"memory", new w::MemoryWatch<unsigned short>(z, z, 'h', 0), "-1", ""},
        {"aggregate", new w::AggregateWatch(z, String("Stats"), 'd'), "", "xy"},
    };
    w::installDebuggerHooks();
    for (const auto& kind : kinds) {
        ObjRef<w::Watch> watch(kind.watch);
        w::TypeKeyCache cache;
        _jyx_telva_tcl::utl::Serializer out(cache);
        out.serialize(watch);
        const TclObject entry = out.getResult().getElement(0);
        const int n = entry.getElementCount();
        // The entry with field `k` replaced by `text` (none: left out), or
        // with `extra` appended.
        auto changed = [&](int k, const char* text, const char* extra = nullptr) {
            TclObject words;
            words.makeEmptyList();
            for (int i = 0; i < n; ++i) {
                if (i != k) {
                    words << entry.getElement(i);
                } else if (text != nullptr) {
                    words << TclObject(text);
                }
            }
            if (extra != nullptr) words << TclObject(extra);
            TclObject batch;
            batch.makeEmptyList();
            batch << words;
            return std::string(w::evaluateWatches(batch, cache).getElement(0).getString());
        };
        EXPECT_NE("<Malformed watch>", changed(-1, nullptr)) << kind.name;
        EXPECT_EQ("<Malformed watch>", changed(n - 1, nullptr)) << kind.name << " cut";
        EXPECT_EQ("<Malformed watch>", changed(-1, nullptr, "0")) << kind.name << " extra";
        EXPECT_EQ("<Malformed watch>", changed(2, "")) << kind.name << " no expression";
        if (*kind.badLast) {
            EXPECT_EQ("<Malformed watch>", changed(n - 1, kind.badLast)) << kind.name;
        }
        if (*kind.badBeforeLast) {
            EXPECT_EQ("<Malformed watch>", changed(n - 2, kind.badBeforeLast)) << kind.name;
        }
    }
}

}  // namespace
}  // namespace access_test
