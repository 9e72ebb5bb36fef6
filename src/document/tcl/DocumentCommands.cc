// The ::Document:: Tcl command family (see DocumentCommands.h).
#include "document/tcl/DocumentCommands.h"

#include <tcl.h>

#include <string>
#include <vector>

#include "document/Command.h"
#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/RecordReplay.h"
#include "document/tcl/BusyWindows.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/PostHooks.h"
#include "document/tcl/TclRecorder.h"
#include "document/tcl/TransactionRecorder.h"
#include "document/tcl/VariableModels.h"
#include "document/tcl/Variables.h"
#include "object/Finalizer.h"
#include "scheduler/TclScheduler.h"
#include "utl/Collector.h"
#include "utl/Exception.h"
#include "utl/HashMap.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_object::InterfaceID;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace impl {

// The bindings ::Document::runCommand made for one value type. Each binding
// is linked as the innermost binding of its variable when it is made;
// destruction unlinks and deletes them in the order they were made (a
// variable then shows what it showed without the binding, even when a later
// binding of it is still in place).
template <class T>
class PassedArgumentsList {
  public:
    PassedArgumentsList() {}
    // Runs when runCommand returns or when an exception leaves it, so the values of a call do not
    // outlast the call.
    ~PassedArgumentsList() {
        for (Local<T>* binding : bindings) delete binding;
    }
    PassedArgumentsList(const PassedArgumentsList&) = delete;
    PassedArgumentsList& operator=(const PassedArgumentsList&) = delete;

    // The binding is made on the heap because the number of arguments is known only at run time;
    // it stays in force after this method returns, until the list is destroyed.
    void bind(LocalVariable<T>* variable, T value) {
        // Room is made before the binding exists. The push_back below then cannot reallocate and
        // throw, which would lose the only pointer to a binding that is already linked to its
        // variable.
        bindings.reserve(bindings.size() + 1);
        bindings.push_back(new Local<T>(*variable, std::move(value)));
    }

  private:
    // Owning pointers in the order of the bind calls. The list is not copyable because two copies
    // would both delete the same bindings.
    std::vector<Local<T>*> bindings;
};

}  // namespace impl

namespace {

// ---- Shared parts of the commands -------------------------------------------------------------

// The body of a command: the words of the call (word 0 is the command name).
typedef int (*Body)(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// Conventions 1 to 3 of every command, and the last stop for exceptions:
// Tcl's C frames cannot be unwound.
template <Body body>
int command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // Without an interpreter there is nowhere to put an error text, so only the code is returned.
    if (interp == nullptr) return TCL_ERROR;
    // Both guards are local objects, so they are undone on the normal return and on the path
    // through the handler alike. Command calls can nest (a command may evaluate Tcl that calls
    // another one), and each level puts back what it found.
    Local<Tcl_Interp*> calling(_jyx_telva_tcl::utl::currentInterp, interp);
    // The bodies work with plain Document pointers from findDocument. With finalization held off,
    // such a document is not destroyed in the middle of a body, even if its last reference goes
    // away.
    Local<bool> noFinalization(_jyx_telva_object::Finalizer::getPreventFinalization(), true);
    // Drops what an earlier command left as the result. Bodies such as lockDocument return TCL_OK
    // without setting a result and so answer the empty string.
    Tcl_ResetResult(interp);
    try {
        return body(interp, objc, objv);
    } catch (...) {
        // Must be called inside the handler, because it works on the exception being handled. It
        // covers thrown Exception pointers and foreign types such as std::bad_alloc alike.
        return TclObject::returnCurrentExceptionAsTclError();
    }
}

// Returns TCL_ERROR so that a body can set the message and leave in one statement. Tcl copies the
// text (-1 means up to the terminating zero), so a temporary buffer will do.
int fail(Tcl_Interp* interp, const char* text) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    return TCL_ERROR;
}

int fail(Tcl_Interp* interp, const StringBuffer& text) { return fail(interp, text.makeString()); }

