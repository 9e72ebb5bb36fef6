// The [incr Tcl] level of the loader chain (Initializer.h): after the Tcl
// level, ITCL_LIBRARY := the package directory "itcl3.2" and [incr Tcl] 3.4;
// TCLX_LIBRARY := "tclX8.3" and TclX 8.4. The versions are always named: a
// bare `package require Itcl` would pick [incr Tcl] 4 where it is installed,
// which [incr Tk] 3.4 cannot use.
#ifndef LOADER_ITCLLOADER_H
#define LOADER_ITCLLOADER_H

#include "loader/Loader.h"

namespace _jyx_telva_tcl {
namespace itcl {
namespace loader {

class Loader : public _jyx_telva_tcl::loader::Loader {
  public:
    void preLoad() override;
};

}  // namespace loader
}  // namespace itcl
}  // namespace _jyx_telva_tcl

#endif  // LOADER_ITCLLOADER_H
