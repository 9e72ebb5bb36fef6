// Types database: loading a file against reading its bytes with one read,
// lookups by mangled name, and the rebuild of the source index through the
// stand-in installation's filters (one Tcl evaluation per candidate).
//
// The database is made once by the record maker (types/build): 100,000
// types (a third of them classes, the rest pointers, typedefs and
// builtins), 50,000 typedef and tag names, 50,000 functions and 20,000
// variables, declared in 600 source files of 60 directories, in two object files.
// The suite's smoke run (bench/SmokeRun.h) makes a tenth of the types, names,
// functions and variables in the same files: it times nothing, and the
// whole database takes most of its run under the sanitizers.
//
//   build/bench/types_data_bench --benchmark_filter=Load
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SmokeRun.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "support/TempDir.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "types/TypesData.h"
#include "types/TypesDataByDirectory.h"
#include "types/build/TypesBuilder.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::build::TypesBuilder;
using namespace _jyx_telva_v2::types::ondisk;

constexpr int kTypes = 100000;
constexpr int kNames = 50000;
constexpr int kFunctions = 50000;
constexpr int kVariables = 20000;
// Stays at 600 in the smoke run too, unlike the four counts above. The strides 7 and 13 used below
// share no factor with it, so any 600 consecutive functions or variables touch each file once.
constexpr int kFiles = 600;

// The number before the name is its length, as the mangling requires: 7 gives "N2ns7Class_7E" and
// 12 gives "N2ns8Class_12E".
std::string className(int i) {
    const std::string name = "Class_" + std::to_string(i);
    return "N2ns" + std::to_string(name.size()) + name + "E";
}
std::string functionName(int i) { return "_ZN2ns4work" + std::to_string(i) + "Ev"; }
// Files i, i + 60, i + 120 and so on share a directory, ten in each. Since 5 divides 60, a
// directory holds either headers alone (block0, block5, ...) or sources alone: unit65 is
// block5/unit65.h.
std::string fileName(int i) {
    return "/home/user/model/src/block" + std::to_string(i % 60) + "/unit" + std::to_string(i) +
           (i % 5 == 0 ? ".h" : ".cpp");
}

// The database file, written once per process into a fresh directory under
// TMPDIR (else /tmp), removed at exit.
struct Fixture {
    testsupport::TempDir directory;
    std::string file;
    // Entry i is the mangled name of the type made in round i of the loop below; the builtins are
    // left out. The lookup benchmarks draw their keys from here, so each key exists in the file.
    std::vector<std::string> typeNames;
    std::vector<std::string> functionNames;

    Fixture() {
        const int part = bench::isSmokeRun() ? 10 : 1;
        const int types = kTypes / part, names = kNames / part;
        const int functions = kFunctions / part, variables = kVariables / part;
        file = directory.path("model.tdb");
        TypesBuilder b;
        b.objectFile("/home/user/model/bin/model.x", "DWARF", 0x8048000, 0x8048000);
        // The fields, typedefs and variables below refer to their types by these mangled names,
        // "i" and "d".
        b.builtin(Type::kInt, "i", 4);
        b.builtin(Type::kInt, "c", 1);
        b.builtin(Type::kFloat, "d", 8);
        for (int i = 0; i < types; ++i) {
            // At full size this is i = 50000, a typedef round (50000 % 3 is 2), so the switch of
            // object file does not come between a class and its pointer.
            if (i == types / 2)
                b.objectFile("/home/user/model/lib/libparts.so", "DWARF", 0x40000000, 0);
            // Three consecutive rounds share one class number: 6 makes the class N2ns7Class_2E, 7
            // the pointer PN2ns7Class_2E, and 8 the typedef T:8, which refers to int instead.
            const std::string cls = className(i / 3);
            switch (i % 3) {
                case 0:
                    b.compound(Type::kClass, cls.c_str(),
                               ("Class_" + std::to_string(i / 3)).c_str(), 16)
                        .field("a", "i", 0)
                        .field("b", "d", 8);
                    typeNames.push_back(cls);
                    break;
                case 1:
                    b.pointer(("P" + cls).c_str(), cls.c_str());
                    typeNames.push_back("P" + cls);
                    break;
                default:
                    b.referring(Type::kTypedef, ("T:" + std::to_string(i)).c_str(), "i");
                    typeNames.push_back("T:" + std::to_string(i));
                    break;
            }
        }
        for (int i = 0; i < names; ++i) {
            const std::string cls = className(i % (types / 3));
            b.typeName(("Class_" + std::to_string(i % (types / 3))).c_str(), cls.c_str(),
                       fileName(i % kFiles).c_str(), uint32_t(10 + i % 500));
        }
        for (int i = 0; i < functions; ++i) {
            functionNames.push_back(functionName(i));
            // Each function covers 0x30 bytes of a 0x40 step, so the address ranges do not
            // overlap: function 1 runs from 0x1040 to 0x1070.
            b.function(functionNames.back().c_str(),
                       ("ns::work" + std::to_string(i) + "()").c_str(), "v",
                       fileName((i * 7) % kFiles).c_str(), uint32_t(20 + i % 900),
                       uint32_t(0x1000 + i * 0x40), uint32_t(0x1000 + i * 0x40 + 0x30));
        }
        for (int i = 0; i < variables; ++i) {
            b.variable(("_ZN2ns5stateE" + std::to_string(i)).c_str(),
                       ("ns::state" + std::to_string(i)).c_str(), "i",
                       fileName((i * 13) % kFiles).c_str(), uint32_t(5 + i % 300));
        }
        b.write(file);
    }
};

