// Breakpoints in the debugger session: the requests that set, enable,
// disable and delete them, and the lookups in the list the debugger reports
// (see GdbSession.h; the records are GdbBreakpoint.h's). Setting a
// breakpoint never changes the list here: the debugger reports the new list
// through the update-breakpoints callback.
#include "gdb/GdbBreakpoint.h"
#include "gdb/GdbSession.h"
#include "gdb/Interpreters.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_gdb {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// Zero-based element of a breakpoint record that getSlaveBreakpointList compares with the master's
// number. It must agree with the record layout the debugger reports.
const int kMasterPosition = 15;

// A null String reads as "", so callers can stream the result or walk it by pointer. The pointer
// is borrowed from `text` and must not outlive it.
const char* textOf(const String& text) { return text.isNull() ? "" : text.c_str(); }

// The script of a deferred request: the text of the list of `words`.
TclObject scriptOf(std::initializer_list<TclObject> words) {
    // Going through a list quotes each word, so a record with blanks or braces is still one
    // argument when the text is evaluated.
    return TclObject(TclObject::listOf(words).getString());
}

}  // namespace

void GdbSession::setBreakpoint(const TclObject& record) {
    requireAlive();
    stop_and_eval_and_keep_state(scriptOf({debugger::setBreakpoint, record}));
}

void GdbSession::setBreakpoints(const TclObject& records) {
    // Tested before the guard, so an empty list is silently ignored even when the session is not
    // alive.
    if (records.getElementCount() == 0) return;
    requireAlive();
    stop_and_eval_and_keep_state(scriptOf({debugger::setBreakpoints, records}));
}

void GdbSession::setBreakpointOnFunction(const String& function, bool temporary) {
    requireAliveAndNotBusy();
    _jyx_telva_utl::StringBuffer line(80, true);
    line << (temporary ? "tbreak " : "break ") << textOf(function);
    gdb_cmd_ex(String(line.makeString()), true);
}

void GdbSession::setBreakpointOnLine(const String& file, int lineNumber, bool temporary) {
    requireAlive();
    // The location is one argument of the debugger's command: quoted, with a
    // backslash or a double quote of the file name escaped.
    _jyx_telva_utl::StringBuffer line(80, true);
    line << (temporary ? "tbreak \"" : "break \"");
    for (const char* c = textOf(file); *c != '\0'; ++c) {
        if (*c == '\\' || *c == '"') line << '\\';
        line << *c;
    }
    line << ":" << lineNumber << "\"";
    stop_and_eval_gdb_expression_and_keep_state(String(line.makeString()));
}

void GdbSession::setBreakpointAtAddress(const String& address, bool temporary) {
    requireAlive();
    TclObject request;
    request.makeEmptyList();
    // Each << appends one list element. A null address becomes an empty element, which keeps the
    // last word in third place.
    request << "gdb_set_bp_addr" << textOf(address) << (temporary ? "temp" : "normal");
    stop_and_eval_and_keep_state(TclObject(request.getString()));
}

void GdbSession::setUserDefinedBreakpoint(const String& shown, const String& procedure,
                                          const String& data) {
    requireAlive();
    _jyx_telva_utl::StringBuffer line(80, true);
    // With main, p and 5 the line is user_defined_break @main@p@5. A null text leaves its field
    // empty but keeps its separator, so the later fields do not shift.
    line << "user_defined_break @" << textOf(shown) << "@" << textOf(procedure) << "@"
         << textOf(data);
    stop_and_eval_gdb_expression_and_keep_state(String(line.makeString()));
}

bool GdbSession::setUserDefinedBreakpoint(const String& shown, const String& procedure,
                                          const String& data, const TclObject& target) {
    requireAlive();
    // A busy or invalid connection is reported by false, with nothing sent; requireAlive has
    // already dealt with a session that is not alive.
    if (ipcBusy || !connection->isValid()) return false;
    _jyx_telva_utl::StringBuffer specification(80, true);
    specification << "@" << textOf(shown) << "@" << textOf(procedure) << "@" << textOf(data);
    TclObject script = TclObject::listOf(
        {TclObject(debugger::userDefinedBreak), TclObject(specification.makeString())});
    const int count = target.isNull() ? 0 : target.getElementCount();
    // Target elements follow the specification as separate words: a target of two elements gives a
    // script of four words, a null target one of two.
    for (int i = 0; i < count; ++i) script << target.getElement(i);
    stop_and_eval_and_keep_state(TclObject(script.getString()));
    return true;
}

void GdbSession::modifyBreakpoints(const TclObject& numbers, const String& word) {
    // Needed because the word without numbers is the form modifyAllBreakpoints sends, which
    // addresses all breakpoints.
    if (numbers.getElementCount() == 0) return;
    requireAlive();
    _jyx_telva_utl::StringBuffer line(80, true);
    // The text of a list of numbers is separated by blanks, so "delete" with 3 and 5 gives "delete
    // 3 5".
    line << textOf(word) << " " << numbers.getString();
    stop_and_eval_gdb_expression_and_keep_state(String(line.makeString()));
}

void GdbSession::modifyAllBreakpoints(const String& word) {
    requireAlive();
    stop_and_eval_gdb_expression_and_keep_state(word);
}

TclObject GdbSession::procedeRestoringBreakpoints() {
    requireAliveAndNotBusy();
    TclObject request;
    request.makeEmptyList();
    request << debugger::procedeRestoringBreakpoints;
    return call(request, true);
}

// Returns the first match, or -1. The index is a position in the current list, not an id, and
// holds only until that list changes.
int GdbSession::findBreakpointIndexById(int id) const {
    int count = breakpointList.getElementCount();
    for (int i = 0; i < count; ++i) {
        if (GdbBreakpoint(breakpointList.getElement(i)).getId() == id) return i;
    }
    return -1;
}

TclObject GdbSession::getBreakpointById(int id) const {
    int index = findBreakpointIndexById(id);
    // An unknown id gives a default-constructed TclObject, so the index -1 never reaches
    // getElement.
    return index < 0 ? TclObject() : breakpointList.getElement(index);
}

// Keeps the order of the session's list. Without a match the result is an empty list, so callers
// can count its elements directly.
TclObject GdbSession::getSlaveBreakpointList(int master) const {
    TclObject slaves;
    slaves.makeEmptyList();
    int count = breakpointList.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject record = breakpointList.getElement(i);
        if (record.getElement(kMasterPosition).getInteger(-1) == master) slaves << record;
    }
    return slaves;
}

}  // namespace _jyx_telva_gdb
