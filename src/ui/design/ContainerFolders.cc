// The "Fields" folder of a container root and the pages of a long list
// (ContainerFolders.h); the arithmetic is ElementGroups.h's.
//
// What the folder lists after the size row, for the container's range:
//
//   range               elements                  above 110 elements
//   none                0 .. size-1               groups; a list: "Begin", "End"
//   tail t              the last t, from the end  groups from the end; a list: "End"
//   listed intervals    the intervals ("the end"  each interval listed or
//                       is the last index shown)  grouped; a list: "Begin" over
//                                                 the first
//
// A list page walks its 100 elements and offers one further page: "Next"
// from the front (the following elements, or the rest of the listed
// intervals), "Previous" from the back (the elements before the page's,
// counted from the end; none when intervals are listed).
#include "ui/design/ContainerFolders.h"

#include <algorithm>

#include "afs/Handle.h"
#include "afs/RangeInfo.h"
#include "systemc/code/FifoHandles.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlElementHandles.h"
#include "systemc/containers/StlRootHandle.h"
#include "tcl/blt/BltTreeApi.h"
#include "simulation/WatchRequest.h"
#include "ui/design/ElementGroups.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_utl::String;
using impl::IndexSpan;
using impl::IndexSpans;
using impl::RangeView;
using systemc::RangeInfo;
using systemc::StlRootHandleBase;

namespace {

// Container kinds (StlRootHandleBase::getStlRootKind).
const int kStlListRootKind = 2;
// Roots of this kind also list their other members above the size row, and their element groups
// are named "element" instead of after the handle.
const int kStlTlmFifoRootKind = 3;

}  // namespace

// ---- The FIFO's other members -------------------------------------------------------------

namespace impl {

// The acceptor is kept as a plain pointer, so it must outlive the collector; createChildren uses
// the collector as a local for a single walk.
CreateAdditionalChildren::CreateAdditionalChildren(const Node& node, Document* designDocument,
                                                   ChildHandleAcceptor* acceptor)
    : node(node), designDocument(designDocument), acceptor(acceptor) {}

// Acceptance is decided first, but the two class tests look at the child as it was received, not
// at the handle the acceptor gave back.
void CreateAdditionalChildren::push(const Handle* child) {
    const Handle* accepted = acceptElement(acceptor, child);
    if (accepted == nullptr) return;
    // Elements and the size are left out because createChildren adds them itself, the elements
    // limited to the range; letting them through here would show them twice.
    if (dynamic_cast<const systemc::StlElementHandle*>(child) != nullptr) return;
    if (dynamic_cast<const systemc::StlSizeHandle*>(child) != nullptr) return;
    addDesignRow(node, designDocument, accepted);
}

// Receives an sc_fifo's children: a design row for each accepted child but
// the elements from index `fill` on.
class CreateHeldElements : public _jyx_telva_utl::OutIterator<const Handle*> {
  public:
    // A fill of 0 keeps out every element while the other accepted children still get their rows.
    CreateHeldElements(const Node& node, Document* designDocument, ChildHandleAcceptor* acceptor,
                       uint64_t fill)
        : node(node), designDocument(designDocument), acceptor(acceptor), fill(fill) {}
    // Unlike the collector above, this one tests the accepted handle for being an element, since
    // that is the handle the row will show.
    void push(const Handle* child) override {
        if (acceptor == nullptr) return;
        const Handle* accepted = acceptor->acceptChild(child);
        if (accepted == nullptr) return;
        auto* element = dynamic_cast<const systemc::FifoElementHandle*>(accepted);
        // Indexes start at 0, so with a fill of 3 the elements 0, 1 and 2 get rows and element 3
        // is the first one dropped.
        if (element != nullptr && element->getElementIndex() >= fill) return;
        addDesignRow(node, designDocument, accepted);
    }

  private:
    Node node;
    Document* designDocument;
    ChildHandleAcceptor* acceptor;
    uint64_t fill;
};

}  // namespace impl

// ---- The sc_fifo's "Fields" folder ---------------------------------------------------------

FifoFieldsFolderNodeObject::FifoFieldsFolderNodeObject(Document* designDocument,
                                                       const Handle* handle,
                                                       ChildHandleAcceptor* acceptor, int position)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position) {}

FifoFieldsFolderNodeObject::~FifoFieldsFolderNodeObject() {}

