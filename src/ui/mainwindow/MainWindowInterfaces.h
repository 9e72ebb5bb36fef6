// The vocabulary of main windows and their work windows.
//
// A main window shows its work windows (simulation runs, analysis windows,
// source files) as the tabs of a notebook that the script library draws;
// each work window has a document of type DocumentTypeWorkWindow under the
// main window's document (DocumentTypeMainWindow). The identifiers below
// are process-wide and numbered on first use, like every InterfaceID:
//
//   DocumentTypeWorkWindow, DocumentTypeMainWindow   kinds of document
//   WorkWindowID                                     a work window's key
//   QueryCloseWorkWindow, RemoveSubWindows,          the closing commands of
//   OnDestroyWorkWindow                              a work-window document
//   QueryCloseAllWorkWindows                         the main window's command
//                                                    before all close
//   FileDialogLastNewFileDirectory,                  what the file and clock
//   ClockDialogLast{ClockName,DutyCycle,             dialogs of the main window
//   FirstEdgeTime,FirstEdgeValue,Period,TimeUnit}    remember between uses
//
// Main thread only.
#ifndef UI_MAINWINDOW_MAINWINDOWINTERFACES_H
#define UI_MAINWINDOW_MAINWINDOWINTERFACES_H

#include "document/Document.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace mainwindow {

class Interfaces : public _jyx_telva_v2::ui::Interfaces {
  public:
    static InterfaceID DocumentTypeWorkWindow;
    static InterfaceID DocumentTypeMainWindow;
    static InterfaceID WorkWindowID;
    static InterfaceID OnDestroyWorkWindow;
    static InterfaceID QueryCloseWorkWindow;
    static InterfaceID QueryCloseAllWorkWindows;
    static InterfaceID RemoveSubWindows;
    static InterfaceID FileDialogLastNewFileDirectory;
    static InterfaceID ClockDialogLastClockName;
    static InterfaceID ClockDialogLastDutyCycle;
    static InterfaceID ClockDialogLastFirstEdgeTime;
    static InterfaceID ClockDialogLastFirstEdgeValue;
    static InterfaceID ClockDialogLastPeriod;
    static InterfaceID ClockDialogLastTimeUnit;

    // Shows a text on the console of each work window it is given (the
    // calls of the file comment); the text and the flag are fixed at
    // construction.
    class SendOutputToConsoles : public _jyx_telva_utl::OutIterator<Document*> {
      public:
        SendOutputToConsoles(const _jyx_telva_utl::String& text, bool error)
            : text(text), error(error) {}
        void push(Document* workWindow) override;

      private:
        _jyx_telva_utl::String text;
        bool error;
    };

    // The text on the consoles of every work window of the current main
    // window (file comment); `error` asks for the error form.
    static void printToConsole(const _jyx_telva_utl::String& text, bool error);
};

}  // namespace mainwindow
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_MAINWINDOW_MAINWINDOWINTERFACES_H
