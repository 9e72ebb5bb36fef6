// The builder of tree documents: the variables, the tree and what comes
// with it, the commands and their enable models, and a builder whose
// document died.
#include <gtest/gtest.h>

#include "document/tcl/FlipFlop.h"
#include "document/tcl/StructuredModels.h"
#include "document/tcl/Variables.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Selection.h"
#include "dynamic_tree/TreeTestSupport.h"
#include "dynamic_tree/UpdateTreeCommand.h"

namespace tree_test {
namespace {

using namespace _jyx_telva_tcl::dynamic_tree;
using _jyx_telva_document::tcl::Variables;

// Reads the Tcl variable itself, by the qualified name it has for this document, so the checks
// compare what a script would see.
std::string valueOf(Document* document, const char* name) {
    TclObject value;
    value.getValueFromVariable(Variables::getModelVariableName(document, name));
    return tcl_test::text(value);
}

TEST_F(TreeTest, ATreeDocumentHasItsVariablesTreeAndCommands) {
    Document* document = makeTree("a {}");
    EXPECT_EQ(valueOf(document, "CurrentSelection"), "");
    EXPECT_EQ(valueOf(document, "TreeRebuildEvent"), "0");
    EXPECT_EQ(valueOf(document, "TreeTableWidget"), "");
    EXPECT_EQ(valueOf(document, "Tree"), ".tv") << "written by the test, as the library does";
    EXPECT_EQ(valueOf(document, "DocumentBuilt"), "1");
    // The BLT tree is named as the "Tree" variable, its root "V2Tree".
    std::string tree = Variables::getModelVariableName(document, "Tree").c_str();
    // The tree's name serves as a Tcl command too, and 0 is the serial of the root row.
    EXPECT_EQ(run((tree + " label 0").c_str()), "V2Tree");
    Tree blt = Tree::ofDocument(document);
    ASSERT_NE(blt.getTreeObject(), nullptr);
    EXPECT_EQ(blt.getTreeObject()->document.operator->(), document);
    EXPECT_NE(dynamic_cast<TestNode*>(blt.getRootNodeObject()), nullptr);
    EXPECT_NE(SelectionModel::getSelectionModel(document), nullptr);
    EXPECT_NE(blt.getSorter(), nullptr);
    EXPECT_NE(blt.getVisibilityFilter(), nullptr);
    // The commands under their names; only OpenSelectionCommand, which is
    // never enabled, has an enable model.
    const struct {
        const char* name;
        _jyx_telva_document::Command* command;
    } commands[] = {
        {"OpenNodeCommand", OpenNodeCommand::singleton()},
        {"CloseNodeCommand", CloseNodeCommand::singleton()},
        {"OpenSelectionCommand", OpenSelectionCommand::singleton()},
        {"UpdateTreeCommand", UpdateTreeCommand::singleton()},
        {"PrintTreeViewCommand", PrintTreeViewCommand::singleton()},
    };
    for (const auto& each : commands) {
        EXPECT_EQ(document->getCommand(each.name), each.command) << each.name;
        const _jyx_telva_object::InterfaceID* id = document->getInterfaceID(each.name);
        // An assertion and not an expectation, because the next line dereferences the pointer.
        ASSERT_NE(id, nullptr);
        bool hasEnableModel = document->getEnableModel(*id) != nullptr;
        // The comparison is true for one entry of the table and false for the other four, so a
        // model too many fails just as a missing one does.
        EXPECT_EQ(hasEnableModel, std::string(each.name) == "OpenSelectionCommand") << each.name;
    }
    EXPECT_FALSE(OpenSelectionCommand::singleton()->isExecutionEnabled(document));
}

TEST_F(TreeTest, TheTreeExistsBeforeTheCommandsAndTheBinding) {
    class OrderBuilder : public DynamicTreeBuilder {
      public:
        OrderBuilder(Document* document, std::shared_ptr<Hierarchy> hierarchy,
                     std::vector<std::string>& log)
            : DynamicTreeBuilder(document), hierarchy(hierarchy), log(log) {
            // Called from this constructor's body, when hierarchy and log are set and virtual
            // calls already reach the overrides below; during the base constructor they would not.
            buildDocumentWorkspace();
        }

      protected:
        void createOwnVariables() override {
            DynamicTreeBuilder::createOwnVariables();
            // The tree is made while the variables still are, after those of the base class; that
            // puts it ahead of createCommands.
            createTree(TestNode::make(hierarchy, {}));
        }
        void createCommands() override {
            // Both states are read before the base class's version runs, so the log tells what
            // existed on entry. Each bool prints as 1 or 0.
            bool tree = Tree::ofDocument(getDocument()).getTreeObject() != nullptr;
            bool selection = SelectionModel::getSelectionModel(getDocument()) != nullptr;
            log.push_back("commands tree=" + std::to_string(tree) +
                          " selection=" + std::to_string(selection));
            DynamicTreeBuilder::createCommands();
        }

      private:
        std::shared_ptr<Hierarchy> hierarchy;
        // A reference to the test's vector, which therefore has to be declared before the builder
        // and outlive it.
        std::vector<std::string>& log;
    };
    std::vector<std::string> log;
    Document* document = hold(new Document(treeDocumentType(), "Ordered"));
    OrderBuilder builder(document, hierarchy, log);
    builder.doBuild(nullptr);
    // Comparing the whole vector also proves that the commands were created exactly once.
    EXPECT_EQ(log, std::vector<std::string>({"commands tree=1 selection=1"}));
    // The registration: an update of every tree reaches the new document.
    UpdateTreeCommand::scheduleEveryTree();
    EXPECT_GT(_jyx_telva_document::tcl::FlipFlop::singleton()->getPendingCount(), 0u);
}

TEST_F(TreeTest, ABuilderWhoseDocumentDiedMakesNoTree) {
    Document* document = new Document(treeDocumentType(), "Gone");
    DynamicTreeBuilder builder(document);
    // Unlike the other documents here this one is not passed to hold, so the finalizer run
    // destroys it while the builder still exists.
    Finalizer::run();
    // The test's own reference keeps the root object alive through the refused createTree, so that
    // it can be asked for its node afterwards.
    ObjRef<NodeObject> root(TestNode::make(hierarchy, {}));
    Tree tree = builder.createTree(root);
    EXPECT_EQ(tree.token, nullptr);
    EXPECT_EQ(tree.getTreeObject(), nullptr);
    // The refusal leaves no trace on the object: it was not attached to any row.
    EXPECT_EQ(root->getNode(), nullptr);
}

}  // namespace
}  // namespace tree_test