// Tcl's "wrong # args" error unless there are exactly `words` words.
bool wrongCount(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int words, const char* usage) {
    // The count includes the command name: a command with the usage "docID" asks for 2 words, one
    // without arguments for 1. True means that the error is already set and the caller just
    // returns TCL_ERROR.
    if (objc == words) return false;
    // An empty usage text is passed as none, so that the message does not
    // end in a blank.
    Tcl_WrongNumArgs(interp, 1, objv, *usage == '\0' ? nullptr : usage);
    return true;
}

int setInteger(Tcl_Interp* interp, long value) {
    Tcl_SetObjResult(interp, Tcl_NewLongObj(value));
    return TCL_OK;
}

// A null text is answered as the empty string, since Tcl_NewStringObj with length -1 needs a real
// string.
int setText(Tcl_Interp* interp, const char* text) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text != nullptr ? text : "", -1));
    return TCL_OK;
}

// "Specified <what> (" + path + <middle> + id + ")".
int notFound(Tcl_Interp* interp, const char* what, Tcl_Obj* path, int id,
             const char* middle = ") not found in document (ID: ") {
    // With the default middle part, what = "Interface", path = "Foo" and id = 7 give "Specified
    // Interface (Foo) not found in document (ID: 7)". The middle part closes the first parenthesis
    // and opens the second, so a caller's own text has to do the same.
    StringBuffer text(80, true);
    text << "Specified " << what << " (" << Tcl_GetString(path) << middle << id << ")";
    return fail(interp, text);
}

// Reads a docID word: false for a word that is not an integer or is
// negative (with the error set when `interp` is given).
bool readDocumentId(Tcl_Interp* interp, Tcl_Obj* word, int& id) {
    // The parse gets no interpreter, so Tcl leaves no message of its own and both failures share
    // the text below: "abc" fails the parse, "-1" parses but fails the range test. In the second
    // case id has been overwritten with -1, so it is meaningful only after true.
    if (Tcl_GetIntFromObj(nullptr, word, &id) == TCL_OK && id >= 0) return true;
    if (interp != nullptr) fail(interp, "Specified docID is not valid");
    return false;
}

// Convention 5: the live document of a docID word; null with the error set
// when `interp` is given.
Document* findDocument(Tcl_Interp* interp, Tcl_Obj* word, int& id) {
    // A malformed word and a well-formed ID without a document give different messages. In the
    // second case id holds the number asked for, which the message needs.
    if (!readDocumentId(interp, word, id)) return nullptr;
    Document* document = DocumentManager::singleton()->getDocument(id);
    if (document == nullptr && interp != nullptr) {
        StringBuffer text(80, true);
        text << "Specified document (ID: " << id << ") not found";
        fail(interp, text);
    }
    // The pointer carries no reference of its own; a body that needs the document beyond its call
    // has to lock it, as lockDocument does.
    return document;
}

// Convention 6: where an interface path leads.
struct Interface {
    Document* target = nullptr;       // the document the path reaches
    const Document* owner = nullptr;  // where the last name is registered
    const InterfaceID* id = nullptr;  // the interface it names
};

// Works in two stages: processInterfaceList follows the path to the target document and splits off
// the last name, then that name is looked up from the target. On false the fields may be partly
// filled, and no message is composed here, so callers that report an error do it themselves.
bool resolveInterface(Document* document, Tcl_Obj* path, Interface& out) {
    String lastName;
    if (!Variables::processInterfaceList(document, TclObject(path), out.target, lastName)) {
        return false;
    }
    // The lookup also reports the document that holds the registration, which need not be the
    // target itself. Later model lookups start from this owner.
    out.id = out.target->getInterfaceID(lastName, &out.owner);
    return out.id != nullptr;
}

// The document and interface of a "docID interfaceName ..." call, with the
// errors of conventions 5 and 6 ("Specified Interface (" for the latter).
bool resolveCall(Tcl_Interp* interp, Tcl_Obj* const objv[], Document*& document, int& id,
                 Interface& interface) {
    // Reads words 1 and 2 without a check, so callers must have tested the word count first. On
    // false the error is already set.
    document = findDocument(interp, objv[1], id);
    if (document == nullptr) return false;
    if (resolveInterface(document, objv[2], interface)) return true;
    notFound(interp, "Interface", objv[2], id);
    return false;
}

// ---- Documents ----------------------------------------------------------------------------------

