// Events, interfaces, channels and primitive channels in the design
// namespace: the module switchboard's rows, kinds and kind filters, visitor
// dispatch, breakpoint state, the event's empty child list, its track
// specification and its watch.
#include <gtest/gtest.h>

#include "afs/HandleAFSKinds.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/NamespaceTestSupport.h"

namespace systemc_test {
namespace {

// Each test loads this one small design and then looks its nodes up by SystemC path such as
// "top.sub.done", so the expected kinds, descriptors and key bits further down all depend on these
// lines. A new element under "top" also has to enter the expected child set of the first test. The
// interface "if" is reachable only through the "bind if" of port "p", which is why a helper
// fetches it while the other nodes come from node().
const char* kChannelsDesign =
    "design D\n"
    "module top top type 3Top\n"
    "prim sig sig parent top sub 1 chan 0x100 iface 0x104\n"
    "prim fifo fifo parent top sub 5 size 4\n"
    "prim mutex mutex parent top sub 6\n"
    "channel ch ch parent top iface 0x200\n"
    "interface if if iface 0x300\n"
    "port p p parent top bind if\n"
    "event ev ev parent top rundata 1 2 3\n"
    "module top.sub sub parent top\n"
    "event top.sub.done done parent top.sub\n";

// The interface the port "p" of the top module is bound to, as ports make
// it (modules do not list interfaces).
ConstObjRef<ScInterfaceHandle> boundInterface(const DesignNodeHandle* top) {
    // Keeps the child whose basename is "p". Without such a child, found stays a
    // default-constructed pointer.
    struct Port : _jyx_telva_utl::Collector<const DesignElementPointer&> {
        bool collect(const DesignElementPointer& child) override {
            if (text(child.getDesignElementBasename()) == "p") found = child;
            return true;
        }
        DesignElementPointer found;
    } port;
    top->getDesignElement().getModuleChildren(port);
    DesignElementPointer element = port.found.getFirstPortInterface();
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_TRUE(element.isValidDesignElementPointer());
    // The handle is made afresh on each call with "top" as its parent, so its descriptor starts
    // with the module's. The caller must hold the returned reference for as long as it uses the
    // raw pointer.
    return new ScInterfaceHandle(top, element);
}

// Records which visit operation a handle reached.
class Recorder : public DesignNodeVisitor {
  public:
    // No row expects "handle", so a class whose dispatch reaches only this general operation fails
    // the test.
    void visitHandle(const Handle*) override { last = "handle"; }
    void visitScEventHandle(const ScEventHandle*) override { last = "event"; }
    void visitScInterfaceHandle(const ScInterfaceHandle*) override { last = "interface"; }
    void visitOtherChannelHandle(const OtherChannelHandle*) override { last = "channel"; }
    void visitPrimChannelHandle(const PrimChannelHandle*) override { last = "primchannel"; }
    std::string last;
};

TEST_F(NamespaceTest, TheSwitchboardMakesEventAndChannelHandles) {
    load(kChannelsDesign);
    const DesignNodeHandle* top = node("top");
    ASSERT_NE(top, nullptr);
    std::vector<std::string> listed = children(top);
    std::set<std::string> got(listed.begin(), listed.end());
    // Compared as a set, so the order of the children does not matter. The fifo shows a kind of
    // its own while sig and mutex share "primchannel", and "done" is absent because it belongs to
    // top.sub, not to top.
    EXPECT_EQ(got, std::set<std::string>({"(primchannel)sig", "(fifo)fifo", "(primchannel)mutex",
                                          "(channel)ch", "(event)ev", "(module)sub", "(port)p"}))
        << ::testing::PrintToString(listed);
    EXPECT_EQ(children(node("top.sub")), std::vector<std::string>({"(event)done"}));

    // Visitors reach each class's own operation; a plain handle visitor its
    // visitHandle.
    struct Row {
        const char* path;
        const char* visit;
    } rows[] = {{"top.sig", "primchannel"},
                {"top.ch", "channel"},
                {"top.ev", "event"},
                {"top.sub.done", "event"}};
    for (const Row& row : rows) {
        // A fresh recorder for each row, so that a word left by the row before cannot satisfy this
        // one.
        Recorder recorder;
        node(row.path)->dispatch(recorder);
        EXPECT_EQ(recorder.last, row.visit) << (row.path ? row.path : "interface");
    }
    ConstObjRef<ScInterfaceHandle> iface = boundInterface(top);
    Recorder recorder;
    iface->dispatch(recorder);
    EXPECT_EQ(recorder.last, "interface");
    EXPECT_EQ(text(iface->getHandleAFSKind()), "interface");
    EXPECT_EQ(text(iface->getDescriptorString()), "{a Design} {a top} {a if}");
    // Every one is a design node: descriptors resolve back.
    for (const Row& row : rows) {
        const DesignNodeHandle* h = node(row.path);
        // Compares addresses, not text: resolving a descriptor must give the same handle object
        // that the path lookup gave.
        EXPECT_EQ(resolve(text(h->getDescriptorString()).c_str()), h)
            << (row.path ? row.path : "interface");
    }
    EXPECT_EQ(text(node("top.ev")->getDescriptorString()), "{a Design} {a top} {a ev}");
}

TEST_F(NamespaceTest, KindFiltersOverEventsAndChannels) {
    load(kChannelsDesign);
    // Which filters pass which handle (a filter passes a shared key bit).
    struct Row {
        // A null path stands for the bound interface, which has no row in the module's child list
        // to be looked up by.
        const char* path;
        bool channel, primchannel, event, designNode, interface, fifo;
    } rows[] = {
        {"top.sig", false, true, false, true, false, false},
        {"top.fifo", true, true, false, true, false, true},  // an sc_fifo is a channel
        {"top.mutex", false, true, false, true, false, false},
        {"top.ch", true, false, false, true, false, false},
        {"top.ev", false, false, true, true, false, false},
        {"top.sub", false, false, false, true, false, false},
        {nullptr, true, false, false, true, true, false},  // the bound interface
    };
    // One common bit is enough to pass. For example, top.ch has bits 22 and 15 and top.sig has
    // bits 23 and 15; the channel filter takes the first and refuses the second, so it must match
    // on bit 22 and cannot contain bit 15.
    auto passes = [](const Handle* h, const String& kind) {
        return (h->getHandleAFSKey() & HandleAFSKinds::getAFSKindKey(kind)) != 0;
    };
    // Held outside the loop, since the last row uses only the raw pointer taken from it.
    ConstObjRef<ScInterfaceHandle> iface = boundInterface(node("top"));
    for (const Row& row : rows) {
        const Handle* h = row.path == nullptr ? iface.operator->() : node(row.path);
        EXPECT_EQ(passes(h, HandleAFSKinds::CHANNEL_AFS_KIND), row.channel)
            << (row.path ? row.path : "interface");
        EXPECT_EQ(passes(h, HandleAFSKinds::PRIMARY_CHANNEL_AFS_KIND), row.primchannel)
            << (row.path ? row.path : "interface");
        EXPECT_EQ(passes(h, HandleAFSKinds::SC_EVENT_AFS_KIND), row.event)
            << (row.path ? row.path : "interface");
        EXPECT_EQ(passes(h, HandleAFSKinds::DESIGN_NODE_AFS_KIND), row.designNode)
            << (row.path ? row.path : "interface");
        EXPECT_EQ(passes(h, HandleAFSKinds::SC_INTERFACE_AFS_KIND), row.interface)
            << (row.path ? row.path : "interface");
        EXPECT_EQ(passes(h, HandleAFSKinds::FIFO_AFS_KIND), row.fifo)
            << (row.path ? row.path : "interface");
    }
    // The key bits themselves.
    EXPECT_EQ(node("top.ev")->getHandleAFSKey(), (uint64_t(1) << 32) | (uint64_t(1) << 15));
    EXPECT_EQ(node("top.sig")->getHandleAFSKey(), (uint64_t(1) << 23) | (uint64_t(1) << 15));
    // Equality also catches a surplus bit that the filters above would let through. The interface
    // shares bit 22 with top.ch, which is why the channel filter passes it too; bit 16 is what
    // sets the two apart.
    EXPECT_EQ(iface->getHandleAFSKey(),
              (uint64_t(1) << 16) | (uint64_t(1) << 22) | (uint64_t(1) << 15));
    EXPECT_EQ(node("top.ch")->getHandleAFSKey(), (uint64_t(1) << 22) | (uint64_t(1) << 15));
}

TEST_F(NamespaceTest, EventsHaveNoChildrenTheirOwnTrackSpecificationAndNoBreakpoint) {
    load(kChannelsDesign);
    const DesignNodeHandle* ev = node("top.sub.done");
    ASSERT_NE(ev, nullptr);
    EXPECT_TRUE(children(ev).empty());
    EXPECT_FALSE(ev->hasHandleChildren());

    TclObject specification = ev->getDbTrackSpecificationAsTclObject();
    // ASSERT, because the lines below read elements by index up to 7.
    ASSERT_EQ(specification.getElementCount(), 8) << text(specification);
    EXPECT_EQ(text(specification.getElement(0)), "{a Design} {a top} {a sub} {a done}");
    // Elements 1 and 2 differ only for a nested node: here the full path "top.sub.done" against
    // the bare name "done".
    EXPECT_EQ(text(specification.getElement(1)), "top.sub.done");
    EXPECT_EQ(text(specification.getElement(2)), "done");
    EXPECT_EQ(text(specification.getElement(3)), "sc_event");
    // The kind number is compared as decimal text with what the handle itself reports, so the test
    // fixes no particular value.
    EXPECT_EQ(text(specification.getElement(5)), std::to_string(ev->getTlmKind()));
    EXPECT_EQ(text(specification.getElement(6)), "0");
    EXPECT_EQ(text(specification.getElement(7)), text(ev->getVisibleNameDescriptorString()));

    // New events and primitive channels carry no breakpoint.
    for (const char* path : {"top.ev", "top.sig", "top.fifo"}) {
        // Breakpoint state is reached through a separate class that not every design node derives
        // from, hence the cast and the null check before use.
        auto* h = dynamic_cast<const HandleWithBreakpoint*>(node(path));
        ASSERT_NE(h, nullptr) << path;
        EXPECT_EQ(h->getBreakpointState(), 0) << path;
        EXPECT_FALSE(h->hasBreakpoint());
    }
    auto* sig = dynamic_cast<const HandleWithBreakpoint*>(node("top.sig"));
    // State 2 is a breakpoint that exists but is disabled, whereas 0 means none. The state stays
    // on the handle, so this has to follow the loop that expects 0 for top.sig.
    sig->setBreakpointState(2);
    EXPECT_TRUE(sig->hasBreakpoint());
    EXPECT_FALSE(sig->isBreakpointEnabled());
    // A plain channel is a design node without breakpoint support, so the cast gives null.
    EXPECT_EQ(dynamic_cast<const HandleWithBreakpoint*>(node("top.ch")), nullptr);

    // Without types data (and with no run-time record) there is nothing to
    // watch; traces stay on the event itself.
    EXPECT_EQ(ev->getWatchableHandle(), nullptr);
    EXPECT_EQ(ev->getReallyWatchableHandle(), nullptr);
    // Unlike the two watch lookups, which give null here, the trace lookup answers with the very
    // same handle.
    EXPECT_EQ(ev->getTraceableHandle(), ev);
}

}  // namespace
}  // namespace systemc_test
