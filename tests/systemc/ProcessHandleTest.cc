// Processes in the design namespace: the switchboard's process row, threads
// and methods, spawned processes, the function calls of a process's stack,
// the source file and line of the member function behind a process, the
// processes the simulation adds at run time or that descriptors create in
// advance, their reset, the MB dynamic processes under their root, and the
// watches of processes and events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "afs/HandleAFSKinds.h"
#include "afs/TraceVisitor.h"
#include "design/DesignRecords.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FunctionCallHandle.h"
#include "types/build/TypesBuilder.h"

namespace systemc_test {
namespace {

using _jyx_telva_v2::design::DesignElementKinds;
using _jyx_telva_v2::types::FunctionPointer;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;

// A module class Top deriving from Left (itself from Deep) and Right; the
// member functions behind its processes; two free functions of a stack.
//
//   Top::run()    /src/top.cc:40       Deep::tick()  /src/deep.cc:7
//   Right::tick() /src/right.cc:9      Right::idle() /src/right.cc:12
//   step(int, int) /src/step.cc:3 with parameters a and b
//   helper()       /src/step.cc:20
const char* kDesign =
    "design D\n"
    "module top top type 3Top addr 0x1000\n"
    "process top.run run parent top ptype 3 rdaddr 0x5000\n"
    "process top.tick tick parent top ptype 1\n"
    "process top.idle idle parent top ptype 2\n"
    "process top.gone gone parent top ptype 0\n"
    "process top.run.worker worker parent top.run ptype 3 pid 7\n"
    "port top.p p parent top\n"
    "event top.ev ev parent top rundata 1 2 3\n";

class ProcessHandleTest : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        const char* source = std::getenv("V2_TEST_SOURCE_DIR");
        if (source != nullptr) {
            std::string filters = std::string("source ") + source + "/v2home/tcl/v2/types.tcl";
            ASSERT_EQ(Tcl_Eval(interp, filters.c_str()), TCL_OK) << Tcl_GetStringResult(interp);
        }
        b.reset(new TypesBuilder);
        b->objectFile("/build/a.out");
        b->builtin(Type::kInt, "i", 4);
        b->plain(Type::kVoid, "v");
        b->compound(Type::kClass, "4Deep", "Deep", 4).done();
        b->compound(Type::kClass, "4Left", "Left", 4).base("4Deep", {0x23, 0x00}).done();
        b->compound(Type::kClass, "5Right", "Right", 4).done();
        b->compound(Type::kClass, "3Top", "Top", 16)
            .base("4Left", {0x23, 0x00})
            .base("5Right", {0x23, 0x04})
            .field("count", "i", 8)
            .done();
        b->function("_ZN3Top3runEv", "Top::run()", "v", "/src/top.cc", 40, 0x100, 0x140);
        b->function("_ZN4Deep4tickEv", "Deep::tick()", "v", "/src/deep.cc", 7, 0x140, 0x150);
        b->function("_ZN5Right4tickEv", "Right::tick()", "v", "/src/right.cc", 9, 0x150, 0x160);
        b->function("_ZN5Right4idleEv", "Right::idle()", "v", "/src/right.cc", 12, 0x160, 0x170);
        b->function("_Z4stepii", "step(int, int)", "v", "/src/step.cc", 3, 0x400, 0x480)
            .frameBase({0x55})
            .parameter("a", "i", nullptr, 0, {0x91, 0x00})
            .parameter("b", "i", nullptr, 0, {0x91, 0x04});
        b->function("_Z6helperv", "helper()", "v", "/src/step.cc", 20, 0x480, 0x490);
    }
    void TearDown() override {
        NamespaceTest::TearDown();
        b.reset();
    }
    void loadTyped(const char* description = kDesign) {
        load(description);
        memory->setTypesData(b->data());
    }
    const ProcessHandle* process(const char* path) {
        auto* p = dynamic_cast<const ProcessHandle*>(resolvePath(path));
        EXPECT_NE(p, nullptr) << path;
        return p;
    }
    // The handle at a SystemC path, through the descriptor of its pieces.
    const Handle* resolvePath(const std::string& path) {
        std::string descriptor = "{a Design}";
        size_t start = 0;
        while (start <= path.size()) {
            size_t dot = path.find('.', start);
            if (dot == std::string::npos) dot = path.size();
            descriptor += " {a " + path.substr(start, dot - start) + "}";
            start = dot + 1;
        }
        return resolve(descriptor.c_str());
    }
    FunctionPointer function(const char* mangled) {
        return FunctionPointer(b->data(), String(mangled));
    }
    std::unique_ptr<TypesBuilder> b;
};