// Finds the fill in a row that already stands under this node, then walks the handle's children
// with that fill as the limit. The search has to come before the walk, which adds new rows under
// the folder.
void FifoFieldsFolderNodeObject::createChildren() {
    const Handle* handle = getHandle();
    if (getIntrospection() == nullptr || handle == nullptr) return;
    Node node = getOwnNode();
    if (node.isNull()) return;
    // The fill the "num_available" row of the last making holds.
    fillKnown = false;
    for (Blt_TreeNode child = Blt_TreeFirstChild(getNode()); child != nullptr;
         child = Blt_TreeNextSibling(child)) {
        // A design row: a row with a handle and a watched value.
        auto* object = Node(this, child).getNodeObject();
        // Both casts give null for a node without an object, so such a child is passed over like
        // any row that is not a design row.
        auto* row = dynamic_cast<tree::ObjectWithHandle*>(object);
        auto* watched = dynamic_cast<simulation::WatchRequest*>(object);
        if (row == nullptr || watched == nullptr ||
            dynamic_cast<const systemc::FifoAvailableHandle*>(row->getHandle()) == nullptr)
            continue;
        // The row's watched result is text in the row's radix. If it cannot be read as a count,
        // the fill counts as unknown and is set to 0.
        unsigned long long value = 0;
        fillKnown = impl::readCount(watched->result, watched->radix, value);
        fill = fillKnown ? value : 0;
        break;
    }
    // With no such row, or an unreadable one, the limit passed is 0, so no element rows are made,
    // whatever an earlier fill was.
    impl::CreateHeldElements collector(node, getDesignDocument(), getAcceptor(),
                                       fillKnown ? fill : 0);
    handle->getHandleUserFriendlyChildren(collector);
}

// Records a newly read fill and tells whether it is news. The first value after an unknown fill
// gives true even when it is 0, the number stored for unknown; reading the same value again gives
// false. No rows are made here.
bool FifoFieldsFolderNodeObject::fillRead(uint64_t value) {
    if (fillKnown && value == fill) return false;
    fillKnown = true;
    fill = value;
    return true;
}

// ---- The "Fields" folder -----------------------------------------------------------------

StlRootFieldsFolderNodeObject::StlRootFieldsFolderNodeObject(Document* designDocument,
                                                             const Handle* handle,
                                                             ChildHandleAcceptor* acceptor,
                                                             int position)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position) {}

StlRootFieldsFolderNodeObject::~StlRootFieldsFolderNodeObject() {}

// Adds the size row, then works out how many elements the range selects: a tail wins over listed
// intervals, and without either the whole container counts. Up to kMaxDirectRows elements become
// rows of their own; more go to list pages or to element groups, depending on the root's kind.
void StlRootFieldsFolderNodeObject::createChildren() {
    const Handle* handle = getHandle();
    if (getIntrospection() == nullptr || handle == nullptr) return;
    const StlRootHandleBase* root = handle->getStlRoot();
    if (root == nullptr) return;
    Node node = getOwnNode();
    if (node.isNull()) return;

    // Done before the size row, so these members stand above it.
    if (root->getStlRootKind() == kStlTlmFifoRootKind) {
        impl::CreateAdditionalChildren others(node, getDesignDocument(), getAcceptor());
        handle->getHandleUserFriendlyChildren(others);
    }
    const Handle* sizeHandle = root->getSizeHandle();
    // Without a size handle the folder gets neither a size row nor elements.
    if (sizeHandle == nullptr) return;
    addHandleRow(node, impl::acceptElement(getAcceptor(), sizeHandle));

    const RangeView range = RangeView::of(handle);
    // Keeps the range object referenced until the method returns, because the interval branch
    // dereferences it.
    ConstObjRef<RangeInfo> hold(range.range);
    const uint64_t size = root->getSize();
    IndexSpans spans;
    uint64_t count;
    if (range.tail != 0) {
        count = range.tail;
    } else if (range.listed) {
        spans = impl::containerSpans(*range.range, impl::openEndOf(handle));
        count = impl::totalSize(spans);
    } else {
        // An empty container keeps just its size row. Leaving here also protects the subtraction
        // below: size - 1 would wrap round to the largest unsigned value.
        if (size == 0) return;
        spans = IndexSpans{IndexSpan{0, size - 1}};
        count = size;
    }
    // Listed intervals may select nothing. Past this point count - 1 is a valid last index.
    if (count == 0) return;

    if (count <= impl::kMaxDirectRows) {
        if (range.tail != 0) {
            // These indexes count from the end of the container: a tail of 5 asks for the backward
            // elements 0 to 4.
            impl::forEachIndex(IndexSpans{IndexSpan{0, count - 1}}, [&](uint64_t i) {
                addHandleRow(node,
                             impl::acceptElement(getAcceptor(),
                                                 handle->getOrCreateBackwardElementByIndex(i)));
            });
        } else {
            // The intervals share one limit: 2..4 and 10..11 together make five direct rows.
            impl::forEachIndex(spans, [&](uint64_t i) {
                addHandleRow(
                    node, impl::acceptElement(getAcceptor(), handle->getOrCreateElementByIndex(i)));
            });
        }
        return;
    }
    if (root->getStlRootKind() == kStlListRootKind) {
        createListElements(node, root, count);
    } else {
        createNonListElements(node, root, count);
    }
}

