/*
 * Brings the widget packages up in sequence, exporting a package's library directory before its
 * initialisation, which may read it.
 */
#include "loader/UiLoader.h"

#include "tcl/TclObject.h"
#include "utl/SystemIO.h"

// BLT exports these without declaring them anywhere.
extern "C" {
int Blt_Init(Tcl_Interp* interp);
int Blt_SafeInit(Tcl_Interp* interp);
}

namespace _jyx_telva_tcl {
namespace ui {
namespace loader {

using utl::TclObject;

void Loader::preLoad() {
    // Tk must be up first, since the packages below extend it.
    tk::loader::Loader::preLoad();
    TclObject::setenv("ITK_LIBRARY", packageDirectory("itk3.2"));
    requireTclPackage("Itk", "3.4");
    TclObject::setenv("TKX_LIBRARY", packageDirectory("tkX8.3"));
    V2_DEBUG(loader) << "Skipping package Tkx: it is not available with Tk 8.6\n";
    TclObject::setenv("TIX_LIBRARY", packageDirectory("tix8.1"));
    requireTclPackage("Tix", "8.4");
    requireTclPackage("Tktable", "2.10");
    TclObject::setenv("BLT_LIBRARY", packageDirectory("blt2.4"));
    loadTclPackage("BLT", Blt_Init);
    // Passing the interpreter marks BLT as already loaded there, so a later load skips Blt_Init;
    // safe interpreters get Blt_SafeInit.
    Tcl_StaticPackage(TclObject::getInterpreter(), "BLT", Blt_Init, Blt_SafeInit);
}

}  // namespace loader
}  // namespace ui
}  // namespace _jyx_telva_tcl
