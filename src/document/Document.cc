// Documents (see Document.h).
#include "document/Document.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "document/Command.h"
#include "document/DocumentManager.h"
#include "document/RecordReplay.h"
#include "document/TopLevelDocumentsModel.h"
#include "shell/Shell.h"
#include "utl/Debugger.h"
#include "utl/HashMap.h"
#include "utl/OneTime.h"
#include "utl/ShellUtilities.h"
#include "utl/Storable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_document {

using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::Object;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_utl::String;

// The tables of a document. The members are declared in the order that makes
// their release (the reverse order) the one Document.h gives; the
// destructor releases the owned objects explicitly, first to last.
class Document::DocumentImpl {
  public:
    // The key is the address of the InterfaceID, not its content. An identifier must therefore be
    // one object that outlives its entries; a copy would be a different key.
    template <class V>
    using InterfaceMap = _jyx_telva_utl::PointerHashMap<const InterfaceID*, V>;

    // This body runs before any member is destroyed, so the owned objects go while the other
    // tables still exist. Clearing slot by slot fixes the order, which the vector's own
    // destruction would not promise.
    ~DocumentImpl() {
        for (ObjRef<Object>& owned : ownedObjects) owned = nullptr;
    }

    // Inheriting does not keep a parent alive: a dead one reads as null and every walk skips it.
    // The order of the entries is the order in which lookups try the parents.
    std::vector<WeakObjRef<Document>> parents;
    InterfaceMap<ObjRef<Object>> models;
    // An identifier may stand here and in models at once; getModel then answers with the strong
    // entry.
    InterfaceMap<WeakObjRef<Object>> weakModels;
    InterfaceMap<ObjRef<EnableCommand>> enableModels;
    InterfaceMap<ObjRef<Command>> commands;
    // Enable links hold their enabler weakly, so these references keep it alive as long as the
    // document. The list is only filled and counted, never searched.
    std::vector<ObjRef<EnableCommand>> enablers;
    // A name leads to an identifier, not to an object. The same name can thus reach a model, a
    // command and an enable model registered under that identifier.
    _jyx_telva_utl::StringHashMap<const InterfaceID*> names;
    std::vector<ObjRef<Document::Deleter>> deleters;
    std::vector<ObjRef<Object>> ownedObjects;
};

namespace {

// Stores `object` under `id` in a table of references (strong or weak): a
// null object does nothing, the object already there changes nothing,
// another one releases the previous one.
template <class Map, class T>
void storeEntry(Map& map, const InterfaceID& id, T* object) {
    // Since null is not stored, a null answer from findEntry means that the identifier has no
    // entry.
    if (object == nullptr) return;
    auto entry = map.find(&id);
    if (entry == map.end()) {
        map.emplace(&id, object);
    } else {
        entry->second = object;
    }
}

// The object of `id` in a table of strong references; null when absent.
template <class Map>
auto findEntry(const Map& map, const InterfaceID* id)
    -> decltype(map.begin()->second.operator->()) {
    auto entry = map.find(id);
    return entry == map.end() ? nullptr : entry->second.operator->();
}

}  // namespace

Document::Deleter::~Deleter() {}

// Only the address of the type identifier is kept, so it must outlive the document. The id starts
// at -1, which getID takes as not yet numbered.
Document::Document(const InterfaceID& type, const String& typeName)
    : typeName(typeName),
      id(-1),
      type(&type),
      destroying(false),
      implementation(new DocumentImpl) {}

Document::~Document() {
    // The flag is raised before the first deleter runs, so code reached from the deleters already
    // sees the document as going away.
    destroying = true;
    // The deleters see the tables intact. The list is walked by index: a
    // deleter may (against the rules) add another one.
    for (std::size_t i = 0; i < implementation->deleters.size(); ++i) {
        // The size and the slot are read afresh in each round, because an added deleter may move
        // the vector's storage. One added during the walk is still called.
        Deleter* deleter = implementation->deleters[i];
        if (deleter != nullptr) deleter->removeDocument(this);
    }
    delete implementation;
    implementation = nullptr;
}

// Numbering is lazy: the first request goes to the manager, and 0 is already a valid number. The
// cast lets a const document be numbered too.
int Document::getID() const {
    if (id >= 0) return id;
    return DocumentManager::singleton()->addDocument(const_cast<Document*>(this));
}

Document* Document::recordDocumentCreation(Document* document) {
    if (document == nullptr) return nullptr;
    RecordReplay::recordDocument(*document);
    RecordReplay::recordDocumentType(*document);
    return document;
}

