// The data bytes of a TLM generic payload, read through a read policy of
// Light.h from two address expressions: where the payload's data pointer
// or first byte lies, and where its byte count lies.
//
//   accessor                 value    reads
//   PayloadDataAccess<P>     BitSet   the 4-byte count at `length`, the 4-byte
//                                     pointer at `data`, then at most 1024
//                                     bytes there (8 bits per byte, byte k
//                                     in bits 8k..8k+7, least significant
//                                     first)
//   MemoryAccess<P, T>       String   the count (T: 1, 2, 4 or 8 bytes) at
//                                     `length`, then at most 254 bytes at
//                                     `data`, the first byte's address
//                                     (m_data dereferenced), as text
//
// PayloadDataAccess: a count of 0 is the bad-address report (a payload
// without data has nothing to show); on the trace policy so are the count's
// and the pointer's locations and the pointer itself at 1023 or below.
//
// MemoryAccess: a count of 0 or a first byte at address 0 is the null
// String (nothing to show); on the trace policy a count location or a first
// byte at 1023 or below (other than 0) is the bad-address report. Its text
// is "0x" and two lower-case hexadecimal digits per byte, the lowest
// address first, or, with a bus width, the bytes as bus-width words through
// BitSetBase::toString (base 16, unsigned, the width as its group width:
// words of busWidth / 8 bytes joined by "_", lowest address first).
//
// The bytes are copied onto the stack before anything is allocated: a
// fault caught by the bad-pointer guard (utl/Exception.h) jumps over no
// object that owns memory.
//
// Lifetimes: each accessor holds its expressions strongly.
#ifndef ACCESS_PAYLOADACCESS_H
#define ACCESS_PAYLOADACCESS_H

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "access/ContainerAccess.h"
#include "access/Light.h"
#include "lambda/Lambda.h"
#include "utl/BitSet.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace access {

// The address an expression computes on the policy's side, unchecked.
template <class Policy>
uint32_t computeAddress(const lambda::Lambda* expression) {
    if constexpr (std::is_same<Policy, watch::Access>::value) {
        return expression->computeInGDB();
    } else {
        return expression->compute();
    }
}

template <class Policy>
class PayloadDataAccess {
  public:
    // The most bytes one read takes of a payload.
    enum : uint32_t { maxBytes = 1024 };

    PayloadDataAccess(const lambda::Lambda* data, const lambda::Lambda* length)
        : data(data), length(length) {}

    _jyx_telva_utl::BitSet read() const {
        unsigned char bytes[maxBytes];
        const uint32_t count = readBytes(bytes);
        _jyx_telva_utl::BitSet set;
        set.init(8 * count);
        for (uint32_t i = 0; i < count; ++i) set.getMutableBits()[i] = bytes[i];
        return set;
    }

    const lambda::Lambda* getData() const { return data; }
    const lambda::Lambda* getLength() const { return length; }

  protected:
    // Copies the payload's first bytes (at most maxBytes) into `bytes`;
    // their count.
    uint32_t readBytes(unsigned char* bytes) const {
        uint32_t count = readFieldWord<Policy>(length);
        if (count == 0) badAddress();
        if (count > maxBytes) count = maxBytes;
        const uint32_t pointer = readFieldWord<Policy>(data);
        Policy::checkPointer(pointer);
        Policy::copy(pointer, count, bytes);
        return count;
    }

    lambda::LambdaRef data, length;
};

template <class Policy, class T>
class MemoryAccess {
  public:
    // The most bytes one read takes.
    enum : uint32_t { maxBytes = 254 };

    MemoryAccess(const lambda::Lambda* data, const lambda::Lambda* length, uint32_t busWidth)
        : data(data), length(length), busWidth(busWidth) {}

    // The bytes as text (readPayloadDataInternal with a bus width, else
    // readInternal); the null String when there is nothing to show.
    _jyx_telva_utl::String read() const {
        return busWidth != 0 ? readPayloadDataInternal() : readInternal();
    }
    // "0x" and the bytes in hexadecimal, lowest address first.
    _jyx_telva_utl::String readInternal() const {
        unsigned char bytes[maxBytes];
        const uint32_t count = readBytes(bytes);
        if (count == 0) return _jyx_telva_utl::String();
        char text[2 * maxBytes + 3] = "0x";
        for (uint32_t i = 0; i < count; ++i) {
            std::snprintf(text + 2 + 2 * i, 3, "%02x", bytes[i]);
        }
        return _jyx_telva_utl::String(text, 2 * count + 2);
    }
    // The bytes as bus-width words.
    _jyx_telva_utl::String readPayloadDataInternal() const {
        unsigned char bytes[maxBytes];
        const uint32_t count = readBytes(bytes);
        if (count == 0) return _jyx_telva_utl::String();
        return _jyx_telva_utl::BitSetWrapper(8 * count, bytes).toString(16, false, busWidth);
    }

    const lambda::Lambda* getData() const { return data; }
    const lambda::Lambda* getLength() const { return length; }
    uint32_t getBusWidth() const { return busWidth; }

  protected:
    // Copies at most maxBytes of the payload into `bytes`; their count, 0
    // when there is nothing to show.
    uint32_t readBytes(unsigned char* bytes) const {
        unsigned char stored[sizeof(T)];
        Policy::copy(Policy::address(length), sizeof stored, stored);
        uint64_t count = 0;
        for (unsigned i = sizeof stored; i-- > 0;) count = count << 8 | stored[i];
        if (count == 0) return 0;
        if (data == nullptr) badAddress();
        const uint32_t first = computeAddress<Policy>(data);
        if (first == 0) return 0;
        const uint32_t n = count > maxBytes ? uint32_t(maxBytes) : uint32_t(count);
        Policy::checkPointer(first);
        Policy::copy(first, n, bytes);
        return n;
    }

    lambda::LambdaRef data, length;
    uint32_t busWidth;
};

}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_PAYLOADACCESS_H
