// Line values read from trees written straight from the stored layouts
// (HandMadeTrees.h), compared with values recomputed by brute force from the
// same events (BruteForceLines.h): random tables of small and multi-level
// trees for every attribute and socket line kind, boundary cases of the
// walk, damaged trees, failing walks and the reader pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/BruteForceLines.h"
#include "analog_db/FileTable.h"
#include "analog_db/HandMadeTrees.h"
#include "analog_db/LineTestSupport.h"
#include "analog_db/read/AttributeReader.h"
#include "analog_db/read/LineQueries.h"
#include "analog_db/read/SocketReader.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/TclTestSupport.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_utl::String;

const int kReadAttributeKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 19, 20, 21, 22};
const int kReadSocketKinds[] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

class LineReadingTest : public HandMadeDatabaseTest {};

// Random int tracks: times with gaps of 0 to 20 ticks, values -40..200.
std::vector<Sample> randomSamples(std::mt19937_64& random, size_t n, uint64_t first) {
    std::vector<Sample> samples;
    uint64_t t = first;
    for (size_t i = 0; i < n; ++i) {
        samples.push_back({t, int(random() % 241) - 40});
        t += random() % 5 == 0 ? 0 : 1 + random() % 20;
    }
    return samples;
}

void expectAttributeLines(const std::vector<std::vector<long double>>& got,
                          const std::vector<int>& kinds, const std::vector<Sample>& samples,
                          uint64_t end, const std::vector<SegmentBounds>& segments,
                          const std::string& trace) {
    // Each segment's summary once, for all the kinds.
    std::vector<AttributeTruth> truths;
    for (const SegmentBounds& segment : segments)
        truths.push_back(attributeTruth(samples, end, segment));
    for (size_t k = 0; k < kinds.size(); ++k) {
        ASSERT_EQ(segments.size(), got[k].size()) << trace << " kind " << kinds[k];
        for (size_t i = 0; i < segments.size(); ++i) {
            long double expected = attributeValue(truths[i], kinds[k]);
            // A deviation is the root of a difference of large sums: its
            // rounding shows at about 1e-8 of the values.
            long double absolute = kinds[k] == 2 || kinds[k] == 7 ? 1e-6L : 1e-9L;
            ASSERT_TRUE(closeEnough(expected, got[k][i], 1e-9L, absolute))
                << trace << " kind " << kinds[k] << " segment " << i << " [" << segments[i].start
                << "+" << segments[i].length << "): expected " << expected << " got " << got[k][i];
        }
    }
}

TEST_F(LineReadingTest, AttributeLinesAgreeWithBruteForce) {
    std::mt19937_64 random(7);
    std::vector<int> kinds(std::begin(kReadAttributeKinds), std::end(kReadAttributeKinds));
    for (int round = 0; round < 40; ++round) {
        // Mostly one or a few blocks; some trees of three levels, one of
        // them with a one-item child block (65537 samples).
        size_t n = round == 5       ? 65537
                   : round % 9 == 0 ? 300 + random() % 70000
                                    : 1 + random() % 700;
        std::vector<Sample> samples = randomSamples(random, n, random() % 50);
        uint64_t end = samples.back().time + random() % 30;
        std::string file = makeDatabase(
            "attr" + std::to_string(round),
            [&](HandMadeTrees& t) { t.writeIntTrack("{top cpu} power", samples, end); }, end);
        for (int query = 0; query < 4; ++query) {
            uint64_t start = random() % (end + 40);
            uint64_t stop = start + 1 + random() % (end + 40 - start + 20);
            if (query == 0) start = 0, stop = end + 1;
            uint32_t count = uint32_t(1 + random() % (query == 3 ? 3000 : 60));
            uint64_t cut = query == 2 ? random() % 5 : 0;
            std::vector<SegmentBounds> segments = segmentsOf(start, stop, count, cut);
            std::string trace = "round " + std::to_string(round) + " n " + std::to_string(n) +
                                " range " + std::to_string(start) + ".." + std::to_string(stop) +
                                " / " + std::to_string(count);
            auto got = read(file, "{top cpu} power", kinds, start, stop, count, cut);
            expectAttributeLines(got, kinds, samples, end, segments, trace);
            if (HasFatalFailure()) return;
        }
    }
}

