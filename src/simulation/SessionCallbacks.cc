// The session's callbacks and public aliases (see SimulationSession.h and
// SessionCallbacks.h). The callbacks are the rows of callbackTable: its
// order is the order of registration, and registration, the public aliases,
// the documentation's list (describeCallbacks) and the tests all read it. A
// row reaches a method of the document's model that handles it (onModel).
// The debugger side is v2home/tcl/gdb/ (its console: the gdb command
// "telva REQUEST ...", tcl/gdb/console.tcl).
#include "simulation/SessionCallbacks.h"

#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/RecordReplay.h"
#include "gdb/GdbSession.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/BreakpointModel.h"
#include "simulation/LifeCycleModel.h"
#include "simulation/PostElaborationModel.h"
#include "simulation/SessionConsole.h"
#include "simulation/SessionProcesses.h"
#include "simulation/SessionScripts.h"
#include "simulation/SessionTime.h"
#include "simulation/SimulationSession.h"
#include "simulation/TraceModel.h"
#include "simulation/WatcherModel.h"
#include "simulation/WaveModel.h"
#include "tcl/Interpreter.h"
#include "tcl/Utilities.h"
#include "tcl/net/ConnectionObjectsMap.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// The prefix of every callback's command.
const char kCallbackPrefix[] = "::v2::simulation::";

// A function-local static, so the list exists from its first use, whatever order the program's
// other static objects are set up in. createGdbConnectionCommands appends to it;
// getRegisteredCallbacks hands it out read-only.
std::vector<std::string>& registeredCallbacks() {
    // Allocated and not deleted, so no destructor runs at process exit and a reference to the list
    // stays valid until the end.
    static std::vector<std::string>* names = new std::vector<std::string>;
    return *names;
}

// Holds the recording of user actions off for one callback of the
// debugger (GdbSession::CallbackScope).
class RecordingOffScope : public _jyx_telva_gdb::GdbSession::CallbackScope {
  private:
    // The member does the work: it is constructed and destroyed with the scope object, so
    // recording is off for just as long as the debugger keeps that object.
    _jyx_telva_document::RecordReplay off{false};
};

// The maker that createGdbConnectionCommands hands to GdbSession. It returns a new object by plain
// pointer and keeps no hold on it, so the receiver has to delete it; until then the scope has not
// ended.
_jyx_telva_gdb::GdbSession::CallbackScope* makeRecordingOffScope() { return new RecordingOffScope; }

}  // namespace

// Turns a model's method into a method of the session. Both the model type and the method are
// template arguments, so every instantiation has the same signature and its address fits the
// method column of callbackRows. A model used here needs a static ID that getModel takes, and a
// method that takes and returns a TclObject. The definition has to stand before the table, whose
// rows instantiate it.
template <class Model, TclObject (Model::*Method)(const TclObject&)>
TclObject SimulationSession::onModel(const TclObject& arguments) {
    // Declared first and so destroyed last: recording stays off through the model's method and
    // through the release of the reference below. What a callback changes in the document is thus
    // not recorded as something the user did.
    _jyx_telva_document::RecordReplay off(false);
    Document* owner = getDocument();
    // The model is looked up at each call and not stored in the row, because the one table serves
    // all sessions while the model belongs to the document of this one. A session without a
    // document ends in the same null as a document without the model.
    Model* model = owner != nullptr ? owner->getModel(Model::ID) : nullptr;
    // An empty answer and no error, so a callback that arrives after the document is gone passes
    // quietly.
    if (model == nullptr) return TclObject();
    // The method can run code that drops the document and with it the model. This reference keeps
    // the model alive until the call has returned and its result has been built.
    _jyx_telva_object::ObjRef<Model> keep(model);
    return (model->*Method)(arguments);
}

