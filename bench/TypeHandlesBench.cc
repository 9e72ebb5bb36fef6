// Type handles over a real program's types: getTypeSize and
// getTypeVisibleName of every type of the fixture program (tests/debuggee,
// imported with the types-database tool: thousands of types, most of them
// the standard library's) through handles, which revalidate and bind their
// database per query, against the same visitors run on the records with the
// database bound once. Also the import itself.
//
// The fixture program is built with the project (target debuggee_fixture).
// The files written go to fresh directories under TMPDIR (else /tmp), each
// removed as soon as it is no longer read.
//
//   build/bench/type_handles_bench
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <string>
#include <vector>

#include "ImportedFixture.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "support/TempDir.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "types/SetCurrentTypesData.h"
#include "types/TypePointer.h"
#include "types/TypesData.h"
#include "types/TypesDataOnDisk.h"
#include "v2-types-db/DwarfImporter.h"
#include "v2-types-db/TypesDbWriter.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::types::SetCurrentTypesData;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesData;
using namespace _jyx_telva_v2::types::ondisk;

// The imported fixture, its type records and a handle on each.
struct Fixture {
    ObjRef<TypesData> data;
    std::vector<Type*> records;
    std::vector<TypePointer> handles;

    Fixture() {
        static Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter();
        if (interp == nullptr) abort();
        (void)interp;
        data = bench::readImportedProgram(V2_FIXTURE_O0);
        auto root = data->getTypesDataOnDisk();
        for (auto* table : {&root->taggedTypes, &root->untaggedTypes}) {
            table->forEach([this](Type* type, _jyx_telva_utl::MemoryIndexType<Type>) {
                if (type != nullptr) {
                    records.push_back(type);
                    handles.emplace_back(data, type);
                }
                return true;
            });
        }
    }
};

Fixture& fixture() {
    static Fixture* made = new Fixture;
    return *made;
}

void BM_ImportFixture(benchmark::State& state) {
    const testsupport::TempDir directory;
    const std::string file = directory.path("typehandles-import.tdb");
    for (auto _ : state) {
        _jyx_telva_v2::types_db::TypesDbWriter writer;
        _jyx_telva_v2::types_db::ImportReport report;
        _jyx_telva_v2::types_db::importElf(V2_FIXTURE_O0, writer, report);
        writer.write(file);
    }
    _jyx_telva_object::Finalizer::run();
}
BENCHMARK(BM_ImportFixture)->Unit(benchmark::kMillisecond);

void BM_SizeThroughHandles(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const TypePointer& handle : f.handles) benchmark::DoNotOptimize(handle.getTypeSize());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.handles.size()));
}
BENCHMARK(BM_SizeThroughHandles);

void BM_SizeOnRecords(benchmark::State& state) {
    Fixture& f = fixture();
    SetCurrentTypesData bind(f.data);
    for (auto _ : state) {
        for (const Type* record : f.records) {
            const Type* bare = record->peelOffConstAndVolatileTypes();
            benchmark::DoNotOptimize(bare == nullptr ? 0 : bare->getSize());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.records.size()));
}
BENCHMARK(BM_SizeOnRecords);

void BM_VisibleNameThroughHandles(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const TypePointer& handle : f.handles)
            benchmark::DoNotOptimize(handle.getTypeVisibleName());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.handles.size()));
}
BENCHMARK(BM_VisibleNameThroughHandles)->Unit(benchmark::kMicrosecond);

void BM_VisibleNameOnRecords(benchmark::State& state) {
    Fixture& f = fixture();
    SetCurrentTypesData bind(f.data);
    for (auto _ : state) {
        for (Type* record : f.records) benchmark::DoNotOptimize(Type::getVisibleName(record));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.records.size()));
}
BENCHMARK(BM_VisibleNameOnRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
