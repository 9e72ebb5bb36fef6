// The runner of a simulation's debugger: the client of the gdb shell.
//
// A simulation document that has a runner does not start its debugger
// itself: it asks the gdb shell, a companion program ("gdb.shell.exe"), to
// do it. GdbRunner holds the "GdbShell" connection to that shell, starts the
// shell on first use through startProgram (supplied by a subclass) and sends
// it, for a document, the debugger's executable, arguments, working
// directory and environment:
//
//   ::v2::gdb::shell::execute             EXECUTABLE ARGUMENTS DIRECTORY ENVIRONMENT
//   ::v2::gdb::shell::execute_and_attach  the same, while isAttaching is bound
//
// ENVIRONMENT is exactly two pairs, {V2_GDB_LOGFILE text} and
// {V2_SYSTEMC_LOGFILE text}, read from the document's string variables
// GDBLogfile and SystemCLogfile (empty when missing); DIRECTORY is its
// WorkingDirectory (an empty word when missing). The executable and the
// arguments are the script library's answers to
// ::v2::main::Net::V2GdbConnectionBuilder::getGdbExe and getGdbArgs, taken
// once by the constructor.
//
// The connection opens on the first run (the shell is started and awaited
// with ::Application::wait_for_connection and the time-out), stays open
// across runs, and a run after the shell closed it starts a new shell. The
// builder of type "GdbShell" (the library's passive builder) is registered
// once per process.
//
// Main thread only. The wait for the shell and the remote call are nested
// event loops: anything may run in the middle of run().
#ifndef GDB_GDBRUNNER_H
#define GDB_GDBRUNNER_H

#include "document/Document.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "tcl/net/Rpc.h"
#include "tcl/net/RunAndWaitForConnection.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class GdbRunner : public virtual _jyx_telva_object::DefaultObject {
  public:
    // Reads the executable and the arguments from the script library, makes
    // the connection (not opened) and registers the "GdbShell" builder once
    // per process. A Tcl error of either throws an Exception.
    explicit GdbRunner(long long timeout);
    ~GdbRunner() override;

    // Remembers `document` (weakly; may be null) and sends the shell the
    // start of the debugger for it (see the top). Exceptions of the start,
    // the wait and the call pass on.
    void run(_jyx_telva_document::Document* document);

    // Starts `program` (a file name of the installation's programs) for
    // `document` (null when there is none) and returns without waiting.
    virtual void startProgram(_jyx_telva_document::Document* document,
                              const _jyx_telva_utl::String& program) = 0;
    // Sends the execute request (see the top); the document is not used.
    virtual void runGdb(_jyx_telva_document::Document* document,
                        const _jyx_telva_utl::String& executable,
                        const _jyx_telva_utl::String& arguments,
                        const _jyx_telva_utl::String& workingDirectory,
                        const _jyx_telva_tcl::utl::TclObject& environment);
    // {{V2_GDB_LOGFILE text} {V2_SYSTEMC_LOGFILE text}} for `document`.
    virtual _jyx_telva_tcl::utl::TclObject getEnvironments(_jyx_telva_document::Document* document);

    long long getTimeout() const { return timeout; }
    const _jyx_telva_utl::String& getGdbExecutable() const { return gdbExecutable; }
    const _jyx_telva_utl::String& getGdbArguments() const { return gdbArguments; }
    _jyx_telva_tcl::net::RpcConnection* getConnection() const { return connection; }
    // The document of the last run; null when it is gone or none was given.
    _jyx_telva_document::Document* getDocument() const { return document; }

    // The interface under which a document holds its runner.
    static _jyx_telva_object::InterfaceID ID;
    // Bound to true for the extent of a start in attach mode.
    static _jyx_telva_utl::LocalVariable<bool> isAttaching;

    // The application runner of the shell: startProgram of its GdbRunner
    // with the runner's document and "gdb.shell.exe".
    class GdbShellRunner : public _jyx_telva_tcl::net::ApplicationRunner {
      public:
        explicit GdbShellRunner(GdbRunner* runner) : runner(runner) {}
        ~GdbShellRunner() override;
        void run() override;

      private:
        GdbRunner* runner;
    };

  private:
    _jyx_telva_utl::String gdbExecutable;
    _jyx_telva_utl::String gdbArguments;
    long long timeout;
    _jyx_telva_object::ObjRef<_jyx_telva_tcl::net::RpcConnection> connection;
    _jyx_telva_object::WeakObjRef<_jyx_telva_document::Document> document;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // GDB_GDBRUNNER_H