// Records which visit operation a handle reached.
class ProcessRecorder : public DesignNodeVisitor {
  public:
    void visitHandle(const Handle*) override { last = "handle"; }
    void visitProcessHandle(const ProcessHandle*) override { last = "process"; }
    void visitMBDynamicProcessHandle(const MBDynamicProcessHandle*) override { last = "mb"; }
    std::string last;
};

// Records what is traced and untraced, by descriptor, in order.
class RecordingTraceManager : public TraceManager {
  public:
    void trace(const Handle* h) override { calls.push_back("trace " + text(h->getDescriptor())); }
    void untrace(const Handle* h) override {
        calls.push_back("untrace " + text(h->getDescriptor()));
    }
    void untraceAllHandles(const Introspection*) override {}
    void traceBindingsMethods(const Handle*) override {}
    void untraceBindingsMethods(const Handle*) override {}
    void untraceAllBindingsMethods(const Introspection*) override {}
    std::vector<std::string> calls;
};

TEST_F(ProcessHandleTest, ProcessesAreThreadsOrMethodsAndListTheirSpawnedProcesses) {
    loadTyped();
    EXPECT_EQ(children(node("top")),
              std::vector<std::string>({"(process)run", "(process)tick", "(process)idle",
                                        "(process)gone", "(port)p", "(event)ev", "(base)Left",
                                        "(base)Right", "(field)count"}));
    struct Row {
        const char* path;
        bool thread;
    } rows[] = {{"top.run", true},
                {"top.tick", false},
                {"top.idle", true},
                {"top.gone", false},
                {"top.run.worker", true}};
    for (const Row& row : rows) {
        const ProcessHandle* p = process(row.path);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->isThread(), row.thread) << row.path;
        EXPECT_EQ(p->isMethod(), !row.thread) << row.path;
        EXPECT_EQ(text(p->getTypeName()), "process") << row.path;
        EXPECT_EQ(p->getBreakpointState(), 0) << row.path;
        EXPECT_EQ(resolve(text(p->getDescriptorString()).c_str()), p) << row.path;
        ProcessRecorder recorder;
        p->dispatch(recorder);
        EXPECT_EQ(recorder.last, "process");
    }
    const ProcessHandle* run = process("top.run");
    EXPECT_EQ(text(run->getDescriptorString()), "{a Design} {a top} {a run}");
    EXPECT_EQ(text(run->getHandleAFSKind()), "process");
    EXPECT_EQ(run->getHandleAFSKey(), (uint64_t(1) << 26) | (uint64_t(1) << 15));
    // A process shows its spawned processes and nothing of its object.
    EXPECT_EQ(children(run), std::vector<std::string>({"(process)worker"}));
    EXPECT_EQ(text(process("top.run.worker")->getVisibleName()), "top.run.worker");
    EXPECT_TRUE(children(process("top.tick")).empty());
}

TEST_F(ProcessHandleTest, SourceFileAndLineOfTheMemberFunctionBehindAProcess) {
    loadTyped();
    // Through the class's own member, through the bases depth first (Left's
    // Deep before Right), the second base, none, and the spawner's file.
    struct Row {
        const char* path;
        const char* file;
        int line;
    } rows[] = {{"top.run", "/src/top.cc", 40},
                {"top.tick", "/src/deep.cc", 7},
                {"top.idle", "/src/right.cc", 12},
                {"top.gone", "(null)", -1},
                {"top.run.worker", "/src/top.cc", -2}};
    for (const Row& row : rows) {
        const ProcessHandle* p = process(row.path);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(text(p->getSourceFile()), row.file) << row.path;
        EXPECT_EQ(p->getSourceLine(), row.line) << row.path;
    }
}

