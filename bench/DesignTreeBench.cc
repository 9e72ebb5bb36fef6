// The design tree over a synthetic design of about 10^5 elements: a module
// "hub" with 1 000 child modules, each with 40 thread processes, 30 events
// and 28 signals, and a module "store" whose type has two int arrays, of
// 10^6 and of 10^9 elements. Rows are the program's design rows and
// folders (ui/design), in a tree without filter or sorter (every row and
// folder shown, in creation order).
//
//   BM_OpenModuleOf1000Modules  opening hub's "Modules" folder: 1 000
//                               design rows made, each asked whether it has
//                               children (its folders). Bar: a row at most 3
//                               times a plain row of dynamic_tree_bench's
//                               BM_FirstFill/1000 ("us_per_row").
//   BM_ModuleRowCheck/W         whether one of hub's modules (98 children)
//                               has folders: W=0 as its row asks it
//                               (hasChildren, told from the design
//                               elements), W=1 by the walk over its
//                               children's handles, made each time, which
//                               rows of other handles take.
//   BM_OpenArrayIndexes/N       opening the "Indexes" folder of the array of
//                               N elements: its first level of groups. Bar:
//                               under 50 ms, the same for 10^6 and 10^9.
//   BM_StepUpdate/N             a tree of about N open rows after a step that
//                               changed 10 process values: the 10 rows told
//                               their new values (valueReady) and the
//                               deferred queue discharged. Bar: under 5 ms
//                               at 10^4 rows, at most 1.5 times that at 10^5.
//   BM_StepDelivery/N           the same step as the watcher model delivers
//                               it: every open design row told its value
//                               again (all but 10 unchanged), then the
//                               discharge. What the rows add to the watcher's
//                               own pass over the answer, which is as long as
//                               the rows watched.
//   BM_WholeUpdate/N            for comparison, the update of the whole tree
//                               from its root (UpdateTreeCommand::schedule),
//                               which remakes every open row.
//
// "rows" counts the rows of the tree (or those made by the measured step),
// "drawn" the rows drawn per iteration. With a display (DISPLAY set, e.g.
// under xvfb-run) the tree is shown in a real blt::treeview, as in
// dynamic_tree_bench; run both the same way to compare them.
//
//   xvfb-run -a build/bench/design_tree_bench
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TreeBenchSupport.h"
#include "afs/Handle.h"
#include "design/DesignElementPointer.h"
#include "design/DesignMemory.h"
#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/StructuredModels.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "object/Finalizer.h"
#include "systemc/Introspection.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "tcl/blt/BltTreeApi.h"
#include "types/build/TypesBuilder.h"
#include "ui/design/ChildrenKinds.h"
#include "ui/design/HandleNodeObject.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::design::DesignElementKinds;
using _jyx_telva_v2::design::DesignElementPointer;
using _jyx_telva_v2::design::DesignMemory;
using _jyx_telva_v2::systemc::Introspection;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;
using _jyx_telva_v2::ui::design::HandleNodeObject;
using namespace _jyx_telva_tcl::dynamic_tree;

constexpr int kChildModules = 1000;
constexpr int kProcesses = 40;
constexpr int kEvents = 30;
constexpr int kSignals = 28;

// The interpreter for the whole run (TreeBenchSupport.h), with the script
// library's image procedures as stand-ins: one blank picture when the rows
// are shown, the first name otherwise.
tree_bench::Interpreter& setup() {
    static auto* shared = new tree_bench::Interpreter(tree_bench::startInterpreter(
        R"tcl(
            namespace eval ::UI {}
            image create photo folder -width 16 -height 16
            proc ::UI::getcombinedimage {names} { return folder }
            proc ::UI::getimage {name} { return folder }
        )tcl",
        R"tcl(
            namespace eval ::UI {}
            proc ::UI::getcombinedimage {names} { lindex $names 0 }
            proc ::UI::getimage {name} { return $name }
        )tcl"));
    return *shared;
}

