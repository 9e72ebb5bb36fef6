// The identifiers of a filtering document's variables (see
// FilteringInterfaces.h).
#include "ui/filtering/FilteringInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

// Defines the one object behind each identifier that the header declares as a static member. The
// identifiers hold no values: they are the keys under which a filtering document's variable models
// are found, and one of them is the key by which a tree document finds its filtering document. An
// identifier added to the class needs a definition here with the same model type, or code that
// uses it will not link.
typedef Interfaces::BooleanVariableModel FilteringBoolean;
typedef Interfaces::ListVariableModel FilteringList;

// TreeHost::addFiltering files the DocumentHolder under this identifier, and TreeHost::createLinks
// and getTreeFilteringDocument look it up again by the same one, so all of them must keep using
// this object.
Interfaces::InterfaceID Interfaces::DocumentTypeFiltering;

Interfaces::ModelID<FilteringBoolean> Interfaces::ShowFullPath;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowCodeFiles;

// The links of ProjectListLinks.cc write both lists: a rename edits the two together, while a
// change of ProjectsNamesMap replaces the first and prunes the second.
Interfaces::ModelID<FilteringList> Interfaces::AllProjectsNames;
Interfaces::ModelID<FilteringList> Interfaces::VisibleProjectsNames;

// The boolean model type also decides what a change does: TreeHost::refiltersOn accepts models of
// this type, so changing such an option updates the tree, whereas a list variable does not pass
// that test.
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowBaseClasses;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowFields;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowMethods;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowReturnType;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowClasses;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowFunctions;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowVariables;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowBaseClassesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowFieldsFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowMethodsFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowReturnTypeFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowClassesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowFunctionsFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ShowVariablesFolder;

Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowHeaderFiles;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowSourceFiles;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowDocumentationFiles;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowHeaderFiles;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowSourceFiles;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowDocumentationFiles;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowModels;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowModelInterfaces;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowSchematics;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowPorts;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowSymbols;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowLearning;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowSimulationDirectories;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowRTLPower;
// Each folder option has an identifier of its own, so it is stored and looked up apart from the
// option that shows the items.
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowHeaderFilesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowSourceFilesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowDocumentationFilesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowHeaderFilesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowSourceFilesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowDocumentationFilesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowModelsFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowModelInterfacesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::LibraryViewShowSchematicsFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowPortsFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowSymbolsFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowLearningFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowSimulationDirectoriesFolder;
Interfaces::ModelID<FilteringBoolean> Interfaces::ModelViewShowRTLPowerFolder;

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2