// The rows' shorthands: the session's methods and the three alias places.
namespace {
typedef SimulationSession CS;
typedef PostElaborationModel Reports;
typedef BreakpointModel Breakpoints;
typedef LifeCycleModel LifeCycle;
typedef WaveModel Waves;
typedef SessionProcesses Processes;
typedef SessionScripts Scripts;
// A row with this place is a command of the main interpreter only; publicAliasName answers the
// empty string for it.
const CS::AliasPlace kNoAlias = CS::AliasPlace::NONE;
// The alias keeps the command's namespace with impl:: put in: "public::wave_add" becomes
// "::v2::simulation::public::impl::wave_add".
const CS::AliasPlace kImplAlias = CS::AliasPlace::IMPL;
// The alias is the bare last word: "public::find" becomes "find".
const CS::AliasPlace kGlobalAlias = CS::AliasPlace::GLOBAL;
}  // namespace

// clang-format off
const SimulationSession::CallbackRow SimulationSession::callbackRows[] = {
    {"reset_started",                         &CS::onModel<LifeCycle, &LifeCycle::resetStarted>, kNoAlias,
     "gdb:start, before a reset (::v2::gdb::reset_simulation)"},
    {"reset_finished",                        &CS::onModel<LifeCycle, &LifeCycle::resetFinished>, kNoAlias,
     "gdb:start, after a reset"},
    {"trace",                                 &CS::onModel<TraceModel, &TraceModel::trace>, kNoAlias,
     "the console (telva trace ...)"},
    {"untrace",                               &CS::onModel<TraceModel, &TraceModel::untrace>, kNoAlias,
     "the console (telva untrace ...)"},
    {"update_callback",                       &CS::onModel<Reports, &Reports::update>, kNoAlias,
     "gdb:session, at each stop of the run-time's control"},
    {"update_last_event_time_callback",       &CS::onModel<SessionTime, &SessionTime::updateLastEventTimeCallback>, kNoAlias,
     "gdb:session, before update_callback, when the recording holds an event"},
    {"post_elaboration_callback",             &CS::onModel<Reports, &Reports::postElaboration>, kNoAlias,
     "gdb:intro, at the elaboration stop"},
    {"update_pending_breakpoints",            &CS::onModel<Breakpoints, &Breakpoints::updatePendingBreakpoints>, kNoAlias,
     "gdb:breakpoints, when records kept since the start get set"},
    {"trace_bindings_methods",                &CS::onModel<TraceModel, &TraceModel::traceBindingsMethods>, kNoAlias,
     "the console"},
    {"untrace_bindings_methods",              &CS::onModel<TraceModel, &TraceModel::untraceBindingsMethods>, kNoAlias,
     "the console"},
    {"untrace_all_bindings_methods",          &CS::onModel<TraceModel, &TraceModel::untraceAllBindingsMethods>, kNoAlias,
     "the console"},
    {"untrace_all_handles",                   &CS::onModel<TraceModel, &TraceModel::untraceAllHandles>, kNoAlias,
     "the console"},
    {"watch_results_received_callback",       &CS::onModel<WatcherModel, &WatcherModel::watchResultsReceivedCallback>, kNoAlias,
     "gdb:watch, the evaluator's answer"},
    {"external_simulator_attached",           &CS::onModel<LifeCycle, &LifeCycle::externalSimulatorAttached>, kNoAlias,
     "an HDL simulator's front end attaching to the debugger (none attaches here)"},
    {"external_simulation_control_attached",  &CS::onModel<LifeCycle, &LifeCycle::externalSimulationControlAttached>, kNoAlias,
     "an HDL simulator's front end (none attaches here)"},
    {"external_simulation_control_detached",  &CS::onModel<LifeCycle, &LifeCycle::externalSimulationControlDetached>, kNoAlias,
     "an HDL simulator's front end (none attaches here)"},
    {"update_dynamic_processes_callback",     &CS::onModel<Processes, &Processes::updateDynamicProcessesCallback>, kNoAlias,
     "gdb:spawned, at each stop"},
    {"update_mb_dynamic_proc_names_callback", &CS::onModel<Processes, &Processes::updateMBDynamicProcNamesCallback>, kNoAlias,
     "model-builder processes (no program here has any)"},
    {"at_exit_callback",                      &CS::onModel<LifeCycle, &LifeCycle::atExitCallback>, kNoAlias,
     "gdb:session, the program's own exit"},
    {"go_to_code_results_received_callback",  &CS::onModel<Processes, &Processes::goToCodeResultsReceivedCallback>, kNoAlias,
     "the console (go_to_code)"},
    {"refresh_current_frame",                 &CS::onModel<Processes, &Processes::refreshCurrentFrame>, kNoAlias,
     "gdb:session, a user's write of memory or registers"},
    {"convert_time_value",                    &CS::onModel<SessionTime, &SessionTime::convertTimeValue>, kNoAlias,
     "the console"},
    {"print_processes",                       &CS::onModel<Processes, &Processes::printProcesses>, kNoAlias,
     "the console"},
    {"switch_to_process",                     &CS::onModel<Processes, &Processes::switchToProcess>, kNoAlias,
     "the console"},
    {"save_breakpoints",                      &CS::onModel<Breakpoints, &Breakpoints::saveBreakpoints>, kNoAlias,
     "the console"},
    {"load_breakpoints",                      &CS::onModel<Breakpoints, &Breakpoints::loadBreakpoints>, kNoAlias,
     "the console"},
    {"log_data",                              &CS::onModel<TraceModel, &TraceModel::logData>, kNoAlias,
     "the console"},
    {"trace_transactions",                    &CS::onModel<TraceModel, &TraceModel::traceTransactions>, kNoAlias,
     "the console"},
    {"untrace_transactions",                  &CS::onModel<TraceModel, &TraceModel::untraceTransactions>, kNoAlias,
     "the console"},
    {"resimulate",                            &CS::onModel<LifeCycle, &LifeCycle::resimulate>, kNoAlias,
     "the console"},
    {"restart",                               &CS::onModel<LifeCycle, &LifeCycle::restart>, kNoAlias,
     "the console; gdb:simulator (an HDL shell's restart)"},
    {"quit",                                  &CS::onModel<LifeCycle, &LifeCycle::quit>, kNoAlias,
     "the console"},
    {"set_cmd",                               &CS::onModel<SessionConsole, &SessionConsole::setCmd>, kNoAlias,
     "the console"},
    {"show_cmd",                              &CS::onModel<SessionConsole, &SessionConsole::showCmd>, kNoAlias,
     "the console"},
    {"add_to_watch",                          &CS::onModel<SessionConsole, &SessionConsole::addToWatchCmd>, kNoAlias,
     "the console"},
    {"add_to_inspect",                        &CS::onModel<SessionConsole, &SessionConsole::addToInspectCmd>, kNoAlias,
     "the console"},
    {"delete_watch",                          &CS::onModel<SessionConsole, &SessionConsole::deleteWatchCmd>, kNoAlias,
     "the console"},
    {"break_on_time",                         &CS::onModel<Breakpoints, &Breakpoints::breakOnTimeCmd>, kNoAlias,
     "the console"},
    {"break_on_process",                      &CS::onModel<Breakpoints, &Breakpoints::breakOnProcessCmd>, kNoAlias,
     "the console"},
    {"public_eval",                           &CS::onModel<Scripts, &Scripts::publicEval>, kNoAlias,
     "the console"},
    {"public_eval_and_return_action",         &CS::onModel<Scripts, &Scripts::publicEvalAndReturnAction>, kNoAlias,
     "gdb:control, a timed action (schedule) at its time"},
    {"public::show_file",                     &CS::onModel<Scripts, &Scripts::public_command_show_file>, kImplAlias,
     "the public interpreter (show_file)"},
    {"public::remote_puts",                   &CS::onModel<Scripts, &Scripts::public_command_remote_puts>, kImplAlias,
     "the public interpreter (remote_puts)"},
    {"public::extract_timespec",              &CS::onModel<SessionTime, &SessionTime::public_command_extract_timespec>, kImplAlias,
     "the public interpreter (extract_timespec, schedule)"},
    {"public::schedule",                      &CS::onModel<SessionTime, &SessionTime::public_command_schedule>, kImplAlias,
     "the public interpreter (schedule)"},
    {"public::remove_timed_action",           &CS::onModel<SessionTime, &SessionTime::public_command_remove_timed_action>, kGlobalAlias,
     "the public interpreter"},
    {"public::new_wave_name",                 &CS::onModel<Waves, &Waves::newWaveName>, kImplAlias,
     "the public interpreter (new_wave_name)"},
    {"public::wave_names",                    &CS::onModel<Waves, &Waves::waveNames>, kImplAlias,
     "the public interpreter (wave_names)"},
    {"public::wave_add",                      &CS::onModel<Waves, &Waves::waveAdd>, kImplAlias,
     "the public interpreter (wave_add)"},
    {"public::wave_clear",                    &CS::onModel<Waves, &Waves::waveClear>, kImplAlias,
     "the public interpreter (wave_clear)"},
    {"public::wave_create",                   &CS::onModel<Waves, &Waves::waveCreate>, kImplAlias,
     "the public interpreter (wave_create)"},
    {"public::wave_open",                     &CS::onModel<Waves, &Waves::waveOpen>, kImplAlias,
     "the public interpreter (wave_open)"},
    {"public::find",                          &CS::onModel<TraceModel, &TraceModel::public_command_find>, kGlobalAlias,
     "the public interpreter"},
    {"public::trace",                         &CS::onModel<TraceModel, &TraceModel::public_command_trace>, kGlobalAlias,
     "the public interpreter"},
    {"public::untrace",                       &CS::onModel<TraceModel, &TraceModel::public_command_untrace>, kGlobalAlias,
     "the public interpreter"},
    {"public::trace_transactions",            &CS::onModel<TraceModel, &TraceModel::public_command_trace_transactions>, kGlobalAlias,
     "the public interpreter"},
    {"public::untrace_transactions",          &CS::onModel<TraceModel, &TraceModel::public_command_untrace_transactions>, kGlobalAlias,
     "the public interpreter"},
    {"public::next",                          &CS::onModel<Processes, &Processes::public_command_next>, kGlobalAlias,
     "the public interpreter"},
    {"public::acquire_to_analysis",           &CS::onModel<AcquisitionModel, &AcquisitionModel::public_command_acquire_to_analysis>, kGlobalAlias,
     "the public interpreter"},
};
// clang-format on

