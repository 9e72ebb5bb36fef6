// Execution control of the debugged program: run, step, stop and move
// through the stack (see GdbSession.h). Every operation checks its guard
// first ("Command is disabled") and sends one request; replies are dropped.
#include "gdb/GdbSession.h"
#include "gdb/Interpreters.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_gdb {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// WORD, or WORD, a blank and the argument.
String line(const char* word, const String& argument) {
    _jyx_telva_utl::StringBuffer text(80, true);
    text << word << " " << (argument.isNull() ? "" : argument.c_str());
    return String(text.makeString());
}

String line(const char* word, int number) {
    _jyx_telva_utl::StringBuffer text(80, true);
    text << word << " " << number;
    return String(text.makeString());
}

}  // namespace

void GdbSession::run(const String& arguments) {
    requireAliveAndNotBusy();
    gdb_cmd_ex(line("run", arguments), false);
}

void GdbSession::runAndWait(const String& arguments) {
    requireAliveAndNotBusy();
    gdb_cmd_ex(line("run", arguments), true);
}

void GdbSession::cont() {
    requireAliveAndNotBusy();
    gdb_cmd_ex("cont", false);
}

void GdbSession::step() {
    requireAliveAndNotBusy();
    gdb_cmd_ex("step", false);
}

void GdbSession::next() {
    requireAliveAndNotBusy();
    gdb_cmd_ex("next", false);
}

void GdbSession::finish() {
    requireAliveAndNotBusy();
    gdb_cmd_ex("finish", false);
}

void GdbSession::stepi() {
    requireAliveAndNotBusy();
    gdb_cmd_ex("stepi", false);
}

void GdbSession::up() {
    requireAliveAndNotBusy();
    gdb_cmd_ex("up", true);
}

void GdbSession::up(int count) {
    requireAliveAndNotBusy();
    gdb_cmd_ex(line("up", count), true);
}

void GdbSession::down() {
    requireAliveAndNotBusy();
    gdb_cmd_ex("down", true);
}

void GdbSession::down(int count) {
    requireAliveAndNotBusy();
    gdb_cmd_ex(line("down", count), true);
}

void GdbSession::frame() {
    requireAliveAndNotBusy();
    gdb_cmd_ex("frame", true);
}

void GdbSession::frame(int level) {
    // The stored level itself, whether or not the session is alive.
    if (level == currentStackLevel) return;
    // The level counts the frames of the stack the debugger reported, which
    // leaves the run-time's out: the debugger turns it into gdb's own.
    stop_and_eval_and_keep_state(TclObject::listOf({debugger::selectFrame, TclObject(level)}));
}

void GdbSession::until(const String& location, int count) {
    requireAlive();
    TclObject request;
    request.makeEmptyList();
    request << debugger::until << (location.isNull() ? "" : location.c_str()) << count;
    call_ex(request, true);
}

void GdbSession::gotoNextSoftwareInstructionCommand() {
    requireAlive();
    TclObject request;
    request.makeEmptyList();
    request << debugger::nextSoftwareInstruction;
    call_ex(request, true);
}

void GdbSession::stop() {
    if (!alive || !busy) _jyx_telva_utl::Exception::throwException("Command is disabled");
    TclObject request;
    request.makeEmptyList();
    request << "pelmar_gdb_stop";
    call(request, false);
}

void GdbSession::sendSIGINT() { continue_and_eval(TclObject(debugger::sendSIGINT)); }

void GdbSession::share() {
    requireAliveAndNotBusy();
    stop_and_eval_gdb_expression_and_keep_state("share");
}

void GdbSession::share(const String& library) {
    requireAliveAndNotBusy();
    stop_and_eval_gdb_expression_and_keep_state(line("share", library));
}

}  // namespace _jyx_telva_gdb
