// The root row of a design tree over a simulation document: its handle and
// columns, the file-data link it registers once, a root without session,
// and a design file read again under an open tree.
#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <string>

#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/TreeCommands.h"
#include "simulation/SimulationTestSupport.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "tcl/blt/BltTreeApi.h"
#include "ui/design/DesignRootNodeObject.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/tree/TreeInterfaces.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace simulation_test {
namespace {

using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_v2::systemc::IntrospectionHolder;
using _jyx_telva_v2::ui::design::DesignRootNodeObject;
using _jyx_telva_v2::ui::design::HandleNodeObject;

_jyx_telva_object::InterfaceID designTreeType;

// A tree document whose root is a DesignRootNodeObject over `simulation`.
class RootTreeBuilder : public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder {
  public:
    RootTreeBuilder(Document* document, const char* name, Document* simulation)
        : DynamicTreeBuilder(document), name(name), simulation(simulation) {
        buildDocumentWorkspace();
    }
    DesignRootNodeObject* root = nullptr;

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        root = new DesignRootNodeObject(getDocument(), String(name), simulation);
        createTree(root);
    }

  private:
    const char* name;
    Document* simulation;
};

class DesignRootTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        ASSERT_EQ(Blt_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
        // A widget that takes every command.
        run("proc winfo {option path} {expr {[llength [info commands $path]] == 1}}\n"
            "proc .tv {args} {return {}}\n"
            "namespace eval ::UI {}\n"
            "proc ::UI::getcombinedimage {names} {return blank}");
    }
    void TearDown() override {
        trees.clear();
        SimulationTest::TearDown();
    }

    // Writes the design of `description` to the run's design file; `age`
    // seconds back in time.
    std::string writeDesign(const std::string& description, int age) {
        std::string file = dir.path("design.dgn");
        ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
            systemc_test::fromDescription(description);
        memory->write(file.c_str());
        struct utimbuf times;
        times.actime = times.modtime = std::time(nullptr) - age;
        ::utime(file.c_str(), &times);
        return file;
    }
    IntrospectionHolder* holderOf(Document* simulation) {
        return dynamic_cast<IntrospectionHolder*>(simulation->getModel(IntrospectionHolder::ID));
    }
    // A simulation document with the design of `description` loaded.
    Document* simulationWith(const std::string& description) {
        Document* simulation = makeSimulation();
        std::string file = writeDesign(description, 100);
        IntrospectionHolder* holder = holderOf(simulation);
        EXPECT_NE(holder, nullptr);
        if (holder != nullptr) holder->setDesignFile(String(file.c_str()));
        return simulation;
    }
    // A tree over `simulation` named `name`, its root opened.
    Document* makeTree(const char* name, Document* simulation) {
        Document* document =
            Document::recordDocumentCreation(new Document(designTreeType, "DesignRootTest"));
        trees.emplace_back(document);
        RootTreeBuilder builder(document, name, simulation);
        builder.doBuild(nullptr);
        root = builder.root;
        auto* model = document->getModel(_jyx_telva_tcl::dynamic_tree::Interfaces::Tree);
        static_cast<_jyx_telva_document::tcl::BasicModel*>(model)->setValue(TclObject(".tv"));
        _jyx_telva_utl::Local<int> row(_jyx_telva_tcl::dynamic_tree::OpenNodeCommand::NodeArgument,
                                       0);
        _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::singleton()->execute(document);
        return document;
    }
    // The simple names of the handles of the rows in the root's folder
    // `label` (opened, its children made again); "(no LABEL)" without it.
    std::string rowsIn(Document* document, const char* label) {
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode top = Tree::getRoot(tree.token);
        Blt_TreeNode folder = Node::findChild(tree.token, top, label);
        if (folder == nullptr) return std::string("(no ") + label + ")";
        Node(tree, folder).createChildren(Node(tree, folder).getNodeObject());
        std::string text;
        for (Blt_TreeNode child = Blt_TreeFirstChild(folder); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            auto* row = dynamic_cast<HandleNodeObject*>(Node(tree, child).getNodeObject());
            if (row == nullptr || row->getHandle() == nullptr) continue;
            if (!text.empty()) text += " ";
            text += systemc_test::text(row->getHandle()->getSimpleVisibleName());
        }
        return text;
    }
    std::string modules(Document* document) { return rowsIn(document, "Modules"); }

    std::vector<ObjRef<Document>> trees;
    DesignRootNodeObject* root = nullptr;
};

