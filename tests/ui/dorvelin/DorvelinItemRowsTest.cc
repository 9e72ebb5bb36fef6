// The model builder's items in the library tree: the built-in libraries'
// rows from the model builder's mirror, item icons and labels (time zone
// pinned), item data of the wrong shape, exclusions, and the manuals under
// $TELVA_ROOT/docs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "support/ScopedEnv.h"
#include "ui/dorvelin/DorvelinItemRows.h"
#include "ui/library/LibraryRows.h"
#include "ui/library/LibraryTreeTestSupport.h"

namespace library_tree_test {
namespace {

using _jyx_telva_v2::ui::dorvelin::DorvelinVFSItemNodeObject;
using _jyx_telva_v2::ui::dorvelin::VFSItemDocumentationNodeObject;

TclObject list(const std::string& text) {
    TclObject value(text.c_str());
    return value;
}

class DorvelinItemRowsTest : public LibraryTreeTest {
  protected:
    void SetUp() override {
        LibraryTreeTest::SetUp();
        installManager();
        setLibraries({});
        run("set ::env(TZ) UTC");
        root = dir.path("root");
        ::mkdir(root.c_str(), 0755);
        telvaRoot.reset(new testsupport::ScopedEnv("TELVA_ROOT", root.c_str()));
    }
    void TearDown() override {
        telvaRoot.reset();
        run("unset -nocomplain ::env(TZ)");
        LibraryTreeTest::TearDown();
    }

    // An item of the model builder: {NAME {KIND {VFSPATH CLASS {ICON}
    // OPTIONS}}}.
    static std::string item(const std::string& name, const std::string& declarationClass,
                            const std::string& options, const std::string& icon = "") {
        return "[list " + name + " [list node [list /TLM/x/" + name + " " + declarationClass +
               " [list " + icon + "] [list " + options + "]]]]";
    }
    // A row over an item given as Tcl text.
    ObjRef<DorvelinVFSItemNodeObject> itemRow(const std::string& itemScript) {
        TclObject data(run("return " + itemScript).c_str());
        return ObjRef<DorvelinVFSItemNodeObject>(
            new DorvelinVFSItemNodeObject(list(". TLM protocols x"), data, list("")));
    }
    // A file whose modification time is `time`.
    std::string fileAt(const std::string& name, long time) {
        std::string path = dir.path(name);
        write(path, "");
        struct utimbuf times = {time, time};
        ::utime(path.c_str(), &times);
        return path;
    }

