// Line values at a run's end, on runs written by the sample-data tool and
// read through the query facade as the query tool and the analysis window
// read them, against a brute-force computation over each track's events:
// integers around 512 (where a leaf slot stops holding its value exactly)
// and around 2^31, the last events at and before the run time, ranges
// starting before, at and after the run time, in one and in several
// segments, for the averages, deviations, extremes and counts of the
// attribute line kinds. Then the query tool itself on the runs of the
// worked examples.
//
// What the values must be (the brute force below): the run holds the
// events up to and including its run time R, and its time is [0, R) (an
// event at R holds no time). A segment [a, b) of the division holds the
// events at a <= t < b that are not after R, and its time is the part of
// [a, b) before R: an event counts (its value, its count, its extremes) in
// the segment holding its time, and lends its value times the time it holds
// to every segment that time overlaps. A segment starting after R has no
// value; a segment starting at R holds the events at R (its averages are
// their mean: it has no time), or has no value when there are none; any
// other segment that no event touches has no value ("-").
//
// Where the values are exact: integers whose leaf slots hold them (below
// 512, and those that a compact code holds, such as 512, 1024 or -2^31)
// give the events' values in every segment. Other integers are stored with
// what a slot could not hold carried into the next slot of the same leaf
// block, so the events can be told apart only block by block: a segment
// that holds a whole block gives its events' values, and one that holds
// every event of it but those at the run time (which hold no time) its
// time-weighted values (the averages and deviations). Inside a block they
// drift by what the slots could not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analog_db/FileTable.h"
#include "analog_db/read/AnalogInDatabaseWrapper.h"
#include "analog_db/read/LineQueries.h"
#include "analog_db/read/Segmenter.h"
#include "support/Programs.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "tcl/TclList.h"
#include "v2-sample-data/SampleData.h"

namespace {

using namespace _jyx_telva_v2::analog_db;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;

typedef std::optional<long double> Value;

struct Event {
    uint64_t time;
    long double value;
};

// One attribute track of a run: its descriptor, its type in the sample-data
// tool's words, its events (in time order) and whether its slots hold every
// value (no value of it carries into the next slot).
struct Track {
    const char* descriptor;
    const char* type;
    std::vector<Event> events;
    bool slotsHoldValues;
};

struct SampleRun {
    const char* name;
    uint64_t runTime;
    std::vector<Track> tracks;
};

// The attribute line kinds, and those weighted by time.
const int kKinds[] = {1, 2, 3, 4, 6, 7, 8, 19, 21};
bool isTimeWeighted(int kind) { return kind == 1 || kind == 2 || kind == 6 || kind == 7; }

// ---------------------------------------------------------------------------
// The brute force

struct Truth {
    long double valueSum = 0, integral = 0, square = 0, count = 0, leaves = 0;
    long double maximum = -INFINITY, minimum = INFINITY;
    uint64_t time = 0;
    bool touched = false;
};

long double valueOf(const Truth& t, int kind) {
    long double L = static_cast<long double>(t.time);
    long double mean = t.time != 0 ? t.integral / L : t.valueSum / t.count;
    switch (kind) {
        case 1:
            return std::max(0.0L, mean);
        case 2:
        case 7: {
            if (t.time == 0) return 0;
            long double variance = t.square / L - mean * mean;
            return variance > 0 ? std::sqrt(variance) : 0;
        }
        case 3:
            return std::max(0.0L, t.maximum);
        case 4:
            return t.leaves == 0 ? 0 : t.valueSum / t.leaves;
        case 6:
            return mean;
        case 8:
            return t.maximum;
        case 19:
            return t.count == 0 || t.valueSum / t.count < 0 ? 0 : 100 * t.valueSum / t.count;
        case 21:
            return t.minimum;
    }
    return 0;
}

// The values of `kind` over [from, to] in `segments` segments, one per
// segment that the run reaches (file comment).
std::vector<Value> bruteForce(const std::vector<Event>& events, uint64_t runTime, uint64_t from,
                              uint64_t to, uint32_t segments, int kind) {
    std::vector<Value> values;
    GenericSegmenter division(from, to + 1, segments, 0);
    for (; division.hasSegment(); division.procede()) {
        uint64_t a = division.getSegmentTime(), b = a + division.getSegmentLength();
        if (a > runTime) break;
        uint64_t holds = std::min(b, runTime + 1), timeEnd = std::min(b, runTime);
        Truth t;
        t.time = timeEnd - a;
        for (size_t i = 0; i < events.size(); ++i) {
            const Event& e = events[i];
            uint64_t next = i + 1 < events.size() ? events[i + 1].time : runTime;
            auto take = [&] {
                t.maximum = std::max(t.maximum, e.value);
                t.minimum = std::min(t.minimum, e.value);
                t.touched = true;
            };
            if (e.time >= a && e.time < holds) {
                t.valueSum += e.value;
                t.count += 1;
                if (next == e.time) t.leaves += 1;
                take();
            }
            uint64_t lo = std::max(a, e.time), hi = std::min(timeEnd, next);
            if (hi > lo) {
                long double held = static_cast<long double>(hi - lo);
                t.integral += e.value * held;
                t.square += e.value * e.value * held;
                t.leaves += held / static_cast<long double>(next - e.time);
                take();
            }
        }
        if (t.touched)
            values.push_back(valueOf(t, kind));
        else if (a != runTime)
            values.push_back(std::nullopt);
    }
    return values;
}

// ---------------------------------------------------------------------------
// The runs

// A track of `count` events over several leaf blocks, event i's value
// `value(i, r)` (r a pseudo-random number), times rising by 0 to 3 ticks
// (so that some items hold no time, also at the ends of blocks), the last
// three events at the same time (the run time of their run).
template <class Make>
std::vector<Event> manyEvents(int count, Make value) {
    std::vector<Event> events;
    uint64_t time = 0, state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        if (i < count - 2) time += (state >> 33) % 4;
        events.push_back({time, value(i, state >> 20)});
    }
    return events;
}

