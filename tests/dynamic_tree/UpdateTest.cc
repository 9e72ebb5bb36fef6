// Updating tree documents: the update command, its rebuild event and its
// cleanup, its scheduling for one tree or every tree on the deferred queue,
// and the refresh of the rows registered under changed keys.
#include <gtest/gtest.h>

#include "document/tcl/FlipFlop.h"
#include "document/tcl/StructuredModels.h"
#include "dynamic_tree/TreeTestSupport.h"
#include "dynamic_tree/UpdateTreeCommand.h"

namespace tree_test {
namespace {

using namespace _jyx_telva_tcl::dynamic_tree;
using _jyx_telva_document::tcl::FlipFlop;
using _jyx_telva_utl::Local;

// Fixture that runs the update command directly, without the deferred queue, and reads the counter
// that tells how often a document was updated.
class UpdateTest : public TreeTest {
  protected:
    // Runs the update as ::Document::runCommand does with these keys.
    void runUpdate(Document* document, int node = 0, int dontClean = 0) {
        // The command's execute takes only the document, so the row number and the cleanup switch
        // reach it through static variables. Both have to be set before the call.
        Local<int> row(UpdateTreeCommand::NodeArgument, node);
        Local<int> keep(UpdateTreeCommand::DontCleanInvisibleRootsArgument, dontClean);
        UpdateTreeCommand::singleton()->execute(document);
    }
    int rebuildEvent(Document* document) {
        // The fallback of -1 keeps a value that is not a number apart from 0, the count the tests
        // expect of a tree that has not been updated yet.
        return document->getModel(Interfaces::TreeRebuildEvent)->getValue().getInteger(-1);
    }
};

// The event's value is a counter, followed here from run to run: 0 after the build, 2 after two
// runs without a change, 3 once b was added and 4 after a run for an unknown row.
TEST_F(UpdateTest, EveryRunRaisesTheRebuildEvent) {
    Document* document = makeTree("a {}");
    EXPECT_EQ(rebuildEvent(document), 0);
    runUpdate(document);
    runUpdate(document);
    EXPECT_EQ(rebuildEvent(document), 2) << "also when nothing changed";
    // Opening the root makes its rows. The item added next exists only in the hierarchy until the
    // update gives it the row b.
    open(document, "");
    hierarchy->at("")->add("b");
    runUpdate(document);
    EXPECT_EQ(rows(document), "a b");
    EXPECT_EQ(rebuildEvent(document), 3);
    // A number naming no row updates nothing but still raises the event.
    runUpdate(document, 999);
    EXPECT_EQ(rebuildEvent(document), 4);
    // No expectation follows this call: the step passes when a null document makes the command
    // return normally.
    UpdateTreeCommand::singleton()->run(nullptr);
}

// Only the root is opened, so the row a has no child rows yet, although the hierarchy holds a1
// below it. Updating a must not make them, and the rows still read "a" afterwards.
TEST_F(UpdateTest, ARowWhoseChildrenWereNeverMadeStaysUnchanged) {
    Document* document = makeTree("a {children {a1 {}}}");
    open(document, "");
    runUpdate(document, serial(document, "a"));
    EXPECT_EQ(rows(document), "a");
}

// Opening a makes 120 child rows, and closing it leaves them in the tree as hidden rows, which
// totalWeight counts. With the switch at 1 the update keeps all 120; with the default 0 it drops
// them and the weight falls to 0, while the visible rows a and b stay.
TEST_F(UpdateTest, TheCleanupComesFirstUnlessItIsSwitchedOff) {
    std::string children;
    for (int i = 0; i < 120; ++i) children += "c" + std::to_string(i) + " {} ";
    Document* document = makeTree(("a {children {" + children + "}} b {}").c_str());
    open(document, "");
    open(document, "a");
    close(document, "a");
    TreeObject* treeObject = Tree::ofDocument(document).getTreeObject();
    runUpdate(document, 0, 1);
    EXPECT_EQ(treeObject->totalWeight, 120);
    runUpdate(document);
    EXPECT_EQ(treeObject->totalWeight, 0);
    EXPECT_EQ(rows(document), "a b");
}

TEST_F(UpdateTest, TheCommandAnswersItsArgumentNamesExactly) {
    UpdateTreeCommand* command = UpdateTreeCommand::singleton();
    // The answer is the address of the static variable itself, so a caller can set the argument by
    // name. The match is case-sensitive: "nodeArgument" with a small n yields null.
    EXPECT_EQ(command->getIntegerArgumentVariable(String("NodeArgument")),
              &UpdateTreeCommand::NodeArgument);
    EXPECT_EQ(command->getIntegerArgumentVariable(String("DontCleanInvisibleRootsArgument")),
              &UpdateTreeCommand::DontCleanInvisibleRootsArgument);
    EXPECT_EQ(command->getIntegerArgumentVariable(String("nodeArgument")), nullptr);
    EXPECT_TRUE(command->isAlwaysEnabled(nullptr));
}

TEST_F(UpdateTest, SchedulingUpdatesOnlyTheTreeItNamesOnceAtTheNextDischarge) {
    auto other = std::make_shared<Hierarchy>();
    other->load(TclObject("x {}"));
    Document* first = makeTree("a {}");
    // The second tree has a hierarchy of its own, so a change to one tree's items cannot show up
    // in the other by way of shared data.
    Document* second = hold(makeTreeDocument(other, true));
    open(first, "");
    // Node 0 opens the root, which makes the row x. The row has to exist before it can be looked
    // up and scheduled further down.
    Local<int> root(OpenNodeCommand::NodeArgument, 0);
    OpenNodeCommand::singleton()->execute(second);
    hierarchy->at("")->add("b");
    other->at("")->add("y");
    // A row, the tree object and the document of the first tree, several
    // times in one turn: one update of that tree alone.
    UpdateTreeCommand::schedule(row(first, "a").getNodeObject());
    UpdateTreeCommand::schedule(Tree::ofDocument(first).getTreeObject());
    UpdateTreeCommand::schedule(first);
    // The row, the tree object and the document all lead to the same document, so three calls
    // leave one pending entry. Until the discharge the rows stay as they were.
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 1u);
    EXPECT_EQ(rows(first), "a");
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(rows(first), "a b");
    EXPECT_EQ(rebuildEvent(first), 1);
    EXPECT_EQ(rows(second), "x") << "a change of one tree leaves the others alone";
    EXPECT_EQ(rebuildEvent(second), 0);
    // A row of the second tree updates the second tree.
    UpdateTreeCommand::schedule(row(second, "x").getNodeObject());
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(rows(second), "x y");
    EXPECT_EQ(rebuildEvent(first), 1);
    EXPECT_EQ(rebuildEvent(second), 1);
    // Every tree, when asked for explicitly.
    hierarchy->at("")->add("c");
    other->at("")->add("z");
    // Both trees got a new item, and both counters go from 1 to 2: each document is updated once
    // by the one discharge.
    UpdateTreeCommand::scheduleEveryTree();
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(rows(first), "a b c");
    EXPECT_EQ(rows(second), "x y z");
    EXPECT_EQ(rebuildEvent(first), 2);
    EXPECT_EQ(rebuildEvent(second), 2);
    // Null and detached objects schedule nothing.
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(nullptr));
    UpdateTreeCommand::schedule(static_cast<TreeObject*>(nullptr));
    UpdateTreeCommand::schedule(static_cast<Document*>(nullptr));
    // This node object was never put into a tree, so there is no document to update.
    ObjRef<NodeObject> loose(new DefaultNodeObject);
    UpdateTreeCommand::schedule(loose);
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 0u);
}