// Called when the count is over the direct limit. It reads the range again, since the caller
// passes only the total and not the intervals.
void StlRootFieldsFolderNodeObject::createNonListElements(const Node& node,
                                                          const StlRootHandleBase* root,
                                                          unsigned long count) {
    const Handle* handle = getHandle();
    if (handle == nullptr || root == nullptr || count == 0) return;
    const String name = root->getStlRootKind() == kStlTlmFifoRootKind
                            ? String("element")
                            : handle->getSimpleVisibleName();
    const RangeView range = RangeView::of(handle);
    ConstObjRef<RangeInfo> hold(range.range);
    if (!range.listed) {
        // Without listed intervals one span covers everything: 250 elements give 0..249. For a
        // tail the same numbers are counted from the end, which FromEnd tells the groups.
        impl::addElementGroups(*this, node, IndexSpan{0, count - 1}, impl::kElementsSlack,
                               range.tail != 0 ? FromEnd : FromFront, name, 0, true);
        return;
    }
    for (const IndexSpan& span : impl::containerSpans(*range.range, impl::openEndOf(handle))) {
        // Each interval is judged by its own size. One for which groupParameters gives no groups
        // is listed element by element, although the total was too large for direct rows.
        if (impl::groupParameters(span.size()).count != 0) {
            impl::addElementGroups(*this, node, span, impl::kRangeSlack, FromFront, name, 0, true);
            continue;
        }
        impl::forEachIndex(IndexSpans{span}, [&](uint64_t i) {
            addHandleRow(node,
                         impl::acceptElement(getAcceptor(), handle->getOrCreateElementByIndex(i)));
        });
    }
}

// Makes only the entry pages of a long list. Each page offers the one after it from its own
// createChildren, so the rest of the list is reached page by page.
void StlRootFieldsFolderNodeObject::createListElements(const Node& node,
                                                       const StlRootHandleBase* root,
                                                       unsigned long count) {
    const Handle* handle = getHandle();
    if (handle == nullptr || root == nullptr || count == 0) return;
    const RangeView range = RangeView::of(handle);
    ConstObjRef<RangeInfo> hold(range.range);
    Node parent(node);
    // Both bounds are inclusive, and the kind says from which end of the list they count.
    auto page = [&](const char* label, const IndexSpan& indexes, IndexedElementsFolderKind kind) {
        parent.childNode(new StlListElementsFolderNodeObject(
            getDesignDocument(), handle, new IndexedElementsHandlesAcceptor(String(label), true),
            getPosition(), indexes.first, indexes.last, kind));
    };
    if (range.listed) {
        IndexSpans spans = impl::containerSpans(*range.range, impl::openEndOf(handle));
        // Only the first interval gets an entry page, cut to page length; later intervals are
        // reached through the "Next" pages.
        if (!spans.empty()) page("Begin", impl::cutPage(spans.front()), FromFront);
        return;
    }
    // With 250 elements this is 0..99, with a tail of 120 also 0..99. The same span serves both
    // pages below, since "End" counts it from the back. The count is not 0 here, so the
    // subtraction cannot wrap.
    const IndexSpan first{0, std::min<uint64_t>(count, impl::kPageSize) - 1};
    // A tail selects elements at the back only, so a page from the front would show elements
    // outside the range.
    if (range.tail == 0) page("Begin", first, FromFront);
    page("End", first, FromEnd);
}

