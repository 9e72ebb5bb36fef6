// Simulated time in the session: the current and last-event times, typed
// times and timed actions (SessionTime.h), and the analysis windows' Sync
// Time.
#include "simulation/SessionTime.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "document/Document.h"
#include "gdb/GdbBreakpoint.h"
#include "gdb/GdbSession.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_sctime::SimTime;
using _jyx_telva_sctime::SimTimeWithDelta;
using _jyx_telva_sctime::TimeUnit;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

namespace {

// Shared by both throws of extractTimespec, so a bad suffix and a bad number read the same to the
// user.
const char kMissing[] = "Missing time specification.";

// The number `text` reads as, in the first kind that reads it (see the
// header); null when none does.
TclObject readNumber(const std::string& text) {
    if (text.empty()) return TclObject();
    TclObject value(text.c_str());
    // Tcl's unsigned reader takes a sign and wraps it: a signed text is
    // left to the signed reader.
    if (text.find('-') == std::string::npos) {
        // A failed read answers the default passed in, so a 0 is ambiguous and is read again with
        // default 1. "0" gives 0 both times and is a number; "abc" gives 0, then 1, and falls
        // through. The readers below use the same probe.
        unsigned long long u = value.getULongLong(0);
        // Built from decimal text because an unsigned value above 9223372036854775807 does not fit
        // the signed constructor used below.
        if (u != 0 || value.getULongLong(1) == 0) return TclObject(std::to_string(u).c_str());
    }
    long long s = value.getLongLong(0);
    if (s != 0 || value.getLongLong(1) == 0) return TclObject(s);
    // Reached only by what neither integer reader takes, such as "1.5"; trying it earlier would
    // round large integers.
    double d = value.getDouble(0);
    if (d != 0 || value.getDouble(1) == 0) return TclObject(d);
    long double l = value.getLDouble(0);
    if (l != 0 || value.getLDouble(1) == 0) return TclObject(l);
    return TclObject();
}

// The multiplier of a letter; 0 for none.
unsigned long long multiplierOf(char c) {
    switch (c) {
        case 'k':
        case 'K':
            return 1000ULL;
        case 'm':
        case 'M':
            return 1000000ULL;
        case 'g':
        case 'G':
            return 1000000000ULL;
        default:
            // No letter stands for 0, so callers can use the result directly as a condition.
            return 0;
    }
}

// Removes the characters wherever they stand, not just at the ends: "1,000 ns" without " ,_" is
// "1000ns".
std::string without(const char* text, const char* drop) {
    std::string kept;
    for (const char* p = text; *p != '\0'; ++p)
        if (std::strchr(drop, *p) == nullptr) kept += *p;
    return kept;
}

// The process-wide counter of timed actions.
unsigned long long timedActionCounter = 1;

}  // namespace

unsigned long long durationWithinRange(unsigned long long from, long double magnitude,
                                       const TimeUnit* unit, const char* unitText,
                                       const _jyx_telva_sctime::TimeParams& params,
                                       const char* doing) {
    unsigned long long ticks = 0;
    // A false answer alone does not mean too large, hence the separate test of the sign below.
    // Written as !(magnitude > 0), that test also catches a NaN, which `magnitude <= 0` would let
    // through to the error.
    const bool fits = params.convertMagnitudeTo64BitValue(magnitude, unit, ticks);
    // A magnitude that is not above 0 (a NaN included) is no duration.
    if (!fits && !(magnitude > 0)) return 0;
    // Compares with the room left instead of adding, since from + ticks could wrap around 64 bits;
    // testing `from` first keeps the subtraction from wrapping too. With `from` 10 ticks below
    // MAXIMUM, 10 ticks are accepted and 11 throw.
    if (fits && from <= SimTime::MAXIMUM && ticks <= SimTime::MAXIMUM - from) return ticks;
    char shown[64];
    std::snprintf(shown, sizeof shown, "%Lg", magnitude);
    _jyx_telva_utl::StringBuffer end(40, true);
    SimTime(SimTime::MAXIMUM).print(end, params);
    // The blank belongs to the unit, so a magnitude given without one is followed directly by the
    // colon.
    const std::string unitWord =
        unitText != nullptr && *unitText != '\0' ? std::string(" ") + unitText : std::string();
    Exception::throwException(
        String((std::string("Cannot ") + doing + " " + shown + unitWord +
                ": the time is beyond the simulation's range (" + end.makeString() + ")")
                   .c_str()));
    // Not reached, as throwException leaves by throwing; it only gives the function a value on
    // this path.
    return 0;
}

