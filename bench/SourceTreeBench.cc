// The source-code tree of the sample project's types database (samples/router
// built by the tests' sample build, gdb.sample_build: its router.tdb, some
// 9 000 types with the run-time's SystemC and TLM classes): one file row per
// source file of the index under a root that offers the database, each file
// row opened, so that every class, function and variable the index records
// is a row (with the filtering defaults the code folders stand aside and
// their items show under the file rows).
//
//   BM_FirstFill       a new tree: the root and every file row opened
//   BM_UnchangedUpdate the same tree made again from its root with nothing
//                      changed: every row found again and kept
//   ...WithMembers     the same with every item of every file opened too,
//                      and its folders (base classes, data members,
//                      methods): the tree a user who opened everything has
//
// Counters: "rows" the rows of the tree, "files" the file rows, "types" the
// types the source index records. Without a display there is no widget; the rows and
// their columns, icons and labels are made all the same.
//
//   build/bench/source_tree_bench
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Strategies.h"
#include "dynamic_tree/Tree.h"
#include "object/Finalizer.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "tcl/blt/BltTreeApi.h"
#include "types/SourceIterators.h"
#include "types/TypesData.h"
#include "ui/filesview/FileRows.h"
#include "ui/filtering/DetailsFilter.h"
#include "ui/filtering/FilteringBuilder.h"
#include "ui/tree/RowMixins.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::types::TypesData;
using namespace _jyx_telva_tcl::dynamic_tree;

// The interpreter and the database for the whole run: Tcl, BLT, the image
// combiner and the source-index filters as the script library has them.
struct Setup {
    Setup() {
        interp = _jyx_telva_tcl::utl::newStandaloneInterpreter(nullptr,
                                                               _jyx_telva_tcl::utl::TclInit::Run);
        if (interp == nullptr || Blt_Init(interp) != TCL_OK) abort();
        std::string script = std::string(R"tcl(
            namespace eval ::UI {}
            proc ::UI::getcombinedimage {names} { lindex $names 0 }
            proc winfo {option path} { return 0 }
            source ")tcl") + V2_SOURCE_DIR +
                             "/v2home/tcl/v2/types.tcl\"";
        if (Tcl_Eval(interp, script.c_str()) != TCL_OK) abort();
        const std::string path = std::string(V2_SAMPLE_BUILD) + "/build/router.tdb";
        try {
            data = TypesData::read(path.c_str());
        } catch (_jyx_telva_utl::Exception* error) {
            fprintf(stderr,
                    "%s: cannot read the sample's types database (run ctest -R "
                    "gdb.sample_build first)\n",
                    path.c_str());
            abort();
        }
        // The index is built once, as a loaded project's database has it.
        data->getTypesDataByDirectory();
    }
    Tcl_Interp* interp;
    ObjRef<TypesData> data;
};

Setup& setup() {
    static Setup* shared = new Setup;
    return *shared;
}

// The root: offers the database and shows one file row per source file.
class SourceFilesRow : public _jyx_telva_v2::ui::tree::ObjectWithTypesData {
  public:
    explicit SourceFilesRow(TypesData* data) : data(data) {}
    TypesData* getTypesData() override { return data; }
    String getName() override { return String("sources"); }
    bool makeChildren(bool onlyCheck) override {
        TypesData* types = data;
        if (types == nullptr) return false;
        if (onlyCheck) return true;
        for (_jyx_telva_v2::types::AllSourceFilesIterator files(types,
                                                                types->getTypesDataByDirectory());
             !files.atEnd(); ++files) {
            _jyx_telva_utl::StringBuffer path;
            path.chainPathElement(files.getDirectoryName().c_str());
            path.chainPathElement(files.getFileName().c_str());
            childNode(new _jyx_telva_v2::ui::filesview::FileNodeObject(path.makeString()));
        }
        return false;
    }

  private:
    WeakObjRef<TypesData> data;
};

class SourceTreeBuilder : public DynamicTreeBuilder {
  public:
    SourceTreeBuilder(Document* document, NodeObject* root, VisibilityFilter* filter)
        : DynamicTreeBuilder(document), root(root), filter(filter) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        auto tree = createTree(root);
        auto* composite = new CompositeVisibilityFilter;
        composite->addLastFilter(filter);
        tree.setVisibilityFilter(composite);
    }

  private:
    NodeObject* root;
    VisibilityFilter* filter;
};