// ---- List pages ------------------------------------------------------------------------------

StlListElementsFolderNodeObject::StlListElementsFolderNodeObject(
    Document* designDocument, const Handle* handle, ChildHandleAcceptor* acceptor, int position,
    uint64_t begin, uint64_t end, IndexedElementsFolderKind kind)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position),
      begin(begin),
      end(end),
      kind(kind) {}

StlListElementsFolderNodeObject::~StlListElementsFolderNodeObject() {}

// The kind given at construction fixes the direction, and the pages made further down keep it.
void StlListElementsFolderNodeObject::createChildren() {
    if (kind == FromEnd) {
        traverseBackward();
    } else {
        traverseForward();
    }
}

// Makes the rows for begin..end counted from the front, then adds at most one "Next" page as the
// last child.
void StlListElementsFolderNodeObject::traverseForward() {
    const Handle* handle = getHandle();
    // A page whose bounds are the wrong way round holds nothing.
    if (getIntrospection() == nullptr || handle == nullptr || begin > end) return;
    const StlRootHandleBase* root = handle->getStlRoot();
    if (root == nullptr) return;
    Node node = getOwnNode();
    if (node.isNull()) return;
    impl::forEachIndex(IndexSpans{IndexSpan{begin, end}}, [&](uint64_t i) {
        addHandleRow(node,
                     impl::acceptElement(getAcceptor(), handle->getOrCreateElementByIndex(i)));
    });
    // The range is read from the handle here rather than passed from page to page, so the further
    // page follows the range the handle has at this moment.
    const RangeView range = RangeView::of(handle);
    ConstObjRef<RangeInfo> hold(range.range);
    // Only a placeholder value: it is used solely when one of the calls below reports a further
    // page.
    IndexSpan next{0, 0};
    bool more = false;
    if (range.listed) {
        // The search goes on from this page's last index through the intervals, so it can move
        // from the end of one interval into the next.
        more = impl::followingPageInSpans(
            impl::containerSpans(*range.range, impl::openEndOf(handle)), end, next);
    } else if (range.tail == 0) {
        // The size bounds the search: with 250 elements a page ending at 99 is followed by
        // 100..199, then 200..249, and then by none. Under a tail neither branch runs, and a
        // forward page offers nothing further.
        more = impl::followingPage(end, root->getSize(), next);
    }
    if (!more) return;
    // The further page becomes a child of this one, so successive pages nest instead of standing
    // side by side. Its rows come from its own createChildren.
    node.childNode(new StlListElementsFolderNodeObject(
        getDesignDocument(), handle, new IndexedElementsHandlesAcceptor(String("Next"), true),
        getPosition(), next.first, next.last, FromFront));
}

// The mirror of traverseForward: begin and end count from the back, so larger indexes lie nearer
// the front of the list.
void StlListElementsFolderNodeObject::traverseBackward() {
    const Handle* handle = getHandle();
    // A page whose bounds are the wrong way round holds nothing.
    if (getIntrospection() == nullptr || handle == nullptr || begin > end) return;
    const StlRootHandleBase* root = handle->getStlRoot();
    if (root == nullptr) return;
    Node node = getOwnNode();
    if (node.isNull()) return;
    impl::forEachIndex(IndexSpans{IndexSpan{begin, end}}, [&](uint64_t i) {
        addHandleRow(
            node, impl::acceptElement(getAcceptor(), handle->getOrCreateBackwardElementByIndex(i)));
    });
    const RangeView range = RangeView::of(handle);
    if (range.listed) return;
    // A tail stops the pages before the front of the list is reached: with a tail of 150 the page
    // 0..99 is followed by 100..149, and that one by none.
    const uint64_t limit = range.tail != 0 ? range.tail : root->getSize();
    IndexSpan previous{0, 0};
    if (!impl::followingPage(end, limit, previous)) return;
    // FromEnd has to be passed on, because the same bounds read from the front would name other
    // elements.
    node.childNode(new StlListElementsFolderNodeObject(
        getDesignDocument(), handle, new IndexedElementsHandlesAcceptor(String("Previous"), true),
        getPosition(), previous.first, previous.last, FromEnd));
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
