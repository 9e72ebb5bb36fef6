// The transaction recorder (see TransactionRecorder.h).
#include "document/tcl/TransactionRecorder.h"

#include <cstdlib>
#include <cstring>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "document/tcl/Variables.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace impl {

namespace {

// The body lines written by resolveDocumentIds refer to the hook's first argument as $docID, so
// that name has to stay in this list and in the list of NewDocumentOperation.
const char* const kCommandHookArguments = "docID tag args";

// "<type>.<part><name>".
String hookName(const String& type, const char* part, const String& name) {
    // Type "Dlg", part "set_" and name "Title" give "Dlg.set_Title"; an empty type leaves the dot
    // in front, as in ".Apply".
    StringBuffer text(80, true);
    text << type << "." << part << name;
    return String(text.makeString());
}

}  // namespace

// The order of the two identifiers carries the meaning: resolveDocumentIds asks once each way
// round to tell a child from a parent.
bool isChild(int a, int b) {
    TclObject ask;
    ask << "::Document::isChild" << a << b;
    return ask.eval().getBoolean(false);
}

// ---- Operations ---------------------------------------------------------------------------------

Operation::Operation(int documentId) : documentId(documentId), reference(80, true) {
    // The type is looked up when the action is recorded, not when the transaction closes. A type
    // name that becomes known later arrives through Transaction::setDocumentType.
    Document* document = DocumentManager::singleton()->getDocument(documentId);
    documentType = String(document != nullptr && document->typeName.c_str() != nullptr
                              ? document->typeName.c_str()
                              : "");
}

Operation::~Operation() {}

// A creation writes no line of its own. Its effect on the body is indirect: addOperation remembers
// the document, so that later operations on it can be named.
void NewDocumentOperation::generate(_jyx_telva_utl::OutputStream&, bool) {}

String NewDocumentOperation::getPostHookArgs() { return String("docID docType"); }

String NewDocumentOperation::getPostHookName() {
    return hookName(documentType, "", String("new_dochook"));
}

RunCommandOperation::RunCommandOperation(int documentId, const char* interfaceName,
                                         const _jyx_telva_utl::StringVector& arguments)
    : Operation(documentId), interfaceName(interfaceName), arguments(arguments) {}

void RunCommandOperation::generate(_jyx_telva_utl::OutputStream& out, bool first) {
    // The first command is the one the hook is named after, so it gets no line. An empty reference
    // means that resolveDocumentIds found no way to name the document from inside the hook, and
    // the operation is left out.
    if (first || reference.getLength() == 0) return;
    out << "logCommand " << reference.makeString() << " " << interfaceName;
}

String RunCommandOperation::getPostHookArgs() { return String(kCommandHookArguments); }

String RunCommandOperation::getPostHookName() { return hookName(documentType, "", interfaceName); }

SetVariableOperation::SetVariableOperation(int documentId, const char* interfaceName)
    : Operation(documentId), interfaceName(interfaceName) {}

void SetVariableOperation::generate(_jyx_telva_utl::OutputStream& out, bool) {
    // A transaction opened by a write logs that write too.
    if (reference.getLength() == 0) return;
    out << "logVariableValue " << reference.makeString() << " " << interfaceName;
}

String SetVariableOperation::getPostHookArgs() { return String(kCommandHookArguments); }

String SetVariableOperation::getPostHookName() {
    return hookName(documentType, "set_", interfaceName);
}

// ---- Transaction --------------------------------------------------------------------------------

Transaction::Transaction(Operation* first) : lastNewDocumentId(-1) { addOperation(first); }

Transaction::~Transaction() {}

void Transaction::addOperation(Operation* operation) {
    if (operation == nullptr) return;
    operations.emplace_back(operation);
    if (dynamic_cast<NewDocumentOperation*>(operation) != nullptr) {
        // Only the latest creation is kept: after documents 12 and 15 have been created, 15 can be
        // reached as the last document, while 12 needs a parent or child relation to get a
        // reference.
        lastNewDocumentId = operation->documentId;
    }
}