// A tree whose samples all share one time, and segments that end exactly on
// items of zero length: such items count in the segment that holds their
// time, and never end the walk early.
TEST_F(LineReadingTest, ZeroLengthItemsAtBoundaries) {
    std::vector<int> kinds = {4, 6, 8, 19, 21};
    struct Case {
        std::vector<Sample> samples;
        uint64_t end, start, stop;
        uint32_t count;
    } cases[] = {
        {{{10, 1}, {20, 2}, {20, 3}, {20, 4}, {30, 5}}, 40, 0, 40, 4},
        {{{10, 1}, {20, 2}, {20, 3}, {20, 4}, {30, 5}}, 40, 20, 40, 2},
        {{{10, 1}, {20, 2}, {20, 3}, {20, 4}, {30, 5}}, 40, 10, 21, 1},
        {{{5, 7}, {5, 8}, {5, 9}}, 5, 0, 10, 2},
        {{{5, 7}, {5, 8}, {5, 9}}, 5, 5, 6, 1},
        {{{5, 7}, {5, 8}, {6, 9}}, 6, 0, 10, 10},
        {{{0, 1}, {4, 2}, {4, 3}, {8, 4}, {8, 5}, {8, 6}, {12, 7}}, 12, 0, 13, 3},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string file = makeDatabase(
            "zero" + std::to_string(i++),
            [&](HandMadeTrees& t) { t.writeIntTrack("{top x}", c.samples, c.end); }, c.end);
        auto got = read(file, "{top x}", kinds, c.start, c.stop, c.count, 0);
        expectAttributeLines(got, kinds, c.samples, c.end, segmentsOf(c.start, c.stop, c.count, 0),
                             "case " + std::to_string(i));
    }
}

// Runs of items taken whole from one leaf block or across blocks, starting
// and ending on every kind of place in a block (its ends, the 32-item
// chunks a block is summed by, short runs inside one chunk): each segment's
// sums, extremes and count are exact integers, so every value equals, bit
// for bit, the one made from the items' exact sums. Block 1 has items of one
// tick, so that segments of any length end on item starts there.
TEST_F(LineReadingTest, RunsOfWholeItemsReadTheirExactSums) {
    std::mt19937_64 random(23);
    std::vector<Sample> samples;
    uint64_t t = 3;
    for (size_t i = 0; i < 3 * 256; ++i) {
        // Below 256 in magnitude: every hand-made slot holds its value.
        samples.push_back({t, int(random() % 511) - 255});
        t += i / 256 == 1 ? 1 : 1 + random() % 9;
    }
    uint64_t end = t + 4;
    std::string file = makeDatabase(
        "runs", [&](HandMadeTrees& h) { h.writeIntTrack("{top x}", samples, end); }, end);
    auto timeOf = [&](size_t i) { return i < samples.size() ? samples[i].time : end; };
    // Item indices (a range's first item and the item after its last), and
    // the segments the range is divided into.
    struct Case {
        size_t first, stop;
        uint32_t count;
    } cases[] = {
        {0, 256, 1},    {0, 1, 1},     {0, 31, 1},    {0, 32, 1},    {0, 33, 1},    {1, 255, 1},
        {31, 65, 1},    {32, 64, 1},   {33, 63, 1},   {40, 60, 1},   {63, 97, 1},   {100, 230, 1},
        {200, 255, 1},  {223, 256, 1}, {224, 256, 1}, {225, 300, 1}, {254, 513, 1}, {255, 768, 1},
        {520, 767, 1},  {600, 768, 1}, {0, 768, 1},   {3, 766, 1},   {290, 500, 2}, {256, 512, 7},
        {257, 511, 64}, {300, 460, 5}, {31, 512, 1},  {511, 545, 1},
    };
    std::vector<int> kinds = {4, 6, 7, 8, 19, 21};
    for (const Case& c : cases) {
        ASSERT_LT(c.first, c.stop);
        ASSERT_LE(c.stop, samples.size());
        uint64_t start = timeOf(c.first), stop = timeOf(c.stop);
        std::vector<SegmentBounds> segments = segmentsOf(start, stop, c.count, 0);
        auto got = read(file, "{top x}", kinds, start, stop, c.count, 0);
        std::string trace = "items " + std::to_string(c.first) + ".." + std::to_string(c.stop) +
                            " / " + std::to_string(c.count);
        ASSERT_EQ(kinds.size(), got.size()) << trace;
        size_t i = c.first;
        for (size_t s = 0; s < segments.size(); ++s) {
            uint64_t segmentEnd = segments[s].start + segments[s].length;
            int64_t valueSum = 0, integral = 0, square = 0, count = 0;
            int largest = std::numeric_limits<int>::lowest();
            int smallest = std::numeric_limits<int>::max();
            for (; i < c.stop && samples[i].time < segmentEnd; ++i) {
                int64_t v = samples[i].value, ticks = int64_t(timeOf(i + 1) - samples[i].time);
                ASSERT_LE(timeOf(i + 1), segmentEnd) << trace << ": a segment cuts item " << i;
                valueSum += v, integral += v * ticks, square += v * v * ticks, ++count;
                largest = std::max(largest, samples[i].value);
                smallest = std::min(smallest, samples[i].value);
            }
            ASSERT_LT(0, count) << trace << " segment " << s;
            long double L = static_cast<long double>(segments[s].length);
            long double mean = static_cast<long double>(integral) / L;
            long double variance = static_cast<long double>(square) / L - mean * mean;
            long double expected[] = {
                static_cast<long double>(valueSum) / static_cast<long double>(count),
                mean,
                variance >= 0 ? std::sqrt(variance) : 0,
                static_cast<long double>(largest),
                valueSum >= 0 ? 100 * (static_cast<long double>(valueSum) / count) : 0,
                static_cast<long double>(smallest),
            };
            for (size_t k = 0; k < kinds.size(); ++k) {
                ASSERT_EQ(segments.size(), got[k].size()) << trace;
                EXPECT_EQ(expected[k], got[k][s])
                    << trace << " segment " << s << " kind " << kinds[k];
            }
        }
        EXPECT_EQ(c.stop, i) << trace;
    }
}

