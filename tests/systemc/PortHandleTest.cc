// Ports, exports and their bindings over designs made from descriptions:
// binding order and indexes, names and matching, transparency, tracing,
// lazy lookup of the bound object and its refinding after it died, and
// bindings that lead nowhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NamespaceTestSupport.h"
#include "afs/HandleAFSKinds.h"
#include "systemc/PortHandle.h"

namespace {

using namespace systemc_test;

// p is bound to a primitive channel, a hierarchical channel and a bare
// sc_interface object (listed hierarchical channel first); q to nothing;
// x is an export bound to the hierarchical channel, y an unbound export of
// a target socket; r is bound to a channel element that names no design
// node and to two hierarchical channels, one in another module (listed
// first).
const char* const kDesign =
    "design D separator .\n"
    "module top top type 3Top\n"
    "module top.ch ch parent top hchannel hc\n"
    "hchannel hc ch iface 0x1000 module top.ch\n"
    "module top.ch.sub sub parent top.ch\n"
    "prim top.sig sig parent top sub 1 chan 0x100 iface 0x104\n"
    "interface if0 obj iface 0x200\n"
    "channel c0 nowhere iface 0x300 parent -\n"
    "module top.other other parent top\n"
    "module top.other.s2 s2 parent top.other hchannel hc3\n"
    "hchannel hc3 s2 iface 0x3000 module top.other.s2\n"
    "module top.cpu cpu parent top\n"
    "port top.cpu.p p parent top.cpu sub 1 bind top.sig bind hc bind if0\n"
    "port top.cpu.q q parent top.cpu\n"
    "export top.cpu.x x parent top.cpu bind hc\n"
    "export top.cpu.y y parent top.cpu tlm 1\n"
    "port top.cpu.r r parent top.cpu bind c0 bind hc3 bind hc\n";

class PortHandleTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        load(kDesign);
    }
    const PlaceholderHandle* binding(const Handle* owner, const char* name) {
        return dynamic_cast<const PlaceholderHandle*>(owner->findHandleChild(
            HandleAFSKinds::getAFSKindKey(HandleAFSKinds::BINDING_AFS_KIND), String(name)));
    }
    std::string path(const Handle* handle) {
        return handle == nullptr ? "(none)" : text(handle->getSystemCPath());
    }
};

TEST_F(PortHandleTest, BindingsInInterfaceOrderAndSameIndexesAfterRebuilding) {
    for (int round = 0; round < 2; ++round) {
        const DesignNodeHandle* p = node("top.cpu.p");
        ASSERT_NE(dynamic_cast<const PortHandle*>(p), nullptr);
        EXPECT_EQ(children(p),
                  (std::vector<std::string>{"(binding)p(0)", "(binding)p(1)", "(binding)p(2)"}));
        EXPECT_EQ(text(binding(p, "0")->getPath()), "top.ch");
        EXPECT_EQ(text(binding(p, "1")->getPath()), "top.sig");
        EXPECT_EQ(text(binding(p, "2")->getPath()), "top.cpu.p.obj");
        EXPECT_EQ(path(binding(p, "0")->getActual()), "top.ch");
        // The bare interface has no design node at its path.
        EXPECT_EQ(binding(p, "2")->getActual(), nullptr);
        // Let every list die, then build them again.
        p = nullptr;
        ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    }
}

TEST_F(PortHandleTest, KindsKeysNamesAndDescriptors) {
    const DesignNodeHandle* p = node("top.cpu.p");
    const DesignNodeHandle* x = node("top.cpu.x");
    ConstObjRef<Handle> b1 = binding(p, "1");
    EXPECT_EQ(text(p->getHandleAFSKind()), "port");
    EXPECT_EQ(p->getHandleAFSKey(), 0x88000u);
    EXPECT_EQ(text(x->getHandleAFSKind()), "export");
    EXPECT_EQ(x->getHandleAFSKey(), 0x48000u);
    EXPECT_EQ(text(b1->getHandleAFSKind()), "binding");
    EXPECT_EQ(b1->getHandleAFSKey(), 0x10u);
    EXPECT_EQ(text(b1->getHandleAFSCanonicalName()), "binding1");
    EXPECT_EQ(text(b1->getSimpleVisibleName()), "p(1)");
    _jyx_telva_utl::StringBuffer visible;
    b1->printVisibleName(visible);
    EXPECT_EQ(std::string(visible.makeString()), "top.cpu.p(1)");
    TclObject descriptor;
    descriptor.makeEmptyList();
    b1->pushDescriptorElements(descriptor);
    EXPECT_EQ(text(descriptor), "{a Design} {a top} {a cpu} {a p} {f 1}");
    EXPECT_EQ(resolve(descriptor.getString()), static_cast<const Handle*>(b1));
    EXPECT_EQ(resolve("{a Design} {a top} {a cpu} {a p} {f 9}"), nullptr);
    EXPECT_TRUE(b1->mustBeTracedWithParent());
    EXPECT_FALSE(p->mustBeTracedWithParent());
}

