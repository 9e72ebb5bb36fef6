// The list, comparison, type and Lisp commands, and the entry point that
// registers every utility command (UtilityCommands.h). The process, channel,
// host and standard-input commands are in SystemCommands.cc.
#include "tcl/UtilityCommands.h"

#include <cstdio>
#include <cstring>

#include "tcl/UtilityCommandsPrivate.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::StringBuffer;

namespace impl {

// Returns TCL_ERROR so that a command procedure can report and leave in one statement. `command`
// is argv[0], the word the caller typed: `::List::listItem` with no argument gives wrong # args:
// should be "::List::listItem string". The message object starts without a reference;
// Tcl_SetObjResult takes it over, so nothing is released here.
int stringWrongArgs(Tcl_Interp* interp, const char* command, const char* usage) {
    Tcl_Obj* message = Tcl_NewStringObj("wrong # args: should be \"", -1);
    Tcl_AppendToObj(message, command, -1);
    if (usage != nullptr) {
        Tcl_AppendToObj(message, " ", 1);
        Tcl_AppendToObj(message, usage, -1);
    }
    Tcl_AppendToObj(message, "\"", 1);
    Tcl_SetObjResult(interp, message);
    return TCL_ERROR;
}

int stringResult(Tcl_Interp* interp, const char* text) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    return TCL_OK;
}

int stringError(Tcl_Interp* interp, const char* text) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    return TCL_ERROR;
}

}  // namespace impl

using namespace impl;

namespace {

// ---- Items of raw list text ---------------------------------------------------------

bool isListSpace(char c) {
    // Compared character by character rather than with isspace, so the answer does not depend on
    // the locale, and bytes of multibyte UTF-8 text, negative in a signed char, are simply no
    // space.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The index just past the item that starts at `start` (see the header).
long scanItem(const char* text, long length, long start) {
    // For "{a b} c" from 0 the blank at index 2 is passed over at depth 1, the "}" brings the
    // depth back to 0, and the blank at index 5 ends the item: the result is 5. A closing brace
    // does not itself end an item, so "{a}b" is one item of length 4. An unclosed "{" makes the
    // item run to `length`.
    long depth = 0;
    long i = start;
    while (i < length) {
        char c = text[i];
        if (c == '\\') {
            // Clamped because a backslash may be the last character: for a two-character text
            // ending in one, i is 1 and i + 2 would pass the end.
            i = i + 2 < length ? i + 2 : length;
        } else if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            // The unmatched brace is not consumed. When it is the first character the result
            // equals `start`, an empty item, which getElementCmd tests for and nextItemStart steps
            // over.
            if (depth == 0) break;
            --depth;
            ++i;
        } else if (depth == 0 && isListSpace(c)) {
            break;
        } else {
            ++i;
        }
    }
    return i;
}

long skipSpace(const char* text, long length, long i) {
    while (i < length && isListSpace(text[i])) ++i;
    return i;
}

// Where the item after one ending at `end` starts: past the character that
// ended it, when one did, and past the white space after that.
long nextItemStart(const char* text, long length, long end) {
    // The extra one is what keeps a scan moving: scanItem stops in front of an unmatched "}", and
    // skipSpace would not pass it. For "a} b" the item ends at 1 and the next one starts at 3.
    // Returns `length` when nothing follows.
    return end < length ? skipSpace(text, length, end + 1) : length;
}

int listItemCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc != 2) return stringWrongArgs(interp, argv[0], "string");
    const char* text = argv[1];
    long length = long(strlen(text));
    char answer[32];
    // Scans from index 0 without skipping white space first, so text that begins with a blank
    // gives 0. This length, like the positions in the two commands below, counts bytes of Tcl's
    // UTF-8 text.
    snprintf(answer, sizeof answer, "%ld", scanItem(text, length, 0));
    return stringResult(interp, answer);
}

int getElementCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc != 3) return stringWrongArgs(interp, argv[0], "string start");
    const char* text = argv[1];
    long length = long(strlen(text));
    int start;
    if (Tcl_GetInt(interp, argv[2], &start) != TCL_OK) return TCL_ERROR;
    // This empty result is the answer when no item is found: the returns below that give TCL_OK
    // without setting anything rely on it.
    Tcl_ResetResult(interp);
    long first = start < 0 ? 0 : start;
    if (first >= length) return TCL_OK;
    first = skipSpace(text, length, first);
    if (first >= length) return TCL_OK;
    long end = scanItem(text, length, first);
    if (end == first) return TCL_OK;  // an unmatched "}"
    // The last index is inclusive, and the next start is the text length when no item follows. For
    // "  {a b} c" from 0 the item starts at 2 and ends before 7, so the answer is "2 6 8 1"; for
    // "a" it is "0 0 1 0".
    char answer[96];
    snprintf(answer, sizeof answer, "%ld %ld %ld %d", first, end - 1,
             nextItemStart(text, length, end), text[first] == '{' ? 1 : 0);
    return stringResult(interp, answer);
}

int searchElementCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[]) {
    if (argc != 5) return stringWrongArgs(interp, argv[0], "string start end element");
    const char* text = argv[1];
    long length = long(strlen(text));
    int startArg, endArg;
    if (Tcl_GetInt(interp, argv[2], &startArg) != TCL_OK) return TCL_ERROR;
    if (Tcl_GetInt(interp, argv[3], &endArg) != TCL_OK) return TCL_ERROR;
    const char* element = argv[4];
    long elementLength = long(strlen(element));
    const char* notFound = "-1 ";
    if (length == 0) return stringResult(interp, notFound);
    long start = startArg < 0 ? 0 : startArg;
    // A negative or too large end means the last character. This also keeps `end` below `length`,
    // so the loop stops once nextItemStart returns `length`.
    long end = endArg < 0 || endArg > length - 1 ? length - 1 : endArg;
    if (end < start) return stringResult(interp, notFound);
    long position = start;
    // The limit applies to where the scan for an item begins; the item itself is compared in full
    // even when it runs past `end`.
    while (position <= end) {
        position = skipSpace(text, length, position);
        if (position >= length) break;
        long itemEnd = scanItem(text, length, position);
        // An item matches when it begins with `element`; the rest of the item is not looked at.
        // Searching "foo bar" for "ba" over the whole text gives "4 ". The length test keeps the
        // comparison from running on into the text after the item.
        if (itemEnd - position >= elementLength &&
            strncmp(text + position, element, size_t(elementLength)) == 0) {
            char answer[32];
            snprintf(answer, sizeof answer, "%ld ", position);
            return stringResult(interp, answer);
        }
        position = nextItemStart(text, length, itemEnd);
    }
    return stringResult(interp, notFound);
}

// ---- optionListMatch ------------------------------------------------------------------

enum class MatchMode { Exact, Glob, Regexp };

// The object's text when it holds no NUL byte; null otherwise.
const char* textWithoutNul(Tcl_Obj* o) {
    int length;
    const char* text = Tcl_GetStringFromObj(o, &length);
    return strlen(text) == size_t(length) ? text : nullptr;
}

int optionListMatchCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const char* usage = "wrong # args: should ?mode? list key valuePattern key? valuePattern?";
    MatchMode mode = MatchMode::Glob;
    int listIndex = 1;
    // The number of words alone tells whether a mode is given: command, list and pairs make an
    // even count, and a mode makes it odd. A first word starting with "-" is therefore not taken
    // for a mode when the count is even.
    if (objc % 2 == 1) {
        if (objc < 5) return stringError(interp, usage);
        const char* word = Tcl_GetString(objv[1]);
        if (strcmp(word, "-exact") == 0) {
            mode = MatchMode::Exact;
        } else if (strcmp(word, "-glob") == 0) {
            mode = MatchMode::Glob;
        } else if (strcmp(word, "-regexp") == 0) {
            mode = MatchMode::Regexp;
        } else {
            return stringError(interp, "bad search mode : must be -exact, -glob, or -regexp");
        }
        listIndex = 2;
    } else if (objc < 4) {
        return stringError(interp, usage);
    }
    int count;
    Tcl_Obj** elements;
    if (Tcl_ListObjGetElements(interp, objv[listIndex], &count, &elements) != TCL_OK) {
        return TCL_ERROR;
    }
    // The list stays alive (and unchanged) while the patterns are matched.
    TclObject holdList(objv[listIndex]);
    const char* binary = "binary data is not supported";
    // Every pair has to match; the first one that does not ends the command with "0". For the list
    // {-a 1 -b xyz}, the words -a 1 -b x* give "1", and -a 2 -b x* give "0" without -b being
    // looked up.
    for (int pair = listIndex + 1; pair + 1 < objc; pair += 2) {
        const char* key = Tcl_GetString(objv[pair]);
        const char* pattern = Tcl_GetString(objv[pair + 1]);
        if (mode != MatchMode::Exact &&
            (textWithoutNul(objv[pair]) == nullptr || textWithoutNul(objv[pair + 1]) == nullptr)) {
            return stringError(interp, binary);
        }
        Tcl_Obj* value = nullptr;
        bool found = false;
        // The scan steps by one element, not by pairs, so the first element equal to the key
        // counts wherever it stands, and the element after it is its value.
        for (int i = 0; i < count; ++i) {
            const char* element = textWithoutNul(elements[i]);
            if (element != nullptr && strcmp(element, key) == 0) {
                value = i + 1 < count ? elements[i + 1] : nullptr;
                found = true;
                break;
            }
        }
        if (!found) return stringResult(interp, "0");
        // A key that ends the list has no value and is matched as the empty text, so the glob
        // pattern * still accepts it.
        const char* valueText = value != nullptr ? textWithoutNul(value) : "";
        bool matches;
        if (mode == MatchMode::Exact) {
            // In exact mode a value holding a NUL byte is just unequal; the other modes report it
            // as an error, since their matchers take C strings.
            matches = valueText != nullptr && strcmp(valueText, pattern) == 0;
        } else if (valueText == nullptr) {
            return stringError(interp, binary);
        } else if (mode == MatchMode::Glob) {
            matches = Tcl_StringMatch(valueText, pattern) != 0;
        } else {
            // An invalid expression counts as no match.
            matches = Tcl_RegExpMatch(interp, valueText, pattern) == 1;
            // Drops the message that an invalid expression leaves in the interpreter, as that case
            // is answered like any other mismatch.
            Tcl_ResetResult(interp);
        }
        if (!matches) return stringResult(interp, "0");
    }
    return stringResult(interp, "1");
}

