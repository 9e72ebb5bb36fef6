// The interface identifiers of a project document's variables and models
// (each names the Tcl variable of the same name); classes that work on
// project documents derive from this class to reach them. The project
// document's builder (ProjectBuilder.h) creates them, with their kinds and
// defaults listed there.
//
// Main thread only.
#ifndef PROJECT_PROJECTINTERFACES_H
#define PROJECT_PROJECTINTERFACES_H

#include "document/ui/ApplicationInterfaces.h"

namespace _jyx_telva_v2 {
namespace project {

class Interfaces : public _jyx_telva_v2::Interfaces {
  public:
    // The document type of project documents.
    static InterfaceID DocumentTypeProject;

    static ModelID<StringVariableModel> ProjectName;
    static ModelID<StringVariableModel> EnvProjectName;
    static ModelID<StringVariableModel> ParentProjectName;
    static ModelID<StringVariableModel> OldEnvProjectName;
    static ModelID<BooleanVariableModel> IsNewProject;
    static ModelID<StringVariableModel> ProjectComponentsLibraryPath;
    static ModelID<StringVariableModel> LastDirectivesFile;
    static ModelID<StringVariableModel> PlatformProvider;
    static ModelID<StringVariableModel> PlatformName;
    static ModelID<StringVariableModel> PlatformVersion;
    static ModelID<StringVariableModel> ProjectWorkingDirectory;
    static ModelID<ListVariableModel> Folders;
    static ModelID<ListVariableModel> Files;
    static ModelID<ListVariableModel> Designs;
    static ModelID<ListVariableModel> VPDesigns;
    static ModelID<ListVariableModel> Simulations;
    static ModelID<ListVariableModel> SimulationNamesFiles;
    static ModelID<ListVariableModel> VirtualPrototypes;
    static ModelID<ListVariableModel> PublicModules;
    static ModelID<ListVariableModel> SubProjects;
    static ModelID<ListVariableModel> IncludePaths;
    static ModelID<ListVariableModel> PreProcessorDefinitions;
    static ModelID<StringVariableModel> MakeOptions;
    static ModelID<StringVariableModel> GeneralCompilationOptions;
    static ModelID<ListVariableModel> FileCompilationOptions;
    static ModelID<BooleanVariableModel> AlwaysCompileInCPPMode;
    static ModelID<ListVariableModel> LinkDependencies;
    static ModelID<ListVariableModel> LinkPackages;
    static ModelID<ListVariableModel> LinkObjects;
    static ModelID<StringVariableModel> LinkOptions;
    static ModelID<StringVariableModel> ProjectLibraryType;
    static ModelID<StringVariableModel> ObjectFileDB;
    static ModelID<StringVariableModel> ObjectFileForExtraction;
    static ModelID<BooleanVariableModel> IsCompiling;
    static ModelID<BooleanVariableModel> IsSubProject;
    static ModelID<BooleanVariableModel> IsUsePathVariables;
    static ModelID<StringVariableModel> DirectoryName;
    static ModelID<BooleanVariableModel> HasTLMSupport;
    static ModelID<BooleanVariableModel> CompiledWithTLMSupport;
    static ModelID<ListVariableModel> ProjectDataList;

    // Folder repair of a project read from a file: when no element of
    // Folders (names and patterns alike) is "Linked Binaries", the two binary
    // folders ("Linked Binaries" "*.o *.a *.so", "Other Binaries"
    // "*.exe *.x") are appended and Folders written; otherwise nothing is
    // written. Nothing without a document or Folders.
    static void fixProjectFolders(_jyx_telva_document::Document* document);

    // ---- File and folder lookups (FolderOperations.cc) ------------------
    // Whether some element of `list` names the same file as `file`
    // (ShellUtilities::areFilesSame: device and inode, links followed).
    static bool existInFolder(const _jyx_telva_tcl::utl::TclObject& list,
                              const _jyx_telva_utl::String& file);
    // How a folder's patterns take a file: 2 when a pattern is exactly "*"
    // (a catch-all folder), 1 when a pattern matches the file (Tcl's string
    // match), else 0. The patterns are tried in order; the first 1 or 2
    // answers. `folder` is not used.
    static int doesFileMatchFolder(const _jyx_telva_tcl::utl::TclObject& file,
                                   const _jyx_telva_tcl::utl::TclObject& folder,
                                   const _jyx_telva_tcl::utl::TclObject& patterns);
    // The boolean the script library's
    // ::v2::project::recognize_schematics_h_file gives for `file` (a
    // relative name handed over as "./NAME"); false when it fails or
    // answers no boolean.
    static bool isRecognizedSchematicsHfile(const _jyx_telva_utl::String& file);

