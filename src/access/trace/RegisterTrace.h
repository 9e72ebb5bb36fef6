// The trace of a register field (access/RegisterAccess.h): the field's
// value recorded by the rules of TraceAccess (Trace.h), read in place on
// the trace policy. A trace records the value only: its accessor carries no
// word offset and its byte offset stays 0.
//
//   word type T          trace                                       D (width)
//   char, short, int     MbRegisterTrace<T, int>                     int (4)
//   unsigned char, unsigned short, unsigned int
//                        MbRegisterTrace<T, unsigned int>            unsigned int (4)
//   long long            MbRegisterTrace<long long, long long>       long long (8)
//   unsigned long long   MbRegisterTrace<unsigned long long, ...>    unsigned long long (8)
//
// 1- and 2-byte fields are recorded as 4-byte values, sign- or
// zero-extended from T. A read whose word, mask or from location (or word
// pointer) lies at 1023 or below leaves by the bad-address report before
// any event is written.
//
// Lifetimes: as every trace; it holds its expressions.
#ifndef ACCESS_TRACE_REGISTERTRACE_H
#define ACCESS_TRACE_REGISTERTRACE_H

#include <cstdint>
#include <type_traits>

#include "access/RegisterAccess.h"
#include "access/trace/Trace.h"

namespace _jyx_telva_v2 {
namespace access {
namespace trace {

template <class P, class T>
struct AccessorPath<MbRegisterAccess<P, T>> {
    static bool present(const MbRegisterAccess<P, T>& a) {
        return a.getFrom() != nullptr && a.getWord() != nullptr && a.getMask() != nullptr;
    }
};

// The recorded type of a word type (the table above).
template <class T>
struct RegisterRecordedType {
    typedef typename std::conditional<
        sizeof(T) == 8, T,
        typename std::conditional<std::is_unsigned<T>::value, unsigned int, int>::type>::type type;
};

template <class T, class D = typename RegisterRecordedType<T>::type>
class MbRegisterTrace : public TraceAccess<T, MbRegisterAccess<Access, T>, D> {
  public:
    // The trace of `traceable` (its TLM kind) over the three expressions.
    MbRegisterTrace(const Traceable& traceable, const lambda::Lambda* from,
                    const lambda::Lambda* word, const lambda::Lambda* mask)
        : TraceAccess<T, MbRegisterAccess<Access, T>, D>(int32_t(traceable.getTlmKind()), from,
                                                         word, mask, nullptr, uint32_t(sizeof(T)),
                                                         std::is_unsigned<T>::value, uint64_t(0)) {}
    ~MbRegisterTrace() override {}
};

}  // namespace trace
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_TRACE_REGISTERTRACE_H
