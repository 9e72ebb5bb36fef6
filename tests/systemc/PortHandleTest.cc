// Ports, exports and their bindings over designs made from descriptions:
// binding order and indexes, names and matching, transparency, tracing,
// lazy lookup of the bound object and its refinding after it died, and
// bindings that lead nowhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NamespaceTestSupport.h"
#include "afs/ChildFinder.h"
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
        // The bare interface's handle follows its binding, under the port.
        EXPECT_EQ(children(p), (std::vector<std::string>{"(binding)p(0)", "(binding)p(1)",
                                                         "(binding)p(2)", "(interface)obj"}));
        EXPECT_EQ(text(binding(p, "0")->getPath()), "top.ch");
        EXPECT_EQ(text(binding(p, "1")->getPath()), "top.sig");
        EXPECT_EQ(text(binding(p, "2")->getPath()), "top.cpu.p.obj");
        EXPECT_EQ(path(binding(p, "0")->getActual()), "top.ch");
        // The bare interface is found as that handle.
        EXPECT_EQ(path(binding(p, "2")->getActual()), "top.cpu.p.obj");
        EXPECT_EQ(binding(p, "2")->getActual()->getParentHandle(), p);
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
    // Patterns: one that also matches the empty text ('*') is no empty name
    // and matches every binding; the empty name matches binding 0 alone.
    struct Pattern {
        const char* pattern;
        const char* found;
    } patterns[] = {
        {"*", "p(0) p(1) p(2) p(3) p(4) p(5) p(6) p(7) p(8) p(9) p(10)"},
        {"binding1*", "p(1) p(10)"},
        {"*0", "p(0) p(10)"},
        {"", "p(0)"},
        {"?", "p(0) p(1) p(2) p(3) p(4) p(5) p(6) p(7) p(8) p(9)"},
    };
    for (const Pattern& c : patterns) {
        struct Names : _jyx_telva_v2::afs::AFSNodeCollector {
            std::string list;
            bool collect(const _jyx_telva_v2::afs::AFSNode* n) override {
                list += (list.empty() ? "" : " ") + text(n->getAFSHandle()->getSimpleVisibleName());
                return true;
            }
        } names;
        ChildrenFinderWithWildcards wildcards(
            HandleAFSKinds::getAFSKindKey(HandleAFSKinds::BINDING_AFS_KIND), String(c.pattern),
            &names);
        p->getAFSChildren(wildcards);
        EXPECT_EQ(names.list, c.found) << c.pattern;
    }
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
    EXPECT_EQ(names.list, (std::vector<std::string>{"p(0)", "p(1)", "p(2)", "obj", "sub"}));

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
        void visitChannelHandle(const ChannelHandle*) override { list.push_back("channel"); }
    } seen;
    const DesignNodeHandle* p = node("top.cpu.p");
    p->dispatch(seen);
    node("top.cpu.x")->dispatch(seen);
    binding(p, "0")->dispatch(seen);                  // the hierarchical channel, a channel
    binding(p, "2")->dispatch(seen);                  // the bare interface, a channel too
    binding(node("top.cpu.r"), "2")->dispatch(seen);  // nothing behind it: the binding itself
    EXPECT_EQ(seen.list,
              (std::vector<std::string>{"port", "export", "channel", "channel", "handle"}));
}

}  // namespace

namespace {

using namespace systemc_test;

// Two initiators on one target: pA (cpu) has its forward and backward
// interfaces set, pB (dma) none. The target socket's export is bound to a
// bare interface object; a tracer's socket is a design object as any
// module's.
const char* const kSockets =
    "design D separator .\n"
    "module top top type 3Top\n"
    "module top.cpu cpu parent top\n"
    "isocket top.cpu.is is parent top.cpu pairs pA\n"
    "module top.dma dma parent top\n"
    "isocket top.dma.is is parent top.dma pairs pB\n"
    "module top.mem mem parent top\n"
    "interface fwobj obj iface 0x500\n"
    "tsocket top.mem.ts ts parent top.mem bind fwobj pairs pA pairs pB\n"
    "module top.tr tr parent top sub 2\n"
    "isocket top.tr.s s parent top.tr\n"
    "pair pA initiator top.cpu.is target top.mem.ts forward top.mem backward top.cpu\n"
    "pair pB initiator top.dma.is target top.mem.ts\n";

class SocketHandleTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        load(kSockets);
    }
    const TLMSocketBindingHandle* socketBinding(const Handle* socket, const char* name) {
        return dynamic_cast<const TLMSocketBindingHandle*>(socket->findHandleChild(
            HandleAFSKinds::getAFSKindKey(HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND),
            String(name)));
    }
};

