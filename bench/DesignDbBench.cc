// Design database: writing and reading synthetic designs of 10^5 and 10^6
// elements (tools/v2-design/Synthetic.cc: modules with ports, signals,
// FIFOs, processes, events and attributes), against inflating the same file
// with plain zlib (gzread into one buffer). The bar: reading, validation
// included, within twice the time of the plain inflate.
//
//   build/bench/design_db_bench
//
// Each file is written once per size into a fresh directory under TMPDIR
// (else /tmp), removed at exit.
#include <benchmark/benchmark.h>
#include <tcl.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignMemory.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "support/TempDir.h"
#include "tcl/StandaloneInterpreter.h"
#include "v2-design/DesignTool.h"

namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::design::DesignMemory;

void setUpTcl() {
    static Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter();
    if (interp == nullptr) {
        std::fprintf(stderr, "no Tcl 8.6 interpreter\n");
        std::abort();
    }
}

// One written file per element count.
struct Files {
    testsupport::TempDir directory;
    std::map<long, std::string> paths;

    const std::string& get(long elements) {
        auto found = paths.find(elements);
        if (found != paths.end()) return found->second;
        setUpTcl();
        const std::string path = directory.path("design-" + std::to_string(elements) + ".dgn");
        {
            ObjRef<DesignMemory> memory(
                _jyx_telva_v2::design_tool::makeSyntheticDesign((unsigned long)elements, 1));
            memory->write(path.c_str(), 1);
        }
        _jyx_telva_object::Finalizer::run();
        return paths[elements] = path;
    }
};

Files& files() {
    static Files* f = new Files();
    return *f;
}

void BM_Write(benchmark::State& state) {
    setUpTcl();
    testsupport::TempDir directory;
    const std::string path = directory.path("out.dgn");
    ObjRef<DesignMemory> memory(
        _jyx_telva_v2::design_tool::makeSyntheticDesign((unsigned long)state.range(0), 1));
    for (auto _ : state) memory->write(path.c_str(), 1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Build(benchmark::State& state) {
    setUpTcl();
    for (auto _ : state) {
        ObjRef<DesignMemory> memory(
            _jyx_telva_v2::design_tool::makeSyntheticDesign((unsigned long)state.range(0), 1));
        benchmark::DoNotOptimize(memory->getNextIdentifier());
        memory = nullptr;
        _jyx_telva_object::Finalizer::run();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reading with validation: what the program does with a file.
void BM_Read(benchmark::State& state) {
    const std::string& path = files().get(state.range(0));
    for (auto _ : state) {
        ObjRef<DesignMemory> memory(DesignMemory::read(path.c_str()));
        benchmark::DoNotOptimize(memory->getNextIdentifier());
        memory = nullptr;
        _jyx_telva_object::Finalizer::run();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The baseline: the same file inflated with plain zlib into one buffer.
void BM_PlainInflate(benchmark::State& state) {
    const std::string& path = files().get(state.range(0));
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        gzFile in = gzopen(path.c_str(), "rb");
        std::vector<char> all;
        int got;
        while ((got = gzread(in, buffer.data(), unsigned(buffer.size()))) > 0)
            all.insert(all.end(), buffer.data(), buffer.data() + got);
        gzclose(in);
        benchmark::DoNotOptimize(all.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Build)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInflate)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