// The synthetic design (see the top), made once for the run.
struct SyntheticDesign {
    SyntheticDesign() {
        types.objectFile("/build/synthetic");
        types.builtin(Type::kInt, "i", 4);
        types.array("A1000000_i", "i", 0, 999999);
        types.array("A1000000000_i", "i", 0, 999999999);
        types.compound(Type::kClass, "5Store", "Store", 4004000000u)
            .field("mid", "A1000000_i", 0)
            .field("big", "A1000000000_i", 4000000)
            .done();
        types.compound(Type::kClass, "5Child", "Child", 4).done();
        types.compound(Type::kClass, "3Hub", "Hub", 4).done();

        memory = DesignMemory::create();
        DesignElementPointer top = memory->createDesignPointer('.');
        memory->setRoot(top);
        DesignElementPointer hub =
            memory->createModule("hub", "3Hub", next(), DesignElementKinds::PlainModule);
        top.addChild(hub);
        DesignElementPointer store =
            memory->createModule("store", "5Store", next(), DesignElementKinds::PlainModule);
        top.addChild(store);
        elements = 3;
        _jyx_telva_v2::access::light::CurrentStackInfo stack = {};
        _jyx_telva_v2::access::light::ProcessRunningData running = {};
        _jyx_telva_v2::access::light::EventRunningData event = {};
        for (int m = 0; m < kChildModules; ++m) {
            std::string name = "m" + std::to_string(m);
            DesignElementPointer module = memory->createModule(name.c_str(), "5Child", next(),
                                                               DesignElementKinds::PlainModule);
            hub.addChild(module);
            for (int i = 0; i < kProcesses; ++i) {
                name = "p" + std::to_string(i);
                module.addChild(memory->createProcess(name.c_str(), "N7sc_core13sc_thread_processE",
                                                      next(), DesignElementKinds::ThreadProcess,
                                                      stack, running, 0, 0));
            }
            for (int i = 0; i < kEvents; ++i) {
                name = "e" + std::to_string(i);
                module.addChild(
                    memory->createScEvent(name.c_str(), "N7sc_core8sc_eventE", next(), event));
            }
            for (int i = 0; i < kSignals; ++i) {
                name = "s" + std::to_string(i);
                const void* address = next();
                module.addChild(memory->createPrimitiveChannel(
                    DesignElementKinds::Signal, name.c_str(), "N7sc_core9sc_signalIbEE", address,
                    address, address));
            }
            elements += 1 + kProcesses + kEvents + kSignals;
        }
        memory->setTypesData(types.data());
        introspection = Introspection::createIntrospection(memory);
    }
    // Distinct addresses, 16 bytes apart.
    const void* next() {
        address += 16;
        return reinterpret_cast<const void*>(uintptr_t(address));
    }

    TypesBuilder types;
    ObjRef<DesignMemory> memory;
    ObjRef<Introspection> introspection;
    uint32_t address = 0x08000000u;
    long elements = 0;
};

SyntheticDesign& design() {
    static SyntheticDesign* shared = [] {
        setup();
        return new SyntheticDesign;
    }();
    return *shared;
}

_jyx_telva_object::InterfaceID& benchTreeType() {
    static _jyx_telva_object::InterfaceID type;
    return type;
}

// Counts the rows drawn (NodeObject::updateView asks the resolver once per
// row drawn).
long drawnRows = 0;
class CountingResolver : public ColumnDataResolver {
  public:
    void resolveColumnData(NodeObject*) override { ++drawnRows; }
};

// A tree document whose root row is the design row of the design root.
class BenchTreeBuilder : public DynamicTreeBuilder {
  public:
    explicit BenchTreeBuilder(Document* document) : DynamicTreeBuilder(document) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        _jyx_telva_tcl::dynamic_tree::Tree tree =
            createTree(new HandleNodeObject(nullptr, design().introspection->getDesignRoot()));
        tree.setColumnDataResolver(new CountingResolver);
    }
};

