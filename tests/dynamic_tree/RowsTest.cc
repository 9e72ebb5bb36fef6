// Rows: children made lazily, reused by identity across updates, removed
// with their objects, ordered, hidden folders pushing their shown children
// up and pulling them back, and the row data and widget commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dynamic_tree/TreeTestSupport.h"

namespace tree_test {
namespace {

using namespace _jyx_telva_tcl::dynamic_tree;

// ---- Lazy children and identity ----------------------------------------------------------------

TEST_F(TreeTest, ChildrenAreMadeWhenARowIsOpenedNotBefore) {
    // Each name in the description is followed by its own list of properties. No row has been
    // opened yet, not even the root, so the first check finds no rows at all.
    Document* document = makeTree("a {children {a1 {} a2 {}}} b {}");
    EXPECT_EQ(rows(document), "");
    open(document, "");
    EXPECT_EQ(rows(document), "a b");
    // Opening the root fills the root alone: one fill, and "a" is printed without braces because
    // its children are still unmade.
    EXPECT_EQ(TestNode::fills, 1);
    open(document, "a");
    EXPECT_EQ(rows(document), "a{a1 a2} b");
    // A second opening only opens the row.
    open(document, "a");
    // The count went from 1 to 2 when a was first opened. The repeated opening adds nothing, so
    // children already made are not produced again.
    EXPECT_EQ(TestNode::fills, 2);
    std::string a = std::to_string(serial(document, "a"));
    std::string log = takeWidgetLog();
    EXPECT_NE(log.find("open 0\n"), std::string::npos) << log;
    // The two lines must be adjacent. Whatever the first opening logs while it fills a therefore
    // comes before its own "open", and the second opening logs nothing but "open".
    EXPECT_NE(log.find("open " + a + "\nopen " + a), std::string::npos) << log;
}

TEST_F(TreeTest, AnUpdateKeepsEveryRowProducedAgain) {
    Document* document = makeTree("a {children {a1 {}}} b {} c {}");
    open(document, "");
    open(document, "a");
    // The serial number is a row's identity. Equal text from rows() would not tell a kept row from
    // one removed and made again, while a serial that changed would.
    std::vector<int> before = {serial(document, "a"), serial(document, "a/a1"),
                               serial(document, "b"), serial(document, "c")};
    int liveBefore = TestNode::live;
    update(document, "");
    std::vector<int> after = {serial(document, "a"), serial(document, "a/a1"),
                              serial(document, "b"), serial(document, "c")};
    EXPECT_EQ(after, before);
    EXPECT_EQ(rows(document), "a{a1} b c");
    // The new objects took the rows over; the old ones are released.
    Finalizer::run();
    // The update produces a second set of objects for the same rows. The count is level again only
    // when each replaced object is gone, so it is read after the finalizer has run.
    EXPECT_EQ(TestNode::live, liveBefore);
}

TEST_F(TreeTest, ARowNoLongerProducedGoesWithItsSubtreeAndObjects) {
    Document* document = makeTree("a {children {a1 {children {x {}}}}} b {}");
    open(document, "");
    open(document, "a");
    open(document, "a/a1");
    EXPECT_EQ(rows(document), "a{a1{x}} b");
    int liveBefore = TestNode::live;
    // This changes just the hierarchy the rows are produced from; the update that follows carries
    // the change into the tree.
    hierarchy->root.remove("a");
    update(document, "");
    EXPECT_EQ(rows(document), "b");
    Finalizer::run();
    // Three objects go for good: those of a, a1 and x. The object of b is replaced by a new one,
    // which leaves its share of the count unchanged.
    EXPECT_EQ(TestNode::live, liveBefore - 3);
}

TEST_F(TreeTest, AReusedRowKeepsItsChildrenAndTheyAreRefreshed) {
    Document* document = makeTree("a {children {a1 {} a2 {}}}");
    open(document, "");
    open(document, "a");
    int a2 = serial(document, "a/a2");
    // The changes are made below a, yet the update is asked of the root. Keeping the row of a must
    // therefore not end the work there: its children, already made, are produced again too, so a1
    // goes, a3 comes and a2 keeps its serial.
    hierarchy->at("a")->remove("a1");
    hierarchy->at("a")->add("a3");
    update(document, "");
    EXPECT_EQ(rows(document), "a{a2 a3}");
    EXPECT_EQ(serial(document, "a/a2"), a2);
}

TEST_F(TreeTest, RowsOfAnotherClassOrLogicalParentAreNotReused) {
    Document* document = makeTree("a {} b {}", false);
    open(document, "");
    int a = serial(document, "a"), b = serial(document, "b");
    // Name and label stay the same and only the class differs, so reuse cannot go by name alone.
    // Row b is left untouched to show that the same update still reuses what matches.
    hierarchy->at("a")->className = 'B';
    update(document, "");
    EXPECT_NE(serial(document, "a"), a) << "a row of class A is no row of class B";
    EXPECT_EQ(serial(document, "b"), b);
}

// ---- Order
// ---------------------------------------------------------------------------------------

TEST_F(TreeTest, WithoutASorterRowsKeepTheOrderOfProduction) {
    // The second argument turns the strategies off, and with them the sorter, so the rows come out
    // as listed: c, a, b.
    Document* document = makeTree("c {} a {} b {}", false);
    open(document, "");
    EXPECT_EQ(rows(document), "c a b");
    // The same three names return in another order. Appending new rows would not be enough here;
    // the update has to put the rows into the new order.
    hierarchy->load(TclObject("b {} c {} a {}"));
    update(document, "");
    EXPECT_EQ(rows(document), "b c a");
}

TEST_F(TreeTest, TiesOfTheSorterKeepTheOrderOfProduction) {
    // b and a show the same label: a tie; z goes first; c's label sorts
    // before theirs.
    Document* document = makeTree("b {label same} a {label same} c {label other} z {first 1}");
    open(document, "");
    EXPECT_EQ(rows(document), "z c b a");
    // Only a and b change places in the description, and only they change places in the rows.
    // Breaking the tie by name would give "a b" both times and fail the first check.
    hierarchy->load(TclObject("a {label same} b {label same} c {label other} z {first 1}"));
    update(document, "");
    EXPECT_EQ(rows(document), "z c a b");
}

// ---- Hidden folders -------------------------------------------------------------------------

TEST_F(TreeTest, AHiddenFolderPushesItsShownChildrenUpAndKeepsPlaceholders) {
    // In the expected text braces hold the children made and "~" marks a placeholder. Code 3 hides
    // f but shows its children one level up, so m lands beside f and leaves ~m behind. Code 4
    // hides a row with all below it, so n stays inside f and g is never filled.
    Document* document =
        makeTree("f {code 3 children {m {} n {code 4}}} g {code 4 children {q {}}} h {}");
    open(document, "");
    // m is shown above its folder; n and g stay hidden, g's children unmade.
    EXPECT_EQ(rows(document), "f{~m n} g h m");
    Node folder = row(document, "f");
    EXPECT_TRUE(folder.isMarkedHidden());
    EXPECT_TRUE(row(document, "g").isMarkedHidden());
    EXPECT_FALSE(row(document, "f/n").isMarkedHidden()) << "the folder hides it";
    EXPECT_FALSE(row(document, "m").isMarkedHidden());
    // In the tree m now stands under the root, but its object still names f as its logical parent.
    // That link records where the row belongs while it is shown elsewhere.
    EXPECT_EQ(row(document, "m").getNodeObject()->getLogicalParentNode(), folder.node);
    std::string log = takeWidgetLog();
    EXPECT_NE(log.find("entry configure " + std::to_string(folder.getSerial()) + " -hide 1"),
              std::string::npos)
        << log;
}

TEST_F(TreeTest, AFolderShownAgainTakesItsChildBackAndDropsThePlaceholder) {
    Document* document = makeTree("f {code 3 children {m {}}} h {}");
    open(document, "");
    int m = serial(document, "m");
    int f = serial(document, "f");
    // Code 1 shows the folder itself, so there is no longer a reason to keep m outside it.
    hierarchy->at("f")->code = 1;
    update(document, "");
    EXPECT_EQ(rows(document), "f{m} h");
    // The serial taken from "m" under the root is found again at "f/m": the row was moved into the
    // folder, not made anew, and it replaced the placeholder.
    EXPECT_EQ(serial(document, "f/m"), m);
    EXPECT_EQ(serial(document, "f"), f);
    EXPECT_FALSE(row(document, "f").isMarkedHidden());
    std::string log = takeWidgetLog();
    EXPECT_NE(log.find("entry configure " + std::to_string(f) + " -hide 0"), std::string::npos)
        << log;
    // And hidden again: the same row moves up once more.
    hierarchy->at("f")->code = 3;
    update(document, "");
    EXPECT_EQ(rows(document), "f{~m} h m");
    EXPECT_EQ(serial(document, "m"), m);
}

TEST_F(TreeTest, NestedHiddenFoldersShowTheirChildrenUnderTheNearestShownAncestor) {
    Document* document =
        makeTree("top {children {f {code 3 children {g {code 3 children {x {}}}}}}}");
    open(document, "");
    open(document, "top");
    // Both g and f are hidden, so x passes them both and stops at top, the first ancestor that is
    // shown. One placeholder stays behind, in g where x belongs; f gets none for x.
    EXPECT_EQ(rows(document), "top{f{g{~x}} x}");
}

TEST_F(TreeTest, ChildrenOfACodeTwoRowAreHiddenAndItHasNoOpenButton) {
    Document* document = makeTree("leaf {code 2 children {x {}}} full {children {y {}}} empty {}");
    open(document, "");
    // Taking the log also empties it, so it is read once here and shared by the three button
    // checks.
    std::string log = takeWidgetLog();
    auto button = [&](const char* path) {
        return entryOption(log, serial(document, path), "-button");
    };
    // The leaf has a child in the description and still gets no button, since code 2 would hide
    // whatever the opening brings. With full, a child that can be shown is enough for a button
    // before any child row is made.
    EXPECT_EQ(button("leaf"), "0");
    EXPECT_EQ(button("full"), "1");
    EXPECT_EQ(button("empty"), "0");
    // Opening the leaf row makes its children with code 4: hidden.
    open(document, "leaf");
    // The description gives x no code of its own; the hiding comes from the code of its parent.
    EXPECT_TRUE(row(document, "leaf/x").isMarkedHidden());
}

// While rows are made, each row's icons, label and open button reach its
// entry in one command, and the widget's existence is asked once per fill.
// A batch the widget refuses is sent again option by option: the refused
// option keeps none of the others from the entry.
TEST_F(TreeTest, ARowsOptionsReachItsEntryInOneCommand) {
    run(R"tcl(
        rename winfo ::widget::winfo
        set ::widget::asked 0
        proc winfo {args} {incr ::widget::asked; ::widget::winfo {*}$args}
    )tcl");
    Document* document =
        makeTree("a {icons {x} children {a1 {}}} b {label B} c {icons {bad} label C} d {}");
    // Wraps the widget so that an entry configure carrying img(bad) fails, as it does for the
    // icons of c. The refused command is still logged, with "refused" as its first word, so
    // entryOption skips it: the line no longer starts with "entry configure".
    run(R"tcl(
        rename .tv ::widget::tv
        proc .tv {args} {
            if {[lrange $args 0 1] eq {entry configure} && [string match *img(bad)* $args]} {
                lappend ::widget::log [linsert $args 0 refused]
                error refused
            }
            ::widget::tv {*}$args
        }
    )tcl");
    takeWidgetLog();
    open(document, "");
    // One question covers making the tree, filling four rows and opening the root.
    EXPECT_EQ(run("set ::widget::asked"), "1");
    std::string log = takeWidgetLog();
    for (const char* path : {"a", "b", "d"}) {
        std::string prefix = "entry configure " + std::to_string(serial(document, path)) + " ";
        std::vector<std::string> commands;
        // Collects the commands sent to this entry. The prefix ends in a space, so entry 1 does
        // not match entry 12, and a match counts only at the start of a line, which leaves out
        // text behind the word "refused".
        for (std::string::size_type at = log.find(prefix); at != std::string::npos;
             at = log.find(prefix, at + 1)) {
            if (at == 0 || log[at - 1] == '\n')
                commands.push_back(log.substr(at, log.find('\n', at) - at));
        }
        // This has to be an ASSERT: the loop below reads commands[0], which does not exist when
        // nothing was found.
        ASSERT_EQ(commands.size(), 1u) << path << "\n" << log;
        for (const char* option : {" -label ", " -button "})
            EXPECT_NE(commands[0].find(option), std::string::npos) << commands[0];
    }
    // The value is a pair, one image for each of the open and closed states; a single icon name
    // serves both.
    EXPECT_EQ(entryOption(log, serial(document, "a"), "-icon"), "img(x) img(x)");
    EXPECT_EQ(entryOption(log, serial(document, "a"), "-button"), "1");
    EXPECT_EQ(entryOption(log, serial(document, "b"), "-label"), "B");
    // The refused batch of c, then its options one by one.
    std::string c = std::to_string(serial(document, "c"));
    EXPECT_NE(log.find("refused entry configure " + c + " -icon"), std::string::npos) << log;
    // The label travelled in the same refused command as the bad icons, so it can only have
    // arrived through the second round, option by option.
    EXPECT_EQ(std::string(row(document, "c").getViewableLabel().c_str()), "C");
    EXPECT_EQ(entryOption(log, serial(document, "c"), "-button"), "0");
    // Outside a fill every command asks again.
    takeWidgetLog();
    run("set ::widget::asked 0");
    row(document, "b").setLabel("again");
    row(document, "b").setOpenable(false);
    // Two setters give two questions and two commands. Neither the answer about the widget nor the
    // batching outlives the fill, so a widget that disappears later is noticed.
    EXPECT_EQ(run("set ::widget::asked"), "2");
    EXPECT_EQ(takeWidgetLog(), "entry configure " + std::to_string(serial(document, "b")) +
                                   " -label again\nentry configure " +
                                   std::to_string(serial(document, "b")) + " -button 0");
}

TEST_F(TreeTest, ARowIsMarkedHiddenWhileItIsSetUp) {
    Document* document = makeTree("a {} b {code 3}");
    std::vector<std::string> seen;
    // The hook runs inside the fill, at the moment the row's column data is set, and so sees a
    // state that is gone once open returns. It refers to a local of this test; TearDown clears it.
    TestNode::onSetColumnData = [&](TestNode* object) {
        seen.push_back(std::string(object->getName().c_str()) + "=" +
                       std::to_string(Node(object).isMarkedHidden()));
    };
    open(document, "");
    // Code 3 rows are never drawn; a is hidden while drawn, shown after.
    EXPECT_EQ(seen, std::vector<std::string>({"a=1"}));
    EXPECT_FALSE(row(document, "a").isMarkedHidden());
    EXPECT_TRUE(row(document, "b").isMarkedHidden());
}

// Program code run while a row is filled (here: drawing a child) asks for
// the same row to be filled again. The nested fill is refused: it would
// remove the rows and the insertion row the outer fill is working with.
TEST_F(TreeTest, ARowIsNotFilledAgainWhileItIsBeingFilled) {
    Document* document = makeTree("a {} b {} c {}");
    open(document, "");
    int nested = 0;
    // Set only after the first opening, so that nested counts what happens during the update
    // alone.
    TestNode::onSetColumnData = [&](TestNode* object) {
        // The counter lets just the first drawing of b ask for the update, so the test would end
        // even if nested fills were carried out.
        if (object->getName() == String("b") && nested++ == 0) update(document, "");
    };
    // The new d comes after b, which gives the outer fill work to finish once the nested request
    // has been turned down.
    hierarchy->at("")->add("d");
    update(document, "");
    // Exactly 1 means b was drawn once. A nested fill that went ahead would have drawn b again and
    // raised the count to 2.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(rows(document), "a b c d");
}

// ---- childNode's refusals and the widget ------------------------------------------------------

TEST_F(TreeTest, ChildNodeWithoutNameOrParentObjectMakesNothing) {
    Document* document = makeTree("", false);
    Node root = row(document, "");
    ObjRef<NodeObject> child(TestNode::make(hierarchy, {"x"}));
    // An empty name and a null name are separate cases, and both are refused.
    EXPECT_EQ(root.childNode(String(""), child), nullptr);
    EXPECT_EQ(root.childNode(String(), child), nullptr);
    // Done last, and followed by a usable name, so that the third refusal can come only from the
    // missing object of the parent.
    root.setNodeObject(nullptr);
    EXPECT_EQ(root.childNode(String("x"), child), nullptr);
    EXPECT_EQ(rows(document), "");
}

TEST_F(TreeTest, WidgetCommandsAreSentAsWordLists) {
    // The name holds a space, and the label holds characters that Tcl would substitute. If
    // commands were built as plain text, [y] would run a command and $z would read a variable.
    Document* document = makeTree("{a b} {label {x [y] $z}}");
    open(document, "");
    Node node = row(document, "a b");
    std::string n = std::to_string(node.getSerial());
    takeWidgetLog();
    node.select();
    node.see();
    node.open();
    node.close();
    node.setLabel("{odd");
    // The log prints each command as a Tcl list, hence the backslash before the unmatched brace.
    // It shows that the label went out as a single word.
    EXPECT_EQ(takeWidgetLog(), "selection set " + n + "\nsee " + n + "\nopen " + n + "\nclose " +
                                   n + "\nentry configure " + n + " -label \\{odd");
    // Read back from the widget, the label is the plain text again, without the quoting seen in
    // the log.
    EXPECT_EQ(std::string(node.getViewableLabel().c_str()), "{odd");
}

TEST_F(TreeTest, WithoutWidgetTheViewableLabelIsEmptyAndNothingIsConfigured) {
    Document* document = makeTree("a {}");
    bindWidget(document, ".gone");
    open(document, "");
    Node node = row(document, "a");
    EXPECT_EQ(node.getViewableLabel(), String(""));
    // The comparison alone does not settle whether the label is empty or null, so null is ruled
    // out separately.
    EXPECT_FALSE(node.getViewableLabel().isNull());
    EXPECT_FALSE(node.hiertableExists());
}

// ---- Paths
// ---------------------------------------------------------------------------------------

TEST_F(TreeTest, LogicalPathsLeaveTheRootOut) {
    Document* document = makeTree("a {children {b {class B}}} f {code 3 children {m {label M}}}");
    open(document, "");
    open(document, "a");
    // A path is a list of {name class} pairs. The class part is the compiler's type name, which
    // differs between compilers, so it is taken from typeid and not written out.
    std::string a = typeid(TestNode).name(), b = typeid(TestNodeB).name();
    // The root names itself when asked directly, but the paths of the rows below start at its
    // children.
    EXPECT_EQ(std::string(row(document, "").getLogicalPath().getString()), "{V2Tree " + a + "}");
    EXPECT_EQ(std::string(row(document, "a").getLogicalPath().getString()), "{a " + a + "}");
    EXPECT_EQ(std::string(row(document, "a/b").getLogicalPath().getString()),
              "{a " + a + "} {b " + b + "}");
    // A row moved up out of a folder keeps its logical path.
    EXPECT_EQ(std::string(row(document, "m").getLogicalPath().getString()),
              "{f " + a + "} {m " + a + "}");
    // This form joins the labels shown, not the names: m is labelled M, so its path reads "f/M"
    // although the logical path above says m.
    EXPECT_EQ(row(document, "a/b").getViewableLogicalPath('.'), String("a.b"));
    EXPECT_EQ(row(document, "m").getViewableLogicalPath('/'), String("f/M"));
}

TEST_F(TreeTest, OpenNodeByPathStopsAtTheFirstMissingName) {
    Document* document = makeTree("a {children {b {}}}");
    open(document, "");
    open(document, "a");
    Tree tree = Tree::ofDocument(document);
    Blt_TreeNode root = Tree::getRoot(tree.token);
    EXPECT_EQ(Node::openNodeByPath(tree, root, TclObject("a b")), row(document, "a/b").node);
    // There is no c below a, so the walk ends with null. It does not skip the name and go on to b,
    // which does exist.
    EXPECT_EQ(Node::openNodeByPath(tree, root, TclObject("a c b")), nullptr);
    EXPECT_EQ(Node::openNodeByPath(tree, nullptr, TclObject("a")), nullptr);
}

TEST_F(TreeTest, OpenNodeByLogicalPathMakesTheRowsOnTheWay) {
    // No row is opened by hand here, so each row on the path has to be made by the search.
    Document* document = makeTree("a {children {b {class B children {c {}}}}}");
    std::string a = typeid(TestNode).name(), b = typeid(TestNodeB).name();
    Tree tree = Tree::ofDocument(document);
    Blt_TreeNode found =
        Node::openNodeByLogicalPath(tree, TclObject(("{a " + a + "} {b " + b + "}").c_str()));
    // Only what the path needs is made: a and b exist, while b shows no braces because its child c
    // was not asked for.
    EXPECT_EQ(rows(document), "a{b}");
    EXPECT_EQ(found, row(document, "a/b").node);
    // The wrong class finds nothing.
    EXPECT_EQ(Node::openNodeByLogicalPath(tree, TclObject(("{a " + b + "}").c_str())), nullptr);
    // An empty path takes no step and ends where the walk begins, at the root.
    EXPECT_EQ(Node::openNodeByLogicalPath(tree, TclObject("")), Tree::getRoot(tree.token));
}

TEST_F(TreeTest, TheNearestLogicalAncestorOfAClass) {
    Document* document =
        makeTree("b {class B children {a {children {f {code 3 children {m {}}}}}}}");
    open(document, "");
    open(document, "b");
    open(document, "b/a");
    // m stands under a (moved up out of f); its logical ancestors are f, a, b.
    Node m = row(document, "b/a/m");
    ASSERT_FALSE(m.isNull());
    EXPECT_EQ(m.getLogicalParentWithInterface<TestNodeB>(), row(document, "b").getNodeObject());
    // The answer is f, not a, although m stands under a in the tree: the search follows logical
    // parents, and f is the nearest.
    EXPECT_EQ(m.getLogicalParentWithInterface<TestNode>(), row(document, "b/a/f").getNodeObject());
    // The search starts at the parent. Row b is itself a TestNodeB but does not count as its own
    // ancestor.
    EXPECT_EQ(row(document, "b").getLogicalParentWithInterface<TestNodeB>(), nullptr);
}

TEST_F(TreeTest, NodeObjectsOfRowNumbers) {
    Document* document = makeTree("a {} b {}");
    open(document, "");
    class Numbers : public _jyx_telva_utl::InIterator<int> {
      public:
        // Hands out the numbers one by one; read returns false at the end and then leaves the
        // value alone. An object can be read through only once, which is why a second one is made
        // below.
        explicit Numbers(std::vector<int> values) : values(std::move(values)) {}
        bool read(int& value) override {
            if (next == values.size()) return false;
            value = values[next++];
            return true;
        }
        std::vector<int> values;
        std::size_t next = 0;
    };
    std::vector<NodeObject*> found;
    _jyx_telva_utl::VectorCollector<NodeObject*> objects(&found);
    // The numbers -1 and 999 belong to no row and are passed over, and the result follows the
    // order asked for: b before a.
    Numbers numbers({serial(document, "b"), -1, 999, serial(document, "a")});
    Tree tree = Tree::ofDocument(document);
    Interfaces::getNodes(tree.token, tree.widgetPath, numbers, objects);
    EXPECT_EQ(found, std::vector<NodeObject*>(
                         {row(document, "b").getNodeObject(), row(document, "a").getNodeObject()}));
    Numbers again({serial(document, "a")});
    Interfaces::getNodes(tree.token, String(), again, objects);
    // The collector appends to found, which still holds the two objects from before. The row
    // number is valid, so only the missing path keeps the count at 2.
    EXPECT_EQ(found.size(), 2u) << "no widget path: nothing";
}

// ---- Row data
// --------------------------------------------------------------------------------------

TEST_F(TreeTest, ColumnDataAndRequestedColumns) {
    Document* document = makeTree("a {value 42 kind file}");
    open(document, "");
    Node node = row(document, "a");
    EXPECT_EQ(std::string(node.getColumnData("value").getString()), "42");
    EXPECT_TRUE(node.getColumnData("missing").isNull());
    // "Kind" finds the column kind in spite of the capital. A missing column yields an empty
    // element, which keeps each value at the position of its request.
    EXPECT_EQ(
        std::string(node.getRequestedColumnsData(TclObject("Kind missing value")).getString()),
        "file {} 42");
    node.setNodeData("value", TclObject());
    EXPECT_TRUE(node.getColumnData("value").isNull());
    // The size counts the row itself, so a alone is 1 and the root with a is 2. A null Node also
    // answers 1, not 0.
    EXPECT_EQ(node.getSubtreeSize(), 1);
    EXPECT_EQ(row(document, "").getSubtreeSize(), 2);
    EXPECT_EQ(Node().getSubtreeSize(), 1);
}

}  // namespace
}  // namespace tree_test
