// BLT's tree C interface, included the one way that compiles in C++:
// <bltTree.h> declares a structure member named `delete`.
#ifndef TCL_BLT_BLTTREEAPI_H
#define TCL_BLT_BLTTREEAPI_H

#include <tcl.h>

#define delete delete_
#include <bltTree.h>
#undef delete

#endif  // TCL_BLT_BLTTREEAPI_H
