// The document manager and the default command runner (see
// DocumentManager.h).
#include "document/DocumentManager.h"

#include <atomic>
#include <cassert>

#include "document/Command.h"
#include "document/Document.h"
#include "document/DocumentHolder.h"
#include "utl/OneTime.h"

namespace _jyx_telva_document {

using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::InterfaceIDManager;
using _jyx_telva_object::Object;

// ---- CommandRunner --------------------------------------------------------------------------

_jyx_telva_object::ModelID<CommandRunner> CommandRunner::ID;

CommandRunner::~CommandRunner() {}

// Calls run directly, whereas DocumentManager::runCommand goes in through Command::execute. A null
// command is ignored; the document is handed on unchecked.
void CommandRunner::runCommand(Document* document, Command* command) {
    if (command != nullptr) command->run(document);
}

bool CommandRunner::isCommandEnabled(Document* document, Command* command) {
    return command != nullptr && command->isEnabled(document);
}

// ---- The table --------------------------------------------------------------------------------

namespace impl {

// The table must never start empty: addDocument grows it by doubling, and twice zero would leave
// no slot for the new document.
DocumentManagerImpl::DocumentManagerImpl() { createNewReferences(16); }

// Drops every entry before building empty ones. Documents keep the index they were given, so
// calling this once any are registered would leave their ids pointing at empty or reused slots.
void DocumentManagerImpl::createNewReferences(unsigned count) {
    slots.clear();
    slots.resize(count);
}

// Takes the lowest empty slot, so the index of a dead document is handed out again. It does not
// look for an existing entry of the same document; DocumentManager::addDocument rules that out by
// testing the id first.
unsigned DocumentManagerImpl::addDocument(Document* document) {
    if (document == nullptr) return ~0u;
    // Reading an entry releases it when its document has been finalized.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (static_cast<Document*>(slots[i]) == nullptr) {
            slots[i] = document;
            return unsigned(i);
        }
    }
    // With no slot free, the old size is the first new index: 16 live documents fill 0 to 15, the
    // table grows to 32 and the newcomer gets 16, leaving 17 to 31 empty.
    std::size_t index = slots.size();
    slots.resize(index * 2);
    slots[index] = document;
    return unsigned(index);
}

// An id outside the table, or one whose document has died, gives null. Because slots are refilled,
// an id kept longer than its document may later name a different one.
Document* DocumentManagerImpl::getDocument(int id) {
    if (id < 0 || std::size_t(id) >= slots.size()) return nullptr;
    Document* document = slots[std::size_t(id)];
    if (document == nullptr) slots[std::size_t(id)] = nullptr;
    return document;
}

void DocumentManagerImpl::getAllDocuments(_jyx_telva_utl::OutIterator<int>& out) {
    // The size is read afresh at every step: a receiver may create
    // documents and so grow the table.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (static_cast<Document*>(slots[i]) == nullptr) {
            slots[i] = nullptr;
        } else {
            // Ids come out in ascending order. A document created by the receiver is reported only
            // if it lands above i: during the push of 3, one placed in slot 5 is still reached,
            // one placed in slot 1 is missed.
            out.push(int(i));
        }
    }
}

void DocumentManagerImpl::checkInvariants() const {
#ifndef NDEBUG
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Document* document = slots[i];
        if (document == nullptr) continue;
        assert(document->getID() == int(i) && "a live entry holds the document of its index");
        // Starting at i + 1 compares each pair of slots once.
        for (std::size_t j = i + 1; j < slots.size(); ++j) {
            assert(static_cast<const Document*>(slots[j]) != document &&
                   "no document has two entries");
        }
    }
#endif
}

}  // namespace impl

// ---- The manager ------------------------------------------------------------------------------

DocumentManager* DocumentManager::singleton() {
    // Both statics are constant-initialized, so a call made during the static initialization of
    // another source file already finds them in their starting state.
    static std::atomic<uint32_t> state{0};
    static DocumentManager* manager = nullptr;
    return _jyx_telva_utl::impl::createOnce(state, manager, [] { return new DocumentManager; });
}

int DocumentManager::addDocument(Document* document) {
    if (document == nullptr) return -1;
    // Registering twice returns the first id, which keeps a document to one slot and its id
    // unchanged for life.
    if (document->id >= 0) return document->id;
    document->id = int32_t(implementation.addDocument(document));
    return document->id;
}

Document* DocumentManager::getDocument(int id) { return implementation.getDocument(id); }

void DocumentManager::getAllDocuments(_jyx_telva_utl::OutIterator<int>& out) {
    implementation.getAllDocuments(out);
}

// Not a pure query: getID registers a document that has no id yet, which may grow the table.
int DocumentManager::getDocumentID(Document* document) {
    return document == nullptr ? -1 : document->getID();
}

Document* DocumentManager::getSubdocumentFromHolder(Object* object) {
    // The cast gives null for a null object as well as for another class, so both end like a
    // holder without a document.
    auto* holder = dynamic_cast<DocumentHolder*>(object);
    return holder == nullptr ? nullptr : holder->getDocument();
}

