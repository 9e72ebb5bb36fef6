// The handle visitor's fallbacks, class by class: the chain of operations a
// handle passes through when no operation is overridden, and, for every
// operation of that chain, that a visitor overriding only that operation
// receives the handle. Code handles in the code-handle fixture, design
// nodes in a namespace over a design that has one element of each kind.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "design/DesignElementPointer.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "systemc/ProcessHandle.h"
#include "systemc/SocketPairHandle.h"
#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandleTestSupport.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FifoHandles.h"
#include "systemc/code/FunctionCallHandle.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/MbRegisterHandle.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlElementHandles.h"
#include "systemc/containers/TlmFifoHandle.h"

namespace visitor_test {
namespace {

using namespace _jyx_telva_v2::systemc;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_utl::String;
using _jyx_telva_v2::design::DesignElementPointer;
using _jyx_telva_v2::types::LambdaAndType;
namespace types = _jyx_telva_v2::types;

// A visitor over every handle class that records each operation a handle
// reaches and falls back as the base visitor does, until the operation
// named `stop`: that one keeps the object it received and goes no further,
// as a visitor overriding only it would.
class Trail : public DesignNodeVisitor, public CodeHandleVisitor {
  public:
    // The default name matches no operation, so a Trail made without an argument falls through the
    // whole chain. With a name, the fallback calls end at that operation.
    explicit Trail(std::string stop = std::string()) : stop(std::move(stop)) {}

    // `handle`'s dispatch with this visitor.
    void run(const Handle* handle) { handle->dispatch(static_cast<DesignNodeVisitor&>(*this)); }

