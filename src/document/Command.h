// Commands: the action behind one interface of a document, its enable rule
// and its arguments; the chain command; the receiver of enable states and
// the command that enable links run to feed it.
//
// One command object usually serves every document that registers or
// inherits it, so every operation receives the document it acts on (the
// asking document, also when the command was found in an inherited one).
// Commands are started through `execute`, which applies the enable rule and
// the document's command runner (DocumentManager.h):
//
//   isAlwaysEnabled(doc)  true: never disabled, no enable model is made
//   isEnabled(doc)        otherwise decides (default: isAlwaysEnabled)
//   printDisableReason    a human-readable reason for the disabled state
//   setupListeners        called once per document when the command gets an
//                         enabler; attaches what keeps the enabler current
//
// Arguments. A command keeps each argument in a process-wide dynamically
// scoped variable (utl/LocalVariable.h) of the argument's type; the seven
// getters map an argument name to that variable (null when the command has
// no argument of that name and type). A caller binds a value for one call
// (::Document::runCommand does) and `run` reads the innermost binding.
//
// Main thread only. Commands hold no state of their own beyond the bindings
// of their argument variables.
#ifndef DOCUMENT_COMMAND_H
#define DOCUMENT_COMMAND_H

#include <atomic>
#include <cstdint>
#include <list>

#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"
#include "utl/OneTime.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_document {

class Document;
class EnableCommand;

class Command : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    ~Command() override;

    // The action; does nothing by default.
    virtual void run(Document* document);

    // The argument variables of each type (null by default).
    virtual _jyx_telva_utl::LocalVariable<String>* getStringArgumentVariable(const String& name);
    virtual _jyx_telva_utl::LocalVariable<int>* getIntegerArgumentVariable(const String& name);
    virtual _jyx_telva_utl::LocalVariable<long>* getLongArgumentVariable(const String& name);
    virtual _jyx_telva_utl::LocalVariable<long long>* getLongLongArgumentVariable(
        const String& name);
    virtual _jyx_telva_utl::LocalVariable<double>* getDoubleArgumentVariable(const String& name);
    virtual _jyx_telva_utl::LocalVariable<long double>* getLDoubleArgumentVariable(
        const String& name);
    virtual _jyx_telva_utl::LocalVariable<TclObject>* getTclObjectArgumentVariable(
        const String& name);

    // The enable rule (see the file comment).
    virtual bool isEnabled(Document* document);
    virtual void printDisableReason(Document* document, _jyx_telva_utl::OutputStream& out);
    virtual bool isAlwaysEnabled(Document* document);
    virtual void setupListeners(Document* document, EnableCommand* enabler);

    // False for a null document; true when always enabled; otherwise the
    // document's command runner's isCommandEnabled when it has one, else
    // isEnabled.
    bool isExecutionEnabled(Document* document);
    // Nothing for a null document. A command that is not enabled (decided as
    // in isExecutionEnabled) is skipped: run is not called, nothing is
    // reported. Otherwise runs it through the document's command runner when
    // it has one, else through run. Exceptions of the command pass through.
    void execute(Document* document);
};

// The receiver of one command's enable state (the Enable_ and
// DisableReason_ variables of a document, through its enable model).
class EnableCommand : public _jyx_telva_object::DefaultObject {
  public:
    ~EnableCommand() override;
    // Publishes the state; `reason` may be null.
    virtual void enableCommand(bool enabled, const char* reason) = 0;
};

// A list of commands run as one. Members run front to back; the member added
// last stands at the front. A member may stop the run with done().
class ChainCommand : public Command {
  public:
    ~ChainCommand() override;

    // Inserts `command` at the front; nothing for null or a member.
    void addCommandToChain(Command* command);
    // Stops the innermost chain run in progress after the member now
    // running; nothing outside a chain run.
    static void done();

    // Executes every member (each with its own enable rule) until one calls
    // done(). The continue flag is bound for the time of the run, also when
    // an exception of a member ends it.
    void run(Document* document) override;
    // True when some member answers isExecutionEnabled; false when empty.
    bool isEnabled(Document* document) override;
    bool isAlwaysEnabled(Document* document) override;

    // The continue flag of the innermost chain run in progress; null when
    // none runs.
    static _jyx_telva_utl::LocalVariable<bool*> shouldPerformNextCommand;

  private:
    std::list<_jyx_telva_object::ObjRef<Command>> chain;
};

// The command an enable link runs: it publishes a command's enable state and
// disable reason to an enabler. Both are held weakly; once either is gone
// the link does nothing.
class EnableLinkBase : public virtual Command {
  public:
    EnableLinkBase(EnableCommand* enabler, Command* command);
    ~EnableLinkBase() override;

    // enabler->enableCommand(command->isExecutionEnabled(doc), reason): the
    // reason the command prints when disabled, the empty text when enabled.
    // Nothing for a null document or a dead enabler or command.
    void run(Document* document) override;

  private:
    _jyx_telva_object::WeakObjRef<EnableCommand> enabler;
    _jyx_telva_object::WeakObjRef<Command> command;
};

// The one instance of the command class C (default-constructible): made at
// the first call (concurrent first callers wait until it is ready), held
// strongly for the life of the process. Command classes answer their
// singleton() with it.
template <class C>
C* commandSingleton() {
    static std::atomic<uint32_t> state{0};
    static _jyx_telva_object::ObjRef<C>* holder = nullptr;
    _jyx_telva_utl::impl::createOnce(state, holder,
                                     [] { return new _jyx_telva_object::ObjRef<C>(new C); });
    return *holder;
}

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_COMMAND_H
