// The query facade: line computations through a compute interface, time
// conversion and clamping, runs without database, track lists and the
// C-style points of power and cache tracks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analog_db/BruteForceLines.h"
#include "analog_db/LineTestSupport.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "analog_db/read/AnalogInDatabaseWrapper.h"
#include "analog_db/read/AttributeReader.h"
#include "tcl/TclList.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

class QueryFacadeTest : public HandMadeDatabaseTest {
  protected:
    // A run directory with power and cache tracks:
    //   top cpu overall_power   2 from 0, 4 from 100, 6 from 200 (to 400)
    //   top dsp overall_power   1 from 50
    //   top l1 hit_ratio BOTH   1, 0, 1, 1 at 0, 100, 200, 300
    //   top l1 hit_ratio READ, top l1 miss_ratio BOTH, READ
    // Another run directory `name` has the cpu's power times `factor`.
    void makeRun(const std::string& name = "run", int factor = 1) {
        run = dir.path(name);
        mkdir(run.c_str(), 0755);
        std::string file = run + "/" + DescriptorDetails::kDatabaseFileName;
        std::string made = makeDatabase(
            name + "/" + DescriptorDetails::kDatabaseFileName,
            [factor](HandMadeTrees& t) {
                t.writeIntTrack("top cpu overall_power",
                                {{0, 2 * factor}, {100, 4 * factor}, {200, 6 * factor}}, 400);
                t.writeIntTrack("top dsp overall_power", {{50, 1}}, 400);
                t.writeIntTrack("top l1 hit_ratio", {{0, 1}}, 400);
                t.writeIntTrack("top l1 miss_ratio", {{0, 0}}, 400);
                t.writeIntTrack("top l1 hit_ratio BOTH", {{0, 1}, {100, 0}, {200, 1}, {300, 1}},
                                400);
                t.writeIntTrack("top l1 hit_ratio READ", {{0, 1}}, 400);
                t.writeIntTrack("top l1 miss_ratio BOTH", {{0, 0}, {100, 1}, {200, 0}, {300, 0}},
                                400);
                t.writeIntTrack("top l1 miss_ratio READ", {{0, 0}}, 400);
            },
            400, 1000);
        ASSERT_EQ(file, made);
    }
    static TclList line(const std::string& spec, const char* descriptor, int kind, int second = 0) {
        TclList l;
        l << TclObject(spec.c_str()) << TclObject(descriptor) << TclObject(kind);
        if (second != 0) l << TclObject(second);
        return l;
    }
    static std::vector<double> values(DefaultComputeInterface& compute,
                                      AnalogInDatabaseWrapper::ComputeInterface::VectorMap& map,
                                      const TclList& l) {
        (void)compute;
        auto found = map.find(l);
        if (found == map.end()) return {};
        const double* data = found->second->getData();
        return std::vector<double>(data, data + found->second->getLength());
    }

    std::string run;
};

TEST_F(QueryFacadeTest, ComputesTheLinesOfItsRun) {
    makeRun();
    AnalogInDatabaseWrapper facade(run.c_str());
    ASSERT_NE(nullptr, facade.database);
    DefaultComputeInterface compute;
    TclList power = line(run, "top cpu", 1, 2);
    TclList maximum = line(run, "top cpu", 3);
    TclList other = line("/elsewhere", "top cpu", 1, 2);
    for (const TclList& l : {power, maximum, other})
        AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, l);
    compute.getVectorData()[other]->push(7.0);
    // Database ticks: the caller's scale equals the resolution.
    facade.computeValues(compute, 0, 299, 3, 0, 1000);
    EXPECT_EQ((std::vector<double>{2, 4, 6}), values(compute, compute.averageVectorData, power));
    EXPECT_EQ((std::vector<double>{2, 2, 4, 4, 6, 6}), values(compute, compute.vectorData, power));
    EXPECT_EQ((std::vector<double>{2, 4, 6}), values(compute, compute.averageVectorData, maximum));
    EXPECT_DOUBLE_EQ(4.0, double(compute.averageData[power].value));
    EXPECT_DOUBLE_EQ(6.0, double(compute.averageData[maximum].value));
    // The other run's line is left alone.
    EXPECT_EQ((std::vector<double>{7}), values(compute, compute.vectorData, other));
    EXPECT_TRUE(values(compute, compute.averageVectorData, other).empty());

    // Reversed range, no segment count: the same as the straight range.
    facade.computeValues(compute, 299, 0, 0, 0, 1000);
    EXPECT_EQ((std::vector<double>{4}), values(compute, compute.averageVectorData, power));
    FileTable::freeAnalogDatabase(facade.database);
}