TEST_F(PortHandleTest, BindingNamesMatchIndexPrefixAndEmptyName) {
    // Eleven bindings, so that "binding10" names one.
    std::string design = "module top top\nprim top.s s parent top sub 1\nport top.p p parent top";
    for (int i = 0; i < 11; ++i) design += " bind top.s";
    load(design + "\n");
    const DesignNodeHandle* p = node("top.p");
    struct Case {
        const char* name;
        const char* found;
    } cases[] = {{"", "p(0)"},
                 {"0", "p(0)"},
                 {"binding0", "p(0)"},
                 {"1", "p(1)"},
                 {"binding1", "p(1)"},
                 {"binding10", "p(10)"},
                 {"10", "p(10)"},
                 {"binding11", nullptr},
                 {"bind1", nullptr},
                 {"01", nullptr},
                 {"tlm_socket_binding1", nullptr}};
    for (const Case& c : cases) {
        const PlaceholderHandle* found = binding(p, c.name);
        EXPECT_EQ(found == nullptr ? std::string("(none)") : text(found->getSimpleVisibleName()),
                  c.found == nullptr ? std::string("(none)") : std::string(c.found))
            << c.name;
    }
    // Binding 1 does not answer to "binding10".
    const PlaceholderHandle* one = binding(p, "1");
    ConcreteChildFinder finder(HandleAFSKinds::kAllKinds, String("binding10"));
    EXPECT_FALSE(one->matchHandle(finder));
}

TEST_F(PortHandleTest, TransparencyTracingAndUserFriendlyChildren) {
    const DesignNodeHandle* p = node("top.cpu.p");
    const DesignNodeHandle* ch = node("top.ch");
    EXPECT_EQ(p->getAFSTransparentReplacement(), ch);
    EXPECT_EQ(p->getTraceableHandle(), ch);
    EXPECT_EQ(binding(p, "0")->getAFSTransparentReplacement(), ch);
    // Binding 1 of r resolves but is not transparent; binding 0 is.
    const DesignNodeHandle* r = node("top.cpu.r");
    EXPECT_EQ(binding(r, "1")->getActual(), ch);
    EXPECT_EQ(binding(r, "1")->getAFSTransparentReplacement(), nullptr);
    EXPECT_EQ(binding(r, "1")->getTraceableHandle(), ch);
    EXPECT_EQ(r->getAFSTransparentReplacement(), node("top.other.s2"));
    struct Names : _jyx_telva_v2::afs::AFSNodeCollector {
        std::vector<std::string> list;
        bool collect(const _jyx_telva_v2::afs::AFSNode* n) override {
            list.push_back(text(n->getAFSHandle()->getSimpleVisibleName()));
            return true;
        }
    } names;
    p->getAFSUserFriendlyChildren(names);
    EXPECT_EQ(names.list, (std::vector<std::string>{"p(0)", "p(1)", "p(2)", "sub"}));

    // Unbound port and export: no children, replacement or traceable handle.
    for (const char* unbound : {"top.cpu.q", "top.cpu.y"}) {
        const DesignNodeHandle* h = node(unbound);
        EXPECT_TRUE(children(h).empty()) << unbound;
        EXPECT_EQ(h->getAFSTransparentReplacement(), nullptr) << unbound;
        EXPECT_EQ(h->getTraceableHandle(), nullptr) << unbound;
        EXPECT_EQ(h->getReallyTraceableHandle(), nullptr) << unbound;
        Names none;
        h->getAFSUserFriendlyChildren(none);
        EXPECT_TRUE(none.list.empty()) << unbound;
    }
}