// Built by the first call. The benchmarks call it ahead of their timed loops, so making the
// database is not measured.
Fixture& fixture() {
    static Fixture made;
    return made;
}

// The static's initializer runs once per process, so repeated calls reuse the same interpreter
// with types.tcl already sourced.
void setUpTcl() {
    static Tcl_Interp* interp = [] {
        Tcl_Interp* i = _jyx_telva_tcl::utl::newStandaloneInterpreter();
        if (i == nullptr) abort();
        const std::string script =
            std::string("source ") + V2_SOURCE_DIR + "/v2home/tcl/v2/types.tcl";
        if (Tcl_Eval(i, script.c_str()) != TCL_OK) abort();
        return i;
    }();
    (void)interp;
}

void BM_ReadFileBytesWithOneRead(benchmark::State& state) {
    const std::string& file = fixture().file;
    for (auto _ : state) {
        const int fd = open(file.c_str(), O_RDONLY);
        const off_t size = lseek(fd, 0, SEEK_END);
        // The seek to the end gave the size; without this rewind the read would start there and
        // return 0 bytes.
        lseek(fd, 0, SEEK_SET);
        // Plain new char[] leaves the buffer uninitialized, so no time goes into zeroing it.
        std::unique_ptr<char[]> bytes(new char[size]);
        if (read(fd, bytes.get(), size_t(size)) != size) state.SkipWithError("short read");
        close(fd);
        benchmark::DoNotOptimize(bytes.get());
        state.SetBytesProcessed(state.bytes_processed() + size);
    }
}
BENCHMARK(BM_ReadFileBytesWithOneRead)->Unit(benchmark::kMillisecond);

void BM_LoadTypesData(benchmark::State& state) {
    const std::string& file = fixture().file;
    for (auto _ : state) {
        {
            ObjRef<TypesData> data = TypesData::read(file.c_str());
            benchmark::DoNotOptimize(data->getRootHandle());
            // Paused inside the scope, so that dropping the reference at the closing brace is not
            // timed either.
            state.PauseTiming();
        }
        // The finalization pass frees the database; it is not loading.
        _jyx_telva_object::Finalizer::run();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadTypesData)->Unit(benchmark::kMillisecond);

void BM_LookupTypeByMangledName(benchmark::State& state) {
    ObjRef<TypesData> data = TypesData::read(fixture().file.c_str());
    const std::vector<std::string>& names = fixture().typeNames;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data->getTypeByMangledName(names[i].c_str()));
        // 7919 is prime and divides neither list size, full or smoke, so the walk visits each name
        // before repeating. It jumps far between lookups and mixes the kinds: 0 is a class, 7919 a
        // typedef, 15838 a pointer.
        i = (i + 7919) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupTypeByMangledName);

void BM_LookupFunctionByMangledName(benchmark::State& state) {
    ObjRef<TypesData> data = TypesData::read(fixture().file.c_str());
    const std::vector<std::string>& names = fixture().functionNames;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data->getFunctionByMangledName(names[i].c_str()));
        i = (i + 7919) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupFunctionByMangledName);

void BM_LookupMissingName(benchmark::State& state) {
    ObjRef<TypesData> data = TypesData::read(fixture().file.c_str());
    int i = 0;
    for (auto _ : state) {
        // No type in the fixture has a name of this form. Building the string is part of the
        // measured time, unlike in the two lookups above, whose keys are ready-made.
        const std::string name = "N2ns9MissingE" + std::to_string(i++ % 1000);
        benchmark::DoNotOptimize(data->getTypeByMangledName(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupMissingName);

void BM_RebuildSourceIndex(benchmark::State& state) {
    // Must come before the rebuild, whose filters are Tcl procedures from the sourced script.
    setUpTcl();
    ObjRef<TypesData> data = TypesData::read(fixture().file.c_str());
    std::size_t files = 0;
    for (auto _ : state) {
        data->rebuildSourcesInfo();
        for (const auto& directory : data->getTypesDataByDirectory().getDirectories())
            files += directory.second.getFiles().size();
    }
    // The sum runs over all iterations, so the division gives the files indexed per rebuild.
    state.counters["files"] = double(files) / double(state.iterations());
}
// The fixed count replaces the library's own choice of iterations, which bounds the run of a slow
// benchmark.
BENCHMARK(BM_RebuildSourceIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
