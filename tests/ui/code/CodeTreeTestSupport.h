// What the source-code and files tree tests share: a filtering test (a tree
// test whose main document carries what filtering documents read) with the
// stand-in installation's source-index filters loaded, a types database made
// with the record maker, and trees over a test root row that offers what
// the rows below look for -- a types database, a project document and a
// simulation document, each optional -- filtered by a DetailsFilter over a
// filtering document with the defaults.
//
// No row of the browser trees offers a simulation; the root row here does,
// so that breakpoint marks can be reached.
#ifndef TESTS_UI_CODE_CODETREETESTSUPPORT_H
#define TESTS_UI_CODE_CODETREETESTSUPPORT_H

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/tcl/DocumentBuilder.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/TreeCommands.h"
#include "simulation/Interfaces.h"
#include "types/TypesData.h"
#include "types/build/TypesBuilder.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/filtering/FilteringTestSupport.h"
#include "ui/tree/RowMixins.h"

namespace code_test {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::ui::filtering::DetailsFilter;
using namespace _jyx_telva_v2::types::build;
using namespace _jyx_telva_v2::types::ondisk;

// The root of a test tree. Each context it offers is optional (a dead one
// reads as absent); its children are what `fill` adds.
class SourceRootRow : public _jyx_telva_v2::ui::tree::ObjectWithProject,
                      public _jyx_telva_v2::ui::tree::ObjectWithSimulation {
  public:
    TypesData* getTypesData() override { return data; }
    Document* getProjectDocument() override { return live(project); }
    Document* getSimulationDocument() override { return live(simulation); }
    bool makeChildren(bool onlyCheck) override {
        if (!fill) return false;
        if (onlyCheck) return true;
        fill(this);
        return false;
    }
    String getName() override { return String("root"); }

    WeakObjRef<TypesData> data;
    WeakObjRef<Document> project;
    WeakObjRef<Document> simulation;
    std::function<void(NodeObject*)> fill;

  private:
    static Document* live(Document* document) {
        return document != nullptr && !document->isDestroying() ? document : nullptr;
    }
};

// A tree document over a root row, filtered by a DetailsFilter (none: every
// row shown).
class SourceTreeBuilder : public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder {
  public:
    SourceTreeBuilder(Document* document, NodeObject* root, DetailsFilter* filter)
        : DynamicTreeBuilder(document), root(root), filter(filter) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        auto tree = createTree(root);
        if (filter == nullptr) return;
        auto* composite = new _jyx_telva_tcl::dynamic_tree::CompositeVisibilityFilter;
        composite->addLastFilter(filter);
        tree.setVisibilityFilter(composite);
    }

  private:
    NodeObject* root;
    DetailsFilter* filter;
};

// A simulation document with nothing but its function-breakpoint list.
class SimulationBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    explicit SimulationBuilder(Document* simulation) : DocumentBuilder(simulation) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        addTclListVariable(_jyx_telva_v2::simulation::Interfaces::FunctionBreakpointList,
                           "FunctionBreakpointList");
    }
};

class CodeTreeTest : public filtering_test::FilteringTest {
  protected:
    void SetUp() override {
        FilteringTest::SetUp();
        run(("source {" + sourceDir() + "/v2home/tcl/v2/types.tcl}").c_str());
        b.reset(new TypesBuilder());
        filtering = makeFiltering();
        filter = hold(new DetailsFilter(filtering));
    }
    void TearDown() override {
        FilteringTest::TearDown();
        b.reset();
    }

    static std::string sourceDir() {
        const char* source = std::getenv("V2_TEST_SOURCE_DIR");
        return source != nullptr ? source : ".";
    }

    // A tree whose root row offers the database, the project and the
    // simulation given and makes the rows `fill` adds; filtered unless
    // `filtered` is false. The root is open.
    // `prepare`, when given, sees the tree document before the root opens.
    Document* makeSourceTree(std::function<void(NodeObject*)> fill, Document* project = nullptr,
                             Document* simulation = nullptr, bool filtered = true,
                             std::function<void(Document*)> prepare = nullptr) {
        auto* root = new SourceRootRow;
        if (offerTypes) root->data = b->data();
        root->project = project;
        root->simulation = simulation;
        root->fill = std::move(fill);
        Document* tree = makeDocument(tree_test::treeDocumentType(), "SourceTree");
        SourceTreeBuilder(tree, root, filtered ? filter : nullptr).doBuild(nullptr);
        bindWidget(tree, ".tv");
        if (prepare) prepare(tree);
        open(tree, "");
        return tree;
    }

    // A simulation document whose breakpoint list is `list`.
    Document* makeSimulation(const char* list) {
        Document* simulation = makeDocument(document_test::typeB(), "Simulation");
        SimulationBuilder(simulation).doBuild(nullptr);
        setList(simulation, _jyx_telva_v2::simulation::Interfaces::FunctionBreakpointList, list);
        return simulation;
    }

    // A breakpoint record of the debugger's list: element 6 the enabled
    // flag, element 13 the function.
    static std::string breakpointRecord(const std::string& function, const std::string& enabled) {
        return "{1 file 0 10 keep y " + enabled + " 0 {} {} {} {} {} " + function + " " + function +
               "}";
    }

