// telva_dump_events: the events of a simulation directory as text
// (telva-reports/DumpEvents.cc; `telva_dump_events --help`).
#include "common/ToolMain.h"
#include "telva-reports/Commands.h"

int main(int argc, char** argv) {
    using namespace _jyx_telva_v2;
    return tools::runTool("telva_dump_events", argc, argv, report_tools::dumpEventsCommand,
                          tools::Needs::Tcl);
}