const std::vector<SimulationSession::CallbackRow>& SimulationSession::callbackTable() {
    // Copied from the array on the first call, in the array's order. The end comes from the
    // array's own size, so a new row needs no count changed here; its position decides when it is
    // registered and where the documentation lists it.
    static const std::vector<CallbackRow> table(std::begin(callbackRows), std::end(callbackRows));
    return table;
}

std::string callbackCommand(const SimulationSession::CallbackRow& row) {
    // A row's name may itself hold a namespace: "trace" gives "::v2::simulation::trace",
    // "public::find" gives "::v2::simulation::public::find".
    return kCallbackPrefix + std::string(row.name);
}

// Cuts the row's full command at its last "::" and rebuilds the name according to the alias place.
// It starts from the full command and not from row.name because the prefix guarantees a separator:
// a name such as "trace" has none of its own, so the result of rfind would need a check.
std::string publicAliasName(const SimulationSession::CallbackRow& row) {
    std::string command = callbackCommand(row);
    std::string::size_type last = command.rfind("::");
    // The 2 skips the separator. For "::v2::simulation::public::schedule" the last "::" is at
    // index 24, so the tail starts at 26 and is "schedule".
    std::string tail = command.substr(last + 2);
    switch (row.alias) {
        case SimulationSession::AliasPlace::NONE:
            // The empty string means no alias; sessionWords, describeCallbacks and createAliases
            // all test for it.
            return std::string();
        case SimulationSession::AliasPlace::GLOBAL:
            // The namespace is dropped entirely, so two global rows must not end in the same word:
            // they would claim the same name in the public interpreter.
            return tail;
        case SimulationSession::AliasPlace::IMPL:
            // Taking last + 2 characters keeps the separator. In the example the first 26
            // characters are "::v2::simulation::public::", and the result is
            // "::v2::simulation::public::impl::schedule".
            return command.substr(0, last + 2) + "impl::" + tail;
    }
    // The switch has no default, so a compiler can warn when an alias place is added without a
    // case. A value outside the three ends here and counts as no alias.
    return std::string();
}