Document* Document::getMainDocument() {
    // The identifier is static because the document keeps its address for its whole life.
    static InterfaceID DocumentTypeMain;
    static std::atomic<uint32_t> state{0};
    static ObjRef<Document>* theMainDocument = nullptr;
    _jyx_telva_utl::impl::createOnce(state, theMainDocument, [] {
        // The holder is a heap object that is not deleted, so its strong reference keeps the main
        // document out of the destruction of statics at exit.
        auto* holder = new ObjRef<Document>(new Document(DocumentTypeMain, "DocumentTypeMain"));
        recordDocumentCreation(*holder);
        (*holder)->addModel(TopLevelDocumentsModel::ID, TopLevelDocumentsModel::singleton());
        return holder;
    });
    return *theMainDocument;
}

// ---- Inheritance --------------------------------------------------------------------------

bool Document::inheritsFrom(const Document* document) const {
    // Depth first over the live inherited documents; inheritance is acyclic,
    // but a document reached along several paths is visited once.
    std::vector<const Document*> pending{this};
    std::vector<const Document*> visited;
    while (!pending.empty()) {
        const Document* current = pending.back();
        pending.pop_back();
        for (const WeakObjRef<Document>& reference : current->implementation->parents) {
            const Document* parent = reference;
            if (parent == nullptr) continue;
            if (parent == document) return true;
            bool seen = false;
            for (const Document* v : visited) seen = seen || v == parent;
            if (seen) continue;
            // A parent is marked when it is pushed, not when it is popped, so it enters the
            // pending list at most once. If D inherits B and C, and both inherit A, then A is
            // expanded once.
            visited.push_back(parent);
            pending.push_back(parent);
        }
    }
    return false;
}

void Document::inherit(Document* document) {
    if (document == nullptr) return;
    // The search starts at the proposed parent: with B inheriting A, A.inherit(B) finds A above B
    // and is refused. Self-inheritance needs its own test because inheritsFrom does not count the
    // start. A cycle would make the recursive lookups run without end.
    if (document == this || document->inheritsFrom(this)) {
        _jyx_telva_utl::Debugger::userBreakpoint("Document inheritance cycle refused");
        return;
    }
    // A new parent goes last, so on a conflict the parents inherited earlier win. Repeats are not
    // filtered: inheriting the same document twice makes two entries.
    implementation->parents.emplace_back(document);
}

void Document::cancelInheritance(Document* document) {
    if (document == nullptr) return;
    auto& parents = implementation->parents;
    for (auto i = parents.begin(); i != parents.end(); ++i) {
        if (static_cast<Document*>(*i) == document) {
            // Only the first match goes, so a document inherited twice stays a parent until it is
            // cancelled twice. The return must follow at once, as erase invalidates the iterator.
            parents.erase(i);
            return;
        }
    }
}

bool Document::isChildOf(const Document* document) const {
    // A dead parent reads as null, so without this test a null argument would match it.
    if (document == nullptr) return false;
    for (const WeakObjRef<Document>& parent : implementation->parents) {
        if (static_cast<const Document*>(parent) == document) return true;
    }
    return false;
}

// ---- Registration -------------------------------------------------------------------------

void Document::addModel(const InterfaceID& id, Object* model) {
    storeEntry(implementation->models, id, model);
}

void Document::addWeakModel(const InterfaceID& id, Object* model) {
    storeEntry(implementation->weakModels, id, model);
}

// Both tables are cleared, but only in this document: a model an inherited document has under the
// same identifier becomes visible again. Names bound to the identifier stay.
void Document::removeModel(const InterfaceID& id) {
    implementation->models.erase(&id);
    implementation->weakModels.erase(&id);
}

void Document::addCommand(const InterfaceID& id, Command* command) {
    storeEntry(implementation->commands, id, command);
}

void Document::addEnableModel(const InterfaceID& id, EnableCommand* enabler) {
    storeEntry(implementation->enableModels, id, enabler);
}

void Document::setEnabler(Command* command, EnableCommand* enabler) {
    if (command == nullptr || enabler == nullptr) return;
    // The command attaches its listeners first, and the document takes its own reference
    // afterwards. Each call adds another entry, and none is removed before the document is
    // destroyed.
    command->setupListeners(this, enabler);
    implementation->enablers.emplace_back(enabler);
}

void Document::addName(const String& name, const InterfaceID& id) {
    // Registering a name again redirects it to the new identifier; objects under the old one
    // remain reachable by that identifier.
    implementation->names[name] = &id;
}

void Document::setCommandRunner(CommandRunner* runner) {
    if (runner == nullptr) return;
    // The runner is stored as an ordinary model, so children inherit it through getModel. If the
    // cast to Object fails it yields null, which addModel ignores.
    addModel(CommandRunner::ID, dynamic_cast<Object*>(runner));
}

CommandRunner* Document::getCommandRunner() const {
    return dynamic_cast<CommandRunner*>(getModel(CommandRunner::ID));
}

