// Lookups of interned names in an indexed memory's string set holding 10^5
// to 10^6 names shaped like design and type names, in random order:
//
//   InternExisting   CountedString::doSet of a name already in the set (the
//                    interning path: hash, bucket walk, one more reference),
//                    then giving that reference back;
//   LookupMissing    a restricted iterator over the set for a name that is
//                    not there (hash and bucket walk only).
//
//   build/bench/counted_string_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/indexed_memory/CountedString.h"
#include "storage/indexed_memory/IndexedMemory.h"

namespace {

using _jyx_telva_utl::Local;
using namespace _jyx_telva_utl::indexed_memory;

std::string nameOf(std::size_t i, const char* kind) {
    char text[64];
    std::snprintf(text, sizeof text, "top.core_%zu.%s_%zu", i / 64, kind, i % 64);
    return text;
}

// A heap with `count` interned names, and the names in a shuffled order.
struct Names {
    explicit Names(std::size_t count) : heap(new IndexedMemory()) {
        Local<IndexedMemory*> bind(IndexedMemory::current, heap.get());
        holders.reset(new CountedString[count]);
        for (std::size_t i = 0; i < count; ++i) {
            present.push_back(nameOf(i, "signal"));
            holders[i].doSet(present.back().c_str());
            missing.push_back(nameOf(i, "absent"));
        }
        std::mt19937 gen(7);
        std::shuffle(present.begin(), present.end(), gen);
        std::shuffle(missing.begin(), missing.end(), gen);
    }
    ~Names() {
        Local<IndexedMemory*> bind(IndexedMemory::current, heap.get());
        holders.reset();
    }
    std::unique_ptr<IndexedMemory> heap;
    std::unique_ptr<CountedString[]> holders;
    std::vector<std::string> present;
    std::vector<std::string> missing;
};

Names& namesFor(std::size_t count) {
    static std::unique_ptr<Names> names;
    if (!names || names->present.size() != count) {
        names.reset();
        names.reset(new Names(count));
    }
    return *names;
}

void BM_InternExisting(benchmark::State& state) {
    Names& names = namesFor(std::size_t(state.range(0)));
    Local<IndexedMemory*> bind(IndexedMemory::current, names.heap.get());
    std::size_t i = 0;
    for (auto _ : state) {
        CountedString holder;
        holder.doSet(names.present[i].c_str());
        benchmark::DoNotOptimize(holder.getHandle());
        if (++i == names.present.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_InternExisting)->Arg(100000)->Arg(1000000);

void BM_LookupMissing(benchmark::State& state) {
    Names& names = namesFor(std::size_t(state.range(0)));
    Local<IndexedMemory*> bind(IndexedMemory::current, names.heap.get());
    const CountedStringSet& set =
        *static_cast<const CountedStringSet*>(names.heap->deref(names.heap->getStringSet()));
    std::size_t i = 0;
    for (auto _ : state) {
        CountedStringSet::restricted_const_iterator it(set, names.missing[i].c_str());
        benchmark::DoNotOptimize(it.isEnd());
        if (++i == names.missing.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LookupMissing)->Arg(100000)->Arg(1000000);

}  // namespace