TEST_F(ProcessHandleTest, ADamagedClassHierarchyEndsTheSourceSearch) {
    // A class that is its own base twice over, and a chain of 100 classes
    // each deriving from the next twice: each class is searched once.
    b->compound(Type::kClass, "4Loop", "Loop", 8)
        .base("4Loop", {0x23, 0x00})
        .base("4Loop", {0x23, 0x04})
        .done();
    for (int i = 0; i < 100; ++i) {
        const std::string name = "C" + std::to_string(i);
        const std::string next = "C" + std::to_string(i + 1);
        auto compound = b->compound(Type::kClass, name.c_str(), name.c_str(), 8);
        if (i < 99) compound.base(next.c_str(), {0x23, 0x00}).base(next.c_str(), {0x23, 0x04});
        compound.done();
    }
    b->function("_ZN3C994spinEv", "C99::spin()", "v", "/src/deep.cc", 99, 0x500, 0x510);
    loadTyped(
        "design D\n"
        "module loop loop type 4Loop addr 0x1000\n"
        "process loop.spin spin parent loop ptype 3\n"
        "module chain chain type C0 addr 0x2000\n"
        "process chain.spin spin parent chain ptype 3\n");
    const ProcessHandle* loop = process("loop.spin");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getSourceLine(), -1);
    // The chain is deeper than the search goes.
    const ProcessHandle* chain = process("chain.spin");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getSourceLine(), -1);
}

TEST_F(ProcessHandleTest, WithoutTypesDataAProcessKnowsNoSourceAndHasNoWatch) {
    load(kDesign);
    const ProcessHandle* run = process("top.run");
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->getSourceFile().isNull());
    EXPECT_EQ(run->getSourceLine(), -1);
    EXPECT_EQ(run->getWatchableHandle(), nullptr);
    EXPECT_EQ(run->getOrCreateFunctionCall(String("_Z4stepii")), nullptr);
    // Running data at an address, but no types data: no watch.
    const DesignElementPointer event =
        dynamic_cast<const DesignNodeHandle*>(resolvePath("top.ev"))->getDesignElement();
    ASSERT_TRUE(event.isScEvent());
    event.getScEvent()->runningDataAddress = 0x6000;
    EXPECT_EQ(resolvePath("top.ev")->getWatchableHandle(), nullptr);
}

TEST_F(ProcessHandleTest, OneFunctionCallChildPerFunctionAfterTheSpawnedProcesses) {
    loadTyped();
    const ProcessHandle* run = process("top.run");
    ASSERT_NE(run, nullptr);
    // What the stack update does for a stack step, helper, step (frame 0
    // innermost): one child per function, the last frame number recorded.
    introspection->clearFrameNumbers();
    const char* stack[] = {"_Z4stepii", "_Z6helperv", "_Z4stepii"};
    for (int i = 0; i < 3; ++i) {
        const FunctionCallHandle* call = run->getOrCreateFunctionCall(function(stack[i]));
        ASSERT_NE(call, nullptr) << stack[i];
        call->setFrameNumber(i);
    }
    EXPECT_EQ(children(run), std::vector<std::string>({"(process)worker", "(funcall)step(int, int)",
                                                       "(funcall)helper()"}));
    const FunctionCallHandle* step = run->getOrCreateFunctionCall(String("_Z4stepii"));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step, run->getOrCreateFunctionCall(function("_Z4stepii")));
    EXPECT_EQ(step->getFrameNumber(), 2);
    EXPECT_EQ(run->getOrCreateFunctionCall(String("_Z6helperv"))->getFrameNumber(), 1);
    EXPECT_EQ(text(step->getVisibleName()), "top.run.step(int, int)");
    EXPECT_EQ(children(step), std::vector<std::string>({"(parameter)a", "(parameter)b"}));

    // An unknown function makes nothing.
    EXPECT_EQ(run->getOrCreateFunctionCall(String("_Z7missingv")), nullptr);
    EXPECT_EQ(run->getOrCreateFunctionCall(function("_Z7missingv")), nullptr);
    EXPECT_EQ(children(run).size(), 3u);

    // Descriptors: code "n" under a process finds or makes the call; as the
    // opening element or under a module it gives nothing.
    EXPECT_EQ(resolve("{a Design} {a top} {a run} {n _Z4stepii}"), step);
    EXPECT_EQ(text(resolve("{a Design} {a top} {a run} {n _Z4stepii} {i a}")->getVisibleName()),
              "top.run.step(int, int).a");
    EXPECT_EQ(resolve("{n _Z4stepii}"), nullptr);
    EXPECT_EQ(resolve("{a Design} {a top} {n _Z4stepii}"), nullptr);
    EXPECT_EQ(resolve("{a Design} {a top} {a run} {n _Z7missingv}"), nullptr);
}