std::vector<Call> randomCalls(std::mt19937_64& random, size_t n, bool uniform) {
    std::vector<Call> calls;
    uint64_t t = random() % 20;
    for (size_t i = 0; i < n; ++i) {
        if (uniform) {
            calls.push_back({t, 4, 8, 1});
            t += 4 + random() % 9;
        } else {
            uint32_t bytes = random() % 4 == 0 ? 0 : uint32_t(1 + random() % 100);
            calls.push_back({t, random() % 31, bytes, uint32_t(1 + random() % 5)});
            t += random() % 4 == 0 ? 0 : random() % 20;
        }
    }
    return calls;
}

TEST_F(LineReadingTest, SocketLinesAgreeWithBruteForce) {
    std::mt19937_64 random(11);
    std::vector<int> kinds(std::begin(kReadSocketKinds), std::end(kReadSocketKinds));
    for (int round = 0; round < 40; ++round) {
        // One leaf block of random calls, or up to 256 blocks of uniform
        // calls (whose block sums the internal blocks hold exactly).
        bool uniform = round % 4 == 3;
        size_t n = uniform ? 257 + random() % 60000 : 1 + random() % 256;
        std::vector<Call> calls = randomCalls(random, n, uniform);
        uint64_t end = calls.back().time + (uniform ? 4 : 0) + random() % 40;
        uint64_t resolution = round % 3 == 0 ? 1 : 1000;
        std::string file = makeDatabase(
            "socket" + std::to_string(round),
            [&](HandMadeTrees& t) { t.writeSocketTrack("top bus BOTH @", calls, end); }, end,
            resolution);
        for (int query = 0; query < 4; ++query) {
            uint64_t start = random() % (end + 40);
            uint64_t stop = start + 1 + random() % (end + 40 - start + 20);
            if (query == 0) start = 0, stop = end + 1;
            uint32_t count = uint32_t(1 + random() % (query == 3 ? 2000 : 50));
            std::vector<SegmentBounds> segments = segmentsOf(start, stop, count, 0);
            std::vector<long double> busy = busyTimes(calls, end);
            auto got = read(file, "top bus BOTH @", kinds, start, stop, count, 0);
            std::vector<SocketTruth> truths;
            for (const SegmentBounds& segment : segments)
                truths.push_back(socketTruth(calls, busy, end, segment));
            for (size_t k = 0; k < kinds.size(); ++k) {
                ASSERT_EQ(segments.size(), got[k].size()) << "round " << round;
                for (size_t i = 0; i < segments.size(); ++i) {
                    long double expected = socketValue(truths[i], kinds[k], resolution);
                    ASSERT_TRUE(closeEnough(expected, got[k][i], 1e-9L, 1e-7L))
                        << "round " << round << " n " << n << " range " << start << ".." << stop
                        << " / " << count << " kind " << kinds[k] << " segment " << i << " ["
                        << segments[i].start << "+" << segments[i].length << "): expected "
                        << expected << " got " << got[k][i];
                }
            }
        }
    }
}

// A call cut by boundaries is shared in proportion to the part of its own
// duration each segment covers, so that the parts add up to the call.
TEST_F(LineReadingTest, CutCallsAddUpToTheWholeCall) {
    // A call of 10 ticks whose item spans 10 ticks; a short call inside a
    // long item; a long call that outlasts its item.
    std::vector<Call> calls = {{0, 10, 100, 1}, {10, 2, 50, 1}, {100, 40, 80, 1}, {110, 0, 0, 1}};
    uint64_t end = 200;
    std::string file = makeDatabase(
        "cut", [&](HandMadeTrees& t) { t.writeSocketTrack("s READ @", calls, end); }, end, 1);
    auto got = read(file, "s READ @", {9, 15}, 0, 200, 50, 0);
    long double calls_ = 0;
    for (long double v : got[0]) calls_ += v;
    EXPECT_NEAR(4.0, double(calls_), 1e-12);
    // The first call, cut 4 ticks in: 0.4 of it in the first segment.
    auto first = read(file, "s READ @", {9}, 0, 10, 2, 0);
    ASSERT_EQ(2u, first[0].size());
    EXPECT_NEAR(0.5, double(first[0][0]), 1e-12);
    EXPECT_NEAR(0.5, double(first[0][1]), 1e-12);
    // The short call's item spans 10..100: a boundary at 11 gives half of it
    // to each side, a boundary at 50 all of it to the first.
    auto shortCall = read(file, "s READ @", {9}, 10, 12, 2, 0);
    EXPECT_NEAR(0.5, double(shortCall[0][0]), 1e-12);
    EXPECT_NEAR(0.5, double(shortCall[0][1]), 1e-12);
    auto zoomedOut = read(file, "s READ @", {9}, 10, 90, 2, 0);
    EXPECT_NEAR(1.0, double(zoomedOut[0][0]), 1e-12);
    EXPECT_NEAR(0.0, double(zoomedOut[0][1]), 1e-12);
    // The long call (40 ticks) has an item of 10 ticks: a boundary at 105
    // gives 5/40 to the first side and the rest to the second.
    auto outlasting = read(file, "s READ @", {9}, 100, 110, 2, 0);
    EXPECT_NEAR(5.0 / 40, double(outlasting[0][0]), 1e-12);
    EXPECT_NEAR(35.0 / 40, double(outlasting[0][1]), 1e-12);
}

