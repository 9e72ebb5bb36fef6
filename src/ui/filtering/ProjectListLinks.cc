// The project-list links of a filtering document (see ProjectListLinks.h).
#include "ui/filtering/ProjectListLinks.h"

#include <cstring>

#include "document/Document.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

using _jyx_telva_document::tcl::StringVariableModel;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace impl {

// A project name as a list element: a missing name (a project document
// without EnvProjectName) is the empty text.
TclObject projectNameElement(const String& name) {
    // A null name and an empty one give the same element, so the two count as equal wherever names
    // are compared.
    return TclObject(name.isNull() ? "" : name.c_str());
}

// The values of the ProjectsNamesMap found through `document`, sorted; an
// empty list when there is none.
TclObject sortedProjectNames(Document* document) {
    // Takes the values and drops the keys of the pairlist: {f1 zeta f2 alpha} gives {alpha zeta}.
    TclObject names =
        Interfaces::getListFromModel(document, Interfaces::ProjectsNamesMap).getValueList().sort();
    // The callers search this value and write it to a variable, so a null result is turned into a
    // real list of no elements.
    if (names.isNull()) names.makeEmptyList();
    return names;
}

}  // namespace impl

// ---- UpdateAllProjectsListLink ------------------------------------------------------------------

UpdateAllProjectsListLink::UpdateAllProjectsListLink(Document* filteringDocument)
    : FlipFlopLink(filteringDocument) {
    if (filteringDocument != nullptr) filteringDocument->addLinkByID(this, ProjectsNamesMap);
}

// Filters the visible list instead of rebuilding it, so the order survives: visible {c a b} with
// the names {a c} leaves {c a}, and since 2 is less than 3 the shorter list is written.
void UpdateAllProjectsListLink::run(Document* filteringDocument) {
    if (filteringDocument == nullptr) return;
    TclObject names = impl::sortedProjectNames(filteringDocument);
    TclObject visible = getListFromModel(filteringDocument, VisibleProjectsNames);
    TclObject kept;
    kept.makeEmptyList();
    const int count = visible.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject name = visible.getElement(i);
        // A name that stands in the visible list twice is kept twice, so duplicates alone never
        // make the list count as shortened.
        if (names.hasElement(name)) kept << name;
    }
    // Written on every run, even when the names are unchanged. A trace that fires on this write
    // can still find a removed project in VisibleProjectsNames, which is pruned afterwards.
    setListToModel(filteringDocument, AllProjectsNames, names);
    // Only a removal shortens the list; anything else leaves the user's
    // choice and its order alone.
    if (kept.getElementCount() < count)
        setListToModel(filteringDocument, VisibleProjectsNames, kept);
}

// ---- UpdateVisibleProjectsListLink --------------------------------------------------------------

UpdateVisibleProjectsListLink::UpdateVisibleProjectsListLink(Document* filteringDocument)
    : FlipFlopLink(filteringDocument) {
    if (filteringDocument == nullptr) return;
    // The map is looked up once, here; without it the link is neither owned nor listening.
    ProjectMapModel* projects = filteringDocument->getModel(ProjectMapModel::ID);
    if (projects == nullptr) return;
    filteringDocument->addOwnedObject(this);
    projects->addListener(this);
    // Projects already in the map are followed for renames, but their names are not added to
    // VisibleProjectsNames. A project that is also reported by an event still gets one link,
    // because follow returns the existing one.
    impl::ProjectsIterator follow(filteringDocument, projects);
    projects->getAllProjectPaths(follow);
}

void UpdateVisibleProjectsListLink::fire(const ProjectMapEvent& event) {
    Document* filteringDocument = getLinkDocument();
    if (filteringDocument == nullptr || event.model == nullptr) return;
    // Removals need no handling here: UpdateAllProjectsListLink::run prunes the visible list when
    // ProjectsNamesMap changes.
    if (event.action.isNull() || std::strcmp(event.action.c_str(), "add") != 0) return;
    TclObject visible = getListFromModel(filteringDocument, VisibleProjectsNames);
    if (Document* project = event.model->getProjectDocument(event.path)) {
        visible << impl::projectNameElement(getStringFromModel(project, EnvProjectName));
        // Following does not write the lists, because a new link knows no name during its first
        // run. The copy in visible is therefore still current when it is written back below.
        ProjectRenamedLink::follow(project, filteringDocument);
    }
    setListToModel(filteringDocument, VisibleProjectsNames, visible);
}

// ---- ProjectRenamedLink -------------------------------------------------------------------------

ProjectRenamedLink* ProjectRenamedLink::follow(Document* projectDocument,
                                               Document* filteringDocument) {
    if (projectDocument == nullptr || filteringDocument == nullptr) return nullptr;
    if (projectDocument->isDestroying() || filteringDocument->isDestroying()) return nullptr;
    impl::ProjectRenamedLinks* links = impl::ProjectRenamedLinks::of(projectDocument, true);
    // Cleaning up at this point bounds the list: each tree that starts to follow the project
    // clears out the links left by trees that are gone.
    links->dropOrphans();
    if (ProjectRenamedLink* link = links->find(filteringDocument)) return link;
    // The constructor puts the new link into the project document's list, which owns it; the
    // returned pointer is borrowed.
    return new ProjectRenamedLink(projectDocument, filteringDocument);
}

