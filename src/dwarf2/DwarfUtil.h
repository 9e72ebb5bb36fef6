// The DWARF location-expression calculator of the debugged program's 32-bit
// x86 code: a stack machine over unsigned 32-bit words that runs location
// expressions against the memory of the process it runs in
// (dwarf2/TargetMemory.h) and a register context supplied by its caller;
// with it the LEB128 codecs, the exception-frame pointer decoders, and the
// builders of small expressions.
//
// Everything is static; an evaluation keeps its state on the caller's stack
// and allocates nothing, so it may run on any thread.
//
// Location descriptions (frame bases and variable locations) come in two
// forms, told apart by their first byte:
//   - not 0: the whole byte string is one DWARF expression;
//   - 0: a location list follows from the second byte on, in the layout of
//     the .debug_loc section for 4-byte addresses (DWARF 2 to 4),
//     little-endian throughout:
//
//       offset  size  meaning
//       0       4     begin: first address of the range, relative to the base
//       4       4     end: address after the range, relative to the base
//       8       2     length L of the expression (absent in the two special
//                     entries below)
//       10      L     the expression valid in [base + begin, base + end)
//
//     begin 0xffffffff: a base-address selection entry; its end field is
//     the new base (8 bytes in all). begin 0 and end 0: the end of the list
//     (8 bytes). The base starts at 0. An expression never starts with the
//     byte 0 (no operation has that code), so the leading 0 is unambiguous.
//
// Untrusted input: expressions come from the debug information of the
// debugged program. An evaluation never reads outside the bytes it is given
// (an operand, entry or LEB128 number that would pass the end fails), never
// leaves them by a branch, and always ends (at most kOperationLimit
// operations). Memory reads of DW_OP_deref and friends do go to the
// addresses the expression computes: callers guard them (the bad-pointer
// guard of the address expressions).
#ifndef DWARF2_DWARFUTIL_H
#define DWARF2_DWARFUTIL_H

#include <cstdint>

#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class StringBuffer;
}

namespace _jyx_telva_dwarf2 {
namespace calculator {

// The registers of one frame of the debugged program, supplied by the code
// that binds the evaluation context (the run-time support inside the
// debugged program, or a test). Registers are numbered as DWARF numbers them
// for i386: 0 eax, 1 ecx, 2 edx, 3 ebx, 4 esp, 5 ebp, 6 esi, 7 edi, 8 eip.
class RegisterContext {
  public:
    virtual ~RegisterContext() {}
    // The frame's program counter.
    virtual uint32_t getPC() const = 0;
    // The content of a register; what an unknown number gives is the
    // context's choice.
    virtual uint32_t getRegister(uint32_t regno) const = 0;
    // The canonical frame address of the frame.
    virtual uint32_t getCFA() const = 0;
    // Called once by the holder that obtained the context from a frame
    // locator when it is done with it.
    virtual void release() = 0;
};

// Whatever can name the register context of the frame that the run-time
// support is currently looking at.
class ContextProvider {
  public:
    // The context, or null when there is none.
    virtual RegisterContext* getRegisterContext() const = 0;
    virtual ~ContextProvider() {}
};

struct ContextData {
    // The current context provider; null by default. Bound by the run-time
    // support inside the debugged program while it looks at a frame, read
    // by the stack-frame address expressions. Not per thread.
    static _jyx_telva_utl::LocalVariable<const ContextProvider*> current;
};

// What one evaluation may use besides its bytes and its initial value.
struct EvaluationContext {
    RegisterContext* registerContext;  // null: the register operations fail
    uint32_t loadShift;                // subtracted from the pc before it meets list ranges
    uint32_t frameBase;                // DW_OP_fbreg's base
    uint32_t objectAddress;            // DW_OP_push_object_address's value
};

class DwarfUtil {
  public:
    static const int kStackSize = 256;
    // A push onto this many entries fails, so at most 255 are ever used.
    static const int kMaxDepth = 255;
    static const unsigned kOperationLimit = 100000;

    typedef uint32_t Stack[kStackSize];

    // ---- Evaluation ------------------------------------------------------

    // The top of the stack after running the whole expression with the
    // initial value as the only entry and a context of zeros (no registers,
    // frame base 0); 0 when the evaluation fails. A null block yields the
    // initial value.
    static uint32_t computeDwarfExpr(const _jyx_telva_utl::ByteBlock& expression, uint32_t initial);

