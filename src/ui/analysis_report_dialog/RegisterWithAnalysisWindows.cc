// The reports dialog's command joins the analysis windows
// (registerWithAnalysisWindows, AnalysisReportsDialog.h). Compiled alone:
// the window's header brings Tk's X11 names (None, Status ...), which the
// design handles' headers use as enumerators.
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis_report_dialog/AnalysisReportsDialog.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

void registerWithAnalysisWindows() {
    analysis::window::AnalysisWindow::addContributedCommand(
        builder::OpenAnalysisReportsCommand::singleton(), builder::OpenAnalysisReportsCommand::ID,
        "OpenAnalysisReportsCommand");
}

}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2
