// The "Indexes" folder of an array or pointer row and the group folders
// that page large index ranges (also those of vectors, deques, bit vectors
// and FIFOs, ContainerFolders.h).
//
// A folder lists at most 110 elements directly; above that it shows group
// folders labelled with the handle's name and an index range (buf[0:99],
// ...), each listing or again grouping its part. Groups are sized by
// HandleFolderNodeObject::defineIndexedFolderParameters. Element folders
// walk only the listed ranges, never every index from 0, and group bounds
// are 64-bit.
//
// Main thread only.
#ifndef UI_DESIGN_INDEXFOLDERS_H
#define UI_DESIGN_INDEXFOLDERS_H

#include <cstdint>

#include "ui/design/DesignInterfaces.h"
#include "ui/design/Folders.h"

namespace _jyx_telva_v2 {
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
    void createChildren() override;
};

// One group of indexes begin .. end (both inclusive).
class IndexedElementsFolderNodeObject : public HandleFolderNodeObject {
  public:
    IndexedElementsFolderNodeObject(Document* designDocument, const Handle* handle,
                                    ChildHandleAcceptor* acceptor, int position, uint64_t begin,
                                    uint64_t end, IndexedElementsFolderKind kind);
    ~IndexedElementsFolderNodeObject() override;
    void createChildren() override;

    uint64_t begin;
    uint64_t end;
    IndexedElementsFolderKind kind;
};

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_INDEXFOLDERS_H
