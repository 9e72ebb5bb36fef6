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
//
// ModuleHandle and ChannelHandle derive virtually from DesignNodeHandle, so
// a hierarchical channel (both) holds one design node; every concrete class
// builds the value part (Accessible) and the design node itself.
//
// The module children creator (ModuleHandle::createDesignNodeChildren) is
// the one place where element kinds meet handle classes. Elements whose
// base name begins with "unvisible_" get no handle. This step knows the
// rows for modules (kind 1 and 6), hierarchical channels (kinds 1 and 2),
// unknown objects (kind 4), ports and exports (kinds 0 and 7) and TLM
// sockets (kinds 12 and 13, systemc/PortHandle.h); the rows of channels,
// interfaces, events, processes, attributes and registers make nothing
// until their classes exist.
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
class Introspection;
class ModuleHandle;
class OtherDesignNodeHandle;
class PlaceholderHandle;
class PortHandle;
class TLMInitiatorSocketHandle;
class TLMSocketBindingHandle;
class TLMTargetSocketHandle;

typedef _jyx_telva_utl::OutIterator<const DesignNodeHandle*> DesignNodeOutIterator;

// The visit operations of the design-node classes; each falls back to the
// operation of its base class (a hierarchical channel to the module's).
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
    virtual void visitHierChannelHandle(const HierChannelHandle* handle);
    virtual void visitOtherDesignNodeHandle(const OtherDesignNodeHandle* handle);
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
};

class DesignNodeHandle : public Handle {
  public:
    // No parent: the design root.
    explicit DesignNodeHandle(const design::DesignElementPointer& element);
    // Under another design node.
    DesignNodeHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);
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
    // A tracer: its socket pair (none until socket pairs exist); otherwise
    // the module itself.
    const Handle* getTraceableHandle() const override;

    // Appends the handle for one child element (see the table in the .cc).
    class DesignNodeChildrenCreator;

  protected:
    // For the design root: the module part without a parent.
    explicit ModuleHandle(const design::DesignElementPointer& element);
};

// The root of the design namespace: a module without parent on the design
// memory's root element. It has no visible name.
class DesignRootHandle : public ModuleHandle {
  public:
    // Made once per namespace by Introspection::getDesignRoot.
    DesignRootHandle(const Introspection* introspection,
                     const design::DesignElementPointer& element);
    ~DesignRootHandle() override;

    void dispatch(HandleVisitor& visitor) const override;
    String getHandleAFSKind() const override;
    uint64_t getHandleAFSKey() const override;
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    String getSimpleVisibleName() const override;
};

// A channel; adds no operation (being one answers the class tests).
class ChannelHandle : public virtual DesignNodeHandle {
  public:
    ChannelHandle(const DesignNodeHandle* parent, const design::DesignElementPointer& element);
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

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_DESIGNNODEHANDLE_H
