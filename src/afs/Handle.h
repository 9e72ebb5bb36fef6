// The handle: the abstract base of every node of the design namespace.
//
// A handle stands for one object of the simulated SystemC program: an
// elaborated design object taken from the design database, or a piece of
// data reached from one through the types database. It is at once
//   - a namespace node (afs/AFS.h): parent, kind, name, children made on
//     first demand and cached;
//   - an object that can be traced and watched
//     (access::trace::TraceableWatchable), resting on the accessible base
//     that holds the typed access path whose value is read;
//   - an object that can be written as a descriptor and found again.
//
// Bases, in order: TraceableWatchable (Traceable, then Watchable), AFSNode;
// virtual bases Accessible and the object header. Own fields, in order:
//
//   declaredLambdaAndType  the typed access path of the object the handle
//                          was made for; the accessible base's path is the
//                          one read, and may be a member of it (below)
//   accessCreator          the factory of the handle's traces and watches,
//                          made on first use and kept
//   flags                  bits 0-1 traceOrigin: 1 ordinary (every
//                          constructor), 2 under a method handle, 0
//                          attributes, socket pairs and special-traced
//                          values at fixed addresses; bit 2 acquirable,
//                          bit 3 acquirableKnown, bit 4 specialTraced (the
//                          value of a signal-like or FIFO channel at a fixed
//                          address, recorded when it changes), bit 5
//                          rangeComputed
//   creatingChild          true while a missing child is being made on a
//                          lookup (a nested lookup then makes nothing)
//   range                  the index range shown for an array, pointer or
//                          container; none by default
//
// The access path (computeLambdaAndType, run by both constructors): for a
// type that afs/SpecialTypes.h marks signal-like (status 1) the accessible
// base reads the member "m_cur_val" of the declared object (none when it is
// missing), with its access type and type name; for status 1 or 2 at a
// fixed address (a FixedPointerLambda) the handle is special-traced and its
// trace origin 0.
//
// The names a handle is known by:
//
//   descriptor element    {code name}: the serialization code (a letter) and
//                         name of the handle's class; what traces, watches
//                         and stored lists carry, e.g. {a cpu}, {e 3}, {d {}}
//   descriptor            the elements from the top-most handle down to the
//                         handle: {a Design} {a cpu} {c regs} {e 3}
//   visible-name          the simple visible names from the child of the
//   descriptor            top-most handle down (the top-most handle alone
//                         when asked of it)
//   namespace descriptor  {kind canonical-name}, e.g. {module cpu}
//   namespace path        the namespace descriptors from the child of the
//                         top-most handle down; as a string with the
//                         SystemC separator: '(module)cpu.(field)regs'
//   SystemC path          the SystemC names below the top-most handle,
//                         joined by the separator: 'cpu.regs'
//
// Walks go from a handle to its parent while the parent is a handle; the
// top-most handle is the design root or a stand-alone handle.
//
// Lifetime: a handle locks its parent for its whole life, refers weakly to
// the namespace and its own children list, and is held by its parent's
// children list (afs/AFS.h). Locking it locks that list as well.
//
// PROBLEM: the operations whose base behaviour belongs to the handle's
// children, elements, ranges, finding and tracing are pure here until that
// behaviour is built; the context queries through the design namespace
// (its separator, types database and traced marks) come with the design
// namespace: until then the SystemC separator is '.', as for a handle whose
// namespace is not the design namespace.
#ifndef AFS_HANDLE_H
#define AFS_HANDLE_H

#include <cstdint>

#include "access/AccessCreator.h"
#include "access/trace/Traceable.h"
#include "afs/AFS.h"
#include "afs/RangeInfo.h"
#include "types/LambdaAndType.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace systemc {

class ChildFinder;
class HandleVisitor;
class StlElementHandle;
class StlRootHandle;

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

