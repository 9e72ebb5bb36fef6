// The evaluator: one operation, whole expressions, location lists and
// frame-relative objects. The codecs and builders are in DwarfCodecs.cc.
#include "dwarf2/DwarfUtil.h"

#include <climits>
#include <cstring>

#include "dwarf2/TargetMemory.h"

namespace _jyx_telva_dwarf2 {
namespace calculator {

using _jyx_telva_utl::ByteBlock;

// Null until a provider is bound, so readers have to expect a null pointer.
_jyx_telva_utl::LocalVariable<const ContextProvider*> ContextData::current(nullptr);

namespace {

// Operand bytes of an expression, little-endian and unaligned.
inline uint32_t operand16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t operand32(const uint8_t* p) {
    // Copied with memcpy because the operand may start at any address, where a direct 32-bit load
    // through a cast pointer would be undefined.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The value DW_OP_deref_size and DW_OP_xderef_size read: 1 and 2 bytes
// zero-extended, 3 the low 24 bits of the word, 4 to 8 the word (wider
// values are cut to the stack's 32 bits). False for 0 and above 8.
inline bool readSized(uint32_t address, uint32_t size, uint32_t& value) {
    switch (size) {
        case 1:
            value = memory::readByte(address);
            return true;
        case 2:
            value = memory::readHalf(address);
            return true;
        case 3:
            // The whole word is read and its top byte cleared: 0x11223344 gives 0x223344.
            value = memory::readWord(address) & 0xFFFFFFu;
            return true;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            value = memory::readWord(address);
            return true;
        default:
            return false;
    }
}

}  // namespace

// Decodes the operation at cursor and applies it to the stack. The caller must ensure cursor <
// end, since the opcode is read untested. On true, cursor stands at the next operation or the jump
// target. On false, cursor is unchanged, but the stack and depth may already have been altered, so
// the evaluation has to be given up. Operations that push one value leave through `push`; those
// that work on the stack in place break out of the switch.
bool DwarfUtil::execute_one_stack_operation(const EvaluationContext& context, const uint8_t* begin,
                                            const uint8_t* end, const uint8_t*& cursor,
                                            Stack& stack, int& depth) {
    const uint8_t* p = cursor;
    const uint8_t op = *p++;
    // Declared ahead of the first goto, because a jump may not pass an initialised variable in the
    // same scope. The braces around many cases below serve the same rule.
    uint32_t value = 0;  // what the operation pushes, at `push`

// The operation needs n entries / n operand bytes.
#define NEED_DEPTH(n) \
    if (depth < (n)) return false
// Compares the bytes left with n rather than forming p + n, which could lie beyond the end.
#define NEED_OPERAND(n) \
    if (end - p < (n)) return false
// A LEB128 operand that must end inside the expression.
#define ULEB(var)                                      \
    uint32_t var;                                      \
    {                                                  \
        unsigned length_ = read_uleb128(p, end, &var); \
        if (length_ == 0) return false;                \
        p += length_;                                  \
    }
// Like ULEB, this declares its variable in the surrounding scope and leaves p after the number, so
// consecutive operands are read by consecutive uses.
#define SLEB(var)                                      \
    int32_t var;                                       \
    {                                                  \
        unsigned length_ = read_sleb128(p, end, &var); \
        if (length_ == 0) return false;                \
        p += length_;                                  \
    }

    // The three families of 32 opcodes carry their number in the opcode itself, so they are
    // handled by range before the switch: DW_OP_lit0 + 5 pushes 5.
    if (op >= DW_OP_lit0 && op <= DW_OP_lit31) {
        value = op - DW_OP_lit0;
        goto push;
    }
    if (op >= DW_OP_reg0 && op <= DW_OP_reg31) {
        if (context.registerContext == nullptr) return false;
        // Pushes the content of the register, the same result as the matching DW_OP_breg operation
        // with offset 0.
        value = context.registerContext->getRegister(op - DW_OP_reg0);
        goto push;
    }
    if (op >= DW_OP_breg0 && op <= DW_OP_breg31) {
        SLEB(offset);
        if (context.registerContext == nullptr) return false;
        // The sum wraps modulo 2^32, which makes negative offsets work: a register holding 0x1000
        // with offset -8 gives 0xFF8.
        value = context.registerContext->getRegister(op - DW_OP_breg0) + uint32_t(offset);
        goto push;
    }

    switch (op) {
        // On a 32-bit stack the signed and unsigned forms have the same bits. An address is pushed
        // as it stands in the expression; loadShift is not added.
        case DW_OP_addr:
        case DW_OP_const4u:
        case DW_OP_const4s:
            NEED_OPERAND(4);
            value = operand32(p);
            p += 4;
            goto push;
        case DW_OP_const1u:
            NEED_OPERAND(1);
            value = *p++;
            goto push;
        case DW_OP_const1s:
            NEED_OPERAND(1);
            // The narrowing cast brings in the sign and the widening one extends it: 0xFE becomes
            // 0xFFFFFFFE, that is -2.
            value = uint32_t(int32_t(int8_t(*p++)));
            goto push;
        case DW_OP_const2u:
            NEED_OPERAND(2);
            value = operand16(p);
            p += 2;
            goto push;
        case DW_OP_const2s:
            NEED_OPERAND(2);
            value = uint32_t(int32_t(int16_t(operand16(p))));
            p += 2;
            goto push;
        case DW_OP_const8u:
        case DW_OP_const8s:
            NEED_OPERAND(8);
            // The low word comes first and is kept; the high word is dropped, but all eight bytes
            // are skipped.
            value = operand32(p);
            p += 8;
            goto push;
        case DW_OP_constu: {
            ULEB(v);
            value = v;
            goto push;
        }
        case DW_OP_consts: {
            SLEB(v);
            value = uint32_t(v);
            goto push;
        }
        case DW_OP_dup:
            NEED_DEPTH(1);
            value = stack[depth - 1];
            goto push;
        case DW_OP_drop:
            NEED_DEPTH(1);
            --depth;
            break;
        case DW_OP_over:
            NEED_DEPTH(2);
            value = stack[depth - 2];
            goto push;
        case DW_OP_pick: {
            NEED_OPERAND(1);
            int i = *p++;
            // Index 0 is the top, so pick 0 equals DW_OP_dup and pick 1 equals DW_OP_over. An
            // index at or beyond the depth fails.
            if (i >= depth) return false;
            value = stack[depth - 1 - i];
            goto push;
        }
        case DW_OP_swap: {
            NEED_DEPTH(2);
            uint32_t top = stack[depth - 1];
            stack[depth - 1] = stack[depth - 2];
            stack[depth - 2] = top;
            break;
        }
        case DW_OP_rot: {
            // [.., third, second, top] -> [.., top, third, second]
            NEED_DEPTH(3);
            uint32_t top = stack[depth - 1];
            stack[depth - 1] = stack[depth - 2];
            stack[depth - 2] = stack[depth - 3];
            stack[depth - 3] = top;
            break;
        }
        case DW_OP_deref:
            NEED_DEPTH(1);
            stack[depth - 1] = memory::readWord(stack[depth - 1]);
            break;
        case DW_OP_xderef:
            // The address-space identifier under the address is ignored.
            NEED_DEPTH(2);
            // After the decrement stack[depth] still holds the old top, the address. The word read
            // replaces the identifier below it, so two entries become one.
            --depth;
            stack[depth - 1] = memory::readWord(stack[depth]);
            break;
        case DW_OP_deref_size:
        case DW_OP_xderef_size: {
            NEED_OPERAND(1);
            uint32_t size = *p++;
            NEED_DEPTH(op == DW_OP_deref_size ? 1 : 2);
            if (op == DW_OP_xderef_size) {
                --depth;
                // Moves the address down over the identifier, after which both operations continue
                // alike with the address on top.
                stack[depth - 1] = stack[depth];
            }
            if (!readSized(stack[depth - 1], size, value)) return false;
            stack[depth - 1] = value;
            break;
        }
        case DW_OP_abs: {
            NEED_DEPTH(1);
            int32_t v = int32_t(stack[depth - 1]);
            // INT32_MIN has no positive counterpart and negating it would overflow, so it stays as
            // it is.
            if (v < 0 && v != INT32_MIN) stack[depth - 1] = uint32_t(-v);
            break;
        }
        case DW_OP_neg:
            NEED_DEPTH(1);
            // Unsigned subtraction wraps, so this is defined for 0x80000000 too, which gives
            // itself.
            stack[depth - 1] = 0u - stack[depth - 1];
            break;
        case DW_OP_not:
            NEED_DEPTH(1);
            stack[depth - 1] = ~stack[depth - 1];
            break;
        case DW_OP_plus_uconst: {
            ULEB(v);
            NEED_DEPTH(1);
            stack[depth - 1] += v;
            break;
        }
        case DW_OP_and:
        case DW_OP_div:
        case DW_OP_minus:
        case DW_OP_mod:
        case DW_OP_mul:
        case DW_OP_or:
        case DW_OP_plus:
        case DW_OP_shl:
        case DW_OP_shr:
        case DW_OP_shra:
        case DW_OP_xor:
        case DW_OP_eq:
        case DW_OP_ge:
        case DW_OP_gt:
        case DW_OP_le:
        case DW_OP_lt:
        case DW_OP_ne: {
            // The former second entry is the left operand, the top the right.
            NEED_DEPTH(2);
            // Each operand is kept in two views: unsigned for arithmetic that may wrap, signed for
            // ordering, division and the arithmetic shift. With 7 below 2 on the stack,
            // DW_OP_minus gives 5.
            const uint32_t s = stack[depth - 2];
            const uint32_t t = stack[depth - 1];
            const int32_t ss = int32_t(s);
            const int32_t st = int32_t(t);
            uint32_t r;
            switch (op) {
                // clang-format off
                case DW_OP_and:   r = s & t; break;
                case DW_OP_minus: r = s - t; break;
                case DW_OP_mul:   r = s * t; break;
                case DW_OP_or:    r = s | t; break;
                case DW_OP_plus:  r = s + t; break;
                // C++ leaves shifts by 32 or more undefined, hence the remainder; a count of 33
                // shifts by 1.
                case DW_OP_shl:   r = s << (t % 32); break;
                case DW_OP_shr:   r = s >> (t % 32); break;
                case DW_OP_shra:  r = uint32_t(ss >> (t % 32)); break;
                case DW_OP_xor:   r = s ^ t; break;
                // Comparisons push 1 or 0. The ordering ones are signed, so 0xFFFFFFFF counts as
                // -1 and is less than 0.
                case DW_OP_eq:    r = s == t; break;
                case DW_OP_ge:    r = ss >= st; break;
                case DW_OP_gt:    r = ss > st; break;
                case DW_OP_le:    r = ss <= st; break;
                case DW_OP_lt:    r = ss < st; break;
                case DW_OP_ne:    r = s != t; break;
                // clang-format on
                default:  // DW_OP_div, DW_OP_mod: signed, truncating
                    // Both cases are undefined in C++ and could trap, so they fail the operation.
                    // Otherwise -7 and 2 give -3 for the quotient and -1 for the remainder.
                    if (st == 0 || (ss == INT32_MIN && st == -1)) return false;
                    r = uint32_t(op == DW_OP_div ? ss / st : ss % st);
                    break;
            }
            // The result takes the place of the left operand, leaving one entry fewer.
            --depth;
            stack[depth - 1] = r;
            break;
        }
        case DW_OP_bra:
        case DW_OP_skip: {
            NEED_OPERAND(2);
            // Signed, so jumps can go backwards. An offset of -3 leads back to this operation's
            // own opcode, since opcode and operand take three bytes.
            int32_t offset = int16_t(operand16(p));
            p += 2;
            bool jump = true;
            if (op == DW_OP_bra) {
                NEED_DEPTH(1);
                // The condition is popped whether or not the jump is taken.
                jump = stack[--depth] != 0;
            }
            // The range is checked just for jumps that are taken; a branch not taken may carry any
            // offset.
            if (jump) {
                // Counted from the byte after the operand; the end itself is
                // a fine target (the expression is then done).
                if (offset < begin - p || offset > end - p) return false;
                p += offset;
            }
            break;
        }
        case DW_OP_regx: {
            ULEB(regno);
            if (context.registerContext == nullptr) return false;
            value = context.registerContext->getRegister(regno);
            goto push;
        }
        case DW_OP_fbreg: {
            SLEB(offset);
            // The frame base comes from the context, where computeDwarfExprInFrame puts it. Under
            // computeDwarfExpr it is 0, so the offset itself is pushed.
            value = context.frameBase + uint32_t(offset);
            goto push;
        }
        case DW_OP_bregx: {
            // The register number comes first, then the offset; both are variable in length, so
            // they must be read in this order.
            ULEB(regno);
            SLEB(offset);
            if (context.registerContext == nullptr) return false;
            value = context.registerContext->getRegister(regno) + uint32_t(offset);
            goto push;
        }
        case DW_OP_nop:
            break;
        case DW_OP_push_object_address:
            value = context.objectAddress;
            goto push;
        case DW_OP_call_frame_cfa:
            // Unlike the register operations, this one doesn't fail without a register context but
            // pushes 0.
            value = context.registerContext != nullptr ? context.registerContext->getCFA() : 0;
            goto push;
        default:
            // Reserved codes, DW_OP_piece, the calls, TLS, DW_OP_stack_value
            // and everything later: not supported.
            return false;
    }
    // The caller's cursor is written just here and after a push, so a failed operation leaves it
    // on its opcode.
    cursor = p;
    return true;

// Common exit for operations that push one value. A full stack fails before anything is stored.
push:
    if (depth >= kMaxDepth) return false;
    stack[depth++] = value;
    cursor = p;
    return true;

#undef NEED_DEPTH
#undef NEED_OPERAND
#undef ULEB
#undef SLEB
}

// Runs the operations from first to end and returns the top entry. The stack starts with `initial`
// as its one entry, so an empty expression returns it, and with initial 0x100 a DW_OP_plus_uconst
// of 8 gives 0x108. On failure the result is 0 and `failed` is set.
uint32_t DwarfUtil::computeDwarfExprInContext(const EvaluationContext& context,
                                              const uint8_t* first, const uint8_t* end,
                                              uint32_t initial, bool& failed) {
    failed = false;
    Stack stack;
    stack[0] = initial;
    int depth = 1;
    const uint8_t* cursor = first;
    unsigned operations = 0;
    while (cursor < end) {
        // Backward jumps can make an expression loop forever, so the count of executed operations
        // is bounded, not its length. An expression that finishes with exactly kOperationLimit
        // operations still succeeds.
        if (operations == kOperationLimit ||
            !execute_one_stack_operation(context, first, end, cursor, stack, depth)) {
            failed = true;
            return 0;
        }
        ++operations;
    }
    // An expression may drop everything, the initial entry included; that gives 0 without counting
    // as a failure.
    return depth >= 1 ? stack[depth - 1] : 0;
}

// Evaluates without registers, frame or object, so operations that need a register fail. The
// failure flag is not passed on: a result of 0 may be a real value or a failure.
uint32_t DwarfUtil::computeDwarfExpr(const ByteBlock& expression, uint32_t initial) {
    const EvaluationContext context = {nullptr, 0, 0, 0};
    const uint8_t* first = expression.getData();
    bool failed;
    return computeDwarfExprInContext(context, first, first + expression.getLength(), initial,
                                     failed);
}

// Evaluates a block made of a ULEB128 length and that many bytes of expression. Returns the bytes
// the block takes, prefix included, or 0 if the block doesn't fit before `end`. A block that fits
// but fails to evaluate still returns its size with `failed` set, so the caller can step over it:
// length 3 with a one-byte prefix returns 4.
unsigned DwarfUtil::execute_length_prefixed_stack_op(const EvaluationContext& context,
                                                     const uint8_t* bytes, const uint8_t* end,
                                                     uint32_t initial, uint32_t& result,
                                                     bool& failed) {
    result = 0;
    failed = true;
    if (bytes == nullptr || bytes >= end) return 0;
    uint32_t length;
    unsigned prefix = read_uleb128(bytes, end, &length);
    // The length is checked against the bytes left before first + length is formed.
    if (prefix == 0 || uint64_t(end - (bytes + prefix)) < length) return 0;
    const uint8_t* first = bytes + prefix;
    result = computeDwarfExprInContext(context, first, first + length, initial, failed);
    return prefix + length;
}

// Accepts either a plain expression or, when the first byte is 0, a location list whose entries
// are each valid for a range of the pc. From a list, the first entry that covers the pc is
// evaluated. An empty input gives 0 without failure.
uint32_t DwarfUtil::computeLocationBasedExpression(const EvaluationContext& context,
                                                   const uint8_t* first, const uint8_t* end,
                                                   uint32_t initial, bool& failed) {
    failed = false;
    if (first == nullptr || first >= end) return 0;
    if (*first != 0) return computeDwarfExprInContext(context, first, end, initial, failed);

    failed = true;  // until an entry is taken or the list ends properly
    if (context.registerContext == nullptr) return 0;
    // The ranges in the list don't include the load shift, so it is taken off the pc before
    // comparing.
    const uint32_t pc = context.registerContext->getPC() - context.loadShift;
    uint32_t base = 0;
    const uint8_t* p = first + 1;
    for (;;) {
        // A list that runs out of bytes before its closing entry returns with `failed` still set.
        if (end - p < 8) return 0;
        const uint32_t begin = operand32(p);
        const uint32_t finish = operand32(p + 4);
        p += 8;
        // This entry covers no range: its second word becomes the base added to the ranges that
        // follow. It has no length or expression, so the loop must go on before those are read.
        if (begin == 0xFFFFFFFFu) {
            base = finish;
            continue;
        }
        // Two zero words close the list. No entry covered the pc, which gives 0 and is not a
        // failure. This pair has no length field either.
        if (begin == 0 && finish == 0) {
            failed = false;
            return 0;
        }
        if (end - p < 2) return 0;
        const uint32_t length = operand16(p);
        p += 2;
        if (end - p < int64_t(length)) return 0;
        // The end is exclusive: with base 0x1000, an entry from 0x10 to 0x20 covers 0x1010 up to
        // 0x101F.
        if (base + begin <= pc && pc < base + finish) {
            return computeDwarfExprInContext(context, p, p + length, initial, failed);
        }
        // Steps over the expression of an entry that doesn't cover the pc, to reach the next pair
        // of words.
        p += length;
    }
}

// Works in two steps: the frame base is evaluated first, then the location with that address as
// its frame base. A frame base of 0x7F00 and a location of DW_OP_fbreg -8 give 0x7EF8. An empty
// block or a failure in either step gives 0.
uint32_t DwarfUtil::computeDwarfExprInFrame(const EvaluationContext& context,
                                            const ByteBlock& frameBase, const ByteBlock& location) {
    if (frameBase.getLength() == 0 || location.getLength() == 0) return 0;
    bool failed;
    const uint8_t* base = frameBase.getData();
    const uint32_t frameAddress =
        computeLocationBasedExpression(context, base, base + frameBase.getLength(), 0, failed);
    if (failed) return 0;
    // Same registers, load shift and object address as the caller's context; just the frame base
    // is replaced, and the caller's context stays unchanged.
    const EvaluationContext inFrame = {context.registerContext, context.loadShift, frameAddress,
                                       context.objectAddress};
    const uint8_t* bytes = location.getData();
    const uint32_t address =
        computeLocationBasedExpression(inFrame, bytes, bytes + location.getLength(), 0, failed);
    return failed ? 0 : address;
}

}  // namespace calculator
}  // namespace _jyx_telva_dwarf2
