// The links of a project document (see ProjectLinks.h).
#include "project/ProjectLinks.h"

#include <cstring>

#include "document/DocumentManager.h"
#include "document/tcl/StandardCommands.h"
#include "project/ProjectDataManager.h"
#include "project/ProjectFields.h"
#include "project/ProjectMaps.h"
#include "project/Workspace.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace project {

using _jyx_telva_document::tcl::VariableChangedEvent;
using _jyx_telva_document::tcl::WriteDocumentCommand;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Keeps a project document consistent as its variables change: default folders, a unique name, the
// entry in a parent project, build state, preloaded types data and the written project and make
// files. The links register themselves in their constructors and later react by reading the
// document's current values, not the event. They cooperate through those variables and the
// Project's flags, so order counts: ParentProjectNameLink needs the EnvProjectName that
// ProjectNameLink derives, and loading must have ended before types are preloaded or anything is
// saved.
TclObject defaultFolders() {
    TclObject folders;
    folders.makeEmptyList();
    folders << "Sources"
            << "*.c *.cpp *.C *.cxx *.cc";
    folders << "Public Headers"
            << "*.h *.hpp *.H *.hxx *.hh";
    folders << "Models"
            << "*.mb";
    // The empty pattern text is a real element that keeps names and patterns alternating; without
    // it "Documentation" would be taken as the patterns of "Schematics".
    folders << "Schematics"
            << "";
    folders << "Documentation"
            << "*.txt *.TXT *.doc *.DOC *.pdf *.PDF *.html *.HTML *.htm *.HTM *.ps *.PS";
    folders << "Linked Binaries"
            << "*.o *.a *.so";
    folders << "Other Binaries"
            << "*.exe *.x";
    return folders;
}

// A null file or name is entered as an empty text, so no null pointer reaches TclObject.
void setProjectsNamesEntry(Document* document, const String& file, const String& name) {
    Interfaces::ListVariableModel* names = Interfaces::findModel<Interfaces::ListVariableModel>(
        document, Interfaces::ProjectsNamesMap);
    if (names == nullptr) return;
    TclObject map = Interfaces::getListFromModel(document, Interfaces::ProjectsNamesMap);
    names->setValue(map.setKeyedValue(TclObject(file.isNull() ? "" : file.c_str()),
                                      TclObject(name.isNull() ? "" : name.c_str())));
}

// ---- Saving -------------------------------------------------------------------

SaveProjectLink::SaveProjectLink(Document* document)
    : FlipFlopVariableObjectLink<Project>(document), constructing(true) {
    if (document != nullptr) {
        document->addLinkByID(this);
        // Every saved field of the project file.
        for (size_t i = 0; i < kProjectFieldCount; ++i) {
            const ProjectField& field = kProjectFields[i];
            // A row without an identifier has no variable to listen to, and the null must be
            // caught before it is dereferenced below.
            if (!field.saved || field.id == nullptr) continue;
            // BasicModel serves for string, boolean and list variables alike, so one loop covers
            // the whole table; a variable the document lacks is passed over.
            if (auto* model = findModel<_jyx_telva_document::tcl::BasicModel>(document, *field.id))
                model->addListener(this);
        }
    }
    // Until here a run set off by the registrations above ends without writing.
    constructing = false;
}