TEST_F(DesignRootTest, RootOfTheSessionsDesignWithItsColumns) {
    Document* simulation =
        simulationWith("design D separator .\nmodule top top\nmodule top.a a parent top\n");
    struct Case {
        const char* name;
        const char* file;
    };
    for (Case c : {Case{"Design", ""}, Case{"run1/sc_main.cpp", "run1/sc_main.cpp"}}) {
        SCOPED_TRACE(c.name);
        Document* document = makeTree(c.name, simulation);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getHandle(), sessionOf(simulation)->getDesignRoot());
        EXPECT_EQ(root->getDesignDocument(), simulation);
        for (const String& text :
             {root->getName(), root->getLabel(), root->getFileName(), root->getCodeFileName()})
            EXPECT_EQ(systemc_test::text(text), c.name);
        EXPECT_FALSE(root->isFileDirectory());
        _jyx_telva_tcl::dynamic_tree::NodeIcons icons = root->getIcon();
        EXPECT_EQ(text(icons.getOpenIcons()), "sc_main");
        EXPECT_EQ(text(icons.getCloseIcons()), "sc_main");
        Node row(document, 0);
        root->setColumnData();
        EXPECT_EQ(text(row.getColumnData("File")), c.file);
        EXPECT_EQ(text(row.getColumnData("Line")), "0");
        EXPECT_EQ(text(row.getColumnData("Kind")), "sc_main");
        EXPECT_EQ(modules(document), "top");
        // The rows find the design document through the root.
        EXPECT_EQ(_jyx_telva_v2::ui::tree::Interfaces::getDesignDocument(document, row),
                  simulation);
    }
}

// A row that shows no handle finds the introspection through the tree: the
// design document of its nearest logical ancestor that has one.
class InfoRow : public _jyx_telva_v2::ui::tree::ObjectWithSimulationInfo {};

TEST_F(DesignRootTest, RowsWithoutHandleFindTheIntrospectionThroughTheTree) {
    Document* simulation = simulationWith("design D separator .\nmodule top top\n");
    Document* document = makeTree("Design", simulation);
    ObjRef<InfoRow> loose(new InfoRow);
    EXPECT_EQ(loose->getIntrospection(), nullptr);
    EXPECT_EQ(loose->getDesignMemory(), nullptr);
    EXPECT_EQ(loose->getTypesData(), nullptr);
    auto* row = new InfoRow;
    ASSERT_NE(Node(document, 0).childNode(String("info"), row), nullptr);
    EXPECT_EQ(row->getIntrospection(), sessionOf(simulation)->getIntrospection());
    EXPECT_EQ(row->getDesignMemory(), sessionOf(simulation)->getIntrospection()->getDesignMemory());
}

TEST_F(DesignRootTest, WithoutSessionTheRootIsEmpty) {
    Document* document = makeTree("Design", nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getHandle(), nullptr);
    EXPECT_EQ(root->getDesignDocument(), nullptr);
    EXPECT_FALSE(root->hasChildren());
    EXPECT_EQ(modules(document), "(no Modules)");
    // The file-data link does nothing without a design document.
    root->run(document);
    discharge();
    EXPECT_EQ(root->getHandle(), nullptr);
}

// The design file is read again while the tree is open: the tree shows the
// new design, whose rows hold handles of the new namespace.
TEST_F(DesignRootTest, DesignReadAgainUnderAnOpenTree) {
    Document* simulation = simulationWith(
        "design D separator .\nmodule top top\nmodule top.a a parent top\n"
        "process mbp mbp ptype 3 mb\n");
    const auto* oldRoot = sessionOf(simulation)->getDesignRoot();
    ASSERT_NE(oldRoot, nullptr);
    ASSERT_NE(oldRoot->addMBDynamicProcess(sessionOf(simulation)
                                               ->getIntrospection()
                                               ->getDesignNodeBySystemCPath(String("mbp"))
                                               ->getDesignElement()),
              nullptr);
    Document* document = makeTree("Design", simulation);
    Document* second = makeTree("Second", simulation);
    EXPECT_EQ(modules(document), "top");
    EXPECT_EQ(rowsIn(document, "MB Dynamic Processes"), "mbp");
    const _jyx_telva_v2::systemc::Introspection* before = sessionOf(simulation)->getIntrospection();

    std::string file =
        writeDesign("design E separator .\nmodule main main\nmodule other other\n", 0);
    holderOf(simulation)->setDesignFile(String(file.c_str()));
    ASSERT_NE(sessionOf(simulation)->getIntrospection(), before);
    // Before the trees are made again, the folder of the old design root
    // opens empty.
    EXPECT_EQ(rowsIn(document, "MB Dynamic Processes"), "");
    discharge();
    for (Document* tree : {document, second}) {
        auto* object = dynamic_cast<DesignRootNodeObject*>(Node(tree, 0).getNodeObject());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getHandle(), sessionOf(simulation)->getDesignRoot());
        EXPECT_EQ(modules(tree), "main other");
        EXPECT_EQ(rowsIn(tree, "MB Dynamic Processes"), "(no MB Dynamic Processes)");
    }
}

}  // namespace
}  // namespace simulation_test
