// The two report tools' commands, each given its arguments as a main is
// (argv[0] the program, not looked at). Each returns the exit status: 0 the
// report is written; 1 the directory cannot be read, its database or
// summary file is damaged or the report cannot be written (one line on
// standard error naming the file, after what could be read is written); 2
// a wrong command line (one line on standard error). Both need the
// stand-alone interpreter (descriptors are Tcl lists; the summary file is
// read by the script library's reader).
//
//   telva_dump_events SIMDIR [-kind socket|attribute] [-name PATTERN]
//                     [-from N] [-to N] [-units U]
//   telva_summary_report SIMDIR [-name PATTERN]
#ifndef TELVA_REPORTS_COMMANDS_H
#define TELVA_REPORTS_COMMANDS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "telva-reports/ReportTools.h"

namespace _jyx_telva_v2 {
namespace report_tools {

// ---- telva_dump_events (DumpEvents.cc) ---------------------------------------------

struct DumpOptions {
    std::string directory;
    // "socket", "attribute", or empty: both.
    std::string kind;
    // A glob on the tracks' names; empty: every track.
    std::string pattern;
    // The range in `units`, both ends included; no end: the run's ends.
    bool hasFrom = false, hasTo = false;
    uint64_t from = 0, to = 0;
    // One of fs ps ns us ms s; empty: the run's default unit.
    std::string units;
};

extern const char* const kDumpUsage;
// Reads the command line; throws UsageError. `help` is set for --help.
DumpOptions parseDumpArguments(int argc, char** argv, bool& help);
// Writes the dump to `out`. Returns 0, or 1 with `problem` holding the one
// line to report (damage found: the items before it are written). Throws
// InputError when the directory cannot be read or the output written.
int dumpEvents(const DumpOptions& options, Output& out, std::string& problem);
int dumpEventsCommand(int argc, char** argv);

// ---- telva_summary_report (SummaryReport.cc) ----------------------------------------

struct SummaryOptions {
    std::string directory;
    std::string pattern;
};

extern const char* const kSummaryUsage;
SummaryOptions parseSummaryArguments(int argc, char** argv, bool& help);
// As dumpEvents. `home` is the script library (V2_HOME) whose
// tcl/v2/summary_report.tcl reads the summary file.
int summaryReport(const SummaryOptions& options, const std::string& home, Output& out,
                  std::string& problem);
int summaryReportCommand(int argc, char** argv);

// The script library: V2_HOME, else the one the tools were built with.
std::string scriptLibraryHome();

// Runs a command's body: a UsageError is one line and status 2, the problem
// line of a damaged input status 1 (other failures escape to the tool's
// main, tools/common/ToolMain.h).
int runCommand(const char* tool, const std::function<int(std::string& problem)>& body);
// The one line of the damage found: the first, and how many more.
std::string damageLine(const std::vector<std::string>& found);

}  // namespace report_tools
}  // namespace _jyx_telva_v2

#endif  // TELVA_REPORTS_COMMANDS_H
