// The session's callbacks, public aliases and public commands (see
// SimulationSession.h).
//
// The callbacks, in their order of registration: each is the method of the
// session that the call's connection (or "-overrideconnection NAME") names.
// Who sends each in a run (v2home/tcl/gdb/ is the debugger side, its
// console the gdb command "telva REQUEST ...", tcl/gdb/console.tcl; the
// public interpreter's aliases are listed below):
//
// clang-format off
//   callback                          method                         sent by
//   reset_started, reset_finished     resetStarted, resetFinished    gdb:start, around a reset
//                                                                    (::v2::gdb::reset_simulation)
//   trace, untrace                    trace, untrace                 the console (telva trace ...)
//   update_callback                   updateCallback                 gdb:session, at each stop of
//                                                                    the run-time's control
//   update_last_event_time_callback   updateLastEventTimeCallback    gdb:session, before it, when
//                                                                    the recording holds an event
//   post_elaboration_callback         postElaborationCallback        gdb:intro, at the elaboration
//                                                                    stop
//   update_pending_breakpoints        updatePendingBreakpoints       gdb:breakpoints, when records
//                                                                    kept since the start get set
//   trace_bindings_methods ...        traceBindingsMethods ...       the console (also the
//   untrace_all_handles               ... untraceAllHandles          untrace_all_* requests)
//   watch_results_received_callback   watchResultsReceived           gdb:watch, the evaluator's
//                                                                    answer
//   external_simulator_attached,      externalSimulatorAttached,     an HDL simulator's front end
//   external_simulation_control_attached / _detached                 attaching to the debugger;
//                                     externalSimulationControl...   none attaches here
//   update_dynamic_processes_callback updateDynamicProcessesCallback gdb:spawned, at each stop
//   update_mb_dynamic_proc_names_callback                            model-builder processes; no
//                                     updateMBDynamicProcNamesCallback  program here has any
//   at_exit_callback                  atExitCallback                 gdb:session, the program's
//                                                                    own exit
//   go_to_code_results_received_callback                             the console (go_to_code)
//                                     goToCodeResultsReceivedCallback
//   refresh_current_frame             refreshCurrentFrame            gdb:session, a user's write
//                                                                    of memory or registers
//   convert_time_value, print_processes, switch_to_process, save_breakpoints,
//   load_breakpoints, log_data, trace_transactions, untrace_transactions,
//   resimulate, restart, quit, set_cmd, show_cmd, add_to_watch,
//   add_to_inspect, delete_watch, break_on_time, break_on_process,
//   public_eval                       (the method of each: the table of
//                                     createGdbConnectionCommands)   the console; restart also
//                                                                    gdb:simulator (an HDL
//                                                                    shell's restart)
//   public_eval_and_return_action     publicEvalAndReturnAction      gdb:control, a timed action
//                                                                    (schedule) at its time
//   public::NAME (18)                 public_command_NAME            the public interpreter's
//                                                                    aliases
// clang-format on
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "document/RecordReplay.h"
#include "gdb/GdbSession.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SimulationSession.h"
#include "tcl/Interpreter.h"
#include "tcl/Utilities.h"
#include "tcl/net/ConnectionObjectsMap.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

typedef TclObject (SimulationSession::*Callback)(const TclObject&);

// The public aliases, in their order of creation: the callback each
// reaches, and where its name lies in the public interpreter: the first
// ten keep the callback's name inside ::v2::simulation::public::impl::
// (the installation's tcl/v2/simulation/public/init.tcl gives users'
// scripts a plain command of the same name around each: schedule,
// extract_timespec, show_file, remote_puts, the wave_* commands,
// new_wave_name), the last eight are plain global names (the callback's
// last word).
// clang-format off
const struct {
    const char* target;
    const char* aliasNamespace;  // "impl", or "" for a global name
} kPublicAliases[] = {
    {"::v2::simulation::public::show_file",            "impl"},
    {"::v2::simulation::public::remote_puts",          "impl"},
    {"::v2::simulation::public::extract_timespec",     "impl"},
    {"::v2::simulation::public::schedule",             "impl"},
    {"::v2::simulation::public::wave_names",           "impl"},
    {"::v2::simulation::public::wave_add",             "impl"},
    {"::v2::simulation::public::wave_clear",           "impl"},
    {"::v2::simulation::public::wave_create",          "impl"},
    {"::v2::simulation::public::wave_open",            "impl"},
    {"::v2::simulation::public::new_wave_name",        "impl"},
    {"::v2::simulation::public::remove_timed_action",  ""},
    {"::v2::simulation::public::find",                 ""},
    {"::v2::simulation::public::trace",                ""},
    {"::v2::simulation::public::untrace",              ""},
    {"::v2::simulation::public::trace_transactions",   ""},
    {"::v2::simulation::public::untrace_transactions", ""},
    {"::v2::simulation::public::next",                 ""},
    {"::v2::simulation::public::acquire_to_analysis",  ""},
};
// clang-format on