// clang-format off
const SampleRun kRuns[] = {
    // The runs reported wrong: a block whose last event, at the run time,
    // holds no time; events at the run time.
    {"reported", 100, {
        {"top a", "int", {{0, 1001}, {1, 0}, {100, 5}}, false},
        {"top b", "int", {{0, 1001}, {100, 0}}, false},
    }},
    {"short", 10, {
        {"top a", "int", {{0, 5}, {10, 7}}, true},
        {"top b", "int", {{10, 3}}, true},
    }},
    // Around 512: the last events at the run time (two of them), and the
    // same events with the run going on after them.
    {"near512", 90, {
        {"top carries", "int", {{0, 511}, {10, 513}, {20, 1001}, {35, -513}, {50, 2047},
                                {70, -1001}, {90, 700}, {90, 1001}}, false},
        {"top exact", "int", {{0, 511}, {10, 512}, {20, -512}, {35, 1024}, {50, 514},
                              {50, -2048}, {70, 510}, {90, 768}, {90, -1}}, true},
        {"top small", "unsigned", {{0, 3}, {25, 500}, {60, 511}, {90, 9}}, true},
    }},
    {"near512later", 120, {
        {"top carries", "int", {{0, 511}, {10, 513}, {20, 1001}, {35, -513}, {50, 2047},
                                {70, -1001}, {90, 700}, {90, 1001}}, false},
        {"top exact", "int", {{0, 511}, {10, 512}, {20, -512}, {35, 1024}, {50, 514},
                              {50, -2048}, {70, 510}, {90, 768}, {90, -1}}, true},
    }},
    // Around 2^31, in the 32- and 64-bit types.
    {"near2p31", 60, {
        {"top carries", "int", {{0, 2147483647}, {7, -2147483647}, {30, 2147483000},
                                {60, -1}}, false},
        {"top exact", "int", {{0, -2147483648.0L}, {7, 2143289344}, {30, -2147483648.0L},
                              {60, 1073741824}}, true},
        {"top wide", "longlong", {{0, 2147483648.0L}, {15, -4294967296.0L},
                                  {40, 2147483648.0L}, {60, -2147483648.0L}}, true},
        {"top carrying", "longlong", {{0, 2147483649.0L}, {15, -4294967297.0L},
                                      {60, 3}}, false},
        {"top unsigned", "unsigned", {{0, 4294967295.0L}, {20, 2147483648.0L},
                                      {60, 2147483647}}, false},
        {"top huge", "ulonglong", {{0, 9223372036854775808.0L}, {30, 4294967296.0L},
                                   {60, 18446744073709551615.0L}}, false},
    }},
    {"near2p31later", 75, {
        {"top carries", "int", {{0, 2147483647}, {7, -2147483647}, {30, 2147483000},
                                {60, -1}}, false},
        {"top exact", "int", {{0, -2147483648.0L}, {7, 2143289344}, {30, -2147483648.0L},
                              {60, 1073741824}}, true},
    }},
};
// clang-format on