// The strong references scripts hold through ::Document::lockDocument, per
// document. A locked document is alive, so its address is a safe key.
_jyx_telva_utl::PointerHashMap<const Document*, int>& scriptLocks() {
    // Made at the first use and never deleted, so no static destructor takes the table away while
    // the process shuts down.
    static auto* locks = new _jyx_telva_utl::PointerHashMap<const Document*, int>;
    return *locks;
}

// Locks nest: each successful call takes one reference and adds one to the document's count, so
// two locks need two calls of unlockDocument.
int lockDocument(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 2, "docID")) return TCL_ERROR;
    int id;
    Document* document = findDocument(interp, objv[1], id);
    if (document == nullptr) return TCL_ERROR;
    // The reference is taken before the count goes up, so a throwing lockObject leaves no count
    // without a reference behind it.
    document->lockObject();
    ++scriptLocks()[document];
    return TCL_OK;
}

int unlockDocument(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 2, "docID")) return TCL_ERROR;
    int id;
    Document* document = findDocument(interp, objv[1], id);
    if (document == nullptr) return TCL_ERROR;
    // Scripts may give back only references they took themselves. Without this test an extra
    // unlock would release a reference that belongs to other code and could end the document under
    // it.
    auto entry = scriptLocks().find(document);
    if (entry == scriptLocks().end()) {
        StringBuffer text(80, true);
        text << "Specified document (ID: " << id << ") is not locked";
        return fail(interp, text);
    }
    // The entry goes before the reference does. A key left behind could match a later document
    // created at the same address, which would then seem to be locked by a script.
    if (--entry->second == 0) scriptLocks().erase(entry);
    // Finalization is held off for the call: the document lives until a
    // later pass even when this was its last reference.
    document->unlockObject();
    return TCL_OK;
}

int getDocumentWorkspace(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 2, "docID")) return TCL_ERROR;
    int id;
    // Only the form of the ID is checked here; findDocument is not used. The name is derived from
    // the number, so the call does not report a missing document.
    if (!readDocumentId(interp, objv[1], id)) return TCL_ERROR;
    return setText(interp, Variables::getDocumentWorkspace(id));
}

int getDocumentType(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 2, "docID")) return TCL_ERROR;
    int id;
    Document* document = findDocument(interp, objv[1], id);
    if (document == nullptr) return TCL_ERROR;
    return setText(interp, document->typeName);
}

int getDocumentIDs(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    // A collector local to the call: getAllDocuments pushes one ID at a time and each becomes an
    // element of the list.
    struct Ids : _jyx_telva_utl::OutIterator<int> {
        void push(int id) override { list << id; }
        TclObject list;
    } ids;
    // Makes the object a list before the first push, so that an enumeration without pushes still
    // answers an empty list.
    ids.list.makeEmptyList();
    DocumentManager::singleton()->getAllDocuments(ids);
    return TclObject::normalReturn(ids.list);
}

int getMainDocument(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    return setInteger(interp, Document::getMainDocument()->getID());
}

// A Tcl list of what an enumeration pushes, sorted with lsort -unique.
template <class T>
struct SortedList : _jyx_telva_utl::OutIterator<T> {
    SortedList() { list.makeEmptyList(); }
    void push(T value) override { list << value; }
    // A failed sort shows as a null object. It is thrown as a Tcl error, which the handler in
    // command turns into the result of the call.
    int answer() {
        TclObject sorted = list.sort_unique();
        if (sorted.isNull()) TclObject::throwTclError();
        return TclObject::normalReturn(sorted);
    }
    TclObject list;
};

int getInterfaceNames(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 2, "docID")) return TCL_ERROR;
    int id;
    Document* document = findDocument(interp, objv[1], id);
    if (document == nullptr) return TCL_ERROR;
    SortedList<String> names;
    // The enumeration may push the same name more than once, for example when it is known in
    // several documents; the -unique of the sort leaves one of each.
    document->getKnownInterfaceNames_WithRepetitions(names);
    return names.answer();
}

int getInheritedDocumentsIDs(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 2, "docID")) return TCL_ERROR;
    int id;
    Document* document = findDocument(interp, objv[1], id);
    if (document == nullptr) return TCL_ERROR;
    SortedList<int> ids;
    // Same scheme as getInterfaceNames: a document reached more than once is pushed each time, and
    // the sort drops the repetitions.
    document->getAllInheritedDocumentsIDs_WithRepetitions(ids);
    return ids.answer();
}

