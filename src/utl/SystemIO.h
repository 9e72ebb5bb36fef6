// The process-wide streams: standard output, input and error, the debug
// stream and the null stream.
//
// Each stream is created at its first request, once for the whole process
// (thread-safe), and never destroyed. The streams themselves are not
// synchronised and are written mostly from the main thread.
//
// The debug stream carries the one-line logs the system writes whenever it
// changes its own process (environment, directories, links, temporary files,
// commands run). Where it goes is decided once, at its first request:
//   1. `V2_DEBUG_STREAM` set and not empty: that file, opened for appending
//      ("ab") and flushed after every write. A file that cannot be opened
//      gives a stream whose writes fail silently.
//   2. Otherwise `TELVA_DEBUG_INVOKER` beginning with "1"
//      (ShellUtilities::isDebuggingInvoker): the error stream itself.
//   3. Otherwise the null stream.
#ifndef UTL_SYSTEMIO_H
#define UTL_SYSTEMIO_H

#include "utl/FileUtilities.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_utl {

class SystemIO {
  public:
    // Standard output; never closes it.
    static FileOutputStream& out();
    // Standard input; never closes it.
    static FileInputStream& in();
    // Standard error, flushed after every write.
    static OutputStream& err();
    // The debug stream (see the file comment).
    static OutputStream& debug();
    // Discards everything (NullOutputStream::singleton).
    static OutputStream& null();
};

}  // namespace _jyx_telva_utl

#endif  // UTL_SYSTEMIO_H
