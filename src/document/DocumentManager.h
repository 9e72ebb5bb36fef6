// The document manager: the process-wide table that gives every document its
// identifier and finds a live document again from it; and the command
// runner, the hook through which a document can take over how its commands
// run and are enabled.
//
// The table is an array of weak references; the index of an entry is the
// identifier of the document it refers to.
//   - 16 entries at first; doubled whenever a document finds no free entry;
//     never shrinks.
//   - An entry is free when it is empty, released, or its document has died.
//     A document's first getID takes the lowest free entry, so identifiers
//     are dense and reused: a holder of an old identifier (a Tcl variable)
//     reaches whichever document took it later.
//   - The manager keeps no document alive and is never told that one died:
//     dead entries are emptied lazily by the operations that meet them.
// Invariant: a live document whose identifier is n is referred to by entry
// n, and by no other entry.
//
// The static operations reach documents, models and commands by pointer,
// by interface, by interface name or by numbers (the document identifier and
// the interface's number, InterfaceID::getID). Whatever is not found gives
// null, false, -1 or nothing; nothing here throws except what a command run
// through runCommand throws. A command is always run or tested on the
// document that was asked, also when it was found in an inherited one.
//
// Main thread only.
#ifndef DOCUMENT_DOCUMENTMANAGER_H
#define DOCUMENT_DOCUMENTMANAGER_H

#include <cstdint>
#include <vector>

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "utl/Collector.h"

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_document {

class Command;
class Document;
class EnableCommand;

// A document's command runner, kept among its models under ID (so one set on
// a document serves the documents that inherit from it). The defaults behave
// as if there were none.
class CommandRunner : public virtual _jyx_telva_object::DefaultObject {
  public:
    ~CommandRunner() override;
    // command->run(document).
    virtual void runCommand(Document* document, Command* command);
    // command->isEnabled(document).
    virtual bool isCommandEnabled(Document* document, Command* command);

    static _jyx_telva_object::ModelID<CommandRunner> ID;
};

namespace impl {

// The reference table (see the file comment).
class DocumentManagerImpl {
  public:
    DocumentManagerImpl();
    DocumentManagerImpl(const DocumentManagerImpl&) = delete;
    DocumentManagerImpl& operator=(const DocumentManagerImpl&) = delete;

    // The index of the entry that now refers to `document`: the lowest free
    // one, the table doubling when there is none. All ones (-1) for null.
    // Does not look at the document's identifier.
    unsigned addDocument(Document* document);
    // The live document of entry `id`; null (emptying a dead entry) else.
    Document* getDocument(int id);
    // Pushes the index of every live document in increasing order, emptying
    // dead entries; a receiver may create documents while it runs.
    void getAllDocuments(_jyx_telva_utl::OutIterator<int>& out);
    // Replaces the table by `count` empty entries (construction, tests).
    void createNewReferences(unsigned count);

    unsigned getCapacity() const { return unsigned(slots.size()); }
    // Asserts the invariant at the top of this file (debug builds).
    void checkInvariants() const;

  private:
    std::vector<_jyx_telva_object::WeakObjRef<Document>> slots;
};

}  // namespace impl

class DocumentManager {
  public:
    typedef _jyx_telva_object::InterfaceID InterfaceID;

    // The one manager, made on first use and kept until process exit.
    static DocumentManager* singleton();

    // The document's identifier, assigning one from the table (stored in the
    // document) when it has none; -1 for null.
    int addDocument(Document* document);
    // The live document with that identifier; null for a negative one, one
    // past the table, a free entry or a dead document.
    Document* getDocument(int id);
    // The identifiers of all live documents, increasing.
    void getAllDocuments(_jyx_telva_utl::OutIterator<int>& out);

    // -1 for null, else document->getID().
    static int getDocumentID(Document* document);
    // The document a DocumentHolder holds; null for anything else.
    static Document* getSubdocumentFromHolder(_jyx_telva_object::Object* object);

    static _jyx_telva_object::Object* getModel(Document* document, const InterfaceID& id);
    static _jyx_telva_object::Object* getModel(Document* document, const char* name);
    // The interface number is resolved first: a number never given out
    // does not consult the table.
    static _jyx_telva_object::Object* getModel(int documentId, int interfaceNumber);

    // True when a command was found (and executed, which skips it silently
    // when it is disabled); false otherwise.
    static bool runCommand(Document* document, const InterfaceID& id);
    static bool runCommand(Document* document, const char* name);
    static bool runCommand(int documentId, int interfaceNumber);

    // The found command's isExecutionEnabled; false when not found.
    static bool isCommandEnabled(Document* document, const InterfaceID& id);
    static bool isCommandEnabled(Document* document, const char* name);
    static bool isCommandEnabled(int documentId, int interfaceNumber);

    // The found command's printDisableReason, enabled or not.
    static void printDisableReason(Document* document, const InterfaceID& id,
                                   _jyx_telva_utl::OutputStream& out);
    static void printDisableReason(Document* document, const char* name,
                                   _jyx_telva_utl::OutputStream& out);
    static void printDisableReason(int documentId, int interfaceNumber,
                                   _jyx_telva_utl::OutputStream& out);

    // The found command's setupListeners.
    static void setupListeners(Document* document, const InterfaceID& id, EnableCommand* enabler);
    static void setupListeners(Document* document, const char* name, EnableCommand* enabler);
    static void setupListeners(int documentId, int interfaceNumber, EnableCommand* enabler);

    // Whether the live child document directly inherits from the live parent.
    static bool isChild(int childId, int parentId);

    // The table (diagnostics and tests).
    impl::DocumentManagerImpl& getImplementation() { return implementation; }

  private:
    DocumentManager() {}

    // The command of `id` in `document`, null when either is missing.
    static Command* findCommand(Document* document, const InterfaceID* id);
    // The document and interface of the numeric forms; false when either is
    // missing.
    static bool resolve(int documentId, int interfaceNumber, Document*& document,
                        const InterfaceID*& id);

    impl::DocumentManagerImpl implementation;
};

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_DOCUMENTMANAGER_H