ProjectRenamedLink::ProjectRenamedLink(Document* projectDocument, Document* filteringDocument)
    : Link(projectDocument), filteringDocument(filteringDocument) {
    // Joining the list comes first, so the link has an owner before it is executed and registered
    // as a listener.
    impl::ProjectRenamedLinks::of(projectDocument, true)->add(this);
    // lastKnownName is still null, so this run stops at its null check and touches neither list.
    static_cast<Command*>(this)->execute(projectDocument);
    if (auto* name = findModel<StringVariableModel>(projectDocument, EnvProjectName))
        name->addListener(this);
    // This is the text that the next rename searches for in both lists.
    lastKnownName = getStringFromModel(projectDocument, EnvProjectName);
}

void ProjectRenamedLink::run(Document* projectDocument) {
    if (projectDocument == nullptr) return;
    Document* lists = filteringDocument;
    if (lists == nullptr || lists->isDestroying()) {
        // Nobody reads the lists any more: leave the project for good.
        if (auto* name = findModel<StringVariableModel>(projectDocument, EnvProjectName))
            name->removeListener(this);
        // The list's reference may be the last one, so the listener is removed before this call
        // and no member is used after it.
        if (auto* links = impl::ProjectRenamedLinks::of(projectDocument, false)) links->drop(this);
        return;
    }
    if (lastKnownName.isNull()) return;
    String newName = getStringFromModel(projectDocument, EnvProjectName);
    TclObject oldElement = impl::projectNameElement(lastKnownName);
    TclObject newElement = impl::projectNameElement(newName);
    // Stored before the writes: their traces may re-enter and rename again.
    lastKnownName = newName;
    // A write that sets the same name again ends here, so it does not move the project to the end
    // of the visible list.
    if (oldElement == newElement) return;

    TclObject all = getListFromModel(lists, filtering::Interfaces::AllProjectsNames);
    TclObject visible = getListFromModel(lists, filtering::Interfaces::VisibleProjectsNames);
    // With all {a b c} and visible {c a}, renaming a to z gives {b c z} and {c z}. With visible
    // {c}, a was hidden, and visible stays {c}. An old name that is missing from AllProjectsNames
    // counts as visible, so the new name is appended to both lists.
    bool visibleBefore = true;
    int inAll = all.findElement(oldElement);
    if (inAll >= 0) {
        // Removes a single element, so another project with the same name keeps its entry: {a a b}
        // becomes {a b} before the new name is added.
        all.deleteElements(inAll, 1);
        int inVisible = visible.findElement(oldElement);
        if (inVisible >= 0)
            visible.deleteElements(inVisible, 1);
        else
            visibleBefore = false;  // the user hid it: it stays hidden
    }
    if (visibleBefore) {
        visible << newElement;
        setListToModel(lists, filtering::Interfaces::VisibleProjectsNames, visible);
    }
    all << newElement;
    TclObject sorted = all.sort();
    // If sorting yields null, the unsorted list is written, so the new name is not lost.
    setListToModel(lists, filtering::Interfaces::AllProjectsNames, sorted.isNull() ? all : sorted);
}

namespace impl {

// ---- ProjectsIterator ---------------------------------------------------------------------------

void ProjectsIterator::push(String path) {
    // The map is held by a plain pointer, so the iterator must not outlive it; the constructor
    // above uses it as a local for one walk.
    Document* filtering = filteringDocument;
    if (filtering == nullptr || projects == nullptr) return;
    if (Document* project = projects->getProjectDocument(path))
        ProjectRenamedLink::follow(project, filtering);
}

// ---- ProjectRenamedLinks ------------------------------------------------------------------------

_jyx_telva_object::ModelID<ProjectRenamedLinks> ProjectRenamedLinks::ID;

ProjectRenamedLinks* ProjectRenamedLinks::of(Document* projectDocument, bool create) {
    if (projectDocument == nullptr) return nullptr;
    const Document* where = nullptr;
    ProjectRenamedLinks* links = projectDocument->getModel(ID, &where);
    // getModel can also find an inherited list and reports the holder in where. Accepting that one
    // would tie the link to the lifetime of another document.
    if (links != nullptr && where == projectDocument) return links;
    if (!create) return nullptr;
    links = new ProjectRenamedLinks();
    projectDocument->addModel(ID, links);
    return links;
}

ProjectRenamedLink* ProjectRenamedLinks::find(const Document* filteringDocument) const {
    for (const auto& link : links) {
        // Compares addresses. A null argument would match a link whose filtering document is gone,
        // so callers pass a live document, as follow does.
        if (link->getFilteringDocument() == filteringDocument) return link.operator->();
    }
    return nullptr;
}

void ProjectRenamedLinks::add(ProjectRenamedLink* link) {
    // Does not look for duplicates; the search in follow is what keeps it to one link per
    // filtering document.
    if (link != nullptr) links.emplace_back(link);
}

void ProjectRenamedLinks::drop(ProjectRenamedLink* link) {
    for (auto i = links.begin(); i != links.end(); ++i) {
        if (i->operator->() == link) {
            // Erasing may destroy the link and invalidates the iterator, so the search ends here.
            links.erase(i);
            return;
        }
    }
}

void ProjectRenamedLinks::dropOrphans() {
    for (auto i = links.begin(); i != links.end();) {
        Document* filtering = (*i)->getFilteringDocument();
        // A document that is being destroyed counts as gone, the same test that
        // ProjectRenamedLink::run applies.
        if (filtering == nullptr || filtering->isDestroying())
            i = links.erase(i);
        else
            ++i;
    }
}

}  // namespace impl

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2
