// The save-session dialog's builder (see SaveAnalysisDialogBuilder.h).
#include "ui/analysis/window/SaveAnalysisDialogBuilder.h"

#include "document/tcl/StandardCommands.h"
#include "tcl/TclList.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_utl::String;

namespace {

const char* text(const String& value) { return value.isNull() ? "" : value.c_str(); }

}  // namespace

SaveAnalysisDialogBuilder::SaveAnalysisDialogBuilder(Document* dialog,
                                                     const String& parentWindowName,
                                                     const String& targetDirectory)
    : BaseDocumentBuilder(dialog),
      parentWindowName(parentWindowName),
      targetDirectory(targetDirectory) {
    buildDocumentWorkspace();
}

SaveAnalysisDialogBuilder::~SaveAnalysisDialogBuilder() {}

ObjRef<Document> SaveAnalysisDialogBuilder::open(Document* window, const String& parentWindowName,
                                                 const String& targetDirectory) {
    ObjRef<Document> dialog(
        new Document(DocumentTypeSaveAnalysisDialog, "DocumentTypeSaveAnalysisDialog"));
    Document::recordDocumentCreation(dialog);
    SaveAnalysisDialogBuilder builder(dialog, parentWindowName, targetDirectory);
    builder.doBuild(window);
    return dialog;
}

void SaveAnalysisDialogBuilder::createOwnVariables() {
    BaseDocumentBuilder::createOwnVariables();
    // The build gave the dialog the window's widget as its own: until its
    // view names its own, it has none (its "DestroyCommand" must never take
    // the window's view down).
    setStringToModel(getDocument(), WidgetName, "");
    addTclStringVariable(SessionName, "SessionName", "");
    addTclStringVariable(TargetSaveDirectory, "TargetSaveDirectory", text(targetDirectory));
    addTclStringVariable(ParentAnalysisWindow, "ParentAnalysisWindow", text(parentWindowName));
}

void SaveAnalysisDialogBuilder::createConstants() {
    BaseDocumentBuilder::createConstants();
    setStringToModel(getDocument(), Title, "Save Analysis Session");
}

void SaveAnalysisDialogBuilder::createCommands() {
    BaseDocumentBuilder::createCommands();
    addTclCommand(_jyx_telva_document::tcl::DestroyCommand::singleton(),
                  _jyx_telva_document::tcl::DestroyCommand::ID, "DestroyCommand");
}

void SaveAnalysisDialogBuilder::postBuild() {
    BaseDocumentBuilder::postBuild();
    Document* dialog = getDocument();
    if (dialog == nullptr) return;
    TclList view;
    view << "::UI::create_dialog_view"
         << "v2::ui::analysis::window::SaveSession" << dialog->getID();
    // A dialog without a view is still a dialog: the failure is not ours to
    // report (the script library shows its own errors).
    view.eval();
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
