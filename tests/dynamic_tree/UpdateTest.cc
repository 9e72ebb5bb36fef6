// Updating tree documents: the update command, its rebuild event and its
// cleanup, and the scheduling of every tree document on the deferred queue.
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

class UpdateTest : public TreeTest {
  protected:
    // Runs the update as ::Document::runCommand does with these keys.
    void runUpdate(Document* document, int node = 0, int dontClean = 0) {
        Local<int> row(UpdateTreeCommand::NodeArgument, node);
        Local<int> keep(UpdateTreeCommand::DontCleanInvisibleRootsArgument, dontClean);
        UpdateTreeCommand::singleton()->execute(document);
    }
    int rebuildEvent(Document* document) {
        return document->getModel(Interfaces::TreeRebuildEvent)->getValue().getInteger(-1);
    }
};

TEST_F(UpdateTest, EveryRunRaisesTheRebuildEvent) {
    Document* document = makeTree("a {}");
    EXPECT_EQ(rebuildEvent(document), 0);
    runUpdate(document);
    runUpdate(document);
    EXPECT_EQ(rebuildEvent(document), 2) << "also when nothing changed";
    open(document, "");
    hierarchy->at("")->add("b");
    runUpdate(document);
    EXPECT_EQ(rows(document), "a b");
    EXPECT_EQ(rebuildEvent(document), 3);
    // A number naming no row updates nothing but still raises the event.
    runUpdate(document, 999);
    EXPECT_EQ(rebuildEvent(document), 4);
    UpdateTreeCommand::singleton()->run(nullptr);
}

TEST_F(UpdateTest, ARowWhoseChildrenWereNeverMadeStaysUnchanged) {
    Document* document = makeTree("a {children {a1 {}}}");
    open(document, "");
    runUpdate(document, serial(document, "a"));
    EXPECT_EQ(rows(document), "a");
}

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
    EXPECT_EQ(command->getIntegerArgumentVariable(String("NodeArgument")),
              &UpdateTreeCommand::NodeArgument);
    EXPECT_EQ(command->getIntegerArgumentVariable(String("DontCleanInvisibleRootsArgument")),
              &UpdateTreeCommand::DontCleanInvisibleRootsArgument);
    EXPECT_EQ(command->getIntegerArgumentVariable(String("nodeArgument")), nullptr);
    EXPECT_TRUE(command->isAlwaysEnabled(nullptr));
}

TEST_F(UpdateTest, SchedulingUpdatesEveryTreeDocumentOnceAtTheNextDischarge) {
    auto other = std::make_shared<Hierarchy>();
    other->load(TclObject("x {}"));
    Document* first = makeTree("a {}");
    Document* second = hold(makeTreeDocument(other, true));
    open(first, "");
    Local<int> root(OpenNodeCommand::NodeArgument, 0);
    OpenNodeCommand::singleton()->execute(second);
    hierarchy->at("")->add("b");
    other->at("")->add("y");
    // Two node objects of the two trees, several times, in one turn.
    UpdateTreeCommand::schedule(row(first, "a").getNodeObject());
    UpdateTreeCommand::schedule(row(second, "x").getNodeObject());
    UpdateTreeCommand::schedule(Tree::ofDocument(first).getTreeObject());
    EXPECT_EQ(rows(first), "a");
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(rows(first), "a b");
    EXPECT_EQ(rows(second), "x y");
    EXPECT_EQ(rebuildEvent(first), 1);
    EXPECT_EQ(rebuildEvent(second), 1);
    // Scheduling from one tree updates the other as well.
    other->at("")->add("z");
    UpdateTreeCommand::schedule(first);
    FlipFlop::singleton()->discharge();
    EXPECT_EQ(rows(second), "x y z");
    EXPECT_EQ(rebuildEvent(second), 2);
    // Null and detached objects schedule nothing.
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(nullptr));
    UpdateTreeCommand::schedule(static_cast<TreeObject*>(nullptr));
    ObjRef<NodeObject> loose(new DefaultNodeObject);
    UpdateTreeCommand::schedule(loose);
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 0u);
}

TEST_F(UpdateTest, TreeDocumentsAreRegisteredOnceAndPrunedWhenGone) {
    Document* document = makeTree("a {}");
    std::size_t before = UpdateTreeCommand::treeDocuments()->getEntryCount();
    UpdateTreeCommand::registerTreeDocument(document);
    UpdateTreeCommand::registerTreeDocument(nullptr);
    EXPECT_EQ(UpdateTreeCommand::treeDocuments()->getEntryCount(), before);
    releaseAll();
    // The dead document is skipped and dropped at the next scheduling.
    UpdateTreeCommand::schedule(static_cast<Document*>(nullptr));
    EXPECT_EQ(FlipFlop::singleton()->getPendingCount(), 0u);
    EXPECT_EQ(UpdateTreeCommand::treeDocuments()->getEntryCount(), 0u);
}

}  // namespace
}  // namespace tree_test
