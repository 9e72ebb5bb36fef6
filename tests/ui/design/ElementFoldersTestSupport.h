// The fixture of the element folder tests: the container tests' design
// namespace over arena memory (systemc/containers/ContainerMemoryTest.h)
// with a module "rows" of the class Rows below, BLT's Tcl commands, a
// recording stand-in for the tree view widget, and a tree document whose
// root row is the folder under test.
//
//   Rows         type                        elements
//     a110 ...   int[110], int[111], int[210], int[1000], int[1005],
//     a1500      int[1010], int[1500]
//     ax         int[] (extent unknown)      2^32: bounds 0 .. 0xFFFFFFFF
//     anone      int with bounds 5 .. 3      none
//     p          int*                        the range's
//     vi         vector<int>                 the size reported
//     l          list<int>                   the size reported
//     f          tlm_fifo<int>               the size reported
//
// Rows are described by what they show, not by the name the tree keys
// them with: a design row by its handle's simple visible name, a folder by
// its label, each followed by "{...}" with its children once they are made.
#ifndef TESTS_UI_DESIGN_ELEMENTFOLDERSTESTSUPPORT_H
#define TESTS_UI_DESIGN_ELEMENTFOLDERSTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/RecordReplay.h"
#include "document/tcl/FlipFlop.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/TreeCommands.h"
#include "object/InterfaceID.h"
#include "systemc/containers/ContainerMemoryTest.h"
#include "systemc/containers/StlRootHandle.h"
#include "tcl/blt/BltTreeApi.h"
#include "ui/design/CodeHandlesAcceptor.h"
#include "ui/design/ContainerFolders.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/design/IndexFolders.h"
#include "utl/LocalVariable.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace element_folders_test {

using namespace container_memory_test;
using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_v2::ui::design::HandleFolderNodeObjectBase;
using _jyx_telva_v2::ui::design::HandleNodeObject;

// "first .. last (count)" of `rows` from `from` on; "none" when empty.
inline std::string span(const std::vector<std::string>& rows, size_t from = 0) {
    if (rows.size() <= from) return "none";
    return rows[from] + " .. " + rows.back() + " (" + std::to_string(rows.size() - from) + ")";
}

// The type of the test's tree documents.
inline _jyx_telva_object::InterfaceID& folderTreeType() {
    static _jyx_telva_object::InterfaceID type;
    return type;
}

// A tree document whose root row is `root`.
class FolderTreeBuilder : public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder {
  public:
    FolderTreeBuilder(Document* document, NodeObject* root)
        : DynamicTreeBuilder(document), root(root) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        createTree(root);
    }

  private:
    NodeObject* root;
};