    // Runs [first, end) with `initial` as entry 0. Clears `failed` first and
    // sets it when an operation fails (the result is then 0). The result is
    // the top of the stack; 0 when the expression popped everything.
    static uint32_t computeDwarfExprInContext(const EvaluationContext& context,
                                              const uint8_t* first, const uint8_t* end,
                                              uint32_t initial, bool& failed);

    // Executes the operation at `cursor` in the expression [begin, end) and
    // moves the cursor past it and its operands, or to a branch target.
    // False, with the cursor and stack unspecified, when the operation
    // fails: unknown or unsupported code, too few entries, a full stack, an
    // operand or a branch target outside [begin, end], division by 0, a
    // register operation without register context.
    static bool execute_one_stack_operation(const EvaluationContext& context, const uint8_t* begin,
                                            const uint8_t* end, const uint8_t*& cursor,
                                            Stack& stack, int& depth);

    // Reads an unsigned LEB128 length L at `bytes`, evaluates the L bytes
    // after it with the initial value and stores the top in `result`.
    // Returns the bytes consumed (the LEB128 field plus L). A length field or
    // an expression passing `end` fails (`failed` set, result 0, nothing
    // consumed).
    static unsigned execute_length_prefixed_stack_op(const EvaluationContext& context,
                                                     const uint8_t* bytes, const uint8_t* end,
                                                     uint32_t initial, uint32_t& result,
                                                     bool& failed);

    // Evaluates a location description [first, end) (one expression, or a
    // list selected by the context's pc) with the initial value. A list
    // without register context yields 0 with `failed` set; a list with no
    // entry for the pc yields 0 without; an entry or a list passing `end`
    // yields 0 with `failed` set. An empty description yields 0.
    static uint32_t computeLocationBasedExpression(const EvaluationContext& context,
                                                   const uint8_t* first, const uint8_t* end,
                                                   uint32_t initial, bool& failed);

    // The address of a frame-relative object: the frame base evaluated in
    // `context` (initial value 0), then the location in a copy of `context`
    // with that frame base. 0 when either description is empty, when
    // either fails, and for a list without register context or entry.
    static uint32_t computeDwarfExprInFrame(const EvaluationContext& context,
                                            const _jyx_telva_utl::ByteBlock& frameBase,
                                            const _jyx_telva_utl::ByteBlock& location);

    // ---- Building expressions -------------------------------------------

    // An expression whose value is `expression`'s plus `offset` (with the
    // same initial value): `expression` itself for 0; the constant push
    // alone for an empty one; else its bytes, the push and DW_OP_plus.
    static _jyx_telva_utl::ByteBlock addToDwarfExpr(const _jyx_telva_utl::ByteBlock& expression,
                                                    int32_t offset);

    // One expression that pushes `value`: DW_OP_lit0 + v for 0 <= v < 32,
    // else DW_OP_consts and the signed LEB128 of v.
    template <class T>
    static _jyx_telva_utl::ByteBlock createDwarfSignedConstant(T value) {
        return signedConstant(int32_t(value));
    }

    // ---- Codecs -----------------------------------------------------------

    // LEB128 decoding into 32 bits (see the .cc for groups beyond the
    // fifth). The unbounded forms trust the caller that the number ends;
    // the bounded ones return 0 (and leave `out` alone) when it would pass
    // `end`. All return the number of bytes of the number.
    static unsigned read_uleb128(const uint8_t* bytes, uint32_t* out);
    static unsigned read_sleb128(const uint8_t* bytes, int32_t* out);
    static unsigned read_uleb128(const uint8_t* bytes, const uint8_t* end, uint32_t* out);
    static unsigned read_sleb128(const uint8_t* bytes, const uint8_t* end, int32_t* out);

    // Minimal encodings into `out` (room for 5 bytes); the byte count.
    static unsigned write_uleb128(uint8_t* out, uint32_t value);
    static unsigned write_sleb128(uint8_t* out, int32_t value);
    // The same appended to a buffer.
    static void writeULEB128(_jyx_telva_utl::StringBuffer& out, uint32_t value);
    static void writeSLEB128(_jyx_telva_utl::StringBuffer& out, int32_t value);

