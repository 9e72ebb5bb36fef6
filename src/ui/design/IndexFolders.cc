// The "Indexes" folder and the group folders (see IndexFolders.h).
// PROBLEM: placeholder bodies; the grouping of index ranges replaces them.
#include "ui/design/IndexFolders.h"

#include "afs/Handle.h"
#include "afs/HandleWithIndex.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

IndexedElementsHandlesAcceptor::~IndexedElementsHandlesAcceptor() {}

const Handle* IndexedElementsHandlesAcceptor::acceptChild(const Handle* child) {
    return dynamic_cast<const systemc::HandleWithIndex*>(child) != nullptr ? child : nullptr;
}

void IndexedElementsHandlesAcceptor::getShowFlags(Document* document, bool& folderShown,
                                                  bool& itemsShown) {
    folderShown = true;
    itemsShown = readOption(document, containerElements ? DesignShowFields : DesignShowIndexes);
}

std::pair<unsigned long, unsigned long> HandleFolderNodeObject::defineIndexedFolderParameters(
    unsigned long) {
    return {0, 0};
}

IndexesRootFolderNodeObject::IndexesRootFolderNodeObject(Document* designDocument,
                                                         const Handle* handle,
                                                         ChildHandleAcceptor* acceptor,
                                                         int position)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position) {}

IndexesRootFolderNodeObject::~IndexesRootFolderNodeObject() {}

void IndexesRootFolderNodeObject::createChildren() {}

IndexedElementsFolderNodeObject::IndexedElementsFolderNodeObject(
    Document* designDocument, const Handle* handle, ChildHandleAcceptor* acceptor, int position,
    uint64_t begin, uint64_t end, IndexedElementsFolderKind kind)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position),
      begin(begin),
      end(end),
      kind(kind) {}

IndexedElementsFolderNodeObject::~IndexedElementsFolderNodeObject() {}

void IndexedElementsFolderNodeObject::createChildren() {}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