// The alias name of a row: "::v2::simulation::public::impl::NAME" or "NAME"
// for the callback "::v2::simulation::public::NAME".
std::string aliasName(const char* target, const char* aliasNamespace) {
    std::string callback = target;
    std::string::size_type last = callback.rfind("::");
    std::string tail = callback.substr(last + 2);
    if (*aliasNamespace == '\0') return tail;
    return callback.substr(0, last + 2) + aliasNamespace + "::" + tail;
}

// The callbacks in their order of registration (their names after
// "::v2::simulation::"): the debugger side's and the simulated program's,
// then the public interpreter's.
const char* const kCallbackOrder[] = {
    "reset_started",
    "reset_finished",
    "trace",
    "untrace",
    "update_callback",
    "update_last_event_time_callback",
    "post_elaboration_callback",
    "update_pending_breakpoints",
    "trace_bindings_methods",
    "untrace_bindings_methods",
    "untrace_all_bindings_methods",
    "untrace_all_handles",
    "watch_results_received_callback",
    "external_simulator_attached",
    "external_simulation_control_attached",
    "external_simulation_control_detached",
    "update_dynamic_processes_callback",
    "update_mb_dynamic_proc_names_callback",
    "at_exit_callback",
    "go_to_code_results_received_callback",
    "refresh_current_frame",
    "convert_time_value",
    "print_processes",
    "switch_to_process",
    "save_breakpoints",
    "load_breakpoints",
    "log_data",
    "trace_transactions",
    "untrace_transactions",
    "resimulate",
    "restart",
    "quit",
    "set_cmd",
    "show_cmd",
    "add_to_watch",
    "add_to_inspect",
    "delete_watch",
    "break_on_time",
    "break_on_process",
    "public_eval",
    "public_eval_and_return_action",
    "public::show_file",
    "public::remote_puts",
    "public::extract_timespec",
    "public::schedule",
    "public::remove_timed_action",
    "public::new_wave_name",
    "public::wave_names",
    "public::wave_add",
    "public::wave_clear",
    "public::wave_create",
    "public::wave_open",
    "public::find",
    "public::trace",
    "public::untrace",
    "public::trace_transactions",
    "public::untrace_transactions",
    "public::next",
    "public::acquire_to_analysis",
};
static_assert(std::size(kCallbackOrder) == 59, "59 callbacks");

// The rank of `name` in kCallbackOrder; past the list for another name.
std::size_t callbackRank(const char* name) {
    static const char kPrefix[] = "::v2::simulation::";
    std::size_t rank = 0;
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return std::size(kCallbackOrder);
    for (const char* listed : kCallbackOrder) {
        if (std::strcmp(listed, name + sizeof kPrefix - 1) == 0) break;
        ++rank;
    }
    return rank;
}

std::vector<std::string>& registeredCallbacks() {
    static std::vector<std::string>* names = new std::vector<std::string>;
    return *names;
}

// The variable of the public interpreter that tells its scripts not to
// write their traces into the transcript.
const char kDontWriteTranscript[] = "::v2::simulation::public::impl::dontWriteTranscript";

// Holds the recording of user actions off for one callback of the
// debugger (GdbSession::CallbackScope).
class RecordingOffScope : public _jyx_telva_gdb::GdbSession::CallbackScope {
  private:
    _jyx_telva_document::RecordReplay off{false};
};

_jyx_telva_gdb::GdbSession::CallbackScope* makeRecordingOffScope() { return new RecordingOffScope; }

}  // namespace

template <TclObject (SimulationSession::*Method)(const TclObject&)>
TclObject SimulationSession::withRecordingOff(const TclObject& arguments) {
    _jyx_telva_document::RecordReplay off(false);
    return (this->*Method)(arguments);
}

