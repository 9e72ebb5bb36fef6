// The rows of a units folder and of a file folder (LibraryNodeObjects.h).
#include "ui/library/LibraryNodeObjects.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {
namespace impl {

NodeObject* createFileRow(const library_manager::FileAFSNode* file) {
    return new TelvaAFSNodeObject(file);
}

NodeObject* createUnitRow(const library_manager::UnitAFSNode* unit) {
    return new TelvaAFSNodeObject(unit);
}

}  // namespace impl
}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2
