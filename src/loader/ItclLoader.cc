/*
 * Puts each package's library directory into the environment before requiring that package, whose
 * start-up looks for its scripts there; a failed require throws, skipping the rest.
 */
#include "loader/ItclLoader.h"

#include "tcl/TclObject.h"

namespace _jyx_telva_tcl {
namespace itcl {
namespace loader {

using utl::TclObject;

void Loader::preLoad() {
    _jyx_telva_tcl::loader::Loader::preLoad();
    TclObject::setenv("ITCL_LIBRARY", packageDirectory("itcl3.2"));
    requireTclPackage("Itcl", "3.4");
    TclObject::setenv("TCLX_LIBRARY", packageDirectory("tclX8.3"));
    requireTclPackage("Tclx", "8.4");
}

}  // namespace loader
}  // namespace itcl
}  // namespace _jyx_telva_tcl
