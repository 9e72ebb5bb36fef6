// The links of a project document, made by the project builder in this
// order: ProjectDefaultsLink, ProjectNameLink, ProjectCompilationLink, (the
// files-map link), ParentProjectNameLink, (the code-file map link),
// ProjectLoadLink, SaveProjectLink. Each is owned by its document and holds
// it weakly; a missing document, variable, workspace or map ends a reaction
// silently.
//
//   ProjectDefaultsLink    DocumentFile changed (and at once): an empty
//                          Folders gets the seven default folders
//   ProjectNameLink        ProjectName changed (and at once): derives the
//                          unique EnvProjectName once (and OldEnvProjectName);
//                          afterwards only refreshes ProjectsNamesMap
//   ParentProjectNameLink  ParentProjectName changed (and at once): marks a
//                          sub-project and enters it into its parent's
//                          SubProjects, a keyed set EnvProjectName ->
//                          DocumentFile (added, or refreshed)
//   ProjectCompilationLink the compilation model's events (and at once):
//                          IsCompiling follows the build; its fall from true
//                          to false runs the post-build update once
//   ProjectLoadLink        IsLoading changed (deferred): once per project,
//                          preloads the types database when the workspace's
//                          policy allows it
//   SaveProjectLink        a saved variable changed (the saved rows of
//                          ProjectFields.h; deferred): writes the
//                          project file and then the make file, once per
//                          discharge; a run that finds IsLoading true only
//                          clears it (a project just read is not written
//                          back). A write's report other than "not confirmed"
//                          is shown with ::UI::Message::errorMessage.
//
// Main thread only.
#ifndef PROJECT_PROJECTLINKS_H
#define PROJECT_PROJECTLINKS_H

#include "document/Link.h"
#include "document/ObjectLink.h"
#include "document/tcl/FlipFlopLink.h"
#include "document/tcl/VariableModels.h"
#include "project/Compilation.h"
#include "project/Project.h"
#include "project/ProjectInterfaces.h"

namespace _jyx_telva_v2 {
namespace project {

typedef _jyx_telva_document::Document Document;

// The seven default folders as a pairlist (folder name, its patterns).
_jyx_telva_tcl::utl::TclObject defaultFolders();

// Sets the key `file` of the ProjectsNamesMap found through the document to
// `name` (nothing when there is none).
void setProjectsNamesEntry(Document* document, const _jyx_telva_utl::String& file,
                           const _jyx_telva_utl::String& name);

class SaveProjectLink : public _jyx_telva_document::tcl::FlipFlopVariableObjectLink<Project>,
                        public Interfaces {
  public:
    explicit SaveProjectLink(Document* document);
    using _jyx_telva_document::tcl::FlipFlopVariableObjectLink<Project>::run;
    void run(Project* project) override;

  private:
    bool constructing;
};

class ProjectLoadLink : public _jyx_telva_document::tcl::FlipFlopVariableObjectLink<Project>,
                        public Interfaces {
  public:
    explicit ProjectLoadLink(Document* document);
    using _jyx_telva_document::tcl::FlipFlopVariableObjectLink<Project>::run;
    void run(Project* project) override;
};

class ProjectNameLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent>,
      public Interfaces {
  public:
    explicit ProjectNameLink(Document* document);
    void run(Document* document) override;
};

class ParentProjectNameLink : public _jyx_telva_document::tcl::VariableListener, public Interfaces {
  public:
    explicit ParentProjectNameLink(Document* document);
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) override;
    void updateIsSubProject();
    void updateSubProjectsList();

  private:
    _jyx_telva_object::WeakObjRef<Document> document;
};

class ProjectDefaultsLink : public _jyx_telva_document::tcl::VariableListener, public Interfaces {
  public:
    explicit ProjectDefaultsLink(Document* document);
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) override;
    void updateDefaults();
    // Sets the string variable to `value` when it is null or empty.
    void setDefaultValue(const _jyx_telva_object::InterfaceID& id,
                         const _jyx_telva_utl::String& value);

  private:
    _jyx_telva_object::WeakObjRef<Document> document;
};

class ProjectCompilationLink
    : public _jyx_telva_document::ObjectLink<Project, compilation::CompilationListener,
                                             compilation::CompilationEvent>,
      public Interfaces {
  public:
    explicit ProjectCompilationLink(Document* document);
    using _jyx_telva_document::ObjectLink<Project, compilation::CompilationListener,
                                          compilation::CompilationEvent>::run;
    void run(Project* project) override;
};

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECTLINKS_H
