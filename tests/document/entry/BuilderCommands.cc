// Test commands of the document test entry for documents made by a builder,
// the standard commands and the busy windows.
//
//   test::build TYPE ?OPTION VALUE ...?  a document of type TYPE built by a
//                                        DocumentBuilder (its creation
//                                        recorded, its workspace, the base's
//                                        variables, "DocumentBuilt"), kept
//                                        alive by the test; answers its
//                                        identifier. Options:
//       -parent ID                       the parent (default: the main
//                                        document, whose top-level list it
//                                        then joins; "" for none)
//       -widget PATH                     a "WidgetName" string variable
//       -strings {NAME VALUE ...}        string variables
//       -table {NAME COLUMNS VALUES}     a table array variable
//       -standard 1                      "ErrorMessage", "DocumentFile",
//                                        "ReadDocumentDialogInitialFile",
//                                        "ReadDocumentDialogTitle",
//                                        "ReadDocumentDialogTypes" and the
//                                        commands ReadDocumentCommand,
//                                        ReadDocumentDialog,
//                                        WriteDocumentCommand, HelpCommand,
//                                        RaiseCommand, HideWindowCommand and
//                                        DestroyCommand, each under its class
//                                        name
//   test::table ID NAME OP ?ARG ...?     the table array model NAME: setValue
//                                        VALUES, set VALUE ROW COLUMN (each
//                                        answering 1 or 0), data (getData;
//                                        "<null>" for null)
//   test::busyDelay MS SCRIPT            evaluates SCRIPT at global level
//                                        with the busy delay bound to MS;
//                                        answers its result
//   test::busyState                      {after_id busyWindows blockedWindows}
#include <string>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/StandardCommandsSupport.h"
#include "document/entry/Entry.h"
#include "document/tcl/BusyWindows.h"
#include "document/tcl/CompoundVariableModel.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/StandardCommands.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/TableArrayVariableModel.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace document_entry {
namespace {

using namespace _jyx_telva_document;
using namespace _jyx_telva_document::tcl;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

class TestBuilder : public DocumentBuilder {
  public:
    TestBuilder(Document* document, const TclObject& options)
        : DocumentBuilder(document), options(options) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        typedef StandardInterfaces S;
        TclObject widget = option("-widget");
        if (!widget.isNull()) addTclStringVariable(S::WidgetName, "WidgetName", widget.getString());
        TclObject strings = option("-strings");
        for (int i = 0; i + 1 < strings.getElementCount(); i += 2) {
            std::string name = strings.getElement(i).getString();
            addTclStringVariable(interfaceNamed(name), name.c_str(),
                                 strings.getElement(i + 1).getString());
        }
        TclObject table = option("-table");
        if (!table.isNull()) {
            std::string name = table.getElement(0).getString();
            addTclTableArrayVariable(interfaceNamed(name), name.c_str(), table.getElement(2),
                                     table.getElement(1).getInteger_ex());
        }
        if (!standard()) return;
        addTclStringVariable(S::ErrorMessage, "ErrorMessage", "");
        addTclStringVariable(S::DocumentFile, "DocumentFile", "");
        addTclStringVariable(S::ReadDocumentDialogInitialFile, "ReadDocumentDialogInitialFile", "");
        addTclStringVariable(S::ReadDocumentDialogTitle, "ReadDocumentDialogTitle", "Read");
        addTclListVariable(S::ReadDocumentDialogTypes, "ReadDocumentDialogTypes");
    }
    void createCommands() override {
        if (!standard()) return;
        document_test::addStandardCommands(*this);
    }

  private:
    // The value of an option; null when not given.
    TclObject option(const char* name) const {
        for (int i = 0; i + 1 < options.getElementCount(); i += 2) {
            if (std::string(options.getElement(i).getString()) == name) {
                return options.getElement(i + 1);
            }
        }
        return TclObject();
    }
    bool standard() const { return option("-standard").getBoolean(false); }

    TclObject options;
};

TclObject build(const TclObject& arguments) {
    std::string type = word(arguments, 0);
    TclObject options;
    options.makeEmptyList();
    for (int i = 1; i < arguments.getElementCount(); ++i) options << arguments.getElement(i);
    if (options.getElementCount() % 2 != 0) Exception::throwException("options come in pairs");
    Document* parent = Document::getMainDocument();
    for (int i = 0; i < options.getElementCount(); i += 2) {
        if (std::string(options.getElement(i).getString()) != "-parent") continue;
        TclObject id = options.getElement(i + 1);
        parent = id.isEmpty() ? nullptr : documentArgument(TclObject() << id, 0);
    }
    auto* document = new Document(interfaceNamed("type " + type), String(type.c_str()));
    keepDocument(document);
    Document::recordDocumentCreation(document);
    TestBuilder(document, options).doBuild(parent);
    return TclObject(document->getID());
}

TclObject tableCommand(const TclObject& arguments) {
    Document* document = documentArgument(arguments, 0);
    auto* model =
        dynamic_cast<TableArrayVariableModel*>(document->getModel(word(arguments, 1).c_str()));
    if (model == nullptr) Exception::throwException("no such table");
    std::string op = word(arguments, 2);
    if (op == "setValue") return TclObject(model->setValue(arguments.getElement(3)) ? 1 : 0);
    if (op == "set") {
        return TclObject(model->set(arguments.getElement(3).getString(),
                                    arguments.getElement(4).getInteger_ex(),
                                    arguments.getElement(5).getInteger_ex())
                             ? 1
                             : 0);
    }
    if (op == "data") {
        TclObject data = model->getData();
        return data.isNull() ? TclObject("<null>") : data;
    }
    Exception::throwException("unknown table operation");
}

TclObject busyDelay(const TclObject& arguments) {
    _jyx_telva_utl::Local<int> delay(AppBusy::busy_delay, arguments.getElement(0).getInteger_ex());
    TclObject script;
    script << "uplevel"
           << "#0" << arguments.getElement(1);
    return script.eval_ex();
}

TclObject busyState(const TclObject&) {
    TclObject state;
    typedef _jyx_telva_document::tcl::impl::CursorListener Listener;
    state << Listener::after_id() << Listener::busyWindows() << Listener::blockedWindows();
    return state;
}

}  // namespace

void createBuilderTestCommands() {
    TclObject::createCommand("test::build", build);
    TclObject::createCommand("test::table", tableCommand);
    TclObject::createCommand("test::busyDelay", busyDelay);
    TclObject::createCommand("test::busyState", busyState);
}

}  // namespace document_entry
