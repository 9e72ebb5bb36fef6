// Test entry of the projects tree beside the library tree: the program's
// loader chain with Tk, BLT and [incr Tk], the ::Document:: commands, the
// script library, a main document with a workspace and the library lists,
// and test-only commands that load projects and open both trees in one
// window (src/ui/projectview/ProjectsTree.h).
//
//   v2_ui_project_browser_entry script [argument ...]
//
// Test commands:
//   test::install               registers the library manager and the
//                               Librarian without watching
//   test::load FILE             loads the project FILE as the program does;
//                               answers its document's identifier
//   test::open                  both trees in one window
//                               (ProjectsTree::openWithLibraries); answers
//                               {PROJECTS LIBRARIES}, the tree documents'
//                               identifiers, kept by the test
//   test::close                 closes the window and drops both trees
//   test::typesPath ID          the types-database path of the project
//                               document ID (Project::getTypesDBPath)
//   test::loadTypes ID          loads the project's types database; answers
//                               whether it was read
//   test::unloadTypes ID        unloads it
//   test::discharge             runs the deferred commands now
#include <sys/stat.h>
#include <tcl.h>

#include <string>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "library_manager/LibraryHost.h"
#include "object/Finalizer.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectMaps.h"
#include "tcl/TclObject.h"
#include "types/TypesDataLoader.h"
#include "ui/projectview/ProjectsTree.h"
#include "ui/tree/BrowserEntrySupport.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/ShellUtilities.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::project::Project;
using _jyx_telva_v2::ui::projectview::ProjectsTree;

ProjectsTree::Pair& trees() {
    static auto* kept = new ProjectsTree::Pair;
    return *kept;
}

void discharge() {
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    for (int i = 0; i < 20 && queue->getPendingCount() > 0; ++i) queue->discharge();
}

Project* projectArgument(const TclObject& arguments) {
    Document* document = _jyx_telva_document::DocumentManager::singleton()->getDocument(
        arguments.getElement(0).getInteger_ex());
    Project* project = Project::getProject(document);
    if (project == nullptr) Exception::throwException("no such project document");
    return project;
}

void createTestCommands() {
    TclObject::createCommand("test::install", [](const TclObject&) {
        _jyx_telva_v2::library_manager::installLibraryManager(
            Document::getMainDocument(), _jyx_telva_v2::library_manager::Watching::Off);
        return TclObject();
    });
    TclObject::createCommand("test::load", [](const TclObject& arguments) {
        String file(arguments.getElement(0).getString());
        using _jyx_telva_v2::project::builder::LoadProjectCommand;
        {
            _jyx_telva_utl::Local<String> projectFile(LoadProjectCommand::ProjectFile, file);
            LoadProjectCommand::singleton()->run(Document::getMainDocument());
        }
        discharge();
        struct Find : _jyx_telva_utl::OutIterator<Document*> {
            String file;
            Document* found = nullptr;
            void push(Document* d) override {
                Project* project = Project::getProject(d);
                if (found == nullptr && project != nullptr &&
                    _jyx_telva_utl::ShellUtilities::areFilesSame(project->getProjectFilePath(),
                                                                 file))
                    found = d;
            }
        } find;
        find.file = file;
        if (auto* projects =
                Document::getMainDocument()->getModel(_jyx_telva_v2::ProjectMapModel::ID))
            projects->getAllProjectDocuments(find);
        if (find.found == nullptr) Exception::throwException("cannot load the project");
        return TclObject(find.found->getID());
    });
    TclObject::createCommand("test::open", [](const TclObject&) {
        trees() = ProjectsTree::openWithLibraries(nullptr);
        TclObject ids;
        ids.makeEmptyList();
        ids << trees().projects->getID() << trees().libraries->getID();
        return ids;
    });
    TclObject::createCommand("test::close", [](const TclObject&) {
        TclObject("destroy .projectsAndLibraries").eval();
        trees() = ProjectsTree::Pair();
        _jyx_telva_object::Finalizer::run();
        return TclObject();
    });
    TclObject::createCommand("test::typesPath", [](const TclObject& arguments) {
        return TclObject(projectArgument(arguments)->getTypesDBPath());
    });
    TclObject::createCommand("test::loadTypes", [](const TclObject& arguments) {
        return TclObject(projectArgument(arguments)->loadTypesData(true) ? 1 : 0);
    });
    TclObject::createCommand("test::unloadTypes", [](const TclObject& arguments) {
        projectArgument(arguments)->unloadTypesData();
        return TclObject();
    });
    TclObject::createCommand("test::discharge", [](const TclObject&) {
        discharge();
        return TclObject();
    });
}

}  // namespace

int main(int argc, char** argv) {
    static const browser_entry::EntrySettings settings = {
        {"Document", "Utilities:Make", "Utilities:Files", "UI:FullPath", "UI:Message"},
        true,
        _jyx_telva_v2::project::installDesignTops,
        createTestCommands};
    return browser_entry::runBrowserEntry(argc, argv, settings);
}
