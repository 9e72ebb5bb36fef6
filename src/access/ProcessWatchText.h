// The text of a process watch, written in one place and read in one place:
// the process watch writes it inside the debugger (access/Watch.cc, over
// the run-time's process record), the design rows read it for their labels
// and pictures (ui/design/HandleNodeObjectWatch.cc and
// HandleNodeObjectPresentation.cc). Nothing else takes it apart.
//
//   position  meaning
//   0..3      "1" or "0" each: the process has run, has terminated, has
//             run on the current delta cycle, is scheduled to run on it
//             (runnable). A reader counts a missing or other character as
//             not "1".
//   4         "1": a name follows; anything else: none
//   5..9      with a name: its length L in decimal, blanks around the
//             digits allowed (written right-aligned in four places and a
//             blank)
//   10..      with a name: the name, L characters; a reader takes it up
//             to the first white space
//   then      the wait (from position 5 without a name, 10 + L with one;
//             absent when there is nothing to tell): a Tcl list whose first
//             element is the list {KIND T1 T2 EVENT...}, every element an
//             unsigned decimal number
//
// KIND, the wait:
//
//   code  wait                                   T1            events
//   0     cycles of its static sensitivity        the count     static
//   1     reset                                  a number      -
//   2     nothing (ready to run, or running)     -             -
//   3     its static sensitivity ("*")           -             static
//   4     one event                              -             the event
//   5     an and-list                            -             the list's
//   6     an or-list                             -             the list's
//   7     a time                                 time left     -
//   8     a time or one event                    time left     the event
//   9     a time or an and-list                  time left     the list's
//   10    a time or an or-list                   time left     the list's
//   11    nothing to tell (never run, ended)     -             -
//
// Times are in ticks of the run's resolution. T1 of kinds 7 to 10 is the
// time left until the timeout, from the kernel's current time; T2 the time
// at which the wait began, 0 when not known. EVENT is the address of an
// sc_event in the simulated program, 0 for one that cannot be named.
//
// The writer produces codes 2 to 11 (waitKindOfTrigger maps SystemC's own
// trigger kinds); 0 and 1 come from no SystemC 2.3.4 state the run-time can
// read, and are read as described for programs that write them.
//
// Damage: the reader's rules for a text that breaks the layout are those of
// decodeProcessWatch below; nothing of it is ever evaluated as Tcl.
#ifndef ACCESS_PROCESSWATCHTEXT_H
#define ACCESS_PROCESSWATCHTEXT_H

#include <cstdint>
#include <string>
#include <vector>

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

enum ProcessWaitKind : int32_t {
    kWaitCycles = 0,
    kWaitReset = 1,
    kWaitNothing = 2,
    kWaitStatic = 3,
    kWaitEvent = 4,
    kWaitAndList = 5,
    kWaitOrList = 6,
    kWaitTime = 7,
    kWaitTimeOrEvent = 8,
    kWaitTimeOrAndList = 9,
    kWaitTimeOrOrList = 10,
    kWaitNone = 11,
};

// SystemC's sc_process_b::trigger_t, as the run-time's process record
// gives it.
enum SystemCTrigger : int32_t {
    kTriggerStatic = 0,
    kTriggerEvent = 1,
    kTriggerOrList = 2,
    kTriggerAndList = 3,
    kTriggerTimeout = 4,
    kTriggerEventTimeout = 5,
    kTriggerOrListTimeout = 6,
    kTriggerAndListTimeout = 7,
};

// What a process watch says.
struct ProcessWatchText {
    bool hasRun = false;
    bool terminated = false;
    bool ranThisDelta = false;
    bool runnable = false;
    // Written when not empty (at most 99999 characters, no white space).
    std::string name;
    // kWaitNone writes no wait; the numbers follow the table above.
    int32_t kind = kWaitNone;
    uint64_t first = 0;
    uint64_t second = 0;
    std::vector<uint64_t> events;
};

// The text of `value` (layout above).
std::string encodeProcessWatch(const ProcessWatchText& value);

// The wait code of a process in SystemC's wait `trigger` (a trigger_t); a
// value outside trigger_t gives kWaitNone.
int32_t waitKindOfTrigger(int32_t trigger);

// The status characters of `text` (null or short: all false).
void decodeProcessStatus(const char* text, bool& hasRun, bool& terminated, bool& ranThisDelta,
                         bool& runnable);

// A process watch text as the rows read it.
struct DecodedProcessWatch {
    enum Form {
        kBare,      // nothing to show but the row's own label: no text, too
                    // short, no name and no wait, or a damaged name part
        kNameOnly,  // a name and no wait
        kWait,      // a wait (and perhaps a name)
    };
    Form form = kBare;
    bool hasName = false;
    std::string name;
    // kWait: the first element of the wait as read. A kind that is no
    // integer reads kWaitNone; numbers that do not read (not unsigned
    // decimal, or past 64 bits) read 0, in `events` as elsewhere: one entry
    // per element from the fourth on.
    int32_t kind = kWaitNone;
    uint64_t first = 0;
    uint64_t second = 0;
    std::vector<uint64_t> events;
};

// Reads `text` (null allowed):
// - null, at most four characters, or exactly five with "0" last: kBare;
// - position 4 "1": the length at 5..9 must be a decimal number (blanks
//   around it) that fits the text from position 10, else kBare; the name
//   is taken up to white space; nothing after it: kNameOnly;
// - the wait: a text that is no Tcl list, or whose first element is no
//   list, reads as kind kWaitNone with no numbers.
DecodedProcessWatch decodeProcessWatch(const char* text);

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_PROCESSWATCHTEXT_H
