// The "Indexes" folder, the group folders and their acceptor
// (IndexFolders.h); the arithmetic is ElementGroups.h's.
//
// What a folder lists, for the handle's type and range:
//
//   type     range               "Indexes" folder
//   array    none                elements 0 .. n-1 (groups above 110)
//   array    tail t              the last min(t, n), counted from the end
//   array    listed intervals    the intervals cut to the array
//   pointer  listed intervals    the bounded intervals
//   pointer  none, tail          nothing
//   other                        nothing
//
// Listed intervals of at most 110 indexes in all are listed directly; above
// that each interval is listed directly or grouped on its own. A group
// folder of at most 110 indexes lists them; a larger one groups them again.
#include "ui/design/IndexFolders.h"

#include <algorithm>

#include "afs/Handle.h"
#include "afs/HandleWithIndex.h"
#include "afs/RangeInfo.h"
#include "systemc/containers/StlRootHandle.h"
#include "types/TypePointer.h"
#include "ui/design/ElementGroups.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_tcl::dynamic_tree::Node;
using systemc::RangeInfo;

namespace impl {

ElementsShape ElementsShape::of(const Handle* handle) {
    ElementsShape shape;
    if (handle == nullptr) return shape;
    types::TypePointer type = handle->getTypePointer();
    type.update();
    if (type.isNull()) return shape;
    unsigned long low, high;
    if (type.getArrayTypeBounds(&low, &high)) {
        shape.array = true;
        // An upper bound below the lower one: an array without elements.
        if (high >= low) {
            shape.count = uint64_t(high - low) + 1;
            shape.lastIndex = high - low;
        }
    } else {
        shape.pointer = type.isAddressTypePointer();
    }
    return shape;
}

RangeView RangeView::of(const Handle* handle) {
    RangeView view;
    view.range = handle == nullptr ? nullptr : handle->getRange();
    if (view.range == nullptr) return view;
    const long tail = view.range->getTailLength();
    if (tail > 0) {
        view.tail = uint64_t(tail);
    } else if (tail == 0 && !view.range->getIntervals().empty()) {
        view.listed = true;
    }
    return view;
}

const Handle* acceptElement(ChildHandleAcceptor* acceptor, const Handle* element) {
    return acceptor == nullptr || element == nullptr ? nullptr : acceptor->acceptChild(element);
}

}  // namespace impl

using impl::ElementsShape;
using impl::IndexSpan;
using impl::IndexSpans;
using impl::RangeView;

// ---- The acceptor ------------------------------------------------------------------------------

IndexedElementsHandlesAcceptor::~IndexedElementsHandlesAcceptor() {}

const Handle* IndexedElementsHandlesAcceptor::acceptChild(const Handle* child) {
    return dynamic_cast<const systemc::HandleWithIndex*>(child) != nullptr ? child : nullptr;
}

void IndexedElementsHandlesAcceptor::getShowFlags(Document* document, bool& folderShown,
                                                  bool& itemsShown) {
    folderShown = true;
    itemsShown = readOption(document, containerElements ? DesignShowFields : DesignShowIndexes);
}

// ---- Group parameters ----------------------------------------------------------------------

std::pair<unsigned long, unsigned long> HandleFolderNodeObject::defineIndexedFolderParameters(
    unsigned long count) {
    impl::GroupParameters parameters = impl::groupParameters(count);
    return std::make_pair((unsigned long)parameters.size, (unsigned long)parameters.count);
}

// ---- The "Indexes" folder ------------------------------------------------------------------

IndexesRootFolderNodeObject::IndexesRootFolderNodeObject(Document* designDocument,
                                                         const Handle* handle,
                                                         ChildHandleAcceptor* acceptor,
                                                         int position)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position) {}

IndexesRootFolderNodeObject::~IndexesRootFolderNodeObject() {}

void IndexesRootFolderNodeObject::createChildren() {
    const Handle* handle = getHandle();
    const ElementsShape shape = ElementsShape::of(handle);
    if (!shape.array && !shape.pointer) return;
    Node node = getOwnNode();
    if (node.isNull()) return;
    // The range the handle's adviser keeps for it, when not taken yet.
    handle->computeRange();
    const RangeView range = RangeView::of(handle);
    ConstObjRef<RangeInfo> hold(range.range);
    const _jyx_telva_utl::String name = handle->getSimpleVisibleName();

    if (shape.pointer) {
        // A pointer shows only the intervals the user listed.
        if (range.listed) addSpans(node, impl::pointerSpans(*range.range), name, impl::kRangeSlack);
        return;
    }
    if (shape.count == 0) return;
    if (range.tail != 0) {
        const uint64_t count = std::min(range.tail, shape.count);
        if (count <= impl::kMaxDirectRows) {
            impl::forEachIndex(IndexSpans{IndexSpan{0, count - 1}}, [&](uint64_t i) {
                addHandleRow(node,
                             impl::acceptElement(getAcceptor(),
                                                 handle->getOrCreateBackwardElementByIndex(i)));
            });
            return;
        }
        impl::addElementGroups(*this, node, IndexSpan{0, count - 1}, impl::kElementsSlack, FromEnd,
                               name, shape.lastIndex, false);
        return;
    }
    if (range.listed) {
        addSpans(node, impl::arraySpans(*range.range, shape.lastIndex), name, impl::kRangeSlack);
    } else {
        addSpans(node, IndexSpans{IndexSpan{0, shape.lastIndex}}, name, impl::kElementsSlack);
    }
}

