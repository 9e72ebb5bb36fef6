// The product's version: the one the program's build information names
// (THIS_PRODUCT_BUILD_INFO, loader/Loader.cc) and every tool's --version
// prints (tools/common/ToolMain.h). A macro, so that it joins the literals
// around it.
#ifndef UTL_PRODUCTVERSION_H
#define UTL_PRODUCTVERSION_H

#define V2_PRODUCT_VERSION "3.5.0"

#endif  // UTL_PRODUCTVERSION_H
