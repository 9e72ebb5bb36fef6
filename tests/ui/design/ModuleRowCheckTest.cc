// Whether a module's design row has folders, told from its design elements
// (impl::designChildrenMakeFolder, what hasChildren asks first) against the
// walk over the handles its children are: per child element, per module,
// and through the row, over designs that hold every class of child and the
// children that make no folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/design/ChildrenKinds.h"
#include "ui/design/DesignTreeTestSupport.h"

namespace design_tree_test {
namespace {

using _jyx_telva_v2::design::DesignElementPointer;
using _jyx_telva_v2::systemc::DesignNodeHandle;
using _jyx_telva_v2::systemc::ModuleHandle;
using _jyx_telva_v2::types::build::Type;

// One module per class of child, and modules whose children make no folder.
const char kEveryChild[] =
    "design D separator .\n"
    "module proc proc\nprocess proc.p p parent proc ptype 3\n"
    "module mbproc mbproc\nprocess mbproc.p p parent mbproc ptype 3 mb\n"
    "module sub sub\nmodule sub.m m parent sub\n"
    "module hier hier\nmodule hier.bus bus parent hier hchannel hc\n"
    "hchannel hc bus iface 0x1000 module hier.bus\n"
    "module port1 port1\nport port1.p p parent port1 sub 1\n"
    "module port8 port8\nport port8.p p parent port8 sub 8\n"
    "module export export\nexport export.e e parent export\n"
    "module tlmexport tlmexport\nexport tlmexport.e e parent tlmexport tlm 1\n"
    "module isock isock\nisocket isock.s s parent isock\n"
    "module tsock tsock\ntsocket tsock.s s parent tsock\n"
    "module tracer tracer sub 2\nisocket tracer.s s parent tracer\n"
    "tsocket tracer.t t parent tracer\n"
    "module reg reg\nregister reg.r r parent reg\n"
    "module prim prim\nprim prim.s s parent prim sub 1\n"
    "module fifo fifo\nprim fifo.f f parent fifo sub 5 size 4\n"
    "module tlmfifo tlmfifo\nprim tlmfifo.f f parent tlmfifo sub 11 size 4\n"
    "module channel channel\nchannel channel.c c parent channel\n"
    "module event event\nevent event.e e parent event\n"
    "module attr attr\nattribute attr.a a parent attr\n"
    "module bus bus\nattribute bus.a a parent bus sub 4\n"
    "module hidden hidden\nattribute hidden.a a parent hidden sub 5\n"
    "module protocol protocol\nattribute protocol.a a parent protocol sub 6\n"
    "module socketattr socketattr\nattribute socketattr.a a parent socketattr sub 2\n"
    "module unvisible unvisible\n"
    "process unvisible.unvisible_p unvisible_p parent unvisible ptype 3\n"
    "module empty empty\n"
    // Only the last child makes a folder.
    "module mixed mixed\nport mixed.p p parent mixed sub 8\n"
    "export mixed.e e parent mixed tlm 1\nattribute mixed.a a parent mixed sub 6\n"
    "event mixed.ev ev parent mixed\n";

struct ModuleCase {
    const char* module;  // SystemC path; "" for the design root
    bool fromElements;   // designChildrenMakeFolder's answer
    bool hasFolders;     // the walk over the children's handles
};

// clang-format off
const ModuleCase kEveryChildCases[] = {
    {"", true, true},
    {"proc", true, true},         {"mbproc", true, true},
    {"sub", true, true},          {"hier", true, true},
    {"port1", true, true},        {"port8", false, false},
    {"export", true, true},       {"tlmexport", false, false},
    {"isock", true, true},        {"tsock", true, true},
    {"tracer", true, true},       {"reg", true, true},
    {"prim", true, true},         {"fifo", true, true},
    {"tlmfifo", true, true},      {"channel", true, true},
    {"event", true, true},        {"attr", true, true},
    {"bus", true, true},          {"hidden", false, false},
    {"protocol", false, false},   {"socketattr", true, true},
    {"unvisible", false, false},  {"empty", false, false},
    {"mixed", true, true},
};
// clang-format on

class ModuleRowCheckTest : public DesignTreeTest {
  protected:
    const ModuleHandle* moduleAt(const char* path) {
        const Handle* handle = std::string(path).empty()
                                   ? static_cast<const Handle*>(introspection->getDesignRoot())
                                   : node(path);
        auto* module = dynamic_cast<const ModuleHandle*>(handle);
        EXPECT_NE(module, nullptr) << path;
        return module;
    }

    // The full answer: one walk over the user-facing children's handles.
    static bool walkMakesFolder(const Handle* handle) {
        design::impl::DiscoverChildrenTypes kinds;
        handle->dispatchToUserFriendlyChildren(
            static_cast<_jyx_telva_v2::systemc::DesignNodeVisitor&>(kinds));
        return kinds.makeAnyFolder(handle);
    }

