// The trace recorder, played by a test tool: the owner of traces that, inside
// the simulated program, holds the two writers, the time and delta counters
// and the guard against bad reads, and drives every trace in the order
// access/trace/Trace.h requires. Here it records objects of a memory image of
// the simulated program (src/debuggee/MemoryImage.h) mapped at their own
// addresses, so the traces read in place exactly as they would in the
// program: 32-bit addresses, the trace read policy, the SystemC layout values
// and light::stringLimit of the program's build. Whoever owns the recorder
// sets those two (tools/common/ProbeSetup.h: setSystemCLayout; a
// Local<int32_t> binding of light::stringLimit) and maps the image
// (mapImageBelow2GiB below); v2_trace_probe does all three, tests map their
// own memory below 2 GiB.
//
//   TraceRecorder recorder(dir + "/trace.wave", dir + "/trace.script");
//   int a = recorder.add(object);          // createTrace + initializeDatabaseTrack
//   recorder.write(a);                     // writeValue under the guard
//   recorder.advanceTime(10);
//   recorder.write(a);
//   recorder.close();                      // both files complete, readable
//
// Used by v2_trace_probe (v2-trace-probe/TraceProbe.cc, which runs a
// schedule file), by v2_recorder (v2-recorder/Recorder.h, which runs the
// records of a traced run over a shadow of its memory) and by the tests,
// which record their own traces through it and read the events back from
// the written files.
//
// WRITERS. A fresh wave database (DbOutDatabase, simulation-time mode) and a
// fresh binary script (DbOutDatabaseBinaryScript); an empty path leaves that
// writer out of the pair. Both read the recorder's counters: time (ticks),
// the delta count and the current delta.
//
// GUARD. Each trace operation runs with the C-exception guard armed
// (utl/Exception.h: CExceptionHandler): a read of an address of 1023 or less,
// of an inconsistent object or of unmapped memory jumps back to the recorder,
// which then records the value as unknown (registerUnknownValue) and answers
// kBadAddress; an Exception thrown by a read (the guard not armed by someone
// else's code) is answered the same way. The recorder goes on either way.
// A trace's read may hold no storage of its own across a read that can fail
// (the jump passes over its frames): the accessors of access/Accessors.h
// check every range before they allocate.
//
// TRACED OBJECTS. TracedObject below is the traceable the probe makes of
// "NAME TYPE ADDRESS" (a typed access path at a fixed address), with the
// descriptor and names of an outermost handle, or of a child when given a
// parent. Tests use it as their small traceable object, with an access type
// of their choosing.
//
// Lifetimes: the recorder holds every added traceable and trace strongly
// until it is destroyed; the writers until close() or destruction. Main
// thread only; one recorder at a time (the guard is per thread).
#ifndef COMMON_TRACERECORDER_H
#define COMMON_TRACERECORDER_H

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "access/AccessCreator.h"
#include "access/trace/Trace.h"
#include "access/trace/Traceable.h"
#include "object/Object.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"
#include "utl/String.h"
#include "wave_db/DbOutDatabasePair.h"

namespace _jyx_telva_v2 {
namespace debuggee {
class MemoryImage;
}
namespace trace_probe {

// ------------------------------------------------------------ traced objects

// A traceable, watchable object of the simulated program: a typed access path
// at a fixed 32-bit address. Names: visible name, simple visible name and the
// own element of both descriptors are `name`; with a parent, the visible name
// is "PARENT.NAME" and the descriptors start with the parent's elements (the
// visible-name descriptor only when the parent has a parent itself).
class TracedObject : public access::trace::TraceableWatchable {
  public:
    // The object of `type` at `address` (a null type: access type 0, until
    // setAccessType gives one). `parent` (may be null) is held strongly.
    TracedObject(const _jyx_telva_utl::String& name, const types::TypePointer& type,
                 uint32_t address, int32_t tlmKind = 4, const TracedObject* parent = nullptr);
    // The same over an access path of the caller's (may be null: no path).
    TracedObject(const _jyx_telva_utl::String& name, const types::LambdaAndType* path,
                 int32_t tlmKind = 4, const TracedObject* parent = nullptr);
    ~TracedObject() override;

