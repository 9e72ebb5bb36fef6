// The common base and the eight kinds that are not container elements:
// composition and its folds, evaluation in memory (failures, the guard)
// and through the debugger (the commands run), equality and hashing.
#include <csetjmp>
#include <unordered_set>

#include "LambdaTestSupport.h"

namespace lambda_test {
namespace {

using _jyx_telva_dwarf2::calculator::ContextData;
using _jyx_telva_dwarf2::calculator::ContextProvider;
using _jyx_telva_dwarf2::calculator::RegisterContext;
using _jyx_telva_utl::CExceptionHandler;
using _jyx_telva_utl::Local;

// What thrownText() returns for an evaluation that fails outside a guard, trailing newline
// included.
const char kUnhandledReport[] = "Unhandled C Exception\n";

// A 32-bit word of arena memory holding `value`; its address.
uint32_t wordHolding(uint32_t value) {
    // Each call takes new arena memory, so two words with the same value still have different
    // addresses. The in-memory reads reject a pointer that is not a multiple of 4, so the tests
    // rely on the word being aligned.
    uint8_t* p = debuggee::arenaAllocate(4);
    std::memcpy(p, &value, 4);
    return debuggee::address(p);
}

// Installs no debugger commands itself: each test that needs them chooses between reading this
// process's memory, a canned answer and Tcl procedures of its own.
class LambdaKindsTest : public LambdaTest {};

// ---- Base: composition, guard, debugger reads -------------------------------------------

TEST_F(LambdaKindsTest, DefaultComposition) {
    // A dereference stands for the base here because it keeps the default composition, while fixed
    // addresses, frame offsets and DWARF expressions fold a shift into themselves. Address 0x2000
    // is not read, as nothing is evaluated.
    const Lambda* e = keep(new DerefLambda(new FixedPointerLambda(0x2000)));
    // A shift by 0 gives back the very same object and no new node.
    EXPECT_EQ(e, e->shift(0));
    auto shifted = dynamic_cast<const ShiftLambda*>(keep(e->shift(8)));
    ASSERT_NE(nullptr, shifted);
    EXPECT_EQ(e, shifted->getLambda());
    EXPECT_EQ(8, shifted->getOffset());

    auto derefd = dynamic_cast<const DerefLambda*>(keep(e->deref()));
    ASSERT_NE(nullptr, derefd);
    EXPECT_EQ(e, derefd->getLambda());

    const Lambda* i = keep(new FixedPointerLambda(3));
    auto indexed = dynamic_cast<const IndexLambda*>(keep(e->index(i, 0)));
    ASSERT_NE(nullptr, indexed) << "whatever the size";
    EXPECT_EQ(0, indexed->getElementSize());

    auto dwarfed = dynamic_cast<const DwarfExprLambda*>(keep(e->dwarf(ByteBlock())));
    ASSERT_NE(nullptr, dwarfed) << "also for an empty block";
    EXPECT_EQ(e, dwarfed->getLambda());
}

TEST_F(LambdaKindsTest, FailingWithoutGuardThrows) {
    // Address 3 is both too low and unaligned, so the pointer test rejects it before any read. A
    // missing sub-expression fails in the same way.
    const Lambda* atThree = keep(new DerefLambda(new FixedPointerLambda(3)));
    EXPECT_EQ(kUnhandledReport, thrownText([&] { atThree->compute(); }));
    EXPECT_EQ(kUnhandledReport, thrownText([&] { keep(new DerefLambda(nullptr))->compute(); }));
    // 1026 is above the lower limit of 1024 but not a multiple of 4. The call names the base class
    // because FixedPointerLambda has a computeDeref of its own that skips the pointer test.
    EXPECT_EQ(kUnhandledReport,
              thrownText([&] { keep(new FixedPointerLambda(1026))->Lambda::computeDeref(); }))
        << "the base computeDeref tests the pointer";
}

TEST_F(LambdaKindsTest, GuardedEvaluationAnswersTheFallback) {
    const uint32_t good = wordHolding(0x1234);
    // This failure is raised by the pointer test and not by a memory fault; the guard turns it
    // into the caller's fallback value.
    const Lambda* atZero = keep(new DerefLambda(new FixedPointerLambda(0)));
    EXPECT_EQ(5u, atZero->computeAndCheckCException(5));
    const Lambda* ok = keep(new DerefLambda(new FixedPointerLambda(good)));
    EXPECT_EQ(0x1234u, ok->computeAndCheckCException(5)) << "a second guard still works";
    // The flag must be down again after a guard has ended, or a later failure without a guard
    // would be taken for a guarded one.
    EXPECT_FALSE(CExceptionHandler::handling_bad_pointer);

    // A memory fault: an aligned address above 1024 that is not mapped.
    const Lambda* unmapped = keep(new DerefLambda(new FixedPointerLambda(0x2000)));
    EXPECT_EQ(6u, unmapped->computeAndCheckCException(6));
    // The same fault, but raised while the DWARF evaluator reads the address, so the guard has to
    // get out of that code too.
    const Lambda* dwarfFault =
        keep(new DwarfExprLambda(new FixedPointerLambda(0x2000), block({0x06})));
    EXPECT_EQ(7u, dwarfFault->computeAndCheckCException(7));
    // A good evaluation after two real faults shows that the guard can be armed again after each
    // of them.
    EXPECT_EQ(0x1234u, ok->computeAndCheckCException(5));
    EXPECT_FALSE(CExceptionHandler::handling_bad_pointer);
}

// compute() that evaluates an inner expression under a guard of its own
// and then fails itself when the inner one gave its fallback.
class NestedGuardLambda : public FixedPointerLambda {
  public:
    // The base is there to supply the other virtual methods; its address 0 plays no part, since
    // compute() is replaced.
    explicit NestedGuardLambda(const Lambda* inner) : FixedPointerLambda(0), inner(inner) {}
    uint32_t compute() const override {
        // 7 serves both as the fallback and as the sign of failure, so an inner expression whose
        // true value is 7 would count as failed. The tests use 0x4444 for the good case.
        uint32_t v = inner->computeAndCheckCException(7);
        // By now the inner guard has ended, so this failure has to land in the outer one.
        if (v == 7) fail();
        return v;
    }
    LambdaRef inner;
};

// compute() that throws an Exception of its own.
class ThrowingLambda : public FixedPointerLambda {
  public:
    ThrowingLambda() : FixedPointerLambda(0) {}
    uint32_t compute() const override { Exception::throwException("thrown inside"); }
};

TEST_F(LambdaKindsTest, GuardsNestAndLetExceptionsThrough) {
    // The inner dereference of 0 fails and gives 7, compute() then fails itself, and the outer
    // guard answers 9. Had the inner guard left its own resume point in place, the second failure
    // would jump into a call that has already returned.
    const Lambda* outer = keep(new NestedGuardLambda(new DerefLambda(new FixedPointerLambda(0))));
    EXPECT_EQ(9u, outer->computeAndCheckCException(9))
        << "the inner guard restored the outer one's resume point";
    const Lambda* fine = keep(new NestedGuardLambda(new FixedPointerLambda(0x4444)));
    EXPECT_EQ(0x4444u, fine->computeAndCheckCException(9));

    // Kept for comparison: a guard that is left by a C++ exception, and not by a return or a jump,
    // still has to put back the previous resume point and clear the flag.
    sigjmp_buf* before = CExceptionHandler::current_jmp_buf;
    const Lambda* throwing = keep(new ThrowingLambda());
    EXPECT_EQ("thrown inside\n", thrownText([&] { throwing->computeAndCheckCException(1); }));
    EXPECT_FALSE(CExceptionHandler::handling_bad_pointer);
    EXPECT_EQ(before, CExceptionHandler::current_jmp_buf);
}

TEST_F(LambdaKindsTest, DebuggerReads) {
    useProcessMemoryAsDebugger();
    // Every byte of this value is above 0x7f, so a conversion of the bytes to text on the way
    // would show. The same word read as a signed number is -12.
    const uint32_t word = wordHolding(0xfffffff4);  // -12
    const FixedPointerLambda* at = keep(new FixedPointerLambda(word));
    uint8_t bytes[4] = {};
    at->readMemoryInGDB(4, bytes);
    EXPECT_EQ(0, std::memcmp(bytes, "\xf4\xff\xff\xff", 4)) << "bytes above 0x7f arrive whole";
    EXPECT_EQ(-12, at->computePointedLongInGDB());
    EXPECT_EQ(-12, at->computePointedIntegerInGDB());
    EXPECT_EQ(0xfffffff4u, at->computeDerefInGDB());
    const std::string address = std::to_string(word);
    // The commands in the order of the four reads above. Raw bytes and the dereference go through
    // gdb_read_mem, while the pointed long and int are evaluated as C expressions; the address is
    // written in decimal.
    EXPECT_EQ((std::vector<std::string>{
                  "gdb_read_mem " + address + " 4", "gdb_eval_silent *(long*)(" + address + ") x",
                  "gdb_eval_silent *(int*)(" + address + ") x", "gdb_read_mem " + address + " 4"}),
              calls);
    // A find() result of 0 means that the text begins with the debugger's message; what follows it
    // is left open.
    EXPECT_EQ(0u, thrownText([&] {
                      keep(new FixedPointerLambda(0x2000))->readMemoryInGDB(4, bytes);
                  }).find("Cannot access memory at address 0x2000"));
}

// Reads in a batch come from whole blocks, one debugger read per block;
// where a block cannot be read whole, each read is asked as it is and
// answers or fails as without a batch.
TEST_F(LambdaKindsTest, DebuggerReadBatchesReadBlocksOnce) {
    // Readable: [0x10000, 0x10280), byte i holding i & 0xff.
    const uint32_t low = 0x10000, high = 0x10280;
    TclObject::createCommand("gdb_read_mem", [&](const TclObject& words) {
        record("gdb_read_mem", words);
        const uint32_t address = uint32_t(words.getElement(0).getLong_ex());
        const unsigned count = unsigned(words.getElement(1).getInteger_ex());
        // The sum is formed in 64 bits because it can pass the top of the address space:
        // 0xfffffffe + 2 would be 0 in 32 bits and seem to lie below the limit.
        if (address < low || uint64_t(address) + count > high)
            Exception::throwException(
                ("Cannot access memory at address " + std::to_string(address)).c_str());
        Bytes bytes;
        // The value is the low byte of the offset, so a result shows which address it came from:
        // 0x10110 holds 0x10.
        for (unsigned i = 0; i < count; ++i) bytes.push_back(uint8_t(address - low + i));
        return TclObject(block(bytes));
    });
    auto read = [](uint32_t address, unsigned count) {
        // Filled with 0xee beforehand, so that bytes which the read did not write stand out from
        // the expected ones.
        Bytes bytes(count, 0xee);
        impl::readMemoryInGDB(address, count, bytes.data());
        return bytes;
    };
    // The whole-block reads, starting at multiples of 256: 65536 is 0x10000 and 65792 is 0x10100.
    const std::string first = "gdb_read_mem 65536 256", second = "gdb_read_mem 65792 256";
    {
        impl::DebuggerReadBatch batch;
        EXPECT_EQ((Bytes{4, 5, 6, 7}), read(0x10004, 4));
        EXPECT_EQ((Bytes{9}), read(0x10009, 1));
        EXPECT_EQ(std::vector<std::string>{first}, calls) << "the second read is served";
        calls.clear();
        {
            // A nested batch shares the blocks of the outer one. The four bytes from 0x100fe take
            // two from the first block, already held, and two from the second, the one new read.
            // The end of the inner batch must not drop that block.
            impl::DebuggerReadBatch inner;
            EXPECT_EQ((Bytes{0xfe, 0xff, 0, 1}), read(0x100fe, 4)) << "across two blocks";
        }
        EXPECT_EQ((Bytes{0x10, 0x11}), read(0x10110, 2)) << "kept by the outer batch";
        EXPECT_EQ(std::vector<std::string>{second}, calls);
        calls.clear();
        // The block [0x10200, 0x10300) runs past the readable end.
        EXPECT_EQ((Bytes{0x70, 0x71, 0x72, 0x73}), read(0x10270, 4));
        // 0x1027e + 4 = 0x10282 is past the readable end, so this fails also when asked as it is.
        // The block is not tried a second time, which leaves three commands for the two reads.
        EXPECT_EQ(0u, thrownText([&] { read(0x1027e, 4); }).find("Cannot access memory"));
        EXPECT_EQ((std::vector<std::string>{"gdb_read_mem 66048 256", "gdb_read_mem 66160 4",
                                            "gdb_read_mem 66174 4"}),
                  calls)
            << "an unreadable block is asked once";
        calls.clear();
        // Larger than a block: asked as it is; the last block of the
        // address space, unreadable: asked once, then the read as it is.
        EXPECT_EQ(257u, read(0x10000, 257).size());
        // The read ends exactly at 2^32, and so does its block, which starts at 0xffffff00 =
        // 4294967040; the end of either does not fit in 32 bits.
        EXPECT_NE("", thrownText([&] { read(0xfffffffe, 2); }));
        EXPECT_EQ((std::vector<std::string>{"gdb_read_mem 65536 257", "gdb_read_mem 4294967040 256",
                                            "gdb_read_mem 4294967294 2"}),
                  calls);
        calls.clear();
    }
    EXPECT_EQ((Bytes{4, 5, 6, 7}), read(0x10004, 4));
    EXPECT_EQ((Bytes{4, 5, 6, 7}), read(0x10004, 4));
    EXPECT_EQ((std::vector<std::string>{"gdb_read_mem 65540 4", "gdb_read_mem 65540 4"}), calls)
        << "no batch: every read asks the debugger";
}

// The watches of a batch share their objects' addresses: in a batch each
// address computation and pointed value is asked of the debugger once;
// an error is not kept, and the batch's end forgets the answers.
TEST_F(LambdaKindsTest, DebuggerReadBatchesAskEachAddressOnce) {
    // The procedures note each question in ::asked before they answer, so failing questions are
    // counted too. The initial value 13 is the one that gives an error; otherwise the answer is
    // the initial value plus 0x1000, and for a local variable its start plus 4.
    ASSERT_EQ(TCL_OK, Tcl_Eval(interp,
                               "namespace eval ::v2 {}\n"
                               "proc ::v2::compute_dwarf_expr_lambda {initial bytes} {\n"
                               "    lappend ::asked dwarf $initial [binary encode hex $bytes]\n"
                               "    if {$initial == 13} {error {Cannot access memory}}\n"
                               "    return [expr {$initial + 0x1000}]\n"
                               "}\n"
                               "proc ::v2::compute_local_variable_lambda {start end bytes} {\n"
                               "    lappend ::asked local $start\n"
                               "    return [expr {$start + 4}]\n"
                               "}"));
    answer("gdb_eval_silent", TclObject(0x9000));
    // The elements of a container below one object: each asks its base.
    const Lambda* object = keep(new DwarfExprLambda(new FixedPointerLambda(12), block({0x06})));
    const Lambda* elements = keep(new DerefLambda(object));
    std::vector<const Lambda*> rows;
    // The rows share one chain: each shift asks for the pointed value, which in turn asks for the
    // object's address. Without a batch that makes two questions for each row.
    for (int i = 0; i < 3; ++i) rows.push_back(keep(elements->shift(i)));
    const Lambda* local =
        keep(new LocalVariableLambda(nullptr, nullptr, 0, block({0x75}), block({0x91}), 8, 16));
    const Lambda* failing = keep(new DwarfExprLambda(new FixedPointerLambda(13), block({0x06})));
    // Returns the questions noted since the last call and clears the list, so that each
    // expectation covers just the step before it. An unset variable means that nothing was asked.
    auto asked = [this] {
        const char* text = Tcl_GetVar(interp, "asked", TCL_GLOBAL_ONLY);
        std::string list = text == nullptr ? "" : text;
        Tcl_UnsetVar(interp, "asked", TCL_GLOBAL_ONLY);
        return list;
    };
    {
        impl::DebuggerReadBatch batch;
        // Every row gets 0x9000 plus its offset, while the address and the pointed value have been
        // asked for once in total.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(0x9000u + i, rows[i]->computeInGDB());
        EXPECT_EQ(12u, local->computeInGDB());
        EXPECT_EQ(12u, local->computeInGDB());
        EXPECT_EQ("dwarf 12 06 local 8", asked());
        EXPECT_EQ(std::vector<std::string>{"gdb_eval_silent *(long*)(4108) x"}, calls);
        // The second round must ask again: a kept error would hide that the memory may have become
        // readable.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(0u, thrownText([&] { failing->computeInGDB(); }).find("Cannot access"));
        EXPECT_EQ("dwarf 13 06 dwarf 13 06", asked()) << "an error is asked again";
        // The address is the one already answered for a long, but the answer is kept per type as
        // well, so a second command appears.
        EXPECT_EQ(0x9000, keep(new FixedPointerLambda(4108))->computePointedIntegerInGDB());
        EXPECT_EQ((std::vector<std::string>{"gdb_eval_silent *(long*)(4108) x",
                                            "gdb_eval_silent *(int*)(4108) x"}),
                  calls)
            << "an int and a long at one address are two questions";
    }
    calls.clear();
    // Outside the batch nothing is remembered: two rows make two address computations and two
    // pointed values.
    EXPECT_EQ(0x9001u, rows[1]->computeInGDB());
    EXPECT_EQ(0x9002u, rows[2]->computeInGDB());
    EXPECT_EQ("dwarf 12 06 dwarf 12 06", asked()) << "no batch: every row asks";
    EXPECT_EQ(2u, calls.size());
}

TEST_F(LambdaKindsTest, DebuggerCallFormsAndShortAnswers) {
    answer("gdb_eval_silent", TclObject(77));
    EXPECT_EQ(77, keep(new FixedPointerLambda(4096))->computePointedLongInGDB());
    EXPECT_EQ(std::vector<std::string>{"gdb_eval_silent *(long*)(4096) x"}, calls);
    // Addresses above 2^31 stay positive.
    calls.clear();
    // The result is of no interest here, just the address in the command: 0x80000000 has to appear
    // as 2147483648 and not as a negative number.
    keep(new FixedPointerLambda(0x80000000))->computePointedIntegerInGDB();
    EXPECT_EQ(std::vector<std::string>{"gdb_eval_silent *(int*)(2147483648) x"}, calls);

    // Three bytes for a request of four. The length has to be checked before anything is copied,
    // since the caller's buffer must keep its contents on failure.
    answer("gdb_read_mem", TclObject(ByteBlock("abc", 3)));
    uint8_t d[4] = {1, 2, 3, 4};
    EXPECT_EQ("Can not read the whole object\n",
              thrownText([&] { keep(new FixedPointerLambda(4096))->readMemoryInGDB(4, d); }));
    EXPECT_EQ(0, std::memcmp(d, "\x01\x02\x03\x04", 4)) << "left untouched";

    // Tcl's own message about the bad number reaches the caller unchanged, as does the one for the
    // missing command below.
    answer("gdb_eval_silent", TclObject("not a number"));
    EXPECT_EQ("expected integer but got \"not a number\"\n",
              thrownText([&] { keep(new FixedPointerLambda(4096))->computePointedLongInGDB(); }));
    // Renaming a Tcl command to the empty name deletes it.
    Tcl_Eval(interp, "rename gdb_eval_silent {}");
    EXPECT_EQ("invalid command name \"gdb_eval_silent\"\n",
              thrownText([&] { keep(new FixedPointerLambda(4096))->computePointedLongInGDB(); }));
}

TEST_F(LambdaKindsTest, HashAndEqualFunctions) {
    Lambda::HashFunc hash;
    Lambda::EqualFunc equal;
    const Lambda* e = keep(new FixedPointerLambda(0x10));
    // The function objects take null pointers, which a virtual equals() or hashCode() could not be
    // called on: two nulls are equal, and null hashes to 0.
    EXPECT_TRUE(equal(nullptr, nullptr));
    EXPECT_FALSE(equal(nullptr, e));
    EXPECT_FALSE(equal(e, nullptr));
    EXPECT_TRUE(equal(e, keep(new FixedPointerLambda(0x10))));
    EXPECT_EQ(0u, hash(nullptr));
    EXPECT_EQ(0x10u, hash(e));
    EXPECT_FALSE(e->equals(nullptr));

    // Equal expressions built apart are found again in a hashed set.
    std::unordered_set<const Lambda*, Lambda::HashFunc, Lambda::EqualFunc> set;
    // The set holds pointers but compares by structure, so an expression built separately with the
    // same parts is found, and one with shift 4 instead of 8 is not.
    set.insert(keep(new ShiftLambda(new DerefLambda(new FixedPointerLambda(0x40)), 8)));
    EXPECT_EQ(1u,
              set.count(keep(new ShiftLambda(new DerefLambda(new FixedPointerLambda(0x40)), 8))));
    EXPECT_EQ(0u,
              set.count(keep(new ShiftLambda(new DerefLambda(new FixedPointerLambda(0x40)), 4))));
}

// The most derived object of a second-base subobject: its virtual table's
// offset-to-top word (8 bytes before the address point) is added.
TEST_F(LambdaKindsTest, CastToMostDerived) {
    useProcessMemoryAsDebugger();
    uint8_t* table = debuggee::arenaAllocate(16);
    // Negative because the complete object starts before the subobject. It must be read as a
    // signed word: taken as unsigned it would be a huge offset.
    const int32_t offsetToTop = -12;
    std::memcpy(table, &offsetToTop, 4);
    const uint32_t addressPoint = debuggee::address(table) + 8;
    // The subobject is modelled by its first word alone, the pointer to the virtual table. The
    // evaluation reads that word, steps back 8 bytes to the offset and adds it: subobject - 12.
    const uint32_t subobject = wordHolding(addressPoint);
    const Lambda* cast = keep(keep(new FixedPointerLambda(subobject))->castToMostDerived());
    EXPECT_EQ(subobject - 12, cast->compute());
    EXPECT_EQ(subobject - 12, cast->computeInGDB());
    EXPECT_TRUE(dynamic_cast<const IndexLambda*>(cast) != nullptr);
}

// ---- The kinds --------------------------------------------------------------------------

TEST_F(LambdaKindsTest, FixedPointer) {
    const Lambda* fixed = keep(new FixedPointerLambda(0x1000));
    EXPECT_EQ(fixed, fixed->shift(0));
    // The shift is folded into a new fixed address, 0x1000 + 8, and not wrapped in a shift node.
    auto moved = dynamic_cast<const FixedPointerLambda*>(keep(fixed->shift(8)));
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(0x1008u, moved->getAddress());
    EXPECT_EQ(0xffffu, keep(new FixedPointerLambda(0x10000))->shift(-1)->compute());
    EXPECT_EQ(0x1000u, fixed->computeInGDB());
    // computeDeref reads without the pointer test.
    const uint32_t odd = wordHolding(0x55);
    // Compare with the base version, which rejects a bad pointer; here the caller must supply an
    // address that can be read.
    EXPECT_EQ(0x55u, keep(new FixedPointerLambda(odd))->computeDeref());
    EXPECT_EQ(0x55u, FixedPointerLambda::computeDerefByPointer(odd));
}

TEST_F(LambdaKindsTest, FrameOffset) {
    const Lambda* offset = keep(new FrameOffsetLambda(16));
    EXPECT_EQ(16u, offset->compute()) << "unbound: relative to 0";
    {
        // Binds the frame for this block and puts the old value back at its end. The value is not
        // stored in the expression, so the same object gives 16 outside and 0x2000 + 16 inside,
        // and the shifted one 0x2000 + 8.
        Local<uint32_t> frame(FrameOffsetLambda::currentFrame, 0x2000);
        EXPECT_EQ(0x2010u, offset->compute());
        EXPECT_EQ(0x2008u, keep(offset->shift(-8))->compute());
    }
    // Through the debugger there is no frame to be relative to, and the answer is 0 and not the
    // offset.
    EXPECT_EQ(0u, offset->computeInGDB());
    EXPECT_EQ(offset, offset->shift(0));
    EXPECT_TRUE(dynamic_cast<const FrameOffsetLambda*>(keep(offset->shift(4))) != nullptr);
    EXPECT_EQ(16u * 17 + 41, offset->hashCode());
}

TEST_F(LambdaKindsTest, DerefAndShift) {
    EXPECT_EQ(kUnhandledReport,
              thrownText([&] { keep(new DerefLambda(new FixedPointerLambda(2)))->compute(); }))
        << "fails without touching memory";
    // 1000 is a multiple of 4, so it is the lower limit of 1024 that rejects it; word + 1 below is
    // high enough but unaligned.
    EXPECT_EQ(kUnhandledReport,
              thrownText([&] { keep(new DerefLambda(new FixedPointerLambda(1000)))->compute(); }));
    const uint32_t word = wordHolding(0x1234);
    EXPECT_EQ(0x1234u, keep(new DerefLambda(new FixedPointerLambda(word)))->compute());
    EXPECT_EQ(kUnhandledReport, thrownText([&] {
                  keep(new DerefLambda(new FixedPointerLambda(word + 1)))->compute();
              }));
    // A missing sub-expression throws in memory, yet through the debugger it gives 0 without any
    // command, so none has been installed at this point.
    EXPECT_EQ(0u, keep(new DerefLambda(nullptr))->computeInGDB());

    const Lambda* e = keep(new DerefLambda(new FixedPointerLambda(word)));
    // Shifting a shift adds the offsets, 4 + -4 = 0, over the same inner expression and does not
    // nest the nodes.
    auto s = dynamic_cast<const ShiftLambda*>(keep(keep(new ShiftLambda(e, 4))->shift(-4)));
    ASSERT_NE(nullptr, s) << "a sum of 0 still makes a node";
    EXPECT_EQ(0, s->getOffset());
    EXPECT_EQ(e, s->getLambda());
    // The addition wraps in 32 bits: adding 0xfffffff0 is the same as subtracting 16, which gives
    // 0x1224.
    EXPECT_EQ(0x1234u + 0xfffffff0u, keep(new ShiftLambda(e, -16))->compute());
    EXPECT_EQ(kUnhandledReport, thrownText([&] { keep(new ShiftLambda(nullptr, 4))->compute(); }));
    EXPECT_EQ(0u, keep(new ShiftLambda(nullptr, 4))->computeInGDB());

    useProcessMemoryAsDebugger();
    EXPECT_EQ(0x1238u, keep(new ShiftLambda(e, 4))->computeInGDB());
}

TEST_F(LambdaKindsTest, Index) {
    const Lambda* base = keep(new FixedPointerLambda(0x100));
    const Lambda* three = keep(new FixedPointerLambda(3));
    // 0x100 + 3 * 12 = 0x124, with the index given as an expression and the element size as a
    // number.
    EXPECT_EQ(0x124u, keep(new IndexLambda(base, three, 12))->compute());
    EXPECT_EQ(0x124u, keep(new IndexLambda(base, three, 12))->computeInGDB());
    EXPECT_EQ(
        0x100u - 24,
        keep(new IndexLambda(base, keep(new FixedPointerLambda(uint32_t(-2))), 12))->compute())
        << "the index is a signed count";
    EXPECT_EQ(kUnhandledReport,
              thrownText([&] { keep(new IndexLambda(base, nullptr, 12))->compute(); }));
    EXPECT_EQ(0u, keep(new IndexLambda(base, nullptr, 12))->computeInGDB());
    EXPECT_EQ(0u, keep(new IndexLambda(nullptr, three, 12))->computeInGDB());
}

// A signal's value is its current member, except through the debugger at
// a stop in that very signal's update, where it is the new one.
TEST_F(LambdaKindsTest, SignalValueIsTheNewOneOnlyInItsOwnUpdate) {
    // The object's address is what is compared with the signal being updated: 0x2000 is 8192, the
    // second case below. The other two expressions are the possible answers.
    const Lambda* object = keep(new FixedPointerLambda(0x2000));
    const Lambda* current = keep(new FixedPointerLambda(0x2040));
    const Lambda* next = keep(new FixedPointerLambda(0x2044));
    const Lambda* value = keep(new SignalValueLambda(object, current, next));
    EXPECT_EQ(0x2040u, value->compute()) << "in memory there is no stop";
    const struct {
        const char* updating;
        uint32_t address;
    } cases[] = {
        {"0", 0x2040},     // no update under way
        {"8192", 0x2044},  // this signal's update
        {"8200", 0x2040},  // another signal's update
    };
    for (const auto& c : cases) {
        // Defining the procedure again replaces the previous one, so each round has its own signal
        // under update.
        ASSERT_EQ(TCL_OK, Tcl_Eval(interp, (std::string("namespace eval ::v2 {}\n"
                                                        "proc ::v2::updating_signal {} {return ") +
                                            c.updating + "}")
                                               .c_str()));
        EXPECT_EQ(c.address, value->computeInGDB()) << c.updating;
    }
    // Through the debugger a missing part gives 0, while in memory a missing current member
    // throws, as with the other kinds.
    EXPECT_EQ(0u, keep(new SignalValueLambda(nullptr, current, next))->computeInGDB());
    EXPECT_EQ(0u, keep(new SignalValueLambda(object, current, nullptr))->computeInGDB());
    EXPECT_EQ(kUnhandledReport,
              thrownText([&] { keep(new SignalValueLambda(object, nullptr, next))->compute(); }));
    EXPECT_TRUE(value->equals(keep(new SignalValueLambda(object, current, next))));
    EXPECT_FALSE(value->equals(keep(new SignalValueLambda(object, next, current))));
}

TEST_F(LambdaKindsTest, DwarfExpressionEvaluation) {
    const Bytes addr = {0x03, 0x00, 0x80, 0x00, 0x00};
    const Lambda* global = keep(new DwarfExprLambda(nullptr, block(addr)));
    EXPECT_EQ(0x8000u, global->compute());
    // A failing DWARF expression gives 0 and does not throw, unlike a bad pointer.
    EXPECT_EQ(0u, keep(new DwarfExprLambda(nullptr, block({0x9f})))->compute())
        << "a failing expression";
    // The value of the sub-expression is the starting value of the DWARF expression: 0x1000 + 0x10
    // = 0x1010. An empty expression hands that value through unchanged.
    const Lambda* member =
        keep(new DwarfExprLambda(new FixedPointerLambda(0x1000), block({0x23, 0x10})));
    EXPECT_EQ(0x1010u, member->compute());
    EXPECT_EQ(0x1000u,
              keep(new DwarfExprLambda(new FixedPointerLambda(0x1000), ByteBlock()))->compute());

    const uint32_t word = wordHolding(0xabcd);
    EXPECT_EQ(0xabcdu,
              keep(new DwarfExprLambda(new FixedPointerLambda(word), ByteBlock()))->computeDeref());
    // computeDeref applies the pointer test to the result: 16 is too low here, and word + 2 below
    // is unaligned.
    EXPECT_EQ(kUnhandledReport, thrownText([&] {
                  keep(new DwarfExprLambda(nullptr, block({0x08, 0x10})))->computeDeref();
              }));
    EXPECT_EQ(kUnhandledReport, thrownText([&] {
                  keep(new DwarfExprLambda(new FixedPointerLambda(word), block({0x23, 0x02})))
                      ->computeDeref();
              }));

    // Through the debugger: the sub-expression's debugger value and the
    // bytes as a byte array; the answer is read as a long.
    ASSERT_EQ(TCL_OK, Tcl_Eval(interp,
                               "namespace eval ::v2 {}\n"
                               "proc ::v2::compute_dwarf_expr_lambda {initial bytes} {\n"
                               "    lappend ::asked $initial [binary encode hex $bytes]\n"
                               "    return 4294967288\n"
                               "}"));
    // The procedure answers 4294967288, which does not fit in a signed 32-bit number; read as a
    // long and cut to 32 bits it is 0xfffffff8.
    EXPECT_EQ(0xfffffff8u, member->computeInGDB());
    EXPECT_EQ(0xfffffff8u, global->computeInGDB());
    // Two questions in a row, each an initial value and the bytes in hex: 4096 is 0x1000 from the
    // sub-expression, and 0 stands for the missing one.
    EXPECT_STREQ("4096 2310 0 0300800000", Tcl_GetVar(interp, "asked", TCL_GLOBAL_ONLY));
}

TEST_F(LambdaKindsTest, DwarfExpressionFolds) {
    const Bytes addr = {0x03, 0x00, 0x80, 0x00, 0x00};
    auto dwarf = [this](const Lambda* lambda, const Bytes& bytes) {
        return keep(new DwarfExprLambda(lambda, block(bytes)));
    };
    // An expression of another kind gives the single byte 0xee, which none of the expectations
    // uses, so a fold that did not happen shows as a mismatch and not as a null dereference.
    auto bytesAfter = [](const Lambda* l) {
        auto d = dynamic_cast<const DwarfExprLambda*>(l);
        return d == nullptr ? Bytes{0xee} : bytesOf(d->getExpression());
    };
    const DwarfExprLambda* global = dwarf(nullptr, addr);

    // Folding means that the new operation is appended to the bytes and the result is again one
    // DWARF expression. A shift by 0 or an empty block adds nothing, so the same object comes
    // back.
    EXPECT_EQ(global, global->shift(0));
    EXPECT_EQ(Bytes({0x03, 0x00, 0x80, 0x00, 0x00, 0x34, 0x22}),
              bytesAfter(keep(global->shift(4))));
    EXPECT_EQ(0x8004u, keep(global->shift(4))->compute());
    EXPECT_EQ(Bytes({0x03, 0x00, 0x80, 0x00, 0x00, 0x23, 0x08}),
              bytesAfter(keep(global->dwarf(block({0x23, 0x08})))));
    EXPECT_EQ(global, global->dwarf(ByteBlock()));

    // Index folds: the index expression, the size push, mul, plus.
    const Lambda* index = dwarf(nullptr, {0x03, 0x44, 0x33, 0x22, 0x11, 0x06});
    // The size 4 takes a single byte to push, 0x34. In the next cases 40 needs an opcode and an
    // operand, and size 1 leaves out both push and multiplication.
    EXPECT_EQ(
        Bytes({0x03, 0x00, 0x80, 0x00, 0x00, 0x03, 0x44, 0x33, 0x22, 0x11, 0x06, 0x34, 0x1e, 0x22}),
        bytesAfter(keep(global->index(index, 4))));
    EXPECT_EQ(Bytes({0x03, 0x00, 0x80, 0x00, 0x00, 0x03, 0x44, 0x33, 0x22, 0x11, 0x06, 0x10, 0x28,
                     0x1e, 0x22}),
              bytesAfter(keep(global->index(index, 40))));
    EXPECT_EQ(Bytes({0x03, 0x00, 0x80, 0x00, 0x00, 0x03, 0x44, 0x33, 0x22, 0x11, 0x06, 0x22}),
              bytesAfter(keep(global->index(index, 1))));
    EXPECT_EQ(
        Bytes({0x03, 0x00, 0x80, 0x00, 0x00, 0x35, 0x10, 0xfc, 0xff, 0xff, 0xff, 0x0f, 0x1e, 0x22}),
        bytesAfter(keep(global->index(dwarf(nullptr, {0x35}), -4))))
        << "a negative size is pushed as its unsigned 32 bits";
    // With element size 0 the index cannot move the address, so the expression itself is returned.
    EXPECT_EQ(global, global->index(index, 0));
    EXPECT_EQ(global, global->index(dwarf(nullptr, {}), 4))
        << "an empty index without sub-expression is 0";
    // Not folded: an index of another kind, an empty index with a
    // sub-expression (its value would be dropped), an empty outer expression.
    const Lambda* fixed = keep(new FixedPointerLambda(2));
    EXPECT_TRUE(dynamic_cast<const IndexLambda*>(keep(global->index(fixed, 4))));
    const Lambda* emptyWithSub = dwarf(fixed, {});
    auto kept = dynamic_cast<const IndexLambda*>(keep(global->index(emptyWithSub, 4)));
    ASSERT_NE(nullptr, kept);
    // The sub-expression's value 2 is the index, so the result is 0x8000 + 2 * 4 = 0x8008. Folding
    // the empty bytes alone would have lost the 2.
    EXPECT_EQ(0x8008u, kept->compute());
    const Lambda* emptyOuter = dwarf(fixed, {});
    EXPECT_TRUE(dynamic_cast<const IndexLambda*>(keep(emptyOuter->index(index, 4))));

    // Empty expressions: without sub-expression a shift is a fixed address;
    // with one it shifts that value.
    auto fixedShift = dynamic_cast<const FixedPointerLambda*>(keep(dwarf(nullptr, {})->shift(12)));
    ASSERT_NE(nullptr, fixedShift);
    EXPECT_EQ(12u, fixedShift->getAddress());
    const Lambda* shiftedEmpty = keep(emptyOuter->shift(12));
    EXPECT_TRUE(dynamic_cast<const ShiftLambda*>(shiftedEmpty));
    // 2 + 12: the value of the sub-expression is kept and shifted.
    EXPECT_EQ(14u, shiftedEmpty->compute());
    // An empty expression takes over the appended bytes and keeps its own sub-expression, as the
    // next check shows.
    EXPECT_EQ(Bytes({0x23, 0x08}), bytesAfter(keep(emptyOuter->dwarf(block({0x23, 0x08})))));
    EXPECT_EQ(fixed,
              static_cast<const DwarfExprLambda*>(keep(emptyOuter->dwarf(block({0x23, 0x08}))))
                  ->getLambda());
}

TEST_F(LambdaKindsTest, DwarfExpressionEqualityIsByIdentityOfTheSubExpression) {
    // Two objects with the same address. They are equal to each other by value, but a DWARF
    // expression compares its sub-expression by pointer, so expressions over a and over b differ.
    const Lambda* a = keep(new FixedPointerLambda(0x10));
    const Lambda* b = keep(new FixedPointerLambda(0x10));
    const Bytes bytes = {0x23, 0x04};
    const Lambda* overA = keep(new DwarfExprLambda(a, block(bytes)));
    EXPECT_FALSE(overA->equals(keep(new DwarfExprLambda(b, block(bytes)))));
    EXPECT_TRUE(overA->equals(keep(new DwarfExprLambda(a, block(bytes)))));
    EXPECT_FALSE(overA->equals(keep(new DwarfExprLambda(a, block({0x23, 0x05})))));
    EXPECT_TRUE(keep(new DwarfExprLambda(nullptr, block(bytes)))
                    ->equals(keep(new DwarfExprLambda(nullptr, block(bytes)))));
    // The sub-expression's own hash plus ten times the hash of the bytes.
    EXPECT_EQ(0x10u + 10 * block(bytes).getHashCode(), overA->hashCode());
    EXPECT_EQ(10 * block(bytes).getHashCode(),
              keep(new DwarfExprLambda(nullptr, block(bytes)))->hashCode())
        << "no sub-expression counts as 0";
}

// A register context whose release is counted.
class CountedRegisters : public RegisterContext {
  public:
    uint32_t getPC() const override { return 0x8100; }
    // Register 5 is the one with a value, so an expression that asks for another register gets 0
    // and misses the expected address.
    uint32_t getRegister(uint32_t regno) const override { return regno == 5 ? 0x7000 : 0; }
    uint32_t getCFA() const override { return 0x7008; }
    // Counts and does not delete, since the tests keep these objects on the stack.
    void release() override { ++releases; }
    int releases = 0;
};

class Provider : public ContextProvider {
  public:
    // Answers null until a test sets the context, which is how the case without registers is made.
    RegisterContext* getRegisterContext() const override { return context; }
    RegisterContext* context = nullptr;
};

TEST_F(LambdaKindsTest, StackOffset) {
    const Bytes cfa = {0x9c};
    const Bytes fbreg = {0x91, 0x74};
    const Lambda* local = keep(new StackOffsetLambda(0, block(cfa), block(fbreg)));
    EXPECT_EQ(0u, local->compute()) << "no provider";
    Provider provider;
    {
        // The expression finds its registers through this static binding and not through a
        // parameter; the binding ends with the block.
        Local<const ContextProvider*> bound(ContextData::current, &provider);
        EXPECT_EQ(0u, local->compute()) << "no register context";
        CountedRegisters registers;
        provider.context = &registers;
        // The first block gives the frame base, the CFA 0x7008, and the second adds its signed
        // operand: 0x7008 - 12.
        EXPECT_EQ(0x7008u - 12, local->compute());
        // If the second expression fails, the result is 0 and not the frame base.
        EXPECT_EQ(0u, keep(new StackOffsetLambda(0, block(cfa), block({0x9f})))->compute());
    }
    EXPECT_EQ(0u, local->computeInGDB());
    EXPECT_TRUE(local->equals(keep(new StackOffsetLambda(0, block(cfa), block(fbreg)))));
    EXPECT_FALSE(local->equals(keep(new StackOffsetLambda(1, block(cfa), block(fbreg)))));
    EXPECT_FALSE(local->equals(keep(new StackOffsetLambda(0, block(cfa), block({0x91, 0x70})))));
    EXPECT_EQ(block(cfa).getHashCode() + 100 * block(fbreg).getHashCode(), local->hashCode());
}

// The run-time support's frame provider and locator, placed in the arena so
// that the expression finds the provider at a 32-bit address.
class Locator : public FrameLocator {
  public:
    RegisterContext* locateFrame(uint32_t start, uint32_t end, uint32_t stack) const override {
        // Recorded before the answer is given, so a test can check the question even when no frame
        // is found. The member is mutable because the method is const.
        asked = {start, end, stack};
        return context;
    }
    mutable std::vector<uint32_t> asked;
    RegisterContext* context = nullptr;
};

class ArenaProvider : public FrameProvider {
  public:
    const FrameLocator* getFrameLocator() const override { return locator; }
    const FrameLocator* locator = nullptr;
};

TEST_F(LambdaKindsTest, LocalVariable) {
    // Placement new in arena memory: the object must not be deleted, so the test ends with an
    // explicit destructor call.
    auto* provider = new (debuggee::arenaAllocate(sizeof(ArenaProvider))) ArenaProvider();
    Locator locator;
    CountedRegisters registers;
    // This word holds the provider's address. The frames expression below dereferences it, so its
    // value is the pointer through which the provider's virtual method is called.
    const uint32_t w0 = wordHolding(debuggee::address(provider));
    const uint32_t w1 = wordHolding(0x5150);
    const Lambda* stack = keep(new DerefLambda(new FixedPointerLambda(w1)));
    const Lambda* frames = keep(new DerefLambda(new FixedPointerLambda(w0)));
    const Bytes ebp = {0x75, 0x08};
    const Bytes fbreg = {0x91, 0x70};
    const Lambda* local =
        keep(new LocalVariableLambda(stack, frames, 0, block(ebp), block(fbreg), 0x8000, 0x8200));

    EXPECT_EQ(0u, local->compute()) << "no locator";
    // The three conditions are met one after the other: a locator, then a frame from it, then the
    // value. Until the last one the result is 0 without an exception.
    provider->locator = &locator;
    EXPECT_EQ(0u, local->compute()) << "no frame";
    EXPECT_EQ((std::vector<uint32_t>{0x8000, 0x8200, 0x5150}), locator.asked);
    locator.context = &registers;
    // Here the frame base comes from register 5: 0x7000 + 8 = 0x7008, and the variable lies 16
    // below it.
    EXPECT_EQ(0x7008u - 16, local->compute());
    // The located context has to be given back exactly once after use, and the two evaluations
    // without a frame must not count.
    EXPECT_EQ(1, registers.releases);
    EXPECT_EQ(0u, keep(new LocalVariableLambda(stack, nullptr, 0, block(ebp), block(fbreg), 0x8000,
                                               0x8200))
                      ->compute());
    // An expression is present here, but the provider address it gives is 0, and it must not be
    // followed.
    EXPECT_EQ(0u, keep(new LocalVariableLambda(stack, new FixedPointerLambda(0), 0, block(ebp),
                                               block(fbreg), 0x8000, 0x8200))
                      ->compute());
    // The result is ignored; what matters is the third value the locator was asked with.
    keep(new LocalVariableLambda(nullptr, frames, 0, block(ebp), block(fbreg), 0x8000, 0x8200))
        ->compute();
    EXPECT_EQ((std::vector<uint32_t>{0x8000, 0x8200, 0}), locator.asked)
        << "no stack expression: 0";

    ASSERT_EQ(TCL_OK, Tcl_Eval(interp,
                               "namespace eval ::v2 {}\n"
                               "proc ::v2::compute_local_variable_lambda {start end bytes} {\n"
                               "    set ::asked [list $start $end [binary encode hex $bytes]]\n"
                               "    return 17185\n"
                               "}"));
    EXPECT_EQ(0x4321u, local->computeInGDB());
    // Just the address range and the second block go to the procedure: 32768 is 0x8000 and 33280
    // is 0x8200. The frame base block and the two sub-expressions are not passed.
    EXPECT_STREQ("32768 33280 9170", Tcl_GetVar(interp, "asked", TCL_GLOBAL_ONLY));

    // Equality asks for the very same sub-expressions.
    EXPECT_TRUE(local->equals(
        keep(new LocalVariableLambda(stack, frames, 0, block(ebp), block(fbreg), 0x8000, 0x8200))));
    // Reads the same word as stack and has the same value, but it is another object and so makes
    // the expression unequal.
    const Lambda* otherStack = keep(new DerefLambda(new FixedPointerLambda(w1)));
    EXPECT_FALSE(local->equals(keep(
        new LocalVariableLambda(otherStack, frames, 0, block(ebp), block(fbreg), 0x8000, 0x8200))));
    EXPECT_FALSE(local->equals(
        keep(new LocalVariableLambda(stack, frames, 0, block(ebp), block(fbreg), 0x8000, 0x8300))));
    // The sub-expressions enter the hash by their addresses, cut to 32 bits, which agrees with the
    // comparison by identity.
    EXPECT_EQ(uint32_t(uintptr_t(stack)) + uint32_t(uintptr_t(frames)) +
                  100 * block(fbreg).getHashCode() + 10 * block(ebp).getHashCode(),
              local->hashCode());
    provider->~ArenaProvider();
}

// Equality and hashes of the structural kinds: equal when built alike,
// different when any part differs, never across kinds.
TEST_F(LambdaKindsTest, StructuralEquality) {
    auto fixed = [this](uint32_t a) { return keep(new FixedPointerLambda(a)); };
    // Each pair is built from separate objects all the way down, so equality has to come from the
    // contents and not from shared pointers.
    const Lambda* pairs[][2] = {
        {keep(new DerefLambda(fixed(4))), keep(new DerefLambda(fixed(4)))},
        {keep(new ShiftLambda(fixed(4), 8)), keep(new ShiftLambda(fixed(4), 8))},
        {keep(new IndexLambda(fixed(4), fixed(1), 8)),
         keep(new IndexLambda(fixed(4), fixed(1), 8))},
        {keep(new FrameOffsetLambda(8)), keep(new FrameOffsetLambda(8))},
        {fixed(8), fixed(8)},
    };
    // Each entry differs from the pair of its own kind in one part, and from the other pairs in
    // kind, so every one must be unequal to every pair.
    const Lambda* others[] = {
        keep(new DerefLambda(fixed(8))),
        keep(new ShiftLambda(fixed(4), 4)),
        keep(new IndexLambda(fixed(4), fixed(2), 8)),
        keep(new IndexLambda(fixed(4), fixed(1), 4)),
        keep(new FrameOffsetLambda(4)),
        fixed(4),
        keep(new DerefLambda(nullptr)),
    };
    for (auto& pair : pairs) {
        EXPECT_TRUE(pair[0]->equals(pair[1]));
        EXPECT_EQ(pair[0]->hashCode(), pair[1]->hashCode());
        for (const Lambda* other : others) EXPECT_FALSE(pair[0]->equals(other));
    }
    // The inner hash is 4 in each of these: a dereference adds 100, a shift adds 10 * 8, and an
    // index adds the index hash 1 and 1000 * 8.
    EXPECT_EQ(4u + 100, pairs[0][0]->hashCode());
    EXPECT_EQ(4u + 80, pairs[1][0]->hashCode());
    EXPECT_EQ(4u + 1 + 8000, pairs[2][0]->hashCode());
    // A missing sub-expression equals another missing one but not a present one, so the comparison
    // has to handle null on either side.
    EXPECT_TRUE(keep(new DerefLambda(nullptr))->equals(keep(new DerefLambda(nullptr))));
    EXPECT_FALSE(keep(new DerefLambda(nullptr))->equals(pairs[0][0]));
}

}  // namespace
}  // namespace lambda_test
