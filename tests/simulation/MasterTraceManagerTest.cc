// The session's trace manager over a design namespace made from a
// description, with a debugger side played by the logging companion: the
// lines it queues, the trace lists, one conversation per turn, the batch
// kept while the target is not alive, flushScript, the untrace-alls, and
// the refresh of the tree rows registered under the descriptors.
#include <gtest/gtest.h>

#include <algorithm>

#include "afs/DataTree.h"
#include "document/tcl/StorableModels.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/TreeCommands.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "dynamic_tree/support/TestTree.h"
#include "lambda/LambdaKinds.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SimulationTestSupport.h"
#include "systemc/NamespaceTestSupport.h"
#include "types/LambdaAndType.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"
#include "utl/LocalVariable.h"

// Declared by hand with C linkage so that the name matches the one in the BLT library. Only the
// tree test at the end calls it.
extern "C" int Blt_Init(Tcl_Interp* interp);

namespace simulation_test {
namespace {

using _jyx_telva_document::tcl::StorableTclObjectSet;
using _jyx_telva_v2::simulation::MasterTraceManager;
using _jyx_telva_v2::systemc::Handle;
using _jyx_telva_v2::systemc::Introspection;

// Each test asks the manager for traces, lets the queued flush run with discharge(), and compares
// what newRequests() logged with lines built by the static helpers below. The design comes from a
// description and the debugger side only logs, so no simulated program is needed.
class MasterTraceManagerTest : public SimulationTest {
  protected:
    void SetUp() override {
        SimulationTest::SetUp();
        types.reset(new _jyx_telva_v2::types::build::TypesBuilder);
        types->objectFile("/build/a.out");
        types->builtin(_jyx_telva_v2::types::build::Type::kInt, "i", 4);
        types->array("[0..9]i", "i", 0, 9);
        // Bound to the data of `types`, so it has to be released before `types` is; TearDown and
        // the order of the members both keep to that.
        bind.reset(new _jyx_telva_v2::types::SetCurrentTypesData(types->data()));
        // Three plain modules to trace, and a port bound to a channel. top.in is the one node the
        // tests use as having a binding child; top.a serves as the one without.
        memory = systemc_test::fromDescription(
            "design D separator .\n"
            "module top top\n"
            "module top.a a parent top\n"
            "module top.b b parent top\n"
            "module top.c c parent top\n"
            "port top.in in parent top sub 1 bind sig\n"
            "prim sig sig parent top sub 1 chan 0x804c100 iface 0x804c0f0\n");
        memory->setTypesData(types->data());
        // Made only after the memory has its types data. The nodes the tests look up and the
        // traced flags they read are reached through this object.
        introspection = Introspection::createIntrospection(memory);
        document = makeOpenSimulation(dir.path("requests.log"));
        session = sessionOf(document);
        manager = session->getTraceManager();
        gdb = gdbOf(document);
        // Reads away what opening the simulation logged, so that a test starts from an empty list
        // of requests.
        newRequests();
    }
    void TearDown() override {
        // The fixture's own references go before the base class takes the documents down; the type
        // binding and the types it refers to go last, in that order.
        manager = nullptr;
        introspection = nullptr;
        memory = nullptr;
        SimulationTest::TearDown();
        bind.reset();
        types.reset();
    }

