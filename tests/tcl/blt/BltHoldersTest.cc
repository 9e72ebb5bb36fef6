// The BLT holders: vector names, filling a vector in memory and telling its
// clients, its printed form and lifetime; finding nodes of a BLT tree by path,
// setting values down a subtree, clearing the root, and tokens that outlive
// their tree's interpreter. BLT's Tcl-only commands run in a plain Tcl
// interpreter: no display is needed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/TclTestSupport.h"
#include "tcl/blt/BltTreeApi.h"
#include "tcl/blt/BltVector.h"
#include "tcl/blt/TreeHolder.h"
#include "utl/Debugger.h"
#include "utl/StringBuffer.h"

// Tests two holder classes over BLT in a Tcl interpreter made anew for each test: one owns a
// vector, the other holds a token on a tree. Most tests change something through the C++ holder
// and read it back through Tcl commands, so both sides must agree. Pushed vector values have to be
// flushed before scripts and clients are asked about them. Breakpoint messages raised on the way
// are gathered in one shared list, which tests compare with what they expect, usually nothing.
// Several tests destroy the vector, tree or interpreter before its holder, to pin down what the
// holder does then.
extern "C" int Blt_Init(Tcl_Interp* interp);

namespace {

using _jyx_telva_tcl::blt::BltVector;
using _jyx_telva_tcl::blt::TreeHolder;
using tcl_test::TclObject;

// Kept in a static because the hook that fills it is a lambda without captures and can reach no
// fixture member.
std::vector<std::string>& reports() {
    static std::vector<std::string> texts;
    return texts;
}

// Loads BLT into the interpreter of the base fixture and diverts breakpoint messages into
// reports() for the length of one test. The hook is process-wide state, so the one found at the
// start is kept and put back at the end.
class BltTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        ASSERT_EQ(Blt_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
        // The list outlives each test, so messages from an earlier one would otherwise be counted
        // here.
        reports().clear();
        previousHook = _jyx_telva_utl::Debugger::setUserBreakpointHook(
            [](const char* message) { reports().push_back(message); });
    }
    void TearDown() override {
        _jyx_telva_utl::Debugger::setUserBreakpointHook(previousHook);
        tcl_test::TclTest::TearDown();
    }

    // Runs the pending idle handlers (BLT tells vector clients when idle).
    void runIdleHandlers() {
        // Tcl_DoOneEvent returns 0 once no idle handler is left, and TCL_DONT_WAIT keeps it from
        // blocking at that point.
        while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0) {
        }
    }

    _jyx_telva_utl::Debugger::UserBreakpointHook previousHook = nullptr;
};

// ---- Vector names ------------------------------------------------------------------------

TEST_F(BltTest, TemporaryVectorsAreNumberedInTheOrderMade) {
    // Declarators are constructed from left to right, which is what makes the three numbers
    // consecutive.
    BltVector first, second, third;
    std::string prefix = "::tmp_blt_vector@@@_";
    std::string name = first.getVectorName().c_str();
    ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    // The starting number is read from the first name, not assumed, since vectors made earlier in
    // the process may have used up numbers. If the first is 4, the others must be 5 and 6.
    int n = std::stoi(name.substr(prefix.size()));
    EXPECT_EQ(second.getVectorName().c_str(), prefix + std::to_string(n + 1));
    EXPECT_EQ(third.getVectorName().c_str(), prefix + std::to_string(n + 2));
    EXPECT_EQ(run(("info commands " + prefix + std::to_string(n + 2)).c_str()),
              prefix + std::to_string(n + 2));
}

