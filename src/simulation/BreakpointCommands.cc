// The breakpoint commands (see BreakpointCommands.h).
#include "simulation/BreakpointCommands.h"

#include <sys/stat.h>
#include <tcl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "gdb/GdbBreakpoint.h"
#include "gdb/GdbSession.h"
#include "sctime/SimTime.h"
#include "simulation/HandleBreakpoints.h"
#include "simulation/SessionTime.h"
#include "simulation/TimeParamsHolder.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/FunctionHandles.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_gdb::GdbBreakpoint;
using _jyx_telva_gdb::GdbSession;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

namespace {

const char kTimeProcedure[] = "::v2::gdb::user_defined::time_breakpoint";

GdbSession* debuggerOf(SimulationSession* session) {
    return session != nullptr ? session->getGdbSession() : nullptr;
}

// True unless the document has InResimulateTransaction and it is set.
bool outsideRestart(SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr || document->getModel(Interfaces::InResimulateTransaction) == nullptr)
        return true;
    return !Interfaces::getBooleanFromModel(document, Interfaces::InResimulateTransaction);
}

// "PREFIX NAME", then ", breakpoint N" when `list` has a user-defined record
// whose data is `data` (N -1 for an unreadable number), then ".".
String alreadyExists(const char* prefix, const String& name, const TclObject& list,
                     const TclObject& data) {
    _jyx_telva_utl::StringBuffer message(80, true);
    message << prefix << (name.isNull() ? "" : name.c_str());
    int index = GdbBreakpoint::findUserDefinedBreakpointByData(list, data);
    if (index >= 0) message << ", breakpoint " << GdbBreakpoint(list.getElement(index)).getId();
    message << ".";
    return String(message.makeString());
}

TclObject emptyListValue() {
    TclObject list;
    list.makeEmptyList();
    return list;
}

}  // namespace

// ---- AddBreakOnTimeCommand -------------------------------------------------------------

LocalVariable<long double> AddBreakOnTimeCommand::Magnitude(0);
LocalVariable<String> AddBreakOnTimeCommand::TimeUnit;
LocalVariable<int> AddBreakOnTimeCommand::IsRelative(0);

bool AddBreakOnTimeCommand::isEnabled(SimulationSession* session) {
    if (session == nullptr || !EnabledWhenTargetAlive::isEnabled(session)) return false;
    return outsideRestart(session);
}

