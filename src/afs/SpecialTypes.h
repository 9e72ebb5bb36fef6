// The SystemC and TLM types the handle layer treats specially, keyed by a
// type's template name as the types database gives it (the unqualified
// template name in length-prefixed form: every sc_signal<T> is
// "9sc_signal"). A type that is no template instance, a missing type and
// the null name are in neither table.
//
//   SpecialStructure           status    SpecialTracing           status
//   "19tlm_generic_payload"    1         "8sc_clock"              1
//   anything else              0         "9sc_signal"             1
//                                        "18sc_signal_resolved"   1
//                                        "12sc_signal_rv"         1
//                                        "9sc_buffer"             1
//                                        "7sc_fifo"               2
//                                        "8tlm_fifo"              2
//                                        anything else            0
//
// SpecialStructure 1: a structure whose members need special access (the
// payload's "m_data" reads the payload's data bytes). SpecialTracing 1: a
// signal-like channel whose value lives in its member "m_cur_val"; 2: a
// FIFO channel, watched as the object itself; 1 and 2 at a fixed address
// are recorded when they change. Each table is built on the first call,
// once per process, and never changes.
#ifndef AFS_SPECIALTYPES_H
#define AFS_SPECIALTYPES_H

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {

class SpecialStructure {
  public:
    enum TemplateStatus { kOrdinaryStructure = 0, kGenericPayload = 1 };
    static TemplateStatus getTemplateStatus(const _jyx_telva_utl::String& templateName);
};

class SpecialTracing {
  public:
    enum TemplateStatus { kNotSpecial = 0, kSignalLike = 1, kFifo = 2 };
    static TemplateStatus getTemplateStatus(const _jyx_telva_utl::String& templateName);
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // AFS_SPECIALTYPES_H