// The outputs are valid only when this returns true. With an unknown interface number, document is
// never written, and the callers pass it uninitialized.
bool DocumentManager::resolve(int documentId, int interfaceNumber, Document*& document,
                              const InterfaceID*& id) {
    id = InterfaceIDManager::singleton().getInterfaceID(interfaceNumber);
    if (id == nullptr) return false;
    document = singleton()->getDocument(documentId);
    return document != nullptr;
}

Command* DocumentManager::findCommand(Document* document, const InterfaceID* id) {
    if (document == nullptr || id == nullptr) return nullptr;
    return document->getCommand(*id);
}

Object* DocumentManager::getModel(Document* document, const InterfaceID& id) {
    return document == nullptr ? nullptr : document->getModel(id);
}

Object* DocumentManager::getModel(Document* document, const char* name) {
    if (document == nullptr) return nullptr;
    // Two separate searches, both starting at this document: the name may be resolved by an
    // inherited document while the model comes from this one's own table.
    const InterfaceID* id = document->getInterfaceID(name);
    return id == nullptr ? nullptr : document->getModel(*id);
}

Object* DocumentManager::getModel(int documentId, int interfaceNumber) {
    Document* document;
    const InterfaceID* id;
    if (!resolve(documentId, interfaceNumber, document, id)) return nullptr;
    return document->getModel(*id);
}

// True means that a command was found and execute returned, not that the command was enabled or
// had an effect.
bool DocumentManager::runCommand(Document* document, const InterfaceID& id) {
    Command* command = findCommand(document, &id);
    if (command == nullptr) return false;
    // Held for the run: the command may drop the document's reference to it.
    _jyx_telva_object::ObjRef<Command> held(command);
    // The command gets the document that was asked, even if an inherited document supplied it.
    command->execute(document);
    return true;
}

bool DocumentManager::runCommand(Document* document, const char* name) {
    if (document == nullptr) return false;
    const InterfaceID* id = document->getInterfaceID(name);
    return id != nullptr && runCommand(document, *id);
}

bool DocumentManager::runCommand(int documentId, int interfaceNumber) {
    Document* document;
    const InterfaceID* id;
    return resolve(documentId, interfaceNumber, document, id) && runCommand(document, *id);
}

// False covers both a missing command and a disabled one.
bool DocumentManager::isCommandEnabled(Document* document, const InterfaceID& id) {
    Command* command = findCommand(document, &id);
    return command != nullptr && command->isExecutionEnabled(document);
}

bool DocumentManager::isCommandEnabled(Document* document, const char* name) {
    if (document == nullptr) return false;
    const InterfaceID* id = document->getInterfaceID(name);
    return id != nullptr && isCommandEnabled(document, *id);
}

bool DocumentManager::isCommandEnabled(int documentId, int interfaceNumber) {
    Document* document;
    const InterfaceID* id;
    return resolve(documentId, interfaceNumber, document, id) && isCommandEnabled(document, *id);
}

void DocumentManager::printDisableReason(Document* document, const InterfaceID& id,
                                         _jyx_telva_utl::OutputStream& out) {
    if (Command* command = findCommand(document, &id)) command->printDisableReason(document, out);
}

void DocumentManager::printDisableReason(Document* document, const char* name,
                                         _jyx_telva_utl::OutputStream& out) {
    if (document == nullptr) return;
    if (const InterfaceID* id = document->getInterfaceID(name))
        printDisableReason(document, *id, out);
}

void DocumentManager::printDisableReason(int documentId, int interfaceNumber,
                                         _jyx_telva_utl::OutputStream& out) {
    Document* document;
    const InterfaceID* id;
    if (resolve(documentId, interfaceNumber, document, id)) printDisableReason(document, *id, out);
}

// Unlike Document::setEnabler, this does not itself add the enabler to the document's enablers.
void DocumentManager::setupListeners(Document* document, const InterfaceID& id,
                                     EnableCommand* enabler) {
    if (Command* command = findCommand(document, &id)) command->setupListeners(document, enabler);
}

void DocumentManager::setupListeners(Document* document, const char* name, EnableCommand* enabler) {
    if (document == nullptr) return;
    if (const InterfaceID* id = document->getInterfaceID(name))
        setupListeners(document, *id, enabler);
}

void DocumentManager::setupListeners(int documentId, int interfaceNumber, EnableCommand* enabler) {
    Document* document;
    const InterfaceID* id;
    if (resolve(documentId, interfaceNumber, document, id)) setupListeners(document, *id, enabler);
}

// Tests direct inheritance only: if 1 inherits 2 and 2 inherits 3, isChild(1, 3) is false. An
// unknown parent id becomes null, for which isChildOf answers false.
bool DocumentManager::isChild(int childId, int parentId) {
    Document* child = singleton()->getDocument(childId);
    if (child == nullptr) return false;
    return child->isChildOf(singleton()->getDocument(parentId));
}

}  // namespace _jyx_telva_document
