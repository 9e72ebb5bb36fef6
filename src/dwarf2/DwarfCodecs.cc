// LEB128 and address codecs, encoded pointers, and the builders of small
// expressions.
#include <cstring>

#include "dwarf2/DwarfUtil.h"
#include "dwarf2/TargetMemory.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_dwarf2 {
namespace calculator {

using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::StringBuffer;

namespace {

// LEB128 decoding: 7-bit groups, least significant first, while bit 7 of
// the byte is set. The values are 32-bit: group k lands at bit (7k mod 32)
// and what passes bit 31 is dropped, so an overlong encoding (more groups
// than 32 bits need) still decodes to some value and never shifts by 32 or
// more. A signed number is sign-extended from bit 6 of its last group when
// the groups took fewer than 32 bits.
//
// With `end` null the number is trusted to end; otherwise a number that
// would pass `end` gives 0 bytes.
template <bool Signed>
unsigned decodeLeb128(const uint8_t* bytes, const uint8_t* end, uint32_t* out) {
    uint32_t result = 0;
    unsigned shift = 0;
    unsigned count = 0;
    uint8_t byte;
    do {
        if (end != nullptr && bytes + count >= end) return 0;
        byte = bytes[count++];
        result |= uint32_t(byte & 0x7F) << (shift % 32);
        shift += 7;
    } while (byte & 0x80);
    if (Signed && shift < 32 && (byte & 0x40)) result |= ~0u << shift;
    *out = result;
    return count;
}

}  // namespace

unsigned DwarfUtil::read_uleb128(const uint8_t* bytes, uint32_t* out) {
    return decodeLeb128<false>(bytes, nullptr, out);
}

unsigned DwarfUtil::read_sleb128(const uint8_t* bytes, int32_t* out) {
    uint32_t value;
    unsigned count = decodeLeb128<true>(bytes, nullptr, &value);
    *out = int32_t(value);
    return count;
}

unsigned DwarfUtil::read_uleb128(const uint8_t* bytes, const uint8_t* end, uint32_t* out) {
    if (bytes == nullptr || end == nullptr) return 0;
    return decodeLeb128<false>(bytes, end, out);
}

unsigned DwarfUtil::read_sleb128(const uint8_t* bytes, const uint8_t* end, int32_t* out) {
    if (bytes == nullptr || end == nullptr) return 0;
    uint32_t value;
    unsigned count = decodeLeb128<true>(bytes, end, &value);
    if (count != 0) *out = int32_t(value);
    return count;
}

unsigned DwarfUtil::write_uleb128(uint8_t* out, uint32_t value) {
    unsigned count = 0;
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) byte |= 0x80;
        out[count++] = byte;
    } while (value != 0);
    return count;
}

unsigned DwarfUtil::write_sleb128(uint8_t* out, int32_t value) {
    unsigned count = 0;
    for (;;) {
        uint8_t byte = uint32_t(value) & 0x7F;
        value >>= 7;  // arithmetic
        bool done = (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
        if (!done) byte |= 0x80;
        out[count++] = byte;
        if (done) return count;
    }
}

namespace {
// Appends what `encode` writes into 5 reserved bytes.
template <class Encode>
void appendEncoded(StringBuffer& out, Encode encode) {
    out.expand(out.getLength() + 5);
    out.advanceCursor(encode(reinterpret_cast<uint8_t*>(out.getCursor())));
}
}  // namespace

void DwarfUtil::writeULEB128(StringBuffer& out, uint32_t value) {
    appendEncoded(out, [value](uint8_t* at) { return write_uleb128(at, value); });
}

void DwarfUtil::writeSLEB128(StringBuffer& out, int32_t value) {
    appendEncoded(out, [value](uint8_t* at) { return write_sleb128(at, value); });
}

unsigned DwarfUtil::read_address(const uint8_t* bytes, uint32_t* out) {
    *out = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
    return 4;
}

unsigned DwarfUtil::write_address(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(value >> (8 * i));
    return 4;
}

void DwarfUtil::writeAddress(StringBuffer& out, uint32_t address) {
    out.expand(out.getLength() + 4);
    out.advanceCursor(write_address(reinterpret_cast<uint8_t*>(out.getCursor()), address));
}

// ---- Encoded pointers ------------------------------------------------------
//
// The encoding byte: the low four bits give the format, bits 4 to 6 what the
// value is relative to, bit 7 an indirection. 0xff means "omitted", 0x50
// "aligned" (a 4-byte value at the next multiple of 4, taken as it is).

unsigned DwarfUtil::size_of_encoded_value(uint8_t encoding) {
    if (encoding == 0xFF) return 0;
    switch (encoding & 0x07) {
        case 0:
        case 3:
            return 4;
        case 2:
            return 2;
        case 4:
            return 8;
        default:
            return 0;
    }
}

const uint8_t* DwarfUtil::read_encoded_value_with_base(uint8_t encoding, uint32_t base,
                                                       const uint8_t* p, uint32_t* out) {
    if (encoding == 0x50) {
        const uint8_t* aligned =
            reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
        read_address(aligned, out);
        return aligned + 4;
    }
    if (encoding == 0xFF) return p;

    uint32_t value;
    const uint8_t* after = p;
    switch (encoding & 0x0F) {
        case 0x0:  // absptr
        case 0x3:  // udata4
        case 0xB:  // sdata4
            after += read_address(p, &value);
            break;
        case 0x1:  // uleb128
            after += read_uleb128(p, &value);
            break;
        case 0x2:  // udata2
            value = uint32_t(p[0]) | uint32_t(p[1]) << 8;
            after += 2;
            break;
        case 0xA:  // sdata2
            value = uint32_t(int32_t(int16_t(uint16_t(p[0] | p[1] << 8))));
            after += 2;
            break;
        case 0x4:  // udata8, sdata8: the low 4 bytes
        case 0xC:
            read_address(p, &value);
            after += 8;
            break;
        case 0x9: {  // sleb128
            int32_t v;
            after += read_sleb128(p, &v);
            value = uint32_t(v);
            break;
        }
        default:
            *out = 0;
            return p;
    }
    if (value != 0) {
        if (((encoding >> 4) & 0x07) == 1) {
            value += uint32_t(reinterpret_cast<uintptr_t>(p));  // pc-relative
        } else {
            value += base;
        }
        if (encoding & 0x80) value = memory::readWord(value);
    }
    *out = value;
    return after;
}

// ---- Builders ------------------------------------------------------------------

ByteBlock DwarfUtil::signedConstant(int32_t value) {
    uint8_t bytes[6];
    if (value >= 0 && value < 32) {
        bytes[0] = uint8_t(DW_OP_lit0 + value);
        return ByteBlock(bytes, 1);
    }
    bytes[0] = DW_OP_consts;
    return ByteBlock(bytes, 1 + write_sleb128(bytes + 1, value));
}

ByteBlock DwarfUtil::addToDwarfExpr(const ByteBlock& expression, int32_t offset) {
    if (offset == 0) return expression;
    ByteBlock push = signedConstant(offset);
    if (expression.getLength() == 0) return push;
    const uint8_t plus = DW_OP_plus;
    return expression + push + ByteBlock(&plus, 1);
}

}  // namespace calculator
}  // namespace _jyx_telva_dwarf2