class Handle : public access::trace::TraceableWatchable, public afs::AFSNode {
  public:
    // A handle under `parent` (null for a top-most handle) whose declared
    // path is the one the most derived class gave the accessible base. The
    // TLM kind is the parent's, 4 without one; the node links are those of
    // afs/AFS.h; trace origin 1, every other flag clear; then
    // computeLambdaAndType.
    explicit Handle(const Handle* parent);
    // The same with `path` as the declared path.
    Handle(const Handle* parent, const types::LambdaAndType* path);
    // Releases the range, the access creator, the declared path, then the
    // node links and the accessible base.
    ~Handle() override;

    // Points the accessible base at the value to read (see the top).
    void computeLambdaAndType();

    // ---- The primary table, in order -------------------------------------

    // The handle's own short name as users see it.
    String getSimpleVisibleName() const override = 0;
    // True: traced together with its parent.
    bool mustBeTracedWithParent() const override;
    // Prints the handle's visible name.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override = 0;
    // Appends the descriptor elements from the top-most handle down to this
    // one to `list`; returns it.
    TclObject& pushDescriptorElements(TclObject& list) const override;
    // Appends the simple visible names from the child of the top-most
    // handle down to this one (this one alone when it is the top-most) to
    // `list`; returns it.
    TclObject& pushVisibleNameDescriptorElements(TclObject& list) const override;
    // The node's locking (afs/AFS.h): the handle and the list holding it.
    void lockObject() const override;
    void unlockObject() const override;
    // Whether the handle has children, and children for user views.
    virtual bool hasHandleChildren() const = 0;
    virtual bool hasHandleUserFriendlyChildren() const = 0;
    // The container element named `name`; none in the base.
    virtual const StlElementHandle* getStlElement(const String& name) const;
    // The element for an index key, made when missing.
    virtual const Handle* getOrCreateHandleForIndexKey(const String& key) const = 0;
    // The element at `index` (counted from the end for the backward forms),
    // made when missing or only looked up.
    virtual const Handle* getOrCreateElementByIndex(unsigned long index) const = 0;
    virtual const Handle* getElementByIndex(unsigned long index) const = 0;
    virtual const Handle* getOrCreateBackwardElementByIndex(unsigned long index) const = 0;
    virtual const Handle* getBackwardElementByIndex(unsigned long index) const = 0;
    // Whether an index range applies to the handle.
    virtual bool canHaveRange() const = 0;
    // Makes the handle's children.
    void createAFSChildren() const override = 0;
    // The children of the kinds that classes add; nothing in the base.
    virtual void createDesignNodeChildren() const;
    virtual void createGlobalVariableChildren() const;
    virtual void createBaseClassChildren() const = 0;
    virtual void createFieldChildren() const = 0;
    virtual void createMethodChildren() const = 0;
    // The kind name of the handle's class (afs/HandleAFSKinds.h).
    virtual String getHandleAFSKind() const = 0;
    // The handle class's kind key: the bits of every kind it belongs to.
    virtual uint64_t getHandleAFSKey() const = 0;
    // The name in namespace descriptors; getSimpleVisibleName in the base.
    virtual String getHandleAFSCanonicalName() const;
    // The namespace descriptor {kind canonical-name}.
    virtual TclObject getHandleAFSDescriptor() const;
    // The node whose children stand in for this one's in user views.
    const afs::AFSNode* getAFSTransparentReplacement() const override = 0;
    // The child named `name`, made on demand; none in the base.
    virtual const afs::AFSNode* createAFSChild(const String& name) const;
    // Calls the visitor's operation for the handle's class.
    virtual void dispatch(HandleVisitor& visitor) const = 0;
    // The handle traced in place of this one: itself in the base.
    virtual const Handle* getTraceableHandle() const;
    // The handle watched in place of this one: getTraceableHandle.
    virtual const Handle* getWatchableHandle() const;
    // False: code-handle children are traced with the handle.
    virtual bool mustBeTracedWithoutCodeHandleChildren() const;
    // The descriptor element {code name}, an absent name as "".
    virtual TclObject getHandleDescriptor() const;
    // The serialization name of the handle's class; the null text for none.
    virtual String getHandleSerializationName() const = 0;
    // The serialization code ('a' design nodes, 'c' fields, 'e' indexes...).
    virtual char getHandleSerializationCode() const = 0;
    // The name in SystemC paths; getSimpleVisibleName in the base.
    virtual String getSimpleSystemCName() const;
    // The container root the handle belongs to; none in the base.
    virtual const StlRootHandle* getStlRoot() const;
    virtual bool isStlRoot() const;
    // The last index shown; -1 (none) in the base.
    virtual int32_t getLastIndexInRange() const;
    // Whether the handle answers to the finder's name: true for a primary
    // name (ChildFinder::matchName and its numeric forms); for a secondary
    // name the answer of the finder's reportDesignNodeCandidate or
    // reportMethodCandidate with the handle; otherwise false.
    virtual bool matchHandle(ChildFinder& finder) const = 0;
    // A new access creator for the handle's traces and watches.
    virtual AccessCreator* createAccessCreator() const = 0;
    // The port direction; 3 (none) in the base.
    virtual int getIODirection() const;

