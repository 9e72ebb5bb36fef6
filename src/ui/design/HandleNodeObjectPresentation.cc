// The design row's icon, label, name and columns (see HandleNodeObject.h).
// PROBLEM: placeholder bodies; the presentation by handle kind replaces them.
#include "afs/Handle.h"
#include "ui/design/HandleNodeObject.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

HandleNodeObject::NodeIcons HandleNodeObject::getIcon() {
    if (getHandle() == nullptr) return NodeIcons("sc_main");
    return NodeIcons();
}

HandleNodeObject::String HandleNodeObject::getLabel() { return getName(); }

void HandleNodeObject::setColumnData() {}

HandleNodeObject::String HandleNodeObject::getName() {
    const Handle* handle = getHandle();
    return handle != nullptr ? handle->getSimpleVisibleName() : String();
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
