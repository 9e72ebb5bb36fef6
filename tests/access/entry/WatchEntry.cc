// A tclsh with the watch evaluator linked in: Tcl_Main whose initialisation
// registers the package V2watch as a static package, so that the script
// library's gdb/watch.tcl loads it with `load {} V2watch` (sanitizer
// builds, whose runtime a plain tclsh lacks, test the evaluator this way).
//
//   v2_watch_entry [script [argument ...]]
//
// Test command:
//   test::watchTypeName CODE   the type name (typeid) of the watch class
//                              that an access-type code gets, or "" for a
//                              code without a watch
#include <tcl.h>

#include "access/Watch.h"
#include "access/WatchEvaluator.h"
#include "access/WatchFactory.h"
#include "lambda/LambdaKinds.h"
#include "object/Object.h"
#include "types/LambdaAndType.h"

namespace {

using namespace _jyx_telva_v2;
using _jyx_telva_tcl::utl::TclObject;

TclObject watchTypeName(const TclObject& words) {
    int code = words.getElement(0).getInteger_ex();
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> path(
        new types::LambdaAndType(new lambda::FixedPointerLambda(4096), types::TypePointer()));
    _jyx_telva_object::ObjRef<access::watch::Watch> watch(
        access::watch::createWatch(path, code, 'x'));
    return TclObject(watch == nullptr ? "" : typeid(*watch).name());
}

int appInit(Tcl_Interp* interp) {
    if (Tcl_InitStubs(interp, "8.6", 0) == nullptr) return TCL_ERROR;
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    Tcl_StaticPackage(nullptr, "V2watch", V2watch_Init, nullptr);
    TclObject::initInterpreter(interp);
    TclObject::createCommand("test::watchTypeName", watchTypeName);
    return TCL_OK;
}

}  // namespace

int main(int argc, char** argv) {
    Tcl_FindExecutable(argv[0]);
    // Parenthesised: the real entry points, not the empty stubs table's.
    (Tcl_MainEx)(argc, argv, appInit, (Tcl_CreateInterp)());
    return 0;
}
