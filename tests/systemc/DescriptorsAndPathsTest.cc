// Descriptors resolved back to handles (pipeline descriptors included),
// the design path shorthand with every separator, traced marks and traced
// roots, and a table of hostile inputs: descriptors that are no lists or
// are very long, separators that are special characters, paths carrying
// Tcl code, a design 10,000 levels deep.
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/NamespaceTestSupport.h"

namespace systemc_test {
namespace {

// Resolving goes down one level for each element, from the given parent or from nothing. The cases
// fix what the opening element means, what a failing element does to the rest, and that
// getDescriptor and getHandle are inverses for the nodes of the small design.
TEST_F(NamespaceTest, DescriptorsResolveElementByElement) {
    load(smallDesign('.'));
    const Handle* root = introspection->getDesignRoot();
    const Handle* top = node("top");
    // An empty descriptor gives the parent, null included.
    EXPECT_EQ(resolve(""), nullptr);
    EXPECT_EQ(resolve("", top), top);
    // An opening {a ...} is the root whatever its name; deeper it is a child.
    EXPECT_EQ(resolve("{a Design}"), root);
    EXPECT_EQ(resolve("{a Anything}"), root);
    EXPECT_EQ(resolve("{a top}"), root);
    EXPECT_EQ(resolve("{a top}", root), top);
    // With a parent given there is no opening element, so this looks for a child of the root
    // called Design and finds none.
    EXPECT_EQ(resolve("{a Design}", root), nullptr);
    EXPECT_EQ(resolve("{a Design} {a top} {a cpu} {a core}"), node("top.cpu.core"));
    EXPECT_EQ(resolve("{a cpu} {a core}", top), node("top.cpu.core"));
    // Another code at the opening is a child of the root.
    EXPECT_EQ(resolve("{module top}"), top);
    EXPECT_EQ(resolve("{module top} {hierchannel bus}"), node("top.bus"));
    // A field name finds its design node as the one candidate.
    EXPECT_EQ(resolve("{a Design} {a top} {a m_cpu}"), node("top.cpu"));
    // Anything that does not resolve makes the whole result null.
    EXPECT_EQ(resolve("{a Design} {a top} {a nothing} {a core}"), nullptr);
    EXPECT_EQ(resolve("{a Design} {a top} {a unvisible_x}"), nullptr);
    EXPECT_EQ(resolve("{n call}"), nullptr);
    EXPECT_EQ(resolve("{a Design} {n call}"), nullptr);
    // Every node's descriptor resolves back to it.
    struct All : DesignNodeOutIterator {
        std::vector<const DesignNodeHandle*> list;
        void push(const DesignNodeHandle* h) override { list.push_back(h); }
    } all;
    introspection->getDesignRoot()->traverseHierarchy(all);
    // The root, top, its six children and core under cpu make nine. The count guards the loop
    // below, which would pass on an empty list.
    ASSERT_EQ(all.list.size(), 9u);
    for (const DesignNodeHandle* h : all.list)
        EXPECT_EQ(introspection->getHandle(nullptr, h->getDescriptor()), h)
            << text(h->getDescriptor());
}

// A pipeline descriptor is a handle descriptor with a last element that starts with @ and carries
// an index. Handle and index are checked apart, because an index can be stored although no handle
// is found.
TEST_F(NamespaceTest, PipelineDescriptors) {
    load(smallDesign('.'));
    const Handle* top = node("top");
    // clang-format off
    const struct {
        const char* descriptor;
        // The rows with true expect the handle of top, the others null.
        bool found;
        uint32_t index;  // kept at 99 when nothing is stored
    } cases[] = {
        {"{a Design} {a top} @12",         true,  12},
        {"{a Design} {a top} @",           true,  0},
        {"{a Design} {a top} {@ 7}",       true,  7},
        {"{a Design} {a top} {@+5x}",      true,  5},
        {"{a Design} {a top} @2147483647", true,  2147483647u},
        {"{a Design} {a top} @-1",         false, 99},
        {"{a Design} {a top} @2147483648", false, 99},
        {"{a Design} {a top} @4294967296", false, 99},
        {"{a Design} {a top} @99999999999999999999", false, 99},
        {"{a Design} {a top} 12",          false, 99},
        {"@12",                            false, 99},
        {"{a Design} {a nothing} @3",      false, 3},
        {"{a Design} \"{a top} @3",        false, 99},
    };
    // clang-format on
    for (const auto& c : cases) {
        // 99 is used by no row as an index, so finding it afterwards proves that nothing was
        // stored. The largest index taken is 2147483647; one more is refused, and so is
        // 4294967296, which would wrap to 0 in 32 bits. For {a nothing} @3 the handle is null but
        // the index is 3, so callers must test the handle.
        uint32_t index = 99;
        const Handle* found =
            introspection->getHandleByPipelineDescriptor(TclObject(c.descriptor), index);
        EXPECT_EQ(found, c.found ? top : nullptr) << c.descriptor;
        EXPECT_EQ(index, c.index) << c.descriptor;
    }
}

TEST_F(NamespaceTest, ShorthandBecomesNamespacePaths) {
    // clang-format off
    const struct {
        // The separator is the design's own and the result uses dots whatever it is. With '/',
        // top/sub[1] becomes top.sub.(index)1. and keeps the closing dot, since nothing follows
        // the bracket. Brackets and parentheses that hold something other than numbers or the end
        // forms stay as they are, as in a[x] and p(x).
        char separator;
        const char* path;
        const char* rewritten;
    } cases[] = {
        {'.', "a->b",            "a.(deref).b"},
        {'.', "a[3].b",          "a.(index)3.b"},
        {'.', "a[3]",            "a.(index)3."},
        {'.', "a[end]",          "a.(index)end."},
        {'.', "a[end-2]",        "a.(index)end-2."},
        {'.', "a[2:5]",          "a.(range)2:5."},
        {'.', "a[1-3]",          "a.(range)1-3."},
        {'.', "a[end-3:end]",    "a.(range)end-3:end."},
        {'.', "p(2)",            "p.(binding)2."},
        {'.', "p(x)",            "p(x)"},
        {'.', "(module)top.(port)p(1)", "(module)top.(port)p.(binding)1."},
        {'.', "a..b",            "a.b"},
        {'.', "top.cpu->regs[3]", "top.cpu.(deref).regs.(index)3."},
        {'.', "a[x]",            "a[x]"},
        {'.', "",                ""},
        {'.', "plain.path",      "plain.path"},
        {'/', "top/sub[1]",      "top.sub.(index)1."},
        {'/', "a->b/c",          "a.(deref).b.c"},
        {'/', "top//sub",        "top.sub"},
        {'/', "a[2:5]/b",        "a.(range)2:5.b"},
        {'/', "a.b",             "a.b"},
        // Separators special to regular expressions are taken literally, and
        // a letter does not break the kind words.
        {'[', "top[sub",         "top.sub"},
        {'a', "top[2:5]abc",     "top.(range)2:5.bc"},
        {'a', "(hierchannel)xay", "(hierchannel)x.y"},
        {'\\', "top\\sub",       "top.sub"},
        {'*', "top*sub",         "top.sub"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The backslash is written twice in the description, the other separators once.
        load(std::string("design D separator \"") +
             (c.separator == '\\' ? "\\\\" : std::string(1, c.separator)) + "\"\nmodule top top\n");
        // Checked first, because a separator that was read wrongly would make the rewriting below
        // fail for a misleading reason.
        ASSERT_EQ(introspection->getScPathSeparator(), c.separator);
        EXPECT_EQ(text(introspection->preprocessAFSPath(String(c.path))), c.rewritten)
            << c.separator << " " << c.path;
        // The namespace is dropped and swept before the next pass loads another design, so no pass
        // builds on the one before.
        introspection = nullptr;
        _jyx_telva_object::Finalizer::run();
    }
    // A stored 0 is ".".
    load("design D separator \"\"\nmodule top top\n");
    EXPECT_EQ(introspection->getScPathSeparator(), '.');
}

// A handle that is traced with its parent (a field), optionally as one
// under a method.
class FieldLike : public OtherDesignNodeHandle {
  public:
    // Accessible is a virtual base, so this most derived class has to construct it itself; the
    // initializer in OtherDesignNodeHandle is not used for it.
    FieldLike(const DesignNodeHandle* parent, const DesignElementPointer& e, bool underMethod)
        : Accessible(elementPath(e)), OtherDesignNodeHandle(parent, e) {
        // This origin is what keeps the handle out of the traced roots, even while its parent is
        // not traced.
        if (underMethod) setTraceOrigin(2);
    }
    // A handle answering true is left out of the traced roots as long as its parent is traced.
    bool mustBeTracedWithParent() const override { return true; }
};

TEST_F(NamespaceTest, MarksAndTracedRoots) {
    load(smallDesign('.'));
    const DesignNodeHandle* top = node("top");
    const DesignNodeHandle* cpu = node("top.cpu");
    const DesignNodeHandle* core = node("top.cpu.core");
    // Both handles stand for elements that have a node of their own in the tree, but they are
    // separate objects and count as separate marks.
    ConstObjRef<Handle> field(new FieldLike(cpu, memory->getElement("top.cpu.core"), false));
    ConstObjRef<Handle> underMethod(new FieldLike(top, memory->getElement("top.cpu"), true));
    // Mark, unmark, mark again.
    introspection->markHandleTraced(cpu);
    introspection->unmarkHandleTraced(cpu);
    EXPECT_FALSE(introspection->isHandleTraced(cpu));
    EXPECT_EQ(members(introspection->getUntracedHandles()), std::set<const Handle*>({cpu}));
    // Marking again has to take the handle out of the untraced set, not just add it to the traced
    // one.
    introspection->markHandleTraced(cpu);
    EXPECT_TRUE(introspection->isHandleTraced(cpu));
    EXPECT_TRUE(introspection->getUntracedHandles().empty());
    // Design nodes are roots beside their traced parents; a field traced
    // with its parent is covered; handles under methods never are roots.
    introspection->markHandleTraced(core);
    introspection->markHandleTraced(field);
    introspection->markHandleTraced(underMethod);
    struct Roots : _jyx_telva_utl::OutIterator<const Handle*> {
        std::set<const Handle*> set;
        void push(const Handle* h) override { set.insert(h); }
    } roots;
    // Four handles are marked. cpu and core are both roots although core lies under cpu; field
    // drops out because cpu is traced, and underMethod because of its origin.
    introspection->getTracedRoots(roots);
    EXPECT_EQ(roots.set, std::set<const Handle*>({cpu, core}));
    // The overload without an argument gives the same roots as a list of descriptors.
    TclObject descriptors = introspection->getTracedRoots();
    std::set<std::string> texts;
    for (int i = 0; i < descriptors.getElementCount(); ++i)
        texts.insert(text(descriptors.getElement(i)));
    EXPECT_EQ(texts, std::set<std::string>(
                         {"{a Design} {a top} {a cpu}", "{a Design} {a top} {a cpu} {a core}"}));
    // The field alone is a root.
    introspection->unmarkHandleTraced(cpu);
    // With cpu unmarked nothing covers field any more, so it becomes a root. underMethod still
    // does not, although its parent top was never marked.
    Roots alone;
    introspection->getTracedRoots(alone);
    EXPECT_EQ(alone.set, std::set<const Handle*>({core, static_cast<const Handle*>(field)}));
    // Unmark all: every traced handle once among the untraced.
    introspection->unmarkAllHandleTraced();
    EXPECT_TRUE(introspection->getTracedHandles().empty());
    EXPECT_EQ(members(introspection->getUntracedHandles()),
              std::set<const Handle*>({cpu, core, static_cast<const Handle*>(field),
                                       static_cast<const Handle*>(underMethod)}));
    // Nothing is traced now, so a second call must neither add nor lose entries: cpu from its own
    // unmarking and the three handles moved by the first call make four.
    introspection->unmarkAllHandleTraced();
    EXPECT_EQ(introspection->getUntracedHandles().size(), 4u);
    // Methods and binding methods.
    introspection->markMethodTraced(core);
    // Method marks move from traced to untraced in the same way as handle marks.
    introspection->unmarkMethodTraced(core);
    EXPECT_EQ(members(introspection->getUntracedMethods()), std::set<const Handle*>({core}));
    EXPECT_TRUE(introspection->getTracedMethods().empty());
    EXPECT_FALSE(introspection->areBindingsMethodsTraced());
    introspection->markBindingsMethodsTraced(top);
    EXPECT_TRUE(introspection->areBindingsMethodsTraced(top));
    // Without an argument the question is whether any handle has its bindings methods traced.
    EXPECT_TRUE(introspection->areBindingsMethodsTraced());
    EXPECT_EQ(text(introspection->getTracedBindingRoots()), "{{a Design} {a top}}");
    introspection->unmarkAllBindingsMethodsTraced();
    EXPECT_FALSE(introspection->areBindingsMethodsTraced());
    // Marks keep their handles through a dropped tree.
    introspection->markHandleTraced(core);
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // The lookup must come back with the very same object. A handle built anew for this path would
    // have another address, and the mark would no longer belong to the node that callers see.
    EXPECT_EQ(introspection->getDesignNodeBySystemCPath(String("top.cpu.core")), core);
}

// Hostile inputs: each gives a result or nothing; nothing is evaluated.
TEST_F(NamespaceTest, HostileDescriptorsAndPaths) {
    load(smallDesign('.'));
    // Inputs with a bracketed command or a semicolon would set this variable to 1 if evaluated;
    // the last check reads it back.
    run("set ::ran 0");
    std::string many;
    // The opening {a top} is taken for the root whatever its name, the second finds top, and the
    // third fails because top has no child top. The result is null even though the first two
    // resolve.
    for (int i = 0; i < 10000; ++i) many += "{a top} ";
    std::string manyRoots;
    // Here the second element already fails, since the root has no child called Design.
    for (int i = 0; i < 10000; ++i) manyRoots += "{a Design} ";
    // Some of these are broken as Tcl lists, others are proper lists whose elements are empty, too
    // long or name no node. Both kinds must end in null.
    const char* const descriptors[] = {
        "{",
        "{a Design",
        "\"",
        "{a Design} {a {top}",
        "{a Design}x",
        "{a Design} {{}",
        "{a Design} {[set ::ran 1]}",
        "{a Design} {a [set\\ ::ran\\ 1]}",
        "{} {}",
        "{{} {}}",
        "\\",
        "{a Design} {{a top} extra more}",
    };
    for (const char* d : descriptors) EXPECT_EQ(resolve(d), nullptr) << d;
    EXPECT_EQ(resolve(many.c_str()), nullptr);
    EXPECT_EQ(resolve(manyRoots.c_str()), nullptr);
    EXPECT_EQ(resolve(("{a Design} " + many).c_str(), nullptr), nullptr);
    const char* const paths[] = {"[set ::ran 1]",
                                 "top.[set ::ran 1]",
                                 "$::ran",
                                 "top;set ::ran 1",
                                 "top.cpu->[set ::ran 1]",
                                 "{",
                                 "\\",
                                 "(module",
                                 "top(1)[2:3]"};
    for (const char* p : paths) {
        EXPECT_EQ(introspection->getHandleByVisibleName(String(p)), nullptr) << p;
        // The results of this call and the next are not compared; they are made to show that the
        // input is survived and that no code in it runs.
        introspection->getProcessDescriptorByVisibleName(String(p));
        introspection->preprocessAFSPath(String(p));
    }
    EXPECT_EQ(run("set ::ran"), "0");
}

// Every level has a single child, so lookup by path, building the descriptor, resolving it and
// walking the tree each have to go through all the levels. A step that recursed once per level
// would need ten thousand frames.
TEST_F(NamespaceTest, ADesignTenThousandLevelsDeep) {
    std::string description = "design D\nmodule m0 m parent -\n";
    description = "design D\nmodule m0 m\n";
    // Identifiers run from m0 to m9999, each naming the one before as its parent, while the
    // visible name is m at every level.
    for (int i = 1; i < 10000; ++i)
        description +=
            "module m" + std::to_string(i) + " m parent m" + std::to_string(i - 1) + "\n";
    load(description);
    std::string path = "m";
    for (int i = 1; i < 10000; ++i) path += ".m";
    const DesignNodeHandle* deepest =
        introspection->getDesignNodeBySystemCPath(String(path.c_str()));
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(text(deepest->getVisibleName()), path);
    TclObject descriptor = deepest->getDescriptor();
    // One element for each of the 10,000 modules and one for the design root.
    EXPECT_EQ(descriptor.getElementCount(), 10001);
    EXPECT_EQ(introspection->getHandle(nullptr, descriptor), deepest);
    struct Count : DesignNodeOutIterator {
        int n = 0;
        void push(const DesignNodeHandle*) override { ++n; }
    } count;
    introspection->getDesignRoot()->traverseHierarchy(count);
    // The walk pushes the root as well, hence one more than the number of modules.
    EXPECT_EQ(count.n, 10001);
}

}  // namespace
}  // namespace systemc_test

namespace systemc_test {
namespace {

// An adviser answering "0-3" for the visible name "top.cpu".
class Adviser : public HandleRangeAdviser {
  public:
    // The question is recorded as name, bar, type, so that a test can see exactly what the
    // namespace passed on.
    String getHandleRangeString(const char* visibleName, const char* typeName) const override {
        asked = std::string(visibleName == nullptr ? "(null)" : visibleName) + "|" +
                (typeName == nullptr ? "(null)" : typeName);
        return std::string(visibleName) == "top.cpu" ? String("0-3") : String();
    }
    // Mutable because the overridden method is const and still has to record the question.
    mutable std::string asked;
};

TEST_F(NamespaceTest, RangeStringsFromTheAdviser) {
    load(smallDesign('.'));
    const Handle* cpu = node("top.cpu");
    // Before an adviser is set the answer is a null string.
    EXPECT_TRUE(introspection->getHandleRangeString(cpu).isNull());
    ObjRef<Adviser> adviser(new Adviser);
    introspection->setHandleRangeAdviser(adviser);
    EXPECT_EQ(text(introspection->getHandleRangeString(cpu)), "0-3");
    // The namespace passes the visible name of the handle, and no type name for this one.
    EXPECT_EQ(adviser->asked, "top.cpu|(null)");
    // The adviser has an answer for top.cpu alone; its null string for the bus comes through
    // unchanged.
    EXPECT_TRUE(introspection->getHandleRangeString(node("top.bus")).isNull());
    // A gone adviser answers nothing.
    adviser = nullptr;
    // The namespace must not keep the adviser alive. If it did, the adviser would survive this
    // sweep and still answer 0-3 below.
    _jyx_telva_object::Finalizer::run();
    EXPECT_TRUE(introspection->getHandleRangeString(cpu).isNull());
}

}  // namespace
}  // namespace systemc_test

namespace systemc_test {
namespace {

// A trace manager that records what it is asked to trace and marks it.
class RecordingManager : public TraceManager {
  public:
    // The namespace is held by plain pointer, so it must outlive the calls to trace.
    explicit RecordingManager(const Introspection* marking) : marking(marking) {}
    void trace(const Handle* h) override {
        // Descriptor texts are kept instead of handles, because they can be compared across
        // namespaces.
        traced.insert(text(h->getDescriptor()));
        // The mark is set by the manager; the retracing itself only asks for it.
        marking->markHandleTraced(h);
    }
    void untrace(const Handle*) override {}
    void untraceAllHandles(const Introspection*) override {}
    void traceBindingsMethods(const Handle* h) override {
        bindings.insert(text(h->getDescriptor()));
    }
    void untraceBindingsMethods(const Handle*) override {}
    void untraceAllBindingsMethods(const Introspection*) override {}
    const Introspection* marking;
    std::set<std::string> traced, bindings;
};

// Marks are carried over by descriptor: what was traced in the old namespace is looked up in the
// new one, and the manager is asked to trace what is found there.
TEST_F(NamespaceTest, RetracingIntoANewNamespace) {
    load(smallDesign('.'));
    introspection->markHandleTraced(node("top.cpu.core"));
    introspection->markHandleTraced(node("top.bus"));
    introspection->markHandleTraced(node("top.tracer"));
    introspection->markBindingsMethodsTraced(node("top.cpu"));
    // The reloaded design lost the tracer.
    std::string reloaded = smallDesign('.');
    // The line must match the text of smallDesign exactly. If it is not found, replace is given
    // npos and throws, so a changed design cannot pass unnoticed.
    reloaded.replace(reloaded.find("module top.tr tracer parent top sub 2\n"),
                     std::string("module top.tr tracer parent top sub 2\n").size(), "");
    ObjRef<DesignMemory> newMemory(fromDescription(reloaded));
    ObjRef<Introspection> renewed(Introspection::createIntrospection(newMemory));
    ObjRef<RecordingManager> manager(new RecordingManager(renewed));
    // With no manager, or no old namespace, there is nothing to do, and the manager must not be
    // called.
    renewed->retraceHandles(nullptr, introspection);
    renewed->retraceHandles(manager, nullptr);
    EXPECT_TRUE(manager->traced.empty());
    renewed->retraceHandles(manager, introspection);
    renewed->retraceBindingsMethods(manager, introspection);
    // Three handles were marked, but the tracer has no counterpart in the reloaded design and is
    // passed over without disturbing the other two.
    EXPECT_EQ(manager->traced, std::set<std::string>({"{a Design} {a top} {a cpu} {a core}",
                                                      "{a Design} {a top} {a bus}"}));
    EXPECT_EQ(manager->bindings, std::set<std::string>({"{a Design} {a top} {a cpu}"}));
    // The marks are the new namespace's handles.
    const Handle* core = renewed->getDesignNodeBySystemCPath(String("top.cpu.core"));
    EXPECT_TRUE(renewed->isHandleTraced(core));
    // The old namespace does not know the new handle for core; its own mark sits on another object
    // with the same path.
    EXPECT_FALSE(introspection->isHandleTraced(core));
    EXPECT_EQ(renewed->getTracedHandles().size(), 2u);
    renewed = nullptr;
    manager = nullptr;
    newMemory = nullptr;
}

// The visitor is handed the children of each handle whose bindings methods are traced, and learns
// from a static member which of those handles the current child belongs to.
TEST_F(NamespaceTest, UntracingBindingsMethodsBindsTheConnector) {
    load(smallDesign('.'));
    const Handle* top = node("top");
    const Handle* cpu = node("top.cpu");
    introspection->markBindingsMethodsTraced(top);
    introspection->markBindingsMethodsTraced(cpu);
    struct Visitor : _jyx_telva_utl::Collector<const Handle*> {
        std::set<std::string> seen;
        bool collect(const Handle* child) override {
            // This is bound only while the visit runs, so it has to be read inside collect.
            const Handle* connector = TraceMethodsVisitor::connectorHandle;
            seen.insert(text(connector->getSystemCPath()) + ">" + text(child->getSystemCPath()));
            return true;
        }
    } visitor;
    introspection->untraceAllBindingsMethods(visitor);
    // top contributes its six direct children and cpu its one. core appears under cpu alone, as
    // the visit does not go deeper than one level.
    EXPECT_EQ(visitor.seen, std::set<std::string>({"top>top.run", "top>top.cpu", "top>top.bus",
                                                   "top>top.tracer", "top>top.trc",
                                                   "top>top.xunvisible_", "top.cpu>top.cpu.core"}));
    // The connector must be unbound again afterwards, or it would go on pointing at the last
    // handle visited.
    EXPECT_EQ(static_cast<const Handle*>(TraceMethodsVisitor::connectorHandle), nullptr);
    // The call only hands out the children; the marks on top and cpu are still there.
    EXPECT_TRUE(introspection->areBindingsMethodsTraced());
}

TEST_F(NamespaceTest, TheDesignSeparatorInPathsAndTheContext) {
    load(smallDesign('/'));
    const DesignNodeHandle* core = node("top/cpu/core");
    EXPECT_EQ(text(core->getSystemCPath()), "top/cpu/core");
    // The path with kind words is joined by the design's separator too, not by a dot.
    EXPECT_EQ(text(core->getHandleAFSPathString()), "(module)top/(module)cpu/(module)core");
    // The reference is first turned into a plain Introspection pointer and then into its
    // HandleContext base, so that both sides of the comparison are addresses of the same base
    // part.
    EXPECT_EQ(core->getHandleContext(),
              static_cast<const HandleContext*>(static_cast<Introspection*>(introspection)));
    EXPECT_EQ(introspection->getHandleByVisibleName(String("top/cpu/core")), core);
    // The form with kind words must lead to the same handle as the plain path above.
    EXPECT_EQ(introspection->getHandleByVisibleName(core->getHandleAFSPathString()), core);
    introspection->markHandleTraced(core);
    // The mark was set on the namespace, and the handle reports it when asked directly.
    EXPECT_TRUE(core->isTraced());
}

}  // namespace
}  // namespace systemc_test