TEST_F(ProcessHandleTest, AFunctionCallOnAProcessNeverListedComesAfterItsSpawnedProcesses) {
    loadTyped();
    const ProcessHandle* run = process("top.run");
    ASSERT_NE(run, nullptr);
    // The wildcard lookup of a function call (kind "funcall") makes it on
    // demand under a process, never under a module.
    struct Found : _jyx_telva_v2::afs::AFSNodeCollector {
        std::vector<const Handle*> list;
        bool collect(const _jyx_telva_v2::afs::AFSNode* node) override {
            list.push_back(node->getAFSHandle());
            return true;
        }
    } found, none;
    EXPECT_TRUE(run->getAFSChildrenWithWildcards(TclObject("funcall _Z6helperv"), found));
    ASSERT_EQ(found.list.size(), 1u);
    EXPECT_EQ(found.list[0], run->getOrCreateFunctionCall(String("_Z6helperv")));
    EXPECT_EQ(children(run), std::vector<std::string>({"(process)worker", "(funcall)helper()"}));
    EXPECT_TRUE(node("top")->getAFSChildrenWithWildcards(TclObject("funcall _Z6helperv"), none));
    EXPECT_TRUE(none.list.empty());
    // The worker's children were never listed: the call comes after
    // nothing; the same for a process whose list was dropped.
    const ProcessHandle* worker = process("top.run.worker");
    ASSERT_NE(worker->getOrCreateFunctionCall(String("_Z6helperv")), nullptr);
    EXPECT_EQ(children(worker), std::vector<std::string>({"(funcall)helper()"}));
}

TEST_F(ProcessHandleTest, ADescriptorBelowAProcessCreatesTheMissingProcessInAdvance) {
    loadTyped();
    const ProcessHandle* run = process("top.run");
    ASSERT_NE(run, nullptr);
    const Handle* later = resolve("{a Design} {a top} {a run} {a later}");
    auto* made = dynamic_cast<const ProcessHandle*>(later);
    ASSERT_NE(made, nullptr);
    const DesignElementPointer element = made->getDesignElement();
    EXPECT_EQ(element.getProcessType(), 0u);
    EXPECT_EQ(element.getProcessId(), 1u);
    EXPECT_TRUE(element.isDynamicProcessCreatedInAdvance());
    EXPECT_EQ(element.getPointerToProcessRunningData(), 0u);
    for (uint32_t word : element.getProcessRunningData().word) EXPECT_EQ(word, 0u);
    // Linked under the spawning process's element, kept by the namespace.
    EXPECT_EQ(run->getDesignElement().findProcessChildByName("later").getElementIndex(),
              element.getElementIndex());
    EXPECT_TRUE(members(introspection->getPreservedProcesses()).count(made));
    EXPECT_EQ(text(made->getSourceFile()), "/src/top.cc");
    EXPECT_EQ(made->getSourceLine(), -2);
    EXPECT_TRUE(made->isMethod());
    // No running data in the program: nothing to watch.
    EXPECT_EQ(made->getWatchableHandle(), nullptr);
    // Found again, not made again; resolution goes on below it.
    EXPECT_EQ(resolve("{a Design} {a top} {a run} {a later}"), made);
    EXPECT_EQ(children(run), std::vector<std::string>({"(process)worker", "(process)later"}));
    const Handle* call = resolve("{a Design} {a top} {a run} {a later} {n _Z4stepii}");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->getParentHandle(), made);

    // Under a module a missing child is missing; under a process, a kind
    // that would not find a process again makes none either.
    EXPECT_EQ(resolve("{a Design} {a top} {a later}"), nullptr);
    EXPECT_EQ(resolve("{a Design} {a top} {a run} {c later2}"), nullptr);
    EXPECT_EQ(
        run->getDesignElement().findProcessChildByName("later2").isValidDesignElementPointer(),
        false);
    EXPECT_EQ(run->createDynamicProcessInAdvance(""), nullptr);
    EXPECT_EQ(run->createDynamicProcessInAdvance(nullptr), nullptr);
    // Elements without a name name nothing.
    EXPECT_EQ(resolve("{a Design} {a top} {a run} {a}"), nullptr);
    EXPECT_EQ(resolve("{a Design} {a top} {a run} {n}"), nullptr);
    EXPECT_EQ(children(run).size(), 2u);
}

