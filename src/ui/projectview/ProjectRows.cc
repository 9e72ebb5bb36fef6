// The project, folder and public-modules rows (see ProjectRows.h).
#include "ui/projectview/ProjectRows.h"

#include "document/DocumentManager.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/StructuredModels.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "library_manager/LibraryManager.h"
#include "library_manager/LibraryNodes.h"
#include "project/Project.h"
#include "types/TypesDataLoader.h"
#include "ui/filesview/FileRows.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "ui/library/LibraryFileRows.h"
#include "ui/projectview/RowListeners.h"
#include "ui/tree/RowKinds.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
typedef _jyx_telva_tcl::utl::TclObject TclList;
using _jyx_telva_utl::String;

const char* const ProjectNodeObject::ProjectsTreeTypeName = "DocumentTypeProjectsTree";

namespace {

// The weak project references and the tree's document are read through this in the rows below, so
// a document that is being destroyed already counts as gone.
Document* liveDocument(Document* document) {
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

// The Files key/value list of the project document; empty without it.
TclList projectFiles(Document* project) {
    // Keys and values alternate, as in {src {a.cpp b.cpp} tb {}}. A missing list becomes an empty
    // one, so callers can loop over it or look up a key without a test of their own.
    TclList files = StandardInterfaces::getListFromModel(project, project::Interfaces::Files);
    if (files.isNull()) {
        files.makeEmptyList();
    }
    return files;
}

}  // namespace

// Null when the row is null, stands in no live tree, or its tree's document is being destroyed.
// The project and folder rows make no children then.
Document* getLiveTreeDocument(NodeObject* row) {
    if (row == nullptr) return nullptr;
    _jyx_telva_tcl::dynamic_tree::TreeObject* treeObject = row->getLiveTreeObject();
    if (treeObject == nullptr) return nullptr;
    return liveDocument(treeObject->document);
}

// ---- Project row ------------------------------------------------------------------------

ProjectNodeObject::ProjectNodeObject(Document* project)
    : FlipFlopLink(project), projectDocument(project) {
    if (project == nullptr) return;
    auto* holder =
        dynamic_cast<types::TypesDataHolder*>(project->getModel(types::TypesDataHolder::ID));
    if (holder != nullptr) holder->addListener(this);
}

ProjectNodeObject::~ProjectNodeObject() {}

Document* ProjectNodeObject::getProjectDocument() { return liveDocument(projectDocument); }

// With both documents alive a check answers true on each path; the return inside the loop merely
// comes sooner. No row is created by a check, and a full pass returns false after handing its rows
// to childNode.
bool ProjectNodeObject::makeChildren(bool onlyCheck) {
    Document* tree = getLiveTreeDocument(this);
    Document* project = getProjectDocument();
    if (tree == nullptr || project == nullptr) return false;
    bool projectsTree = tree->typeName == String(ProjectsTreeTypeName);

    TclList files = projectFiles(project);
    // Each step takes a key and the value after it. In {src {a.cpp} tb} the count is 3, so at i =
    // 2 the key tb has no value and a default object stands in, instead of index 3 being read.
    for (int i = 0, n = files.getElementCount(); i < n; i += 2) {
        TclList folder = files.getElement(i);
        TclList folderFiles = i + 1 < n ? files.getElement(i + 1) : TclList();
        if (projectsTree && folderFiles.getElementCount() == 0) continue;
        if (onlyCheck) return true;
        childNode(new FolderNodeObject(String(folder.getString()), project));
    }
    // The project children exist whatever the file list holds, so a project without folders still
    // reports children.
    if (onlyCheck) return true;
    for (NodeObject* row : tree::RowKinds::projectChildren(project, projectsTree)) childNode(row);
    project::Project* model = project::Project::getProject(project);
    if (model != nullptr && model->getPublicModules().getElementCount() > 0)
        childNode(new PublicModulesFolderNodeObject(project));
    return false;
}

void ProjectNodeObject::setColumnData() { setNodeData("Kind", TclList("project")); }

NodeIcons ProjectNodeObject::getIcon() { return NodeIcons("project_view"); }

String ProjectNodeObject::getLabel() {
    Document* project = getProjectDocument();
    // The variable is looked for before it is read, so a project without one gets a null label.
    if (project == nullptr || project->getModel(EnvProjectName) == nullptr) return String();
    return StandardInterfaces::getStringFromModel(project, EnvProjectName);
}

void ProjectNodeObject::doOnClose() {
    project::Project* model = project::Project::getProject(getProjectDocument());
    if (model != nullptr) model->suggestUnloadTypesData();
}

// This runs as the deferred half of the link. It uses the row's own tree, not the document passed
// in, and ends in an update command aimed at this one row.
void ProjectNodeObject::run(Document*) {
    Document* tree = getLiveTreeDocument(this);
    int row = getNodeId();
    // A row made before the tree's last rebuild may still live while the row
    // it stood on shows its successor: only the row's current object acts.
    if (tree == nullptr || row < 0 || !childrenCreated) return;
    if (NodeObject::getNodeObjectByID(tree, row) != static_cast<NodeObject*>(this)) return;
    // A holder tells of a file attached and again of its data read: the
    // children are made again only when the database shown changed.
    project::Project* project = getProject();
    types::TypesDataHolder* holder = project != nullptr ? project->getTypesDataHolder() : nullptr;
    types::TypesData* data = holder != nullptr ? holder->getTypesData() : nullptr;
    // The flag tells "nothing recorded yet" from "recorded as no database". A first call with null
    // data therefore goes on to the update, while a second one with null data returns here.
    if (shownTypesValid && static_cast<types::TypesData*>(shownTypes) == data) return;
    // Recorded before the command runs, so that a further call for the same database during the
    // update stops at the test above.
    shownTypes = data;
    shownTypesValid = true;
    // The command takes its arguments through these two locals, so both must still be in scope
    // when it is run.
    _jyx_telva_utl::Local<int> node(UpdateTreeCommand::NodeArgument, row);
    _jyx_telva_utl::Local<int> keep(UpdateTreeCommand::DontCleanInvisibleRootsArgument, 1);
    _jyx_telva_document::DocumentManager::runCommand(tree, UpdateTreeCommand::ID);
}

// ---- Folder row -------------------------------------------------------------------------

FolderNodeObject::FolderNodeObject(const String& name, Document* project)
    : name(name), projectDocument(project) {}

FolderNodeObject::~FolderNodeObject() {}

Document* FolderNodeObject::getProjectDocument() { return liveDocument(projectDocument); }

String FolderNodeObject::getName() { return name; }

void FolderNodeObject::setColumnData() { setNodeData("Kind", TclList("folder")); }

// The file list is looked up by folder name on each call and never kept in the row, so a remade
// row follows the current list. A folder no longer in the list gives no rows.
bool FolderNodeObject::makeChildren(bool onlyCheck) {
    Document* tree = getLiveTreeDocument(this);
    Document* project = getProjectDocument();
    if (tree == nullptr || project == nullptr) return false;
    TclList files = projectFiles(project).getKeyedValue(TclList(name));
    if (files.isNull()) return false;

    // The project of the nearest row (this one, then its parents) that
    // belongs to one.
    project::Project* owner = nullptr;
    // A folder row is itself an ObjectWithProject, so the walk already ends at this row. It also
    // ends there when the project is gone; owner then stays null and no unit is looked up.
    for (NodeObject* at = this; at != nullptr; at = at->logicalParent) {
        if (auto* withProject = dynamic_cast<tree::ObjectWithProject*>(at)) {
            owner = project::Project::getProject(withProject->getProjectDocument());
            break;
        }
    }
    // Without a library manager no file belongs to a unit: the paths are
    // not expanded.
    const bool withLibraries = library_manager::LibraryManager::getLibraryManager() != nullptr;
    for (int i = 0, n = files.getElementCount(); i < n; ++i) {
        String file(files.getElement(i).getString());
        const library_manager::UnitAFSNode* unit = nullptr;
        // A name the project cannot expand (make refuses it) belongs to no
        // unit: it still shows, as a plain file row.
        if (withLibraries && owner != nullptr) {
            try {
                // The expanded path serves only this lookup. Either kind of row below is given the
                // path as stored.
                unit = library_manager::LibraryAFSNode::getUnitByFile(
                    owner->guessExpandedFullPath(file));
            } catch (_jyx_telva_utl::Exception*) {
                unit = nullptr;
            }
        }
        // Each file gives exactly one row, whatever kind it is, so a check can stop at the first.
        // An empty folder never enters the loop and answers false.
        if (onlyCheck) return true;
        if (unit != nullptr)
            childNode(new library::UnitAFSNodeObject(unit, file));
        else
            childNode(new filesview::FileNodeObject(file));
    }
    return false;
}

// ---- Public modules ---------------------------------------------------------------------

PublicModulesFolderNodeObject::PublicModulesFolderNodeObject(Document* project)
    : projectDocument(project) {}

PublicModulesFolderNodeObject::~PublicModulesFolderNodeObject() {}

String PublicModulesFolderNodeObject::getName() { return String("Public Modules"); }

void PublicModulesFolderNodeObject::fire(const _jyx_telva_document::tcl::VariableChangedEvent&) {
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(this));
}

