// The handles of design elements: the design-node base, modules, the design
// root, hierarchical channels and the other design nodes.
//
// A design-node handle stands for one element of a design memory
// (design/DesignMemory.h), that is for one elaborated SystemC object. Its
// names come from the element's record:
//
//   simple visible name   the element's instance name
//   visible name          the parent's visible name, the design's separator,
//                         the instance name; the design root adds nothing,
//                         so a top-level module prints its instance name
//   descriptor element    {a BASENAME}
//   SystemC name          the base name
//
// A child finder (afs/ChildFinder.h) matches the base name first; the field
// name (the member of the parent's class that holds the object) is a
// secondary name, reported as a design-node candidate.
//
// Classes and kind keys (bits counted from the least significant one):
//
//   class                  kind          key bits
//   ModuleHandle           module        25 module, 15 design node
//   DesignRootHandle       root          34 only: no design-node filter
//                                        selects the root
//   HierChannelHandle      hierchannel   24, 25, 22 channel, 15; a TLM
//                                        tracer also 20 and 21 (sockets)
//   OtherDesignNodeHandle  design_node   15
//   ScVectorHandle         design_node   15 (an sc_vector, below)
//   ScEventHandle          event         32, 15
//   ScInterfaceHandle      interface     16, 22 channel, 15
//   OtherChannelHandle     channel       22, 15
//   PrimChannelHandle      primchannel   23, 15; no channel bit, so a
//                                        "channel" filter passes no signal
//   FifoHandle             fifo          17, 22, 23, 15 (an sc_fifo)
//   ProcessHandle          process       26, 15 (systemc/ProcessHandle.h)
//
// ModuleHandle and ChannelHandle derive virtually from DesignNodeHandle, so
// a hierarchical channel (both) holds one design node; every concrete class
// builds the value part (Accessible) and the design node itself.
//
// ModuleHandle::getDesignNodeChildClass is the one place where element
// kinds meet handle classes: the module children creator
// (createDesignNodeChildren) makes the class it names, and
// forEachDesignNodeChildClass tells the classes without making a handle.
// Elements whose base name begins with "unvisible_" get no handle. It knows the rows for
// modules (kind 1 and 6), hierarchical channels (kinds 1 and 2), unknown
// objects (kind 4), ports and exports (kinds 0 and 7), primitive channels
// (3; FIFOs among them), processes (5), channels (8), interfaces (9),
// events (10), attributes (11, systemc/ObjectAttributeHandle.h), TLM
// sockets (kinds 12 and 13, systemc/PortHandle.h) and registers (17).
//
// An sc_vector is an unknown object (kind 4) whose type is
// sc_core::sc_vector<T>: an ScVectorHandle, which answers for its elements
// (below). A TLM tracer's two sockets are its children as any module's.
//
// An sc_fifo (primitive channel of sub-kind 5) is a FifoHandle
// (systemc/code/FifoHandles.h), kind "fifo", which also carries the channel
// bit.
//
// A tlm_fifo (sub-kind 11) is a TLM FIFO root
// (systemc/containers/TlmFifoHandle.h) with the primitive channel's
// identity.
//
// An event is watched through a new stand-alone handle "event" of type int
// over its run-time record (access type 36), made at each request; there
// is none without types data or when the record has no address in the
// program (0: the record is the design memory's own copy).
//
// Visitors: the visit operations of these classes are in
// DesignNodeVisitor; a handle dispatched to a plain HandleVisitor reaches
// its visitHandle.

#ifndef SYSTEMC_DESIGNNODEHANDLE_H
#define SYSTEMC_DESIGNNODEHANDLE_H

#include "afs/Handle.h"
#include "afs/HandleVisitor.h"
#include "design/DesignElementPointer.h"
#include "utl/Collector.h"