void SimulationSession::createGdbConnectionCommands() {
    static bool created = false;
    if (created) return;
    created = true;
    // clang-format off
    const struct {
        const char* name;
        const char* method;  // for the reader: the method behind the command
        Callback callback;
    } callbacks[] = {
        {"::v2::simulation::reset_started",                 "resetStarted",
         &SimulationSession::withRecordingOff<&SimulationSession::resetStarted>},
        {"::v2::simulation::reset_finished",                "resetFinished",
         &SimulationSession::withRecordingOff<&SimulationSession::resetFinished>},
        {"::v2::simulation::trace",                         "trace",
         &SimulationSession::withRecordingOff<&SimulationSession::trace>},
        {"::v2::simulation::untrace",                       "untrace",
         &SimulationSession::withRecordingOff<&SimulationSession::untrace>},
        {"::v2::simulation::trace_bindings_methods",        "traceBindingsMethods",
         &SimulationSession::withRecordingOff<&SimulationSession::traceBindingsMethods>},
        {"::v2::simulation::untrace_bindings_methods",      "untraceBindingsMethods",
         &SimulationSession::withRecordingOff<&SimulationSession::untraceBindingsMethods>},
        {"::v2::simulation::untrace_all_bindings_methods",  "untraceAllBindingsMethods",
         &SimulationSession::withRecordingOff<&SimulationSession::untraceAllBindingsMethods>},
        {"::v2::simulation::untrace_all_handles",           "untraceAllHandles",
         &SimulationSession::withRecordingOff<&SimulationSession::untraceAllHandles>},
        {"::v2::simulation::trace_transactions",            "traceTransactions",
         &SimulationSession::withRecordingOff<&SimulationSession::traceTransactions>},
        {"::v2::simulation::untrace_transactions",          "untraceTransactions",
         &SimulationSession::withRecordingOff<&SimulationSession::untraceTransactions>},
        {"::v2::simulation::quit",                          "quit",
         &SimulationSession::withRecordingOff<&SimulationSession::quit>},
        {"::v2::simulation::resimulate",                    "resimulate",
         &SimulationSession::withRecordingOff<&SimulationSession::resimulate>},
        {"::v2::simulation::restart",                       "restart",
         &SimulationSession::withRecordingOff<&SimulationSession::restart>},
        {"::v2::simulation::watch_results_received_callback", "watchResultsReceived",
         &SimulationSession::withRecordingOff<&SimulationSession::watchResultsReceived>},
        {"::v2::simulation::at_exit_callback",              "atExitCallback",
         &SimulationSession::withRecordingOff<&SimulationSession::atExitCallback>},
        {"::v2::simulation::external_simulator_attached",   "externalSimulatorAttached",
         &SimulationSession::withRecordingOff<&SimulationSession::externalSimulatorAttached>},
        {"::v2::simulation::external_simulation_control_attached", "externalSimulationControlAttached",
         &SimulationSession::withRecordingOff<&SimulationSession::externalSimulationControlAttached>},
        {"::v2::simulation::external_simulation_control_detached", "externalSimulationControlDetached",
         &SimulationSession::withRecordingOff<&SimulationSession::externalSimulationControlDetached>},
        {"::v2::simulation::update_dynamic_processes_callback", "updateDynamicProcessesCallback",
         &SimulationSession::withRecordingOff<&SimulationSession::updateDynamicProcessesCallback>},
        {"::v2::simulation::update_mb_dynamic_proc_names_callback", "updateMBDynamicProcNamesCallback",
         &SimulationSession::withRecordingOff<&SimulationSession::updateMBDynamicProcNamesCallback>},
        {"::v2::simulation::update_callback",               "updateCallback",
         &SimulationSession::withRecordingOff<&SimulationSession::updateCallback>},
        {"::v2::simulation::update_last_event_time_callback", "updateLastEventTimeCallback",
         &SimulationSession::withRecordingOff<&SimulationSession::updateLastEventTimeCallback>},
        {"::v2::simulation::post_elaboration_callback",     "postElaborationCallback",
         &SimulationSession::withRecordingOff<&SimulationSession::postElaborationCallback>},
        {"::v2::simulation::update_pending_breakpoints",    "updatePendingBreakpoints",
         &SimulationSession::withRecordingOff<&SimulationSession::updatePendingBreakpoints>},
        {"::v2::simulation::go_to_code_results_received_callback", "goToCodeResultsReceivedCallback",
         &SimulationSession::withRecordingOff<&SimulationSession::goToCodeResultsReceivedCallback>},
        {"::v2::simulation::refresh_current_frame",         "refreshCurrentFrame",
         &SimulationSession::withRecordingOff<&SimulationSession::refreshCurrentFrame>},
        {"::v2::simulation::convert_time_value",            "convertTimeValue",
         &SimulationSession::withRecordingOff<&SimulationSession::convertTimeValue>},
        {"::v2::simulation::print_processes",               "printProcesses",
         &SimulationSession::withRecordingOff<&SimulationSession::printProcesses>},
        {"::v2::simulation::switch_to_process",             "switchToProcess",
         &SimulationSession::withRecordingOff<&SimulationSession::switchToProcess>},
        {"::v2::simulation::save_breakpoints",              "saveBreakpoints",
         &SimulationSession::withRecordingOff<&SimulationSession::saveBreakpoints>},
        {"::v2::simulation::load_breakpoints",              "loadBreakpoints",
         &SimulationSession::withRecordingOff<&SimulationSession::loadBreakpoints>},
        {"::v2::simulation::log_data",                      "logData",
         &SimulationSession::withRecordingOff<&SimulationSession::logData>},
        {"::v2::simulation::set_cmd",                       "setCmd",
         &SimulationSession::withRecordingOff<&SimulationSession::setCmd>},
        {"::v2::simulation::show_cmd",                      "showCmd",
         &SimulationSession::withRecordingOff<&SimulationSession::showCmd>},
        {"::v2::simulation::add_to_watch",                  "addToWatchCmd",
         &SimulationSession::withRecordingOff<&SimulationSession::addToWatchCmd>},
        {"::v2::simulation::add_to_inspect",                "addToInspectCmd",
         &SimulationSession::withRecordingOff<&SimulationSession::addToInspectCmd>},
        {"::v2::simulation::delete_watch",                  "deleteWatchCmd",
         &SimulationSession::withRecordingOff<&SimulationSession::deleteWatchCmd>},
        {"::v2::simulation::break_on_time",                 "breakOnTimeCmd",
         &SimulationSession::withRecordingOff<&SimulationSession::breakOnTimeCmd>},
        {"::v2::simulation::break_on_process",              "breakOnProcessCmd",
         &SimulationSession::withRecordingOff<&SimulationSession::breakOnProcessCmd>},
        {"::v2::simulation::public_eval",                   "publicEval",
         &SimulationSession::withRecordingOff<&SimulationSession::publicEval>},
        {"::v2::simulation::public_eval_and_return_action", "publicEvalAndReturnAction",
         &SimulationSession::withRecordingOff<&SimulationSession::publicEvalAndReturnAction>},
        {"::v2::simulation::public::show_file",             "public_command_show_file",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_show_file>},
        {"::v2::simulation::public::remote_puts",           "public_command_remote_puts",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_remote_puts>},
        {"::v2::simulation::public::extract_timespec",      "public_command_extract_timespec",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_extract_timespec>},
        {"::v2::simulation::public::schedule",              "public_command_schedule",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_schedule>},
        {"::v2::simulation::public::remove_timed_action",   "public_command_remove_timed_action",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_remove_timed_action>},
        {"::v2::simulation::public::new_wave_name",         "public_command_new_wave_name",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_new_wave_name>},
        {"::v2::simulation::public::wave_names",            "public_command_wave_names",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_wave_names>},
        {"::v2::simulation::public::wave_add",              "public_command_wave_add",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_wave_add>},
        {"::v2::simulation::public::wave_clear",            "public_command_wave_clear",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_wave_clear>},
        {"::v2::simulation::public::wave_create",           "public_command_wave_create",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_wave_create>},
        {"::v2::simulation::public::wave_open",             "public_command_wave_open",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_wave_open>},
        {"::v2::simulation::public::find",                  "public_command_find",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_find>},
        {"::v2::simulation::public::trace",                 "public_command_trace",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_trace>},
        {"::v2::simulation::public::untrace",               "public_command_untrace",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_untrace>},
        {"::v2::simulation::public::trace_transactions",    "public_command_trace_transactions",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_trace_transactions>},
        {"::v2::simulation::public::untrace_transactions",  "public_command_untrace_transactions",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_untrace_transactions>},
        {"::v2::simulation::public::next",                  "public_command_next",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_next>},
        {"::v2::simulation::public::acquire_to_analysis",   "public_command_acquire_to_analysis",
         &SimulationSession::withRecordingOff<&SimulationSession::public_command_acquire_to_analysis>},
    };
    // clang-format on
    typedef std::remove_reference_t<decltype(callbacks[0])> Row;
    std::vector<Row*> rows;
    for (const auto& row : callbacks) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
        return callbackRank(a->name) < callbackRank(b->name);
    });
    for (const auto* row : rows) {
        sessions()->createCommand(row->name, row->callback);
        registeredCallbacks().push_back(row->name);
    }
    // The debugger's own callbacks write into the documents too (through
    // their links): never a user's action.
    _jyx_telva_gdb::GdbSession::setCallbackScopeMaker(makeRecordingOffScope);
}

