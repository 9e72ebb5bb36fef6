// Test entry of the analysis reports dialog and its instance browser: the
// analysis viewer's loader level (Tk, BLT, ::Document::, the main document
// with its workspace and "OpenNewAnalysisWindowCommand"), the reports
// dialog registered with the analysis windows as the viewer does, and
// test-only commands.
//
//   v2_ui_analysis_report_dialog_entry script [argument ...]
//
// Test commands (documents are named by their identifiers):
//   test::run DIR DESCRIPTION   writes a finished run into DIR (made when
//                               missing): its stored variables and the
//                               design database of the design DESCRIPTION
//                               (tools/v2-design/Description.h)
//   test::window ?RUN?          a stand-in analysis window document under
//                               the main document, with the dialog's
//                               "OpenAnalysisReportsCommand"; with RUN (a
//                               run directory) a work-window document holding
//                               the loaded run under DocumentTypeSimulation
//                               is held under DocumentTypeWorkWindow
//   test::select WINDOW KIND DIR
//                               the window's selection: one simulation row
//                               (KIND "simulation"), one library row over a
//                               simulation-directory node ("library"), or a
//                               row of no such kind ("other") standing for
//                               DIR; KIND "none": nothing selected
//   test::timeParams WINDOW RESOLUTION TICKS
//                               the time parameters of the run of the
//                               window's work window (TimeParamsHolder::
//                               setValues, not cycles)
//   test::open WINDOW ?DIR?     runs "OpenAnalysisReportsCommand" on the
//                               window with "SimulationDirectoryArg" bound to
//                               DIR (unbound without DIR)
//   test::openDialog WINDOW DIR UNIT
//                               a dialog under WINDOW for DIR and UNIT
//                               (AnalysisReportsDialogBuilder); answers it
//   test::commandLine DIALOG    the printed command line Apply would run
//   test::validate DIALOG       1 or 0 (the message in "ErrorMessage")
//   test::timeAccepted TEXT     1 or 0
//   test::discharge             the deferred commands run now
//   test::release               drops the test's documents

#include <string>
#include <vector>

#include "document/Document.h"
#include "document/DocumentHolder.h"
#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "library_manager/LibraryNodes.h"
#include "loader/Loader.h"
#include "loader/TkLoader.h"
#include "object/SelectionModel.h"
#include "programs/telva_analysis/AnalysisViewer.h"
#include "simulation/FinishedRunSupport.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"
#include "simulation/TimeParamsHolder.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "types/TypesData.h"
#include "ui/analysis_report_dialog/AnalysisReportsDialog.h"
#include "ui/analysis_report_dialog/ReportRun.h"
#include "ui/mainwindow/MainWindowInterfaces.h"
#include "ui/simulationview/SimulationRows.h"
#include "ui/tree/RowMixins.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::simulation::SimulationSession;
using _jyx_telva_v2::simulation::builder::SimulationDocumentBuilder;
namespace reports = _jyx_telva_v2::ui::analysis_report_dialog;
typedef _jyx_telva_v2::simulation::Interfaces SimInterfaces;
typedef _jyx_telva_v2::ui::mainwindow::Interfaces MainInterfaces;

std::vector<ObjRef<_jyx_telva_object::Object>>& kept() {
    static auto* objects = new std::vector<ObjRef<_jyx_telva_object::Object>>;
    return *objects;
}

Document* documentArgument(const TclObject& arguments, int index) {
    Document* document = _jyx_telva_document::DocumentManager::singleton()->getDocument(
        arguments.getElement(index).getInteger_ex());
    if (document == nullptr) Exception::throwException("no such document");
    return document;
}

// A selection of at most one object.
class OneSelection : public _jyx_telva_object::SelectionModel {
  public:
    void getSelection(_jyx_telva_utl::Collector<_jyx_telva_object::Object*>& collector) override {
        if (selected != nullptr) collector.collect(selected);
    }
    bool empty() override { return selected == nullptr; }
    ObjRef<_jyx_telva_object::Object> selected;
};

// A library row over a library node.
class LibraryRow : public _jyx_telva_v2::ui::tree::ObjectWithTelvaAFSNode {
  public:
    explicit LibraryRow(_jyx_telva_v2::library_manager::TelvaAFSNode* node)
        : ObjectWithTelvaAFSNode(node) {}
};

// A row of no kind the dialog knows.
class OtherRow : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject {};

// A document with the standard window variables.
class WindowBuilder : public _jyx_telva_v2::ui::BaseDocumentBuilder {
  public:
    explicit WindowBuilder(Document* document) : BaseDocumentBuilder(document) {
        buildDocumentWorkspace();
    }

  protected:
    bool hasTitleSupport() override { return true; }
    void createCommands() override {
        BaseDocumentBuilder::createCommands();
        addTclCommand(reports::builder::OpenAnalysisReportsCommand::singleton(),
                      reports::builder::OpenAnalysisReportsCommand::ID,
                      "OpenAnalysisReportsCommand");
    }
};

Document* newDocument(const char* name, Document* parent) {
    static _jyx_telva_object::InterfaceID type;
    ObjRef<Document> document(Document::recordDocumentCreation(new Document(type, name)));
    WindowBuilder(document).doBuild(parent);
    kept().emplace_back(static_cast<Document*>(document));
    return document;
}

TclObject runCommand(const TclObject& arguments) {
    simulation_test::writeFinishedRun(arguments.getElement(0).getString(),
                                      arguments.getElement(1).getString());
    return TclObject();
}