// ---- typeof, bool, apply ----------------------------------------------------------------

int typeofCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "type object");
        return TCL_ERROR;
    }
    // This is the object's present internal representation, not a property of its text. It can
    // change as the value is used: text that was never converted has no type and gives the empty
    // result, while the same text after arithmetic may report a numeric type.
    const Tcl_ObjType* type = objv[1]->typePtr;
    return stringResult(interp, type != nullptr ? type->name : "");
}

int boolCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "bool number");
        return TCL_ERROR;
    }
    int value;
    // Takes integers only and reduces them to 0 or 1, so -3 gives 1. Any other word fails with
    // Tcl's own integer message.
    if (Tcl_GetIntFromObj(interp, objv[1], &value) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(value != 0));
    return TCL_OK;
}

// Tcl's own apply, taken when the program's replaces it (per interpreter).
struct CoreApply {
    Tcl_ObjCmdProc* proc;
    ClientData clientData;
};

// The delete procedure of the ::apply command, which owns its CoreApply record. Tcl calls it when
// the command is deleted or replaced.
void freeCoreApply(ClientData clientData) { delete static_cast<CoreApply*>(clientData); }

// Whether the word reads as a lambda expression rather than a function.
bool isLambda(Tcl_Interp* interp, Tcl_Obj* word) {
    // Tcl gives a word this type once it has run it as a lambda. Accepting it here avoids the list
    // conversion below, which would throw away the cached lambda and make Tcl build it again at
    // the next call.
    if (word->typePtr != nullptr && strcmp(word->typePtr->name, "lambdaExpr") == 0) return true;
    int length;
    if (Tcl_ListObjLength(nullptr, word, &length) != TCL_OK) return false;
    if (length != 2 && length != 3) return false;
    // An existing command wins over the lambda reading, so a command whose name happens to be a
    // list of two or three words can still be applied as a function.
    return Tcl_FindCommand(interp, Tcl_GetString(word), nullptr, 0) == nullptr;
}

int applyCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* core = static_cast<CoreApply*>(clientData);
    if (objc >= 2 && core != nullptr && isLambda(interp, objv[1])) {
        // The words go on unchanged, so Tcl's apply checks its own argument count and reports its
        // own errors. Without a kept Tcl apply, a lambda is treated as the program's form below.
        return core->proc(core->clientData, interp, objc, objv);
    }
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "apply function list");
        return TCL_ERROR;
    }
    int count;
    Tcl_Obj** elements;
    if (Tcl_ListObjGetElements(interp, objv[2], &count, &elements) != TCL_OK) return TCL_ERROR;
    // The words own their references: the command may change the list.
    Tcl_Obj* command = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(command);
    // The function stays one word whatever it contains, and each list element becomes one
    // argument: `apply foo {1 {2 3}}` runs foo with the two arguments "1" and "2 3".
    Tcl_ListObjAppendElement(nullptr, command, objv[1]);
    for (int i = 0; i < count; ++i) Tcl_ListObjAppendElement(nullptr, command, elements[i]);
    int n;
    Tcl_Obj** words;
    Tcl_ListObjGetElements(nullptr, command, &n, &words);
    // `words` points into the list held by `command`, so that reference may be dropped only after
    // the evaluation. The return code is passed on as it is, with the result the command left.
    int code = Tcl_EvalObjv(interp, n, words, 0);
    Tcl_DecrRefCount(command);
    return code;
}

