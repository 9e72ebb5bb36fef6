// Static helpers on path texts, the file system, the user, the host,
// temporary files, variable substitution and assignment files.
//
// ShellUtilities has no state of its own apart from the process-wide values
// noted at each operation (recorded once, never freed). A null argument gives
// a null or false result, never an error; nothing here throws.
//
// Both "/" and the backslash count as separators when a path is examined;
// paths built here use "/".
//
// Every change made to the process (directories, links, temporary files) is
// logged as one line to the debug stream (SystemIO::debug).
#ifndef UTL_SHELLUTILITIES_H
#define UTL_SHELLUTILITIES_H

#include "utl/Collector.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

class StringBuffer;

class ShellUtilities {
  public:
    // ------------------------------------------------------------ debugging

    // Whether `TELVA_DEBUG_INVOKER` began with "1" when this was first asked
    // (computed once; later changes of the variable change nothing).
    static bool isDebuggingInvoker();
};

}  // namespace _jyx_telva_utl

#endif  // UTL_SHELLUTILITIES_H
