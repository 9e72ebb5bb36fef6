// The fixture of the line tests over databases of hand-made trees
// (HandMadeTrees.h), and a collector of line values.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/HandMadeTrees.h"
#include "analog_db/read/LineQueries.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using analog_db_test::HandMadeTrees;

class Values : public _jyx_telva_utl::OutIterator<long double> {
  public:
    void push(long double v) override { values.push_back(v); }
    std::vector<long double> values;
};

class HandMadeDatabaseTest : public tcl_test::TclTest {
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

    testsupport::TempDir dir;
    std::vector<AnalogDatabase*> opened;
    AnalogDatabase::TreeCompletion savedCompletion = nullptr;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2