const std::vector<std::string>& SimulationSession::getRegisteredCallbacks() {
    return registeredCallbacks();
}

void SimulationSession::createAliases(const String& connection) {
    createGdbConnectionCommands();
    for (const auto& row : kPublicAliases) {
        std::string alias = aliasName(row.target, row.aliasNamespace);
        createPublicMappedAlias(alias.c_str(), row.target, connection);
    }
}

void SimulationSession::createPublicMappedAlias(const char* alias, const char* target,
                                                const String& connection) {
    if (alias == nullptr || publicInterpreter == nullptr) return;
    Tcl_Interp* child = publicInterpreter->getTclInterp();
    if (child == nullptr) return;
    TclObject::createAlias(child, alias, target != nullptr ? target : alias,
                           TclObject::listOf({"-overrideconnection", connection}));
}

void SimulationSession::createPublicAlias(const char* alias, const char* target) {
    if (alias == nullptr || publicInterpreter == nullptr) return;
    Tcl_Interp* child = publicInterpreter->getTclInterp();
    if (child == nullptr) return;
    TclObject none;
    none.makeEmptyList();
    TclObject::createAlias(child, alias, target != nullptr ? target : alias, none);
}

void SimulationSession::fire(const _jyx_telva_gdb::GdbConnectionOpenEvent&) {
    createAliases(getTclConnectionName());
}

