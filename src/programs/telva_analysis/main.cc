// The program telva_analysis: the analysis viewer (see AnalysisViewer.h).
#include "programs/telva_analysis/AnalysisViewer.h"

int main(int argc, char** argv) {
    return _jyx_telva_v2::ui::analysis::window::main::runAnalysisViewer(argc, argv);
}
