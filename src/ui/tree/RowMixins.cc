// The tree-row mixins (see RowMixins.h).
#include "ui/tree/RowMixins.h"

#include "afs/Handle.h"
#include "design/DesignMemory.h"
#include "dynamic_tree/Node.h"
#include "library_manager/TelvaAFSNode.h"
#include "project/Project.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "ui/tree/TreeInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace tree {

using _jyx_telva_document::Document;

ObjectWithTypesData::~ObjectWithTypesData() {}

ObjectWithProject::~ObjectWithProject() {}

// Looks the project up again on every call and keeps nothing, so the answer follows whatever the
// row class's getProjectDocument() gives at that moment. A null document goes to the lookup as it
// is.
project::Project* ObjectWithProject::getProject() {
    return project::Project::getProject(getProjectDocument());
}

types::TypesData* ObjectWithProject::getTypesData() {
    project::Project* project = getProject();
    return project != nullptr ? project->getTypesData() : nullptr;
}

ObjectWithIntrospection::~ObjectWithIntrospection() {}

// Starts a chain of virtual calls: this asks getDesignMemory(), which asks getIntrospection(). A
// subclass that overrides only the last, as ObjectWithHandle does, thereby changes the types
// database too.
types::TypesData* ObjectWithIntrospection::getTypesData() {
    return _jyx_telva_v2::design::DesignMemory::getTypesData(getDesignMemory());
}

_jyx_telva_v2::design::DesignMemory* ObjectWithIntrospection::getDesignMemory() {
    const systemc::Introspection* introspection = getIntrospection();
    return introspection != nullptr ? introspection->getDesignMemory() : nullptr;
}

const systemc::Introspection* ObjectWithIntrospection::getIntrospection() {
    // The row has no tree object until a tree shows it, so the pointer is tested before its
    // document is read.
    _jyx_telva_tcl::dynamic_tree::TreeObject* treeObject = this->treeObject;
    Document* treeDocument = treeObject != nullptr ? treeObject->document.operator->() : nullptr;
    // The tree's document wins when it is itself a design document. Otherwise the search starts at
    // this row's own entry and climbs its logical parents.
    Document* designDocument =
        Interfaces::getDesignDocument(treeDocument, _jyx_telva_tcl::dynamic_tree::Node(this));
    if (designDocument == nullptr) return nullptr;
    // The cast gives null both for a missing model and for one of another class, so the single
    // test below covers both.
    auto* holder = dynamic_cast<systemc::IntrospectionHolder*>(
        designDocument->getModel(systemc::IntrospectionHolder::ID));
    return holder != nullptr ? holder->getIntrospection() : nullptr;
}

ObjectWithHandle::ObjectWithHandle(const systemc::Handle* handle) : handle(handle) {}

ObjectWithHandle::~ObjectWithHandle() {}

// Replaces the search through the tree: the handle answers by itself, even while no tree shows the
// row.
const systemc::Introspection* ObjectWithHandle::getIntrospection() {
    return handle != nullptr ? handle->getIntrospection() : nullptr;
}

ObjectWithHandle::String ObjectWithHandle::getUpdateKey() {
    // A null handle gives a null String, so such a row has no descriptor to be matched by.
    if (handle == nullptr) return String();
    return String(handle->getDescriptor().getString());
}

void ObjectWithHandle::setHandle(const systemc::Handle* newHandle) { handle = newHandle; }

ObjectWithDesign::~ObjectWithDesign() {}

ObjectWithFile::~ObjectWithFile() {}

ObjectWithTelvaAFSNode::ObjectWithTelvaAFSNode(library_manager::TelvaAFSNode* node) : node(node) {}

ObjectWithTelvaAFSNode::~ObjectWithTelvaAFSNode() {}

void ObjectWithTelvaAFSNode::setTelvaAFSNode(library_manager::TelvaAFSNode* newNode) {
    node = newNode;
}

ObjectWithLibrary::~ObjectWithLibrary() {}

ObjectWithClass::~ObjectWithClass() {}

ObjectWithSimulation::~ObjectWithSimulation() {}

ObjectWithSimulationInfo::~ObjectWithSimulationInfo() {}

}  // namespace tree
}  // namespace ui
}  // namespace _jyx_telva_v2
