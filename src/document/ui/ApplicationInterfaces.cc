// The application's identifiers and services (see ApplicationInterfaces.h).
#include "document/ui/ApplicationInterfaces.h"

#include <cstdlib>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "shell/Shell.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ModelID;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
// Defines the application's identifiers and the services that work on the main document's models.
// A service finds a model by its identifier and writes it with setValue, so the change passes
// through the Tcl variable and its traces. Requests to the script side are made by raising
// counters, after any data they refer to has been written. The remaining services ask the current
// main window for its document, return the project name map and run the user's start-up script.
typedef Interfaces::IntegerVariableModel IntegerModel;
typedef Interfaces::StringVariableModel StringModel;
typedef Interfaces::ListVariableModel ListModel;
typedef Interfaces::BooleanVariableModel BooleanModel;

// A ModelID carries its model's class in its type; the plain InterfaceID entries leave the class
// open.
ModelID<IntegerModel> Interfaces::XCoordAnalysis;
ModelID<IntegerModel> Interfaces::YCoordAnalysis;
ModelID<IntegerModel> Interfaces::WindowWidthAnalysis;
ModelID<IntegerModel> Interfaces::WindowHeightAnalysis;
ModelID<ListModel> Interfaces::ProjectsNamesMap;
InterfaceID Interfaces::RequestSourceFilePairArray;
ModelID<ListModel> Interfaces::SearchDirList;
ModelID<StringModel> Interfaces::WorkspaceWorkingDirectory;
ModelID<BooleanModel> Interfaces::IsLoading;
ModelID<ListModel> Interfaces::PathVariables;
ModelID<StringModel> Interfaces::FormalDocumentFile;
InterfaceID Interfaces::ExternalSimulations;
InterfaceID Interfaces::ExternalVirtualPrototypes;
InterfaceID Interfaces::LibrariesMap;
InterfaceID Interfaces::StandardLibrariesMap;
InterfaceID Interfaces::XCoordSC;
InterfaceID Interfaces::YCoordSC;
InterfaceID Interfaces::WindowWidthSC;
InterfaceID Interfaces::WindowHeightSC;
InterfaceID Interfaces::AcquireMode;
InterfaceID Interfaces::TraceMode;
InterfaceID Interfaces::ShowSmallHelp;
InterfaceID Interfaces::AccelerateAnalysis;
InterfaceID Interfaces::GUIReady;
ModelID<ListModel> Interfaces::LastLoadedData;
InterfaceID Interfaces::CreateGraphicSymbols_LastTargetIsLibrary;
InterfaceID Interfaces::CreateGraphicSymbols_LastTargetLibrary;
InterfaceID Interfaces::CreateGraphicSymbols_LastTargetDirectory;
InterfaceID Interfaces::CreateGraphicSymbols_LastSelectedModules;
InterfaceID Interfaces::AddModelsToProject_LastSelectedProjects;
InterfaceID Interfaces::CreateGraphicSymbols_LastIpXactModelName;
InterfaceID Interfaces::CreateGraphicSymbols_LastIpXactPath;
ModelID<StringModel> Interfaces::FileToShow;
ModelID<ListModel> Interfaces::LineOrPositionToShow;
ModelID<IntegerModel> Interfaces::FileToShowCounter;
ModelID<IntegerModel> Interfaces::RaiseMainwidowCounter;
ModelID<IntegerModel> Interfaces::SaveSomeBuffersCounter;

namespace {

// The counter of the main document plus 1 (see the file comment).
void increment(const InterfaceID& id) {
    IntegerModel* counter = Interfaces::findModel<IntegerModel>(Document::getMainDocument(), id);
    if (counter == nullptr) return;
    // Adding 1 makes each request a real change: setValue with an equal value does nothing, so a
    // fixed value would be noticed only once. A counter at 4 becomes 5.
    counter->setValue(TclObject(counter->getValue().getInteger(0) + 1));
}

}  // namespace

void Interfaces::showFile(const String& file, const TclObject& lineOrPosition) {
    Document* main = Document::getMainDocument();
    if (main == nullptr || !_jyx_telva_shell::Shell::doesFileExist(file)) return;
    // Showing the same file again writes an equal value, which notifies nobody; the counter below
    // still marks the new request.
    if (StringModel* toShow = findModel<StringModel>(main, FileToShow))
        toShow->setValue(TclObject(file));
    if (ListModel* where = findModel<ListModel>(main, LineOrPositionToShow)) {
        TclObject value = lineOrPosition;
        // Models refuse null, so writing it would leave the previous request's position next to
        // the new file.
        if (value.isNull()) value.makeEmptyList();
        where->setValue(value);
    }
    // Raised last because traces run during the write: a script reacting to the counter must
    // already find the new file and position.
    increment(FileToShowCounter);
    increment(RaiseMainwidowCounter);
}

void Interfaces::showMainWindow() { increment(RaiseMainwidowCounter); }

// The counter is the whole request; the caller gets no answer on whether anything was saved.
void Interfaces::saveSomeBuffers() { increment(SaveSomeBuffersCounter); }

Document* Interfaces::getCurrentMainWindowDocument() {
    String widget = getStringFromModel(Document::getMainDocument(), CurrentTopWindowWidgetName);
    if (widget.isNull()) return nullptr;
    TclObject command;
    command << widget << "get_document_ID";
    // A failed command or an answer that is no integer becomes -1 and ends as null below, while 0
    // is a valid identifier.
    int id = command.eval().getInteger(-1);
    return id >= 0 ? DocumentManager::singleton()->getDocument(id) : nullptr;
}

TclObject Interfaces::getProjectsNamesMap() {
    ListModel* names = findModel<ListModel>(Document::getMainDocument(), ProjectsNamesMap);
    TclObject empty;
    // Gives callers a list with no elements, not null, when the model is missing.
    empty.makeEmptyList();
    return names != nullptr ? names->getValue() : empty;
}

void Interfaces::run_tcl_startup_file() {
    // Read first, since the next lines remove the variable.
    String file(std::getenv("V2_TCL_STARTUP_FILE"));
    TclObject::unsetenv("V2_TCL_STARTUP_FILE");
    TclObject::unsetenv("TELVA_TCL_STARTUP_FILE");
    // Returns only after both removals, so they happen even when there is no script to run.
    if (file.isEmpty()) return;
    try {
        TclObject command;
        command << "source" << file;
        // Unlike eval, used above, eval_ex throws on a script error, which is what leads to the
        // handler below.
        command.eval_ex();
    } catch (_jyx_telva_utl::Exception* e) {
        _jyx_telva_utl::SystemIO::err() << "Error in startup script:" << e->toString();
        // Ends the process without unwinding the stack, so destructors of the callers' local
        // objects do not run.
        std::exit(1);
    }
}

}  // namespace _jyx_telva_v2