class ElementFoldersTest : public ContainerMemoryTest {
  protected:
    void SetUp() override {
        ContainerMemoryTest::SetUp();
        resetRecording();
        ASSERT_EQ(Blt_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
        ASSERT_EQ(Tcl_Eval(interp, kWidgetStandIn), TCL_OK) << Tcl_GetStringResult(interp);
        for (unsigned n : {110u, 111u, 210u, 1000u, 1005u, 1010u, 1500u}) {
            std::string name = "A" + std::to_string(n) + "_i";
            b->array(name.c_str(), "i", 0, int32_t(n - 1));
        }
        b->array("A_i", "i", 0, -1);
        b->array("A5_3_i", "i", 5, 3);
        defineList();
        b->compound(Type::kClass, "4Rows", "Rows", 128)
            .field("a110", "A110_i", 0)
            .field("a111", "A111_i", 0)
            .field("a210", "A210_i", 0)
            .field("a1000", "A1000_i", 0)
            .field("a1005", "A1005_i", 0)
            .field("a1010", "A1010_i", 0)
            .field("a1500", "A1500_i", 0)
            .field("ax", "A_i", 0)
            .field("anone", "A5_3_i", 0)
            .field("p", "Pi", 64)
            .field("vi", "St6vectorIiSaIiEE", 68)
            .field("l", "St4listIiSaIiEE", 80)
            .field("f", "8tlm_fifoIiE", 88)
            .done();
        rowsObject = allocate(128);
        std::ostringstream d;
        d << "design D\nmodule rows rows type 4Rows addr 0x" << std::hex
          << ::debuggee::address(rowsObject) << "\n";
        load(d.str());
        memory->setTypesData(b->data());
    }

    void TearDown() override {
        // What a test left queued runs now, while its interpreter lives.
        _jyx_telva_document::tcl::FlipFlop* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
        while (queue->getDisableCount() > 0) queue->enableDischarging();
        queue->discharge();
        trees.clear();
        _jyx_telva_object::Finalizer::run();
        resetRecording();
        ContainerMemoryTest::TearDown();
    }

    static void resetRecording() {
        using _jyx_telva_document::RecordReplay;
        RecordReplay::setScheduler(nullptr);
        RecordReplay::disableRequestsCount = 0;
        RecordReplay::recordEnabledFlag = true;
        RecordReplay::replayEnabledFlag = true;
    }

    // The member of rows named `name`.
    const Handle* member(const char* name) {
        const Handle* handle =
            resolve((std::string("{a Design} {a rows} {c ") + name + "}").c_str());
        EXPECT_NE(handle, nullptr) << name;
        return handle;
    }
    // `root`'s container root, told that it holds `n` elements.
    void report(const Handle* root, unsigned long n) {
        ASSERT_NE(root->getStlRoot(), nullptr);
        TclObject list;
        list.makeEmptyList();
        root->getStlRoot()->sizeChanged(n, list);
    }
    // Gives `handle` the range `text` ("" clears it).
    static void setRange(const Handle* handle, const char* text) { handle->setRange(String(text)); }

    // A tree document, held by the test, whose root row is `root`; the
    // root opened.
    Document* tree(NodeObject* root) {
        Document* document =
            Document::recordDocumentCreation(new Document(folderTreeType(), "Folders"));
        trees.emplace_back(document);
        FolderTreeBuilder builder(document, root);
        builder.doBuild(nullptr);
        open(document, "");
        return document;
    }
    // The "Indexes" folder of `handle` as the root of a tree, opened.
    Document* indexes(const Handle* handle) {
        using namespace _jyx_telva_v2::ui::design;
        return tree(new IndexesRootFolderNodeObject(
            nullptr, handle,
            new CodeHandlesAcceptor<_jyx_telva_v2::systemc::IndexHandle>(String("Indexes")), 0));
    }
    // The "Fields" folder of the container `handle` as the root of a tree,
    // opened.
    Document* fields(const Handle* handle) {
        using namespace _jyx_telva_v2::ui::design;
        return tree(new StlRootFieldsFolderNodeObject(
            nullptr, handle,
            new CodeHandlesAcceptor<_jyx_telva_v2::systemc::FieldHandle>(String("Fields")), 0));
    }

    // The row at `path` (labels of the rows' BLT nodes from the root, "/"
    // between them); null when missing.
    Node row(Document* document, const std::string& path) {
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode node = Tree::getRoot(tree.token);
        if (!path.empty()) {
            _jyx_telva_tcl::blt::TreeHolder* holder =
                document->getModel(_jyx_telva_tcl::dynamic_tree::Interfaces::Tree);
            node = nullptr;
            holder->findNodeByFullPath(node, path.c_str(), "/");
        }
        return Node(tree, node);
    }
    // Opens the row at `path` (a folder's label, or a sequence of them).
    void open(Document* document, const std::string& path) {
        Node node = row(document, path);
        ASSERT_FALSE(node.isNull()) << path;
        _jyx_telva_utl::Local<int> argument(
            _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::NodeArgument, int(node.getSerial()));
        _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::singleton()->execute(document);
    }

    // What a row shows (see the top).
    static std::string shown(NodeObject* object) {
        if (auto* row = dynamic_cast<HandleNodeObject*>(object))
            return row->getHandle() == nullptr ? "?"
                                               : text(row->getHandle()->getSimpleVisibleName());
        if (auto* folder = dynamic_cast<HandleFolderNodeObjectBase*>(object))
            return text(folder->getFolderLabel());
        return "?";
    }
    // The rows below the row at `path`, as the top describes them.
    std::string rows(Document* document, const std::string& path = "") {
        return describe(row(document, path));
    }
    std::string describe(const Node& node) {
        std::string out;
        for (Blt_TreeNode child = Blt_TreeFirstChild(node.node); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            Node row(node.tree, child);
            if (!out.empty()) out += " ";
            out += shown(row.getNodeObject());
            if (Blt_TreeFirstChild(child) != nullptr) out += "{" + describe(row) + "}";
        }
        return out;
    }
    // The shown rows directly below the row at `path`, one string each.
    std::vector<std::string> children(Document* document, const std::string& path = "") {
        std::vector<std::string> out;
        Node node = row(document, path);
        for (Blt_TreeNode child = Blt_TreeFirstChild(node.node); child != nullptr;
             child = Blt_TreeNextSibling(child))
            out.push_back(shown(Node(node.tree, child).getNodeObject()));
        return out;
    }

    uint8_t* rowsObject = nullptr;
    std::vector<_jyx_telva_object::ObjRef<Document>> trees;

  private:
    // list<int> in the GNU library's shape (the element type from
    // "_M_create_node").
    void defineList() {
        b->compound(Type::kStruct, "St18_List_node_base", "_List_node_base", 8)
            .field("_M_next", "PSt18_List_node_base", 0)
            .field("_M_prev", "PSt18_List_node_base", 4)
            .done();
        b->pointer("PSt18_List_node_base", "St18_List_node_base");
        b->compound(Type::kStruct, "4LImp", "LImp", 8)
            .field("_M_node", "St18_List_node_base", 0)
            .done();
        b->referring(Type::kConst, "Ki", "i");
        b->referring(Type::kReference, "RKi", "Ki");
        b->pointer("PSt4listIiSaIiEE", "St4listIiSaIiEE");
        b->functionType("FvPSt4listIiSaIiEERKiE", "v", {"PSt4listIiSaIiEE", "RKi"});
        b->compound(Type::kClass, "St4listIiSaIiEE", "list<int>", 8)
            .field("_M_impl", "4LImp", 0)
            .method("_M_create_node", "FvPSt4listIiSaIiEERKiE", 0x127, "_ZNSt4list1cE")
            .done();
    }

    // The tree view widget ".tv" that answers nothing and the script
    // library's image combiner.
    static constexpr const char* kWidgetStandIn = R"tcl(
        proc winfo {option path} {
            expr {$path ne "" && [llength [info commands $path]] == 1}
        }
        proc .tv {args} { return "" }
        namespace eval ::UI {}
        proc ::UI::getcombinedimage {names} { return "img([join $names +])" }
        proc ::UI::getimage {name} { return "" }
    )tcl";
};

}  // namespace element_folders_test

#endif  // TESTS_UI_DESIGN_ELEMENTFOLDERSTESTSUPPORT_H
