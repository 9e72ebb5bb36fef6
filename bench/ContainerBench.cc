// Container roots over the fixture program's std::vector<int> (its real
// type, imported from tests/debuggee: _M_impl in a base class, a few dozen
// methods among the root's children):
//   - the children of a root with a range of N elements, 0..N-1 and the
//     last N (a tail); N = 64 and 1024. Bar: the cost per element at 1024
//     within twice that at 64 (no walk over the children per element:
//     finding and placing an element does not grow with the list).
//   - a traced root growing from 0 to 1024 elements one size report at a
//     time, each report making the new element's handle and its descriptor
//     (what the simulation hands on to be traced), and in one report.
//     Bar: the whole growth under 20 ms.
// Each iteration builds a fresh root and releases it (a finalization pass)
// inside the timing.
//
//   build/bench/container_bench
#include <benchmark/benchmark.h>

#include <string>

#include "DebuggeeFacts.h"
#include "ImportedFixture.h"
#include "afs/HandleContext.h"
#include "afs/TestTree.h"
#include "lambda/LambdaKinds.h"
#include "object/Finalizer.h"
#include "systemc/code/CodeChildren.h"
#include "systemc/containers/StlRootHandle.h"
#include "types/LambdaAndType.h"
#include "types/VariablePointer.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

types::TypesData* fixture() {
    static types::TypesData* data = [] {
        static Tcl_Interp* interp = debuggee::newInterpreter();
        (void)interp;
        static ObjRef<types::TypesData> held = bench::readImportedProgram(V2_FIXTURE_O0);
        return static_cast<types::TypesData*>(held);
    }();
    return data;
}

// A namespace where the container roots are traced (their elements not yet).
class TracedSpace : public afs_test::UnfilteredNamespace, public systemc::HandleContext {
  public:
    const afs::AFSNode* getAFSRootNode() const override { return nullptr; }
    char getScPathSeparator() const override { return '.'; }
    types::TypesData* getTypesData() const override { return fixture(); }
    bool isHandleTraced(const systemc::Handle* h) const override { return h->isStlRoot(); }
    bool areBindingsMethodsTraced(const systemc::Handle*) const override { return false; }
    String getHandleRangeString(const systemc::Handle*) const override { return String(); }
    void addHandleWithRange(const systemc::Handle*) const override {}
    void removeHandleWithRange(const systemc::Handle*) const override {}
};

class Top : public afs_test::FindingHandle {
  public:
    Top() : Accessible(nullptr), FindingHandle(nullptr, nullptr) {}
    String getSimpleVisibleName() const override { return String("top"); }
    String getHandleAFSKind() const override { return String("module"); }
    uint64_t getHandleAFSKey() const override { return uint64_t(1) << 25; }
    bool matchHandle(systemc::ChildFinder& finder) const override {
        return finder.matchName(String("top"));
    }
    void createAFSChildren() const override {}
};

// A fresh root over gVector's type at a fixed address, under a top node of
// a traced namespace.
struct Fixture {
    Fixture() : space(new TracedSpace), top(new Top) {
        top->becomeRoot(space);
        types::VariablePointer variable(fixture(), String("gVector"));
        ConstObjRef<types::LambdaAndType> path(new types::LambdaAndType(
            new lambda::FixedPointerLambda(0x1000), variable.getVariableTypePointer()));
        root = systemc::CodeChildren::createAppropriateFieldHandle(top, String("v"), path);
    }
    ObjRef<TracedSpace> space;
    ConstObjRef<Top> top;
    ConstObjRef<systemc::Handle> root;
};

unsigned countChildren(const systemc::Handle* h) {
    struct Count : afs::AFSNodeCollector {
        bool collect(const afs::AFSNode*) override {
            ++n;
            return true;
        }
        unsigned n = 0;
    } count;
    h->getAFSChildren(count);
    return count.n;
}

void rangeChildren(benchmark::State& state, bool tail) {
    fixture();  // the interpreter first
    const long n = state.range(0);
    const std::string range = tail ? "end-" + std::to_string(n) : "0:" + std::to_string(n - 1);
    for (auto _ : state) {
        {
            Fixture f;
            if (f.root->getStlRoot() == nullptr) {
                state.SkipWithError("gVector is no container root");
                return;
            }
            f.root->setRange(String(range.c_str()));
            benchmark::DoNotOptimize(countChildren(f.root));
        }
        _jyx_telva_object::Finalizer::run();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RangeChildren(benchmark::State& state) { rangeChildren(state, false); }
BENCHMARK(BM_RangeChildren)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_TailChildren(benchmark::State& state) { rangeChildren(state, true); }
BENCHMARK(BM_TailChildren)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

// Growth to 1024 in reports of `step` elements.
void BM_TracedGrowth(benchmark::State& state) {
    const unsigned long step = state.range(0);
    fixture();
    for (auto _ : state) {
        {
            Fixture f;
            TclObject list;
            list.makeEmptyList();
            for (unsigned long size = step; size <= 1024; size += step)
                f.root->getStlRoot()->sizeChanged(size, list);
            if (list.getElementCount() != 1024) state.SkipWithError("not every descriptor");
        }
        _jyx_telva_object::Finalizer::run();
    }
}
BENCHMARK(BM_TracedGrowth)->Arg(1)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
