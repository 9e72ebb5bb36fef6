// Traces: one value of the simulated program recorded as a track, an event
// per recorded value, into one or both recorders of a DbOutDatabasePair (the
// wave database writer, wave_db/DbOutDatabase.h, and the binary-script
// writer, binary_script/DbOutDatabaseBinaryScript.h). A trace reads through
// an accessor of access/Accessors.h over the trace policy (access/Light.h):
// in place, at the 32-bit addresses of the simulated program, so it runs
// where that memory is mapped (the recorder, tools/common/TraceRecorder.h).
//
// Classes (namespace access::trace):
//   Trace                     base: four flags, six value operations
//   TraceAccess<V, A, D>      a trace joined to one accessor A: V the type a
//                             value is read and remembered in, D the database
//                             type whose size is the track's data width
//   BoolTrace                 bool (access type 1): writeBooleanValue too
//   TraceWithIgnorePreviousValueAccess   bool, every sample recorded
//   RatioTrace                cache hit/miss ratio (43): every sample, and
//                             writeBooleanValue
//   TLMTransactionTrace       a TLM socket pair's transactions (37 through
//                             its creator, access/AccessCreator.h): declares
//                             no track
//   AcIntTrace, AcFixedTrace  ac_int (40) and ac_fixed (41)
//   ScFixedTrace              SystemC's fixed-point types (44 to 46)
//
// VALUE KINDS (by V):
//   number   int, int32_t (the target's long), long long, double, long double:
//            numeric equality (a NaN equals nothing, so it is recorded on every
//            write); the wave database gets the value as a D, the binary script
//            its getDataWidth() bytes ("data4", "data8", "data" for 12)
//   text     String: the same text (a null String equals only a null one);
//            writeString's reference / "string"
//   bit set  BitSet: same count and bits; writeBitSet's reference / "bit_set.."
//   logic    ScLogicSet: same length and values; writeScLogicSet / "sc_logic_set.."
//
// DISPATCH (Traceable::createTrace, by access-type code):
//   1 BoolTrace   43 RatioTrace   2 sc_bit, 3 sc_logic, 13 FIFO fill: int/int
//   4 sc_bv, 6 to 11 the sc integers, 40 AcIntTrace: BitSet/long long
//   5 sc_lv: ScLogicSet/long long   12 sc_string, 17 char*, 29 to 31 enums
//   (enumerator name), 41 AcFixedTrace: String/long long   14 float, 15 double:
//   double/double   16 long double: long double, 12 bytes   18, 19: the
//   target's 4-byte long   20, 21 char, 22, 23 short: int widened with sign
//   24, 25 long long   26, 27, 37 int
//   Every other code has no trace (null). The unsigned 8- and 16-bit types
//   share the signed instances: an unsigned char holding 200 is recorded as
//   0xFFFFFFC8; only the track's csc value kind tells them apart.
//
// DRIVING ORDER (what the recording owner must do): initializeDatabaseTrack
// once with the pair and the traceable that made the trace, then with the same
// pair any number of writeValue (the current value at the writers' time),
// writeValueAtTime (at a given time, binary script only), registerUnknownValue
// (the value cannot be read now) and, for the bool traces, writeBooleanValue;
// then release the trace.
//
// RULES (TraceAccess):
//   - writeValue records a value when it is the first after
//     initializeDatabaseTrack or registerUnknownValue, when it differs from
//     the last value writeValue recorded, and always for a TLM kind of 3 or
//     less. writeValueAtTime keeps its own last value and ignores the TLM kind.
//   - registerUnknownValue records an unknown event unless the track is already
//     unknown with a TLM kind above 3.
//   - A null writer of the pair is skipped; so is a writer whose track was not
//     declared (a null consumer, script track 0): no writer is ever handed a
//     null consumer or track 0. A transaction trace therefore writes nothing.
//   - A trace with nothing to read (no access path, or a path without lambda)
//     records nothing from writeValue and writeValueAtTime.
//   - writeValueAtTime of a text, bit set or logic set writes nothing (the
//     binary script has no timed form for them); its comparison and last
//     value are kept all the same.
//   - A read that fails leaves by the bad-address report (Light.h) before any
//     field changes: a jump to the recorder's armed guard, or the Exception
//     "Unhandled C Exception".
//
// Lifetimes: traces are objects of the model, returned by createTrace held by
// nobody; the owner takes a strong reference. A trace holds its lambda
// strongly; the consumer and track number belong to the writers.
//
// One thread; the flags and last values change without synchronisation.
#ifndef ACCESS_TRACE_TRACE_H
#define ACCESS_TRACE_TRACE_H

