// The skeleton every command-line tool shares: its exit statuses, a failure
// reported as one line, and the stand-alone interpreter the libraries need.
//
//   int run(int argc, char** argv);           // the tool's own work
//   int main(int argc, char** argv) {
//       return tools::runTool("v2_wave_db", argc, argv, run, tools::Needs::Tcl);
//   }
//
// Exit statuses (each tool's usage text says them): 0 success; 1 a file
// cannot be read, is damaged or is refused, with one line "TOOL: ..." on
// standard error; 2 a wrong command line. A tool reports the failures it
// expects itself; whatever escapes it (an Exception, std::bad_alloc, any
// std::exception) is reported by runTool as that one line, with status 1.
//
// Every tool takes these as its one argument, before its own command line
// is read: "-h" and "--help" print its usage text on standard output,
// "--version" the line "TOOL (telva) VERSION" (status 0). runTool answers
// "--version" itself and hands "-h" to the tool as "--help", which each
// tool answers with its own usage text; a tool with a main of its own asks
// loneOption.
#ifndef COMMON_TOOLMAIN_H
#define COMMON_TOOLMAIN_H

#include <string>

#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace tools {

enum ExitStatus : int { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// What a tool needs set up before it runs.
enum class Needs {
    Nothing,
    Tcl,  // a stand-alone interpreter (tcl/StandaloneInterpreter.h), bound
          // as the current one: descriptors, file names and filters are Tcl
};

// What the one argument of a command line asks of every tool: its usage
// text ("-h", "--help"), its version line ("--version"), or nothing of
// these (any other command line, a second argument included).
enum class LoneOption { None, Help, Version };
LoneOption loneOption(int argc, char** argv);

// Prints the version line of `tool` ("v2_project (telva) 3.5.0") on
// standard output; returns kExitSuccess.
int printVersion(const char* tool);

// Writes "TOOL: MESSAGE" and a newline to standard error (after flushing
// standard output and SystemIO::out, so that the line follows what was
// printed) and returns kExitFailure.
int reportFailure(const char* tool, const std::string& message);

// Runs `body(argc, argv)` as the main of the tool `tool`: answers
// "--version" alone and passes "-h" alone on as "--help" (see the file
// comment), sets up what `needs` says (a Tcl library that cannot be set up
// is a failure), ignores
// SIGXFSZ (a write past the file-size limit is a failing write), runs the
// finalization pass after the body so its objects are destroyed, reports
// whatever escapes the body as the file comment says, flushes standard
// output and SystemIO::out, and returns the body's status.
int runTool(const char* tool, int argc, char** argv, int (*body)(int, char**),
            Needs needs = Needs::Nothing);

}  // namespace tools
}  // namespace _jyx_telva_v2

#endif  // COMMON_TOOLMAIN_H
