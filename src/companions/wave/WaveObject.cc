// Wave objects (see WaveObject.h).
#include "companions/wave/WaveObject.h"

#include "companions/wave/WaveConnection.h"
#include "companions/wave/WaveMessages.h"

namespace _jyx_telva_wave {

namespace m = messages;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// An array type, so the single argument must be an "array" expression; one bare "new" expression
// does not match it.
const char kSignalArray[] = "([LCOM/owz/wfe/sim/SignalDescription;)V";
const char kText[] = "(Ljava/lang/String;)V";

}  // namespace

// Evaluates nothing here: the expression is nested in each request, so the viewer looks the name
// up again for each operation.
TclObject WaveObject::getTarget() const {
    return m::staticCall(m::kRemoteInterface, "getWave",
                         "(Ljava/lang/String;)LCOM/owz/wfe/RemoteInterface$Wave;", {m::text(name)});
}

void WaveObject::send(const char* method, const char* descriptor,
                      std::initializer_list<TclObject> arguments) const {
    // Fetched for each call, as the object keeps no pointer to the connection.
    WaveConnection* connection = WaveConnection::get(false);
    connection->call_ex(m::objectCall(getTarget(), m::kWaveClass, method, descriptor, arguments));
}

void WaveObject::clear() { send("clear", "()V", {}); }

void WaveObject::runCommand(const String& command) {
    send("run_command", kText, {m::text(command)});
}

void WaveObject::setRuntime(uint64_t runtime) {
    // Java's long is signed, so the same 64 bits are read as signed: 5 goes out as 5, and 2^64 - 1
    // goes out as -1.
    send("set_runtime", "(J)V", {m::longValue(int64_t(runtime))});
}

void WaveObject::hide() { send("hide", "()V", {}); }

void WaveObject::show() { send("show", "()V", {}); }

void WaveObject::save() { send("save", "()V", {}); }

// Both values go out in the caller's order; nothing here compares or swaps them.
void WaveObject::doZoom(int64_t first, int64_t second) {
    send("do_zoom", "(JJ)V", {m::longValue(first), m::longValue(second)});
}

void WaveObject::refresh() { send("refresh", "()V", {}); }

void WaveObject::resort() { send("resort", "()V", {}); }

// The braces make a list of one argument: the array travels whole and is not spread into its
// elements.
void WaveObject::reacquire(const TclObject& signals) { send("reacquire", kSignalArray, {signals}); }

void WaveObject::acquire(const TclObject& signals) { send("acquire", kSignalArray, {signals}); }

void WaveObject::REVIEW_THIS_FUNCTION_save(const String& path) {
    send("REVIEW_THIS_FUNCTION_save", kText, {m::text(path)});
}

void WaveObject::REVIEW_THIS_FUNCTION_load(const String& path) {
    send("REVIEW_THIS_FUNCTION_load", kText, {m::text(path)});
}

void WaveObject::enableDatabase() { send("enableDatabase", "()V", {}); }

}  // namespace _jyx_telva_wave
