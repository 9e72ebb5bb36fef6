// One breakpoint record as the debugger reports it, and the queries over a
// list of them. This is the one place that knows the positions of a record.
//
// A record is a Tcl list; a breakpoint list is a list of records in the
// debugger's order. Positions the program reads (the others, 2, 4 and 7 to
// 12, belong to the debugger side and are carried through unchanged: a
// record goes back to the debugger as it came when a breakpoint is made
// again; what the debugger side puts there is listed in
// v2home/tcl/gdb/breakpoints.tcl):
//
//   position  content                                  read as     missing or unreadable
//   0         the debugger's breakpoint number         integer     -1
//   1         source file of the location              text        empty
//   3         line of the location                     long        0
//   5         type text; "user defined" marks the      text        empty
//             program's own SystemC breakpoints
//   6         enabled                                  boolean     false
//   13        user specification: the location text    text        empty
//             the breakpoint was set with
//   14        a second location text; equal to 13 for  text        empty
//             a breakpoint set on a function
//   15        number of the breakpoint this one is a   integer     -1
//             sub-breakpoint of (its master)
//
// User-defined breakpoints (on simulated time, processes, events, primitive
// channels, elaboration and exit) are made with the debugger command
// "user_defined_break @SHOWN@PROCEDURE@DATA" and come back with position 13
// "@SHOWN@PROCEDURE@DATA". Split at every "@" (Tcl's split: adjacent "@"
// give empty fields) that is: field 0 empty, 1 the shown text (what the user
// typed, compared by the checks on the shown form), 2 the debugger-side
// procedure that implements the breakpoint (its ending names the kind), 3
// the data (the machine form, compared by the checks on the data). The data
// is everything after the third "@", further "@" included: a handle
// descriptor may hold one.
//
// Texts are compared byte for byte, whole; a missing text equals only
// another missing text. Splitting evaluates Tcl's `split`.
#ifndef GDB_GDBBREAKPOINT_H
#define GDB_GDBBREAKPOINT_H

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_gdb {

// The kind of a user-defined breakpoint, by the ending of its procedure.
// clang-format off
enum UserDefinedBreakpointType {
    TimeBreakpoint              = 0,  // "time_breakpoint"
    ProcessBreakpoint           = 1,  // "process_breakpoint"
    ExitBreakpoint              = 2,  // "exit_breakpoint"
    BeforeElaborationBreakpoint = 3,  // "before_elaboration_breakpoint"
    AfterElaborationBreakpoint  = 4,  // "after_elaboration_breakpoint"
    OtherBreakpoint             = 5,  // none of these endings
    EventBreakpoint             = 6,  // "event_breakpoint"
    PrimitiveChannelBreakpoint  = 7,  // "primitive_channel_breakpoint"
};
// clang-format on

// A record, held as its Tcl value (a plain value: copies share the value).
class GdbBreakpoint {
  public:
    explicit GdbBreakpoint(const _jyx_telva_tcl::utl::TclObject& record) : record(record) {}

    const _jyx_telva_tcl::utl::TclObject& getRecord() const { return record; }

    // Position 0; -1 when missing or not an integer.
    int getId() const;
    // Position 5 is exactly "user defined" and position 13 begins with "@".
    bool isSpecialUserDefined() const;
    // Position 13 split at "@" (an empty text gives an empty list).
    _jyx_telva_tcl::utl::TclObject getUserSpecificationList() const;
    // Everything after the third "@" of position 13 (the data, which may
    // hold "@" itself); null when there are fewer than three.
    _jyx_telva_utl::String getUserDefinedBreakpointData() const;
    // The kind by the ending of field 2, tested in the order process, event,
    // primitive channel, time, before elaboration, after elaboration, exit;
    // OtherBreakpoint when none matches or the field is missing. Does not
    // check that the record is user-defined.
    UserDefinedBreakpointType getUserDefinedBreakpointType() const;
    // What the user set, as the run's window lists it: "process SHOWN",
    // "event SHOWN", "channel SHOWN" or "time SHOWN" for the program's own
    // breakpoints of those kinds (SHOWN alone for its other kinds),
    // "FILE:LINE" (the file's last component) for one at a known source
    // line, else position 13 as the user typed it (position 14 when 13 is
    // empty); empty for a record that has none of these.
    _jyx_telva_utl::String getShownText() const;

    // Position 0 of every record, -1 for unreadable ones, as a new list.
    static _jyx_telva_tcl::utl::TclObject getIdsFromBreakpointList(
        const _jyx_telva_tcl::utl::TclObject& list);
    // The first record whose position 13 is `function` (user-defined records
    // included); an empty value when none.
    static _jyx_telva_tcl::utl::TclObject findGdbBreakpointByFunctionName(
        const _jyx_telva_tcl::utl::TclObject& list, const _jyx_telva_utl::String& function);
    // The first record that is not user-defined whose position 1 is `file`
    // and position 3 `line`; an empty value when none.
    static _jyx_telva_tcl::utl::TclObject findGdbBreakpointByFileAndLine(
        const _jyx_telva_tcl::utl::TclObject& list, const _jyx_telva_utl::String& file, long line);
    // The index of the first user-defined record whose data (field 3) is the
    // text of `data`, of any kind; -1 when none.
    static int findUserDefinedBreakpointByData(const _jyx_telva_tcl::utl::TclObject& list,
                                               const _jyx_telva_tcl::utl::TclObject& data);
    // The same, comparing the shown text (field 1).
    static int findUserDefinedBreakpointByVisibleData(const _jyx_telva_tcl::utl::TclObject& list,
                                                      const _jyx_telva_tcl::utl::TclObject& shown);

  private:
    // The text of a position; null when it is missing.
    _jyx_telva_utl::String text(int position) const;
    // Field `field` of the split user specification; null when missing.
    _jyx_telva_utl::String userField(int field) const;
    // The first user-defined record whose field `field` is `value`.
    static int findUserDefined(const _jyx_telva_tcl::utl::TclObject& list, int field,
                               const _jyx_telva_tcl::utl::TclObject& value);

    _jyx_telva_tcl::utl::TclObject record;
};

}  // namespace _jyx_telva_gdb

#endif  // GDB_GDBBREAKPOINT_H
