// Node objects and tree objects: identity, kinds, views, the invisible-root
// list and its cleanup, disposal, and objects named by node values that a
// script has changed.
#include <gtest/gtest.h>

#include "document/tcl/Variables.h"
#include "dynamic_tree/TreeTestSupport.h"

namespace tree_test {
namespace {

using namespace _jyx_telva_tcl::dynamic_tree;

// ---- Identity and kinds ----------------------------------------------------------------------

TEST_F(TreeTest, AnObjectNeverAttachedHasNoRow) {
    // Made directly and never given to a row, so each getter has to answer from nothing: -1 for
    // the id, null pointers, and null or empty Tcl values.
    ObjRef<NodeObject> object(new DefaultNodeObject);
    EXPECT_EQ(object->getNodeId(), -1);
    EXPECT_EQ(object->getNode(), nullptr);
    EXPECT_FALSE(object->hasChildren());
    EXPECT_TRUE(object->getNodeData("Kind").isNull());
    EXPECT_TRUE(object->getIcon().isEmpty());
    EXPECT_TRUE(object->getName().isNull());
}

TEST_F(TreeTest, KindsCompareByTheirValuesButUnknownIsNoKind) {
    Document* document = makeTree("u1 {} u2 {} f1 {kind file} f2 {kind file} d {kind dir}");
    open(document, "");
    auto object = [&](const char* path) { return row(document, path).getNodeObject(); };
    // A specification without a kind gives the row an unknown kind, which matches nothing, not
    // even another unknown one. That differs from a "Kind" value that is null, as set on both rows
    // further down.
    EXPECT_FALSE(object("u1")->isOfSameKind(object("u2"))) << "both unknown";
    EXPECT_TRUE(object("f1")->isOfSameKind(object("f2")));
    EXPECT_FALSE(object("f1")->isOfSameKind(object("d")));
    // Two rows without any "Kind" are of the same kind.
    row(document, "u1").setNodeData("Kind", TclObject());
    row(document, "u2").setNodeData("Kind", TclObject());
    EXPECT_TRUE(object("u1")->isOfSameKind(object("u2")));
    // The class comparison pays no regard to kinds: u1 has a null kind by now and f1 is a file,
    // yet the two match.
    EXPECT_TRUE(object("u1")->isOfSameClass(object("f1")));
}

TEST_F(TreeTest, ARowWithoutChildrenInItsClassGetsNoOpenButton) {
    Document* document = makeTree("a {}");
    open(document, "");
    ObjRef<NodeObject> plain(new DefaultNodeObject);
    // A class that does not override makeChildren has no children.
    EXPECT_FALSE(plain->hasChildren());
    std::string log = takeWidgetLog();
    // The row "a" has no children in the hierarchy, so the widget is told to draw it without a
    // button.
    EXPECT_NE(log.find(" -button 0"), std::string::npos) << log;
}

TEST_F(TreeTest, ARowOfAHiddenCodeIsNeverDrawn) {
    Document* document = makeTree("h {code 3 label H} s {code 4 label S}");
    open(document, "");
    std::string log = takeWidgetLog();
    for (const char* path : {"h", "s"}) {
        // The serial is followed by a space and the option in the searched text, so that serial 1
        // is not found in a line about row 12.
        std::string n = std::to_string(serial(document, path));
        EXPECT_EQ(log.find("entry configure " + n + " -label"), std::string::npos) << log;
        EXPECT_EQ(log.find("entry configure " + n + " -button"), std::string::npos) << log;
    }
    row(document, "h").updateView();
    // The log was taken above, so anything in it now would come from this updateView; a hidden row
    // has to write nothing.
    EXPECT_EQ(takeWidgetLog(), "");
}

TEST_F(TreeTest, AfterRemoveChildrenAnUpdateMakesNothingUntilTheRowIsOpenedAgain) {
    Document* document = makeTree("a {children {a1 {}}}");
    open(document, "");
    open(document, "a");
    NodeObject* a = row(document, "a").getNodeObject();
    a->removeChildren();
    // This flag decides what follows: while it is false an update passes over the row's children,
    // although a1 is still in the hierarchy, and opening the row makes them again.
    EXPECT_FALSE(a->childrenCreated);
    update(document, "a");
    EXPECT_EQ(rows(document), "a");
    open(document, "a");
    EXPECT_EQ(rows(document), "a{a1}");
}

TEST_F(TreeTest, APlaceholderHasNoChildrenAndMakesNone) {
    Document* document = makeTree("f {code 3 children {m {}}}");
    open(document, "");
    // The folder f is hidden, so its child m is shown one level up and a placeholder takes its
    // place below f. The row listing writes this as "f{~m} m", the tilde marking the placeholder.
    auto* placeholder = dynamic_cast<PlaceholderNodeObject*>(row(document, "f/m").getNodeObject());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_FALSE(placeholder->hasChildren());
    // Has to be a call without effect: the listing on the next line is the same as before it.
    placeholder->createChildren();
    EXPECT_EQ(rows(document), "f{~m} m");
    EXPECT_EQ(placeholder->visibility, SUBTREE_HIDDEN);
    EXPECT_EQ(placeholder->getTarget(), row(document, "m").node);
    ObjRef<PlaceholderNodeObject> same(
        new PlaceholderNodeObject(Tree::ofDocument(document).token, row(document, "m").node));
    // This second placeholder is never attached to a row, so its tree object is set by hand before
    // the two are compared.
    same->treeObject = placeholder->treeObject;
    // Equality goes by what is pointed at, not by identity: two separate placeholders for m are
    // equal, but a placeholder and the object of m itself are not.
    EXPECT_TRUE(*placeholder == *same);
    EXPECT_FALSE(*placeholder == *row(document, "m").getNodeObject());
}

TEST_F(TreeTest, SelectionOfADocumentAsANodeObject) {
    Document* document = makeTree("a {} b {}");
    open(document, "");
    auto* selection = document->getModel(Interfaces::CurrentSelection);
    // The selection's value is a list of row serials; with one element there is a single
    // selection.
    selection->setValue(TclObject(std::to_string(serial(document, "b")).c_str()));
    EXPECT_EQ(NodeObject::getSingleSelection(document), row(document, "b").getNodeObject());
    selection->setValue(TclObject(
        (std::to_string(serial(document, "a")) + " " + std::to_string(serial(document, "b")))
            .c_str()));
    // Two selected rows give null and not the first of them.
    EXPECT_EQ(NodeObject::getSingleSelection(document), nullptr);
    EXPECT_EQ(NodeObject::getSingleSelection(nullptr), nullptr);
    EXPECT_EQ(NodeObject::getNodeObjectByID(document, serial(document, "a")),
              row(document, "a").getNodeObject());
    // The id of an object without a row, -1, and a serial that no row has both give null.
    EXPECT_EQ(NodeObject::getNodeObjectByID(document, -1), nullptr);
    EXPECT_EQ(NodeObject::getNodeObjectByID(document, 999), nullptr);
}

// ---- Node values written by scripts ------------------------------------------------------------

TEST_F(TreeTest, NodeValuesWrittenByAScriptChangeNoRowsObject) {
    Document* document = makeTree("a {} b {}");
    open(document, "");
    Node a = row(document, "a");
    NodeObject* objectOfA = a.getNodeObject();
    NodeObject* objectOfB = row(document, "b").getNodeObject();
    TreeObject* treeObject = Tree::ofDocument(document).getTreeObject();
    std::string treeName =
        std::string(
            _jyx_telva_document::tcl::Variables::getDocumentWorkspace(document->getID()).c_str()) +
        "::Model_Tree";
    std::string n = std::to_string(a.getSerial());
    // The address in decimal, the form in which the node value holds it.
    std::string addressOfB = std::to_string(reinterpret_cast<uintptr_t>(objectOfB));
    // The values are the objects' addresses, for scripts to see.
    EXPECT_EQ(
        run((treeName + " get " + std::to_string(serial(document, "b")) + " NodeObject").c_str()),
        addressOfB);
    // The last value is the hardest case: the address of another live object, which a lookup that
    // believed the node value would return for row "a".
    for (const char* value : {"12345", "0", "not a number", addressOfB.c_str()}) {
        run((treeName + " set " + n + " NodeObject {" + value + "}").c_str());
        // Node 0 is the root, whose TreeObject value gets the same treatment.
        run((treeName + " set 0 TreeObject {" + value + "}").c_str());
        EXPECT_EQ(a.getNodeObject(), objectOfA) << value;
        EXPECT_EQ(Tree::ofDocument(document).getTreeObject(), treeObject) << value;
    }
    // A missing value has to change as little as a wrong one, and the update below then works on a
    // row that has none.
    run((treeName + " unset " + n + " NodeObject").c_str());
    EXPECT_EQ(a.getNodeObject(), objectOfA);
    // The update and the disposal release every object as usual (the
    // fixture checks that none is left).
    update(document, "");
    EXPECT_EQ(rows(document), "a b");
}

TEST_F(TreeTest, AnObjectAttachedToASecondRowLeavesTheFirst) {
    Document* document = makeTree("a {} b {}", false);
    open(document, "");
    Node a = row(document, "a");
    Node b = row(document, "b");
    // This reference keeps the object alive while it moves from one row to the other.
    ObjRef<NodeObject> object(a.getNodeObject());
    b.setNodeObject(object);
    EXPECT_EQ(b.getNodeObject(), object);
    EXPECT_EQ(a.getNodeObject(), nullptr);
    // The node value has to go together with the attachment, or scripts would still see the
    // object's address at row "a".
    EXPECT_TRUE(a.getColumnData("NodeObject").isNull());
    // Before the move the root, a and b had an object each. The move empties a and displaces the
    // former object of b, so two of three are left.
    EXPECT_EQ(Tree::ofDocument(document).getTreeObject()->getRowObjectCount(), 2u) << "root, b";
    EXPECT_EQ(object->getNodeId(), int(b.getSerial()));
}

// ---- Objects whose rows are gone ------------------------------------------------------------

// A row moved up out of a hidden folder stays where it is when only the
// folder's parent is updated and the folder is gone: its logical parent's
// row no longer exists, and walking to it ends instead of reading a freed
// node.
TEST_F(TreeTest, ALogicalParentWhoseRowIsGoneEndsTheWalk) {
    Document* document =
        makeTree("g {children {h {code 3 children {f {code 3 children {c {}}}}}}}");
    open(document, "");
    open(document, "g");
    // Both h and f are hidden, so c rises past the two of them to g, and its placeholder stays
    // behind in f.
    EXPECT_EQ(rows(document), "g{c h{f{~c}}}");
    hierarchy->at("g/h")->remove("f");
    // Only h is updated. The row f goes with its placeholder, but g is not visited, so c keeps the
    // place it was given there.
    update(document, "g/h");
    EXPECT_EQ(rows(document), "g{c h}");
    Node c = row(document, "g/c");
    NodeObject* object = c.getNodeObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getLogicalParentNode(), nullptr);
    EXPECT_EQ(c.getLogicalParent(), nullptr);
    // The path would lead through the logical parents; with the row of f gone it holds c alone.
    EXPECT_EQ(c.getLogicalPath().getElementCount(), 1);
    EXPECT_EQ(Node(object->logicalParent.operator->()).node, nullptr);
}

TEST_F(TreeTest, ARowDeletedWhileItsObjectLivesReadsAsNoRow) {
    Document* document = makeTree("a {}");
    open(document, "");
    ObjRef<NodeObject> object(row(document, "a").getNodeObject());
    // Deletes the row but not its object, which the reference above still holds.
    row(document, "a").remove();
    EXPECT_EQ(object->getNode(), nullptr);
    EXPECT_EQ(object->getNodeId(), -1);
    EXPECT_TRUE(object->getNodeData("Kind").isNull());
    // Neither this call nor the next may touch the deleted node; without a row there is nothing to
    // draw and no entry to make.
    object->updateView();
    object->addAsInvisibleRoot(TreeObject::BACK);
    EXPECT_EQ(object->invisibleRootRecord, nullptr);
}

// ---- Invisible roots
// -----------------------------------------------------------------------------

TEST_F(TreeTest, ClosingARowKeepsItsRowsAsAnInvisibleRoot) {
    Document* document = makeTree("a {children {x {} y {children {z {}}}}} e {}");
    open(document, "");
    open(document, "a");
    open(document, "a/y");
    TreeObject* tree = Tree::ofDocument(document).getTreeObject();
    // Closing a row without rows below it adds no entry, so the entry checked later can only come
    // from "a".
    close(document, "e");
    EXPECT_EQ(tree->first, nullptr) << "nothing below e";
    close(document, "a");
    ASSERT_NE(tree->first, nullptr);
    // The weight counts the whole subtree and not just the children: x, y and the z below the open
    // y make 3.
    EXPECT_EQ(tree->first->weight, 3);
    EXPECT_EQ(tree->totalWeight, 3);
    // One call for e and one for "a"; the row y, hidden along with its parent, is not closed
    // itself.
    EXPECT_EQ(TestNode::closes, 2);
    tree->checkInvariants();
    open(document, "a");
    // Opening the row takes its entry off the list, so that a cleanup cannot discard rows that are
    // in view again.
    EXPECT_EQ(tree->first, nullptr);
    EXPECT_EQ(tree->totalWeight, 0);
}

TEST_F(TreeTest, AReusedRowPassesItsEntryToTheNewObjectWithANewWeight) {
    Document* document = makeTree("a {children {x {} y {}}}");
    open(document, "");
    open(document, "a");
    close(document, "a");
    TreeObject* tree = Tree::ofDocument(document).getTreeObject();
    // The weight of x and y, before the hierarchy grows.
    ASSERT_EQ(tree->totalWeight, 2);
    NodeObject* before = row(document, "a").getNodeObject();
    hierarchy->at("a")->add("w");
    update(document, "");
    NodeObject* after = row(document, "a").getNodeObject();
    // The update keeps the row but gives it a new object. The entry has to follow, or the list
    // would point to an object that no longer belongs to the row.
    EXPECT_NE(after, before);
    ASSERT_NE(after->invisibleRootRecord, nullptr);
    EXPECT_EQ(tree->first, after->invisibleRootRecord);
    EXPECT_EQ(tree->first->nodeObject, after);
    // Counted anew with the added w: 3 in place of 2.
    EXPECT_EQ(tree->totalWeight, 3);
    EXPECT_EQ(rows(document), "a{w x y}");
    tree->checkInvariants();
}

TEST_F(TreeTest, CleanupDiscardsTheOldestSubtreesDownToTheLimit) {
    Document* document = makeTree("");
    TreeObject* tree = Tree::ofDocument(document).getTreeObject();
    // The weights run from oldest to newest. With limit 100 the sum of 110 is too much, so 60 goes
    // and 50 is left; with limit 110 the sum is not above the limit and all stay. With limit 25
    // dropping one 10 of 30 is enough. A limit of -1 discards nothing, 0 everything.
    const struct {
        int limit;
        std::vector<int> weights;
        std::vector<int> kept;
    } cases[] = {
        {-1, {60, 30, 20}, {60, 30, 20}},  {100, {60, 30, 20}, {30, 20}},
        {110, {60, 30, 20}, {60, 30, 20}}, {0, {60, 30, 20}, {}},
        {25, {10, 10, 10}, {10, 10}},
    };
    for (const auto& c : cases) {
        // Each record links itself into the tree's list when constructed, so the pointer need not
        // be kept. Without a node object there are no rows to delete, which leaves the arithmetic
        // alone under test.
        for (int weight : c.weights)
            new TreeObject::InvisibleRootRecord(*tree, nullptr, weight, TreeObject::BACK);
        tree->cleanupInvisibleRoots(c.limit);
        std::vector<int> kept;
        for (auto* at = tree->first; at != nullptr; at = at->next) kept.push_back(at->weight);
        EXPECT_EQ(kept, c.kept) << c.limit;
        tree->checkInvariants();
        // Empties the list, as the cases share one tree and leftovers would count in the next one.
        tree->cleanupInvisibleRoots(0);
    }
    // Entries at the front, a negative weight as 0.
    new TreeObject::InvisibleRootRecord(*tree, nullptr, 5, TreeObject::BACK);
    // Placed ahead of the entry of weight 5. Taken as it is, -3 would bring the total down to 2;
    // counted as 0 it leaves 5.
    new TreeObject::InvisibleRootRecord(*tree, nullptr, -3, TreeObject::FRONT);
    EXPECT_EQ(tree->first->weight, 0);
    EXPECT_EQ(tree->totalWeight, 5);
    tree->checkInvariants();
}

TEST_F(TreeTest, CleanupTakesTheRowsOfTheOldestClosedRowsFirst) {
    Document* document = makeTree(
        "a {children {a1 {} a2 {}}} b {children {b1 {} b2 {} b3 {}}} c {children {c1 {}}}");
    open(document, "");
    for (const char* path : {"a", "b", "c"}) open(document, path);
    // A loop of its own, so that the order of closing alone sets the age of the entries: "a" is
    // the oldest, c the newest.
    for (const char* path : {"a", "b", "c"}) close(document, path);
    TreeObject* tree = Tree::ofDocument(document).getTreeObject();
    EXPECT_EQ(tree->totalWeight, 6);
    int liveBefore = TestNode::live;
    // The weights are 2, 3 and 1. Discarding the rows below "a" brings 6 down to 4, which meets
    // the limit, so b and c keep theirs.
    tree->cleanupInvisibleRoots(4);
    EXPECT_EQ(rows(document), "a b{b1 b2 b3} c{c1}");
    // The row itself stays, marked as having no children made; that lets the next opening create
    // them again.
    EXPECT_FALSE(row(document, "a").getNodeObject()->childrenCreated);
    EXPECT_EQ(tree->totalWeight, 4);
    // Released objects are counted as live until the finalizer has run; only then do a1 and a2
    // drop out of the number.
    Finalizer::run();
    EXPECT_EQ(TestNode::live, liveBefore - 2);
    // Opened again, the discarded rows are made anew.
    open(document, "a");
    EXPECT_EQ(rows(document), "a{a1 a2} b{b1 b2 b3} c{c1}");
}

// ---- Tree objects
// ----------------------------------------------------------------------------------

TEST_F(TreeTest, DisposingOfATreeReleasesEveryObject) {
    Document* document = makeTree("a {children {a1 {}}} b {}");
    open(document, "");
    open(document, "a");
    Tree tree = Tree::ofDocument(document);
    // Held by the test so that the tree object can still be questioned after the tree has let go
    // of it.
    ObjRef<TreeObject> treeObject(tree.getTreeObject());
    tree.disposeTree();
    EXPECT_EQ(rows(document), "");
    EXPECT_EQ(tree.getTreeObject(), nullptr);
    EXPECT_EQ(tree.getRootNodeObject(), nullptr);
    // The tree object outlives the tree here, so it must give up its token and not keep one to a
    // tree that is gone.
    EXPECT_EQ(treeObject->getToken(), nullptr);
    Finalizer::run();
    EXPECT_EQ(TestNode::live, 0);
    EXPECT_EQ(treeObject->getStrongCount(), 1) << "only the test holds it";
}

TEST_F(TreeTest, ADestroyedDocumentTakesItsTreeAlong) {
    Document* document = makeTree("a {children {a1 {}}}");
    open(document, "");
    open(document, "a");
    // A weak reference, since a counted one would itself keep the tree object alive and spoil the
    // check at the end.
    _jyx_telva_object::WeakObjRef<TreeObject> treeObject(
        Tree::ofDocument(document).getTreeObject());
    releaseAll();
    EXPECT_EQ(TestNode::live, 0);
    EXPECT_EQ(treeObject.operator->(), nullptr);
}

TEST_F(TreeTest, SettersHoldOneReferenceAndIgnoreTheValueTheyHold) {
    Document* document = makeTree("", false);
    Tree tree = Tree::ofDocument(document);
    ObjRef<Sorter> sorter(new RankSorter);
    ObjRef<VisibilityFilter> filter(new TestFilter);
    tree.setSorter(sorter);
    tree.setVisibilityFilter(filter);
    // One reference is the test's, the other the tree's.
    EXPECT_EQ(sorter->getStrongCount(), 2);
    // Setting the held value again must neither add a reference nor drop the one there is: the
    // count stays at 2.
    tree.setSorter(sorter);
    tree.setVisibilityFilter(filter);
    EXPECT_EQ(sorter->getStrongCount(), 2);
    EXPECT_EQ(filter->getStrongCount(), 2);
    EXPECT_EQ(tree.getSorter(), sorter);
    tree.setSorter(nullptr);
    // Setting null gives back the tree's reference and leaves the test's.
    EXPECT_EQ(sorter->getStrongCount(), 1);
    EXPECT_EQ(tree.getSorter(), nullptr);
    ObjRef<TreeObject> treeObject(tree.getTreeObject());
    EXPECT_EQ(treeObject->getStrongCount(), 2);
    // The same rule for the tree object, where a release before the new reference is taken would
    // be most harmful, as the tree's other settings hang on it.
    tree.setTreeObject(treeObject);
    EXPECT_EQ(treeObject->getStrongCount(), 2);
    // Without tree object the setters do nothing.
    Tree none;
    none.setSorter(sorter);
    EXPECT_EQ(none.getSorter(), nullptr);
}

TEST_F(TreeTest, ATreeOfADeletedInterpreterIsLeftAlone) {
    Document* document = makeTree("a {}");
    open(document, "");
    Tree tree = Tree::ofDocument(document);
    ObjRef<TreeObject> treeObject(tree.getTreeObject());
    // The interpreter is deleted while documents live: from then on its
    // trees are off limits, and destroying the documents touches none.
    Tcl_Preserve(interp);
    // The preservation above delays the end of the deletion until the matching Tcl_Release, so the
    // checks and the destruction of the documents fall between the two.
    Tcl_DeleteInterp(interp);
    EXPECT_EQ(treeObject->getToken(), nullptr);
    EXPECT_EQ(Tree::ofDocument(document).token, nullptr);
    releaseAll();
    // Its deletion ends with the last preservation: the tree object lets go
    // of the rows' objects.
    Tcl_Release(interp);
    // The test's own reference has to go before the finalizer runs, or the tree object would live
    // on past the count below.
    treeObject = nullptr;
    Finalizer::run();
    Finalizer::run();
    EXPECT_EQ(TestNode::live, 0);
    // The fixture's teardown must not delete it again.
    interp = tcl_test::newInterpreter();
    TclObject::initInterpreter(interp);
}

}  // namespace
}  // namespace tree_test
