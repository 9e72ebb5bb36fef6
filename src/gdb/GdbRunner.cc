/*
 * Asks the gdb shell, over a Tcl remote-call connection, to start a debugger for a document. The
 * constructor fetches the executable and arguments by evaluating two script commands and prepares
 * the connection. For a start, run collects the document's variables and hands everything to
 * runGdb, which packs it into one command list and sends it. When the shell has to be started
 * first, the connection calls back into GdbShellRunner::run, which reads the document from the
 * runner, so run has to store it before it sends.
 */
#include "gdb/GdbRunner.h"

#include "document/tcl/VariableModels.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

_jyx_telva_object::InterfaceID GdbRunner::ID;
_jyx_telva_utl::LocalVariable<bool> GdbRunner::isAttaching(false);

namespace {

// The text of the document's string variable `name`; null when there is no
// document, no such variable or it is no string variable.
String documentText(Document* document, const char* name) {
    if (document == nullptr) return String();
    // The cast gives null both for a missing variable and for one of another type, so the two
    // cases share the test below.
    auto* model =
        dynamic_cast<_jyx_telva_document::tcl::StringVariableModel*>(document->getModel(name));
    return model != nullptr ? model->getString() : String();
}

// The text `script` evaluates to; a Tcl error throws.
String evalText(const char* script) {
    TclObject command(script);
    return String(command.eval_ex().getString(""));
}

TclObject pair(const char* name, const String& value) {
    TclObject list;
    list.makeEmptyList();
    list << name << TclObject(value.isNull() ? "" : value.c_str());
    return list;
}

}  // namespace

GdbRunner::GdbRunner(long long timeout)
    : gdbExecutable(evalText("::v2::main::Net::V2GdbConnectionBuilder::getGdbExe")),
      gdbArguments(evalText("::v2::main::Net::V2GdbConnectionBuilder::getGdbArgs")),
      timeout(timeout),
      connection(new _jyx_telva_tcl::net::RpcConnection(
          "GdbShell", new _jyx_telva_tcl::net::RunAndWaitForConnection(
                          "GdbShell", new GdbShellRunner(this), false, timeout))) {
    // The flag is set after the registration succeeded: when eval_ex throws, the next runner
    // constructed tries again.
    static bool registered = false;
    if (!registered) {
        TclObject(
            "::Net::Ipc::connectionFactory registerBuilder GdbShell "
            "::Net::TcpIp::passiveConnectionBuilder")
            .eval_ex();
        registered = true;
    }
}

GdbRunner::~GdbRunner() {}

void GdbRunner::run(Document* document) {
    this->document = document;
    TclObject environment = getEnvironments(document);
    String directory = documentText(document, "WorkingDirectory");
    runGdb(document, gdbExecutable, gdbArguments, directory, environment);
}

void GdbRunner::runGdb(Document*, const String& executable, const String& arguments,
                       const String& workingDirectory, const TclObject& environment) {
    TclObject command;
    command.makeEmptyList();
    command << (isAttaching ? "::v2::gdb::shell::execute_and_attach" : "::v2::gdb::shell::execute");
    // A null text becomes an empty element instead of being left out, so that the environment
    // stays the fifth word whatever is missing.
    for (const String* word : {&executable, &arguments, &workingDirectory})
        command << TclObject(word->isNull() ? "" : word->c_str());
    command << environment;
    connection->call_ex(command);
}

TclObject GdbRunner::getEnvironments(Document* document) {
    TclObject list;
    list.makeEmptyList();
    list << pair("V2_GDB_LOGFILE", documentText(document, "GDBLogfile"))
         << pair("V2_SYSTEMC_LOGFILE", documentText(document, "SystemCLogfile"));
    return list;
}

GdbRunner::GdbShellRunner::~GdbShellRunner() {}

void GdbRunner::GdbShellRunner::run() {
    runner->startProgram(runner->getDocument(), String("gdb.shell.exe"));
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