#include <cstdint>
#include <utility>

#include "access/Accessors.h"
#include "access/Light.h"
#include "access/trace/Traceable.h"
#include "object/Object.h"
#include "types/LambdaAndType.h"
#include "utl/BitSet.h"
#include "utl/String.h"
#include "wave_db/DbOutDatabasePair.h"

namespace _jyx_telva_v2 {
namespace access {
namespace trace {

using wave_db::DbOutDatabasePair;

class Trace : public virtual _jyx_telva_object::DefaultObject {
  public:
    Trace() : disabled(false), spareFlag(false), hasDatabase(false), hasBinaryScript(false) {}
    ~Trace() override;

    // Records the current value at the writers' current time (file comment).
    virtual void writeValue(const DbOutDatabasePair& pair) const = 0;
    // Records the current value at `time`, to the binary script only.
    virtual void writeValueAtTime(const DbOutDatabasePair& pair, uint64_t time) const = 0;
    // Records that the value cannot be read now.
    virtual void registerUnknownValue(const DbOutDatabasePair& pair) const = 0;
    // Bytes of one stored value: the track's data width.
    virtual uint32_t getDataWidth() const = 0;
    // Declares the track of `traceable` in each writer of the pair.
    virtual void initializeDatabaseTrack(const DbOutDatabasePair& pair,
                                         const Traceable& traceable) const = 0;
    // Records a flag the owner supplies; nothing here (BoolTrace, RatioTrace).
    virtual void writeBooleanValue(const DbOutDatabasePair& pair, bool value) const;

    // While set, writeValue and writeValueAtTime read and write nothing. Set
    // by nothing in this system.
    mutable bool disabled;
    // Used by no operation.
    mutable bool spareFlag;
    // Risen by initializeDatabaseTrack when the pair has the writer; never
    // cleared.
    mutable bool hasDatabase;
    mutable bool hasBinaryScript;
};

// ------------------------------------------------------------ value kinds

// The bytes of one stored value of type D: its size, but 12 for long double
// (the target's x87 value in 12 bytes, the last two carrying nothing).
template <class D>
struct DataWidth {
    enum : uint32_t { value = sizeof(D) };
};
template <>
struct DataWidth<long double> {
    enum : uint32_t { value = 12 };
};

// Numbers (the general case): compared numerically, written as a D.
template <class V>
struct ValueKind {
    static bool same(const V& a, const V& b) { return a == b; }  // NaN: never
    template <class D>
    static void toDatabase(wave_db::DbOutDatabase& database, wave_db::DbEventConsumer* consumer,
                           const V& value) {
        const D stored = D(value);
        database.addEvent(consumer, &stored);
    }
    template <class D>
    static void toScript(wave_db::DbOutDatabaseBinaryScript& script, uint32_t track, const V& value,
                         uint32_t width) {
        const D stored = D(value);
        script.addEvent(track, &stored, width);
    }
    template <class D>
    static void toScriptAt(wave_db::DbOutDatabaseBinaryScript& script, uint32_t track,
                           const V& value, uint32_t width, uint64_t time) {
        const D stored = D(value);
        script.addEventAt(track, &stored, width, time);
    }
};

// The stored kinds: kept in the wave database's value area by Store (whose
// 64-bit reference the track records), written to the script by Event; no
// timed form.
template <class V, uint64_t (wave_db::DbOutDatabase::*Store)(const V&),
          void (wave_db::DbOutDatabaseBinaryScript::*Event)(unsigned long, const V&)>
struct StoredValueKind {
    static bool same(const V& a, const V& b) { return a == b; }
    template <class D>
    static void toDatabase(wave_db::DbOutDatabase& database, wave_db::DbEventConsumer* consumer,
                           const V& value) {
        const uint64_t reference = (database.*Store)(value);
        database.addEvent(consumer, &reference);
    }
    template <class D>
    static void toScript(wave_db::DbOutDatabaseBinaryScript& script, uint32_t track, const V& value,
                         uint32_t) {
        (script.*Event)(track, value);
    }
    template <class D>
    static void toScriptAt(wave_db::DbOutDatabaseBinaryScript&, uint32_t, const V&, uint32_t,
                           uint64_t) {}
};
template <>
struct ValueKind<_jyx_telva_utl::String>
    : StoredValueKind<_jyx_telva_utl::String, &wave_db::DbOutDatabase::writeString,
                      &wave_db::DbOutDatabaseBinaryScript::addStringEvent> {};
template <>
struct ValueKind<_jyx_telva_utl::BitSet>
    : StoredValueKind<_jyx_telva_utl::BitSet, &wave_db::DbOutDatabase::writeBitSet,
                      &wave_db::DbOutDatabaseBinaryScript::addBitSetEvent> {};
template <>
struct ValueKind<_jyx_telva_utl::ScLogicSet>
    : StoredValueKind<_jyx_telva_utl::ScLogicSet, &wave_db::DbOutDatabase::writeScLogicSet,
                      &wave_db::DbOutDatabaseBinaryScript::addScLogicSetEvent> {};

// ------------------------------------------------------------ reading

// What an accessor's read gives, as the trace's V: the value itself, widened
// (bool, char and short to int with sign, float to double), or the number
// inside the target's wrappers.
template <class V>
struct ReadAs {
    template <class X>
    static V from(const X& x) {
        return V(x);
    }
    static V from(const LogicCode& x) { return V(x.code); }
    static V from(const target::Long& x) { return V(x.value); }
    static V from(const target::ULong& x) { return V(int32_t(x.value)); }
    static V from(const target::LongDouble& x) { return V(x.value); }
};

// An accessor's reading for a trace: read(), but an enumeration's name.
template <class A>
auto readForTrace(const A& accessor) -> decltype(accessor.read()) {
    return accessor.read();
}
template <class P, class T>
_jyx_telva_utl::String readForTrace(const EnumAccess<P, T>& accessor) {
    return accessor.readName();
}

// Whether an accessor has anything to read: a lambda. An accessor of another
// shape specialises this.
template <class A>
struct AccessorPath {
    static bool present(const A& accessor) { return accessor.getLambda() != nullptr; }
};

// The lambda of a traceable's access path, or null.
inline const lambda::Lambda* lambdaOf(const Traceable& traceable) {
    const types::LambdaAndType* path = traceable.getAccessPath();
    return path == nullptr ? nullptr : path->getLambda();
}

// ------------------------------------------------------------ TraceAccess

template <class V, class A, class D>
class TraceAccess : public Trace, public A {
  public:
    typedef V ValueType;
    typedef A AccessorType;
    typedef D DatabaseType;