void createApplyCommand(Tcl_Interp* interp) {
    CoreApply* core = nullptr;
    Tcl_CmdInfo info;
    // The existing command has to be read before Tcl_CreateObjCommand below replaces it, since its
    // procedure and client data are gone from the interpreter after that.
    if (Tcl_GetCommandInfo(interp, "::apply", &info) && info.isNativeObjectProc) {
        if (info.objProc == applyCmd) {
            // Registered again: the Tcl apply the earlier one kept is kept.
            if (info.objClientData != nullptr) {
                // A copy, not the same pointer: replacing the command runs freeCoreApply on the
                // earlier record, and a shared pointer would be left dangling.
                core = new CoreApply(*static_cast<CoreApply*>(info.objClientData));
            }
        } else if (info.deleteProc == nullptr) {
            // Only a command without a delete procedure (Tcl's own) survives
            // being replaced; anything else is dropped with its name.
            core = new CoreApply{info.objProc, info.objClientData};
        }
    }
    Tcl_CreateObjCommand(interp, "::apply", applyCmd, core,
                         core != nullptr ? freeCoreApply : nullptr);
}

// ---- Signed and unsigned comparisons ----------------------------------------------------

enum class Relation { Greater, GreaterOrEqual, Less, LessOrEqual };

// T decides the order. With all 64 bits set, a value is -1 and less than 1 as long long, but
// 18446744073709551615 and greater than 1 as unsigned long long. Both arguments must already have
// the same type, or the template does not deduce.
template <class T>
bool holds(T a, T b, Relation relation) {
    switch (relation) {
        case Relation::Greater:
            return a > b;
        case Relation::GreaterOrEqual:
            return a >= b;
        case Relation::Less:
            return a < b;
        case Relation::LessOrEqual:
            return a <= b;
    }
    return false;
}

struct ComparisonCommand {
    const char* name;
    const char* usage;
    Relation relation;
    bool isSigned;
};

// One row for each command. PelmartclListCreateCommands registers every row and passes its address
// as client data, so the table must live as long as the commands do; a new comparison needs only a
// new row.
const ComparisonCommand kComparisons[] = {
    {"::Utilities::sign_gt", "sign_gt x1 x2", Relation::Greater, true},
    {"::Utilities::sign_ge", "sign_ge x1 x2", Relation::GreaterOrEqual, true},
    {"::Utilities::sign_lt", "sign_lt x1 x2", Relation::Less, true},
    {"::Utilities::sign_le", "sign_le x1 x2", Relation::LessOrEqual, true},
    {"::Utilities::unsign_gt", "unsign_gt x1 x2", Relation::Greater, false},
    {"::Utilities::unsign_ge", "unsign_ge x1 x2", Relation::GreaterOrEqual, false},
    {"::Utilities::unsign_lt", "unsign_lt x1 x2", Relation::Less, false},
    {"::Utilities::unsign_le", "unsign_le x1 x2", Relation::LessOrEqual, false},
};

int compareCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const auto* command = static_cast<const ComparisonCommand*>(clientData);
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, command->usage);
        return TCL_ERROR;
    }
    // Declared outside the try block so that the binding of the interpreter still holds while the
    // handler turns the exception into a Tcl error.
    CommandScope scope(interp);
    try {
        TclObject x1(objv[1]);
        TclObject x2(objv[2]);
        bool result;
        if (command->isSigned) {
            // Converted in a statement of its own because C++ does not fix the order in which
            // function arguments are evaluated; this way x1 is always converted first, and its
            // error is the one reported when both are bad.
            long long a = x1.getLongLong_ex();
            result = holds(a, x2.getLongLong_ex(), command->relation);
        } else {
            unsigned long long a = x1.getULongLong_ex();
            result = holds(a, x2.getULongLong_ex(), command->relation);
        }
        Tcl_SetObjResult(interp, Tcl_NewBooleanObj(result));
        return TCL_OK;
    } catch (Exception* e) {
        // The exception ends here as a Tcl error; it must not unwind through Tcl's C code, which
        // called this procedure.
        return TclObject::returnExceptionAsTclError(e);
    }
}

