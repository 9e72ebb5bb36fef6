// The library lists of the main document and the host operation
// (library_manager/LibraryHost.h).
#include "library_manager/LibraryHost.h"

#include <cstdlib>

#include "document/RecordReplay.h"
#include "document/tcl/StructuredModels.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "library_manager/DirectoryMonitor.h"
#include "library_manager/Librarian.h"
#include "utl/Env.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_directory_monitor::DirectoryMonitor;
using _jyx_telva_directory_monitor::DirectoryMonitorEvent;
using _jyx_telva_directory_monitor::DirectoryMonitorListener;
using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::BasicModel;
using _jyx_telva_document::tcl::VariableChangedEvent;
using _jyx_telva_document::tcl::VariableListener;

// Prepares the environment, describes the installed libraries and connects the library models of a
// document. TELVA_ROOT has to be settled and the snapshot refreshed before a formal path is
// converted, so both public entry points that touch a document start with that step. Afterwards
// LibraryLinks carries changes along: a list change makes the Librarian read again, its event
// resets the watched directories, and a disk event makes the manager update. The first reading and
// the first setting of directories are done by direct calls, before any listener is attached.
void ensureTelvaRoot() {
    const char* root = std::getenv("TELVA_ROOT");
    const char* home = std::getenv("V2_HOME");
    if ((root == nullptr || *root == '\0') && home != nullptr && *home != '\0')
        _jyx_telva_utl::Env::setenv("TELVA_ROOT", home);
    // Runs even when nothing was set, and after the setenv, since formal paths are substituted
    // from this snapshot and not from the live environment.
    _jyx_telva_utl::Environ::updateProcessEnviron(true);
}

TclObject getInstallationLibraries() {
    TclObject libraries;
    libraries.makeEmptyList();
    const char* home = std::getenv("V2_HOME");
    if (home == nullptr || *home == '\0') return libraries;
    _jyx_telva_utl::StringBuffer folder;
    folder << home << "/libraries";
    TclObject glob;
    // The command is built element by element, so a home path with spaces stays one word. With
    // -nocomplain a missing folder gives an empty result instead of a Tcl error, and -tails leaves
    // bare folder names, usable as library names.
    glob << "glob"
         << "-nocomplain"
         << "-tails"
         << "-type"
         << "d"
         << "-directory" << folder.makeString() << "*";
    TclObject sort;
    // The glob result goes in as one element, because lsort takes a single list argument.
    sort << "lsort" << glob.eval();
    TclObject names = sort.eval();
    for (int i = 0; i < names.getElementCount(); ++i) {
        String name(names.getElement(i).getString());
        _jyx_telva_utl::StringBuffer formal;
        // With V2_HOME at /opt/t, TELVA_ROOT unset before and a folder cpu, the pair is cpu and
        // $TELVA_ROOT/libraries/cpu, which converts to /opt/t/libraries/cpu. The '$' also earns
        // the path an entry in the actual-to-formal maps.
        formal << "$TELVA_ROOT/libraries/" << name;
        libraries << name << formal.makeString();
    }
    return libraries;
}

void addLibraryListVariables(_jyx_telva_document::tcl::DocumentBuilder& builder) {
    ensureTelvaRoot();
    builder.addTclListVariable(Interfaces::LibrariesMap, "LibrariesMap");
    builder.addTclListVariable(Interfaces::StandardLibrariesMap, "StandardLibrariesMap",
                               getInstallationLibraries());
}

namespace {

// The wiring of the host operation (see the header); owned by the main
// document, holding the three parts weakly.
class LibraryLinks : public LibrarianListener,
                     public DirectoryMonitorListener,
                     public VariableListener {
  public:
    LibraryLinks(LibraryManager* manager, Librarian* librarian, DirectoryMonitor* monitor,
                 Watching watching)
        : manager(manager), librarian(librarian), monitor(monitor), watching(watching) {}

    // The library lists changed.
    void fire(const VariableChangedEvent&) override {
        // The weak reference is read once into a pointer and tested, as an event may arrive when
        // the Librarian no longer exists.
        Librarian* target = librarian;
        if (target != nullptr) target->update();
    }
    // The Librarian read its lists again.
    void fire(const LibrarianEvent&) override { watch(); }
    // Something changed on the disk.
    void fire(const DirectoryMonitorEvent&) override {
        LibraryManager* target = manager;
        if (target != nullptr) target->updateAFS();
    }

    // Sets the monitor's directories to the actual paths of all libraries
    // (builtins have none). Nothing unless watching.
    void watch() {
        Librarian* source = librarian;
        DirectoryMonitor* target = monitor;
        if (watching != Watching::On || source == nullptr || target == nullptr) return;
        TclObject libraries = source->getAllLibrariesActualKeyedList();
        TclObject directories;
        directories.makeEmptyList();
        // Paths sit at odd indexes. For protocols, Generic_Library and cpu, indexes 1 and 3 hold
        // the empty builtin paths and are passed over, and 5 holds the path of cpu.
        for (int i = 1; i < libraries.getElementCount(); i += 2) {
            TclObject path = libraries.getElement(i);
            if (*path.getString() != '\0') directories << path;
        }
        target->setDirectories(directories);
    }

  private:
    _jyx_telva_object::WeakObjRef<LibraryManager> manager;
    _jyx_telva_object::WeakObjRef<Librarian> librarian;
    _jyx_telva_object::WeakObjRef<DirectoryMonitor> monitor;
    Watching watching;
};

}  // namespace

LibraryManager* installLibraryManager(Document* main, Watching watching) {
    if (main == nullptr) return nullptr;
    // Built outside a command: nothing of it is recorded.
    _jyx_telva_document::RecordReplay noRecording(false);
    ensureTelvaRoot();
    auto* manager = new LibraryManager();
    main->addModel(LibraryManager::ID, manager);
    auto* librarian = new Librarian(main);
    main->addModel(Librarian::ID, librarian);
    auto* monitor = new DirectoryMonitor(TclObject(), TclObject());
    main->addModel(DirectoryMonitor::ID, monitor);
    auto* links = new LibraryLinks(manager, librarian, monitor, watching);
    main->addOwnedObject(links);
    // Needs the list variables already in the document, or the lists come out empty. The links do
    // not listen yet, so this event does not reach them and watch is called directly below.
    librarian->update();
    // Set here, outside any notification, so that a companion that cannot
    // be started throws to the caller.
    links->watch();
    // Reached only when watch did not throw, so a failed start leaves no listener attached.
    librarian->addListener(links);
    monitor->addListener(links);
    for (const _jyx_telva_object::InterfaceID* id :
         {&Interfaces::LibrariesMap, &Interfaces::StandardLibrariesMap}) {
        // A document without one of these variables is accepted; changes to that list are then
        // simply not followed.
        auto* model = dynamic_cast<BasicModel*>(main->getModel(*id));
        if (model != nullptr) model->addListener(links);
    }
    return manager;
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