    const Handle* node(const char* path) {
        return introspection->getDesignNodeBySystemCPath(String(path));
    }
    // An int array below `parent`, shown from 8 to 9.
    const Handle* array(const Handle* parent, const char* name) {
        auto* handle = new afs_test::DataHandle(
            parent, "field", name,
            new _jyx_telva_v2::types::LambdaAndType(
                new _jyx_telva_v2::lambda::FixedPointerLambda(0x4000),
                _jyx_telva_v2::types::TypePointer(types->data(), String("[0..9]i"))));
        parent->addChild(handle);
        // The range lies inside the bounds 0 to 9 of the array type. It is what ends up as the
        // third word of the trace line, as in traceLine(regs, "8:9").
        EXPECT_TRUE(handle->setRange(String("8:9")));
        return handle;
    }
    StorableTclObjectSet* list(const _jyx_telva_object::ModelID<StorableTclObjectSet>& id) {
        return document->getModel(id);
    }
    // The members of a list, sorted (a set keeps no order).
    std::string members(const _jyx_telva_object::ModelID<StorableTclObjectSet>& id) {
        return sorted(list(id)->serialize());
    }
    // The descriptors of `handles` as members() shows them.
    static std::string setOf(std::initializer_list<const Handle*> handles) {
        TclObject descriptors;
        descriptors.makeEmptyList();
        for (const Handle* handle : handles) descriptors << handle->getDescriptor();
        return sorted(descriptors);
    }
    static std::string sorted(const TclObject& values) {
        // Expected and actual lists both pass through Tcl's lsort, so they compare equal as text
        // whatever order they came in. An empty list becomes the empty string, which the tests
        // compare with "".
        return text(listOf({"lsort", values}).eval_ex());
    }
    // The second argument is the busy flag and the third the alive flag: the debugger is idle here
    // in both cases, and only the target's life changes.
    void targetAlive(bool alive) { setDebuggerState(gdb, false, alive); }
    // The logged request of a conversation with `script`.
    static std::string conversation(const TclObject& script) {
        std::string out;
        std::string request =
            text(listOf({"::v2::gdb::gui_tcl_call",
                         listOf({"::v2::Conversation::schedule_debuggee_script", script}), 1}));
        // A batch of several lines holds real line ends, while the log shows each as a backslash
        // and an n. Two lines X and Y are thus expected as X\nY on one line of the log.
        for (char c : request) out += c == '\n' ? std::string("\\n") : std::string(1, c);
        return out;
    }
    // Builds the batch as the manager sends it: the lines joined by line ends, with none after the
    // last. No lines at all give `eval {}`, the empty form that a flush with nothing pending
    // sends.
    static TclObject evalOf(std::initializer_list<TclObject> lines) {
        std::string joined;
        for (const TclObject& line : lines) {
            if (!joined.empty()) joined += "\n";
            joined += text(line);
        }
        // The joined lines are one word of the list, so Tcl quotes them as a whole and eval runs
        // them one after the other as a script.
        return listOf({"eval", joined.c_str()});
    }
    // The range word is there even when empty: a handle without a range gives a list of three
    // elements, the last one {}.
    static TclObject traceLine(const Handle* handle, const char* range = "") {
        return listOf({"::pelmar_sc::do_trace_with_range", handle->getDescriptor(), range});
    }

    // Declared before `bind`, since members are destroyed in reverse order and the binding must go
    // first.
    std::unique_ptr<_jyx_telva_v2::types::build::TypesBuilder> types;
    std::unique_ptr<_jyx_telva_v2::types::SetCurrentTypesData> bind;
    ObjRef<_jyx_telva_v2::design::DesignMemory> memory;
    ObjRef<Introspection> introspection;
    // Plain pointers into what the base fixture's `documents` keeps alive; they must not be used
    // once a test has cleared it. The manager below is a counted reference and can outlive its
    // session.
    Document* document = nullptr;
    SimulationSession* session = nullptr;
    GdbSession* gdb = nullptr;
    ObjRef<MasterTraceManager> manager;
};

TEST_F(MasterTraceManagerTest, ThreeTracesInOneTurnAreOneConversation) {
    targetAlive(true);
    newRequests();
    const Handle* a = node("top.a");
    const Handle* regs = array(node("top.b"), "regs");
    const Handle* c = node("top.c");
    manager->trace(a);
    manager->trace(regs);
    manager->trace(c);
    EXPECT_TRUE(newRequests().empty()) << "nothing sent inside the requests";
    // Runs the queued flush. Three requests in one turn share it, so their lines leave as one
    // script, in the order asked.
    discharge();
    std::vector<std::string> requests = newRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0],
              conversation(evalOf({traceLine(a), traceLine(regs, "8:9"), traceLine(c)})));
    EXPECT_EQ(traceLine(a).getElementCount(), 3) << "an empty third word";
    EXPECT_TRUE(a->isTraced());
    EXPECT_EQ(members(SimInterfaces::TraceList), setOf({a, regs, c}));
    // Equal only because nothing has been untraced yet; the history keeps a descriptor that the
    // trace list drops, as the end of this test shows.
    EXPECT_EQ(members(SimInterfaces::HistoricTraceList), members(SimInterfaces::TraceList));
    // Traced again: a line again.
    manager->trace(a);
    discharge();
    requests = newRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], conversation(evalOf({traceLine(a)})));
    // Untraced: out of TraceList, still in the history.
    manager->untrace(a);
    discharge();
    EXPECT_FALSE(a->isTraced());
    // The untrace line carries the descriptor alone, with no range word.
    EXPECT_EQ(newRequests()[0],
              conversation(evalOf({listOf({"::pelmar_sc::do_untrace", a->getDescriptor()})})));
    EXPECT_FALSE(list(SimInterfaces::TraceList)->contains(a->getDescriptor()));
    EXPECT_TRUE(list(SimInterfaces::HistoricTraceList)->contains(a->getDescriptor()));
}

