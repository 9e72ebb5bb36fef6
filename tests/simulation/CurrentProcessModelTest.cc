// The current-process model over a loaded design: the debugger's reports
// resolved to process handles (once per report that changed a path), a
// path that names no process, the tree rows of the processes that stop or
// start being the current one redrawn alone, and the switch requests the model and
// SetCurrentProcessCommand send (the process's addresses, 0 0 for a
// module, nothing for the current one); and the wrapper that stands for a
// chosen current-process model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dynamic_tree/support/TestTree.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/SimulationTestSupport.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/FunctionCallHandle.h"
#include "types/FunctionPointer.h"
#include "types/TypesDataLoader.h"
#include "types/build/TypesBuilder.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace simulation_test {
namespace {

typedef std::vector<std::string> Lines;
using _jyx_telva_v2::simulation::CurrentProcessListener;
using _jyx_telva_v2::simulation::CurrentProcessModel;
using _jyx_telva_v2::simulation::CurrentProcessModelInterface;
using _jyx_telva_v2::simulation::CurrentProcessModelWrapper;

// A current-process model with fixed paths, which tells its listeners when
// asked.
class FixedProcessModel : public CurrentProcessModelInterface {
  public:
    FixedProcessModel(const char* logical, const char* actual) : logical(logical), actual(actual) {}
    String getLogicalCurrentProcessHierarchicalPath() const override { return logical; }
    String getActualCurrentProcessHierarchicalPath() const override { return actual; }
    void tell() { notifyListeners(_jyx_telva_v2::simulation::CurrentProcessChangedEvent()); }

