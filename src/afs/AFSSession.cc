// The path parser (afs/AFSSession.h).
#include "afs/AFSSession.h"

#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace afs {

using _jyx_telva_utl::Exception;

namespace {

// The Tcl namespace whose variables receive an element's parts.
const char kCollectorNamespace[] = "::AFSSession_AFSPathElementsCollector";
const char kKindVariable[] = "::AFSSession_AFSPathElementsCollector::kind";
const char kNameVariable[] = "::AFSSession_AFSPathElementsCollector::name";

// Throws the interpreter's message, or `fallback` when there is none.
[[noreturn]] void throwTclMessage(const char* fallback) {
    TclObject message = TclObject::getLastResult();
    Exception::throwException(message.isEmpty() ? String(fallback) : String(message.getString()));
}

// Declares the match variables in the collector namespace (and clears them).
// Without the declaration a global variable of the same name (a script's
// ::name or ::kind) would receive regexp's match instead: Tcl resolves a
// simple name inside `namespace eval` to a global variable when the
// namespace has none.
void declareMatchVariables(const TclObject& names) {
    TclObject declaration;
    declaration << "variable";
    int count = names.getElementCount();
    for (int i = 0; i < count; ++i) declaration << names.getElement(i) << "";
    TclObject command;
    command << "namespace"
            << "eval" << kCollectorNamespace << declaration;
    if (command.eval().isNull()) throwTclMessage("Cannot parse path");
}

// The characters of `text` from `first` up to, not including, `end`.
// (Tcl_GetRange gives the whole text for an empty range at the start.)
TclObject range(Tcl_Obj* text, int first, int end) {
    return end > first ? TclObject(Tcl_GetRange(text, first, end - 1)) : TclObject("");
}

}  // namespace

TclObject splitAtRegularExpression(const TclObject& text, const TclObject& expression) {
    Tcl_Interp* interp = TclObject::getInterpreter();
    TclObject pattern(expression);
    Tcl_RegExp re = Tcl_GetRegExpFromObj(interp, pattern.getTclObj(), TCL_REG_ADVANCED);
    if (re == nullptr) throwTclMessage("Invalid regular expression");
    TclObject subject(text);
    if (subject.isNull()) subject = TclObject("");
    Tcl_Obj* subjectObj = subject.getTclObj();
    int length = Tcl_GetCharLength(subjectObj);
    TclObject pieces;
    pieces.makeEmptyList();
    int offset = 0;
    while (offset <= length) {
        int found =
            Tcl_RegExpExecObj(interp, re, subjectObj, offset, 1, offset > 0 ? TCL_REG_NOTBOL : 0);
        if (found < 0) throwTclMessage("Cannot split path");
        if (found == 0) break;
        Tcl_RegExpInfo info;
        Tcl_RegExpGetInfo(re, &info);
        int start = offset + int(info.matches[0].start);
        int end = offset + int(info.matches[0].end);
        // An expression that matches the empty text splits nothing further.
        if (end <= start) break;
        pieces << range(subjectObj, offset, start);
        offset = end;
    }
    pieces << range(subjectObj, offset, length);
    return pieces;
}

AFSSession::AFSSession(const AFS* root)
    : root(root),
      separatorExpression(root->getSeparatorExpression()),
      elementExpression(root->getElementExpression()),
      matchVariableNames(root->getMatchVariableNames()) {}

AFSSession::~AFSSession() {
    matchVariableNames = TclObject();
    root = nullptr;
}

AFSPath AFSSession::parseAFSPath(const String& path) const {
    String text = root->preprocessAFSPath(path);
    TclObject pieces = splitAtRegularExpression(TclObject(text), TclObject(separatorExpression));
    AFSPath result;
    result.makeEmptyList();
    int count = pieces.getElementCount();
    bool declared = false;
    for (int i = 0; i < count; ++i) {
        TclObject piece = pieces.getElement(i);
        if (piece.isEmpty()) continue;
        if (!declared) {
            declareMatchVariables(matchVariableNames);
            declared = true;
        }
        // namespace eval NS [list eval [list ::regexp EXPRESSION PIECE] NAMES]
        TclObject match;
        match << "::regexp" << elementExpression << piece;
        TclObject script;
        script << "eval" << match << matchVariableNames;
        TclObject command;
        command << "namespace"
                << "eval" << kCollectorNamespace << script;
        TclObject matched = command.eval();
        if (matched.isNull()) throwTclMessage("Cannot parse path element");
        // The expression matches every text; a refusal would leave the
        // variables of the element before.
        if (matched.getBooleanIfPossible() != 1)
            Exception::throwException(String("Cannot parse path element"));
        TclObject kind;
        kind.getValueFromVariable(kKindVariable);
        TclObject name;
        name.getValueFromVariable(kNameVariable);
        TclObject element;
        element << kind << name;
        result << element;
    }
    return result;
}

const AFSNode* AFSSession::getAFSNode(const String& path) const {
    return root->getAFSNode(AFSConcretePath(parseAFSPath(path)));
}

const AFSSession* getDefaultAFSSession(const AFS* root) {
    const AFSSession* session = root->defaultSession;
    if (session == nullptr) {
        session = new AFSSession(root);
        root->defaultSession = session;
    }
    return session;
}

}  // namespace afs
}  // namespace _jyx_telva_v2