// ---- Where a console line goes -----------------------------------------------------
//
// By its first word, in this order (SimulationSession::isPublicConsoleWord):
//
//   first word                                            the line goes to
//   a public command of the session: a row's alias (its    the public interpreter
//   last word for a global one; for one under impl::,
//   that name and init.tcl's plain command of its last
//   word)
//   a word of gdb's command line that Tcl's language also  the debugger
//   has (kDebuggerWords)
//   a word of Tcl's language (the public interpreter's     the public interpreter
//   commands as it was made: expr, puts, proc, exec, ...)
//   or a name that begins with "::"
//   any other: gdb's commands, the debugger side's         the debugger
//   user_defined_break and telva, a user's own procedure
//   (which `telva eval NAME` reaches)
//
// Nothing is evaluated to decide: a user's procedure named like a
// debugger's word takes no line, and a line for the debugger costs no
// evaluation in the public interpreter.

namespace {

// clang-format off
// The words of gdb's command line (gdb 13) that Tcl's language (8.6, as the public
// interpreter has it) also has: at a debugger's console they are gdb's.
const char* const kDebuggerWords[] = {
    "append", "break", "catch", "continue", "eval", "file", "if", "info", "list", "load",
    "pwd", "return", "set", "source", "unset", "update", "while",
};
// clang-format on

// The session's public commands, from the callback table.
const std::set<std::string>& sessionWords() {
    // Made at the first question and then kept. It depends on the constant table alone and on no
    // interpreter, so one set serves every session and cannot go stale.
    static const std::set<std::string> words = [] {
        std::set<std::string> made;
        for (const SimulationSession::CallbackRow& row : SimulationSession::callbackTable()) {
            const std::string alias = publicAliasName(row);
            if (alias.empty()) continue;
            made.insert(alias);
            // A global alias holds no "::" and adds just itself. An alias under impl:: adds two
            // words: "::v2::simulation::public::impl::wave_add" and "wave_add", the one a user
            // types.
            const std::string::size_type last = alias.rfind("::");
            if (last != std::string::npos) made.insert(alias.substr(last + 2));
        }
        return made;
    }();
    return words;
}

}  // namespace

