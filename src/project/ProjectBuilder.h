// The project document: its builder, the loading command that opens project
// files into documents of the workspace, the creation of new projects, and
// the link that keeps one design-top document per entry of Designs.
//
// The variables of a project document are the rows of kProjectFields
// (ProjectFields.h): their kind, default, whether the project file holds
// them, in its order; and ErrorMessage (string, ""). The builder makes
// them, the models Project, CompilationModel, TypesDataHolder,
// CodeFileMapModel and DesignMapModel; the constants ReadDocumentDialogTitle
// ("Load Project"), ReadDocumentDialogTypes and ProjectDataList (the saved rows
// of kProjectFields: a name, or a name and "list" or "pairlist"); the commands
// WriteDocumentCommand, ReadDocumentCommand and ReadDocumentDialog.
//
// The project file (".v2p") is written and read by the script library's
// ::Document::writeDocumentFile and ::Document::readDocumentFile
// (v2home/tcl/Document/File.tcl describes the format): one value per entry
// of ProjectDataList; reading evaluates nothing from the file.
//
// Main thread only.
#ifndef PROJECT_PROJECTBUILDER_H
#define PROJECT_PROJECTBUILDER_H

#include <functional>
#include <vector>

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/Link.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/VariableModels.h"
#include "project/ProjectInterfaces.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace project {

class DesignMapModel;

// The link options of a new project: the run-time library's control linked
// whole, through the build rules' make variable (the sample's way).
extern const char* const kNewProjectLinkOptions;
// The include path of a new project: the run-time's header folder, for a
// design that binds its sockets through the run-time's TLM tracer
// ("recording/TlmTracer.h"), through the build rules' make variable.
extern const char* const kNewProjectIncludePath;

class ProjectBuilderBase : public _jyx_telva_document::tcl::DocumentBuilder, public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_document::Document Document;

    ProjectBuilderBase(Document* document, const String& formalProjectFile,
                       const String& projectName);

    // LinkPackages without "dorvelin_analysis" and "performance_analysis",
    // then fixProjectFolders.
    void fixProjectLoadedData();

  protected:
    void createVariables() override;
    void createOwnVariables() override;
    void createConstants() override;
    void createCommands() override;
    void createLinks() override;
    void postBuild() override;

    String formalProjectFile;
    String projectName;
};

namespace builder {

class ProjectBuilder : public ProjectBuilderBase {
  public:
    ProjectBuilder(Document* document, const String& formalProjectFile, const String& projectName)
        : ProjectBuilderBase(document, formalProjectFile, projectName) {}

    // A new project NAME.v2p in `directory`: its path, or null when there is
    // no main document, workspace or project map. Throws "The file already
    // exists FILE" and "The project already exists FILE". The project is
    // registered under FormalDocumentFile, which is set first (the file
    // relative to PWD, as loading does). It builds into
    // $PRJDIR/NAME/build, its IncludePaths hold the run-time's header folder
    // (kNewProjectIncludePath) and its LinkOptions link the run-time library
    // whole (kNewProjectLinkOptions).
    static String createProject(const char* name, const char* directory);

    // A new empty project document under `parent` (its creation recorded,
    // its workspace made, built with an empty file and name); null when the
    // build produced none. The document is kept alive by the top-level
    // documents until it is destroyed.
    static Document* buildProjectDocument(Document* parent);

  protected:
    void createLinks() override;
};

class LoadProjectCommand : public _jyx_telva_document::CommandClass<LoadProjectCommand>,
                           public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_document::Document Document;

    static _jyx_telva_utl::LocalVariable<String> ProjectFile;
    static _jyx_telva_utl::LocalVariable<int> ReloadIfExists;
    static _jyx_telva_utl::LocalVariable<int> DontCreateProject;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"ProjectFile", ProjectFile},
        {"ReloadIfExists", ReloadIfExists},
        {"DontCreateProject", DontCreateProject}};

    // Opens ProjectFile (a file, the file without ".v2p", or a loaded
    // project's name) into a project document of the workspace, or reloads
    // a loaded one; with an empty ProjectFile the user chooses the file.
    // DocumentFile is the file found as an absolute path, its folders'
    // links resolved (never expanded by make): a project opened by a
    // relative path, or one with "..", "//" or a link, is the project
    // opened by its absolute path; FormalDocumentFile keeps the path as
    // given, relative to the working directory. Throws "Invalid project
    // name or project file: " ProjectFile; "Cannot read project file FILE:
    // line N: WHAT" for a file that is damaged or holds a value its
    // variable refuses (the file is read into a new document first: nothing
    // is kept, written or built, and a loaded project keeps what it had);
    // and the make file's refusal of a name (Project.h), the project then
    // not kept. The dialog shows the same texts through
    // ::UI::Message::errorMessage.
    void run(Document* document) override;

  private:
    // The document is released (destroyed) unless it was registered.
    void finish(Document* target, bool existing);
};

// Builds a design-top document for a design of a project: given the design,
// the project's DocumentFile and the project document (the parent). The
// design tops install it; without one no design-top document is built (the
// design map then holds the design with no document).
typedef std::function<_jyx_telva_document::Document*(const _jyx_telva_utl::String& design,
                                                     const _jyx_telva_utl::String& projectFile,
                                                     _jyx_telva_document::Document* project)>
    DesignTopFactory;

class DesignsListLink
    : public _jyx_telva_document::Link<_jyx_telva_document::tcl::VariableListener,
                                       _jyx_telva_document::tcl::VariableChangedEvent>,
      public Interfaces {
  public:
    explicit DesignsListLink(_jyx_telva_document::Document* project);
    void run(_jyx_telva_document::Document* project) override;

    static void setDesignTopFactory(DesignTopFactory factory);

    // Collects the design paths that are no element of the Designs copy.
    class RemoveDesignsIterator : public _jyx_telva_utl::OutIterator<_jyx_telva_utl::String> {
      public:
        RemoveDesignsIterator(DesignMapModel* designs, const _jyx_telva_tcl::utl::TclObject& list);
        void push(_jyx_telva_utl::String path) override;
        void removeNotExistingDesigns();

      private:
        DesignMapModel* designs;
        _jyx_telva_tcl::utl::TclObject list;
        std::vector<_jyx_telva_utl::String> removed;
    };
};

}  // namespace builder
}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECTBUILDER_H