TEST_F(UpdateTest, TreeDocumentsAreRegisteredOnceAndPrunedWhenGone) {
    Document* document = makeTree("a {}");
    // The count is taken after makeTree, which has already registered the document. Registering it
    // again, or registering null, must therefore leave the number as it is.
    std::size_t before = UpdateTreeCommand::treeDocuments()->getEntryCount();
    UpdateTreeCommand::registerTreeDocument(document);
    UpdateTreeCommand::registerTreeDocument(nullptr);
    EXPECT_EQ(UpdateTreeCommand::treeDocuments()->getEntryCount(), before);
    // The registry does not keep its documents alive. Once the references are released, a dead
    // entry may remain until the next scheduling walks the registry.
    releaseAll();
    // The dead document is skipped and dropped at the next scheduling.
    UpdateTreeCommand::scheduleEveryTree();
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 0u);
    EXPECT_EQ(UpdateTreeCommand::treeDocuments()->getEntryCount(), 0u);
}

// ---- Changed rows ------------------------------------------------------------------------

class ChangedRowsTest : public UpdateTest {
  protected:
    // Records the name of each row as it is drawn. The hook is static and captures this fixture,
    // so it is valid only while the test lives, and path.back() needs a node below the root, whose
    // own path is empty.
    void SetUp() override {
        UpdateTest::SetUp();
        TestNode::onSetColumnData = [this](TestNode* node) { drawn.push_back(node->path.back()); };
    }
    // The rows drawn since the last call, in order.
    std::string takeDrawn() {
        // Empties the record as it answers, so the next call covers only what is drawn from then
        // on. Several tests call it just to discard earlier drawing.
        std::string text;
        for (const std::string& name : drawn) text += (text.empty() ? "" : " ") + name;
        drawn.clear();
        return text;
    }
    std::string value(Document* document, const std::string& path) {
        // Reads the value stored with the row, not the one in the hierarchy. It stays old after an
        // item changes, until the row is drawn again, and that is how the tests tell a refreshed
        // row from an untouched one.
        return row(document, path).getNodeObject()->getNodeData("value").getString("-");
    }
    std::vector<std::string> drawn;
};