// Reaches the operations recorded so far. Those added afterwards look the type up themselves in
// their constructor.
void Transaction::setDocumentType(int documentId, const String& typeName) {
    for (auto& operation : operations) {
        if (operation->documentId == documentId) operation->documentType = typeName;
    }
}

int Transaction::getTransactionDocumentId() const {
    // 0 is also the identifier of the main document, so the result alone does not tell an empty
    // transaction; generatePostHook tests for that separately.
    return operations.empty() ? 0 : operations.front()->documentId;
}

String Transaction::getPostHookName() const {
    return operations.empty() ? String() : operations.front()->getPostHookName();
}

String Transaction::getPostHookArgs() const {
    return operations.empty() ? String() : operations.front()->getPostHookArgs();
}

// Text is appended to each reference, so this may run only once per transaction: a second run
// would turn "$docID" into "$docID$docID".
void Transaction::resolveDocumentIds() {
    int transactionDocument = getTransactionDocumentId();
    for (auto& operation : operations) {
        int id = operation->documentId;
        StringBuffer& reference = operation->reference;
        // Tested before document 0, so a transaction that starts on the main document uses the
        // hook's own argument instead of the global variable. The inheritance tests come later
        // because each one evaluates a script.
        if (id == transactionDocument) {
            reference << "$docID";
        } else if (id == 0) {
            reference << "$::main_doc";
        } else if (isChild(id, transactionDocument)) {
            // The type name is quoted as a list element so that one with blanks in it remains a
            // single argument of getChild.
            reference << "[getChild "
                      << "$docID " << Variables::quoteListElement(operation->documentType) << "]";
        } else if (isChild(transactionDocument, id)) {
            reference << "[getParent "
                      << "$docID " << Variables::quoteListElement(operation->documentType) << "]";
        } else if (lastNewDocumentId != -1 && lastNewDocumentId == id) {
            // The last resort, for a new document unrelated to the first one. If this fails too,
            // the reference stays empty and the operation writes no line.
            reference << "$::Document::lastDocument";
        }
    }
}

void Transaction::generateBody(PostHookBody* body) {
    for (std::size_t i = 0; i < operations.size(); ++i) {
        StringBuffer line(80, true);
        // Position decides what counts as first, not the command's name: when Refresh runs twice
        // on the same document, the first run writes nothing and the second gives "logCommand
        // $docID Refresh".
        operations[i]->generate(line, i == 0);
        body->addBodyPart(String(line.makeString()), false);
    }
}

PostHookBody* Transaction::generatePostHook() {
    if (operations.empty()) return nullptr;
    // Has to come before generateBody, since the operations write nothing while their references
    // are empty.
    resolveDocumentIds();
    String name = getPostHookName();
    if (name.c_str() == nullptr) return nullptr;
    PostHookCollection* collection = PostHookCollection::singleton();
    PostHookBody* hook = collection->getHook(name);
    if (hook == nullptr) {
        String arguments = getPostHookArgs();
        if (arguments.c_str() == nullptr) return nullptr;
        // Stored in the collection under its name, so later transactions that begin with the same
        // action add their lines to this hook instead of making another.
        hook = new PostHookBody(name, arguments);
        collection->insertHook(hook);
    }
    generateBody(hook);
    return hook;
}

}  // namespace impl

// ---- TclTransactionRecorder ---------------------------------------------------------------------

namespace {

ObjRef<TclTransactionRecorder>& standardRecorder() {
    // The reference is allocated once and never deleted, so no destructor releases the recorder
    // while other static objects are being torn down at exit.
    static auto* held = new ObjRef<TclTransactionRecorder>;
    return *held;
}

const char* const kModelPrefix = "Model_";

// Shows a hook file that could not be written; the hook keeps its lines.
void reportUnwrittenHook(Exception* e) {
    StringBuffer text(80, true);
    e->print(text);
    V2_DEBUG(document) << "Post hook not written:\n" << text.makeString();
    TclObject show;
    show << "::UI::Message::warningMessage" << text.makeString();
    show.eval();
}

}  // namespace

