// The base of the loader chain: the start-up path from Tk's (or Tcl's) main
// function to the running event loop.
//
// The chain is a single-inheritance ladder of levels:
//
//   utl::Initializer            drives doLoad; post-load work; run
//   loader::Loader              Tcl: library paths, rc file, ::libc_argv
//   itcl::loader::Loader        [incr Tcl] 3.4 and TclX 8.4
//   tk::loader::Loader          Tk (root window withdrawn)
//   ui::loader::Loader          [incr Tk] 3.4, Tix, Tktable, BLT
//   ...further levels           (documents, the application)
//
// Each level overrides preLoad (and may override postLoad) and calls its
// direct base's version first, so the work runs base first. A further level
// derives from ui::loader::Loader (or below), is default-constructible,
// reports failure by throwing an Exception pointer, and runs with the
// interpreter current and finalization held off.
//
// doLoad(interp), the whole start-up:
//   1. finalization is held off while the levels build the interpreter;
//   2. the interpreter becomes the current one and the process environment
//      follows Tcl's ::env (TclObject::initInterpreter);
//   3. preLoad and postLoad of the most derived level;
//   4. run, outside the hold: where it waits in the event loop for the life
//      of the process, objects are finalized there as anywhere else.
// postLoad here: the interpreter-deletion and exit handlers, the namespace
// ::Utilities, the version information, the utility commands,
// ::object::finalize, ::object::finalize_internal and _quickExit, the
// finalization timer, V2_IS_PURE_TCL, `source $V2_HOME/tcl/Basics/init.tcl`
// (an error there is not thrown), ::Application::initCurrentApplication with
// the application name, and in slave mode the connection to the master.
//
// Main thread only, before any other thread exists.
#ifndef LOADER_INITIALIZER_H
#define LOADER_INITIALIZER_H

#include <tcl.h>

#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace utl {

class Initializer {
  public:
    // Settings the program's entry binds for the life of its call.
    // The application name handed to the script library (null: none).
    static _jyx_telva_utl::LocalVariable<_jyx_telva_utl::String> currentApplicationName;
    // Slave mode: a master application drives the program.
    static _jyx_telva_utl::LocalVariable<bool> createSlaveIpc;
    // Published as V2_IS_PURE_TCL.
    static _jyx_telva_utl::LocalVariable<bool> isPureTcl;
    // Keep the process in its event loop in `run` when Tk is absent.
    static _jyx_telva_utl::LocalVariable<bool> waitForever;

    // Called (when set) as the interpreter is deleted and as Tcl exits.
    static void (*interpDeleteCallback)();

    virtual ~Initializer() {}

    // The start-up described above; 0 (TCL_OK). Exceptions pass through.
    // The first finalization pass can run once postLoad has returned.
    virtual int doLoad(Tcl_Interp* interp);
    // srand(getpid()).
    virtual void preLoad();
    // The post-load steps above, in order.
    virtual void postLoad();
    // Returns at once unless in slave mode or waitForever. Then, when Tk is
    // not loaded, runs the Tcl event loop for the life of the process
    // (`vwait` on a variable nobody sets, with a timer that re-arms itself
    // so the loop always has an event source).
    virtual void run();
    // Publishes THIS_PRODUCT_BUILD_INFO and THIS_PRODUCT_COPYRIGHT.
    virtual void initialize_version_info() = 0;

    // doLoad; a thrown Exception is printed on standard output and the
    // process ends with _exit(1) after every stream is flushed.
    int doLoad_or_exit(Tcl_Interp* interp);

    static void setInterpDeleteCallback(void (*callback)());
    // Removes the Tcl exit handler again.
    static void onExit();

    // Registered by postLoad. The deletion procedure calls the callback and
    // forgets the interpreter; the exit handler also halts the finalization
    // timer, so nothing of the program runs in a dying interpreter.
    static void interpDeleteProc(ClientData clientData, Tcl_Interp* interp);
    static void tclExitHandler(ClientData clientData);

    // The Tcl command "_quickExit ?returnCode?": ends the process at once
    // with _exit (no exit handlers, no flushing, no finalization); 0 without
    // an argument. A non-integer argument is a Tcl error.
    static int quickExitCommand(ClientData clientData, Tcl_Interp* interp, int objc,
                                Tcl_Obj* const objv[]);
};

}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // LOADER_INITIALIZER_H
