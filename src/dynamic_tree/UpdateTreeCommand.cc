// Updating tree documents (see UpdateTreeCommand.h).
#include "dynamic_tree/UpdateTreeCommand.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/tcl/FlipFlop.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/TreeCommands.h"
#include "utl/OneTime.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjectList;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;

// 0 is the root's number, so a run with nothing bound updates from the root, with the cleanup.
LocalVariable<int> UpdateTreeCommand::NodeArgument(0);
LocalVariable<int> UpdateTreeCommand::DontCleanInvisibleRootsArgument(0);

namespace {

// The holder of the tree documents' list: made at the first registration,
// never freed.
ObjRef<WeakObjectList<Document>>*& documentsHolder() {
    // A pointer, returned by reference so that registerTreeDocument can fill it in. Null means
    // that no document was registered yet, which treeDocuments passes on to its callers.
    static ObjRef<WeakObjectList<Document>>* holder = nullptr;
    return holder;
}

// The object a weak reference names; null once it died.
NodeObject* live(const WeakObjRef<NodeObject>& reference) { return reference; }

// The changed-rows registry (see the header): the rows by key, and the
// marked rows by object address, each with a weak reference that tells a
// live object from a dead one whose address was reused.
struct RowRegistry {
    std::unordered_map<std::string, std::vector<WeakObjRef<NodeObject>>> rowsByKey;
    // The sum of the sizes of all lists in rowsByKey, dead entries included. Whoever adds or
    // removes an entry must adjust it, because it decides when to sweep.
    std::size_t entryCount = 0;
    std::size_t sweepAt = 256;
    std::unordered_map<NodeObject*, WeakObjRef<NodeObject>> pending;

    // Drops the dead entries of one key's list.
    void prune(std::vector<WeakObjRef<NodeObject>>& rows) {
        // Compacts in place and keeps the order: `kept` is the next slot to fill. For A, dead, B
        // the entry B moves to slot 1, `kept` ends at 2 and entryCount falls by 1.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (live(rows[i]) == nullptr) continue;
            if (kept != i) rows[kept] = live(rows[i]);
            ++kept;
        }
        // Must come before the resize, while rows.size() is still the old size.
        entryCount -= rows.size() - kept;
        rows.resize(kept);
    }
    // Drops every dead entry and empty key; the next sweep waits until the
    // entries have doubled.
    void sweep() {
        for (auto it = rowsByKey.begin(); it != rowsByKey.end();) {
            prune(it->second);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = it->second.empty() ? rowsByKey.erase(it) : std::next(it);
        }
        // With 300 entries left the next sweep comes after 600, with 50 left after 256. The cost
        // of a full walk is thus spread over many registrations.
        sweepAt = std::max<std::size_t>(256, 2 * entryCount);
    }
    // Marks the object's row and schedules its document's refresh; nothing
    // when the object, its tree or its document is gone.
    void mark(NodeObject* object) {
        if (object == nullptr) return;
        TreeObject* treeObject = object->getLiveTreeObject();
        if (treeObject == nullptr || treeObject->document == nullptr) return;
        // Keyed by address, so marking a row again adds no second entry.
        auto found = pending.find(object);
        if (found == pending.end()) {
            pending.emplace(object, WeakObjRef<NodeObject>(object));
        } else if (live(found->second) != object) {
            found->second = object;  // a dead object's address, reused
        }
        // Done for a row already pending too; repeated scheduling still gives one run per
        // discharge.
        _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(
            treeObject->document, UpdateTreeCommand::RowsUpdateCommand::singleton());
    }
};

RowRegistry& rowRegistry() {
    // Never deleted, so code that runs during static destruction can still reach the registry.
    static RowRegistry* registry = new RowRegistry;
    return *registry;
}

// Schedules the update of every document it is given.
struct Scheduler {
    // WeakObjectList::getElements hands each document to push, which is the only thing this type
    // needs to offer.
    void push(Document* document) {
        _jyx_telva_document::tcl::FlipFlop::singleton()->scheduleCommand(
            document, UpdateTreeCommand::singleton());
    }
};

}  // namespace

