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
// (posix_spawnp, found through PATH), its standard output opened on the
// report file (created or truncated), its standard input on /dev/null, in
// a session of its own, so that nothing in a directory, instance name or
// file name can become shell syntax. The caller does not wait; a thread of
// its own waits for the tool, so that no finished tool stays a zombie.
//
// A report file that cannot be opened, or a tool that cannot be started,
// is one line on standard error (as a shell would have written it); the
// dialog shows nothing. The tool's exit status is never seen.
//
// Main thread only (the debug and error streams).
#ifndef UI_ANALYSIS_REPORT_DIALOG_REPORTRUN_H
#define UI_ANALYSIS_REPORT_DIALOG_REPORTRUN_H

#include "utl/ShellCommand.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis_report_dialog {

// The printed command line: the words, then " >" and the output file when
// one is set, then " &" when `background`. Empty when there is no word.
_jyx_telva_utl::String printReportCommandLine(const _jyx_telva_utl::ShellCommand& command,
                                              bool background);

// Starts the command as described at the top; writes
// "system_background: " + printReportCommandLine(command, false) + "\n" to
// the debug stream first. Answers 0 when the tool was started, otherwise
// the error number (the line on standard error is written). A command
// without words starts nothing and answers EINVAL.
int startReportInBackground(const _jyx_telva_utl::ShellCommand& command);

}  // namespace analysis_report_dialog
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_REPORT_DIALOG_REPORTRUN_H
