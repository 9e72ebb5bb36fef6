// The name of one plotted line.
//
// A line descriptor is a Tcl list:
//
//   {specification  track-descriptor  kind}             second kind 0
//   {specification  track-descriptor  kind  second}     second kind not 0
//
// the run's name (its directory or database file), the track descriptor
// (itself a list, analog_db/format/DescriptorDetails.h) and the line kind of
// analog_db/read/LineQueries.h as an integer (overall power is {.. 1 2}). Its
// text is its identity: every table of lines hashes and compares it by
// text (tcl/TclList.h), and the query facade
// (analog_db/read/AnalogInDatabaseWrapper.h) reads its first three elements.
//
// A plain value (a TclList); main thread only, like every Tcl value.
#ifndef ANALOG_DB_READ_ANALOGLINEDESCRIPTOR_H
#define ANALOG_DB_READ_ANALOGLINEDESCRIPTOR_H

#include "analog_db/read/LineQueries.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogLineDescriptor : public _jyx_telva_tcl::utl::TclList {
  public:
    // The list {specification descriptor kind} with `second` appended when
    // it is not LineNone. A null specification is the empty text.
    AnalogLineDescriptor(const _jyx_telva_utl::String& specification,
                         const _jyx_telva_tcl::utl::TclObject& descriptor,
                         AnalogDatabaseLineKind kind, AnalogDatabaseLineKind second = LineNone) {
        *this << _jyx_telva_tcl::utl::TclObject(specification.isNull() ? "" : specification.c_str())
              << descriptor << static_cast<int>(kind);
        if (second != LineNone) *this << static_cast<int>(second);
    }
    // An existing line descriptor (any list value) seen as one.
    explicit AnalogLineDescriptor(const _jyx_telva_tcl::utl::TclObject& line) : TclList(line) {}
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_ANALOGLINEDESCRIPTOR_H
