// Breakpoint records and the queries over breakpoint lists (see
// GdbBreakpoint.h for the positions).
#include "gdb/GdbBreakpoint.h"

#include <cstring>
#include <string>

namespace _jyx_telva_gdb {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// clang-format off
const int kNumber         = 0;
const int kFile           = 1;
const int kLine           = 3;
const int kType           = 5;
const int kSpecification  = 13;
const int kSecondLocation = 14;

const int kShownField     = 1;
const int kProcedureField = 2;
// This is also the number of "@" to pass before the data begins; getUserDefinedBreakpointData
// counts with it.
const int kDataField      = 3;

// The kinds by the ending of the procedure's name, in the order they are
// tested ("time_breakpoint" after the longer endings it would not match
// anyway, as the table of the kinds says).
const struct {
    const char* ending;
    UserDefinedBreakpointType type;
} kKinds[] = {
    {"process_breakpoint",            ProcessBreakpoint},
    {"event_breakpoint",              EventBreakpoint},
    {"primitive_channel_breakpoint",  PrimitiveChannelBreakpoint},
    {"time_breakpoint",               TimeBreakpoint},
    {"before_elaboration_breakpoint", BeforeElaborationBreakpoint},
    {"after_elaboration_breakpoint",  AfterElaborationBreakpoint},
    {"exit_breakpoint",               ExitBreakpoint},
};
// clang-format on

bool endsWith(const char* text, const char* ending) {
    size_t length = strlen(text);
    size_t endingLength = strlen(ending);
    // The length test must come first: for "breakpoint" (10 characters) against "exit_breakpoint"
    // (15), the pointer would otherwise start before the text.
    return length >= endingLength && strcmp(text + length - endingLength, ending) == 0;
}

// An integer position: -1 when it is missing or not an integer.
int integerAt(const TclObject& record, int position) {
    return record.getElement(position).getInteger(-1);
}

}  // namespace

String GdbBreakpoint::text(int position) const {
    TclObject element = record.getElement(position);
    // Callers test for the null String, so a missing element is caught before its text is taken.
    return element.isNull() ? String() : String(element.getString());
}

int GdbBreakpoint::getId() const { return integerAt(record, kNumber); }

bool GdbBreakpoint::isSpecialUserDefined() const {
    String type = text(kType);
    String specification = text(kSpecification);
    // The type test keeps out an ordinary breakpoint whose specification happens to begin with
    // "@". The null tests must precede each use of the characters.
    return !type.isNull() && strcmp(type.c_str(), "user defined") == 0 && !specification.isNull() &&
           specification.c_str()[0] == '@';
}

TclObject GdbBreakpoint::getUserSpecificationList() const {
    TclObject split;
    // The command is built word by word, with the specification as one word. "@10
    // ns@time_breakpoint@10ns" gives an empty field, "10 ns", "time_breakpoint" and "10ns".
    split << "split" << TclObject(record.getElement(kSpecification).getString()) << "@";
    TclObject fields = split.eval();
    // A null result becomes an empty list, so userField can ask for an element either way.
    if (fields.isNull()) fields.makeEmptyList();
    return fields;
}

String GdbBreakpoint::userField(int field) const {
    TclObject value = getUserSpecificationList().getElement(field);
    return value.isNull() ? String() : String(value.getString());
}

String GdbBreakpoint::getUserDefinedBreakpointData() const {
    // The data is everything after the third "@": a descriptor may hold "@"
    // itself.
    TclObject specification = record.getElement(kSpecification);
    if (specification.isNull()) return String();
    const char* rest = specification.getString("");
    // For "@a@p@x@y" the three steps leave "x@y", while field 3 of the split would be only "x".
    // "@a@p" gives null, but "@a@p@" gives an empty text.
    for (int separators = 0; separators < kDataField; ++separators) {
        rest = strchr(rest, '@');
        if (rest == nullptr) return String();
        ++rest;
    }
    return String(rest);
}

UserDefinedBreakpointType GdbBreakpoint::getUserDefinedBreakpointType() const {
    String procedure = userField(kProcedureField);
    if (procedure.isNull()) return OtherBreakpoint;
    for (const auto& kind : kKinds) {
        // The first match wins, so a new ending that is itself the tail of another must stand
        // after the longer one.
        if (endsWith(procedure.c_str(), kind.ending)) return kind.type;
    }
    return OtherBreakpoint;
}