// ---- Running a command --------------------------------------------------------------------------

int runCommand(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // Command name, docID and interface name make three words and each key brings its value, so a
    // valid count is odd and at least 3. With one pair objc is 5 and passes; a key without a value
    // makes it 4 or 6 and is refused here, before anything is looked up or bound.
    if (objc < 3 || objc % 2 == 0) {
        Tcl_WrongNumArgs(interp, 1, objv, "docID interfaceName <key value>*");
        return TCL_ERROR;
    }
    Document* document;
    int id;
    Interface interface;
    if (!resolveCall(interp, objv, document, id, interface)) return TCL_ERROR;
    // An interface can resolve and still have no command, for instance when it names a model, so
    // this is a second failure with its own message.
    Command* command = interface.target->getCommand(*interface.id);
    if (command == nullptr)
        return notFound(interp, "command", objv[2], id, ") not found in document (ID:");
    // Held for the call: the command may drop its document's reference to
    // itself, or the last reference to the document.
    _jyx_telva_object::ObjRef<Command> heldCommand(command);

    // Declared in the order that makes their destruction unbind TclObject,
    // long double, double, long long, long, int, then String arguments.
    impl::PassedArgumentsList<String> strings;
    impl::PassedArgumentsList<int> ints;
    impl::PassedArgumentsList<long> longs;
    impl::PassedArgumentsList<long long> longLongs;
    impl::PassedArgumentsList<double> doubles;
    impl::PassedArgumentsList<long double> longDoubles;
    impl::PassedArgumentsList<TclObject> objects;
    // A flat list of key, value, key, value, in the order of the call, filled alongside the
    // bindings and handed to the recording scope below.
    _jyx_telva_utl::StringVector record;
    // Starts at the first key and steps by pairs: with objc = 7 the pairs are the words 3 and 4,
    // then 5 and 6.
    for (int i = 3; i + 1 < objc; i += 2) {
        String key(Tcl_GetString(objv[i]));
        TclObject value(objv[i + 1]);
        // Recorded before the key is matched, so a key for which the command has no argument
        // variable binds nothing but still stands in the record.
        record.push(key);
        record.push(String(value.getString()));
        // The lookups are tried in a fixed order, String first and TclObject last, and the first
        // hit wins, so a pair makes at most one binding. If a key is given twice, both values are
        // bound and the command sees the later one, which is the innermost binding.
        if (auto* variable = command->getStringArgumentVariable(key)) {
            strings.bind(variable, String(value.getString()));
        } else if (auto* variable = command->getIntegerArgumentVariable(key)) {
            ints.bind(variable, value.getInteger(-1));
        } else if (auto* variable = command->getLongArgumentVariable(key)) {
            longs.bind(variable, value.getLong(-1));
        } else if (auto* variable = command->getLongLongArgumentVariable(key)) {
            longLongs.bind(variable, value.getLongLong(-1));
        } else if (auto* variable = command->getDoubleArgumentVariable(key)) {
            doubles.bind(variable, value.getDouble(0.0));
        } else if (auto* variable = command->getLDoubleArgumentVariable(key)) {
            longDoubles.bind(variable, value.getLDouble(0.0L));
        } else if (auto* variable = command->getTclObjectArgumentVariable(key)) {
            objects.bind(variable, value);
        }
    }
    // Kept outside the block so that the code survives the end of the recording scope.
    int code = TCL_OK;
    {
        // Records the call (named as the caller named it) and holds
        // recording off while the command runs.
        RecordReplay scope(*document, Tcl_GetString(objv[2]), record);
        // An Exception becomes a Tcl error here, inside the recording scope, so the scope ends in
        // the ordinary way and not by unwinding. Other exception types pass on to the handler in
        // command, and the scope and the bindings are then undone on the way out.
        try {
            // The arguments are not parameters of this call: the command reads them from its
            // argument variables, which hold the bound values until this function returns.
            DocumentManager::runCommand(interface.target->getID(), interface.id->getID());
        } catch (Exception* e) {
            code = TclObject::returnExceptionAsTclError(e);
        }
    }
    return code;
}

