// The virtual-prototype rows of a project (see VirtualPrototypeRows.h).
#include "ui/vpview/VirtualPrototypeRows.h"

#include <string>

#include "createvp/vp/VirtualPrototype.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "project/Project.h"
#include "ui/projectview/ProjectRows.h"
#include "ui/projectview/RowListeners.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace vpview {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

static Document* liveDescriptionProject(Document* document) {
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

// ---- Folder -----------------------------------------------------------------------------

VirtualPrototypesFolderNodeObject::VirtualPrototypesFolderNodeObject(Document* project)
    : projectDocument(project) {}

VirtualPrototypesFolderNodeObject::~VirtualPrototypesFolderNodeObject() {}

String VirtualPrototypesFolderNodeObject::getName() { return String("Virtual Prototypes"); }

void VirtualPrototypesFolderNodeObject::setColumnData() {
    setNodeData("Kind", TclObject("vp_general_folder"));
}

void VirtualPrototypesFolderNodeObject::fire(
    const _jyx_telva_document::tcl::VariableChangedEvent&) {
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(this));
}

bool VirtualPrototypesFolderNodeObject::makeChildren(bool onlyCheck) {
    Document* project = liveDescriptionProject(projectDocument);
    projectview::ProjectRowListeners::listen(project, project::Interfaces::VirtualPrototypes,
                                             "descriptions", this, this);
    if (projectview::getLiveTreeDocument(this) == nullptr || project == nullptr) return false;
    project::Project* model = project::Project::getProject(project);
    if (model == nullptr) return false;
    TclObject designs = projectview::getDesignsList(project);
    if (designs.isNull()) return false;
    int count = designs.getElementCount();
    if (count > 0 && onlyCheck) return true;
    TclObject claimed;
    claimed.makeEmptyList();
    for (int i = 0; i < count; ++i) {
        auto* top = new TopNodeObject(project, String(designs.getElement(i).getString()));
        childNode(static_cast<tree::ObjectWithFile*>(top));
        TclObject mine = top->getMyVirtualPrototypeFiles();
        for (int j = 0, n = mine.getElementCount(); j < n; ++j) claimed << mine.getElement(j);
    }
    TclObject rest = projectview::unclaimedElements(model->getVirtualPrototypeFiles(), claimed);
    int restCount = rest.getElementCount();
    if (restCount > 0 && onlyCheck) return true;
    for (int i = 0; i < restCount; ++i)
        childNode(new VirtualPrototypeRepresentativeNodeObject(
            String(rest.getElement(i).getString()), project));
    return false;
}

// ---- Design -----------------------------------------------------------------------------

TopNodeObject::TopNodeObject(Document* project, const String& topName)
    : projectDocument(project), topName(topName) {}

TopNodeObject::~TopNodeObject() {}

Document* TopNodeObject::getProjectDocument() const {
    return liveDescriptionProject(projectDocument);
}

project::Project* TopNodeObject::getProject() const {
    return project::Project::getProject(getProjectDocument());
}

String TopNodeObject::getFileName() { return topName; }
String TopNodeObject::getCodeFileName() { return getFileName(); }
bool TopNodeObject::isFileDirectory() { return false; }
String TopNodeObject::getName() { return topName; }
String TopNodeObject::getLabel() { return topName; }
NodeIcons TopNodeObject::getIcon() { return NodeIcons("sc_main"); }

void TopNodeObject::setColumnData() {
    setNodeData("File", TclObject(topName));
    setNodeData("Line", TclObject(0));
    setNodeData("Kind", TclObject("sc_main"));
}

void TopNodeObject::fire(const _jyx_telva_document::tcl::VariableChangedEvent&) {
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(static_cast<tree::ObjectWithFile*>(this)));
}

TclObject TopNodeObject::getMyVirtualPrototypeFiles() {
    TclObject mine;
    mine.makeEmptyList();
    project::Project* model = getProject();
    if (model == nullptr) return mine;
    TclObject directories = model->getVirtualPrototypeFiles();
    std::string top = topName.isNull() ? "" : topName.c_str();
    for (int i = 0, n = directories.getElementCount(); i < n; ++i) {
        TclObject directory = directories.getElement(i);
        String named =
            vp::VirtualPrototype::read_VirtualPrototypeScMain(String(directory.getString()));
        if (!named.isNull() && top == named.c_str()) mine << directory;
    }
    return mine;
}

bool TopNodeObject::makeChildren(bool onlyCheck) {
    projectview::ProjectRowListeners::listen(
        getProjectDocument(), project::Interfaces::VirtualPrototypes,
        "descriptions/" + std::string(topName.isNull() ? "" : topName.c_str()), this,
        static_cast<tree::ObjectWithFile*>(this));
    TclObject mine = getMyVirtualPrototypeFiles();
    int count = mine.getElementCount();
    if (onlyCheck) return count > 0;
    Document* project = getProjectDocument();
    for (int i = 0; i < count; ++i)
        childNode(new VirtualPrototypeRepresentativeNodeObject(
            String(mine.getElement(i).getString()), project));
    return false;
}

// ---- One description ---------------------------------------------------------------------

VirtualPrototypeRepresentativeNodeObject::VirtualPrototypeRepresentativeNodeObject(
    const String& directory, Document* project)
    : directory(directory), projectDocument(project) {}

VirtualPrototypeRepresentativeNodeObject::~VirtualPrototypeRepresentativeNodeObject() {}

bool VirtualPrototypeRepresentativeNodeObject::hasChildren() { return false; }
String VirtualPrototypeRepresentativeNodeObject::getName() { return directory; }

String VirtualPrototypeRepresentativeNodeObject::getLabel() {
    return projectview::shortLabelInProject(liveDescriptionProject(projectDocument), directory);
}

NodeIcons VirtualPrototypeRepresentativeNodeObject::getIcon() {
    return NodeIcons("virtual_prototype");
}

void VirtualPrototypeRepresentativeNodeObject::setColumnData() {
    setNodeData("File", TclObject(_jyx_telva_utl::ShellUtilities::getProperPath(directory)));
    setNodeData("Line", TclObject(0));
}

}  // namespace vpview
}  // namespace ui
}  // namespace _jyx_telva_v2
