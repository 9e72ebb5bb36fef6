// Line values read from trees written straight from the stored layouts
// (HandMadeTrees.h), compared with values recomputed by brute force from the
// same events (BruteForceLines.h): random tables of small and multi-level
// trees for every attribute and socket line kind, boundary cases of the
// walk, damaged trees, failing walks and the reader pool.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AttributeReader.h"
#include "analog_db/BruteForceLines.h"
#include "analog_db/FileTable.h"
#include "analog_db/HandMadeTrees.h"
#include "analog_db/LineQueries.h"
#include "analog_db/SocketReader.h"
#include "storage/FileDbTestSupport.h"
#include "tcl/TclTestSupport.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_utl::String;

const int kAttributeKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 19, 20, 21, 22};
const int kSocketKinds[] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

class Values : public _jyx_telva_utl::OutIterator<long double> {
  public:
    void push(long double v) override { values.push_back(v); }
    std::vector<long double> values;
};

class LineReadingTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        // The trees are complete as written.
        savedCompletion = AnalogDatabase::getTreeCompletion();
        AnalogDatabase::setTreeCompletion(nullptr);
    }
    void TearDown() override {
        for (AnalogDatabase* db : opened) FileTable::freeAnalogDatabase(db);
        AnalogDatabase::setTreeCompletion(savedCompletion);
        tcl_test::TclTest::TearDown();
    }

    // A database file `name` filled by `fill`, with the run time given; it
    // stays open read-only until the test ends.
    std::string makeDatabase(const std::string& name,
                             const std::function<void(HandMadeTrees&)>& fill, uint64_t runTime,
                             uint64_t resolution = 1000) {
        std::string file = dir.path(name);
        AnalogOutDatabase* out = FileTable::createAnalogOutDatabase(file.c_str());
        EXPECT_NE(nullptr, out);
        if (out == nullptr) return file;
        HandMadeTrees trees(out);
        fill(trees);
        out->setRuntime(runTime);
        out->setTimeResolution(resolution);
        out->flush();
        FileTable::freeAnalogDatabase(out);
        AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str());
        EXPECT_NE(nullptr, db);
        if (db != nullptr) opened.push_back(db);
        return file;
    }

    // The values of each kind of one descriptor, read in one computation.
    std::vector<std::vector<long double>> read(const std::string& file,
                                               const std::string& descriptor,
                                               const std::vector<int>& kinds, uint64_t start,
                                               uint64_t end, uint32_t segments, uint64_t cut) {
        std::vector<Values> out(kinds.size());
        LinesReader lines(ReadDispatcher::createReadDispatcher(file.c_str()), start, end,
                          int32_t(segments), cut);
        for (size_t i = 0; i < kinds.size(); ++i)
            lines.addRequest(descriptor.c_str(), AnalogDatabaseLineKind(kinds[i]), out[i]);
        lines.computeValues();
        std::vector<std::vector<long double>> result;
        for (auto& v : out) result.push_back(v.values);
        return result;
    }

    filedb_test::TempDir dir;
    std::vector<AnalogDatabase*> opened;
    AnalogDatabase::TreeCompletion savedCompletion = nullptr;
};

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
    for (size_t k = 0; k < kinds.size(); ++k) {
        ASSERT_EQ(segments.size(), got[k].size()) << trace << " kind " << kinds[k];
        for (size_t i = 0; i < segments.size(); ++i) {
            long double expected =
                attributeValue(attributeTruth(samples, end, segments[i]), kinds[k]);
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
    std::vector<int> kinds(std::begin(kAttributeKinds), std::end(kAttributeKinds));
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
    std::vector<int> kinds(std::begin(kSocketKinds), std::end(kSocketKinds));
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
            for (size_t k = 0; k < kinds.size(); ++k) {
                ASSERT_EQ(segments.size(), got[k].size()) << "round " << round;
                for (size_t i = 0; i < segments.size(); ++i) {
                    long double expected = socketValue(socketTruth(calls, busy, end, segments[i]),
                                                       kinds[k], resolution);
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

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
