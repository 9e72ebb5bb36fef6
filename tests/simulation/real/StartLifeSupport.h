// Shared by the live tests of a run's life (StartLifeTest, NativeAttachTest):
// the debugger's answers, the program's environment, its stops.
#ifndef TESTS_SIMULATION_REAL_STARTLIFESUPPORT_H
#define TESTS_SIMULATION_REAL_STARTLIFESUPPORT_H

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "simulation/SessionEnvironment.h"
#include "simulation/SimulationMap.h"
#include "simulation/real/LiveControlSupport.h"

namespace simulation_test {

typedef std::map<std::string, std::string> Environment;

class StartLifeTest : public LiveControlTest {
  protected:
    // The environment of process `pid` (/proc/PID/environ).
    static Environment environmentOf(long pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Environment found;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            std::string entry = all.substr(start, end - start);
            size_t equal = entry.find('=');
            found[entry.substr(0, equal)] =
                equal == std::string::npos ? "" : entry.substr(equal + 1);
            start = end + 1;
        }
        return found;
    }
    // A Tcl list of names and values, from `environment`.
    static TclObject flat(const Environment& environment) {
        TclObject list = listOf({});
        for (const auto& entry : environment) {
            list << entry.first.c_str() << entry.second.c_str();
        }
        return list;
    }
    // The answer of the debugger's `request`, or "error: " and its message.
    static std::string call(GdbSession* gdb, const TclObject& request) {
        std::string answer;
        std::string thrown =
            testsupport::thrownText([&] { answer = text(gdb->call_ex(request, true)); });
        return thrown.empty() ? answer : "error: " + thrown;
    }
    // The answer of the debugger's `request`; a failure (reported) gives
    // the empty list.
    static TclObject ask(GdbSession* gdb, const TclObject& request) {
        TclObject answer = listOf({});
        std::string thrown = testsupport::thrownText([&] { answer = gdb->call_ex(request, true); });
        if (!thrown.empty()) ADD_FAILURE() << text(request) << ": " << thrown;
        return answer;
    }
    // The run-time control's last stop, {REASON TIME DELTA PROCESS}.
    static std::string stopOf(GdbSession* gdb) {
        return text(ask(gdb, listOf({"::gdb::control::last_stop"})));
    }
    // What gdb's `output EXPRESSION` prints, or "error: " and the message.
    static std::string output(GdbSession* gdb, const std::string& expression) {
        std::string found;
        std::string thrown = testsupport::thrownText([&] { found = printed(gdb, expression); });
        return thrown.empty() ? found : "error: " + thrown;
    }
    // Waits until gdb has the program stopped (made and not running).
    static bool waitProgramStopped(GdbSession* gdb) {
        return gdb_test::waitUntil(
            [&] {
                return call(gdb, listOf({"expr",
                                         "[gdb_program alive] && ![gdb_program running]"})) == "1";
            },
            kWait);
    }
    // How many top-level objects (modules) the program has made: the length
    // of SystemC's table of them, read without calling into the program.
    static std::string moduleCount(GdbSession* gdb) {
        return output(gdb,
                      "(*(sc_core::sc_simcontext**)&sc_core::sc_curr_simcontext)->"
                      "m_child_objects._M_impl._M_finish - "
                      "(*(sc_core::sc_simcontext**)&sc_core::sc_curr_simcontext)->"
                      "m_child_objects._M_impl._M_start");
    }
    // The session's starting environment, as a map.
    static Environment startingEnvironment(Document* document) {
        Environment found;
        TclObject pairs = _jyx_telva_v2::simulation::getStartingEnvironments(sessionOf(document));
        for (int i = 0; i < pairs.getElementCount(); ++i)
            found[text(pairs.getElement(i).getElement(0))] =
                text(pairs.getElement(i).getElement(1));
        return found;
    }
    // What the run-time reports back of `environment`
    // (::gdb::control::run_settings).
    static std::string settingsOf(const Environment& environment) {
        TclObject settings = listOf({});
        for (const char* name : {"V2_SIMULATION_DIRECTORY", "V2SimulationInvocationId"}) {
            auto found = environment.find(name);
            settings << name << (found == environment.end() ? "" : found->second.c_str());
        }
        for (const char* name :
             {"V2_HAS_DELTAS", "V2_HAS_COUNTERS", "V2_HAS_MEM_PROFILING", "V2_HAS_EVENT_DEBUG",
              "V2_HAS_STACK_LOG", "V2_HAS_LITTLE_ENDIAN", "V2_HAS_REMOVE_LEADING_ZEROES"}) {
            auto found = environment.find(name);
            settings << name << (found != environment.end() && found->second == "1" ? "1" : "0");
        }
        return text(settings);
    }
    // How many of gdb's breakpoint records are set on `location`.
    static int recordsOn(GdbSession* gdb, const std::string& location) {
        TclObject records = ask(gdb, listOf({"::gdb::breakpoints::records"}));
        int count = 0;
        for (int i = 0; i < records.getElementCount(); ++i)
            if (text(records.getElement(i).getElement(13)) == location) ++count;
        return count;
    }
};

}  // namespace simulation_test

#endif
