// The identifiers of a project document's variables (see ProjectInterfaces.h).
#include "project/ProjectInterfaces.h"

#include <cstring>

#include "document/Document.h"

namespace _jyx_telva_v2 {
namespace project {

// Gives the project document's variable identifiers their storage and extends a folder list that
// lacks the binary folders. The identifiers are default-constructed and get no values in these
// definitions, so lookups through them depend on their having been set up first. A ModelID carries
// the kind of model it names, string, boolean or list, and fixProjectFolders asks findModel for
// the matching kind. That function reads Folders, looks for one marker name and hands the extended
// list back through the same model.
Interfaces::InterfaceID Interfaces::DocumentTypeProject;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ProjectName;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::EnvProjectName;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ParentProjectName;
// ProjectNameLink gives this the same text as EnvProjectName when it derives the unique name; its
// later runs leave both alone.
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::OldEnvProjectName;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::IsNewProject;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ProjectComponentsLibraryPath;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::LastDirectivesFile;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::PlatformProvider;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::PlatformName;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::PlatformVersion;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ProjectWorkingDirectory;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::Folders;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::Files;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::Designs;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::VPDesigns;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::Simulations;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::SimulationNamesFiles;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::VirtualPrototypes;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::PublicModules;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::SubProjects;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::IncludePaths;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::PreProcessorDefinitions;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::MakeOptions;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::GeneralCompilationOptions;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::FileCompilationOptions;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::AlwaysCompileInCPPMode;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::LinkDependencies;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::LinkPackages;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::LinkObjects;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::LinkOptions;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ProjectLibraryType;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ObjectFileDB;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::ObjectFileForExtraction;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::IsCompiling;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::IsSubProject;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::IsUsePathVariables;
Interfaces::ModelID<Interfaces::StringVariableModel> Interfaces::DirectoryName;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::HasTLMSupport;
Interfaces::ModelID<Interfaces::BooleanVariableModel> Interfaces::CompiledWithTLMSupport;
Interfaces::ModelID<Interfaces::ListVariableModel> Interfaces::ProjectDataList;

// Pairs lie flat in the list, name then patterns. A Folders of "Sources" "*.c" has 2 elements and
// ends with 6; a second call meets "Linked Binaries" at index 2 and returns, so repeating the
// repair adds nothing.
void Interfaces::fixProjectFolders(_jyx_telva_document::Document* document) {
    ListVariableModel* folders = findModel<ListVariableModel>(document, Folders);
    if (folders == nullptr) return;
    _jyx_telva_tcl::utl::TclObject list = getListFromModel(document, Folders);
    for (int i = 0; i < list.getElementCount(); ++i)
        if (std::strcmp(list.getElement(i).getString(), "Linked Binaries") == 0) return;
    // The name must stay the same as in defaultFolders (ProjectLinks.cc): with another spelling
    // there, the scan above would miss the folder and binary folders would be appended to a list
    // that already has them.
    list << "Linked Binaries"
         << "*.o *.a *.so"
         << "Other Binaries"
         << "*.exe *.x";
    // One write after all four elements are in place, so the variable is not set to a name without
    // its patterns.
    folders->setValue(list);
}

}  // namespace project
}  // namespace _jyx_telva_v2