TEST_F(ChangedRowsTest, OnlyTheRowsOfTheChangedKeysAreDrawnAgain) {
    Document* document = makeTree("a {value 1} b {value 1} c {value 1}");
    open(document, "");
    // The key k1 covers a and c, and k2 covers b. The repeated registration of c under k1 adds
    // nothing, which leaves 3 entries.
    UpdateTreeCommand::registerRow(row(document, "a").getNodeObject(), String("k1"));
    UpdateTreeCommand::registerRow(row(document, "b").getNodeObject(), String("k2"));
    UpdateTreeCommand::registerRow(row(document, "c").getNodeObject(), String("k1"));
    UpdateTreeCommand::registerRow(row(document, "c").getNodeObject(), String("k1"));
    EXPECT_EQ(UpdateTreeCommand::getRegisteredRowCount(), 3u) << "once per key and row";
    // All three items change, but b must keep showing 1 because its key is not scheduled. That
    // tells a refresh by key from an update of the whole tree.
    for (const char* name : {"a", "b", "c"}) hierarchy->at(name)->value = "2";
    hierarchy->at("")->add("d");
    takeDrawn();
    // Several marks in one turn: each row once, at the discharge.
    UpdateTreeCommand::scheduleRows(String("k1"));
    // The TclObject form takes a list of keys: k1 is already marked and nosuch has no rows, so the
    // pending rows remain a and c.
    UpdateTreeCommand::scheduleRows(TclObject("k1 nosuch"));
    EXPECT_EQ(UpdateTreeCommand::getPendingRowCount(), 2u);
    EXPECT_EQ(value(document, "a"), "1");
    FlipFlop::singleton()->discharge();
    std::string drawnRows = takeDrawn();
    // The order among rows of one key is not promised, so both orders pass.
    EXPECT_TRUE(drawnRows == "a c" || drawnRows == "c a") << drawnRows;
    EXPECT_EQ(value(document, "a"), "2");
    EXPECT_EQ(value(document, "b"), "1");
    EXPECT_EQ(value(document, "c"), "2");
    EXPECT_EQ(rows(document), "a b c") << "no walk of the tree: the new row is not made";
    // Two rows were drawn but the event rose once, since it is raised per document and not per
    // row.
    EXPECT_EQ(rebuildEvent(document), 1);
    EXPECT_EQ(UpdateTreeCommand::getPendingRowCount(), 0u);
    // A key without rows schedules nothing.
    UpdateTreeCommand::scheduleRows(String("nosuch"));
    UpdateTreeCommand::scheduleRows(String(""));
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 0u);
    // One row by its object, registered or not.
    hierarchy->at("b")->value = "3";
    UpdateTreeCommand::scheduleRow(row(document, "b").getNodeObject());
    UpdateTreeCommand::scheduleRow(nullptr);
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(takeDrawn(), "b");
    EXPECT_EQ(value(document, "b"), "3");
    EXPECT_EQ(rebuildEvent(document), 2);
    // The row b was just drawn with 3. Setting its item back to 2 makes the refresh of all
    // registered rows visible in its value.
    hierarchy->at("b")->value = "2";
    // Every registered row; an unregistered one is left alone.
    UpdateTreeCommand::unregisterRow(row(document, "c").getNodeObject(), String("k1"));
    // Taking the same entry out twice is harmless: the count goes from 3 to 2 and stays there.
    UpdateTreeCommand::unregisterRow(row(document, "c").getNodeObject(), String("k1"));
    EXPECT_EQ(UpdateTreeCommand::getRegisteredRowCount(), 2u);
    UpdateTreeCommand::scheduleAllRows();
    FlipFlop::singleton()->discharge();
    drawnRows = takeDrawn();
    EXPECT_TRUE(drawnRows == "a b" || drawnRows == "b a") << drawnRows;
    EXPECT_EQ(value(document, "b"), "2");
    EXPECT_EQ(rebuildEvent(document), 3);
    UpdateTreeCommand::checkRowInvariants();
}