String GdbBreakpoint::getShownText() const {
    if (isSpecialUserDefined()) {
        String shown = userField(kShownField);
        // A missing field becomes an empty text, so that append below gets a valid string.
        if (shown.isNull()) shown = String("");
        const char* kind = nullptr;
        switch (getUserDefinedBreakpointType()) {
            case ProcessBreakpoint:
                kind = "process ";
                break;
            case EventBreakpoint:
                kind = "event ";
                break;
            case PrimitiveChannelBreakpoint:
                kind = "channel ";
                break;
            case TimeBreakpoint:
                kind = "time ";
                break;
            // Exit, elaboration and other kinds return here without a prefix, so kind is set
            // whenever the switch is left.
            default:
                return shown;
        }
        return String(std::string(kind).append(shown.c_str()).c_str());
    }
    String file = text(kFile);
    long line = record.getElement(kLine).getLong(0);
    // A missing or unreadable line reads as 0 and falls through to the typed text.
    if (!file.isNull() && file.c_str()[0] != '\0' && line > 0) {
        const char* tail = strrchr(file.c_str(), '/');
        std::string where(tail != nullptr ? tail + 1 : file.c_str());
        return String(where.append(":").append(std::to_string(line)).c_str());
    }
    String typed = text(kSpecification);
    if (typed.isNull() || typed.c_str()[0] == '\0') typed = text(kSecondLocation);
    return typed.isNull() ? String("") : typed;
}

TclObject GdbBreakpoint::getIdsFromBreakpointList(const TclObject& list) {
    TclObject ids;
    ids.makeEmptyList();
    int count = list.getElementCount();
    // An unreadable record adds -1 instead of being left out, so entry i still belongs to record i
    // of the list.
    for (int i = 0; i < count; ++i) ids << integerAt(list.getElement(i), kNumber);
    return ids;
}

TclObject GdbBreakpoint::findGdbBreakpointByFunctionName(const TclObject& list,
                                                         const String& function) {
    int count = list.getElementCount();
    for (int i = 0; i < count; ++i) {
        GdbBreakpoint breakpoint(list.getElement(i));
        // The whole text must match, and a null function matches a record whose specification is
        // missing.
        if (breakpoint.text(kSpecification) == function) return breakpoint.record;
    }
    // Callers recognise a failed search by this empty list, as no null value is returned.
    TclObject none;
    none.makeEmptyList();
    return none;
}

TclObject GdbBreakpoint::findGdbBreakpointByFileAndLine(const TclObject& list, const String& file,
                                                        long line) {
    int count = list.getElementCount();
    for (int i = 0; i < count; ++i) {
        GdbBreakpoint breakpoint(list.getElement(i));
        if (breakpoint.isSpecialUserDefined()) continue;
        // The file is compared in full, not by its last component as getShownText displays it. A
        // line of 0 also matches a record whose line is unreadable.
        if (breakpoint.text(kFile) == file &&
            breakpoint.record.getElement(kLine).getLong(0) == line) {
            return breakpoint.record;
        }
    }
    TclObject none;
    none.makeEmptyList();
    return none;
}

int GdbBreakpoint::findUserDefined(const TclObject& list, int field, const TclObject& value) {
    // The text is taken once, before the loop, where an inner variable hides the parameter of the
    // same name.
    String wanted = value.isNull() ? String() : String(value.getString());
    int count = list.getElementCount();
    for (int i = 0; i < count; ++i) {
        GdbBreakpoint breakpoint(list.getElement(i));
        if (!breakpoint.isSpecialUserDefined()) continue;
        // Data needs its own method because the split would cut it at a further "@", and a search
        // for "x@y" would then never match.
        String value = field == kDataField ? breakpoint.getUserDefinedBreakpointData()
                                           : breakpoint.userField(field);
        // The index counts the skipped records too: a match right after one ordinary breakpoint
        // gives 1, so it can be used directly on the list passed in.
        if (value == wanted) return i;
    }
    return -1;
}

int GdbBreakpoint::findUserDefinedBreakpointByData(const TclObject& list, const TclObject& data) {
    return findUserDefined(list, kDataField, data);
}

int GdbBreakpoint::findUserDefinedBreakpointByVisibleData(const TclObject& list,
                                                          const TclObject& shown) {
    return findUserDefined(list, kShownField, shown);
}

}  // namespace _jyx_telva_gdb
