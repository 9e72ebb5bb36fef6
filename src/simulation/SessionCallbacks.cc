// The session's callbacks, public aliases and public commands (see
// SimulationSession.h). The callbacks are the rows of callbackTable: its
// order is the order of registration, and registration, the public aliases,
// the documentation's list (describeCallbacks) and the tests all read it.
// The debugger side is v2home/tcl/gdb/ (its console: the gdb command
// "telva REQUEST ...", tcl/gdb/console.tcl).
#include <cctype>
#include <memory>
#include <string>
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

// The prefix of every callback's command.
const char kCallbackPrefix[] = "::v2::simulation::";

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

const std::vector<SimulationSession::CallbackRow>& SimulationSession::callbackTable() {
    typedef SimulationSession S;
    const AliasPlace none = AliasPlace::NONE;
    const AliasPlace impl = AliasPlace::IMPL;
    const AliasPlace global = AliasPlace::GLOBAL;
    // clang-format off
    static const std::vector<CallbackRow> table = {
        {"reset_started",                         &S::withRecordingOff<&S::resetStarted>, none,
         "gdb:start, before a reset (::v2::gdb::reset_simulation)"},
        {"reset_finished",                        &S::withRecordingOff<&S::resetFinished>, none,
         "gdb:start, after a reset"},
        {"trace",                                 &S::withRecordingOff<&S::trace>, none,
         "the console (telva trace ...)"},
        {"untrace",                               &S::withRecordingOff<&S::untrace>, none,
         "the console (telva untrace ...)"},
        {"update_callback",                       &S::withRecordingOff<&S::updateCallback>, none,
         "gdb:session, at each stop of the run-time's control"},
        {"update_last_event_time_callback",       &S::withRecordingOff<&S::updateLastEventTimeCallback>, none,
         "gdb:session, before update_callback, when the recording holds an event"},
        {"post_elaboration_callback",             &S::withRecordingOff<&S::postElaborationCallback>, none,
         "gdb:intro, at the elaboration stop"},
        {"update_pending_breakpoints",            &S::withRecordingOff<&S::updatePendingBreakpoints>, none,
         "gdb:breakpoints, when records kept since the start get set"},
        {"trace_bindings_methods",                &S::withRecordingOff<&S::traceBindingsMethods>, none,
         "the console"},
        {"untrace_bindings_methods",              &S::withRecordingOff<&S::untraceBindingsMethods>, none,
         "the console"},
        {"untrace_all_bindings_methods",          &S::withRecordingOff<&S::untraceAllBindingsMethods>, none,
         "the console"},
        {"untrace_all_handles",                   &S::withRecordingOff<&S::untraceAllHandles>, none,
         "the console"},
        {"watch_results_received_callback",       &S::withRecordingOff<&S::watchResultsReceived>, none,
         "gdb:watch, the evaluator's answer"},
        {"external_simulator_attached",           &S::withRecordingOff<&S::externalSimulatorAttached>, none,
         "an HDL simulator's front end attaching to the debugger (none attaches here)"},
        {"external_simulation_control_attached",  &S::withRecordingOff<&S::externalSimulationControlAttached>, none,
         "an HDL simulator's front end (none attaches here)"},
        {"external_simulation_control_detached",  &S::withRecordingOff<&S::externalSimulationControlDetached>, none,
         "an HDL simulator's front end (none attaches here)"},
        {"update_dynamic_processes_callback",     &S::withRecordingOff<&S::updateDynamicProcessesCallback>, none,
         "gdb:spawned, at each stop"},
        {"update_mb_dynamic_proc_names_callback", &S::withRecordingOff<&S::updateMBDynamicProcNamesCallback>, none,
         "model-builder processes (no program here has any)"},
        {"at_exit_callback",                      &S::withRecordingOff<&S::atExitCallback>, none,
         "gdb:session, the program's own exit"},
        {"go_to_code_results_received_callback",  &S::withRecordingOff<&S::goToCodeResultsReceivedCallback>, none,
         "the console (go_to_code)"},
        {"refresh_current_frame",                 &S::withRecordingOff<&S::refreshCurrentFrame>, none,
         "gdb:session, a user's write of memory or registers"},
        {"convert_time_value",                    &S::withRecordingOff<&S::convertTimeValue>, none,
         "the console"},
        {"print_processes",                       &S::withRecordingOff<&S::printProcesses>, none,
         "the console"},
        {"switch_to_process",                     &S::withRecordingOff<&S::switchToProcess>, none,
         "the console"},
        {"save_breakpoints",                      &S::withRecordingOff<&S::saveBreakpoints>, none,
         "the console"},
        {"load_breakpoints",                      &S::withRecordingOff<&S::loadBreakpoints>, none,
         "the console"},
        {"log_data",                              &S::withRecordingOff<&S::logData>, none,
         "the console"},
        {"trace_transactions",                    &S::withRecordingOff<&S::traceTransactions>, none,
         "the console"},
        {"untrace_transactions",                  &S::withRecordingOff<&S::untraceTransactions>, none,
         "the console"},
        {"resimulate",                            &S::withRecordingOff<&S::resimulate>, none,
         "the console"},
        {"restart",                               &S::withRecordingOff<&S::restart>, none,
         "the console; gdb:simulator (an HDL shell's restart)"},
        {"quit",                                  &S::withRecordingOff<&S::quit>, none,
         "the console"},
        {"set_cmd",                               &S::withRecordingOff<&S::setCmd>, none,
         "the console"},
        {"show_cmd",                              &S::withRecordingOff<&S::showCmd>, none,
         "the console"},
        {"add_to_watch",                          &S::withRecordingOff<&S::addToWatchCmd>, none,
         "the console"},
        {"add_to_inspect",                        &S::withRecordingOff<&S::addToInspectCmd>, none,
         "the console"},
        {"delete_watch",                          &S::withRecordingOff<&S::deleteWatchCmd>, none,
         "the console"},
        {"break_on_time",                         &S::withRecordingOff<&S::breakOnTimeCmd>, none,
         "the console"},
        {"break_on_process",                      &S::withRecordingOff<&S::breakOnProcessCmd>, none,
         "the console"},
        {"public_eval",                           &S::withRecordingOff<&S::publicEval>, none,
         "the console"},
        {"public_eval_and_return_action",         &S::withRecordingOff<&S::publicEvalAndReturnAction>, none,
         "gdb:control, a timed action (schedule) at its time"},
        {"public::show_file",                     &S::withRecordingOff<&S::public_command_show_file>, impl,
         "the public interpreter (show_file)"},
        {"public::remote_puts",                   &S::withRecordingOff<&S::public_command_remote_puts>, impl,
         "the public interpreter (remote_puts)"},
        {"public::extract_timespec",              &S::withRecordingOff<&S::public_command_extract_timespec>, impl,
         "the public interpreter (extract_timespec, schedule)"},
        {"public::schedule",                      &S::withRecordingOff<&S::public_command_schedule>, impl,
         "the public interpreter (schedule)"},
        {"public::remove_timed_action",           &S::withRecordingOff<&S::public_command_remove_timed_action>, global,
         "the public interpreter"},
        {"public::new_wave_name",                 &S::withRecordingOff<&S::public_command_new_wave_name>, impl,
         "the public interpreter (new_wave_name)"},
        {"public::wave_names",                    &S::withRecordingOff<&S::public_command_wave_names>, impl,
         "the public interpreter (wave_names)"},
        {"public::wave_add",                      &S::withRecordingOff<&S::public_command_wave_add>, impl,
         "the public interpreter (wave_add)"},
        {"public::wave_clear",                    &S::withRecordingOff<&S::public_command_wave_clear>, impl,
         "the public interpreter (wave_clear)"},
        {"public::wave_create",                   &S::withRecordingOff<&S::public_command_wave_create>, impl,
         "the public interpreter (wave_create)"},
        {"public::wave_open",                     &S::withRecordingOff<&S::public_command_wave_open>, impl,
         "the public interpreter (wave_open)"},
        {"public::find",                          &S::withRecordingOff<&S::public_command_find>, global,
         "the public interpreter"},
        {"public::trace",                         &S::withRecordingOff<&S::public_command_trace>, global,
         "the public interpreter"},
        {"public::untrace",                       &S::withRecordingOff<&S::public_command_untrace>, global,
         "the public interpreter"},
        {"public::trace_transactions",            &S::withRecordingOff<&S::public_command_trace_transactions>, global,
         "the public interpreter"},
        {"public::untrace_transactions",          &S::withRecordingOff<&S::public_command_untrace_transactions>, global,
         "the public interpreter"},
        {"public::next",                          &S::withRecordingOff<&S::public_command_next>, global,
         "the public interpreter"},
        {"public::acquire_to_analysis",           &S::withRecordingOff<&S::public_command_acquire_to_analysis>, global,
         "the public interpreter"},
    };
    // clang-format on
    return table;
}

