// The library tree's vocabulary (see LibraryInterfaces.h).
#include "ui/library/LibraryInterfaces.h"

#include "document/Document.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

bool Interfaces::isOptionOn(Document* document, const InterfaceID& id) {
    if (document == nullptr) return false;
    return filtering::Interfaces::getBooleanFromModel(document, id);
}

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2
