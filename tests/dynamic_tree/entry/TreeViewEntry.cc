// Test entry of the tree views: the program's loader chain with Tk and BLT
// (a real blt::treeview), the ::Document:: commands, and test-only commands
// that build tree documents over test hierarchies (support/TestTree.h).
//
//   v2_dynamic_tree_entry script [argument ...]
//
// Test commands (ID is a document identifier):
//   test::tree DESCRIPTION ?plain?  a tree document over the hierarchy
//                                   DESCRIPTION, with the test filter and
//                                   sorters unless `plain`; kept alive by the
//                                   test; answers its identifier
//   test::hierarchy ID DESCRIPTION  replaces the document's hierarchy
//   test::release ID                drops the test's reference (the
//                                   document is finalized later)
//   test::rows ID                   the rows below the root, described as
//                                   support/TestTree.h's describe does
//   test::serial ID PATH            the serial number of the row at PATH
//                                   (labels joined by "/"); -1 when none
//   test::selection ID              the names of the selected node objects
//   test::invisibleRoots ID         {entries totalWeight} of the tree object
//   test::live                      the node objects of test trees alive
#include <tcl.h>

#include <map>
#include <memory>
#include <string>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/DocumentCommands.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Selection.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/support/TestTree.h"
#include "loader/Loader.h"
#include "loader/UiLoader.h"
#include "object/Finalizer.h"
#include "tcl/TclObject.h"
#include "tcl/blt/BltTreeApi.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using namespace _jyx_telva_tcl::dynamic_tree;
using namespace tree_test;

struct TestTree {
    ObjRef<Document> document;
    std::shared_ptr<Hierarchy> hierarchy;
};

std::map<int, TestTree>& trees() {
    static auto* kept = new std::map<int, TestTree>;
    return *kept;
}

TestTree& treeArgument(const TclObject& arguments) {
    auto found = trees().find(arguments.getElement(0).getInteger_ex());
    if (found == trees().end()) Exception::throwException("no such test tree");
    return found->second;
}

// The row at a "/"-separated path of labels; the root for "".
Node rowAt(const TestTree& tree, const std::string& path) {
    Tree blt = Tree::ofDocument(tree.document);
    Blt_TreeNode node = Tree::getRoot(blt.token);
    std::string::size_type start = 0;
    while (node != nullptr && start < path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        node = Node::findChild(blt.token, node, path.substr(start, end - start).c_str());
        start = end + 1;
    }
    return Node(blt, node);
}

// Collects the names of node objects.
class Names : public _jyx_telva_utl::Collector<_jyx_telva_object::Object*> {
  public:
    bool collect(_jyx_telva_object::Object* object) override {
        if (auto* node = dynamic_cast<NodeObject*>(object)) list << node->getName();
        return true;
    }
    TclObject list;
};

void createTestCommands() {
    TclObject::createCommand("test::tree", [](const TclObject& arguments) {
        TestTree tree;
        tree.hierarchy = std::make_shared<Hierarchy>();
        tree.hierarchy->load(arguments.getElement(0));
        bool plain = std::string(arguments.getElement(1).getString()) == "plain";
        tree.document = makeTreeDocument(tree.hierarchy, !plain);
        int id = tree.document->getID();
        trees()[id] = tree;
        return TclObject(id);
    });
    TclObject::createCommand("test::hierarchy", [](const TclObject& arguments) {
        treeArgument(arguments).hierarchy->load(arguments.getElement(1));
        return TclObject();
    });
    TclObject::createCommand("test::release", [](const TclObject& arguments) {
        treeArgument(arguments);
        trees().erase(arguments.getElement(0).getInteger_ex());
        return TclObject();
    });
    TclObject::createCommand("test::rows", [](const TclObject& arguments) {
        Tree blt = Tree::ofDocument(treeArgument(arguments).document);
        return TclObject(describe(blt.token, Tree::getRoot(blt.token)).c_str());
    });
    TclObject::createCommand("test::serial", [](const TclObject& arguments) {
        Node row = rowAt(treeArgument(arguments), arguments.getElement(1).getString());
        return TclObject(int(row.getSerial()));
    });
    TclObject::createCommand("test::selection", [](const TclObject& arguments) {
        Names names;
        names.list.makeEmptyList();
        if (auto* model = SelectionModel::getSelectionModel(treeArgument(arguments).document)) {
            model->getSelection(names);
        }
        return names.list;
    });
    TclObject::createCommand("test::invisibleRoots", [](const TclObject& arguments) {
        TreeObject* treeObject = Tree::ofDocument(treeArgument(arguments).document).getTreeObject();
        TclObject answer;
        answer << (treeObject == nullptr ? 0 : treeObject->getInvisibleRootCount())
               << (treeObject == nullptr ? 0 : treeObject->totalWeight);
        return answer;
    });
    TclObject::createCommand("test::live",
                             [](const TclObject&) { return TclObject(TestNode::live); });
}

// The test level: the document framework's commands and the test commands
// on top of the widget level.
class TestLevel : public _jyx_telva_tcl::ui::loader::Loader {
  public:
    void postLoad() override {
        Loader::postLoad();
        if (_jyx_telva_document::tcl::createCommands() != 0) {
            Exception::throwException("Could not create Document Tcl commands");
        }
        createTestCommands();
    }
};

}  // namespace

int main(int argc, char** argv) {
    using UiLevel = _jyx_telva_tcl::ui::loader::Loader;
    _jyx_telva_utl::Local<bool> noScript(_jyx_telva_tcl::loader::Loader::ignoreDefaultScript, true);
    return UiLevel::call_Tk_Main(argc, argv, UiLevel::Local_Tcl_AppInit<TestLevel>);
}
