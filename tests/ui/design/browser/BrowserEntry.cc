// Test entry of the design browser: the program's loader chain with Tk,
// BLT and [incr Tk], the ::Document:: commands, the script library, a main
// document with a workspace, and test-only commands that write finished
// runs of test designs and open browsers on them as `v2_simulate browse
// SIMDIR` does (src/ui/design/DesignBrowser.h).
//
//   v2_ui_design_browser_entry script [argument ...]
//
// Test commands:
//   test::run DIR DESCRIPTION   writes a finished run into the directory DIR
//                               (made when missing): its stored variables
//                               (the executable DIR/top.x) and its design
//                               database made from the design DESCRIPTION
//                               (tools/v2-design/Description.h); none for
//                               an empty DESCRIPTION
//   test::browse DIR ?WIDGET?   the run of DIR loaded as a finished run
//                               (SimulationDocumentBuilder::load) and a
//                               browser opened on it (DesignBrowser::open,
//                               its view at WIDGET or in a toplevel of its
//                               own); answers the tree document's
//                               identifier; the test keeps the documents
//   test::filtering ID          the identifier of the browser's filtering
//                               document
//   test::release ID            drops the test's references to the
//                               browser ID and its run
#include <tcl.h>

#include <string>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "object/Finalizer.h"
#include "simulation/FinishedRunSupport.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "tcl/TclObject.h"
#include "ui/design/DesignBrowser.h"
#include "ui/tree/BrowserEntrySupport.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::simulation::builder::SimulationDocumentBuilder;
using _jyx_telva_v2::ui::design::DesignBrowser;

void createTestCommands() {
    TclObject::createCommand("test::run", [](const TclObject& arguments) {
        simulation_test::writeFinishedRun(arguments.getElement(0).getString(),
                                          arguments.getElement(1).getString());
        return TclObject();
    });
    TclObject::createCommand("test::browse", [](const TclObject& arguments) {
        ObjRef<Document> run(SimulationDocumentBuilder::load(
            String(arguments.getElement(0).getString()), nullptr, false, true));
        if (run == nullptr) Exception::throwException("cannot load the run");
        String widget(arguments.getElementCount() > 1 ? arguments.getElement(1).getString() : "");
        ObjRef<Document> tree(DesignBrowser::open(run, nullptr, widget));
        if (tree == nullptr) Exception::throwException("no browser");
        return TclObject(browser_entry::keepBrowser(tree, run));
    });
    browser_entry::createBrowserCommands(DesignBrowser::getFilteringDocument);
}

}  // namespace

int main(int argc, char** argv) {
    static const browser_entry::EntrySettings settings = {
        {"Document", "Utilities:Files"}, false, nullptr, createTestCommands};
    return browser_entry::runBrowserEntry(argc, argv, settings);
}
