// The builder of the save-session dialog of an analysis window: the dialog
// in which the user names an analysis session and picks the directory it is
// saved in. Saving itself is the window's ("SaveAnalysisSessionCommand",
// AnalysisWindow::saveSession); the dialog's view runs it on the window.
//
// The window's "OpenSaveAnalysisDialogCommand" makes a document of type
// DocumentTypeSaveAnalysisDialog, builds it with this builder under the
// window and drops the builder. Build steps (DocumentBuilder.h's order):
//
//   createVariables     "WidgetName" "", "Title" "", "ParentWidgetName" = the
//                       window's "WidgetName" (the base builder's)
//   createOwnVariables  "WidgetName" back to "" (the build copied the
//                       window's), "SessionName" "", "TargetSaveDirectory" = the
//                       directory given, "ParentAnalysisWindow" = the
//                       window name given (strings)
//   createConstants     "HelpTopic" "TELVA_HELP_OPENING_SCREEN", then
//                       "Title" "Save Analysis Session"
//   createCommands      "HelpCommand", "AboutCommand", "HelpTopicsCommand",
//                       "OKCommand", "HideWindowCommand",
//                       "RaiseMainWindowCommand", then "DestroyCommand"
//   postBuild           ::UI::create_dialog_view
//                       v2::ui::analysis::window::SaveSession <identifier>;
//                       its result and any error are ignored (the dialog
//                       then has no view)
//
// Lifetime: the builder lives for one build; the two texts are copied into
// the dialog's variables. The dialog document is held by its view (the
// script library locks it while the dialog is shown); "DestroyCommand"
// removes the view's widget, after which nothing holds the document.
//
// Main thread only; every step may evaluate Tcl.
#ifndef UI_ANALYSIS_WINDOW_SAVEANALYSISDIALOGBUILDER_H
#define UI_ANALYSIS_WINDOW_SAVEANALYSISDIALOGBUILDER_H

#include "document/Document.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "object/Object.h"
#include "ui/analysis/window/Interfaces.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

class SaveAnalysisDialogBuilder : public _jyx_telva_v2::ui::BaseDocumentBuilder, public Interfaces {
  public:
    typedef _jyx_telva_utl::String String;

    // A builder of `dialog` (held weakly) for the window whose view is
    // `parentWindowName`, proposing `targetDirectory`.
    SaveAnalysisDialogBuilder(_jyx_telva_document::Document* dialog, const String& parentWindowName,
                              const String& targetDirectory);
    ~SaveAnalysisDialogBuilder() override;

    // A new dialog document (its creation recorded for replay), built under
    // `window` for the window's view `parentWindowName` and `targetDirectory`.
    // Answers the dialog; apart from its view's lock, the answer is the only
    // strong reference to it.
    static _jyx_telva_object::ObjRef<_jyx_telva_document::Document> open(
        _jyx_telva_document::Document* window, const String& parentWindowName,
        const String& targetDirectory);

  protected:
    void createOwnVariables() override;
    void createConstants() override;
    void createCommands() override;
    void postBuild() override;
    bool hasTitleSupport() override { return true; }
    bool hasDialogCommandSupport() override { return true; }
    bool hasHelpSupport() override { return true; }

  private:
    String parentWindowName;
    String targetDirectory;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_SAVEANALYSISDIALOGBUILDER_H