// Damaged trees read as empty, now and later, without crash or endless
// walk; a sound track of the same database still reads.
TEST_F(LineReadingTest, DamagedTreesReadAsEmpty) {
    std::mt19937_64 random(3);
    std::vector<Sample> samples = randomSamples(random, 70000, 5);
    uint64_t end = samples.back().time + 10;
    auto nth = [](int which, unsigned level, std::function<void(Bytes&)> change) {
        auto seen = std::make_shared<int>(0);
        return [=](unsigned l, Bytes& b) {
            if (l == level && (*seen)++ == which) change(b);
        };
    };
    struct Case {
        const char* name;
        TreeDamage damage;
    } cases[] = {
        {"child longer than its parent's share",
         {nth(0, 1, [](Bytes& b) { put<uint64_t>(b, 8 * 2, uint64_t(1) << 50); }), nullptr}},
        {"item longer than its block",
         {nth(3, 0, [](Bytes& b) { put<uint64_t>(b, 8 * 10, uint64_t(1) << 40); }), nullptr}},
        {"child of the wrong kind",
         {nth(1, 1, [](Bytes& b) { put<uint32_t>(b, 4104, at<uint32_t>(b, 4104) + 1); }), nullptr}},
        {"child address 0",
         {nth(0, 1, [](Bytes& b) { put<uint64_t>(b, 2056 + 8 * 7, 0); }), nullptr}},
        {"child address of no block",
         {nth(0, 2, [](Bytes& b) { put<uint64_t>(b, 2056, at<uint64_t>(b, 2056) + 8); }), nullptr}},
        {"items longer together than their block, each shorter",
         {nth(4, 0,
              [](Bytes& b) {
                  for (unsigned j = 0; j < 100; ++j) put<uint64_t>(b, 8 * j, 200);
              }),
          nullptr}},
        {"item lengths that wrap around 2^64 together",
         {nth(5, 0,
              [](Bytes& b) {
                  put<uint64_t>(b, 8 * 40, uint64_t(1) << 63);
                  put<uint64_t>(b, 8 * 41, (uint64_t(1) << 63) + 1);
                  put<uint64_t>(b, 8 * 42, 0);
              }),
          nullptr}},
        {"internal block without items",
         {nth(0, 1, [](Bytes& b) { put<uint16_t>(b, 2052, 0); }), nullptr}},
        {"internal block of 300 items",
         {nth(1, 1, [](Bytes& b) { put<uint16_t>(b, 2052, 300); }), nullptr}},
        {"internal block whose nodes are of no class",
         {nth(0, 1, [](Bytes& b) { put<uint32_t>(b, 2048, 9999); }), nullptr}},
        {"leaf block without items",
         {nth(9, 0, [](Bytes& b) { put<uint16_t>(b, 2052, 0); }), nullptr}},
        {"leaf block of 300 items",
         {nth(9, 0, [](Bytes& b) { put<uint16_t>(b, 2052, 300); }), nullptr}},
        {"end before start",
         {nullptr, [](Bytes& t) { put<uint64_t>(t, 20, at<uint64_t>(t, 12) - 1); }}},
        {"tree shorter than its root", {nullptr, [](Bytes& t) { put<uint64_t>(t, 20, 1000); }}},
        {"root level 9", {nullptr, [](Bytes& t) { t[32] = 9; }}},
        {"root level 1 below its blocks", {nullptr, [](Bytes& t) { t[32] = 1; }}},
        {"root of the leaf kind",
         {nullptr, [](Bytes& t) { put<int32_t>(t, 28, at<int32_t>(t, 64)); }}},
        {"tree of another value type", {nullptr, [](Bytes& t) { put<uint32_t>(t, 52, 80); }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = makeDatabase(
            std::string("damaged ") + c.name,
            [&](HandMadeTrees& t) {
                t.writeIntTrack("damaged", samples, end, c.damage);
                t.writeIntTrack("sound", samples, end);
            },
            end);
        for (int again = 0; again < 2; ++again) {
            auto got = read(file, "damaged", {6, 8}, 0, end + 1, 600, 0);
            EXPECT_TRUE(got[0].empty()) << got[0].size() << " values";
            EXPECT_TRUE(got[1].empty()) << got[1].size() << " values";
        }
        EXPECT_EQ(600u, read(file, "sound", {6}, 0, end + 1, 600, 0)[0].size());
    }
}

// A reader whose walks throw, in place of the attribute reader of a track.
class ThrowingReader : public AttributeTrack<AttributeTreeParams<int>>::AttributeReader {
  public:
    using AttributeReader::AttributeReader;
    bool onStart(const FlavorRef<Tree>&) override {
        _jyx_telva_utl::Exception::throwException("block 7 cannot be read");
    }
};

// A walk that throws on a worker still lets every other walk and marker
// through: the computation returns, reports the error, and the next one
// works.
TEST_F(LineReadingTest, AWalkThatThrowsIsReportedAfterTheWait) {
    std::mt19937_64 random(5);
    std::vector<Sample> samples = randomSamples(random, 3000, 0);
    uint64_t end = samples.back().time + 1;
    std::string file = makeDatabase(
        "throwing",
        [&](HandMadeTrees& t) {
            for (int i = 0; i < 6; ++i) t.writeIntTrack("t" + std::to_string(i), samples, end);
        },
        end);
    AnalogDatabase* db = opened.back();
    ReadDispatcher* dispatcher = db->getReadDispatcher();
    ASSERT_NE(nullptr, dispatcher);
    dispatcher->readers["t3"] =
        new ThrowingReader(dispatcher->flushMutex, dispatcher->pool, *db, "t3");
    for (int round = 0; round < 3; ++round) {
        std::vector<Values> out(6);
        {
            LinesReader lines(ReadDispatcher::createReadDispatcher(file.c_str()), 0, end, 100, 0);
            for (int i = 0; i < 6; ++i)
                lines.addRequest(("t" + std::to_string(i)).c_str(), LineAttributeAverage, out[i]);
            try {
                lines.computeValues();
                ADD_FAILURE() << "the failed walk was not reported";
            } catch (_jyx_telva_utl::Exception* e) {
                std::string text = e->toString().c_str();
                EXPECT_NE(std::string::npos, text.find("block 7 cannot be read")) << text;
                EXPECT_NE(std::string::npos, text.find("t3")) << text;
            }
        }
        // The other tracks read as usual.
        auto got = read(file, "t1", {6}, 0, end, 100, 0);
        EXPECT_EQ(100u, got[0].size());
    }
}

// The same values with one reader thread and with sixteen, and on repeated
// computations (the readers keep their state between them).
TEST_F(LineReadingTest, ThreadsAndRepetitionsGiveTheSameValues) {
    std::mt19937_64 random(9);
    std::vector<std::vector<Sample>> tracks;
    uint64_t end = 0;
    for (int i = 0; i < 20; ++i) {
        tracks.push_back(randomSamples(random, 500 + random() % 5000, random() % 100));
        end = std::max(end, tracks.back().back().time + 1);
    }
    std::string file = makeDatabase(
        "threads",
        [&](HandMadeTrees& t) {
            for (int i = 0; i < 20; ++i) t.writeIntTrack("t" + std::to_string(i), tracks[i], end);
        },
        end);
    ReadDispatcher* dispatcher = opened.back()->getReadDispatcher();
    auto all = [&]() {
        std::vector<Values> out(40);
        LinesReader lines(ReadDispatcher::createReadDispatcher(file.c_str()), 0, end, 777, 3);
        for (int i = 0; i < 20; ++i) {
            std::string d = "t" + std::to_string(i);
            lines.addRequest(d.c_str(), LineAttributeAverage, out[2 * i]);
            lines.addRequest(d.c_str(), LineSampleAverage, out[2 * i + 1]);
        }
        lines.computeValues();
        std::vector<std::vector<long double>> values;
        for (auto& v : out) values.push_back(v.values);
        return values;
    };
    dispatcher->setThreadLimit(1);
    auto one = all();
    dispatcher->setThreadLimit(16);
    auto sixteen = all();
    auto again = all();
    EXPECT_EQ(one, sixteen);
    EXPECT_EQ(one, again);
    std::vector<SegmentBounds> segments = segmentsOf(0, end, 777, 3);
    for (int i = 0; i < 20; ++i)
        expectAttributeLines({one[2 * i], one[2 * i + 1]}, {6, 4}, tracks[i], end, segments,
                             "track " + std::to_string(i));
}

// Compounds: the same compound asked for two kinds is walked once and both
// clients get one value per segment; a compound of two tracks merges their
// records; kind 0 and unknown tracks report nothing.
TEST_F(LineReadingTest, CompoundsAndClients) {
    std::vector<Sample> a = {{0, 10}, {10, -20}, {30, 5}};
    std::vector<Sample> b = {{5, 1}, {15, 2}};
    std::string file = makeDatabase(
        "compounds",
        [&](HandMadeTrees& t) {
            t.writeIntTrack("top a", a, 40);
            t.writeIntTrack("top b", b, 40);
        },
        40);
    Values average, maximum, both, none, missing, minimum;
    LinesReader lines(ReadDispatcher::createReadDispatcher(file.c_str()), 0, 40, 4, 0);
    lines.addRequest("top a", LineAttributeAverage, average);
    lines.addRequest("top a", LineAttributeMaximum, maximum);
    lines.addCompoundRequest(_jyx_telva_tcl::utl::TclObject("{top a} {top b}"),
                             LineAttributeAverage, both);
    lines.addCompoundRequest(_jyx_telva_tcl::utl::TclObject("{top a} {top b}"),
                             LineAttributeMinimum, minimum);
    lines.addRequest("top a", LineNone, none);
    lines.addRequest("top nothing", LineAttributeAverage, missing);
    EXPECT_EQ(2u, lines.tasks.size());
    lines.computeValues();
    // Segments of 10 ticks: a holds 10, -20, -20, 5; b holds 0 for 5 ticks,
    // then 1, then 2.
    EXPECT_EQ((std::vector<long double>{10, -20, -20, 5}), average.values);
    EXPECT_EQ((std::vector<long double>{10, -20, -20, 5}), maximum.values);
    EXPECT_EQ((std::vector<long double>{10 + 0.5L, -20 + 1.5L, -20 + 2, 5 + 2}), both.values);
    EXPECT_EQ((std::vector<long double>{1, -20, -20, 2}), minimum.values);
    EXPECT_TRUE(none.values.empty());
    EXPECT_TRUE(missing.values.empty());
}

// Signed sums keep their sign through every node on the way down: a track
// of negative values reads its negative average in every segment.
TEST_F(LineReadingTest, NegativeTracksKeepTheirSign) {
    std::vector<Sample> samples;
    for (uint64_t t = 0; t < 5000; ++t) samples.push_back({t * 3, -int(t % 100) - 1});
    uint64_t end = 15000;
    std::string file = makeDatabase(
        "negative", [&](HandMadeTrees& t) { t.writeIntTrack("neg", samples, end); }, end);
    std::vector<int> kinds = {1, 4, 6, 8, 19, 21};
    auto got = read(file, "neg", kinds, 0, end, 97, 0);
    expectAttributeLines(got, kinds, samples, end, segmentsOf(0, end, 97, 0), "negative");
    for (long double v : got[2]) EXPECT_LT(v, 0);
}

// Merging the socket records of a compound keeps the larger peak of the
// two, not the second track's average rate; counts, data and busy times add.
TEST_F(LineReadingTest, MergedSocketTracksKeepTheLargerPeak) {
    std::string file = makeDatabase(
        "merge",
        [](HandMadeTrees& t) {
            t.writeSocketTrack("s WRITE @", {{0, 100, 100, 1}}, 200);
            t.writeSocketTrack("s READ @", {{0, 10, 100, 1}, {20, 100, 100, 1}}, 200);
        },
        200, 1000);
    Values peak, count, data;
    LinesReader lines(ReadDispatcher::createReadDispatcher(file.c_str()), 0, 200, 1, 0);
    _jyx_telva_tcl::utl::TclObject pair("{s WRITE @} {s READ @}");
    lines.addCompoundRequest(pair, LinePeakDataThroughput, peak);
    lines.addCompoundRequest(pair, LineTransactionCount, count);
    lines.addCompoundRequest(pair, LineDataThroughput, data);
    lines.computeValues();
    // 10 bytes a tick of 1 ps: 1e7 bytes a microsecond.
    ASSERT_EQ(1u, peak.values.size());
    EXPECT_NEAR(1e7, double(peak.values[0]), 1e-3);
    EXPECT_EQ(3.0L, count.values[0]);
    // 300 bytes over the 200 ticks of the segment.
    EXPECT_NEAR(300 / 200e-6, double(data.values[0]), 1e-3);
}

// A collector of values and coverage flags (true as -1, false as -2) in the
// order they come, counting the calls on a thread other than the one that
// made it.
struct Recorder : _jyx_telva_utl::Collector<long double>, _jyx_telva_utl::Collector<bool> {
    bool collect(long double v) override {
        seen.push_back(v);
        elsewhere += std::this_thread::get_id() != owner;
        return true;
    }
    bool collect(bool flag) override { return collect(flag ? -1.0L : -2.0L); }
    std::thread::id owner = std::this_thread::get_id();
    std::vector<long double> seen;
    int elsewhere = 0;
};

// A computation with many values works them out on the pool's workers, but
// every collector is still called on the calling thread, with the values
// and coverage flags in the order a computation on one thread gives them:
// here one recorder shared by every request of attribute, socket and
// compound lines (several extractors, one with both kinds of track and
// line) sees the same sequence either way.
TEST_F(LineReadingTest, ValuesWorkedOutOnThePoolReachTheCollectorsAsOnOneThread) {
    std::mt19937_64 random(23);
    std::vector<std::vector<Sample>> samples;
    std::vector<std::vector<Call>> calls;
    uint64_t end = 0;
    for (int i = 0; i < 12; ++i) {
        samples.push_back(randomSamples(random, 300 + random() % 3000, random() % 50));
        calls.push_back(randomCalls(random, 300 + random() % 3000, false));
        end = std::max({end, samples.back().back().time + 1, calls.back().back().time + 40});
    }
    std::string file = makeDatabase(
        "pooled",
        [&](HandMadeTrees& t) {
            for (int i = 0; i < 12; ++i) {
                t.writeIntTrack("top a" + std::to_string(i), samples[i], end);
                t.writeSocketTrack("top s" + std::to_string(i) + " BOTH @", calls[i], end);
            }
        },
        end);
    AnalogDatabase& db = *opened.back();
    auto all = [&]() {
        Recorder recorder;
        LinesReader lines(ReadDispatcher::createReadDispatcher(file.c_str()), 0, end, 4000, 7);
        for (int i = 0; i < 12; ++i) {
            std::string a = "top a" + std::to_string(i);
            std::string s = "top s" + std::to_string(i) + " BOTH @";
            for (int kind : {6, 4, 21, 7})
                lines.addLineTracks(findLineTracks(db, a.c_str(), AnalogDatabaseLineKind(kind)),
                                    AnalogDatabaseLineKind(kind), recorder, &recorder);
            for (int kind : {10, 12, 14, 17})
                lines.addLineTracks(findLineTracks(db, s.c_str(), AnalogDatabaseLineKind(kind)),
                                    AnalogDatabaseLineKind(kind), recorder, &recorder);
        }
        lines.addCompoundRequest(_jyx_telva_tcl::utl::TclObject("{top a0} {top a3}"),
                                 LineAttributeAverage, recorder);
        // A compound of both kinds of track, read by both kinds of line.
        LineTracks mixed;
        mixed.key = "{top a1} {top s1 BOTH @}";
        mixed.tracks = {"top a1", "top s1 BOTH @"};
        lines.addLineTracks(mixed, LineAttributeAverage, recorder, &recorder);
        lines.addLineTracks(mixed, LineDataThroughput, recorder, &recorder);
        lines.computeValues();
        EXPECT_EQ(0, recorder.elsewhere);
        return recorder.seen;
    };
    ReadDispatcher* dispatcher = db.getReadDispatcher();
    dispatcher->setThreadLimit(1);
    std::vector<long double> one = all();
    dispatcher->setThreadLimit(16);
    std::vector<long double> sixteen = all();
    // 99 lines and the coverage of 98 over 4000 segments.
    EXPECT_EQ(size_t(99 * 4000 + 98 * 4000), one.size());
    EXPECT_TRUE(one == sixteen);
}

// Readers computed together (the lines of two runs, a whole-range reader
// beside a segmented one on the same database, a reader of more segments
// than one round walks, coverage, a reader without database and a null
// entry) give every collector exactly the values and flags it gets from
// its reader computed alone, with one thread and with sixteen; walks run
// on the calling thread as well as on the pool, and the collectors only on
// the calling thread.
TEST_F(LineReadingTest, ReadersComputedTogetherGiveTheValuesOfEachAlone) {
    std::mt19937_64 random(31);
    std::vector<std::string> files;
    std::vector<uint64_t> ends;
    for (int run = 0; run < 2; ++run) {
        std::vector<std::vector<Sample>> samples;
        std::vector<std::vector<Call>> calls;
        uint64_t end = 0;
        for (int i = 0; i < 6; ++i) {
            samples.push_back(randomSamples(random, 200 + random() % 4000, random() % 50));
            calls.push_back(randomCalls(random, 200 + random() % 4000, false));
            end = std::max({end, samples.back().back().time + 1, calls.back().back().time + 40});
        }
        files.push_back(makeDatabase(
            "together" + std::to_string(run),
            [&](HandMadeTrees& t) {
                for (int i = 0; i < 6; ++i) {
                    t.writeIntTrack("top a" + std::to_string(i), samples[i], end);
                    t.writeSocketTrack("top s" + std::to_string(i) + " BOTH @", calls[i], end);
                }
            },
            end));
        ends.push_back(end);
    }
    // Per reader: its run, its segments and cut; the whole range of the run.
    struct Shape {
        int run;
        int32_t segments;
        uint64_t cut;
    };
    // clang-format off
    const std::vector<Shape> shapes = {
        {0,   800, 3},   // the window's segmented reader of run A
        {0,     1, 0},   // and its whole-range reader
        {1,   800, 3},   // the same for run B
        {1,     1, 0},
        {1,  9000, 0},   // three rounds of walks
        {0,    17, 5},   // few segments on many tracks
    };
    // clang-format on
    auto compute = [&](bool together) {
        std::vector<std::unique_ptr<Recorder>> recorders;
        std::vector<std::unique_ptr<LinesReader>> readers;
        for (const Shape& shape : shapes) {
            recorders.emplace_back(new Recorder());
            Recorder& r = *recorders.back();
            AnalogDatabase& db = *opened[size_t(shape.run)];
            readers.emplace_back(new LinesReader(
                ReadDispatcher::createReadDispatcher(files[size_t(shape.run)].c_str()), 0,
                ends[size_t(shape.run)], shape.segments, shape.cut));
            for (int i = 0; i < 6; ++i) {
                std::string a = "top a" + std::to_string(i);
                std::string s = "top s" + std::to_string(i) + " BOTH @";
                for (int kind : {6, 21, 7})
                    readers.back()->addLineTracks(
                        findLineTracks(db, a.c_str(), AnalogDatabaseLineKind(kind)),
                        AnalogDatabaseLineKind(kind), r, i % 2 == 0 ? &r : nullptr);
                for (int kind : {10, 14, 17})
                    readers.back()->addLineTracks(
                        findLineTracks(db, s.c_str(), AnalogDatabaseLineKind(kind)),
                        AnalogDatabaseLineKind(kind), r, i % 2 == 1 ? &r : nullptr);
            }
        }
        if (together) {
            // A reader without database and a null entry are skipped.
            LinesReader none(nullptr, 0, 100, 10, 0);
            std::vector<LinesReader*> all = {&none, nullptr};
            for (auto& reader : readers) all.push_back(reader.get());
            std::vector<std::string> failures = LinesReader::computeTogether(all);
            EXPECT_EQ(all.size(), failures.size());
            for (const std::string& failure : failures) EXPECT_EQ("", failure);
        } else {
            for (auto& reader : readers) reader->computeValues();
        }
        std::vector<std::vector<long double>> seen;
        for (auto& r : recorders) {
            EXPECT_EQ(0, r->elsewhere);
            seen.push_back(r->seen);
        }
        return seen;
    };
    for (uint32_t limit : {1u, 16u}) {
        for (AnalogDatabase* db : opened) db->getReadDispatcher()->setThreadLimit(limit);
        std::vector<std::vector<long double>> alone = compute(false);
        std::vector<std::vector<long double>> together = compute(true);
        ASSERT_EQ(alone.size(), together.size());
        for (size_t i = 0; i < alone.size(); ++i) {
            // 36 lines, 18 of them with coverage, per segment.
            EXPECT_EQ(size_t(54 * shapes[i].segments), alone[i].size()) << "reader " << i;
            EXPECT_TRUE(alone[i] == together[i]) << "reader " << i << " limit " << limit;
        }
    }
}

// A walk that fails fails the readers of its database only: each of them
// gets the message its computeValues throws, the readers of the other run
// their values as computed alone, and the next computation of both works.
TEST_F(LineReadingTest, AWalkThatFailsStopsOnlyTheReadersOfItsDatabase) {
    std::mt19937_64 random(37);
    std::vector<Sample> samples = randomSamples(random, 3000, 0);
    uint64_t end = samples.back().time + 1;
    auto fill = [&](HandMadeTrees& t) {
        for (int i = 0; i < 4; ++i) t.writeIntTrack("t" + std::to_string(i), samples, end);
    };
    std::string failing = makeDatabase("failing", fill, end);
    AnalogDatabase* db = opened.back();
    std::string sound = makeDatabase("sound", fill, end);
    ReadDispatcher* dispatcher = db->getReadDispatcher();
    ASSERT_NE(nullptr, dispatcher);
    dispatcher->readers["t2"] =
        new ThrowingReader(dispatcher->flushMutex, dispatcher->pool, *db, "t2");
    std::vector<long double> expected = read(sound, "t1", {6}, 0, end, 300, 0)[0];
    ASSERT_EQ(300u, expected.size());
    for (int round = 0; round < 2; ++round) {
        // Per file: a segmented reader and a whole-range one.
        std::vector<std::unique_ptr<LinesReader>> readers;
        std::vector<Values> out(8);
        for (int r = 0; r < 4; ++r) {
            const std::string& file = r < 2 ? failing : sound;
            readers.emplace_back(new LinesReader(ReadDispatcher::createReadDispatcher(file.c_str()),
                                                 0, end, r % 2 == 0 ? 300 : 1, 0));
            // The failing track is asked by the segmented reader only.
            readers.back()->addRequest("t1", LineAttributeAverage, out[2 * r]);
            readers.back()->addRequest(r == 0 ? "t2" : "t3", LineAttributeAverage, out[2 * r + 1]);
        }
        std::vector<std::string> failures = LinesReader::computeTogether(
            {readers[0].get(), readers[1].get(), readers[2].get(), readers[3].get()});
        ASSERT_EQ(4u, failures.size());
        for (int r = 0; r < 2; ++r) {
            EXPECT_NE(std::string::npos, failures[size_t(r)].find("block 7 cannot be read"))
                << failures[size_t(r)];
            EXPECT_NE(std::string::npos, failures[size_t(r)].find("failing"))
                << failures[size_t(r)];
        }
        EXPECT_EQ("", failures[2]);
        EXPECT_EQ("", failures[3]);
        EXPECT_TRUE(out[0].values.empty()) << out[0].values.size() << " values";
        EXPECT_TRUE(out[4].values == expected);
        EXPECT_TRUE(out[5].values == expected);
        EXPECT_EQ(1u, out[6].values.size());
    }
    // Alone, the reader of the failing database throws what it was given.
    LinesReader lines(ReadDispatcher::createReadDispatcher(failing.c_str()), 0, end, 300, 0);
    Values out;
    lines.addRequest("t2", LineAttributeAverage, out);
    EXPECT_THROW(lines.computeValues(), _jyx_telva_utl::Exception*);
    EXPECT_TRUE(read(failing, "t1", {6}, 0, end, 300, 0)[0] == expected);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