void SaveProjectLink::run(Project* project) {
    // Tested before `constructing`, so a run during construction still uses up the loading flag.
    if (project->isLoading()) {
        project->setIsLoadingFlag(false);
        return;
    }
    if (constructing) return;
    Document* document = project->getDocument();
    if (document == nullptr) return;
    // ErrorMessage doubles as the channel for the writer's report: its text is set aside and
    // cleared, so whatever stands there after the command belongs to this write.
    String kept = getStringFromModel(document, ErrorMessage);
    setStringToModel(document, ErrorMessage, "");
    {
        // The command gets its file and data through these two locals, whose scope ends with the
        // block, before the make file is dealt with.
        TclObject dataList = getValueFromModel(document, ProjectDataList);
        _jyx_telva_utl::Local<String> file(WriteDocumentCommand::FileName,
                                           project->getProjectFilePath());
        _jyx_telva_utl::Local<String> data(WriteDocumentCommand::DataList,
                                           String(dataList.isNull() ? "" : dataList.getString()));
        try {
            _jyx_telva_document::DocumentManager::runCommand(document, WriteDocumentCommand::ID);
        } catch (_jyx_telva_utl::Exception* e) {
            // A script error of the writer is a failed write like any other.
            if (getStringFromModel(document, ErrorMessage).isEmpty())
                setStringToModel(document, ErrorMessage, e->toString());
        }
    }
    // Reached after a failed write too, since the handler above turns the exception into a report.
    project->invalidateMakefile();
    // The report must be taken before the kept text goes back, or it would be overwritten.
    String report = getStringFromModel(document, ErrorMessage);
    setStringToModel(document, ErrorMessage, kept);
    try {
        project->ensureMakefileCreation();
    } catch (_jyx_telva_utl::Exception* e) {
        // The first failure wins: if the write reported "disk full" and the make file then throws,
        // "disk full" is what the user sees.
        if (report.isEmpty()) report = e->toString();
    }
    if (report.isEmpty() || std::strcmp(report, "not confirmed") == 0) return;
    // Built as a list so that a report with spaces or brackets stays a single argument when
    // evaluated.
    TclObject message;
    message.makeEmptyList();
    message << "::UI::Message::errorMessage" << report;
    message.eval();
}

// ---- Preloading ---------------------------------------------------------------

ProjectLoadLink::ProjectLoadLink(Document* document)
    : FlipFlopVariableObjectLink<Project>(document) {
    if (document != nullptr) document->addLinkByID(this, IsLoading);
}

void ProjectLoadLink::run(Project* project) {
    // While loading goes on nothing is marked, so the change that ends it can still bring the
    // preload.
    if (project->isLoading() || project->getPreloadFlag()) return;
    Document* document = getLinkDocument();
    if (document == nullptr) return;
    Workspace* workspace = Workspace::getWorkspace(document);
    ProjectDataManager* manager =
        workspace != nullptr ? workspace->getProjectDataManager() : nullptr;
    if (manager == nullptr) return;
    // The policy's keys are the projects' formal files (Project::getProjectKey).
    if (manager->canPreloadTypesData(getStringFromModel(document, FormalDocumentFile)))
        project->loadTypesData();
    // Set even when the policy refuses, so it is asked once per project. The early returns above
    // leave the flag unset, and a later change of IsLoading tries again.
    project->setPreloadFlag(true);
}

// ---- Names --------------------------------------------------------------------

ProjectNameLink::ProjectNameLink(Document* document)
    : Link<_jyx_telva_document::tcl::VariableListener, VariableChangedEvent>(document) {
    if (document != nullptr) document->addLinkByID(this, ProjectName);
}

void ProjectNameLink::run(Document* document) {
    String name = getStringFromModel(document, ProjectName);
    if (name.isEmpty()) return;
    String environmentName = getStringFromModel(document, EnvProjectName);
    // A name once derived is kept: with EnvProjectName "cpu_1", changing ProjectName from "cpu" to
    // "core" just enters "cpu_1" in the map again.
    if (!environmentName.isEmpty()) {
        setProjectsNamesEntry(document, getStringFromModel(document, FormalDocumentFile),
                              environmentName);
        return;
    }
    Workspace* workspace = Workspace::getWorkspace(document);
    if (workspace == nullptr) return;
    String unique =
        workspace->getUniqueProjectName(name, getStringFromModel(document, DocumentFile));
    // Storing the name here is what sends later runs into the branch above.
    setStringToModel(document, EnvProjectName, unique);
    setStringToModel(document, OldEnvProjectName, unique);
}

ParentProjectNameLink::ParentProjectNameLink(Document* project) : document(project) {
    if (project == nullptr) return;
    project->addOwnedObject(this);
    // Both updates run before listening starts, so a parent name already present is handled
    // without waiting for a change.
    updateIsSubProject();
    updateSubProjectsList();
    if (StringVariableModel* parent = findModel<StringVariableModel>(project, ParentProjectName))
        parent->addListener(this);
}