// One key can cover rows of several trees. The pending count is 2 because the queue holds one
// entry per document, and each document then draws its own row and raises its own event once.
TEST_F(ChangedRowsTest, EachDocumentOfAKeyRunsOnceForItsOwnRows) {
    auto other = std::make_shared<Hierarchy>();
    other->load(TclObject("x {value 1} y {value 1}"));
    Document* first = makeTree("a {value 1} b {value 1}");
    Document* second = hold(makeTreeDocument(other, true));
    open(first, "");
    Local<int> root(OpenNodeCommand::NodeArgument, 0);
    OpenNodeCommand::singleton()->execute(second);
    UpdateTreeCommand::registerRow(row(first, "b").getNodeObject(), String("k"));
    UpdateTreeCommand::registerRow(row(second, "y").getNodeObject(), String("k"));
    takeDrawn();
    UpdateTreeCommand::scheduleRows(String("k"));
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 2u);
    FlipFlop::singleton()->discharge();
    std::string drawnRows = takeDrawn();
    EXPECT_TRUE(drawnRows == "b y" || drawnRows == "y b") << drawnRows;
    EXPECT_EQ(rebuildEvent(first), 1);
    EXPECT_EQ(rebuildEvent(second), 1);
    // The whole update of a document is still there, and raises the event.
    UpdateTreeCommand::schedule(first);
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(rebuildEvent(first), 2);
}

TEST_F(ChangedRowsTest, RowsThatAreGoneAreNeitherDrawnNorKept) {
    Document* document = makeTree("a {children {a1 {} a2 {}}} b {}");
    open(document, "");
    open(document, "a");
    // Counts are compared with this starting number, so the test does not depend on what was
    // registered before it.
    std::size_t before = UpdateTreeCommand::getRegisteredRowCount();
    UpdateTreeCommand::registerRow(row(document, "a/a1").getNodeObject(), String("gone"));
    UpdateTreeCommand::registerRow(row(document, "b").getNodeObject(), String("gone"));
    // The row of a1 goes with its parent's children: its object dies.
    row(document, "a").getNodeObject()->removeChildren();
    // Removing the row is not enough, as its object dies only when it is finalized. Without this
    // run, scheduling could still find the object of a1 alive.
    Finalizer::run();
    takeDrawn();
    UpdateTreeCommand::scheduleRows(String("gone"));
    EXPECT_EQ(UpdateTreeCommand::getPendingRowCount(), 1u);
    EXPECT_EQ(UpdateTreeCommand::getRegisteredRowCount(), before + 1)
        << "the dead entry is dropped";
    // Marked, then its row goes before the discharge.
    row(document, "").getNodeObject()->removeChildren();
    // Now b is marked and its object dies too. The discharge has to pass over the mark without
    // drawing, raising the event or leaving anything pending.
    Finalizer::run();
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(takeDrawn(), "");
    EXPECT_EQ(UpdateTreeCommand::getPendingRowCount(), 0u);
    EXPECT_EQ(rebuildEvent(document), 0) << "no row, no event";
    UpdateTreeCommand::checkRowInvariants();
}