namespace _jyx_telva_v2 {
namespace systemc {

class ChannelHandle;
class DesignNodeHandle;
class BindingHandle;
class DesignRootHandle;
class ExportHandle;
class HierChannelHandle;
class MBDynamicProcessHandle;
class MBDynamicProcessRootHandle;
class ProcessHandle;
class Introspection;
class ModuleHandle;
class OtherChannelHandle;
class OtherDesignNodeHandle;
class ScVectorHandle;
class PrimChannelHandle;
class ScEventHandle;
class ScInterfaceHandle;
class ScObjectAttributeHandle;
class PlaceholderHandle;
class SocketPairsRootHandle;
class PortHandle;
class TLMInitiatorSocketHandle;
class TLMSocketBindingHandle;
class TLMTargetSocketHandle;

typedef _jyx_telva_utl::OutIterator<const DesignNodeHandle*> DesignNodeOutIterator;

// The visit operations of the design-node classes; each falls back to the
// operation of its base class. Every channel class (primitive, other,
// interface, hierarchical) falls back to visitChannelHandle, which falls
// back to visitDesignNodeHandle: a hierarchical channel, though also a
// module, reaches visitModuleHandle only when a visitor sends it there.
// Socket pairs, the socket-pairs root and the dynamic-process root are no
// design nodes of the program: a socket pair and the socket-pairs root go
// to visitHandle, the dynamic-process root to its own operation and then
// visitHandle, so that a visitor overriding visitDesignNodeHandle receives
// only the program's objects.
class DesignNodeVisitor : public HandleVisitor {
  public:
    // What the design-node classes' dispatch does: `operation` of a
    // design-node visitor, else the plain visitor's visitHandle.
    template <class H>
    static void dispatchTo(HandleVisitor& visitor, const H* handle,
                           void (DesignNodeVisitor::*operation)(const H*)) {
        if (auto* designVisitor = dynamic_cast<DesignNodeVisitor*>(&visitor))
            (designVisitor->*operation)(handle);
        else
            visitor.visitHandle(handle);
    }

    virtual void visitDesignNodeHandle(const DesignNodeHandle* handle);
    virtual void visitModuleHandle(const ModuleHandle* handle);
    virtual void visitDesignRootHandle(const DesignRootHandle* handle);
    virtual void visitChannelHandle(const ChannelHandle* handle);
    virtual void visitHierChannelHandle(const HierChannelHandle* handle);
    virtual void visitOtherDesignNodeHandle(const OtherDesignNodeHandle* handle);
    // Falls back to visitOtherDesignNodeHandle.
    virtual void visitScVectorHandle(const ScVectorHandle* handle);
    virtual void visitScEventHandle(const ScEventHandle* handle);
    virtual void visitScInterfaceHandle(const ScInterfaceHandle* handle);
    virtual void visitOtherChannelHandle(const OtherChannelHandle* handle);
    virtual void visitPrimChannelHandle(const PrimChannelHandle* handle);
    // Ports, exports and bindings (systemc/PortHandle.h). A placeholder
    // visits the handle it stands for, when there is one.
    virtual void visitPlaceholderHandle(const PlaceholderHandle* handle);
    virtual void visitBindingHandle(const BindingHandle* handle);
    virtual void visitPortHandle(const PortHandle* handle);
    virtual void visitExportHandle(const ExportHandle* handle);
    // TLM sockets and socket bindings (below).
    virtual void visitTLMSocketBindingHandle(const TLMSocketBindingHandle* handle);
    virtual void visitTLMInitiatorSocketHandle(const TLMInitiatorSocketHandle* handle);
    virtual void visitTLMTargetSocketHandle(const TLMTargetSocketHandle* handle);
    // Processes (systemc/ProcessHandle.h); the MB root falls back to
    // visitHandle.
    virtual void visitProcessHandle(const ProcessHandle* handle);
    virtual void visitMBDynamicProcessHandle(const MBDynamicProcessHandle* handle);
    virtual void visitMBDynamicProcessRootHandle(const MBDynamicProcessRootHandle* handle);
    // Attributes (systemc/ObjectAttributeHandle.h).
    virtual void visitScObjectAttributeHandle(const ScObjectAttributeHandle* handle);
};

// The breakpoint state of the handles on which the simulation sets
// breakpoints (events, primitive channels, processes): 0 none (the state at
// creation), 1 an enabled breakpoint, any other value a disabled one. The
// simulation's breakpoint updates write it and keep such handles alive in
// the namespace's preserved set; the design tree reads it.
class HandleWithBreakpoint {
  public:
    HandleWithBreakpoint() : breakpointState(0) {}
    int32_t getBreakpointState() const { return breakpointState; }
    void setBreakpointState(int32_t state) const { breakpointState = state; }
    bool hasBreakpoint() const { return breakpointState != 0; }
    bool isBreakpointEnabled() const { return breakpointState == 1; }