void AddBreakOnTimeCommand::run(SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return;
    Interfaces::setStringToModel(document, Interfaces::LastCommandResult, "");
    const String unitText = TimeUnit.get();
    const bool hasUnit =
        !unitText.isNull() && unitText.c_str()[0] != '\0' && std::string(unitText.c_str()) != "0";
    // Throws "Invalid time unit" before anything is sent.
    const _jyx_telva_sctime::TimeUnit* unit =
        hasUnit ? &_jyx_telva_sctime::TimeUnit::get_ex(unitText.c_str()) : nullptr;
    const _jyx_telva_sctime::TimeParams params = TimeParamsHolder::timeParamsOf(session);
    // A negative magnitude asks for time 0 (relative: now); one past the
    // simulation's range is refused saying so.
    const unsigned long long from = IsRelative.get() != 0 ? currentTimeOf(session).getTicks() : 0;
    const unsigned long long ticks =
        from + durationWithinRange(from, Magnitude.get(), unit, hasUnit ? unitText.c_str() : "",
                                   params, "break at");
    const _jyx_telva_sctime::SimTime time(ticks);

    // The time text: the absolute time in the unit asked for, or, without
    // one, in the unit a single tick prints in (so that the number and the
    // unit name agree).
    TclObject shown = emptyListValue();
    if (unit != nullptr) {
        shown << double(time.getMagnitude(*unit, params)) << unitText;
    } else {
        const _jyx_telva_sctime::TimeRepresentation tick =
            _jyx_telva_sctime::SimTime(1).getTimeRepresentation(params);
        const _jyx_telva_sctime::TimeUnit* tickUnit =
            tick.unit != nullptr ? tick.unit : &_jyx_telva_sctime::FS_UNIT;
        const long double magnitude =
            params.cycles ? (long double)ticks : time.getMagnitude(*tickUnit, params);
        shown << double(magnitude) << tickUnit->name;
    }
    const String name(shown.getString());
    const std::string data = std::to_string(ticks);

    TclObject existing = Interfaces::getListFromModel(document, Interfaces::TimeBreakpointList);
    int index = GdbBreakpoint::findUserDefinedBreakpointByData(existing, TclObject(data.c_str()));
    if (index >= 0) {
        _jyx_telva_utl::StringBuffer message(80, true);
        message << "Breakpoint on time already exists: " << name.c_str() << ", breakpoint "
                << GdbBreakpoint(existing.getElement(index)).getId() << ".";
        Exception::throwException(String(message.makeString()));
    }
    if (GdbSession* gdb = session->getGdbSession())
        gdb->setUserDefinedBreakpoint(name, String(kTimeProcedure), String(data.c_str()));
    // A time the run has reached: set all the same (a program made again
    // reaches it), and said; the run stops at no time it is at already.
    const unsigned long long now = currentTimeOf(session).getTicks();
    if (ticks <= now) {
        _jyx_telva_utl::StringBuffer note(80, true);
        note << "The breakpoint at ";
        time.print(note, params);
        note << " is not later than the run's time (";
        _jyx_telva_sctime::SimTime(now).print(note, params);
        note << "): it cannot stop in this run";
        Interfaces::setStringToModel(document, Interfaces::LastCommandResult,
                                     String(note.makeString()));
    }
}

// ---- AddGdbBreakpointCommand -----------------------------------------------------------

LocalVariable<String> AddGdbBreakpointCommand::FileName;
LocalVariable<String> AddGdbBreakpointCommand::FunctionName;
LocalVariable<int> AddGdbBreakpointCommand::LineNumber(0);

void AddGdbBreakpointCommand::run(SimulationSession* session) {
    GdbSession* gdb = debuggerOf(session);
    if (gdb == nullptr) return;
    // An empty name is no name: the file and line are the location.
    const String function = FunctionName.get();
    if (!function.isNull() && !function.isEmpty()) {
        gdb->setBreakpointOnFunction(function, false);
        return;
    }
    const String file = FileName.get();
    gdb->setBreakpointOnLine(file.isNull() ? String("") : file, LineNumber.get(), false);
}

// ---- AddProcessMethodEventBreakpointsCommand --------------------------------------------

namespace {

// "mutex" or "semaphore" for an object of SystemC's sc_mutex or sc_semaphore
// (or a class derived from one); null for any other.
const char* synchronisationKind(const systemc::Handle* handle) {
    const types::TypePointer type = handle->getTypePointer();
    for (const char* kind : {"mutex", "semaphore"}) {
        types::TypePointer found = type.getSuperclassByTag((std::string("sc_") + kind).c_str());
        found.update();
        if (!found.isNull()) return kind;
    }
    return nullptr;
}

}  // namespace

LocalVariable<TclObject> AddProcessMethodEventBreakpointsCommand::Descriptors;

void AddProcessMethodEventBreakpointsCommand::run(SimulationSession* session) {
    if (SimulationSession::getDocument(session) == nullptr) return;
    GdbSession* gdb = session->getGdbSession();
    if (gdb == nullptr) return;
    Doit doit(session, gdb);
    const TclObject descriptors = Descriptors.get();
    const int count = descriptors.getElementCount();
    for (int i = 0; i < count; ++i)
        if (!doit.collect(descriptors.getElement(i))) break;
}

AddProcessMethodEventBreakpointsCommand::Doit::Doit(SimulationSession* session, GdbSession* gdb)
    : session(session), gdb(gdb) {}

