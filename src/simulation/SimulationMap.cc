// The registry of open simulations and its Tcl interface (see SimulationMap.h).
#include "simulation/SimulationMap.h"

#include <cstring>
#include <string>

#include "document/Document.h"
#include "gdb/GdbBreakpoint.h"
#include "gdb/GdbSession.h"
#include "simulation/Interfaces.h"
#include "simulation/KeptModel.h"
#include "simulation/SessionScripts.h"
#include "simulation/SimulationParameters.h"
#include "simulation/SimulationSession.h"
#include "utl/Exception.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

TclObject emptyList() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

// {NAME DATA}: one notification.
TclObject notification(const char* name, const TclObject& data) {
    TclObject pair = emptyList();
    pair << name << data;
    return pair;
}

// The listeners: one list, made when the first is added, kept for the
// process. (No Tcl value is made before the interpreter is.)
TclObject*& listeners() {
    static TclObject* list = nullptr;
    return list;
}

// The lines of an exception joined by newlines: its message as Tcl showed it.
String messageOf(const Exception* e) {
    StringBuffer text(256, true);
    bool first = true;
    for (const String& line : *e) {
        if (!first) text << "\n";
        text << line;
        first = false;
    }
    return String(text);
}

// Calls every listener (see SimulationMap.h); the last error's text goes to
// `lastError` (null when none failed).
void deliver(int32_t id, const TclObject& notifications, String& lastError) {
    if (listeners() == nullptr) return;
    // Listeners added or removed meanwhile count from the next delivery.
    TclObject current = *listeners();
    for (int i = 0; i < current.getElementCount(); ++i) {
        TclObject listener = current.getElement(i);
        TclObject command = emptyList();
        for (int w = 0; w < listener.getElementCount(); ++w) command << listener.getElement(w);
        command << id;
        for (int n = 0; n < notifications.getElementCount(); ++n)
            command << notifications.getElement(n);
        try {
            command.eval_ex();
        } catch (Exception* e) {
            lastError = messageOf(e);
        }
    }
}

// The session numbered by the first argument; throws the conversion error
// or "Simulation(ID) not found".
SimulationSession* sessionOf(const TclObject& arguments) {
    int32_t id = arguments.getElement(0).getInteger_ex();
    return SimulationMap::singleton()->getSimulationBySessionId_ex(id);
}

// The words after the session identifier, as one list.
TclObject wordsAfterId(const TclObject& arguments) {
    TclObject words = emptyList();
    for (int i = 1; i < arguments.getElementCount(); ++i) words << arguments.getElement(i);
    return words;
}

// The words of a console line joined by blanks, as the debugger takes
// them.
std::string lineOf(const TclObject& words) {
    TclObject join = emptyList();
    join << "join" << words << " ";
    return join.eval_ex().getString("");
}

// The first word of a console line: up to its first blank; empty for a
// blank line.
std::string firstWord(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\n\r");
    if (first == std::string::npos) return std::string();
    return line.substr(first, line.find_first_of(" \t\n\r", first) - first);
}

// gdb's "set args TEXT" typed at a console: TEXT (the rest of the line, as
// gdb takes it; none clears them) becomes the run's arguments,
// CommandLineArgs, from the program's next restart; true then, with the
// answer in `answer`. gdb's own would change nothing: the program is
// started with the run's arguments.
bool setsArguments(SimulationSession* session, const std::string& line, std::string& answer) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 3, "set") != 0) return false;
    size_t at = first + 3;
    const size_t word = line.find_first_not_of(" \t", at);
    if (word == at || word == std::string::npos || line.compare(word, 4, "args") != 0) return false;
    at = word + 4;
    if (at < line.size() && line[at] != ' ' && line[at] != '\t') return false;
    const size_t rest = line.find_first_not_of(" \t", at);
    std::string text = rest == std::string::npos ? std::string() : line.substr(rest);
    text.erase(text.find_last_not_of(" \t") + 1);
    // A line the debugger side cannot split is not kept: the next start
    // would fail with it.
    const std::string refusal = SimulationParameters::argumentsRefusal(text);
    if (!refusal.empty())
        Exception::throwException(
            String((refusal + "; the program's arguments are unchanged").c_str()));
    Interfaces::setStringToModel(SimulationSession::getDocument(session),
                                 Interfaces::CommandLineArgs, text.c_str());
    answer = text.empty() ? "The program has no arguments from its next restart."
                          : "The program's arguments from its next restart: " + text;
    return true;
}

