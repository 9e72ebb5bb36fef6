// Traceable objects: what an object of the simulated program must offer to
// become a recorded track. Every namespace handle of the design and of the
// program's data implements Traceable (through TraceableWatchable, the
// interface the access creators hold, access/AccessCreator.h).
//
// A Traceable joins three things:
//   - the track specification both recorders store (DbTrackSpecification,
//     binary_script/DbTrackSpecification.h): descriptor string, visible
//     name, simple visible name, type visible name, csc value kind, TLM kind,
//     traced-with-parent flag, visible-name descriptor string;
//   - the accessible base (access/Accessible.h, a virtual base): the typed
//     access path, its access-type code and its type visible name;
//   - the TLM kind, the descriptors as Tcl lists, the track specification as
//     one eight-element Tcl list, and createTrace (access/trace/Trace.h).
//
// DESCRIPTOR. A Tcl list that identifies the object: pushDescriptorElements
// appends the parent's elements first (recursively, outermost handle first),
// then the object's own handle descriptor as one element. Its text is the key
// under which both recorders find or create the object's track, so it must be
// the same text for the same object every time.
//
// VISIBLE-NAME DESCRIPTOR. A Tcl list of simple visible names from the first
// level below the outermost handle down to the object
// (pushVisibleNameDescriptorElements).
//
// TRACK SPECIFICATION (getDbTrackSpecificationAsTclObject), always eight
// elements, a null String giving an empty element; the list that the
// wave-database converter's "::v2::wave_db::converter::add_tracks" receives:
//   1 descriptor string       2 visible name (the simple visible name instead
//   3 simple visible name       when the visible name begins with
//   4 type visible name         "_mb_pool_processes_")
//   5 csc value kind (integer) 6 TLM kind (integer)
//   7 traced with its parent ("1" or "0")
//   8 visible-name descriptor string
//
// TLM KIND. Fixed at construction: the parent's TLM kind, else 4; 1 for a
// method's return value, 2 for its parameters, 6 or 7 for object attributes.
// A TLM kind of 3 or less makes a trace record every sample. It fits in 7
// bits and the csc value kind in 8 (the binary script packs both).
//
// CSC VALUE KIND (getCscValueKind): a classification of the value for the
// consumers of tracks and acquired values, from the access-type code
// (cscValueKindOf below has the table); a register field (39) takes it from
// its "m_mask" field's size and signedness, an ac_int (40) is signed when its
// type visible name contains "true" anywhere.
//
// Lifetimes: the object holds nothing of its own besides tlmKind; the
// accessible base holds the access path.
#ifndef ACCESS_TRACE_TRACEABLE_H
#define ACCESS_TRACE_TRACEABLE_H

#include <cstdint>

#include "access/Accessible.h"
#include "access/Watchable.h"
#include "binary_script/DbTrackSpecification.h"
#include "tcl/TclObject.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace access {
namespace trace {

class Trace;

class Traceable : public wave_db::DbTrackSpecification, public virtual Accessible {
  public:
    // `path` initialises the accessible base when this is the most derived
    // class with it (a virtual base: the most derived class decides).
    Traceable(const types::LambdaAndType* path, int32_t tlmKind)
        : Accessible(path), tlmKind(tlmKind) {}

    // ---- the track specification (DbTrackSpecification)
    // The text of getDescriptor() ("" when nothing was pushed).
    _jyx_telva_utl::String getDescriptorString() const override;
    // The text printVisibleName writes (into a growable buffer of 80).
    _jyx_telva_utl::String getVisibleName() const override;
    // The object's own name at its level.
    _jyx_telva_utl::String getSimpleVisibleName() const override = 0;
    // The accessible base's type visible name, shared.
    _jyx_telva_utl::String getTypeVisibleName() const override;
    // cscValueKindOf for this object (0 where no kind applies).
    uint32_t getCscValueKind() const override;
    uint32_t getTlmKind() const override { return uint32_t(tlmKind); }
    bool mustBeTracedWithParent() const override = 0;
    // The text of the list pushVisibleNameDescriptorElements fills.
    _jyx_telva_utl::String getVisibleNameDescriptorString() const override;
    ~Traceable() override;

    // ---- Traceable's own
    // Writes the visible name to `out`.
    virtual void printVisibleName(_jyx_telva_utl::OutputStream& out) const = 0;
    // The eight-element track specification (file comment).
    virtual _jyx_telva_tcl::utl::TclObject getDbTrackSpecificationAsTclObject() const;
    // Append the descriptor elements (parent's first) and answer `list`.
    virtual _jyx_telva_tcl::utl::TclObject& pushDescriptorElements(
        _jyx_telva_tcl::utl::TclObject& list) const = 0;
    virtual _jyx_telva_tcl::utl::TclObject& pushVisibleNameDescriptorElements(
        _jyx_telva_tcl::utl::TclObject& list) const = 0;
    // A new trace of this object's access type, held by nobody yet (the
    // caller takes a strong reference), or null for a code without a trace
    // (access/trace/Trace.h has the table).
    virtual Trace* createTrace() const;

    // A new list filled by pushDescriptorElements.
    _jyx_telva_tcl::utl::TclObject getDescriptor() const;

    // The csc value kind of an access-type code; `path` is the object's
    // access path (for register fields and ac_int), `typeName` its type
    // visible name.
    static uint32_t cscValueKindOf(AccessType code, const types::LambdaAndType* path,
                                   const _jyx_telva_utl::String& typeName);

  protected:
    int32_t tlmKind;
};

// What the access creators hold and ask (access/AccessCreator.h): an object
// that is both traceable and watchable. The namespace handles derive from it.
class TraceableWatchable : public Traceable, public watchable::Watchable {
  public:
    TraceableWatchable(const types::LambdaAndType* path, int32_t tlmKind)
        : Accessible(path), Traceable(path, tlmKind), Watchable(path) {}
    ~TraceableWatchable() override;
};

}  // namespace trace
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_TRACE_TRACEABLE_H
