// The Tk level of the loader chain (Initializer.h): after [incr Tcl] and
// TclX, TK_LIBRARY := the package directory "tk8.4", Tk itself (Tk_Init, and
// the Tk stubs for the program's own Tk calls), its `send` command deleted
// (no other client of the display can run Tcl in the program: the
// application leaves the display's registry of interpreters; a later
// `tk appname NAME` would register it again, and nothing calls it), and the
// root window withdrawn: the script library opens its own toplevels.
//
// call_Tk_Main is how the program starts: the entry calls it once with the
// application-initialisation procedure of its own level.
#ifndef LOADER_TKLOADER_H
#define LOADER_TKLOADER_H

#include <tcl.h>

#include "loader/ItclLoader.h"

namespace _jyx_telva_tcl {
namespace tk {
namespace loader {

class Loader : public itcl::loader::Loader {
  public:
    void preLoad() override;

    // Binds Shell::argv0/argv/argc to the command line for the call,
    // removes TCLLIBPATH, creates the interpreter and runs Tk's main function
    // with `appInit` (the arguments as ignoreArgv says). Tk's main function
    // ends the process when its event loop ends; 0 otherwise.
    static int call_Tk_Main(int argc, char** argv, int (*appInit)(Tcl_Interp*));
};

}  // namespace loader
}  // namespace tk
}  // namespace _jyx_telva_tcl

#endif  // LOADER_TKLOADER_H
