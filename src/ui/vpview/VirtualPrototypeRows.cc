// The virtual-prototype rows of a project (see VirtualPrototypeRows.h).
#include "ui/vpview/VirtualPrototypeRows.h"

#include <string>

#include "createvp/vp/VirtualPrototype.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "project/Project.h"
#include "ui/projectview/ProjectRows.h"
#include "ui/projectview/RowListeners.h"
#include "ui/tree/RowKinds.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace vpview {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Folds a null document and one being destroyed into null, so that callers have one case to
// handle.
static Document* liveDescriptionProject(Document* document) {
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

namespace {

// The descriptions, grouped by the sc_main each names.
class DescriptionGroups : public projectview::DesignGroupKind {
  public:
    // Names the project list this grouping reads; getEntries() must return the value of the same
    // list, or changes would be listened for on one list and shown from another.
    const _jyx_telva_object::InterfaceID& getListID() const override {
        return project::Interfaces::VirtualPrototypes;
    }
    // Must differ from the identity of the other groupings, such as "simulations": the project
    // document keeps one listener per identity in each tree, so a shared name would let one folder
    // displace the other.
    const char* getIdentity() const override { return "descriptions"; }
    TclObject getEntries(project::Project* project) const override {
        // The entries are the names as listed. belongsTo() turns each into a file through
        // getListedFile(), while the rows keep the listed form.
        return project->getVirtualPrototypeFiles();
    }
    bool belongsTo(project::Project* project, const TclObject& file,
                   const std::string& top) const override {
        // The listed file, found or not (a missing one says so).
        String named = vp::VirtualPrototype::read_VirtualPrototypeScMain(
            project->getListedFile(String(file.getString())));
        // The null test has to come first, since comparing a std::string with a null pointer is
        // undefined. A description with no sc_main recorded therefore belongs to no design. The
        // names must be equal in full: "top" does not claim a file that names "top2".
        return !named.isNull() && top == named.c_str();
    }
    NodeObject* makeEntryRow(const String& file, Document* project) const override {
        return new VirtualPrototypeRepresentativeNodeObject(file, project);
    }
};

// One object without state serves the folder and its design rows, so both sort the descriptions by
// the same rule. At namespace scope it outlives every row made while the program runs.
const DescriptionGroups descriptionGroups{};

}  // namespace

// ---- Folder -----------------------------------------------------------------------------

VirtualPrototypesFolderNodeObject::VirtualPrototypesFolderNodeObject(Document* project)
    : DesignGroupsFolderNodeObject(project, descriptionGroups) {}

VirtualPrototypesFolderNodeObject::~VirtualPrototypesFolderNodeObject() {}

String VirtualPrototypesFolderNodeObject::getName() { return String("Virtual Prototypes"); }

void VirtualPrototypesFolderNodeObject::setColumnData() {
    setNodeData("Kind", TclObject("vp_general_folder"));
}

// TopNodeObject here is the class of this namespace, not the one of the same name in
// simulationview. It is built over the same descriptionGroups as the folder.
projectview::DesignGroupNodeObject* VirtualPrototypesFolderNodeObject::makeGroupRow(
    Document* project, const String& topName) {
    return new TopNodeObject(project, topName);
}

// ---- Design -----------------------------------------------------------------------------

TopNodeObject::TopNodeObject(Document* project, const String& topName)
    : DesignGroupNodeObject(project, topName, descriptionGroups) {}

TopNodeObject::~TopNodeObject() {}

// ---- One description ---------------------------------------------------------------------

VirtualPrototypeRepresentativeNodeObject::VirtualPrototypeRepresentativeNodeObject(
    const String& directory, Document* project)
    : directory(directory), projectDocument(project) {}

VirtualPrototypeRepresentativeNodeObject::~VirtualPrototypeRepresentativeNodeObject() {}

bool VirtualPrototypeRepresentativeNodeObject::hasChildren() { return false; }
// The name is the listed string and not the label, so it stays the same while the label gains and
// loses its "evaluating" suffix.
String VirtualPrototypeRepresentativeNodeObject::getName() { return directory; }

String VirtualPrototypeRepresentativeNodeObject::getLabel() {
    // The project may go away before the row does. The label is then worked out with a null
    // project, and the missing model below returns it without a suffix.
    Document* project = liveDescriptionProject(projectDocument);
    String label = projectview::shortLabelInProject(project, directory);
    project::Project* model = project::Project::getProject(project);
    // Loading is asked about under the name getListedFile() gives, the same form belongsTo() reads
    // by; the raw listed name could miss a load in progress.
    if (model == nullptr || !vp::VirtualPrototype::isLoading(model->getListedFile(directory)))
        return label;
    // A std::string must not be built from a null pointer, so a null label becomes empty text
    // first. A label "fast.vp" is shown as "fast.vp (evaluating…)".
    std::string shown = label.isNull() ? "" : label.c_str();
    shown += " (evaluating\u2026)";
    return String(shown.c_str());
}

NodeIcons VirtualPrototypeRepresentativeNodeObject::getIcon() {
    return NodeIcons("virtual_prototype");
}

void VirtualPrototypeRepresentativeNodeObject::setColumnData() {
    setNodeData("File", TclObject(_jyx_telva_utl::ShellUtilities::getProperPath(directory)));
    setNodeData("Line", TclObject(0));
}

// A description read aside has its outcome: the trees are built again, so
// that it moves under its design and its row says so no more.
// (This file is linked whenever the rows are: v2_row_kinds_vpview below.)
static const bool descriptionsLoadedListened = [] {
    // The constant exists for its initializer, which registers the listener once during static
    // initialization. The listener ignores which file was loaded and schedules every tree, as the
    // same description may be listed by several projects.
    vp::VirtualPrototype::addLoadedListener([](const String&) {
        _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::scheduleEveryTree();
    });
    return true;
}();

// A project row's "Virtual Prototypes" (tree/RowKinds.h).
// Named by the library's link options (src/CMakeLists.txt).
extern "C" const int v2_row_kinds_vpview;
// A const at namespace scope has internal linkage by default. The extern declaration above gives
// this one external linkage and an unmangled name, without which the link options could not refer
// to it.
const int v2_row_kinds_vpview =
    tree::RowKinds::addProjectChild(30, [](Document* project, bool) -> NodeObject* {
        // Neither the tree flag nor the project's list is looked at, so each project row gets this
        // folder in every kind of tree, even with no descriptions listed. Rank 30 places it after
        // "Simulation" at 20.
        return new VirtualPrototypesFolderNodeObject(project);
    });

}  // namespace vpview
}  // namespace ui
}  // namespace _jyx_telva_v2