TclObject windowCommand(const TclObject& arguments) {
    Document* window = newDocument("TestAnalysisWindow", Document::getMainDocument());
    window->addModel(_jyx_telva_object::SelectionModel::ID, new OneSelection);
    if (arguments.getElementCount() > 0) {
        ObjRef<Document> run(SimulationDocumentBuilder::load(
            String(arguments.getElement(0).getString()), nullptr, false, true));
        if (run == nullptr) Exception::throwException("cannot load the run");
        kept().emplace_back(static_cast<Document*>(run));
        Document* workWindow = newDocument("TestWorkWindow", Document::getMainDocument());
        workWindow->addModel(SimInterfaces::DocumentTypeSimulation, new DocumentHolder(run));
        window->addModel(MainInterfaces::DocumentTypeWorkWindow, new DocumentHolder(workWindow));
    }
    return TclObject(window->getID());
}

TclObject selectCommand(const TclObject& arguments) {
    Document* window = documentArgument(arguments, 0);
    auto* selection =
        dynamic_cast<OneSelection*>(window->getModel(_jyx_telva_object::SelectionModel::ID));
    if (selection == nullptr) Exception::throwException("no test selection");
    std::string kind = arguments.getElement(1).getString();
    String directory(arguments.getElement(2).getString(""));
    if (kind == "simulation") {
        selection->selected =
            new _jyx_telva_v2::ui::simulationview::SimulationRepresentativeNodeObject(directory,
                                                                                      nullptr);
    } else if (kind == "library") {
        selection->selected = new LibraryRow(
            new _jyx_telva_v2::library_manager::SimulationDirectoryAFSNode(nullptr, directory));
    } else if (kind == "other") {
        selection->selected = new OtherRow;
    } else {
        selection->selected = nullptr;
    }
    return TclObject();
}

TclObject openCommand(const TclObject& arguments) {
    Document* window = documentArgument(arguments, 0);
    auto* command = reports::builder::OpenAnalysisReportsCommand::singleton();
    if (arguments.getElementCount() > 1) {
        _jyx_telva_utl::Local<String> bound(
            reports::builder::OpenAnalysisReportsCommand::SimulationDirectoryArg,
            String(arguments.getElement(1).getString("")));
        command->execute(window);
    } else {
        command->execute(window);
    }
    return TclObject();
}

void createTestCommands() {
    TclObject::createCommand("test::run", runCommand);
    TclObject::createCommand("test::window", windowCommand);
    TclObject::createCommand("test::select", selectCommand);
    TclObject::createCommand("test::open", openCommand);
    TclObject::createCommand("test::timeParams", [](const TclObject& arguments) {
        Document* workWindow = SimInterfaces::getSubdocument(
            documentArgument(arguments, 0), MainInterfaces::DocumentTypeWorkWindow);
        SimulationSession* session = SimulationSession::getSimulationSession(
            SimInterfaces::getSubdocument(workWindow, SimInterfaces::DocumentTypeSimulation));
        if (session == nullptr ||
            _jyx_telva_v2::simulation::TimeParamsHolder::of(session) == nullptr)
            Exception::throwException("no run in the window's work window");
        _jyx_telva_v2::simulation::TimeParamsHolder::of(session)->setValues(
            arguments.getElement(1).getDouble_ex(),
            static_cast<unsigned long long>(arguments.getElement(2).getLongLong_ex()), false);
        return TclObject();
    });
    TclObject::createCommand("test::openDialog", [](const TclObject& arguments) {
        ObjRef<Document> dialog(reports::builder::OpenAnalysisReportsCommand::openDialog(
            documentArgument(arguments, 0), String(arguments.getElement(1).getString("")),
            String(arguments.getElement(2).getString(""))));
        return TclObject(dialog->getID());
    });
    TclObject::createCommand("test::commandLine", [](const TclObject& arguments) {
        Document* dialog = documentArgument(arguments, 0);
        return TclObject(
            reports::printReportCommandLine(
                reports::builder::AnalysisReportsDialogApplyCommand::makeReportCommand(dialog),
                true)
                .c_str());
    });
    TclObject::createCommand("test::validate", [](const TclObject& arguments) {
        Document* dialog = documentArgument(arguments, 0);
        return TclObject(
            reports::builder::AnalysisReportsDialogApplyCommand::singleton()->validate(dialog) ? 1
                                                                                               : 0);
    });
    TclObject::createCommand("test::timeAccepted", [](const TclObject& arguments) {
        return TclObject(reports::builder::AnalysisReportsDialogApplyCommand::isTimeAccepted(
                             String(arguments.getElement(0).getString("")))
                             ? 1
                             : 0);
    });
    TclObject::createCommand("test::discharge", [](const TclObject&) {
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        return TclObject();
    });
    TclObject::createCommand("test::release", [](const TclObject&) {
        kept().clear();
        return TclObject();
    });
}

// The viewer's level and the test commands.
class TestLevel : public _jyx_telva_v2::ui::analysis::window::main::impl::Loader {
  public:
    void postLoad() override {
        _jyx_telva_v2::ui::analysis::window::main::impl::Loader::postLoad();
        _jyx_telva_tcl::net::ConnectionManager::singleton();
        createTestCommands();
    }
};

}  // namespace

int main(int argc, char** argv) {
    using TclLevel = _jyx_telva_tcl::loader::Loader;
    _jyx_telva_utl::Local<bool> noScript(TclLevel::ignoreDefaultScript, true);
    reports::registerWithAnalysisWindows();
    return _jyx_telva_tcl::tk::loader::Loader::call_Tk_Main(argc, argv,
                                                            TclLevel::Local_Tcl_AppInit<TestLevel>);
}