void SimulationSession::fire(const _jyx_telva_gdb::GdbConnectionClosedEvent&) {
    createAliases(uniqueIdentifier);
}

TclObject SimulationSession::publicEval(const TclObject& arguments) {
    if (publicInterpreter == nullptr) return TclObject();
    return publicInterpreter->eval_ex(TclObject::listOf({"eval", arguments.getElement(0)}));
}

TclObject SimulationSession::publicEvalAndReturnAction(const TclObject& arguments) {
    if (publicInterpreter != nullptr) {
        TclObject printed;
        try {
            printed =
                publicInterpreter->eval_ex(TclObject::listOf({"eval", arguments.getElement(0)}));
        } catch (Exception* e) {
            printed = TclObject(e->toString());
        }
        publicInterpreter->eval(TclObject::listOf({"puts", printed}));
    }
    return traceManager != nullptr ? traceManager->flushScript() : TclObject();
}

void SimulationSession::eval_user_script(const String& path) {
    if (path.isEmpty() || publicInterpreter == nullptr) return;
    Tcl_Interp* child = publicInterpreter->getTclInterp();
    if (child == nullptr) return;
    try {
        // Set in the child, and put back there however the source ends.
        std::unique_ptr<_jyx_telva_tcl::utl::TclLocal> transcriptOff;
        {
            _jyx_telva_utl::Local<Tcl_Interp*> inChild(_jyx_telva_tcl::utl::currentInterp, child);
            transcriptOff.reset(
                new _jyx_telva_tcl::utl::TclLocal(kDontWriteTranscript, TclObject(1), child));
        }
        publicInterpreter->eval_ex(TclObject::listOf({"source", path}));
    } catch (Exception* e) {
        StringBuffer text(512, true);
        text << "\n"
             << "Error executing user script:\n"
             << e->toString() << "\n";
        if (_jyx_telva_gdb::GdbSession* gdb = getGdbSession())
            gdb->weak_call(TclObject::listOf({"puts", "stderr", String(text)}), true);
    }
}

TclObject SimulationSession::public_command_show_file(const TclObject& arguments) {
    TclObject file = arguments.getElement(0);
    _jyx_telva_v2::Interfaces::showFile(String(file.getString("")), TclObject());
    return TclObject();
}

TclObject SimulationSession::public_command_remote_puts(const TclObject& arguments) {
    _jyx_telva_gdb::GdbSession* gdb = getGdbSession();
    if (gdb == nullptr) return TclObject();
    return gdb->weak_call_ex(TclObject::listOf({"eval", "puts", arguments}), true);
}

void SimulationSession::makeConversationWithDebuggee(const TclObject& script) {
    if (_jyx_telva_gdb::GdbSession* gdb = getGdbSession())
        gdb->makeConversationWithDebuggee(script);
}

void SimulationSession::setCommandLineArgs(const TclObject& list) {
    StringBuffer joined(256, true);
    bool blank = true;
    for (int i = 0; i < list.getElementCount(); ++i) {
        const char* word = list.getElement(i).getString("");
        joined << word << " ";
        for (const char* p = word; *p != '\0' && blank; ++p)
            blank = std::isspace(static_cast<unsigned char>(*p)) != 0;
    }
    if (!blank) setStringToModel(getDocument(), CommandLineArgs, String(joined).c_str());
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
