#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/FileTable.h"
#include "analog_db/TreeReadSupport.h"
#include "analog_db/TreeWriters.h"
#include "storage/FileDbTestSupport.h"
#include "tcl/TclTestSupport.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using namespace analog_db_test;
using _jyx_telva_utl::String;

class TreeWritersTest : public tcl_test::TclTest {
  protected:
    std::string path(const char* name) { return dir.path(name); }
    AnalogOutDatabase* create(const std::string& file) {
        String error;
        AnalogOutDatabase* db = FileTable::createAnalogOutDatabase(file.c_str(), &error);
        EXPECT_NE(nullptr, db) << str(error);
        return db;
    }
    AnalogDatabase* open(const std::string& file) {
        String error;
        AnalogDatabase* db = FileTable::createAnalogInDatabase(file.c_str(), &error);
        EXPECT_NE(nullptr, db) << str(error);
        return db;
    }
    filedb_test::TempDir dir;
};

TEST_F(TreeWritersTest, IntEventsSmoke) {
    std::string file = path("smoke.analog");
    AnalogOutDatabase* out = create(file);
    ASSERT_NE(nullptr, out);
    TreeWriterBase* w = out->createAttributeWriter("top a", 5);
    ASSERT_NE(nullptr, w);
    for (int i = 0; i < 1000; ++i) {
        int v = i % 300;
        w->addAttributeEvent(10 * i, &v);
    }
    out->setRuntime(20000);
    out->flush();
    FileTable::freeAnalogDatabase(out);

    AnalogDatabase* ro = open(file);
    ASSERT_NE(nullptr, ro);
    StoredTree t = readAttributeTree<int>(ro, "top a");
    EXPECT_TRUE(t.ok()) << t.problem;
    EXPECT_EQ(1000u, t.itemCount);
    EXPECT_EQ(1, t.rootLevel);
    ASSERT_EQ(1000u, t.slots.size());
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(uint64_t(10 * i), t.slots[i].time);
        EXPECT_EQ((long double)(i % 300), t.slots[i].value) << i;
    }
    FileTable::freeAnalogDatabase(ro);
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
