// The show-file request of the tree rows (see ShowFileCommand.h).
#include "ui/filesview/ShowFileCommand.h"

#include <string>

#include "document/Document.h"
#include "document/ui/ApplicationInterfaces.h"
#include "dynamic_tree/NodeObject.h"
#include "project/CodeFileMap.h"
#include "project/Project.h"
#include "shell/Shell.h"
#include "simulation/Interfaces.h"
#include "tcl/TclObject.h"
#include "ui/filesview/FileRows.h"
#include "ui/tree/RowMixins.h"
#include "ui/tree/TreeInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filesview {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

LocalVariable<int> ShowFileCommand::NodeArgument(0);

namespace {

// Says `text` on the status line of the nearest document from `document`
// up that has one; nothing when none has.
void tellStatus(Document* document, const std::string& text) {
    for (Document* d = document; d != nullptr; d = d->parent) {
        if (tree::Interfaces::findModel<tree::Interfaces::StringVariableModel>(
                d, tree::Interfaces::ErrorMessage) != nullptr) {
            tree::Interfaces::setStringToModel(d, tree::Interfaces::ErrorMessage, text.c_str());
            return;
        }
    }
}

// The project of the files a row of the tree `document` shows: that of
// its projects-tree row, else the project the run of a design browser was
// made from (its SimulatingProjectName); null when there is none.
Document* projectOf(Document* document, NodeObject* row) {
    Document* project =
        tree::Interfaces::getProjectDocument(document, _jyx_telva_tcl::dynamic_tree::Node(row));
    if (project != nullptr) return project;
    Document* run =
        tree::Interfaces::getSubdocument(document, simulation::Interfaces::DocumentTypeSimulation);
    String name =
        tree::Interfaces::getStringFromModel(run, simulation::Interfaces::SimulatingProjectName);
    if (name.isEmpty()) return nullptr;
    project::Project* model = project::Project::getProjectByName(name);
    return model != nullptr ? model->getDocument() : nullptr;
}

// The file a row shows as `shown` (a source file as the types database
// records it, at the path it was built from): the project's own file of
// it when the project lists one (a project moved or copied since its
// build has its sources elsewhere), else `shown`, a relative one read in
// the project.
String projectFile(Document* projectDocument, const String& shown) {
    project::Project* project = project::Project::getProject(projectDocument);
    if (project == nullptr || shown.isEmpty()) return shown;
    if (auto* map = dynamic_cast<project::CodeFileMapModel*>(
            projectDocument->getModel(project::CodeFileMapModel::ID))) {
        String listed = map->getProjectFileName(shown);
        if (!listed.isEmpty()) {
            String file = project->guessExpandedFullPath(listed);
            if (!file.isEmpty() && _jyx_telva_shell::Shell::doesFileExist(file)) return file;
        }
    }
    return shown.c_str()[0] == '/' ? shown : project->guessExpandedFullPath(shown);
}

}  // namespace

void ShowFileCommand::run(Document* document) {
    if (document == nullptr) return;
    ObjRef<NodeObject> row(NodeObject::getNodeObjectByID(document, NodeArgument.get()));
    if (row == nullptr) return;
    long line = row->getNodeData("Line").getLong(0);
    TclObject where = line > 0 ? TclObject(line) : TclObject();
    auto* withFile = dynamic_cast<tree::ObjectWithFile*>(static_cast<NodeObject*>(row));
    if (withFile != nullptr && withFile->isFileDirectory()) return;
    if (withFile != nullptr) {
        // A project's file row holds the entry as listed ("$MODELS/src/a.cpp"):
        // the file to show is the one the entry names in its project.
        auto* fileRow = dynamic_cast<filesview::FileNodeObject*>(withFile);
        String file = fileRow != nullptr
                          ? fileRow->getExpandedFileName()
                          : projectFile(projectOf(document, row), withFile->getFileName());
        if (!file.isEmpty() && _jyx_telva_shell::Shell::doesFileExist(file)) {
            _jyx_telva_v2::Interfaces::showFile(file, where);
            return;
        }
    }
    // A row that shows where it is declared or defined.
    String shown(row->getNodeData("File").getString(""));
    if (shown.isEmpty() || line <= 0) return;
    String file = projectFile(projectOf(document, row), shown);
    if (file.isEmpty() || !_jyx_telva_shell::Shell::doesFileExist(file)) {
        tellStatus(document,
                   std::string("Cannot show ") + shown.c_str() + ": there is no such file.");
        return;
    }
    _jyx_telva_v2::Interfaces::showFile(file, where);
}

}  // namespace filesview
}  // namespace ui
}  // namespace _jyx_telva_v2
