// The design namespace over small designs: the root and its descriptor,
// modules, hierarchical channels and other design nodes with their kinds
// and names, the children creator, lookups by SystemC path and visible
// name, MB process names, process descriptors, the walks and the
// registries (compared as sets).
#include <map>

#include "afs/ChildFinder.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/NamespaceTestSupport.h"

namespace systemc_test {
namespace {

// Kind filters as the namespace commands make them.
bool passes(const Introspection& introspection, const char* kinds, const Handle* handle) {
    // Notes whether the filter let the handle through: the filter forwards an accepted node to
    // this sink, and a rejected one leaves got false. The sink lives on the stack, so the filter
    // may not be used after this function returns.
    struct Sink : _jyx_telva_v2::afs::AFSNodeCollector {
        bool got = false;
        bool collect(const _jyx_telva_v2::afs::AFSNode*) override { return got = true; }
    } sink;
    std::unique_ptr<_jyx_telva_v2::afs::AFSNodeCollector> filter(
        introspection.createAFSKindsFilter(TclObject(kinds), &sink));
    // No filter object means no restriction: createAFSKindsFilter answers null for "any", and
    // calling collect through that pointer would crash.
    if (filter == nullptr) return true;
    filter->collect(handle);
    return sink.got;
}

TEST_F(NamespaceTest, TheRootIsADesignWithoutVisibleName) {
    load(smallDesign('.'));
    const DesignRootHandle* root = introspection->getDesignRoot();
    ASSERT_NE(root, nullptr);
    // Pointers are compared, not contents: repeated calls must hand out the same root object,
    // which is also the root of the AFS tree.
    EXPECT_EQ(root, introspection->getDesignRoot());
    EXPECT_EQ(root, introspection->getAFSRootNode());
    EXPECT_EQ(text(root->getDescriptor()), "{a Design}");
    // The text helper prints a null String as "(null)", so these two lines tell a null simple name
    // from a full name that is present but empty.
    EXPECT_EQ(text(root->getSimpleVisibleName()), "(null)");
    EXPECT_EQ(text(root->getVisibleName()), "");
    EXPECT_EQ(text(root->getHandleAFSKind()), "root");
    // The cast matters: shifting a plain 32-bit int by 34 would be undefined.
    EXPECT_EQ(root->getHandleAFSKey(), uint64_t(1) << 34);
    EXPECT_EQ(root->getIntrospection(), introspection);
    // A list of kinds separated by bars passes when one of them fits, so "root|module" takes the
    // root although "module" alone refuses it.
    for (const char* kinds : {"root", "any", "root|module"})
        EXPECT_TRUE(passes(*introspection, kinds, root)) << kinds;
    for (const char* kinds : {"module", "design_node", "channel", "hierchannel"})
        EXPECT_FALSE(passes(*introspection, kinds, root)) << kinds;
    // Filters that select everything or nothing by name are none.
    EXPECT_EQ(introspection->createAFSKindsFilter(TclObject("any"), nullptr), nullptr);
    TclObject none;
    none.makeEmptyList();
    EXPECT_EQ(introspection->createAFSNamesFilter(none, nullptr), nullptr);
}

TEST_F(NamespaceTest, ANamespaceWithoutMemoryHasAnEmptyRoot) {
    // load is not used here, so the fixture's memory stays null. The namespace must still have a
    // separator and a root, and lookups must answer null instead of reaching into the absent
    // memory.
    introspection = Introspection::createIntrospection(nullptr);
    EXPECT_EQ(introspection->getScPathSeparator(), '.');
    const DesignRootHandle* root = introspection->getDesignRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(children(root).empty());
    EXPECT_EQ(introspection->getDesignNodeBySystemCPath(String("top")), nullptr);
    EXPECT_EQ(introspection->getHandleByVisibleName(String("top")), nullptr);
    EXPECT_EQ(text(introspection->getProcessHierarchicalPathByActual(String("x"))), "x");
}

TEST_F(NamespaceTest, ModulesShowTheirChildrenByElementKind) {
    load(smallDesign('.'));
    // Hidden: "unvisible_" at the start only; processes come first.
    EXPECT_EQ(children(introspection->getDesignRoot()), std::vector<std::string>({"(module)top"}));
    // The process run is listed first although its description line comes last; the rest keep
    // description order. bus and trc are hierchannel because their lines name an hchannel, while
    // tracer has none and stays a module. unvisible_x is left out, but xunvisible_ stays since the
    // prefix is not at its start.
    EXPECT_EQ(
        children(node("top")),
        std::vector<std::string>({"(process)run", "(module)cpu", "(hierchannel)bus",
                                  "(module)tracer", "(hierchannel)trc", "(module)xunvisible_"}));
    // The hidden child keeps its field name among the excluded fields.
    struct Fields : _jyx_telva_utl::OutIterator<String> {
        std::vector<std::string> list;
        void push(String value) override { list.push_back(text(value)); }
    } fields;
    // Each entry is the declared field name, or the node's own name when the description gives no
    // field: cpu appears as m_cpu, bus as bus. The process run is not part of this list.
    node("top")->getDesignNodeChildrenFields(fields);
    EXPECT_EQ(fields.list, std::vector<std::string>(
                               {"m_cpu", "bus", "tracer", "trc", "m_hidden", "xunvisible_"}));
    // A fresh collector, because push appends and the six names of top would otherwise still be
    // there. The root reports no fields even though top is its child.
    Fields none;
    introspection->getDesignRoot()->getDesignNodeChildrenFields(none);
    EXPECT_TRUE(none.list.empty());
}

TEST_F(NamespaceTest, NamesOfDesignNodes) {
    for (char separator : {'.', '/'}) {
        SCOPED_TRACE(separator);
        load(smallDesign(separator));
        // Builds a string of one separator character, so the same expectations run as top.cpu.core
        // and as top/cpu/core.
        std::string s(1, separator);
        const DesignNodeHandle* core = node(("top" + s + "cpu" + s + "core").c_str());
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(text(core->getVisibleName()), "top" + s + "cpu" + s + "core");
        EXPECT_EQ(text(node("top")->getVisibleName()), "top");
        // The descriptor is a list with one element per level, starting at the design, and does
        // not depend on the path separator.
        EXPECT_EQ(text(core->getDescriptor()), "{a Design} {a top} {a cpu} {a core}");
        EXPECT_EQ(text(core->getHandleAFSDescriptor()), "module core");
        EXPECT_EQ(core->getHandleSerializationCode(), 'a');
        EXPECT_FALSE(core->mustBeTracedWithParent());
        EXPECT_EQ(core->getBusWidth(), 0);
        EXPECT_EQ(core->getTraceableHandle(), core);
        // The namespace reference is dropped before the finalizer runs, so the first design's
        // handles can go before the second is loaded. core is a plain pointer and must not be used
        // past this point. The fixture keeps memory until the next load replaces it.
        introspection = nullptr;
        _jyx_telva_object::Finalizer::run();
    }
}

TEST_F(NamespaceTest, SystemCPathsSkipEmptyPieces) {
    for (char separator : {'.', '/'}) {
        SCOPED_TRACE(separator);
        load(smallDesign(separator));
        std::string s(1, separator);
        const DesignNodeHandle* cpu = node(("top" + s + "cpu").c_str());
        // With '.' the two paths are ".top..cpu." and "..top.cpu". Leading, doubled and trailing
        // separators only produce empty pieces, so both must lead to the very handle that
        // "top.cpu" gives.
        for (std::string path : {s + "top" + s + s + "cpu" + s, s + s + "top" + s + "cpu"})
            EXPECT_EQ(introspection->getDesignNodeBySystemCPath(String(path.c_str())), cpu) << path;
        // A path with no pieces at all names nothing; it does not stand for the root.
        EXPECT_EQ(introspection->getDesignNodeBySystemCPath(String("")), nullptr);
        EXPECT_EQ(introspection->getDesignNodeBySystemCPath(String(("top" + s + "nope").c_str())),
                  nullptr);
        // Hidden children cannot be reached either.
        EXPECT_EQ(
            introspection->getDesignNodeBySystemCPath(String(("top" + s + "unvisible_x").c_str())),
            nullptr);
        introspection = nullptr;
        _jyx_telva_object::Finalizer::run();
    }
}

TEST_F(NamespaceTest, HierarchicalChannelsAndTheirKindFilters) {
    load(smallDesign('.'));
    const DesignNodeHandle* bus = node("top.bus");
    ASSERT_NE(dynamic_cast<const HierChannelHandle*>(bus), nullptr);
    ASSERT_NE(dynamic_cast<const ChannelHandle*>(bus), nullptr);
    EXPECT_EQ(text(bus->getHandleAFSKind()), "hierchannel");
    // A hierarchical channel answers to the module kinds and the channel kinds alike. The letter
    // a, which opens the elements of the descriptors, is accepted as a kind as well.
    for (const char* kinds : {"hierchannel", "module", "channel", "design_node", "a"})
        EXPECT_TRUE(passes(*introspection, kinds, bus)) << kinds;
    for (const char* kinds : {"primchannel", "initiator_socket", "target_socket", "root"})
        EXPECT_FALSE(passes(*introspection, kinds, bus)) << kinds;
    // A tracer: also the socket kinds; traced as its socket pair (none yet).
    const DesignNodeHandle* trc = node("top.trc");
    // trc is declared with sub 2 and an hchannel, unlike bus, which has only the hchannel and is
    // refused by both socket kinds above.
    EXPECT_TRUE(passes(*introspection, "initiator_socket", trc));
    EXPECT_TRUE(passes(*introspection, "target_socket", trc));
    EXPECT_EQ(trc->getTraceableHandle(), nullptr);
    // A plain module is no channel.
    const DesignNodeHandle* cpu = node("top.cpu");
    EXPECT_FALSE(passes(*introspection, "channel", cpu));
    EXPECT_TRUE(passes(*introspection, "module|design_node", cpu));
    // Two bits are set: bit 15 is the whole key of a plain design node (see
    // OtherDesignNodesAndVisitors), and a module has bit 25 beside it.
    EXPECT_EQ(cpu->getHandleAFSKey(), (uint64_t(1) << 25) | (uint64_t(1) << 15));
    // The tracer registry keys by the channel's interface address.
    introspection->addTelvaTlmTracerByScInterface(dynamic_cast<const ModuleHandle*>(trc));
    // cpu is a module without a channel, so it has no interface address to be filed under. Neither
    // this call nor the one with null may leave an entry, which the lookup of address 0 below
    // confirms.
    introspection->addTelvaTlmTracerByScInterface(dynamic_cast<const ModuleHandle*>(cpu));
    introspection->addTelvaTlmTracerByScInterface(nullptr);
    // 0x2000 is the iface value of hc2, the channel that the description ties to top.trc.
    EXPECT_EQ(introspection->getTelvaTlmTracerByScInterface(0x2000), trc);
    EXPECT_EQ(introspection->getTelvaTlmTracerByScInterface(0), nullptr);
}

// Visits record the class each handle reached.
struct ClassVisitor : DesignNodeVisitor {
    // One letter is appended per visit, so the string shows both which method each dispatch
    // reached and in what order. No channel method is overridden here, which leaves channels to
    // the default path.
    std::string seen;
    void visitHandle(const Handle*) override { seen += "H"; }
    void visitModuleHandle(const ModuleHandle*) override { seen += "M"; }
    void visitDesignRootHandle(const DesignRootHandle*) override { seen += "R"; }
    void visitOtherDesignNodeHandle(const OtherDesignNodeHandle*) override { seen += "O"; }
};

TEST_F(NamespaceTest, OtherDesignNodesAndVisitors) {
    // smallDesign returns a pointer into a static string that its next call overwrites; the
    // concatenation copies the text before adding the line for the unknown object.
    load(smallDesign('.') + std::string("unknown top.u thing parent top\n"));
    const DesignNodeHandle* top = node("top");
    // Unknown objects are not among a module's listed children; the class
    // serves any that a list holds.
    DesignElementPointer unknown = memory->getElement("top.thing");
    ASSERT_TRUE(unknown.isValidDesignElementPointer());
    // The handle is built by hand around the element, since the module's child list would not
    // supply it; the reference keeps it alive for the dispatches below.
    ConstObjRef<OtherDesignNodeHandle> other(new OtherDesignNodeHandle(top, unknown));
    EXPECT_EQ(text(other->getHandleAFSKind()), "design_node");
    EXPECT_EQ(other->getHandleAFSKey(), uint64_t(1) << 15);
    EXPECT_TRUE(children(other).empty());
    ClassVisitor visitor;
    other->dispatch(visitor);
    introspection->getDesignRoot()->dispatch(visitor);
    // A hierarchical channel falls back through the channel level to the
    // design node, not to the module.
    node("top.bus")->dispatch(visitor);
    top->dispatch(visitor);
    // Traced in order: other gives O, the root gives R, top.bus ends in visitHandle and gives H,
    // and top gives M.
    EXPECT_EQ(visitor.seen, "ORHM");
    // A plain visitor receives them as handles.
    struct Plain : HandleVisitor {
        int handles = 0;
        void visitHandle(const Handle*) override { ++handles; }
    } plain;
    // Plain knows nothing of the design node classes, so a module and an other design node both
    // arrive in visitHandle, making two.
    top->dispatch(plain);
    other->dispatch(plain);
    EXPECT_EQ(plain.handles, 2);
}

TEST_F(NamespaceTest, BaseNamesMatchBeforeFieldNames) {
    // Two names are set up to collide: the child a has the field name n, and a later child has the
    // base name n. b and c have field names that no base name repeats.
    load(
        "design D\n"
        "module top top\n"
        "module top.a a parent top field n 3Top\n"
        "module top.n n parent top\n"
        "module top.b b parent top field both 3Top\n"
        "module top.c c parent top field m_c 3Top\n");
    const DesignNodeHandle* top = node("top");
    // A new finder is made for each name because the finder itself holds the result of its search.
    auto child = [&](const char* name) {
        ConcreteChildFinder finder{String(name)};
        top->getAFSChildren(finder);
        return finder.getResult();
    };
    EXPECT_EQ(child("n"), node("top.n"));    // the base name, though "a" comes first
    EXPECT_EQ(child("m_c"), node("top.c"));  // a unique field name
    EXPECT_EQ(child("zz"), nullptr);
    // A base-name match is never reported as a candidate.
    struct Reporting : ConcreteChildFinder {
        explicit Reporting(const char* name) : ConcreteChildFinder(String(name)) {}
        // Counts the report and then lets the base class handle it, so the matching behaves as it
        // does without the counter.
        bool reportDesignNodeCandidate(const Handle* h) override {
            ++reports;
            return ConcreteChildFinder::reportDesignNodeCandidate(h);
        }
        int reports = 0;
    } byBase("b"), byField("both");
    EXPECT_TRUE(node("top.b")->matchHandle(byBase));
    EXPECT_EQ(byBase.reports, 0);
    // A match on the field name alone returns false and is reported as a candidate once. The
    // search therefore stays open for a later base name, as the lookup of "n" above needs: a is
    // only a candidate when n turns up.
    EXPECT_FALSE(node("top.b")->matchHandle(byField));
    EXPECT_EQ(byField.reports, 1);
}

TEST_F(NamespaceTest, WalksOverTheHierarchy) {
    load(smallDesign('.'));
    struct Paths : DesignNodeOutIterator {
        std::vector<std::string> list;
        void push(const DesignNodeHandle* h) override { list.push_back(text(h->getSystemCPath())); }
    } all, withModels, without;
    // Parents come before their children and the process run is included. The root's SystemC path
    // reads "Design", although its visible name is empty.
    introspection->getDesignRoot()->traverseHierarchy(all);
    EXPECT_EQ(all.list,
              std::vector<std::string>({"Design", "top", "top.run", "top.cpu", "top.cpu.core",
                                        "top.bus", "top.tracer", "top.trc", "top.xunvisible_"}));
    // Children come before their parent, so core precedes cpu and top is last, but siblings keep
    // their forward order: the list is not the forward one reversed. The process is left out, and
    // in this design every module lands in the second collector.
    node("top")->backwardTraverseModuleHierarchy(withModels, without);
    EXPECT_TRUE(withModels.list.empty());
    EXPECT_EQ(without.list,
              std::vector<std::string>({"top.cpu.core", "top.cpu", "top.bus", "top.tracer",
                                        "top.trc", "top.xunvisible_", "top"}));
}

TEST_F(NamespaceTest, VisibleNamesAndProcessDescriptors) {
    load(smallDesign('.'));
    EXPECT_EQ(introspection->getHandleByVisibleName(String("top.cpu")), node("top.cpu"));
    // A piece may carry its kind in parentheses, the form in which the children helper prints
    // names.
    EXPECT_EQ(introspection->getHandleByVisibleName(String("(module)top.(module)cpu")),
              node("top.cpu"));
    EXPECT_EQ(introspection->getHandleByVisibleName(String("top.nothing")), nullptr);
    // A known module and one missing piece: the module's descriptor and {a piece}.
    EXPECT_EQ(text(introspection->getProcessDescriptorByVisibleName(String("top.cpu.spawned"))),
              "{a Design} {a top} {a cpu} {a spawned}");
    // The known part, top.cpu, supplies the first three elements; each piece left over, x and then
    // y, adds one more.
    EXPECT_EQ(text(introspection->getProcessDescriptorByVisibleName(String("top.cpu.x.y"))),
              "{a Design} {a top} {a cpu} {a x} {a y}");
    // A known node is its own descriptor.
    EXPECT_EQ(text(introspection->getProcessDescriptorByVisibleName(String("top.cpu"))),
              "{a Design} {a top} {a cpu}");
    // A hierarchical channel is a module (kind 1) too.
    EXPECT_EQ(text(introspection->getProcessDescriptorByVisibleName(String("top.bus.p"))),
              "{a Design} {a top} {a bus} {a p}");
    // One piece naming nothing, or nothing known on the way: empty.
    EXPECT_EQ(text(introspection->getProcessDescriptorByVisibleName(String("nothing"))), "");
    // Having several pieces is not enough: a is unknown, so there is no module whose descriptor
    // could be extended.
    EXPECT_EQ(text(introspection->getProcessDescriptorByVisibleName(String("a.b.c"))), "");
}

TEST_F(NamespaceTest, MBProcessNamesMapBothWays) {
    for (char separator : {'.', '/'}) {
        SCOPED_TRACE(separator);
        load(smallDesign(separator));
        std::string s(1, separator);
        // The adjacent literals join into "pool/worker_3". That inner slash belongs to the name
        // and stays a slash whatever the design's separator is.
        memory->addMBDynamicProcessMapping(
            "pool"
            "/"
            "worker_3",
            "actual_3");
        // Only the joint after the prefix uses the design's separator:
        // "_mb_pool_processes_.pool/worker_3" with '.', and "_mb_pool_processes_/pool/worker_3"
        // with '/'.
        const std::string mapped = "_mb_pool_processes_" + s + "pool/worker_3";
        EXPECT_EQ(text(introspection->getProcessHierarchicalPathByActual(String("actual_3"))),
                  mapped);
        EXPECT_EQ(
            text(introspection->getProcessActualNameByHierarchicalPath(String(mapped.c_str()))),
            "actual_3");
        // Unknown names come back unchanged, the prefix included.
        EXPECT_EQ(text(introspection->getProcessHierarchicalPathByActual(String("other"))),
                  "other");
        const std::string unknown = "_mb_pool_processes_" + s + "nowhere";
        EXPECT_EQ(
            text(introspection->getProcessActualNameByHierarchicalPath(String(unknown.c_str()))),
            unknown);
        // The prefix alone, with no separator or name after it, is also handed back as it came.
        EXPECT_EQ(text(introspection->getProcessActualNameByHierarchicalPath(
                      String("_mb_pool_processes_"))),
                  "_mb_pool_processes_");
        // The MB registry answers the visible names with the prefix.
        ConstObjRef<Handle> process(node("top"));
        // The registry key is the name without the prefix, while the visible name looked up next
        // has prefix and separator in front. The node top serves as an arbitrary handle here.
        introspection->addMBDynamicProcessHandle(process, String("pool/worker_3"));
        EXPECT_EQ(introspection->getHandleByVisibleName(String(mapped.c_str())), process);
        EXPECT_EQ(introspection->getHandleByVisibleName(String("_mb_pool_processes_")), nullptr);
        // Adding the bare name empties the entry that already exists for it, so the handle
        // registered above is no longer found.
        introspection->addMBDynamicProcess(String("pool/worker_3"));
        EXPECT_EQ(introspection->findMBDynamicProcessHandle(String("pool/worker_3")), nullptr);
        introspection = nullptr;
        _jyx_telva_object::Finalizer::run();
    }
}

TEST_F(NamespaceTest, FrameNumbers) {
    load(smallDesign('.'));
    const Handle* cpu = node("top.cpu");
    const Handle* core = node("top.cpu.core");
    // -1 means that no frame number is set.
    EXPECT_EQ(introspection->getFrameNumber(cpu), -1);
    introspection->setFrameNumber(cpu, 3);
    // Zero is a real frame number and must not be confused with the unset state.
    introspection->setFrameNumber(core, 0);
    EXPECT_EQ(introspection->getFrameNumber(cpu), 3);
    EXPECT_EQ(introspection->getFrameNumber(core), 0);
    introspection->setFrameNumber(cpu, 7);
    EXPECT_EQ(introspection->getFrameNumber(cpu), 7);
    // A negative number reads back as unset: -5 gives -1, not -5, and the earlier 7 is gone.
    introspection->setFrameNumber(cpu, -5);
    EXPECT_EQ(introspection->getFrameNumber(cpu), -1);
    // core is checked after clearing because it still had its 0; cpu already read -1.
    introspection->clearFrameNumbers();
    EXPECT_EQ(introspection->getFrameNumber(core), -1);
}

TEST_F(NamespaceTest, RegistriesAreSetsThatKeepHandlesAlive) {
    load(smallDesign('.'));
    const Handle* cpu = node("top.cpu");
    const Handle* bus = node("top.bus");
    // Adding cpu twice leaves one entry, so the set below has two members after three additions.
    introspection->addPreservedProcess(cpu);
    introspection->addPreservedProcess(cpu);
    introspection->addPreservedProcess(bus);
    introspection->removePreservedProcess(node("top.tracer"));  // absent: harmless
    EXPECT_EQ(members(introspection->getPreservedProcesses()), std::set<const Handle*>({cpu, bus}));
    // The tree nobody holds is dropped; the registered handles stay and
    // are found again by path.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // The same pointer must come back, not a new handle for the same path. cpu is a plain pointer,
    // so it is the registry entry that keeps it valid through the finalizer run.
    EXPECT_EQ(introspection->getDesignNodeBySystemCPath(String("top.cpu")), cpu);
    // From here this registry no longer keeps cpu alive, and the remaining checks use bus only.
    introspection->removePreservedProcess(cpu);
    EXPECT_EQ(members(introspection->getPreservedProcesses()), std::set<const Handle*>({bus}));
    // Null is accepted but not stored, so asking for it afterwards still answers false.
    introspection->addAttribute(nullptr);
    EXPECT_FALSE(introspection->hasAttribute(nullptr));
    introspection->addAttribute(bus);
    EXPECT_TRUE(introspection->hasAttribute(bus));
    // Socket pairs: an entry emptied by addSocketPair.
    DesignElementPointer element = memory->getElement("top");
    // The element is the key and the handle the value; the two need not belong together, as bus
    // filed under the element of top shows.
    introspection->addSocketPairHandle(bus, element);
    EXPECT_EQ(introspection->findSocketPairHandle(element), bus);
    introspection->addSocketPair(element);
    EXPECT_EQ(introspection->findSocketPairHandle(element), nullptr);
}

}  // namespace
}  // namespace systemc_test
