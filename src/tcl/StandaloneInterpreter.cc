// The interpreter of programs without the loader chain (see the header).
#include "tcl/StandaloneInterpreter.h"

#include <mutex>

#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace _jyx_telva_tcl {
namespace utl {

Tcl_Interp* newStandaloneInterpreter(const char* argv0, TclInit init, Binding binding) {
    static std::once_flag found;
    std::call_once(found, [argv0] { Tcl_FindExecutable(argv0); });
    Tcl_Interp* interp = (Tcl_CreateInterp)();
    // Without the stubs table nothing can be called on it, not even the
    // deletion: an interpreter that does not take 8.6 is left behind.
    if (interp == nullptr || Tcl_InitStubs(interp, "8.6", 0) == nullptr) return nullptr;
    if (init == TclInit::Run && Tcl_Init(interp) != TCL_OK) {
        Tcl_DeleteInterp(interp);
        return nullptr;
    }
    if (binding == Binding::MakeCurrent) TclObject::initInterpreter(interp);
    return interp;
}

StandaloneInterpreter::StandaloneInterpreter(const char* argv0, TclInit init)
    : interp(newStandaloneInterpreter(argv0, init)) {
    if (interp == nullptr)
        _jyx_telva_utl::Exception::throwException("the Tcl 8.6 library cannot be set up");
}

StandaloneInterpreter::~StandaloneInterpreter() {
    TclObject::initInterpreter(nullptr);
    Tcl_DeleteInterp(interp);
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
