// The links that keep a filtering document's two project lists current
// while projects are added, renamed and removed.
//
//   AllProjectsNames      every project name of the workspace, sorted: the
//                         values of the main document's ProjectsNamesMap
//                         (a pairlist formal project file -> project name)
//   VisibleProjectsNames  the names of the projects whose rows the tree
//                         shows, in the order they became visible
//
// Three links, each holding the filtering document weakly:
//
//   UpdateAllProjectsListLink      ProjectsNamesMap changed (deferred; and
//                                  once at once): AllProjectsNames := the
//                                  names sorted; VisibleProjectsNames loses
//                                  the names that are no project's any more
//                                  (and is not written when it loses none)
//   UpdateVisibleProjectsListLink  the workspace's project map told "add"
//                                  (at once): the project's EnvProjectName
//                                  is appended to VisibleProjectsNames (even
//                                  when it is there already) and the project
//                                  is followed by a ProjectRenamedLink
//   ProjectRenamedLink             a project's EnvProjectName changed (at
//                                  once): the old name is replaced by the
//                                  new one in both lists; a visible project
//                                  moves to the end of VisibleProjectsNames,
//                                  a hidden one stays hidden
//
// Names are compared as Tcl values (the same text).
//
// Ownership. The first two links are owned by the filtering document and end
// with it. A ProjectRenamedLink belongs to its project document, which holds
// it in its list of renamed-name links (impl::ProjectRenamedLinks, a model
// of the project document), at most one per filtering document. A link
// whose filtering document is gone is dropped from that list the next time
// the project's name changes or another filtering document starts to follow
// the project, so a project that outlives many trees does not collect links.
//
// Main thread only. Every list write passes the variable's trace and may
// re-enter Tcl.
#ifndef UI_FILTERING_PROJECTLISTLINKS_H
#define UI_FILTERING_PROJECTLISTLINKS_H

#include <vector>

#include "document/Link.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "object/Object.h"
#include "project/ProjectInterfaces.h"
#include "project/ProjectMaps.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

typedef _jyx_telva_document::Document Document;

// Follows the workspace's list of project names.
class UpdateAllProjectsListLink
    : public _jyx_telva_document::tcl::FlipFlopLink<_jyx_telva_document::tcl::VariableListener,
                                                    _jyx_telva_document::tcl::VariableChangedEvent>,
      public Interfaces {
  public:
    // With a document: owned by it, run once at once, then a listener of the
    // ProjectsNamesMap found through it (its own models, then those it
    // inherits: the main document's list). Null: a link that does nothing.
    explicit UpdateAllProjectsListLink(Document* filteringDocument);

    // The update of the file comment on `filteringDocument`; nothing for
    // null.
    void run(Document* filteringDocument) override;
};

// Follows the workspace's project map; acts when the map fires, not at the
// next discharge.
class UpdateVisibleProjectsListLink
    : public _jyx_telva_document::tcl::FlipFlopLink<ProjectMapListener, ProjectMapEvent>,
      public Interfaces {
  public:
    // With a document whose ProjectMapModel is found through it: owned by
    // the document and a listener of the map; every project already in the
    // map is followed by a ProjectRenamedLink (impl::ProjectsIterator).
    // Otherwise the link is owned by nobody and does nothing.
    explicit UpdateVisibleProjectsListLink(Document* filteringDocument);

    // Only "add" is handled, as the file comment says; nothing when the
    // filtering document is gone or the event has no map. The visible list
    // is written back also when nothing was appended (the path names no
    // loaded project).
    void fire(const ProjectMapEvent& event) override;
};

// Follows one project's name for one filtering document.
class ProjectRenamedLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent>,
      public _jyx_telva_v2::project::Interfaces {
  public:
    // The project document's link for `filteringDocument`: the one it has
    // (the links whose filtering document is gone are dropped first), or a
    // new one made as the constructor says. Null when either document is
    // null or dying.
    static ProjectRenamedLink* follow(Document* projectDocument, Document* filteringDocument);

    // The renaming of the file comment, on the project document. Nothing
    // for a null document or before a name is known (the constructor's own
    // run). When the filtering document is gone the link leaves the
    // project's EnvProjectName and its list of links instead.
    void run(Document* projectDocument) override;

    // The name last seen; null until the constructor stored it.
    const _jyx_telva_utl::String& getLastKnownName() const { return lastKnownName; }
    // The filtering document, or null once it is gone.
    Document* getFilteringDocument() const { return filteringDocument; }

  private:
    // Joins the project document's list of links, runs once at once
    // (nothing changes: no name is known yet), becomes a listener of the
    // project's EnvProjectName and stores its value as the last known name.
    ProjectRenamedLink(Document* projectDocument, Document* filteringDocument);

    _jyx_telva_object::WeakObjRef<Document> projectDocument;
    _jyx_telva_object::WeakObjRef<Document> filteringDocument;
    _jyx_telva_utl::String lastKnownName;
};

namespace impl {

// Makes the ProjectRenamedLink of each project path pushed that has a
// project document in the map.
class ProjectsIterator : public _jyx_telva_utl::OutIterator<_jyx_telva_utl::String> {
  public:
    ProjectsIterator(Document* filteringDocument, ProjectMapModel* projects)
        : filteringDocument(filteringDocument), projects(projects) {}
    void push(_jyx_telva_utl::String path) override;

  private:
    _jyx_telva_object::WeakObjRef<Document> filteringDocument;
    ProjectMapModel* projects;
};

// A project document's renamed-name links, one per live filtering
// document: the model of the project document under `ID`, made on first
// use. It holds the links strongly; a link leaves it when it is dropped.
class ProjectRenamedLinks : public _jyx_telva_object::DefaultObject {
  public:
    static _jyx_telva_object::ModelID<ProjectRenamedLinks> ID;

    // The list of `projectDocument` itself (never one it inherits), made
    // and added as its model when `create` is true; null otherwise.
    static ProjectRenamedLinks* of(Document* projectDocument, bool create);

    // The link for `filteringDocument`; null when there is none.
    ProjectRenamedLink* find(const Document* filteringDocument) const;
    void add(ProjectRenamedLink* link);
    // Releases the list's reference to `link` (nothing when it has none).
    void drop(ProjectRenamedLink* link);
    // Drops every link whose filtering document is gone.
    void dropOrphans();
    // The number of links held (for tests and debugging).
    size_t size() const { return links.size(); }

  private:
    std::vector<_jyx_telva_object::ObjRef<ProjectRenamedLink>> links;
};

}  // namespace impl

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_FILTERING_PROJECTLISTLINKS_H