// Tries the word as a number, and if that fails takes one suffix off the end and tries once more.
// "1,500us" becomes "1500us", which is no number; "us" is a known unit, and the second pass reads
// 1500, giving {1500 1 us 0}.
TclObject extractTimespec(const TclObject& word, const TclObject& next) {
    std::string text = without(word.getString(""), " ,_");
    unsigned long long multiplier = 1;
    const TimeUnit* unit = nullptr;
    TclObject number;
    for (int attempt = 0; number.isNull(); ++attempt) {
        number = readNumber(text);
        if (!number.isNull()) break;
        // The second pass may not strip again, so "5km" loses its "m" and then fails on "5k". The
        // empty test keeps back() off an empty text, as left by a word of commas only. A bare "ms"
        // fails here too, since stripping it leaves no number.
        if (attempt > 0 || text.empty()) Exception::throwException(kMissing);
        char last = text.back();
        if (last == 's') {
            // Returning here also guarantees the two characters that the unit lookup below needs.
            if (text.size() == 1) {
                // "s" alone: one second, and the next word is not read.
                return TclObject::listOf({TclObject(1LL), TclObject(1LL), "s", TclObject(0)});
            }
            char name[3] = {text[text.size() - 2], 's', '\0'};
            if (const TimeUnit* known = TimeUnit::get(name)) {
                unit = known;
                text.resize(text.size() - 2);
            } else {
                // The character before the "s" makes no unit, so just the "s" goes: for "5s" the
                // lookup of "5s" fails and "5" is left to read.
                unit = TimeUnit::get("s");
                text.resize(text.size() - 1);
            }
        } else if (unsigned long long m = multiplierOf(last)) {
            multiplier = m;
            if (text.size() == 1) {
                // Setting the number ends the loop through its condition; stripping the only
                // letter would leave an empty text and throw.
                number = TclObject(1LL);
            } else {
                text.resize(text.size() - 1);
            }
        } else {
            Exception::throwException(kMissing);
        }
    }
    int consumed = 0;
    // A multiplier of 1 can stand for "none given" because the letters yield at least 1000.
    if (unit == nullptr && multiplier == 1 && !next.isNull()) {
        std::string after = without(next.getString(""), " ");
        if (after.size() == 1 && multiplierOf(after[0]) != 0) {
            multiplier = multiplierOf(after[0]);
            consumed = 1;
        } else if (after == "s" || after == "S") {
            unit = TimeUnit::get("s");
            consumed = 1;
        } else if (after.size() == 2 && TimeUnit::get(after.c_str()) != nullptr) {
            // The length test comes first, so a longer word is never looked up as a unit and stays
            // with the caller.
            unit = TimeUnit::get(after.c_str());
            consumed = 1;
        }
    }
    // The first three elements are what public_command_schedule reads back. An empty unit there
    // means the default one, and the name comes from the unit found, not from the typed text.
    return TclObject::listOf({number, TclObject((long long)multiplier),
                              unit != nullptr ? unit->name : "", TclObject(consumed)});
}

// The second element counts only when the first ones are equal: {99 9} is before {100 0}, and {100
// 2} before {100 3}. A null list compares as {0 0}, and equal times give false both ways round.
bool timeLess(const TclObject& a, const TclObject& b) {
    for (int i = 0; i < 2; ++i) {
        unsigned long long x = a.isNull() ? 0 : a.getElement(i).getULongLong(0);
        unsigned long long y = b.isNull() ? 0 : b.getElement(i).getULongLong(0);
        if (x != y) return x < y;
    }
    return false;
}

// ---- The session -----------------------------------------------------------------------

namespace {

// Each miss ends in the default time, so a caller cannot tell an absent variable from one that
// holds time 0.
SimTimeWithDelta timeOfVariable(
    Document* document, const _jyx_telva_object::ModelID<Interfaces::ListVariableModel>& id) {
    Interfaces::ListVariableModel* model = document != nullptr ? document->getModel(id) : nullptr;
    if (model == nullptr) return SimTimeWithDelta();
    TclObject value = model->getValue();
    return value.isNull() ? SimTimeWithDelta() : SimTimeWithDelta(value);
}

}  // namespace