TEST_F(MasterTraceManagerTest, AutomaticTracesLeaveTheTraceListsAlone) {
    const Handle* a = node("top.a");
    {
        // Local sets the flag for this block and puts the old value back at its end, so the trace
        // of top.b further down counts as an ordinary one.
        _jyx_telva_utl::Local<bool> automatic(MasterTraceManager::dontUpdateTraceLists, true);
        manager->trace(a);
        manager->traceBindingsMethods(node("top.in"));
    }
    EXPECT_EQ(members(SimInterfaces::TraceList), "");
    EXPECT_EQ(members(SimInterfaces::TraceBindingsList), "");
    EXPECT_EQ(members(SimInterfaces::HistoricTraceList), setOf({a}));
    EXPECT_EQ(members(SimInterfaces::HistoricTraceBindingsList), setOf({node("top.in")}));
    // The flag holds back only the two current lists: one handle line and one bindings line are
    // still queued for the program.
    EXPECT_EQ(manager->getPendingCount(), 2);
    manager->trace(node("top.b"));
    {
        _jyx_telva_utl::Local<bool> automatic(MasterTraceManager::dontUpdateTraceLists, true);
        manager->untrace(node("top.b"));
    }
    // top.b entered the list through an ordinary trace, and an untrace made under the flag does
    // not take it out again.
    EXPECT_EQ(members(SimInterfaces::TraceList), setOf({node("top.b")}));
}

TEST_F(MasterTraceManagerTest, TheBatchWaitsForALiveTarget) {
    targetAlive(false);
    newRequests();
    const Handle* a = node("top.a");
    const Handle* b = node("top.b");
    manager->trace(a);
    discharge();
    EXPECT_TRUE(newRequests().empty());
    EXPECT_EQ(manager->getPendingCount(), 1) << "kept, not dropped";
    targetAlive(true);
    newRequests();
    // The target coming alive has not sent the line of `a` by itself. The flush for `b` carries
    // both, the older line first.
    manager->trace(b);
    discharge();
    std::vector<std::string> requests = newRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], conversation(evalOf({traceLine(a), traceLine(b)})));
    EXPECT_EQ(manager->getPendingCount(), 0);
}

// Traces asked for in the turn of a run-control word go to the program
// before the word: they hold from that word on (a start-up script's rows
// traced and Continue at once).
TEST_F(MasterTraceManagerTest, TracesAskedForBeforeARunControlWordGoBeforeIt) {
    targetAlive(true);
    newRequests();
    const Handle* a = node("top.a");
    const Handle* c = node("top.c");
    manager->trace(a);
    manager->trace(c);
    // No discharge() before the command: the traces are still pending when Continue is asked for,
    // which is the case under test.
    EXPECT_EQ(runCommand(document, "ContinueCommand"), "");
    // The flush still queued sends the empty form, before or after the
    // word (the conversation's wait may let it run): the traces go first.
    std::vector<std::string> requests = newRequests();
    const std::string empty = conversation(evalOf({}));
    // Every copy of the empty form is dropped, wherever it stands, so that the comparison below
    // checks just the order of the traces and the word.
    requests.erase(std::remove(requests.begin(), requests.end(), empty), requests.end());
    EXPECT_EQ(requests,
              (std::vector<std::string>{
                  conversation(evalOf({traceLine(a), traceLine(c)})),
                  "::v2::gdb::gui_tcl_call {eval ::v2::gdb::Simulator::do_on_current_simulator "
                  "continue_command} 0"}));
    EXPECT_EQ(manager->getPendingCount(), 0);
    // Nothing pending: the word goes alone.
    targetAlive(true);
    newRequests();
    EXPECT_EQ(runCommand(document, "StepToNextDeltaCycleCommand"), "");
    EXPECT_EQ(newRequests(),
              (std::vector<std::string>{"::v2::gdb::gui_tcl_call {eval "
                                        "::v2::gdb::Simulator::do_on_current_simulator "
                                        "step_to_next_delta_command} 0"}));
}

