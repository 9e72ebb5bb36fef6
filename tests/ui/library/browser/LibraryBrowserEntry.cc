// Test entry of the library browser: the program's loader chain with Tk,
// BLT and [incr Tk], the ::Document:: commands, the script library, a main
// document with the library lists and a workspace, and test-only commands
// that register the library manager and open browsers
// (src/ui/library/LibraryBrowser.h).
//
//   v2_ui_library_browser_entry script [argument ...]
//
// Test commands:
//   test::install               registers the library manager, the Librarian
//                               and the directory monitor on the main
//                               document without watching
//                               (library_manager/LibraryHost.h)
//   test::browse ?WIDGET?       opens a browser (LibraryBrowser::open, its
//                               view at WIDGET or in a toplevel of its own);
//                               answers the tree document's identifier; the
//                               test keeps the document
//   test::filtering ID          the identifier of the browser's filtering
//                               document
//   test::release ID            drops the test's reference to the browser
//   test::discharge             runs the deferred commands now
//   test::modelBuilder          the model builder started and connected
//                               (DorvelinClient::getDorvelinClient); answers
//                               1 once it is, 0 after 30 s
//   test::updateStructure       sends the model builder the library list
//                               (updateStructure): the tool learns the
//                               program's libraries when it connects, and
//                               nothing in the program sends it a library
//                               added later
//   test::newModel LIB NAME     asks the model builder to make the model
//                               NAME in the library LIB (newModel)
#include <sys/stat.h>
#include <tcl.h>

#include <chrono>
#include <string>

#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "library_manager/LibraryHost.h"
#include "library_manager/dorvelin/DorvelinClient.h"
#include "tcl/TclObject.h"
#include "ui/library/LibraryBrowser.h"
#include "ui/tree/BrowserEntrySupport.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::dorvelin::DorvelinClient;
using _jyx_telva_v2::ui::library::LibraryBrowser;

void createTestCommands() {
    TclObject::createCommand("test::install", [](const TclObject&) {
        _jyx_telva_v2::library_manager::installLibraryManager(
            Document::getMainDocument(), _jyx_telva_v2::library_manager::Watching::Off);
        return TclObject();
    });
    TclObject::createCommand("test::browse", [](const TclObject& arguments) {
        String widget(arguments.getElementCount() > 0 ? arguments.getElement(0).getString() : "");
        ObjRef<Document> tree(LibraryBrowser::open(nullptr, widget));
        if (tree == nullptr) Exception::throwException("no browser");
        return TclObject(browser_entry::keepBrowser(tree));
    });
    browser_entry::createBrowserCommands(LibraryBrowser::getFilteringDocument);
    TclObject::createCommand("test::discharge", [](const TclObject&) {
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        return TclObject();
    });
    TclObject::createCommand("test::modelBuilder", [](const TclObject&) {
        DorvelinClient* client = DorvelinClient::getDorvelinClient();
        if (client == nullptr) return TclObject(0);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!client->isReachable() && std::chrono::steady_clock::now() < deadline) {
            Tcl_TimerToken guard = Tcl_CreateTimerHandler(
                10, [](ClientData) {}, nullptr);
            Tcl_DoOneEvent(TCL_ALL_EVENTS);
            Tcl_DeleteTimerHandler(guard);
        }
        return TclObject(client->isReachable() ? 1 : 0);
    });
    TclObject::createCommand("test::updateStructure", [](const TclObject&) {
        DorvelinClient* client = DorvelinClient::getDorvelinClient();
        if (client == nullptr) Exception::throwException("no model builder");
        client->updateStructure();
        return TclObject();
    });
    TclObject::createCommand("test::newModel", [](const TclObject& arguments) {
        DorvelinClient* client = DorvelinClient::getDorvelinClient();
        if (client == nullptr) Exception::throwException("no model builder");
        client->newModel_ex(String(arguments.getElement(0).getString()),
                            String(arguments.getElement(1).getString()));
        return TclObject();
    });
}

}  // namespace

int main(int argc, char** argv) {
    static const browser_entry::EntrySettings settings = {
        {"Document", "Utilities:Files"}, true, nullptr, createTestCommands};
    return browser_entry::runBrowserEntry(argc, argv, settings);
}