    String logical;
    String actual;
};

std::vector<std::string> cycleReports;
void recordCycleReport(const char* message) { cycleReports.push_back(message); }

// A top module with a thread at 0x10001000 (its run-state record at 0x2000)
// and a method.
const char kDesign[] =
    "design D separator .\n"
    "module top top addr 0x10000000\n"
    "process top.run run parent top ptype 3 addr 0x10001000 rdaddr 0x2000\n"
    "process top.tick tick parent top ptype 1 addr 0x10002000 rdaddr 0x3000\n";

class CurrentProcessModelTest : public SimulationTest {
  protected:
    // An open document over the companion with the design loaded.
    Document* documentWithDesign() {
        Document* document = makeOpenSimulation(dir.path("log"));
        std::string file = dir.path("design.dgn");
        ObjRef<_jyx_telva_v2::design::DesignMemory> memory = systemc_test::fromDescription(kDesign);
        memory->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        EXPECT_NE(holder, nullptr);
        if (holder != nullptr) holder->setDesignFile(String(file.c_str()));
        EXPECT_NE(sessionOf(document)->getIntrospection(), nullptr);
        newRequests();
        return document;
    }
    static CurrentProcessModel* modelOf(Document* document) {
        return dynamic_cast<CurrentProcessModel*>(
            document->getModel(SimInterfaces::CurrentProcess));
    }
    static void report(GdbSession* gdb, const char* actual, const char* logical) {
        gdb->idleCallback(listOf({1, listOf({}), 0, 0, 1, actual, logical}));
    }
    static std::string path(const String& value) {
        return value.isNull() ? "<null>" : value.c_str();
    }
    static std::string switchRequest(const char* process, const char* data) {
        return std::string(
                   "::v2::gdb::gui_tcl_call {::v2::gdb::do_when_not_busy "
                   "{::v2::gdb::stop_and_eval_and_keep_state {::v2::gdb::switch_to_process ") +
               process + " " + data + "}} 1} 0";
    }
};

TEST_F(CurrentProcessModelTest, ReportsResolveToProcessesOncePerChange) {
    Document* document = documentWithDesign();
    GdbSession* gdb = gdbOf(document);
    CurrentProcessModel* model = modelOf(document);
    ASSERT_NE(model, nullptr);
    ObjRef<CountingProcessListener> listener(new CountingProcessListener);
    CurrentProcessListener* asListener = listener;
    model->addListener(asListener);
    report(gdb, "top.run", "top.tick");
    EXPECT_EQ(listener->count, 1);
    EXPECT_EQ(path(model->getActualCurrentProcessHierarchicalPath()), "top.run");
    EXPECT_EQ(path(model->getLogicalCurrentProcessHierarchicalPath()), "top.tick");
    report(gdb, "top.run", "top.tick");
    EXPECT_EQ(listener->count, 1) << "the same report again";
    // A path that names no process, and a module: none.
    report(gdb, "top.nothing", "top");
    EXPECT_EQ(listener->count, 2);
    EXPECT_EQ(path(model->getActualCurrentProcessHierarchicalPath()), "<null>");
    EXPECT_EQ(path(model->getLogicalCurrentProcessHierarchicalPath()), "<null>");
    report(gdb, "", "");
    EXPECT_EQ(listener->count, 2) << "still none";
    // reset forgets the logical path only.
    report(gdb, "top.run", "top.run");
    model->reset();
    EXPECT_EQ(listener->count, 4);
    EXPECT_EQ(path(model->getActualCurrentProcessHierarchicalPath()), "top.run");
    EXPECT_EQ(path(model->getLogicalCurrentProcessHierarchicalPath()), "<null>");
}

TEST_F(CurrentProcessModelTest, ANewCurrentProcessRedrawsTheRowsOfBothProcessesAlone) {
    Document* document = documentWithDesign();
    GdbSession* gdb = gdbOf(document);
    auto* introspection = sessionOf(document)->getIntrospection();
    ASSERT_EQ(Blt_Init(interp), TCL_OK);
    run("proc winfo {option path} { return 0 }");
    // One row per process, registered under its descriptor, and the module.
    std::vector<std::pair<std::string, TclObject>> keys;
    for (const char* name : {"top.run", "top.tick", "top"}) {
        const auto* handle = introspection->getHandleByVisibleName(String(name));
        ASSERT_NE(handle, nullptr) << name;
        keys.emplace_back(name, handle->getDescriptor());
    }
    tree_test::KeyedRows rows(keys);
    // clang-format off
    const struct { const char* actual; const char* logical; Lines drawn; } stops[] = {
        {"top.run",  "top.run",  {"top.run"}},
        {"top.run",  "top.tick", {}},                        // the logical process alone
        {"top.tick", "top.tick", {"top.run", "top.tick"}},
        {"top.tick", "top.tick", {}},                        // no change
        {"top",      "top",      {"top.tick"}},              // a module: no current process
    };
    // clang-format on
    for (const auto& stop : stops) {
        report(gdb, stop.actual, stop.logical);
        discharge();
        EXPECT_EQ(rows.takeDrawn(), stop.drawn) << stop.actual;
    }
}

TEST_F(CurrentProcessModelTest, SwitchRequestsCarryTheProcessAddresses) {
    Document* document = documentWithDesign();
    GdbSession* gdb = gdbOf(document);
    CurrentProcessModel* model = modelOf(document);
    ASSERT_NE(model, nullptr);
    report(gdb, "top.run", "top.run");
    newRequests();
    // The current logical process: nothing.
    model->setLogicalCurrentProcessHierarchicalPath(String("top.run"));
    EXPECT_TRUE(newRequests().empty());
    // Another process: its object's and its record's addresses, unsigned.
    model->setLogicalCurrentProcessHierarchicalPath(String("top.tick"));
    EXPECT_EQ(newRequests(), Lines{switchRequest("268443648", "12288")});
    // A module: no process.
    model->setLogicalCurrentProcessHierarchicalPath(String("top"));
    EXPECT_EQ(newRequests(), Lines{switchRequest("0", "0")});
    // Through the command, as the window asks.
    std::string script = "::Document::runCommand " + std::to_string(document->getID()) +
                         " SetCurrentProcessCommand ProcessHierarchicalPath top.tick";
    ASSERT_EQ(Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL), TCL_OK)
        << Tcl_GetStringResult(interp);
    EXPECT_EQ(newRequests(), Lines{switchRequest("268443648", "12288")});
    // The listeners hear of the next report even when it keeps the process.
    ObjRef<CountingProcessListener> listener(new CountingProcessListener);
    CurrentProcessListener* asListener = listener;
    model->addListener(asListener);
    report(gdb, "top.run", "top.run");
    EXPECT_EQ(listener->count, 1);
}

