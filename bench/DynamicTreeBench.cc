// Updating one folder of a tree view of 100, 1 000 and 10 000 children:
// the first fill (every row made), an update that changes nothing (every
// row found again and kept), and an update that reverses the order (every
// row kept, all of them moved by the sort). Besides the wall time, each
// reports the Tcl commands the program evaluated per update ("evals":
// commands run at the top level, widget commands and ::UI:: procedures
// included, their own inner commands not).
//
// Then the update after one design object's traced state changed, in a
// tree whose 100, 1 000 and 10 000 rows are registered under their objects'
// descriptors: the whole update of the tree (UpdateTreeCommand::schedule,
// every row walked) against the refresh of the changed row alone
// (UpdateTreeCommand::scheduleRows, what the trace manager asks per traced
// handle), each followed by the discharge of the deferred queue.
//
// The rows are the test trees' (tests/dynamic_tree/support): an icon, a
// kind and a value column each, sorted by the labels the widget shows. With a display (DISPLAY set,
// e.g. under xvfb-run) the tree is shown in a real blt::treeview; without one there is no widget
// and its commands fail at once.
//
//   xvfb-run -a build/bench/dynamic_tree_bench
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "TreeBenchSupport.h"
#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StructuredModels.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "dynamic_tree/support/TestTree.h"
#include "object/Finalizer.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using namespace _jyx_telva_tcl::dynamic_tree;
using namespace tree_test;

long evaluations = 0;

int countEvaluation(ClientData, Tcl_Interp*, int, const char*, Tcl_Command, int, Tcl_Obj* const*) {
    ++evaluations;
    return TCL_OK;
}

// The interpreter for the whole run (TreeBenchSupport.h), with an image
// combiner as the script library has one, and every evaluation counted.
tree_bench::Interpreter& setup() {
    static auto* shared = [] {
        auto* made = new tree_bench::Interpreter(tree_bench::startInterpreter(
            R"tcl(
            namespace eval ::UI {}
            image create photo folder -width 16 -height 16
            proc ::UI::getcombinedimage {names} { lindex $names 0 }
        )tcl",
            R"tcl(
            namespace eval ::UI {}
            proc ::UI::getcombinedimage {names} { lindex $names 0 }
        )tcl"));
        Tcl_CreateObjTrace(made->interp, 1, 0, countEvaluation, nullptr, nullptr);
        return made;
    }();
    return *shared;
}

// The hierarchy of one folder of `count` children whose labels sort up or
// down (the alphabetical sorter orders them by the labels the widget shows).
std::string folderOf(int count, bool reversed) {
    std::string children;
    char label[16];
    for (int i = 0; i < count; ++i) {
        snprintf(label, sizeof label, "L%05d", reversed ? count - i : i);
        children += "c" + std::to_string(i) + " {icons folder kind item value " +
                    std::to_string(i) + " label " + label + "} ";
    }
    return "folder {children {" + children + "}}";
}

// A tree document showing the root's one row, the folder.
struct TreeUnderTest : tree_bench::ShownTree {
    explicit TreeUnderTest(int count) : TreeUnderTest(std::make_shared<Hierarchy>(), count) {}
    TreeUnderTest(std::shared_ptr<Hierarchy> made, int count)
        : ShownTree(build(made, count), OnlyShown), hierarchy(made) {
        open("");
    }
    static Document* build(const std::shared_ptr<Hierarchy>& hierarchy, int count) {
        setup();
        hierarchy->load(TclObject(folderOf(count, false).c_str()));
        return makeTreeDocument(hierarchy, true);
    }
    Node row(const char* name) {
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode root = Tree::getRoot(tree.token);
        return Node(tree, *name == '\0' ? root : Node::findChild(tree.token, root, name));
    }
    void open(const char* name) {
        NodeObject* object = row(name).getNodeObject();
        object->childrenCreated = true;
        object->updateChildren();
    }

    std::shared_ptr<Hierarchy> hierarchy;
};

void report(benchmark::State& state, long evals) {
    state.counters["evals"] = benchmark::Counter(double(evals) / double(state.iterations()));
    state.counters["rows"] = double(state.range(0));
    state.SetLabel(tree_bench::widgetLabel(setup().withWidget));
}

void BM_FirstFill(benchmark::State& state) {
    setup();
    long evals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TreeUnderTest>(int(state.range(0)));
        long before = evaluations;
        state.ResumeTiming();
        tree->open("folder");
        state.PauseTiming();
        evals += evaluations - before;
        tree.reset();
        state.ResumeTiming();
    }
    report(state, evals);
}

void BM_UnchangedUpdate(benchmark::State& state) {
    TreeUnderTest tree(int(state.range(0)));
    tree.open("folder");
    long evals = 0;
    for (auto _ : state) {
        long before = evaluations;
        tree.row("folder").updateChildren();
        evals += evaluations - before;
    }
    report(state, evals);
}

void BM_Resort(benchmark::State& state) {
    TreeUnderTest tree(int(state.range(0)));
    tree.open("folder");
    bool reversed = false;
    long evals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reversed = !reversed;
        tree.hierarchy->load(TclObject(folderOf(int(state.range(0)), reversed).c_str()));
        long before = evaluations;
        state.ResumeTiming();
        tree.row("folder").updateChildren();
        evals += evaluations - before;
    }
    report(state, evals);
}

// The tree with every row of the folder registered under "d<i>".
struct RegisteredTree : TreeUnderTest {
    explicit RegisteredTree(int count) : TreeUnderTest(count) {
        TreeUnderTest::open("folder");
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode folder = row("folder").node;
        for (int i = 0; i < count; ++i) {
            std::string name = "c" + std::to_string(i);
            Node child(tree, Node::findChild(tree.token, folder, name.c_str()));
            UpdateTreeCommand::registerRow(child.getNodeObject(),
                                           String(("d" + std::to_string(i)).c_str()));
        }
    }
};

void BM_TraceWholeUpdate(benchmark::State& state) {
    RegisteredTree tree(int(state.range(0)));
    long evals = 0;
    for (auto _ : state) {
        long before = evaluations;
        UpdateTreeCommand::schedule(tree.document.operator->());
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        evals += evaluations - before;
    }
    report(state, evals);
}

void BM_TraceChangedRowUpdate(benchmark::State& state) {
    RegisteredTree tree(int(state.range(0)));
    String key(("d" + std::to_string(state.range(0) / 2)).c_str());
    long evals = 0;
    for (auto _ : state) {
        long before = evaluations;
        UpdateTreeCommand::scheduleRows(key);
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        evals += evaluations - before;
    }
    report(state, evals);
}

BENCHMARK(BM_FirstFill)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedUpdate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resort)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceWholeUpdate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceChangedRowUpdate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
