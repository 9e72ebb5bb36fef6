// The container folders (see ContainerFolders.h).
// PROBLEM: placeholder bodies; the container pages and groups replace them.
#include "ui/design/ContainerFolders.h"

#include "afs/Handle.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

StlRootFieldsFolderNodeObject::StlRootFieldsFolderNodeObject(Document* designDocument,
                                                             const Handle* handle,
                                                             ChildHandleAcceptor* acceptor,
                                                             int position)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position) {}

StlRootFieldsFolderNodeObject::~StlRootFieldsFolderNodeObject() {}

void StlRootFieldsFolderNodeObject::createChildren() {}

void StlRootFieldsFolderNodeObject::createListElements(const _jyx_telva_tcl::dynamic_tree::Node&,
                                                       const systemc::StlRootHandleBase*,
                                                       unsigned long) {}

void StlRootFieldsFolderNodeObject::createNonListElements(const _jyx_telva_tcl::dynamic_tree::Node&,
                                                          const systemc::StlRootHandleBase*,
                                                          unsigned long) {}

StlListElementsFolderNodeObject::StlListElementsFolderNodeObject(
    Document* designDocument, const Handle* handle, ChildHandleAcceptor* acceptor, int position,
    uint64_t begin, uint64_t end, IndexedElementsFolderKind kind)
    : HandleFolderNodeObject(designDocument, handle, acceptor, position),
      begin(begin),
      end(end),
      kind(kind) {}

StlListElementsFolderNodeObject::~StlListElementsFolderNodeObject() {}

void StlListElementsFolderNodeObject::createChildren() {
    if (kind == FromEnd)
        traverseBackward();
    else
        traverseForward();
}

void StlListElementsFolderNodeObject::traverseForward() {}

void StlListElementsFolderNodeObject::traverseBackward() {}

namespace impl {

CreateAdditionalChildren::CreateAdditionalChildren(const _jyx_telva_tcl::dynamic_tree::Node& node,
                                                   Document* designDocument,
                                                   ChildHandleAcceptor* acceptor)
    : node(node), designDocument(designDocument), acceptor(acceptor) {}

void CreateAdditionalChildren::push(const Handle*) {}

}  // namespace impl

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