    // ---- Names and paths ----------------------------------------------------

    // The namespace path: the namespace descriptors from the child of the
    // top-most handle down (the top-most handle alone: its own).
    TclObject getHandleAFSPath() const;
    // The namespace path as text: the descriptors joined by the SystemC
    // separator, each "(" kind ")" name, an empty kind without parentheses.
    String getHandleAFSPathString() const;
    // Prints the SystemC path: the parent's (when it is below the top-most
    // handle) and the separator, then getSimpleSystemCName.
    void printSystemCPath(_jyx_telva_utl::OutputStream& out) const;
    // What printSystemCPath prints.
    String getSystemCPath() const;
    // The separator of SystemC paths ('.'; see the PROBLEM above).
    char getScPathSeparator() const { return '.'; }

    // ---- State --------------------------------------------------------------

    // The parent when it is a handle, else null.
    const Handle* getParentHandle() const;
    // The handle itself.
    const Handle* getAFSHandle() const final { return this; }
    const types::LambdaAndType* getDeclaredLambdaAndType() const { return declaredLambdaAndType; }
    unsigned getTraceOrigin() const { return flags.traceOrigin; }
    bool isSpecialTraced() const { return flags.specialTraced; }
    bool isRangeComputed() const { return flags.rangeComputed; }
    bool isCreatingChild() const { return creatingChild; }
    const RangeInfo* getRange() const { return range; }

  protected:
    void setTraceOrigin(unsigned origin) const { flags.traceOrigin = origin & 3; }
    // The descriptor element of the stand-alone kinds (handles made at a
    // fixed address without a parent): {code name address type}, the
    // address as the signed 32-bit number (an address with its top bit set
    // writes negative) and the physical name of the object's type.
    TclObject getStandAloneHandleDescriptor(uint32_t address, const String& typePhysicalName) const;

  private:
    // Both public constructors: the declared path is `path`, or the
    // accessible base's when `declaredByAccessible`.
    Handle(const Handle* parent, const types::LambdaAndType* path, bool declaredByAccessible);

    struct Flags {
        uint8_t traceOrigin : 2;
        uint8_t acquirable : 1;
        uint8_t acquirableKnown : 1;
        uint8_t specialTraced : 1;
        uint8_t rangeComputed : 1;
    };

    _jyx_telva_object::ConstObjRef<types::LambdaAndType> declaredLambdaAndType;
    mutable _jyx_telva_object::ObjRef<AccessCreator> accessCreator;
    mutable Flags flags;
    mutable bool creatingChild;
    mutable _jyx_telva_object::ObjRef<RangeInfo> range;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

// Debugging entries, callable from a debugger; both write to standard error
// and do nothing for null. The short form writes " SystemCPath: " and the
// SystemC path; the full form six lines: "Handle: " address, " Parent: "
// the parent handle's address (0 for none), " SystemCPath: ",
// " SimpleVisibleName: ", " SimpleSystemCName: " and " VisibleName: ", each
// followed by its value. Addresses are written as signed long integers.
extern "C" void jyx_telva_print_handle_short(const _jyx_telva_v2::systemc::Handle* handle);
extern "C" void jyx_telva_print_handle_full(const _jyx_telva_v2::systemc::Handle* handle);

#endif  // AFS_HANDLE_H
