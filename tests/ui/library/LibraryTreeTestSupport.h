// The fixture of the library-tree tests: the library tests' process-wide
// interpreter and main document (library_manager/LibraryTestSupport.h: the
// script library loaded, the library list models, a throw-away directory
// per test), with BLT's Tcl-only commands and a stand-in tree view widget
// ".tv" added once; library browsers (ui/library/LibraryBrowser.h) built
// over a LibraryManager and a Librarian registered by the test; and helpers
// that read the tree as a user sees it.
//
// The model-builder client a tree makes finds no tool: the tests run with a
// search path of the system's directories only (the script library puts
// its own programs on it). The client's mirror (::v2::dorvelin::tree_model_ns) is filled by the
// tests themselves, as the tool's answers would fill it.
#ifndef TESTS_UI_LIBRARY_LIBRARYTREETESTSUPPORT_H
#define TESTS_UI_LIBRARY_LIBRARYTREETESTSUPPORT_H

#ifndef V2_SOURCE_DIR
// The library tests' source tree; CTest names it in V2_TEST_SOURCE_DIR.
#define V2_SOURCE_DIR "."
#endif

#include <memory>
#include <string>
#include <vector>

#include "document/tcl/FlipFlop.h"
#include "document/tcl/StandardInterfaces.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/TreeCommands.h"
#include "library_manager/LibraryTestSupport.h"
#include "library_manager/dorvelin/DorvelinClient.h"
#include "support/ScopedEnv.h"
#include "tcl/blt/BltTreeApi.h"
#include "tcl/net/Connection.h"
#include "ui/library/LibraryBrowser.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace library_tree_test {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::library::LibraryBrowser;

