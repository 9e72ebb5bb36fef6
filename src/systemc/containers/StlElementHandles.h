// The children of a container root that stand for its elements: one per
// element asked for, counted from the front or from the back.
//
//   class                     field name  prints       serializes  matches
//   StlElementHandle          "3"         root "[3]"   3           "3", "index3"
//   StlBackwardElementHandle  "0", "2"    root "[end]" end         "end"
//                                         root "[end-2]" end-2     "end-2"
//
// Both are field handles otherwise (kind "field", key 4, code 'c'); a
// finder whose pattern also matches the empty name matches element 0 and
// backward element 0 only; "end-0" matches no element. An element holds no
// value of the program: its access path is an expression of the container
// evaluated at every read, so a position at or beyond the current size
// reads as an invalid address.
//
// Order in the root's children list (StlElementsComparator for elements
// and the size, StlBackwardElementsComparator for backward elements): the
// size first, the elements by index, any other child (a nested container
// root) in the order it was added, then the backward elements by distance
// from the end: [5], size, [end], [2], [end-1] added in that order end up
// as size, [2], [5], [end], [end-1].
//
// Lifetimes: as every code handle; the root owns them through its children
// list.
#ifndef SYSTEMC_CONTAINERS_STLELEMENTHANDLES_H
#define SYSTEMC_CONTAINERS_STLELEMENTHANDLES_H

#include "afs/AFS.h"
#include "afs/HandleWithIndex.h"
#include "systemc/code/CodeHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

// What both element classes share: the index, the names made of the
// root's and a bracketed suffix, the canonical name as serialization name.
class StlIndexedElement : public FieldHandle, public HandleWithIndex {
  public:
    StlIndexedElement(const Handle* root, const types::LambdaAndType* path, unsigned long index);
    ~StlIndexedElement() override;

    // The root's simple visible name and the suffix; null without a root.
    String getSimpleVisibleName() const override;
    // The root's visible name and the suffix; nothing without a root.
    void printVisibleName(_jyx_telva_utl::OutputStream& out) const override;
    String getHandleSerializationName() const override { return getHandleAFSCanonicalName(); }
    // "[3]", "[end]", "[end-2]".
    virtual String getSuffix() const = 0;
};

class StlElementHandle : public StlIndexedElement {
  public:
    // Element `index` of the container `root`, read at `path` (may be null
    // for elements read by a special access).
    StlElementHandle(const Handle* root, const types::LambdaAndType* path, unsigned long index);
    ~StlElementHandle() override;

    // The index in decimal.
    String getHandleAFSCanonicalName() const override;
    void dispatch(HandleVisitor& visitor) const override;
    bool matchHandle(ChildFinder& finder) const override;
    String getSuffix() const override;
};

class StlBackwardElementHandle : public StlIndexedElement {
  public:
    // The element `index` places before the last of `root` (0: the last).
    StlBackwardElementHandle(const Handle* root, const types::LambdaAndType* path,
                             unsigned long index);
    ~StlBackwardElementHandle() override;

    // "end" for index 0, "end-" and the index otherwise.
    String getHandleAFSCanonicalName() const override;
    void dispatch(HandleVisitor& visitor) const override;
    bool matchHandle(ChildFinder& finder) const override;
    String getSuffix() const override;
};

class StlElementsComparator : public afs::AFSComparator {
  public:
    bool less(const afs::AFSNode* a, const afs::AFSNode* b) const override;
};

class StlBackwardElementsComparator : public afs::AFSComparator {
  public:
    bool less(const afs::AFSNode* a, const afs::AFSNode* b) const override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CONTAINERS_STLELEMENTHANDLES_H
