// The watch model over a typed design and the logging debugger: the
// requests of one pass as one batch with its number and cleared flag, the
// answers matched back in order (a short one, an old one), the requests that
// send nothing (an empty descriptor) or get no watch (an unknown object),
// the hold while the debugger is IPC busy, the requests let go when no
// longer relevant, and the session's callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/SimulationTestSupport.h"
#include "simulation/WatcherModel.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "types/build/TypesBuilder.h"

namespace simulation_test {
namespace {

typedef std::vector<std::string> Lines;
using _jyx_telva_v2::simulation::WatcherModel;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;

const char kWatcherDesign[] =
    "design D separator .\n"
    "module top top type 3Top addr 0x1000\n";

// A reader that logs what it is told, as "NAME ready VALUE" and
// "NAME missing".
class LoggingRequest : public WatcherModel::WatchRequest {
  public:
    LoggingRequest(std::string name, Lines* log) : name(std::move(name)), log(log) {}
    bool isWatchRequestRelevant() override { return relevant; }
    void valueReady() override {
        log->push_back(name + " ready " + (result.isNull() ? "<null>" : result.c_str()));
    }
    void valueMissing() override {
        log->push_back(name + " missing" + (result.isNull() ? "" : " <not null>"));
    }
    void requestDropped() override {
        log->push_back(name + " dropped" + (result.isNull() ? "" : " <not null>"));
    }
    std::string name;
    Lines* log;
    bool relevant = true;
};

class WatcherModelTest : public SimulationTest {
  protected:
    void TearDown() override {
        requests.clear();
        SimulationTest::TearDown();
        types.reset();
    }

    // An open, stopped document over the companion with the typed design
    // loaded; its watch model in `model`.
    Document* documentWithDesign() {
        Document* document = makeOpenSimulation(dir.path("log"));
        std::string file = dir.path("design.dgn");
        ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
            systemc_test::fromDescription(kWatcherDesign);
        memory->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        EXPECT_NE(holder, nullptr);
        if (holder != nullptr) holder->setDesignFile(String(file.c_str()));
        auto* introspection = sessionOf(document)->getIntrospection();
        EXPECT_NE(introspection, nullptr);
        types.reset(new TypesBuilder);
        types->objectFile("/build/a.out");
        types->builtin(Type::kInt, "i", 4);
        // A module: an sc_object's class (no value text of its own).
        types->compound(Type::kClass, "9sc_object", "sc_core::sc_object", 0).done();
        types->compound(Type::kClass, "3Top", "Top", 8)
            .base("9sc_object")
            .field("count", "i", 0)
            .done();
        if (introspection != nullptr) introspection->getDesignMemory()->setTypesData(types->data());
        model = document->getModel(WatcherModel::ID);
        EXPECT_NE(model, nullptr);
        setDebuggerState(gdbOf(document), false, true);
        discharge();
        newRequests();
        return document;
    }

    // The descriptor of the field top.count.
    std::string countDescriptor(Document* document) {
        auto* introspection = sessionOf(document)->getIntrospection();
        const auto* handle = introspection->getHandleByVisibleName(String("top.count"));
        EXPECT_NE(handle, nullptr);
        return handle != nullptr ? text(handle->getDescriptor()) : "";
    }

    LoggingRequest* request(const std::string& name) {
        requests.emplace_back(new LoggingRequest(name, &log));
        return requests.back();
    }

    // The scripts of the stop-and-eval requests sent since the last call.
    // Kept as Tcl values: a serialised character may be a NUL.
    std::vector<TclObject> sentScripts() {
        std::vector<TclObject> scripts;
        for (const std::string& line : newRequests()) {
            // {gui_tcl_call {do_when_not_busy {stop_and_eval_and_keep_state S} 1} 0}
            TclObject request(line.data(), int(line.size()));
            TclObject deferred = request.getElement(1);
            EXPECT_EQ(text(deferred.getElement(0)), "::v2::gdb::do_when_not_busy") << line;
            TclObject stop = deferred.getElement(1);
            EXPECT_EQ(text(stop.getElement(0)), "::v2::gdb::stop_and_eval_and_keep_state") << line;
            scripts.push_back(stop.getElement(1));
        }
        return scripts;
    }

