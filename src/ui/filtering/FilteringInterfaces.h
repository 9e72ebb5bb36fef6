// The vocabulary of a tree's filtering document: the identifiers of its
// variables, each naming the Tcl variable of the same name.
//
// A filtering document (built by FilteringBuilderBase, FilteringBuilder.h)
// holds the options that decide which rows of a browser tree are shown:
// per kind of item one boolean option that shows the items at all, and one,
// ending in "Folder", that gathers them under a folder row; two lists of
// project names; and the settings under which the document is read from a
// file on its own. The tree's views read and set the options by name.
//
// The design tree's options are identifiers of ui::design::Interfaces. The
// code tree's options, the project lists and the library tree's options are
// declared here; the library tree's options stay here until the library
// tree has rows of its own to read them.
//
// Main thread only.
#ifndef UI_FILTERING_FILTERINGINTERFACES_H
#define UI_FILTERING_FILTERINGINTERFACES_H

#include "project/ProjectInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

typedef _jyx_telva_document::Document Document;

class Interfaces : public _jyx_telva_v2::project::Interfaces {
  public:
    // The document type of filtering documents, and the identifier of the
    // DocumentHolder through which a tree document reaches its filtering
    // document.
    static InterfaceID DocumentTypeFiltering;

    // Options of the tree's view: kept and saved, read by no rule here.
    static ModelID<BooleanVariableModel> ShowFullPath;
    static ModelID<BooleanVariableModel> ShowCodeFiles;

    // Every project of the workspace, sorted; and the projects whose rows
    // are shown (ProjectListLinks.h keeps both current).
    static ModelID<ListVariableModel> AllProjectsNames;
    static ModelID<ListVariableModel> VisibleProjectsNames;

    // The source-code tree's items and their folders.
    static ModelID<BooleanVariableModel> ShowBaseClasses;
    static ModelID<BooleanVariableModel> ShowFields;
    static ModelID<BooleanVariableModel> ShowMethods;
    static ModelID<BooleanVariableModel> ShowReturnType;
    static ModelID<BooleanVariableModel> ShowClasses;
    static ModelID<BooleanVariableModel> ShowFunctions;
    static ModelID<BooleanVariableModel> ShowVariables;
    static ModelID<BooleanVariableModel> ShowBaseClassesFolder;
    static ModelID<BooleanVariableModel> ShowFieldsFolder;
    static ModelID<BooleanVariableModel> ShowMethodsFolder;
    static ModelID<BooleanVariableModel> ShowReturnTypeFolder;
    static ModelID<BooleanVariableModel> ShowClassesFolder;
    static ModelID<BooleanVariableModel> ShowFunctionsFolder;
    static ModelID<BooleanVariableModel> ShowVariablesFolder;

    // The library tree's items (libraries and model units) and their
    // folders.
    static ModelID<BooleanVariableModel> LibraryViewShowHeaderFiles;
    static ModelID<BooleanVariableModel> LibraryViewShowSourceFiles;
    static ModelID<BooleanVariableModel> LibraryViewShowDocumentationFiles;
    static ModelID<BooleanVariableModel> ModelViewShowHeaderFiles;
    static ModelID<BooleanVariableModel> ModelViewShowSourceFiles;
    static ModelID<BooleanVariableModel> ModelViewShowDocumentationFiles;
    static ModelID<BooleanVariableModel> LibraryViewShowModels;
    static ModelID<BooleanVariableModel> LibraryViewShowModelInterfaces;
    static ModelID<BooleanVariableModel> LibraryViewShowSchematics;
    static ModelID<BooleanVariableModel> ModelViewShowPorts;
    static ModelID<BooleanVariableModel> ModelViewShowSymbols;
    static ModelID<BooleanVariableModel> ModelViewShowLearning;
    static ModelID<BooleanVariableModel> ModelViewShowSimulationDirectories;
    static ModelID<BooleanVariableModel> ModelViewShowRTLPower;
    static ModelID<BooleanVariableModel> LibraryViewShowHeaderFilesFolder;
    static ModelID<BooleanVariableModel> LibraryViewShowSourceFilesFolder;
    static ModelID<BooleanVariableModel> LibraryViewShowDocumentationFilesFolder;
    static ModelID<BooleanVariableModel> ModelViewShowHeaderFilesFolder;
    static ModelID<BooleanVariableModel> ModelViewShowSourceFilesFolder;
    static ModelID<BooleanVariableModel> ModelViewShowDocumentationFilesFolder;
    static ModelID<BooleanVariableModel> LibraryViewShowModelsFolder;
    static ModelID<BooleanVariableModel> LibraryViewShowModelInterfacesFolder;
    static ModelID<BooleanVariableModel> LibraryViewShowSchematicsFolder;
    static ModelID<BooleanVariableModel> ModelViewShowPortsFolder;
    static ModelID<BooleanVariableModel> ModelViewShowSymbolsFolder;
    static ModelID<BooleanVariableModel> ModelViewShowLearningFolder;
    static ModelID<BooleanVariableModel> ModelViewShowSimulationDirectoriesFolder;
    static ModelID<BooleanVariableModel> ModelViewShowRTLPowerFolder;
};

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_FILTERING_FILTERINGINTERFACES_H
