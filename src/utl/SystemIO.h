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
//
// Debug channels. Every line on the debug stream belongs to a named channel
// (in the manner of LLVM's DEBUG_TYPE and -debug-only). `V2_DEBUG_ONLY`, read
// once at the first question, selects them: unset or empty, every channel
// writes; otherwise only the channels it names, separated by commas (blanks
// around a name are ignored; an unknown name selects nothing). A channel is
// on when the debug stream goes somewhere (not the null stream) and the
// channel is selected; each channel decides once, then answers with one
// atomic load. `V2_DEBUG(name) << ...;` evaluates its operands only when the
// channel is on, so a channel that is off costs one load and a branch. With
// every channel on the stream carries exactly what it carried before
// channels existed.
//
// clang-format off
//   channel        what it writes                                     from
//   env            setenv / unsetenv of the process                   utl/Env.cc
//   process        commands run, their working directory, exec       utl/ShellCommand.cc
//   files          directories and links made, temporary files        utl/ShellPaths.cc,
//                                                                     utl/ShellUser.cc
//   loader         packages skipped at start-up                       loader/
//   net            the connections' log lines                         tcl/net/
//   document       deferred commands that failed, post hooks not      document/tcl/,
//                  written, stored sets not loaded, description       createvp/vp/
//                  files run to load them
//   binary_script  records lost at the last flush                     binary_script/
//   analog_db      tracks left empty or lost, writers not made,       analog_db/
//                  flush failures
//   analysis       lines that could not be computed                   ui/analog_wave/
//   types          types databases that could not be loaded           types/
//   library        library directories that cannot be listed, the     library_manager/
//                  directory monitor's start
// clang-format on
// A new channel is one more member of DebugChannels and one more row here.
#ifndef UTL_SYSTEMIO_H
#define UTL_SYSTEMIO_H

#include <atomic>

#include "utl/FileUtilities.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_utl {

// One named channel of the debug stream (see the file comment). Channels
// are the static members of DebugChannels, never destroyed; isOn may be
// asked from any thread.
class DebugChannel {
  public:
    constexpr explicit DebugChannel(const char* name) : name(name), state(0) {}
    DebugChannel(const DebugChannel&) = delete;
    DebugChannel& operator=(const DebugChannel&) = delete;

    // Whether the channel's lines reach the debug stream.
    bool isOn() const {
        int known = state.load(std::memory_order_relaxed);
        return known != 0 ? known == kOn : decide();
    }
    const char* getName() const { return name; }

  private:
    enum { kOn = 1, kOff = 2 };
    // Decides and remembers the answer (SystemIO.cc).
    bool decide() const;

    const char* name;
    mutable std::atomic<int> state;  // 0 not decided yet, kOn, kOff
};

// The channels, by the names of the file comment's table.
struct DebugChannels {
    static const DebugChannel env;
    static const DebugChannel process;
    static const DebugChannel files;
    static const DebugChannel loader;
    static const DebugChannel net;
    static const DebugChannel document;
    static const DebugChannel binaryScript;
    static const DebugChannel analogDb;
    static const DebugChannel analysis;
    static const DebugChannel types;
    static const DebugChannel library;
};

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
    // The debug stream when `channel` is on, else the null stream.
    static OutputStream& debug(const DebugChannel& channel) {
        return channel.isOn() ? debug() : null();
    }
    // Discards everything (NullOutputStream::singleton).
    static OutputStream& null();
};

}  // namespace _jyx_telva_utl

// `V2_DEBUG(files) << "mkdir_p " << path << "\n";` writes to the debug stream
// when the channel DebugChannels::files is on, and evaluates nothing else
// when it is off. (A loop run at most once rather than an if, so that an
// enclosing if's else cannot bind to it.)
// clang-format off
#define V2_DEBUG(channel)                                                         \
    for (bool v2DebugChannelOn = ::_jyx_telva_utl::DebugChannels::channel.isOn(); \
         v2DebugChannelOn; v2DebugChannelOn = false)                              \
        ::_jyx_telva_utl::SystemIO::debug()
// clang-format on

#endif  // UTL_SYSTEMIO_H
