// The "Fields" folder of a standard container or TLM FIFO row and the pages
// of a long list.
//
// The folder lists the container's size and its elements instead of the
// container's raw members (a FIFO shows its other members first): at most
// 110 elements directly, above that the group folders of IndexFolders.h for
// containers with indexed access, and pages of 100 elements ("Begin",
// "End", "Next", "Previous") for lists. Which elements show follows the
// handle's range: all (0 .. size-1; nothing while the size is 0), the last
// t (a tail, counted from the end), or the listed intervals, an interval
// to "the end" ending at the container's last index in range (one that
// starts beyond it shows nothing). Counts saturate and indexes are 64-bit
// (ElementGroups.h).
//
// List pages: "Begin" walks from the front, "End" from the back; with
// listed intervals only "Begin", over the first interval (cut to 100 when
// it holds more than 111). Each page offers one further page: "Next", the
// following 100 elements or, with listed intervals, the rest of the
// interval the page ends in or the next interval (never one already
// shown); "Previous", the 100 before the page's counted from the end (none
// with listed intervals). The first interval may be element 0 alone: its
// page is made like any other.
//
// The folders keep nothing but their fields: every opening rereads the
// size, the range and the elements.
//
// The "Fields" folder of an sc_fifo (or of a port or export bound to one,
// which shows the FIFO's fields as its own: FifoHandle::shownBy) lists its
// fields ("num_available" first) and, of its element rows, element[0] ..
// element[fill-1]: the
// values the FIFO holds, oldest first. The fill is the value the folder's
// "num_available" row holds when the folder makes its rows (the row of the
// last making: an update makes the folder and its rows anew); until that
// row has one no element shows. A new value of the row that differs from
// the fill the folder was made with (fillRead, HandleNodeObjectWatch.cc)
// updates the tree at the next discharge; a closed folder's rows are out
// of view and ask for nothing, so it costs nothing at a stop. Main thread
// only.
#ifndef UI_DESIGN_CONTAINERFOLDERS_H
#define UI_DESIGN_CONTAINERFOLDERS_H

#include <cstdint>

#include "ui/design/Folders.h"
#include "ui/design/IndexFolders.h"
#include "utl/Collector.h"

namespace _jyx_telva_v2 {
namespace systemc {
class StlRootHandleBase;
}

namespace ui {
namespace design {

// The "Fields" folder of a container root.
class StlRootFieldsFolderNodeObject : public HandleFolderNodeObject {
  public:
    StlRootFieldsFolderNodeObject(Document* designDocument, const Handle* handle,
                                  ChildHandleAcceptor* acceptor, int position);
    ~StlRootFieldsFolderNodeObject() override;
    void createChildren() override;

    // The pages of a list of `count` (above 110) elements under `node`.
    void createListElements(const _jyx_telva_tcl::dynamic_tree::Node& node,
                            const systemc::StlRootHandleBase* root, unsigned long count);
    // The groups (or directly listed ranges) of any other container.
    void createNonListElements(const _jyx_telva_tcl::dynamic_tree::Node& node,
                               const systemc::StlRootHandleBase* root, unsigned long count);
};

// One page of a list: indexes begin .. end walked from the front (kind 0)
// or from the back (kind 1), then a further "Next" or "Previous" page.
class StlListElementsFolderNodeObject : public HandleFolderNodeObject {
  public:
    StlListElementsFolderNodeObject(Document* designDocument, const Handle* handle,
                                    ChildHandleAcceptor* acceptor, int position, uint64_t begin,
                                    uint64_t end, IndexedElementsFolderKind kind);
    ~StlListElementsFolderNodeObject() override;
    // traverseBackward() for kind 1, traverseForward() otherwise.
    void createChildren() override;
    void traverseForward();
    void traverseBackward();

    uint64_t begin;
    uint64_t end;
    IndexedElementsFolderKind kind;
};

// The "Fields" folder of an sc_fifo (see the top).
class FifoFieldsFolderNodeObject : public HandleFolderNodeObject {
  public:
    FifoFieldsFolderNodeObject(Document* designDocument, const Handle* handle,
                               ChildHandleAcceptor* acceptor, int position);
    ~FifoFieldsFolderNodeObject() override;
    // A design row for each accepted child but the elements from the fill
    // on (see the top).
    void createChildren() override;

    // Takes `fill` as the number of values the FIFO holds; true when it
    // differs from the one the folder was made with (or it had none).
    bool fillRead(uint64_t fill);
    uint64_t getFill() const { return fill; }

  private:
    uint64_t fill = 0;
    bool fillKnown = false;
};

namespace impl {

// An unsigned number in the radix `radix` (a row's value text); false for
// null, a sign, blanks, trailing text or a number past 64 bits.
bool readCount(const _jyx_telva_utl::String& value, char radix, unsigned long long& count);

// Receives a FIFO's children: a design row for each accepted child that is
// neither an element nor the size.
class CreateAdditionalChildren : public _jyx_telva_utl::OutIterator<const Handle*> {
  public:
    CreateAdditionalChildren(const _jyx_telva_tcl::dynamic_tree::Node& node,
                             Document* designDocument, ChildHandleAcceptor* acceptor);
    void push(const Handle* child) override;

    _jyx_telva_tcl::dynamic_tree::Node node;
    Document* designDocument;
    ChildHandleAcceptor* acceptor;
};

}  // namespace impl

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_CONTAINERFOLDERS_H