void Document::addDeleter(Deleter* deleter) {
    if (deleter != nullptr) implementation->deleters.emplace_back(deleter);
}

void Document::addOwnedObject(Object* object) {
    if (object != nullptr) implementation->ownedObjects.emplace_back(object);
}

// ---- Lookups ------------------------------------------------------------------------------

template <class T, class Own>
T* Document::search(const Own& own, const Document** where) const {
    // The walk is depth first, own entries before inherited ones. With D inheriting A and B, and A
    // inheriting R, the order is D, A, R, B, so an entry in R hides one in B. Each visited
    // document overwrites where, so after a failed search it names the last one visited; test the
    // result before using it.
    if (where != nullptr) *where = this;
    if (T* found = own(this)) return found;
    for (const WeakObjRef<Document>& reference : implementation->parents) {
        const Document* parent = reference;
        if (parent == nullptr) continue;
        if (T* found = parent->search<T>(own, where)) return found;
    }
    return nullptr;
}

Object* Document::getModel(const InterfaceID& id, const Document** where) const {
    return search<Object>(
        [&id](const Document* document) -> Object* {
            // The strong table is asked first, and both tables of one document come before any
            // parent: a weak model here hides a strong one further up. A dead weak entry reads as
            // null and lets the search go on to the parents.
            if (Object* model = findEntry(document->implementation->models, &id)) return model;
            auto& weakModels = document->implementation->weakModels;
            auto weak = weakModels.find(&id);
            // Reading a weak reference to a finalized object releases it in
            // place.
            return weak == weakModels.end() ? nullptr : static_cast<Object*>(weak->second);
        },
        where);
}

Command* Document::getCommand(const InterfaceID& id, const Document** where) const {
    return search<Command>(
        [&id](const Document* document) {
            return findEntry(document->implementation->commands, &id);
        },
        where);
}

EnableCommand* Document::getEnableModel(const InterfaceID& id, const Document** where) const {
    return search<EnableCommand>(
        [&id](const Document* document) {
            return findEntry(document->implementation->enableModels, &id);
        },
        where);
}

const InterfaceID* Document::getInterfaceID(const String& name, const Document** where) const {
    return search<const InterfaceID>(
        [&name](const Document* document) -> const InterfaceID* {
            auto& names = document->implementation->names;
            auto entry = names.find(name);
            return entry == names.end() ? nullptr : entry->second;
        },
        where);
}

const InterfaceID* Document::getInterfaceID(const char* name, const Document** where) const {
    if (name == nullptr) return nullptr;
    return getInterfaceID(String(name), where);
}

Command* Document::getCommand(const char* name, const Document** where) const {
    // The name and the object are two separate searches from this document. A name known only to a
    // parent can thus reach a command registered here. An unknown name leaves where untouched;
    // otherwise it reports on the command search, not on where the name was found.
    const InterfaceID* id = getInterfaceID(name, nullptr);
    return id == nullptr ? nullptr : getCommand(*id, where);
}

Object* Document::getModel(const char* name, const Document** where) const {
    const InterfaceID* id = getInterfaceID(name, nullptr);
    return id == nullptr ? nullptr : getModel(*id, where);
}

// ---- Enumerations -------------------------------------------------------------------------

void Document::getOwnModelInterfaces(_jyx_telva_utl::OutIterator<const InterfaceID&>& out) const {
    // Only the document's own strong models are listed; weak and inherited ones are left out.
    for (const auto& entry : implementation->models) out.push(*entry.first);
}

void Document::getKnownInterfaceNames_WithRepetitions(
    _jyx_telva_utl::OutIterator<String>& out) const {
    // Own names come first, then those of each live parent in turn. A name known to several
    // documents is pushed once for each, and an ancestor reached along two paths is listed twice.
    for (const auto& entry : implementation->names) out.push(entry.first);
    for (const WeakObjRef<Document>& reference : implementation->parents) {
        if (const Document* parent = reference) parent->getKnownInterfaceNames_WithRepetitions(out);
    }
}

void Document::getAllInheritedDocumentsIDs_WithRepetitions(
    _jyx_telva_utl::OutIterator<int>& out) const {
    for (const WeakObjRef<Document>& reference : implementation->parents) {
        const Document* parent = reference;
        if (parent == nullptr) continue;
        // The document's own number is not pushed. If D inherits B and C, and both inherit A, the
        // output is the numbers of B, A, C, A. Asking for a number may assign one to a parent that
        // had none.
        out.push(parent->getID());
        parent->getAllInheritedDocumentsIDs_WithRepetitions(out);
    }
}

// ---- Named-object store -------------------------------------------------------------------