void UpdateTreeCommand::run(Document* document) {
    int number = NodeArgument.get();
    Node row(document, number);
    if (DontCleanInvisibleRootsArgument.get() == 0) {
        if (TreeObject* treeObject = row.tree.getTreeObject()) {
            treeObject->cleanupInvisibleRoots(kInvisibleRootLimit);
            // The cleanup may have taken the row.
            row.node = Node::getNodeById(row.tree.token, number);
        }
    }
    // A row that is gone or has no object skips only this step; the event below is raised all the
    // same.
    if (ObjRef<NodeObject> object = row.getNodeObject()) object->updateChildren();
    if (document == nullptr) return;
    auto* event = document->getModel(Interfaces::TreeRebuildEvent);
    if (event == nullptr) return;
    event->setValue(TclObject(event->getValue().getInteger(0) + 1));
}

void UpdateTreeCommand::schedule(Document* document) {
    if (document == nullptr) return;
    Scheduler().push(document);
}

void UpdateTreeCommand::schedule(TreeObject* treeObject) {
    if (treeObject == nullptr) return;
    Document* document = treeObject->document;
    if (document != nullptr) schedule(document);
}

void UpdateTreeCommand::schedule(NodeObject* nodeObject) {
    if (nodeObject == nullptr) return;
    // A null from getLiveTreeObject needs no test here, because the TreeObject overload makes it.
    schedule(nodeObject->getLiveTreeObject());
}

void UpdateTreeCommand::scheduleEveryTree() {
    WeakObjectList<Document>* documents = treeDocuments();
    if (documents == nullptr) return;
    Scheduler scheduler;
    documents->getElements(scheduler);
}

void UpdateTreeCommand::registerTreeDocument(Document* document) {
    if (document == nullptr) return;
    ObjRef<WeakObjectList<Document>>*& holder = documentsHolder();
    if (holder == nullptr) {
        holder = new ObjRef<WeakObjectList<Document>>(new WeakObjectList<Document>);
    }
    (*holder)->addElement(document);
}

WeakObjectList<Document>* UpdateTreeCommand::treeDocuments() {
    ObjRef<WeakObjectList<Document>>* holder = documentsHolder();
    // The caller gets a plain pointer; the holder keeps the reference that owns the list.
    return holder == nullptr ? nullptr : holder->operator->();
}

void UpdateTreeCommand::registerRow(NodeObject* object, const String& key) {
    if (object == nullptr || key.c_str() == nullptr || *key.c_str() == '\0') return;
    RowRegistry& registry = rowRegistry();
    // Makes an empty list for a new key. The reference is good only until a sweep, which may erase
    // keys.
    std::vector<WeakObjRef<NodeObject>>& rows = registry.rowsByKey[key.c_str()];
    // Pruning first means the duplicate test below compares with live objects only, and lists in
    // regular use stay short without a sweep.
    registry.prune(rows);
    for (const WeakObjRef<NodeObject>& row : rows) {
        if (live(row) == object) return;
    }
    rows.emplace_back(object);
    // Kept as the last step, since `rows` must not be used after a sweep. With the starting limit
    // of 256 the 257th entry sets it off.
    if (++registry.entryCount > registry.sweepAt) registry.sweep();
}

void UpdateTreeCommand::unregisterRow(NodeObject* object, const String& key) {
    if (object == nullptr || key.c_str() == nullptr) return;
    RowRegistry& registry = rowRegistry();
    auto found = registry.rowsByKey.find(key.c_str());
    if (found == registry.rowsByKey.end()) return;
    std::vector<WeakObjRef<NodeObject>>& rows = found->second;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // An entry whose reference already reads null does not match; the prune below drops it and
        // corrects the count. Since a key holds an object at most once, the loop can stop at the
        // first match.
        if (live(rows[i]) != object) continue;
        rows.erase(rows.begin() + std::ptrdiff_t(i));
        --registry.entryCount;
        break;
    }
    registry.prune(rows);
    // Empty keys are removed, so the map does not grow with keys that come and go.
    if (rows.empty()) registry.rowsByKey.erase(found);
}

