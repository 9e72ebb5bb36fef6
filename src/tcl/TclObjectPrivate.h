// Helpers shared by the TclObject sources; not for other code.
#ifndef TCL_TCLOBJECTPRIVATE_H
#define TCL_TCLOBJECTPRIVATE_H

#include <tcl.h>

#include "tcl/TclObject.h"

namespace _jyx_telva_tcl {
namespace utl {
namespace impl {

// New objects (reference count 0) for the native values that the
// constructors and the list appends share.
Tcl_Obj* newCharObj(char c);                        // empty for NUL
Tcl_Obj* newTextObj(const char* s);                 // null as empty
Tcl_Obj* newUnsignedTextObj(unsigned long long v);  // decimal text
Tcl_Obj* newByteArrayObj(const _jyx_telva_utl::ByteBlock& block);
Tcl_Obj* newSymbolObj(const LispSymbol& symbol);  // ":S " + name

// Whether the environment variable UTL_TCL_TCLOBJECT_REPORT_ERRORS is "1",
// read at the first call with this `cache` (which starts at -1) and kept.
bool reportErrorsSwitch(int& cache);

// Whether the global ::Utilities::dontDisplayErrors of `interp` reads as
// true (missing or not a boolean: false).
bool dontDisplayErrors(Tcl_Interp* interp);

// Copies `n` element pointers and holds a reference to each for the life of
// the holder, so that they survive changes of the list they came from.
class HeldElements {
  public:
    HeldElements(int n, Tcl_Obj* const* elements);
    ~HeldElements();
    HeldElements(const HeldElements&) = delete;
    HeldElements& operator=(const HeldElements&) = delete;

    int count() const { return n; }
    Tcl_Obj* const* get() const { return elements; }

  private:
    int n;
    Tcl_Obj** elements;
    Tcl_Obj* inlineSpace[16];
};

}  // namespace impl
}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_TCLOBJECTPRIVATE_H
