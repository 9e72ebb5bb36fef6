// The library tree in a library browser over libraries laid out on disk:
// the folders of a node row in their order, what the options show, hide
// and lift, the icons and columns of node rows, check-only answers that
// make nothing, the details filter over library rows, and the rebuilds that
// the library list, the library manager and the model builder cause.
#include <gtest/gtest.h>

#include <string>

#include "dynamic_tree/UpdateTreeCommand.h"
#include "library_manager/MBUnit.h"
#include "ui/filesview/FileRows.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/library/LibraryNodeObjects.h"
#include "ui/library/LibraryRows.h"
#include "ui/library/LibraryTreeTestSupport.h"

namespace library_tree_test {
namespace {

using _jyx_telva_tcl::dynamic_tree::NODE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::SUBTREE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::VISIBLE;
using _jyx_telva_v2::library_manager::LibraryAFSNode;
using _jyx_telva_v2::library_manager::LibraryManager;
using _jyx_telva_v2::library_manager::MBUnitAFSNode;
using _jyx_telva_v2::ui::filtering::DetailsFilter;
namespace library = _jyx_telva_v2::ui::library;

// Every folder option of the library tree.
const char* const kFolderOptions[] = {"LibraryViewShowHeaderFilesFolder",
                                      "LibraryViewShowSourceFilesFolder",
                                      "LibraryViewShowDocumentationFilesFolder",
                                      "ModelViewShowHeaderFilesFolder",
                                      "ModelViewShowSourceFilesFolder",
                                      "ModelViewShowDocumentationFilesFolder",
                                      "LibraryViewShowModelsFolder",
                                      "LibraryViewShowModelInterfacesFolder",
                                      "LibraryViewShowSchematicsFolder",
                                      "ModelViewShowPortsFolder",
                                      "ModelViewShowSymbolsFolder",
                                      "ModelViewShowLearningFolder",
                                      "ModelViewShowSimulationDirectoriesFolder",
                                      "ModelViewShowRTLPowerFolder"};

class LibraryRowsTest : public LibraryTreeTest {
  protected:
    void SetUp() override {
        LibraryTreeTest::SetUp();
        installManager();
        library = makeLibrary("lib");
    }

    // The library "lib" listed, a browser over it with every folder drawn.
    Document* browseWithFolders() {
        setLibraries({{"lib", library}});
        Document* tree = browse();
        for (const char* option : kFolderOptions) setOption(tree, option, true);
        discharge();
        return tree;
    }