// ---- t2l --------------------------------------------------------------------------------

// The types t2l tells apart, looked up once; a type Tcl does not register
// stays null and matches nothing.
struct LispTypes {
    const Tcl_ObjType* integer = Tcl_GetObjType("int");
    const Tcl_ObjType* boolean = Tcl_GetObjType("boolean");
    const Tcl_ObjType* list = Tcl_GetObjType("list");
};

// The null test matters: an object without an internal representation has a null typePtr and would
// otherwise equal a type that Tcl does not register.
bool hasType(Tcl_Obj* o, const Tcl_ObjType* type) { return type != nullptr && o->typePtr == type; }

// The form follows the internal type of each object, not the look of its text: 5 held as an
// integer prints as 5, but 5 held only as text prints as "5". A list object is walked recursively,
// each element by its own type, and anything not recognized is printed as a string.
void printLisp(StringBuffer& out, Tcl_Obj* value, bool nested, const LispTypes& types) {
    if (hasType(value, types.integer)) {
        long v;
        if (Tcl_GetLongFromObj(nullptr, value, &v) == TCL_OK) out << v;
        return;
    }
    if (hasType(value, types.boolean)) {
        int v;
        if (Tcl_GetBooleanFromObj(nullptr, value, &v) == TCL_OK) out << (v ? "t" : "nil");
        return;
    }
    if (hasType(value, types.list)) {
        int count;
        Tcl_Obj** elements;
        if (Tcl_ListObjGetElements(nullptr, value, &count, &elements) != TCL_OK) return;
        // Only the outermost list gets the quote, which in Lisp covers everything inside it: a
        // list of the integer 1 and a list of the integers 2 and 3 prints as '(1 (2 3)).
        out << (nested ? "(" : "'(");
        for (int i = 0; i < count; ++i) {
            if (i > 0) out << ' ';
            printLisp(out, elements[i], true, types);
        }
        out << ')';
        return;
    }
    int length;
    const char* text = Tcl_GetStringFromObj(value, &length);
    out << '"';
    for (int i = 0; i < length; ++i) {
        // The two characters that are special inside a Lisp string get a backslash: a"b becomes
        // "a\"b". Others, line breaks included, are copied as they are.
        if (text[i] == '"' || text[i] == '\\') out << '\\';
        out << text[i];
    }
    out << '"';
}

int t2lCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // Filled at the first call, when Tcl is running, and shared by all interpreters, since Tcl's
    // type registry serves the whole process.
    static const LispTypes types;
    StringBuffer out(80, true);
    for (int i = 1; i < objc; ++i) {
        if (i > 1) out << ' ';
        printLisp(out, objv[i], false, types);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(out.makeString(), int(out.getLength())));
    return TCL_OK;
}

}  // namespace

// ---- Registration -----------------------------------------------------------------------

int PelmartclUtlInit(Tcl_Interp* interp) {
    {
        // createStandardCommands takes no interpreter, so `interp` is made the current one around
        // this call. The block ends the binding before the other groups, which are handed `interp`
        // directly.
        Local<Tcl_Interp*> current(currentInterp, interp);
        TclObject::createStandardCommands();
    }
    PelmartclListCreateCommands(interp);
    PelmartclSystemCreateCommands(interp);
    AllowSetForegroundWindowCreateCommands(interp);
    PelmartclCFunctionInvoke(interp);
    NetUtilsCreateCommands(interp);
    PelmartclLispCreateCommands(interp);
    createDupChannelCommand(interp);
    return TCL_OK;
}

int PelmartclListCreateCommands(Tcl_Interp* interp) {
    // The three scanners are string commands: they read the argument as plain text and never
    // convert it to a list, so text with unbalanced braces is scanned rather than refused.
    Tcl_CreateCommand(interp, "::List::listItem", listItemCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "::List::getElement", getElementCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "::List::searchElement", searchElementCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "::List::optionListMatch", optionListMatchCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "::typeof", typeofCmd, nullptr, nullptr);
    createApplyCommand(interp);
    Tcl_CreateObjCommand(interp, "::bool", boolCmd, nullptr, nullptr);
    for (const ComparisonCommand& command : kComparisons) {
        // ClientData is a plain void pointer, hence the cast; compareCmd casts back to const and
        // only reads the row. There is no delete procedure because the table is static.
        Tcl_CreateObjCommand(interp, command.name, compareCmd,
                             const_cast<ComparisonCommand*>(&command), nullptr);
    }
    return TCL_OK;
}

int PelmartclLispCreateCommands(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "::t2l", t2lCmd, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
