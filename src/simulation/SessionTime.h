// The simulated time of a simulation document's session: times as users
// type them, timed actions, and the time callbacks (SessionTime.cc).
//
// A time specification is the list {NUMBER MULTIPLIER UNIT CONSUMED} that
// ::v2::simulation::public::extract_timespec answers for a typed time:
//
//   NUMBER      read as the first that fits of: unsigned 64-bit integer,
//               signed 64-bit integer, double, long double
//   MULTIPLIER  1, 1000 (k), 1000000 (m) or 1000000000 (g), either case
//   UNIT        fs, ps, ns, us, ms or s (lower case whatever was typed), or
//               {} for none
//   CONSUMED    1 when the unit or multiplier came from the next word (the
//               caller then drops it), else 0
//
// Blanks, commas and underscores inside the word are dropped first ("1,000
// ns" is one word: {1000 1 ns 0}). A last "s" ends a unit when the letter
// before it makes one ("5ms"), else it is seconds ("10xs": seconds, and
// "10x" is no number: "Missing time specification."); a last k, m or g is
// the multiplier ("5m" is five million, no unit); a letter alone counts
// one of it ("k" {1 1000 {} 0}, "s" {1 1 s 0}). Only one letter is taken
// off the word. The next word is read only when the word gave neither a
// unit nor a multiplier: a multiplier letter, "s", or a two-letter unit;
// anything else is left to the caller.
//
// Timed actions: ::v2::simulation::public::schedule SPEC SCRIPT sends
// {::pelmar_sc::add_timed_tcl_action ID TICKS SCRIPT} to the simulated
// program (through the debuggee conversation; nothing without a debugger)
// and answers ID, "timed_action" and a process-wide counter from 1;
// remove_timed_action ID sends {::pelmar_sc::remove_timed_tcl_action ID}.
//
// Ownership: the document owns the model SessionTime (registered as
// SessionTime::ID by the document's maker); the model holds the session
// weakly, so every operation does nothing, or answers empty, once the
// session is gone. Main thread only.
#ifndef SIMULATION_SESSIONTIME_H
#define SIMULATION_SESSIONTIME_H

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "sctime/SimTime.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace simulation {

// The specification of `word` (and `next`, null when there is none). An
// unreadable word throws "Missing time specification.".
_jyx_telva_tcl::utl::TclObject extractTimespec(const _jyx_telva_tcl::utl::TclObject& word,
                                               const _jyx_telva_tcl::utl::TclObject& next);

// Whether the time-with-delta list `a` is earlier than `b`: by element 0,
// then element 1, each an unsigned 64-bit integer (0 when not a number).
bool timeLess(const _jyx_telva_tcl::utl::TclObject& a, const _jyx_telva_tcl::utl::TclObject& b);

// The ticks of `magnitude` in `unit` (null: the default unit) that a
// command adds to the time `from`, rounded to the nearest tick; a negative
// magnitude adds none. A time past the simulation's range (from plus the
// duration above SimTime::MAXIMUM ticks, an infinite magnitude) throws
// "Cannot DOING MAGNITUDE UNIT: the time is beyond the simulation's range
// (TIME)", `doing` the command's words ("run for"), `unitText` the unit as
// given and TIME the range's end ("9223372.036854775807 s" at 1 ps): such a
// time would otherwise be taken as no time at all.
unsigned long long durationWithinRange(unsigned long long from, long double magnitude,
                                       const _jyx_telva_sctime::TimeUnit* unit,
                                       const char* unitText,
                                       const _jyx_telva_sctime::TimeParams& params,
                                       const char* doing);

class SimulationSession;

// The session's CurrentTime and LastEventTime read as {ticks delta} (0 for
// what is missing or no number; all 0 without the session, its document or
// the variable).
_jyx_telva_sctime::SimTimeWithDelta currentTimeOf(const SimulationSession* session);
_jyx_telva_sctime::SimTimeWithDelta lastEventTimeOf(const SimulationSession* session);

// The time callbacks and public commands of a session (the rows of the
// callback table name these methods).
class SessionTime : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    static _jyx_telva_object::ModelID<SessionTime> ID;

    explicit SessionTime(SimulationSession* session);
    ~SessionTime() override;

    // ::v2::simulation::convert_time_value MAGNITUDE ?UNIT?: the ticks of the
    // magnitude (0 when no number) in UNIT (the default unit when empty; an
    // unknown one throws "Invalid time unit").
    TclObject convertTimeValue(const TclObject& arguments);
    // ::v2::simulation::update_last_event_time_callback {TICKS DELTA}: into
    // LastEventTime unless TICKS reads 0. Empty.
    TclObject updateLastEventTimeCallback(const TclObject& arguments);
    // ::v2::simulation::public::extract_timespec WORD ?NEXT?.
    TclObject public_command_extract_timespec(const TclObject& arguments);
    // ::v2::simulation::public::schedule SPEC SCRIPT: the timed action's
    // identifier (taken before SPEC is read: a SPEC whose number or
    // multiplier is no number throws Tcl's reading error).
    TclObject public_command_schedule(const TclObject& arguments);
    // ::v2::simulation::public::remove_timed_action ID (exactly one word, else
    // "wrong # args: should be \"remove_timed_action id\""). Empty.
    TclObject public_command_remove_timed_action(const TclObject& arguments);

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONTIME_H
