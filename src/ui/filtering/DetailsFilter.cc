// The visibility filter of the browser trees (see DetailsFilter.h).
#include "ui/filtering/DetailsFilter.h"

#include "document/Document.h"
#include "ui/tree/RowKinds.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

using _jyx_telva_tcl::dynamic_tree::NODE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::SUBTREE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::VISIBLE;

_jyx_telva_object::ModelID<DetailsFilter> DetailsFilter::ID;

DetailsFilter::DetailsFilter(Document* filteringDocument) : filteringDocument(filteringDocument) {}

DetailsFilter::~DetailsFilter() {}

// The weak reference is read once into a local, so the pointer tested is the one returned. A
// document that still exists but has begun its destruction counts as gone.
Document* DetailsFilter::getFilteringDocument() const {
    Document* document = filteringDocument;
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

DetailsFilter::ChildNodeVisibility DetailsFilter::folderVisibility(bool folderShown,
                                                                   bool itemsShown) {
    // The items flag is tested first, so it wins: (true, false) gives SUBTREE_HIDDEN, while
    // (false, true) gives NODE_HIDDEN and leaves the items in view.
    if (!itemsShown) return SUBTREE_HIDDEN;
    return folderShown ? VISIBLE : NODE_HIDDEN;
}

DetailsFilter::ChildNodeVisibility DetailsFilter::getChildNodeVisibility(NodeObject* row) {
    Document* options = getFilteringDocument();
    if (options == nullptr || row == nullptr) return VISIBLE;
    ChildNodeVisibility answer = VISIBLE;
    // The return value says whether some kind owned the row. When none did, answer is ignored,
    // whatever it holds.
    return tree::RowKinds::visibility(row, options, answer) ? answer : VISIBLE;
}

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2
