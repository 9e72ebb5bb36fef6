// The "size" child of a container root: a field handle named "size" with
// access type 35 (a container size) over the container's own path, a leaf
// whose watch and trace its container's derived size handle makes through
// a size access creator (a special access creator, so the size is traced
// together with its container).
#ifndef SYSTEMC_CODE_STLSIZEHANDLE_H
#define SYSTEMC_CODE_STLSIZEHANDLE_H

#include "systemc/code/CodeHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

class StlSizeHandle : public FieldHandle {
  public:
    // The size of the container `root` whose object lies at `path`.
    StlSizeHandle(const Handle* root, const types::LambdaAndType* path);
    // A size child named `name` over `path` (may be null) with the access
    // type its path gives (the TLM FIFO's "buffer_size").
    StlSizeHandle(const Handle* root, const String& name, const types::LambdaAndType* path);
    ~StlSizeHandle() override;

    // Nothing: a size is a leaf.
    void createAFSChildren() const override {}
    void dispatch(HandleVisitor& visitor) const override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_STLSIZEHANDLE_H