TEST_F(QueryFacadeTest, ALineReadsTheTracksEnteredAfterItsLastComputation) {
    makeRun();
    AnalogInDatabaseWrapper facade(run.c_str());
    ASSERT_NE(nullptr, facade.database);
    DefaultComputeInterface compute;
    TclList gpu = line(run, "top gpu", 1, 2);
    AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, gpu);
    facade.computeValues(compute, 0, 299, 3, 0, 1000);
    std::vector<double> before = values(compute, compute.averageVectorData, gpu);
    // A power track of the gpu enters the table (as a live run's new track
    // does): here the cpu's record under the gpu's name.
    auto* table = const_cast<TreeHeaderTable*>(facade.database->getTreeHeaderTable());
    ASSERT_NE(nullptr, table);
    ASSERT_TRUE(table->addTreeHeader(table->getOffsetByDescriptor("top cpu overall_power"),
                                     "top gpu overall_power", NodeKindAttributeTree));
    facade.computeValues(compute, 0, 299, 3, 0, 1000);
    EXPECT_NE((std::vector<double>{2, 4, 6}), before);
    EXPECT_EQ((std::vector<double>{2, 4, 6}), values(compute, compute.averageVectorData, gpu));
    // And the same line again, the table unchanged.
    facade.computeValues(compute, 100, 299, 2, 0, 1000);
    EXPECT_EQ((std::vector<double>{4, 6}), values(compute, compute.averageVectorData, gpu));
    FileTable::freeAnalogDatabase(facade.database);
}

TEST_F(QueryFacadeTest, TimesAreConvertedClampedAndSaturated) {
    makeRun();
    AnalogInDatabaseWrapper facade(run.c_str());
    DefaultComputeInterface compute;
    TclList power = line(run, "top cpu", 1, 2);
    AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, power);
    struct Case {
        int64_t from, to;
        int segments;
        double scale;
        std::vector<double> expected;
    } cases[] = {
        // Resolution 1000 fs per tick; a caller in fs (scale 1) divides.
        {0, 299999, 3, 1, {2, 4, 6}},
        // A caller in ns (scale 1e6) multiplies: 0.1 ns are 100 ticks.
        {0, 0, 1, 1e6, {2}},
        // A view scrolled before the start reads from 0.
        {-100, 99, 1, 1000, {2}},
        {-100, -1, 1, 1000, {2}},
        // Saturation: an end beyond the largest tick still computes; the
        // first segment holds the whole run (to 400), the second is after
        // its end and has no value.
        {0, INT64_MAX, 2, 1e9, {4.5}},
    };
    for (const Case& c : cases) {
        facade.computeValues(compute, c.from, c.to, c.segments, 0, c.scale);
        std::vector<double> got = values(compute, compute.averageVectorData, power);
        ASSERT_EQ(c.expected.size(), got.size()) << c.from << ".." << c.to << " scale " << c.scale;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(c.expected[i], got[i], 1e-3) << c.from << ".." << c.to;
    }
    // A range after the run time clears the per-segment values, the overall
    // value and the points: a shorter run draws no old curve.
    facade.computeValues(compute, 0, 299, 3, 0, 1000);
    ASSERT_EQ(6u, values(compute, compute.vectorData, power).size());
    facade.computeValues(compute, 500, 900, 3, 0, 1000);
    EXPECT_TRUE(values(compute, compute.averageVectorData, power).empty());
    EXPECT_EQ(0.0, double(compute.averageData[power].value));
    EXPECT_TRUE(values(compute, compute.vectorData, power).empty());
    FileTable::freeAnalogDatabase(facade.database);
}