    // A 4-byte little-endian address; both return 4.
    static unsigned read_address(const uint8_t* bytes, uint32_t* out);
    static unsigned write_address(uint8_t* out, uint32_t value);
    static void writeAddress(_jyx_telva_utl::StringBuffer& out, uint32_t address);

    // ---- Encoded pointers (DW_EH_PE_*, Linux Standard Base) ---------------

    // The size of a pointer of that encoding: 0xff (omit) 0; by the low
    // three bits 0 and 3 give 4, 2 gives 2, 4 gives 8, the others 0.
    static unsigned size_of_encoded_value(uint8_t encoding);
    // Decodes one pointer at `p` and returns the position after it. A value
    // that is not 0 is made absolute: the address of its first byte is
    // added for pc-relative encodings, `base` for all others; the indirect
    // bit then replaces it by the word at that address. See the .cc for the
    // aligned and omitted forms and unknown formats.
    static const uint8_t* read_encoded_value_with_base(uint8_t encoding, uint32_t base,
                                                       const uint8_t* p, uint32_t* out);

    // The value with only its low 3, 5, 6 or 7 bytes kept.
    static uint64_t chop_high_bytes_3u(uint64_t value) { return value & 0xFFFFFFull; }
    static uint64_t chop_high_bytes_5u(uint64_t value) { return value & 0xFFFFFFFFFFull; }
    static uint64_t chop_high_bytes_6u(uint64_t value) { return value & 0xFFFFFFFFFFFFull; }
    static uint64_t chop_high_bytes_7u(uint64_t value) { return value & 0xFFFFFFFFFFFFFFull; }

  private:
    static _jyx_telva_utl::ByteBlock signedConstant(int32_t value);
};

// Operation codes the calculator and its users name.
enum DwarfOperation : uint8_t {
    DW_OP_addr = 0x03,
    DW_OP_deref = 0x06,
    DW_OP_const1u = 0x08,
    DW_OP_const1s = 0x09,
    DW_OP_const2u = 0x0a,
    DW_OP_const2s = 0x0b,
    DW_OP_const4u = 0x0c,
    DW_OP_const4s = 0x0d,
    DW_OP_const8u = 0x0e,
    DW_OP_const8s = 0x0f,
    DW_OP_constu = 0x10,
    DW_OP_consts = 0x11,
    DW_OP_dup = 0x12,
    DW_OP_drop = 0x13,
    DW_OP_over = 0x14,
    DW_OP_pick = 0x15,
    DW_OP_swap = 0x16,
    DW_OP_rot = 0x17,
    DW_OP_xderef = 0x18,
    DW_OP_abs = 0x19,
    DW_OP_and = 0x1a,
    DW_OP_div = 0x1b,
    DW_OP_minus = 0x1c,
    DW_OP_mod = 0x1d,
    DW_OP_mul = 0x1e,
    DW_OP_neg = 0x1f,
    DW_OP_not = 0x20,
    DW_OP_or = 0x21,
    DW_OP_plus = 0x22,
    DW_OP_plus_uconst = 0x23,
    DW_OP_shl = 0x24,
    DW_OP_shr = 0x25,
    DW_OP_shra = 0x26,
    DW_OP_xor = 0x27,
    DW_OP_bra = 0x28,
    DW_OP_eq = 0x29,
    DW_OP_ge = 0x2a,
    DW_OP_gt = 0x2b,
    DW_OP_le = 0x2c,
    DW_OP_lt = 0x2d,
    DW_OP_ne = 0x2e,
    DW_OP_skip = 0x2f,
    DW_OP_lit0 = 0x30,
    DW_OP_lit31 = 0x4f,
    DW_OP_reg0 = 0x50,
    DW_OP_reg31 = 0x6f,
    DW_OP_breg0 = 0x70,
    DW_OP_breg31 = 0x8f,
    DW_OP_regx = 0x90,
    DW_OP_fbreg = 0x91,
    DW_OP_bregx = 0x92,
    DW_OP_piece = 0x93,
    DW_OP_deref_size = 0x94,
    DW_OP_xderef_size = 0x95,
    DW_OP_nop = 0x96,
    DW_OP_push_object_address = 0x97,
    DW_OP_call_frame_cfa = 0x9c,
    DW_OP_stack_value = 0x9f,
};

}  // namespace calculator
}  // namespace _jyx_telva_dwarf2

#endif  // DWARF2_DWARFUTIL_H
