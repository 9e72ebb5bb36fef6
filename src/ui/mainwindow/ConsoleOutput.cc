// The model builder's output on the consoles (see ConsoleOutput.h).
#include "ui/mainwindow/ConsoleOutput.h"

#include "document/Document.h"
#include "ui/mainwindow/MainWindowInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace mainwindow {

using _jyx_telva_document::Document;

_jyx_telva_object::ModelID<ModelBuilderConsoleOutput> ModelBuilderConsoleOutput::ID;

void ModelBuilderConsoleOutput::fire(const _jyx_telva_v2::dorvelin::ConsoleOutputEvent& event) {
    Interfaces::printToConsole(event.text, false);
}

ModelBuilderConsoleOutput* ModelBuilderConsoleOutput::install(
    _jyx_telva_v2::dorvelin::DorvelinClient* client) {
    Document* main = Document::getMainDocument();
    if (client == nullptr || main == nullptr) return nullptr;
    auto* listener = dynamic_cast<ModelBuilderConsoleOutput*>(
        main->getModel(static_cast<const _jyx_telva_object::InterfaceID&>(ID)));
    if (listener == nullptr) {
        listener = new ModelBuilderConsoleOutput;
        main->addModel(ID, listener);
    }
    // The client's list keeps one entry per listener.
    client->addListener(listener);
    return listener;
}

}  // namespace mainwindow
}  // namespace ui
}  // namespace _jyx_telva_v2
