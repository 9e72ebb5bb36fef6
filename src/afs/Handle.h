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
// missing), with its access type and type name, or its "m_new_val" while
// the program stopped in that signal's update (lambda::SignalValueLambda); for status 1 or 2 at a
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
// Children (HandleChildren.cc): made in the order design nodes, global
// variables, base-class parts, fields, elements, methods, each step
// appending to the list being built; addChild appends one made on demand,
// building the list first when it was dropped. A path element names one
// child through a finder (afs/ChildFinder.h); a missing index child is made
// on demand, once (creatingChild stops a nested attempt). A name holding a
// wildcard ('*', '?', '[' or a backslash) never makes a child. Literal
// lookups (getAFSChild, findHandleChild) ask only the children whose
// matchHandle compares with their name (the lookup names, read with
// ChildFinder.h's probe), so finding one child of many costs about the
// same as finding one of few (afs/AFS.h, the index of a children list).
//
// Elements and ranges (HandleElements.cc): an array or pointer shows the
// elements its range selects (afs/RangeInfo.h), at most 1024 per walk; a
// walk to "end" also stops after 1024 indexes where nothing was made.
// Elements counted from the end are backward elements.
//
// Tracing (HandleTracing.cc): the trace walk hands a handle and its
// descendants to a trace visitor (afs/TraceVisitor.h). It descends at most
// 64 handles below its start and visits at most 10^6 handles; a cut is
// written to the debug stream, so a structure that refers to itself
// through ranges cannot hang a command.
//
// The handles of program data (base-class parts, fields, dereferences,
// elements, methods, attributes, global variables) are classes of the
// design namespace (systemc/code, systemc/containers), which this layer
// does not know: the base makes no base-class, field, dereference or
// method children, createAppropriateIndexHandle and createIndexHandle make
// nothing, and the class tests of the tracing queries go by kind key.
#ifndef AFS_HANDLE_H
#define AFS_HANDLE_H

#include <cstdint>

