// The tree helpers (see TreeInterfaces.h).
#include "ui/tree/TreeInterfaces.h"

#include "document/DocumentHolder.h"
#include "object/SelectionModel.h"
#include "project/DesignTop.h"
#include "project/Project.h"
#include "simulation/Interfaces.h"
#include "ui/tree/RowMixins.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace tree {

using _jyx_telva_object::Object;
using _jyx_telva_object::SelectionModel;
using _jyx_telva_tcl::dynamic_tree::NodeObject;

namespace {

// The row that answers for `node`: its own object when that is a T, else
// its nearest logical ancestor that is one.
template <class T>
T* answeringRow(const Interfaces::Node& node) {
    // A null entry is turned away before its node object is asked for.
    if (node.isNull()) return nullptr;
    // The choice is made by class alone. A row that is a T but later answers a null document still
    // ends the search; no higher ancestor is tried in its place.
    if (T* own = dynamic_cast<T*>(node.getNodeObject())) return own;
    return node.getLogicalParentWithInterface<T>();
}

SelectionModel* selectionOf(Interfaces::Document* document) {
    if (document == nullptr) return nullptr;
    // A document without a selection model, or with a model of another class under this ID, gives
    // null, which callers treat as an empty selection.
    return dynamic_cast<SelectionModel*>(document->getModel(SelectionModel::ID));
}

}  // namespace

Interfaces::Document* Interfaces::getProjectDocument(Document* document, const Node& node) {
    // Document types are compared by address, so only a document whose type is this very object
    // matches. The entry is not looked at then, and may be null.
    if (document != nullptr && &document->getType() == &DocumentTypeProject) return document;
    ObjectWithProject* row = answeringRow<ObjectWithProject>(node);
    return row != nullptr ? row->getProjectDocument() : nullptr;
}

Interfaces::Document* Interfaces::getDesignDocument(Document* document, const Node& node) {
    if (document != nullptr &&
        &document->getType() == &project::Top::Interfaces::DocumentTypeDesign) {
        return document;
    }
    // With a document of another type, or none, the entry alone decides. A design row whose
    // document is gone gives null here.
    ObjectWithDesign* row = answeringRow<ObjectWithDesign>(node);
    return row != nullptr ? row->getDesignDocument() : nullptr;
}

Interfaces::Project* Interfaces::getProjectOfObject(Object* object) {
    // An object that is no NodeObject makes the row null, so the loop is skipped and the answer is
    // null.
    NodeObject* row = dynamic_cast<NodeObject*>(object);
    // The chain of logical parents always ends (each holds its parent
    // strongly, so it has no cycle); the bound is a guard all the same.
    for (int steps = 0; row != nullptr && steps < 4096; ++steps) {
        // Returns even when getProject() is null: an inner row without a project is not given the
        // project of an outer one.
        if (auto* withProject = dynamic_cast<ObjectWithProject*>(row))
            return withProject->getProject();
        row = row->logicalParent;
    }
    return nullptr;
}

bool Interfaces::GetFirstProject::collect(Object* object) {
    Project* found = getProjectOfObject(object);
    // True asks for the next selected object, false ends the walk. Rows without a project are
    // passed over, so the first selected row need not be the one that decides.
    if (found == nullptr) return true;
    project = found;
    return false;
}

void Interfaces::GetProjects::push(Object* object) {
    if (Project* found = getProjectOfObject(object)) out.push(found);
}

void Interfaces::GetOneProject::push(Object* object) {
    // Seen with a null project is the state after a conflict, and nothing leaves it. For rows of
    // projects A, A, B, A: the first sets A, the second changes nothing, B clears it, and the last
    // A stops here instead of being taken as a first find.
    if (seen && project == nullptr) return;
    Project* found = getProjectOfObject(object);
    // A row without a project neither sets nor spoils the result. Before the first find project is
    // null, so any non-null find passes this test.
    if (found == nullptr || found == project) return;
    if (!seen) {
        seen = true;
        project = found;
    } else {
        project = nullptr;
    }
}

Interfaces::Project* Interfaces::getFirstSelectedProject(Document* document) {
    SelectionModel* selection = selectionOf(document);
    if (selection == nullptr) return nullptr;
    GetFirstProject collector;
    selection->getSelection(collector);
    return collector.project;
}

void Interfaces::getSelectedProjects(Document* document,
                                     _jyx_telva_utl::OutIterator<Project*>& projects) {
    SelectionModel* selection = selectionOf(document);
    if (selection == nullptr) return;
    GetProjects collector(projects);
    selection->getSelection(collector);
}

Interfaces::Project* Interfaces::getSelectedProject(Document* document) {
    if (document == nullptr) return nullptr;
    // This check comes before the selection is read, so a document set to run an external
    // executable has no selected project whatever rows are selected. The simulation document is
    // reached through a holder model registered under its document type; without a holder the
    // selection decides.
    auto* holder = dynamic_cast<_jyx_telva_document::DocumentHolder*>(
        document->getModel(simulation::Interfaces::DocumentTypeSimulation));
    if (holder != nullptr &&
        getBooleanFromModel(holder->getDocument(),
                            simulation::Interfaces::SimulateExternalExecutable)) {
        return nullptr;
    }
    SelectionModel* selection = selectionOf(document);
    if (selection == nullptr) return nullptr;
    GetOneProject collector;
    // The collector starts with a null project, so an empty selection, a selection without
    // projects and a conflict all come out as null.
    selection->getSelection(collector);
    return collector.project;
}

Interfaces::Document* Interfaces::getSelectedProjectDocument(Document* document) {
    Project* project = getSelectedProject(document);
    return project != nullptr ? project->getDocument() : nullptr;
}

}  // namespace tree
}  // namespace ui
}  // namespace _jyx_telva_v2