    // The trace of `traceable`: its lambda (or none) for the accessor, its TLM
    // kind; unknown, no track.
    explicit TraceAccess(const Traceable& traceable)
        : A(lambdaOf(traceable)), tlmKind(int32_t(traceable.getTlmKind())) {}
    // The same around an accessor built from `accessorArguments` (the AC
    // traces and the special traces of the creators).
    template <class... Arguments>
    explicit TraceAccess(int32_t tlmKind, Arguments&&... accessorArguments)
        : A(std::forward<Arguments>(accessorArguments)...), tlmKind(tlmKind) {}
    ~TraceAccess() override {}

    void writeValue(const DbOutDatabasePair& pair) const override {
        if (disabled || !AccessorPath<A>::present(*this)) return;
        V value = readValue();
        if (!valueUnknown && tlmKind > 3 && ValueKind<V>::same(value, lastValue)) return;
        recordValue(pair, value);
    }
    void writeValueAtTime(const DbOutDatabasePair& pair, uint64_t time) const override {
        if (disabled || !AccessorPath<A>::present(*this)) return;
        V value = readValue();
        if (!valueUnknownAtTime && ValueKind<V>::same(value, lastValueAtTime)) return;
        valueUnknownAtTime = false;
        lastValueAtTime = value;
        if (pair.binaryScript != nullptr && scriptTrack != 0) {
            ValueKind<V>::template toScriptAt<D>(*pair.binaryScript, scriptTrack, value,
                                                 getDataWidth(), time);
        }
    }
    void registerUnknownValue(const DbOutDatabasePair& pair) const override {
        if (valueUnknown && tlmKind > 3) return;
        valueUnknown = true;
        valueUnknownAtTime = true;
        if (pair.database != nullptr && databaseConsumer != nullptr)
            pair.database->addEvent(databaseConsumer, nullptr);
        if (pair.binaryScript != nullptr && scriptTrack != 0)
            pair.binaryScript->addEvent(scriptTrack, nullptr, 0);
    }
    uint32_t getDataWidth() const override { return DataWidth<D>::value; }
    void initializeDatabaseTrack(const DbOutDatabasePair& pair,
                                 const Traceable& traceable) const override {
        valueUnknown = true;
        valueUnknownAtTime = true;
        if (pair.database != nullptr) hasDatabase = true;
        if (pair.binaryScript != nullptr) hasBinaryScript = true;
        const uint32_t width = getDataWidth();
        databaseConsumer = pair.database == nullptr
                               ? nullptr
                               : pair.database->initializeDatabaseTrack(traceable, width);
        scriptTrack = pair.binaryScript == nullptr
                          ? 0
                          : pair.binaryScript->initializeDatabaseTrack(traceable, width);
    }