// ---- Models, sub-documents and names ----------------------------------------------------------

int isValueValid(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 4, "docID interfaceName value")) return TCL_ERROR;
    Document* document;
    int id;
    Interface interface;
    if (!resolveCall(interp, objv, document, id, interface)) return TCL_ERROR;
    // The model is asked from the owner of the name. A missing model and a model not backed by a
    // variable both make the cast null and so give the same error.
    auto* model = dynamic_cast<VariableBasedModel*>(interface.owner->getModel(*interface.id));
    if (model == nullptr) return notFound(interp, "Model", objv[2], id);
    // Only asks the model whether it would accept the value; the answer is 1 or 0, and an
    // unacceptable value is no Tcl error.
    return setInteger(interp, model->isValueValid(TclObject(objv[3])) ? 1 : 0);
}

int getSubdocument(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 3, "docID interfaceName")) return TCL_ERROR;
    Document* document;
    int id;
    Interface interface;
    if (!resolveCall(interp, objv, document, id, interface)) return TCL_ERROR;
    // Unlike runCommand, this starts from the document that owns the name, not from the path's
    // target. The model registered there is taken as the holder, and its sub-document is what the
    // call answers.
    Document* subdocument = DocumentManager::getSubdocumentFromHolder(
        DocumentManager::getModel(interface.owner->getID(), interface.id->getID()));
    // The path was resolved by now, so this error means that the interface exists but leads to no
    // sub-document.
    if (subdocument == nullptr) return notFound(interp, "Sub-document", objv[2], id);
    return setInteger(interp, subdocument->getID());
}

// The name commands: the name the function gives for the path, or the
// "Specified <what> (" error.
template <Variables::NameFunction function>
int nameCommand(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const char* what) {
    if (wrongCount(interp, objc, objv, 3, "docID interfaceName")) return TCL_ERROR;
    int id;
    Document* document = findDocument(interp, objv[1], id);
    if (document == nullptr) return TCL_ERROR;
    // The whole path is handled by this one call and not by resolveCall, so a path that leads
    // nowhere is reported under the caller's `what`, for example "Specified Variable (", and not
    // as a missing interface.
    String name = Variables::processInterfaceList(document, TclObject(objv[2]), function);
    // A null string means that no name was found. It is tested before setText, which would turn it
    // into an empty answer without an error.
    if (name.c_str() == nullptr) return notFound(interp, what, objv[2], id);
    return setText(interp, name);
}

int getModelVariableName(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return nameCommand<Variables::getModelVariableName>(interp, objc, objv, "Variable");
}

// The last argument affects only the error text; which name is looked up is decided by the
// template argument.
int getEnableVariableName(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return nameCommand<Variables::getEnableVariableName>(interp, objc, objv, "Enable Variable");
}

int getDisableReasonVariableName(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return nameCommand<Variables::getDisableReasonVariableName>(interp, objc, objv,
                                                                "Disable Reason Variable");
}

int getSubEnableVariableName(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 4, "docID interfaceName value")) return TCL_ERROR;
    int id;
    Document* document = findDocument(interp, objv[1], id);
    if (document == nullptr) return TCL_ERROR;
    // Does not go through nameCommand because this lookup takes a further word, the value, and so
    // does not fit its function type. The error names only the path, not the value.
    String name =
        Variables::getSubEnableVariableName(document, TclObject(objv[2]), Tcl_GetString(objv[3]));
    if (name.c_str() == nullptr) return notFound(interp, "Enable Variable", objv[2], id);
    return setText(interp, name);
}

// ---- The predicates -----------------------------------------------------------------------------

enum class Kind { Command, Model };
// Where the command or model was found, relative to the document of the docID word. For a path
// that was found, Own and Inherited exclude each other, and Anywhere is true when either is.
enum class Where { Anywhere, Own, Inherited };