// Letters, digits and dots stand for themselves, an underscore is doubled, and other bytes become
// their decimal code between underscores, so a space gives _32_. Bytes from 0x80 up appear
// sign-extended to 32 bits: 0x80 is -128, written as 4294967168. A C before the encoded key, or a
// lone E for an empty or null key, keeps these names apart from the numbered ones.
TEST_F(BltTest, KeysAreEncodedByteByByte) {
    const struct {
        const char* key;
        const char* name;
    } cases[] = {
        {"x_y", "::tmp_blt_vector@@@_Cx__y"},
        {"x__y", "::tmp_blt_vector@@@_Cx____y"},
        {"a b", "::tmp_blt_vector@@@_Ca_32_b"},
        {"a/b_c.1", "::tmp_blt_vector@@@_Ca_47_b__c.1"},
        {"A9.z", "::tmp_blt_vector@@@_CA9.z"},
        {"\x80\xff", "::tmp_blt_vector@@@_C_4294967168__4294967295_"},
        {"", "::tmp_blt_vector@@@_E"},
        {nullptr, "::tmp_blt_vector@@@_E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key != nullptr ? c.key : "(null)");
        EXPECT_STREQ(BltVector::convertToBltVectorName(c.key).c_str(), c.name);
    }
}

TEST_F(BltTest, AKeyedVectorIsNamedAfterItsKeyAndGoneWithItsHolder) {
    {
        // The inner scope ends the holder's life, so the lookup after it sees whether the Tcl
        // command went too.
        BltVector vector("line a/b");
        EXPECT_STREQ(vector.getVectorName().c_str(), "::tmp_blt_vector@@@_Cline_32_a_47_b");
        EXPECT_EQ(run("info commands ::tmp_blt_vector@@@_Cline_32_a_47_b"),
                  "::tmp_blt_vector@@@_Cline_32_a_47_b");
    }
    EXPECT_EQ(run("info commands ::tmp_blt_vector@@@_Cline_32_a_47_b"), "");
    // The same key names a vector again once the first is gone.
    BltVector again("line a/b");
    EXPECT_STREQ(again.getVectorName().c_str(), "::tmp_blt_vector@@@_Cline_32_a_47_b");
}

// ---- Filling -----------------------------------------------------------------------------

TEST_F(BltTest, PushedValuesStayInOrderAndReachTheClientsAtTheFlush) {
    BltVector vector;
    std::string name = vector.getVectorName().c_str();
    // Blt_AllocVectorId takes a non-const char pointer, so it gets a terminated copy of the name
    // that may be written to.
    std::vector<char> writable(name.begin(), name.end());
    writable.push_back('\0');
    Blt_VectorId client = Blt_AllocVectorId(interp, writable.data());
    ASSERT_NE(client, nullptr);
    // Static so that the captureless callback can count in it, and set to 0 separately because a
    // static keeps its value if the test runs again in the same process.
    static int notifications;
    notifications = 0;
    Blt_SetVectorChangedProc(
        client, [](Tcl_Interp*, ClientData, Blt_VectorNotify) { ++notifications; }, nullptr);

    // The vector is a collector of both types; going through a reference to each base picks the
    // overload. Even indexes travel as double and odd ones as long double, and all must land in
    // one sequence. Multiples of 1.5 this small are exact in both types, so the values can be
    // compared with ==.
    _jyx_telva_utl::Collector<double>& doubles = vector;
    _jyx_telva_utl::Collector<long double>& longDoubles = vector;
    for (int i = 0; i < 100; ++i) {
        if (i % 2 == 0) {
            EXPECT_TRUE(doubles.collect(i * 1.5));
        } else {
            EXPECT_TRUE(longDoubles.collect(i * 1.5L));
        }
    }
    vector.flush();
    // The flush alone does not call the client: BLT queues the notification as an idle handler,
    // which has to run before the count is read.
    runIdleHandlers();
    EXPECT_GE(notifications, 1);
    Blt_Vector* seen = nullptr;
    ASSERT_EQ(Blt_GetVectorById(interp, client, &seen), TCL_OK);
    ASSERT_EQ(seen->numValues, 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen->valueArr[i], i * 1.5) << i;
    EXPECT_EQ(vector.getLength(), 100);
    EXPECT_EQ(run((name + " length").c_str()), "100");
    EXPECT_EQ(run(("lindex [" + name + " range 98 99] 1").c_str()), "148.5");
    // The client token is released while the vector still exists; the holder goes at the end of
    // the scope.
    Blt_FreeVectorId(client);
}

TEST_F(BltTest, ReservedRoomKeepsTheValuesAndTheirNumberAndTakesThePushes) {
    BltVector vector;
    std::string name = vector.getVectorName().c_str();
    vector.push(1.0);
    vector.push(2.0);
    vector.reserve(1000);
    ASSERT_EQ(vector.getLength(), 2);
    // Taken after the reserve, which may move the array. The same address after 998 more pushes,
    // 1000 values in all, shows that none of them reallocated.
    const double* array = vector.getData();
    EXPECT_EQ(array[0], 1.0);
    EXPECT_EQ(array[1], 2.0);
    for (int i = 2; i < 1000; ++i) vector.push(double(i));
    EXPECT_EQ(vector.getData(), array) << "the pushes fit the room made";
    vector.flush();
    EXPECT_EQ(run((name + " length").c_str()), "1000");
    EXPECT_EQ(run(("lindex [" + name + " range 998 999] 1").c_str()), "999.0");
    vector.reserve(10);
    EXPECT_EQ(vector.getLength(), 1000) << "less room than there is changes nothing";
    EXPECT_TRUE(reports().empty());
}

TEST_F(BltTest, DiscardedValuesLeaveTheArrayAndReachTheClientsAtTheFlush) {
    BltVector vector;
    std::string name = vector.getVectorName().c_str();
    vector.reserve(500);
    for (int i = 0; i < 500; ++i) vector.push(double(i));
    vector.flush();
    const double* array = vector.getData();
    vector.discardValues();
    EXPECT_EQ(vector.getLength(), 0);
    EXPECT_EQ(vector.getData(), array) << "the array stays for the next values";
    // The new values 10, 11 and 12 overwrite the start of the kept array, so scripts must see a
    // length of 3 and not the former 500.
    for (int i = 0; i < 3; ++i) vector.push(10.0 + i);
    EXPECT_EQ(vector.getData(), array);
    vector.flush();
    EXPECT_EQ(run((name + " length").c_str()), "3");
    EXPECT_EQ(run(("lindex [" + name + " range 0 2] 2").c_str()), "12.0");
    EXPECT_TRUE(reports().empty());
}

// extend appends room written by the caller: within the array, across a
// growth that must keep the values before, and refused without harm.
TEST_F(BltTest, ExtendedRoomFollowsTheValuesAndReachesTheClientsAtTheFlush) {
    BltVector vector;
    std::string name = vector.getVectorName().c_str();
    vector.push(1.0);
    vector.push(2.0);
    // The returned pointer is the first new slot, here index 2, and the length already covers the
    // new room: 2 + 3 = 5 without any push.
    double* room = vector.extend(3);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room, vector.getData() + 2);
    for (int i = 0; i < 3; ++i) room[i] = 3.0 + i;
    EXPECT_EQ(vector.getLength(), 5);
    // More than the array holds: it grows, keeping the five values.
    room = vector.extend(1000);
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < 1000; ++i) room[i] = 6.0 + i;
    vector.push(1006.0);
    vector.flush();
    EXPECT_EQ(run((name + " length").c_str()), "1006");
    EXPECT_EQ(run(("lrange [" + name + " range 0 5] 0 end").c_str()), "1.0 2.0 3.0 4.0 5.0 6.0");
    EXPECT_EQ(run(("lindex [" + name + " range 1004 1005] 1").c_str()), "1006.0");
    // A negative count is refused with null, while a count of 0 still gives a pointer; neither
    // changes the length or raises a report.
    EXPECT_EQ(vector.extend(-1), nullptr);
    EXPECT_NE(vector.extend(0), nullptr);
    EXPECT_EQ(vector.getLength(), 1006);
    EXPECT_TRUE(reports().empty());
}