    _jyx_telva_utl::String getSimpleVisibleName() const override { return name; }
    bool mustBeTracedWithParent() const override;
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    _jyx_telva_tcl::utl::TclObject& pushDescriptorElements(
        _jyx_telva_tcl::utl::TclObject& list) const override;
    _jyx_telva_tcl::utl::TclObject& pushVisibleNameDescriptorElements(
        _jyx_telva_tcl::utl::TclObject& list) const override;

    // The creator this object gets on first use and keeps for its life, as a
    // namespace handle does: createAccessCreator's.
    systemc::AccessCreator* getAccessCreator() const;
    // A plain AccessCreator; with setSocketPair, a TLMTransactionAccessCreator.
    virtual systemc::AccessCreator* createAccessCreator() const;

    // Makes this object stand for a TLM socket pair (access type 37, creator
    // TLMTransactionAccessCreator), as the socket-pair handle is.
    void setSocketPair();
    // mustBeTracedWithParent's answer when the creator is a plain one.
    void setTracedWithParent(bool value) { tracedWithParent = value; }

  private:
    _jyx_telva_utl::String name;
    _jyx_telva_object::ConstObjRef<TracedObject> parent;
    bool socketPair = false;
    bool tracedWithParent = false;
    mutable _jyx_telva_object::ObjRef<systemc::AccessCreator> creator;
};

// ------------------------------------------------------------ the recorder

class TraceRecorder {
  public:
    enum Outcome {
        kDone,        // the operation ran (whether it recorded is the trace's rule)
        kBadAddress,  // the value could not be read: recorded as unknown
        kNoTrace,     // no such trace
    };

    // Opens the writers (file comment); an empty path leaves that writer out.
    // Arms nothing yet. Throws an Exception naming a file that cannot be
    // created.
    TraceRecorder(const std::string& wavePath, const std::string& scriptPath);
    // close().
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // The writers the traces write to (null members once closed).
    const wave_db::DbOutDatabasePair& pair() const { return writers; }

    // Takes `traceable` and `trace` (null: traceable.createTrace()), both held
    // strongly, and declares the track (initializeDatabaseTrack with the
    // pair). Answers the trace's number for the operations below, or -1 when
    // there is no trace (the traceable has none).
    int add(const access::trace::Traceable& traceable, access::trace::Trace* trace = nullptr);
    // The trace of a number (null for none).
    const access::trace::Trace* trace(int number) const;

    // The trace operations, each under the guard (file comment).
    Outcome write(int number);                   // writeValue
    Outcome writeAt(int number, uint64_t time);  // writeValueAtTime
    Outcome unknown(int number);                 // registerUnknownValue
    Outcome boolean(int number, bool value);     // writeBooleanValue

    // Time: `ticks` later, the delta count one up and the current delta 0;
    // one delta cycle more (the delta count and the current delta one up).
    void advanceTime(uint64_t ticks);
    void advanceDelta();
    // Time and delta count as the program's kernel gives them
    // (sc_time_stamp, sc_delta_count): a later time starts its delta cycles
    // again (the current delta 0), a later delta count at the same time moves
    // the current delta by as many. A time or delta count before the present
    // ones changes nothing and answers false.
    bool moveTo(uint64_t ticks, uint64_t deltas);
    uint64_t getTime() const { return time; }
    uint64_t getDeltaCount() const { return deltaCount; }

    // Flushes and closes both writers; their files are complete. Operations
    // afterwards write nothing. Throws an Exception when a file could not be
    // completed.
    void close();

  private:
    enum Operation { kWrite, kWriteAt, kUnknown, kBoolean };
    Outcome run(int number, Operation operation, uint64_t time, bool flag);