    // ---- Folder operations of a project document (FolderOperations.h says
    // what each does; these run them with the document's project model and
    // do nothing without one) ---------------------------------------------
    static void addFilesToFolder(_jyx_telva_document::Document* document,
                                 const _jyx_telva_utl::String& folder,
                                 const _jyx_telva_tcl::utl::TclObject& files, bool checkExistence,
                                 const _jyx_telva_utl::String& insertAfter,
                                 const _jyx_telva_utl::String& pathVariable,
                                 const _jyx_telva_utl::String& fallbackPathVariable);
    static void addDesigns(_jyx_telva_document::Document* document,
                           const _jyx_telva_tcl::utl::TclObject& designs, bool checkExistence,
                           const _jyx_telva_utl::String& insertAfter,
                           const _jyx_telva_utl::String& pathVariable);
    static void addFilesByExtention(_jyx_telva_document::Document* document,
                                    const _jyx_telva_tcl::utl::TclObject& files,
                                    bool checkExistence, const _jyx_telva_utl::String& pathVariable,
                                    const _jyx_telva_utl::String& fallbackPathVariable);
    static void addFolder(_jyx_telva_document::Document* document,
                          const _jyx_telva_utl::String& name,
                          const _jyx_telva_utl::String& patterns,
                          const _jyx_telva_tcl::utl::TclObject& files,
                          const _jyx_telva_utl::String& afterFolder);
    static void fixEmptyNameFolder(_jyx_telva_document::Document* document);
    static bool isHFileUniqueInProject(_jyx_telva_document::Document* document,
                                       const _jyx_telva_utl::String& file);
    static _jyx_telva_utl::String expressDirectoryThroughPathVariable(
        _jyx_telva_document::Document* document, const _jyx_telva_utl::String& directory,
        const _jyx_telva_utl::String& pathVariable);

    // ---- Entry points by project path or name (FolderOperations.cc) --------
    // addFilesByExtention (existence checked, through "PRJDIR") on the
    // workspace's project of `projectPath`, with the predefined path
    // variables in force meanwhile; false when there is no such project.
    static bool addFilesToProject(const char* projectPath,
                                  const _jyx_telva_tcl::utl::TclObject& files);
    // Adds model files (a relative name behind PWD; an absolute one or one
    // beginning with a path variable as given) to "Models" of the loaded
    // project `projectName`, after
    // removing the files generated earlier for each (get_model_files), and
    // links the model builder's package; false when there is no such project.
    static bool addModelBuilderFilesToProject(const _jyx_telva_utl::String& projectName,
                                              const _jyx_telva_tcl::utl::TclObject& modelFiles,
                                              const _jyx_telva_utl::String& unused);
    // Model files (".mb") and other files of the project of `projectPath`,
    // added by the two operations above; true when either added.
    static bool addFilesAndModelsToProject(const char* projectPath,
                                           const _jyx_telva_tcl::utl::TclObject& files,
                                           const _jyx_telva_utl::String& unused);
    // Adds "model_builder" to LinkPackages when the machine has that package
    // (::v2::project::find_packages) and the project does not link it yet.
    static void linkProjectToModelBuilderPackage(const char* projectPath, const char* unused);
    // Moves the main source(s) of "Sources" to Designs: the only source, or
    // each whose name holds "main", as long as its file exists (a missing
    // one stays in Sources); their names run together, or null when none
    // moved.
    static _jyx_telva_utl::String guessDesignForProject(const char* projectPath);
    // The project file of the loaded project named `name`; null when none.
    static _jyx_telva_utl::String getProjectPathByName(const char* name);
    // Sets HasTLMSupport of the project of `projectPath`.
    static void supportTransactionSequenceRecording(const char* projectPath);

    // ---- Projects by path and name (FolderOperations.cc) -----------------
    // The EnvProjectName of the workspace's project document for the
    // project file `path` (the same file under another spelling counts);
    // null when there is no workspace or no such project.
    static _jyx_telva_utl::String getProjectNameByPath(const char* path);
    // The names of the main document's ProjectsNamesMap (its values), as the
    // text of a Tcl list; null when there is no workspace.
    static _jyx_telva_utl::String getAllProjectsNames();
};

// The files the model builder generates for the model file `modelFile`:
// its simple name without extension followed by "_model.h",
// "_model.cpp", "_power_model.h", "_power_model.cpp", "_t.h", "_t.cpp",
// "_pv.h", "_pv.cpp", "_user_pvt.cpp" and "_pvt.h", in this order.
_jyx_telva_tcl::utl::TclObject get_model_files(const _jyx_telva_utl::String& modelFile);

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECTINTERFACES_H