class LibraryTreeTest : public library_test::LibraryTest {
  protected:
    void SetUp() override {
        library_test::LibraryTest::SetUp();
        static bool prepared = false;
        if (!prepared) {
            prepared = true;
            ASSERT_EQ(Blt_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
            // The stand-in widget accepts every command; the icons' names
            // are combined into one text.
            run("proc .tv {args} {return {}}\n"
                "namespace eval ::UI {}\n"
                "proc ::UI::getcombinedimage {names} {return [join $names +]}");
        }
        searchPath.reset(new testsupport::ScopedEnv("PATH", "/usr/bin:/bin"));
        _jyx_telva_tcl::net::ConnectionManager::singleton();
        run("catch {::v2::dorvelin::tree_model_ns::clear}");
    }

    void TearDown() override {
        discharge();
        browsers.clear();
        main->removeModel(_jyx_telva_v2::dorvelin::DorvelinClient::ID);
        searchPath.reset();
        library_test::LibraryTest::TearDown();
    }

    // Runs the deferred commands until none is pending.
    static void discharge() {
        auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
        for (int i = 0; i < 10 && queue->getPendingCount() > 0; ++i) queue->discharge();
    }

    // A library browser, kept until the end of the test, its widget bound.
    Document* browse() {
        Document* tree = LibraryBrowser::build(nullptr);
        browsers.emplace_back(tree);
        auto* model = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(
            tree->getModel(_jyx_telva_tcl::dynamic_tree::Interfaces::Tree));
        EXPECT_NE(model, nullptr);
        if (model != nullptr) model->setValue(TclObject(".tv"));
        return tree;
    }

    // How many times the tree was updated.
    static int rebuilds(Document* tree) {
        return _jyx_telva_document::tcl::StandardInterfaces::getIntegerFromModel(
            tree, _jyx_telva_tcl::dynamic_tree::Interfaces::TreeRebuildEvent);
    }

    // Sets an option of the browser's filtering document.
    void setOption(Document* tree, const char* name, bool on) {
        Document* options = LibraryBrowser::getFilteringDocument(tree);
        ASSERT_NE(options, nullptr);
        auto* model = dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(options->getModel(name));
        ASSERT_NE(model, nullptr) << name;
        model->setValue(TclObject(on ? 1 : 0));
    }

    // The visible child row of `parent` labelled `label` (hidden rows are
    // passed over); a null node when there is none.
    static Node child(const Node& parent, const std::string& label) {
        ObjRef<_jyx_telva_tcl::dynamic_tree::TreeObject> object(parent.tree.getTreeObject());
        for (Blt_TreeNode node = Blt_TreeFirstChild(parent.node); node != nullptr;
             node = Blt_TreeNextSibling(node)) {
            if (object != nullptr && object->isMarkedHidden(Blt_TreeNodeId(node))) continue;
            if (label == Blt_TreeNodeLabel(node)) return Node(parent.tree, node);
        }
        return Node(parent.tree, nullptr);
    }

    // The row at `path`: visible labels joined by "/" ("" the top row), "@"
    // standing for the test's directory and a "/". A label may hold "/"
    // itself (a unit row is named by its file's path): the longest label
    // that the rest of the path begins with is taken.
    Node row(Document* tree, const std::string& given) {
        std::string path = expand(given);
        Tree shown = Tree::ofDocument(tree);
        Node at(shown, Tree::getRoot(shown.token));
        std::string rest = path;
        while (!rest.empty() && !at.isNull()) {
            ObjRef<_jyx_telva_tcl::dynamic_tree::TreeObject> object(at.tree.getTreeObject());
            Blt_TreeNode best = nullptr;
            size_t bestLength = 0;
            for (Blt_TreeNode node = Blt_TreeFirstChild(at.node); node != nullptr;
                 node = Blt_TreeNextSibling(node)) {
                if (object != nullptr && object->isMarkedHidden(Blt_TreeNodeId(node))) continue;
                std::string label = Blt_TreeNodeLabel(node);
                bool matches =
                    rest == label || (rest.compare(0, label.size(), label) == 0 &&
                                      rest.size() > label.size() && rest[label.size()] == '/');
                if (matches && label.size() >= bestLength) {
                    best = node;
                    bestLength = label.size();
                }
            }
            at = Node(at.tree, best);
            rest = bestLength < rest.size() ? rest.substr(bestLength + 1) : std::string();
        }
        return at;
    }

    // Opens the row at `path` as a user does.
    void open(Document* tree, const std::string& path) {
        Node at = row(tree, path);
        ASSERT_FALSE(at.isNull()) << path;
        _jyx_telva_utl::Local<int> argument(
            _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::NodeArgument, int(at.getSerial()));
        _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::singleton()->execute(tree);
    }

    // The visible rows below `path`, "name{children}" separated by blanks,
    // the test's directory and a "/" written "@".
    std::string shown(Document* tree, const std::string& path = "") {
        Node at = row(tree, path);
        return at.isNull() ? "<no row " + path + ">" : abbreviate(shownBelow(at));
    }

    // "@" in `text` made the test's directory and a "/", and back.
    std::string expand(const std::string& text) const {
        return replaced(text, "@", dir.path() + "/");
    }
    std::string abbreviate(const std::string& text) const {
        return replaced(text, dir.path() + "/", "@");
    }
    static std::string replaced(std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }
    static std::string shownBelow(const Node& parent) {
        ObjRef<_jyx_telva_tcl::dynamic_tree::TreeObject> object(parent.tree.getTreeObject());
        std::string text;
        for (Blt_TreeNode node = Blt_TreeFirstChild(parent.node); node != nullptr;
             node = Blt_TreeNextSibling(node)) {
            if (object != nullptr && object->isMarkedHidden(Blt_TreeNodeId(node))) continue;
            if (!text.empty()) text += " ";
            text += Blt_TreeNodeLabel(node);
            std::string below = shownBelow(Node(parent.tree, node));
            if (!below.empty()) text += "{" + below + "}";
        }
        return text;
    }

    // The node object of the row at `path`.
    NodeObject* object(Document* tree, const std::string& path) {
        Node at = row(tree, path);
        return at.isNull() ? nullptr : at.getNodeObject();
    }

    // A column of the row at `path`; "<none>" when unset.
    std::string column(Document* tree, const std::string& path, const char* key) {
        NodeObject* at = object(tree, path);
        if (at == nullptr) return "<no row>";
        TclObject value = at->getNodeData(key);
        return value.isNull() ? "<none>" : value.getString();
    }

    // Fills the model builder's mirror: the children of `path` are `items`
    // (both Tcl lists).
    void mirror(const std::string& path, const std::string& items) {
        _jyx_telva_v2::dorvelin::DorvelinClient::getDorvelinClient();
        run("::v2::dorvelin::tree_model_ns::add_children [list " + path + "] [list " + items + "]");
    }

    std::vector<ObjRef<Document>> browsers;
    std::unique_ptr<testsupport::ScopedEnv> searchPath;
};

}  // namespace library_tree_test

#endif  // TESTS_UI_LIBRARY_LIBRARYTREETESTSUPPORT_H