// The runs of kRuns, and runs of tracks over several leaf blocks.
std::vector<SampleRun> allRuns() {
    std::vector<SampleRun> runs(std::begin(kRuns), std::end(kRuns));
    std::vector<Event> carrying = manyEvents(700, [](int, uint64_t r) {
        return static_cast<long double>(int64_t(r % 2000001) - 1000000);
    });
    std::vector<Event> small = manyEvents(
        600, [](int, uint64_t r) { return static_cast<long double>(int64_t(r % 1023) - 511); });
    uint64_t R = std::max(carrying.back().time, small.back().time);
    runs.push_back({"blocks",
                    R,
                    {{"top carries", "int", carrying, false}, {"top exact", "int", small, true}}});
    return runs;
}

// A value as the description writes it: integers in full.
std::string number(long double v) {
    std::ostringstream out;
    out.precision(20);
    out << v;
    return out.str();
}

class RunEndLinesTest : public tcl_test::TclTest {
  protected:
    // Writes `run` with the sample-data tool; its directory.
    std::string write(const SampleRun& run) {
        std::string description = dir.path(std::string(run.name) + ".txt");
        std::ofstream text(description);
        text << "runtime " << run.runTime << "\ninstance top\n";
        for (const Track& t : run.tracks) {
            text << "attribute {" << t.descriptor << "} " << t.type << "\n";
            for (const Event& e : t.events) text << e.time << " " << number(e.value) << "\n";
        }
        text.close();
        _jyx_telva_v2::sample_data::Options options;
        options.description = description;
        options.output = dir.path(std::string(run.name) + ".sim");
        std::string error;
        EXPECT_EQ(0, _jyx_telva_v2::sample_data::run(options, error)) << error;
        return options.output;
    }

    // The lines of `kinds` of every track of `run` over [from, to] in
    // `segments` segments, by track and kind, as the query tool reads them
    // (a segment without data has no value).
    std::map<std::pair<std::string, int>, std::vector<Value>> facadeLines(
        const std::string& sim, const SampleRun& run, uint64_t from, uint64_t to, int segments) {
        AnalogInDatabaseWrapper facade(sim.c_str());
        EXPECT_NE(nullptr, facade.database);
        DefaultComputeInterface compute;
        std::map<std::pair<std::string, int>, TclList> lines;
        for (const Track& t : run.tracks)
            for (int kind : kKinds) {
                TclList line;
                line << TclObject(sim.c_str()) << TclObject(t.descriptor) << TclObject(kind);
                AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, line);
                compute.coverageData[line];
                lines[{t.descriptor, kind}] = line;
            }
        double resolution = facade.database != nullptr ? facade.database->getTimeResolution() : 1;
        facade.computeValues(compute, int64_t(from), int64_t(to), segments, 0, resolution);
        std::map<std::pair<std::string, int>, std::vector<Value>> all;
        for (auto& entry : lines) {
            auto* vector = compute.averageVectorData[entry.second];
            const std::vector<bool>& covered = compute.coverageData[entry.second];
            std::vector<Value>& got = all[entry.first];
            for (int i = 0; i < vector->getLength(); ++i)
                got.push_back(size_t(i) < covered.size() && covered[i] ? Value(vector->getData()[i])
                                                                       : std::nullopt);
        }
        FileTable::freeAnalogDatabase(facade.database);
        return all;
    }

    testsupport::TempDir dir;
};

std::string show(const std::vector<Value>& values) {
    std::ostringstream out;
    out.precision(17);
    for (const Value& v : values) {
        if (v)
            out << " " << double(*v);
        else
            out << " -";
    }
    return out.str();
}

// Whether `got` is `want` to the double the facade keeps (a deviation to
// what its variance, a difference of large squares, keeps).
bool agrees(const Value& got, const Value& want, int kind, long double scale) {
    if (!got || !want) return !got && !want;
    long double g = *got, w = *want;
    if (kind == 2 || kind == 7) return std::fabs(g * g - w * w) <= 1e-12L * scale * scale;
    return std::fabs(g - w) <= 1e-13L * std::max(1.0L, std::fabs(w));
}

