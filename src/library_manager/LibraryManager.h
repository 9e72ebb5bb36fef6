// The library manager: the library tree as a path-addressable namespace of
// the main document, and the find command `telva_find`.
//
// The manager is an afs::AFS whose root is a TelvaRootAFSNode, made at the
// first question and kept until updateAFS (or Librarian::update) drops it;
// the next question makes a new root, whose children are listed from the
// disk again. Its paths are separated by runs of "/" (the separator
// expression "/+"), each element '(kind)name' with a glob pattern as name:
// 'lib1/(mbunit)cpu*' is {{} lib1} {mbunit cpu*}; a path of slashes only is
// the root.
//
// Other code finds the manager, the Librarian and the directory monitor
// through the static operations below: the models registered on the main
// document (Document::getMainDocument) under LibraryManager::ID,
// Librarian::ID and DirectoryMonitor::ID; for the Librarian and the
// monitor a process-wide default made at the first question otherwise. The
// host operation that registers all three is library_manager/LibraryHost.h.
//
// The find command (Tcl: telva_find WORD...), on the namespace command base
// (afs/AFSTclCommand.h):
//
//   telva_find [ -tree | -kind <kind(s)> | -name <name> | <path> |
//                -limit <number> | -unlimited ]*
//
// prints the path string (library_manager/TelvaAFSNode.h) of each node the
// paths select, one line each (a backslash written "\\", control characters
// as C escapes: utl/LineReader.h's oneLine), at most the limit (100 unless
// changed) and then the limit message. -tree walks each selected node's whole subtree,
// each node before its children; -name and -kind filter the selected nodes
// (not their children); -help writes the usage text and reads no further
// word. Without a path: -tree searches the root, anything else fails with
// "Missing path(s)" (also after -help). The Tcl result is the text written;
// an error's message is the text written followed by the error's lines,
// each with "\n" ('telva_find -x /': "Unknown flag -x.\n", the usage text,
// "\n", "Unknown flag -x\n"). While no manager is registered on the main
// document the command answers an empty result.
//
// Re-entry: the find command and the tree's listings evaluate Tcl. Main
// thread only.
#ifndef LIBRARY_MANAGER_LIBRARYMANAGER_H
#define LIBRARY_MANAGER_LIBRARYMANAGER_H

#include <cstdint>

#include "afs/AFS.h"
#include "afs/AFSTclCommand.h"
#include "document/ui/ApplicationInterfaces.h"
#include "library_manager/ChildFinders.h"
#include "library_manager/TelvaAFSNode.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_directory_monitor {
class DirectoryMonitor;
}

namespace _jyx_telva_v2 {
namespace library_manager {

class Librarian;
class LibraryAFSNode;
class TelvaRootAFSNode;

// The event of updateAFS; it carries nothing.
struct LibraryManagerEvent {};

class LibraryManagerListener : public _jyx_telva_object::DefaultObject {
  public:
    ~LibraryManagerListener() override;
    // Nothing here.
    virtual void fire(const LibraryManagerEvent& event);
};

// The listeners live in a model of their own (a namespace and a listener
// list each bring their own object header base; one class cannot hold both
// without ambiguity).
class LibraryManager : public afs::AFS, public _jyx_telva_v2::Interfaces {
  public:
    // The identifier of the manager as a document's model.
    static _jyx_telva_object::ModelID<LibraryManager> ID;

    // No root yet; the separator expression "/+"; registers telva_find in
    // the current interpreter.
    LibraryManager();
    ~LibraryManager() override;

    // The root, made when there is none.
    const afs::AFSNode* getAFSRootNode() const override;
    // A new AFSKindFilter for the -kind values (null when they name every
    // kind); owned by the caller.
    afs::AFSNodeCollector* createAFSKindsFilter(const TclObject& kinds,
                                                afs::AFSNodeCollector* next) const override;
    // A new AFSNameFilter for the -name patterns (null for none).
    afs::AFSNodeCollector* createAFSNamesFilter(const TclObject& names,
                                                afs::AFSNodeCollector* next) const override;

    // Drops the root and tells the listeners (LibraryManagerEvent).
    void updateAFS();
    // The listeners of updateAFS, held weakly (object/WeakObjectList.h).
    void addListener(LibraryManagerListener* listener);
    void removeListener(LibraryManagerListener* listener);
    // Drops the root without telling anybody.
    void dropRootNode() const;
    // Whether a root exists now (tests, diagnostics).
    bool hasRootNode() const { return rootNode != nullptr; }

