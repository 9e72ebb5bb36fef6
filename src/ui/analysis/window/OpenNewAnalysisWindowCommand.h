// The main document's one command: opens an analysis window for one or two
// simulation directories and, optionally, a saved session. The script
// library runs it ("OpenNewAnalysisWindowCommand") on the main document with
// ::Document::runCommand and these arguments (exact names, unbound outside a
// call):
//
//   "SimulationDirectory"        string   side A's directory
//   "SecondSimulationDirectory"  string   side B's directory
//   "SavedSessionPath"           string   a session to load into the window
//   "IsStandAloneArg"            integer  1: closing the last window ends
//                                         the process
//
// The window's run list is the Tcl list of the directories given, so
// a directory whose path holds a blank or list syntax stays one side; a
// lone second directory is taken as side A. The window is built with the
// document the command runs on as its parent and holds itself until it is
// destroyed. A "SavedSessionPath" that exists is then loaded into it
// (AnalysisWindow::loadSession, then postLoad); an empty or missing one is
// ignored without a message. Errors of the build and of the load leave
// `run` as Exceptions.
//
// Main thread only.
#ifndef UI_ANALYSIS_WINDOW_OPENNEWANALYSISWINDOWCOMMAND_H
#define UI_ANALYSIS_WINDOW_OPENNEWANALYSISWINDOWCOMMAND_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "object/InterfaceID.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

class AnalysisWindow;

class OpenNewAnalysisWindowCommand
    : public _jyx_telva_document::CommandClass<OpenNewAnalysisWindowCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<String> SimulationDirectory;
    static _jyx_telva_utl::LocalVariable<String> SecondSimulationDirectory;
    static _jyx_telva_utl::LocalVariable<String> SavedSessionPath;
    static _jyx_telva_utl::LocalVariable<int> IsStandAloneArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"SimulationDirectory", SimulationDirectory},
        {"SecondSimulationDirectory", SecondSimulationDirectory},
        {"SavedSessionPath", SavedSessionPath},
        {"IsStandAloneArg", IsStandAloneArg}};

    // Opens the window (file comment); its build's errors pass out.
    void run(_jyx_telva_document::Document* document) override;

    // The window's run list for the two directories (file comment).
    static String makeSpecification(const String& first, const String& second);
    // The window that the last run opened (null when it is gone).
    static AnalysisWindow* getLastWindow();
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_OPENNEWANALYSISWINDOWCOMMAND_H