  private:
    mutable int32_t breakpointState;
};

class DesignNodeHandle : public Handle {
  public:
    // No parent: the design root.
    explicit DesignNodeHandle(const design::DesignElementPointer& element);
    // Under another design node.
    DesignNodeHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);
    // Under the root of MB dynamic processes.
    DesignNodeHandle(const MBDynamicProcessRootHandle* parent,
                     const design::DesignElementPointer& element);
    // A socket pair under the socket-pairs root (systemc/SocketPairHandle.h).
    DesignNodeHandle(const SocketPairsRootHandle* parent,
                     const design::DesignElementPointer& element);
    ~DesignNodeHandle() override;

    // The typed access path of `element` (where the object lives and of
    // which type), or null; what the concrete classes give the value part.
    static const types::LambdaAndType* elementPath(const design::DesignElementPointer& element);

    const design::DesignElementPointer& getDesignElement() const { return element; }
    // ---- Overrides of the handle ---------------------------------------------
    String getSimpleVisibleName() const override;
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    // False: a design node is not traced with its parent.
    bool mustBeTracedWithParent() const override;
    void dispatch(HandleVisitor& visitor) const override;
    String getHandleSerializationName() const override;
    char getHandleSerializationCode() const override { return 'a'; }
    String getSimpleSystemCName() const override;
    // The base name, else the field name as a design-node candidate.
    bool matchHandle(ChildFinder& finder) const override;
    // The children of the object's type (systemc/code/CodeChildren.h): its
    // base-class parts, its fields but those shown as design-node children
    // (getDesignNodeChildrenFields), the pointer target, its methods.
    void createBaseClassChildren() const override;
    void createFieldChildren() const override;
    void createMethodChildren() const override;

    // ---- Own operations --------------------------------------------------------

    // Pre-order walk: this handle, then the walks of the children that are
    // design nodes (made on demand); other children are passed over.
    virtual void traverseHierarchy(DesignNodeOutIterator& out) const;
    // Post-order module walk: every module below, after its descendants,
    // goes to `first` when one of its direct child modules is built on
    // "PVTBaseModel", else to `second`; then this handle the same way.
    virtual void backwardTraverseModuleHierarchy(DesignNodeOutIterator& first,
                                                 DesignNodeOutIterator& second) const;
    // The bus width; 0.
    virtual int getBusWidth() const;
    // Hands to `out` the names of the fields of this module's class that are
    // shown as design-node children: a child's field name, else a child
    // module's base name; nothing for other kinds.
    void getDesignNodeChildrenFields(_jyx_telva_utl::OutIterator<String>& out) const;

    // Run-time additions (systemc/ProcessHandle.cc). Both answer null for
    // an element that is not a process; the result is also kept among the
    // namespace's preserved processes.
    // A process the simulation created under this module (kind 1) or
    // process: the children are listed first, and the handle that listing
    // made for the element is returned when there is one; otherwise a new
    // handle is appended. Null on any other node.
    const ProcessHandle* addDynamicProcess(
        const design::DesignElementPointer& processElement) const;
    // An MB dynamic process, added to the MB root (made on first use); only
    // on the design top (kind 6), null elsewhere.
    const ProcessHandle* addMBDynamicProcess(
        const design::DesignElementPointer& processElement) const;

