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
};

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECTINTERFACES_H