void AddProcessMethodEventBreakpointsCommand::Doit::push(TclObject descriptor) {
    SimulationSession* owner = session;
    GdbSession* debugger = gdb;
    if (owner == nullptr || debugger == nullptr) return;
    const systemc::Introspection* introspection = owner->getIntrospection();
    if (introspection == nullptr) return;
    const systemc::Handle* handle = introspection->getHandle(nullptr, descriptor);
    if (handle == nullptr) return;
    Document* document = owner->getDocument();

    // The handle resolved here is the one the request names: the debugger
    // gets the record and what the program compares at once
    // (HandleBreakpoints.h).
    if (auto* process = dynamic_cast<const systemc::ProcessHandle*>(handle)) {
        if (process->getBreakpointState() != 0) return;
        setHandleBreakpoint(debugger, introspection, handle, descriptor, process->getSystemCPath());
        return;
    }
    if (auto* method = dynamic_cast<const systemc::MethodHandle*>(handle)) {
        if (document == nullptr) return;
        _jyx_telva_utl::Local<String> function(AddGdbBreakpointCommand::FunctionName,
                                               method->getHandleSerializationName());
        _jyx_telva_document::DocumentManager::runCommand(document, AddGdbBreakpointCommand::ID);
        return;
    }
    const HandleBreakpointKind* kind = handleBreakpointKindOf(handle);
    if (kind != nullptr) {
        const String name = handle->getVisibleName();
        if (kind->mark(handle)->getBreakpointState() != 0)
            Exception::throwException(alreadyExists(
                kind == &kEventBreakpoints ? "Breakpoint on event already exists: "
                                           : "Breakpoint on primitive channel already exists: ",
                name, Interfaces::getListFromModel(document, kind->list), descriptor));
        setHandleBreakpoint(debugger, introspection, handle, descriptor, name);
        return;
    }
    // A mutex and a semaphore are no primitive channels: nothing updates
    // them, and the program has no stop where they are taken or given back.
    const std::string name = handle->getVisibleName().c_str();
    if (const char* what = synchronisationKind(handle))
        Exception::throwException(String(
            (name + " is a " + what + ": break stops at processes, events and channels that update")
                .c_str()));
    // Any other object (a module, a hierarchical channel such as an event
    // queue, a port) has nothing the program could stop at: refused, as a
    // process breakpoint on it is.
    const std::string text = name + " is no process (a " + handle->getHandleAFSKind().c_str() + ")";
    Exception::throwException(String(text.c_str()));
}

// ---- Selected and all breakpoints --------------------------------------------------------

namespace {

// The numbers of `selected` get the debugger command `word`.
void modifySelected(SimulationSession* session, const TclObject& selected, const char* word) {
    GdbSession* gdb = debuggerOf(session);
    if (gdb == nullptr || selected.getElementCount() == 0) return;
    gdb->modifyBreakpoints(GdbBreakpoint::getIdsFromBreakpointList(selected), String(word));
}

void modifyAll(SimulationSession* session, const char* word) {
    if (GdbSession* gdb = debuggerOf(session)) gdb->modifyAllBreakpoints(String(word));
}

}  // namespace

#define V2_SELECTED_BREAKPOINTS_BODY(Name, word)                     \
    LocalVariable<TclObject> Name::SelectedBreakpointList;           \
    void Name::run(SimulationSession* session) {                     \
        modifySelected(session, SelectedBreakpointList.get(), word); \
    }
V2_SELECTED_BREAKPOINTS_BODY(EnableGdbBreakpointsCommand, "enable")
V2_SELECTED_BREAKPOINTS_BODY(DisableGdbBreakpointsCommand, "disable")
V2_SELECTED_BREAKPOINTS_BODY(DeleteGdbBreakpointsCommand, "delete")
#undef V2_SELECTED_BREAKPOINTS_BODY

