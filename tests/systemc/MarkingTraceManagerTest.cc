// The marking trace manager over a design namespace: data handles of a
// types database made in memory hung below design nodes, marked and
// unmarked by the handle walks, and the bound-method marks around the
// manager's walks.
#include <gtest/gtest.h>

#include <memory>

#include "afs/DataTree.h"
#include "lambda/LambdaKinds.h"
#include "systemc/Introspection.h"
#include "systemc/MarkingTraceManager.h"
#include "systemc/TypedNamespaceSupport.h"
#include "types/LambdaAndType.h"

namespace systemc_test {
namespace {

using afs_test::DataHandle;
using Paths = std::set<std::string>;

class MarkingTest : public TypedNamespaceTest {
  protected:
    void SetUp() override {
        TypedNamespaceTest::SetUp();
        b->array("[0..9]i", "i", 0, 9);
        load(
            "design D separator .\n"
            "module top top type 3Top\n"
            "module top.cpu cpu parent top\n"
            "port top.in in parent top sub 1 bind sig\n"
            "prim sig sig parent top sub 1 chan 0x804c100 iface 0x804c0f0\n");
        manager = new MarkingTraceManager;
    }
    void TearDown() override {
        manager = nullptr;
        TypedNamespaceTest::TearDown();
    }
    // A data handle of `kind` and `name` added below `parent`, an int
    // ("i"), an int array ("[0..9]i") or, without a type, a handle of no
    // value whose walk goes to its children.
    const DataHandle* add(const Handle* parent, const char* kind, const char* name,
                          const char* type = nullptr) {
        const _jyx_telva_v2::types::LambdaAndType* path = nullptr;
        if (type != nullptr)
            path = new _jyx_telva_v2::types::LambdaAndType(
                new _jyx_telva_v2::lambda::FixedPointerLambda(0x4000),
                _jyx_telva_v2::types::TypePointer(b->data(), String(type)));
        DataHandle* handle = new DataHandle(parent, kind, name, path);
        parent->addChild(handle);
        return handle;
    }
    // The SystemC paths of the traced handles.
    Paths traced() {
        Paths paths;
        for (const Handle* h : members(introspection->getTracedHandles()))
            paths.insert(text(h->getSystemCPath()));
        return paths;
    }