    std::string library;
};

TEST_F(LibraryRowsTest, TheLibrariesStandAtTheTop) {
    setLibraries({{"lib", library}, {"other lib", makeLibrary("other lib")}});
    Document* tree = browse();
    // The top row stands over the namespace root; its "Libraries" folder is
    // never drawn.
    EXPECT_EQ(shown(tree), "protocols Generic_Library lib other lib");
    EXPECT_EQ(column(tree, "lib", "Kind"), "library");
    EXPECT_EQ(column(tree, "", "Kind"), "root");
    auto* row = dynamic_cast<library::LibraryAFSNodeObject*>(object(tree, "lib"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->getLibraryName().c_str()), "lib");
    EXPECT_EQ(std::string(row->getIcon().getOpenIcons().getString()), "library");
}

// The folders of a node row in the order of the folder table, each listing
// its kind; every folder drawn.
TEST_F(LibraryRowsTest, FoldersComeInTheTableOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // path below lib, content
        const char* open;                                        // row opened below "lib"
        const char* expected;                                    // what "lib" shows
    };
    const std::string twoPorts = "add_port clk sc_in<bool> slave\nadd_port bus tlm master\n";
    // clang-format off
    const Case cases[] = {
        {"library files and a model",
         {{"b.hpp", ""}, {"a.h", ""}, {"cpu.mb", ""}, {"readme.txt", ""}},
         "",
         "C++ Header Files{a.h b.hpp} Documentation{readme.txt} Models{$U/cpu.mb}"},
        {"sources of the library and an interface",
         {{"x.cpp", ""}, {"bus.mifc", ""}, {"y.hh", ""}},
         "",
         "C++ Header Files{y.hh} C++ Sources{x.cpp} Model Interfaces{$U/bus.mifc}"},
        // A model's generated files lie in the library's directory: the
        // library lists its sources and headers too.
        {"a model with generated sources, a report, ports and a simulation",
         {{"cpu.mb", twoPorts}, {"cpu_pv.cpp", ""}, {"cpu_learning_report.html", ""},
          {"cpu.hdl_sim/run1/x", ""}},
         "Models/$U/cpu.mb",
         "C++ Sources{cpu_pv.cpp} Models{$U/cpu.mb{Model Sources{cpu_pv.cpp} "
         "Learned Model{cpu_learning_report.html} Ports{clk bus} HDL Simulations{run1}}}"},
        {"a model with its documentation and RTL power files",
         {{"cpu.mb", ""}, {"cpu.txt", ""}, {"cpu.rtl_learn/power_report.html", ""},
          {"cpu_model.h", ""}},
         "Models/$U/cpu.mb",
         "C++ Header Files{cpu_model.h} Documentation{cpu.txt} Models{$U/cpu.mb{Model Header "
         "Files{cpu_model.h} RTL Power{power_report.html} Documentation{cpu.txt}}}"},
        {"a learning report lying in the library", {{"x_learning_report.html", ""}}, "", ""},
        {"files of no listed kind", {{"data.bin", ""}, {"notes.md", ""}}, "", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library = makeLibrary(std::string("lib") + std::to_string(&c - cases));
        for (const auto& file : c.files) write(library + "/" + file.first, file.second);
        Document* tree = browseWithFolders();
        open(tree, "lib");
        // "$U" is the library's directory.
        std::string unit = "@lib" + std::to_string(&c - cases);
        if (!row(tree, "lib/Models").isNull()) open(tree, "lib/Models");
        if (*c.open != '\0') open(tree, "lib/" + replaced(c.open, "$U", unit));
        for (const char* folder :
             {"C++ Header Files", "C++ Sources", "Documentation", "Model Interfaces",
              "Models/$U/cpu.mb/Ports", "Models/$U/cpu.mb/HDL Simulations",
              "Models/$U/cpu.mb/Model Sources", "Models/$U/cpu.mb/Learned Model",
              "Models/$U/cpu.mb/RTL Power", "Models/$U/cpu.mb/Documentation",
              "Models/$U/cpu.mb/Model Header Files"}) {
            std::string path = "lib/" + replaced(folder, "$U", unit);
            if (!row(tree, path).isNull()) open(tree, path);
        }
        EXPECT_EQ(shown(tree, "lib"), replaced(c.expected, "$U", unit));
        if (*c.expected == '\0') {
            EXPECT_FALSE(object(tree, "lib")->hasChildren()) << "no expander";
        }
        browsers.clear();
    }
}

// Names from the disk are only text: blanks, braces, brackets, dollars and
// line ends are shown as they are and evaluate nothing.
TEST_F(LibraryRowsTest, HostileNamesAreShownAsTheyAre) {
    const char* const names[] = {"a b.h", "{x}.h", "[exit 3].h", "$y.h", "n\nl.h", "-z.h"};
    for (const char* name : names) write(library + "/" + name);
    write(library + "/[list] $m.mb", "add_port {p q} tlm master\n");
    run("set ::y untouched");
    setLibraries({{"lib", library}});
    Document* tree = browse();
    open(tree, "lib");
    open(tree, "lib/C++ Header Files");
    std::string shownRows = shown(tree, "lib/C++ Header Files");
    for (const char* name : names) EXPECT_NE(shownRows.find(name), std::string::npos) << name;
    open(tree, "lib/@lib/[list] $m.mb");
    EXPECT_EQ(shown(tree, "lib/@lib/[list] $m.mb"), "p q");
    EXPECT_EQ(column(tree, "lib/C++ Header Files/$y.h", "File"), library + "/$y.h");
    EXPECT_EQ(run("set ::y"), "untouched");
}

// The defaults, then the two options of a kind: items off hide the folder
// and its rows whatever the folder option; folder off lifts the rows.
TEST_F(LibraryRowsTest, OptionsShowHideAndLift) {
    write(library + "/cpu.mb", "add_port clk sc_in<bool> slave\nadd_port bus tlm master\n");
    write(library + "/a.h");
    setLibraries({{"lib", library}});
    Document* tree = browse();
    open(tree, "lib");
    open(tree, "lib/C++ Header Files");
    open(tree, "lib/@lib/cpu.mb");
    // Defaults: models and ports stand without their folders.
    EXPECT_EQ(shown(tree, "lib"), "C++ Header Files{a.h} @lib/cpu.mb{clk bus}");

    setOption(tree, "ModelViewShowPortsFolder", true);
    discharge();
    open(tree, "lib/@lib/cpu.mb/Ports");
    EXPECT_EQ(shown(tree, "lib"), "C++ Header Files{a.h} @lib/cpu.mb{Ports{clk bus}}");

    setOption(tree, "ModelViewShowPorts", false);
    discharge();
    EXPECT_EQ(shown(tree, "lib"), "C++ Header Files{a.h} @lib/cpu.mb");
    setOption(tree, "ModelViewShowPortsFolder", false);
    discharge();
    EXPECT_EQ(shown(tree, "lib"), "C++ Header Files{a.h} @lib/cpu.mb");

    setOption(tree, "LibraryViewShowHeaderFilesFolder", false);
    discharge();
    EXPECT_EQ(shown(tree, "lib"), "a.h @lib/cpu.mb");
    setOption(tree, "LibraryViewShowModels", false);
    discharge();
    EXPECT_EQ(shown(tree, "lib"), "a.h");
}

TEST_F(LibraryRowsTest, NodeRowsShowTheirKinds) {
    write(library + "/cpu.mb",
          "add_port clk sc_in<bool> slave\nadd_port bus tlm master\nadd_port irq sc_out<bool> x\n"
          "add_port far tlm master -line 77\n");
    write(library + "/cpu.schematics/cpu_view.syb");
    write(library + "/cpu.hdl_sim/run1/x");
    write(library + "/top.schematics/body.bdb");
    write(library + "/bus.mifc");
    write(library + "/a.h");
    setLibraries({{"lib", library}});
    Document* tree = browse();
    for (const char* folder : kFolderOptions) setOption(tree, folder, true);
    discharge();
    for (const char* path :
         {"lib", "lib/Models", "lib/Models/@lib/cpu.mb", "lib/Models/@lib/cpu.mb/Ports",
          "lib/Models/@lib/cpu.mb/Graphical Symbols", "lib/Models/@lib/cpu.mb/HDL Simulations",
          "lib/Model Interfaces", "lib/Schematics", "lib/C++ Header Files"})
        open(tree, path);
    struct Case {
        const char* path;
        const char* label;
        const char* icon;
        const char* kind;
        const char* line;
    };
    // Unit and file rows are file rows too: labelled by their file's path,
    // with its columns.
    const char* const cpu = "lib/Models/@lib/cpu.mb";
    // clang-format off
    const Case cases[] = {
        {"lib",                                  "lib",              "library",          "library",              "<none>"},
        {cpu,                                    "@lib/cpu.mb",      "model-template",   "file",                 "0"},
        {"lib/Model Interfaces/@lib/bus.mifc",   "@lib/bus.mifc",    "mifc",             "file",                 "0"},
        {"lib/Schematics/@lib/top.h",            "@lib/top.h",       "block_diagram",    "file",                 "0"},
        {"lib/C++ Header Files/a.h",             "@lib/a.h",         "header_file",      "file",                 "0"},
        {"lib/Models/@lib/cpu.mb/Ports/clk",     "clk",              "target_socket",    "<none>",               "1"},
        {"lib/Models/@lib/cpu.mb/Ports/bus",     "bus",              "initiator_socket", "<none>",               "2"},
        {"lib/Models/@lib/cpu.mb/Ports/irq",     "irq",              "undef_port",       "<none>",               "3"},
        {"lib/Models/@lib/cpu.mb/Ports/far",     "far",              "initiator_socket", "<none>",               "77"},
        {"lib/Models/@lib/cpu.mb/Graphical Symbols/cpu_view", "cpu_view", "graphical_symbol", "symbol",        "<none>"},
        {"lib/Models/@lib/cpu.mb/HDL Simulations/run1", "run1",      "simulate",         "simulation_directory", "<none>"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NodeObject* at = object(tree, c.path);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(std::string(at->getIcon().getOpenIcons().getString()), c.icon);
        EXPECT_EQ(column(tree, c.path, "Kind"), c.kind);
        EXPECT_EQ(column(tree, c.path, "Line"), c.line);
        EXPECT_EQ(abbreviate(at->getLabel().c_str()), c.label);
    }
    auto* library = dynamic_cast<_jyx_telva_v2::ui::filesview::LibraryFileNodeObject*>(
        object(tree, "lib/C++ Header Files/a.h"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(std::string(library->getLibraryName().c_str()), "lib");
    // The error mark of a model unit gives it its own icon.
    auto* model = dynamic_cast<library::TelvaAFSNodeObject*>(object(tree, cpu));
    ASSERT_NE(model, nullptr);
    const auto* unit = dynamic_cast<const MBUnitAFSNode*>(model->getNode());
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(unit->hasErrorMark()) << "the library makes units without the mark";
    unit->setErrorMark(true);
    EXPECT_EQ(std::string(model->getIcon().getOpenIcons().getString()), "model-template-error");
    // A row without a node: no name, one empty icon name, no columns.
    ObjRef<library::TelvaAFSNodeObject> none(new library::TelvaAFSNodeObject(nullptr));
    EXPECT_TRUE(none->getName().isNull());
    EXPECT_EQ(none->getIcon().getOpenIcons().getElementCount(), 1);
    EXPECT_FALSE(none->hasChildren());
}

// Asking whether a row opens makes no row.
TEST_F(LibraryRowsTest, CheckOnlyMakesNothing) {
    write(library + "/cpu.mb", "add_port clk sc_in<bool> slave\n");
    write(library + "/empty.mb", "");
    setLibraries({{"lib", library}});
    Document* tree = browse();
    open(tree, "lib");
    NodeObject* cpu = object(tree, "lib/@lib/cpu.mb");
    ASSERT_NE(cpu, nullptr);
    EXPECT_TRUE(cpu->hasChildren());
    EXPECT_EQ(Blt_TreeFirstChild(row(tree, "lib/@lib/cpu.mb").node), nullptr) << "no folder made";
    EXPECT_FALSE(object(tree, "lib/@lib/empty.mb")->hasChildren());
    // Without a library manager no row has children.
    main->removeModel(_jyx_telva_v2::library_manager::LibraryManager::ID);
    EXPECT_FALSE(cpu->hasChildren());
}

// The details filter over library rows, on the browser's filtering
// document, on one without options, and once that document is gone.
TEST_F(LibraryRowsTest, TheDetailsFilterReadsTheFoldersOptions) {
    write(library + "/cpu.mb", "add_port clk sc_in<bool> slave\n");
    setLibraries({{"lib", library}});
    const auto* lib = node("lib");
    const auto* cpu = node("lib/cpu");
    ASSERT_NE(lib, nullptr);
    ASSERT_NE(cpu, nullptr);
    auto folder = [](const _jyx_telva_v2::library_manager::TelvaAFSNode* parent,
                     library::ChildTelvaAFSNodeAcceptorBase* acceptor) {
        return ObjRef<library::TelvaAFSNodeFolderNodeObject>(
            new library::TelvaAFSNodeFolderNodeObject(parent, acceptor));
    };
    auto ports = folder(
        cpu, new library::ChildTelvaAFSNodeAcceptor<_jyx_telva_v2::library_manager::PortAFSNode>(
                 String("Ports")));
    auto models =
        folder(lib, new library::ChildTelvaAFSNodeAcceptor<MBUnitAFSNode>(String("Models")));
    ObjRef<library::LibrariesAFSNodeFolder> libraries(new library::LibrariesAFSNodeFolder(
        LibraryManager::getTelvaRootAFSNode(),
        new library::ChildTelvaAFSNodeAcceptor<LibraryAFSNode>(String("Libraries"))));
    ObjRef<library::TelvaAFSNodeObject> top(
        new library::TelvaAFSNodeObject(LibraryManager::getTelvaRootAFSNode()));
    ObjRef<library::TelvaAFSNodeObject> unit(new library::TelvaAFSNodeObject(cpu));

    Document* tree = browse();
    ObjRef<DetailsFilter> filter(new DetailsFilter(LibraryBrowser::getFilteringDocument(tree)));
    EXPECT_EQ(int(filter->getChildNodeVisibility(ports)), NODE_HIDDEN) << "defaults";
    EXPECT_EQ(int(filter->getChildNodeVisibility(models)), NODE_HIDDEN);
    EXPECT_EQ(int(filter->getChildNodeVisibility(libraries)), NODE_HIDDEN);
    EXPECT_EQ(int(filter->getChildNodeVisibility(top)), NODE_HIDDEN) << "the root stands aside";
    EXPECT_EQ(int(filter->getChildNodeVisibility(unit)), VISIBLE);
    setOption(tree, "ModelViewShowPortsFolder", true);
    EXPECT_EQ(int(filter->getChildNodeVisibility(ports)), VISIBLE);
    setOption(tree, "ModelViewShowPorts", false);
    EXPECT_EQ(int(filter->getChildNodeVisibility(ports)), SUBTREE_HIDDEN);

    // A document without the options: every folder but the libraries' is
    // hidden with its rows.
    ObjRef<Document> bare(new Document(library_test::LibraryTest::main->getType(), "Bare"));
    ObjRef<DetailsFilter> strict(new DetailsFilter(bare));
    EXPECT_EQ(int(strict->getChildNodeVisibility(ports)), SUBTREE_HIDDEN);
    EXPECT_EQ(int(strict->getChildNodeVisibility(models)), SUBTREE_HIDDEN);
    EXPECT_EQ(int(strict->getChildNodeVisibility(libraries)), NODE_HIDDEN);

    // No document: every row shown.
    ObjRef<DetailsFilter> orphan(new DetailsFilter(nullptr));
    EXPECT_EQ(int(orphan->getChildNodeVisibility(ports)), VISIBLE);
    EXPECT_EQ(int(orphan->getChildNodeVisibility(top)), VISIBLE);
}

// What rebuilds a browser: a library added (once), library-manager events
// (once however many before the discharge), the model builder's library
// event; its other events and other trees' causes do not.
TEST_F(LibraryRowsTest, ChangesRebuildTheTreeOnce) {
    setLibraries({{"lib", library}});
    Document* tree = browse();
    Document* other = browse();
    discharge();
    EXPECT_EQ(shown(tree), "protocols Generic_Library lib");
    int before = rebuilds(tree);
    int otherBefore = rebuilds(other);

    // A library added to the list: both browsers show it, each rebuilt once.
    std::string added = makeLibrary("added");
    write(added + "/new.mb");
    setLibraries({{"lib", library}, {"added", added}});
    discharge();
    EXPECT_EQ(rebuilds(tree), before + 1);
    EXPECT_EQ(shown(tree), "protocols Generic_Library lib added");
    EXPECT_EQ(rebuilds(other), otherBefore + 1);

    // A model saved into a library: the manager's namespace dropped twice
    // before the discharge, one rebuild, the new model listed.
    open(tree, "added");
    write(added + "/saved.mb", "add_port p tlm master\n");
    manager->updateAFS();
    manager->updateAFS();
    discharge();
    EXPECT_EQ(rebuilds(tree), before + 2);
    open(tree, "added");
    EXPECT_NE(shown(tree, "added").find("@added/saved.mb"), std::string::npos);

    // The model builder: its libraries changed rebuild; a window event, a
    // saved model or console output do not.
    auto* client = _jyx_telva_v2::dorvelin::DorvelinClient::getDorvelinClient();
    ASSERT_NE(client, nullptr);
    client->notifyListeners(_jyx_telva_v2::dorvelin::DorvelinWindowManagerEvent());
    client->notifyListeners(_jyx_telva_v2::dorvelin::ModelSavedEvent());
    client->notifyListeners(_jyx_telva_v2::dorvelin::ConsoleOutputEvent{String("x")});
    discharge();
    EXPECT_EQ(rebuilds(tree), before + 2);
    // A model the model builder saved is listed by the one rebuild.
    write(added + "/built.mb", "add_port clk sc_in<bool> slave\n");
    client->notifyListeners(_jyx_telva_v2::dorvelin::DorvelinLibraryManagerEvent());
    discharge();
    EXPECT_EQ(rebuilds(tree), before + 3);
    open(tree, "added");
    EXPECT_NE(shown(tree, "added").find("@added/built.mb"), std::string::npos);

    // A browser's own option change leaves the other one alone.
    int otherNow = rebuilds(other);
    setOption(tree, "LibraryViewShowModelsFolder", true);
    discharge();
    EXPECT_EQ(rebuilds(tree), before + 4);
    EXPECT_EQ(rebuilds(other), otherNow);
}

// Rebuilds keep no old rows: the folder of libraries of an earlier build,
// a listener of the manager and the model builder, dies with its row.
TEST_F(LibraryRowsTest, RebuildsKeepNoOldFolders) {
    setLibraries({{"lib", library}});
    Document* tree = browse();
    auto librariesFolder = [&]() -> NodeObject* {
        Node top = row(tree, "");
        for (Blt_TreeNode node = Blt_TreeFirstChild(top.node); node != nullptr;
             node = Blt_TreeNextSibling(node)) {
            if (std::string(Blt_TreeNodeLabel(node)) == "Libraries")
                return Node(top.tree, node).getNodeObject();
        }
        return nullptr;
    };
    _jyx_telva_object::WeakObjRef<NodeObject> first(librariesFolder());
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 3; ++i) {
        manager->updateAFS();
        discharge();
    }
    _jyx_telva_object::Finalizer::run();
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(first, nullptr) << "the first folder outlived its rebuild";
    EXPECT_NE(librariesFolder(), nullptr);
    EXPECT_EQ(shown(tree), "protocols Generic_Library lib");
}

}  // namespace
}  // namespace library_tree_test