bool PublicModulesFolderNodeObject::makeChildren(bool onlyCheck) {
    // Done before the project is tested and on checks too, so a folder that is only asked whether
    // it has children already follows the list.
    ProjectRowListeners::listen(liveDocument(projectDocument), project::Interfaces::PublicModules,
                                "public-modules", this, this);
    project::Project* model = project::Project::getProject(liveDocument(projectDocument));
    if (model == nullptr) return false;
    TclList modules = model->getPublicModules();
    int count = modules.getElementCount();
    if (onlyCheck) return count > 0;
    // A module has no row class of its own: a plain NodeObject is added, and its name goes to
    // childNode beside it.
    for (int i = 0; i < count; ++i)
        childNode(String(modules.getElement(i).getString()), new NodeObject());
    return false;
}

// ---- Row kind ---------------------------------------------------------------------------

namespace {

// The project rule of the visibility filter (filtering/DetailsFilter.h).
bool projectRowVisibility(NodeObject* row, Document* options,
                          tree::RowKinds::ChildNodeVisibility& answer) {
    // False means that the rule does not apply to this row, and answer is left untouched. True
    // means that answer holds the decision.
    auto* projectRow = dynamic_cast<ProjectNodeObject*>(row);
    if (projectRow == nullptr) return false;
    // Set first, because the early returns below rely on it: a row whose project document is gone
    // stays visible.
    answer = _jyx_telva_tcl::dynamic_tree::VISIBLE;
    Document* project = projectRow->getProjectDocument();
    if (project == nullptr) return true;
    // The name stays null when the project has no name variable. Such a project matches no entry
    // and ends up hidden, unlike one whose document is gone.
    TclList name;
    if (project->getModel(project::Interfaces::EnvProjectName) != nullptr)
        name = TclList(
            StandardInterfaces::getStringFromModel(project, project::Interfaces::EnvProjectName));
    TclList visible =
        StandardInterfaces::getListFromModel(options, filtering::Interfaces::VisibleProjectsNames);
    // With the visible names {a b}, project b matches at i = 1 and stays visible, while project c
    // runs through the list and is hidden with its subtree. An empty list hides every project that
    // is still alive.
    for (int i = 0, n = visible.getElementCount(); i < n; ++i)
        if (!name.isNull() && visible.getElement(i) == name) return true;
    answer = _jyx_telva_tcl::dynamic_tree::SUBTREE_HIDDEN;
    return true;
}

}  // namespace

// Named by the library's link options (src/CMakeLists.txt).
extern "C" const int v2_row_kinds_projectview;
// The rule is registered as a side effect of initializing this constant, so it takes effect only
// if this object file is linked in. The extern declaration above matters: a const at namespace
// scope is otherwise local to its file, and the linker could not find it by name.
const int v2_row_kinds_projectview = tree::RowKinds::addVisibilityRule(10, projectRowVisibility);

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2
