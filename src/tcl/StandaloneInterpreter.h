// A Tcl interpreter for a program that runs without the loader chain (the
// command-line tools, fuzz targets, benchmarks and test fixtures): the
// library's lists, file names and script-level filters need an interpreter
// and the stubs table, but no Tk and no script library.
//
//   StandaloneInterpreter tcl(argv[0]);      // throws when Tcl cannot start
//   ...                                       // TclObject works from here
//                                             // (the end unbinds and deletes)
//
// What a set-up does, in this order: Tcl_FindExecutable (once per process,
// with the first name given), the real Tcl_CreateInterp (parenthesised: the
// stubs table is empty until the first Tcl_InitStubs), Tcl_InitStubs for
// 8.6, Tcl_Init when asked (for programs that `source` scripts using Tcl's
// own library), and (unless asked not to) TclObject::initInterpreter, which
// makes it the current interpreter. Tk and BLT are the caller's to add on
// top.
#ifndef TCL_STANDALONEINTERPRETER_H
#define TCL_STANDALONEINTERPRETER_H

#include <tcl.h>

namespace _jyx_telva_tcl {
namespace utl {

// Whether a set-up also runs Tcl_Init (Tcl's own script library: `clock`,
// `auto_load`, `tcl_library`).
enum class TclInit { Skip, Run };
// Whether a set-up makes the new interpreter the current one (a test that
// makes a second interpreter beside the current one leaves it).
enum class Binding { MakeCurrent, LeaveCurrent };

// Makes, sets up and (by default) binds a new interpreter as the file
// comment says;
// `argv0` names the program for Tcl_FindExecutable (null: unknown). Null
// when the Tcl library cannot be set up (the current interpreter is left as
// it was; an interpreter made but refusing 8.6 cannot even be deleted
// without the stubs table and is left behind). The caller deletes the
// interpreter; a fixture that keeps it for the whole process never does.
Tcl_Interp* newStandaloneInterpreter(const char* argv0 = nullptr, TclInit init = TclInit::Skip,
                                     Binding binding = Binding::MakeCurrent);

// The interpreter of one scope: made by newStandaloneInterpreter, unbound
// (TclObject::initInterpreter(nullptr)) and deleted at the end.
class StandaloneInterpreter {
  public:
    // Throws an Exception "the Tcl 8.6 library cannot be set up" when
    // newStandaloneInterpreter answers null.
    explicit StandaloneInterpreter(const char* argv0 = nullptr, TclInit init = TclInit::Skip);
    ~StandaloneInterpreter();
    StandaloneInterpreter(const StandaloneInterpreter&) = delete;
    StandaloneInterpreter& operator=(const StandaloneInterpreter&) = delete;

    Tcl_Interp* get() const { return interp; }

  private:
    Tcl_Interp* interp;
};

}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_STANDALONEINTERPRETER_H