TEST_F(ProcessHandleTest, DynamicProcessesAreAddedOnceAndKept) {
    loadTyped();
    const DesignNodeHandle* top = node("top");
    const DesignNodeHandle* port =
        resolvePath("top.p") == nullptr
            ? nullptr
            : dynamic_cast<const DesignNodeHandle*>(resolvePath("top.p"));
    ASSERT_NE(port, nullptr);
    auto spawn = [&](const char* name, const DesignNodeHandle* parent) {
        const _jyx_telva_v2::access::light::CurrentStackInfo stack = {};
        const _jyx_telva_v2::access::light::ProcessRunningData running = {};
        DesignElementPointer e = memory->createProcess(
            name, "N7sc_core19sc_thread_processE", reinterpret_cast<const void*>(0x7000),
            DesignElementKinds::ThreadProcess, stack, running, 0x7100, 9);
        parent->getDesignElement().addDynamicProcess(e, false);
        return e;
    };
    // Wrong places and wrong elements: nothing changes.
    DesignElementPointer spawned = spawn("spawned", top);
    EXPECT_EQ(port->addDynamicProcess(spawned), nullptr);
    EXPECT_EQ(top->addDynamicProcess(port->getDesignElement()), nullptr);
    EXPECT_TRUE(introspection->getPreservedProcesses().empty());

    // The module's list is alive: the new process goes at its end.
    EXPECT_EQ(children(top).size(), 9u);  // listed before the element was linked
    const ProcessHandle* added = top->addDynamicProcess(spawned);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(children(top).back(), "(process)spawned");
    EXPECT_TRUE(members(introspection->getPreservedProcesses()).count(added));
    EXPECT_EQ(top->addDynamicProcess(spawned), added);
    EXPECT_EQ(children(top).size(), 10u);

    // A process whose children were never listed: listing makes the
    // linked element's handle, which is the one returned, with the other
    // children beside it.
    const ProcessHandle* worker = process("top.run.worker");
    ASSERT_NE(worker, nullptr);
    DesignElementPointer grandchild = spawn("grandchild", worker);
    spawn("sibling", worker);
    const ProcessHandle* g = worker->addDynamicProcess(grandchild);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(children(worker),
              std::vector<std::string>({"(process)grandchild", "(process)sibling"}));
    EXPECT_EQ(resolvePath("top.run.worker.grandchild"), g);
    EXPECT_TRUE(members(introspection->getPreservedProcesses()).count(g));
}

