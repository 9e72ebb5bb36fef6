// Line values of databases written through the program's track writers,
// compared with values recomputed by brute force from the events written:
// random tables of int, unsigned int, double and socket tracks; databases
// left partly written (their trees completed when they are opened); 1 and 16
// reader threads, one track shared out over the threads, and repeated
// computations.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/BruteForceLines.h"
#include "analog_db/FileTable.h"
#include "analog_db/LineTestSupport.h"
#include "analog_db/TreeReadSupport.h"
#include "analog_db/build/TreeCompletion.h"
#include "analog_db/build/TreeWriters.h"
#include "analog_db/read/AttributeReader.h"
#include "analog_db/read/LineQueries.h"
#include "analog_db/read/NodeTable.h"
#include "analog_db/read/SocketReader.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_flavor::FlavorRegistry;
using _jyx_telva_utl::ByteBlock;

// A sample of an attribute track of value type T.
template <class T>
struct TypedSample {
    uint64_t time;
    T value;
};

class WrittenLinesTest : public tcl_test::TclTest {
  protected:
    void TearDown() override {
        for (AnalogDatabase* db : opened) FileTable::freeAnalogDatabase(db);
        tcl_test::TclTest::TearDown();
    }

    // Writes a database through the writers: `write` adds the events; the
    // trees are finished at `runTime` unless `partial`. Opens it read-only
    // (completing partial trees) until the test ends.
    std::string writeDatabase(const std::string& name,
                              const std::function<void(AnalogOutDatabase*)>& write,
                              uint64_t runTime, bool partial = false, uint64_t resolution = 1000) {
        std::string file = dir.path(name);
        AnalogOutDatabase* out = FileTable::createAnalogOutDatabase(file.c_str());
        EXPECT_NE(nullptr, out);
        if (out == nullptr) return file;
        out->setTimeResolution(resolution);
        write(out);
        out->flush();
        out->setRuntime(runTime);
        if (!partial) finishTrees(*out, runTime);
        out->flush();
        FileTable::freeAnalogDatabase(out);
        AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str());
        EXPECT_NE(nullptr, db);
        if (db != nullptr) opened.push_back(db);
        return file;
    }

    std::vector<std::vector<long double>> read(const std::string& file,
                                               const std::string& descriptor,
                                               const std::vector<int>& kinds, uint64_t start,
                                               uint64_t end, uint32_t segments) {
        std::vector<Values> out(kinds.size());
        LinesReader lines(ReadDispatcher::createReadDispatcher(file.c_str()), start, end,
                          int32_t(segments), 0);
        for (size_t i = 0; i < kinds.size(); ++i)
            lines.addRequest(descriptor.c_str(), AnalogDatabaseLineKind(kinds[i]), out[i]);
        lines.computeValues();
        std::vector<std::vector<long double>> result;
        for (auto& v : out) result.push_back(v.values);
        return result;
    }

    // Writes `samples` (finished at `end`) as the attribute track "top x"
    // of value kind `valueKind` (value type T); the database is left open
    // as the last of `opened`.
    template <class T>
    std::string writeTrack(const std::string& name, int valueKind,
                           const std::vector<TypedSample<T>>& samples, uint64_t end) {
        return writeDatabase(
            name,
            [&](AnalogOutDatabase* out) {
                TreeWriterBase* w = out->createAttributeWriter("top x", valueKind);
                ASSERT_NE(nullptr, w);
                for (const auto& s : samples) w->addAttributeEvent(s.time, &s.value);
            },
            end);
    }

    // Writes `samples` as a track of T and compares its lines with what its
    // items read (slotReadings) over the whole run, over ranges of whole
    // leaf blocks (also with its events: the blocks add up to them) and
    // over random ranges that cut items; `scale` is the largest magnitude
    // of the values. Kinds: the sums' and averages', and in a tree of one
    // leaf block the extremes'.
    template <class T>
    void expectItemsAsTheirBlocksRead(const std::string& name, int valueKind,
                                      const std::vector<TypedSample<T>>& samples, uint64_t end,
                                      long double scale, std::mt19937_64& random) {
        std::string file = writeTrack(name, valueKind, samples, end);
        StoredTree tree = readAttributeTree<T>(opened.back(), "top x");
        ASSERT_TRUE(tree.ok()) << name << ": " << tree.problem;
        ASSERT_EQ(samples.size(), tree.slots.size()) << name;
        std::vector<ReadItem> items = slotReadings(samples, end, tree.slots);
        size_t blocks = tree.slots.back().block + 1;
        // The extremes too where slotReadings knows them (one leaf block).
        std::vector<int> kinds = {1, 2, 4, 6, 7, 19};
        if (blocks == 1) kinds.insert(kinds.end(), {3, 8, 21});
        auto blockStart = [&](size_t b) {
            return b < blocks ? tree.slots[std::min(samples.size() - 1, 256 * b)].time : end;
        };
        // Whether a range may start or end at block b: no item of zero
        // length of the block before lies at its start (it would count in
        // the range that starts there).
        auto boundary = [&](size_t b) {
            return b == 0 || b >= blocks || tree.slots[256 * b - 1].length != 0;
        };
        struct Query {
            uint64_t from, to;
            uint32_t count;
            bool wholeBlocks;
        };
        std::vector<Query> queries = {{0, end, 1, true},
                                      {0, end, uint32_t(1 + random() % 2000), false}};
        for (int i = 0; i < 3; ++i) {
            size_t a = random() % blocks, b = a + 1 + random() % (blocks - a);
            if (blockStart(a) < blockStart(b) && boundary(a) && boundary(b))
                queries.push_back({blockStart(a), blockStart(b), 1, true});
        }
        for (int i = 0; i < 3; ++i) {
            uint64_t from = random() % end;
            queries.push_back(
                {from, from + 1 + random() % (end - from), uint32_t(1 + random() % 300), false});
        }
        for (const Query& q : queries) {
            auto got = read(file, "top x", kinds, q.from, q.to, q.count);
            std::vector<SegmentBounds> segments = segmentsOf(q.from, q.to, q.count, 0);
            // Each segment's summaries once, for all the kinds.
            std::vector<AttributeTruth> itemTruths, eventTruths;
            for (const SegmentBounds& segment : segments) {
                itemTruths.push_back(attributeTruth<typename ValueType<T>::Value>(items, segment));
                if (q.wholeBlocks) eventTruths.push_back(attributeTruth(samples, end, segment));
            }
            for (size_t k = 0; k < kinds.size(); ++k) {
                ASSERT_EQ(segments.size(), got[k].size()) << name;
                bool deviation = kinds[k] == 2 || kinds[k] == 7;
                long double allowed = scale * (deviation ? 1e-7L : 1e-11L);
                auto trace = [&](size_t i) {
                    return name + " kind " + std::to_string(kinds[k]) + " [" +
                           std::to_string(segments[i].start) + "+" +
                           std::to_string(segments[i].length) + ")";
                };
                for (size_t i = 0; i < segments.size(); ++i) {
                    long double expected = attributeValue(itemTruths[i], kinds[k]);
                    ASSERT_TRUE(closeEnough(expected, got[k][i], 1e-9L, allowed))
                        << trace(i) << ": as the items read " << expected << ", got " << got[k][i];
                    if (!q.wholeBlocks) continue;
                    long double events = attributeValue(eventTruths[i], kinds[k]);
                    ASSERT_TRUE(closeEnough(events, got[k][i], 1e-9L, allowed))
                        << trace(i) << ": the events give " << events << ", got " << got[k][i];
                }
            }
        }
    }

    testsupport::TempDir dir;
    std::vector<AnalogDatabase*> opened;
};

