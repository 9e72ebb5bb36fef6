// The time base of a simulation document: normalisation, the listeners,
// the file it is stored in and read from, including files that are missing,
// short or damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "simulation/SimulationTestSupport.h"
#include "simulation/TimeParamsHolder.h"
#include "support/ProcessTestSupport.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::TimeParamsHolder;
using _jyx_telva_v2::simulation::TimeParamsHolderEvent;
using _jyx_telva_v2::simulation::TimeParamsHolderListener;

// Checks a TimeParamsHolder alone and then through a simulation document, comparing its three
// values as one string built by valuesOf. The listener does nothing but count, which separates
// setValues, expected to notify on each call, from loadData, expected to change values silently.
// Files go under the fixture's dir, and the document test discharges before it reads what was
// stored.
struct CountingListener : TimeParamsHolderListener {
    void fire(const TimeParamsHolderEvent&) override { ++heard; }
    int heard = 0;
};

// std::to_string prints a double with six decimals, so a resolution of 1000 reads "1000.000000"
// here but "1000.0" in the stored file. The two forms can't be compared directly.
std::string valuesOf(const TimeParamsHolder* holder) {
    return std::to_string(holder->getResolution()) + " " +
           std::to_string(holder->getTicksPerUnit()) + " " + (holder->isCycles() ? "1" : "0");
}

class TimeParamsHolderTest : public SimulationTest {};

TEST_F(TimeParamsHolderTest, SetValuesNormalisesAndTellsTheListenersOnce) {
    ObjRef<TimeParamsHolder> holder(new TimeParamsHolder);
    ObjRef<CountingListener> listener(new CountingListener);
    holder->addListener(listener);
    EXPECT_EQ(valuesOf(holder), "1000.000000 1000 0") << "the defaults";
    // clang-format off
    const struct {
        // A resolution below 1 becomes 1000, while exactly 1.0 is kept: 0.9999 gives 1000, not 1.
        double resolution;
        // Zero ticks become 1000. Each value is corrected by itself, so -3.0 with 5 ticks gives
        // 1000 and 5.
        unsigned long long ticks;
        bool cycles;
        const char* stored;
    } cases[] = {
        {0.5,    0,    true,  "1000.000000 1000 1"},
        {-3.0,   5,    false, "1000.000000 5 0"},
        {1.0,    1,    false, "1.000000 1 0"},
        {1e6,    1000, true,  "1000000.000000 1000 1"},
        {0.9999, 2,    false, "1000.000000 2 0"},
    };
    // clang-format on
    int told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        holder->setValues(c.resolution, c.ticks, c.cycles);
        EXPECT_EQ(valuesOf(holder), c.stored);
        // The expected count grows by one per case and carries on after the loop, so a skipped or
        // doubled notification fails at the case that caused it.
        EXPECT_EQ(listener->heard, ++told);
    }
    holder->setValues(1.0, 1, false);
    EXPECT_EQ(listener->heard, ++told) << "also when nothing changed";
    _jyx_telva_sctime::TimeParams params = holder->getTimeParams();
    EXPECT_EQ(params.resolution, 1.0);
    EXPECT_EQ(params.ticksPerDefaultUnit, 1u);
}

TEST_F(TimeParamsHolderTest, TheFileStoredAndReadBack) {
    ObjRef<TimeParamsHolder> holder(new TimeParamsHolder);
    ObjRef<CountingListener> listener(new CountingListener);
    holder->addListener(listener);
    std::string file = dir.path("JYX_TELVA_SIM_TimeParamsHolder");
    holder->storeData(file.c_str());
    EXPECT_EQ(gdb_test::readFile(file), "1000.0 1000 0");
    // clang-format off
    const struct {
        // Each field falls back by itself: in "2000 x yes" the 2000 is kept, x gives 1000 ticks
        // and yes counts as true. The fallback is the default, not the value loaded before, since
        // "abc x maybe" follows that row and ends with the flag at 0. The last row holds the
        // largest 64-bit unsigned number, which a signed or double conversion would spoil.
        const char* text;
        const char* loaded;
    } files[] = {
        {"1e6 1000 1",         "1000000.000000 1000 1"},
        {"2000",               "2000.000000 1000 0"},   // no tick count: the default unit
        {"2000 x yes",         "2000.000000 1000 1"},
        {"abc x maybe",        "1000.000000 1000 0"},
        {"",                   "1000.000000 1000 0"},
        {"10.5 18446744073709551615 0", "10.500000 18446744073709551615 0"},
    };
    // clang-format on
    for (const auto& f : files) {
        SCOPED_TRACE(f.text);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // loadData opens the file. Opening it also drops the previous row's text.
        std::ofstream(file) << f.text;
        holder->loadData(file.c_str());
        EXPECT_EQ(valuesOf(holder), f.loaded);
    }
    EXPECT_EQ(listener->heard, 0) << "loading tells nobody";
    // A missing file: the defaults.
    holder->setValues(5, 5, true);
    // The holder has just been set to 5 5 1, so seeing the defaults shows that a missing file
    // resets the values.
    holder->loadData(dir.path("missing").c_str());
    EXPECT_EQ(valuesOf(holder), "1000.000000 1000 0");
    // A path that cannot be written: nothing said, nothing written.
    holder->storeData(dir.path("no/such/directory/file").c_str());
}

TEST_F(TimeParamsHolderTest, ADamagedFileIsReportedAndChangesNothing) {
    ObjRef<TimeParamsHolder> holder(new TimeParamsHolder);
    // Values unlike the defaults, so that keeping them can be told from resetting them.
    holder->setValues(7, 8, true);
    std::string file = dir.path("damaged");
    // The brace is never closed, so the text can't be split as a Tcl list at all, unlike "abc x
    // maybe", which splits into unusable fields.
    std::ofstream(file) << "{1000 1000";
    testsupport::DebugLog log;
    holder->loadData(file.c_str());
    EXPECT_EQ(valuesOf(holder), "7.000000 8 1");
    EXPECT_EQ(log.text(), "Unable to read time parameters from file: " + file + "\n");
    // A directory where the file should be cannot be read either.
    std::string directory = dir.path("a_directory");
    ::mkdir(directory.c_str(), 0755);
    // The log was compared before this call, so only the unchanged values are checked for a
    // directory.
    holder->loadData(directory.c_str());
    EXPECT_EQ(valuesOf(holder), "7.000000 8 1");
}

TEST_F(TimeParamsHolderTest, TheDocumentStoresItAfterAChange) {
    Document* document = makeSimulation();
    auto* holder = TimeParamsHolder::of(sessionOf(document));
    ASSERT_NE(holder, nullptr);
    holder->setValues(1e6, 10, false);
    holder->setValues(1e3, 20, true);
    discharge();
    // Two changes came before the discharge, and the file holds the values of the second.
    EXPECT_EQ(gdb_test::readFile(dir.path("run1/JYX_TELVA_SIM_TimeParamsHolder")), "1000.0 20 1");
    // Read back by the document, telling nobody.
    std::ofstream(dir.path("run1/JYX_TELVA_SIM_TimeParamsHolder")) << "1e6 1000 1";
    document->loadNamedObject(String("TimeParamsHolder"));
    // The pointer fetched before the load shows the new values, so loading fills the existing
    // holder rather than replacing it.
    EXPECT_EQ(valuesOf(holder), "1000000.000000 1000 1");
    EXPECT_EQ(TimeParamsHolder::timeParamsOf(sessionOf(document)).resolution, 1e6);
}

}  // namespace
}  // namespace simulation_test
