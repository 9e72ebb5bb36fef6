// The requests of the simulated program's console (see SessionConsole.h):
// settings read and written, watches and inspections asked for.
//
// What needs a window (the design objects to watch, the expression to
// inspect) is handed to the window scripts through BatchCommandCalled: 2
// with BatchDescriptorsList, 4 with BatchInspectExpression. Code
// expressions to watch become the debugger session's variable objects at
// once.
#include "simulation/SessionConsole.h"

#include <cstring>
#include <string>

#include "document/Document.h"
#include "gdb/GdbSession.h"
#include "gdb/VarObj.h"
#include "simulation/SimulationSession.h"
#include "simulation/TraceModel.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

namespace {

// One setting of the console: its option and the variable behind it.
struct ConsoleSetting {
    const char* option;
    // The address and not a copy of the ID: the table then does not depend on whether the static
    // IDs of Interfaces have been constructed yet.
    const _jyx_telva_object::InterfaceID* variable;
    // Selects the model access for both directions: setCmd and showCmd use the boolean functions
    // when it is true and the string functions otherwise.
    bool boolean;
};

// clang-format off
const ConsoleSetting kConsoleSettings[] = {
    {"zqparams",                &Interfaces::ParametersFilePath,    false},
    {"zqresults",               &Interfaces::ZQResultsFilePath,     false},
    {"gdb-logfile",             &Interfaces::GDBLogfile,            false},
    {"systemc-logfile",         &Interfaces::SystemCLogfile,        false},
    {"result-dir",              &Interfaces::SimulationDirectory,   false},
    {"enable-tsr",              &Interfaces::SaveEventsCounter,     true},
    {"trace-delta-cycles",      &Interfaces::SaveDeltaCycles,       true},
    {"enable-memory-profiling", &Interfaces::EnableMemoryProfiling, true},
    {"enable-event-debugging",  &Interfaces::EnableEventDebugging,  true},
    {"enable-cause",            &Interfaces::EnableStackLogging,    true},
};
// clang-format on

// The setting of `option` (compared exactly); null when none.
const ConsoleSetting* findConsoleSetting(const char* option) {
    for (const ConsoleSetting& setting : kConsoleSettings)
        if (std::strcmp(setting.option, option) == 0) return &setting;
    return nullptr;
}

}  // namespace

_jyx_telva_object::ModelID<SessionConsole> SessionConsole::ID;

SessionConsole::SessionConsole(SimulationSession* owner) : session(owner) {}

SessionConsole::~SessionConsole() {}

TclObject SessionConsole::setCmd(const TclObject& arguments) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return TclObject();
    // A missing option reads as "", which matches no row and is therefore ignored like any unknown
    // one.
    const ConsoleSetting* setting = findConsoleSetting(arguments.getElement(0).getString(""));
    if (setting == nullptr) return TclObject();
    TclObject value = arguments.getElement(1);
    if (!setting->boolean) {
        // Text is stored unchecked; a value without text is stored as "".
        setStringToModel(document, *setting->variable, value.getString(""));
        return TclObject();
    }
    // A word that is no boolean would otherwise switch the setting on.
    int flag = value.getBooleanIfPossible();
    // Negative means the word is no boolean. "enable-tsr on" gives 1 and stores true; "enable-tsr
    // maybe" throws "Invalid value for enable-tsr: maybe" before anything is stored.
    if (flag < 0) {
        std::string message = std::string("Invalid value for ") + setting->option + ": " +
                              (value.isNull() ? "" : value.getString(""));
        Exception::throwException(String(message.c_str()));
    }
    setBooleanToModel(document, *setting->variable, flag == 1);
    return TclObject();
}

