// The roots of the summary trees: their fields in the four tree modes, the
// databases they open and give back (with the file table's use counts),
// compare mode, and the holders' uses of a shared database. Runs are
// written by the sample-data tool's library.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "analog_db/FileTable.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/tree/AnalogDatabaseNodeObject.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "v2-sample-data/SampleData.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace tree {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::String;

// Each test writes its runs into a temporary directory of its own, opens them through root nodes
// and judges ownership by the use counts of the read-only file table. A test must therefore leave
// no holder behind that would keep a database in use.
class RootNodeObjectTest : public tcl_test::TclTest {
  protected:
    // The test body's ObjRefs are gone by now, so running the finalizer here releases what they
    // still kept waiting. It comes before the base teardown and before the member `temporary` is
    // destroyed, so databases are given back while their directory still exists.
    void TearDown() override {
        _jyx_telva_object::Finalizer::run();
        tcl_test::TclTest::TearDown();
    }

    // A run named `name` with one instance.
    std::string makeRun(const char* name) {
        std::string description = directory + "/" + name + ".txt";
        // The unnamed stream closes at the end of this statement, so the description is complete
        // on disk before sample_data::run reads it.
        std::ofstream(description) << "runtime 100\ninstance top\n";
        sample_data::Options options;
        options.description = description;
        options.output = directory + "/" + name;
        std::string error;
        // An ASSERT cannot be used in a function that returns a value; after a failure the path is
        // still returned and the test goes on.
        EXPECT_EQ(0, sample_data::run(options, error)) << error;
        return options.output;
    }

    // The holds on the run's database in the read-only table.
    static uint32_t uses(const std::string& run) {
        // The table is asked by database file name, not by run path, so the path is translated
        // first.
        String file =
            DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(run.c_str());
        return FileTable::getReadonlyFilesTable().getUseCount(file);
    }

    // Must stay declared before `directory`, whose initializer reads its path.
    testsupport::TempDir temporary;
    std::string directory = temporary.path();
};

TEST_F(RootNodeObjectTest, FieldsOfTheFourModes) {
    const struct {
        TreeMode mode;
        bool flatTree;
        bool hierarchy;
    } cases[] = {
        {TreeModeHierarchy, false, true},
        {TreeModeModules, true, false},
        {TreeModeSockets, true, false},
        {TreeModeAttributes, true, false},
    };
    for (const auto& c : cases) {
        ObjRef<AnalogDatabaseRootNodeObject> root(new AnalogDatabaseRootNodeObject(c.mode));
        EXPECT_STREQ("", root->descriptor.c_str());
        EXPECT_TRUE(root->leaf.isNull());
        EXPECT_EQ(int32_t(NodeKindInstance), root->kind);
        EXPECT_EQ(int32_t(c.mode), root->treeMode);
        // `flatNaming` stays false even in the flat modes: it is separate from `flatTree`, and
        // rows get it as a constructor argument.
        EXPECT_FALSE(root->flatNaming);
        EXPECT_EQ(c.flatTree, root->flatTree) << c.mode;
        EXPECT_EQ(c.hierarchy, root->hierarchy) << c.mode;
        EXPECT_FALSE(root->underPV);
        EXPECT_FALSE(root->compare);
        EXPECT_TRUE(root->databases.empty());
        EXPECT_EQ(0, root->letters.getElementCount());
        EXPECT_EQ(nullptr, root->arbitrationFolder);
        EXPECT_EQ(nullptr, root->contentionFolder);
    }
}