std::string SimulationSession::callbackCommand(const CallbackRow& row) {
    return kCallbackPrefix + std::string(row.name);
}

std::string SimulationSession::publicAliasName(const CallbackRow& row) {
    std::string command = callbackCommand(row);
    std::string::size_type last = command.rfind("::");
    std::string tail = command.substr(last + 2);
    switch (row.alias) {
        case AliasPlace::NONE:
            return std::string();
        case AliasPlace::GLOBAL:
            return tail;
        case AliasPlace::IMPL:
            return command.substr(0, last + 2) + "impl::" + tail;
    }
    return std::string();
}

std::string SimulationSession::describeCallbacks() {
    std::string text =
        "| callback (`::v2::simulation::`) | sent by | alias in the public interpreter |\n"
        "|---|---|---|\n";
    for (const CallbackRow& row : callbackTable()) {
        std::string alias = publicAliasName(row);
        text += "| `" + std::string(row.name) + "` | " + row.sentBy + " | " +
                (alias.empty() ? std::string() : "`" + alias + "`") + " |\n";
    }
    return text;
}

void SimulationSession::createGdbConnectionCommands() {
    static bool created = false;
    if (created) return;
    created = true;
    for (const CallbackRow& row : callbackTable()) {
        std::string command = callbackCommand(row);
        sessions()->createCommand(command.c_str(), row.method);
        registeredCallbacks().push_back(command);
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
    for (const CallbackRow& row : callbackTable()) {
        std::string alias = publicAliasName(row);
        if (!alias.empty())
            createPublicMappedAlias(alias.c_str(), callbackCommand(row).c_str(), connection);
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
