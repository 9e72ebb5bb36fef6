/*
 * Derives the descriptions of companion trees from an entry's descriptor text. The six named
 * variants only choose a direction word and pass it to one of two shared builders, one for plain
 * and one for inverted trees. Both builders parse the text into a Tcl list, edit that list and
 * turn it back into text for a new description, so the source object stays unchanged.
 */
#include "analog_db/format/TreeDescription.h"

#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// The descriptor as a list of its own: a null, empty or malformed text gives
// a new empty list.
TclObject asList(const String& descriptor) {
    TclObject list;
    if (!descriptor.isEmpty()) {
        TclObject value(descriptor);
        if (value.getElementCount() > 0) list = value;
    }
    if (list.isNull()) list.makeEmptyList();
    return list;
}

// The text of `list` with `element` appended (the list is changed).
String appended(TclObject& list, const char* element) {
    // The element goes in through the list type, which quotes it where needed, so the text read
    // back is again a valid list.
    list << element;
    return String(list.getString());
}

// The first element of `list` whose value is `name`; -1 when none.
int findElement(const TclObject& list, const char* name) {
    return list.findElement(TclObject(name));
}

}  // namespace

TreeDescription TreeDescription::getDirectionDescription(const char* suffix) const {
    switch (type) {
        case kNodeRecord:
        case kSocketTree: {
            TclObject list = asList(descriptor);
            // Two rounds build the name: {A B} first becomes {A B READ}, and that text is parsed
            // again to take the "@", giving {A B READ @}.
            TclObject again(appended(list, suffix));
            return TreeDescription(appended(again, "@"), kSocketTree, 0);
        }
        case kAttributeTree: {
            TclObject list = asList(descriptor);
            return TreeDescription(appended(list, suffix), kAttributeTree, kind);
        }
        default:
            return TreeDescription();
    }
}

TreeDescription TreeDescription::getInvertedDirectionDescription(const char* suffix) const {
    if (type != kAttributeTree) return TreeDescription();
    TclObject list = asList(descriptor);
    TclObject inverted;
    // "hit_ratio" is looked for first, so a list holding both names has only its first "hit_ratio"
    // changed. The search covers every element, not just the last.
    int hit = findElement(list, "hit_ratio");
    if (hit >= 0) {
        inverted = list;
        inverted.replaceElement(hit, TclObject("miss_ratio"));
    } else {
        int miss = findElement(list, "miss_ratio");
        if (miss >= 0) {
            inverted = list;
            inverted.replaceElement(miss, TclObject("hit_ratio"));
        }
    }
    // Still null when neither name was found: {A B power} then gives just {READ}, without its
    // path.
    if (inverted.isNull()) inverted.makeEmptyList();
    return TreeDescription(appended(inverted, suffix), kAttributeTree, kind);
}

TreeDescription TreeDescription::getBothDescription() const {
    return getDirectionDescription("BOTH");
}
TreeDescription TreeDescription::getReadDescription() const {
    return getDirectionDescription("READ");
}
TreeDescription TreeDescription::getWriteDescription() const {
    return getDirectionDescription("WRITE");
}
TreeDescription TreeDescription::getBothInvertedDescription() const {
    return getInvertedDirectionDescription("BOTH");
}
TreeDescription TreeDescription::getReadInvertedDescription() const {
    return getInvertedDirectionDescription("READ");
}
TreeDescription TreeDescription::getWriteInvertedDescription() const {
    return getInvertedDirectionDescription("WRITE");
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
