// One visitor over every kind of handle of the design namespace: the
// design-node operations (systemc/DesignNodeHandle.h) and the code-handle
// operations (systemc/code/CodeHandleVisitor.h) in one class.
//
// The two visitor classes each derive from HandleVisitor, so this class has
// two HandleVisitor parts; handles are dispatched through dispatch() (the
// design-node part), and each handle class finds the other part by its
// cross-cast. Every operation falls back as its own class says; a handle
// that no operation takes reaches visitHandle, which does nothing here.
#ifndef UI_DESIGN_DESIGNHANDLEVISITOR_H
#define UI_DESIGN_DESIGNHANDLEVISITOR_H

#include "systemc/DesignNodeHandle.h"
#include "systemc/code/CodeHandleVisitor.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

class DesignHandleVisitor : public systemc::DesignNodeVisitor, public systemc::CodeHandleVisitor {
  public:
    ~DesignHandleVisitor() override;

    // Nothing, for either part.
    void visitHandle(const systemc::Handle* handle) override;

    // `handle`'s dispatch with this visitor; nothing for null.
    void dispatch(const systemc::Handle* handle);
};

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_DESIGNHANDLEVISITOR_H
