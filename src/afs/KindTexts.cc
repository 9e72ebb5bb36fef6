// Kind texts and path element names (afs/KindTexts.h).
#include "afs/KindTexts.h"

#include <tcl.h>

#include <cstring>

namespace _jyx_telva_v2 {
namespace afs {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// Shared by kindKeyOf and unknownKind, so both see the same word boundaries in a text.
const char kKindSeparators[] = "| ,\t";

}  // namespace

uint64_t kindKeyOf(const TclObject& value, KindKeyOf keyOf) {
    int count = 0;
    Tcl_Obj** words = nullptr;
    // A null value skips the list call and leaves count at 0, which leads to all kinds below.
    if (!value.isNull() &&
        Tcl_ListObjGetElements(nullptr, value.getTclObj(), &count, &words) != TCL_OK) {
        // Not a list: it names no kind.
        return 0;
    }
    // Later list words are ignored: "a|b c" reads a and b, and so does "{a b} c", whose braces
    // keep the blank inside words[0].
    const char* text = count > 0 ? Tcl_GetString(words[0]) : nullptr;
    if (text == nullptr || *text == '\0') return kAllKindKeys;
    uint64_t key = 0;
    const char* p = text;
    while (*p != '\0') {
        p += std::strspn(p, kKindSeparators);
        size_t length = std::strcspn(p, kKindSeparators);
        // With separators just skipped, length 0 means the text has ended, as after the comma of
        // "a,".
        if (length == 0) break;
        key |= keyOf(String(p, unsigned(length)));
        p += length;
    }
    return key;
}

uint64_t kindKeyOfList(const TclObject& values, KindKeyOf keyOf) {
    int count = values.getElementCount();
    if (count == 0) return kAllKindKeys;
    uint64_t key = 0;
    // A single empty element sets every bit, whatever the other values name.
    for (int i = 0; i < count; ++i) key |= kindKeyOf(values.getElement(i), keyOf);
    return key;
}

String unknownKind(const char* kinds, KindKeyOf keyOf) {
    for (const char* p = kinds != nullptr ? kinds : ""; *p != '\0';) {
        p += std::strspn(p, kKindSeparators);
        size_t length = std::strcspn(p, kKindSeparators);
        if (length == 0) break;
        String name(p, unsigned(length));
        // The name holds at least one character here, which tells it apart from the null String
        // below.
        if (keyOf(name) == 0) return name;
        p += length;
    }
    return String();
}

String elementName(const TclObject& element) {
    TclObject name = element.getElement(1);
    return name.isNull() ? String("") : String(name.getString());
}

}  // namespace afs
}  // namespace _jyx_telva_v2