TEST_F(RunEndLinesTest, ValuesAgreeWithTheEventsAroundTheRunTime) {
    size_t compared = 0;
    for (const SampleRun& run : allRuns()) {
        std::string sim = write(run);
        uint64_t R = run.runTime;
        struct Range {
            uint64_t from, to;
            int segments;
        };
        // Ranges ending before, at and after the run time; starting before
        // it, at it and after it.
        const Range ranges[] = {
            {0, R - 1, 1}, {0, R, 1},      {0, R + 20, 1}, {0, R - 1, 3},
            {0, R, 3},     {0, R + 20, 7}, {R - 5, R, 1},  {R - 5, R + 5, 3},
            {R - 1, R, 2}, {R, R, 1},      {R, R + 30, 3}, {R + 1, R + 10, 1},
        };
        for (const Range& range : ranges) {
            auto lines = facadeLines(sim, run, range.from, range.to, range.segments);
            for (const Track& t : run.tracks) {
                // What the slots let the reader give exactly (file comment):
                // with carries, one segment from the track's start over
                // every event, or over every event that holds time.
                uint64_t first = t.events.front().time, last = t.events.back().time;
                bool oneSegment = range.segments == 1 && range.from <= first;
                bool wholeBlock = oneSegment && range.to >= last;
                bool timedEvents = oneSegment && range.to + 1 >= R;
                long double scale = 0;
                for (const Event& e : t.events) scale = std::max(scale, std::fabs(e.value));
                for (int kind : kKinds) {
                    bool exact = t.slotsHoldValues || wholeBlock ||
                                 (timedEvents && isTimeWeighted(kind)) ||
                                 range.from > R;  // no value at all
                    if (!exact) continue;
                    std::vector<Value> want =
                        bruteForce(t.events, R, range.from, range.to, range.segments, kind);
                    const std::vector<Value>& got = lines[{t.descriptor, kind}];
                    bool same = got.size() == want.size();
                    for (size_t i = 0; same && i < got.size(); ++i)
                        same = agrees(got[i], want[i], kind, scale);
                    EXPECT_TRUE(same)
                        << run.name << " {" << t.descriptor << "} kind " << kind << " over "
                        << range.from << ".." << range.to << " in " << range.segments << ": got"
                        << show(got) << ", the events" << show(want);
                    ++compared;
                }
            }
        }
    }
    // Every track is compared on most of the ranges.
    EXPECT_GT(compared, 1000u);
}

// ---------------------------------------------------------------------------
// The query tool on the worked examples

class RunEndQueryToolTest : public ::testing::Test {
  protected:
    std::string simulation(const std::string& name, const std::string& description) {
        std::string file = dir.path(name + ".txt");
        std::ofstream(file) << description;
        std::string target = dir.path(name);
        std::string command = std::string(V2_SAMPLE_DATA_TOOL) + " " + file + " " + target;
        EXPECT_EQ(0, system(command.c_str())) << command;
        return target;
    }
    // The tool's lines ("start end value"), or its error line.
    std::string lines(const std::string& arguments) {
        testsupport::ProgramRun r =
            testsupport::runProgram(std::string(V2_QUERY_TOOL) + " lines " + arguments);
        return r.status == 0 ? r.out : "status " + std::to_string(r.status) + ": " + r.err;
    }

    testsupport::TempDir dir;
};

TEST_F(RunEndQueryToolTest, TheRunsLastEventsAndWholeRunAverages) {
    std::string m = simulation("m",
                               "runtime 100\ninstance top\nattribute {top a} int\n"
                               "0 1001\n1 0\n100 5\n");
    std::string m2 =
        simulation("m2", "runtime 100\ninstance top\nattribute {top a} int\n0 1001\n100 0\n");
    std::string s2 = simulation("s2",
                                "runtime 10\ninstance top\nattribute {top a} int\n"
                                "0 5\n10 7\nattribute {top b} int\n10 3\n");
    struct Case {
        std::string arguments, expected;
    } cases[] = {
        // Whole-run averages of integers of 512 and more, the last event at
        // the run time.
        {m + " 6 0 99 1 'top a'", "0 100 10.01\n"},
        {m + " 6 0 100 1 'top a'", "0 101 10.01\n"},
        {m2 + " 6 0 99 1 'top a'", "0 100 1001\n"},
        {m2 + " attribute-maximum 0 100 2 'top a'", "0 50 1001\n50 101 1001\n"},
        // Events at the run time count: in the segment holding it, and in a
        // range starting at it.
        {s2 + " 8 0 10 1 'top b'", "0 11 3\n"},
        {s2 + " 8 0 10 1 'top a'", "0 11 7\n"},
        {s2 + " 6 0 10 1 'top a'", "0 11 5\n"},
        {s2 + " 8 10 10 1 'top a'", "10 11 7\n"},
        {s2 + " 6 10 20 2 'top b'", "10 15 3\n"},
        {s2 + " 4 0 10 2 'top b'", "0 5 -\n5 11 3\n"},
        // Before the run time nothing of it.
        {s2 + " 8 0 9 1 'top a'", "0 10 5\n"},
        // After it, nothing.
        {s2 + " 8 11 20 1 'top a'", "status 1: v2_query: bad range: 11 is after the run time 10\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, lines(c.arguments)) << c.arguments;
}

}  // namespace