    ObjRef<MarkingTraceManager> manager;
};

TEST_F(MarkingTest, TraceMarksTheWalkAndUntraceTakesItBack) {
    const DesignNodeHandle* cpu = node("top.cpu");
    const DataHandle* d = add(cpu, "field", "d");
    add(d, "field", "i", "i");
    add(d, "field", "j", "i");
    const DataHandle* s = add(d, "field", "s");
    add(s, "field", "k", "i");
    manager->trace(d);
    EXPECT_EQ(traced(),
              (Paths{"top.cpu.d", "top.cpu.d.i", "top.cpu.d.j", "top.cpu.d.s", "top.cpu.d.s.k"}));
    // A design node walks its data but not the design nodes below it.
    manager->trace(node("top"));
    EXPECT_EQ(traced().count("top"), 1u);
    EXPECT_EQ(traced().count("top.cpu"), 0u);
    manager->untrace(d);
    EXPECT_EQ(traced(), Paths{"top"});
    EXPECT_EQ(introspection->getUntracedHandles().size(), 5u);
    manager->untraceAllHandles(introspection);
    EXPECT_TRUE(traced().empty());
    EXPECT_EQ(introspection->getUntracedHandles().size(), 6u);
}

TEST_F(MarkingTest, AHandleTracedInPlaceOfAnother) {
    const DesignNodeHandle* cpu = node("top.cpu");
    const DataHandle* c = add(cpu, "field", "c");
    add(c, "field", "x", "i");
    DataHandle* a = const_cast<DataHandle*>(add(cpu, "port", "a"));
    DataHandle* e = const_cast<DataHandle*>(add(cpu, "port", "e"));
    a->traceable = e->traceable = [c](const DataHandle*) { return c; };
    // Both the handle and what is traced in its place are marked.
    manager->trace(a);
    EXPECT_EQ(traced(), (Paths{"top.cpu.a", "top.cpu.c", "top.cpu.c.x"}));
    // c is traced and has no range: tracing e marks e alone, the data
    // shown below c since is not walked.
    add(c, "field", "y", "i");
    manager->trace(e);
    EXPECT_EQ(traced(), (Paths{"top.cpu.a", "top.cpu.e", "top.cpu.c", "top.cpu.c.x"}));
    // Untracing e unmarks e and c's walk; a keeps its own mark.
    manager->untrace(e);
    EXPECT_EQ(traced(), Paths{"top.cpu.a"});
    // c untraced: untracing a takes a's own mark only.
    introspection->markHandleTraced(c->getHandleChild(String("x")));
    manager->untrace(a);
    EXPECT_EQ(traced(), Paths{"top.cpu.c.x"});
}

TEST_F(MarkingTest, ATracedArrayIsWalkedAgainForTheElementsShownSince) {
    const DataHandle* regs = add(node("top.cpu"), "field", "regs", "[0..9]i");
    ASSERT_TRUE(regs->canHaveRange());
    EXPECT_TRUE(regs->setRange(String("8:9")));
    manager->trace(regs);
    EXPECT_EQ(traced(), (Paths{"top.cpu.regs", "top.cpu.regs.8", "top.cpu.regs.9"}));
    // All ten shown now: the next trace marks the other eight.
    EXPECT_TRUE(regs->setRange(String("0:9")));
    manager->trace(regs);
    EXPECT_EQ(traced().size(), 11u);
}

TEST_F(MarkingTest, AfterASocketNoCodeDataIsMarkedForTheRestOfTheWalk) {
    // m: t (a target socket: f1, a sub-module holding g), f2, n (h).
    const DataHandle* m = add(node("top.cpu"), "module", "m");
    DataHandle* t = const_cast<DataHandle*>(add(m, "target_socket", "t"));
    t->withoutCode = true;
    add(t, "field", "f1", "i");
    const DataHandle* sub = add(t, "module", "sub");
    add(sub, "field", "g", "i");
    add(m, "field", "f2", "i");
    const DataHandle* n = add(m, "module", "n");
    add(n, "field", "h", "i");
    manager->trace(m);
    // The base visitor would let f2 and h in again after the socket.
    EXPECT_EQ(traced(), (Paths{"top.cpu.m", "top.cpu.m.t", "top.cpu.m.t.sub", "top.cpu.m.n"}));
    // The walk that starts after the socket's marks its code data.
    manager->trace(n);
    EXPECT_EQ(traced().count("top.cpu.m.n.h"), 0u) << "n is traced and has no range";
    manager->untrace(n);
    manager->trace(n);
    EXPECT_EQ(traced().count("top.cpu.m.n.h"), 1u);
}

TEST_F(MarkingTest, NullsAndHandlesOutsideTheDesignNamespaceChangeNothing) {
    ObjRef<afs_test::TestNamespace> other(
        new afs_test::TestNamespace(afs_test::NodeShape{"root", "r", {}}));
    ConstObjRef<DataHandle> stranger(new DataHandle(other->getRoot(), "field", "x"));
    for (const Handle* h :
         {static_cast<const Handle*>(nullptr), static_cast<const Handle*>(stranger.operator->())}) {
        manager->trace(h);
        manager->untrace(h);
        manager->traceBindingsMethods(h);
        manager->untraceBindingsMethods(h);
    }
    manager->untraceAllHandles(nullptr);
    manager->untraceAllBindingsMethods(nullptr);
    EXPECT_TRUE(traced().empty());
    EXPECT_FALSE(introspection->areBindingsMethodsTraced());
}

// Counts the manager's walks and records whether the connector's mark was
// there while each ran.
class CountingManager : public MarkingTraceManager {
  public:
    explicit CountingManager(const Introspection* introspection) : introspection(introspection) {}
    void doTraceBindingsMethods(const Handle* h) override {
        ++traces;
        markedDuring = introspection->areBindingsMethodsTraced(h);
        MarkingTraceManager::doTraceBindingsMethods(h);
    }
    void doUntraceBindingsMethods(const Handle* h) override {
        ++untraces;
        markedDuring = introspection->areBindingsMethodsTraced(h);
        MarkingTraceManager::doUntraceBindingsMethods(h);
    }
    void doUntraceAllBindingsMethods(const Introspection* i) override {
        ++untraceAlls;
        markedDuring = i->areBindingsMethodsTraced();
        MarkingTraceManager::doUntraceAllBindingsMethods(i);
    }
    const Introspection* introspection;
    int traces = 0, untraces = 0, untraceAlls = 0;
    bool markedDuring = false;
};

TEST_F(MarkingTest, BoundMethodMarksAroundTheWalks) {
    ObjRef<CountingManager> counting(new CountingManager(introspection));
    const DesignNodeHandle* port = node("top.in");
    // No binding child: nothing.
    counting->traceBindingsMethods(node("top.cpu"));
    EXPECT_FALSE(introspection->areBindingsMethodsTraced());
    // With none marked, untracing all walks nothing.
    counting->untraceAllBindingsMethods(introspection);
    EXPECT_EQ(counting->untraceAlls, 0);
    // Marked before the walk, once.
    counting->traceBindingsMethods(port);
    counting->traceBindingsMethods(port);
    EXPECT_EQ(counting->traces, 1);
    EXPECT_TRUE(counting->markedDuring);
    EXPECT_TRUE(introspection->areBindingsMethodsTraced(port));
    // Unmarked before the walk; a second untrace does nothing.
    counting->untraceBindingsMethods(port);
    counting->untraceBindingsMethods(port);
    EXPECT_EQ(counting->untraces, 1);
    EXPECT_FALSE(counting->markedDuring);
    EXPECT_FALSE(introspection->areBindingsMethodsTraced(port));
    // Untracing all walks with the marks, then clears them.
    counting->traceBindingsMethods(port);
    counting->untraceAllBindingsMethods(introspection);
    EXPECT_EQ(counting->untraceAlls, 1);
    EXPECT_TRUE(counting->markedDuring);
    EXPECT_FALSE(introspection->areBindingsMethodsTraced());
}

}  // namespace
}  // namespace systemc_test