    // Written out rather than made by TRAIL_STEP because the chain ends here: there is no further
    // fallback to call, so the answer of reached is dropped. The step is still recorded, and it
    // can still be the stop.
    void visitHandle(const Handle* h) override {
        reached("visitHandle", dynamic_cast<const void*>(h));
    }

// One operation: recorded, and passed on to the base's fallback unless it is
// the stop.
#define TRAIL_STEP(Base, Operation, Class)                                          \
    void Operation(const Class* h) override {                                       \
        if (!reached(#Operation, dynamic_cast<const void*>(h))) Base::Operation(h); \
    }
    // clang-format off
    TRAIL_STEP(DesignNodeVisitor, visitDesignNodeHandle, DesignNodeHandle)
    TRAIL_STEP(DesignNodeVisitor, visitModuleHandle, ModuleHandle)
    TRAIL_STEP(DesignNodeVisitor, visitDesignRootHandle, DesignRootHandle)
    TRAIL_STEP(DesignNodeVisitor, visitChannelHandle, ChannelHandle)
    TRAIL_STEP(DesignNodeVisitor, visitHierChannelHandle, HierChannelHandle)
    TRAIL_STEP(DesignNodeVisitor, visitOtherDesignNodeHandle, OtherDesignNodeHandle)
    TRAIL_STEP(DesignNodeVisitor, visitScEventHandle, ScEventHandle)
    TRAIL_STEP(DesignNodeVisitor, visitScInterfaceHandle, ScInterfaceHandle)
    TRAIL_STEP(DesignNodeVisitor, visitOtherChannelHandle, OtherChannelHandle)
    TRAIL_STEP(DesignNodeVisitor, visitPrimChannelHandle, PrimChannelHandle)
    TRAIL_STEP(DesignNodeVisitor, visitPlaceholderHandle, PlaceholderHandle)
    TRAIL_STEP(DesignNodeVisitor, visitBindingHandle, BindingHandle)
    TRAIL_STEP(DesignNodeVisitor, visitPortHandle, PortHandle)
    TRAIL_STEP(DesignNodeVisitor, visitExportHandle, ExportHandle)
    TRAIL_STEP(DesignNodeVisitor, visitTLMSocketBindingHandle, TLMSocketBindingHandle)
    TRAIL_STEP(DesignNodeVisitor, visitTLMInitiatorSocketHandle, TLMInitiatorSocketHandle)
    TRAIL_STEP(DesignNodeVisitor, visitTLMTargetSocketHandle, TLMTargetSocketHandle)
    TRAIL_STEP(DesignNodeVisitor, visitProcessHandle, ProcessHandle)
    TRAIL_STEP(DesignNodeVisitor, visitMBDynamicProcessHandle, MBDynamicProcessHandle)
    TRAIL_STEP(DesignNodeVisitor, visitMBDynamicProcessRootHandle, MBDynamicProcessRootHandle)
    TRAIL_STEP(DesignNodeVisitor, visitScObjectAttributeHandle, ScObjectAttributeHandle)
    TRAIL_STEP(CodeHandleVisitor, visitCodeHandle, CodeHandle)
    TRAIL_STEP(CodeHandleVisitor, visitFieldHandle, FieldHandle)
    TRAIL_STEP(CodeHandleVisitor, visitIndexHandle, IndexHandle)
    TRAIL_STEP(CodeHandleVisitor, visitDerefHandle, DerefHandle)
    TRAIL_STEP(CodeHandleVisitor, visitBaseClassHandle, BaseClassHandle)
    TRAIL_STEP(CodeHandleVisitor, visitGlobalVariableHandle, GlobalVariableHandle)
    TRAIL_STEP(CodeHandleVisitor, visitStandAloneHandle, StandAloneHandle)
    TRAIL_STEP(CodeHandleVisitor, visitVariableHandle, VariableHandle)
    TRAIL_STEP(CodeHandleVisitor, visitParameterHandle, ParameterHandle)
    TRAIL_STEP(CodeHandleVisitor, visitReturnValueHandle, ReturnValueHandle)
    TRAIL_STEP(CodeHandleVisitor, visitMethodHandle, MethodHandle)
    TRAIL_STEP(CodeHandleVisitor, visitMethodCallHandle, MethodCallHandle)
    TRAIL_STEP(CodeHandleVisitor, visitMethodStartTimeHandle, MethodStartTimeHandle)
    TRAIL_STEP(CodeHandleVisitor, visitFunctionCallHandle, FunctionCallHandle)
    TRAIL_STEP(CodeHandleVisitor, visitAttributeHandle, AttributeHandle)
    TRAIL_STEP(CodeHandleVisitor, visitStlSizeHandle, StlSizeHandle)
    TRAIL_STEP(CodeHandleVisitor, visitStlElementHandle, StlElementHandle)
    TRAIL_STEP(CodeHandleVisitor, visitStlBackwardElementHandle, StlBackwardElementHandle)
    TRAIL_STEP(CodeHandleVisitor, visitTlmFifoElementHandle, TlmFifoElementHandle)
    TRAIL_STEP(CodeHandleVisitor, visitFifoElementHandle, FifoElementHandle)
    TRAIL_STEP(CodeHandleVisitor, visitMbRegisterHandle, MbRegisterHandleBase)
    // clang-format on
#undef TRAIL_STEP

    std::vector<std::string> steps;
    // Address of the complete object handed to the stop operation. It stays null when that
    // operation is not reached, which then fails the comparison in checkRows, since a row's handle
    // is not null there.
    const void* received = nullptr;

  private:
    // Records the operation before testing for the stop, so the stop is itself the last entry of
    // steps. True tells the caller not to call the base's fallback. With stop "visitCodeHandle", a
    // field handle leaves visitFieldHandle and visitCodeHandle in steps, received is the field,
    // and visitHandle does not run.
    bool reached(const char* operation, const void* object) {
        steps.push_back(operation);
        // A comparison of text, not of pointers, because stop is a std::string. The names must
        // therefore be spelled exactly as the operations are, as TRAIL_STEP takes them from the
        // operation itself.
        if (stop != operation) return false;
        received = object;
        return true;
    }
    std::string stop;
};

// One row of the fallback table: a handle, the operations it passes
// through, and, for a binding, the object it stands for, which the
// operations from `handOver` on receive instead of the binding.
struct Row {
    const char* label;
    // A plain pointer that holds no reference: the handle must be kept alive elsewhere, by the
    // fixture's own or by the namespace it came from, until checkRows is done.
    const Handle* handle;
    std::vector<std::string> steps;
    // Null means that the same handle is passed along the whole chain. A lookup that failed would
    // look just the same, so a handle put here has to be checked for null beforehand.
    const Handle* actual = nullptr;
    // Index into steps, read only when actual is set. The bindings use 2: steps 0 and 1 (the
    // binding's own operation and visitPlaceholderHandle) receive the binding, and step 2,
    // visitPrimChannelHandle, is the first to receive the signal.
    size_t handOver = 0;
};

// Dispatches a handle once for the full chain and once more for each expected step, so a chain of
// four operations takes five dispatches. The full run proves the order; the stopped runs prove
// that each operation can be overridden alone and gets the right object.
void checkRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A fatal assertion returns from this function, so a null handle also leaves the rows
        // after it unchecked. The function returns void because such assertions require it.
        ASSERT_NE(row.handle, nullptr);
        // A new Trail for each dispatch, since steps only grows and received keeps its last value;
        // a reused one would mix the chains.
        Trail whole;
        whole.run(row.handle);
        EXPECT_EQ(whole.steps, row.steps);
        // Stopping at each operation of the chain: the operation receives
        // the handle and nothing after it runs.
        for (size_t i = 0; i < row.steps.size(); ++i) {
            // Nested inside the row's trace, so a failure names both the row and the operation at
            // which the walk was stopped.
            SCOPED_TRACE(row.steps[i]);
            Trail only(row.steps[i]);
            only.run(row.handle);
            // The expected steps are the first i + 1 entries, as the end iterator is exclusive: at
            // i = 0 just the first operation, at the last i the whole chain. An extra entry would
            // mean that the fallback went on past the stop.
            EXPECT_EQ(only.steps,
                      std::vector<std::string>(row.steps.begin(), row.steps.begin() + long(i) + 1));
            // For a binding with handOver 2 and six steps, i = 0 and 1 expect the binding, and i =
            // 2 to 5 expect the handle of the signal.
            const Handle* expected =
                row.actual != nullptr && i >= row.handOver ? row.actual : row.handle;
            // Both sides are addresses of the complete object. Operations take pointers to
            // different base classes, and with several bases these may differ in address for one
            // and the same object, so comparing them unconverted could fail wrongly.
            EXPECT_EQ(only.received, dynamic_cast<const void*>(expected));
        }
    }
}

const std::vector<std::string> kCode = {"visitCodeHandle", "visitHandle"};
// Puts the operations particular to a class in front of the chain of its base, so that a tail is
// written once. chain({"visitStlSizeHandle"}, toField) gives visitStlSizeHandle, visitFieldHandle,
// visitCodeHandle, visitHandle. Without a second argument the list stands as the complete chain.
std::vector<std::string> chain(std::initializer_list<const char*> first,
                               const std::vector<std::string>& rest = {}) {
    std::vector<std::string> all(first.begin(), first.end());
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// ---- Code handles ----------------------------------------------------------------------

class CodeVisitorFallbacksTest : public code_test::CodeHandleTest {
  protected:
    // The base's SetUp has to come first, as the lines after it already use the builder b. The
    // variable defined here is the one the test looks up by name for its global variable row.
    void SetUp() override {
        CodeHandleTest::SetUp();
        code_test::defineUnit(*b);
        code_test::defineRegister(*b);
        b->variable("counter", "counter", "i", "/src/a.cc", 3, {});
        root = top("4Unit", "top");
    }
    const code_test::Parent* root = nullptr;
};

// The handles are built directly instead of being found by expanding a parent, and many share one
// path: what is tested is the class of a handle, not what it reads. That is why the int member n
// can serve for an index, a dereference or a method call alike.
TEST_F(CodeVisitorFallbacksTest, EveryCodeHandleClassFallsBackThroughItsBases) {
    using code_test::Leaf;
    using code_test::Plain;
    ConstObjRef<LambdaAndType> unit(path("4Unit"));
    ConstObjRef<LambdaAndType> n(unit->accessField("n"));
    ConstObjRef<LambdaAndType> reg(path("11mb_registerIjE"));
    // Serves twice: as a row of its own and as the parent of the index and dereference rows. The
    // method handle after it likewise is the parent of the method call and start time rows.
    const Handle* field = own(new Plain<FieldHandle>(n, root, String("n"), n));
    const Handle* run = own(new Plain<MethodHandle>(
        unit, root, unit, types::MethodPointer(type("4Unit"), String("_ZN4Unit3runEv"))));
    // A named local, so that it lives to the end of the test; an unnamed temporary would be
    // destroyed at once, before the variable lookup and the rows that follow.
    types::SetCurrentTypesData bind(b->data());
    types::VariablePointer counter(b->data(), String("counter"));
    const std::vector<std::string> toField = chain({"visitFieldHandle"}, kCode);
    // Not everything here ends in kCode: the function call and the attribute go straight from
    // their own operation to visitHandle. A visitor that overrides only visitCodeHandle therefore
    // does not receive them.
    const std::vector<Row> rows = {
        {"field", field, toField},
        {"index", own(new Plain<IndexHandle>(n, field, 3ul, n)),
         chain({"visitIndexHandle"}, kCode)},
        {"deref", own(new Plain<DerefHandle>(n, field, n)), chain({"visitDerefHandle"}, kCode)},
        {"base class", own(new Plain<BaseClassHandle>(unit, root, unit, String("Unit"))),
         chain({"visitBaseClassHandle"}, kCode)},
        {"global variable", own(new Plain<GlobalVariableHandle>(n, root, n, counter)),
         chain({"visitGlobalVariableHandle"}, kCode)},
        {"stand-alone",
         own(new Plain<StandAloneHandle>(StandAloneHandle::makePath(0x80000010, type("i")), nullptr,
                                         String("obj"), 0x80000010l, type("i"))),
         chain({"visitStandAloneHandle"}, kCode)},
        {"variable", own(new Plain<VariableHandle>(n, root, String("v"))),
         chain({"visitVariableHandle"}, kCode)},
        {"parameter", own(new Plain<ParameterHandle>(n, n, root, String("a"))),
         chain({"visitParameterHandle"}, kCode)},
        {"return value", own(new Plain<ReturnValueHandle>(n, root, n)),
         chain({"visitReturnValueHandle"}, kCode)},
        {"method", run, chain({"visitMethodHandle"}, kCode)},
        {"method call", own(new Plain<MethodCallHandle>(n, run, n)),
         chain({"visitMethodCallHandle"}, kCode)},
        {"method start time", own(new Plain<MethodStartTimeHandle>(n, run, n)),
         chain({"visitMethodStartTimeHandle"}, kCode)},
        {"function call",
         own(new FunctionCallHandle(root, types::FunctionPointer(), DesignElementPointer(),
                                    nullptr)),
         chain({"visitFunctionCallHandle", "visitHandle"})},
        {"attribute", own(new Leaf<AttributeHandle>(nullptr, root, String("power"))),
         chain({"visitAttributeHandle", "visitHandle"})},
        {"stl size", own(new Leaf<StlSizeHandle>(n, root, n)),
         chain({"visitStlSizeHandle"}, toField)},
        {"stl element", own(new Plain<StlElementHandle>(n, root, n, 0ul)),
         chain({"visitStlElementHandle"}, toField)},
        {"stl backward element", own(new Plain<StlBackwardElementHandle>(n, root, n, 0ul)),
         chain({"visitStlBackwardElementHandle"}, toField)},
        {"tlm fifo element", own(new Plain<TlmFifoElementHandle>(n, root, n, 0ul)),
         chain({"visitTlmFifoElementHandle"}, toField)},
        {"fifo element", own(new Plain<FifoElementHandle>(n, root, 0ul, n)),
         chain({"visitFifoElementHandle"}, toField)},
        // A register is visited as a register, then as the class it also is.
        {"register field",
         own(new Leaf<MbRegisterHandle<FieldHandle>>(reg, reg, root, String("r"), reg)),
         chain({"visitMbRegisterHandle"}, toField)},
        {"register return value",
         own(new Leaf<MbRegisterHandle<ReturnValueHandle>>(reg, reg, root, reg)),
         chain({"visitMbRegisterHandle", "visitReturnValueHandle"}, kCode)},
    };
    checkRows(rows);
}

// ---- Design nodes --------------------------------------------------------------------

// One element of each kind under the top module; a port bound to the
// signal, the interface and nothing at all; a socket pair.
const char* const kDesign =
    "design D separator .\n"
    "module top top\n"
    "module top.sub sub parent top\n"
    "module top.ch ch parent top hchannel hc\n"
    "hchannel hc ch iface 0x1000 module top.ch\n"
    "prim top.sig sig parent top sub 1 chan 0x100 iface 0x104\n"
    "prim top.fifo fifo parent top sub 5 size 4\n"
    "channel top.other other parent top iface 0x200\n"
    "interface if0 obj iface 0x300\n"
    "port top.p p parent top sub 1 bind top.sig bind if0\n"
    "export top.x x parent top bind top.sig\n"
    "isocket top.is is parent top pairs pA\n"
    "tsocket top.ts ts parent top pairs pA\n"
    "pair pA initiator top.is target top.ts\n"
    "process top.run run parent top ptype 3\n"
    "process top.mb mb mb\n"
    "event top.ev ev parent top rundata 1 2 3\n"
    "attribute top.lp leakage_power parent top dtype d data 0x2000\n"
    "unknown top.u thing parent top\n"
    "register top.ctrl ctrl parent top\n";

// Most handles are looked up in the namespace, by path with node or by visible name with child;
// the others are made in the test and kept through own. There is no SetUp here, so a test has to
// call load before any lookup.
class DesignVisitorFallbacksTest : public systemc_test::NamespaceTest {
  protected:
    // The child of `parent` whose simple visible name is `name`.
    const Handle* child(const Handle* parent, const char* name) {
        // A local struct cannot use the variables of the function around it, so the wanted name is
        // copied into a member before the walk. The false returned on a match asks the walk to
        // stop, so that the first match is the one kept.
        struct Named : _jyx_telva_v2::afs::AFSNodeCollector {
            std::string name;
            const Handle* found = nullptr;
            bool collect(const _jyx_telva_v2::afs::AFSNode* node) override {
                const Handle* h = node->getAFSHandle();
                // Compares the visible name, not the element's path: the attribute listed as
                // top.lp is found as leakage_power.
                if (systemc_test::text(h->getSimpleVisibleName()) != name) return true;
                found = h;
                return false;
            }
        } named;
        named.name = name;
        parent->getAFSChildren(named);
        // Not a fatal assertion, because those cannot be used in a function that returns a value.
        // A failed search thus returns null, and the caller must cope with it: checkRows rejects a
        // null handle, and the process is asserted before use.
        EXPECT_NE(named.found, nullptr) << name;
        return named.found;
    }
    // As in child, a miss is reported but does not end the test, so the caller then gets the
    // invalid pointer back.
    DesignElementPointer element(const char* name) {
        DesignElementPointer e = memory->getElement(name);
        EXPECT_TRUE(e.isValidDesignElementPointer()) << name;
        return e;
    }
    // Returns the pointer with its own type, so a handle can be made and kept inside a row's
    // initializer. The reference in keep holds it; growth of the vector moves the references, not
    // the handles.
    template <class H>
    const H* own(const H* handle) {
        keep.push_back(handle);
        return handle;
    }
    // The kept handles were built on nodes and elements of the loaded design, so they are released
    // before the base takes that down. Left to the destructor of keep, they would go only after
    // TearDown.
    void TearDown() override {
        keep.clear();
        NamespaceTest::TearDown();
    }
    std::vector<ConstObjRef<Handle>> keep;
};

// Nodes the loaded design does not offer directly (interface, socket pair, dynamic process) are
// made first, in the order their calls depend on. The tails of the chains and the table follow.
TEST_F(DesignVisitorFallbacksTest, EveryDesignNodeClassFallsBackThroughItsBases) {
    load(kDesign);
    const DesignRootHandle* root = introspection->getDesignRoot();
    const DesignNodeHandle* top = node("top");
    const DesignNodeHandle* sig = node("top.sig");
    ASSERT_NE(top, nullptr);
    // sig is also the actual of the binding rows, where null would silently mean that nothing is
    // handed over; hence the check before the table is built.
    ASSERT_NE(sig, nullptr);
    // The interface as a port bound to it makes it (modules list none).
    struct Port : _jyx_telva_utl::Collector<const DesignElementPointer&> {
        // Returns true even after a match, so the walk goes on through the remaining children.
        // Only p is wanted, as it is the port that the design binds to if0.
        bool collect(const DesignElementPointer& child) override {
            if (systemc_test::text(child.getDesignElementBasename()) == "p") found = child;
            return true;
        }
        DesignElementPointer found;
    } port;
    top->getDesignElement().getModuleChildren(port);
    const Handle* iface = own(new ScInterfaceHandle(top, port.found.getFirstPortInterface()));
    // The socket pair, as the run registers it.
    struct Pairs : _jyx_telva_v2::design::ElementCollector {
        DesignElementPointer first;
        // One pair is enough: the target socket top.ts lists just pA. The element is kept in
        // first, because it is used again for the lookup below and for the socket binding row.
        bool collect(const DesignElementPointer& e) override {
            first = e;
            return false;
        }
    } pairs;
    node("top.ts")->getDesignElement().getTLMSocketPairs(pairs);
    // The lookup of the handle comes last, after the pair has been added and the children of the
    // pairs root created. The pair is the first row of the table, so a null from that lookup would
    // end checkRows before any other row.
    introspection->addSocketPair(pairs.first);
    root->getSocketPairsRoot()->createSocketPairChildren();
    const Handle* pair = introspection->findSocketPairHandle(pairs.first);
    // An MB dynamic process, as the run adds it, under its root.
    const auto* process = dynamic_cast<const DesignNodeHandle*>(child(root, "mb"));
    // Null if the child is missing or is not a design node. It is searched under the design root,
    // not under top, because its line in the design names no parent.
    ASSERT_NE(process, nullptr);
    const Handle* mb = root->addMBDynamicProcess(process->getDesignElement());
    const Handle* mbRoot = root->getMBDynamicProcessRoot();

    const std::vector<std::string> toNode = {"visitDesignNodeHandle", "visitHandle"};
    const std::vector<std::string> toChannel = chain({"visitChannelHandle"}, toNode);
    const std::vector<std::string> toModule = chain({"visitModuleHandle"}, toNode);
    const std::vector<std::string> toPort = chain({"visitPortHandle"}, toNode);
    const std::vector<std::string> toExport = chain({"visitExportHandle"}, toNode);
    const std::vector<std::string> toProcess = chain({"visitProcessHandle"}, toNode);
    // Four operations: visitPrimChannelHandle, visitChannelHandle, visitDesignNodeHandle,
    // visitHandle. The fifo shares them with the signal, and the bindings to top.sig continue with
    // them after their own steps.
    const std::vector<std::string> signal = chain({"visitPrimChannelHandle"}, toChannel);
    // The two sockets part ways: the initiator falls back to the port operation and the target to
    // the export operation. For the unbound binding the design has no top.nowhere, so actual stays
    // null and all three of its steps expect the binding itself.
    const std::vector<Row> rows = {
        // A pair is no design node: a design-node visitor does not receive it.
        {"socket pair (a plain handle)", pair, {"visitHandle"}},
        {"module", node("top.sub"), toModule},
        {"design root", root, chain({"visitDesignRootHandle"}, toModule)},
        {"hierarchical channel", node("top.ch"), chain({"visitHierChannelHandle"}, toChannel)},
        {"primitive channel", sig, signal},
        {"fifo", node("top.fifo"), signal},
        {"other channel", node("top.other"), chain({"visitOtherChannelHandle"}, toChannel)},
        {"interface", iface, chain({"visitScInterfaceHandle"}, toChannel)},
        {"port", node("top.p"), toPort},
        {"export", node("top.x"), toExport},
        {"initiator socket", node("top.is"), chain({"visitTLMInitiatorSocketHandle"}, toPort)},
        {"target socket", node("top.ts"), chain({"visitTLMTargetSocketHandle"}, toExport)},
        {"process", node("top.run"), toProcess},
        {"mb dynamic process", mb, chain({"visitMBDynamicProcessHandle"}, toProcess)},
        {"mb dynamic process root", mbRoot,
         chain({"visitMBDynamicProcessRootHandle", "visitHandle"})},
        {"event", node("top.ev"), chain({"visitScEventHandle"}, toNode)},
        {"attribute", child(top, "leakage_power"), chain({"visitScObjectAttributeHandle"}, toNode)},
        {"other design node", own(new OtherDesignNodeHandle(top, element("top.thing"))),
         chain({"visitOtherDesignNodeHandle"}, toNode)},
        // A design register is visited as a register, then as a design node.
        {"register", child(top, "ctrl"), chain({"visitMbRegisterHandle"}, toNode)},
        // A placeholder visits the object it stands for, and itself as a
        // plain handle when it stands for nothing.
        {"binding", own(new BindingHandle(top, 0, String("top.sig"), nullptr)),
         chain({"visitBindingHandle", "visitPlaceholderHandle"}, signal), sig, 2},
        {"unbound binding", own(new BindingHandle(top, 1, String("top.nowhere"), nullptr)),
         chain({"visitBindingHandle", "visitPlaceholderHandle", "visitHandle"})},
        {"socket binding",
         own(new TLMSocketBindingHandle(top, 0, String("top.sig"), nullptr, pairs.first)),
         chain({"visitTLMSocketBindingHandle", "visitPlaceholderHandle"}, signal), sig, 2},
    };
    checkRows(rows);
}

}  // namespace
}  // namespace visitor_test