// A shown design tree (a widget with a display).
struct DesignTree : tree_bench::ShownTree {
    DesignTree() : ShownTree(build(), OnlyShown) { open(root()); }
    static Document* build() {
        design();
        ObjRef<Document> document(
            Document::recordDocumentCreation(new Document(benchTreeType(), "DesignBench")));
        BenchTreeBuilder builder(document);
        builder.doBuild(nullptr);
        // The tree takes its reference before the finalizer next runs.
        return document;
    }
    Node root() {
        Tree tree = Tree::ofDocument(document);
        return Node(tree, Tree::getRoot(tree.token));
    }
    // The child row named `name` (a folder's label, a handle's name).
    Node child(const Node& parent, const char* name) {
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode found = Node::findChild(tree.token, parent.node, name);
        if (found == nullptr) {
            fprintf(stderr, "design_tree_bench: no row %s among", name);
            int shown = 0;
            for (Blt_TreeNode node = Blt_TreeFirstChild(parent.node); node != nullptr && shown < 5;
                 node = Blt_TreeNextSibling(node), ++shown)
                fprintf(stderr, " {%s}", Blt_TreeNodeLabel(node));
            fprintf(stderr, "\n");
            abort();
        }
        return Node(tree, found);
    }
    Node path(std::initializer_list<const char*> names) {
        Node row = root();
        for (const char* name : names) {
            open(row);
            row = child(row, name);
        }
        return row;
    }
    static void open(const Node& row) {
        NodeObject* object = row.getNodeObject();
        if (object == nullptr || object->childrenCreated) return;
        object->childrenCreated = true;
        object->updateChildren();
    }
    int rowCount() { return root().getSubtreeSize() - 1; }
};

void label(benchmark::State& state) { state.SetLabel(tree_bench::widgetLabel(setup().withWidget)); }

// Opens the folder at `names` again and again (its rows removed and their
// objects released between the runs): the rows made, and the time per row
// opened.
void openAgain(benchmark::State& state, std::initializer_list<const char*> names) {
    DesignTree tree;
    Node folder = tree.path(names);
    int made = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.getNodeObject()->removeChildren();
        _jyx_telva_object::Finalizer::run();
        int before = tree.rowCount();
        auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        DesignTree::open(folder);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        made = tree.rowCount() - before;
    }
    state.counters["rows"] = made;
    if (made > 0)
        state.counters["us_per_row"] = 1e6 * seconds / (double(made) * double(state.iterations()));
    label(state);
}

void BM_OpenModuleOf1000Modules(benchmark::State& state) {
    openAgain(state, {"Modules", "hub", "Modules"});
}

void BM_ModuleRowCheck(benchmark::State& state) {
    DesignTree tree;
    const bool walk = state.range(0) != 0;
    _jyx_telva_object::ConstObjRef<_jyx_telva_v2::systemc::Handle> module(
        design().introspection->getDesignNodeBySystemCPath(String("hub.m0")));
    if (module == nullptr) abort();
    ObjRef<HandleNodeObject> row(new HandleNodeObject(nullptr, module));
    bool answer = false;
    for (auto _ : state) {
        if (walk) {
            _jyx_telva_v2::ui::design::impl::DiscoverChildrenTypes kinds;
            module->dispatchToUserFriendlyChildren(
                static_cast<_jyx_telva_v2::systemc::DesignNodeVisitor&>(kinds));
            answer = kinds.makeAnyFolder(module);
            // The children's handles go, as between two rows' questions.
            state.PauseTiming();
            _jyx_telva_object::Finalizer::run();
            state.ResumeTiming();
        } else {
            answer = row->hasChildren();
        }
    }
    if (!answer) abort();
    state.SetLabel(walk ? "walk over the children's handles" : "hasChildren");
}

void BM_OpenArrayIndexes(benchmark::State& state) {
    // Field rows are named by their path from the module.
    const char* field = state.range(0) == 1000000000 ? "store.big" : "store.mid";
    openAgain(state, {"Modules", "store", "Fields", field, "Indexes"});
}

