// The visibility filter over design rows: folders by their options (the
// defaults, an item option off hiding all, a folder option off lifting the
// items), processes created in advance left out with their dynamic
// processes in their place, and every row shown once the filtering document
// is gone.
#include <gtest/gtest.h>

#include <string>

#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Strategies.h"
#include "systemc/Introspection.h"
#include "systemc/NamespaceTestSupport.h"
#include "ui/design/DesignInterfaces.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/filtering/FilteringTestSupport.h"

namespace filtering_test {
namespace {

using _jyx_telva_tcl::dynamic_tree::NODE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::SUBTREE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::VISIBLE;
using _jyx_telva_v2::design::DesignElementKinds;
using _jyx_telva_v2::design::DesignMemory;
using _jyx_telva_v2::systemc::Introspection;
using _jyx_telva_v2::ui::filtering::DetailsFilter;
namespace design = _jyx_telva_v2::ui::design;

// A module with a port, an event, an elaborated process and a process made
// in advance for dynamic processes (process identifier 1, no object yet),
// which has one dynamic process.
const char* const kFilterDesign =
    "design D separator .\n"
    "module top top type 3Top addr 0x1000\n"
    "port top.in in parent top sub 1 addr 0x1040\n"
    "event top.ev ev parent top\n"
    "process top.run run parent top ptype 3 addr 0x2000\n"
    "process top.spawner spawner parent top ptype 3 pid 1\n"
    "process top.spawner.d d parent top.spawner ptype 3 pid 2 addr 0x3000\n";

// A tree over one design row, filtered by a DetailsFilter alone.
class DesignTreeBuilder : public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder {
  public:
    DesignTreeBuilder(Document* document, const _jyx_telva_v2::systemc::Handle* top,
                      DetailsFilter* filter)
        : DynamicTreeBuilder(document), top(top), filter(filter) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        auto tree = createTree(new design::HandleNodeObject(getDocument(), top));
        auto* composite = new _jyx_telva_tcl::dynamic_tree::CompositeVisibilityFilter;
        composite->addLastFilter(filter);
        tree.setVisibilityFilter(composite);
    }

  private:
    const _jyx_telva_v2::systemc::Handle* top;
    DetailsFilter* filter;
};

class DetailsFilterTest : public FilteringTest {
  protected:
    void SetUp() override {
        FilteringTest::SetUp();
        memory = systemc_test::fromDescription(kFilterDesign);
        introspection = Introspection::createIntrospection(memory);
        design = makeDocument(document_test::typeB(), "Design");
        filtering = makeFiltering();
        filter = hold(new DetailsFilter(filtering));
    }
    void TearDown() override {
        introspection = nullptr;
        memory = nullptr;
        FilteringTest::TearDown();
    }

    // The rows a user sees below the root: rows marked hidden are left out
    // with everything below them (the widget hides a subtree).
    std::string shown(Document* document) { return shownBelow(document, row(document, "")); }
    std::string shownBelow(Document* document, const _jyx_telva_tcl::dynamic_tree::Node& parent) {
        auto tree = _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(document);
        _jyx_telva_object::ObjRef<_jyx_telva_tcl::dynamic_tree::TreeObject> object(
            tree.getTreeObject());
        std::string text;
        for (Blt_TreeNode child = Blt_TreeFirstChild(parent.node); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            if (object->isMarkedHidden(Blt_TreeNodeId(child))) continue;
            if (!text.empty()) text += " ";
            text += Blt_TreeNodeLabel(child);
            std::string below =
                shownBelow(document, _jyx_telva_tcl::dynamic_tree::Node(tree, child));
            if (!below.empty()) text += "{" + below + "}";
        }
        return text;
    }

    const _jyx_telva_v2::systemc::Handle* node(const char* path) {
        const auto* found = introspection->getDesignNodeBySystemCPath(String(path));
        EXPECT_NE(found, nullptr) << path;
        return found;
    }
    // A folder of the design's top module gathering the children of `kind`.
    design::HandleFolderNodeObject* folder(const char* label, DesignElementKinds::Kind kind) {
        return hold(new design::HandleFolderNodeObject(
            design, node("top"), new design::DesignHandlesAcceptor(String(label), kind), 0));
    }
    void setOption(const char* name, bool on) {
        auto* model =
            dynamic_cast<_jyx_telva_document::tcl::BasicModel*>(filtering->getModel(name));
        ASSERT_NE(model, nullptr) << name;
        model->setValue(TclObject(on ? 1 : 0));
    }

