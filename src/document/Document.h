// Documents: the state of one window, dialog, tree or data object.
//
// A document holds, keyed by interface identifier (object/InterfaceID.h),
// the models that carry its state (strongly, or weakly for models owned
// elsewhere), the commands that act on it and the enable models that publish
// whether each command may run; it maps interface names to interfaces; it
// inherits from other documents, whose entries it sees as its own unless it
// has its own; it keeps owned objects alive while it lives, tells its
// deleters when it dies, and stores its named storable models into files.
//
// Lookups. Every lookup consults the document's own table first, then each
// inherited document in the order of the `inherit` calls, depth first (an
// inherited document's own ancestors come before the next inherited
// document); the first answer wins. The optional `where` argument receives
// the document whose table answered; when nothing answers it names the last
// document consulted. Dead weak entries (weak models, inherited documents)
// are skipped and released in place; they are never reported.
//
// Invariants:
//   1. Inheritance is acyclic: `inherit` refuses a document that is this one
//      or that inherits, directly or through others, from this one (the
//      refusal is reported to Debugger::userBreakpoint). Lookups therefore
//      always end.
//   2. Each interface-keyed table holds at most one entry per interface; the
//      key is the identity (address) of the InterfaceID object.
//   3. `id` is -1 until the first getID, then the document's entry in the
//      document manager (DocumentManager.h) and never changes.
//
// Lifetime. A document is an object of the model (object/Object.h): it dies
// in a finalization pass once nobody holds it strongly. Destruction:
//   1. `destroying` becomes true (the deferred command queue then ignores the
//      document);
//   2. every deleter, in the order of addDeleter, gets removeDocument(this)
//      with all tables intact (a deleter must not lock the document);
//   3. the tables are released: owned objects (first to last), deleters,
//      names, enablers, commands, enable models, weak models, models,
//      inherited documents;
//   4. the store fields, `parent` and `typeName` are released.
//
// Main thread only; nothing is locked.
#ifndef DOCUMENT_DOCUMENT_H
#define DOCUMENT_DOCUMENT_H

#include <cstdint>

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class Storable;
}

namespace _jyx_telva_document {

class Command;
class CommandRunner;
class DocumentManager;
class EnableCommand;

class Document : public virtual _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_object::InterfaceID InterfaceID;
    typedef _jyx_telva_utl::String String;

    // Told when a document is destroyed (step 2 of the destruction above).
    class Deleter : public virtual _jyx_telva_object::DefaultObject {
      public:
        ~Deleter() override;
        // The document is dying: `destroying` is true, its tables are
        // intact. Must not take a strong reference to it.
        virtual void removeDocument(Document* document) = 0;
    };

    // The tables (Document.cc).
    class DocumentImpl;

    // A document of the given type with empty tables, no identifier yet, no
    // parent and no store. The type is kept by reference: it must be a
    // static identifier.
    Document(const InterfaceID& type, const String& typeName);
    // Runs the destruction described at the top.
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // ---- Identity ------------------------------------------------------------

    // The identifier; the first call registers the document with the
    // document manager, which assigns the lowest free one.
    int getID() const;
    // The type given at construction (compared by identity).
    const InterfaceID& getType() const { return *type; }
    // Whether the destruction has begun.
    bool isDestroying() const { return destroying; }

    // Hands `document` to the record hub (its creation, then its type) and
    // returns it. Code that creates a document whose creation is to be
    // recorded calls it right after the construction.
    static Document* recordDocumentCreation(Document* document);
    // The main document: created on the first call (type "DocumentTypeMain",
    // its creation recorded), carrying the top-level documents model among
    // its own models; kept for the life of the process.
    static Document* getMainDocument();

    // ---- Inheritance ---------------------------------------------------------

    // Appends `document` to the inherited documents (repetitions allowed).
    // Null does nothing; a document that would make inheritance cyclic is
    // refused (invariant 1).
    void inherit(Document* document);
    // Removes the first live occurrence of `document`; null does nothing.
    void cancelInheritance(Document* document);
    // Whether `document` is one of the live directly inherited documents;
    // false for null.
    bool isChildOf(const Document* document) const;

    // ---- Registration --------------------------------------------------------
    // Each ignores a null object; storing the object already there changes
    // nothing, storing another one releases the previous one.

    void addModel(const InterfaceID& id, _jyx_telva_object::Object* model);
    void addWeakModel(const InterfaceID& id, _jyx_telva_object::Object* model);
    // Removes the interface's entries from the models and the weak models;
    // its command, enable model and names stay.
    void removeModel(const InterfaceID& id);
    void addCommand(const InterfaceID& id, Command* command);
    void addEnableModel(const InterfaceID& id, EnableCommand* enabler);
    // With both given: command->setupListeners(this, enabler), then keeps
    // the enabler among the document's enablers. Otherwise nothing.
    void setEnabler(Command* command, EnableCommand* enabler);
    // Maps `name` to `id` in this document (a later call replaces it).
    void addName(const String& name, const InterfaceID& id);
    // Keeps the runner as the model of CommandRunner::ID; null does nothing.
    void setCommandRunner(CommandRunner* runner);
    // The model of CommandRunner::ID (own or inherited) when it is a
    // CommandRunner, else null.
    CommandRunner* getCommandRunner() const;
    // Appended without a duplicate check; null does nothing.
    void addDeleter(Deleter* deleter);
    void addOwnedObject(_jyx_telva_object::Object* object);
    // Makes a link (document/Link.h) active in one call: the document owns
    // it (addOwnedObject, once per call), runs its command once at once
    // (Command::execute with this document, also for a deferred link), then
    // adds it to the listeners of the model of each identifier, in argument
    // order. Each identifier is a ModelID<M>; its model is looked up like
    // getModel (own, weak, inherited) and must be an M, whose listener
    // interface the link implements; an identifier without such a model is
    // skipped, and never retried. A null link is neither owned, run nor
    // registered. An exception of the first run leaves before any
    // registration, the link staying owned. Defined in document/Link.h.
    template <class LinkT, class... Ids>
    void addLinkByID(LinkT* link, const Ids&... ids);

