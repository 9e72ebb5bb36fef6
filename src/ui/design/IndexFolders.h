// The "Indexes" folder of an array or pointer row and the group folders
// that page large index ranges (also those of vectors, deques, bit vectors
// and FIFOs, ContainerFolders.h).
//
// A folder lists at most 110 elements directly; above that it shows group
// folders labelled with the handle's name and an index range (buf[0:99],
// ...), each listing or again grouping its part, level by level as they
// are opened. Groups are sized by
// HandleFolderNodeObject::defineIndexedFolderParameters (ElementGroups.h
// has the arithmetic and its worked examples).
//
// Decisions:
//   - element folders walk the listed intervals themselves, never every
//     index from 0: a range at 4000000000 opens at once;
//   - an array's elements are 0 .. upper - lower (none when the upper bound
//     is below the lower one); its listed intervals are cut to them; a
//     pointer shows only its bounded listed intervals (an interval to "the
//     end" has no end on a pointer);
//   - group bounds are 64-bit and counts saturate; an index above
//     4294967295, which no element handle can carry, gives no row;
//   - a group folder of at most 110 indexes lists them, so no folder opens
//     into a single group of itself.
//
// Main thread only.
#ifndef UI_DESIGN_INDEXFOLDERS_H
#define UI_DESIGN_INDEXFOLDERS_H

#include <cstdint>

#include "ui/design/DesignInterfaces.h"
#include "ui/design/ElementGroups.h"
#include "ui/design/Folders.h"

namespace _jyx_telva_v2 {
namespace systemc {
class RangeInfo;
}

namespace ui {
namespace design {

// How a group's indexes count: from the front, or from the end (index 0 is
// then the last element).
enum IndexedElementsFolderKind : int32_t {
    FromFront = 0,
    FromEnd = 1,
};

// The elements of one group: any HandleWithIndex child. Its folder is always
// shown; its items follow DesignShowFields (container elements) or
// DesignShowIndexes (array and pointer indexes).
class IndexedElementsHandlesAcceptor : public ChildHandleAcceptor, public Interfaces {
  public:
    IndexedElementsHandlesAcceptor(const String& label, bool containerElements)
        : ChildHandleAcceptor(label), containerElements(containerElements) {}
    ~IndexedElementsHandlesAcceptor() override;
    const Handle* acceptChild(const Handle* child) override;
    void getShowFlags(Document* document, bool& folderShown, bool& itemsShown) override;

    bool containerElements;
};

// The "Indexes" folder of an array or a pointer.
class IndexesRootFolderNodeObject : public HandleFolderNodeObject {
  public:
    IndexesRootFolderNodeObject(Document* designDocument, const Handle* handle,
                                ChildHandleAcceptor* acceptor, int position);
    ~IndexesRootFolderNodeObject() override;
    // The elements the handle's type and range select (IndexFolders.cc).
    void createChildren() override;

  private:
    // Under `node`: the elements of `spans` when they hold at most 110 in
    // all; otherwise each span listed or grouped on its own with `slack`
    // (ElementGroups.h), the groups labelled with `name`.
    void addSpans(const _jyx_telva_tcl::dynamic_tree::Node& node, const impl::IndexSpans& spans,
                  const String& name, uint64_t slack);
};

// One group of indexes begin .. end (both inclusive) of an array, a pointer
// or a container (the handle is a container root).
class IndexedElementsFolderNodeObject : public HandleFolderNodeObject {
  public:
    IndexedElementsFolderNodeObject(Document* designDocument, const Handle* handle,
                                    ChildHandleAcceptor* acceptor, int position, uint64_t begin,
                                    uint64_t end, IndexedElementsFolderKind kind);
    ~IndexedElementsFolderNodeObject() override;
    // Needs the handle's introspection. At most 110 indexes: the elements
    // (from the front those the range lists, from the end all of them);
    // more: groups of the group's kind. Nothing for a pointer counted from
    // the end, nor beyond an array's last index.
    void createChildren() override;

    uint64_t begin;
    uint64_t end;
    IndexedElementsFolderKind kind;
};

namespace impl {

// What the type of a handle's access path holds: an array of `count`
// elements (0 .. lastIndex; none when its upper bound is below its lower
// one), a pointer, or neither (also without an access path).
struct ElementsShape {
    bool array = false;
    bool pointer = false;
    uint64_t count = 0;
    uint64_t lastIndex = 0;

    static ElementsShape of(const Handle* handle);
};

// A handle's range as the folders read it: none, a tail of `tail` elements
// (above 0), or listed intervals. A range with neither (all elements) or a
// tail that is not positive counts as none.
struct RangeView {
    const systemc::RangeInfo* range = nullptr;
    uint64_t tail = 0;
    bool listed = false;

    static RangeView of(const Handle* handle);
};

// The handle `acceptor` answers for `element`; null for a null acceptor or
// element, or when it rejects the element.
const Handle* acceptElement(ChildHandleAcceptor* acceptor, const Handle* element);

// Where an open interval of a container's range ends: the handle's last
// index in range; -1 when it knows none.
int64_t openEndOf(const Handle* handle);

// Adds under `node` the group folders of `span` split with `slack`
// (ElementGroups.h), each an
// IndexedElementsFolderNodeObject of `kind` on `folder`'s handle, design
// document and position, with an IndexedElementsHandlesAcceptor for its
// label and `containerElements`. Labels: name[first:last] from the front;
// from the end, a container's name[end-first:end-last] and an array's
// forward indexes name[lastIndex-last:lastIndex-first].
void addElementGroups(const HandleFolderNodeObject& folder,
                      const _jyx_telva_tcl::dynamic_tree::Node& node, const IndexSpan& span,
                      uint64_t slack, IndexedElementsFolderKind kind,
                      const _jyx_telva_utl::String& name, uint64_t lastIndex,
                      bool containerElements);

}  // namespace impl

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_INDEXFOLDERS_H