// 1 when the path names a command (or a variable model) found where asked;
// 0 for everything else, errors included.
template <Kind kind, Where where>
int predicate(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // Stays false unless each step below succeeds, so a wrong word count, a bad docID and an
    // unknown path all end in the same answer.
    bool answer = false;
    int id;
    // The count is tested before objv[1] is read. The null interpreter keeps findDocument from
    // setting an error, since these commands answer 0 where others fail.
    Document* document = objc == 3 ? findDocument(nullptr, objv[1], id) : nullptr;
    Interface interface;
    if (document != nullptr && resolveInterface(document, objv[2], interface)) {
        const Document* found = nullptr;
        if (kind == Kind::Command) {
            // The lookup starts at the owner of the name and reports in `found` the document that
            // supplied the command.
            answer = interface.owner->getCommand(*interface.id, &found) != nullptr;
        } else {
            answer = dynamic_cast<VariableBasedModel*>(
                         interface.owner->getModel(*interface.id, &found)) != nullptr;
        }
        // The comparison is with the document of the docID word, not with the path's target. A
        // command found in another document that the path leads to therefore counts as inherited.
        if (answer && where == Where::Own) answer = found == document;
        if (answer && where == Where::Inherited) answer = found != document;
    }
    return setInteger(interp, answer ? 1 : 0);
}

// ---- The deferred command queue ---------------------------------------------------------------

// Holds on discharging that scripts took and have not given back.
int scriptDischargeHolds = 0;

int dischargeFlipFlop(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    // Runs the discharge within this call, so an exception thrown by it becomes the Tcl error of
    // this command.
    FlipFlop::singleton()->discharge();
    return TCL_OK;
}

int disableFlipFlopDischarging(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    // The script's own holds are counted beside those of the queue, so that
    // enableFlipFlopDischarging can tell whether there is one to give back. Holds nest: two calls
    // need two releases.
    ++scriptDischargeHolds;
    FlipFlop::singleton()->disableDischarging();
    return TCL_OK;
}

int enableFlipFlopDischarging(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    // The queue can be held by other code as well. Without this test a surplus call from a script
    // would release a hold it never took.
    if (scriptDischargeHolds == 0) {
        return fail(interp,
                    "::Document::enableFlipFlopDischarging without a matching "
                    "::Document::disableFlipFlopDischarging");
    }
    --scriptDischargeHolds;
    FlipFlop::singleton()->enableDischarging();
    return TCL_OK;
}

// ---- Recording and replay ---------------------------------------------------------------------

// Requests to hold recording off that scripts made and have not withdrawn.
int scriptRecordingHolds = 0;

int disableRecording(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    ++scriptRecordingHolds;
    // This counter is shared with other code that holds recording off, while scriptRecordingHolds
    // counts the scripts' share only. The flag is worked out separately, so
    // updateRecordEnabledFlag must follow each change of the counter.
    ++RecordReplay::disableRequestsCount;
    RecordReplay::updateRecordEnabledFlag();
    return TCL_OK;
}

int enableRecording(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    // Keeps scripts from withdrawing requests they did not make, which would also let the shared
    // counter drop below the number of holds still wanted.
    if (scriptRecordingHolds == 0) {
        return fail(interp,
                    "::Document::enableRecording without a matching ::Document::disableRecording");
    }
    --scriptRecordingHolds;
    --RecordReplay::disableRequestsCount;
    // Withdrawing one request does not by itself switch recording on: with two requests open, the
    // first call leaves one in the counter.
    RecordReplay::updateRecordEnabledFlag();
    return TCL_OK;
}

int stopRecording(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    TclRecorder::stop();
    return TCL_OK;
}

int startRecording(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 2, "filename")) return TCL_ERROR;
    // The file name is passed as the script wrote it. An exception from start reaches the script
    // as a Tcl error.
    TclRecorder::start(Tcl_GetString(objv[1]));
    return TCL_OK;
}

int startHookGenerator(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 3, "hookDirectory namespaceName")) return TCL_ERROR;
    TclTransactionRecorder::start(String(Tcl_GetString(objv[1])), String(Tcl_GetString(objv[2])));
    return TCL_OK;
}

int stopHookGenerator(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    TclTransactionRecorder::stop();
    return TCL_OK;
}

int addHookToCollection(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 4, "hookName arguments body")) return TCL_ERROR;
    // The hook is handed over as a plain pointer and nothing here deletes it. Its name and
    // arguments go in as text, the body as a Tcl object.
    impl::PostHookCollection::singleton()->insertHook(
        new impl::PostHookBody(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]), TclObject(objv[3])));
    return TCL_OK;
}

