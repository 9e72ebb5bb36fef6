// Companions of a run, against the installation's real companion programs:
//   BM_RunnerChainToScMain   a simulation document's debugger started through
//                            the installation's gdb shell (shell, telva_gdb,
//                            qemu-i386) to the SystemC fixture stopped in
//                            sc_main with its link map loaded; the closing
//                            and the shell's end are outside the timing
//   BM_ConverterUpdates/N    N update calls to the converter (v2_converter
//                            behind invoke.exe), each a round trip, and the
//                            converter's N wave-database reports back; the
//                            converter's start is outside the timing
#include <benchmark/benchmark.h>
#include <signal.h>

#include <string>

#include "RunnerBenchSupport.h"
#include "companions/wave/ConverterClient.h"
#include "document/Document.h"
#include "gdb/GdbSession.h"
#include "gdb/GdbTestSupport.h"
#include "object/Finalizer.h"
#include "simulation/InstallationGdbRunner.h"
#include "simulation/SimulationDocument.h"
#include "support/TempDir.h"

namespace {

using namespace bench::runner_names;

// The runner's interpreter (RunnerBenchSupport.h) and the converter
// program named for invoke.exe.
void setUp() {
    bench::setUpRunnerInterpreter();
    bench::setTclEnv("V2_CONVERTER_PROGRAM", V2_CONVERTER);
}

void BM_RunnerChainToScMain(benchmark::State& state) {
    setUp();
    testsupport::TempDir dir;
    for (auto _ : state) {
        ObjRef<simulation::InstallationGdbRunner> runner(
            new simulation::InstallationGdbRunner(kWait));
        ObjRef<Document> document = bench::makeRunnerDocument(dir.path("run"), runner);
        auto* gdb = dynamic_cast<GdbSession*>(document->getModel(GdbSession::ID));
        TclObject breakpoints = gdb_test::listOf({gdb_test::breakpointRecord("sc_main")});
        gdb->open(gdb_test::startRequest(V2_SC_FIXTURE, "", gdb_test::listOf({}), breakpoints));
        bool stopped =
            gdb_test::waitUntil([gdb] { return gdb->isTargetAlive() && !gdb->isBusy(); }, kWait);
        state.PauseTiming();
        if (!stopped || gdb->getCurrentStack().getFrameCount() == 0 ||
            std::string(gdb->getCurrentStack().getFrame(0).function.c_str()) != "sc_main")
            state.SkipWithError("the fixture did not stop in sc_main");
        if (!bench::closeRun(gdb, document, runner, kWait))
            state.SkipWithError("the gdb shell did not end with its connection");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunnerChainToScMain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// A session of no document: the converter starts with its time parameters
// and the document's variables unset.
class BenchSession : public simulation::ConverterSession {
  public:
    String getSimulationDirectory() const override { return directory; }
    Document* getConverterDocument() const override { return nullptr; }
    double getTimeResolution() const override { return 1000.0; }
    unsigned long long getDefaultTimeUnitTicks() const override { return 1000; }
    String directory;
};

// Counts the wave-database reports.
class Reports : public simulation::ConverterClientListener {
  public:
    void fire(const WaveDatabaseUpdatedEvent&) override { ++waves; }
    void fire(const AnalysisDatabaseUpdatedEvent&) override {}
    long waves = 0;
};

void BM_ConverterUpdates(benchmark::State& state) {
    setUp();
    testsupport::TempDir dir;
    const long count = state.range(0);
    ObjRef<BenchSession> session(new BenchSession);
    session->directory = String(dir.path("run").c_str());
    ObjRef<simulation::ConverterClient> client(
        simulation::ConverterClient::createConverterClient(session));
    ObjRef<Reports> reports(new Reports);
    client->addListener(reports);
    long pid = -1;
    try {
        client->update(0);
        pid = gdb_test::listOf({"::Net::Ipc::getConnectionProcessId",
                                client->getConnection()->getTclConnection()})
                  .eval_ex()
                  .getLong(-1);
        if (!gdb_test::waitUntil([&] { return reports->waves == 1; }, kWait))
            state.SkipWithError("the converter's first report did not arrive");
    } catch (const _jyx_telva_utl::Exception& e) {
        state.SkipWithError(e.toOneLine().c_str());
    }
    for (auto _ : state) {
        if (pid <= 0) break;
        long expected = reports->waves + count;
        try {
            for (long i = 1; i <= count; ++i) client->update((unsigned long long)i);
        } catch (const _jyx_telva_utl::Exception& e) {
            state.SkipWithError(e.toOneLine().c_str());
            break;
        }
        if (!gdb_test::waitUntil([&] { return reports->waves >= expected; }, kWait)) {
            state.SkipWithError("the converter's reports did not all arrive");
            break;
        }
    }
    state.counters["round_trips"] = benchmark::Counter(double(count));
    client->cancel();
    if (pid > 0) {
        if (!gdb_test::waitGone(pid, 5000)) kill(pid_t(pid), SIGTERM);
    }
}
BENCHMARK(BM_ConverterUpdates)
    ->Arg(10)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace
