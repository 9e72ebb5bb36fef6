/*
 * Checks the functions that take descriptors apart and build them, and those that turn a run
 * directory into a database file name and back. Descriptors are Tcl lists: a table gives the
 * expected parts of each one, and a second test goes the other way and adds elements. The last
 * test makes a real directory, because the mapping from directory to file depends on what the path
 * names on disk, then runs both directions and a round trip. Results are compared as text, with a
 * null Tcl object kept apart from an empty one.
 */
#include <gtest/gtest.h>

#include <string>

#include "analog_db/AnalogDbTestSupport.h"
#include "analog_db/format/DescriptorDetails.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

using analog_db_test::str;
// Overloads the imported str for Tcl objects. Null becomes "<null>", so a missing leaf cannot pass
// for the empty leaf of "top {}".
std::string str(const TclObject& v) { return v.isNull() ? "<null>" : v.getString(); }

class DescriptorDetailsTest : public tcl_test::TclTest {};

TEST_F(DescriptorDetailsTest, TakingDescriptorsApart) {
    struct Case {
        const char* descriptor;
        const char* parent;
        const char* leaf;
        const char* simpleName;
        bool pair;
        const char* tSibling;
    } cases[] = {
        {"top cpu socket", "top cpu", "socket", "socket", false, "top cpu T"},
        {"top", "", "top", "top", false, "T"},
        {"", "", "<null>", "<null>", false, "T"},
        {"a {b", "", "<null>", "<null>", false, "T"},  // not a list: no elements
        // A socket pair has no parent; its leaf is its whole text.
        {"top cpu socket @", "", "top cpu socket @", "@", true, "T"},
        {"@", "", "@", "@", true, "T"},
        // An element may be a list: its first word is the simple name.
        {"top {cpu 0} {power mW}", "top {cpu 0}", "power mW", "power", false, "top {cpu 0} T"},
        {"top {}", "top", "", "", false, "top T"},
        {"top @ x", "top @", "x", "x", false, "top @ T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        // The same object serves all four list functions, so one that altered its argument would
        // upset the checks after it.
        TclObject d(c.descriptor);
        EXPECT_EQ(c.parent, str(DescriptorDetails::getParentDescriptor(d)));
        EXPECT_EQ(c.leaf, str(DescriptorDetails::getDescriptorLeaf(d)));
        EXPECT_EQ(c.simpleName, str(DescriptorDetails::getSimpleName(d)));
        // The mark makes a pair only as the last element: "top cpu socket @" is one, "top @ x" is
        // not.
        EXPECT_EQ(c.pair, DescriptorDetails::isSocketPairDescriptor(c.descriptor));
        EXPECT_EQ(c.tSibling, str(DescriptorDetails::getTSibling(d)));
    }
    EXPECT_FALSE(DescriptorDetails::isSocketPairDescriptor(String()));
}

TEST_F(DescriptorDetailsTest, BuildingDescriptors) {
    EXPECT_EQ("top cpu",
              str(DescriptorDetails::getChildDescriptor(TclObject("top"), TclObject("cpu"))));
    // An empty parent adds neither a separator nor an empty element.
    EXPECT_EQ("cpu", str(DescriptorDetails::getChildDescriptor(TclObject(""), TclObject("cpu"))));
    // The child is added as one element, so "c d" gains braces instead of becoming two elements.
    EXPECT_EQ("{a b} {c d}",
              str(DescriptorDetails::getChildDescriptor(TclObject("{a b}"), TclObject("c d"))));
    EXPECT_EQ("top s BOTH", str(DescriptorDetails::getBothDescriptor(TclObject("top s"))));
    EXPECT_EQ("top s @", str(DescriptorDetails::makeSocketPairDescriptor("top s")));
    // Without a parent text the pair is the bare "@" that the table above also accepts.
    EXPECT_EQ("@", str(DescriptorDetails::makeSocketPairDescriptor(String())));

    // The argument is not changed.
    TclObject d("top cpu");
    DescriptorDetails::getChildDescriptor(d, TclObject("x"));
    EXPECT_EQ("top cpu", str(d));
}

TEST_F(DescriptorDetailsTest, RunNamesAndDatabaseFiles) {
    testsupport::TempDir dir;
    std::string run = dir.path("run");
    // The directory must exist before the lookups. The database file in it is not created, so its
    // name has to come from the path alone.
    ASSERT_EQ(0, mkdir(run.c_str(), 0755));
    std::string file = run + "/JYX_TELVA_SIM_history.data.analysis.analog";

    // A directory, with or without a trailing "/", names its database file;
    // anything else is taken as the file itself.
    EXPECT_EQ(
        file,
        str(DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(run.c_str())));
    EXPECT_EQ(file, str(DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(
                        (run + "/").c_str())));
    EXPECT_EQ(
        file,
        str(DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(file.c_str())));
    EXPECT_EQ(dir.path("missing"),
              str(DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(
                  dir.path("missing").c_str())));
    EXPECT_EQ("<null>",
              str(DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(nullptr)));

    // Back: the directory of the database file; any other path unchanged.
    EXPECT_EQ(
        run,
        str(DescriptorDetails::getAnalogDatabaseSpecificationByDatabaseFileName(file.c_str())));
    EXPECT_EQ(run, str(DescriptorDetails::getAnalogDatabaseSpecificationByDatabaseFileName(
                       (run + "//JYX_TELVA_SIM_history.data.analysis.analog").c_str())));
    // A bare file name has no directory part, so "." stands for the current directory.
    EXPECT_EQ(".", str(DescriptorDetails::getAnalogDatabaseSpecificationByDatabaseFileName(
                       "JYX_TELVA_SIM_history.data.analysis.analog")));
    // Near misses: another name, the suffix cut off, an extra character in front, and empty text.
    // The last path component must match in full.
    for (const char* other : {"/a/b/other.analog", "/a/JYX_TELVA_SIM_history.data.analysis",
                              "/a/xJYX_TELVA_SIM_history.data.analysis.analog", ""}) {
        EXPECT_EQ(other,
                  str(DescriptorDetails::getAnalogDatabaseSpecificationByDatabaseFileName(other)));
    }

    // The round trip gives the directory for all three ways to name it.
    for (const std::string& spec : {run, run + "/", file}) {
        String f =
            DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(spec.c_str());
        EXPECT_EQ(run, str(DescriptorDetails::getAnalogDatabaseSpecificationByDatabaseFileName(f)))
            << spec;
    }
}

}  // namespace
}  // namespace analog_db
}  // namespace _jyx_telva_v2
