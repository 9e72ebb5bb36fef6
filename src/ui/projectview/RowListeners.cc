// The registry of a project's listening rows and the shared helpers of the
// project rows (see RowListeners.h).
#include "ui/projectview/RowListeners.h"

#include <algorithm>
#include <string>
#include <vector>

#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/StructuredModels.h"
#include "project/Project.h"
#include "project/ProjectInterfaces.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Keeps the rows that listen to a project's lists registered once per tree, and works out the
// labels and leftover entries those rows show. The registry is a model of the project document,
// created when the first row listens, and each later call also clears out rows whose tree is gone.
// Labels are made in two stages: a short one from the path alone, then a longer one if another
// listed entry would read the same. The list helpers work on Tcl list values and leave their
// arguments unchanged.
_jyx_telva_object::ModelID<ProjectRowListeners> ProjectRowListeners::ID;

ProjectRowListeners::ProjectRowListeners() {}

ProjectRowListeners::~ProjectRowListeners() {}

// Checks everything before changing anything, so a call that cannot succeed leaves the registry as
// it was. Then it drops dead rows, replaces the earlier row of this identity and subscribes the
// new one.
void ProjectRowListeners::listen(Document* project, const _jyx_telva_object::InterfaceID& list,
                                 const std::string& identity, VariableListener* listener,
                                 _jyx_telva_tcl::dynamic_tree::NodeObject* row) {
    if (project == nullptr || project->isDestroying() || listener == nullptr) return;
    Document* tree = getLiveTreeDocument(row);
    if (tree == nullptr) return;
    const Document* where = nullptr;
    auto* model =
        dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(project->getModel(list, &where));
    // The lookup reports which document owns the model it found. A list owned by another document
    // is refused, since its changes are not this project's.
    if (model == nullptr || where != project) return;
    const Document* registryOwner = nullptr;
    ProjectRowListeners* registry = project->getModel(ID, &registryOwner);
    // The same ownership test applies here: a registry found on another document is not shared,
    // and this project gets its own.
    if (registry == nullptr || registryOwner != project) {
        registry = new ProjectRowListeners();
        project->addModel(ID, registry);
    }
    // Rows of trees that are gone, or that left their tree, hear no more.
    for (auto entry = registry->rows.begin(); entry != registry->rows.end();) {
        if (getLiveTreeDocument(entry->second.row) != nullptr) {
            ++entry;
            continue;
        }
        // The listener is taken off its list before the entry is erased, because erasing drops the
        // reference the registry holds. The list is looked up again through the stored identifier,
        // as rows may listen to different lists.
        auto* kept = dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
            project->getModel(*entry->second.list));
        if (kept != nullptr && entry->second.listener != nullptr)
            kept->removeListener(entry->second.listener);
        // erase returns the next entry, so the loop must not advance the iterator itself here.
        entry = registry->rows.erase(entry);
    }
    // The tree's number is part of the key, so one project shown in trees 4 and 9 keeps both "x@4"
    // and "x@9", and a rebuild of one tree does not displace the other's row.
    Entry& slot = registry->rows[identity + "@" + std::to_string(tree->getID())];
    // The old listener must be removed before the slot is overwritten, since the assignment gives
    // up the registry's reference to it.
    if (slot.listener != nullptr && static_cast<VariableListener*>(slot.listener) != listener)
        model->removeListener(slot.listener);
    slot.listener = listener;
    slot.row = row;
    // Only the address is stored, so the identifier passed in must outlive the entry.
    slot.list = &list;
    model->addListener(listener);
}

String shortLabelInProject(Document* project, const String& path) {
    project::Project* model = project::Project::getProject(project);
    if (model == nullptr || path.isNull()) return path;
    String directory = model->getProjectFileDirectory();
    if (directory.isNull() || *directory.c_str() == '\0') return path;
    std::string prefix = directory.c_str();
    // The closing slash makes the comparison stop at a folder boundary: with directory "/p", the
    // path "/p2/r1" does not begin with "/p/" and keeps its full text.
    if (prefix.back() != '/') prefix += '/';
    String listed = model->getListedFile(path);
    std::string text = listed.isNull() ? path.c_str() : listed.c_str();
    // A path no longer than the prefix has nothing left to show, so the project directory itself
    // also keeps its full text.
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return path;
    return _jyx_telva_utl::ShellUtilities::basename(path);
}

String labelAmongListed(Document* project, const String& path, const TclObject& listed) {
    String label = shortLabelInProject(project, path);
    // A label equal to the path means nothing was shortened, so there is no clash to resolve.
    if (label.isNull() || path.isNull() || label == path) return label;
    bool shared = false;
    for (int i = 0, n = listed.isNull() ? 0 : listed.getElementCount(); i < n && !shared; ++i) {
        String other(listed.getElement(i).getString());
        // Entries with the same text as path are passed over, so a path listed twice does not
        // count as a clash with itself.
        shared = other != path && shortLabelInProject(project, other) == label;
    }
    if (!shared) return label;
    // Inside the project's folder (shortLabelInProject said so): the rest.
    project::Project* model = project::Project::getProject(project);
    std::string prefix = model->getProjectFileDirectory().c_str();
    if (prefix.back() != '/') prefix += '/';
    std::string file = model->getListedFile(path).c_str();
    // With directory "/p" the prefix "/p/" has 3 characters, so "/p/runs/r1" gives "runs/r1".
    return String(file.substr(prefix.size()).c_str());
}

// Sorting the listed texts lets unique drop repeats, and sorting the claimed ones is what
// binary_search requires. Listed {b a b c} with claimed {c} gives {a b}.
TclObject unclaimedElements(const TclObject& listed, const TclObject& claimed) {
    std::vector<std::string> own;
    std::vector<std::string> taken;
    for (int i = 0, n = listed.getElementCount(); i < n; ++i)
        own.emplace_back(listed.getElement(i).getString());
    for (int i = 0, n = claimed.getElementCount(); i < n; ++i)
        taken.emplace_back(claimed.getElement(i).getString());
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    std::sort(taken.begin(), taken.end());
    TclObject result;
    // Makes the result a list from the start, so that it is an empty list when everything is
    // claimed.
    result.makeEmptyList();
    for (const std::string& element : own)
        if (!std::binary_search(taken.begin(), taken.end(), element))
            result << TclObject(element.c_str());
    return result;
}

// A null value means there is no project or no list model, which callers can tell apart from a
// list that is present but empty.
TclObject getDesignsList(Document* project) {
    if (project == nullptr) return TclObject();
    const Document* where = nullptr;
    auto* model = dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(
        project->getModel(project::Interfaces::Designs, &where));
    if (model == nullptr) return TclObject();
    return model->getValue();
}

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2