#include "access/AccessCreator.h"
#include "access/trace/Traceable.h"
#include "afs/AFS.h"
#include "afs/HandleContext.h"
#include "afs/RangeInfo.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_v2 {
namespace systemc {

class ChildFinder;
class HandleVisitor;
class TraceVisitor;
class Introspection;
class StlElementHandle;
class StlRootHandleBase;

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
    // Whether some child is a handle (children made when needed), and the
    // same over the user-friendly children (afs/AFS.h).
    virtual bool hasHandleChildren() const;
    virtual bool hasHandleUserFriendlyChildren() const;
    // The container element named `name`; none in the base.
    virtual const StlElementHandle* getStlElement(const String& name) const;
    // The element for an index key: getOrCreateIndex in the base.
    virtual const Handle* getOrCreateHandleForIndexKey(const String& key) const;
    // The element at `index`: the existing child of that index, else one
    // made on the element's access path and added with addChild; null when
    // the element has no access path.
    virtual const Handle* getOrCreateElementByIndex(unsigned long index) const;
    // The existing (or made-with-the-children) child of that index, or null.
    virtual const Handle* getElementByIndex(unsigned long index) const;
    // The element `index` places before the end (0: the last): for an array
    // whose last index is not below it, the element hi - index, made when
    // missing or only looked up; null otherwise.
    virtual const Handle* getOrCreateBackwardElementByIndex(unsigned long index) const;
    virtual const Handle* getBackwardElementByIndex(unsigned long index) const;
    // True for an array or a pointer.
    virtual bool canHaveRange() const;
    // Makes the children in the order of the top of this file.
    void createAFSChildren() const override;
    // The children of the kinds that classes add; nothing in the base.
    virtual void createDesignNodeChildren() const;
    virtual void createGlobalVariableChildren() const;
    // The children of the object's type (nothing in the base; see the top).
    virtual void createBaseClassChildren() const;
    virtual void createFieldChildren() const;
    virtual void createMethodChildren() const;
    // The kind name of the handle's class (afs/HandleAFSKinds.h).
    virtual String getHandleAFSKind() const = 0;
    // The handle class's kind key: the bits of every kind it belongs to.
    virtual uint64_t getHandleAFSKey() const = 0;
    // The name in namespace descriptors; getSimpleVisibleName in the base.
    virtual String getHandleAFSCanonicalName() const;
    // The namespace descriptor {kind canonical-name}.
    virtual TclObject getHandleAFSDescriptor() const;
    // The child that `element` names ({kind name}): the first child the
    // finder accepts; otherwise, unless a creation on this handle is under
    // way, one made on demand: an index element for the index kind, an
    // attribute (getOrCreateAttribute) for the attribute kind, nothing more
    // for a global variable, createAFSChild for any other kind. A wildcard
    // name makes nothing.
    const afs::AFSNode* getAFSChild(const afs::AFSConcretePathElement& element) const override;
    // Feeds the user-friendly children that `element` matches (Tcl glob) to
    // `collector`; the kind "range" feeds the elements of the range text
    // instead. When nothing matched, an index element or an attribute is
    // made on demand for a literal name of those kinds. The collector's
    // verdict (false: stop).
    bool getAFSChildrenWithWildcards(const afs::AFSPathElement& element,
                                     afs::AFSNodeCollector& collector) const override;
    // The node whose children stand in for this one's in user views: the
    // dereference child's replacement, else the handle itself.
    const afs::AFSNode* getAFSTransparentReplacement() const override;
    // The child named `name`, made on demand; none in the base.
    virtual const afs::AFSNode* createAFSChild(const String& name) const;
    // The function-call child of that mangled name, found or made; none in
    // the base (processes have them). A wildcard lookup of the kind
    // "funcall" that matched nothing makes one so.
    virtual const Handle* getOrCreateFunctionCallChild(const String& physicalName) const;
    // Finds the attribute child `name` of `parent` or makes and registers
    // one. The attributes' class lives above this layer: its library
    // installs the maker; until then attributes are never made on demand.
    using AttributeMaker = const Handle* (*)(const Handle* parent, const String& name);
    static void setAttributeMaker(AttributeMaker maker);
    // The attribute child `name`: the existing one or one made by the
    // installed maker; null without a maker.
    const Handle* getOrCreateAttribute(const String& name) const;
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
    virtual const StlRootHandleBase* getStlRoot() const;
    virtual bool isStlRoot() const;
    // The last index shown; -1 (none) in the base.
    virtual int32_t getLastIndexInRange() const;
    // Whether the handle answers to the finder's name: true for a primary
    // name (ChildFinder::matchName and its numeric forms); for a secondary
    // name the answer of the finder's reportDesignNodeCandidate or
    // reportMethodCandidate with the handle; otherwise false. The lookup
    // names are read from it (afs/ChildFinder.h says what keeps them
    // right).
    virtual bool matchHandle(ChildFinder& finder) const = 0;
    // The texts matchHandle compares with a finder's name
    // (LookupNamesProbe); false when the handle cannot tell.
    bool getAFSLookupNames(std::vector<String>& names) const override;
    // A new access creator for the handle's traces and watches: the plain
    // creator, bound weakly to the handle, in the base.
    virtual AccessCreator* createAccessCreator() const;
    // The port direction; 3 (none) in the base.
    virtual int getIODirection() const;

    // ---- Children (HandleChildren.cc) -------------------------------------------

