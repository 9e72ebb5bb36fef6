// Dynamic processes, placeholders created in advance, and the MB name maps
// (src/design/DesignLinking.cc, DesignMemory.cc).
#include <string>

#include "DesignTestSupport.h"

namespace design_test {
namespace {

using _jyx_telva_v2::access::light::CurrentStackInfo;
using _jyx_telva_v2::access::light::ProcessRunningData;

// Each test starts with a design top, one module and one elaborated process, top.run. Here top is
// the design top that getRoot returns, not the module of that name; tests that need the module ask
// for it by path.
class DynamicProcessTest : public DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        memory = fromDescription(
            "module top top\n"
            "process top.run run parent top ptype 3\n");
        top = memory->getRoot();
        run = memory->getElement("top.run");
    }
    // Creates a process but attaches it to nothing. It has no parent until the test passes it to
    // addDynamicProcess, whose flag tells an MB process (true) from an ordinary one (false).
    DesignElementPointer process(
        const char* name, uintptr_t address, unsigned long id,
        DesignElementKinds::ProcessType type = DesignElementKinds::ThreadProcess) {
        CurrentStackInfo stack = {{1, 2}};
        ProcessRunningData data = {};
        return memory->createProcess(name, "N7sc_core14sc_cthread_processE",
                                     reinterpret_cast<const void*>(address), type, stack, data, 0,
                                     id);
    }

    ObjRef<DesignMemory> memory;
    DesignElementPointer top, run;
};

TEST_F(DynamicProcessTest, PlaceholdersAreFilledInByTheReport) {
    // Address 0 and type 0 stand for a process that is known by name before the program has
    // reported it.
    DesignElementPointer placeholder = process("later", 0, 1, DesignElementKinds::ProcessType(0));
    run.addDynamicProcess(placeholder, false);
    // Handles are compared by element index, which shows that the lookup found the same record and
    // not a second one of that name.
    EXPECT_EQ(run.findProcessChildByName("later").getElementIndex(), placeholder.getElementIndex());
    EXPECT_TRUE(placeholder.isDynamicProcessCreatedInAdvance());
    EXPECT_TRUE(placeholder.isDynamicProcess());
    EXPECT_STREQ(placeholder.getDesignElementPath().c_str(), "top.run.later");
    CurrentStackInfo stack = {{7, 8}};
    ProcessRunningData data = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    // The report fills in the existing record, so the handle, the name and the place under top.run
    // stay as they were, while the id goes from 1 to 42 and the address from 0 to 0x5000.
    placeholder.resetDynamicProcess("N7sc_core16sc_method_processE",
                                    reinterpret_cast<const void*>(0x5000),
                                    DesignElementKinds::MethodProcess, stack, data, 0, 42);
    EXPECT_FALSE(placeholder.isDynamicProcessCreatedInAdvance());
    EXPECT_TRUE(placeholder.isDynamicProcess());
    EXPECT_EQ(placeholder.getProcessId(), 42u);
    EXPECT_EQ(placeholder.getDesignElementActualPointer(), 0x5000u);
    EXPECT_EQ(placeholder.getProcessCurrentStackInfo().word[1], 8u);
    EXPECT_EQ(placeholder.getProcessRunningData().word[8], 9u);
    // The running-data address stays 0: the record's own copy has no
    // address in the simulated program.
    EXPECT_EQ(placeholder.getPointerToProcessRunningData(), 0u);
    EXPECT_STREQ(placeholder.getDesignElementTypename().c_str(), "N7sc_core16sc_method_processE");
    EXPECT_STREQ(placeholder.getDesignElementBasename().c_str(), "later");
    // An elaborated process is never refreshed.
    run.resetDynamicProcess("X", reinterpret_cast<const void*>(0x9000),
                            DesignElementKinds::MethodProcess, stack, data, 0x100, 3);
    EXPECT_EQ(run.getProcessId(), 0u);
    EXPECT_EQ(run.getDesignElementActualPointer(), 0u);
    EXPECT_TRUE(run.getDesignElementTypename().isNull());
}