// A tree of about `rows` open rows: hub's modules opened with all their
// folders, one after the other, until the count is reached; the process
// rows of the open modules in `processes`.
struct OpenTree : DesignTree {
    explicit OpenTree(int rows) {
        Node modules = path({"Modules", "hub", "Modules"});
        open(modules);
        for (int m = 0; m < kChildModules && rowCount() < rows; ++m) {
            // Rows are named by their visible names (the path below the top).
            const std::string name = "hub.m" + std::to_string(m);
            Node module = child(modules, name.c_str());
            open(module);
            for (const char* folder : {"Processes", "Events", "Primitive Channels"}) {
                open(child(module, folder));
            }
            Node folder = child(module, "Processes");
            for (int i = 0; i < kProcesses; ++i) {
                Node row = child(folder, (name + ".p" + std::to_string(i)).c_str());
                processes.emplace_back(dynamic_cast<HandleNodeObject*>(row.getNodeObject()));
            }
        }
        collect(root());
    }
    // Every design row below `row`, in `designRows`.
    void collect(const Node& row) {
        for (Blt_TreeNode node = Blt_TreeFirstChild(row.node); node != nullptr;
             node = Blt_TreeNextSibling(node)) {
            Node below(row.tree, node);
            if (auto* object = dynamic_cast<HandleNodeObject*>(below.getNodeObject())) {
                object->result = String("0");
                designRows.emplace_back(object);
            }
            collect(below);
        }
    }
    // Ten process rows spread over the open modules.
    std::vector<HandleNodeObject*> changed() {
        std::vector<HandleNodeObject*> rows;
        for (size_t i = 0; i < 10; ++i) rows.push_back(processes[i * processes.size() / 10]);
        return rows;
    }

    std::vector<ObjRef<HandleNodeObject>> processes;
    std::vector<ObjRef<HandleNodeObject>> designRows;
};

// The rows of the step: each told its value as the watcher model does it
// (the text stored, valueReady, the value remembered as told).
void tell(HandleNodeObject* row, const char* value) {
    row->storeResult(value);
    row->valueReady();
    row->readyResult = row->result;
}

void BM_StepUpdate(benchmark::State& state) {
    OpenTree tree(int(state.range(0)));
    std::vector<HandleNodeObject*> rows = tree.changed();
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    long value = 0;
    long drawn = 0;
    for (auto _ : state) {
        ++value;
        long before = drawnRows;
        std::string fresh = "1000" + std::to_string(value);
        for (HandleNodeObject* row : rows) tell(row, fresh.c_str());
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        drawn += drawnRows - before;
    }
    state.counters["rows"] = tree.rowCount();
    state.counters["drawn"] = double(drawn) / double(state.iterations());
    label(state);
}

void BM_StepDelivery(benchmark::State& state) {
    OpenTree tree(int(state.range(0)));
    std::vector<HandleNodeObject*> rows = tree.changed();
    std::vector<bool> changes(tree.designRows.size(), false);
    for (size_t i = 0; i < tree.designRows.size(); ++i) {
        for (HandleNodeObject* row : rows) changes[i] = changes[i] || tree.designRows[i] == row;
    }
    // The answer's texts: every unchanged row gets a fresh copy of "0".
    TclObject answer;
    for (size_t i = 0; i < tree.designRows.size(); ++i) answer << "0";
    for (auto& row : tree.designRows) tell(row, "0");
    _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    long value = 0;
    long drawn = 0;
    for (auto _ : state) {
        ++value;
        long before = drawnRows;
        std::string fresh = "1000" + std::to_string(value);
        for (size_t i = 0; i < tree.designRows.size(); ++i) {
            tell(tree.designRows[i],
                 changes[i] ? fresh.c_str() : answer.getElement(int(i)).getString());
        }
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        drawn += drawnRows - before;
    }
    state.counters["rows"] = tree.rowCount();
    state.counters["told"] = double(tree.designRows.size());
    state.counters["drawn"] = double(drawn) / double(state.iterations());
    label(state);
}

void BM_WholeUpdate(benchmark::State& state) {
    OpenTree tree(int(state.range(0)));
    long drawn = 0;
    for (auto _ : state) {
        long before = drawnRows;
        UpdateTreeCommand::schedule(tree.document.operator->());
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        drawn += drawnRows - before;
    }
    state.counters["rows"] = tree.rowCount();
    state.counters["drawn"] = double(drawn) / double(state.iterations());
    label(state);
}

BENCHMARK(BM_OpenModuleOf1000Modules)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ModuleRowCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenArrayIndexes)->Arg(1000000)->Arg(1000000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepUpdate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepDelivery)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeUpdate)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
