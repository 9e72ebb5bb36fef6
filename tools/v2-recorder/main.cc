// v2_recorder: the recorder of a traced run. The simulated program starts it
// with a pipe as its standard input when the first trace mark is set and
// writes its records there (target/runtime/recording/Record.h); the recorder writes
// the run's binary script into the simulation directory the stream names
// (Recorder.h) and ends at the stream's end: the program's exit, or its
// kill, closes the pipe, so no recorder outlives its program.
//
//   v2_recorder              reads the records from standard input
//   v2_recorder --help
//
// The program's syncs (at its stops for the debugger) are answered on
// descriptor 3 when it is a pipe (Record.h: THE ANSWERS). Paths come
// through the stream, never the command line. Each problem is one
// line "v2_recorder: ..." on standard error. Exit status: 0 when the stream
// ended after a whole record; 1 when it was cut, damaged or the script could
// not be written (what was written before stays readable); 2 for a wrong
// command line.
#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "access/Light.h"
#include "common/ProbeSetup.h"
#include "common/ToolMain.h"
#include "utl/Exception.h"
#include "v2-recorder/RecordStream.h"
#include "v2-recorder/Recorder.h"

namespace {

const char kTool[] = "v2_recorder";

const char kUsage[] =
    "Usage: v2_recorder\n"
    "       v2_recorder --help\n"
    "\n"
    "The recorder of a traced run: reads the records the simulated program\n"
    "writes from standard input and writes the run's binary script into the\n"
    "simulation directory the records name, until the input ends.\n"
    "\n"
    "Exit status 0 when the input ended after a whole record; 1 when it was\n"
    "cut or damaged, or the script could not be written; 2 for a wrong\n"
    "command line.\n";

int run(std::vector<std::string> arguments) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (!arguments.empty()) {
        std::cerr << kTool << ": takes no arguments (the records name the paths)\n" << kUsage;
        return 2;
    }
    // An interrupt meant for the program's terminal must not cut the
    // recording short: the recorder ends with its input.
    std::signal(SIGINT, SIG_IGN);
    // Answers to the program's syncs go to its reply pipe, when it gave one
    // (a pipe at descriptor 3); one that closed ends the answers only.
    std::signal(SIGPIPE, SIG_IGN);
    int answers = -1;
    struct stat reply;
    if (fstat(_jyx_telva_v2::recorder::kReplyDescriptor, &reply) == 0 && S_ISFIFO(reply.st_mode)) {
        answers = _jyx_telva_v2::recorder::kReplyDescriptor;
        fcntl(answers, F_SETFD, FD_CLOEXEC);
    }
    _jyx_telva_utl::Local<int32_t> textLimit(_jyx_telva_v2::access::light::stringLimit, 256);
    _jyx_telva_utl::CExceptionHandler::initHandler();
    std::ostringstream errors;
    bool whole;
    {
        _jyx_telva_v2::recorder::RecordReader reader(std::cin);
        _jyx_telva_v2::recorder::Recorder recorder(errors, answers);
        whole = recorder.run(reader);
    }
    std::istringstream lines(errors.str());
    for (std::string line; std::getline(lines, line);) std::cerr << kTool << ": " << line << "\n";
    return whole ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return _jyx_telva_v2::tools::runProbe(kTool, argc, argv, run); }