    _jyx_telva_object::ObjRef<DesignMemory> memory;
    _jyx_telva_object::ObjRef<Introspection> introspection;
    Document* design = nullptr;
    Document* filtering = nullptr;
    DetailsFilter* filter = nullptr;
};

TEST_F(DetailsFilterTest, FoldersFollowTheirItemAndFolderOptions) {
    // Each case on a new filtering document: the defaults, then up to two
    // options set.
    struct Case {
        const char* label;
        DesignElementKinds::Kind kind;
        const char* first;  // "name=value", or ""
        const char* second;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        // Defaults: modules directly under their parent, the others gathered.
        {"Modules",   DesignElementKinds::Module,  "",                      "",                      NODE_HIDDEN},
        {"Ports",     DesignElementKinds::Port,    "",                      "",                      VISIBLE},
        {"Processes", DesignElementKinds::Process, "",                      "",                      VISIBLE},
        {"Events",    DesignElementKinds::ScEvent, "",                      "",                      VISIBLE},
        // An item option off hides the folder and its items, folder option
        // on or off.
        {"Ports",     DesignElementKinds::Port,    "ShowPortsAndExports=0", "",                      SUBTREE_HIDDEN},
        {"Modules",   DesignElementKinds::Module,  "ShowModules=0",         "",                      SUBTREE_HIDDEN},
        {"Modules",   DesignElementKinds::Module,  "ShowModules=0",         "ShowModulesFolder=1",   SUBTREE_HIDDEN},
        {"Events",    DesignElementKinds::ScEvent, "ShowEvents=0",          "ShowEventsFolder=0",    SUBTREE_HIDDEN},
        // The modules gathered under their folder.
        {"Modules",   DesignElementKinds::Module,  "ShowModulesFolder=1",   "",                      VISIBLE},
        // A folder option off lifts the items under the folder's parent.
        {"Processes", DesignElementKinds::Process, "ShowProcessesFolder=0", "",                      NODE_HIDDEN},
        {"Events",    DesignElementKinds::ScEvent, "ShowEventsFolder=0",    "",                      NODE_HIDDEN},
        // Options of other kinds change nothing.
        {"Ports",     DesignElementKinds::Port,    "ShowEvents=0",          "ShowModulesFolder=1",   VISIBLE},
        {"Processes", DesignElementKinds::Process, "ShowPortsAndExports=0", "ShowEventsFolder=0",    VISIBLE},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " with " + c.first + " " + c.second);
        filtering = makeFiltering();
        filter = hold(new DetailsFilter(filtering));
        for (const char* setting : {c.first, c.second}) {
            std::string text = setting;
            if (text.empty()) continue;
            size_t equals = text.find('=');
            setOption(text.substr(0, equals).c_str(), text.substr(equals + 1) == "1");
        }
        EXPECT_EQ(int(filter->getChildNodeVisibility(folder(c.label, c.kind))), c.expected);
    }
}

TEST_F(DetailsFilterTest, ProcessesCreatedInAdvanceStandAside) {
    struct Case {
        const char* path;
        int expected;
    };
    const Case cases[] = {
        {"top", VISIBLE},           {"top.in", VISIBLE},
        {"top.run", VISIBLE},       {"top.spawner", NODE_HIDDEN},
        {"top.spawner.d", VISIBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto* row = hold(new design::HandleNodeObject(design, node(c.path)));
        EXPECT_EQ(int(filter->getChildNodeVisibility(row)), c.expected);
    }
    // A design row without a handle, and a null row.
    EXPECT_EQ(
        int(filter->getChildNodeVisibility(hold(new design::HandleNodeObject(design, nullptr)))),
        VISIBLE);
    EXPECT_EQ(int(filter->getChildNodeVisibility(nullptr)), VISIBLE);
}

TEST_F(DetailsFilterTest, EveryRowIsShownOnceTheFilteringDocumentIsGone) {
    setOption("ShowPortsAndExports", false);
    auto* ports = folder("Ports", DesignElementKinds::Port);
    auto* spawner = hold(new design::HandleNodeObject(design, node("top.spawner")));
    ASSERT_EQ(int(filter->getChildNodeVisibility(ports)), SUBTREE_HIDDEN);

    auto* orphan = hold(
        new DetailsFilter(FilteringBuilderBase::createDefaultDocument(main)));  // nobody keeps it
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(orphan->getFilteringDocument(), nullptr);
    EXPECT_EQ(int(orphan->getChildNodeVisibility(ports)), VISIBLE);
    EXPECT_EQ(int(orphan->getChildNodeVisibility(spawner)), VISIBLE);
    EXPECT_EQ(int(hold(new DetailsFilter(nullptr))->getChildNodeVisibility(ports)), VISIBLE);
}

// The same rules seen in a tree: what the user sees as the options change
// and the rows are made again (design rows are named by their visible names).
TEST_F(DetailsFilterTest, ATreeShowsWhatTheOptionsAsk) {
    Document* tree = makeDocument(tree_test::treeDocumentType(), "DesignTree");
    DesignTreeBuilder(tree, node("top"), filter).doBuild(nullptr);
    bindWidget(tree, ".tv");
    open(tree, "");
    EXPECT_EQ(shown(tree), "Ports Processes Events");
    for (const char* folder : {"Ports", "Processes", "Events"}) open(tree, folder);
    // The process made in advance stands aside: its own folder of dynamic
    // processes takes its place.
    EXPECT_EQ(shown(tree), "Ports{top.in} Processes{top.run Processes} Events{top.ev}");

    // No processes folder: the processes stand directly under the module,
    // the dynamic one with them.
    setOption("ShowProcessesFolder", false);
    update(tree, "");
    EXPECT_EQ(shown(tree), "Ports{top.in} top.run top.spawner.d Events{top.ev}");

    setOption("ShowPortsAndExports", false);
    update(tree, "");
    EXPECT_EQ(shown(tree), "top.run top.spawner.d Events{top.ev}");

    setOption("ShowPortsAndExports", true);
    setOption("ShowProcessesFolder", true);
    update(tree, "");
    EXPECT_EQ(shown(tree),
              "Ports{top.in} Processes{top.run Processes{top.spawner.d}} Events{top.ev}");
}

}  // namespace
}  // namespace filtering_test
