// The special type tables (afs/SpecialTypes.h).
#include "afs/SpecialTypes.h"

#include "utl/HashMap.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_utl::String;
using _jyx_telva_utl::StringHashMap;

namespace {

// The status of `name` in `table`, `absent` for the null name and names
// not in it.
template <class Status>
Status lookUp(const StringHashMap<Status>& table, const String& name, Status absent) {
    if (name.isNull()) return absent;
    auto found = table.find(name);
    return found == table.end() ? absent : found->second;
}

}  // namespace

SpecialStructure::TemplateStatus SpecialStructure::getTemplateStatus(const String& templateName) {
    // The lambda runs once, when control first reaches the declaration. The language makes
    // concurrent first callers wait until the table is complete, and later calls read it without a
    // lock.
    static const StringHashMap<TemplateStatus> table = [] {
        StringHashMap<TemplateStatus> t;
        // The count belongs to the key: tlm_generic_payload has 19 characters. The bare name
        // without its prefix is not found and yields kOrdinaryStructure.
        t[String("19tlm_generic_payload")] = kGenericPayload;
        return t;
    }();
    return lookUp(table, templateName, kOrdinaryStructure);
}

SpecialTracing::TemplateStatus SpecialTracing::getTemplateStatus(const String& templateName) {
    static const StringHashMap<TemplateStatus> table = [] {
        StringHashMap<TemplateStatus> t;
        // A further signal-like type needs its own count, as in 12 for sc_signal_rv, since lookUp
        // compares whole names.
        for (const char* name :
             {"8sc_clock", "9sc_signal", "18sc_signal_resolved", "12sc_signal_rv", "9sc_buffer"})
            t[String(name)] = kSignalLike;
        t[String("7sc_fifo")] = kFifo;
        t[String("8tlm_fifo")] = kFifo;
        return t;
    }();
    return lookUp(table, templateName, kNotSpecial);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
