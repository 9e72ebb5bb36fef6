// The debugger session's costs, on the real debugger side
// (v2home/bin/telva_gdb) and through the callbacks:
//
//   BM_GuiTclCallStopped, BM_GuiTclCallRunning
//       one request {::v2::gdb::gui_tcl_call {expr 1} 1} and its answer,
//       with the native counting program (tests/gdb/programs) stopped at a
//       breakpoint, and counting for ever
//   BM_IdleCallbacks
//       10 000 idle callbacks of 50 frames each, routed to the session and
//       heard by 20 listeners (the session over the tests' companion)
//   BM_TelvaGdbToScMain
//       a debugger started and the sample project's one_initiator (the
//       CTest fixture gdb.sample_build) run under qemu to sc_main, its
//       libraries loaded (the frames above sc_main named from libsystemc)
//
// The goals: a median round trip under 1 ms, stopped and running; the 10 000
// callbacks under 1 s; the start under 1 s. Each runs with repetitions and
// reports the median of their means.
//
//   build/bench/gdb_bench
//
// One debugger serves the round trips; the start makes its own each time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "SampleBenchSupport.h"
#include "gdb/GdbTestSupport.h"
#include "gdb/real/RealDebugger.h"

namespace {

using _jyx_telva_gdb::GdbSession;
using gdb_test::listOf;
using gdb_test::RealDebugger;
using gdb_test::TclObject;

// The debugger of the round trips, on the counting program stopped in step.
RealDebugger& countingDebugger() {
    static RealDebugger* debugger = [] {
        gdb_test::sharedInterpreter();
        _jyx_telva_tcl::net::ConnectionManager::singleton();
        auto* made = new RealDebugger;
        made->start(gdb_test::startRequest(V2_COUNTING_NATIVE, "0", listOf({}),
                                           listOf({gdb_test::breakpointRecord("step")})));
        made->waitStopped();
        return made;
    }();
    return *debugger;
}

void roundTrips(benchmark::State& state, bool running) {
    RealDebugger& debugger = countingDebugger();
    GdbSession* session = debugger.session;
    if (running && !session->isBusy()) {
        session->modifyAllBreakpoints("delete");
        session->cont();
        debugger.waitRunning();
    }
    if (!session->isAlive() || session->isBusy() != running) {
        state.SkipWithError("the counting program is not where the benchmark needs it");
        return;
    }
    TclObject expression = listOf({"expr", 1});
    for (auto _ : state) {
        TclObject answer = session->call_ex(expression, true);
        benchmark::DoNotOptimize(answer);
    }
}

void BM_GuiTclCallStopped(benchmark::State& state) { roundTrips(state, false); }
BENCHMARK(BM_GuiTclCallStopped)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GuiTclCallRunning(benchmark::State& state) { roundTrips(state, true); }
BENCHMARK(BM_GuiTclCallRunning)->Repetitions(5)->ReportAggregatesOnly(true);

class CountingListener : public _jyx_telva_gdb::GdbSessionListener {
  public:
    void fire(const _jyx_telva_gdb::GdbStatusChangedEvent&) override { ++events; }
    long events = 0;
};

// The session over the companion, open, with 20 listeners.
struct CallbackSession {
    CallbackSession()
        : runner(new gdb_test::LoggingCompanionRunner(directory.path("requests.log"))),
          session(new GdbSession(runner, 10000)) {
        for (auto& listener : listeners) {
            listener = new CountingListener;
            session->addListener(listener);
        }
        session->open(gdb_test::startRequest("/bin/true", "", listOf({}), listOf({})));
    }

    testsupport::TempDir directory;
    _jyx_telva_object::ObjRef<gdb_test::LoggingCompanionRunner> runner;
    _jyx_telva_object::ObjRef<GdbSession> session;
    _jyx_telva_object::ObjRef<CountingListener> listeners[20];
};

void BM_IdleCallbacks(benchmark::State& state) {
    gdb_test::sharedInterpreter();
    _jyx_telva_tcl::net::ConnectionManager::singleton();
    static CallbackSession* callbacks = new CallbackSession;
    TclObject frames;
    frames.makeEmptyList();
    for (int i = 0; i < 50; ++i) {
        frames << listOf({7, "0x8048000", "sc_core::sc_thread_cor_fn(void*)",
                          "/src/models/initiator.cpp", 100 + i});
    }
    TclObject command = listOf({"::gdb::idle_callback", "-overrideconnection",
                                callbacks->session->getTclConnectionName(), 7, frames, 0, 0, 1,
                                "top.cpu.run", "top.cpu.run"});
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) command.eval_ex();
    }
    state.counters["callbacks"] = benchmark::Counter(10000.0 * double(state.iterations()));
}
BENCHMARK(BM_IdleCallbacks)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_TelvaGdbToScMain(benchmark::State& state) {
    const std::string missing = bench::sampleMissing(V2_SAMPLE_BUILD "/build/one_initiator");
    if (!missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    gdb_test::sharedInterpreter();
    _jyx_telva_tcl::net::ConnectionManager::singleton();
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        RealDebugger debugger;
        std::string problem;
        try {
            debugger.start(gdb_test::startRequest(V2_SAMPLE_BUILD "/build/one_initiator", "",
                                                  listOf({}),
                                                  listOf({gdb_test::breakpointRecord("sc_main")})));
        } catch (_jyx_telva_utl::Exception* e) {
            problem = e->toString().c_str();
        }
        if (!problem.empty()) {
            state.SkipWithError(("the debugger did not start the sample: " + problem).c_str());
            return;
        }
        bool stopped = debugger.waitStopped();
        auto took = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        // The frame above sc_main is named from libsystemc's symbols (an
        // extern "C" function).
        const auto& stack = debugger.session->getCurrentStack();
        bool loaded = false;
        std::string frames;
        for (int i = 0; i < stack.getFrameCount(); ++i) {
            loaded = loaded || stack.getFrame(i).function == "sc_elab_and_sim";
            frames += std::string(" ") + stack.getFrame(i).function.c_str();
        }
        bool atScMain = debugger.innermostFunction() == "sc_main";
        debugger.session->close(GdbSession::KillGdb);
        _jyx_telva_object::Finalizer::run();
        if (!stopped || !atScMain || !loaded) {
            state.SkipWithError(
                ("the sample did not stop in sc_main with its libraries:" + frames).c_str());
            return;
        }
    }
}
BENCHMARK(BM_TelvaGdbToScMain)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
