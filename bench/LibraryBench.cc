// The library tree's costs on synthetic libraries of N model-builder units
// (".mb" bodies of 10 ports each) and 2N other files (headers, sources,
// documentation and files of no listed kind, a quarter each): N = 1 000 and
// 10 000 (the latter 20 000 files).
//
//   BM_FindTree/N       `telva_find -unlimited -tree` over the whole tree,
//                       every directory listed and every body read again
//                       (the bar: 10 000 units under 5 s, and at most 12
//                       times the time of 1 000: no lookup grows with the
//                       library)
//   BM_OpenLibrary/N    what a tree view does when it opens: the root's
//                       libraries, then the first level of the library (the
//                       bar: under 200 ms for 10 000 units)
//
// The libraries are written once per run under V2_BENCH_DIR (else TMPDIR or
// /tmp), dated a minute back (a library not being changed), and removed at
// exit. The first search of a run reads a cold directory; the figures are
// the median of repetitions.
#include <benchmark/benchmark.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "LibraryBenchSupport.h"
#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/StructuredModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "library_manager/Librarian.h"
#include "library_manager/LibraryHost.h"
#include "library_manager/LibraryManager.h"
#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "tcl/StandaloneInterpreter.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using namespace _jyx_telva_v2::library_manager;

Document* mainDocument() {
    return library_bench::mainDocument([] {
        if (_jyx_telva_tcl::utl::newStandaloneInterpreter(
                nullptr, _jyx_telva_tcl::utl::TclInit::Run) == nullptr)
            std::abort();
    });
}

// Libraries of N units of 10 ports each and 2N other files (headers,
// sources, documentation and files of no listed kind, a quarter each).
library_bench::Libraries libraries("v2-library-bench", [](const std::string& directory, int units) {
    for (int i = 0; i < units; ++i) {
        std::ofstream body(directory + "/unit" + std::to_string(i) + ".mb");
        body << "# unit " << i << "\nset width 32\n";
        for (int p = 0; p < 10; ++p)
            body << "add_port port" << p << " tlm " << (p % 2 == 0 ? "master" : "slave")
                 << " -width $width\n";
    }
    const char* kinds[] = {".h", ".cpp", ".txt", ".o"};
    for (int i = 0; i < 2 * units; ++i)
        std::ofstream(directory + "/file" + std::to_string(i) + kinds[i % 4]) << "x\n";
});

// Makes the library of `units` the one normal library and drops every tree.
void useLibrary(int units) {
    Document* main = mainDocument();
    library_bench::useLibrary(main, libraries.of(units));
}

void BM_FindTree(benchmark::State& state) {
    int units = int(state.range(0));
    useLibrary(units);
    TclObject command;
    command << "telva_find"
            << "-unlimited"
            << "-tree";
    long lines = 0;
    for (auto _ : state) {
        TclObject answer = command.eval();
        if (answer.isNull()) {
            state.SkipWithError(TclObject::getLastResult().getString());
            return;
        }
        const char* text = answer.getString();
        lines = 0;
        for (const char* p = text; *p != '\0'; ++p) lines += *p == '\n';
        // The next search lists the disk and reads the bodies again.
        state.PauseTiming();
        LibraryManager::getLibraryManager()->updateAFS();
        _jyx_telva_object::Finalizer::run();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(lines);
}
BENCHMARK(BM_FindTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first level: the root's libraries, then the library's children.
void BM_OpenLibrary(benchmark::State& state) {
    int units = int(state.range(0));
    useLibrary(units);
    struct Count : TelvaAFSNode::NodeOutIterator {
        void push(const TelvaAFSNode*) override { ++count; }
        long count = 0;
    };
    long shown = 0;
    for (auto _ : state) {
        const TelvaAFSNode* root = LibraryManager::getTelvaRootAFSNode();
        Count libraries;
        root->getTelvaAFSNodeChildren(libraries);
        const TelvaAFSNode* lib = root->getTelvaAFSNodeChild(_jyx_telva_utl::String("lib"));
        Count first;
        if (lib != nullptr) lib->getTelvaAFSNodeChildren(first);
        shown = libraries.count + first.count;
        state.PauseTiming();
        LibraryManager::getLibraryManager()->updateAFS();
        _jyx_telva_object::Finalizer::run();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(shown);
}
BENCHMARK(BM_OpenLibrary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
