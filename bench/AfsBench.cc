// The namespace base's costs: a wildcard element ('p*') over a node with
// 10^5 children against a plain loop calling Tcl's glob matcher on the same
// names (the bar: within twice the loop), and -tree walks over 10^6 nodes
// through the whole command pipeline (uniqueness, walk, limit, action),
// children made as the walk enters nodes.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <string>
#include <vector>

#include "afs/AFSSession.h"
#include "afs/TestTree.h"
#include "object/Finalizer.h"
#include "tcl/StandaloneInterpreter.h"
#include "utl/StringBuffer.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// One interpreter for the whole run, made the current one.
Tcl_Interp* interpreter() {
    static Tcl_Interp* interp = _jyx_telva_tcl::utl::newStandaloneInterpreter();
    if (interp == nullptr) abort();
    return interp;
}

// A port named p<i> whose node has `fanout` children at each of the next
// `depth` levels.
class BenchHandle : public afs_test::FindingHandle {
  public:
    BenchHandle(const BenchHandle* parent, String name, int fanout, int depth)
        : Accessible(nullptr),
          FindingHandle(parent, nullptr),
          name(std::move(name)),
          fanout(fanout),
          depth(depth) {}
    String getSimpleVisibleName() const override { return name; }
    String getHandleAFSKind() const override { return systemc::HandleAFSKinds::PORT_AFS_KIND; }
    uint64_t getHandleAFSKey() const override { return uint64_t(1) << 19; }
    bool matchHandle(systemc::ChildFinder& finder) const override { return finder.matchName(name); }
    void createAFSChildren() const override {
        if (depth == 0) return;
        for (int i = 0; i < fanout; ++i)
            addAFSChild(new BenchHandle(this, String(("p" + std::to_string(i)).c_str()), fanout,
                                        depth - 1));
    }

  private:
    String name;
    int fanout;
    int depth;
};

class BenchNamespace : public afs_test::UnfilteredNamespace {
  public:
    BenchNamespace(int fanout, int depth)
        : root(new BenchHandle(nullptr, String("top"), fanout, depth)) {
        root->becomeRoot(this);
    }
    const afs::AFSNode* getAFSRootNode() const override { return root; }

  private:
    ConstObjRef<BenchHandle> root;
};

class Counter : public afs::AFSNodeCollector {
  public:
    bool collect(const afs::AFSNode*) override {
        ++count;
        return true;
    }
    long count = 0;
};

void BM_WildcardElement(benchmark::State& state) {
    interpreter();
    const int n = int(state.range(0));
    ObjRef<BenchNamespace> ns(new BenchNamespace(n, 1));
    const afs::AFSSession* parser = afs::getDefaultAFSSession(ns);
    afs::AFSPath path = parser->parseAFSPath(String("p*"));
    // The children are made once and kept: the search alone is measured.
    Counter first;
    ns->getAFSRootNode()->getAFSChildren(first);
    struct FirstChild : afs::AFSNodeCollector {
        bool collect(const afs::AFSNode* node) override {
            held = node;
            return false;
        }
        ConstObjRef<afs::AFSNode> held;
    } keep;
    ns->getAFSRootNode()->getAFSChildren(keep);
    for (auto _ : state) {
        Counter found;
        ns->getAFSNodesWithWildcards(path, found);
        if (found.count != n) state.SkipWithError("wrong number of matches");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WildcardElement)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The bar: Tcl's glob matcher over the same names in a plain loop.
void BM_GlobLoop(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("p" + std::to_string(i));
    for (auto _ : state) {
        long found = 0;
        for (const std::string& name : names) found += Tcl_StringCaseMatch(name.c_str(), "p*", 0);
        if (found != n) state.SkipWithError("wrong number of matches");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GlobLoop)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Counts the nodes acted on.
class CountingCommand : public afs::AFSTclCommand {
  public:
    using AFSTclCommand::AFSTclCommand;
    bool apply(const afs::AFSNode*) override {
        ++count;
        return true;
    }
    bool isNodeTraversable(const afs::AFSNode*) override { return true; }
    String getActionName() const override { return String("trace"); }
    int getCount() const { return count; }
};

// `-tree -unlimited` from the root of a tree of fanout^2 nodes below the
// root; the tree is made during the walk and finalized after it.
void BM_TreeWalk(benchmark::State& state) {
    interpreter();
    const int fanout = int(state.range(0));
    ObjRef<BenchNamespace> ns(new BenchNamespace(fanout, 2));
    const int expected = 1 + fanout + fanout * fanout;
    for (auto _ : state) {
        ConstObjRef<afs::AFSSession> parser(afs::getDefaultAFSSession(ns));
        _jyx_telva_utl::StringBuffer out;
        CountingCommand command(parser, &out);
        command.doit(TclObject("-tree -unlimited"));
        if (command.getCount() != expected) state.SkipWithError("wrong number of nodes");
        state.PauseTiming();
        _jyx_telva_object::Finalizer::run();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * expected);
}
BENCHMARK(BM_TreeWalk)->Arg(32)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
