// Watches in batches: 10,000 mixed watches (integers of every width in
// several radixes, floats, enumerations, char* texts, sc_int, sc_bv, sc_lv,
// sc_bigint, ac_fixed) over a memory image made here.
//
//   BM_Serialise    the batch written with one serializer (browsing side)
//   BM_Evaluate     the batch rebuilt and read by the evaluator, its hooks
//                   answering "gdb_read_mem" from the image through a Tcl
//                   command, as over a real debugger's memory image
// Bars: under 30 ms and under 70 ms on one core (optimised build).
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "access/Light.h"
#include "access/Watch.h"
#include "access/WatchEvaluator.h"
#include "access/WatchFactory.h"
#include "lambda/LambdaKinds.h"
#include "object/Finalizer.h"
#include "tcl/TclObject.h"
#include "types/LambdaAndType.h"
#include "utl/Exception.h"

namespace {

using namespace _jyx_telva_v2::access;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_v2::lambda::FixedPointerLambda;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;

// The two sizes belong together: 10,000 slots of 24 bytes plus 32 bytes of shared data take
// 240,032 of the 1,048,576 bytes. The image has room for 43,689 such slots, so a larger watchCount
// needs a larger imageSize.
enum : uint32_t { imageSize = 1u << 20, watchCount = 10000 };

struct Setup {
    unsigned char* memory;
    uint32_t base;
    uint32_t used = 0;
    std::vector<_jyx_telva_object::ObjRef<watch::Watch>> watches;
    watch::TypeKeyCache cache;

    // Hands out the next n bytes, rounded up to a multiple of 8, and never takes any back: with 13
    // bytes used, the next block starts at offset 16. The result is an address in the image, not
    // an offset, so it can be stored as a pointer value.
    uint32_t alloc(uint32_t n) {
        used = (used + 7) & ~7u;
        uint32_t a = base + used;
        used += n;
        return a;
    }
    // Takes an address from alloc and subtracts base to find the host byte.
    void put32(uint32_t a, uint32_t v) { std::memcpy(memory + (a - base), &v, 4); }