TEST_F(CurrentProcessModelTest, FunctionCallsTakeTheirFrameNumbers) {
    Document* document = documentWithDesign();
    // The program's types: two functions at 0x1000 and 0x2000.
    std::string typesFile = dir.path("types.tdb");
    {
        _jyx_telva_v2::types::build::TypesBuilder types;
        types.objectFile("/build/a.out");
        types.builtin(_jyx_telva_v2::types::build::Type::kInt, "i", 4);
        types.function("_ZN3Top3runEv", "Top::run()", "i", "/src/top.cc", 12, 0x1000, 0x1100);
        types.function("_ZN3Top4stepEv", "Top::step()", "i", "/src/top.cc", 30, 0x2000, 0x2100);
        types.write(typesFile);
    }
    auto* holder = dynamic_cast<_jyx_telva_v2::types::TypesDataHolder*>(
        document->getModel(_jyx_telva_v2::types::TypesDataHolder::ID));
    ASSERT_NE(holder, nullptr);
    holder->attach(String(typesFile.c_str()));
    _jyx_telva_v2::types::TypesData* data =
        sessionOf(document)->getTypesDataHolder()->getTypesData();
    ASSERT_NE(data, nullptr);
    GdbSession* gdb = gdbOf(document);
    // Frames: step at 0, run at 1, a frame that is no address, step at 3.
    TclObject frames = listOf({listOf({1, "0x2010", "Top::step()", "top.cc", 31}),
                               listOf({1, "0x1004", "Top::run()", "top.cc", 13}),
                               listOf({1, "qt", "qt_align", "", 0}),
                               listOf({1, "0x2020", "Top::step()", "top.cc", 32})});
    gdb->idleCallback(listOf({1, frames, 0, 0, 1, "top.run", "top.run"}));
    const auto* process = dynamic_cast<const _jyx_telva_v2::systemc::ProcessHandle*>(
        sessionOf(document)->getIntrospection()->getHandleByVisibleName(String("top.run")));
    ASSERT_NE(process, nullptr);
    auto frameOf = [&](const char* name) {
        const auto* call = process->getOrCreateFunctionCall(
            _jyx_telva_v2::types::FunctionPointer(data, String(name)));
        return call != nullptr ? call->getFrameNumber() : -2;
    };
    EXPECT_EQ(frameOf("_ZN3Top3runEv"), 1);
    EXPECT_EQ(frameOf("_ZN3Top4stepEv"), 3) << "the largest index of the function's frames";
    // The logical process goes: every number is forgotten.
    gdb->idleCallback(listOf({1, frames, 0, 0, 1, "top.run", "top.nothing"}));
    EXPECT_EQ(frameOf("_ZN3Top3runEv"), -1);
    EXPECT_EQ(frameOf("_ZN3Top4stepEv"), -1);
}

// The wrapper follows the model it is given: a document's live model (its
// reports and its paths), then another model (one change), then none; a
// finalized inner model reads as none; the wrapper as its own inner model
// is reported and taken as none.
TEST_F(CurrentProcessModelTest, TheWrapperAnswersForTheLiveInnerModel) {
    Document* document = documentWithDesign();
    GdbSession* gdb = gdbOf(document);
    CurrentProcessModel* model = modelOf(document);
    ASSERT_NE(model, nullptr);
    ObjRef<CurrentProcessModelWrapper> wrapper(new CurrentProcessModelWrapper);
    ObjRef<CountingProcessListener> listener(new CountingProcessListener);
    CurrentProcessListener* asListener = listener;
    // Registered through the interface: the compound side tells the same list.
    static_cast<CurrentProcessModelInterface*>(wrapper)->addListener(asListener);
    auto paths = [&]() {
        return path(wrapper->getLogicalCurrentProcessHierarchicalPath()) + " " +
               path(wrapper->getActualCurrentProcessHierarchicalPath());
    };
    EXPECT_EQ(paths(), "<null> <null>");

    wrapper->setCurrent(model);
    EXPECT_EQ(listener->count, 1);
    report(gdb, "top.run", "top.tick");
    EXPECT_EQ(listener->count, 2) << "the document's report, passed on";
    EXPECT_EQ(paths(), "top.tick top.run");
    report(gdb, "top.run", "top.tick");
    EXPECT_EQ(listener->count, 2) << "no change, nothing passed on";

    ObjRef<FixedProcessModel> other(new FixedProcessModel("top.a", nullptr));
    wrapper->setCurrent(other);
    EXPECT_EQ(listener->count, 3);
    EXPECT_EQ(paths(), "top.a <null>");
    report(gdb, "top.tick", "top.tick");
    EXPECT_EQ(listener->count, 3) << "the former model is no longer heard";
    other->tell();
    EXPECT_EQ(listener->count, 4);

    // The inner model goes: the wrapper answers null and hears nothing.
    other = nullptr;
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(paths(), "<null> <null>");
    wrapper->setCurrent(nullptr);
    EXPECT_EQ(listener->count, 4) << "a finalized model counts as none already";

    wrapper->setCurrent(model);
    EXPECT_EQ(paths(), "top.tick top.tick");
    cycleReports.clear();
    auto previous = _jyx_telva_utl::Debugger::setUserBreakpointHook(&recordCycleReport);
    wrapper->setCurrent(wrapper);
    _jyx_telva_utl::Debugger::setUserBreakpointHook(previous);
    EXPECT_EQ(cycleReports, Lines{"Compound Model cycle"});
    EXPECT_EQ(listener->count, 6);
    EXPECT_EQ(paths(), "<null> <null>");
    EXPECT_EQ(wrapper->getCurrent(), nullptr);
}

}  // namespace
}  // namespace simulation_test
