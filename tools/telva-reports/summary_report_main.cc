// telva_summary_report: the summary of a simulation directory as text
// (telva-reports/SummaryReport.cc; `telva_summary_report --help`).
#include "common/ToolMain.h"
#include "telva-reports/Commands.h"

int main(int argc, char** argv) {
    using namespace _jyx_telva_v2;
    return tools::runTool("telva_summary_report", argc, argv, report_tools::summaryReportCommand,
                          tools::Needs::Tcl);
}