TEST_F(PortHandleTest, ExportHasOneBindingAndTargetSocketFlag) {
    const ExportHandle* x = dynamic_cast<const ExportHandle*>(node("top.cpu.x"));
    const ExportHandle* y = dynamic_cast<const ExportHandle*>(node("top.cpu.y"));
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(children(x), std::vector<std::string>{"(binding)x(0)"});
    EXPECT_EQ(x->getTraceableHandle(), node("top.ch"));
    EXPECT_EQ(x->getAFSTransparentReplacement(), node("top.ch"));
    EXPECT_FALSE(x->isTLMTargetSocketEport());
    EXPECT_TRUE(y->isTLMTargetSocketEport());
}

TEST_F(PortHandleTest, BoundHandleFoundAgainAfterItDied) {
    const DesignNodeHandle* r = node("top.cpu.r");
    ConstObjRef<PlaceholderHandle> b0 = binding(r, "0");
    const DesignNodeHandle* first = b0->getActual();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(b0->getActual(), first);
    _jyx_telva_object::ConstWeakObjRef<DesignNodeHandle> old = first;
    r = nullptr;
    first = nullptr;
    // Nothing holds the children of top.other: the signal's handle dies.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_EQ(static_cast<const DesignNodeHandle*>(old), nullptr);
    const DesignNodeHandle* again = b0->getActual();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(path(again), "top.other.s2");
    EXPECT_EQ(again, node("top.other.s2"));
}

TEST_F(PortHandleTest, BindingsLeadingNowhereGiveNothing) {
    const DesignNodeHandle* r = node("top.cpu.r");
    const PlaceholderHandle* nowhere = binding(r, "2");
    EXPECT_TRUE(nowhere->getPath().isNull());  // a channel without parent
    ASSERT_NE(nowhere, nullptr);
    EXPECT_EQ(nowhere->getActual(), nullptr);
    EXPECT_EQ(nowhere->getTraceableHandle(), nullptr);
    EXPECT_EQ(nowhere->getAFSTransparentReplacement(), nullptr);
    EXPECT_TRUE(children(nowhere).empty());
    // A binding whose path names something other than a design node (a
    // data child of nothing) and one with a null path, without parent.
    ConstObjRef<BindingHandle> orphan = new BindingHandle(nullptr, 0, String(), nullptr);
    EXPECT_EQ(orphan->getActual(), nullptr);
    EXPECT_EQ(orphan->getSimpleVisibleName().isNull(), true);
    _jyx_telva_utl::StringBuffer visible;
    orphan->printVisibleName(visible);
    EXPECT_EQ(std::string(visible.makeString()), "");
}

TEST_F(PortHandleTest, HierarchyWalkPushesPortsOnceAndNoBindings) {
    std::vector<std::string> pushed;
    struct Out : DesignNodeOutIterator {
        std::vector<std::string>& list;
        explicit Out(std::vector<std::string>& list) : list(list) {}
        void push(const DesignNodeHandle* h) override {
            list.push_back(text(h->getHandleAFSKind()) + " " + text(h->getSystemCPath()));
        }
    } out(pushed);
    node("top.cpu")->traverseHierarchy(out);
    EXPECT_EQ(pushed,
              (std::vector<std::string>{"module top.cpu", "port top.cpu.p", "port top.cpu.q",
                                        "port top.cpu.r", "export top.cpu.x", "export top.cpu.y"}));
}

TEST_F(PortHandleTest, VisitorReachesPortsAndTheObjectBehindABinding) {
    struct Seen : DesignNodeVisitor {
        std::vector<std::string> list;
        void visitHandle(const Handle*) override { list.push_back("handle"); }
        void visitPortHandle(const PortHandle*) override { list.push_back("port"); }
        void visitExportHandle(const ExportHandle*) override { list.push_back("export"); }
        void visitModuleHandle(const ModuleHandle*) override { list.push_back("module"); }
    } seen;
    const DesignNodeHandle* p = node("top.cpu.p");
    p->dispatch(seen);
    node("top.cpu.x")->dispatch(seen);
    binding(p, "0")->dispatch(seen);  // the hierarchical channel, a module
    binding(p, "2")->dispatch(seen);  // nothing behind it
    EXPECT_EQ(seen.list, (std::vector<std::string>{"port", "export", "module"}));
}

}  // namespace