void IndexesRootFolderNodeObject::addSpans(const Node& node, const IndexSpans& spans,
                                           const _jyx_telva_utl::String& name, uint64_t slack) {
    const Handle* handle = getHandle();
    auto list = [&](const IndexSpans& indexes) {
        impl::forEachIndex(indexes, [&](uint64_t i) {
            addHandleRow(node,
                         impl::acceptElement(getAcceptor(), handle->getOrCreateElementByIndex(i)));
        });
    };
    if (impl::totalSize(spans) <= impl::kMaxDirectRows) {
        list(spans);
        return;
    }
    for (const IndexSpan& span : spans) {
        if (impl::groupParameters(span.size()).count == 0) {
            list(IndexSpans{span});
        } else {
            impl::addElementGroups(*this, node, span, slack, FromFront, name, 0, false);
        }
    }
}

// ---- Group folders ---------------------------------------------------------------------------

IndexedElementsFolderNodeObject::IndexedElementsFolderNodeObject(
    Document* designDocument, const Handle* handle, ChildHandleAcceptor* acceptor, int position,
    uint64_t begin, uint64_t end, IndexedElementsFolderKind kind)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position),
      begin(begin),
      end(end),
      kind(kind) {}

IndexedElementsFolderNodeObject::~IndexedElementsFolderNodeObject() {}

void IndexedElementsFolderNodeObject::createChildren() {
    if (getIntrospection() == nullptr || begin > end) return;
    const Handle* handle = getHandle();
    const systemc::StlRootHandleBase* root = handle->getStlRoot();
    const ElementsShape shape = ElementsShape::of(handle);
    if (root == nullptr) {
        if (!shape.array && !shape.pointer) return;
        if (shape.pointer && kind == FromEnd) return;
    }
    Node node = getOwnNode();
    if (node.isNull()) return;
    const RangeView range = RangeView::of(handle);
    ConstObjRef<RangeInfo> hold(range.range);

    // The group's indexes that still exist: an array's end the array's
    // (its type may have changed since the group was made).
    IndexSpan window{begin, end};
    if (root == nullptr && shape.array) {
        if (shape.count == 0 || begin > shape.lastIndex) return;
        window.last = std::min(end, shape.lastIndex);
    }

    if (window.size() <= impl::kMaxDirectRows) {
        if (kind == FromEnd) {
            impl::forEachIndex(IndexSpans{window}, [&](uint64_t i) {
                addHandleRow(node,
                             impl::acceptElement(getAcceptor(),
                                                 handle->getOrCreateBackwardElementByIndex(i)));
            });
            return;
        }
        IndexSpans indexes{window};
        if (range.listed) {
            IndexSpans selected = root != nullptr
                                      ? impl::containerSpans(*range.range, impl::openEndOf(handle))
                                  : shape.array ? impl::arraySpans(*range.range, shape.lastIndex)
                                                : impl::pointerSpans(*range.range);
            indexes = impl::clipSpans(selected, window);
        }
        impl::forEachIndex(indexes, [&](uint64_t i) {
            addHandleRow(node,
                         impl::acceptElement(getAcceptor(), handle->getOrCreateElementByIndex(i)));
        });
        return;
    }
    impl::addElementGroups(*this, node, window, impl::kRangeSlack, kind,
                           handle->getSimpleVisibleName(), shape.lastIndex, root != nullptr);
}

// ---- Making groups -------------------------------------------------------------------------

namespace impl {

int64_t openEndOf(const Handle* handle) {
    // The handle answers a 32-bit index, -1 for none.
    const int32_t last = handle->getLastIndexInRange();
    return last == -1 ? -1 : int64_t(uint32_t(last));
}

void addElementGroups(const HandleFolderNodeObject& folder, const Node& node, const IndexSpan& span,
                      uint64_t slack, IndexedElementsFolderKind kind,
                      const _jyx_telva_utl::String& name, uint64_t lastIndex,
                      bool containerElements) {
    Node parent(node);
    for (const IndexSpan& group : splitIntoGroups(span, groupParameters(span.size()), slack)) {
        // Groups from the end of an array are labelled with the forward
        // indexes they cover; those of a container count from its end.
        _jyx_telva_utl::String label =
            kind == FromFront   ? frontLabel(name, group.first, group.last)
            : containerElements ? backLabel(name, group.first, group.last)
                                : frontLabel(name, lastIndex - group.last, lastIndex - group.first);
        parent.childNode(new IndexedElementsFolderNodeObject(
            folder.getDesignDocument(), folder.getHandle(),
            new IndexedElementsHandlesAcceptor(label, containerElements), folder.getPosition(),
            group.first, group.last, kind));
    }
}

}  // namespace impl

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
