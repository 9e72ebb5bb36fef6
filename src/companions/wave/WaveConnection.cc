// The viewer's runner and connection (see WaveConnection.h).
#include "companions/wave/WaveConnection.h"

#include <cstdlib>

#include "companions/wave/WaveInterface.h"
#include "object/Object.h"
#include "utl/Env.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_wave {

using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// The variable's text; the null String when it is not set.
String environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? String(value) : String();
}

// "-DNAME=" followed by the variable's text (nothing after "=" when unset).
String property(const char* name) {
    StringBuffer text(128, true);
    text << "-D" << name << "=";
    String value = environmentText(name);
    if (!value.isNull()) text << value;
    return String(text);
}

// The process-wide connection (created at the first use, kept until exit).
_jyx_telva_object::ObjRef<WaveConnection>& current() {
    static auto* held = new _jyx_telva_object::ObjRef<WaveConnection>();
    return *held;
}

}  // namespace

// ---- WaveRunner ---------------------------------------------------------------------

WaveRunner::WaveRunner() {}

WaveRunner::~WaveRunner() {}

void WaveRunner::buildCommand() {
    clear();
    String root = environmentText("V2_INSTALLATION_ROOT");
    *this << chainPath(root.c_str(), "jre/bin/java") << property("TELVA_GENERIC_DIR")
          << property("V2_BASIC_ARCH") << "COM.owz.Main";
    // Only a set, non-empty name redirects; the shell command quotes it
    // like any word.
    stderrFile = environmentText("V2_WAVE_ERR");
    stdoutFile = environmentText("V2_WAVE_OUT");
}

void WaveRunner::run() {
    // The server's address and secret, and the application's name, for the
    // time of the start; restored when the guard ends.
    _jyx_telva_tcl::net::CompanionEnvironment environment;
    _jyx_telva_utl::AutoexportString bootstrap("V2_BOOTSTRAP_FILE_NAME");
    bootstrap = String("wave.tcl");
    buildCommand();
    system_background();
    _jyx_telva_utl::Env::unsetenv("V2_BOOTSTRAP_FILE_NAME");
}

// ---- WaveConnection -----------------------------------------------------------------

const char* const WaveConnection::kName = "Wave";

WaveConnection::WaveConnection()
    : RpcConnection(String(kName), new _jyx_telva_tcl::net::RunAndWaitForConnection(
                                       String(kName), new WaveRunner, true, kTimeout)) {}

WaveConnection::~WaveConnection() {}

WaveConnection* WaveConnection::get(bool connectedOnly) {
    _jyx_telva_object::ObjRef<WaveConnection>& held = current();
    if (held != nullptr && held->isValid()) return held;
    // One still waiting for its viewer (a call that started it waits in a
    // nested event loop, where other work asks for the connection) is kept:
    // dropped, that call's viewer would be lost and the next call would
    // start another.
    if (held != nullptr && held->isWaitingForConnection()) return connectedOnly ? nullptr : held;
    held = nullptr;
    if (connectedOnly) return nullptr;
    held = new WaveConnection();
    // A listener already on the list is not added again.
    _jyx_telva_tcl::net::ConnectionListener* listener = WaveInterface::singleton();
    held->addListener(listener);
    return held;
}

}  // namespace _jyx_telva_wave