  protected:
    // A new stand-alone handle `name` of type int at `address` with the
    // given access type, held by nobody (the caller holds it); null without
    // types data or namespace, or for address 0.
    const Handle* makeRunningDataWatch(const char* name, uint32_t address, int accessType) const;

  private:
    const design::DesignElementPointer element;
};

// A module (element kind 1) or the design top (kind 6).
class ModuleHandle : public virtual DesignNodeHandle {
  public:
    ModuleHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);

    // This handle when the module's sub-kind is 2 (a TLM tracer), else null.
    const ModuleHandle* representAsTelvaTlmTracer() const;

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    // The children creator over the element's module children.
    void createDesignNodeChildren() const override;
    // A tracer: the design-node children only; otherwise the full order.
    void createAFSChildren() const override;
    // A tracer: the socket pair registered for its element (null when none
    // is); otherwise the module itself.
    const Handle* getTraceableHandle() const override;

    // The handle class the children creator makes for a child element of
    // this module (the table in the .cc); None where it makes no handle.
    enum class ChildClass {
        None,
        Port,
        Export,
        Module,
        HierChannel,          // a module element that refers to a channel
        Vector,               // an unknown object that is an sc_vector
        HierChannelOfModule,  // a channel element, on the module it refers to
        Register,
        OtherDesignNode,
        PrimChannel,
        Fifo,
        TlmFifo,
        OtherChannel,
        Interface,
        Event,
        Process,
        Attribute,
        BusContentionAttribute,
        InitiatorSocket,
        TargetSocket
    };
    ChildClass getDesignNodeChildClass(const design::DesignElementPointer& child) const;
    // Receives child elements with their handle classes.
    class ChildClassCollector {
      public:
        virtual ~ChildClassCollector() {}
        // False stops the walk.
        virtual bool collect(const design::DesignElementPointer& child, ChildClass kind) = 0;
    };
    // Hands every child element the creator makes a handle for, in the
    // creator's order, with its class to `collector`, making no handle and
    // no children list: what the children would be, at the cost of reading
    // the element's records. False when the collector stopped the walk.
    bool forEachDesignNodeChildClass(ChildClassCollector& collector) const;

    // Appends the handle for one child element (see the table in the .cc).
    class DesignNodeChildrenCreator;

  protected:
    // For the design root: the module part without a parent.
    explicit ModuleHandle(const design::DesignElementPointer& element);
};

// The root of the design namespace: a module without parent on the design
// memory's root element. It has no visible name. It holds the socket-pairs
// root (systemc/SocketPairHandle.h), made on the first request and then
// appended to its children once; holding it keeps that children list alive.
class DesignRootHandle : public ModuleHandle {
  public:
    // Made once per namespace by Introspection::getDesignRoot.
    DesignRootHandle(const Introspection* introspection,
                     const design::DesignElementPointer& element);
    ~DesignRootHandle() override;

    // The socket-pairs root, made and appended to the children on the
    // first call; never null.
    const SocketPairsRootHandle* getSocketPairsRoot() const;
    // Makes the socket pairs of the elements registered in the namespace
    // under the socket-pairs root (the run calls it after registering them).
    virtual void createSocketPairs() const;

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    String getSimpleVisibleName() const override;
    // One global-variable child per global variable of the types database
    // with a location (systemc/code/DesignNodeCodeChildren.cc); nothing
    // without a value path or types database.
    void createGlobalVariableChildren() const override;

    // The root of MB dynamic processes: made on the first call and then
    // appended to the children (listed first); kept for the root's life,
    // also when a later children list no longer shows it. Never null.
    const MBDynamicProcessRootHandle* getMBDynamicProcessRoot() const;
    // Drops the extra roots (MB processes, socket pairs), which lock this
    // root as their parent: the namespace calls it as it goes, so that they
    // do not keep each other.
    void releaseExtraRoots() const;