TEST_F(ProcessHandleTest, AResetRetracesTheLocalsOfTheNewRun) {
    loadTyped();
    const ProcessHandle* run = process("top.run");
    ASSERT_NE(run, nullptr);
    ObjRef<RecordingTraceManager> manager(new RecordingTraceManager);
    const FunctionCallHandle* step = run->getOrCreateFunctionCall(String("_Z4stepii"));
    ASSERT_NE(step, nullptr);
    ConstObjRef<Handle> worker(process("top.run.worker"));

    // Nothing traced: nothing changes, the call stays.
    run->resetForDynamicProcess(manager);
    EXPECT_TRUE(manager->calls.empty());
    EXPECT_EQ(run->getOrCreateFunctionCall(String("_Z4stepii")), step);

    // Two traced parameters: untraced in list order, the call replaced,
    // the parameters of the new call traced in the same order; the spawned
    // process stays.
    const std::string da = "{a Design} {a top} {a run} {n _Z4stepii} {i a}";
    const std::string db = "{a Design} {a top} {a run} {n _Z4stepii} {i b}";
    const Handle* second = resolve(db.c_str());
    const Handle* first = resolve(da.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    introspection->markHandleTraced(first);
    introspection->markHandleTraced(second);
    EXPECT_EQ(text(first->getDescriptor()), da);
    run->resetForDynamicProcess(manager);
    EXPECT_EQ(manager->calls, std::vector<std::string>({"untrace " + da, "untrace " + db,
                                                        "trace " + da, "trace " + db}));
    const FunctionCallHandle* renewed = run->getOrCreateFunctionCall(String("_Z4stepii"));
    EXPECT_NE(renewed, step);
    EXPECT_EQ(children(run),
              std::vector<std::string>({"(process)worker", "(funcall)step(int, int)"}));
    EXPECT_EQ(resolvePath("top.run.worker"), worker);

    // A null manager: the calls go, nothing is traced or untraced.
    manager->calls.clear();
    ASSERT_NE(resolve(da.c_str()), nullptr);
    introspection->markHandleTraced(resolve(da.c_str()));
    run->resetForDynamicProcess(nullptr);
    EXPECT_EQ(children(run), std::vector<std::string>({"(process)worker"}));
    EXPECT_TRUE(manager->calls.empty());
}

TEST_F(ProcessHandleTest, MBDynamicProcessesLiveUnderTheirRoot) {
    loadTyped();
    const DesignRootHandle* root = introspection->getDesignRoot();
    ASSERT_EQ(root->getDesignElement().getDesignElementKind(), int(DesignElementKinds::DesignTop));
    const DesignNodeHandle* top = node("top");
    const _jyx_telva_v2::access::light::CurrentStackInfo stack = {};
    const _jyx_telva_v2::access::light::ProcessRunningData running = {};
    DesignElementPointer e = memory->createProcess(
        "p", "", nullptr, DesignElementKinds::MethodProcess, stack, running, 0, 3);
    // Only on the design top, only for a process.
    EXPECT_EQ(top->addMBDynamicProcess(e), nullptr);
    EXPECT_EQ(root->addMBDynamicProcess(top->getDesignElement()), nullptr);
    EXPECT_EQ(children(root), std::vector<std::string>({"(module)top"}));

    root->getDesignElement().addDynamicProcess(e, true);
    const ProcessHandle* p = root->addMBDynamicProcess(e);
    ASSERT_NE(p, nullptr);
    introspection->addMBDynamicProcessHandle(p, String("p"));
    const MBDynamicProcessRootHandle* mbRoot = root->getMBDynamicProcessRoot();
    EXPECT_EQ(p->getParentHandle(), mbRoot);
    EXPECT_EQ(root->getMBDynamicProcessRoot(), mbRoot);
    EXPECT_EQ(children(root),
              std::vector<std::string>({"(module)top", "(mb_process)_mb_pool_processes_"}));
    EXPECT_EQ(children(mbRoot), std::vector<std::string>({"(mb_process)p"}));
    EXPECT_TRUE(members(introspection->getPreservedProcesses()).count(p));

    // Always a thread; no source search; acquirable as every process.
    EXPECT_TRUE(p->isAcquirable());
    EXPECT_TRUE(p->isThread());
    EXPECT_FALSE(p->isMethod());
    EXPECT_EQ(p->getSourceLine(), -1);
    EXPECT_TRUE(p->getSourceFile().isNull());
    ProcessRecorder recorder;
    p->dispatch(recorder);
    EXPECT_EQ(recorder.last, "mb");
    mbRoot->dispatch(recorder);
    EXPECT_EQ(recorder.last, "handle");

    // Names: the root alone, then the separator and the process name, found
    // back through the namespace's registry.
    EXPECT_EQ(text(mbRoot->getVisibleName()), "_mb_pool_processes_");
    EXPECT_EQ(text(p->getVisibleName()), "_mb_pool_processes_.p");
    EXPECT_EQ(introspection->getHandleByVisibleName(String("_mb_pool_processes_.p")), p);
    EXPECT_EQ(text(mbRoot->getHandleDescriptor()), "y _mb_pool_processes_");
    EXPECT_EQ(text(p->getDescriptorString()), "{a Design} {y _mb_pool_processes_} {a p}");
    EXPECT_EQ(resolve(text(p->getDescriptorString()).c_str()), p);

    // Kinds: "mb_process" (or "y") selects the root whatever its name, and
    // its processes; "design_node" the processes only.
    EXPECT_EQ(mbRoot->getHandleAFSKey(), uint64_t(1) << 36);
    EXPECT_EQ(p->getHandleAFSKey(), (uint64_t(1) << 36) | (uint64_t(1) << 15));
    EXPECT_EQ(resolve("{a Design} {mb_process anything}"), mbRoot);
    // A missing name of any kind is missing, whatever the root is called.
    EXPECT_EQ(introspection->getHandleByVisibleName(String("nothing")), nullptr);
    EXPECT_EQ(resolve("{a Design} {{} nothing}"), nullptr);
    EXPECT_EQ(resolve("{a Design} {{} _mb_pool_processes_}"), mbRoot);
    EXPECT_EQ(resolve("{a Design} {y whatever} {mb_process p}"), p);
    uint64_t designNode = HandleAFSKinds::getAFSKindKey(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    EXPECT_NE(p->getHandleAFSKey() & designNode, 0u);
    EXPECT_EQ(mbRoot->getHandleAFSKey() & designNode, 0u);
    EXPECT_EQ(mbRoot->addMBDynamicProcess(top->getDesignElement()), nullptr);
    EXPECT_EQ(children(mbRoot).size(), 1u);

    // The root and its MB root lock each other: the namespace going
    // releases both.
    _jyx_telva_object::ConstWeakObjRef<DesignRootHandle> weakRoot(root);
    _jyx_telva_object::ConstWeakObjRef<MBDynamicProcessRootHandle> weakMBRoot(mbRoot);
    introspection = nullptr;
    for (int pass = 0; pass < 5; ++pass) _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(static_cast<const DesignRootHandle*>(weakRoot), nullptr);
    EXPECT_EQ(static_cast<const MBDynamicProcessRootHandle*>(weakMBRoot), nullptr);
}

TEST_F(ProcessHandleTest, ProcessesAndEventsAreWatchedThroughTheirRunningData) {
    loadTyped();
    // A hand-written event record: the design's own events keep 0.
    const Handle* ev = resolvePath("top.ev");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->getWatchableHandle(), nullptr);
    const DesignElementPointer event =
        dynamic_cast<const DesignNodeHandle*>(ev)->getDesignElement();
    ASSERT_TRUE(event.isScEvent());
    ASSERT_NE(event.getScEvent(), nullptr);
    event.getScEvent()->runningDataAddress = 0x6000;

    struct Row {
        const Handle* handle;
        const char* name;
        long address;
        int accessType;
    } rows[] = {{process("top.run"), "process", 0x5000, 28}, {ev, "event", 0x6000, 36}};
    for (const Row& row : rows) {
        ConstObjRef<Handle> first(row.handle->getWatchableHandle());
        ConstObjRef<Handle> second(row.handle->getWatchableHandle());
        auto* watch = dynamic_cast<const StandAloneHandle*>(first.operator->());
        ASSERT_NE(watch, nullptr) << row.name;
        EXPECT_NE(first.operator->(), second.operator->()) << row.name;
        EXPECT_EQ(text(watch->getSimpleVisibleName()), row.name);
        EXPECT_EQ(watch->getAddress(), row.address);
        EXPECT_EQ(watch->getAccessType(), row.accessType);
        EXPECT_EQ(text(watch->getTypeName()), "i");
        EXPECT_EQ(watch->getAFS(), introspection.operator->());
        EXPECT_EQ(static_cast<const Handle*>(second)->getAccessType(), row.accessType);
        // The watch road ends at the stand-alone handle; traces stay put.
        EXPECT_EQ(row.handle->getTraceableHandle(), row.handle);
    }
    // A process without a running-data address has no watch.
    EXPECT_EQ(process("top.tick")->getWatchableHandle(), nullptr);
}

}  // namespace
}  // namespace systemc_test
