/*
 * Makes the leaf handle for a container's size, as a field handle over the container's own path
 * that visitors can tell apart from ordinary fields.
 */
#include "systemc/code/StlSizeHandle.h"

#include "systemc/code/CodeHandleVisitor.h"

namespace _jyx_telva_v2 {
namespace systemc {

StlSizeHandle::StlSizeHandle(const Handle* root, const types::LambdaAndType* path)
    : Accessible(path), FieldHandle(root, String("size"), path) {
    // Replaces the access type the field constructor left; the other constructor keeps that one.
    setAccessType(35);
}

StlSizeHandle::StlSizeHandle(const Handle* root, const String& name,
                             const types::LambdaAndType* path)
    : Accessible(path), FieldHandle(root, name, path) {}

StlSizeHandle::~StlSizeHandle() {}

void StlSizeHandle::dispatch(HandleVisitor& visitor) const {
    CodeHandleVisitor::visit(visitor, this, &CodeHandleVisitor::visitStlSizeHandle);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
