// The folder of libraries and the library rows (see LibraryRows.h).
#include "ui/library/LibraryRows.h"

#include <cstring>

#include "dynamic_tree/UpdateTreeCommand.h"
#include "ui/dorvelin/DorvelinItemRows.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_v2::dorvelin::DorvelinClient;
using library_manager::LibraryAFSNode;
using library_manager::LibraryManager;

// ---- The folder of libraries ------------------------------------------------------------

LibrariesAFSNodeFolder::LibrariesAFSNodeFolder(const TelvaAFSNode* node,
                                               ChildTelvaAFSNodeAcceptorBase* acceptor)
    : TelvaAFSNodeFolderNodeObject(node, acceptor) {
    // With no manager the folder is still made; it just does not follow the library list. This
    // registration stands before the try block, so a failing client cannot undo it.
    LibraryManager* manager = LibraryManager::getLibraryManager();
    if (manager != nullptr) manager->addListener(this);
    try {
        DorvelinClient* client = DorvelinClient::getDorvelinClient();
        if (client != nullptr) client->addListener(this);
    } catch (_jyx_telva_utl::Exception* e) {
        // The tree still follows the library list.
        V2_DEBUG(library) << "library tree: no model builder client: " << e->toOneLine() << "\n";
    }
}

LibrariesAFSNodeFolder::~LibrariesAFSNodeFolder() {}

NodeObject* LibrariesAFSNodeFolder::createOneNodeObject(const TelvaAFSNode* child) const {
    // The cast gives null both for a null child and for a node of another kind, so neither gets a
    // row.
    const auto* library = dynamic_cast<const LibraryAFSNode*>(child);
    return library == nullptr ? nullptr : new LibraryAFSNodeObject(library);
}

void LibrariesAFSNodeFolder::fire(const library_manager::LibraryManagerEvent&) {
    // The update is scheduled, not run here, because a rebuild replaces this folder while its own
    // fire would still be on the stack. The cast names the NodeObject base among the folder's
    // several bases.
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(this));
}

void LibrariesAFSNodeFolder::fire(const _jyx_telva_v2::dorvelin::DorvelinLibraryManagerEvent&) {
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(this));
}

// ---- Library rows -----------------------------------------------------------------------

LibraryAFSNodeObject::LibraryAFSNodeObject(const LibraryAFSNode* library)
    : TelvaAFSNodeObject(library) {}

LibraryAFSNodeObject::~LibraryAFSNodeObject() {}

bool LibraryAFSNodeObject::isBuiltinLibraryName(const String& name) {
    // The null test comes first, so strcmp is not handed the text of a null name. The match is on
    // the whole name: "protocols" passes, "Protocols" and "protocols2" do not.
    return !name.isNull() && (std::strcmp(name.c_str(), "protocols") == 0 ||
                              std::strcmp(name.c_str(), "Generic_Library") == 0);
}

String LibraryAFSNodeObject::getLibraryName() const {
    const auto* library = dynamic_cast<const LibraryAFSNode*>(getNode());
    return library == nullptr ? String() : library->getNodeName();
}

bool LibraryAFSNodeObject::makeChildren(bool onlyCheck) {
    // This test has to precede the name test: a row over another kind of node gets a null name
    // from getLibraryName, and would otherwise be reported as having no children.
    if (dynamic_cast<const LibraryAFSNode*>(getNode()) == nullptr)
        return TelvaAFSNodeObject::makeChildren(onlyCheck);
    String name = getLibraryName();
    if (name.isEmpty()) return false;
    if (!isBuiltinLibraryName(name)) return TelvaAFSNodeObject::makeChildren(onlyCheck);
    // For the library "protocols" the path becomes the three-element list {. TLM protocols}. The
    // name goes in as one list element, so it is not split.
    TclObject path;
    path.makeEmptyList();
    path << "."
         << "TLM" << name;
    TclObject noExclusions;
    noExclusions.makeEmptyList();
    // onlyCheck is handed on unchanged here, as in the ordinary branches above, so a mere check
    // for children stays a check in the built-in libraries too.
    return dorvelin::DorvelinVFSItemNodeObject::makeItemRows(this, onlyCheck, path, noExclusions);
}

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2