// True sends the line to the public interpreter, false to the debugger; the first test that
// matches decides. "next" is a global alias, so it is the session's although gdb has a command of
// that name. "info" is no alias but stands in kDebuggerWords, so it is gdb's. "expr" passes both
// and is left to isLanguageWord.
bool SimulationSession::isPublicConsoleWord(const std::string& word) const {
    // A line without a first word goes to the debugger.
    if (word.empty()) return false;
    // Asked before kDebuggerWords, so a row added with an alias that is also a debugger's word
    // would take that word away from gdb.
    if (sessionWords().count(word) != 0) return true;
    // Has to come before isLanguageWord: these are Tcl words as well, and "set" or "list" would be
    // claimed for the public interpreter there. The comparison is exact, so an abbreviation of a
    // gdb command does not match here and goes on to the tests below.
    for (const char* debuggers : kDebuggerWords)
        if (word == debuggers) return false;
    // A qualified name is Tcl's even when its last word is gdb's: "set" goes to the debugger,
    // "::set" to the public interpreter. For a word shorter than two characters compare uses what
    // there is, so ":" does not match.
    if (word.compare(0, 2, "::") == 0) return true;
    return isLanguageWord(word);
}

// Built from the same rows and the same publicAliasName as the real registration, so the
// documented names follow the table. For example, the row "public::find" gives "| `public::find` |
// the public interpreter | `find` |".
std::string describeCallbacks() {
    std::string text =
        "| callback (`::v2::simulation::`) | sent by | alias in the public interpreter |\n"
        "|---|---|---|\n";
    for (const SimulationSession::CallbackRow& row : SimulationSession::callbackTable()) {
        std::string alias = publicAliasName(row);
        // sentBy goes in as it stands, so a row's text must hold no "|" or line break, which would
        // split the Markdown row. The backquotes are added only around an alias that exists;
        // without one the cell stays blank.
        text += "| `" + std::string(row.name) + "` | " + row.sentBy + " | " +
                (alias.empty() ? std::string() : "`" + alias + "`") + " |\n";
    }
    return text;
}