// A run of long doubles lands as the same values pushed one by one would:
// into the room there is, across a growth, and nowhere without a vector.
TEST_F(BltTest, RunsOfValuesLandAsTheirPushesWould) {
    std::vector<long double> values;
    // Thirds and tenths have no exact binary form, so the narrowing to double has to round the
    // same way on both paths.
    for (int i = 0; i < 700; ++i) values.push_back(1.0L / 3 + i * 0.1L);
    // One value is already there, so the run of 700 needs 701 places. The rooms ask for no
    // reserve, 4 places, 700 (one short), 701 (exact) and 702 (one over).
    for (int room : {0, 3, 699, 700, 701}) {
        BltVector one;
        BltVector bulk;
        one.push(7.5);
        bulk.push(7.5);
        if (room > 0) bulk.reserve(room + 1);
        for (long double v : values) one.push(v);
        static_cast<_jyx_telva_utl::RunCollector<long double>&>(bulk).collectRun(values.data(),
                                                                                 values.size());
        // Must stop the test on a mismatch, because the memcmp below reads 701 doubles from both
        // arrays. It compares bits, which is stricter than comparing values.
        ASSERT_EQ(bulk.getLength(), one.getLength()) << "room " << room;
        EXPECT_EQ(std::memcmp(bulk.getData(), one.getData(), sizeof(double) * 701), 0)
            << "room " << room;
        bulk.collectRun(values.data(), 0);
        EXPECT_EQ(bulk.getLength(), 701);
    }
    BltVector gone("gone before its run");
    // The name is the encoded form of the key above, so this destroys the vector underneath its
    // living holder.
    run("::blt::vector destroy ::tmp_blt_vector@@@_Cgone_32_before_32_its_32_run");
    gone.collectRun(values.data(), values.size());
    EXPECT_EQ(gone.getLength(), 0);
    EXPECT_TRUE(reports().empty());
}

