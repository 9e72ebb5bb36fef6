// Throughput of empty actions through the thread pool and the latency of
// `sync` on an idle pool, at 1, 4 and 16 workers.
#include <benchmark/benchmark.h>

#include "threads/ThreadPool.h"

namespace {

using _jyx_telva_utl::Runnable;
using _jyx_telva_utl::threads::ThreadPool;

class EmptyAction : public Runnable {
  public:
    void run() override {}
};

// One iteration: 10,000 empty actions added from one thread, then `sync`.
void BM_EmptyActions(benchmark::State& state) {
    const int batch = 10000;
    ThreadPool pool(4);
    pool.setNumActiveThreads(uint32_t(state.range(0)));
    pool.sync();
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) pool.addAction(new EmptyAction);
        pool.sync();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_EmptyActions)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One iteration: `sync` on a pool whose workers are all waiting for actions.
void BM_SyncLatency(benchmark::State& state) {
    ThreadPool pool(4);
    pool.setNumActiveThreads(uint32_t(state.range(0)));
    pool.sync();
    for (auto _ : state) pool.sync();
}
BENCHMARK(BM_SyncLatency)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