    uint64_t time = 0;
    uint64_t deltaCount = 0;
    uint64_t currentDelta = 0;
    std::unique_ptr<wave_db::DbOutDatabase> database;
    _jyx_telva_object::ObjRef<wave_db::DbOutDatabaseBinaryScript> script;
    wave_db::DbOutDatabasePair writers;
    std::vector<_jyx_telva_object::ConstObjRef<access::trace::Traceable>> traceables;
    std::vector<_jyx_telva_object::ConstObjRef<access::trace::Trace>> traces;
};

// ------------------------------------------------------------ the image

// The end of the addresses the recorder maps: 2 GiB, the addresses that are
// free in a 64-bit process (also under AddressSanitizer).
constexpr uint32_t kMappedEnd = 0x80000000u;

// The last time the recorder reaches: the wave database's times are signed
// 64-bit numbers.
constexpr int64_t kLastTime = INT64_MAX;

// Maps every range of `image` that ends at or below kMappedEnd at its own
// addresses in this process, holding the image's bytes, read-write (for the
// schedule's memory directive). Ranges need no alignment: the pages that
// hold them are mapped (a page shared by two ranges once), and the reads of
// the trace policy take only the bytes of the ranges themselves
// (trace::Access::heldFrom is set here): a read beside a range, in its
// page, is a bad address as a read of unmapped memory is.
// A range in page 0 (starting below 4096) is no memory of any program: the
// image is refused ("the range [START, END) of DUMP lies in page 0, which
// no program maps"), and a read there (address 0 too) is a bad address.
// PROBLEM: the pages above it and below vm.mmap_min_addr (64 KiB usually)
// cannot be mapped by this process: the bytes of a range there stay
// unread, and reads of them are bad addresses. The ranges above kMappedEnd
// stay unmapped the same way. Address expressions that follow pointers read
// in place without that check (lambda/LambdaKinds.h): beside a range, in its
// page, they read 0.
// Throws an Exception naming the dumps of pages that cannot be mapped, or
// the range in page 0. The mappings stay until the process ends.
void mapImageBelow2GiB(const debuggee::MemoryImage& image);

// ------------------------------------------------------------ schedules

// Runs a schedule, one directive a line ('#' starts a comment line; blank
// lines are skipped):
//
//   trace NAME TYPE ADDRESS [TLMKIND [CODE]]
//                                      traces the object of TYPE (its key in
//                                      the types database) at ADDRESS, with
//                                      TLM kind 4 unless given, and the
//                                      access-type code CODE instead of the
//                                      type's (as handles set it: a small
//                                      enumeration's 29, a FIFO's fill 13)
//   special NAME KIND TYPE ADDRESS [NUMBER]
//                                      traces the special value KIND
//                                      (common/SpecialFields.h: list-size,
//                                      deque-size, vector-size, bits-size,
//                                      bit, bit-back, payload, memory) of the
//                                      container or payload of TYPE at
//                                      ADDRESS; NUMBER the element number or
//                                      bus width
//   write NAME                         writeValue
//   write_at NAME TIME                 writeValueAtTime
//   unknown NAME                       registerUnknownValue
//   boolean NAME 0|1                   writeBooleanValue
//   memory ADDRESS HEXBYTES            writes the bytes into the mapped
//                                      image (one mapped range must hold
//                                      all of them)
//   time TICKS                         advanceTime; a time past kLastTime
//                                      cannot run (it would wrap around
//                                      and run backwards), nor can a
//                                      number past 64 bits
//   delta                              advanceDelta
//
// Numbers are decimal or "0x" hexadecimal. Each directive prints one line to
// `log`: the line number, the directive and, for the trace operations, "ok",
// "bad address" or the reason it could not run; a line that cannot run (an
// unknown name or type, a malformed line) also goes to `errors` as
// "line N: REASON", and the schedule goes on. Answers whether every line ran.
bool runSchedule(TraceRecorder& recorder, types::TypesData* types,
                 const debuggee::MemoryImage& image, std::istream& schedule, std::ostream& log,
                 std::ostream& errors);

}  // namespace trace_probe
}  // namespace _jyx_telva_v2

#endif  // COMMON_TRACERECORDER_H
