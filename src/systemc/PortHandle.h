// Ports, exports and their bindings.
//
// A port or export (element kind 0 or 7) is shown as what it is bound to:
// its children are its bindings, one per bound object, numbered from 0 in
// the order the design element hands them (hierarchical channels, then
// primitive channels, then other channels, then sc_interface objects). An
// export has at most binding 0. The port is transparent: its user-friendly
// children are its own followed by those of the object bound at binding 0,
// and tracing it traces that object.
//
// A binding (PlaceholderHandle, BindingHandle) holds the SystemC path of
// the bound object, not its handle; the handle is looked up on first use
// and kept by a weak reference, looked up again once it has died.
//
//   class          kind     key bits            descriptor element
//   PortHandle     port     19 port, 15 node    {a BASENAME}
//   ExportHandle   export   18 export, 15 node  {a BASENAME}
//   BindingHandle  binding  4 only              {f INDEX}
//
// A binding's visible name is its parent's followed by "(INDEX)"; it
// answers to the names INDEX and "bindingINDEX", binding 0 also to the
// empty name.
//
// A TLM socket (below) also has one socket binding
// (TLMSocketBindingHandle, kind tlm_socket_binding, key bit 5, descriptor
// element {v INDEX}) per socket pair it belongs to, standing for the socket
// at the other end; it reaches the pair's other parts and is traced as the
// socket pair the design namespace has registered for the pair's element.
//
// A binding to a bare sc_interface object (element kind 9) is followed by
// that interface's handle, under the port or export.
//
// Children of a binding: the methods of the bound object's class (none
// for the port or export part of a TLM socket); of a socket binding: the
// methods of the pair's forward interface under an initiator socket (the
// calls the initiator makes), of its backward interface under a target
// socket. They are what the bound-method walks trace
// (systemc/TraceVisitors.h).
#ifndef SYSTEMC_PORTHANDLE_H
#define SYSTEMC_PORTHANDLE_H

#include <cstdint>

#include "systemc/DesignNodeHandle.h"
#include "types/TypePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

// A handle that stands for a design-node handle found later by SystemC
// path.
class PlaceholderHandle : public Handle {
  public:
    // Under `parent`, binding `index`, standing for the object at `path`
    // (may be null). The most derived class gives the accessible base the
    // bound object's typed access path.
    PlaceholderHandle(const Handle* parent, uint32_t index, const String& path);
    ~PlaceholderHandle() override;

    uint32_t getIndex() const { return index; }
    const String& getPath() const { return path; }

    // The handle stood for, looked up by path when the one held has died
    // (or was never found); null when the path names no design node or
    // there is no design namespace.
    const DesignNodeHandle* getActual() const;

    // The index in decimal.
    String getHandleSerializationName() const override;
    // No children.
    void createAFSChildren() const override;
    // Binding 0: the actual handle (or null); any other: null.
    const afs::AFSNode* getAFSTransparentReplacement() const override;
    // The actual handle.
    const Handle* getTraceableHandle() const override;
    void dispatch(HandleVisitor& visitor) const override;

  protected:
    // The parent's visible name followed by "(INDEX)"; the null text (and
    // nothing printed) without a parent handle.
    String placeholderSimpleVisibleName() const;
    void printPlaceholderVisibleName(_jyx_telva_utl::OutputStream& out) const;
    // The empty name for index 0, else INDEX, else `prefix` INDEX.
    bool matchPlaceholder(ChildFinder& finder, const String& prefix) const;
    // Resolves `reference` from `path` as getActual does.
    const DesignNodeHandle* resolve(_jyx_telva_object::ConstWeakObjRef<DesignNodeHandle>& reference,
                                    const String& path) const;

  private:
    mutable _jyx_telva_object::ConstWeakObjRef<DesignNodeHandle> actual;
    const uint32_t index;
    const String path;
};

// A binding of a port or export to a channel, export or interface.
class BindingHandle : public PlaceholderHandle {
  public:
    BindingHandle(const Handle* parent, uint32_t index, const String& path,
                  const types::LambdaAndType* lambdaAndType);

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    char getHandleSerializationCode() const override { return 'f'; }
    // "binding" INDEX.
    String getHandleAFSCanonicalName() const override;
    String getSimpleVisibleName() const override;
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    bool matchHandle(ChildFinder& finder) const override;
    void dispatch(HandleVisitor& visitor) const override;
    // The methods of the bound object's class; none under a TLM socket or
    // when the bound object cannot be found.
    void createAFSChildren() const override;
};

// The binding of a TLM socket to the socket at the other end of one of its
// socket pairs.
class TLMSocketBindingHandle : public PlaceholderHandle {
  public:
    // Under the socket `parent`, socket binding `index`, standing for the
    // peer socket at `path` whose typed access path is `lambdaAndType`;
    // `pair` is the socket-pair element (kind 16).
    TLMSocketBindingHandle(const Handle* parent, uint32_t index, const String& path,
                           const types::LambdaAndType* lambdaAndType,
                           const design::DesignElementPointer& pair);

    const design::DesignElementPointer& getSocketPair() const { return pair; }
    // The handles of the pair's parts, looked up by their SystemC paths as
    // getActual does; null for a part that was never set or names nothing.
    const DesignNodeHandle* getInitiatorHandle() const;
    const DesignNodeHandle* getTargetHandle() const;
    const DesignNodeHandle* getForwardInterfaceHandle() const;
    const DesignNodeHandle* getBackwardInterfaceHandle() const;

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    char getHandleSerializationCode() const override { return 'v'; }
    // "tlm_socket_binding" INDEX.
    String getHandleAFSCanonicalName() const override;
    String getSimpleVisibleName() const override;
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    bool matchHandle(ChildFinder& finder) const override;
    void dispatch(HandleVisitor& visitor) const override;
    // The socket-pair handle registered for the pair's element, or null.
    const Handle* getTraceableHandle() const override;
    // False: traced as the socket pair, never as a scalar of its own.
    bool isTraceableScalar() const override;
    // The methods of the forward interface's class under an initiator
    // socket, of the backward interface's under a target socket; none when
    // that interface cannot be found or without a socket parent.
    void createAFSChildren() const override;

