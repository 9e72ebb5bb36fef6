// A simulation session acquiring N items into one signal array, against the
// installation's stand-in converter (v2_converter behind invoke.exe):
//   BM_AcquireItems/N   acquireData of N int attributes of one module (mode
//                       acquire only): the trace walk of each, N signal
//                       descriptions with their values, and one add_tracks
//                       round trip carrying the N tracks. The converter's
//                       start (a first acquisition) is outside the timing.
// Bar: N = 1000 under 200 ms.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>

#include "RunnerBenchSupport.h"
#include "companions/wave/ConverterClient.h"
#include "design/DesignMemory.h"
#include "document/Document.h"
#include "gdb/GdbTestSupport.h"
#include "object/Finalizer.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/ConversionModel.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"
#include "support/TempDir.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "types/build/TypesBuilder.h"
#include "utl/LineReader.h"
#include "v2-design/Description.h"

namespace {

using namespace bench::runner_names;
namespace systemc = _jyx_telva_v2::systemc;

// A design of one module with `count` int attributes "a0", "a1", ...
std::string designOf(long count) {
    // The address goes out in decimal, four apart: designOf(2) gives a0 "data 4096" and a1 "data
    // 4100". A count of 0 leaves just the module top.
    std::string text = "design D separator .\nmodule top top\n";
    for (long i = 0; i < count; ++i) {
        std::string name = "a" + std::to_string(i);
        text += "attribute top." + name + " " + name + " parent top dtype i data " +
                std::to_string(0x1000 + 4 * i) + "\n";
    }
    return text;
}

// The design is built in memory, written to a file and loaded from there by the session, so the
// handles whose descriptors become the items come from the session's own introspection. One
// untimed acquisition then yields the converter's process id, and the timed loop repeats the same
// request with the same items.
void BM_AcquireItems(benchmark::State& state) {
    bench::setUpRunnerInterpreter();
    bench::setTclEnv("V2_CONVERTER_PROGRAM", V2_CONVERTER);
    // Declared ahead of the document and the session's other locals, so it is destroyed after
    // them.
    testsupport::TempDir dir;
    const long count = state.range(0);
    _jyx_telva_v2::types::build::TypesBuilder types;
    types.objectFile("/build/a.out");
    // The id "i" is the dtype that designOf writes for each attribute, and the size 4 matches the
    // spacing of their addresses.
    types.builtin(_jyx_telva_v2::types::build::Type::kInt, "i", 4);
    std::string description = designOf(count);
    // The stream reads the string's own buffer, so description must stay alive and unchanged while
    // lines is in use. Mode "r" never writes, which makes the const_cast harmless.
    FILE* file = fmemopen(const_cast<char*>(description.data()), description.size(), "r");
    _jyx_telva_utl::LineReader lines(file);  // closes the file
    ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
        _jyx_telva_v2::design_tool::readDescription(lines, nullptr);
    const std::string designFile = dir.path("design.dgn");
    memory->write(designFile.c_str());

    simulation::SimulationDocumentSettings settings;
    settings.directory = String(dir.path("run").c_str());
    ObjRef<Document> document(simulation::createSimulationDocument(nullptr, settings));
    simulation::SimulationSession* session =
        simulation::SimulationSession::getSimulationSession(document);
    auto* holder = dynamic_cast<systemc::IntrospectionHolder*>(
        document->getModel(systemc::IntrospectionHolder::ID));
    // The file has to be written and named here before getIntrospection is called below.
    holder->setDesignFile(String(designFile.c_str()));
    systemc::Introspection* introspection = session->getIntrospection();
    if (introspection == nullptr) {
        state.SkipWithError("the design did not load");
        return;
    }
    // The types go to the design memory the session loaded; the local memory only served to write
    // the file.
    introspection->getDesignMemory()->setTypesData(types.data());
    const systemc::Handle* top = introspection->getDesignNodeBySystemCPath(String("top"));
    TclObject items;
    items.makeEmptyList();
    for (long i = 0; i < count; ++i) {
        // The name must be spelled as designOf spells it, "a" and the index. The converter has not
        // been started yet, so the early return leaves no process to stop.
        const systemc::Handle* attribute =
            top->getHandleChild(String(("a" + std::to_string(i)).c_str()));
        if (attribute == nullptr) {
            state.SkipWithError("an attribute is missing");
            return;
        }
        items << gdb_test::listOf({attribute->getDescriptor()});
    }
    // Stays -1 until the converter's process id is known. The test for a positive value before
    // kill matters, since kill(-1) would signal every process the user may signal.
    long pid = -1;
    try {
        // Starts the converter.
        simulation::AcquisitionModel::of(session)->acquireData(
            items, simulation::SimulationSession::Acquire::ACQUIRE_ONLY);
        simulation::ConverterClient* client = simulation::ConversionModel::of(session)->getClient();
        pid = gdb_test::listOf({"::Net::Ipc::getConnectionProcessId",
                                client->getConnection()->getTclConnection()})
                  .eval_ex()
                  .getLong(-1);
    } catch (const _jyx_telva_utl::Exception& e) {
        // No return here, so that the cancel and the finalizer at the end still run.
        state.SkipWithError(e.toOneLine().c_str());
    }
    for (auto _ : state) {
        if (pid <= 0) break;
        TclObject result;
        try {
            result = simulation::AcquisitionModel::of(session)->acquireData(
                items, simulation::SimulationSession::Acquire::ACQUIRE_ONLY);
        } catch (const _jyx_telva_utl::Exception& e) {
            state.SkipWithError(e.toOneLine().c_str());
            break;
        }
        // The result holds two elements besides the descriptions: 10 items must give 12.
        if (result.getElementCount() != count + 2) {
            state.SkipWithError("not one description per item");
            break;
        }
    }
    state.counters["items"] = benchmark::Counter(double(count));
    // Cancel comes first, and SIGTERM is sent only if the process is still there after the wait.
    simulation::ConversionModel::of(session)->cancel();
    if (pid > 0 && !gdb_test::waitGone(pid, 5000)) kill(pid_t(pid), SIGTERM);
    // session, introspection and top are raw pointers reached through the document, so use none of
    // them from here on.
    document = nullptr;
    _jyx_telva_object::Finalizer::run();
}
// Real time is needed because the converter works in another process, whose CPU time this one's
// would not include.
BENCHMARK(BM_AcquireItems)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
