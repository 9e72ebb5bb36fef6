// Reads of the debugged program's memory by in-memory evaluation.
//
// The debugged program is a 32-bit x86 program: its addresses are 32-bit
// values, and code that evaluates inside it (or in a process that mapped its
// memory at the same addresses, as the tests do) reads an address A at the
// host address A. Reads are little-endian and need no alignment.
//
// An address that is not mapped raises SIGSEGV, which the bad-pointer guard
// of the address expressions turns into a fallback value
// (utl/Exception.h, CExceptionHandler). The reads are therefore left
// uninstrumented by the sanitizers: a wild address must fault as it would in
// the debugged program, not be reported as a bug of the reader.
#ifndef DWARF2_TARGETMEMORY_H
#define DWARF2_TARGETMEMORY_H

#include <cstdint>

namespace _jyx_telva_dwarf2 {
namespace memory {

typedef uint32_t __attribute__((aligned(1), may_alias)) UnalignedWord;
typedef uint16_t __attribute__((aligned(1), may_alias)) UnalignedHalf;

// The 32-bit word, 16-bit half-word or byte at `address`.
__attribute__((no_sanitize("address", "undefined"))) inline uint32_t readWord(uint32_t address) {
    return *reinterpret_cast<const volatile UnalignedWord*>(uintptr_t(address));
}
__attribute__((no_sanitize("address", "undefined"))) inline uint32_t readHalf(uint32_t address) {
    return *reinterpret_cast<const volatile UnalignedHalf*>(uintptr_t(address));
}
__attribute__((no_sanitize("address", "undefined"))) inline uint32_t readByte(uint32_t address) {
    return *reinterpret_cast<const volatile uint8_t*>(uintptr_t(address));
}

}  // namespace memory
}  // namespace _jyx_telva_dwarf2

#endif  // DWARF2_TARGETMEMORY_H