  private:
    const design::DesignElementPointer pair;
    mutable _jyx_telva_object::ConstWeakObjRef<DesignNodeHandle> initiator;
    mutable _jyx_telva_object::ConstWeakObjRef<DesignNodeHandle> target;
    mutable _jyx_telva_object::ConstWeakObjRef<DesignNodeHandle> forwardInterface;
    mutable _jyx_telva_object::ConstWeakObjRef<DesignNodeHandle> backwardInterface;
};

// An sc_port (element kind 0).
class PortHandle : public DesignNodeHandle {
  public:
    PortHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);

    // The type of the port's interface as the element records it.
    types::TypePointer getInterfaceTypePointer() const;

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    void dispatch(HandleVisitor& visitor) const override;
    // One binding per bound element, from index 0.
    void createAFSChildren() const override;
    // The handle bound at binding 0, or null.
    const afs::AFSNode* getAFSTransparentReplacement() const override;
    // The traceable handle of binding 0, or null.
    const Handle* getTraceableHandle() const override;
    // Pushes the port only; its children are not walked.
    void traverseHierarchy(DesignNodeOutIterator& out) const override;

    class InterfaceCollector;
};

// An sc_export (element kind 7).
class ExportHandle : public DesignNodeHandle {
  public:
    ExportHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);

    // Whether the element carries the flag of an export that belongs to a
    // TLM target socket; false for any other element.
    bool isTLMTargetSocketEport() const;

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    void dispatch(HandleVisitor& visitor) const override;
    // The binding of the export's interface element, index 0, if valid.
    void createAFSChildren() const override;
    const afs::AFSNode* getAFSTransparentReplacement() const override;
    const Handle* getTraceableHandle() const override;
    void traverseHierarchy(DesignNodeOutIterator& out) const override;
};

// The TLM tracer of the run-time library that records the transactions of
// the socket element `socket` (kind 12 or 13): the tracer module the
// socket belongs to, else the one at the other end of its first socket
// pair that has one (a socket bound to a tracer's socket); an invalid
// pointer when no tracer records them.
design::DesignElementPointer recordingTlmTracer(const design::DesignElementPointer& socket);

// A TLM-2.0 initiator socket (element kind 12): a port whose children are
// its port bindings, then one socket binding per socket pair (numbered
// from 0 on their own), standing for the pair's target socket. A socket is
// traced as the pair of the TLM tracer that records it (recordingTlmTracer;
// the socket on either side of a tracer, and the tracer's own sockets),
// else as itself, without the code children of its object; it is never
// replaced by what it is bound to, and cannot be watched.
//
//   class                     kind              key bits
//   TLMInitiatorSocketHandle  initiator_socket  20, 19 port, 15 node
//   TLMTargetSocketHandle     target_socket     21, 18 export, 15 node
//
// After the socket bindings come the socket's attributes
// (systemc/ObjectAttributeHandle.h), but those of sub-kind 5. The bus width
// is the one recorded by the attribute child "last_ReadData" (0 without
// one); the attribute for signal-level observation is the child
// "last_WriteData", else the one of the socket at the other end of the first
// socket pair, and only when it records a signal-protocol width.
class TLMInitiatorSocketHandle : public PortHandle {
  public:
    TLMInitiatorSocketHandle(const DesignNodeHandle* parent,
                             const design::DesignElementPointer& element);

    // The handle the design namespace registered for the first of the
    // socket's pairs (database order) that has one; null for none.
    const Handle* getFirstSocketPairHandle() const;
    // The attribute "last_WriteData" of this socket, else of the target
    // socket of the first socket pair; null when it records no
    // signal-protocol width (this socket's own is never passed over for the
    // peer's).
    const Handle* getAttributeForSignalProtocol() const;

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    void dispatch(HandleVisitor& visitor) const override;
    // The port's bindings, then the socket bindings, then the attributes.
    void createAFSChildren() const override;
    // The bus width of the attribute child "last_ReadData"; 0 without one.
    int getBusWidth() const override;
    // Null.
    const afs::AFSNode* getAFSTransparentReplacement() const override;
    // The socket pair the namespace registered for the TLM tracer that
    // records the socket; the socket itself when there is none.
    const Handle* getTraceableHandle() const override;
    // Null.
    const Handle* getWatchableHandle() const override;
    // True.
    bool mustBeTracedWithoutCodeHandleChildren() const override;
};

// A TLM-2.0 target socket (element kind 13): an export whose children are
// its export binding, then one socket binding per socket pair, standing
// for the pair's initiator socket; otherwise as the initiator socket.
class TLMTargetSocketHandle : public ExportHandle {
  public:
    TLMTargetSocketHandle(const DesignNodeHandle* parent,
                          const design::DesignElementPointer& element);

    const Handle* getFirstSocketPairHandle() const;
    // As the initiator's, the peer being the pair's initiator socket.
    const Handle* getAttributeForSignalProtocol() const;

    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    void dispatch(HandleVisitor& visitor) const override;
    void createAFSChildren() const override;
    int getBusWidth() const override;
    const afs::AFSNode* getAFSTransparentReplacement() const override;
    const Handle* getTraceableHandle() const override;
    const Handle* getWatchableHandle() const override;
    bool mustBeTracedWithoutCodeHandleChildren() const override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_PORTHANDLE_H