    // Appends `child`, made on demand, to the children list; a list that is
    // absent (never made or dropped) is made and filled by
    // createAFSChildren first, so the child comes after the others.
    void addChild(const Handle* child) const;
    // Whether a mangled template name is one of SystemC's internal types
    // ("7sc_port", "9sc_export", "8sc_event", "9sc_object", "9sc_module",
    // "12sc_interface", "15sc_prim_channel").
    static bool isInternalSystemCType(const String& mangledTemplateName);
    // The first child (made when needed) of a kind in `key` that answers to
    // `name` (afs/ChildFinder.h: a primary name first, else a unique
    // secondary one); null for none. A null name is the empty name.
    const Handle* findHandleChild(uint64_t key, const String& name) const;
    // findHandleChild for every kind, the index kind and the dereference
    // kind (which answers to the empty name).
    const Handle* getHandleChild(const String& name) const;
    const Handle* getIndex(const String& name) const;
    const Handle* getDeref(const String& name) const;
    // Feeds the children (made when needed) that are handles to
    // `collector`; its verdict. The second form walks the user-friendly
    // children.
    bool getHandleChildren(_jyx_telva_utl::Collector<const Handle*>& collector) const;
    bool getHandleUserFriendlyChildren(_jyx_telva_utl::Collector<const Handle*>& collector) const;
    // Gathers the children (made when needed), then dispatches `visitor` to
    // each that is a handle, in order.
    void dispatchToChildren(HandleVisitor& visitor) const;
    void dispatchToUserFriendlyChildren(HandleVisitor& visitor) const;
    // Pushes this handle, then every handle that already exists below it in
    // pre-order; makes nothing. Always true.
    bool weakTraverseTree(_jyx_telva_utl::OutIterator<const Handle*>& out) const;

    // ---- Elements and ranges (HandleElements.cc) ------------------------------

    // Whether a range is set with intervals or a tail.
    bool hasPartialRange() const;
    // The range's text; the null text without a range.
    String getRangeString() const;
    // Takes the stored range once, from the design namespace's adviser;
    // makes and removes nothing. Without a design namespace nothing happens
    // and a later call tries again.
    void computeRange() const;
    // Sets the range from a text: false when nothing changes (the same
    // text; "all" or the empty text without a range); the empty text
    // clears the range.
    bool setRange(const String& text) const;
    // Sets the range (null: none): removes the elements no longer shown
    // that are not traced, then makes the ones the new range shows.
    void setRange(const RangeInfo* newRange) const;
    // The element step of createAFSChildren: the elements the range shows,
    // at most 1024 (an array without range: indexes lo to min(hi, 1024)).
    void createIndexChildren() const;
    // Feeds the elements of a range text to `collector`, making them when
    // needed (at most 1024, and a walk to "end" stops after 1024 indexes
    // where nothing was made). The collector's verdict.
    bool getOrCreateElementsInRange(const String& text, afs::AFSNodeCollector& collector) const;
    // The element for a key: 'end' or 'end-N' a backward element, otherwise
    // a Tcl integer; made when missing. Null for a key that is neither, for
    // -2147483648, for an overflowing number or without an access path.
    const Handle* getOrCreateIndex(const String& key) const;
    // Appends the element `index` on `path` (when given) to the children.
    void createIndexChild(const types::LambdaAndType* path, unsigned long index) const;
    // The number after the first '-' of the text (readElementNumber); 0
    // without '-' or when it does not read.
    static unsigned long parseBackwardElementIndex(const String& text);
    // An element number: blanks and a '+' first, then decimal digits up to
    // the first other character (none: 0). False for a leading '-' and for
    // a number beyond 32 bits, which strtoul would wrap to another element.
    static bool readElementNumber(const char* text, uint32_t& number);
    // The backward element of that number (0 without '-'); null when it
    // overflows.
    const Handle* getOrCreateBackwardElement(const String& text) const;
    // A new element handle at `index` on `path`, of the class its type asks
    // for, and a plain index handle; the caller adds it. Null in the base
    // (see the top).
    virtual const Handle* createAppropriateIndexHandle(unsigned long index,
                                                       const types::LambdaAndType* path) const;
    virtual const Handle* createIndexHandle(unsigned long index,
                                            const types::LambdaAndType* path) const;

