// What reaches the consoles of the work windows from elsewhere in the
// program: the model builder's console output.
//
// The model builder (library_manager/dorvelin/DorvelinClient.h) sends its
// console text through its accept_console_output callback, which its client
// hands to its listeners as a ConsoleOutputEvent. ModelBuilderConsoleOutput
// is such a listener: it passes the text to Interfaces::printToConsole
// (MainWindowInterfaces.h) as ordinary output, so that it shows on the
// console of every work window of the current main window.
//
// Lifetime: the one listener is a model of the main document under ID
// (held there for the life of the process); the client holds it weakly.
//
// Main thread only; fire re-enters Tcl (the consoles).
#ifndef UI_MAINWINDOW_CONSOLEOUTPUT_H
#define UI_MAINWINDOW_CONSOLEOUTPUT_H

#include "library_manager/dorvelin/DorvelinClient.h"
#include "object/InterfaceID.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace mainwindow {

class ModelBuilderConsoleOutput : public _jyx_telva_v2::dorvelin::DorvelinListener {
  public:
    static _jyx_telva_object::ModelID<ModelBuilderConsoleOutput> ID;

    // The text on the consoles (printToConsole, not as an error).
    void fire(const _jyx_telva_v2::dorvelin::ConsoleOutputEvent& event) override;
    using DorvelinListener::fire;

    // Registers the main document's listener (made on first use) on
    // `client`; once per client however often it is called. Nothing for a
    // null client or without a main document. Answers the listener.
    static ModelBuilderConsoleOutput* install(_jyx_telva_v2::dorvelin::DorvelinClient* client);
};

}  // namespace mainwindow
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_MAINWINDOW_CONSOLEOUTPUT_H
