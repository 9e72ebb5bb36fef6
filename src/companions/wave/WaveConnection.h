// The waveform viewer's process and the one connection to it.
//
// The viewer is a separate program of the installation (a Java program in
// the real one; in the stand-in, v2home/jre/bin/java starts
// v2home/bin/wave_viewer.tcl). It is started by WaveRunner and connects back
// to this process's server as a connection of type "Wave"; every request of
// the viewer interface (WaveInterface.h) and of the wave objects
// (WaveObject.h) is a remote call on that connection, written in the grammar
// of WaveMessages.h.
//
// States of the process-wide connection (the reference `get` keeps):
//
//   none       no WaveConnection (start-up)
//   created    a WaveConnection that is not valid yet: its builder starts the
//              viewer (or takes a live "Wave" connection) at its first
//              remote call, and waits up to 60 s for it
//   connected  valid
//   invalid    the viewer went away; the next get(false) replaces it (and
//              the next call starts a new viewer), get(true) only drops it
//
// The viewer interface is a listener of every connection get makes, so each
// viewer that goes away makes the wave list be read again.
//
// The viewer's environment while WaveRunner starts it:
//
//   variable                how
//   MASTER_SERVER_HOST,     bound in Tcl's ::env for the start (a
//   MASTER_SERVER_PORT,     CompanionEnvironment: the server's address and
//   MASTER_SERVER_SECRET,   the secret that admits the viewer, and the
//   MASTER_APP_NAME         application's name), previous values restored
//   V2_BOOTSTRAP_FILE_NAME  "wave.tcl", exported for the start and removed
//                           after it
//
// and its command line, from the program's own environment (an unset
// variable reads as no text, and no argument is dropped):
//
//   $V2_INSTALLATION_ROOT/jre/bin/java -DTELVA_GENERIC_DIR=$TELVA_GENERIC_DIR
//       -DV2_BASIC_ARCH=$V2_BASIC_ARCH COM.owz.Main [2> $V2_WAVE_ERR]
//       [> $V2_WAVE_OUT] &
//
// every word, the two file names included, quoted for the shell as
// ShellCommand prints words (a blank, ";" or "$(...)" in a name stays part of
// the name). The debug channel "process" gets the line "system_background: "
// and the command line without " &".
//
// A missing or broken viewer program shows only as the connection never
// arriving: the call that started it fails after the wait with the wait
// procedure's error.
//
// Re-entry: the first remote call of a created connection waits in a nested
// event loop (::Application::wait_for_connection), in which the viewer's
// callbacks and anything else may run. Main thread only.
#ifndef COMPANIONS_WAVE_WAVECONNECTION_H
#define COMPANIONS_WAVE_WAVECONNECTION_H

#include "tcl/net/Rpc.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/ShellCommand.h"

namespace _jyx_telva_wave {

// Starts one viewer process in the background.
class WaveRunner : public _jyx_telva_tcl::net::ApplicationRunner,
                   public _jyx_telva_utl::ShellCommand {
  public:
    WaveRunner();
    ~WaveRunner() override;
    // Builds the command line afresh (see the file comment) and starts it
    // with the C library's system, without waiting. Throws an Exception when
    // the server cannot start (nothing is started then).
    void run() override;
    // Sets the words and redirections of the next start from the
    // environment as it is now (what run does before starting).
    void buildCommand();
};

class WaveConnection : public _jyx_telva_tcl::net::RpcConnection {
  public:
    // The connection type and name, "Wave".
    static const char* const kName;
    // How long the first call waits for a new viewer (milliseconds).
    static const long long kTimeout = 60000;

    // A created connection whose builder runs a new WaveRunner and reuses a
    // live "Wave" connection when there is one.
    WaveConnection();
    // Closes the connection.
    ~WaveConnection() override;

    // The process-wide connection, following the states of the file
    // comment: a valid one as it is; with `connectedOnly` null when there is
    // none (an invalid one is dropped, nothing is made; one still waiting
    // for its viewer is kept); otherwise a new created one when there is
    // none, with the viewer interface among its listeners.
    static WaveConnection* get(bool connectedOnly);
};

}  // namespace _jyx_telva_wave

#endif  // COMPANIONS_WAVE_WAVECONNECTION_H
