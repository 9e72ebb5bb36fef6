// Test entry of the main window's notebook and work windows: the loader
// chain with Tk and [incr Tk], the ::Document:: commands, the script
// library, a main document with "CurrentTopWindowWidgetName", and test-only
// commands that drive the program's work-window map
// (src/ui/mainwindow/WorkWindowMap.h) over the script library's notebook.
//
//   v2_ui_mainwindow_entry script [argument ...]
//
// Test commands:
//   test::mainWindow WIDGET     builds a main-window document (the main
//                               document its parent) whose
//                               "MainWindowWidgetName" is WIDGET; answers
//                               its identifier, kept by the entry
//   test::add TEXT              WorkWindowMapModel::addWorkWindow with a
//                               WorkWindowDocumentBuilder titled TEXT;
//                               answers the work window ("" for null)
//   test::remove WW FORCE       removeWorkWindow
//   test::closeAll              onCloseAllWorkWindows
//   test::title WW TITLE        updateTitle
//   test::current WW            setCurrentWorkWindow
//   test::print TEXT ERROR      Interfaces::printToConsole
//   test::documentOf WW         getDocument's identifier, -1 for null
//   test::held DOCID            whether the work-window document holds
//                               itself
//   test::finalize              runs a finalization pass
//   test::modelBuilderSays TEXT the model builder's client (made as the
//                               program makes it; the tool is not on the
//                               search path) with the consoles' listener
//                               installed twice tells its listeners of
//                               console output TEXT
#include <tcl.h>

#include <cstdlib>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/ui/ApplicationInterfaces.h"
#include "loader/UiLoader.h"
#include "object/Finalizer.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "ui/mainwindow/ConsoleOutput.h"
#include "ui/mainwindow/MainWindowBuilders.h"
#include "ui/mainwindow/WorkWindowMap.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_document::tcl::StandardInterfaces;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::mainwindow::Interfaces;
using _jyx_telva_v2::ui::mainwindow::MainWindowDocumentBuilder;
using _jyx_telva_v2::ui::mainwindow::WorkWindowDocumentBuilder;
using _jyx_telva_v2::ui::mainwindow::WorkWindowMapModel;

ObjRef<Document>& mainWindow() {
    static auto* kept = new ObjRef<Document>;
    return *kept;
}

WorkWindowMapModel* model() {
    WorkWindowMapModel* map = WorkWindowMapModel::getModel(mainWindow());
    if (map == nullptr) Exception::throwException("no main window: call test::mainWindow first");
    return map;
}

String word(const TclObject& arguments, int index) {
    return String(arguments.getElement(index).getString());
}

void createTestCommands() {
    TclObject::createCommand("test::mainWindow", [](const TclObject& arguments) {
        MainWindowDocumentBuilder builder;
        builder.doBuild(Document::getMainDocument());
        mainWindow() = builder.getDocument();
        StandardInterfaces::setStringToModel(mainWindow(), Interfaces::MainWindowWidgetName,
                                             word(arguments, 0).c_str());
        return TclObject(mainWindow()->getID());
    });
    TclObject::createCommand("test::add", [](const TclObject& arguments) {
        WorkWindowDocumentBuilder builder(word(arguments, 0));
        String ww = model()->addWorkWindow(word(arguments, 0), builder);
        return TclObject(ww.isNull() ? "" : ww.c_str());
    });
    TclObject::createCommand("test::remove", [](const TclObject& arguments) {
        model()->removeWorkWindow(word(arguments, 0), arguments.getElement(1).getInteger(0) != 0);
        return TclObject();
    });
    TclObject::createCommand("test::closeAll", [](const TclObject&) {
        model()->onCloseAllWorkWindows();
        return TclObject();
    });
    TclObject::createCommand("test::title", [](const TclObject& arguments) {
        model()->updateTitle(word(arguments, 0), word(arguments, 1));
        return TclObject();
    });
    TclObject::createCommand("test::current", [](const TclObject& arguments) {
        model()->setCurrentWorkWindow(word(arguments, 0));
        return TclObject();
    });
    TclObject::createCommand("test::print", [](const TclObject& arguments) {
        Interfaces::printToConsole(word(arguments, 0), arguments.getElement(1).getInteger(0) != 0);
        return TclObject();
    });
    TclObject::createCommand("test::documentOf", [](const TclObject& arguments) {
        Document* document = model()->getDocument(word(arguments, 0));
        return TclObject(document != nullptr ? document->getID() : -1);
    });
    TclObject::createCommand("test::held", [](const TclObject& arguments) {
        Document* document =
            DocumentManager::singleton()->getDocument(arguments.getElement(0).getInteger(-1));
        return TclObject(WorkWindowDocumentBuilder::isHeld(document) ? 1 : 0);
    });
    TclObject::createCommand("test::modelBuilderSays", [](const TclObject& arguments) {
        using _jyx_telva_v2::dorvelin::DorvelinClient;
        using _jyx_telva_v2::ui::mainwindow::ModelBuilderConsoleOutput;
        DorvelinClient* client = DorvelinClient::getDorvelinClient();
        ModelBuilderConsoleOutput* first = ModelBuilderConsoleOutput::install(client);
        if (first == nullptr || ModelBuilderConsoleOutput::install(client) != first)
            Exception::throwException("the consoles' listener is not installed once");
        client->notifyListeners(_jyx_telva_v2::dorvelin::ConsoleOutputEvent{word(arguments, 0)});
        return TclObject();
    });
    TclObject::createCommand("test::finalize", [](const TclObject&) {
        _jyx_telva_object::Finalizer::run();
        return TclObject();
    });
}

// The main document: what getCurrentMainWindowDocument reads.
class MainBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    MainBuilder() : DocumentBuilder(Document::getMainDocument()) { buildDocumentWorkspace(); }

  protected:
    void createVariables() override {
        DocumentBuilder::createVariables();
        addTclStringVariable(_jyx_telva_v2::Interfaces::CurrentTopWindowWidgetName,
                             "CurrentTopWindowWidgetName", "");
    }
};

class TestLevel : public _jyx_telva_tcl::ui::loader::Loader {
  public:
    void postLoad() override {
        Loader::postLoad();
        if (_jyx_telva_document::tcl::createCommands() != 0)
            Exception::throwException("Could not create Document Tcl commands");
        TclObject require;
        require << "pelmar_package_require"
                << "Document";
        require.eval_ex();
        _jyx_telva_tcl::net::ConnectionManager::singleton();
        MainBuilder().doBuild(nullptr);
        createTestCommands();
    }
};

}  // namespace

int main(int argc, char** argv) {
    using UiLevel = _jyx_telva_tcl::ui::loader::Loader;
    _jyx_telva_utl::Local<bool> noScript(_jyx_telva_tcl::loader::Loader::ignoreDefaultScript, true);
    return UiLevel::call_Tk_Main(argc, argv, UiLevel::Local_Tcl_AppInit<TestLevel>);
}
