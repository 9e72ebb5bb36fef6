// The application's identifiers (on top of the standard ones): the
// variables the main document carries for the whole application, and the
// services that work on them: asking the main window to show a file, to
// raise itself or to save its edited files, finding the current main
// window's document, the map of project names and the user's start-up
// script.
//
// Every identifier names the Tcl variable of the same name. Those with a
// model class are read and written here or by the workspace
// (src/project/Workspace.h):
//
//   XCoordAnalysis, YCoordAnalysis,      integer  where the script library
//   WindowWidthAnalysis,                          places analysis windows
//   WindowHeightAnalysis
//   ProjectsNamesMap                     list     formal project file to
//                                                 project name (a pairlist)
//   WorkspaceWorkingDirectory            string   the program's working
//                                                 directory (make files, lock)
//   PathVariables                        list     a project's path variables
//                                                 (pairlist, project documents)
//   FormalDocumentFile                   string   a project's file as written
//   IsLoading                            boolean  a project is being loaded
//   LastLoadedData                       list     project keys loaded last time
//   SearchDirList                        list     directories searched for files
//   FileToShow                           string   the file to show
//   LineOrPositionToShow                 list     where to show it, or {}
//   FileToShowCounter,                   integer  requests to the script side:
//   RaiseMainwidowCounter,                        each request adds 1
//   SaveSomeBuffersCounter
//
// The services (static; all on the main document, Document::getMainDocument,
// and doing nothing, or answering null or an empty value, without it or
// without the variable):
//
//   showFile (file, lineOrPosition)   nothing when the file does not exist;
//                                     else FileToShow := file,
//                                     LineOrPositionToShow := the value (or {}
//                                     for a null one), then FileToShowCounter
//                                     and RaiseMainwidowCounter each + 1
//   showMainWindow, saveSomeBuffers   RaiseMainwidowCounter /
//                                     SaveSomeBuffersCounter + 1
//   getCurrentMainWindowDocument      the document whose identifier the
//                                     widget named by CurrentTopWindowWidgetName
//                                     answers to "get_document_ID"; null when
//                                     the answer is no integer, negative, or no
//                                     live document has it
//   getProjectsNamesMap               ProjectsNamesMap's value (empty object
//                                     without it)
//   run_tcl_startup_file              sources $V2_TCL_STARTUP_FILE (see below)
//
// A counter is incremented by reading it (a value that is no integer counts
// as 0) and writing the value plus 1.
//
// run_tcl_startup_file reads V2_TCL_STARTUP_FILE, removes it and
// TELVA_TCL_STARTUP_FILE from the environment through Tcl's ::env (so that
// nothing started later inherits them, and a second call sources nothing),
// and sources the file when the value was not empty. An error of the
// script is fatal: "Error in startup script:" followed directly by the
// error's lines on standard error, and exit status 1.
//
// Main thread only. The widget command, the sourced script and the variable
// writes (their traces) re-enter Tcl.
#ifndef DOCUMENT_UI_APPLICATIONINTERFACES_H
#define DOCUMENT_UI_APPLICATIONINTERFACES_H

#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/VariableModels.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {

class Interfaces : public _jyx_telva_document::tcl::StandardInterfaces {
  public:
    typedef _jyx_telva_document::tcl::IntegerVariableModel IntegerVariableModel;
    typedef _jyx_telva_document::tcl::StringVariableModel StringVariableModel;
    typedef _jyx_telva_document::tcl::ListVariableModel ListVariableModel;
    typedef _jyx_telva_document::tcl::BooleanVariableModel BooleanVariableModel;

    static ModelID<IntegerVariableModel> XCoordAnalysis;
    static ModelID<IntegerVariableModel> YCoordAnalysis;
    static ModelID<IntegerVariableModel> WindowWidthAnalysis;
    static ModelID<IntegerVariableModel> WindowHeightAnalysis;

    static ModelID<ListVariableModel> ProjectsNamesMap;
    static InterfaceID RequestSourceFilePairArray;
    static ModelID<ListVariableModel> SearchDirList;
    static ModelID<StringVariableModel> WorkspaceWorkingDirectory;
    static ModelID<BooleanVariableModel> IsLoading;
    static ModelID<ListVariableModel> PathVariables;
    static ModelID<StringVariableModel> FormalDocumentFile;
    static InterfaceID ExternalSimulations;
    static InterfaceID ExternalVirtualPrototypes;
    static InterfaceID LibrariesMap;
    static InterfaceID StandardLibrariesMap;
    static InterfaceID XCoordSC;
    static InterfaceID YCoordSC;
    static InterfaceID WindowWidthSC;
    static InterfaceID WindowHeightSC;
    static InterfaceID AcquireMode;
    static InterfaceID TraceMode;
    static InterfaceID ShowSmallHelp;
    static InterfaceID AccelerateAnalysis;
    static InterfaceID GUIReady;
    static ModelID<ListVariableModel> LastLoadedData;
    static InterfaceID CreateGraphicSymbols_LastTargetIsLibrary;
    static InterfaceID CreateGraphicSymbols_LastTargetLibrary;
    static InterfaceID CreateGraphicSymbols_LastTargetDirectory;
    static InterfaceID CreateGraphicSymbols_LastSelectedModules;
    static InterfaceID AddModelsToProject_LastSelectedProjects;
    static InterfaceID CreateGraphicSymbols_LastIpXactModelName;
    static InterfaceID CreateGraphicSymbols_LastIpXactPath;
    static ModelID<StringVariableModel> FileToShow;
    static ModelID<ListVariableModel> LineOrPositionToShow;
    static ModelID<IntegerVariableModel> FileToShowCounter;
    static ModelID<IntegerVariableModel> RaiseMainwidowCounter;
    static ModelID<IntegerVariableModel> SaveSomeBuffersCounter;

    static void showFile(const _jyx_telva_utl::String& file,
                         const _jyx_telva_tcl::utl::TclObject& lineOrPosition);
    static void showMainWindow();
    static void saveSomeBuffers();
    static _jyx_telva_document::Document* getCurrentMainWindowDocument();
    static _jyx_telva_tcl::utl::TclObject getProjectsNamesMap();
    static void run_tcl_startup_file();
};

}  // namespace _jyx_telva_v2

#endif  // DOCUMENT_UI_APPLICATIONINTERFACES_H
