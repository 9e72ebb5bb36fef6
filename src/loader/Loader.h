// The Tcl level of the loader chain (Initializer.h), the package-loading
// helpers of every level and the main-function wrappers.
//
// preLoad of this level, after the base's:
//   - TCL_LIBRARY and the Tcl variable tcl_library := the package directory
//     "tcl8.4", but only when it holds an init.tcl: Tcl 8.6 refuses to
//     start from a library directory without one;
//   - tcl_rcFileName := $TELVA_GENERIC_DIR/tcl/run.tcl, unless
//     ignoreDefaultScript;
//   - ::libc_argv := the whole real command line (Shell::argv);
//   - the package Tcl (Tcl_Init).
// A package directory is $V2_TOOLS_DIRECTORY/lib/<name> (a relative
// lib/<name> when the variable is unset or empty).
//
// Start-up failure: Local_Tcl_AppInit reports a failed start-up (a package
// that does not load, an exception of any level) on standard error with its
// message and ends the process with status 1. Left to Tk, a failure would
// be printed and followed by an empty event loop or by exit status 0.
#ifndef LOADER_LOADER_H
#define LOADER_LOADER_H

#include <tcl.h>

#include "loader/Initializer.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace loader {

class Loader : public utl::Initializer {
  public:
    // Hand Tk or Tcl only the program's name, not the arguments (the
    // interpreter then reads no script file from the command line).
    static _jyx_telva_utl::LocalVariable<bool> ignoreArgv;
    // Name no Tcl start-up file (tcl_rcFileName stays unset).
    static _jyx_telva_utl::LocalVariable<bool> ignoreDefaultScript;

    // Creates an interpreter when given none, sets up the Tcl stubs and runs
    // the chain (Initializer::doLoad). Throws when the stubs cannot be set
    // up.
    int doLoad(Tcl_Interp* interp) override;
    void preLoad() override;
    // THIS_PRODUCT_BUILD_INFO ("Built January 15, 2013. ...") and
    // THIS_PRODUCT_COPYRIGHT, through Tcl's ::env.
    void initialize_version_info() override;

    // Runs Tcl's main function (no Tk) with `appInit`; see call_Tk_Main.
    static int call_Tcl_Main(int argc, char** argv, int (*appInit)(Tcl_Interp*));

    // The application-initialisation procedure of level L: builds an L,
    // runs it and destroys it.
    template <class L>
    static int Local_Tcl_AppInit(Tcl_Interp* interp) {
        L level;
        return Local_Tcl_AppInit(interp, level);
    }
    // Runs `level` (doLoad) and answers TCL_OK; a failed start-up ends the
    // process (see the file comment).
    static int Local_Tcl_AppInit(Tcl_Interp* interp, Loader& level);
    // The same without ending the process: the doLoad result, or an Exception
    // thrown by it turned into TCL_ERROR with its lines as the result.
    static int runLevel(Tcl_Interp* interp, Loader& level);

    // Package loading in the current interpreter; failures throw.
    // Nothing when the package is present; otherwise `init`, then require.
    static void loadTclPackage(const char* name, int (*init)(Tcl_Interp*));
    // `init`, then require, present or not.
    static void loadBasicTclPackage(const char* name, int (*init)(Tcl_Interp*));
    // `package require name` (any version).
    static void requireTclPackage(const char* name);
    // `package require name version` (that major version, at least that).
    static void requireTclPackage(const char* name, const char* version);

    // $V2_TOOLS_DIRECTORY/lib/<name>.
    static _jyx_telva_utl::String packageDirectory(const char* name);

  protected:
    // The main-function wrappers' common part, for the life of the call:
    // Shell::argv0, argv and argc bound to the real command line, the
    // arguments to pass on chosen (ignoreArgv), TCLLIBPATH removed and Tcl
    // told where the executable is.
    class MainArguments {
      public:
        MainArguments(int argc, char** argv);
        MainArguments(const MainArguments&) = delete;
        MainArguments& operator=(const MainArguments&) = delete;

        int count;      // what Tcl or Tk is given
        char** vector;  // ends with a null pointer

      private:
        _jyx_telva_utl::Local<const char*> argv0;
        _jyx_telva_utl::Local<char**> argv;
        _jyx_telva_utl::Local<int> argc;
        char* programOnly[2];
    };
};

}  // namespace loader
}  // namespace _jyx_telva_tcl

#endif  // LOADER_LOADER_H