TEST_F(DynamicProcessTest, AddingRecomputesTheListsRefreshingDoesNot) {
    // Asking before the process is added matters: the list has then been computed once, and the
    // longer answer below shows that adding made it anew.
    EXPECT_STREQ(memory->getThreadPaths().getString(), "top.run");
    DesignElementPointer spawned = process("spawned", 0x4000, 5);
    run.addDynamicProcess(spawned, false);
    EXPECT_STREQ(memory->getThreadPaths().getString(), "top.run top.run.spawned");
    // Attached to a module without the MB flag: one of its processes.
    DesignElementPointer module = memory->getElement("top");
    DesignElementPointer other = process("other", 0x4100, 6);
    module.addDynamicProcess(other, false);
    EXPECT_EQ(module.findModuleProcessByName("other").getElementIndex(), other.getElementIndex());
    EXPECT_STREQ(memory->getProcessPaths().getString(), "top.run top.run.spawned top.other");
    // A refresh changes no path: the lists stay as they are.
    CurrentStackInfo stack = {};
    ProcessRunningData data = {};
    // The refresh turns spawned into a method process, yet it stays in the thread list below. That
    // is how the test sees that the list was not computed again.
    spawned.resetDynamicProcess(nullptr, nullptr, DesignElementKinds::MethodProcess, stack, data, 0,
                                5);
    EXPECT_STREQ(memory->getThreadPaths().getString(), "top.run top.run.spawned top.other");
}

// An MB process is listed under the actual name mapped to it. With pool_0 mapped to cpu.task and
// pool_1 unmapped, the list has cpu.task, nothing for pool_1 itself, and pool_1.child for the
// process below it.
TEST_F(DynamicProcessTest, MbProcessesAndTheirNames) {
    DesignElementPointer pool = process("pool_0", 0x6000, 11);
    DesignElementPointer unnamed = process("pool_1", 0x6100, 12);
    top.addDynamicProcess(pool, true);
    top.addDynamicProcess(unnamed, true);
    DesignElementPointer child = process("child", 0x6200, 13);
    unnamed.addDynamicProcess(child, false);
    EXPECT_EQ(top.findModuleMBProcessByName("pool_0").getElementIndex(), pool.getElementIndex());
    // Maps made on first use, before any reset.
    top.addMBDynamicProcessMapping("pool_0", "cpu.task");
    EXPECT_STREQ(memory->getProcessPaths().getString(), "cpu.task pool_1.child top.run");
    // (p, a) then (p, b): p maps to b, a and b both map back to p.
    memory->invalidateProcessLists();
    top.resetMBDynamicProcessMapping();
    // After a reset the old mapping to cpu.task is gone, and null means that no entry exists.
    EXPECT_TRUE(top.getProcessNameByHierarchicalPath("pool_0").isNull());
    top.addMBDynamicProcessMapping("pool_0", "a");
    top.addMBDynamicProcessMapping("pool_0", "b");
    top.addMBDynamicProcessMapping("pool_1", "");
    EXPECT_STREQ(top.getProcessNameByHierarchicalPath("pool_0").c_str(), "b");
    EXPECT_STREQ(top.getProcessHierarchicalPathByActual("a").c_str(), "pool_0");
    EXPECT_STREQ(top.getProcessHierarchicalPathByActual("b").c_str(), "pool_0");
    // An empty actual name is stored in the forward direction, so the answer is an empty string
    // and not null. It gets no reverse entry, as the next check shows.
    EXPECT_STREQ(top.getProcessNameByHierarchicalPath("pool_1").c_str(), "");
    EXPECT_TRUE(top.getProcessHierarchicalPathByActual("").isNull());
    // An MB process without a non-empty name contributes nothing itself,
    // but its dynamic processes are walked.
    EXPECT_STREQ(memory->getProcessPaths().getString(), "b pool_1.child top.run");
    EXPECT_STREQ(memory->getThreadPaths().getString(), "b pool_1.child top.run");
    // Only the design top answers.
    DesignElementPointer module = memory->getElement("top");
    // A mapping added through a module is dropped: neither the module nor the design top knows y
    // afterwards.
    module.addMBDynamicProcessMapping("x", "y");
    EXPECT_TRUE(module.getProcessHierarchicalPathByActual("b").isNull());
    EXPECT_TRUE(top.getProcessHierarchicalPathByActual("y").isNull());
}

// Both lookups must cope with a design to which no mapping was ever added and answer null, even
// for m, which is the name of a real module.
TEST_F(DynamicProcessTest, MapsAnswerNullUntilMade) {
    ObjRef<DesignMemory> fresh(fromDescription("module m m\n"));
    EXPECT_TRUE(fresh->getRoot().getProcessNameByHierarchicalPath("m").isNull());
    EXPECT_TRUE(fresh->getRoot().getProcessHierarchicalPathByActual("m").isNull());
}

}  // namespace
}  // namespace design_test