// Nothing is scheduled in this test, so dead entries have to be dropped while new ones are
// registered. Five rounds of 300 keys make 1500 registrations, yet at most 600 entries, twice the
// rows of one round, may remain.
TEST_F(ChangedRowsTest, TheRegistryStaysBoundedByTheLiveRows) {
    std::string children;
    for (int i = 0; i < 300; ++i) children += "c" + std::to_string(i) + " {} ";
    Document* document = makeTree(("a {children {" + children + "}}").c_str());
    open(document, "");
    // Rows made and dropped again and again, each registered under its own key.
    for (int round = 0; round < 5; ++round) {
        // The children were removed at the end of the previous round, so opening a makes 300 new
        // objects. The round number in the key keeps them from sharing a key with the old ones.
        open(document, "a");
        for (int i = 0; i < 300; ++i) {
            std::string name = "c" + std::to_string(i);
            UpdateTreeCommand::registerRow(row(document, "a/" + name).getNodeObject(),
                                           String((name + "-" + std::to_string(round)).c_str()));
        }
        row(document, "a").getNodeObject()->removeChildren();
        Finalizer::run();
        UpdateTreeCommand::checkRowInvariants();
    }
    EXPECT_LE(UpdateTreeCommand::getRegisteredRowCount(), 600u);
}

TEST_F(ChangedRowsTest, RowsWithAnUpdateKeyAreRegisteredUnderItWhenFirstDrawn) {
    // Code 4 hides h altogether, while code 3 hides only the folder f and shows its child f1 in
    // its place. Registration happens on drawing, so neither h nor f is registered despite its
    // key.
    Document* document = makeTree(
        "a {key k1 value 1} b {value 1} c {key k1 value 1} h {key k1 code 4 value 1}"
        " f {code 3 key k2 children {f1 {key k2 value 1}}}");
    std::size_t before = UpdateTreeCommand::getRegisteredRowCount();
    open(document, "");
    // a, c and f1 are drawn; b has no key, h and f are hidden.
    EXPECT_EQ(UpdateTreeCommand::getRegisteredRowCount(), before + 3);
    // The counter is static and runs on across tests, so only the difference from this point on
    // means anything.
    int questions = TestNode::keyQuestions;
    // Drawn again: the key is not asked again, nor registered twice.
    UpdateTreeCommand::scheduleRows(String("k1"));
    UpdateTreeCommand::scheduleRows(String("k1"));
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(TestNode::keyQuestions, questions);
    EXPECT_EQ(UpdateTreeCommand::getRegisteredRowCount(), before + 3);
    takeDrawn();
    // Items are addressed by their place in the hierarchy, f/f1, while the row of the same item is
    // found under f1.
    for (const char* name : {"a", "b", "c", "h", "f/f1"}) hierarchy->at(name)->value = "2";
    UpdateTreeCommand::scheduleRows(String("k2"));
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(takeDrawn(), "f1") << "the hidden folder is not drawn, its shown child is";
    EXPECT_EQ(value(document, "f1"), "2") << "shown in the folder's place";
    // The item a already holds 2, but only k2 was scheduled since then, so its row still shows 1.
    EXPECT_EQ(value(document, "a"), "1");
    // A whole update makes new objects, which register in turn; the old
    // entries go with their objects.
    UpdateTreeCommand::schedule(document);
    FlipFlop::singleton()->discharge();
    // Finalizes the objects replaced by the whole update, so that only the new ones can answer to
    // k1. The pending count of 2 then stands for the new a and c.
    Finalizer::run();
    takeDrawn();
    hierarchy->at("a")->value = "3";
    UpdateTreeCommand::scheduleRows(String("k1"));
    EXPECT_EQ(UpdateTreeCommand::getPendingRowCount(), 2u);
    FlipFlop::singleton()->discharge();
    std::string drawnRows = takeDrawn();
    EXPECT_TRUE(drawnRows == "a c" || drawnRows == "c a") << drawnRows;
    EXPECT_EQ(value(document, "a"), "3");
    UpdateTreeCommand::checkRowInvariants();
}
}  // namespace
}  // namespace tree_test