// A range reaching past the run's end (400): segments wholly after it have
// no value, the one holding it is valued over its part within the run, and
// so is the whole range; an average is never outside the minimum and
// maximum of the same range.
TEST_F(QueryFacadeTest, NothingIsReadPastTheRunsEnd) {
    makeRun();
    AnalogInDatabaseWrapper facade(run.c_str());
    DefaultComputeInterface compute;
    TclList average = line(run, "top cpu", 1, 2);
    TclList maximum = line(run, "top cpu overall_power", 8);
    TclList minimum = line(run, "top cpu overall_power", 21);
    for (const TclList& l : {average, maximum, minimum})
        AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, l);
    struct Case {
        int64_t from, to;
        int segments;
        std::vector<double> averages, maxima;
        double overall;
    } cases[] = {
        // Two segments after the end: none.
        {0, 799, 4, {3, 6}, {4, 6}, 4.5},
        // The second segment holds the end: [300, 400) only.
        {0, 599, 2, {4, 6}, {6, 6}, 4.5},
        // A whole-run view whose last interval reaches past the end.
        {0, 409, 41, {}, {}, 4.5},
        // Straddling from inside: [350, 400) of [350, 450).
        {350, 449, 1, {6}, {6}, 6},
        // Within the run nothing changes.
        {0, 399, 2, {3, 6}, {4, 6}, 4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        facade.computeValues(compute, c.from, c.to, c.segments, 0, 1000);
        std::vector<double> got = values(compute, compute.averageVectorData, average);
        std::vector<double> maxima = values(compute, compute.averageVectorData, maximum);
        if (!c.averages.empty()) {
            EXPECT_EQ(c.averages, got);
            EXPECT_EQ(c.maxima, maxima);
        } else {
            // 40 segments inside the run, none of the 41st.
            EXPECT_EQ(40u, got.size());
            EXPECT_EQ(6.0, got.back());
        }
        EXPECT_EQ(2 * got.size(), values(compute, compute.vectorData, average).size());
        double overall = double(compute.averageData[average].value);
        EXPECT_DOUBLE_EQ(c.overall, overall);
        EXPECT_LE(double(compute.averageData[minimum].value), overall);
        EXPECT_GE(double(compute.averageData[maximum].value), overall);
    }
    FileTable::freeAnalogDatabase(facade.database);
}

TEST_F(QueryFacadeTest, WithoutDatabaseNothingIsRequested) {
    std::string missing = dir.path("no-such-run");
    AnalogInDatabaseWrapper facade(missing.c_str());
    EXPECT_EQ(nullptr, facade.database);
    DefaultComputeInterface compute;
    TclList power = line(missing, "top cpu", 1, 2);
    AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, power);
    compute.getAverageVectorData()[power]->push(3.0);
    compute.getVectorData()[power]->push(3.0);
    facade.computeValues(compute, 0, 100, 10, 0, 1000);
    EXPECT_TRUE(values(compute, compute.averageVectorData, power).empty());
    EXPECT_EQ((std::vector<double>{3}), values(compute, compute.vectorData, power));
    char** tracks = reinterpret_cast<char**>(1);
    int count = 5;
    facade.getPowerTracks(&tracks, &count);
    EXPECT_EQ(nullptr, tracks);
    EXPECT_EQ(0, count);
}

TEST_F(QueryFacadeTest, TrackLists) {
    makeRun();
    AnalogInDatabaseWrapper facade(run.c_str());
    char** tracks = nullptr;
    int count = 0;
    facade.getPowerTracks(&tracks, &count);
    std::vector<std::string> power;
    for (int i = 0; i < count; ++i) power.push_back(tracks[i]);
    ASSERT_NE(nullptr, tracks);
    EXPECT_EQ(nullptr, tracks[count]);
    AnalogInDatabaseWrapper::freeTracksArray(tracks);
    std::sort(power.begin(), power.end());
    EXPECT_EQ((std::vector<std::string>{"top", "top cpu", "top dsp", "top l1"}), power);

    facade.getCacheTracks(&tracks, &count);
    std::vector<std::string> cache;
    for (int i = 0; i < count; ++i) cache.push_back(tracks[i]);
    AnalogInDatabaseWrapper::freeTracksArray(tracks);
    std::sort(cache.begin(), cache.end());
    // Every hit or miss track but the "BOTH" ones.
    EXPECT_EQ((std::vector<std::string>{"top l1 hit_ratio", "top l1 hit_ratio READ",
                                        "top l1 miss_ratio", "top l1 miss_ratio READ"}),
              cache);
    AnalogInDatabaseWrapper::freeTracksArray(nullptr);
    FileTable::freeAnalogDatabase(facade.database);
}

