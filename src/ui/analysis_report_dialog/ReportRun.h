// Starting a report tool in the background, with its standard output
// written to the report file.
//
// The reports dialog assembles the tool's words as a ShellCommand
// (utl/ShellCommand.h) with its stdoutFile set, and prints it with the
// shell's quoting rules of ShellCommand::printArgument:
//
//   telva_dump_events /runs/r1 -kind attribute -name 'top.cpu*' -units ns > /tmp/rep.txt &
//
// That line is what the user sees (and the debug stream's
// "system_background: " line, which omits the " &"), but it is never given
// to a shell: the tool is started with its words as an argument vector
// (posix_spawnp, found through PATH), its standard input on /dev/null, in a
// session of its own, so that nothing in a directory, instance name or file
// name can become shell syntax. The caller does not wait; a thread of its
// own waits for the tool, so that no finished tool stays a zombie.
//
// The report appears whole or not at all: the tool writes into a file of
// its own beside the report file (REPORT.partial-XXXXXX), which is renamed
// onto the report file when the tool ends with status 0 (taking the mode
// of the file it replaces) and removed otherwise, so that a failed run
// leaves neither a half-written report nor an empty one, and an existing
// report as it was. A report file that is no regular file (a device, a
// FIFO) is written in place. A report file that cannot be written (its
// folder missing or not writable, the file read-only or a folder), or a
// tool that cannot be started, is refused at once with one line on standard
// error ("Cannot write the report to FILE: REASON", "TOOL: cannot start:
// REASON", as a shell would have written them).
//
// With a `done` callback the tool's standard error is collected (and passed
// on to the program's own at the end) and `done` is told on the main thread,
// from Tcl's event loop, what became of the run: "Report written to FILE.",
// or the last line the tool wrote on its standard error, or how it ended
// ("TOOL ended with status N", "TOOL was stopped by signal N"). Without one
// the tool writes on the program's standard error itself and nothing is
// told. A run still going when the program ends leaves no file of its own
// behind.
//
// Main thread only (the debug and error streams, Tcl's event loop).
#ifndef UI_ANALYSIS_REPORT_DIALOG_REPORTRUN_H
#define UI_ANALYSIS_REPORT_DIALOG_REPORTRUN_H

#include <functional>
#include <string>

#include "utl/ShellCommand.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

// The printed command line: the words, then " >" and the output file when
// one is set, then " &" when `background`. Empty when there is no word.
_jyx_telva_utl::String printReportCommandLine(const _jyx_telva_utl::ShellCommand& command,
                                              bool background);

// What became of a report run (see the top).
struct ReportOutcome {
    bool written = false;
    // The line to show: the confirmation, or why there is no report.
    std::string message;
    // Whether the message is the tool's own line (it also reached the
    // program's standard error).
    bool fromTool = false;
};
typedef std::function<void(const ReportOutcome&)> ReportDone;

// Starts the command as described at the top; writes
// "system_background: " + printReportCommandLine(command, false) + "\n" to
// the debug stream first. Answers 0 when the tool was started, otherwise
// the error number, with the line on standard error written and, when
// `failure` is not null, put there too (`done` is then never told). A
// command without words starts nothing and answers EINVAL.
int startReportInBackground(const _jyx_telva_utl::ShellCommand& command,
                            const ReportDone& done = ReportDone(), std::string* failure = nullptr);

}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_REPORT_DIALOG_REPORTRUN_H
