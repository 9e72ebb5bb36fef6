// The session's view options (see SessionViewOptions.h).
#include "simulation/SessionViewOptions.h"

#include "document/Document.h"
#include "project/Project.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "view_options/ViewOptionsManager.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_utl::String;
using view_options::ViewOptionsManager;

namespace {

// The key of the project named by SimulatingProjectName; null without one.
String simulatingProjectKeyForViewOptions(_jyx_telva_document::Document* document) {
    String name = Interfaces::getStringFromModel(document, Interfaces::SimulatingProjectName);
    if (name.isEmpty()) return String();
    project::Project* project = project::Project::getProjectByName(name);
    return project != nullptr ? project->getProjectKey() : String();
}

}  // namespace

void reloadViewOptions(SimulationSession* session) {
    _jyx_telva_document::Document* owner = SimulationSession::getDocument(session);
    if (owner == nullptr) return;
    // An empty directory is none: the files are never put in the working
    // directory.
    String directory = session->getSimulationDirectory();
    const char* simulationDirectory = directory.isEmpty() ? nullptr : directory.c_str();
    if (ViewOptionsManager* previous = owner->getModel(ViewOptionsManager::ID))
        previous->storeSimulationOptions(simulationDirectory);
    _jyx_telva_object::ObjRef<ViewOptionsManager> manager =
        new ViewOptionsManager(dynamic_cast<Top*>(session->getTop()));
    owner->addModel(ViewOptionsManager::ID, manager);
    String key = simulatingProjectKeyForViewOptions(owner);
    manager->loadOptions(key.isNull() ? nullptr : key.c_str(), simulationDirectory);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
