// The visibility filter of the browser trees (see DetailsFilter.h).
#include "ui/filtering/DetailsFilter.h"

#include "document/Document.h"
#include "systemc/ProcessHandle.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/library/LibraryNodeObjects.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

using _jyx_telva_tcl::dynamic_tree::NODE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::SUBTREE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::VISIBLE;

_jyx_telva_object::ModelID<DetailsFilter> DetailsFilter::ID;

DetailsFilter::DetailsFilter(Document* filteringDocument) : filteringDocument(filteringDocument) {}

DetailsFilter::~DetailsFilter() {}

Document* DetailsFilter::getFilteringDocument() const {
    Document* document = filteringDocument;
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

DetailsFilter::ChildNodeVisibility DetailsFilter::folderVisibility(bool folderShown,
                                                                   bool itemsShown) {
    if (!itemsShown) return SUBTREE_HIDDEN;
    return folderShown ? VISIBLE : NODE_HIDDEN;
}

DetailsFilter::ChildNodeVisibility DetailsFilter::getDesignChildNodeVisibility(
    design::HandleFolderNodeObjectBase* folder) {
    bool folderShown = true;
    bool itemsShown = true;
    folder->getShowFlags(getFilteringDocument(), folderShown, itemsShown);
    return folderVisibility(folderShown, itemsShown);
}

DetailsFilter::ChildNodeVisibility DetailsFilter::getDesignChildNodeVisibility(
    library::TelvaAFSNodeFolderNodeObjectBase* folder) {
    bool folderShown = true;
    bool itemsShown = true;
    folder->getShowFlags(getFilteringDocument(), folderShown, itemsShown);
    return folderVisibility(folderShown, itemsShown);
}

DetailsFilter::ChildNodeVisibility DetailsFilter::getChildNodeVisibility(NodeObject* row) {
    if (getFilteringDocument() == nullptr || row == nullptr) return VISIBLE;
    if (auto* folder = dynamic_cast<design::HandleFolderNodeObjectBase*>(row))
        return getDesignChildNodeVisibility(folder);
    // Library rows: the row over the namespace root stands aside for the
    // libraries; library folders follow their options.
    if (auto* libraryRow = dynamic_cast<tree::ObjectWithTelvaAFSNode*>(row)) {
        if (dynamic_cast<const library_manager::TelvaRootAFSNode*>(libraryRow->getTelvaAFSNode()) !=
            nullptr)
            return NODE_HIDDEN;
    }
    if (auto* libraryFolder = dynamic_cast<library::TelvaAFSNodeFolderNodeObjectBase*>(row))
        return getDesignChildNodeVisibility(libraryFolder);
    if (auto* designRow = dynamic_cast<design::HandleNodeObject*>(row)) {
        auto* process = dynamic_cast<const systemc::ProcessHandle*>(designRow->getHandle());
        if (process != nullptr && process->getDesignElement().isDynamicProcessCreatedInAdvance())
            return NODE_HIDDEN;
    }
    return VISIBLE;
}

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2