// clang-format off
void EnableAllGdbBreakpointsCommand::run(SimulationSession* s)  { modifyAll(s, "enable"); }
void DisableAllGdbBreakpointsCommand::run(SimulationSession* s) { modifyAll(s, "disable"); }
void DeleteAllGdbBreakpointsCommand::run(SimulationSession* s)  { modifyAll(s, "delete"); }
// clang-format on

// ---- Breakpoint files --------------------------------------------------------------------

LocalVariable<String> SaveBreakpointsCommand::File;

void SaveBreakpointsCommand::run(SimulationSession* session) {
    const String file = File.get();
    if (file.isNull() || file.c_str()[0] == '\0') return;
    Document* document = SimulationSession::getDocument(session);
    TclObject breakpoints = document != nullptr
                                ? Interfaces::getListFromModel(document, Interfaces::BreakpointList)
                                : emptyListValue();
    if (breakpoints.isNull()) breakpoints = emptyListValue();
    TclObject sections = emptyListValue();
    sections << TclObject::listOf({"gdb", breakpoints});
    sections.writeFile_ex(file.c_str(), false);
}

LocalVariable<String> LoadBreakpointsCommand::File;

bool LoadBreakpointsCommand::isEnabled(SimulationSession* session) {
    if (!EnabledWhenAliveAndIpcIdle::isEnabled(session)) return false;
    return outsideRestart(session);
}

void LoadBreakpointsCommand::_restoreGdbBreakpoints(SimulationSession* session,
                                                    const TclObject& records) {
    if (GdbSession* gdb = debuggerOf(session)) gdb->setBreakpoints(records);
}

namespace {

// Tcl's white space between list elements.
bool isListSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The line (from 1) on which each element of the list `text` starts, in
// order; only for a text that Tcl reads as a list, whose syntax is then
// sound: an element that opens with a brace ends at its matching brace, one
// that opens with a double quote at the next one, any other at white space;
// a backslash takes the next character with it (a backslash-newline also
// the blanks after it, which Tcl reads as one blank inside the element).
std::vector<int> elementLines(const char* text, size_t length) {
    std::vector<int> lines;
    int line = 1;
    size_t i = 0;
    auto step = [&](size_t n) {
        for (size_t end = std::min(length, i + n); i < end; ++i)
            if (text[i] == '\n') ++line;
    };
    auto escape = [&] {
        bool newline = i + 1 < length && text[i + 1] == '\n';
        step(2);
        while (newline && i < length && (text[i] == ' ' || text[i] == '\t')) step(1);
    };
    for (;;) {
        while (i < length && isListSpace(text[i])) step(1);
        if (i >= length) return lines;
        lines.push_back(line);
        if (text[i] == '{') {
            step(1);
            for (int depth = 1; i < length && depth > 0;) {
                if (text[i] == '\\') {
                    escape();
                    continue;
                }
                depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0;
                step(1);
            }
        } else if (text[i] == '"') {
            step(1);
            while (i < length && text[i] != '"') text[i] == '\\' ? escape() : step(1);
            step(1);
        } else {
            while (i < length && !isListSpace(text[i])) text[i] == '\\' ? escape() : step(1);
        }
    }
}

// "line 4", "lines 1, 2 and 5" (the first ten, then how many more).
std::string linesText(const std::vector<int>& lines) {
    constexpr size_t kShown = 10;
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (size_t i = 0; i < lines.size() && i < kShown; ++i) {
        if (i != 0) text += i + 1 == lines.size() ? " and " : ", ";
        text += std::to_string(lines[i]);
    }
    if (lines.size() > kShown) text += " and " + std::to_string(lines.size() - kShown) + " more";
    return text;
}

}  // namespace

