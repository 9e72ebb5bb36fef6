// The top of the library tree: the folder of libraries, which follows the
// library list, and the row of one library.
//
// LibrariesAFSNodeFolder is the "Libraries" folder of the folder table
// (LibraryNodeObjects.h): a node row makes it when libraries are among its
// node's children, that is under the namespace root. When made it listens,
// weakly, to the registered library manager (LibraryManagerEvent: the
// namespace was dropped) and to the model-builder client
// (DorvelinLibraryManagerEvent: the tool's libraries changed; the client is
// made and registered on first use). Either event schedules the deferred
// update of the tree that shows the folder (UpdateTreeCommand::schedule),
// so several events before the next discharge cost one rebuild; the other
// events of the model builder (windows, saved or generated models, console
// output) change nothing. Each rebuild makes a new folder, which listens in
// turn; the old one drops out of both lists when it dies.
//
// A library row (LibraryAFSNodeObject) shows, for an ordinary library, the
// folders of its children. The two built-in libraries, "protocols" and
// "Generic_Library" (exact, case-sensitive names), show instead the items
// that the model builder publishes under the path {. TLM NAME}: one item row
// (ui/dorvelin/DorvelinItemRows.h) per child of that path, with an empty
// exclusion list. A library with a null or empty name has no children.
//
// Main thread only; the model-builder client's answers come from its local
// mirror of the tool's tree.
#ifndef UI_LIBRARY_LIBRARYROWS_H
#define UI_LIBRARY_LIBRARYROWS_H

#include "library_manager/LibraryManager.h"
#include "library_manager/dorvelin/DorvelinClient.h"
#include "ui/library/LibraryNodeObjects.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

class LibrariesAFSNodeFolder : public TelvaAFSNodeFolderNodeObject,
                               public library_manager::LibraryManagerListener,
                               public _jyx_telva_v2::dorvelin::DorvelinListener {
  public:
    // Registers with the library manager and the model-builder client (see
    // the top); a client that cannot be made is left out.
    LibrariesAFSNodeFolder(const TelvaAFSNode* node, ChildTelvaAFSNodeAcceptorBase* acceptor);
    ~LibrariesAFSNodeFolder() override;

    // A library row for a library node; null for anything else.
    NodeObject* createOneNodeObject(const TelvaAFSNode* child) const override;

    // Schedule the update of the folder's tree; the events are not read.
    void fire(const library_manager::LibraryManagerEvent& event) override;
    void fire(const _jyx_telva_v2::dorvelin::DorvelinLibraryManagerEvent& event) override;
    using _jyx_telva_v2::dorvelin::DorvelinListener::fire;
};

class LibraryAFSNodeObject : public TelvaAFSNodeObject, public tree::ObjectWithLibrary {
  public:
    explicit LibraryAFSNodeObject(const library_manager::LibraryAFSNode* library);
    ~LibraryAFSNodeObject() override;

    // See the top; a row over no library node behaves as a node row.
    bool makeChildren(bool onlyCheck) override;
    // The library's name; null without a library node.
    String getLibraryName() const override;

    // Whether `name` is one of the two built-in libraries.
    static bool isBuiltinLibraryName(const String& name);
};

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_LIBRARY_LIBRARYROWS_H