TEST_F(SocketHandleTest, ChildrenAreBindingsThenSocketBindingsInDatabaseOrder) {
    const DesignNodeHandle* ts = node("top.mem.ts");
    const DesignNodeHandle* cpu = node("top.cpu.is");
    ASSERT_NE(dynamic_cast<const TLMTargetSocketHandle*>(ts), nullptr);
    ASSERT_NE(dynamic_cast<const TLMInitiatorSocketHandle*>(cpu), nullptr);
    EXPECT_EQ(children(ts),
              (std::vector<std::string>{"(binding)ts(0)", "(interface)obj",
                                        "(tlm_socket_binding)ts(0)", "(tlm_socket_binding)ts(1)"}));
    EXPECT_EQ(text(socketBinding(ts, "0")->getPath()), "top.cpu.is");
    EXPECT_EQ(text(socketBinding(ts, "1")->getPath()), "top.dma.is");
    EXPECT_EQ(socketBinding(ts, "0")->getActual(), cpu);
    EXPECT_EQ(socketBinding(ts, "1")->getActual(), node("top.dma.is"));
    // An initiator bound to nothing still lists its socket binding.
    EXPECT_EQ(children(cpu), std::vector<std::string>{"(tlm_socket_binding)is(0)"});
    EXPECT_EQ(socketBinding(cpu, "")->getActual(), ts);
    // A tracer's socket is its child, as any module's.
    EXPECT_EQ(children(node("top.tr")), std::vector<std::string>{"(initiator_socket)s"});
}

TEST_F(SocketHandleTest, KindsTracingAndWatching) {
    const DesignNodeHandle* ts = node("top.mem.ts");
    const DesignNodeHandle* cpu = node("top.cpu.is");
    EXPECT_EQ(text(ts->getHandleAFSKind()), "target_socket");
    EXPECT_EQ(ts->getHandleAFSKey(), 0x248000u);
    EXPECT_EQ(text(cpu->getHandleAFSKind()), "initiator_socket");
    EXPECT_EQ(cpu->getHandleAFSKey(), 0x188000u);
    for (const Handle* socket : {static_cast<const Handle*>(ts), static_cast<const Handle*>(cpu)}) {
        EXPECT_EQ(socket->getAFSTransparentReplacement(), nullptr);
        EXPECT_EQ(socket->getTraceableHandle(), socket);
        EXPECT_EQ(socket->getWatchableHandle(), nullptr);
        EXPECT_EQ(socket->getReallyWatchableHandle(), nullptr);
        EXPECT_TRUE(socket->mustBeTracedWithoutCodeHandleChildren());
        EXPECT_TRUE(socket->isAnalyzable());
        EXPECT_FALSE(socket->mustBeTracedWithParent());
    }
    // A path through a socket stays at the socket.
    struct Count : _jyx_telva_v2::afs::AFSNodeCollector {
        int count = 0;
        bool collect(const _jyx_telva_v2::afs::AFSNode*) override { return ++count, true; }
    } friendly;
    ts->getAFSUserFriendlyChildren(friendly);
    EXPECT_EQ(friendly.count, 4);
}