int isRecordingEnabled(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    // Answers the current flag, which disableRecording and enableRecording have updated;
    // isRecordMode answers a separate setting.
    return setInteger(interp, RecordReplay::recordEnabledFlag ? 1 : 0);
}

int recordVariableSet(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 4, "variableName elementName value")) return TCL_ERROR;
    StringBuffer name(80, true);
    name << Tcl_GetString(objv[1]);
    const char* element = Tcl_GetString(objv[2]);
    // Puts the two words together as Tcl writes an array element: "a" and "x" become "a(x)". An
    // empty element word means a plain variable, and the name stays "a".
    if (*element != '\0') name << "(" << element << ")";
    String first, last;
    // A result of 2 means that the name could not be split. The variable is then left out of the
    // recording and the call still succeeds, so a script that reports its variable changes is not
    // stopped by it.
    if (Variables::splitVariableName(name.makeString(), first, last) == 2) {
        // The failed split's message is not the command's.
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    // The two name parts go in as the split gave them; only the value is passed through
    // quoteListElement.
    RecordReplay::recordVariableSet(first, last,
                                    Variables::quoteListElement(Tcl_GetString(objv[3])));
    // The calls above may have left text in the interpreter; the command is meant to answer
    // nothing.
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int isReplayEnabled(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    return setInteger(interp, RecordReplay::replayEnabledFlag ? 1 : 0);
}

int setReplayMode(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    // One-way for scripts: no command of this family sets the mode back to false. Repeating the
    // call changes nothing.
    RecordReplay::replayMode = true;
    return TCL_OK;
}

int setRecordMode(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    // Sets the mode only. It does not touch the hold counter or start a recorder; those have their
    // own commands.
    RecordReplay::recordMode = true;
    return TCL_OK;
}

int isReplayMode(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    return setInteger(interp, RecordReplay::replayMode ? 1 : 0);
}

int isRecordMode(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (wrongCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    return setInteger(interp, RecordReplay::recordMode ? 1 : 0);
}

// ---- Registration -------------------------------------------------------------------------------

struct Registration {
    // The fully qualified name, so registration does not depend on the namespace that is current
    // at the time.
    const char* name;
    // An instance of the command template, never a bare body: the wrapper is what keeps C++
    // exceptions out of Tcl's C frames.
    Tcl_ObjCmdProc* proc;
};

// The family after ::Document::blockBusyWindows, in the order of
// registration.
const Registration kCommands[] = {
    {"::Document::lockDocument", command<lockDocument>},
    {"::Document::unlockDocument", command<unlockDocument>},
    {"::Document::runCommand", command<runCommand>},
    {"::Document::isValueValid", command<isValueValid>},
    {"::Document::getSubdocument", command<getSubdocument>},
    {"::Document::getEnableVariableName", command<getEnableVariableName>},
    {"::Document::getDisableReasonVariableName", command<getDisableReasonVariableName>},
    {"::Document::getSubEnableVariableName", command<getSubEnableVariableName>},
    {"::Document::getModelVariableName", command<getModelVariableName>},
    {"::Document::getDocumentWorkspace", command<getDocumentWorkspace>},
    {"::Document::getInterfaceNames", command<getInterfaceNames>},
    {"::Document::getInheritedDocumentsIDs", command<getInheritedDocumentsIDs>},
    {"::Document::isCommandName", command<predicate<Kind::Command, Where::Anywhere>>},
    {"::Document::isOwnCommandName", command<predicate<Kind::Command, Where::Own>>},
    {"::Document::isInheritedCommandName", command<predicate<Kind::Command, Where::Inherited>>},
    {"::Document::isModelName", command<predicate<Kind::Model, Where::Anywhere>>},
    {"::Document::isOwnModelName", command<predicate<Kind::Model, Where::Own>>},
    {"::Document::isInheritedModelName", command<predicate<Kind::Model, Where::Inherited>>},
    {"::Document::getDocumentIDs", command<getDocumentIDs>},
    {"::Document::getMainDocument", command<getMainDocument>},
    {"::Document::dischargeFlipFlop", command<dischargeFlipFlop>},
    {"::Document::enableFlipFlopDischarging", command<enableFlipFlopDischarging>},
    {"::Document::disableFlipFlopDischarging", command<disableFlipFlopDischarging>},
    {"::Document::disableRecording", command<disableRecording>},
    {"::Document::enableRecording", command<enableRecording>},
    {"::Document::stopRecording", command<stopRecording>},
    {"::Document::startRecording", command<startRecording>},
    {"::Document::startHookGenerator", command<startHookGenerator>},
    {"::Document::stopHookGenerator", command<stopHookGenerator>},
    {"::Document::isRecordingEnabled", command<isRecordingEnabled>},
    {"::Document::recordVariableSet", command<recordVariableSet>},
    {"::Document::isReplayEnabled", command<isReplayEnabled>},
    {"::Document::setReplayMode", command<setReplayMode>},
    {"::Document::setRecordMode", command<setRecordMode>},
    {"::Document::isReplayMode", command<isReplayMode>},
    {"::Document::isRecordMode", command<isRecordMode>},
    {"::Document::getDocumentType", command<getDocumentType>},
    {"::Document::addHookToCollection", command<addHookToCollection>},
};

// ::Document::runCommandWithResult doc tag ?key value ...?: runs the command
// with "LastCommandResult" of the document emptied first and answers what
// the command left there.
const char kRunCommandWithResult[] = R"(
proc runCommandWithResult {doc tag args} {
    set variable [::Document::getModelVariableName $doc LastCommandResult]
    set $variable ""
    ::Document::runCommand $doc $tag {*}$args
    return [set $variable]
}
)";

}  // namespace