  private:
    mutable _jyx_telva_object::ConstObjRef<MBDynamicProcessRootHandle> mbProcessRoot;
    mutable _jyx_telva_object::ConstObjRef<SocketPairsRootHandle> socketPairsRoot;
};

// A channel; adds no operation (being one answers the class tests). Its
// kind and key stay with the concrete classes.
class ChannelHandle : public virtual DesignNodeHandle {
  public:
    ChannelHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);
};

// An sc_event (element kind 10). It never has children, whatever the
// types database says of sc_event.
class ScEventHandle : public DesignNodeHandle, public HandleWithBreakpoint {
  public:
    ScEventHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    void createAFSChildren() const override;
    // The general track specification with the fixed type text "sc_event"
    // as fourth element and the visible name always unchanged.
    TclObject getDbTrackSpecificationAsTclObject() const override;
    // A new stand-alone handle over the run-time record (see the top);
    // null without types data or for a record at address 0.
    const Handle* getWatchableHandle() const override;
};

// An sc_interface object (element kind 9).
class ScInterfaceHandle : public ChannelHandle {
  public:
    ScInterfaceHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
};

// Any other channel (element kind 8).
class OtherChannelHandle : public ChannelHandle {
  public:
    OtherChannelHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
};

// A primitive channel (element kind 3). A signal-like channel's value is
// its current value (the handle base reads "m_cur_val").
class PrimChannelHandle : public ChannelHandle, public HandleWithBreakpoint {
  public:
    PrimChannelHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
};

// A hierarchical channel: a module that also implements channel interfaces.
class HierChannelHandle : public ModuleHandle, public ChannelHandle {
  public:
    HierChannelHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
};

// Any other SystemC object (element kind 4).
class OtherDesignNodeHandle : public DesignNodeHandle {
  public:
    OtherDesignNodeHandle(const DesignNodeHandle* parent,
                          const design::DesignElementPointer& element);

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
};

// An sc_vector (an unknown object whose type is sc_core::sc_vector<T>).
// SystemC makes a vector's elements in the vector's parent and names them
// after the vector and their index (NAME_0, NAME_1, ...): they are the
// parent's children, not the vector's, and keep their own names. The vector
// answers for them: its element N is the sibling named NAME_N, for every N
// below the count of such siblings from NAME_0 on without a gap. The index
// kind reaches them ({index N}, which the path shorthand writes "v[N]").
// The vector has no children of its own (its members are SystemC's
// bookkeeping).
//
// PROBLEM: an element that a creator function named otherwise is no element
// here; it stays its parent's child under its own name. A class derived
// from sc_vector<T> has another type name and is a plain unknown object.
class ScVectorHandle : public OtherDesignNodeHandle {
  public:
    ScVectorHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);

    // Whether `element` is an sc_vector: an unknown object whose type name
    // (typeid) is that of sc_core::sc_vector<T>.
    static bool isVector(const design::DesignElementPointer& element);
    // The vector that `node` is an element of, or null.
    static const ScVectorHandle* holderOf(const DesignNodeHandle* node);

    // The number of elements (counted once).
    size_t getElementCount() const;
    // Element `index` (a sibling of the vector), or null beyond the count.
    const DesignNodeHandle* getElement(size_t index) const;

    void dispatch(HandleVisitor& visitor) const override;
    // None: the elements are the parent's.
    void createAFSChildren() const override;
    // The element of that decimal index, or null.
    const Handle* getOrCreateHandleForIndexKey(const String& key) const override;
    // None: a vector has no value of its own (its elements have theirs).
    const Handle* getWatchableHandle() const override;

  private:
    // The sibling named NAME_index, or null.
    const DesignNodeHandle* sibling(size_t index) const;

    mutable size_t elementCount;  // SIZE_MAX until counted
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_DESIGNNODEHANDLE_H