TEST_F(SocketHandleTest, SocketBindingNamesDescriptorsAndPairParts) {
    const DesignNodeHandle* ts = node("top.mem.ts");
    ConstObjRef<Handle> one = socketBinding(ts, "tlm_socket_binding1");
    ASSERT_NE(one.operator->(), nullptr);
    EXPECT_EQ(socketBinding(ts, "1"), one);
    EXPECT_EQ(socketBinding(ts, "binding1"), nullptr);
    EXPECT_EQ(text(one->getHandleAFSKind()), "tlm_socket_binding");
    EXPECT_EQ(one->getHandleAFSKey(), 0x20u);
    EXPECT_EQ(text(one->getHandleAFSCanonicalName()), "tlm_socket_binding1");
    EXPECT_EQ(text(one->getSimpleVisibleName()), "ts(1)");
    EXPECT_FALSE(one->isTraceableScalar());
    TclObject descriptor;
    descriptor.makeEmptyList();
    one->pushDescriptorElements(descriptor);
    EXPECT_EQ(text(descriptor), "{a Design} {a top} {a mem} {a ts} {v 1}");
    EXPECT_EQ(resolve(descriptor.getString()), static_cast<const Handle*>(one));
    // The socket's binding 0 and socket binding 0 are told apart by kind.
    EXPECT_EQ(text(resolve("{a Design} {a top} {a mem} {a ts} {f 0}")->getHandleAFSKind()),
              "binding");

    const TLMSocketBindingHandle* a = socketBinding(ts, "0");
    EXPECT_EQ(a->getInitiatorHandle(), node("top.cpu.is"));
    EXPECT_EQ(a->getTargetHandle(), ts);
    EXPECT_EQ(a->getForwardInterfaceHandle(), node("top.mem"));
    EXPECT_EQ(a->getBackwardInterfaceHandle(), node("top.cpu"));
    // Parts never set give nothing.
    const TLMSocketBindingHandle* b = socketBinding(ts, "1");
    EXPECT_EQ(b->getInitiatorHandle(), node("top.dma.is"));
    EXPECT_EQ(b->getForwardInterfaceHandle(), nullptr);
    EXPECT_EQ(b->getBackwardInterfaceHandle(), nullptr);
    // No backward interface to take methods from: no children.
    EXPECT_TRUE(children(b).empty());
    // A socket binding of no pair at all.
    ConstObjRef<TLMSocketBindingHandle> lone =
        new TLMSocketBindingHandle(nullptr, 0, String(), nullptr, DesignElementPointer());
    EXPECT_EQ(lone->getInitiatorHandle(), nullptr);
    EXPECT_EQ(lone->getTraceableHandle(), nullptr);
    EXPECT_TRUE(children(lone).empty());
}

TEST_F(SocketHandleTest, SocketPairsFoundThroughTheRegistry) {
    const TLMTargetSocketHandle* ts =
        dynamic_cast<const TLMTargetSocketHandle*>(node("top.mem.ts"));
    ConstObjRef<TLMSocketBindingHandle> a = socketBinding(ts, "0");
    ConstObjRef<TLMSocketBindingHandle> b = socketBinding(ts, "1");
    EXPECT_EQ(ts->getFirstSocketPairHandle(), nullptr);
    EXPECT_EQ(a->getTraceableHandle(), nullptr);
    // Stand-ins for the pairs' handles.
    const Handle* pairB = node("top.dma");
    const Handle* pairA = node("top.cpu");
    introspection->addSocketPairHandle(pairB, b->getSocketPair());
    // The first pair without a handle is passed over.
    EXPECT_EQ(ts->getFirstSocketPairHandle(), pairB);
    EXPECT_EQ(b->getTraceableHandle(), pairB);
    EXPECT_EQ(a->getTraceableHandle(), nullptr);
    introspection->addSocketPairHandle(pairA, a->getSocketPair());
    EXPECT_EQ(ts->getFirstSocketPairHandle(), pairA);
    EXPECT_EQ(dynamic_cast<const TLMInitiatorSocketHandle*>(node("top.dma.is"))
                  ->getFirstSocketPairHandle(),
              pairB);
}

}  // namespace

namespace {

using namespace systemc_test;

// A pair whose initiator and target are one socket: its socket binding
// stands for the socket itself; browsing, tracing and walking stay finite.
TEST_F(NamespaceTest, SocketPairWithOneSocketAtBothEnds) {
    load(
        "module top top\n"
        "isocket top.s s parent top pairs p\n"
        "pair p initiator top.s target top.s\n");
    const DesignNodeHandle* s = node("top.s");
    ASSERT_NE(s, nullptr);
    const Handle* binding = s->findHandleChild(
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND), String(""));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(dynamic_cast<const TLMSocketBindingHandle*>(binding)->getActual(), s);
    EXPECT_EQ(binding->getReallyTraceableHandle(), nullptr);
    EXPECT_EQ(s->getReallyTraceableHandle(), s);
    struct Count : _jyx_telva_v2::afs::AFSNodeCollector {
        int count = 0;
        bool collect(const _jyx_telva_v2::afs::AFSNode*) override { return ++count, true; }
    } friendly;
    binding->getAFSUserFriendlyChildren(friendly);
    EXPECT_EQ(friendly.count, 1);  // the socket's own socket binding
}

}  // namespace