TEST_F(BltTest, LengthsAndWholeArrays) {
    BltVector vector;
    vector.setLength(3);
    EXPECT_EQ(vector.getLength(), 3);
    EXPECT_EQ(vector.getData()[2], 0.0);

    const double values[] = {1.0, 2.5, -4.0};
    EXPECT_EQ(vector.copyDataToVector(values, 3), TCL_OK);
    EXPECT_NE(vector.getData(), values) << "the vector copies";
    EXPECT_EQ(vector.getData()[1], 2.5);

    // Allocated with Tcl_Alloc because the array passes to the vector; the test must not free it
    // afterwards.
    auto* owned = reinterpret_cast<double*>(Tcl_Alloc(2 * sizeof(double)));
    owned[0] = 7.0;
    owned[1] = 8.0;
    EXPECT_EQ(vector.setDataWithOwnership(owned, 2), TCL_OK);
    EXPECT_EQ(vector.getData(), owned) << "the vector takes the array over";
    vector.addElement(9.0);
    EXPECT_EQ(vector.getLength(), 3);
    EXPECT_EQ(vector.getData()[2], 9.0);
    EXPECT_TRUE(reports().empty());

    // The refusal shows up as exactly one breakpoint message naming the BLT call, and the three
    // elements stay.
    vector.setLength(-1);
    EXPECT_EQ(reports(), std::vector<std::string>{"Blt_ResizeVector"});
    EXPECT_EQ(vector.getLength(), 3) << "a refused resize changes nothing";
}

TEST_F(BltTest, PrintWritesTheHeaderAndEveryValue) {
    BltVector vector("printed");
    _jyx_telva_utl::StringBuffer empty(80, true);
    vector.print(empty);
    // With no values the value line is still ended, which gives the second newline. With values,
    // each is followed by a space, including the last, and numbers take their short form: 2.0
    // prints as 2.
    EXPECT_STREQ(empty.makeString(),
                 "BltVector: name=\"::tmp_blt_vector@@@_Cprinted\" length=0\n\n");
    vector.push(1.5);
    vector.push(2.0);
    vector.push(1e-7);
    _jyx_telva_utl::StringBuffer full(80, true);
    vector.print(full);
    EXPECT_STREQ(full.makeString(),
                 "BltVector: name=\"::tmp_blt_vector@@@_Cprinted\" length=3\n1.5 2 1e-07 \n");
}

