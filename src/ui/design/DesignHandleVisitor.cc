// The visitor over every handle kind (see DesignHandleVisitor.h).
#include "ui/design/DesignHandleVisitor.h"

#include "afs/Handle.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

DesignHandleVisitor::~DesignHandleVisitor() {}

void DesignHandleVisitor::visitHandle(const systemc::Handle*) {}

void DesignHandleVisitor::dispatch(const systemc::Handle* handle) {
    if (handle != nullptr) handle->dispatch(static_cast<systemc::DesignNodeVisitor&>(*this));
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