    // The script's words before the watches, and the number of watches.
    static std::string head(const TclObject& script, int* watches = nullptr) {
        if (watches != nullptr) *watches = script.getElement(4).getElementCount();
        return text(script.getElement(0)) + " " + text(script.getElement(1)) + " " +
               text(script.getElement(2)) + " " + text(script.getElement(3));
    }

    std::string answer(GdbSession* gdb, const std::string& arguments) {
        return callback("::v2::simulation::watch_results_received_callback",
                        gdb->getTclConnectionName().c_str(), arguments);
    }

    // A new stop: the program ran and stopped again.
    void stopAgain(GdbSession* gdb) {
        setDebuggerState(gdb, true, true);
        setDebuggerState(gdb, false, true);
    }

    std::unique_ptr<TypesBuilder> types;
    WatcherModel* model = nullptr;
    std::vector<ObjRef<LoggingRequest>> requests;
    Lines log;
};

TEST_F(WatcherModelTest, RequestsOfOnePassGoAsOneNumberedBatch) {
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    std::string count = countDescriptor(document);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(model->addRequest(count.c_str(), request("r" + std::to_string(i))));
    EXPECT_TRUE(sentScripts().empty()) << "nothing before the discharge";
    discharge();
    std::vector<TclObject> scripts = sentScripts();
    ASSERT_EQ(scripts.size(), 1u);
    int watches = 0;
    EXPECT_EQ(head(scripts[0], &watches), "eval ::v2::watch 1 0");
    EXPECT_EQ(watches, 10);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(answer(gdb, "0 {0 1 2 3 4 5 6 7 8 9}"), "");
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[0], "r0 ready 0");
    EXPECT_EQ(log[9], "r9 ready 9");
    EXPECT_EQ(model->unansweredBatchCount(), 0u);

