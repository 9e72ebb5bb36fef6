// A simulation document whose debugger is the companion of the debugger
// tests (tests/gdb/companion: its stand-in request wrapper answers every
// request at once), for the benchmarks that count what the program asks of
// the debugger rather than what the debugger costs.
#ifndef BENCH_COMPANIONSIMULATIONSUPPORT_H
#define BENCH_COMPANIONSIMULATIONSUPPORT_H

#include <string>

#include "document/Document.h"
#include "document/tcl/DocumentCommands.h"
#include "gdb/GdbTestSupport.h"
#include "object/Object.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"

namespace bench {

// Starts the companion as "Gdb", without a log: writing every request to a
// file is the companion's cost, not the program's.
class CompanionRunner : public _jyx_telva_tcl::net::ApplicationRunner {
  public:
    void run() override {
        std::string home = gdb_test::sourceDirectory() + "/tests/gdb/companion";
        _jyx_telva_tcl::utl::TclLocal v2home("::env(V2_HOME)",
                                             _jyx_telva_tcl::utl::TclObject(home.c_str()));
        net_test::CompanionRunner::start("Gdb", {});
    }
};

// Counts, in the companion, the requests that are conversations with the
// debuggee (wrapping its request wrapper); read back from ::conversations.
inline constexpr char kCountConversations[] =
    "rename ::v2::gdb::gui_tcl_call ::bench_gui_tcl_call\n"
    "set ::conversations 0\n"
    "proc ::v2::gdb::gui_tcl_call {expression wait} {\n"
    "    if {[lindex $expression 0] eq {::v2::Conversation::schedule_debuggee_script}} {\n"
    "        incr ::conversations\n"
    "    }\n"
    "    return [::bench_gui_tcl_call $expression $wait]\n"
    "}\n";

// A simulation document over `directory` with its debugger session open
// on the companion, the target live.
struct CompanionSimulation {
    explicit CompanionSimulation(const std::string& directory) {
        static bool once = [] {
            gdb_test::sharedInterpreter();
            _jyx_telva_document::tcl::createCommands();
            _jyx_telva_tcl::net::ConnectionManager::singleton();
            return true;
        }();
        (void)once;
        _jyx_telva_v2::simulation::SimulationDocumentSettings settings;
        settings.directory = _jyx_telva_utl::String(directory.c_str());
        settings.runner = new CompanionRunner;
        settings.debuggerTimeout = 10000;
        document = _jyx_telva_v2::simulation::createSimulationDocument(nullptr, settings);
        session = _jyx_telva_v2::simulation::SimulationSession::getSimulationSession(document);
        gdb = session->getGdbSession();
        gdb->open(
            gdb_test::startRequest("/bin/true", "", gdb_test::listOf({}), gdb_test::listOf({})));
    }

    // The session stopped (the debugger's idle callback), the companion
    // counting its conversations with the debuggee.
    void stopCountingConversations() {
        gdb_test::TclObject idle =
            gdb_test::listOf({"::gdb::idle_callback", "-overrideconnection",
                              gdb->getTclConnectionName(), 1, gdb_test::listOf({}), 0, 0, 1});
        idle.eval_ex();
        gdb->getConnection()->call(gdb_test::listOf({"eval", kCountConversations}));
    }

    // The conversations the companion has received so far.
    long conversations() const {
        return gdb->getConnection()->call(gdb_test::listOf({"set", "::conversations"})).getLong(-1);
    }

    _jyx_telva_object::ObjRef<_jyx_telva_document::Document> document;
    _jyx_telva_v2::simulation::SimulationSession* session = nullptr;
    _jyx_telva_gdb::GdbSession* gdb = nullptr;
};

}  // namespace bench

#endif  // BENCH_COMPANIONSIMULATIONSUPPORT_H
