// v2_converter: the wave-database converter a run starts (through the
// installation's launcher: invoke.exe -exename v2.wave_db.converter.main).
//
//   v2_converter
//   v2_converter --help
//
// It connects back to the program that started it (MASTER_SERVER_HOST,
// MASTER_SERVER_PORT, MASTER_SERVER_SECRET in its environment, the
// script library's slave connection) as "WaveDbConverter", serves the
// converter protocol until that connection closes, and ends. It converts
// nothing yet: each request is logged and answered (the installation's
// tcl/v2/wave_db/converter.tcl says how).
//
//   ::v2::wave_db::converter::add_tracks FLAG TRACKS   logged; answers nothing
//   ::v2::wave_db::converter::update VALUE             logged; answers nothing,
//       then calls back ::v2::simulation::wave_db_updated {VALUE 0} {}
//       (posted: the callback follows the answer)
//   ::v2::wave_db::converter::cancel                   logged; answers nothing
//   ::v2::wave_db::converter::callback COMMAND ARG...  calls COMMAND ARG...
//       back in the program and answers {ok RESULT} or {error MESSAGE}
//       (what a test orders the converter to send)
//
// A FLAG that is no boolean, or a VALUE that is no unsigned 64-bit integer,
// is the request's error. With V2_CONVERTER_LOG naming a file, the
// converter writes to it (made anew), one Tcl list per line: first
// {environment NAME VALUE ...} with the CONVERTER_ variables it was started
// with (those set, in the order of the protocol), then {add_tracks FLAG
// TRACKS}, {update VALUE} and {cancel} as they arrive.
//
// Exit status: 0 when the program closed the connection; 1 when V2_HOME is
// not set, the script library does not load or the program cannot be
// reached (one line "v2_converter: ..." on standard error); 2 for a wrong
// command line.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/ToolMain.h"
#include "tcl/StandaloneInterpreter.h"

namespace {

const char* kTool = "v2_converter";

const char* kUsage =
    "usage: v2_converter\n"
    "       v2_converter --help\n"
    "The wave-database converter of a run: connects back to the program that\n"
    "started it as \"WaveDbConverter\" and serves add_tracks, update and cancel\n"
    "until the connection closes (it converts nothing yet). V2_HOME names the\n"
    "installation; V2_CONVERTER_LOG, when set, a file that logs the requests.\n"
    "Exit status: 0 done; 1 failure; 2 wrong command line.\n";

// The converter's side of the protocol: the installation's package
// v2:wave_db:converter.
const char* kScript =
    "source [file join $::env(V2_HOME) tcl Basics init.tcl]\n"
    "pelmar_package_require v2:wave_db:converter\n"
    "::v2::wave_db::converter::main\n";

int run(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return _jyx_telva_v2::tools::kExitSuccess;
    }
    if (argc != 1) {
        std::cerr << kUsage;
        return _jyx_telva_v2::tools::kExitUsage;
    }
    const char* home = std::getenv("V2_HOME");
    if (home == nullptr || *home == '\0')
        return _jyx_telva_v2::tools::reportFailure(kTool, "V2_HOME does not name the installation");
    _jyx_telva_tcl::utl::StandaloneInterpreter interpreter(argv[0],
                                                           _jyx_telva_tcl::utl::TclInit::Run);
    Tcl_Interp* interp = interpreter.get();
    if (Tcl_EvalEx(interp, kScript, -1, TCL_EVAL_GLOBAL) != TCL_OK)
        return _jyx_telva_v2::tools::reportFailure(kTool, Tcl_GetStringResult(interp));
    return _jyx_telva_v2::tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) { return _jyx_telva_v2::tools::runTool(kTool, argc, argv, run); }