const std::vector<int> kWrittenAttributeKinds = {1, 2, 3, 4, 6, 7, 8, 19, 21};
const std::vector<int> kWrittenSocketKinds = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// `absolute`: the error allowed besides a relative 1e-9 (0: 1e-6 for the
// deviations, 1e-9 for the other kinds).
template <class S>
void expectAttributes(const std::vector<std::vector<long double>>& got,
                      const std::vector<int>& kinds, const std::vector<S>& samples, uint64_t end,
                      const std::vector<SegmentBounds>& segments, const std::string& trace,
                      long double absolute = 0) {
    // Each segment's summary once, for all the kinds.
    std::vector<AttributeTruth> truths;
    for (const SegmentBounds& segment : segments)
        truths.push_back(attributeTruth(samples, end, segment));
    for (size_t k = 0; k < kinds.size(); ++k) {
        ASSERT_EQ(segments.size(), got[k].size()) << trace << " kind " << kinds[k];
        for (size_t i = 0; i < segments.size(); ++i) {
            long double expected = attributeValue(truths[i], kinds[k]);
            long double allowed = absolute != 0                    ? absolute
                                  : kinds[k] == 2 || kinds[k] == 7 ? 1e-6L
                                                                   : 1e-9L;
            ASSERT_TRUE(closeEnough(expected, got[k][i], 1e-9L, allowed))
                << trace << " kind " << kinds[k] << " segment " << i << " [" << segments[i].start
                << "+" << segments[i].length << "): expected " << expected << " got " << got[k][i];
        }
    }
}

// Int tracks with values whose compact codes are exact, of one block to
// three levels, some of them written partly and completed on opening.
TEST_F(WrittenLinesTest, IntTracksAgreeWithBruteForce) {
    std::mt19937_64 random(21);
    for (int round = 0; round < 16; ++round) {
        size_t n = round % 5 == 0 ? 66000 + random() % 5000 : 1 + random() % 3000;
        std::vector<Sample> samples;
        uint64_t t = random() % 30;
        for (size_t i = 0; i < n; ++i) {
            samples.push_back({t, int(random() % 401) - 200});
            t += 1 + random() % 25;
        }
        uint64_t end = samples.back().time + 1 + random() % 20;
        bool partial = round % 2 == 1;
        std::string file = writeDatabase(
            "int" + std::to_string(round),
            [&](AnalogOutDatabase* out) {
                TreeWriterBase* w = out->createAttributeWriter("top load", 5);
                ASSERT_NE(nullptr, w);
                for (const Sample& s : samples) w->addAttributeEvent(s.time, &s.value);
            },
            end, partial);
        for (int query = 0; query < 3; ++query) {
            uint64_t start = query == 0 ? 0 : random() % end;
            uint64_t stop = query == 0 ? end : start + 1 + random() % (end - start + 10);
            // Large trees are also read in more segments than one round
            // of the readers walks.
            uint32_t most = query < 2        ? 80
                            : round % 5 == 0 ? 3 * LinesReader::kSegmentsPerRound
                                             : 2500;
            uint32_t count = uint32_t(1 + random() % most);
            std::string trace = "round " + std::to_string(round) + (partial ? " partial" : "") +
                                " n " + std::to_string(n) + " " + std::to_string(start) + ".." +
                                std::to_string(stop) + "/" + std::to_string(count);
            expectAttributes(read(file, "top load", kWrittenAttributeKinds, start, stop, count),
                             kWrittenAttributeKinds, samples, end,
                             segmentsOf(start, stop, count, 0), trace);
            if (HasFatalFailure()) return;
        }
    }
}