    Setup() {
        // MAP_32BIT keeps the mapping low enough for its address to fit the uint32_t base.
        // Anonymous pages start as zeros, so bytes the cases below leave unwritten read as 0.
        memory = static_cast<unsigned char*>(mmap(nullptr, imageSize, PROT_READ | PROT_WRITE,
                                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
        base = uint32_t(uintptr_t(memory));
        // The layout of the objects made below.
        light::SystemCFriend::set("sc_int_helper::m_val_shift", 8);
        // These offsets must agree with the put32 calls in the switch: case 6, for one, stores its
        // value at a + 8 and its length at a + 16.
        light::SystemCFriend::set("sc_int_helper::m_len_shift", 16);
        light::SystemCFriend::set("sc_int_helper::size", 24);
        light::SystemCFriend::set("sc_bv_helper::m_len_shift", 4);
        light::SystemCFriend::set("sc_bv_helper::m_size_shift", 8);
        light::SystemCFriend::set("sc_bv_helper::m_data_shift", 12);
        light::SystemCFriend::set("sc_bv_helper::size", 16);
        light::SystemCFriend::set("sc_lv_helper::m_len_shift", 4);
        light::SystemCFriend::set("sc_lv_helper::m_size_shift", 8);
        light::SystemCFriend::set("sc_lv_helper::m_data_shift", 12);
        light::SystemCFriend::set("sc_lv_helper::m_ctrl_shift", 16);
        light::SystemCFriend::set("sc_lv_helper::size", 20);
        light::SystemCFriend::set("sc_bigint_helper::sgn_shift", 4);
        light::SystemCFriend::set("sc_bigint_helper::nbits_shift", 8);
        light::SystemCFriend::set("sc_bigint_helper::ndigits_shift", 12);
        light::SystemCFriend::set("sc_bigint_helper::digit_shift", 16);
        light::SystemCFriend::set("sc_bigint_helper::size", 20);

        uint32_t text = alloc(16);
        // 13 bytes are the 12 characters and the terminating null.
        std::memcpy(memory + (text - base), "hello, world", 13);
        // Shared by cases 7, 8 and the default, which store pointers to these words instead of
        // digits of their own.
        uint32_t words = alloc(16);
        put32(words, 0x12345678);
        put32(words + 4, 0x0badf00d);
        for (uint32_t i = 0; i < watchCount; ++i) {
            // 24 bytes hold the largest layout set above, sc_int; the others need 20 or less.
            uint32_t a = alloc(24);
            int code;
            switch (i % 10) {
                case 0:
                    code = 26;
                    put32(a, i);
                    break;
                case 1:
                    code = 27;
                    // Sets the high bits: i = 1 gives 0xfffffffe, which is -2 when read as signed.
                    put32(a, ~i);
                    break;
                case 2:
                    code = 24;
                    put32(a, i);
                    break;
                case 3:
                    code = 21;
                    // Keeps the value within one byte: i = 263 stores 7.
                    put32(a, i & 0xff);
                    break;
                case 4:
                    code = 15;
                    {
                        double d = i / 7.0;
                        std::memcpy(memory + (a - base), &d, 8);
                    }
                    break;
                case 5:
                    code = 17;
                    put32(a, text);
                    break;
                case 6:
                    code = 6;
                    put32(a + 8, i);
                    put32(a + 16, 32);
                    break;
                case 7:
                    code = 4;
                    // A length of 40 bits needs two 32-bit words, hence the size of 2 on the next
                    // line.
                    put32(a + 4, 40);
                    put32(a + 8, 2);
                    put32(a + 12, words);
                    break;
                case 8:
                    code = 5;
                    put32(a + 4, 32);
                    put32(a + 8, 1);
                    put32(a + 12, words);
                    // The control word is the second shared word, 0x0badf00d, while the data
                    // pointer names the first.
                    put32(a + 16, words + 4);
                    break;
                default:
                    code = 8;
                    put32(a + 4, 1);
                    put32(a + 8, 40);
                    put32(a + 12, 2);
                    put32(a + 16, words);
                    break;
            }
            // Kinds repeat every 10 watches and radixes every 4, so the pairs repeat every 20:
            // even cases get only d and b, odd ones only x and o.
            const char radix = "dxbo"[i % 4];
            _jyx_telva_object::ConstObjRef<LambdaAndType> path(
                new LambdaAndType(new FixedPointerLambda(a), TypePointer()));
            watches.push_back(watch::createWatch(path, code, radix));
        }
    }
};

// Built on the first call and never deleted, so the pointer captured by the Tcl command stays
// valid until the process ends.
Setup& setup() {
    static Setup* s = [] {
        Tcl_FindExecutable(nullptr);
        // The parentheses stop a function-like macro from expanding. With stubs, that macro would
        // go through a table that Tcl_InitStubs fills, and Tcl_InitStubs itself needs an
        // interpreter.
        Tcl_Interp* interp = (Tcl_CreateInterp)();
        Tcl_InitStubs(interp, "8.6", 0);
        TclObject::initInterpreter(interp);
        V2watch_Init(interp);
        Setup* made = new Setup;
        TclObject::createCommand("gdb_read_mem", [made](const TclObject& words) {
            uint32_t address = uint32_t(words.getElement(0).getLong_ex());
            uint32_t count = uint32_t(words.getElement(1).getLong_ex());
            // The limit is the part handed out by alloc, not the whole mapping, so a read beyond
            // the last slot raises an error instead of returning zeros.
            if (address < made->base || address + count > made->base + made->used) {
                _jyx_telva_utl::Exception::throwExceptionFormat(
                    "Cannot access memory at address 0x%x", address);
            }
            return TclObject(
                _jyx_telva_utl::ByteBlock(made->memory + (address - made->base), count));
        });
        return made;
    }();
    return *s;
}

TclObject serialise(Setup& s) {
    _jyx_telva_tcl::utl::Serializer out(s.cache);
    for (const auto& w : s.watches) out.serialize(w);
    return out.getResult();
}

void BM_Serialise(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        TclObject batch = serialise(s);
        benchmark::DoNotOptimize(batch.getElementCount());
    }
    state.counters["watches"] = watchCount;
}
BENCHMARK(BM_Serialise)->Unit(benchmark::kMillisecond);

void BM_Evaluate(benchmark::State& state) {
    Setup& s = setup();
    // Serialised once before the loop, so its cost stays out of the evaluation time.
    TclObject batch = serialise(s);
    for (auto _ : state) {
        TclObject texts = watch::evaluateWatches(batch, s.cache);
        // Checks only that there is one text per watch, not what the texts say.
        if (texts.getElementCount() != int(watchCount)) state.SkipWithError("texts missing");
        // Runs inside the timed loop, so its cost is part of the measured time.
        _jyx_telva_object::Finalizer::run();
    }
    state.counters["watches"] = watchCount;
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