SimTimeWithDelta currentTimeOf(const SimulationSession* session) {
    return timeOfVariable(SimulationSession::getDocument(session), Interfaces::CurrentTime);
}

SimTimeWithDelta lastEventTimeOf(const SimulationSession* session) {
    return timeOfVariable(SimulationSession::getDocument(session), Interfaces::LastEventTime);
}

// ---- The model ------------------------------------------------------------------------

_jyx_telva_object::ModelID<SessionTime> SessionTime::ID;

SessionTime::SessionTime(SimulationSession* owner) : session(owner) {}

SessionTime::~SessionTime() {}

TclObject SessionTime::convertTimeValue(const TclObject& arguments) {
    SimulationSession* live = session;
    // Tested before the unit is looked up, so an unknown unit raises no error once the session is
    // gone.
    if (live == nullptr) return TclObject();
    long double magnitude = arguments.getElement(0).getLDouble(0);
    TclObject unitWord = arguments.getElement(1);
    const TimeUnit* unit = nullptr;
    if (!unitWord.isEmpty()) unit = &TimeUnit::get_ex(unitWord.getString());
    SimTime time(magnitude, unit, TimeParamsHolder::timeParamsOf(live));
    return TclObject(std::to_string(time.getTicks()).c_str());
}

TclObject SessionTime::updateLastEventTimeCallback(const TclObject& arguments) {
    TclObject time = arguments.getElement(0);
    // The argument is itself a list, so its first element is the tick count. {0 5} leaves
    // LastEventTime as it was, whatever the delta.
    if (!time.isNull() && time.getElement(0).getLongLong(0) != 0)
        Interfaces::setListToModel(SimulationSession::getDocument(session),
                                   Interfaces::LastEventTime, time);
    return TclObject();
}

TclObject SessionTime::public_command_extract_timespec(const TclObject& arguments) {
    // The count is checked so that an absent second word arrives as null, which extractTimespec
    // takes as nothing to consume.
    TclObject next = arguments.getElementCount() > 1 ? arguments.getElement(1) : TclObject();
    return extractTimespec(arguments.getElement(0), next);
}

TclObject SessionTime::public_command_schedule(const TclObject& arguments) {
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    // The counter moves on before anything can throw, so a failed call uses up its number: if
    // timed_action3 fails, the next is timed_action4.
    String identifier(("timed_action" + std::to_string(timedActionCounter++)).c_str());
    TclObject spec = arguments.getElement(0);
    long double number = spec.getElement(0).getLDouble_ex();
    unsigned long long multiplier = spec.getElement(1).getULongLong_ex();
    TclObject unitWord = spec.getElement(2);
    const TimeUnit* unit = unitWord.isEmpty() ? nullptr : TimeUnit::get(unitWord.getString());
    // The product is taken in long double, so fractions survive: {1.5 1000 ns 0} is 1500 ns, or
    // 1500000 ticks of 1 ps.
    SimTime ticks((long double)multiplier * number, unit, TimeParamsHolder::timeParamsOf(live));
    if (_jyx_telva_gdb::GdbSession* debugger = live->getGdbSession())
        debugger->makeConversationWithDebuggee(
            TclObject::listOf({"::pelmar_sc::add_timed_tcl_action", identifier,
                               std::to_string(ticks.getTicks()).c_str(), arguments.getElement(1)}));
    // Answered even when there is no debugger session and nothing was sent, so an identifier does
    // not prove that an action is pending.
    return TclObject(identifier);
}

TclObject SessionTime::public_command_remove_timed_action(const TclObject& arguments) {
    // Checked ahead of the session, so a wrong word count throws even when the session is gone.
    // The identifier itself is passed on without comparing it with those handed out.
    if (arguments.isNull() || arguments.getElementCount() != 1)
        Exception::throwException("wrong # args: should be \"remove_timed_action id\"");
    SimulationSession* live = session;
    if (live == nullptr) return TclObject();
    if (_jyx_telva_gdb::GdbSession* debugger = live->getGdbSession())
        debugger->makeConversationWithDebuggee(
            TclObject::listOf({"::pelmar_sc::remove_timed_tcl_action", arguments.getElement(0)}));
    return TclObject();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