// Double tracks of quarter values (exact in the float slots).
TEST_F(WrittenLinesTest, DoubleTracksAgreeWithBruteForce) {
    std::mt19937_64 random(22);
    for (int round = 0; round < 6; ++round) {
        size_t n = 1 + random() % 2000;
        std::vector<Sample> samples;
        uint64_t t = 0;
        for (size_t i = 0; i < n; ++i) {
            samples.push_back({t, int(random() % 2001) - 1000});
            t += 1 + random() % 9;
        }
        uint64_t end = t;
        std::string file = writeDatabase(
            "double" + std::to_string(round),
            [&](AnalogOutDatabase* out) {
                TreeWriterBase* w = out->createAttributeWriter("top temperature", 6);
                ASSERT_NE(nullptr, w);
                for (const Sample& s : samples) {
                    double v = s.value;
                    w->addAttributeEvent(s.time, &v);
                }
            },
            end);
        uint32_t count = uint32_t(1 + random() % 300);
        expectAttributes(read(file, "top temperature", kWrittenAttributeKinds, 0, end, count),
                         kWrittenAttributeKinds, samples, end, segmentsOf(0, end, count, 0),
                         "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

// Unsigned int tracks over the whole range, many values near the top: a
// slot keeps nine significant bits, and a value plus the carry of the slots
// before it that passes the range saturates (the rest is carried on), so a
// segment's value is off by at most a few roundings of 2^23 (allowed: 2^26,
// where a slot that wrapped around would be off by up to 2^32). Round 0 is
// three values of 4294967295 and a 5, one a segment.
TEST_F(WrittenLinesTest, UnsignedTracksAgreeWithBruteForce) {
    struct UnsignedSample {
        uint64_t time;
        unsigned value;
    };
    const std::vector<int> kinds = {1, 3, 4, 6, 8, 21};
    std::mt19937_64 random(25);
    for (int round = 0; round < 8; ++round) {
        std::vector<UnsignedSample> samples;
        uint64_t end;
        uint32_t count;
        if (round == 0) {
            samples = {{0, 4294967295u}, {10, 4294967295u}, {20, 4294967295u}, {30, 5}};
            end = 40;
            count = 4;
        } else {
            size_t n = 1 + random() % (round % 3 == 0 ? 20000 : 3000);
            uint64_t t = 0;
            for (size_t i = 0; i < n; ++i) {
                unsigned v;
                switch (random() % 8) {
                    case 0:
                        v = 4294967295u;
                        break;
                    case 1:
                        v = unsigned(4294967295u - random() % (1u << 24));
                        break;
                    case 2:
                    case 3:
                        v = unsigned(random() % 1000);
                        break;
                    default:
                        v = unsigned(random());
                }
                samples.push_back({t, v});
                t += 1 + random() % 25;
            }
            end = t;
            count = uint32_t(1 + random() % 500);
        }
        std::string file = writeDatabase(
            "unsigned" + std::to_string(round),
            [&](AnalogOutDatabase* out) {
                TreeWriterBase* w = out->createAttributeWriter("top count", 10);
                ASSERT_NE(nullptr, w);
                for (const UnsignedSample& s : samples) w->addAttributeEvent(s.time, &s.value);
            },
            end, round % 2 == 1);
        expectAttributes(read(file, "top count", kinds, 0, end, count), kinds, samples, end,
                         segmentsOf(0, end, count, 0), "round " + std::to_string(round),
                         67108864.0L);
        if (HasFatalFailure()) return;
    }
}

// Tracks of every value type whose leaf slots cannot hold their values
// (integers of magnitude 512 or more, doubles and long doubles that no
// float holds, values beyond the float and double range: the writers keep
// what a slot misses in the next one), of one leaf block up to three
// levels, with items of zero length: each leaf block reads as its nodes
// would, every item its slot but the last, which takes what the others
// leave of the block's summary, so that whole blocks read their events.
TEST_F(WrittenLinesTest, InexactSlotsAddUpToTheirBlocks) {
    std::mt19937_64 random(26);
    // Item counts: one leaf block, two levels, three levels.
    auto size = [&](int round) -> size_t {
        return round == 0 ? 1 + random() % 256 : round == 1 ? 700 + random() % 2000 : 66000;
    };
    // Sample times: gaps of 0 to 20 ticks, one in ten 0.
    auto times = [&](size_t n, auto value) {
        typedef decltype(value()) T;
        std::vector<TypedSample<T>> samples;
        uint64_t t = random() % 5;
        for (size_t i = 0; i < n; ++i) {
            samples.push_back({t, value()});
            t += random() % 10 == 0 ? 0 : 1 + random() % 20;
        }
        return samples;
    };
    auto uniform = [&](long double lo, long double hi) {
        return lo + (hi - lo) * (long double)(random() >> 11) / (long double)(1ull << 53);
    };
    auto sign = [&] { return random() % 2 == 0 ? 1.0L : -1.0L; };
    for (int round = 0; round < 3; ++round) {
        std::string r = std::to_string(round);
        // The largest rounds for two types only, the others take long.
        bool large = round == 2;
        {
            auto s = times(size(round), [&] { return int(uniform(-1e6L, 1e6L)); });
            expectItemsAsTheirBlocksRead("int" + r, 5, s, s.back().time + 7, 1e6L, random);
        }
        {
            auto s = times(size(round), [&] { return double(uniform(-1e6L, 1e6L)); });
            expectItemsAsTheirBlocksRead("double" + r, 6, s, s.back().time + 7, 1e6L, random);
        }
        if (large) continue;
        {
            auto s = times(size(round), [&] { return unsigned(uniform(0, 3e9L)); });
            expectItemsAsTheirBlocksRead("unsigned" + r, 10, s, s.back().time + 7, 3e9L, random);
        }
        {
            auto s = times(size(round), [&] { return (long long)uniform(-1e15L, 1e15L); });
            expectItemsAsTheirBlocksRead("long long" + r, 11, s, s.back().time + 7, 1e15L, random);
        }
        {
            auto s = times(size(round), [&] { return (unsigned long long)uniform(0, 1e18L); });
            expectItemsAsTheirBlocksRead("unsigned long long" + r, 12, s, s.back().time + 7, 1e18L,
                                         random);
        }
        {
            auto s = times(size(round), [&] { return double(sign() * uniform(1, 10) * 1e300L); });
            expectItemsAsTheirBlocksRead("double beyond float" + r, 6, s, s.back().time + 7, 1e301L,
                                         random);
        }
        {
            auto s = times(size(round), [&] { return uniform(-1e6L, 1e6L); });
            expectItemsAsTheirBlocksRead("long double" + r, 23, s, s.back().time + 7, 1e6L, random);
        }
        {
            auto s = times(size(round), [&] { return sign() * uniform(1, 10) * 1e400L; });
            expectItemsAsTheirBlocksRead("long double beyond double" + r, 23, s, s.back().time + 7,
                                         1e401L, random);
        }
        if (HasFatalFailure()) return;
    }
}

// Where the walk entered a leaf block, its lines drifted from the events:
// the cases seen with v2_query (what was read then in the names).
TEST_F(WrittenLinesTest, WholeLeafBlocksReadTheirEvents) {
    std::mt19937_64 random(27);
    std::vector<TypedSample<int>> ints;
    for (uint64_t i = 0, t = 0; i < 700; ++i, t += 1 + random() % 20)
        ints.push_back({t, int(random() % 2000001) - 1000000});
    uint64_t intsEnd = ints.back().time + 10;
    std::vector<TypedSample<double>> huge;
    for (uint64_t i = 0; i < 300; ++i) huge.push_back({10 * i, i == 100 ? 1e300 : 1.0});
    const long double fromEvents = -1;
    struct Case {
        const char* name;
        std::vector<TypedSample<int>> ints;
        std::vector<TypedSample<double>> doubles;
        uint64_t runTime, from, to;
        int kind;
        long double expected;  // fromEvents: the events' value
    } cases[] = {
        // clang-format off
        {"1001 then 0: average (10.99)", {{0, 1001}, {1, 0}}, {}, 100, 0, 100, 6, 10.01L},
        {"1001 then 0: maximum (1000)",  {{0, 1001}, {1, 0}}, {}, 100, 0, 100, 8, 1001},
        {"1001 then 0: minimum (1)",     {{0, 1001}, {1, 0}}, {}, 100, 0, 100, 21, 0},
        {"700 ints in +-10^6: whole run",  ints, {}, intsEnd, 0, intsEnd, 6, fromEvents},
        {"700 ints in +-10^6: deviation",  ints, {}, intsEnd, 0, intsEnd, 7, fromEvents},
        {"700 ints in +-10^6: the first two leaf blocks",
                                           ints, {}, intsEnd, 0, ints[512].time, 6, fromEvents},
        {"300 doubles 1 and 1e300: first leaf block (1.33e36)",
                                           {}, huge, 3000, 0, 2560, 6, (1e301L + 2550) / 2560},
        {"300 doubles 1 and 1e300: a tick more (read right then too)",
                                           {}, huge, 3000, 0, 2561, 6, (1e301L + 2551) / 2561},
        // clang-format on
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "case" + std::to_string(n++);
        bool isInt = !c.ints.empty();
        std::string file = isInt ? writeTrack(name, 5, c.ints, c.runTime)
                                 : writeTrack(name, 6, c.doubles, c.runTime);
        auto got = read(file, "top x", {c.kind}, c.from, c.to, 1);
        ASSERT_EQ(1u, got[0].size());
        SegmentBounds whole{c.from, c.to - c.from};
        long double expected =
            c.expected != fromEvents ? c.expected
            : isInt ? attributeValue(attributeTruth(c.ints, c.runTime, whole), c.kind)
                    : attributeValue(attributeTruth(c.doubles, c.runTime, whole), c.kind);
        EXPECT_TRUE(closeEnough(expected, got[0][0], 1e-12L, 1e-12L))
            << "expected " << expected << ", got " << got[0][0];
    }
}

// Socket calls: random calls in one leaf block, and uniform calls over many
// blocks (whose sums the internal blocks hold exactly); reads, writes and
// their merge.
TEST_F(WrittenLinesTest, SocketTracksAgreeWithBruteForce) {
    std::mt19937_64 random(23);
    for (int round = 0; round < 12; ++round) {
        bool uniform = round % 3 == 2;
        size_t n = uniform ? 300 + random() % 30000 : 1 + random() % 200;
        std::vector<Call> calls;
        std::vector<bool> reads;
        uint64_t t = random() % 10;
        for (size_t i = 0; i < n; ++i) {
            if (uniform) {
                calls.push_back({t, 4, 8, 1});
                t += 4 + random() % 9;
            } else {
                uint32_t bytes = random() % 4 == 0 ? 0 : uint32_t(1 + random() % 100);
                calls.push_back({t, random() % 31, bytes, uint32_t(1 + random() % 5)});
                t += random() % 20;
            }
            reads.push_back(uniform || random() % 2 == 0);
        }
        uint64_t end = t + 40;
        uint64_t resolution = round % 2 == 0 ? 1000 : 1;
        std::string file = writeDatabase(
            "socket" + std::to_string(round),
            [&](AnalogOutDatabase* out) {
                SocketTrack::SocketWriter* w = out->createSocketWriter("top bus");
                ASSERT_NE(nullptr, w);
                for (size_t i = 0; i < n; ++i)
                    w->addSocketEvent(calls[i].time, calls[i].duration, calls[i].bytes,
                                      calls[i].count, reads[i]);
            },
            end, round % 4 == 1, resolution);
        uint32_t count = uint32_t(1 + random() % 400);
        std::vector<SegmentBounds> segments = segmentsOf(0, end, count, 0);
        std::vector<long double> busy = busyTimes(calls, end);
        auto got = read(file, "top bus BOTH @", kWrittenSocketKinds, 0, end, count);
        std::vector<SocketTruth> truths;
        for (const SegmentBounds& segment : segments)
            truths.push_back(socketTruth(calls, busy, end, segment));
        for (size_t k = 0; k < kWrittenSocketKinds.size(); ++k) {
            ASSERT_EQ(segments.size(), got[k].size()) << "round " << round;
            for (size_t i = 0; i < segments.size(); ++i) {
                long double expected = socketValue(truths[i], kWrittenSocketKinds[k], resolution);
                ASSERT_TRUE(closeEnough(expected, got[k][i], 1e-9L, 1e-7L))
                    << "round " << round << " kind " << kWrittenSocketKinds[k] << " segment " << i
                    << ": expected " << expected << " got " << got[k][i];
                if (kWrittenSocketKinds[k] == LineUtilization) {
                    EXPECT_LE(got[k][i], 100 + 1e-9L) << "round " << round << " segment " << i;
                }
            }
        }
    }
}

// Utilization: a segment counts the ticks of each call's busy interval it
// covers (a call is busy from its time until the next call or the end of the
// calls so far), never more than the segment, and the segments add up to the
// busy time of the range; a busy interval that outlasts its call or runs
// over a segment boundary is not taken whole.
TEST_F(WrittenLinesTest, UtilizationCountsTheBusyTimeEachSegmentCovers) {
    struct Case {
        const char* name;
        std::vector<Call> calls;
        uint64_t runTime, from, to;
        uint32_t segments;
        std::vector<long double> expected;
    } cases[] = {
        {"a second call while the first is busy",
         {{0, 100, 64, 1}, {10, 100, 64, 1}},
         200,
         0,
         20,
         4,
         {100, 100, 100, 100}},
        {"short calls inside a long one",
         {{0, 100, 64, 1}, {10, 5, 64, 1}, {50, 1, 64, 1}},
         200,
         0,
         110,
         11,
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 0}},
        {"busy ends inside a segment",
         {{0, 25, 8, 1}, {40, 10, 8, 1}},
         100,
         0,
         60,
         3,
         {100, 25, 50}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = writeDatabase(
            "busy" + std::to_string(n++),
            [&](AnalogOutDatabase* out) {
                SocketTrack::SocketWriter* w = out->createSocketWriter("top bus");
                ASSERT_NE(nullptr, w);
                for (const Call& call : c.calls)
                    w->addSocketEvent(call.time, call.duration, call.bytes, call.count, true);
            },
            c.runTime);
        auto got = read(file, "top bus BOTH @", {LineUtilization}, c.from, c.to, c.segments)[0];
        ASSERT_EQ(c.expected.size(), got.size());
        std::vector<SegmentBounds> segments = segmentsOf(c.from, c.to, c.segments, 0);
        std::vector<long double> busy = busyTimes(c.calls, c.runTime);
        long double total = 0, covered = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(double(c.expected[i]), double(got[i]), 1e-9) << "segment " << i;
            long double truth = socketValue(socketTruth(c.calls, busy, c.runTime, segments[i]),
                                            LineUtilization, 1000);
            EXPECT_NEAR(double(truth), double(got[i]), 1e-9) << "segment " << i;
            total += got[i] * segments[i].length / 100;
        }
        for (size_t i = 0; i < c.calls.size(); ++i) {
            uint64_t lo = std::max(c.from, c.calls[i].time);
            uint64_t hi = std::min(c.to, c.calls[i].time + uint64_t(busy[i]));
            if (hi > lo) covered += hi - lo;
        }
        EXPECT_NEAR(double(covered), double(total), 1e-9);
    }
}

// The same values with one reader thread and sixteen, and again.
TEST_F(WrittenLinesTest, ThreadsAndRepetitions) {
    std::mt19937_64 random(24);
    std::vector<std::vector<Sample>> tracks(18);
    uint64_t end = 0;
    for (auto& samples : tracks) {
        uint64_t t = random() % 100;
        for (size_t i = 0, n = 2000 + random() % 20000; i < n; ++i) {
            samples.push_back({t, int(random() % 255)});
            t += 1 + random() % 7;
        }
        end = std::max(end, t);
    }
    std::string file = writeDatabase(
        "threads",
        [&](AnalogOutDatabase* out) {
            for (size_t i = 0; i < tracks.size(); ++i) {
                TreeWriterBase* w =
                    out->createAttributeWriter(("top t" + std::to_string(i)).c_str(), 5);
                for (const Sample& s : tracks[i]) w->addAttributeEvent(s.time, &s.value);
            }
        },
        end);
    auto all = [&](uint32_t threads) {
        opened.back()->getReadDispatcher()->setThreadLimit(threads);
        std::vector<Values> out(tracks.size());
        LinesReader lines(ReadDispatcher::createReadDispatcher(file.c_str()), 0, end, 1500, 0);
        for (size_t i = 0; i < tracks.size(); ++i)
            lines.addRequest(("top t" + std::to_string(i)).c_str(), LineSampleAverage, out[i]);
        lines.computeValues();
        std::vector<std::vector<long double>> values;
        for (auto& v : out) values.push_back(v.values);
        return values;
    };
    auto one = all(1);
    EXPECT_EQ(one, all(16));
    EXPECT_EQ(one, all(16));
    EXPECT_EQ(one, all(1));
    std::vector<SegmentBounds> segments = segmentsOf(0, end, 1500, 0);
    for (size_t i = 0; i < tracks.size(); ++i)
        expectAttributes({one[i]}, {4}, tracks[i], end, segments, "track " + std::to_string(i));
}

// One track's segments shared out over the reader threads give exactly the
// values of one thread, cold and warm, over the whole run and zoomed in, for
// attribute and socket tracks; a block damaged in a later share makes the
// track read as it does on one thread.
TEST_F(WrittenLinesTest, OneTrackSpreadOverThreadsReadsAsOnOneThread) {
    std::mt19937_64 random(25);
    const size_t n = 140000;  // 547 leaf blocks, three levels
    std::vector<Sample> samples;
    std::vector<Call> calls;
    uint64_t t = 3;
    for (size_t i = 0; i < n; ++i) {
        samples.push_back({t, int(random() % 401) - 200});
        calls.push_back({t, 1 + random() % 9, uint32_t(random() % 64), 1});
        t += 1 + random() % 11;
    }
    uint64_t end = t + 5;
    auto write = [&](AnalogOutDatabase* out) {
        TreeWriterBase* ints = out->createAttributeWriter("top load", 5);
        TreeWriterBase* spare = out->createAttributeWriter("top spare", 5);
        SocketTrack::SocketWriter* bus = out->createSocketWriter("top bus");
        ASSERT_TRUE(ints && spare && bus);
        for (size_t i = 0; i < n; ++i) {
            ints->addAttributeEvent(samples[i].time, &samples[i].value);
            spare->addAttributeEvent(samples[i].time, &samples[i].value);
            bus->addSocketEvent(calls[i].time, calls[i].duration, calls[i].bytes, 1, i % 3 == 0);
        }
    };
    // The values of every kind of a track, or the error of the computation.
    auto values = [&](const std::string& file, const char* track, const std::vector<int>& kinds,
                      uint64_t from, uint64_t to, uint32_t count, uint32_t threads) {
        opened.back()->getReadDispatcher()->setThreadLimit(threads);
        std::vector<std::vector<long double>> got;
        try {
            got = read(file, track, kinds, from, to, count);
        } catch (_jyx_telva_utl::Exception* e) {
            got = {{-1}};
            delete e;
        }
        return got;
    };
    struct Query {
        uint64_t from, to;
        uint32_t count;
    };
    const Query queries[] = {
        {0, end, 2000}, {0, end, 129}, {end / 3, end / 3 + end / 50, 700}, {17, end - 9, 1999}};
    std::string file = writeDatabase("spread", write, end);
    for (const Query& q : queries) {
        std::string trace =
            std::to_string(q.from) + ".." + std::to_string(q.to) + "/" + std::to_string(q.count);
        for (const char* track : {"top load", "top bus BOTH @"}) {
            const std::vector<int>& kinds =
                track[4] == 'l' ? kWrittenAttributeKinds : kWrittenSocketKinds;
            auto spread = values(file, track, kinds, q.from, q.to, q.count, 16);
            EXPECT_EQ(spread, values(file, track, kinds, q.from, q.to, q.count, 1))
                << track << " " << trace;
            EXPECT_EQ(spread, values(file, track, kinds, q.from, q.to, q.count, 16))
                << track << " " << trace << " warm";
        }
        expectAttributes(values(file, "top load", {4, 6}, q.from, q.to, q.count, 16), {4, 6},
                         samples, end, segmentsOf(q.from, q.to, q.count, 0), trace);
    }

    // The last leaf block of "top load" damaged: every share count reads
    // the track alike, and the other track as before.
    auto lastLeaf = [&](AnalogDatabase* db) {
        auto tree = treeDataOf(db, "top load");
        uint64_t address = tree ? tree->getRootAddress() : 0;
        for (int level = tree ? tree->getRootLevel() : 0; level > 0 && address != 0; --level) {
            _jyx_telva_utl::filedb::FileDbByteBlockPointer record(db, address);
            _jyx_telva_utl::ByteBlock b = _jyx_telva_pure_zlib::Compress::decompressData(
                record.getBytes(), record.getLength());
            if (b.getLength() < 4108) return uint64_t(0);
            unsigned items = at<uint16_t>(b.getData(), 2052);
            address = at<uint64_t>(b.getData(), 2056 + 8 * (items - 1));
        }
        return address;
    };
    for (uint32_t threads : {16u, 1u}) {
        std::string damaged = writeDatabase("damaged" + std::to_string(threads), write, end);
        uint64_t leaf = lastLeaf(opened.back());
        ASSERT_NE(0u, leaf);
        FileTable::freeAnalogDatabase(opened.back());
        opened.pop_back();
        {
            std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(std::streamoff(leaf + 4 + 2));
            f.write("\x13\x57\x9b\xdf\x02\x46", 6);
        }
        opened.push_back(FileTable::createAnalogInDatabase(damaged.c_str()));
        ASSERT_NE(nullptr, opened.back());
        for (int round = 0; round < 2; ++round) {
            auto got = values(damaged, "top load", {6}, 0, end, 2000, threads);
            EXPECT_EQ(values(file, "top load", {6}, 0, end, 2000, 1).size(), got.size());
            EXPECT_TRUE(got.empty() || got[0].empty() || got[0][0] == -1)
                << threads << " threads, round " << round << ": the damage went unseen";
            EXPECT_EQ(values(file, "top spare", {6}, 0, end, 2000, 1),
                      values(damaged, "top spare", {6}, 0, end, 2000, threads));
        }
    }
}

// ---------------------------------------------------------------------------
// Cold queries in a new process

// The line values of a computation as text: each value's 10 x87 bytes in
// hex, one line per line kind; equal texts are equal bits.
std::string valueBits(const std::vector<std::vector<long double>>& lines) {
    std::string text;
    for (const auto& line : lines) {
        for (long double v : line) {
            unsigned char bytes[sizeof v];
            std::memcpy(bytes, &v, sizeof v);
            static const char digits[] = "0123456789abcdef";
            char hex[21];
            for (int i = 0; i < 10; ++i) {
                hex[2 * i] = digits[bytes[i] >> 4];
                hex[2 * i + 1] = digits[bytes[i] & 15];
            }
            hex[20] = ' ';
            text.append(hex, sizeof hex);
        }
        text += '\n';
    }
    return text;
}

// One query of the plan that a new process reads cold: a database, a
// track, its line kinds and the range.
struct ColdQuery {
    std::string file, track;
    std::vector<int> kinds;
    uint64_t from, to;
    uint32_t count;
    uint32_t threads;
};

// The plan as the child reads it: one query a line, "file|track|from|to|
// count|threads|kind kind ...".
std::string planText(const std::vector<ColdQuery>& plan) {
    std::ostringstream out;
    for (const ColdQuery& q : plan) {
        out << q.file << '|' << q.track << '|' << q.from << '|' << q.to << '|' << q.count << '|'
            << q.threads << '|';
        for (int k : q.kinds) out << k << ' ';
        out << '\n';
    }
    return out.str();
}

// Run by the test below in a new process (this test program started again
// with V2_COLD_PLAN and V2_COLD_OUT set): for each query of the plan,
// opens its database, computes the query once, cold, with the plan's
// reader threads, closes the database, and writes the values' bits to
// V2_COLD_OUT.
TEST_F(WrittenLinesTest, DISABLED_ColdQueryChild) {
    const char* planFile = std::getenv("V2_COLD_PLAN");
    const char* outFile = std::getenv("V2_COLD_OUT");
    ASSERT_TRUE(planFile != nullptr && outFile != nullptr);
    std::ifstream plan(planFile);
    std::ofstream out(outFile);
    std::string line;
    while (std::getline(plan, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '|');) fields.push_back(f);
        ASSERT_EQ(7u, fields.size()) << line;
        std::vector<int> kinds;
        std::istringstream kindText(fields[6]);
        for (int k; kindText >> k;) kinds.push_back(k);
        AnalogDatabase* db = FileTable::createAnalogInDatabase(fields[0].c_str());
        ASSERT_NE(nullptr, db) << fields[0];
        db->getReadDispatcher()->setThreadLimit(uint32_t(std::stoul(fields[5])));
        out << valueBits(read(fields[0], fields[1], kinds, std::stoull(fields[2]),
                              std::stoull(fields[3]), uint32_t(std::stoul(fields[4]))));
        FileTable::freeAnalogDatabase(db);
    }
}

// The node tables of every internal block of written tracks of the seven
// readable value types and of sockets, made with their readers' layouts,
// hold what the inflated blocks hold: the child references, and for every
// node its left length, the bytes of each field the layout names and its
// bits. A block cut short, of no or too many items, of a kind without view
// classes or a layout reaching past it gives no table.
TEST_F(WrittenLinesTest, NodeTablesHoldTheInflatedBlocksNodes) {
    const size_t n = 70000;  // 274 leaf blocks, three levels
    auto write = [&](AnalogOutDatabase* out) {
        const int kinds[] = {2, 5, 6, 10, 11, 12, 23};
        for (int kind : kinds) {
            TreeWriterBase* w =
                out->createAttributeWriter(("top t" + std::to_string(kind)).c_str(), kind);
            ASSERT_NE(nullptr, w);
            for (size_t i = 0; i < n; ++i) {
                // Large and changing values: every field of the nodes differs.
                long double v = (long double)((i * 2654435761u) % 100003) * (i % 3 ? 1 : -1) * 977;
                bool b = (i / 5) % 2;
                int iv = int(v);
                unsigned uv = unsigned(iv + 200000000);
                long long llv = (long long)v * 1000003;
                unsigned long long ullv = (unsigned long long)(llv + 4000000000000000000ll);
                double dv = double(v) / 7;
                long double lv = v / 11;
                const void* p = kind == 2    ? (const void*)&b
                                : kind == 5  ? (const void*)&iv
                                : kind == 6  ? (const void*)&dv
                                : kind == 10 ? (const void*)&uv
                                : kind == 11 ? (const void*)&llv
                                : kind == 12 ? (const void*)&ullv
                                             : (const void*)&lv;
                w->addAttributeEvent(10 + 3 * i + i % 5, p);
            }
        }
        SocketTrack::SocketWriter* bus = out->createSocketWriter("top bus");
        ASSERT_NE(nullptr, bus);
        for (size_t i = 0; i < n; ++i)
            bus->addSocketEvent(10 + 3 * i, 1 + i % 9, uint32_t(i % 64), 1 + i % 4, i % 3 == 0);
    };
    uint64_t end = 10 + 3 * n + 10;
    writeDatabase("tables", write, end);
    AnalogDatabase* db = opened.back();
    const FlavorRegistry* registry = db->getRegistry();
    ASSERT_NE(nullptr, registry);

    struct Track {
        std::string descriptor;
        const NodeTable::Layout& layout;
    };
    const std::vector<Track> tracks = {
        {"top t2",
         AttributeTrack<AttributeTreeParams<bool>>::AttributeTreeWalker().getNodeLayout()},
        {"top t5", AttributeTrack<AttributeTreeParams<int>>::AttributeTreeWalker().getNodeLayout()},
        {"top t6",
         AttributeTrack<AttributeTreeParams<double>>::AttributeTreeWalker().getNodeLayout()},
        {"top t10",
         AttributeTrack<AttributeTreeParams<unsigned int>>::AttributeTreeWalker().getNodeLayout()},
        {"top t11",
         AttributeTrack<AttributeTreeParams<long long>>::AttributeTreeWalker().getNodeLayout()},
        {"top t12", AttributeTrack<AttributeTreeParams<unsigned long long>>::AttributeTreeWalker()
                        .getNodeLayout()},
        {"top t23",
         AttributeTrack<AttributeTreeParams<long double>>::AttributeTreeWalker().getNodeLayout()},
        {"top bus BOTH @", SocketTrack::SocketTreeWalker().getNodeLayout()},
    };
    for (const Track& track : tracks) {
        SCOPED_TRACE(track.descriptor);
        auto tree = treeDataOf(db, track.descriptor);
        ASSERT_TRUE(tree);
        ASSERT_EQ(2u, tree->getRootLevel());
        SpiceIndex kind(tree->getInternalBlockKind());
        const NodeTable::Layout& layout = track.layout;
        ASSERT_GT(layout.fieldCount, 3u);
        uint32_t bitsAt = NodeTable::fieldOffset(layout.fields, layout.fieldCount);
        // The root block, then its children.
        std::vector<uint64_t> blocks = {tree->getRootAddress()};
        for (size_t b = 0; b < blocks.size(); ++b) {
            uint64_t address = blocks[b];
            SCOPED_TRACE(b);
            ByteBlock inflated = db->getInflatedBlock(address, kind);
            ASSERT_FALSE(inflated.isNull());
            const unsigned char* i = inflated.getData();
            const unsigned char* children = registry->findDataRecord(
                _jyx_telva_flavor::FlavorDataRegistry::getClassID<InternalBlockData>(), kind, i,
                InternalBlockData::kSize, inflated.getLength());
            ASSERT_NE(nullptr, children);
            ByteBlock made =
                NodeTable::make(*registry, kind, address, i, inflated.getLength(), layout);
            ASSERT_FALSE(made.isNull());
            const unsigned char* t = made.getData();
            unsigned items = BlockData::getItemCount(i);
            EXPECT_EQ(items, NodeTable::getItemCount(t));
            EXPECT_EQ(address, NodeTable::getAddress(t));
            EXPECT_EQ(InternalBlockData::getChildClass(children), NodeTable::getChildClass(t));
            for (unsigned j = 0; j < items; ++j) {
                uint64_t child = InternalBlockData::getChildAddress(children, j);
                EXPECT_EQ(child, NodeTable::getChildAddress(t, j));
                if (b == 0) blocks.push_back(child);
            }
            for (unsigned k = 1; k < Details::kFirstSlot; ++k) {
                const unsigned char* record = NodeTable::getRecord(t, k);
                EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(NodeTable::getRecord(t, 1)) % 64);
                EXPECT_EQ(BlockData::getLeftLength(i, k), NodeTable::getLeftLength(t, k)) << k;
                for (unsigned f = 0; f < layout.fieldCount; ++f) {
                    const NodeTable::Field& field = layout.fields[f];
                    EXPECT_EQ(0,
                              std::memcmp(record + NodeTable::fieldOffset(layout.fields, f),
                                          i + field.offset + field.stride * (k - 1), field.width))
                        << "node " << k << " field " << f;
                }
                for (unsigned s = 0; s < layout.bitSetCount; ++s)
                    EXPECT_EQ(impl::NodeBits::get(i + layout.bitSets[s], k),
                              NodeTable::getBit(record, bitsAt, s))
                        << "node " << k << " bits " << s;
            }
            if (b != 0) continue;
            // Damaged forms of the root block.
            Bytes copy(i, i + inflated.getLength());
            auto made2 = [&](const Bytes& bytes, uint32_t length, SpiceIndex k,
                             const NodeTable::Layout& l) {
                return NodeTable::make(*registry, k, address, bytes.data(), length, l).isNull();
            };
            EXPECT_TRUE(made2(copy, uint32_t(copy.size()) - 1, kind, layout)) << "cut short";
            EXPECT_TRUE(made2(copy, BlockData::kSize - 1, kind, layout)) << "no head";
            EXPECT_TRUE(made2(copy, uint32_t(copy.size()), SpiceIndex(9999), layout))
                << "unknown kind";
            for (uint16_t count : {uint16_t(0), uint16_t(257)}) {
                Bytes wrong = copy;
                put<uint16_t>(wrong, BlockData::kItemCountOffset, count);
                EXPECT_TRUE(made2(wrong, uint32_t(wrong.size()), kind, layout)) << count;
            }
            Bytes nodes = copy;
            put<uint32_t>(nodes, BlockData::kBlockClassOffset, 9999);
            EXPECT_TRUE(made2(nodes, uint32_t(nodes.size()), kind, layout)) << "nodes of no class";
            NodeTable::Field beyond = {uint32_t(copy.size()) - 12 * 254, 12, 12};
            NodeTable::Layout past = {&beyond, 1, nullptr, 0};
            EXPECT_TRUE(made2(copy, uint32_t(copy.size()), kind, past)) << "field past the block";
            EXPECT_FALSE(made2(copy, uint32_t(copy.size()), kind, layout)) << "the block itself";
        }
        EXPECT_EQ(size_t(1 + tree->getItemCount() / 256 / 256 + 1), blocks.size());
    }
}

