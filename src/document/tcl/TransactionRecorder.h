// The transaction recorder: learns post hooks (PostHooks.h) from the user's
// work. Started by ::Document::startHookGenerator DIRECTORY NAMESPACE and
// stopped by ::Document::stopHookGenerator.
//
// It listens to the record and replay hub (document/RecordReplay.h) and
// groups what follows one top-level action into a transaction:
//
//   opened by   a command run through ::Document::runCommand, or a write of
//               a model variable "Model_<name>", while none is open (a first
//               command named "ExitCommand" opens none)
//   joined by   every further command (also those run inside a command:
//               recordEnabledFlag is not consulted), model-variable write and
//               document creation; a document's type name follows its
//               creation
//   closed by   ReplayEnabledEvent (50 ms after the action has finished):
//               the transaction becomes lines of the post hook of its first
//               action, and the hook's file is rewritten when it gained lines
//
// Hook of an action (T: the type name of its document; empty when the
// document is gone or has none):
//
//   action             hook name             arguments       body line
//   document created   T.new_dochook         docID docType   none
//   command NAME       T.NAME                docID tag args  logCommand R NAME
//                                                            (none for the
//                                                            first action)
//   model NAME written T.set_NAME            docID tag args  logVariableValue R NAME
//
// R names the operation's document seen from the transaction's first
// document D (resolveDocumentIds), in this order: "$docID" for D itself;
// "$::main_doc" for document 0; "[getChild $docID T]" when the document
// inherits from D (::Document::isChild DOC D); "[getParent $docID T]" when D
// inherits from it; "$::Document::lastDocument" when it is the document the
// transaction created last; otherwise no reference and no line.
//
// Example: Apply of a Dlg writes Title of the same Dlg and runs Refresh of a
// child Pane: the hook Dlg.Apply {docID tag args} gains
//   logVariableValue $docID Title
//   logCommand [getChild $docID Pane] Refresh
//
// A hook file that cannot be written stays modified (its lines are written
// with the next transaction that reaches it) and the failure is shown with
// ::UI::Message::warningMessage.
//
// At most one recorder listens at a time. Main thread only; the recorder
// evaluates Tcl (::Document::isChild, the hook library) inside
// notifications.
#ifndef DOCUMENT_TCL_TRANSACTIONRECORDER_H
#define DOCUMENT_TCL_TRANSACTIONRECORDER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "document/RecordReplay.h"
#include "document/tcl/PostHooks.h"
#include "utl/OutputStream.h"
#include "utl/String.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_document {
namespace tcl {

namespace impl {

// One operation of a transaction.
class Operation {
  public:
    typedef _jyx_telva_utl::String String;

    // The type name is taken from the document manager's document of that
    // identifier ("" when there is none or it has no type name).
    explicit Operation(int documentId);
    virtual ~Operation();

    // Writes the operation's body line (or nothing); `first` tells the
    // transaction's first operation.
    virtual void generate(_jyx_telva_utl::OutputStream& out, bool first) = 0;
    // The argument list and the name of the hook this operation opens.
    virtual String getPostHookArgs() = 0;
    virtual String getPostHookName() = 0;

    int32_t documentId;
    // How the hook names the document; empty until resolved.
    _jyx_telva_utl::StringBuffer reference;
    String documentType;
};

class NewDocumentOperation : public Operation {
  public:
    explicit NewDocumentOperation(int documentId) : Operation(documentId) {}
    void generate(_jyx_telva_utl::OutputStream& out, bool first) override;
    String getPostHookArgs() override;
    String getPostHookName() override;
};

class RunCommandOperation : public Operation {
  public:
    RunCommandOperation(int documentId, const char* interfaceName,
                        const _jyx_telva_utl::StringVector& arguments);
    void generate(_jyx_telva_utl::OutputStream& out, bool first) override;
    String getPostHookArgs() override;
    String getPostHookName() override;

    String interfaceName;
    _jyx_telva_utl::StringVector arguments;  // kept, not written
};

class SetVariableOperation : public Operation {
  public:
    SetVariableOperation(int documentId, const char* interfaceName);
    void generate(_jyx_telva_utl::OutputStream& out, bool first) override;
    String getPostHookArgs() override;
    String getPostHookName() override;

    String interfaceName;
};

// The operations after one top-level action; owns them.
class Transaction {
  public:
    typedef _jyx_telva_utl::String String;

    // Starts with `first` (ownership passes; null: an empty transaction).
    explicit Transaction(Operation* first);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Appends the operation (ownership passes); null is ignored. A
    // NewDocumentOperation becomes the last new document.
    void addOperation(Operation* operation);
    // Every operation of that document gets the type name.
    void setDocumentType(int documentId, const String& typeName);
    // The first operation's document; 0 for an empty transaction.
    int getTransactionDocumentId() const;
    // The first operation's hook name and arguments; null when empty.
    String getPostHookName() const;
    String getPostHookArgs() const;
    // Fills every operation's reference (see the file comment).
    void resolveDocumentIds();
    // Adds the operations' lines to `body` (trimmed, no duplicates).
    void generateBody(PostHookBody* body);
    // Resolves, then adds the lines to the first operation's hook (made and
    // stored when new). The hook, or null when none can be named.
    PostHookBody* generatePostHook();

    int32_t getLastNewDocumentId() const { return lastNewDocumentId; }
    std::size_t getOperationCount() const { return operations.size(); }
    Operation* getOperation(std::size_t i) const { return operations[i].get(); }

  private:
    int32_t lastNewDocumentId;
    std::vector<std::unique_ptr<Operation>> operations;
};

// Whether document `a` inherits from document `b`, as the script library's
// ::Document::isChild answers; a failed evaluation is false.
bool isChild(int a, int b);

}  // namespace impl

class TclTransactionRecorder : public RecordReplayListener {
  public:
    typedef _jyx_telva_utl::String String;

    explicit TclTransactionRecorder(const String& hookDirectory);
    ~TclTransactionRecorder() override;

    // Writes the directory's loader (its failure throws, and nothing else
    // changes), stops the current recorder, starts a new one on the
    // directory, and asks the script library to load the hooks already
    // there (PostHookCollection::load).
    static void start(const String& hookDirectory, const String& namespaceName);
    // The current recorder leaves the hub and is released; an open
    // transaction is dropped without lines. Nothing without one.
    static void stop();
    static TclTransactionRecorder* getStandardRecorder();

    void fire(const RecordDocumentEvent& event) override;
    void fire(const RecordDocumentTypeEvent& event) override;
    void fire(const RecordArgumentEvent& event) override;
    void fire(const RecordCommandEvent& event) override;
    void fire(const VariableSetEvent& event) override;
    void fire(const ReplayEnabledEvent& event) override;
    void fire(const ReplayDisabledEvent& event) override;
    using RecordReplayListener::fire;

    // The open transaction; null between transactions.
    impl::Transaction* getTransaction() const { return transaction.get(); }
    const String& getHookDirectory() const { return hookDirectory; }

  private:
    // Appends to the open transaction, or opens one with it.
    void add(impl::Operation* operation);

    String hookDirectory;
    std::unique_ptr<impl::Transaction> transaction;
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_TRANSACTIONRECORDER_H
