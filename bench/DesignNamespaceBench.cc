// The design namespace over a synthetic design of 10^5 elements (what
// `v2_design write --synthetic` makes): a full `list -tree -unlimited`
// through the namespace command pipeline with the tree made during the
// walk (bar: under 1 s), the same walk keeping only modules (modules_only
// 1: it descends below modules only), and lookups of the deepest module by
// SystemC path, by namespace path and by descriptor once the tree is built
// (bar: under 50 us for a path 8 levels deep; the design of 10^5 elements
// is 7 levels deep, the one of 4 * 10^5 elements 8).
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <string>

#include "afs/AFSSession.h"
#include "afs/AFSTclCommand.h"
#include "object/Finalizer.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "tcl/StandaloneInterpreter.h"
#include "utl/StringBuffer.h"
#include "v2-design/DesignTool.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

Tcl_Interp* interpreter() {
    static Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter();
    if (interp == nullptr) abort();
    return interp;
}

// The namespace over the synthetic design of `elements` elements, made once.
systemc::Introspection* designNamespace(long elements) {
    static long made = -1;
    static ObjRef<systemc::Introspection> introspection;
    if (made != elements) {
        interpreter();
        ObjRef<design::DesignMemory> memory(design_tool::makeSyntheticDesign(elements, 1));
        introspection = systemc::Introspection::createIntrospection(memory);
        made = elements;
    }
    return introspection;
}

// `list`: prints each node's namespace path string into a buffer.
class ListCommand : public afs::AFSTclCommand {
  public:
    ListCommand(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out)
        : AFSTclCommand(parser, out) {}
    bool apply(const afs::AFSNode* node) override {
        *out << node->getAFSHandle()->getHandleAFSPathString() << "\n";
        ++count;
        return true;
    }
    bool isNodeTraversable(const afs::AFSNode*) override { return true; }
    String getActionName() const override { return String("list"); }
};

void BM_ListTree(benchmark::State& state) {
    systemc::Introspection* introspection = designNamespace(state.range(0));
    int64_t nodes = 0;
    for (auto _ : state) {
        _jyx_telva_utl::StringBuffer out(1 << 20);
        ConstObjRef<afs::AFSSession> session(afs::getDefaultAFSSession(introspection));
        ListCommand command(session, &out);
        TclObject words;
        words << "-tree"
              << "-unlimited";
        if (state.range(1) != 0)
            words << "-kind"
                  << "module";
        command.doit(words);
        nodes = 0;
        for (unsigned long i = 0; i < out.getLength(); ++i) nodes += out.getBuffer()[i] == '\n';
        state.PauseTiming();
        _jyx_telva_object::Finalizer::run();  // the next walk makes the tree again
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_ListTree)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->ArgNames({"elements", "modules_only"})
    ->Unit(benchmark::kMillisecond);

// The deepest module (first children down), held so that the tree stays.
const systemc::DesignNodeHandle* deepest(systemc::Introspection* introspection, int& levels) {
    const systemc::DesignNodeHandle* node = introspection->getDesignRoot();
    levels = 0;
    for (;;) {
        struct First : afs::AFSNodeCollector {
            const systemc::DesignNodeHandle* found = nullptr;
            bool collect(const afs::AFSNode* n) override {
                found = dynamic_cast<const systemc::DesignNodeHandle*>(n->getAFSHandle());
                return found == nullptr;
            }
        } first;
        node->getAFSChildren(first);
        if (first.found == nullptr) return node;
        node = first.found;
        ++levels;
    }
}

enum Lookup { kSystemCPath, kNamespacePath, kDescriptor };

void BM_Lookup(benchmark::State& state) {
    systemc::Introspection* introspection = designNamespace(state.range(0));
    int levels = 0;
    ConstObjRef<systemc::DesignNodeHandle> target(deepest(introspection, levels));
    const String path = target->getSystemCPath();
    const String visible = target->getVisibleName();
    const TclObject descriptor = target->getDescriptor();
    const Lookup lookup = Lookup(state.range(1));
    for (auto _ : state) {
        const systemc::Handle* found = nullptr;
        if (lookup == kSystemCPath)
            found = introspection->getDesignNodeBySystemCPath(path);
        else if (lookup == kNamespacePath)
            found = introspection->getHandleByVisibleName(visible);
        else
            found = introspection->getHandle(nullptr, descriptor);
        if (found != target) state.SkipWithError("the lookup missed");
        benchmark::DoNotOptimize(found);
    }
    state.counters["levels"] = levels;
}
BENCHMARK(BM_Lookup)
    ->Args({100000, kSystemCPath})
    ->Args({100000, kNamespacePath})
    ->Args({100000, kDescriptor})
    ->Args({400000, kSystemCPath})
    ->Args({400000, kDescriptor})
    ->Args({1000, kSystemCPath})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
