// Helpers shared by the sources of the utility commands; not for other code.
#ifndef TCL_UTILITYCOMMANDSPRIVATE_H
#define TCL_UTILITYCOMMANDSPRIVATE_H

#include <tcl.h>

#include "object/Finalizer.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_tcl {
namespace utl {
namespace impl {

// What a command procedure of the program binds for its call: the calling
// interpreter as the current one, and finalization held off.
class CommandScope {
  public:
    explicit CommandScope(Tcl_Interp* interp)
        : calling(currentInterp, interp),
          noFinalization(_jyx_telva_object::Finalizer::getPreventFinalization(), true) {}

  private:
    _jyx_telva_utl::Local<Tcl_Interp*> calling;
    _jyx_telva_utl::Local<bool> noFinalization;
};

// The wrong-number error of a string command: wrong # args: should be
// "<command> <usage>" (the command word alone for a null usage).
int stringWrongArgs(Tcl_Interp* interp, const char* command, const char* usage);

// The text (copied) as the result; TCL_OK / TCL_ERROR.
int stringResult(Tcl_Interp* interp, const char* text);
int stringError(Tcl_Interp* interp, const char* text);

}  // namespace impl
}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_UTILITYCOMMANDSPRIVATE_H
