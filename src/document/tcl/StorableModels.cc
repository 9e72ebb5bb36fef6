// Storable sets (see StorableModels.h).
#include "document/tcl/StorableModels.h"

#include <sys/stat.h>

#include <cerrno>

#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_tcl::utl::TclObject;

// Keeps a set of Tcl values unique by text, tells listeners when it changes, and stores it as one
// Tcl list. Changes end in changed(), whose event lets a store link save the set later. Loading
// goes through restore, which replaces the members only once the file has proved to be a readable
// list or to be absent.
StorableTclObjectSetListener::~StorableTclObjectSetListener() {}

StorableTclObjectSet::StorableTclObjectSet() {}

StorableTclObjectSet::~StorableTclObjectSet() {}

void StorableTclObjectSet::changed() { notifyListeners(StorableTclObjectSetChangedEvent()); }

void StorableTclObjectSet::insert(const TclObject& value) {
    // A duplicate leaves the set as it was, so no event goes out and no store is triggered.
    if (members.insert(value).second) changed();
}

void StorableTclObjectSet::erase(const TclObject& value) {
    if (members.erase(value) != 0) changed();
}

void StorableTclObjectSet::clear() {
    if (members.empty()) return;
    members.clear();
    changed();
}

void StorableTclObjectSet::restore(const TclObject& list) {
    members.clear();
    int count = list.getElementCount();
    // Inserting straight into the members keeps this to one event: the list "a b a" gives a and b,
    // and one notification.
    for (int i = 0; i < count; ++i) members.insert(list.getElement(i));
    changed();
}

TclObject StorableTclObjectSet::serialize() const {
    TclObject list;
    list.makeEmptyList();
    for (const TclObject& member : members) list << member;
    return list;
}

bool StorableTclObjectSet::contains(const TclObject& value) const {
    return members.find(value) != members.end();
}

void StorableTclObjectSet::storeData(const char* path) { serialize().writeWholeFile_ex(path); }

void StorableTclObjectSet::loadData(const char* path) {
    struct stat status;
    // Only ENOENT counts as an empty set; another stat failure, such as a denied directory, goes
    // on to the read below.
    if (path != nullptr && stat(path, &status) != 0 && errno == ENOENT) {
        TclObject empty;
        empty.makeEmptyList();
        restore(empty);
        return;
    }
    _jyx_telva_utl::StringBuffer errors(80, true);
    TclObject content;
    bool read = content.readFile(path, &errors);
    Tcl_Interp* interp = TclObject::getInterpreter();
    int count = 0;
    // The list check must come before restore, which clears the members first.
    if (read && Tcl_ListObjLength(interp, content.getTclObj(), &count) != TCL_OK) {
        errors << "The stored set " << path << " is no Tcl list";
        if (interp != nullptr) {
            errors << ": " << Tcl_GetStringResult(interp);
            Tcl_ResetResult(interp);
        }
        read = false;
    }
    if (!read) {
        // Damage: the members stay, and nobody is told, so that no store
        // link rewrites the file with less than it held.
        V2_DEBUG(document) << "Storable set not loaded: " << errors << "\n";
        return;
    }
    restore(content);
}

}  // namespace tcl
}  // namespace _jyx_telva_document
