// The simulation rows of a project (see SimulationRows.h).
#include "ui/simulationview/SimulationRows.h"

#include <string>

#include "project/Project.h"
#include "simulation/SessionFiles.h"
#include "simulation/SimulationSession.h"
#include "ui/projectview/ProjectRows.h"
#include "ui/projectview/RowListeners.h"
#include "ui/tree/RowKinds.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace simulationview {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Supplies the simulation part of a project row: a folder, a row for each design in it, and a row
// for each simulation directory. One grouping object tells the shared design-group classes which
// list to use, which directories belong to a design and how to make a directory's row. The folder
// and its design rows are given the same grouping object, so they agree on all three. A
// registration that runs when the program loads ties the folder to project rows. Project documents
// that are null or being destroyed are treated as absent when a label is made.
static Document* liveSimulationProject(Document* document) {
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

namespace {

// The simulation directories, grouped by their recorded sc_main.
class SimulationGroups : public projectview::DesignGroupKind {
  public:
    const _jyx_telva_object::InterfaceID& getListID() const override {
        return project::Interfaces::Simulations;
    }
    const char* getIdentity() const override { return "simulations"; }
    TclObject getEntries(project::Project* project) const override {
        return project->getSimulationDirectories();
    }
    // Decides membership by reading what the simulation directory itself recorded, so the answer
    // follows the files on disk and not the project's list. The entry is expanded through the
    // project first, since it may be written with path variables.
    bool belongsTo(project::Project* project, const TclObject& directory,
                   const std::string& top) const override {
        TclObject recorded = simulation::read_SimulatingScMain(
            project->guessExpandedFullPath(String(directory.getString())));
        // The whole recorded text, bytes after a NUL included.
        int length = 0;
        // The length is taken along with the bytes, so a recorded text of 5 bytes, "top", a NUL
        // and "x", does not match the 3-byte name "top". A record without data matches no design.
        const char* text = recorded.getBinaryData(&length);
        return text != nullptr && top == std::string(text, std::size_t(length));
    }
    NodeObject* makeEntryRow(const String& directory, Document* project) const override {
        return new SimulationRepresentativeNodeObject(directory, project);
    }
};

// One constant instance serves the folder and design rows. It adds no fields of its own, so
// nothing in it varies between projects.
const SimulationGroups simulationGroups{};

}  // namespace

// ---- Folder -----------------------------------------------------------------------------

SimulationsFolderNodeObject::SimulationsFolderNodeObject(Document* project)
    : DesignGroupsFolderNodeObject(project, simulationGroups) {}

SimulationsFolderNodeObject::~SimulationsFolderNodeObject() {}

String SimulationsFolderNodeObject::getName() { return String("Simulation"); }

void SimulationsFolderNodeObject::setColumnData() {
    setNodeData("Kind", TclObject("sim_general_folder"));
}

// Gives the folder its own kind of design row, which is built on the same grouping object as the
// folder.
projectview::DesignGroupNodeObject* SimulationsFolderNodeObject::makeGroupRow(
    Document* project, const String& topName) {
    return new TopNodeObject(project, topName);
}

// ---- Design -----------------------------------------------------------------------------

TopNodeObject::TopNodeObject(Document* project, const String& topName)
    : DesignGroupNodeObject(project, topName, simulationGroups) {}

TopNodeObject::~TopNodeObject() {}

// Looks the design up by name at each call and stores nothing, so the result follows the project's
// current state. It is null when the project is gone.
Document* TopNodeObject::getDesignDocument() const {
    project::Project* model = getProject();
    return model != nullptr ? model->getDesignDocumentByDesignName(getTopName()) : nullptr;
}

// ---- One simulation ---------------------------------------------------------------------

SimulationRepresentativeNodeObject::SimulationRepresentativeNodeObject(const String& directory,
                                                                       Document* project)
    : directory(directory), projectDocument(project) {}

SimulationRepresentativeNodeObject::~SimulationRepresentativeNodeObject() {}

bool SimulationRepresentativeNodeObject::hasChildren() { return false; }
// The name is the directory exactly as listed, which stays distinct where short labels could
// coincide; the shortened text is left to getLabel.
String SimulationRepresentativeNodeObject::getName() { return directory; }

// The label depends on the other listed directories, so it is worked out from the current list at
// each call. In a project at "/p", "/p/a/r1" alone reads "r1", but beside "/p/b/r1" it reads
// "a/r1".
String SimulationRepresentativeNodeObject::getLabel() {
    Document* project = liveSimulationProject(projectDocument);
    project::Project* model = project::Project::getProject(project);
    // Without a project model there is no directory to shorten against, so this yields the
    // directory as listed.
    if (model == nullptr) return projectview::shortLabelInProject(project, directory);
    // Two runs of one name (the live run's, a recorded one) read apart.
    return projectview::labelAmongListed(project, directory, model->getSimulationDirectories());
}

NodeIcons SimulationRepresentativeNodeObject::getIcon() { return NodeIcons("simulate"); }

// A project row's "Simulation" (tree/RowKinds.h).
// Named by the library's link options (src/CMakeLists.txt).
extern "C" const int v2_row_kinds_simulationview;
// The initializer does the work: it registers the factory before any project row needs it. A
// namespace-level const is normally private to its source file; the extern declaration above gives
// it a name the linker can see, so that the link options can pull this object in from a library.
// Without that the registration could be left out and the folder would not appear.
const int v2_row_kinds_simulationview =
    tree::RowKinds::addProjectChild(20, [](Document* project, bool) -> NodeObject* {
        return new SimulationsFolderNodeObject(project);
    });

}  // namespace simulationview
}  // namespace ui
}  // namespace _jyx_telva_v2
