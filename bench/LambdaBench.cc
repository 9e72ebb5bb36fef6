// The DWARF calculator and in-memory address expressions on the fixture
// program's real expressions and memory (tests/debuggee): run the harness
// first (ctest --test-dir build -R debuggee.harness), which leaves the
// facts and dumps this benchmark maps at their original addresses.
//
//   BM_Fbreg*         a local of the stopped frame: its frame base
//                     (DW_OP_call_frame_cfa) and DW_OP_fbreg, or DW_OP_fbreg
//                     alone with the frame base known
//   BM_MemberOffset   DW_OP_plus_uconst of a data member
//   BM_VirtualBase    the compiler's virtual-base expression on a dumped
//                     object (two memory reads)
//   BM_GuardedChain   computeAndCheckCException of a four-level chain: a
//                     global pointer, read, shifted to a field, read
//   BM_ListWalk/N     every element of an N-element list in order, per
//                     element
// The calculator counters report heap allocations per evaluation (0 is the
// bar).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "DebuggeeFacts.h"
#include "dwarf2/DwarfUtil.h"
#include "lambda/ContainerLambdas.h"
#include "lambda/LambdaKinds.h"

namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace

// Every heap allocation of the process is counted. The library's operator
// delete frees what malloc gave.
__attribute__((noinline)) void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

namespace {

using _jyx_telva_dwarf2::calculator::DwarfUtil;
using _jyx_telva_dwarf2::calculator::EvaluationContext;
using _jyx_telva_utl::ByteBlock;
using namespace _jyx_telva_v2::lambda;
using debuggee::Facts;
using debuggee::Record;

const Facts* facts() {
    static const Facts* loaded = [] {
        try {
            return &Facts::unoptimized();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            std::exit(1);
        }
    }();
    return loaded;
}

// Runs `evaluate` per iteration and reports allocations per evaluation.
template <class Evaluate>
void measure(benchmark::State& state, Evaluate evaluate) {
    const uint64_t before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(evaluate());
    state.counters["allocations"] =
        benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

void BM_FbregInFrame(benchmark::State& state) {
    debuggee::StopRegisters registers(facts()->stops.at(0));
    const EvaluationContext context = {&registers, 0, 0, 0};
    const ByteBlock frameBase = facts()->one("function", "fixture_frame").bytes("framebase");
    const Record& local = facts()->one("variable", "sum");
    const ByteBlock location = local.bytes("location");
    if (DwarfUtil::computeDwarfExprInFrame(context, frameBase, location) !=
        local.number("address")) {
        state.SkipWithError("not gdb's address");
        return;
    }
    measure(state,
            [&] { return DwarfUtil::computeDwarfExprInFrame(context, frameBase, location); });
}
BENCHMARK(BM_FbregInFrame);

void BM_Fbreg(benchmark::State& state) {
    const EvaluationContext context = {nullptr, 0, facts()->stops.at(0).cfa, 0};
    const ByteBlock location = facts()->one("variable", "sum").bytes("location");
    const uint8_t* first = location.getData();
    const uint8_t* end = first + location.getLength();
    bool failed;
    measure(state,
            [&] { return DwarfUtil::computeDwarfExprInContext(context, first, end, 0, failed); });
}
BENCHMARK(BM_Fbreg);

void BM_MemberOffset(benchmark::State& state) {
    const Record& member = facts()->one("member", "Multi");
    const uint8_t bytes[] = {0x23, uint8_t(member.number("offset"))};
    const ByteBlock expression(bytes, 2);
    const uint32_t object = facts()->one("global", "gMulti").number("address");
    if (DwarfUtil::computeDwarfExpr(expression, object) != member.number("address")) {
        state.SkipWithError("not gdb's address");
        return;
    }
    measure(state, [&] { return DwarfUtil::computeDwarfExpr(expression, object); });
}
BENCHMARK(BM_MemberOffset);

void BM_VirtualBase(benchmark::State& state) {
    const Record& base = facts()->one("virtualbase", "gDiamond");
    const ByteBlock expression = base.bytes("expression");
    const uint32_t from = base.number("from");
    if (DwarfUtil::computeDwarfExpr(expression, from) != base.number("to")) {
        state.SkipWithError("not gdb's address");
        return;
    }
    measure(state, [&] { return DwarfUtil::computeDwarfExpr(expression, from); });
}
BENCHMARK(BM_VirtualBase);

void BM_GuardedChain(benchmark::State& state) {
    // gSecondBase->b2: the pointer's address, the pointer, the field, its value.
    const uint32_t pointer = facts()->one("global", "gSecondBase").number("address");
    LambdaRef chain(
        new DerefLambda(new ShiftLambda(new DerefLambda(new FixedPointerLambda(pointer)), 4)));
    if (chain->computeAndCheckCException(0) != 22) {
        state.SkipWithError("not the field's value");
        return;
    }
    measure(state, [&] { return chain->computeAndCheckCException(0); });
}
BENCHMARK(BM_GuardedChain);

// A list of `count` ints laid out as the debugged program's (next,
// previous, value), its nodes one after the other as successive
// allocations leave them, in the low arena.
void BM_ListWalk(benchmark::State& state) {
    const uint32_t count = uint32_t(state.range(0));
    debuggee::resetArena();
    uint32_t* anchor = reinterpret_cast<uint32_t*>(debuggee::arenaAllocate(16 * (count + 1)));
    uint32_t* previous = anchor;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t* node = anchor + 4 * (i + 1);
        node[1] = debuggee::address(previous);
        node[2] = i;
        previous[0] = debuggee::address(node);
        previous = node;
    }
    previous[0] = debuggee::address(anchor);
    anchor[1] = debuggee::address(previous);

    LambdaRef anchorLambda(new FixedPointerLambda(debuggee::address(anchor)));
    std::vector<LambdaRef> elements;
    for (uint32_t i = 0; i < count; ++i)
        elements.emplace_back(new StlListElementLambda(anchorLambda, i));
    StlListElementLambda::reset();
    for (auto _ : state) {
        for (const LambdaRef& e : elements) benchmark::DoNotOptimize(e->compute());
    }
    if (elements.back()->compute() != debuggee::address(previous) + 8) {
        state.SkipWithError("not the last element");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ListWalk)->Arg(1000)->Arg(100000);

}  // namespace