    // A later request: batch 1, no longer cleared; a value already known is
    // kept when an answer names its request again.
    log.clear();
    EXPECT_TRUE(model->addRequest(count.c_str(), request("late")));
    discharge();
    scripts = sentScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(head(scripts[0], &watches), "eval ::v2::watch 0 1");
    EXPECT_EQ(watches, 1);
    // The evaluator's own shape, one argument {BATCH VALUES}, is taken too.
    EXPECT_EQ(answer(gdb, "{1 {{late value}}}"), "");
    EXPECT_EQ(log, (Lines{"late ready late value"}));
    EXPECT_EQ(answer(gdb, "1 {again}"), "") << "an answered batch is unknown";
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(WatcherModelTest, EmptyAndUnknownDescriptorsSendNothing) {
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    LoggingRequest* empty = request("empty");
    EXPECT_FALSE(model->addRequest(nullptr, empty));
    EXPECT_FALSE(model->addRequest("{module top}", nullptr));
    EXPECT_TRUE(model->addRequest("", empty));
    discharge();
    EXPECT_TRUE(sentScripts().empty());
    EXPECT_EQ(model->pendingCount() + model->sentCount(), 0u);

    // An unknown object and a module (no watch): valueMissing at once, not
    // in the batch, and asked again at the next stop.
    std::string count = countDescriptor(document);
    EXPECT_TRUE(model->addRequest("{module nosuch}", request("unknown")));
    EXPECT_TRUE(model->addRequest("{module top}", request("module")));
    EXPECT_TRUE(model->addRequest(count.c_str(), request("count")));
    discharge();
    std::vector<TclObject> scripts = sentScripts();
    ASSERT_EQ(scripts.size(), 1u);
    int watches = 0;
    EXPECT_EQ(head(scripts[0], &watches), "eval ::v2::watch 1 0");
    EXPECT_EQ(watches, 1);
    EXPECT_EQ(log, (Lines{"unknown missing", "module missing"}));
    log.clear();
    stopAgain(gdb);
    EXPECT_EQ(log, (Lines{"unknown missing", "module missing", "count missing"}))
        << "the stop drops every value";
    log.clear();
    discharge();
    EXPECT_EQ(log, (Lines{"unknown missing", "module missing"}));
    scripts = sentScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(head(scripts[0]), "eval ::v2::watch 1 1");
}

TEST_F(WatcherModelTest, AnswersOfAnEarlierStopAreIgnoredAndShortOnesMissTheRest) {
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    std::string count = countDescriptor(document);
    LoggingRequest* first = request("a");
    model->addRequest(count.c_str(), first);
    model->addRequest(count.c_str(), request("b"));
    LoggingRequest* gone = request("gone");
    model->addRequest(count.c_str(), gone);
    model->addRequest(count.c_str(), request("c"));
    discharge();
    ASSERT_EQ(sentScripts().size(), 1u);
    // The stop comes before batch 0's answer: it is ignored; batch 1 asks
    // again with the cleared flag.
    stopAgain(gdb);
    log.clear();
    EXPECT_EQ(answer(gdb, "0 {1 2 3 4}"), "");
    EXPECT_TRUE(log.empty());
    discharge();
    std::vector<TclObject> scripts = sentScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(head(scripts[0]), "eval ::v2::watch 1 1");
    // A request that went away still holds its position; an answer shorter
    // than the batch leaves the rest without a value.
    requests.erase(requests.begin() + 2);
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(answer(gdb, "1 {x y}"), "");
    EXPECT_EQ(log, (Lines{"a ready x", "b ready y", "c missing"}));
    EXPECT_TRUE(first->result == String("x"));
    EXPECT_TRUE(requests.back()->result.isNull());
    EXPECT_EQ(answer(gdb, "nonsense"), "");
    EXPECT_EQ(log.size(), 3u);
}

// A reader that notes, at each valueReady, its value and whether it is new
// (a value the same as the last one told shares its storage).
class ChangeRequest : public WatcherModel::WatchRequest {
  public:
    void valueReady() override {
        const char* shared = result.c_str() == readyResult.c_str() ? " same" : " same, copied";
        seen.push_back(std::string(result.c_str()) + (isResultNew() ? " new" : shared));
    }
    Lines seen;
};

TEST_F(WatcherModelTest, AReaderTellsAChangedValueFromTheSameOneAgain) {
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    std::string count = countDescriptor(document);
    ObjRef<ChangeRequest> reader(new ChangeRequest);
    EXPECT_FALSE(reader->isResultNew()) << "no value yet, none told";
    model->addRequest(count.c_str(), reader);
    // One stop per answer; the batches are numbered 0, 1, ...; the values
    // of a short answer are missing and leave the last value told.
    // clang-format off
    const struct { const char* values; const char* seen; } stops[] = {
        {"{5}", "5 new"},
        {"{5}", "5 same"},
        {"{6}", "6 new"},
        {"{}",  nullptr},
        {"{6}", "6 same"},
        {"{5}", "5 new"},
    };
    // clang-format on
    Lines expected;
    int batch = 0;
    for (const auto& stop : stops) {
        if (batch > 0) stopAgain(gdb);
        discharge();
        ASSERT_EQ(sentScripts().size(), 1u) << stop.values;
        EXPECT_EQ(answer(gdb, std::to_string(batch++) + " " + stop.values), "");
        if (stop.seen != nullptr) expected.push_back(stop.seen);
        EXPECT_EQ(reader->seen, expected) << stop.values;
    }
    EXPECT_TRUE(reader->readyResult == String("5"));
}

TEST_F(WatcherModelTest, IpcBusyHoldsRequestsAndIrrelevantOnesAreSkipped) {
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    std::string name = gdb->getTclConnectionName().c_str();
    std::string count = countDescriptor(document);
    callback("::gdb::ipc_busy_callback", name, "");
    LoggingRequest* skipped = request("skipped");
    skipped->relevant = false;
    model->addRequest(count.c_str(), skipped);
    model->addRequest(count.c_str(), request("held"));
    discharge();
    EXPECT_TRUE(sentScripts().empty());
    EXPECT_EQ(model->pendingCount(), 2u);
    callback("::gdb::ipc_idle_callback", name, "");
    discharge();
    std::vector<TclObject> scripts = sentScripts();
    ASSERT_EQ(scripts.size(), 1u);
    int watches = 0;
    EXPECT_EQ(head(scripts[0], &watches), "eval ::v2::watch 1 0");
    EXPECT_EQ(watches, 1) << "the irrelevant request is not sent";
    EXPECT_EQ(answer(gdb, "0 {7}"), "");
    EXPECT_EQ(log, (Lines{"skipped dropped", "held ready 7"}));
}

// A sent request no longer relevant at the next stop is let go, its value
// dropped, and not asked again.
TEST_F(WatcherModelTest, ARequestNoLongerRelevantAtAStopIsLetGo) {
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    std::string count = countDescriptor(document);
    LoggingRequest* away = request("away");
    model->addRequest(count.c_str(), request("kept"));
    model->addRequest(count.c_str(), away);
    discharge();
    ASSERT_EQ(sentScripts().size(), 1u);
    EXPECT_EQ(answer(gdb, "0 {5 6}"), "");
    log.clear();
    away->relevant = false;
    setDebuggerState(gdb, true, true);
    setDebuggerState(gdb, false, true);
    EXPECT_EQ(log, (Lines{"kept missing", "away dropped"}));
    discharge();
    std::vector<TclObject> scripts = sentScripts();
    ASSERT_EQ(scripts.size(), 1u);
    int watches = 0;
    head(scripts[0], &watches);
    EXPECT_EQ(watches, 1) << "only the relevant request is asked again";
    EXPECT_EQ(model->sentCount(), 1u);
}

// A request out of view when its answer arrives (a row scrolled away while
// its value was on the way) is let go, not left sent without a value: back
// in view, it asks again and gets its value at the same stop.
TEST_F(WatcherModelTest, ARequestOutOfViewAtItsAnswerIsLetGoAndAsksAgain) {
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    std::string count = countDescriptor(document);
    LoggingRequest* row = request("row");
    model->addRequest(count.c_str(), request("kept"));
    model->addRequest(count.c_str(), row);
    discharge();
    ASSERT_EQ(sentScripts().size(), 1u);
    row->relevant = false;
    EXPECT_EQ(answer(gdb, "0 {5 6}"), "");
    EXPECT_EQ(log, (Lines{"kept ready 5", "row dropped"}));
    EXPECT_EQ(model->sentCount(), 1u);
    log.clear();
    row->relevant = true;
    model->addRequest(count.c_str(), row);
    discharge();
    std::vector<TclObject> scripts = sentScripts();
    ASSERT_EQ(scripts.size(), 1u);
    int watches = 0;
    EXPECT_EQ(head(scripts[0], &watches), "eval ::v2::watch 0 1");
    EXPECT_EQ(watches, 1);
    EXPECT_EQ(answer(gdb, "1 {6}"), "");
    EXPECT_EQ(log, (Lines{"row ready 6"}));
    EXPECT_EQ(model->sentCount(), 2u);
}

TEST_F(WatcherModelTest, ARunningOrClosedDebuggerSendsNothing) {
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    std::string count = countDescriptor(document);
    model->addRequest(count.c_str(), request("a"));
    discharge();
    ASSERT_EQ(sentScripts().size(), 1u);
    EXPECT_EQ(answer(gdb, "0 {5}"), "");
    log.clear();
    // Running: the values stay; a second report of the same stop changes
    // nothing.
    setDebuggerState(gdb, true, true);
    EXPECT_TRUE(log.empty());
    setDebuggerState(gdb, false, true);
    setDebuggerState(gdb, false, true);
    EXPECT_EQ(log, (Lines{"a missing"}));
    // The program is gone: the command drops the values and sends nothing.
    setDebuggerState(gdb, true, false);
    setDebuggerState(gdb, false, false);
    discharge();
    EXPECT_TRUE(sentScripts().empty());
    EXPECT_EQ(model->pendingCount(), 1u);
}

// After the program's end (the debugger lives on, the program told its
// end) nothing is sent: what has a value says why it has none, what has
// none (a module) still has none, and a reader that asks afterwards is told
// the same at once; the next run's stop asks them all again.
TEST_F(WatcherModelTest, AfterTheProgramsEndValuesSayWhyThereAreNone) {
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    const std::string count = countDescriptor(document);
    const std::string top = text(sessionOf(document)
                                     ->getIntrospection()
                                     ->getHandleByVisibleName(String("top"))
                                     ->getDescriptor());
    model->addRequest(count.c_str(), request("count"));
    model->addRequest(top.c_str(), request("top"));
    discharge();
    ASSERT_EQ(sentScripts().size(), 1u);
    EXPECT_EQ(answer(gdb, "0 {5 {}}"), "");
    log.clear();
    EXPECT_EQ(callback("::v2::simulation::at_exit_callback", gdb->getTclConnectionName().c_str(),
                       "exited 0"),
              "");
    setDebuggerState(gdb, true, false);
    setDebuggerState(gdb, false, false);
    discharge();
    EXPECT_TRUE(sentScripts().empty());
    EXPECT_EQ(log, (Lines{"count missing", "top missing", "count ready <the program has ended>",
                          "top ready "}));
    log.clear();
    model->addRequest(count.c_str(), request("late"));
    discharge();
    EXPECT_TRUE(sentScripts().empty());
    EXPECT_EQ(log, (Lines{"count missing", "top missing", "late ready <the program has ended>",
                          "count ready <the program has ended>", "top ready "}));
    // A new run: its first stop asks for every value again.
    log.clear();
    setDebuggerState(gdb, true, true);
    setDebuggerState(gdb, false, true);
    discharge();
    ASSERT_EQ(sentScripts().size(), 1u);
}

TEST_F(WatcherModelTest, SentRequestsFollowTheLiveReaders) {
    // Readers that come and go during one long stop: the sent list keeps
    // only the live ones, not every request of the stop.
    Document* document = documentWithDesign();
    ASSERT_NE(model, nullptr);
    GdbSession* gdb = gdbOf(document);
    std::string count = countDescriptor(document);
    for (int i = 0; i < 100; ++i) model->addRequest(count.c_str(), request("r"));
    discharge();
    ASSERT_EQ(sentScripts().size(), 1u);
    EXPECT_EQ(model->sentCount(), 100u);
    requests.clear();
    _jyx_telva_object::Finalizer::run();
    model->addRequest(count.c_str(), request("kept"));
    discharge();
    ASSERT_EQ(sentScripts().size(), 1u);
    EXPECT_EQ(model->sentCount(), 1u);
    EXPECT_EQ(answer(gdb, "0 {1}"), "") << "the old batch is still known";
    EXPECT_EQ(answer(gdb, "1 {2}"), "");
    EXPECT_EQ(log, (Lines{"kept ready 2"}));
}

TEST_F(WatcherModelTest, TheCallbackNeedsADesign) {
    Document* document = makeOpenSimulation(dir.path("log"));
    GdbSession* gdb = gdbOf(document);
    EXPECT_EQ(answer(gdb, "0 {1}"), "error: Introspection not found\n");
}

}  // namespace
}  // namespace simulation_test