TEST_F(BltTest, AVectorDestroyedFirstLeavesAHolderWithoutVector) {
    {
        BltVector vector("deleted by script");
        vector.push(1.0);
        // From here on the holder has no vector: reads give null or 0, pushes, flushes and resizes
        // pass silently, and the two calls that return a status answer TCL_ERROR.
        run("::blt::vector destroy ::tmp_blt_vector@@@_Cdeleted_32_by_32_script");
        EXPECT_EQ(vector.getData(), nullptr);
        EXPECT_EQ(vector.getVectorName().c_str(), nullptr);
        EXPECT_EQ(vector.getLength(), 0);
        vector.push(2.0);
        vector.flush();
        vector.setLength(4);
        EXPECT_EQ(vector.copyDataToVector(nullptr, 0), TCL_ERROR);
        EXPECT_EQ(vector.setDataWithOwnership(reinterpret_cast<double*>(Tcl_Alloc(8)), 1),
                  TCL_ERROR);
        // A new vector of the same name is not the holder's to delete.
        run("::blt::vector create ::tmp_blt_vector@@@_Cdeleted_32_by_32_script");
    }
    // The holder's destructor has run by now; the vector made by the script under the same name
    // must still be there.
    EXPECT_EQ(run("info commands ::tmp_blt_vector@@@_Cdeleted_32_by_32_script"),
              "::tmp_blt_vector@@@_Cdeleted_32_by_32_script");
    EXPECT_TRUE(reports().empty());

    Tcl_Interp* other = tcl_test::newInterpreter();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(Blt_Init(other), TCL_OK);
    std::unique_ptr<BltVector> orphan;
    {
        // Makes the second interpreter current just while the holder is built, so that its vector
        // belongs to the interpreter deleted below.
        _jyx_telva_utl::Local<Tcl_Interp*> current(_jyx_telva_tcl::utl::currentInterp, other);
        orphan.reset(new BltVector("orphan"));
        orphan->push(1.0);
    }
    Tcl_DeleteInterp(other);
    EXPECT_EQ(orphan->getData(), nullptr);
    orphan.reset();
}

// ---- Trees -------------------------------------------------------------------------------

class TreeTest : public BltTest {
  protected:
    // The base set-up has to come first, since it loads the BLT commands used here. Each insert
    // returns the new node's serial, kept in the Tcl variables a to e for node() and the scripts
    // in the tests.
    void SetUp() override {
        BltTest::SetUp();
        // root
        //   a          (label a)
        //     b
        //       c
        //     d
        //   e
        run("::blt::tree create ::t");
        run("set a [::t insert 0 -label a]; set b [::t insert $a -label b];"
            "set c [::t insert $b -label c]; set d [::t insert $a -label d];"
            "set e [::t insert 0 -label e]");
    }
    // Reads a serial from the named Tcl variable and looks it up through the holder's token, so it
    // opens a holder if none is held.
    Blt_TreeNode node(const char* variable) {
        TclObject serial;
        serial.getValueFromVariable(variable);
        return Blt_TreeGetNode(holder().getTree(), unsigned(serial.getInteger_ex()));
    }
    // Created at first use and again after held.reset(), which lets a test drop its token and take
    // a new one. While one is held it is returned as it is, even if the tree's command has been
    // destroyed since.
    TreeHolder& holder() {
        if (!held) held.reset(new TreeHolder("::t"));
        return *held;
    }
    // The token is released before the base fixture takes down the interpreter.
    void TearDown() override {
        held.reset();
        BltTest::TearDown();
    }
    std::unique_ptr<TreeHolder> held;
};

TEST_F(TreeTest, NodesAreFoundByPathFromTheRoot) {
    ASSERT_NE(holder().getTree(), nullptr);
    // Without separators, whitespace splits the path. Runs of separators and those at either end
    // are skipped, so //a//b// leads to b. A missing step anywhere gives null, but a path with no
    // step at all leaves the caller's node as it was.
    const struct {
        const char* path;
        const char* separators;
        const char* found;  // the variable naming the node, "" for null, "-" unchanged
    } cases[] = {
        {"a b c", nullptr, "c"}, {"a\tb", nullptr, "b"}, {"a/d", "/", "d"},  {"//a//b//", "/", "b"},
        {"e", nullptr, "e"},     {"a x c", nullptr, ""}, {"x", nullptr, ""}, {"", nullptr, "-"},
        {nullptr, nullptr, "-"}, {"   ", nullptr, "-"},
    };
    Blt_TreeNode before = node("d");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
        // Starting from a real node, not null, tells "left unchanged" apart from "set to null".
        Blt_TreeNode found = before;
        holder().findNodeByFullPath(found, c.path, c.separators);
        std::string expected = c.found;
        if (expected == "-") {
            EXPECT_EQ(found, before);
        } else if (expected.empty()) {
            EXPECT_EQ(found, nullptr);
        } else {
            EXPECT_EQ(found, node(c.found));
        }
    }
}

