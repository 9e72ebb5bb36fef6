// Track descriptors, and the names of runs mapped to their database files.
//
// A track descriptor is a Tcl list naming one entry of an analysis database,
// one element per level from the database's root: instance names, then a
// socket or attribute name, then optionally a direction element. Descriptors
// are compared and used as keys by their exact text. Elements with a fixed
// meaning:
//
//   element                  where         meaning
//   "@"                      last          a socket-pair track (a socket
//                                          tree); such a descriptor has no
//                                          parent and its leaf is its whole
//                                          text
//   "T"                      beside the    the folder of the monitors of the
//                            entries it    instances and sockets beside it
//                            serves        (the T sibling of a descriptor is
//                                          its parent with "T" appended)
//   "BOTH", "READ", "WRITE"  last          a direction sub-track
//   "PV"                     anywhere      left out of instance listings
//
// The simple name of a descriptor is the first word of its last element (an
// element may itself be a list whose first word is the name).
//
// A run is named by its directory, or by the path of the database file
// "JYX_TELVA_SIM_history.data.analysis.analog" in it. Mapping a run's name to
// its file and the file back to a name gives the directory for the directory
// (with or without a trailing "/") and for the file.
//
// Everything here uses Tcl values: main thread only (the names go through
// Tcl's `file` command).
#ifndef ANALOG_DB_FORMAT_DESCRIPTORDETAILS_H
#define ANALOG_DB_FORMAT_DESCRIPTORDETAILS_H

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class DescriptorDetails {
  public:
    // The name of the database file in a run's directory.
    static constexpr const char* kDatabaseFileName = "JYX_TELVA_SIM_history.data.analysis.analog";

    // The descriptor with `name` appended as one more element; an empty
    // (null, malformed) descriptor gives the one-element list.
    static _jyx_telva_tcl::utl::TclObject getChildDescriptor(
        const _jyx_telva_tcl::utl::TclObject& descriptor,
        const _jyx_telva_tcl::utl::TclObject& name);
    // All elements but the last, when the descriptor has more than one
    // element and is no socket-pair descriptor; otherwise the empty list.
    static _jyx_telva_tcl::utl::TclObject getParentDescriptor(
        const _jyx_telva_tcl::utl::TclObject& descriptor);
    // The null String for an empty descriptor; the whole text when the last
    // element is "@"; otherwise the last element's text.
    static _jyx_telva_utl::String getDescriptorLeaf(
        const _jyx_telva_tcl::utl::TclObject& descriptor);
    // The null String for an empty descriptor; otherwise the first word of
    // the last element (the element itself when it is no list, the empty
    // String when it is empty).
    static _jyx_telva_utl::String getSimpleName(const _jyx_telva_tcl::utl::TclObject& descriptor);
    // The text read as a list has elements and its last one is "@".
    static bool isSocketPairDescriptor(const _jyx_telva_utl::String& descriptor);
    // The descriptor's text with the element "@" appended.
    static _jyx_telva_utl::String makeSocketPairDescriptor(
        const _jyx_telva_utl::String& descriptor);
    // The parent descriptor with "T" appended.
    static _jyx_telva_tcl::utl::TclObject getTSibling(
        const _jyx_telva_tcl::utl::TclObject& descriptor);
    // The descriptor with "BOTH" appended.
    static _jyx_telva_tcl::utl::TclObject getBothDescriptor(
        const _jyx_telva_tcl::utl::TclObject& descriptor);

    // The database file of a run's name: an existing directory joined
    // with kDatabaseFileName (one "/" between them); anything else, also a
    // path that does not exist, unchanged. Null gives null.
    static _jyx_telva_utl::String getAnalogDatabaseFileNameByDatabaseSpecification(
        const char* specification);
    // The run's name for a database file: the directory part of a path
    // whose last component (after normalising separators) is exactly
    // kDatabaseFileName; any other path unchanged. Null gives null.
    static _jyx_telva_utl::String getAnalogDatabaseSpecificationByDatabaseFileName(
        const char* path);
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_DESCRIPTORDETAILS_H
