// The simulation rows of a project (see SimulationRows.h).
#include "ui/simulationview/SimulationRows.h"

#include <string>

#include "dynamic_tree/UpdateTreeCommand.h"
#include "project/Project.h"
#include "simulation/SimulationSession.h"
#include "ui/projectview/ProjectRows.h"
#include "ui/projectview/RowListeners.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace simulationview {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

static Document* liveSimulationProject(Document* document) {
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

// ---- Folder -----------------------------------------------------------------------------

SimulationsFolderNodeObject::SimulationsFolderNodeObject(Document* project)
    : projectDocument(project) {}

SimulationsFolderNodeObject::~SimulationsFolderNodeObject() {}

String SimulationsFolderNodeObject::getName() { return String("Simulation"); }

void SimulationsFolderNodeObject::setColumnData() {
    setNodeData("Kind", TclObject("sim_general_folder"));
}

void SimulationsFolderNodeObject::fire(const _jyx_telva_document::tcl::VariableChangedEvent&) {
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(this));
}

bool SimulationsFolderNodeObject::makeChildren(bool onlyCheck) {
    Document* project = liveSimulationProject(projectDocument);
    projectview::ProjectRowListeners::listen(project, project::Interfaces::Simulations,
                                             "simulations", this, this);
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
        TclObject mine = top->getMySimulationDirectories();
        for (int j = 0, n = mine.getElementCount(); j < n; ++j) claimed << mine.getElement(j);
    }
    TclObject rest = projectview::unclaimedElements(model->getSimulationDirectories(), claimed);
    int restCount = rest.getElementCount();
    if (restCount > 0 && onlyCheck) return true;
    for (int i = 0; i < restCount; ++i)
        childNode(new SimulationRepresentativeNodeObject(String(rest.getElement(i).getString()),
                                                         project));
    return false;
}

// ---- Design -----------------------------------------------------------------------------

TopNodeObject::TopNodeObject(Document* project, const String& topName)
    : projectDocument(project), topName(topName) {}

TopNodeObject::~TopNodeObject() {}

Document* TopNodeObject::getProjectDocument() const {
    return liveSimulationProject(projectDocument);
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

Document* TopNodeObject::getDesignDocument() const {
    project::Project* model = getProject();
    return model != nullptr ? model->getDesignDocumentByDesignName(topName) : nullptr;
}

void TopNodeObject::fire(const _jyx_telva_document::tcl::VariableChangedEvent&) {
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(static_cast<tree::ObjectWithFile*>(this)));
}

TclObject TopNodeObject::getMySimulationDirectories() {
    TclObject mine;
    mine.makeEmptyList();
    project::Project* model = getProject();
    if (model == nullptr) return mine;
    TclObject directories = model->getSimulationDirectories();
    std::string top = topName.isNull() ? "" : topName.c_str();
    for (int i = 0, n = directories.getElementCount(); i < n; ++i) {
        TclObject directory = directories.getElement(i);
        TclObject recorded =
            simulation::SimulationSession::read_SimulatingScMain(String(directory.getString()));
        // The whole recorded text, bytes after a NUL included.
        int length = 0;
        const char* text = recorded.getBinaryData(&length);
        if (text != nullptr && top == std::string(text, std::size_t(length))) mine << directory;
    }
    return mine;
}

bool TopNodeObject::makeChildren(bool onlyCheck) {
    projectview::ProjectRowListeners::listen(
        getProjectDocument(), project::Interfaces::Simulations,
        "simulations/" + std::string(topName.isNull() ? "" : topName.c_str()), this,
        static_cast<tree::ObjectWithFile*>(this));
    TclObject mine = getMySimulationDirectories();
    int count = mine.getElementCount();
    if (onlyCheck) return count > 0;
    Document* project = getProjectDocument();
    for (int i = 0; i < count; ++i)
        childNode(new SimulationRepresentativeNodeObject(String(mine.getElement(i).getString()),
                                                         project));
    return false;
}

// ---- One simulation ---------------------------------------------------------------------

SimulationRepresentativeNodeObject::SimulationRepresentativeNodeObject(const String& directory,
                                                                       Document* project)
    : directory(directory), projectDocument(project) {}

SimulationRepresentativeNodeObject::~SimulationRepresentativeNodeObject() {}

bool SimulationRepresentativeNodeObject::hasChildren() { return false; }
String SimulationRepresentativeNodeObject::getName() { return directory; }

String SimulationRepresentativeNodeObject::getLabel() {
    return projectview::shortLabelInProject(liveSimulationProject(projectDocument), directory);
}

NodeIcons SimulationRepresentativeNodeObject::getIcon() { return NodeIcons("simulate"); }

}  // namespace simulationview
}  // namespace ui
}  // namespace _jyx_telva_v2
