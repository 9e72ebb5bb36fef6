// The identifiers of main windows and work windows (MainWindowInterfaces.h).
#include "ui/mainwindow/MainWindowInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace mainwindow {

using _jyx_telva_object::InterfaceID;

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

}  // namespace mainwindow
}  // namespace ui
}  // namespace _jyx_telva_v2
