// The watch of a register field (RegisterAccess.h): the field's byte
// offset and value, "(" offset ")=" value, both in the radix's integer
// format. A 4-bit field at bits 4 to 7 of the third 32-bit word holding 9
// reads "(8)=9" in radix d and "(0x8)=0x9" in radix h.
//
// The byte offset is the word index (8 bytes at m_wordOffset) times the
// word size, read on the first text and kept; without a word-offset
// expression it shows 0 and is tried again on every text. A failed read of
// the word offset goes to the caller; a failed read of the field (the word
// pointer, the word, the mask, the shift) leaves the value out, so the text
// ends with "=".
//
// The value prints as: char a signed 4-byte integer, unsigned char an
// unsigned 4-byte one, short and unsigned short 2-byte ones, the wider
// types as themselves (a signed 1-byte field holding -1 is 0xffffffff in
// radix h, a 2-byte one 0xffff).
//
// Serialised form, after the frame of tcl/Serializer.h:
//   from, word, mask, word offset   nested entries (an empty element for
//                                   a missing word offset)
//   word size                       unsigned integer (1, 2, 4 or 8: T's)
//   unsigned                        1/0
//   byte offset                     unsigned 64-bit integer
//                                   (18446744073709551615 until computed)
//   radix                           one character
// The type key is the typeid name of MbRegisterWatch<T>, one of eight
// ("N13_jyx_telva_v26access5watch15MbRegisterWatchIcEE" ... "IyEE"). A
// rebuilt entry with a missing from, word or mask, a word size other than
// T's, an unsigned flag other than T's or a malformed number is refused
// ("<Malformed watch>").
//
// Lifetimes: as every watch (Watch.h); it holds its expressions.
#ifndef ACCESS_REGISTERWATCH_H
#define ACCESS_REGISTERWATCH_H

#include <cstdint>
#include <type_traits>

#include "access/RegisterAccess.h"
#include "access/Watch.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

template <class T>
class MbRegisterWatch : public MbRegisterAccess<Access, T>, public Watch {
  public:
    MbRegisterWatch(const lambda::Lambda* from, const lambda::Lambda* word,
                    const lambda::Lambda* mask, const lambda::Lambda* wordOffset, char radix,
                    uint64_t byteOffset = MbRegisterAccess<Access, T>::kOffsetUnknown)
        : MbRegisterAccess<Access, T>(from, word, mask, wordOffset, uint32_t(sizeof(T)),
                                      std::is_unsigned<T>::value, byteOffset),
          Watch(radix) {}
    ~MbRegisterWatch() override;

    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

extern template class MbRegisterWatch<char>;
extern template class MbRegisterWatch<unsigned char>;
extern template class MbRegisterWatch<short>;
extern template class MbRegisterWatch<unsigned short>;
extern template class MbRegisterWatch<int>;
extern template class MbRegisterWatch<unsigned int>;
extern template class MbRegisterWatch<long long>;
extern template class MbRegisterWatch<unsigned long long>;

// Registers the rebuilders of the eight register watches
// (registerWatchTemplates of WatchFactory.h calls it).
void registerRegisterWatchTemplates();

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_REGISTERWATCH_H