_jyx_telva_utl::Storable* Document::findStorable(const String& name) const {
    // A directory string without text means that no store is set, which turns storing and loading
    // off alike.
    if (storeDirectory.c_str() == nullptr) return nullptr;
    // The name must be the document's own, but the model behind it may be inherited, because
    // getModel also searches the parents.
    auto entry = implementation->names.find(name);
    if (entry == implementation->names.end() || entry->second == nullptr) return nullptr;
    Object* model = getModel(*entry->second);
    auto* storable = dynamic_cast<_jyx_telva_utl::Storable*>(model);
    if (storable == nullptr) return nullptr;
    // Only a DynamicStorable can switch its storing off; a plain Storable is accepted as it is.
    // The same answer governs loading.
    auto* dynamic = dynamic_cast<_jyx_telva_utl::DynamicStorable*>(storable);
    if (dynamic != nullptr && !dynamic->isStoringEnabled()) return nullptr;
    return storable;
}

String Document::storePath(const String& name) const {
    // With the prefix "a_" the name "wave" becomes the file "a_wave" in the store directory.
    // Storing and loading both come through here, so changing the prefix or directory in between
    // makes a load look elsewhere.
    String file = storePrefix.c_str() == nullptr ? name : storePrefix + name.c_str();
    return _jyx_telva_utl::ShellUtilities::chainPath(storeDirectory, file);
}

void Document::storeNamedObject(const String& name) const {
    _jyx_telva_utl::Storable* storable = findStorable(name);
    if (storable == nullptr) return;
    // The directory is requested only once there is something to write, so a name without a
    // storable model does not cause it to be made.
    _jyx_telva_shell::Shell::createDirectory(storeDirectory);
    storable->storeData(storePath(name));
}

void Document::loadNamedObject(const String& name) const {
    _jyx_telva_utl::Storable* storable = findStorable(name);
    if (storable == nullptr) return;
    storable->loadData(storePath(name));
}

void Document::storeAllNamedObjects(const _jyx_telva_utl::Filter<String>* filter) const {
    // The names are copied first: a model's writing may evaluate Tcl, which
    // may add names.
    std::vector<String> names;
    for (const auto& entry : implementation->names) names.push_back(entry.first);
    // Names added during the pass are not part of it, while each copied name is resolved afresh
    // when its turn comes. A null filter lets every name through.
    for (const String& name : names) {
        if (filter == nullptr || filter->isOk(name)) storeNamedObject(name);
    }
}

void Document::loadAllNamedObjects(const _jyx_telva_utl::Filter<String>* filter) const {
    // As in storing, the walk uses a copy, since adding a name during a load could invalidate an
    // iterator into the table.
    std::vector<String> names;
    for (const auto& entry : implementation->names) names.push_back(entry.first);
    for (const String& name : names) {
        if (filter == nullptr || filter->isOk(name)) loadNamedObject(name);
    }
}

// ---- Diagnostics --------------------------------------------------------------------------

String Document::debugString() const {
    _jyx_telva_utl::StringBuffer out(80, true);
    // The field is printed directly rather than through getID, so a diagnostic does not number the
    // document; one without a number shows as -1. The parents below are treated the same way.
    out << "Document " << id << " \"" << typeName << "\"" << (destroying ? " destroying" : "")
        << "\n  inherits:";
    for (const WeakObjRef<Document>& reference : implementation->parents) {
        if (const Document* parent = reference) out << " " << parent->id;
    }
    out << "\n";
    // The hash table has no useful order, so the names are copied and sorted to make two dumps
    // comparable. The order is by byte value, which in ASCII puts capitals before small letters.
    std::vector<std::pair<String, const InterfaceID*>> names(implementation->names.begin(),
                                                             implementation->names.end());
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    for (const auto& name : names) {
        out << "  " << name.first << ":";
        const InterfaceID* id = name.second;
        // The tags come from this document's own tables. One name may carry several, and a name
        // whose objects are all inherited carries none.
        if (implementation->models.count(id) != 0) out << " model";
        if (implementation->weakModels.count(id) != 0) out << " weak model";
        if (implementation->commands.count(id) != 0) out << " command";
        if (implementation->enableModels.count(id) != 0) out << " enable model";
        out << "\n";
    }
    // The totals count entries registered without a name as well, so they can exceed the tags
    // above. Dead weak models still in the table are included.
    out << "  " << unsigned(implementation->models.size()) << " models, "
        << unsigned(implementation->weakModels.size()) << " weak models, "
        << unsigned(implementation->commands.size()) << " commands, "
        << unsigned(implementation->enableModels.size()) << " enable models, "
        << unsigned(implementation->enablers.size()) << " enablers, "
        << unsigned(implementation->deleters.size()) << " deleters, "
        << unsigned(implementation->ownedObjects.size()) << " owned objects\n";
    return out;
}

}  // namespace _jyx_telva_document