TEST_F(RootNodeObjectTest, DatabasesAreOpenedSharedAndGivenBack) {
    std::string a = makeRun("a");
    std::string b = makeRun("b");
    std::string missing = directory + "/missing";
    ObjRef<AnalogDatabaseRootNodeObject> power(new AnalogDatabaseRootNodeObject(TreeModeModules));
    ObjRef<AnalogDatabaseRootNodeObject> tree(new AnalogDatabaseRootNodeObject(TreeModeHierarchy));

    // The result matches the number of entries the root has after the call: 1, then 2.
    EXPECT_EQ(1u, power->addDatabase(a.c_str(), "A"));
    EXPECT_FALSE(power->compare);
    EXPECT_EQ(2u, power->addDatabase(b.c_str(), "B"));
    EXPECT_TRUE(power->compare);
    EXPECT_EQ(1u, tree->addDatabase(a.c_str(), "A"));
    // One shared database per file, one use per holder.
    EXPECT_EQ(power->databases[0].getDatabase(), tree->databases[0].getDatabase());
    // One hold by `power` and one by `tree`; run b is held by `power` alone.
    EXPECT_EQ(2u, uses(a));
    EXPECT_EQ(1u, uses(b));
    EXPECT_STREQ("A B", power->letters.getString());
    // One one-element list per database.
    _jyx_telva_tcl::utl::TclObject specifications = power->getDatabaseSpecifications();
    ASSERT_EQ(2, specifications.getElementCount());
    EXPECT_EQ(1, specifications.getElement(1).getElementCount());
    EXPECT_EQ(a, specifications.getElement(0).getElement(0).getString());
    EXPECT_EQ(b, specifications.getElement(1).getElement(0).getString());

    // A run that does not open still takes its letter, with a null database.
    EXPECT_EQ(2u, tree->addDatabase(missing.c_str(), "B"));
    // The entry is kept so that databases and letters stay in step, and it counts for `compare`
    // although only one database opened.
    EXPECT_EQ(nullptr, tree->databases[1].getDatabase());
    EXPECT_TRUE(tree->compare);

    // Gives the holds back at once, without the finalizer: a drops from 2 to 1 because `tree`
    // still has it, b from 1 to 0.
    power->resetData();
    EXPECT_TRUE(power->databases.empty());
    EXPECT_EQ(0, power->letters.getElementCount());
    EXPECT_FALSE(power->compare);
    EXPECT_EQ(1u, uses(a));
    EXPECT_EQ(0u, uses(b));
    tree = nullptr;
    // Dropping the last reference may leave the root waiting for the finalizer, so the count is
    // read only after this run.
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(0u, uses(a));
}

TEST_F(RootNodeObjectTest, HoldersCopyTheirUseAndRowsCopyTheirParentsFlags) {
    std::string a = makeRun("a");
    ObjRef<AnalogDatabaseRootNodeObject> root(new AnalogDatabaseRootNodeObject(TreeModeSockets));
    root->addDatabase(a.c_str(), "A");
    // The same run under a second letter takes a second use, so the counts below start from 2.
    root->addDatabase(a.c_str(), "B");
    {
        AnalogInDatabaseHolder copy(root->databases[0]);
        EXPECT_EQ(root->databases[0].getDatabase(), copy.getDatabase());
        EXPECT_EQ(3u, uses(a));
        // A move hands the use over: the count stays 3 and the source is left with null, so only
        // `moved` gives a use back when the block ends.
        AnalogInDatabaseHolder moved(std::move(copy));
        EXPECT_EQ(nullptr, copy.getDatabase());
        EXPECT_EQ(3u, uses(a));
    }
    EXPECT_EQ(2u, uses(a));

    ObjRef<AnalogDatabaseNodeObject> pv(
        new AnalogDatabaseNodeObject("top PV", NodeKindInstance, true, root));
    // The parent here is `pv`, not the root, so the flags checked below have passed through two
    // levels.
    ObjRef<AnalogDatabaseNodeObject> below(
        new AnalogDatabaseNodeObject("top PV cpu", NodeKindInstance, false, pv));
    EXPECT_STREQ("PV", pv->leaf.c_str());
    // The row named "PV" already counts as under it, and its children take the flag over.
    EXPECT_TRUE(pv->underPV);
    EXPECT_TRUE(below->underPV);
    EXPECT_STREQ("cpu", below->leaf.c_str());
    EXPECT_EQ(int32_t(TreeModeSockets), below->treeMode);
    EXPECT_TRUE(below->flatTree);
    EXPECT_FALSE(below->hierarchy);
    EXPECT_TRUE(below->compare);
    EXPECT_TRUE(pv->flatNaming);
    // Not inherited: `pv` was made with true, this row with false.
    EXPECT_FALSE(below->flatNaming);
    // The compare flag comes down from the parent, but the databases do not; a new row starts with
    // none.
    EXPECT_TRUE(below->databases.empty());
}

}  // namespace
}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2
