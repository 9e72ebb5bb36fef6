// The identifiers of main windows and work windows (MainWindowInterfaces.h).
#include "ui/mainwindow/MainWindowInterfaces.h"

#include "tcl/TclObject.h"
#include "ui/mainwindow/WorkWindowMap.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace mainwindow {

using _jyx_telva_object::InterfaceID;

// No numbers are assigned here. Code should compare and pass these objects themselves and not rely
// on their order of definition.
InterfaceID Interfaces::DocumentTypeWorkWindow;
InterfaceID Interfaces::DocumentTypeMainWindow;
InterfaceID Interfaces::WorkWindowID;
InterfaceID Interfaces::OnDestroyWorkWindow;
InterfaceID Interfaces::QueryCloseWorkWindow;
InterfaceID Interfaces::QueryCloseAllWorkWindows;
InterfaceID Interfaces::RemoveSubWindows;
InterfaceID Interfaces::FileDialogLastNewFileDirectory;
InterfaceID Interfaces::ClockDialogLastClockName;
InterfaceID Interfaces::ClockDialogLastDutyCycle;
InterfaceID Interfaces::ClockDialogLastFirstEdgeTime;
InterfaceID Interfaces::ClockDialogLastFirstEdgeValue;
InterfaceID Interfaces::ClockDialogLastPeriod;
InterfaceID Interfaces::ClockDialogLastTimeUnit;

void Interfaces::SendOutputToConsoles::push(Document* workWindow) {
    _jyx_telva_tcl::utl::TclObject call;
    call.makeEmptyList();
    // For a window widget .w and the text "hi there", the call is {.w accept_console_output {hi
    // there}}; with the error flag set, the method is accept_console_error_output. Built as a
    // list, the text stays one argument, and Tcl does not substitute dollar signs or brackets in
    // it.
    call << getStringFromModel(workWindow, WorkWindowWidgetName)
         << (error ? "accept_console_error_output" : "accept_console_output") << text;
    call.eval();
    showConsoleView(workWindow);
}

void Interfaces::printToConsole(const _jyx_telva_utl::String& text, bool error) {
    // The model is null when there is no current main window or its document has no map; the text
    // is then dropped silently.
    WorkWindowMapModel* model = WorkWindowMapModel::getModel(getCurrentMainWindowDocument());
    if (model == nullptr) return;
    // Kept through the calls: a console may re-enter and close the window.
    _jyx_telva_object::ObjRef<WorkWindowMapModel> keep(model);
    SendOutputToConsoles send(text, error);
    // The type of `send` selects the overload that yields documents, so push runs once per tab, in
    // the notebook's order.
    model->getWorkWindows(send);
}

}  // namespace mainwindow
}  // namespace ui
}  // namespace _jyx_telva_v2