    // ---- Lookups (see the file comment; `where` may be null) -----------------

    _jyx_telva_object::Object* getModel(const InterfaceID& id,
                                        const Document** where = nullptr) const;
    Command* getCommand(const InterfaceID& id, const Document** where = nullptr) const;
    EnableCommand* getEnableModel(const InterfaceID& id, const Document** where = nullptr) const;
    // The interface a name maps to (an entry mapping to no interface counts
    // as absent); null when no document consulted knows the name.
    const InterfaceID* getInterfaceID(const char* name, const Document** where = nullptr) const;
    const InterfaceID* getInterfaceID(const String& name, const Document** where = nullptr) const;
    // By name: the name is resolved first (wherever it is found; `where` is
    // not touched when it resolves to nothing), then the search by interface
    // starts again at this document.
    Command* getCommand(const char* name, const Document** where = nullptr) const;
    _jyx_telva_object::Object* getModel(const char* name, const Document** where = nullptr) const;
    // The typed lookup: the model cast to T, null when absent or of another
    // class.
    template <class T>
    T* getModel(const _jyx_telva_object::ModelID<T>& id, const Document** where = nullptr) const {
        return dynamic_cast<T*>(getModel(static_cast<const InterfaceID&>(id), where));
    }

    // ---- Enumerations --------------------------------------------------------

    // The interface of every own (strong) model, in table order;
    // CommandRunner::ID included when a runner is set.
    void getOwnModelInterfaces(_jyx_telva_utl::OutIterator<const InterfaceID&>& out) const;
    // Every name of the own names table, then those of each live inherited
    // document by the same rule.
    void getKnownInterfaceNames_WithRepetitions(_jyx_telva_utl::OutIterator<String>& out) const;
    // For each live inherited document in order: its identifier (assigned
    // now if needed), then those it inherits by the same rule. Not this
    // document's own.
    void getAllInheritedDocumentsIDs_WithRepetitions(_jyx_telva_utl::OutIterator<int>& out) const;

    // ---- Named-object store --------------------------------------------------
    // A name of the own names table whose model (own or inherited) is a
    // Storable, not a DynamicStorable with storing disabled, is stored in
    // (loaded from) the file storeDirectory/storePrefix+name. Nothing when
    // storeDirectory is null. Store creates the directory first. Failures
    // are the model's business: an Exception of its store passes to the
    // caller, and storeAllNamedObjects stores no name after it.

    void storeNamedObject(const String& name) const;
    void loadNamedObject(const String& name) const;
    // Every own name that `filter` accepts (all when null), in table order.
    void storeAllNamedObjects(const _jyx_telva_utl::Filter<String>* filter) const;
    void loadAllNamedObjects(const _jyx_telva_utl::Filter<String>* filter) const;

    // ---- Diagnostics -----------------------------------------------------------

    // A description for debugging, one item per line:
    //   Document <id> "<type name>"[ destroying]
    //     inherits: <identifiers of the live inherited documents>
    //     <name>: <what this document holds under it: model, weak model,
    //             command, enable model>            (one line per own name,
    //                                                in text order)
    //     <n> models, <n> weak models, <n> commands, <n> enable models,
    //     <n> enablers, <n> deleters, <n> owned objects
    // Assigns no identifier (-1 when there is none).
    String debugString() const;

    // ---- Fields other code reads and writes directly -------------------------

    // The type name given at construction.
    String typeName;
    // The document this one was built under (set by its builder); code that
    // needs the enclosing window walks up this chain.
    _jyx_telva_object::WeakObjRef<Document> parent;
    // The named-object store: the directory (null: the store does nothing)
    // and the prefix of every file name in it (null: none).
    String storeDirectory;
    String storePrefix;

  private:
    friend class DocumentManager;

    // The lookup order of the file comment: `own` answers for one document
    // from its own tables (null for nothing), this document first, then the
    // live inherited documents depth first.
    template <class T, class Own>
    T* search(const Own& own, const Document** where) const;
    // Whether this document inherits from `document`, directly or through
    // others (live inherited documents only).
    bool inheritsFrom(const Document* document) const;
    // The file path of a named object: null when the store has no directory.
    String storePath(const String& name) const;
    // The storable model of an own name, or null (steps 2 to 4 of a store).
    _jyx_telva_utl::Storable* findStorable(const String& name) const;

    mutable int32_t id;
    const InterfaceID* type;
    bool destroying;
    DocumentImpl* implementation;  // owned
};

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_DOCUMENT_H