    // The module's answers as the case states them; the elements' answer
    // makes no handle and never says yes where the walk says no, and the
    // row's hasChildren is the walk's answer.
    void checkModule(const ModuleCase& c) {
        SCOPED_TRACE(std::string("module '") + c.module + "'");
        _jyx_telva_object::ConstObjRef<ModuleHandle> module(moduleAt(c.module));
        ASSERT_NE(module, nullptr);
        struct Count : _jyx_telva_v2::afs::AFSNodeCollector {
            bool collect(const _jyx_telva_v2::afs::AFSNode*) override {
                ++count;
                return true;
            }
            int count = 0;
        };
        Count before;
        module->getAFSChildrenWithoutCreation(before);
        bool fromElements = design::impl::designChildrenMakeFolder(module);
        Count after;
        module->getAFSChildrenWithoutCreation(after);
        EXPECT_EQ(after.count, before.count) << "the elements' answer made children";
        bool walked = walkMakesFolder(module);
        EXPECT_EQ(fromElements, c.fromElements);
        EXPECT_EQ(walked, c.hasFolders);
        EXPECT_TRUE(!fromElements || walked);
        ObjRef<design::HandleNodeObject> row(new design::HandleNodeObject(nullptr, module));
        EXPECT_EQ(row->hasChildren(), walked);
    }

    // Per child: the classes the module reads from its elements pair with
    // the design-node handles it makes, in order, and each element's answer
    // is what the walk finds visiting that one handle.
    void checkChildren(const ModuleHandle* module) {
        struct Classes : ModuleHandle::ChildClassCollector {
            bool collect(const DesignElementPointer& child,
                         ModuleHandle::ChildClass kind) override {
                answers.push_back(design::impl::makesModuleFolder(kind, child));
                return true;
            }
            std::vector<bool> answers;
        } classes;
        EXPECT_TRUE(module->forEachDesignNodeChildClass(classes));
        struct Nodes : _jyx_telva_utl::Collector<const Handle*> {
            bool collect(const Handle* handle) override {
                if (dynamic_cast<const DesignNodeHandle*>(handle) != nullptr)
                    handles.emplace_back(handle);
                return true;
            }
            std::vector<_jyx_telva_object::ConstObjRef<Handle>> handles;
        } nodes;
        module->getHandleChildren(nodes);
        ASSERT_EQ(classes.answers.size(), nodes.handles.size());
        for (size_t i = 0; i < nodes.handles.size(); ++i) {
            const Handle* child = nodes.handles[i];
            SCOPED_TRACE(systemc_test::text(child->getSimpleVisibleName()));
            design::impl::DiscoverChildrenTypes kinds;
            child->dispatch(static_cast<_jyx_telva_v2::systemc::DesignNodeVisitor&>(kinds));
            EXPECT_EQ(classes.answers[i], kinds.makeAnyFolder(module));
        }
    }
};

TEST_F(ModuleRowCheckTest, ElementsAnswerAsTheChildrensHandlesDo) {
    load(kEveryChild);
    for (const ModuleCase& c : kEveryChildCases) checkModule(c);
    for (const ModuleCase& c : kEveryChildCases) {
        SCOPED_TRACE(std::string("children of '") + c.module + "'");
        const ModuleHandle* module = moduleAt(c.module);
        ASSERT_NE(module, nullptr);
        checkChildren(module);
    }
}

// The members of a module's class make folders the elements cannot tell:
// the elements say no, the walk and the row say yes.
TEST_F(ModuleRowCheckTest, FoldersOfTheClassComeFromTheWalk) {
    TypesBuilder& b = typesBuilder();
    b.compound(Type::kClass, "5Typed", "Typed", 8).field("count", "i", 0).done();
    load(
        "design D separator .\n"
        "module typed typed type 5Typed addr 0x1000\n"
        "port typed.p p parent typed sub 8\n"
        "module bare bare type 5Typed addr 0x2000\n"
        "process bare.run run parent bare ptype 3\n");
    checkModule({"typed", false, true});
    checkModule({"bare", true, true});
    checkChildren(moduleAt("typed"));
    checkChildren(moduleAt("bare"));
}

// Through the tree: a module row has an open button exactly when opening it
// shows a folder.
TEST_F(ModuleRowCheckTest, OpenButtonsOfModuleRowsMatchTheirFolders) {
    load(kEveryChild);
    Document* document = makeTree(introspection->getDesignRoot());
    open(document, "Modules");
    Tree tree = Tree::ofDocument(document);
    Node modules = row(document, "Modules");
    int checked = 0;
    for (Blt_TreeNode child = Blt_TreeFirstChild(modules.node); child != nullptr;
         child = Blt_TreeNextSibling(child)) {
        Node module(tree, child);
        auto* object = dynamic_cast<design::HandleNodeObject*>(module.getNodeObject());
        ASSERT_NE(object, nullptr);
        SCOPED_TRACE(Blt_TreeNodeLabel(child));
        bool openable = object->hasChildren();
        object->childrenCreated = true;
        object->updateChildren();
        EXPECT_EQ(openable, Blt_TreeFirstChild(child) != nullptr);
        ++checked;
    }
    EXPECT_EQ(checked, int(sizeof(kEveryChildCases) / sizeof(kEveryChildCases[0])) - 1);
}

}  // namespace
}  // namespace design_tree_test
