// Test-only commands over analysis windows' objects (see ObjectCommands.h).
#include "ui/entry/ObjectCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/ReportRows.h"
#include "ui/analysis/window/ReportTableUnit.h"
#include "ui/entry/EntryArguments.h"
#include "utl/Exception.h"

namespace testentry {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::analog_db::AnalogDatabaseLineKind;
using _jyx_telva_v2::ui::analysis::window::AnalysisWindow;
using _jyx_telva_v2::ui::analysis::window::ReportTableNodeObject;

namespace {

// Each flag is appended as its own element, so true and false answer the two-element list "1 0".
TclObject pair(bool a, bool b) {
    TclObject answer;
    answer << (a ? 1 : 0) << (b ? 1 : 0);
    return answer;
}

// The names must match exactly, case included. The reference is to a static member of
// AnalysisWindow, not to a local, so it outlives the call.
const AnalysisWindow::DocumentTypeID& reportType(const std::string& name) {
    if (name == "DocumentTypeReportTable") return AnalysisWindow::DocumentTypeReportTable;
    if (name == "DocumentTypeAttrReportTable") return AnalysisWindow::DocumentTypeAttrReportTable;
    if (name == "DocumentTypePowerReportTable") return AnalysisWindow::DocumentTypePowerReportTable;
    Exception::throwException("no such report table");
}

// Commands are shared singletons, so the caller runs the returned pointer but must not delete it.
_jyx_telva_document::Command* reportCommand(const std::string& name) {
    using Unit = _jyx_telva_v2::ui::analysis::window::ReportTableUnit;
    if (name == "ShowSelectedLinesCommand") return Unit::ShowSelectedLinesCommand::singleton();
    if (name == "RemoveSelectedObjectsCommand")
        return Unit::RemoveSelectedObjectsCommand::singleton();
    if (name == "DetailThroughputTransactionsCommand")
        return Unit::DetailThroughputTransactionsCommand::singleton();
    if (name == "DetailThroughputDataCommand")
        return Unit::DetailThroughputDataCommand::singleton();
    if (name == "DetailPowerCommand") return Unit::DetailPowerCommand::singleton();
    Exception::throwException("no such report table command");
}

// Element 0 is the operation, element 1 usually a document identifier, element 2 the operation's
// argument and element 3 a flag. The checks run from the least demanding operation to those that
// need an analysis window, so their order matters.
TclObject objectsCommand(const TclObject& arguments) {
    std::string operation = arguments.getElement(0).getString("");
    // Must come before the document lookup, because element 1 is here the number to format, not an
    // identifier.
    if (operation == "format")
        return TclObject(
            ReportTableNodeObject::convertLdoubleToString(arguments.getElement(1).getLDouble_ex()));
    Document* document = _jyx_telva_document::DocumentManager::singleton()->getDocument(
        arguments.getElement(1).getInteger_ex());
    // Handled before the cast below, since the command takes a plain Document and the identifier
    // need not name an analysis window.
    if (operation == "runReportCommand") {
        reportCommand(arguments.getElement(2).getString(""))->execute(document);
        return TclObject();
    }
    // A dynamic_cast of a null pointer gives null, so an unknown identifier and a document of
    // another type end in the same error.
    auto* window = dynamic_cast<AnalysisWindow*>(document);
    if (window == nullptr) Exception::throwException("no such analysis window");
    TclObject argument = arguments.getElement(2);
    std::string word = argument.getString("");
    if (operation == "add") {
        window->addObjects(argument, arguments.getElement(3).getBoolean_ex());
    } else if (operation == "remove") {
        window->removeObjects(argument);
    } else if (operation == "requests") {
        window->makeRequests();
    } else if (operation == "lines") {
        // Sorting makes the answer independent of the container's own order, so a script can
        // compare it as text.
        return sorted(window->getDatabaseSet().getLines());
    } else if (operation == "average") {
        // The argument is itself a list of a text, a descriptor and one or two line kinds. The
        // second kind falls back to 0, so {run d 2} passes kinds 2 and 0.
        return TclObject(double(window->getAverageValue(
            String(argument.getElement(0).getString("")), argument.getElement(1),
            AnalogDatabaseLineKind(argument.getElement(2).getInteger_ex()),
            AnalogDatabaseLineKind(argument.getElement(3).getInteger(0)))));
    } else if (operation == "hasValues") {
        return TclObject(window->getDatabaseSet().hasValues(String(word.c_str())) ? 1 : 0);
    } else if (operation == "detail") {
        // Both start as false, so a flag the window leaves untouched is answered as 0.
        bool a = false, b = false;
        if (word == "power")
            window->getDetailPowerViewsToShow(a, b);
        else
            window->getDetailThroughputViewsToShow(a, b);
        return pair(a, b);
    } else if (operation == "detailed") {
        // Read before the word is examined, so all three variants need the flag. Words other than
        // "power" and "data" select the transactions.
        bool force = arguments.getElement(3).getBoolean_ex();
        if (word == "power")
            window->addObjectsForDetailPower(force);
        else if (word == "data")
            window->addObjectsForDetailThroughputData(force);
        else
            window->addObjectsForDetailThroughputTransactions(force);
    } else if (operation == "selected") {
        // An unknown table name throws in reportType, before the window is asked.
        return window->getSelectedObjectsInReportTable(reportType(word));
    } else if (operation == "selectedInfo") {
        return window->getSelectedObjectsWithInfoInReportTable(reportType(word));
    } else {
        // Reached only with a valid window; a wrong identifier is reported first, even when the
        // operation is unknown too.
        Exception::throwException("unknown test::objects operation");
    }
    // Operations that only change the window answer an empty result.
    return TclObject();
}

}  // namespace

void createObjectTestCommands() { TclObject::createCommand("test::objects", objectsCommand); }

}  // namespace testentry