    // The current value as V (the bad-address report when it cannot be read).
    V readValue() const { return ReadAs<V>::from(readForTrace(static_cast<const A&>(*this))); }

    mutable int32_t tlmKind;
    mutable wave_db::DbEventConsumer* databaseConsumer = nullptr;
    mutable uint32_t scriptTrack = 0;
    mutable bool valueUnknown = true;
    mutable V lastValue = V();
    mutable bool valueUnknownAtTime = true;
    mutable V lastValueAtTime = V();

  protected:
    // Makes `value` the last recorded value and writes it to each declared
    // track of the pair.
    void recordValue(const DbOutDatabasePair& pair, const V& value) const {
        valueUnknown = false;
        lastValue = value;
        writeEvent(pair, value);
    }
    // Writes `value` to each declared track of the pair; changes nothing.
    void writeEvent(const DbOutDatabasePair& pair, const V& value) const {
        if (pair.database != nullptr && databaseConsumer != nullptr)
            ValueKind<V>::template toDatabase<D>(*pair.database, databaseConsumer, value);
        if (pair.binaryScript != nullptr && scriptTrack != 0)
            ValueKind<V>::template toScript<D>(*pair.binaryScript, scriptTrack, value,
                                               getDataWidth());
    }
};

// ------------------------------------------------------------ bool traces

typedef SimpleAccess<Access, bool, bool, IdentityConverter<bool>> BoolAccess;
typedef TraceAccess<int, BoolAccess, int> BoolTraceAccess;

class BoolTrace : public BoolTraceAccess {
  public:
    explicit BoolTrace(const Traceable& traceable) : BoolTraceAccess(traceable) {}
    ~BoolTrace() override;
    // Writes `value` as the 32-bit number 0 or 1 to each declared track;
    // consults no flag, changes no field.
    void writeBooleanValue(const DbOutDatabasePair& pair, bool value) const override;
};

class TraceWithIgnorePreviousValueAccess : public BoolTraceAccess {
  public:
    explicit TraceWithIgnorePreviousValueAccess(const Traceable& traceable)
        : BoolTraceAccess(traceable) {}
    ~TraceWithIgnorePreviousValueAccess() override;
    // Every sample is recorded, equal or not, whatever the TLM kind.
    void writeValue(const DbOutDatabasePair& pair) const override;
};

class RatioTrace : public TraceWithIgnorePreviousValueAccess {
  public:
    explicit RatioTrace(const Traceable& traceable)
        : TraceWithIgnorePreviousValueAccess(traceable) {}
    ~RatioTrace() override;
    // As BoolTrace's.
    void writeBooleanValue(const DbOutDatabasePair& pair, bool value) const override;
};

// The trace of a TLM socket pair (its creator makes it, over the pair's access
// path). It declares no track: every write of it writes nothing, while its
// flags and last values follow the rules above.
class TLMTransactionTrace : public BoolTrace {
  public:
    explicit TLMTransactionTrace(const Traceable& traceable) : BoolTrace(traceable) {}
    ~TLMTransactionTrace() override;
    // Clears valueUnknown, raises hasDatabase / hasBinaryScript for the
    // writers present, declares nothing (valueUnknownAtTime keeps its value).
    void initializeDatabaseTrack(const DbOutDatabasePair& pair,
                                 const Traceable& traceable) const override;
};

// ------------------------------------------------------------ AC traces

// ac_int: width and signedness from the type visible name ("ac_int<12,
// true>": 12 bits, signed), the value from the member "v"; width 0 and
// unsigned without "v" or without '<' and a ',' after it.
class AcIntTrace : public TraceAccess<_jyx_telva_utl::BitSet, AcIntAccess<Access>, long long> {
  public:
    explicit AcIntTrace(const Traceable& traceable);
    ~AcIntTrace() override;
};

// ac_fixed: the parameters from the type visible name, the value (its
// decimal text) from the member "v".
class AcFixedTrace : public TraceAccess<_jyx_telva_utl::String, AcFixedAccess<Access>, long long> {
  public:
    explicit AcFixedTrace(const Traceable& traceable);
    ~AcFixedTrace() override;
};

// SystemC's fixed-point types (44 to 46): the value's exact decimal text,
// found through the layout of the traceable's class (ScFixedLayout).
class ScFixedTrace : public TraceAccess<_jyx_telva_utl::String, ScFixedAccess<Access>, long long> {
  public:
    explicit ScFixedTrace(const Traceable& traceable);
    ~ScFixedTrace() override;
};

}  // namespace trace
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_TRACE_TRACE_H