TEST_F(MasterTraceManagerTest, FlushScriptTakesTheBatch) {
    targetAlive(true);
    newRequests();
    // With nothing pending the answer is still a script that can be evaluated, not an empty
    // object.
    EXPECT_EQ(text(manager->flushScript()), "eval {}");
    const Handle* a = node("top.a");
    manager->trace(a);
    // The call both returns the lines and empties the batch, so whoever calls it must see to it
    // that the script is run.
    EXPECT_EQ(text(manager->flushScript()), text(evalOf({traceLine(a)})));
    EXPECT_EQ(manager->getPendingCount(), 0);
    // The flush still queued sends the empty form.
    discharge();
    std::vector<std::string> requests = newRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], conversation(listOf({"eval", ""})));
    // The public evaluation the simulated program asks for answers the lines
    // its script queued.
    _jyx_telva_utl::String name = session->getTclConnectionName();
    manager->trace(a);
    EXPECT_EQ(
        callback("::v2::simulation::public_eval_and_return_action", name.c_str(), "{set x 1}"),
        text(evalOf({traceLine(a)})));
}

TEST_F(MasterTraceManagerTest, BindingsNeedABindingChild) {
    targetAlive(true);
    newRequests();
    // top.a has no binding child, so both calls leave no line and no entry, not even in the
    // history.
    manager->traceBindingsMethods(node("top.a"));
    manager->untraceBindingsMethods(node("top.a"));
    EXPECT_EQ(manager->getPendingCount(), 0);
    EXPECT_EQ(members(SimInterfaces::HistoricTraceBindingsList), "");
    const Handle* port = node("top.in");
    manager->traceBindingsMethods(port);
    EXPECT_TRUE(introspection->areBindingsMethodsTraced(port));
    EXPECT_EQ(members(SimInterfaces::TraceBindingsList), setOf({port}));
    // Untraced before any flush ran. The two lines do not cancel out: both are sent, in the order
    // asked, in one conversation.
    manager->untraceBindingsMethods(port);
    EXPECT_EQ(members(SimInterfaces::TraceBindingsList), "");
    EXPECT_EQ(members(SimInterfaces::HistoricTraceBindingsList), setOf({port}));
    discharge();
    std::vector<std::string> requests = newRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0],
              conversation(evalOf(
                  {listOf({"::pelmar_sc::do_trace_bindings_methods", port->getDescriptor()}),
                   listOf({"::pelmar_sc::do_untrace_bindings_methods", port->getDescriptor()})})));
}

TEST_F(MasterTraceManagerTest, UntraceAllGoesAtOnceWithoutTheLinesItSupersedes) {
    targetAlive(true);
    const Handle* a = node("top.a");
    const Handle* b = node("top.b");
    const Handle* port = node("top.in");
    // Sent before the part under test, so that the program already traces `a`, while `b` is known
    // only to the batch when the untrace-all comes.
    manager->trace(a);
    discharge();
    newRequests();
    manager->trace(b);
    manager->untrace(a);
    manager->traceBindingsMethods(port);
    // The batch holds three lines at this point: trace b, untrace a and trace the port's bindings.
    // The first two are dropped and only the third is left to send.
    manager->untraceAllHandles(introspection);
    EXPECT_FALSE(a->isTraced());
    EXPECT_FALSE(b->isTraced());
    EXPECT_EQ(members(SimInterfaces::TraceList), "");
    EXPECT_EQ(members(SimInterfaces::HistoricTraceList), setOf({a, b}));
    // The untrace-all goes at once, alone and not wrapped in eval; the
    // binding line stays and follows (in the untrace-all's own wait for the
    // debugger, or at the next discharge). The handle lines would trace b
    // again after the untrace-all, and are gone.
    discharge();
    std::vector<std::string> requests = newRequests();
    ASSERT_EQ(requests.size(), 2u) << ::testing::PrintToString(requests);
    EXPECT_EQ(requests[0], conversation(listOf({"::pelmar_sc::do_untrace_all_handles"})));
    EXPECT_EQ(requests[1], conversation(evalOf({listOf({"::pelmar_sc::do_trace_bindings_methods",
                                                        port->getDescriptor()})})));
    // The same for the bindings.
    manager->traceBindingsMethods(port);
    // The mirror case: the pending bindings line is superseded, while the handle line of `a` stays
    // and follows the untrace-all.
    manager->trace(a);
    manager->untraceAllBindingsMethods(introspection);
    EXPECT_FALSE(introspection->areBindingsMethodsTraced(port));
    EXPECT_EQ(members(SimInterfaces::TraceBindingsList), "");
    discharge();
    requests = newRequests();
    ASSERT_EQ(requests.size(), 2u) << ::testing::PrintToString(requests);
    EXPECT_EQ(requests[0], conversation(listOf({"::pelmar_sc::do_untrace_all_bindings_methods"})));
    EXPECT_EQ(requests[1], conversation(evalOf({traceLine(a)})));
}

