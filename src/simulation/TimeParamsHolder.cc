// The time base of a simulation document and its design top (see
// TimeParamsHolder.h).
#include "simulation/TimeParamsHolder.h"

#include <sys/stat.h>
#include <tcl.h>

#include <cmath>

#include "document/Document.h"
#include "simulation/SimulationSession.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// These defaults serve the constructor and store alike, so a fresh holder and one given unusable
// values end up with the same time base.
const double kDefaultResolution = 1000.0;
const unsigned long long kDefaultTicksPerUnit = 1000;

}  // namespace

_jyx_telva_object::ModelID<TimeParamsHolder> TimeParamsHolder::ID;

TimeParamsHolder* TimeParamsHolder::of(const SimulationSession* session) {
    _jyx_telva_document::Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

_jyx_telva_sctime::TimeParams TimeParamsHolder::timeParamsOf(const SimulationSession* session) {
    TimeParamsHolder* holder = of(session);
    // Without a holder the caller gets a default-constructed TimeParams, so it needs no null check
    // of its own.
    return holder != nullptr ? holder->getTimeParams() : _jyx_telva_sctime::TimeParams();
}

TimeParamsHolderListener::~TimeParamsHolderListener() {}

void TimeParamsHolderListener::fire(const TimeParamsHolderEvent&) {}

TimeParamsHolder::TimeParamsHolder()
    : resolution(kDefaultResolution), ticksPerUnit(kDefaultTicksPerUnit), cycles(false) {}

TimeParamsHolder::~TimeParamsHolder() {}

void TimeParamsHolder::store(double newResolution, unsigned long long newTicks, bool newCycles) {
    // A value that is not finite has no tick count either (its truncation
    // is undefined): it counts as below 1.
    resolution =
        std::isfinite(newResolution) && newResolution >= 1.0 ? newResolution : kDefaultResolution;
    ticksPerUnit = newTicks != 0 ? newTicks : kDefaultTicksPerUnit;
    cycles = newCycles;
}

void TimeParamsHolder::setValues(double newResolution, unsigned long long newTicks,
                                 bool newCycles) {
    // The values are stored before the event goes out, because the event carries nothing and a
    // listener has to read the getters to learn the new values.
    store(newResolution, newTicks, newCycles);
    notifyListeners(TimeParamsHolderEvent());
}

String TimeParamsHolder::serialize() const {
    TclObject words;
    words.makeEmptyList();
    words << resolution << ticksPerUnit << (cycles ? 1 : 0);
    return String(words.getString());
}

void TimeParamsHolder::storeData(const char* path) {
    if (path == nullptr || *path == '\0') return;
    try {
        TclObject(serialize()).writeWholeFile_ex(path);
    } catch (_jyx_telva_utl::Exception*) {
        // Written whole or not at all; a store that fails is not reported.
    }
}

void TimeParamsHolder::loadData(const char* path) {
    if (path == nullptr || *path == '\0') return;
    struct stat status;
    if (::stat(path, &status) != 0) {
        // A failing stat of whatever cause ends here. The zeros are not stored as such: store
        // turns them into the defaults.
        store(0, 0, false);
        return;
    }
    TclObject text;
    int count = 0;
    // This check comes before any value is stored, so damaged text leaves all three values as they
    // were.
    if (!text.readFile(path) ||
        Tcl_ListObjLength(nullptr, text.isNull() ? nullptr : text.getTclObj(), &count) != TCL_OK) {
        V2_DEBUG(document) << "Unable to read time parameters from file: " << path << "\n";
        return;
    }
    // The fallback 0 lies outside the range store accepts, which is how a bad word becomes a
    // default without touching its neighbours: "abc 500 1" gives 1000.0, 500 and true.
    store(text.getElement(0).getDouble(0), text.getElement(1).getULongLong(0),
          text.getElement(2).getBoolean(false));
}

Top::Top(SimulationSession* session) : session(session) {}

Top::~Top() {}

String Top::getExecutable() {
    // The weak reference is read once into a pointer, so the test and the call see the same
    // session.
    SimulationSession* owner = session;
    return owner != nullptr ? owner->getExecutable() : String();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