    std::string root;
    std::unique_ptr<testsupport::ScopedEnv> telvaRoot;
};

TEST_F(DorvelinItemRowsTest, IconsAndLabelsOfItems) {
    // 2026-03-04 17:30 UTC and the file times around it.
    const long stamp = 1772645400;
    std::string older = fileAt("old.mb", stamp - 100);
    std::string newer = fileAt("new.mb", stamp + 100);
    std::string missing = dir.path("missing.mb");
    struct Case {
        std::string item;
        const char* icon;
        std::string label;
    };
    const std::string model = "esl::module::ModelDecl";
    const std::string port = "esl::module::PortDecl";
    // clang-format off
    const Case cases[] = {
        {item("Cpu", model, "-modify_time " + std::to_string(stamp) + " -mbfile " + older),
         "model-template", "Cpu( old.mb )  [ Mar 04 17:30 ]"},
        {item("Cpu", model, "-modify_time " + std::to_string(stamp) + " -mbfile " + newer),
         "model-template-modified", "Cpu( new.mb )  [ Mar 04 17:30 ]"},
        {item("Cpu", model, "-modify_time 0 -mbfile " + older), "model-template-modified",
         "Cpu( old.mb )"},
        {item("Cpu", model, "-mbfile " + newer), "model-template-modified", "Cpu( new.mb )"},
        {item("Cpu", model, "-modify_time " + std::to_string(stamp) + " -mbfile " + missing),
         "model-template", "Cpu  [ Mar 04 17:30 ]"},
        // A time stamp past 2^31 is read whole: 2100-01-01, newer than the file.
        {item("Cpu", model, "-modify_time 4102444800 -mbfile " + newer), "model-template",
         "Cpu( new.mb )  [ Jan 01 00:00 ]"},
        {item("Bus", port, "-master_port 1"), "initiator_socket", "Bus"},
        {item("Bus", port, "-master_port 0"), "target_socket", "Bus"},
        {item("Bus", port, ""), "target_socket", "Bus"},
        {item("Fsm", "esl::protocol::ProtocolDecl", "", "protocol_icon"), "protocol_icon", "Fsm"},
        // Malformed data: the plain icon and the bare name, no error.
        {item("Cpu", model, "-modify_time soon -mbfile " + newer), "model-template", "Cpu"},
        {item("Cpu", model, "-modify_time 1 -mbfile"), "model-template", "Cpu"},
        {"[list Cpu [list node [list /TLM/x/Cpu " + model + "]]]", "model-template", "Cpu"},
        {"[list Cpu [list node \"\\{unbalanced\"]]", "", "Cpu"},
        {"[list Cpu]", "", "Cpu"},
        {"{}", "", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto row = itemRow(c.item);
        EXPECT_EQ(std::string(row->getIcon().getOpenIcons().getString()), c.icon);
        String label = row->getLabel();
        EXPECT_EQ(std::string(label.isNull() ? "" : label.c_str()), c.label);
    }
    EXPECT_EQ(std::string(itemRow(item("Cpu", model, "-mbfile " + older))->getMBFileName().c_str()),
              older);
    EXPECT_TRUE(itemRow(item("Bus", port, "-mbfile /x.mb"))->getMBFileName().isNull());
}

// The built-in libraries show the model builder's items, no folders; an
// item shows its children less the excluded ones, then its manual.
TEST_F(DorvelinItemRowsTest, BuiltinLibrariesShowTheModelBuildersItems) {
    Document* tree = browse();
    EXPECT_EQ(shown(tree), "protocols Generic_Library");
    EXPECT_FALSE(object(tree, "protocols")->hasChildren()) << "nothing listed yet";

    mirror(". TLM protocols", item("Fsm", "esl::protocol::ProtocolDecl", "", "protocol") + " " +
                                  item("Cpu", "esl::module::ModelDecl", "-modify_time 0"));
    mirror(". TLM protocols Cpu", item("in", "esl::module::PortDecl", "-master_port 0") + " " +
                                      item("out", "esl::module::PortDecl", "-master_port 1"));
    write(root + "/docs/protocols/Cpu.pdf");
    discharge();
    EXPECT_TRUE(object(tree, "protocols")->hasChildren());
    open(tree, "protocols");
    open(tree, "protocols/Cpu");
    EXPECT_EQ(shown(tree), "protocols{Fsm Cpu{in out Cpu.pdf}} Generic_Library");
    NodeObject* manual = object(tree, "protocols/Cpu/Cpu.pdf");
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(std::string(manual->getIcon().getOpenIcons().getString()), "documentation_file");
    auto* cpu = dynamic_cast<DorvelinVFSItemNodeObject*>(object(tree, "protocols/Cpu"));
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(std::string(cpu->getPath().getString()), ". TLM protocols Cpu");

    // Excluded children are not shown; the check still finds the others.
    ObjRef<DorvelinVFSItemNodeObject> excluding(
        new DorvelinVFSItemNodeObject(list(". TLM protocols Cpu"), cpu->getItem(), list("in")));
    Node top = row(tree, "");
    top.childNode(String("excluding"), excluding);
    EXPECT_TRUE(excluding->hasChildren());
    excluding->createChildren();
    EXPECT_EQ(shown(tree, "excluding"), "out Cpu.pdf");
    // An item with neither children nor manual has no expander; nor has one
    // while TELVA_ROOT is unset.
    EXPECT_FALSE(object(tree, "protocols/Cpu/in")->hasChildren());
    EXPECT_FALSE(object(tree, "protocols/Fsm")->hasChildren());
    telvaRoot.reset();
    telvaRoot.reset(new testsupport::ScopedEnv("TELVA_ROOT", nullptr));
    EXPECT_TRUE(DorvelinVFSItemNodeObject::getManualPath(list(". TLM protocols Cpu")).isNull());
}

TEST_F(DorvelinItemRowsTest, ManualsLieUnderTheInstallationsDocs) {
    struct Case {
        const char* path;
        std::string manual;
    };
    const Case cases[] = {
        {". TLM protocols X", root + "/docs/protocols/X.pdf"},
        {". TLM Generic_Library Cpu in", root + "/docs/Generic_Library/Cpu/in.pdf"},
        {". TLM {a b} {c $d [e]}", root + "/docs/a b/c $d [e].pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(DorvelinVFSItemNodeObject::getManualPath(list(c.path)).c_str()),
                  c.manual);
    }
    ObjRef<VFSItemDocumentationNodeObject> manual(
        new VFSItemDocumentationNodeObject(String((root + "/docs/p/Cpu.pdf").c_str())));
    EXPECT_EQ(std::string(manual->getName().c_str()), "Cpu.pdf");
    EXPECT_EQ(std::string(manual->getLabel().c_str()), "Cpu.pdf");
}

// A library row with an empty name has no children; a library row over a
// node that is no library behaves as a node row.
TEST_F(DorvelinItemRowsTest, LibraryRowsWithoutAName) {
    ObjRef<_jyx_telva_v2::library_manager::LibraryAFSNode> unnamed(
        new _jyx_telva_v2::library_manager::LibraryAFSNode(nullptr, String(""), String("")));
    ObjRef<_jyx_telva_v2::ui::library::LibraryAFSNodeObject> row(
        new _jyx_telva_v2::ui::library::LibraryAFSNodeObject(unnamed));
    EXPECT_FALSE(row->hasChildren());
    EXPECT_EQ(std::string(row->getLibraryName().c_str()), "");
    EXPECT_TRUE(_jyx_telva_v2::ui::library::LibraryAFSNodeObject::isBuiltinLibraryName(
        String("protocols")));
    EXPECT_FALSE(_jyx_telva_v2::ui::library::LibraryAFSNodeObject::isBuiltinLibraryName(
        String("Protocols")));
    EXPECT_FALSE(_jyx_telva_v2::ui::library::LibraryAFSNodeObject::isBuiltinLibraryName(
        String("protocols ")));
}

}  // namespace
}  // namespace library_tree_test