TEST_F(QueryFacadeTest, PointsOfPowerAndCacheTracks) {
    makeRun();
    AnalogInDatabaseWrapper facade(run.c_str());
    const char* power[] = {"top cpu", "top dsp", "top none", nullptr};
    unsigned long long times[4] = {9, 9, 9, 9};
    double* first[3];
    double* second[3];
    double* third[3];
    // 0..299 in 4 segments: 75 ticks each.
    ASSERT_TRUE(facade.getPointsForPowerTracks(power, 0, 299, 4, times, first, second, third));
    EXPECT_EQ((std::vector<unsigned long long>{0, 75, 150, 225}),
              std::vector<unsigned long long>(times, times + 4));
    ASSERT_NE(nullptr, first[0]);
    EXPECT_DOUBLE_EQ(2.0, first[0][0]);
    EXPECT_DOUBLE_EQ((25 * 2 + 50 * 4) / 75.0, first[0][1]);
    EXPECT_DOUBLE_EQ(2.0, second[0][1]);  // minimum
    EXPECT_DOUBLE_EQ(4.0, third[0][1]);   // maximum
    ASSERT_NE(nullptr, first[1]);
    EXPECT_DOUBLE_EQ(25 / 75.0, first[1][0]);
    EXPECT_EQ(nullptr, first[2]);
    EXPECT_EQ(nullptr, second[2]);
    AnalogInDatabaseWrapper::freeValuesArray(first, 3);
    AnalogInDatabaseWrapper::freeValuesArray(second, 3);
    AnalogInDatabaseWrapper::freeValuesArray(third, 3);
    EXPECT_EQ(nullptr, first[0]);

    // A range of fewer ticks than segments: the times are those of the
    // segments the values belong to, the rest 0.
    ASSERT_TRUE(facade.getPointsForPowerTracks(power, 10, 11, 4, times, first, nullptr, nullptr));
    EXPECT_EQ((std::vector<unsigned long long>{10, 11, 0, 0}),
              std::vector<unsigned long long>(times, times + 4));
    ASSERT_NE(nullptr, first[0]);
    EXPECT_DOUBLE_EQ(2.0, first[0][0]);
    EXPECT_DOUBLE_EQ(2.0, first[0][1]);
    EXPECT_DOUBLE_EQ(0.0, first[0][2]);
    AnalogInDatabaseWrapper::freeValuesArray(first, 3);

    const char* cache[] = {"top l1 hit_ratio", "top cpu", nullptr};
    ASSERT_TRUE(facade.getPointsForCacheTracks(cache, 0, 399, 2, times, first, second, third));
    ASSERT_NE(nullptr, first[0]);
    EXPECT_DOUBLE_EQ(50.0, first[0][0]);
    EXPECT_DOUBLE_EQ(100.0, first[0][1]);
    EXPECT_DOUBLE_EQ(0.0, second[0][0]);
    EXPECT_EQ(nullptr, first[1]);
    EXPECT_EQ(nullptr, third[1]);
    AnalogInDatabaseWrapper::freeValuesArray(first, 2);
    AnalogInDatabaseWrapper::freeValuesArray(second, 2);
    AnalogInDatabaseWrapper::freeValuesArray(third, 2);
    FileTable::freeAnalogDatabase(facade.database);
}

// A reader whose walks fail, in place of a track's attribute reader.
class FailingReader : public AttributeTrack<AttributeTreeParams<int>>::AttributeReader {
  public:
    using AttributeReader::AttributeReader;
    bool onStart(const FlavorRef<Tree>&) override {
        _jyx_telva_utl::Exception::throwException("the track cannot be read");
    }
};

// A failure of the C-style points is told apart from "no data": false, and
// every value array entry freed and null; the facade works again after.
TEST_F(QueryFacadeTest, PointsReportFailureApartFromNoData) {
    makeRun();
    AnalogInDatabaseWrapper facade(run.c_str());
    const char* power[] = {"top cpu", "top dsp", nullptr};
    double* first[2];
    double* second[2];
    // No data: true, null arrays.
    ASSERT_TRUE(
        facade.getPointsForPowerTracks(power, 500, 600, 4, nullptr, first, second, nullptr));
    EXPECT_EQ(nullptr, first[0]);
    EXPECT_EQ(nullptr, second[1]);

    ReadDispatcher* dispatcher = facade.database->getReadDispatcher();
    std::string track = "top dsp overall_power";
    dispatcher->readers[track.c_str()] = new FailingReader(dispatcher->flushMutex, dispatcher->pool,
                                                           *facade.database, track.c_str());
    unsigned long long times[4];
    EXPECT_FALSE(facade.getPointsForPowerTracks(power, 0, 299, 4, times, first, second, nullptr));
    EXPECT_EQ(nullptr, first[0]);
    EXPECT_EQ(nullptr, first[1]);
    EXPECT_EQ(nullptr, second[0]);
    const char* cpu[] = {"top cpu", nullptr};
    ASSERT_TRUE(facade.getPointsForPowerTracks(cpu, 0, 299, 4, times, first, second, nullptr));
    ASSERT_NE(nullptr, first[0]);
    EXPECT_DOUBLE_EQ(2.0, first[0][0]);
    AnalogInDatabaseWrapper::freeValuesArray(first, 1);
    AnalogInDatabaseWrapper::freeValuesArray(second, 1);
    FileTable::freeAnalogDatabase(facade.database);
}

