// Which folders a design row makes: one walk over a handle's user-facing
// children (DiscoverChildrenTypes) and, for a module, the same answer told
// from its design elements alone. Compiled in HandleNodeObject.cc, beside
// the table of folders the flags choose.
#ifndef UI_DESIGN_CHILDRENKINDS_H
#define UI_DESIGN_CHILDRENKINDS_H

#include "design/DesignElementPointer.h"
#include "systemc/DesignNodeHandle.h"
#include "ui/design/DesignHandleVisitor.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

namespace impl {

// One walk over a handle's user-facing children: which kinds of children it
// has (the flags that decide a design row's folders).
class DiscoverChildrenTypes : public DesignHandleVisitor {
  public:
    DiscoverChildrenTypes();

    void visitPortHandle(const systemc::PortHandle* handle) override;
    void visitExportHandle(const systemc::ExportHandle* handle) override;
    void visitTLMInitiatorSocketHandle(const systemc::TLMInitiatorSocketHandle* handle) override;
    void visitTLMTargetSocketHandle(const systemc::TLMTargetSocketHandle* handle) override;
    void visitModuleHandle(const systemc::ModuleHandle* handle) override;
    void visitDesignRootHandle(const systemc::DesignRootHandle* handle) override;
    void visitHierChannelHandle(const systemc::HierChannelHandle* handle) override;
    void visitPrimChannelHandle(const systemc::PrimChannelHandle* handle) override;
    void visitOtherChannelHandle(const systemc::OtherChannelHandle* handle) override;
    void visitProcessHandle(const systemc::ProcessHandle* handle) override;
    void visitOtherDesignNodeHandle(const systemc::OtherDesignNodeHandle* handle) override;
    // A vector with elements makes no folder of its own: its row stands in
    // the folder of its elements' kind (Folders.h); an empty one is an
    // other design node.
    void visitScVectorHandle(const systemc::ScVectorHandle* handle) override;
    void visitScEventHandle(const systemc::ScEventHandle* handle) override;
    void visitScObjectAttributeHandle(const systemc::ScObjectAttributeHandle* handle) override;
    void visitScInterfaceHandle(const systemc::ScInterfaceHandle* handle) override;
    void visitBindingHandle(const systemc::BindingHandle* handle) override;
    void visitTLMSocketBindingHandle(const systemc::TLMSocketBindingHandle* handle) override;
    void visitMBDynamicProcessRootHandle(
        const systemc::MBDynamicProcessRootHandle* handle) override;

    void visitFieldHandle(const systemc::FieldHandle* handle) override;
    void visitIndexHandle(const systemc::IndexHandle* handle) override;
    void visitBaseClassHandle(const systemc::BaseClassHandle* handle) override;
    void visitMethodHandle(const systemc::MethodHandle* handle) override;
    void visitDerefHandle(const systemc::DerefHandle* handle) override;
    void visitAttributeHandle(const systemc::AttributeHandle* handle) override;
    void visitFunctionCallHandle(const systemc::FunctionCallHandle* handle) override;
    void visitVariableHandle(const systemc::VariableHandle* handle) override;
    void visitParameterHandle(const systemc::ParameterHandle* handle) override;
    void visitGlobalVariableHandle(const systemc::GlobalVariableHandle* handle) override;
    void visitReturnValueHandle(const systemc::ReturnValueHandle* handle) override;
    void visitMethodCallHandle(const systemc::MethodCallHandle* handle) override;
    void visitMethodStartTimeHandle(const systemc::MethodStartTimeHandle* handle) override;
    void visitStandAloneHandle(const systemc::StandAloneHandle* handle) override;
    void visitMbRegisterHandle(const systemc::MbRegisterHandleBase* handle) override;

    bool ports;
    bool exports;
    bool tlmInitiatorSockets;
    bool tlmTargetSockets;
    bool modules;
    bool hierarchicalChannels;
    bool primitiveChannels;
    bool otherChannels;
    bool processes;
    bool otherDesignNodes;
    bool fields;
    bool indexes;
    bool bindings;
    bool tlmSocketBindings;
    bool baseClasses;
    bool methods;
    bool dereferences;
    bool codeAttributes;
    bool designAttributes;
    bool socketAttributes;
    bool stack;
    bool localVariables;
    bool parameters;
    bool events;
    bool globalVariables;
    bool mbDynamicProcessRoot;
    bool registers;

    // Whether the flags make at least one folder on the row of `handle`
    // (the table in HandleNodeObject.cc: registers only under a design
    // node, MB dynamic processes only under the design root).
    bool makeAnyFolder(const systemc::Handle* handle) const;
};

// Whether the handle a module makes for its child element `child`, of class
// `kind` (systemc::ModuleHandle::getDesignNodeChildClass), turns on a flag
// that makes a folder on the module's row: what DiscoverChildrenTypes finds
// visiting that handle, told from the element alone. False for an
// interface, a port of sub-kind 8, a TLM target socket's export and a
// signal-protocol attribute; true for every other class but None.
bool makesModuleFolder(systemc::ModuleHandle::ChildClass kind,
                       const _jyx_telva_v2::design::DesignElementPointer& child);

// Whether some child element of `module` makes a folder on its row
// (makesModuleFolder), read from the design elements without making a
// handle. False says only that no design-node child does: the row may
// still have folders of its other children (the members of its type).
bool designChildrenMakeFolder(const systemc::ModuleHandle* module);

}  // namespace impl

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_CHILDRENKINDS_H