    // ---- Tracing and queries (HandleTracing.cc) --------------------------------

    // Follows getTraceableHandle (getWatchableHandle) until a handle answers
    // itself; null when a step answers null or the chain does not end
    // within 1024 steps.
    const Handle* getReallyTraceableHandle() const;
    const Handle* getReallyWatchableHandle() const;
    // The trace walk: the really traceable handle, its stored range taken
    // first for a pointer; a traceable scalar goes to the visitor's
    // visitScalar, anything else to preVisit, its handle children to push
    // in order, then postVisit (see the top for the bounds).
    void trace(TraceVisitor& visitor) const;
    // Whether a base-class part of type "CommunicationChannel" is met by
    // the trace walk.
    bool canHaveTracedAttributes() const;
    // Whether the trace walk meets a traceable scalar (a process always);
    // asked once, the answer is remembered for the handle's life (a nested
    // question during the walk gets the answer known so far).
    bool isAcquirable() const;
    // Modules, TLM sockets, attributes of SystemC objects other than socket
    // attributes (TLM kind 7), FIFOs and a FIFO's fill (its "num_available":
    // access type 13) are analyzable; socket pairs, those attributes and a
    // FIFO's fill are analyzable scalars (their values go into the analysis
    // database as they are: a FIFO's trace walk meets its fill).
    bool isAnalyzable() const;
    bool isAnalyzableScalar() const;
    // The access creator, made by createAccessCreator on first use and kept.
    AccessCreator* getAccessCreator() const;
    // A new watch in the radix, a new trace, through the access creator;
    // null when it makes none.
    access::watch::Watch* createWatch(char radix) const override;
    access::trace::Trace* createTrace() const override;
    // The handle whose change writes this one's value: itself when special
    // traced (and for attributes of SystemC objects and socket pairs), else
    // the nearest special-traced ancestor; null for none.
    const Handle* getHandleForWriteOnChange() const;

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
    // ---- Context (afs/HandleContext.h) -----------------------------------------

    // The namespace as a handle context, or null (no namespace, a gone one,
    // or one that is no design namespace).
    const HandleContext* getHandleContext() const;
    // The namespace as the design namespace, or null. Defined with the
    // design namespace (systemc/HandleIntrospection.cc): code that asks
    // links that library.
    const Introspection* getIntrospection() const;
    // The separator of SystemC paths; '.' without a context.
    char getScPathSeparator() const;
    // The design's types database; null without a context.
    types::TypesData* getTypesData() const;
    // Whether the handle is marked traced, whether its bound methods are;
    // false without a context.
    bool isTraced() const;
    bool areBindingsMethodsTraced() const;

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
    // Told after a range change took `child` out of the children list;
    // nothing in the base (container roots forget their index of it).
    virtual void elementRemoved(const Handle* child) const;
    // The descriptor element of the stand-alone kinds (handles made at a
    // fixed address without a parent): {code name address type}, the
    // address as the signed 32-bit number (an address with its top bit set
    // writes negative) and the physical name of the object's type.
    TclObject getStandAloneHandleDescriptor(uint32_t address, const String& typePhysicalName) const;

  private:
    // Walks a children list with a handle collector; adaptors of afs/AFS.h.
    class HandlesCollectorAdaptor;
    class HasChildrenAdaptor;
    class WeakTraverseAdaptor;
    class RangeClearIterator;
    // The shape of the handle's type: an array with bounds lo and hi, else
    // a pointer, else neither (also without an access path).
    struct Shape {
        bool array = false;
        bool pointer = false;
        unsigned long lo = 0;
        unsigned long hi = 0;
    };
    Shape getShape() const;
    // Removes a direct child from the children list unless it is traced.
    void removeUntracedChild(const Handle* child) const;
    // Points the accessible base at the value to read as a range of
    // elements (32), a plain pointer (19) or a string pointer (17).
    void setPointerAccessType(int code) const;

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