TEST_F(TreeTest, ValuesAreSetOnANodeOrDownItsSubtree) {
    holder().setValue(node("a"), "state", "open", false);
    EXPECT_EQ(run("::t get $a state"), "open");
    EXPECT_EQ(run("::t get $b state none"), "none");
    holder().setValue(node("a"), "mark", "x", true);
    // The last argument is a default for nodes without the key; e lies outside the subtree of a
    // and so shows the dash.
    EXPECT_EQ(run("lmap n [list $a $b $c $d $e] {::t get $n mark -}"), "x x x x -");
    holder().setValueByFullPath("a b", nullptr, "mark", "y", true);
    // Setting from b down replaces the mark on b and c, while a above and d beside it keep x.
    EXPECT_EQ(run("lmap n [list $a $b $c $d] {::t get $n mark}"), "x y y x");
    // Neither a path that leads nowhere nor a null node may write anything, not even on a, the
    // part of the path that does exist.
    holder().setValueByFullPath("a nothing", nullptr, "mark", "z", true);
    holder().setValue(nullptr, "mark", "z", true);
    EXPECT_EQ(run("lmap n [list $a $b $c $d] {::t get $n mark}"), "x y y x");
}

TEST_F(TreeTest, DeletingTheRootChildrenTakesTheirSubtrees) {
    holder().deleteRootChildren();
    // The size counts the root itself, so 1 means that only the root is left. The second call
    // checks that a bare root is accepted.
    EXPECT_EQ(run("::t size 0"), "1");
    EXPECT_EQ(run("::t exists $c"), "0");
    holder().deleteRootChildren();
    EXPECT_EQ(run("::t size 0"), "1");
}

TEST_F(TreeTest, AHolderOfAnUnknownTreeDoesNothing) {
    TreeHolder none("::no::such::tree");
    EXPECT_EQ(none.getTree(), nullptr);
    // Found through the fixture's own holder, so the lookup by the treeless one has a valid node
    // it must leave alone.
    Blt_TreeNode kept = node("a");
    none.findNodeByFullPath(kept, "a", nullptr);
    EXPECT_EQ(kept, node("a"));
    none.setValueByFullPath("a", nullptr, "k", "v", true);
    none.deleteRootChildren();
    EXPECT_EQ(result(), "");
}

TEST_F(TreeTest, TheTreeOutlivesItsHolders) {
    holder();
    held.reset();
    EXPECT_EQ(run("::t label $a"), "a");
    // A token keeps the tree whose command a script destroys.
    holder();
    // Looked up before the command is destroyed, so the search by path afterwards can be checked
    // against the same node.
    Blt_TreeNode c = node("c");
    run("::blt::tree destroy ::t");
    Blt_TreeNode found = nullptr;
    holder().findNodeByFullPath(found, "a b c", nullptr);
    EXPECT_EQ(found, c);
    held.reset();
    // A token whose interpreter is deleted first.
    Tcl_Interp* other = tcl_test::newInterpreter();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(Blt_Init(other), TCL_OK);
    std::unique_ptr<TreeHolder> orphan;
    {
        _jyx_telva_utl::Local<Tcl_Interp*> current(_jyx_telva_tcl::utl::currentInterp, other);
        Tcl_Eval(other, "::blt::tree create ::o; ::o insert 0 -label x");
        orphan.reset(new TreeHolder("::o"));
        ASSERT_NE(orphan->getTree(), nullptr);
    }
    // The interpreter goes while the token is still held, so the reset below releases a token
    // whose interpreter no longer exists.
    Tcl_DeleteInterp(other);
    orphan.reset();
}

}  // namespace
