// The fixture of the design-tree tests: the tree-view fixture (a Tcl
// interpreter with BLT, the document framework reset around each test, the
// stand-in widget ".tv"; dynamic_tree/TreeTestSupport.h) with a design
// namespace made from description text (tools/v2-design/Description.h),
// optionally typed by a types database made with TypesBuilder, and tree
// documents whose root is a design row.
//
// A design tree document holds the 28 design options with the filtering
// document's defaults, so the acceptors read them from it, and sorts with
// the DesignNaturalOrderSorter. It has no visibility filter: every row
// shows, folders included.
#ifndef TESTS_UI_DESIGN_DESIGNTREETESTSUPPORT_H
#define TESTS_UI_DESIGN_DESIGNTREETESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/TreeTestSupport.h"
#include "systemc/NamespaceTestSupport.h"
#include "types/build/TypesBuilder.h"
#include "ui/design/DesignInterfaces.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"

namespace design_tree_test {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::design::DesignMemory;
using _jyx_telva_v2::systemc::Handle;
using _jyx_telva_v2::systemc::Introspection;
using _jyx_telva_v2::types::build::TypesBuilder;
namespace design = _jyx_telva_v2::ui::design;

// The filtering document's default of a design option (0 for the folders of
// modules, dereferences and indexes, 1 for everything else).
inline bool defaultOptionValue(const std::string& name) {
    return name != "ShowModulesFolder" && name != "DesignShowDerefsFolder" &&
           name != "DesignShowIndexesFolder";
}

class DesignTreeBuilder : public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder,
                          public design::Interfaces {
  public:
    DesignTreeBuilder(Document* document, NodeObject* root)
        : DynamicTreeBuilder(document), root(root) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        int count = 0;
        const OptionPair* pairs = getOptionPairs(count);
        for (int i = 0; i < count; ++i) {
            addTclBooleanVariable(*pairs[i].item, pairs[i].itemName,
                                  defaultOptionValue(pairs[i].itemName));
            addTclBooleanVariable(*pairs[i].folder, pairs[i].folderName,
                                  defaultOptionValue(pairs[i].folderName));
        }
        _jyx_telva_tcl::dynamic_tree::Tree tree = createTree(root);
        tree.setSorter(design::DesignNaturalOrderSorter::singleton());
    }

  private:
    NodeObject* root;
};

class DesignTreeTest : public tree_test::TreeTest {
  protected:
    void TearDown() override {
        releaseAll();
        introspection = nullptr;
        memory = nullptr;
        types.reset();
        tree_test::TreeTest::TearDown();
    }

    // A namespace over the design of `description`, typed by `types` when
    // it was made (before the call).
    void load(const std::string& description) {
        memory = systemc_test::fromDescription(description);
        if (types) memory->setTypesData(types->data());
        introspection = Introspection::createIntrospection(memory);
    }
    // A types database being built, with int and an object file.
    TypesBuilder& typesBuilder() {
        types.reset(new TypesBuilder);
        types->objectFile("/build/a.out");
        types->builtin(_jyx_telva_v2::types::build::Type::kInt, "i", 4);
        return *types;
    }

    const Handle* node(const char* path) {
        const Handle* found = introspection->getDesignNodeBySystemCPath(String(path));
        EXPECT_NE(found, nullptr) << path;
        return found;
    }

    // A tree document (held by the test, widget ".tv" bound) whose root is
    // `root`, its children made.
    Document* makeTree(NodeObject* root) {
        Document* document = hold(Document::recordDocumentCreation(
            new Document(tree_test::treeDocumentType(), "DesignTreeTest")));
        DesignTreeBuilder builder(document, root);
        builder.doBuild(nullptr);
        bindWidget(document, ".tv");
        open(document, "");
        return document;
    }
    // A tree whose root is the design row of `handle`.
    Document* makeTree(const Handle* handle) {
        return makeTree(new design::HandleNodeObject(nullptr, handle));
    }

    // The rows below `node` as text: folders as "[label]", design rows by
    // their handles' simple names, children in braces, in tree order.
    static std::string shape(Blt_Tree token, Blt_TreeNode node) {
        std::string text;
        for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            NodeObject* object = Node(Tree(token, String()), child).getNodeObject();
            if (!text.empty()) text += " ";
            if (auto* folder = dynamic_cast<design::HandleFolderNodeObjectBase*>(object)) {
                text += "[" + systemc_test::text(folder->getFolderLabel()) + "]";
            } else if (auto* row = dynamic_cast<design::HandleNodeObject*>(object)) {
                text += row->getHandle() != nullptr
                            ? systemc_test::text(row->getHandle()->getSimpleVisibleName())
                            : std::string("(none)");
            } else {
                text += "?" + std::string(Blt_TreeNodeLabel(child));
            }
            if (Blt_TreeFirstChild(child) != nullptr) text += "{" + shape(token, child) + "}";
        }
        return text;
    }
    std::string shape(Document* document) {
        Tree tree = Tree::ofDocument(document);
        return shape(tree.token, Tree::getRoot(tree.token));
    }
    // The node object of the row at `path` (labels from the root, "/").
    NodeObject* objectAt(Document* document, const std::string& path) {
        return row(document, path).getNodeObject();
    }

    ObjRef<DesignMemory> memory;
    ObjRef<Introspection> introspection;
    std::unique_ptr<TypesBuilder> types;
};

}  // namespace design_tree_test

#endif  // TESTS_UI_DESIGN_DESIGNTREETESTSUPPORT_H