TEST_F(MasterTraceManagerTest, NothingOnceTheSessionIsGone) {
    // A null handle is ignored while the session still exists; nothing is queued for it.
    manager->trace(nullptr);
    EXPECT_EQ(manager->getPendingCount(), 0);
    // Dropping the documents is not enough: the queued work and the finalizers must run too, so
    // that the session is gone before the manager is used again through the fixture's own
    // reference.
    documents.clear();
    discharge();
    _jyx_telva_object::Finalizer::run();
    // The design belongs to the fixture and not to the session, so the node is still found. The
    // trace then neither queues a line nor marks the handle.
    const Handle* a = node("top.a");
    manager->trace(a);
    manager->untraceAllHandles(introspection);
    EXPECT_EQ(manager->getPendingCount(), 0);
    EXPECT_FALSE(a->isTraced());
}

TEST_F(MasterTraceManagerTest, TracesRedrawOnlyTheTreeRowsOfTheirDescriptors) {
    namespace dt = _jyx_telva_tcl::dynamic_tree;
    ASSERT_EQ(Blt_Init(interp), TCL_OK);
    // Replaces Tk's winfo, so that each two-word query about a window answers 0 and the test needs
    // no real one.
    run("proc winfo {option path} { return 0 }");
    // A tree of three rows, each registered under a module's descriptor.
    auto hierarchy = std::make_shared<tree_test::Hierarchy>();
    hierarchy->load(TclObject("a {} b {} c {}"));
    Document* tree = hold(tree_test::makeTreeDocument(hierarchy, true));
    {
        // The root is opened first, because the rows are looked up below it by name in the loop
        // that follows.
        _jyx_telva_utl::Local<int> root(dt::OpenNodeCommand::NodeArgument, 0);
        dt::OpenNodeCommand::singleton()->execute(tree);
    }
    dt::Tree rows = dt::Tree::ofDocument(tree);
    for (const char* name : {"a", "b", "c"}) {
        Blt_TreeNode row = dt::Node::findChild(rows.token, dt::Tree::getRoot(rows.token), name);
        std::string path = std::string("top.") + name;
        // Ties the row to the descriptor text of its module: row "a" to top.a, and so on. This is
        // the key by which a trace finds the rows to redraw.
        dt::UpdateTreeCommand::registerRow(dt::Node(rows, row).getNodeObject(),
                                           String(node(path.c_str())->getDescriptor().getString()));
    }
    std::vector<std::string> drawn;
    // The hook is static and notes the name of each row whose column data is set, in the order of
    // drawing.
    tree_test::TestNode::onSetColumnData = [&drawn](tree_test::TestNode* row) {
        drawn.push_back(row->path.back());
    };
    manager->trace(node("top.a"));
    manager->trace(node("top.a"));
    manager->untrace(node("top.c"));
    discharge();
    std::sort(drawn.begin(), drawn.end());
    // Row a was asked for twice in the turn and is drawn once. Row c is drawn although it was
    // never traced, and b is left alone.
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "c"}));
    // An untrace-all may have changed any row.
    drawn.clear();
    manager->untraceAllHandles(introspection);
    discharge();
    EXPECT_EQ(drawn.size(), 3u);
    // The hook refers to the local `drawn` and would outlive it. The checks since it was set are
    // EXPECTs, which go on after a failure, so this line is still reached.
    tree_test::TestNode::onSetColumnData = nullptr;
}

}  // namespace
}  // namespace simulation_test