namespace {

// The gdb records restore sets again (v2home/tcl/gdb/breakpoints.tcl's
// setCommands), and the user-defined ones.
bool settableType(const std::string& type) {
    for (const char* known : {"breakpoint", "hw breakpoint", "watchpoint", "hw watchpoint",
                              "read watchpoint", "acc watchpoint", "user defined"})
        if (type == known) return true;
    return false;
}

// Position `i` of a record's elements, "" when missing.
std::string positionOf(Tcl_Obj** fields, int count, int i) {
    return i < count ? std::string(Tcl_GetString(fields[i])) : std::string();
}

// Why the record `record` would not be set as the same breakpoint typed
// would be, "" when it would: a record that is no list, of a type the
// debugger side does not set again (a catchpoint), a gdb record naming no
// location, a user-defined one that is not @SHOWN@PROCEDURE@DATA or of no
// kind the program has, a time one whose ticks are no time of the
// simulation (break-time refuses a negative time, and one beyond the
// simulation's range).
std::string recordProblem(SimulationSession* session, Tcl_Obj* record) {
    int count = 0;
    Tcl_Obj** fields = nullptr;
    if (Tcl_ListObjGetElements(nullptr, record, &count, &fields) != TCL_OK)
        return "not a breakpoint record (no list)";
    const std::string type = positionOf(fields, count, 5);
    const std::string specification = positionOf(fields, count, 13);
    if (!settableType(type))
        return "a " + (type.empty() ? std::string("record without a type") : type) +
               " cannot be set again";
    if (type != "user defined") {
        const std::string line = positionOf(fields, count, 3);
        const bool located = !specification.empty() || !positionOf(fields, count, 4).empty() ||
                             (!positionOf(fields, count, 1).empty() &&
                              line.find_first_not_of("0123456789") == std::string::npos &&
                              line.find_first_not_of('0') != std::string::npos);
        return located ? "" : "it names no location";
    }
    const GdbBreakpoint breakpoint{TclObject(record)};
    const String data = breakpoint.getUserDefinedBreakpointData();
    if (specification.empty() || specification[0] != '@' || data.isNull())
        return "not a breakpoint of the program's own (@SHOWN@PROCEDURE@DATA)";
    if (breakpoint.getUserDefinedBreakpointType() == _jyx_telva_gdb::OtherBreakpoint)
        return "no kind of breakpoint the program has (" +
               std::string(breakpoint.getUserSpecificationList().getElement(2).getString("")) + ")";
    if (breakpoint.getUserDefinedBreakpointType() != _jyx_telva_gdb::TimeBreakpoint) return "";
    const std::string ticks = data.c_str();
    bool within = !ticks.empty() && ticks.size() <= 20 &&
                  ticks.find_first_not_of("0123456789") == std::string::npos;
    if (within) {
        errno = 0;
        const unsigned long long value = std::strtoull(ticks.c_str(), nullptr, 10);
        within = errno == 0 && value <= _jyx_telva_sctime::SimTime::MAXIMUM;
    }
    if (within) return "";
    if (ticks.empty() || ticks.find_first_not_of("0123456789") != std::string::npos)
        return "the time " + ticks + " is no number of ticks at or after 0";
    _jyx_telva_utl::StringBuffer end(40, true);
    _jyx_telva_sctime::SimTime(_jyx_telva_sctime::SimTime::MAXIMUM)
        .print(end, TimeParamsHolder::timeParamsOf(session));
    return "the time " + ticks + " ticks is beyond the simulation's range (" + end.makeString() +
           ")";
}

// "record 3 (@x@y)": a record named by its place among the file's gdb
// records and its user specification (or type), cut to 60 characters.
std::string recordName(int number, Tcl_Obj* record) {
    int count = 0;
    Tcl_Obj** fields = nullptr;
    std::string shown;
    if (Tcl_ListObjGetElements(nullptr, record, &count, &fields) == TCL_OK) {
        shown = positionOf(fields, count, 13);
        if (shown.empty()) shown = positionOf(fields, count, 5);
    } else {
        shown = Tcl_GetString(record);
    }
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    return "record " + std::to_string(number) + " (" + shown + ")";
}

}  // namespace

