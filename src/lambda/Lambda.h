// Address expressions over the debugged program's memory: the common base,
// guarded in-memory evaluation and evaluation through the debugger.
//
// An address expression (Lambda) says how to find an address in the
// debugged program: a small immutable tree whose leaves are fixed
// addresses, frame positions and DWARF location descriptions, and whose
// inner nodes read a pointer, add an offset, index an array, run a DWARF
// expression or pick an element of a standard container. The kinds are in
// LambdaKinds.h and ContainerLambdas.h; their Tcl wire form is in
// LambdaTemplates.h.
//
// The debugged program is a 32-bit x86 program. Addresses, offsets, words
// and results are explicit 32-bit types and all arithmetic on them wraps;
// an address of 0 is never valid.
//
// Two ways to evaluate:
//   - compute(): in memory. Every read goes to the evaluating process's own
//     memory at the 32-bit address (dwarf2/TargetMemory.h): meant for the
//     code inside the debugged program, and for tests that map its memory
//     at the same addresses. An expression that cannot be evaluated (a
//     missing sub-expression, a bad pointer, an index outside a container)
//     fails: it jumps back to the innermost bad-pointer guard, or throws
//     "Unhandled C Exception" when no guard is active
//     (CExceptionHandler::throwCException). computeAndCheckCException runs
//     compute() under such a guard and answers a fallback instead; a memory
//     fault during the reads ends up there too.
//   - computeInGDB(): through the debugger, by Tcl commands of the
//     installation's script library evaluated in the current interpreter:
//       gdb_read_mem ADDRESS COUNT      the COUNT bytes at ADDRESS, as a
//                                       byte array
//       gdb_write_mem ADDRESS BYTES     writes the byte array BYTES at
//                                       ADDRESS
//       gdb_eval_silent TEXT x          the value of "*(long*)(ADDRESS)" or
//                                       "*(int*)(ADDRESS)", an integer
//       ::v2::compute_dwarf_expr_lambda INITIAL BYTES
//       ::v2::compute_local_variable_lambda START END BYTES
//       ::v2::updating_signal           the address of the signal whose
//                                       update the program stopped in, 0
//                                       for none
//     Whatever cannot be computed gives 0; errors of these commands are
//     thrown as the Exception that TclObject::eval_ex and the typed getters
//     throw. Every one of them may re-enter the program through Tcl.
//
// Lifetimes: expressions are objects of the model (object/Object.h). A new
// expression, from a constructor or a composition operation (deref, shift,
// index, dwarf, castToMostDerived), is held by nobody: a caller that keeps
// it takes a strong reference before control returns to the main loop,
// whose finalization pass would otherwise destroy it. Sub-expressions are
// held strongly, so one may be shared by many parents. Creating expressions
// belongs to the main thread; evaluating them does not create any and may
// run on any thread (the guard state is per thread; the list caches of
// ContainerLambdas.h are process-wide and unprotected).
#ifndef LAMBDA_LAMBDA_H
#define LAMBDA_LAMBDA_H

#include <cstdint>

#include "object/Object.h"
#include "tcl/Serializer.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace lambda {

class Lambda : public virtual _jyx_telva_object::DefaultObject,
               public _jyx_telva_tcl::utl::Serializable {
  public:
    ~Lambda() override;

    // The address, in the evaluating process's memory; fails (see above)
    // when it cannot be computed.
    virtual uint32_t compute() const = 0;
    // The 32-bit word stored at the address, in memory. The base version
    // fails on an address below 1024 or not a multiple of 4 without
    // reading, as DerefLambda does.
    virtual uint32_t computeDeref() const;
    // The address, found through the debugger; 0 when it cannot be computed.
    virtual uint32_t computeInGDB() const = 0;

    // Composition; each returns this expression or a new one held by
    // nobody. Base versions: a DerefLambda of this; this for an offset of 0,
    // else a ShiftLambda; an IndexLambda; a DwarfExprLambda.
    virtual const Lambda* deref() const;
    virtual const Lambda* shift(int32_t offset) const;
    virtual const Lambda* index(const Lambda* indexLambda, int elementSize) const;
    virtual const Lambda* dwarf(const _jyx_telva_utl::ByteBlock& expression) const;

    // Structural equality and hash (the kind, its numbers and its
    // sub-expressions, except where a kind says otherwise); false for null.
    virtual bool equals(const Lambda* other) const = 0;
    virtual uint32_t hashCode() const = 0;

    // The expression of the most derived object of which this expression's
    // object is a polymorphic subobject: its address plus the offset-to-top
    // word 8 bytes before the address point of its virtual table (Itanium
    // layout, 4-byte words).
    const Lambda* castToMostDerived() const;

    // compute() under the bad-pointer guard: `fallback` when a failure or a
    // memory fault interrupts it. Guards nest; an Exception passing through
    // (nothing in compute() throws one while the guard is active) leaves
    // the outer guard as it was.
    uint32_t computeAndCheckCException(uint32_t fallback) const;

    // Copies `count` bytes at computeInGDB()'s address into `destination`
    // through "gdb_read_mem". An answer of another length throws "Can not
    // read the whole object" and leaves `destination` untouched.
    void readMemoryInGDB(unsigned count, void* destination) const;
    // Writes the `count` bytes at `source` at computeInGDB()'s address
    // through "gdb_write_mem" (see impl::writeMemoryInGDB). An address of 0
    // (not computable) throws "Can not write the object: its address is not
    // known" and writes nothing.
    void writeMemoryInGDB(const void* source, unsigned count) const;
    // The long / int at computeInGDB()'s address, through "gdb_eval_silent".
    int32_t computePointedLongInGDB() const;
    int32_t computePointedIntegerInGDB() const;

    // Function objects for hashed collections of expressions.
    struct HashFunc {
        uint32_t operator()(const Lambda* lambda) const {
            return lambda == nullptr ? 0 : lambda->hashCode();
        }
    };
    struct EqualFunc {
        bool operator()(const Lambda* a, const Lambda* b) const {
            if (a == b) return true;
            if (a == nullptr || b == nullptr) return false;
            return a->equals(b);
        }
    };

    // What an in-memory evaluation does when it cannot go on: jumps to the
    // innermost guard or throws "Unhandled C Exception". Never returns.
    [[noreturn]] static void fail();
};