// The order matters: first the C++ commands, then the Tcl procedure built on them, then the
// scheduler and the replayer, and the package request at the end. A failing step throws to the
// caller, and what was registered before it stays registered.
int createCommands() {
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (interp == nullptr)
        Exception::throwException("There is no interpreter for the Document commands");
    TclObject::createCommand("::Document::blockBusyWindows",
                             impl::CursorListener::blockBusyWindows);
    // The commands need no client data and no delete procedure, since the bodies take what they
    // need from the words of the call and from process-wide objects.
    for (const Registration& registration : kCommands) {
        if (Tcl_CreateObjCommand(interp, registration.name, registration.proc, nullptr, nullptr) ==
            nullptr) {
            Exception::throwException(String("Could not create ") + registration.name);
        }
    }
    // Built word by word as a list, so the procedure text stays a single word whatever braces and
    // line breaks it holds. Evaluated in the namespace, the proc becomes
    // ::Document::runCommandWithResult.
    TclObject definition;
    definition << "namespace"
               << "eval"
               << "::Document" << kRunCommandWithResult;
    definition.eval();
    // The scheduler is set before the replayer starts, so that it is in place from the replayer's
    // beginning.
    RecordReplay::setScheduler(_jyx_telva_scheduler::tcl::TclScheduler::singleton());
    TclReplayer::start();
    // One busy-window listener for the process, made at the first call; the
    // hub holds it weakly and ignores a second add.
    static auto* cursorListener =
        new _jyx_telva_object::ObjRef<impl::CursorListener>(new impl::CursorListener);
    // Done on each call of createCommands, with the same listener object each time. The static
    // reference is what keeps the listener alive.
    RecordReplay::getModelSingleton()->addListener(*cursorListener);
    // Comes last so that the whole command family exists by the time the package is asked for.
    TclObject require;
    require << "pelmar_package_require"
            << "Document";
    require.eval();
    // The only value returned; a failure leaves this function as an exception.
    return 0;
}

// Takes the same way as a script: the call goes through ::Document::runCommand, so it is recorded
// and its arguments are bound as there. `arguments` must alternate keys and values: {"k", "v"}
// makes a call of five words, while an odd number of entries is refused by the word count.
void runDocumentCommand(Document* document, const char* name,
                        const std::vector<std::string>& arguments) {
    TclObject call;
    // The document is passed by its ID and looked up again by the command, so it must be one that
    // DocumentManager can find.
    call << "::Document::runCommand" << document->getID() << name;
    for (const std::string& word : arguments) call << word.c_str();
    call.eval_ex();
}

}  // namespace tcl
}  // namespace _jyx_telva_document