    // ---- Lookups (static; none throws) ------------------------------------

    // The LibraryManager registered on the main document, or null.
    static LibraryManager* getLibraryManager();
    // The Librarian registered there, else the process-wide default one
    // (made once with the main document).
    static Librarian* getLibrarian();
    // The directory monitor registered there, else the process-wide
    // default one (made once with two empty values); null when it cannot be
    // made (the script library is missing).
    static _jyx_telva_directory_monitor::DirectoryMonitor* getDirectoryMonitor();
    // The registered manager's root; null without a manager.
    static const TelvaAFSNode* getTelvaRootAFSNode();
    // The node the registered manager's parser finds for `path` (no
    // wildcards); null when there is none or the path cannot be parsed.
    static const TelvaAFSNode* getTelvaAFSNodeByVisiblePath(const String& path);
    // The first library node among the root's children whose actual path
    // names the same file as `path` (ShellUtilities::areFilesSame); null for
    // an empty path, without a manager or when none does.
    static const LibraryAFSNode* getLibraryNodeByActualPath(const String& path);
    // Always null.
    static const TelvaAFSNode* getTelvaAFSNode(const TelvaAFSNode* node, const TclObject& value);
    // `name` without a final ".schematics" (11 characters), else unchanged.
    static String TELVA_VISUAL_UNIT_NAME_BY_UNIT_DIRECTORY(const String& name);
    // The node's operation of the same name; nothing for null.
    static void dispatchToUserFriendlyChildren(const TelvaAFSNode* node,
                                               TelvaAFSNodeVisitor& visitor);
    static void dispatchToChildren(const TelvaAFSNode* node, TelvaAFSNodeVisitor& visitor);

    // ---- The find command ----------------------------------------------------

    // Registers telva_find in the current interpreter (the constructor does).
    static void createTclCommands();
    // The find command on `words` (see the top): its result text; an
    // Exception whose one line is the error message.
    static TclObject telva_find(const TclObject& words);

    class GetLibraryNodeByActualPath;

  private:
    mutable _jyx_telva_object::ConstObjRef<TelvaRootAFSNode> rootNode;
    _jyx_telva_object::ObjRef<_jyx_telva_object::Model<LibraryManagerListener>> listeners;
};

// The command base of the library tree's commands.
class TelvaAFSTclCommand : public afs::AFSTclCommand {
  public:
    // Searching with `parser` (the library manager's), writing to `out`
    // (null allowed: nothing is written).
    TelvaAFSTclCommand(const afs::AFSSession* parser, _jyx_telva_utl::OutputStream* out);

    // Always true.
    bool isNodeTraversable(const afs::AFSNode* node) override;
    // The usage text, only with an output stream.
    void usage() const override;
    // Before the base's check: a -kind value or a path element's kind that
    // names no kind fails with "Unknown kind NAME", and a path element that
    // opens a kind with "(" and never closes it with "Malformed path element
    // TEXT" (a name beginning with "(" is written "()(name").
    void checkValidity() override;
};

class FindTclCommand : public TelvaAFSTclCommand {
  public:
    using TelvaAFSTclCommand::TelvaAFSTclCommand;

    // Writes the node's path string and "\n", counting it; skips what is no
    // library node; stops without an output stream.
    bool apply(const afs::AFSNode* node) override;
    String getActionName() const override { return String("telva_find"); }
    // After -help, a command without paths and without -tree fails with
    // "Missing path(s)" as it would have without -help.
    void postAction() override;
    void usage() const override;

  private:
    mutable bool usageWritten = false;
};

// The -name stage: passes every node when there is no pattern; otherwise
// the library nodes whose name matches one of the patterns (glob).
class AFSNameFilter : public ChildrenFinderWithWildcards {
  public:
    AFSNameFilter(afs::AFSNodeCollector* next, const TclObject& names);
    bool check(const afs::AFSNode* node) override;

  private:
    TclObject names;
};

// The -kind stage: the library nodes whose key shares a bit with the mask.
class AFSKindFilter : public _jyx_telva_utl::CollectorFilter<const afs::AFSNode*> {
  public:
    AFSKindFilter(afs::AFSNodeCollector* next, uint64_t kindMask)
        : CollectorFilter<const afs::AFSNode*>(next), kindMask(kindMask) {}
    bool check(const afs::AFSNode* node) override;

  private:
    uint64_t kindMask;
};

}  // namespace library_manager
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_LIBRARYMANAGER_H