void ParentProjectNameLink::fire(const VariableChangedEvent&) {
    updateIsSubProject();
    updateSubProjectsList();
}

void ParentProjectNameLink::updateIsSubProject() {
    // The weak reference is read once into a pointer; null means the document is gone.
    Document* project = document;
    if (project == nullptr) return;
    // The flag is raised here but not lowered: an empty parent name leaves IsSubProject as it is.
    if (!getStringFromModel(project, ParentProjectName).isEmpty())
        setBooleanToModel(project, IsSubProject, true);
}

void ParentProjectNameLink::updateSubProjectsList() {
    Document* project = document;
    if (project == nullptr) return;
    String parentName = getStringFromModel(project, ParentProjectName);
    if (parentName.isEmpty()) return;
    // The map runs from file to name, so the parent is found by value: with "/p/top.prj" mapped to
    // "top", the parent name "top" gives "/p/top.prj", which then leads to the parent's document.
    TclObject parentFile =
        getListFromModel(project, ProjectsNamesMap).getKeyByValue(TclObject(parentName.c_str()));
    if (parentFile.isNull()) return;
    ProjectMapModel* projects = findModel<ProjectMapModel>(project, ProjectMapModel::ID);
    Document* parent = projects != nullptr
                           ? projects->getProjectDocument(String(parentFile.getString()))
                           : nullptr;
    if (parent == nullptr) return;
    String name = getStringFromModel(project, EnvProjectName);
    String file = getStringFromModel(project, DocumentFile);
    // The entry needs both its key and its value; without either the parent is left untouched.
    if (name.isEmpty() || file.isEmpty()) return;
    // A keyed set: the entry of this sub-project added, or refreshed when
    // its file changed.
    TclObject subProjects = getListFromModel(parent, SubProjects);
    TclObject current = subProjects.getKeyedValue(TclObject(name.c_str()));
    // An entry that already holds this file ends here, so the parent's variable is not set again
    // for nothing.
    if (!current.isNull() && std::strcmp(current.getString(), file) == 0) return;
    setListToModel(parent, SubProjects,
                   subProjects.setKeyedValue(TclObject(name.c_str()), TclObject(file.c_str())));
}

// ---- Defaults -----------------------------------------------------------------

ProjectDefaultsLink::ProjectDefaultsLink(Document* project) : document(project) {
    if (project == nullptr) return;
    project->addOwnedObject(this);
    updateDefaults();
    if (StringVariableModel* file = findModel<StringVariableModel>(project, DocumentFile))
        file->addListener(this);
}

void ProjectDefaultsLink::fire(const VariableChangedEvent&) { updateDefaults(); }

void ProjectDefaultsLink::updateDefaults() {
    Document* project = document;
    if (project == nullptr) return;
    // Just a list with no elements is filled; one holding a single folder is kept, without adding
    // the other defaults.
    if (getListFromModel(project, Folders).getElementCount() == 0)
        setListToModel(project, Folders, defaultFolders());
}

void ProjectDefaultsLink::setDefaultValue(const _jyx_telva_object::InterfaceID& id,
                                          const String& value) {
    Document* project = document;
    if (project == nullptr) return;
    if (getStringFromModel(project, id).isEmpty()) setStringToModel(project, id, value);
}

// ---- Compilation --------------------------------------------------------------

ProjectCompilationLink::ProjectCompilationLink(Document* document)
    : ObjectLink<Project, compilation::CompilationListener, compilation::CompilationEvent>(
          document) {
    if (document != nullptr) document->addLinkByID(this, compilation::CompilationModel::ID);
}

void ProjectCompilationLink::run(Project* project) {
    // The old state must be read before the refresh, as the update hangs on the change: true to
    // false runs it, while true to true, false to false and false to true do not.
    bool wasCompiling = project->isCompiling();
    project->updateIsCompilingFlag();
    if (wasCompiling && !project->isCompiling()) project->updateDataAfterCompilation();
}

}  // namespace project
}  // namespace _jyx_telva_v2
