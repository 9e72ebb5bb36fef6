// The selection model, the widget binding, the tree view commands and the
// print format.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "document/tcl/StructuredModels.h"
#include "document/tcl/Variables.h"
#include "dynamic_tree/Selection.h"
#include "dynamic_tree/TreeTestSupport.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "utl/SystemIO.h"

namespace tree_test {
namespace {

using namespace _jyx_telva_tcl::dynamic_tree;
using _jyx_telva_object::Object;
using _jyx_telva_utl::Local;

// Collects the names of the selected node objects, answering false after
// `limit` of them.
class Names : public _jyx_telva_utl::Collector<Object*> {
  public:
    // The default of 100 lies far above what these tests select, so it does not cut a list short.
    explicit Names(int limit = 100) : limit(limit) {}
    bool collect(Object* object) override {
        auto* node = dynamic_cast<NodeObject*>(object);
        names += (names.empty() ? "" : " ") + std::string(node->getName().c_str());
        // The name is added before the count goes down, so a limit of 1 records one name and then
        // answers false.
        return --limit > 0;
    }
    std::string names;
    int limit;
};

// ---- Selection ---------------------------------------------------------------------------------

TEST_F(TreeTest, TheSelectionIsTheObjectsOfTheSelectedRows) {
    Document* document = makeTree("a {} b {} c {}");
    open(document, "");
    auto* model = SelectionModel::getSelectionModel(document);
    ASSERT_NE(model, nullptr);
    auto* list = document->getModel(Interfaces::CurrentSelection);
    // Rows are selected by writing their numbers into the CurrentSelection model; the
    // SelectionModel is not told directly.
    auto select = [&](const std::string& value) { list->setValue(TclObject(value.c_str())); };
    std::string a = std::to_string(serial(document, "a")),
                c = std::to_string(serial(document, "c"));
    // Names come in the order of the numbers, not of the tree: c's number, x, 999 and a's number
    // give "c a", with x and 999 passed over. empty() goes by what was written rather than by what
    // it names, so "999" yields no names and yet is not empty. Row 0 is the root.
    const struct {
        std::string selection;
        std::string names;
        bool empty;
    } cases[] = {
        {"", "", true},
        {c + " x 999 " + a, "c a", false},
        {"999", "", false},  // a number naming no row still counts
        {"0", "root", false},
    };
    for (const auto& each : cases) {
        select(each.selection);
        // A collector keeps appending to its names, so each case needs a fresh one.
        Names names;
        model->getSelection(names);
        EXPECT_EQ(names.names, each.names) << each.selection;
        EXPECT_EQ(model->empty(), each.empty) << each.selection;
    }
    select(c + " " + a);
    // Two rows are selected, so a second name here would mean that getSelection() went on after
    // the collector answered false.
    Names first(1);
    model->getSelection(first);
    EXPECT_EQ(first.names, "c");
    // First means first in the selection: c was written before a, although a comes first in the
    // tree.
    EXPECT_EQ(model->getFirstSelectedObject(), row(document, "c").getNodeObject());
    EXPECT_EQ(SelectionModel::getSelectionModel(Tree::ofDocument(document).getTreeObject()), model);
}

TEST_F(TreeTest, SelectionChangesReachTheSelectionListeners) {
    class Listener : public _jyx_telva_object::SelectionListener {
      public:
        void fire(const _jyx_telva_object::SelectionEvent&) override { ++heard; }
        int heard = 0;
    };
    Document* document = makeTree("a {}");
    ObjRef<Listener> listener(new Listener);
    SelectionModel::getSelectionModel(document)->addListener(listener);
    // A script sets the variable here instead of setValue(), so the event has to come from the
    // write to the Tcl variable itself.
    run((std::string("set ") +
         _jyx_telva_document::tcl::Variables::getModelVariableName(document, "CurrentSelection")
             .c_str() +
         " {1 2}")
            .c_str());
    // One write is one event, even though it carries two numbers.
    EXPECT_EQ(listener->heard, 1);
}

TEST_F(TreeTest, AfterItsTreeIsGoneTheSelectionIsEmpty) {
    Document* document = makeTree("a {}");
    open(document, "");
    // Holding a reference lets the model be asked again after releaseAll().
    ObjRef<SelectionModel> model(SelectionModel::getSelectionModel(document));
    document->getModel(Interfaces::CurrentSelection)
        ->setValue(TclObject(std::to_string(serial(document, "a")).c_str()));
    // Without this check the emptiness after the release could come from a selection that was not
    // taken in at all.
    EXPECT_FALSE(model->empty());
    releaseAll();
    Names names;
    model->getSelection(names);
    EXPECT_EQ(names.names, "");
    EXPECT_TRUE(model->empty());
}

// ---- The widget binding ----------------------------------------------------------------------

TEST_F(TreeTest, AWidgetPathWrittenIntoTheTreeVariableIsUsedFromThenOn) {
    Document* document = makeTree("a {} h {code 3}");
    // Appends the arguments of a call as one list element, so the calls to the new widget can be
    // read back in order.
    run("proc .other {args} {lappend ::widget::other $args; return {}}");
    open(document, "");
    std::string h = std::to_string(serial(document, "h"));
    std::string rowsBefore = rows(document);
    bindWidget(document, ".other");
    EXPECT_EQ(std::string(Tree::ofDocument(document).getTreeObject()->widgetPath.c_str()),
              ".other");
    EXPECT_EQ(rows(document), rowsBefore);
    // The new widget is told which rows are hidden.
    EXPECT_EQ(run("join $::widget::other \\n"), "entry configure " + h + " -hide 1");
    // Emptied so that the check after updateView() sees only what the former widget was sent,
    // which must be nothing.
    takeWidgetLog();
    row(document, "a").getNodeObject()->updateView();
    EXPECT_EQ(takeWidgetLog(), "");
    // The last call is no longer the hiding of h, which shows that the update of a went to .other.
    EXPECT_NE(run("lindex $::widget::other end"), "entry configure " + h + " -hide 1");
}

// ---- Opening and closing ---------------------------------------------------------------------

TEST_F(TreeTest, OpeningMakesChildrenOnceAndOpensTheEntry) {
    Document* document = makeTree("a {children {a1 {}}}");
    open(document, "");
    takeWidgetLog();
    open(document, "a");
    std::string a = std::to_string(serial(document, "a"));
    EXPECT_EQ(rows(document), "a{a1}");
    std::string log = takeWidgetLog();
    // Compares the last line of the log. If the log is a single line, rfind() gives npos, and npos
    // + 1 wraps to 0, so the whole log is taken.
    EXPECT_EQ(log.substr(log.rfind('\n') + 1), "open " + a);
    // The counter is compared with its value before the second open, which must not fill the node
    // again but still sends the widget its open command.
    int fills = TestNode::fills;
    open(document, "a");
    EXPECT_EQ(TestNode::fills, fills);
    EXPECT_EQ(takeWidgetLog(), "open " + a);
    // A number naming no row, or no document: nothing.
    {
        Local<int> none(OpenNodeCommand::NodeArgument, 999);
        OpenNodeCommand::singleton()->run(document);
        OpenNodeCommand::singleton()->run(nullptr);
    }
    EXPECT_EQ(takeWidgetLog(), "");
}

TEST_F(TreeTest, ClosingARowWithoutObjectOnlyClosesTheEntry) {
    Document* document = makeTree("a {}");
    open(document, "");
    // The row is inserted through the widget command, past the tree, so it has no node object. The
    // command bears the name of the model variable, and "namespace which" without an option looks
    // up a command, not a variable. The insert answers the number of the new row.
    std::string loose = run(
        ("[namespace which " +
         std::string(
             _jyx_telva_document::tcl::Variables::getModelVariableName(document, "Tree").c_str()) +
         "] insert 0 -label loose")
            .c_str());
    takeWidgetLog();
    {
        Local<int> argument(CloseNodeCommand::NodeArgument, std::stoi(loose));
        CloseNodeCommand::singleton()->execute(document);
    }
    EXPECT_EQ(takeWidgetLog(), "close " + loose);
    EXPECT_EQ(Tree::ofDocument(document).getTreeObject()->first, nullptr);
    EXPECT_EQ(TestNode::closes, 0);
}

TEST_F(TreeTest, OpenSelectionIsNeverEnabled) {
    Document* document = makeTree("a {}");
    OpenSelectionCommand* command = OpenSelectionCommand::singleton();
    EXPECT_FALSE(command->isExecutionEnabled(document));
    Local<TclObject> args(OpenSelectionCommand::Args, TclObject("1 2 3"));
    // Executed although it is disabled, and with arguments: neither rows nor widget commands may
    // result.
    command->execute(document);
    EXPECT_EQ(rows(document), "");
    EXPECT_EQ(takeWidgetLog(), "");
}

TEST_F(TreeTest, CommandsAnswerTheirArgumentNamesExactly) {
    const struct {
        _jyx_telva_document::Command* command;
        const char* name;
        const char* kind;
    } known[] = {
        {OpenNodeCommand::singleton(), "NodeArgument", "int"},
        {CloseNodeCommand::singleton(), "NodeArgument", "int"},
        {OpenSelectionCommand::singleton(), "Args", "tcl"},
        {PrintTreeViewCommand::singleton(), "NodeArgument", "int"},
        {PrintTreeViewCommand::singleton(), "PrintTreeViewCommand::ColumnListArgument", "tcl"},
        {PrintTreeViewCommand::singleton(), "PrintTreeViewCommand::ColumnLabelsListArgument",
         "tcl"},
        {PrintTreeViewCommand::singleton(), "TargetFileArgument", "string"},
        {PrintTreeViewCommand::singleton(), "HeaderTextArgument", "string"},
    };
    for (const auto& each : known) {
        String name(each.name);
        // The getters are asked in turn and the first that knows the name decides the kind, so a
        // name known to two of them would show as the earlier one.
        std::string kind = each.command->getIntegerArgumentVariable(name) != nullptr     ? "int"
                           : each.command->getTclObjectArgumentVariable(name) != nullptr ? "tcl"
                           : each.command->getStringArgumentVariable(name) != nullptr    ? "string"
                                                                                         : "none";
        EXPECT_EQ(kind, each.kind) << each.name;
        // Names must match as a whole: "NodeArgumentX" and, by skipping the first character,
        // "odeArgument" are both refused.
        std::string longer = std::string(each.name) + "X";
        EXPECT_EQ(each.command->getIntegerArgumentVariable(String(longer.c_str())), nullptr);
        EXPECT_EQ(each.command->getStringArgumentVariable(String(each.name + 1)), nullptr);
    }
    // The column arguments are known by their qualified names only; the bare one gives null.
    EXPECT_EQ(PrintTreeViewCommand::singleton()->getTclObjectArgumentVariable(
                  String("ColumnListArgument")),
              nullptr);
    EXPECT_EQ(OpenNodeCommand::singleton(), OpenNodeCommand::singleton());
}

// ---- Printing
// ------------------------------------------------------------------------------------

class PrintTest : public TreeTest {
  protected:
    // Prints from row `path` with the arguments bound as ::Document::
    // runCommand binds them; answers what reached the file (or, with no
    // file, standard output).
    std::string print(Document* document, const std::string& path, const char* columns,
                      const char* labels, const char* header, bool toFile = true) {
        std::string file = work.path("tree-print.txt");
        // The path is the same for each print of a test, so an old file could pass for the new
        // output. If the command writes nothing, the read below gives an empty string.
        std::remove(file.c_str());
        // "-" stands for a row that does not exist.
        Local<int> node(PrintTreeViewCommand::NodeArgument,
                        path == "-" ? 999 : serial(document, path));
        Local<TclObject> keys(PrintTreeViewCommand::ColumnListArgument, TclObject(columns));
        // Labels are bound apart from the keys and need not match them in number: one key with the
        // labels A B C still gives three headings.
        Local<TclObject> names(PrintTreeViewCommand::ColumnLabelsListArgument, TclObject(labels));
        Local<String> target(PrintTreeViewCommand::TargetFileArgument,
                             String(toFile ? file.c_str() : nullptr));
        Local<String> text(PrintTreeViewCommand::HeaderTextArgument, String(header));
        // Capturing has to begin before the command runs, and it is ended by the read after it.
        if (!toFile) ::testing::internal::CaptureStdout();
        PrintTreeViewCommand::singleton()->execute(document);
        if (!toFile) return ::testing::internal::GetCapturedStdout();
        std::ifstream in(file);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // Builds one table cell: at most width characters, filled up with blanks, then a tab. With
    // width 20, "Kind" gets 16 blanks, while "a-value-of-more-than-twenty-characters" is cut to
    // "a-value-of-more-than". The cut is never longer than width, so the subtraction cannot wrap.
    static std::string field(const std::string& text, std::size_t width) {
        std::string cut = text.substr(0, width);
        return cut + std::string(width - cut.size(), ' ') + "\t";
    }

    testsupport::TempDir work;
};

TEST_F(PrintTest, TheRowsBelowARowAsATable) {
    Document* document = makeTree(
        "top {value 1 kind k children {a {value 2 children {b {value "
        "a-value-of-more-than-twenty-characters label B}}}}} other {}");
    open(document, "");
    open(document, "top");
    open(document, "top/a");
    // The path column has no heading, just 40 blanks and the tab.
    std::string labels =
        std::string(40, ' ') + "\t" + field("Value", 20) + field("Kind", 20) + "\n";
    // The start row is not a line of its own print.
    std::string expected = "Header line\n" + labels + field("top.a", 40) + field("2", 20) +
                           field("unknown", 20) + "\n" + field("top.a.B", 40) +
                           field("a-value-of-more-than", 20) + field("unknown", 20) + "\n";
    // Paths start at the root and use labels, hence top.a.B for the row top/a/b. Neither row below
    // top has a Kind, so that cell reads "unknown".
    EXPECT_EQ(print(document, "top", "value Kind", "Value Kind", "Header line"), expected);
    // Without header the output starts with the label line; an empty header
    // is an empty line.
    EXPECT_EQ(print(document, "top/a", "", "", nullptr),
              std::string(40, ' ') + "\t\n" + field("top.a.B", 40) + "\n");
    EXPECT_EQ(print(document, "top/a", "", "", ""),
              "\n" + std::string(40, ' ') + "\t\n" + field("top.a.B", 40) + "\n");
    // A row without rows below: the labels only.
    EXPECT_EQ(print(document, "top/a/b", "", "", nullptr), std::string(40, ' ') + "\t\n");
    // A number naming no row: the header and the labels only.
    EXPECT_EQ(
        print(document, "-", "value", "A B C", nullptr),
        std::string(40, ' ') + "\t" + field("A", 20) + field("B", 20) + field("C", 20) + "\n");
}

TEST_F(PrintTest, LongPathsKeepTheirLast40Characters) {
    std::string name40(40, 'p'), name44(44, 'q');
    Document* document =
        makeTree(("{" + name40 + "} {} x {children {{" + name44 + "} {}}}").c_str());
    open(document, "");
    open(document, "x");
    // 2 + 44 = 46 characters, so the first 6 are dropped and 40 times q remains. field() would
    // keep the start instead, which is why the expected text uses substr().
    std::string path = "x." + name44;
    EXPECT_EQ(print(document, "", "", "", nullptr), std::string(40, ' ') + "\t\n" + name40 +
                                                        "\t\n" + field("x", 40) + "\n" +
                                                        path.substr(path.size() - 40) + "\t\n");
    EXPECT_EQ(print(document, "x", "", "", nullptr),
              std::string(40, ' ') + "\t\n" + path.substr(path.size() - 40) + "\t\n");
}

// The root of a report is no line of it: it printed as a line of blank
// cells before the report's rows.
TEST_F(PrintTest, FromTheRootOnlyTheRowsBelowArePrinted) {
    Document* document = makeTree("a {value 7}");
    open(document, "");
    // The root gets a value of its own, so a line printed for it would show up as an extra row
    // with r.
    row(document, "").setNodeData("value", TclObject("r"));
    EXPECT_EQ(print(document, "", "value", "", nullptr),
              std::string(40, ' ') + "\t\n" + field("a", 40) + field("7", 20) + "\n");
}

TEST_F(PrintTest, WithoutTargetFileThePrintGoesToStandardOutput) {
    Document* document = makeTree("a {}");
    open(document, "");
    EXPECT_EQ(print(document, "", "", "", "to stdout", false),
              "to stdout\n" + std::string(40, ' ') + "\t\n" + field("a", 40) + "\n");
}

// A file that cannot be written is an error the caller hears, not a print
// that silently reaches nowhere.
TEST_F(PrintTest, ATargetFileThatCannotBeOpenedIsAnError) {
    Document* document = makeTree("a {}");
    open(document, "");
    // A file where a folder is expected, and a folder.
    testsupport::TempDir work;
    const std::string notAFolder = work.path("file");
    // The file must exist, or the first target would fail for a missing folder instead.
    ASSERT_TRUE(testsupport::writeFile(notAFolder, "x"));
    for (const std::string& target : {notAFolder + "/print.txt", std::string("/")}) {
        SCOPED_TRACE(target);
        // Bound by hand because print() chooses its own target file.
        Local<int> node(PrintTreeViewCommand::NodeArgument, serial(document, "a"));
        Local<String> file(PrintTreeViewCommand::TargetFileArgument, String(target.c_str()));
        ::testing::internal::CaptureStdout();
        try {
            PrintTreeViewCommand::singleton()->execute(document);
            // Unlike FAIL(), this does not leave the test, so the capture is still ended below.
            ADD_FAILURE() << "no error";
        } catch (_jyx_telva_utl::Exception* e) {
            std::string message = e->toString().c_str();
            // The message has to begin with this text; what follows the colon is left open.
            EXPECT_EQ(0u, message.find(std::string("Cannot write the file \"") + target + "\": "))
                << message;
        }
        // Nothing may fall back to standard output when the file fails.
        EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    }
}

TEST_F(PrintTest, AFolderPrintsItsMovedChildWhereItStandsAndWhereItCameFrom) {
    // m is expected twice with the same path top.f.m, although no call here opens f itself.
    Document* document = makeTree("top {children {f {code 3 children {m {}}}}}");
    open(document, "");
    open(document, "top");
    EXPECT_EQ(print(document, "top", "", "", nullptr),
              std::string(40, ' ') + "\t\n" + field("top.f", 40) + "\n" + field("top.f.m", 40) +
                  "\n" + field("top.f.m", 40) + "\n");
}

TEST_F(PrintTest, PrintingCutsTheKeptRowsDownFirst) {
    std::string children;
    for (int i = 0; i < 120; ++i) children += "c" + std::to_string(i) + " {} ";
    Document* document = makeTree(("a {children {" + children + "}} b {}").c_str());
    open(document, "");
    open(document, "a");
    close(document, "a");
    TreeObject* treeObject = Tree::ofDocument(document).getTreeObject();
    // The closed row's children are kept, and each of the 120 adds 1 to the weight.
    EXPECT_EQ(treeObject->totalWeight, 120);
    // Prints from b, not from the closed a: the kept rows are cut down wherever the print starts.
    std::string printed = print(document, "b", "", "", nullptr);
    EXPECT_EQ(treeObject->totalWeight, 0);
    // Only kept children go; the rows a and b stay.
    EXPECT_EQ(rows(document), "a b");
}

}  // namespace
}  // namespace tree_test
