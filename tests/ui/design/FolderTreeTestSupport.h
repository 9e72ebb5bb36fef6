// A test fixture mixin for tree rows: over any fixture `Base` that holds a
// Tcl interpreter (`interp`), BLT's Tcl commands, a stand-in for the tree
// view widget and the script library's image procedures, tree documents
// whose root row is the row under test, opening rows by path and
// describing what they show.
//
// Rows are described by what they show, not by the name the tree keys
// them with: a design row by its handle's simple visible name, a folder by
// its label, each followed by "{...}" with its children once they are made.
#ifndef TESTS_UI_DESIGN_FOLDERTREETESTSUPPORT_H
#define TESTS_UI_DESIGN_FOLDERTREETESTSUPPORT_H

#include <gtest/gtest.h>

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
#include "object/Finalizer.h"
#include "object/InterfaceID.h"
#include "tcl/blt/BltTreeApi.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"
#include "utl/LocalVariable.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace folder_tree_test {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_v2::ui::design::HandleFolderNodeObjectBase;
using _jyx_telva_v2::ui::design::HandleNodeObject;

// A text as a std::string, "(null)" for the null text.
inline std::string shownText(const _jyx_telva_utl::String& value) {
    return value.isNull() ? std::string("(null)") : std::string(value.c_str());
}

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

template <class Base>
class FolderTreeTest : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        resetRecording();
        ASSERT_EQ(Blt_Init(this->interp), TCL_OK) << Tcl_GetStringResult(this->interp);
        ASSERT_EQ(Tcl_Eval(this->interp, kWidgetStandIn), TCL_OK)
            << Tcl_GetStringResult(this->interp);
    }

    void TearDown() override {
        // What a test left queued runs now, while its interpreter lives.
        _jyx_telva_document::tcl::FlipFlop* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
        while (queue->getDisableCount() > 0) queue->enableDischarging();
        queue->discharge();
        trees.clear();
        _jyx_telva_object::Finalizer::run();
        resetRecording();
        Base::TearDown();
    }

    static void resetRecording() {
        using _jyx_telva_document::RecordReplay;
        RecordReplay::setScheduler(nullptr);
        RecordReplay::disableRequestsCount = 0;
        RecordReplay::recordEnabledFlag = true;
        RecordReplay::replayEnabledFlag = true;
    }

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

    // Opens `node` (a row of `document`'s tree).
    void open(Document* document, const Node& node) {
        ASSERT_FALSE(node.isNull());
        _jyx_telva_utl::Local<int> argument(
            _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::NodeArgument, int(node.getSerial()));
        _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::singleton()->execute(document);
    }
    // The row reached from the root through rows showing `path` (see
    // shown()), each the first of its parent's children that shows so;
    // null when one is missing.
    Node rowShowing(Document* document, const std::vector<std::string>& path) {
        Node node = row(document, "");
        for (const std::string& step : path) {
            Blt_TreeNode found = nullptr;
            for (Blt_TreeNode child = Blt_TreeFirstChild(node.node);
                 child != nullptr && found == nullptr; child = Blt_TreeNextSibling(child)) {
                if (shown(Node(node.tree, child).getNodeObject()) == step) found = child;
            }
            if (found == nullptr) return Node();
            node = Node(node.tree, found);
        }
        return node;
    }
    // The rows below `node`, as the top describes them.
    std::string rows(const Node& node) { return describe(node); }

    // What a row shows (see the top).
    static std::string shown(NodeObject* object) {
        if (auto* row = dynamic_cast<HandleNodeObject*>(object))
            return row->getHandle() == nullptr
                       ? "?"
                       : shownText(row->getHandle()->getSimpleVisibleName());
        if (auto* folder = dynamic_cast<HandleFolderNodeObjectBase*>(object))
            return shownText(folder->getFolderLabel());
        return "?";
    }
    // The rows below the row at `path`, as the top describes them.
    std::string rows(Document* document, const std::string& path = "") {
        return describe(row(document, path));
    }
    std::string describe(const Node& node) {
        std::string out;
        for (Blt_TreeNode child = node.isNull() ? nullptr : Blt_TreeFirstChild(node.node);
             child != nullptr; child = Blt_TreeNextSibling(child)) {
            Node row(node.tree, child);
            if (!out.empty()) out += " ";
            out += shown(row.getNodeObject());
            if (Blt_TreeFirstChild(child) != nullptr) out += "{" + describe(row) + "}";
        }
        return out;
    }
    // The shown rows directly below the row at `path` (below `node`), one
    // string each.
    std::vector<std::string> children(Document* document, const std::string& path = "") {
        return children(row(document, path));
    }
    std::vector<std::string> children(const Node& node) {
        std::vector<std::string> out;
        for (Blt_TreeNode child = node.isNull() ? nullptr : Blt_TreeFirstChild(node.node);
             child != nullptr; child = Blt_TreeNextSibling(child))
            out.push_back(shown(Node(node.tree, child).getNodeObject()));
        return out;
    }

    std::vector<_jyx_telva_object::ObjRef<Document>> trees;

  private:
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

}  // namespace folder_tree_test

#endif  // TESTS_UI_DESIGN_FOLDERTREETESTSUPPORT_H