void LoadBreakpointsCommand::run(SimulationSession* session) {
    const String file = File.get();
    if (file.isNull() || file.c_str()[0] == '\0') return;
    const std::string name = file.c_str();
    // Looked at before it is read whole.
    struct stat status;
    if (::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size > kMostBreakpointFileBytes)
        Exception::throwException(
            String(("Breakpoint file " + name + " holds " + std::to_string(status.st_size) +
                    " bytes, more than a breakpoint file may (" +
                    std::to_string(kMostBreakpointFileBytes >> 20) + " MiB): nothing was read.")
                       .c_str()));
    TclObject content;
    content.readFile_ex(name.c_str());
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(nullptr, content.getTclObj(), &count, &elements) != TCL_OK)
        Exception::throwException(String(("Breakpoint file " + name +
                                          " is not a Tcl list of sections {NAME CONTENTS}: "
                                          "nothing was read.")
                                             .c_str()));
    // Every element must be a section; the sections named "gdb" are loaded,
    // the others left to whoever wrote them. The file is checked whole
    // before anything is loaded.
    std::vector<TclObject> loaded;
    std::vector<int> unread;
    int length = 0;
    const char* text = Tcl_GetStringFromObj(content.getTclObj(), &length);
    std::vector<int> lines = elementLines(text, size_t(length));
    // Should the two readings ever differ, the elements are counted instead.
    const bool counted = int(lines.size()) != count;
    for (int i = 0; i < count; ++i) {
        int fields = 0;
        Tcl_Obj** section = nullptr;
        int records = 0;
        bool sound = Tcl_ListObjGetElements(nullptr, elements[i], &fields, &section) == TCL_OK &&
                     fields >= 2;
        if (sound && std::string(Tcl_GetString(section[0])) == "gdb") {
            sound = Tcl_ListObjLength(nullptr, section[1], &records) == TCL_OK;
            if (sound) loaded.push_back(TclObject(section[1]));
        }
        const int at = counted ? i + 1 : lines[size_t(i)];
        if (!sound && (unread.empty() || unread.back() != at)) unread.push_back(at);
    }
    if (!unread.empty()) {
        std::string what = linesText(unread);
        if (counted)
            what = (unread.size() == 1 ? "element" : "elements") + what.substr(what.find(' '));
        what += unread.size() == 1 ? " was" : " were";
        Exception::throwException(
            String(("Breakpoint file " + name + ": " + what +
                    " not read (no section {NAME CONTENTS}, or a gdb section whose contents are "
                    "no list); nothing was loaded.")
                       .c_str()));
    }
    if (loaded.empty())
        Exception::throwException(String(
            ("Breakpoint file " + name + " holds no gdb section: nothing was loaded.").c_str()));
    // Every record checked as the same breakpoint typed would be; each
    // refused one named (the first ten, then how many more).
    int number = 0;
    std::vector<std::string> refused;
    for (const TclObject& records : loaded) {
        int count = 0;
        Tcl_Obj** each = nullptr;
        Tcl_ListObjGetElements(nullptr, records.getTclObj(), &count, &each);
        if (number + count > kMostBreakpointRecords)
            Exception::throwException(
                String(("Breakpoint file " + name + " holds more than " +
                        std::to_string(kMostBreakpointRecords) +
                        " breakpoints, more than a breakpoint file may: nothing was loaded.")
                           .c_str()));
        for (int i = 0; i < count; ++i) {
            ++number;
            const std::string problem = recordProblem(session, each[i]);
            if (!problem.empty()) refused.push_back(recordName(number, each[i]) + ": " + problem);
        }
    }
    if (!refused.empty()) {
        std::string text;
        constexpr size_t kShown = 10;
        for (size_t i = 0; i < refused.size() && i < kShown; ++i) text += refused[i] + "; ";
        if (refused.size() > kShown)
            text += "and " + std::to_string(refused.size() - kShown) + " more; ";
        Exception::throwException(
            String(("Breakpoint file " + name + ": " + text + "nothing was loaded.").c_str()));
    }
    for (const TclObject& records : loaded) _restoreGdbBreakpoints(session, records);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