// The first query of a new process (nothing of the file decoded; the
// blocks of one track shared out over 16 reader threads, and on one
// thread) gives the same bits as the same query warm, with as many
// threads, in the process that wrote the database: attribute
// tracks of the seven readable value types (values whose slots hold them
// and values they cannot hold, integers large enough for sums beyond 64
// bits) and a socket track, every line kind, over the whole run, a zoom
// and a range that cuts items, and ranges of many segments per leaf block.
TEST_F(WrittenLinesTest, ColdQueryInANewProcessReadsAsWarm) {
    std::mt19937_64 random(56);
    const size_t n = 70000;  // 274 leaf blocks, three levels
    std::vector<uint64_t> times;
    uint64_t t = 3;
    for (size_t i = 0; i < n; ++i) {
        times.push_back(t);
        // Mostly short items, now and then one of up to 2^24 ticks.
        t += random() % 64 == 0 ? 1 + random() % (1u << 24) : 1 + random() % 11;
    }
    uint64_t end = t + 5;
    struct Track {
        const char* name;
        int valueKind;
        // The value of event i, as a long double to convert.
        std::function<long double(size_t)> value;
    };
    long double walk = 0;
    std::vector<long double> steps;
    for (size_t i = 0; i < n; ++i) {
        walk += int(random() % 9) - 4;
        steps.push_back(walk);
    }
    auto large = [&](size_t i) { return steps[i] * 1234567.0L + ((i % 7) << 20); };
    const std::vector<Track> tracks = {
        {"top flag", 2, [&](size_t i) { return (long double)((i / 3) % 2); }},
        {"top small", 5, [&](size_t i) { return steps[i]; }},
        {"top large", 5, [&](size_t i) { return large(i); }},
        {"top count", 10, [&](size_t i) { return (long double)(uint64_t(large(i) + 4e9L)); }},
        {"top wide", 11, [&](size_t i) { return large(i) * 1e6L; }},
        {"top bytes", 12, [&](size_t i) { return large(i) * 1e6L + 9e18L; }},
        {"top voltage", 6, [&](size_t i) { return steps[i] / 3.0L; }},
        {"top precise", 23, [&](size_t i) { return steps[i] / 7.0L; }},
    };
    auto write = [&](AnalogOutDatabase* out) {
        for (const Track& track : tracks) {
            TreeWriterBase* w = out->createAttributeWriter(track.name, track.valueKind);
            ASSERT_NE(nullptr, w) << track.name;
            for (size_t i = 0; i < n; ++i) {
                long double v = track.value(i);
                bool b = v != 0;
                int iv = int(v);
                unsigned uv = unsigned(v);
                long long llv = (long long)v;
                unsigned long long ullv = (unsigned long long)v;
                double dv = double(v);
                const void* p = track.valueKind == 2    ? (const void*)&b
                                : track.valueKind == 5  ? (const void*)&iv
                                : track.valueKind == 10 ? (const void*)&uv
                                : track.valueKind == 11 ? (const void*)&llv
                                : track.valueKind == 12 ? (const void*)&ullv
                                : track.valueKind == 6  ? (const void*)&dv
                                                        : (const void*)&v;
                w->addAttributeEvent(times[i], p);
            }
        }
        SocketTrack::SocketWriter* bus = out->createSocketWriter("top bus");
        ASSERT_NE(nullptr, bus);
        for (size_t i = 0; i < n; ++i)
            bus->addSocketEvent(times[i], 1 + i % 9, uint32_t(i % 64), 1, i % 3 == 0);
    };
    std::string file = writeDatabase("cold", write, end);
    // Closed before the new process opens it, as a viewer finds it.
    FileTable::freeAnalogDatabase(opened.back());
    opened.pop_back();

    std::vector<ColdQuery> plan;
    for (const Track& track : tracks)
        for (auto range : {std::vector<uint64_t>{0, end, 2000},
                           std::vector<uint64_t>{end / 3, end / 3 + end / 50, 700},
                           std::vector<uint64_t>{17, end - 9, 1999},
                           // A segment every few items, and every few dozen:
                           // ends at and around the leaf blocks' chunk edges.
                           std::vector<uint64_t>{end / 2, end / 2 + 3000, 997},
                           std::vector<uint64_t>{end / 5, end / 5 + 400000, 1500}})
            for (uint32_t threads : {16u, 1u})
                plan.push_back({file, track.name, kWrittenAttributeKinds, range[0], range[1],
                                uint32_t(range[2]), threads});
    for (uint32_t threads : {16u, 1u}) {
        plan.push_back({file, "top bus BOTH @", kWrittenSocketKinds, 0, end, 2000, threads});
        plan.push_back({file, "top bus BOTH @", kWrittenSocketKinds, end / 3, end / 3 + end / 50,
                        700, threads});
    }
    std::string planFile = dir.path("plan"), outFile = dir.path("cold-values");
    std::ofstream(planFile) << planText(plan);

    // The new process: this program, running the child test alone.
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=WrittenLinesTest.DISABLED_ColdQueryChild";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv = {&self[0], &filter[0], &disabled[0], nullptr};
    std::vector<std::string> environment = {"V2_COLD_PLAN=" + planFile, "V2_COLD_OUT=" + outFile};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "V2_COLD_", 8) != 0) environment.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t child;
    ASSERT_EQ(0, posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cold query's process failed";
    std::ifstream coldText(outFile);
    std::stringstream cold;
    cold << coldText.rdbuf();

    AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str());
    ASSERT_NE(nullptr, db);
    opened.push_back(db);
    // The warm values, each line named by its track, kind and range.
    std::string warm;
    std::vector<std::string> names;
    for (const ColdQuery& q : plan) {
        db->getReadDispatcher()->setThreadLimit(q.threads);
        read(q.file, q.track, q.kinds, q.from, q.to, q.count);
        warm += valueBits(read(q.file, q.track, q.kinds, q.from, q.to, q.count));
        for (int k : q.kinds)
            names.push_back(q.track + " kind " + std::to_string(k) + " " + std::to_string(q.from) +
                            ".." + std::to_string(q.to) + "/" + std::to_string(q.count) + ", " +
                            std::to_string(q.threads) + " threads");
    }
    std::istringstream coldLines(cold.str()), warmLines(warm);
    std::string c, w;
    for (const std::string& name : names) {
        ASSERT_TRUE(std::getline(warmLines, w) && std::getline(coldLines, c))
            << "the cold process wrote too little";
        if (w == c) continue;
        size_t at = std::mismatch(w.begin(), w.end(), c.begin(), c.end()).first - w.begin();
        ADD_FAILURE() << name << ": cold and warm bits differ at value " << at / 21 << ": warm "
                      << w.substr(at / 21 * 21, 20) << ", cold "
                      << c.substr(std::min(c.size(), at / 21 * 21), 20);
    }
    EXPECT_FALSE(std::getline(coldLines, c)) << "the cold process wrote too much";
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
