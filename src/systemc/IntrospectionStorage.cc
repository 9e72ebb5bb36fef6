// The stored attribute list of the design namespace (systemc/Introspection.h).
#include "afs/Handle.h"
#include "systemc/Introspection.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

// Written by storeData and looked up by loadData; changing it makes lists stored earlier
// unfindable.
const char kAttributesKey[] = "Attributes";

}  // namespace

void Introspection::storeData(const char* path) {
    if (path == nullptr || *path == '\0') return;
    TclObject descriptors;
    descriptors.makeEmptyList();
    for (const Handle* handle : attributes.snapshot()) {
        TclObject descriptor = handle->getDescriptor();
        // Handles with an empty descriptor are left out of the stored list.
        if (descriptor.getElementCount() > 0) descriptors << descriptor;
    }
    TclObject list;
    // The key is followed by the whole list as one element, the shape getKeyedValue reads back:
    // two attributes a and b give "Attributes {a b}".
    list << TclObject(kAttributesKey) << descriptors;
    // A failed write ends in one debug line; the caller is not told.
    try {
        list.writeWholeFile_ex(path);
    } catch (_jyx_telva_utl::Exception* e) {
        V2_DEBUG(document) << "Cannot store the attribute list " << path << ": "
                           << (e->empty() ? "writing failed" : e->back().c_str()) << "\n";
    }
}

void Introspection::loadData(const char* path) {
    if (path == nullptr || *path == '\0') return;
    TclObject content;
    // An unreadable file leaves the current attributes as they were.
    if (!content.readFile(path)) return;
    TclObject descriptors = content.getKeyedValue(TclObject(kAttributesKey));
    const int count = descriptors.getElementCount();
    for (int i = 0; i < count; ++i) {
        // Each descriptor is looked up afresh in this namespace, and one that finds no handle is
        // skipped. Nothing is cleared first, so loaded attributes join those already present.
        if (const Handle* handle = getHandle(nullptr, descriptors.getElement(i)))
            attributes.insert(handle);
    }
    for (int i = 0; i < count; ++i) {
        if (const Handle* handle = getHandle(nullptr, descriptors.getElement(i)))
            tracedHandles.insert(handle);
    }
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