void UpdateTreeCommand::scheduleRows(const String& key) {
    if (key.c_str() == nullptr) return;
    RowRegistry& registry = rowRegistry();
    auto found = registry.rowsByKey.find(key.c_str());
    if (found == registry.rowsByKey.end()) return;
    // Dead rows go first, and a key left with none is erased, so a call for data no longer shown
    // schedules nothing.
    registry.prune(found->second);
    if (found->second.empty()) {
        registry.rowsByKey.erase(found);
        return;
    }
    // Marking evaluates no Tcl: the list cannot change under the loop.
    for (const WeakObjRef<NodeObject>& row : found->second) registry.mark(live(row));
}

void UpdateTreeCommand::scheduleRows(const TclObject& keys) {
    int count = keys.getElementCount();
    // An empty element has no effect, because registerRow never stores an empty key.
    for (int i = 0; i < count; ++i) scheduleRows(String(keys.getElement(i).getString()));
}

void UpdateTreeCommand::scheduleRow(NodeObject* object) { rowRegistry().mark(object); }

void UpdateTreeCommand::scheduleAllRows() {
    RowRegistry& registry = rowRegistry();
    // Clears dead entries and empty keys before the walk, and sets the next sweep limit anew. A
    // row registered under two keys is marked twice below but is pending once.
    registry.sweep();
    for (auto& entry : registry.rowsByKey) {
        for (const WeakObjRef<NodeObject>& row : entry.second) registry.mark(live(row));
    }
}

std::size_t UpdateTreeCommand::getRegisteredRowCount() { return rowRegistry().entryCount; }

std::size_t UpdateTreeCommand::getPendingRowCount() { return rowRegistry().pending.size(); }

void UpdateTreeCommand::checkRowInvariants() {
#ifndef NDEBUG
    RowRegistry& registry = rowRegistry();
    std::size_t entries = 0;
    for (auto& entry : registry.rowsByKey) {
        entries += entry.second.size();
        for (std::size_t i = 0; i < entry.second.size(); ++i) {
            NodeObject* object = live(entry.second[i]);
            // Dead entries are skipped because two of them both read as null and would look like a
            // duplicate.
            if (object == nullptr) continue;
            for (std::size_t j = i + 1; j < entry.second.size(); ++j) {
                assert(live(entry.second[j]) != object && "a row registered twice under a key");
            }
        }
    }
    assert(entries == registry.entryCount && "the entry count is off");
    // Holds between calls because registerRow sweeps as soon as the limit is passed, and a sweep
    // sets a limit of at least twice the entries left.
    assert(entries <= registry.sweepAt && "the registry outgrew its sweep");
    for (auto& entry : registry.pending) {
        NodeObject* object = live(entry.second);
        // A dead object is allowed here: its entry stays until the next RowsUpdateCommand with a
        // document, or until a new object at the same address is marked.
        assert((object == nullptr || object == entry.first) &&
               "a pending row under another address");
    }
#endif
}

void UpdateTreeCommand::RowsUpdateCommand::run(Document* document) {
    if (document == nullptr) return;
    RowRegistry& registry = rowRegistry();
    // Take this document's rows first: drawing evaluates Tcl, which may mark
    // rows again (they wait for the next discharge).
    std::vector<ObjRef<NodeObject>> rows;
    for (auto it = registry.pending.begin(); it != registry.pending.end();) {
        NodeObject* object = live(it->second);
        TreeObject* treeObject = object == nullptr ? nullptr : object->getLiveTreeObject();
        if (treeObject == nullptr) {
            it = registry.pending.erase(it);
        } else if (treeObject->document == document) {
            // The strong reference is taken before the weak entry is erased, and keeps the object
            // alive while other rows are drawn. Rows of other documents stay pending for their own
            // run.
            rows.emplace_back(object);
            it = registry.pending.erase(it);
        } else {
            ++it;
        }
    }
    // Dropping dead rows alone raises no event.
    if (rows.empty()) return;
    for (const ObjRef<NodeObject>& row : rows) {
        // Tested at each turn, because drawing an earlier row may have removed this one's node.
        // The reference above keeps the object alive, not its place in the tree.
        if (row->getNode() != nullptr) row->updateView();
    }
    // Raised once after all rows are drawn, so ten marked rows still add 1.
    auto* event = document->getModel(Interfaces::TreeRebuildEvent);
    if (event == nullptr) return;
    event->setValue(TclObject(event->getValue().getInteger(0) + 1));
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
