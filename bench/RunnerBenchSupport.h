// The process's interpreter made ready for a simulation document's runner:
// the script library loaded, the installation (the source tree's v2home) in
// V2_HOME, the application named, the document commands and the connection
// manager made. Once per process.
#ifndef BENCH_RUNNERBENCHSUPPORT_H
#define BENCH_RUNNERBENCHSUPPORT_H

#include <string>

#include "document/tcl/DocumentCommands.h"
#include "gdb/GdbTestSupport.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"

namespace bench {

// Sets the Tcl variable ::env(NAME) to `value`, passed as one word.
inline void setTclEnv(const char* name, const std::string& value) {
    using _jyx_telva_tcl::utl::TclObject;
    TclObject::listOf({"set", (std::string("::env(") + name + ")").c_str(), value.c_str()})
        .eval_ex();
}

inline void setUpRunnerInterpreter() {
    static bool done = false;
    if (done) return;
    gdb_test::sharedInterpreter();
    setTclEnv("V2_HOME", gdb_test::sourceDirectory() + "/v2home");
    _jyx_telva_tcl::utl::TclObject("::Application::initCurrentApplication Telva").eval_ex();
    _jyx_telva_document::tcl::createCommands();
    _jyx_telva_tcl::net::ConnectionManager::singleton();
    done = true;
}

}  // namespace bench

#endif
