// Who makes the library tree a part of the program: the list models of the
// main document and the one host operation that registers and wires the
// library manager, the Librarian and the directory monitor.
//
// The main document's builder adds (addLibraryListVariables):
//
//   LibrariesMap          list  the normal libraries, empty
//   StandardLibrariesMap  list  each folder NAME of the installation's
//                               "libraries" (V2_HOME/libraries) as
//                               {NAME $TELVA_ROOT/libraries/NAME}, sorted
//
// TELVA_ROOT is the installation (V2_HOME) unless set, as the launchers set
// it; ensureTelvaRoot sets it when it is unset or empty and refreshes the
// environment snapshot the Librarian substitutes from.
//
// installLibraryManager(main, watching) registers on the main document a
// LibraryManager (LibraryManager::ID), a Librarian (Librarian::ID) and a
// DirectoryMonitor (DirectoryMonitor::ID), all with recording held off (a
// document built outside a command must not be replayed over live state),
// reads the library lists (Librarian::update) and wires them:
//
//   a list model changes          -> Librarian::update (which drops the
//                                    tree's root and tells its listeners)
//   the Librarian tells           -> with Watching::On, the monitor watches
//                                    the actual paths of all libraries
//                                    (setDirectories: sent only when the
//                                    list changed)
//   the monitor reports a change  -> LibraryManager::updateAFS (the root is
//                                    dropped; the next question lists the
//                                    disk again)
//
// With Watching::On the directories are set before it returns, so a
// companion that cannot be started throws from here. With Watching::Off no
// companion is ever started by this wiring (a tool that reads the tree
// once). The analysis viewer does not call it.
//
// Main thread only; everything here evaluates Tcl.
#ifndef LIBRARY_MANAGER_LIBRARYHOST_H
#define LIBRARY_MANAGER_LIBRARYHOST_H

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "library_manager/LibraryManager.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace library_manager {

enum class Watching { Off, On };

// Sets TELVA_ROOT to V2_HOME when it is unset or empty (nothing without
// V2_HOME) and refreshes the environment snapshot.
void ensureTelvaRoot();
// The installation's standard libraries (see the top): a library list of
// formal paths; empty without V2_HOME or its "libraries" folder.
TclObject getInstallationLibraries();
// Adds the two list models to the document being built (for a builder's
// createVariables).
void addLibraryListVariables(_jyx_telva_document::tcl::DocumentBuilder& builder);
// The host operation of the top; returns the manager registered.
LibraryManager* installLibraryManager(_jyx_telva_document::Document* main, Watching watching);

// A main document's builder of its workspace and the two list models alone:
// for a tool, a test or a benchmark that holds the library tree without the
// program's windows.
class LibraryListsBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    explicit LibraryListsBuilder(_jyx_telva_document::Document* document)
        : DocumentBuilder(document) {
        buildDocumentWorkspace();
    }

  protected:
    void createVariables() override {
        DocumentBuilder::createVariables();
        addLibraryListVariables(*this);
    }
};

}  // namespace library_manager
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_LIBRARYHOST_H
