// The kind and name of a path element {kind name} and the kind texts of the
// -kind values, read against a tree's own table of kind words (`keyOf`: a
// word's key bits, 0 for a word that is no kind). The handle tree
// (afs/ChildFinder.h) and the library tree (library_manager/ChildFinders.h)
// read them alike:
//
//   kindKeyOf      the first list word of `value` (for a path element, the
//                  kind) split at '|', ',', blanks and tabs, the words' keys
//                  ORed; all kinds (kAllKindKeys) for the null or empty
//                  text; 0 for separators only, unknown words, or a value
//                  that is not a Tcl list
//   kindKeyOfList  all kinds for an empty list; else the OR of kindKeyOf
//                  over its values
//   unknownKind    the first word of a kind text (split alike) that is no
//                  kind; the null String when every word is one
//   elementName    element 1 of a path element as text; "" when absent
#ifndef AFS_KINDTEXTS_H
#define AFS_KINDTEXTS_H

#include <cstdint>

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace afs {

using KindKeyOf = uint64_t (*)(const _jyx_telva_utl::String& word);

constexpr uint64_t kAllKindKeys = ~uint64_t(0);

uint64_t kindKeyOf(const _jyx_telva_tcl::utl::TclObject& value, KindKeyOf keyOf);
uint64_t kindKeyOfList(const _jyx_telva_tcl::utl::TclObject& values, KindKeyOf keyOf);
_jyx_telva_utl::String unknownKind(const char* kinds, KindKeyOf keyOf);
_jyx_telva_utl::String elementName(const _jyx_telva_tcl::utl::TclObject& element);

}  // namespace afs
}  // namespace _jyx_telva_v2

#endif  // AFS_KINDTEXTS_H