// Reached from createAliases, so it runs again for further sessions. The commands belong to the
// process and not to a session, and the flag turns the later calls into nothing.
void createGdbConnectionCommands() {
    static bool created = false;
    if (created) return;
    // Set before the loop, so a call that arrives while the commands are being made returns at
    // once and does not register them twice. A plain flag is enough because this runs on the main
    // thread only.
    created = true;
    for (const SimulationSession::CallbackRow& row : SimulationSession::callbackTable()) {
        std::string command = callbackCommand(row);
        // Made through sessions() and not through one session: a single command per row serves
        // them all. The public aliases put the connection of their own session in front of the
        // arguments.
        SimulationSession::sessions()->createCommand(command.c_str(), row.method);
        // Noted after createCommand has returned, so the list names commands whose creation was
        // carried out.
        registeredCallbacks().push_back(command);
    }
    // The debugger's own callbacks write into the documents too (through
    // their links): never a user's action.
    _jyx_telva_gdb::GdbSession::setCallbackScopeMaker(makeRecordingOffScope);
}

// The list itself and not a copy: a reference taken before the first session sees the names appear
// later. Iterators and references to single names do not survive the appending.
const std::vector<std::string>& getRegisteredCallbacks() { return registeredCallbacks(); }

// The commands come first, so each alias has its target from the start. They are made once, the
// aliases at every call, in the public interpreter of the session given. With connection C, "find
// x" typed there runs "::v2::simulation::public::find -overrideconnection C x" in the main
// interpreter.
void createAliases(SimulationSession* session, const String& connection) {
    createGdbConnectionCommands();
    for (const SimulationSession::CallbackRow& row : SimulationSession::callbackTable()) {
        std::string alias = publicAliasName(row);
        // Rows without an alias stay out of the public interpreter, so scripts there get no name
        // for them from here.
        if (!alias.empty())
            createPublicMappedAlias(session, alias.c_str(), callbackCommand(row).c_str(),
                                    connection);
    }
}

void createPublicMappedAlias(SimulationSession* session, const char* alias, const char* target,
                             const String& connection) {
    // A null session and a session without a public interpreter take the same way out, so a caller
    // need not check either.
    _jyx_telva_tcl::utl::Interpreter* interpreter =
        session != nullptr ? session->getPublicInterpreter() : nullptr;
    if (alias == nullptr || interpreter == nullptr) return;
    Tcl_Interp* child = interpreter->getTclInterp();
    // The wrapper can be there without a Tcl interpreter behind it, and an alias needs the real
    // one to live in.
    if (child == nullptr) return;
    // The two words of the list become the first arguments of every call through the alias, ahead
    // of what the user typed. A null target falls back to the alias's own name, looked up in the
    // main interpreter.
    TclObject::createAlias(child, alias, target != nullptr ? target : alias,
                           TclObject::listOf({"-overrideconnection", connection}));
}

// For targets that need no connection: they get only the words typed after the alias.
void createPublicAlias(SimulationSession* session, const char* alias, const char* target) {
    _jyx_telva_tcl::utl::Interpreter* interpreter =
        session != nullptr ? session->getPublicInterpreter() : nullptr;
    if (alias == nullptr || interpreter == nullptr) return;
    Tcl_Interp* child = interpreter->getTclInterp();
    if (child == nullptr) return;
    TclObject none;
    // Made into a list of no words, the counterpart of the two-word list in
    // createPublicMappedAlias.
    none.makeEmptyList();
    TclObject::createAlias(child, alias, target != nullptr ? target : alias, none);
}

// Adds the session's two adapters to the debugger session, one for its opening and one for its
// closing. Nothing here checks whether gdb already has them, so a caller should come once for each
// debugger session. A null gdb adds nothing.
void SimulationSession::listenToDebugger(_jyx_telva_gdb::GdbSession* gdb) {
    if (gdb == nullptr) return;
    gdb->addListener(static_cast<_jyx_telva_gdb::GdbSessionListener*>(adapters.debuggerOpened));
    gdb->addListener(static_cast<_jyx_telva_gdb::GdbSessionListener*>(adapters.debuggerClosed));
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
