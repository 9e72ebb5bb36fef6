// The time base of a simulation document, and its design top.
//
// TimeParamsHolder keeps the three time parameters of the simulated design:
//
//   resolution    femtoseconds per tick (1000.0: 1 ps)
//   ticksPerUnit  ticks in the default time unit (1000 ticks of 1 ps: 1 ns),
//                 used for magnitudes given without a unit
//   cycles        times are counted and shown in clock cycles
//
// A simulation document starts with 1000.0, 1000 and false; the session sets
// the design's values after elaboration (setValues) and reads them back as
// one sctime::TimeParams (getTimeParams). The holder is the document's
// named object "TimeParamsHolder", storing enabled, written by a deferred
// store link after each setValues.
//
// The time-parameters file, written by storeData, read by loadData: one line
// without a line end, the Tcl list of three words
//
//   word  value          form
//   0     resolution     a Tcl double         ("1000.0")
//   1     ticksPerUnit   unsigned decimal     ("1000")
//   2     cycles         0 or 1
//
// e.g. "1000.0 1000 0".
//
// Normalisation, in setValues and loadData alike: a resolution below 0, or
// one below 1 (0 once truncated to an integer), becomes 1000.0; a tick count
// of 0 becomes 1000; the flag stays.
//
// Reading a file. A word that is not a number (or is missing) reads as 0 (the
// flag as false), so it normalises to the default: a file "2000" loads as
// 2000.0, 1000 and false. (A missing tick count does not read as all ones:
// that would make the default unit 2^64 - 1 ticks long.) A missing file
// loads the defaults. A file that exists but cannot be read, or whose text
// is no Tcl list, is damage: the holder keeps its values and a line naming
// the file goes to the document debug channel. loadData tells nobody.
//
// simulation::Top is the document's design top (top::Top::getTop finds it),
// registered under top::Top::ID; being a design top it is the introspection
// holder of the simulated design, which the document holds under
// IntrospectionHolder::ID as its named object "IntrospectionHolder". Its
// executable is the session's `Executable` while the session lives, a null
// String after.
//
// Main thread only. Listeners run inside setValues and may re-enter.
#ifndef SIMULATION_TIMEPARAMSHOLDER_H
#define SIMULATION_TIMEPARAMSHOLDER_H

#include "object/InterfaceID.h"
#include "object/WeakObjectList.h"
#include "project/DesignTop.h"
#include "sctime/SimTime.h"
#include "systemc/IntrospectionHolder.h"
#include "utl/Storable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class SimulationSession;

// The event of a change of the time parameters; it carries nothing.
struct TimeParamsHolderEvent {};

class TimeParamsHolderListener : public _jyx_telva_object::DefaultObject {
  public:
    ~TimeParamsHolderListener() override;
    // Nothing by default.
    virtual void fire(const TimeParamsHolderEvent& event);
};

class TimeParamsHolder : public _jyx_telva_object::Model<TimeParamsHolderListener>,
                         public _jyx_telva_utl::StorableObject {
  public:
    static _jyx_telva_object::ModelID<TimeParamsHolder> ID;

    // The holder of the session's document; null for a null session, a dead
    // document or none.
    static TimeParamsHolder* of(const SimulationSession* session);
    // The values of the session's holder; the defaults without one.
    static _jyx_telva_sctime::TimeParams timeParamsOf(const SimulationSession* session);

    // 1000.0, 1000, false; storing disabled.
    TimeParamsHolder();
    ~TimeParamsHolder() override;

    // Normalises and stores the values, then tells every listener once
    // (also when nothing changed).
    void setValues(double resolution, unsigned long long ticksPerUnit, bool cycles);

    double getResolution() const { return resolution; }
    unsigned long long getTicksPerUnit() const { return ticksPerUnit; }
    bool isCycles() const { return cycles; }
    _jyx_telva_sctime::TimeParams getTimeParams() const {
        return _jyx_telva_sctime::TimeParams(resolution, ticksPerUnit, cycles);
    }

    // The file's text (see the top).
    _jyx_telva_utl::String serialize() const;
    // Writes the file (whole or not at all); a path that cannot be written
    // is ignored.
    void storeData(const char* path) override;
    // Reads the file (see the top); tells nobody.
    void loadData(const char* path) override;

  private:
    void store(double resolution, unsigned long long ticksPerUnit, bool cycles);

    double resolution;
    unsigned long long ticksPerUnit;
    bool cycles;
};

class Top : public top::Top {
  public:
    // Holds `session` weakly; no design file yet.
    explicit Top(SimulationSession* session);
    ~Top() override;

    // The session's executable while it lives; null after.
    _jyx_telva_utl::String getExecutable() override;

  private:
    _jyx_telva_object::WeakObjRef<SimulationSession> session;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_TIMEPARAMSHOLDER_H