// A sub-expression held by its parent.
typedef _jyx_telva_object::ConstObjRef<Lambda> LambdaRef;

namespace impl {

// In-memory helpers of the kinds.
// The word at a pointer found in memory: fails on an address below 1024 or
// not a multiple of 4, before reading.
uint32_t readPointedWord(uint32_t address);

// Debugger reads at a known address (the forms of Lambda's members).
// While a DebuggerReadBatch lives on the calling thread, readMemoryInGDB
// serves reads of up to kDebuggerReadBlock bytes from aligned blocks of
// that size, each read from the debugger once per batch: a batch of
// watches over the elements of one container asks the debugger once per
// block instead of once per element. A block the debugger cannot read
// whole is not kept: reads in it go to the debugger as asked, so they
// answer and fail exactly as without the batch.
void readMemoryInGDB(uint32_t address, unsigned count, void* destination);
// Writes `count` bytes from `source` at `address` of the program through
// "gdb_write_mem"; the debugger's error is thrown (nothing written then).
// The program's memory has changed: the thread's DebuggerReadBatch, if
// any, forgets every block and answer it kept, so later reads see the
// bytes written.
void writeMemoryInGDB(uint32_t address, const void* source, unsigned count);
uint32_t readWordInGDB(uint32_t address);
int32_t pointedLongInGDB(uint32_t address);
int32_t pointedIntegerInGDB(uint32_t address);
// ask(command), the answer of a debugger command that reads the stopped
// program (pointedLongInGDB's, an address computation's). While a
// DebuggerReadBatch lives, an answer is kept by the command's text and
// serves the same command again: the watches of a batch share their
// containers' and objects' addresses, asked of the debugger once. An
// error is thrown as ask throws it and not kept.
uint32_t keptDebuggerAnswer(const _jyx_telva_tcl::utl::TclObject& command,
                            uint32_t (*ask)(const _jyx_telva_tcl::utl::TclObject&));

enum : unsigned { kDebuggerReadBlock = 256 };

// The reads through the debugger of one stopped state of the program: the
// program's memory and frames must not change while one lives. Batches nest
// (the outermost one's blocks and answers serve all); the kept blocks are
// dropped with the outermost, and when there are more than 4096 of them
// (1 MiB); the kept answers likewise, beyond 65536.
class DebuggerReadBatch {
  public:
    DebuggerReadBatch();
    ~DebuggerReadBatch();
    DebuggerReadBatch(const DebuggerReadBatch&) = delete;
    DebuggerReadBatch& operator=(const DebuggerReadBatch&) = delete;
};

// The hash of a possibly null sub-expression, and equality of two possibly
// null ones (the first one's equals is asked).
inline uint32_t hashOf(const Lambda* lambda) { return Lambda::HashFunc()(lambda); }
inline bool sameLambda(const Lambda* a, const Lambda* b) { return Lambda::EqualFunc()(a, b); }
// Whether `other` is of exactly the dynamic type of `self`.
bool sameKind(const Lambda* self, const Lambda* other);

}  // namespace impl

}  // namespace lambda
}  // namespace _jyx_telva_v2

#endif  // LAMBDA_LAMBDA_H
