// The value of a register field: one bit field of a register word of the
// simulated program, described by a register object (its class template
// "mb_register") through four members:
//
//   member          read as                  meaning
//   m_from          32-bit integer           the field's lowest bit in the word
//   m_word          32-bit pointer           the register word
//   m_mask          T (the word type)        the field's bits in word position
//   m_wordOffset    unsigned 64-bit integer  the word's index (watch only)
//
// The field is (word AND mask) shifted right by m_from, computed in the
// word type T (the type of m_mask): a signed T sign-extends the masked word
// from T's width and shifts arithmetically, an unsigned T zero-extends and
// shifts logically; 1-, 2- and 4-byte words in 32 bits with the count taken
// modulo 32, 8-byte words in 64 bits modulo 64 (a shift of 33 in a 4-byte
// word is a shift of 1).
//
// MbRegisterAccess<Policy, T> reads the field through a read policy of
// Light.h: the word pointer (4 bytes at m_word), the word there, the mask
// and the shift. On the trace policy every member location at 1023 or
// below is the bad-address report, and so is a word pointer at 1023 or
// below (a report rather than a fault). The word offset is only read by
// the watch (RegisterWatch.h).
//
// Only word types of 1, 2, 4 and 8 bytes are built: a mask of any other
// size makes no accessor (its creator answers none), so no wider word is
// ever read into a narrower value.
//
// Lifetimes: the accessor holds its expressions strongly.
#ifndef ACCESS_REGISTERACCESS_H
#define ACCESS_REGISTERACCESS_H

#include <cstdint>
#include <type_traits>

#include "access/Light.h"
#include "access/PayloadAccess.h"
#include "lambda/Lambda.h"

namespace _jyx_telva_v2 {
namespace access {

// The field value of a masked word: (word AND mask) >> shift in T's rules
// (the file comment).
template <class T>
T registerField(T word, T mask, uint32_t shift) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                  "register words are 1, 2, 4 or 8 bytes");
    const T masked = T(word & mask);
    if constexpr (sizeof(T) == 8) {
        if constexpr (std::is_signed<T>::value) {
            return T(int64_t(masked) >> (shift & 63));
        } else {
            return T(uint64_t(masked) >> (shift & 63));
        }
    } else if constexpr (std::is_signed<T>::value) {
        return T(int32_t(masked) >> (shift & 31));
    } else {
        return T(uint32_t(masked) >> (shift & 31));
    }
}

template <class Policy, class T>
class MbRegisterAccess {
  public:
    // The byte offset of a watch that has not computed it yet.
    static const uint64_t kOffsetUnknown = ~uint64_t(0);

    MbRegisterAccess(const lambda::Lambda* from, const lambda::Lambda* word,
                     const lambda::Lambda* mask, const lambda::Lambda* wordOffset,
                     uint32_t wordSize, bool isUnsigned, uint64_t byteOffset)
        : from(from),
          word(word),
          mask(mask),
          wordOffset(wordOffset),
          wordSize(wordSize),
          isUnsigned(isUnsigned),
          byteOffset(byteOffset) {}

    // The field's value (the bad-address report, or the hook's Exception,
    // when a read fails). Everything is copied onto the stack first.
    T read() const {
        unsigned char pointer[4];
        Policy::copy(Policy::address(word), 4, pointer);
        T value = T(), bits = T();
        unsigned char shift[4];
        Policy::copy(loadWord(pointer), sizeof(T), &value);
        Policy::copy(Policy::address(mask), sizeof(T), &bits);
        Policy::copy(Policy::address(from), 4, shift);
        return registerField<T>(value, bits, loadWord(shift));
    }

    const lambda::Lambda* getFrom() const { return from; }
    const lambda::Lambda* getWord() const { return word; }
    const lambda::Lambda* getMask() const { return mask; }
    const lambda::Lambda* getWordOffset() const { return wordOffset; }
    uint32_t getWordSize() const { return wordSize; }
    bool getUnsigned() const { return isUnsigned; }
    uint64_t getByteOffset() const { return byteOffset; }

  protected:
    lambda::LambdaRef from, word, mask, wordOffset;
    uint32_t wordSize;
    bool isUnsigned;
    // Computed once by a watch (kOffsetUnknown until then); 0 in a trace.
    mutable uint64_t byteOffset;
};

}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_REGISTERACCESS_H