TclObject evalOnSimulation(const TclObject& arguments) {
    SimulationSession* session = sessionOf(arguments);
    _jyx_telva_object::ObjRef<SimulationSession> hold(session);
    TclObject words = wordsAfterId(arguments);
    size_t length = 0;
    for (int i = 0; i < words.getElementCount(); ++i)
        length += (i > 0 ? 1 : 0) + std::strlen(words.getElement(i).getString(""));
    if (length > kDebuggerCommandLimit) {
        StringBuffer message(64, true);
        message << "the debugger command is longer than " << int(kDebuggerCommandLimit >> 20)
                << " MiB (" << std::to_string(length).c_str() << " bytes)";
        Exception::throwException(String(message));
    }
    std::string answer;
    const std::string line = lineOf(words);
    if (setsArguments(session, line, answer)) return TclObject(answer.c_str());
    if (session->isPublicConsoleWord(firstWord(line))) {
        // A console's line is one word, the script it is; several words are
        // one command of them.
        TclObject call = emptyList();
        call << (words.getElementCount() == 1 ? words.getElement(0) : words);
        auto scripts = keptModel<SessionScripts>(session);
        return scripts != nullptr ? scripts->publicEval(call) : TclObject();
    }
    if (firstWord(line).empty()) return TclObject();
    _jyx_telva_gdb::GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr) {
        StringBuffer message(64, true);
        message << "Simulation(" << session->getSessionNumber() << ") has no debugger";
        Exception::throwException(String(message));
    }
    // A line typed while the debugger answers a call of the window's (the
    // values of a stop's rows, read after each stop) waits for it, as a
    // user waits for gdb's prompt, rather than being refused.
    if (gdb->isIpcBusy() && !gdb->awaitIpcIdle(kConsoleWaitMilliseconds) && gdb->isIpcBusy()) {
        StringBuffer message(64, true);
        message << "the debugger is still busy with the window's own request after "
                << int(kConsoleWaitMilliseconds / 1000) << " s: the line was not sent";
        Exception::throwException(String(message));
    }
    // Waited for as gdb's console waits: a line that sets the program going
    // (step, next, finish, ...) answers once the program stopped again.
    return gdb->weak_gdb_cmd_ex(String(line.c_str()), true);
}

TclObject breakpointText(const TclObject& arguments) {
    if (arguments.getElementCount() != 1) {
        Exception::throwException(String("usage: jyx_telva_breakpoint_text RECORD"));
    }
    String shown = _jyx_telva_gdb::GdbBreakpoint(arguments.getElement(0)).getShownText();
    return TclObject(shown.c_str());
}

TclObject getActiveSimulations(const TclObject&) {
    struct Numbers : _jyx_telva_utl::OutIterator<SimulationSession*> {
        void push(SimulationSession* session) override { list << session->getSessionNumber(); }
        TclObject list = emptyList();
    } numbers;
    SimulationMap::singleton()->getSimulations(numbers);
    return numbers.list;
}

TclObject getSimulationParameters(const TclObject& arguments) {
    return sessionOf(arguments)->getSimulationParameters().getAsTclObject();
}

TclObject addSimulationListener(const TclObject& arguments) {
    if (listeners() == nullptr) listeners() = new TclObject(emptyList());
    TclObject& list = *listeners();
    for (int i = 0; i < list.getElementCount(); ++i)
        if (list.getElement(i) == arguments) return TclObject();
    list << arguments;
    return TclObject();
}

TclObject removeSimulationListener(const TclObject& arguments) {
    if (listeners() != nullptr) listeners()->deleteElement(arguments);
    return TclObject();
}

TclObject setBreakpointsToRestore(const TclObject& arguments) {
    SimulationSession* session = sessionOf(arguments);
    _jyx_telva_document::Document* document = session->getDocument();
    if (document == nullptr) return TclObject();
    if (auto* model = document->getModel(Interfaces::OverrideRestBreakpointList))
        model->setValue(arguments.getElement(1).isNull() ? emptyList() : arguments.getElement(1));
    return TclObject();
}

}  // namespace

