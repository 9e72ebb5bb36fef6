// The widget level of the loader chain (Initializer.h), the last one of the
// runtime: after Tk, ITK_LIBRARY := the package directory "itk3.2" and
// [incr Tk] 3.4; TKX_LIBRARY := "tkX8.3" (TkX itself no longer exists: it
// is skipped with a line on the debug stream); TIX_LIBRARY := "tix8.1" and
// Tix 8.4; Tktable 2.10; BLT_LIBRARY := "blt2.4" and BLT 2.5, linked into
// the program (Blt_Init) and registered as a static package so that a
// later `package require BLT` reuses the linked copy. Every program of the
// chain loads all of them, in this order, at start-up.
//
// Further levels (documents, the application) derive from this one.
#ifndef LOADER_UILOADER_H
#define LOADER_UILOADER_H

#include "loader/TkLoader.h"

namespace _jyx_telva_tcl {
namespace ui {
namespace loader {

class Loader : public tk::loader::Loader {
  public:
    void preLoad() override;
};

}  // namespace loader
}  // namespace ui
}  // namespace _jyx_telva_tcl

#endif  // LOADER_UILOADER_H