// A tree document over the sample's database with the filtering defaults.
struct SourceTree {
    SourceTree() {
        setup();
        filtering = _jyx_telva_v2::ui::filtering::FilteringBuilderBase::createDefaultDocument(
            Document::getMainDocument());
        filter = new _jyx_telva_v2::ui::filtering::DetailsFilter(filtering);
        document = new Document(treeType, "SourceTree");
        SourceTreeBuilder(document, new SourceFilesRow(setup().data), filter).doBuild(nullptr);
    }
    ~SourceTree() {
        document = nullptr;
        filter = nullptr;
        filtering = nullptr;
        Finalizer::run();
        Finalizer::run();
    }

    // Opens the root, then every file row under it.
    void fill() {
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode root = Tree::getRoot(tree.token);
        open(Node(tree, root));
        for (Blt_TreeNode child = Blt_TreeFirstChild(root); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            open(Node(tree, child));
        }
    }
    // Opens every row `depth` levels below `row` (its items, their folders
    // and so on).
    static void openBelow(const Node& row, int depth) {
        if (depth <= 0) return;
        for (Blt_TreeNode child = Blt_TreeFirstChild(row.node); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            Node at(row.tree, child);
            open(at);
            openBelow(at, depth - 1);
        }
    }
    // fill, then every item of every file opened, and its folders.
    void fillWithMembers() {
        fill();
        Tree tree = Tree::ofDocument(document);
        Blt_TreeNode root = Tree::getRoot(tree.token);
        for (Blt_TreeNode child = Blt_TreeFirstChild(root); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            openBelow(Node(tree, child), 2);
        }
    }
    // The tree made again from its root: open rows keep their children.
    void update() {
        Tree tree = Tree::ofDocument(document);
        Node(tree, Tree::getRoot(tree.token)).getNodeObject()->updateChildren();
    }
    static void open(const Node& row) {
        NodeObject* object = row.getNodeObject();
        if (object == nullptr) return;
        object->childrenCreated = true;
        object->updateChildren();
    }
    // Rows below the root, and file rows.
    void count(long& rows, long& files) const {
        Tree tree = Tree::ofDocument(document.operator->());
        Blt_TreeNode root = Tree::getRoot(tree.token);
        rows = long(Blt_TreeSize(root)) - 1;
        files = 0;
        for (Blt_TreeNode child = Blt_TreeFirstChild(root); child != nullptr;
             child = Blt_TreeNextSibling(child))
            ++files;
    }

    static _jyx_telva_object::InterfaceID treeType;
    ObjRef<Document> filtering;
    ObjRef<_jyx_telva_v2::ui::filtering::DetailsFilter> filter;
    ObjRef<Document> document;
};

_jyx_telva_object::InterfaceID SourceTree::treeType;

void report(benchmark::State& state, const SourceTree& tree) {
    long rows = 0, files = 0;
    tree.count(rows, files);
    state.counters["rows"] = double(rows);
    state.counters["files"] = double(files);
    long types = 0;
    TypesData* data = setup().data;
    for (_jyx_telva_v2::types::AllSourceTypesDataIterator<_jyx_telva_v2::types::ondisk::Type> entry(
             data, data->getTypesDataByDirectory());
         !entry.atEnd(); ++entry)
        ++types;
    state.counters["types"] = double(types);
}

// A new tree filled by `fill` at each iteration (the tree made untimed).
void firstFill(benchmark::State& state, void (SourceTree::*fill)()) {
    setup();
    std::unique_ptr<SourceTree> last;
    for (auto _ : state) {
        state.PauseTiming();
        last.reset();
        auto tree = std::make_unique<SourceTree>();
        state.ResumeTiming();
        ((*tree).*fill)();
        state.PauseTiming();
        last = std::move(tree);
        state.ResumeTiming();
    }
    report(state, *last);
}

// One tree filled by `fill`, then made again at each iteration.
void unchangedUpdate(benchmark::State& state, void (SourceTree::*fill)()) {
    SourceTree tree;
    (tree.*fill)();
    for (auto _ : state) {
        tree.update();
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    }
    report(state, tree);
}

void BM_FirstFill(benchmark::State& state) { firstFill(state, &SourceTree::fill); }
void BM_FirstFillWithMembers(benchmark::State& state) {
    firstFill(state, &SourceTree::fillWithMembers);
}
void BM_UnchangedUpdate(benchmark::State& state) { unchangedUpdate(state, &SourceTree::fill); }
void BM_UnchangedUpdateWithMembers(benchmark::State& state) {
    unchangedUpdate(state, &SourceTree::fillWithMembers);
}

BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnchangedUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstFillWithMembers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnchangedUpdateWithMembers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
