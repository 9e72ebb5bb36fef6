// The library browser (src/ui/library/LibraryBrowser.h) over one library of
// N model-builder units (".mb" bodies of two ports each): N = 1 000 and
// 10 000.
//
//   BM_FirstFill/N     a new browser built (the libraries at its top) and
//                      the library opened: the namespace listed from the
//                      disk, every unit row made (the "Models" folder is not
//                      drawn by default, so its rows stand under the
//                      library). The bar: under 1 s for 10 000 units.
//   BM_ReUpdate/N      the same tree updated again without a change
//                      (UpdateTreeCommand, as a library event asks): every
//                      row made again and its entry reused. The bar: no
//                      slower than the first fill.
//
// With a display (DISPLAY set, e.g. under xvfb-run) the tree is shown in a
// real blt::treeview; without one there is no widget. The library is
// written once per run under V2_BENCH_DIR (else TMPDIR or /tmp) and removed
// at exit; the model builder is not started (it is not on the search path
// the benchmark sets).
//
//   xvfb-run -a build/bench/library_tree_bench
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "LibraryBenchSupport.h"
#include "TreeBenchSupport.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StructuredModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/TreeCommands.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "library_manager/Librarian.h"
#include "library_manager/LibraryHost.h"
#include "library_manager/LibraryManager.h"
#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/blt/BltTreeApi.h"
#include "ui/library/LibraryBrowser.h"
#include "utl/LocalVariable.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_tcl::utl::TclObject;
using namespace _jyx_telva_v2::library_manager;
using _jyx_telva_v2::ui::library::LibraryBrowser;

bool withWidget = false;

// The interpreter (Tk when there is a display, BLT), the main document
// with a library manager and a Librarian, made once.
Document* mainDocument() {
    return library_bench::mainDocument([] {
        ::setenv("PATH", "/usr/bin:/bin", 1);
        withWidget = tree_bench::startInterpreter().withWidget;
    });
}

// Libraries of N units of two ports each.
library_bench::Libraries libraries("v2-library-tree-bench", [](const std::string& directory,
                                                               int units) {
    for (int i = 0; i < units; ++i) {
        std::ofstream body(directory + "/unit" + std::to_string(i) + ".mb");
        body << "add_port clk sc_in<bool> slave\nadd_port bus tlm master\n";
    }
});

// Makes the library of `units` the one normal library.
void useLibrary(int units) {
    Document* main = mainDocument();
    library_bench::useLibrary(main, libraries.of(units));
}

// A browser, shown in a widget when there is a display.
struct BrowserUnderTest : tree_bench::ShownTree {
    BrowserUnderTest() : ShownTree(LibraryBrowser::build(nullptr)) {}
    // Opens the library's row; the number of rows below it.
    long openLibrary() {
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode lib = Node::findChild(tree.token, Tree::getRoot(tree.token), "lib");
        if (lib == nullptr) return -1;
        tree_bench::openRow(document, lib);
        return tree_bench::childCount(lib);
    }
};

void BM_FirstFill(benchmark::State& state) {
    useLibrary(int(state.range(0)));
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The namespace is listed from the disk again.
        LibraryManager::getLibraryManager()->updateAFS();
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        _jyx_telva_object::Finalizer::run();
        state.ResumeTiming();
        auto browser = std::make_unique<BrowserUnderTest>();
        rows = browser->openLibrary();
        state.PauseTiming();
        browser.reset();
        state.ResumeTiming();
    }
    if (rows < state.range(0)) state.SkipWithError("the library's rows are missing");
    state.counters["rows"] = double(rows);
    state.SetLabel(tree_bench::widgetLabel(withWidget));
}

void BM_ReUpdate(benchmark::State& state) {
    useLibrary(int(state.range(0)));
    BrowserUnderTest browser;
    long rows = browser.openLibrary();
    for (auto _ : state) browser.update();
    if (rows < state.range(0)) state.SkipWithError("the library's rows are missing");
    state.counters["rows"] = double(rows);
    state.SetLabel(tree_bench::widgetLabel(withWidget));
}

BENCHMARK(BM_FirstFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
