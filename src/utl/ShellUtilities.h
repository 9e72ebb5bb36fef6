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

    // ------------------------------------------------------------ variable substitution
    //
    // References are replaced the way the Bourne shell does, without running
    // one, asking `getter` for the values (a null value inserts nothing):
    //   $NAME      the longest run of letters, digits and "_" (may be empty)
    //   ${NAME} $(NAME)  either closing bracket closes either form; the name
    //              may itself hold references; an unclosed one still looks
    //              its name up
    //   $$         one "$";  a "$" at the very end is dropped
    // Brackets that close nothing stay in the text.

    // The substituted text; null for a null text.
    static String substituteEnvVariables(const char* text, const StringGetter& getter);
    // One scanning step: appends the substituted text to `out` and returns
    // where the scan stopped: at a closing bracket that closes nothing opened
    // in this step (not appended), or null at the end of the text.
    static const char* substituteEnvVariables(const char* text, const StringGetter& getter,
                                              StringBuffer& out);
};

}  // namespace _jyx_telva_utl

#endif  // UTL_SHELLUTILITIES_H