TclObject SessionConsole::showCmd(const TclObject& arguments) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return TclObject();
    const ConsoleSetting* setting = findConsoleSetting(arguments.getElement(0).getString(""));
    // The same answer as for a boolean setting that is off, so the caller cannot tell the two
    // apart.
    if (setting == nullptr) return TclObject("off");
    if (!setting->boolean) {
        String text = getStringFromModel(document, *setting->variable);
        // A variable that was never given a text can yield a null String, which is answered as "".
        return TclObject(text.isNull() ? "" : text.c_str());
    }
    return TclObject(getBooleanFromModel(document, *setting->variable) ? "on" : "off");
}

TclObject SessionConsole::addToWatchCmd(const TclObject& arguments) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return TclObject();
    // Resolving the items and creating variable objects can run other code. The reference keeps
    // the document alive for the writes at the end.
    _jyx_telva_object::ObjRef<Document> keep(document);
    TclObject descriptors, expressions;
    descriptors.makeEmptyList();
    expressions.makeEmptyList();
    // Sorts the items into the two lists. Without a trace model both stay empty and the request
    // does nothing.
    if (TraceModel* traces = TraceModel::of(session))
        traces->defineHierachicalPathsDescriptorsOrCodeExpressions(arguments, descriptors,
                                                                   expressions, false);
    // The session is held weakly and may have ended during the sorting above, so it is read again
    // here and tested before use.
    SimulationSession* live = session;
    _jyx_telva_gdb::GdbSession* gdb = live != nullptr ? live->getGdbSession() : nullptr;
    if (gdb != nullptr) {
        for (int i = 0; i < expressions.getElementCount(); ++i) {
            _jyx_telva_object::ObjRef<_jyx_telva_gdb::RootVarObj> root(
                new _jyx_telva_gdb::RootVarObj(gdb, _jyx_telva_gdb::RootVarObj::Permanent,
                                               String(expressions.getElement(i).getString("")),
                                               String("natural")));
            gdb->addRootVarObj(root);
        }
    }
    if (descriptors.getElementCount() > 0) {
        // The list is written before the command number, so whoever reacts to BatchCommandCalled
        // finds it filled. With code expressions alone neither is touched.
        setListToModel(document, BatchDescriptorsList, descriptors);
        setIntegerToModel(document, BatchCommandCalled, 2);
    }
    return TclObject();
}

TclObject SessionConsole::addToInspectCmd(const TclObject& arguments) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return TclObject();
    TclObject expression = arguments.getElement(0);
    // An empty expression leaves the earlier BatchInspectExpression in place, yet the command
    // below is still sent.
    if (!expression.isEmpty())
        setStringToModel(document, BatchInspectExpression, expression.getString());
    setIntegerToModel(document, BatchCommandCalled, 4);
    return TclObject();
}

TclObject SessionConsole::deleteWatchCmd(const TclObject& arguments) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return TclObject();
    TclObject none;
    none.makeEmptyList();
    // Only a lone "all" clears the list; "all" followed by another word is treated as two items.
    if (arguments.getElementCount() == 1 &&
        std::strcmp(arguments.getElement(0).getString(""), "all") == 0) {
        setListToModel(document, WatchRoots, none);
        return TclObject();
    }
    TclObject removed, expressions;
    removed.makeEmptyList();
    expressions.makeEmptyList();
    if (TraceModel* traces = TraceModel::of(session))
        traces->defineHierachicalPathsDescriptorsOrCodeExpressions(arguments, removed, expressions,
                                                                   false);
    // WatchRoots is one list for both kinds, so the expressions join the descriptors in a single
    // list of things to remove.
    for (int i = 0; i < expressions.getElementCount(); ++i) removed << expressions.getElement(i);
    TclObject command;
    command.makeEmptyList();
    // Built as a list, so an item with spaces stays one word when evaluated. intersect3 answers
    // three lists: only in the first, in both, only in the second. With WatchRoots "a b c" and
    // removed "b d" these are "a c", "b" and "d"; element 0, "a c", is what remains, and the
    // unknown "d" does no harm.
    command << "intersect3" << getListFromModel(document, WatchRoots) << removed;
    TclObject result = command.eval_ex();
    setListToModel(document, WatchRoots, result.getElement(0));
    return TclObject();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
