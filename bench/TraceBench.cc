// writeValue of int traces into the wave database (the trace recorder's hot
// path, access/trace/Trace.h), against the wave database writer alone:
//   BM_WriteValueUnchanged   TLM kind 4, the value never changes: one read
//                            and one comparison, nothing written (bar: 50
//                            million a second on one core)
//   BM_WriteValueChanging    the value changes before every write: read,
//                            compare, record (bar: half the rate of the next)
//   BM_AddEventDirect        DbOutDatabase::addEvent with the same values
// Each changing iteration moves the time on and writes 4096 events; items
// are events. The files are written under TMPDIR and removed at the end.
//
//   taskset -c 2 build/bench/trace_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "access/trace/Trace.h"
#include "common/TraceRecorder.h"
#include "lambda/LambdaKinds.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "types/LambdaAndType.h"
#include "utl/ShellUtilities.h"
#include "wave_db/DbOutDatabase.h"

namespace {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_utl::String;
using _jyx_telva_v2::trace_probe::TracedObject;
namespace trace = _jyx_telva_v2::access::trace;
namespace wave_db = _jyx_telva_v2::wave_db;

constexpr int kBatch = 4096;

struct Setup {
    Setup() {
        Tcl_FindExecutable(nullptr);
        Tcl_Interp* interp = (Tcl_CreateInterp)();
        Tcl_InitStubs(interp, "8.6", 0);
        _jyx_telva_tcl::utl::TclObject::initInterpreter(interp);
        // The traced int at a 32-bit address, as in the simulated program.
        void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        value = static_cast<int32_t*>(page);
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/traceXXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr) directory = pattern;
    }
    ~Setup() { _jyx_telva_utl::ShellUtilities::rm_rf(directory.c_str()); }
    std::string file(const char* name) const { return directory + "/" + name; }

    int32_t* value = nullptr;
    std::string directory;
};

Setup& setup() {
    static Setup s;
    return s;
}

// A fresh file of the scratch folder.
std::string freshFile(const char* name) {
    const std::string path = setup().file(name);
    unlink(path.c_str());
    return path;
}

// The traced object: the int at the setup's address (access type 26).
TracedObject* tracedValue() {
    auto* object = new TracedObject(
        String("value"),
        new _jyx_telva_v2::types::LambdaAndType(
            new _jyx_telva_v2::lambda::FixedPointerLambda(uint32_t(uintptr_t(setup().value))),
            _jyx_telva_v2::types::TypePointer()));
    object->setAccessType(26);
    return object;
}

// A wave database with the int trace of the value declared, for one run.
struct Recording {
    explicit Recording(const char* name)
        : path(freshFile(name)),
          database(String(path.c_str()), time, deltas, current, false, false),
          object(tracedValue()),
          made(object->createTrace()) {
        pair.database = &database;
        made->initializeDatabaseTrack(pair, *object);
    }
    ~Recording() { unlink(path.c_str()); }

    std::string path;
    uint64_t time = 0, deltas = 0, current = 0;
    wave_db::DbOutDatabase database;
    ConstObjRef<TracedObject> object;
    ConstObjRef<trace::Trace> made;
    wave_db::DbOutDatabasePair pair;
};

void BM_WriteValueUnchanged(benchmark::State& state) {
    Recording r("unchanged.wave");
    *setup().value = 7;
    r.made->writeValue(r.pair);
    const trace::Trace* t = r.made;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) t->writeValue(r.pair);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_WriteValueUnchanged);

void BM_WriteValueChanging(benchmark::State& state) {
    Recording r("changing.wave");
    int32_t* value = setup().value;
    const trace::Trace* t = r.made;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            ++r.time;
            ++*value;
            t->writeValue(r.pair);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_WriteValueChanging);

void BM_AddEventDirect(benchmark::State& state) {
    Recording r("direct.wave");
    int32_t* value = setup().value;
    wave_db::DbEventConsumer* consumer =
        r.database.initializeDatabaseTrack(*r.object, 4);  // the trace's own track
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            ++r.time;
            ++*value;
            const int32_t copy = *value;
            r.database.addEvent(consumer, &copy);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_AddEventDirect);

}  // namespace
