// The field expressions of the special watches and traces, found through
// an object's typed access path in its program's types database, as the
// container and field handles find them: the standard containers' own
// fields (GNU libstdc++) and a TLM generic payload's m_data and m_length.
// The probe tool and the tests build their special watches and traces
// from them.
//
//   kind          object                 fields, in the accessors' order
//   list-size     std::list              _M_impl._M_node
//   deque-size    std::deque             _M_impl._M_start._M_node, ._M_last,
//                                        ._M_cur; _M_impl._M_finish._M_node,
//                                        ._M_cur, ._M_first; elementSize from
//                                        _M_cur's target
//   vector-size   std::vector            _M_impl._M_start, _M_impl._M_finish;
//                                        elementSize from _M_start's target
//   bits-size,    std::vector<bool>      _M_impl._M_start._M_p,
//   bit, bit-back                        _M_impl._M_finish,
//                                        _M_impl._M_start._M_offset,
//                                        _M_impl._M_finish._M_offset
//   payload       tlm_generic_payload    &m_data (where the pointer lies),
//                                        &m_length
//   memory        tlm_generic_payload    *m_data (the first byte),
//                                        &m_length; lengthSize from its type
#ifndef COMMON_SPECIALFIELDS_H
#define COMMON_SPECIALFIELDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "access/AccessCreator.h"
#include "access/Watch.h"
#include "access/trace/Traceable.h"
#include "lambda/Lambda.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace tools {

enum class Special { listSize, dequeSize, vectorSize, bitsSize, bit, bitBack, payload, memory };

// The kind of a name of the table above; false for any other name.
bool specialKind(const std::string& name, Special* kind);

struct SpecialFields {
    std::vector<lambda::LambdaRef> fields;  // in the accessors' order
    uint32_t elementSize = 0;               // deque and vector elements
    uint32_t lengthSize = 0;                // bytes of m_length
};

// The fields of `kind` reached from `object`; false, with the reason in
// `why`, when its type lacks one.
bool findSpecialFields(Special kind, const types::LambdaAndType* object, SpecialFields* out,
                       std::string* why);

// The access creator of `kind` over the fields, bound to `handle` (may be
// null: then it makes watches only), with `number`: the element number of
// bit and bit-back, the bus width of payload and memory. Held by nobody.
systemc::AccessCreator* createSpecialCreator(Special kind, const SpecialFields& fields,
                                             const access::trace::TraceableWatchable* handle,
                                             uint32_t number);

// The watch of `kind` over the fields, made by that creator with the radix
// letter; held by nobody.
access::watch::Watch* createSpecialWatch(Special kind, const SpecialFields& fields, char radix,
                                         uint32_t number);

}  // namespace tools
}  // namespace _jyx_telva_v2

#endif  // COMMON_SPECIALFIELDS_H