// Runs read together (begun, read in one round, finished) give their lines
// the values each run's computeValues gives them; a run whose walk fails
// throws from its own finish only, and the other run's lines are filled.
TEST_F(QueryFacadeTest, RunsReadTogetherGetTheirOwnValues) {
    makeRun("a", 1);
    std::string a = run;
    makeRun("b", 10);
    std::string b = run;
    AnalogInDatabaseWrapper runA(a.c_str());
    AnalogInDatabaseWrapper runB(b.c_str());
    ASSERT_NE(nullptr, runA.database);
    ASSERT_NE(nullptr, runB.database);
    std::vector<TclList> lines;
    for (const std::string& spec : {a, b})
        for (int kind : {1, 3})
            for (const char* descriptor : {"top cpu", "top dsp", "top l1 hit_ratio"})
                lines.push_back(line(spec, descriptor, kind));
    auto fill = [&](DefaultComputeInterface& compute) {
        for (const TclList& l : lines) AnalogInDatabaseWrapper::addAnalogLineDescriptor(compute, l);
    };
    auto valuesOf = [&](DefaultComputeInterface& compute) {
        std::vector<std::vector<double>> all;
        for (const TclList& l : lines) {
            all.push_back(values(compute, compute.averageVectorData, l));
            all.push_back(values(compute, compute.vectorData, l));
            all.push_back({double(compute.averageData[l].value)});
        }
        return all;
    };
    DefaultComputeInterface alone;
    fill(alone);
    runA.computeValues(alone, 0, 350, 7, 20, 1000);
    runB.computeValues(alone, 0, 350, 7, 20, 1000);
    DefaultComputeInterface together;
    fill(together);
    auto first = runA.beginComputation(together, 0, 350, 7, 20, 1000);
    auto second = runB.beginComputation(together, 0, 350, 7, 20, 1000);
    AnalogInDatabaseWrapper::readTogether({first.get(), nullptr, second.get()});
    first->finish();
    second->finish();
    EXPECT_EQ(valuesOf(alone), valuesOf(together));
    // Run B's own values: ten times run A's.
    std::vector<double> cpuB = values(together, together.averageVectorData, line(b, "top cpu", 1));
    ASSERT_EQ(7u, cpuB.size());
    EXPECT_EQ(20.0, cpuB[0]);
    EXPECT_EQ(60.0, cpuB[6]);

    // Run A's cpu track cannot be walked: its finish throws, run B's lines
    // are read.
    ReadDispatcher* dispatcher = runA.database->getReadDispatcher();
    std::string track = "top cpu overall_power";
    // The reader the computations above made goes.
    delete dispatcher->readers[track.c_str()];
    dispatcher->readers[track.c_str()] =
        new FailingReader(dispatcher->flushMutex, dispatcher->pool, *runA.database, track.c_str());
    DefaultComputeInterface failing;
    fill(failing);
    first = runA.beginComputation(failing, 0, 350, 7, 20, 1000);
    second = runB.beginComputation(failing, 0, 350, 7, 20, 1000);
    AnalogInDatabaseWrapper::readTogether({first.get(), second.get()});
    EXPECT_THROW(first->finish(), _jyx_telva_utl::Exception*);
    second->finish();
    for (const TclList& l : lines) {
        if (std::string(l.getElement(0).getString("")) == b) {
            EXPECT_EQ(values(alone, alone.vectorData, l), values(failing, failing.vectorData, l));
        }
    }
    first.reset();
    second.reset();
    FileTable::freeAnalogDatabase(runA.database);
    FileTable::freeAnalogDatabase(runB.database);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
