#include "loader/TkLoader.h"

#include <tk.h>

#include <cstdlib>
#include <string>

#include "tcl/TclObject.h"
#include "utl/Env.h"
#include "utl/Exception.h"

namespace _jyx_telva_tcl {
namespace tk {
namespace loader {

using utl::TclObject;

void Loader::preLoad() {
    itcl::loader::Loader::preLoad();
    // Through the environment service: it skips the write when the process
    // already holds the value.
    _jyx_telva_utl::Env::setenv("TK_LIBRARY", packageDirectory("tk8.4"));
    try {
        loadBasicTclPackage("Tk", Tk_Init);
    } catch (_jyx_telva_utl::Exception* e) {
        // Tk's own words ("couldn't connect to display") say nothing of
        // what to set.
        std::string why = e->toOneLine().c_str();
        if (why.find("connect to display") == std::string::npos &&
            why.find("no display name") == std::string::npos)
            throw;
        const char* display = std::getenv("DISPLAY");
        std::string message =
            display != nullptr && *display != '\0'
                ? "no display: the display \"" + std::string(display) +
                      "\" cannot be opened (set DISPLAY to a running X display, or run the "
                      "program under a virtual one: xvfb-run -a ...)"
                : std::string(
                      "no display: DISPLAY is not set (set DISPLAY, or run the program "
                      "under a virtual display: xvfb-run -a ...)");
        _jyx_telva_utl::Exception::throwException(message.c_str());
    }
    if (Tk_InitStubs(TclObject::getInterpreter(), "8.6", 0) == nullptr) {
        _jyx_telva_utl::Exception::throwException("Error initializing the Tk stubs");
    }
    // Tk's send would let any client of the display run Tcl in this
    // program. Deleting the command takes the application's name out of
    // the display's registry of interpreters, and with it every way in:
    // sends to it are answered "no application named ...". Only the
    // connections the program opens itself (tcl/net) drive it.
    TclObject withoutSend;
    withoutSend << "rename"
                << "send"
                << "";
    withoutSend.eval();  // no send command (a Tk without it): nothing to switch off
    TclObject withdraw;
    withdraw << "wm"
             << "withdraw"
             << ".";
    withdraw.eval();
}

int Loader::call_Tk_Main(int argc, char** argv, int (*appInit)(Tcl_Interp*)) {
    MainArguments arguments(argc, argv);
    // Parenthesised: the library's own entry, not the stubs table's (which
    // is empty before the first interpreter).
    Tcl_Interp* interp = (Tcl_CreateInterp)();
    Tk_MainEx(arguments.count, arguments.vector, appInit, interp);
    return 0;
}

}  // namespace loader
}  // namespace tk
}  // namespace _jyx_telva_tcl