// ---- The registry ------------------------------------------------------------------

SimulationMapListener::~SimulationMapListener() {}

void SimulationMapListener::fire(const SimulationMapEvent&) {}

void SimulationMap::FindBySessionId::push(SimulationSession* session) {
    if (found == nullptr && session->getSessionNumber() == id) found = session;
}

void SimulationMap::FindBySimulationDirectory::push(SimulationSession* session) {
    if (found != nullptr) return;
    String own = session->getSimulationDirectory();
    if (_jyx_telva_utl::ShellUtilities::areFilesSame(
            own.isNull() ? nullptr : own.c_str(), directory.isNull() ? nullptr : directory.c_str()))
        found = session;
}

SimulationMap::SimulationMap()
    : sessions(new _jyx_telva_object::WeakObjectList<SimulationSession>) {}

SimulationMap* SimulationMap::singleton() {
    static _jyx_telva_object::ObjRef<SimulationMap>* held =
        new _jyx_telva_object::ObjRef<SimulationMap>(new SimulationMap);
    return *held;
}

void SimulationMap::registerSimulation(SimulationSession* session) {
    if (session == nullptr) return;
    sessions->addElement(session);
    notifyListeners(SimulationMapListener::SimulationMapEvent());
    TclObject parameters = emptyList();
    parameters << addNotificationParameter(String("parameters"),
                                           session->getSimulationParameters().getAsTclObject());
    TclObject notifications = emptyList();
    notifications << notification("simulation_opened", parameters);
    notify_simulation_listeners(session->getSessionNumber(), notifications);
}

void SimulationMap::unRegisterSimulation(SimulationSession* session) {
    if (session == nullptr) return;
    sessions->removeElement(session);
    notifyListeners(SimulationMapListener::SimulationMapEvent());
    TclObject notifications = emptyList();
    notifications << notification("simulation_closed", emptyList());
    notify_simulation_listeners(session->getSessionNumber(), notifications);
}

SimulationSession* SimulationMap::getSimulationBySessionId(int32_t id) {
    FindBySessionId finder(id);
    sessions->getElements(finder);
    return finder.found;
}

SimulationSession* SimulationMap::getSimulationBySessionId_ex(int32_t id) {
    SimulationSession* session = getSimulationBySessionId(id);
    if (session == nullptr) {
        StringBuffer message(64, true);
        message << "Simulation(" << id << ") not found";
        Exception::throwException(String(message));
    }
    return session;
}

void SimulationMap::getSimulations(_jyx_telva_utl::OutIterator<SimulationSession*>& out) {
    sessions->getElements(out);
}

SimulationSession* SimulationMap::getSimulationByDirectory(const String& directory) {
    FindBySimulationDirectory finder(directory);
    sessions->getElements(finder);
    return finder.found;
}

// ---- The Tcl interface ---------------------------------------------------------------

void initTclAPI() {
    static bool created = false;
    if (created) return;
    created = true;
    // clang-format off
    const struct {
        const char* name;
        TclObject (*function)(const TclObject&);
    } commands[] = {
        {"jyx_telva_eval_on_simulation", evalOnSimulation},
        {"jyx_telva_get_active_simulations", getActiveSimulations},
        {"jyx_telva_get_simulation_parameters", getSimulationParameters},
        {"jyx_telva_add_simulation_listener", addSimulationListener},
        {"jyx_telva_remove_simulation_listener", removeSimulationListener},
        {"jyx_telva_set_breakpoints_to_restore", setBreakpointsToRestore},
        {"jyx_telva_breakpoint_text", breakpointText},
    };
    // clang-format on
    for (const auto& command : commands)
        TclObject::createCommand(command.name, TclObject::CommandFunction(command.function));
}

void notify_simulation_listeners(int32_t id, const TclObject& notifications) {
    String ignored;
    deliver(id, notifications, ignored);
}

void notify_simulation_listeners_ex(int32_t id, const TclObject& notifications) {
    String lastError;
    deliver(id, notifications, lastError);
    if (!lastError.isNull()) Exception::throwException(lastError);
}

TclObject addNotificationParameter(const String& name, const TclObject& value) {
    TclObject pair = emptyList();
    pair << name << value;
    return pair;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