TclTransactionRecorder::TclTransactionRecorder(const String& hookDirectory)
    : hookDirectory(hookDirectory) {}

TclTransactionRecorder::~TclTransactionRecorder() {}

void TclTransactionRecorder::start(const String& hookDirectory, const String& namespaceName) {
    impl::PostHookBody::generateLoader(hookDirectory, namespaceName);
    // The old recorder has to leave before the slot is overwritten: stop() removes whatever the
    // slot holds, so after the assignment it would take out the new recorder and leave the old one
    // listening.
    stop();
    standardRecorder() = new TclTransactionRecorder(hookDirectory);
    RecordReplay::getModelSingleton()->addListener(standardRecorder());
    impl::PostHookCollection::load(hookDirectory);
}

void TclTransactionRecorder::stop() {
    ObjRef<TclTransactionRecorder>& held = standardRecorder();
    if (held == nullptr) return;
    RecordReplay::getModelSingleton()->removeListener(held);
    // The open transaction goes with the recorder, without lines.
    held->transaction.reset();
    // Cleared last, because the steps above still reach the recorder through this reference, and
    // giving it up may destroy the recorder.
    held = nullptr;
}

TclTransactionRecorder* TclTransactionRecorder::getStandardRecorder() { return standardRecorder(); }

void TclTransactionRecorder::add(impl::Operation* operation) {
    if (transaction) {
        transaction->addOperation(operation);
    } else {
        transaction.reset(new impl::Transaction(operation));
    }
}

void TclTransactionRecorder::fire(const RecordCommandEvent& event) {
    if (event.interfaceName == nullptr) return;
    if (!transaction && std::strcmp(event.interfaceName, "ExitCommand") == 0) return;
    add(new impl::RunCommandOperation(event.document.getID(), event.interfaceName,
                                      event.arguments));
}

void TclTransactionRecorder::fire(const VariableSetEvent& event) {
    // The value must be present but is not kept: the hook's line names the variable and leaves its
    // value out.
    if (event.documentId == nullptr || event.variableName == nullptr || event.value == nullptr) {
        return;
    }
    std::size_t prefix = std::strlen(kModelPrefix);
    if (std::strncmp(event.variableName, kModelPrefix, prefix) != 0) return;
    // Text that is no number names document 0.
    int documentId = int(std::strtol(event.documentId, nullptr, 10));
    // Skipping the prefix turns "Model_Title" into "Title", which serves both in the hook's name
    // and in the logged line.
    add(new impl::SetVariableOperation(documentId, event.variableName + prefix));
}

void TclTransactionRecorder::fire(const RecordDocumentEvent& event) {
    // The new document may have no type name yet; the type event below fills it in on the
    // operations already recorded.
    if (transaction)
        transaction->addOperation(new impl::NewDocumentOperation(event.document.getID()));
}

void TclTransactionRecorder::fire(const RecordDocumentTypeEvent& event) {
    if (transaction) transaction->setDocumentType(event.document.getID(), event.document.typeName);
}

void TclTransactionRecorder::fire(const RecordArgumentEvent&) {}

void TclTransactionRecorder::fire(const ReplayEnabledEvent&) {
    if (!transaction) return;
    // Taken first: the hook library may re-enter the recorder.
    std::unique_ptr<impl::Transaction> closed(transaction.release());
    // This evaluates scripts through isChild. As the member is already null, a command they
    // trigger opens a new transaction and does not grow the list being walked here.
    impl::PostHookBody* hook = closed->generatePostHook();
    if (hook == nullptr) return;
    try {
        // The hook was stored in the collection, not in the transaction, so lines that could not
        // be written are still there after the transaction is destroyed on return.
        hook->generate(hookDirectory, false);
    } catch (Exception* e) {
        reportUnwrittenHook(e);
    }
}

void TclTransactionRecorder::fire(const ReplayDisabledEvent&) {}

}  // namespace tcl
}  // namespace _jyx_telva_document