    // The rows a user sees below `path` ("" the root): rows marked hidden are
    // left out with everything below them; each row by its label.
    std::string shown(Document* document, const std::vector<std::string>& names = {}) {
        auto parent = at(document, names);
        return parent.isNull() ? "<no row>" : shownBelow(document, parent);
    }

    // The label the tree shows for the row at `names`: the object's label,
    // else its entry's name.
    std::string label(Document* document, const std::vector<std::string>& names) {
        auto row = at(document, names);
        NodeObject* rowObject = row.getNodeObject();
        if (rowObject == nullptr) return "<no row>";
        String text = rowObject->getLabel();
        return text.isNull() ? Blt_TreeNodeLabel(row.node) : text.c_str();
    }
    std::string shownBelow(Document* document, const _jyx_telva_tcl::dynamic_tree::Node& parent) {
        auto tree = _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(document);
        ObjRef<_jyx_telva_tcl::dynamic_tree::TreeObject> object(tree.getTreeObject());
        std::string text;
        for (Blt_TreeNode child = Blt_TreeFirstChild(parent.node); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            if (object->isMarkedHidden(Blt_TreeNodeId(child))) continue;
            if (!text.empty()) text += " ";
            _jyx_telva_tcl::dynamic_tree::Node at(tree, child);
            NodeObject* rowObject = at.getNodeObject();
            String label = rowObject != nullptr ? rowObject->getLabel() : String();
            text += label.isNull() ? Blt_TreeNodeLabel(child) : label.c_str();
            std::string below = shownBelow(document, at);
            if (!below.empty()) text += "{" + below + "}";
        }
        return text;
    }

    // Opens, as the user would, every shown row that has children, down to
    // `depth` levels below `parent` (the root when null).
    void openAll(Document* document, int depth = 8) {
        openBelow(document, row(document, ""), depth);
    }
    void openBelow(Document* document, const _jyx_telva_tcl::dynamic_tree::Node& parent,
                   int depth) {
        if (depth <= 0) return;
        auto tree = _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(document);
        ObjRef<_jyx_telva_tcl::dynamic_tree::TreeObject> object(tree.getTreeObject());
        std::vector<int64_t> serials;
        for (Blt_TreeNode child = Blt_TreeFirstChild(parent.node); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            if (!object->isMarkedHidden(Blt_TreeNodeId(child)))
                serials.push_back(Blt_TreeNodeId(child));
        }
        for (int64_t serial : serials) {
            _jyx_telva_tcl::dynamic_tree::Node at(tree,
                                                  Blt_TreeGetNode(tree.token, unsigned(serial)));
            if (at.isNull()) continue;
            _jyx_telva_utl::Local<int> argument(
                _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::NodeArgument, int(serial));
            _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::singleton()->execute(document);
            openBelow(document, at, depth - 1);
        }
    }

    // The row reached from the root through the children named `names`
    // (tree entry names); the null row when one is missing.
    _jyx_telva_tcl::dynamic_tree::Node at(Document* document,
                                          const std::vector<std::string>& names) {
        auto tree = _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(document);
        Blt_TreeNode node = _jyx_telva_tcl::dynamic_tree::Tree::getRoot(tree.token);
        for (const std::string& name : names) {
            Blt_TreeNode found = nullptr;
            for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
                 child = Blt_TreeNextSibling(child)) {
                if (name == Blt_TreeNodeLabel(child)) {
                    found = child;
                    break;
                }
            }
            if (found == nullptr) return _jyx_telva_tcl::dynamic_tree::Node();
            node = found;
        }
        return _jyx_telva_tcl::dynamic_tree::Node(tree, node);
    }

    // The node object of the row at `names`; fails the test when there is
    // none.
    NodeObject* object(Document* document, const std::vector<std::string>& names) {
        NodeObject* found = at(document, names).getNodeObject();
        EXPECT_NE(found, nullptr) << names.back();
        return found;
    }

    // A column of the row at `names`; "<none>" when it is not set.
    std::string column(Document* document, const std::vector<std::string>& names, const char* key) {
        TclObject value = at(document, names).getColumnData(key);
        return value.isNull() ? "<none>" : value.getString();
    }

    // The open icon names of a row object, sorted, blank-separated (a set
    // has no order of its own).
    static std::string icons(NodeObject* rowObject) {
        TclObject names = rowObject->getIcon().getOpenIcons();
        return names.getElementCount() == 0 ? std::string() : names.sort().getString();
    }

    void setOption(const char* name, bool on) {
        auto* model =
            dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(filtering->getModel(name));
        ASSERT_NE(model, nullptr) << name;
        model->setValue(TclObject(on ? 1 : 0));
    }

    std::unique_ptr<TypesBuilder> b;
    // Whether the root rows of makeSourceTree offer b's database.
    bool offerTypes = true;
    Document* filtering = nullptr;
    DetailsFilter* filter = nullptr;
};

}  // namespace code_test

#endif  // TESTS_UI_CODE_CODETREETESTSUPPORT_H
