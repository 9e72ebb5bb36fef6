// The tree object, the Tree value, tree documents' interfaces and the
// disposal of trees (see Tree.h).
#include "dynamic_tree/Tree.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <unordered_map>

#include "document/tcl/StructuredModels.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "tcl/TclObject.h"
#include "tcl/blt/BltTreeApi.h"
#include "utl/OneTime.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

const char* const kTreeObjectKey = "TreeObject";

namespace {

// The tree object of each token: the root rows' references (Tree.h).
std::unordered_map<Blt_Tree, ObjRef<TreeObject>>& registry() {
    // Allocated once and not deleted, so the map has no destructor to run at process exit, when
    // the objects it holds could still call into libraries already shut down.
    static auto* trees = new std::unordered_map<Blt_Tree, ObjRef<TreeObject>>;
    return *trees;
}

}  // namespace

IconResolver::~IconResolver() {}
Sorter::~Sorter() {}
VisibilityFilter::~VisibilityFilter() {}
LabelResolver::~LabelResolver() {}
ColumnDataResolver::~ColumnDataResolver() {}

// ---- Invisible-root entries --------------------------------------------------------------------

TreeObject::InvisibleRootRecord::InvisibleRootRecord(TreeObject& tree, NodeObject* object,
                                                     int32_t weight, Where where)
    : next(nullptr), previous(nullptr), nodeObject(object), weight(weight < 0 ? 0 : weight) {
    // The parameter hides the field, so `this->weight` is needed to add the clamped value: a
    // weight of -3 is stored as 0 and leaves the total unchanged, where adding the raw parameter
    // would break the sum.
    tree.totalWeight += this->weight;
    // In an empty list `where` makes no difference: the entry becomes both ends and its links stay
    // null.
    if (tree.first == nullptr) {
        tree.first = tree.last = this;
    } else if (where == FRONT) {
        next = tree.first;
        tree.first->previous = this;
        tree.first = this;
    } else {
        previous = tree.last;
        tree.last->next = this;
        tree.last = this;
    }
}

// The entry keeps its place, and so its age. With a total of 10, changing an entry from 4 to 7
// gives 13; passing -1 instead stores 0 and gives 6. Neither the old nor the new object's
// invisibleRootRecord is touched, so the caller must set those to keep the back pointers matching.
void TreeObject::InvisibleRootRecord::update(TreeObject& tree, NodeObject* object, int32_t weight) {
    if (weight < 0) weight = 0;
    tree.totalWeight += weight - this->weight;
    this->weight = weight;
    nodeObject = object;
}

// The entry is gone on return, so callers must not use it again. The node object's
// invisibleRootRecord is not cleared here; whoever unlinks the entry of an object that lives on
// has to do that.
void TreeObject::InvisibleRootRecord::unlink(TreeObject& tree) {
    if (previous != nullptr) previous->next = next;
    if (next != nullptr) next->previous = previous;
    if (tree.first == this) tree.first = next;
    if (tree.last == this) tree.last = previous;
    tree.totalWeight -= weight;
    delete this;
}

// ---- TreeObject
// ----------------------------------------------------------------------------------

TreeObject::TreeObject(Document* document, Blt_Tree token, const String& widgetPath)
    : document(document),
      widgetPath(widgetPath),
      first(nullptr),
      last(nullptr),
      totalWeight(0),
      token(token),
      interp(TclObject::getInterpreter()),
      watchingInterp(false) {
    // With no live interpreter the object starts out in the disposed state: getToken answers null,
    // and since no callback was registered the destructor has none to cancel.
    if (interp == nullptr || Tcl_InterpDeleted(interp)) {
        this->token = nullptr;
        interp = nullptr;
        return;
    }
    Tcl_CallWhenDeleted(interp, interpreterDeleted, this);
    watchingInterp = true;
}

TreeObject::~TreeObject() {
    // Must name the same procedure and client data as the registration. Left registered, the
    // callback would later run on a destroyed object.
    if (watchingInterp) Tcl_DontCallWhenDeleted(interp, interpreterDeleted, this);
    // The rows' objects go while the list is still whole, because an object that dies here takes
    // its own entry out of it. The loop below deletes only what is left.
    rowObjects.clear();
    while (first != nullptr) first->unlink(*this);
    widgetPath = String();
    iconResolver = nullptr;
    columnDataResolver = nullptr;
    labelResolver = nullptr;
    sorter = nullptr;
    visibilityFilter = nullptr;
    document = nullptr;
}

// The interpreter stays allocated until interpreterDeleted has run (its
// deletion waits for every Tcl_Preserve, and our callback nulls `interp`);
// once its deletion has begun its trees are off limits.
Blt_Tree TreeObject::getToken() const {
    if (token == nullptr || interp == nullptr || Tcl_InterpDeleted(interp)) return nullptr;
    return token;
}

void TreeObject::forgetToken() {
    // Nulled before the objects are released, so code that runs as they die already gets null from
    // getToken.
    token = nullptr;
    hiddenRows.clear();
    widgetHiddenRows.clear();
    // Released after the map is empty: nothing can reach a row meanwhile.
    std::unordered_map<unsigned, ObjRef<NodeObject>> released;
    released.swap(rowObjects);
}

// The interpreter frees its trees and their tokens: the tree object lets go
// of the token and of its rows' objects, and leaves the registry.
void TreeObject::interpreterDeleted(ClientData clientData, Tcl_Interp*) {
    auto* treeObject = static_cast<TreeObject*>(clientData);
    // The registry may hold the last reference. Without this one, the erase below could delete the
    // object while its own callback is running.
    ObjRef<TreeObject> keep(treeObject);
    // Tcl has taken the callback off its list by now, so the destructor must not try to cancel it
    // on this interpreter.
    treeObject->watchingInterp = false;
    treeObject->interp = nullptr;
    // Copied first, because forgetToken nulls the field and the token is the registry's key. After
    // an earlier disposal it is already null and the lookup finds nothing, as setTreeObject stores
    // no null key.
    Blt_Tree token = treeObject->token;
    treeObject->forgetToken();
    auto found = registry().find(token);
    // Another tree object may have been registered for the token since; its entry is left alone.
    if (found != registry().end() && found->second.operator->() == treeObject) {
        registry().erase(found);
    }
}

// The pointer carries no reference. A caller that runs code able to remove the row must hold the
// object itself, as setViewRows does.
NodeObject* TreeObject::getRowObject(unsigned serial) const {
    auto found = rowObjects.find(serial);
    return found == rowObjects.end() ? nullptr : found->second.operator->();
}

void TreeObject::setRowObject(unsigned serial, NodeObject* object) {
    if (object == nullptr) {
        auto found = rowObjects.find(serial);
        if (found == rowObjects.end()) return;
        // Keeps the object alive until the entry is erased, so that if this was the last
        // reference, its destructor runs on a consistent map that no longer has the row.
        ObjRef<NodeObject> released(found->second);
        rowObjects.erase(found);
        return;
    }
    rowObjects[serial] = object;
}

// Every pass takes the oldest entry away: through its object's
// removeChildren (which drops it) or, when that left it, directly.
void TreeObject::cleanupInvisibleRoots(int32_t limit) {
    if (limit < 0) return;
    ObjRef<TreeObject> keep(this);
    // With weights 60, 50 and 30 (oldest first) and a limit of 100, the total of 140 loses the 60
    // and the loop stops at 80. A limit of 0 leaves entries of weight 0 in place once the total
    // has reached 0.
    while (totalWeight > limit && first != nullptr) {
        InvisibleRootRecord* oldest = first;
        if (oldest->nodeObject != nullptr) {
            ObjRef<NodeObject> object(oldest->nodeObject);
            object->removeChildren();
        }
        // removeChildren may have deleted the entry, so `oldest` is only compared as a pointer
        // here and used only if it is still at the front. Taking it out in that case is what makes
        // the loop end.
        if (first == oldest) oldest->unlink(*this);
    }
}

int32_t TreeObject::getInvisibleRootCount() const {
    int32_t count = 0;
    for (InvisibleRootRecord* at = first; at != nullptr; at = at->next) ++count;
    return count;
}

void TreeObject::checkInvariants() const {
#ifndef NDEBUG
    int32_t sum = 0;
    const InvisibleRootRecord* before = nullptr;
    for (const InvisibleRootRecord* at = first; at != nullptr; at = at->next) {
        assert(at->previous == before && "invisible roots: broken back link");
        assert(at->weight >= 0 && "invisible roots: negative weight");
        assert((at->nodeObject == nullptr || at->nodeObject->invisibleRootRecord == at) &&
               "invisible roots: the entry's object points elsewhere");
        sum += at->weight;
        before = at;
    }
    // For an empty list `before` is still null, so this also requires `last` to be null.
    assert(last == before && "invisible roots: `last` is not the last entry");
    assert(sum == totalWeight && "invisible roots: totalWeight is not the sum of the weights");
#endif
}

// Changes only the program's mark; the widget hears of it at the next syncHidden or reapplyHidden.
void TreeObject::setMarkedHidden(unsigned serial, bool hidden) {
    if (hidden)
        hiddenRows.insert(serial);
    else
        hiddenRows.erase(serial);
}

void TreeObject::tellWidget(unsigned serial, bool hidden) {
    // Without a widget nothing is sent, though syncHidden has already recorded the row as told.
    // reapplyHidden makes up for this when a widget is bound.
    if (widgetPath.isEmpty()) return;
    TclObject command;
    command << widgetPath << "entry"
            << "configure" << static_cast<unsigned long long>(serial) << "-hide" << hidden;
    command.eval();
}

void TreeObject::syncHidden(unsigned serial) {
    bool marked = hiddenRows.count(serial) != 0;
    bool told = widgetHiddenRows.count(serial) != 0;
    // A row marked and unmarked again between two calls is in neither set, so it costs no command.
    // A row told -hide 1 and unmarked since differs, and gets -hide 0.
    if (marked == told) return;
    // Recorded before the command is evaluated, so a nested call for the same row finds both sets
    // equal and returns.
    if (marked)
        widgetHiddenRows.insert(serial);
    else
        widgetHiddenRows.erase(serial);
    tellWidget(serial, marked);
}

// The row's object is not released here; that is done by setRowObject with null.
void TreeObject::forgetRow(unsigned serial) {
    hiddenRows.erase(serial);
    widgetHiddenRows.erase(serial);
    viewRows.erase(serial);
}

void TreeObject::setViewRows(const std::vector<unsigned>& rows) {
    // Worked out against the old set before it is replaced: going from rows 3 and 4 to rows 4 and
    // 5, only 5 arrives. On the first call nothing arrives, since until then every row counted as
    // in view.
    std::vector<unsigned> arrived;
    if (viewKnown)
        for (unsigned serial : rows)
            if (viewRows.count(serial) == 0) arrived.push_back(serial);
    viewRows = std::unordered_set<unsigned>(rows.begin(), rows.end());
    viewKnown = true;
    // Serials grow with each row made (BLT numbers its nodes so): a row
    // above this one is made after the widget spoke.
    viewNewest = 0;
    // If the highest serial here is 9, a later row 10 counts as in view at once, while row 7 does
    // so only when listed. Only rows with an object are looked at.
    for (const auto& row : rowObjects) viewNewest = std::max(viewNewest, row.first);
    // Runs after the view fields are updated, so isInView already answers true for the row being
    // called. The loop walks a local list, which a nested setViewRows cannot disturb.
    for (unsigned serial : arrived) {
        // Held: the row's code may evaluate Tcl that removes the row.
        _jyx_telva_object::ObjRef<NodeObject> object(getRowObject(serial));
        if (object != nullptr) object->cameIntoView();
    }
}

void TreeObject::reapplyHidden() {
    widgetHiddenRows.clear();
    Blt_Tree tree = getToken();
    if (tree == nullptr) return;
    // A copy, because the loop erases from hiddenRows and the evaluated commands may change the
    // marks too.
    std::vector<unsigned> marked(hiddenRows.begin(), hiddenRows.end());
    for (unsigned serial : marked) {
        if (Blt_TreeGetNode(tree, serial) == nullptr) {
            hiddenRows.erase(serial);
            continue;
        }
        widgetHiddenRows.insert(serial);
        tellWidget(serial, true);
    }
}

// ---- Tree --------------------------------------------------------------------------------------

Tree::Tree(const TreeObject* treeObject) : token(nullptr) {
    if (treeObject == nullptr) return;
    // Held across the whole disposal: setTreeObject drops the registry's reference, and the token
    // still has to be forgotten afterwards.
    token = treeObject->getToken();
    widgetPath = treeObject->widgetPath;
}

Tree Tree::ofDocument(Document* document) {
    if (document == nullptr) return Tree();
    auto* model = document->getModel(Interfaces::Tree);
    if (model == nullptr) return Tree();
    return Tree(model->getTree(), model->getString());
}

Blt_TreeNode Tree::getRoot(Blt_Tree token) {
    return token == nullptr ? nullptr : Blt_TreeRootNode(token);
}

TreeObject* Tree::getTreeObject() const {
    if (token == nullptr) return nullptr;
    auto found = registry().find(token);
    if (found == registry().end()) return nullptr;
    TreeObject* treeObject = found->second;
    // An entry whose tree object no longer answers this token, for instance because its
    // interpreter is being deleted, counts as absent.
    return treeObject->getToken() == token ? treeObject : nullptr;
}

void Tree::setTreeObject(TreeObject* treeObject) {
    Blt_TreeNode root = getRoot(token);
    if (root == nullptr) return;
    if (getTreeObject() == treeObject) return;
    if (treeObject == nullptr) {
        auto found = registry().find(token);
        if (found != registry().end()) {
            // Delays the release until the entry is out of the map, so a destructor run by it
            // cannot meet a half-erased entry.
            ObjRef<TreeObject> released(found->second);
            registry().erase(found);
        }
    } else {
        registry()[token] = treeObject;
    }
    long address = static_cast<long>(reinterpret_cast<uintptr_t>(treeObject));
    Node(*this, root).setNodeData(kTreeObjectKey, TclObject(address));
}

Document* Tree::getDocument() const {
    TreeObject* treeObject = getTreeObject();
    return treeObject == nullptr ? nullptr : treeObject->document.operator->();
}

NodeObject* Tree::getRootNodeObject() const { return Node(*this, getRoot(token)).getNodeObject(); }

void Tree::setRootNodeObject(NodeObject* object) {
    Node(*this, getRoot(token)).setNodeObject(object);
}

namespace {

// A strategy slot of the tree object: nothing without tree object or when
// the value is already there.
template <class T>
void setSlot(TreeObject* treeObject, ObjRef<T> TreeObject::*slot, T* value) {
    if (treeObject == nullptr) return;
    // The pointer to member picks the field, so one template serves all five strategies.
    ObjRef<T>& held = treeObject->*slot;
    if (held.operator->() == value) return;
    held = value;
}

template <class T>
T* getSlot(TreeObject* treeObject, ObjRef<T> TreeObject::*slot) {
    return treeObject == nullptr ? nullptr : (treeObject->*slot).operator->();
}

}  // namespace

IconResolver* Tree::getIconResolver() const {
    return getSlot(getTreeObject(), &TreeObject::iconResolver);
}
void Tree::setIconResolver(IconResolver* resolver) {
    setSlot(getTreeObject(), &TreeObject::iconResolver, resolver);
}
Sorter* Tree::getSorter() const { return getSlot(getTreeObject(), &TreeObject::sorter); }
void Tree::setSorter(Sorter* sorter) { setSlot(getTreeObject(), &TreeObject::sorter, sorter); }
VisibilityFilter* Tree::getVisibilityFilter() const {
    return getSlot(getTreeObject(), &TreeObject::visibilityFilter);
}
void Tree::setVisibilityFilter(VisibilityFilter* filter) {
    setSlot(getTreeObject(), &TreeObject::visibilityFilter, filter);
}
LabelResolver* Tree::getLabelResolver() const {
    return getSlot(getTreeObject(), &TreeObject::labelResolver);
}
void Tree::setLabelResolver(LabelResolver* resolver) {
    setSlot(getTreeObject(), &TreeObject::labelResolver, resolver);
}
ColumnDataResolver* Tree::getColumnDataResolver() const {
    return getSlot(getTreeObject(), &TreeObject::columnDataResolver);
}
void Tree::setColumnDataResolver(ColumnDataResolver* resolver) {
    setSlot(getTreeObject(), &TreeObject::columnDataResolver, resolver);
}

void Tree::disposeTree() {
    Blt_TreeNode root = getRoot(token);
    if (root == nullptr) return;
    ObjRef<TreeObject> treeObject(getTreeObject());
    Node rootRow(*this, root);
    // Rows go first, while the tree object is still registered and getTreeObject can find it; only
    // then is the root's object detached and the registration dropped.
    rootRow.removeChildren();
    rootRow.setNodeObject(nullptr);
    setTreeObject(nullptr);
    // Objects that still hold the tree object get a null token from here on.
    if (treeObject != nullptr) treeObject->forgetToken();
}

// ---- Tree documents
// ------------------------------------------------------------------------------

_jyx_telva_object::ModelID<_jyx_telva_document::tcl::BltTreeModel> Interfaces::Tree;
_jyx_telva_object::ModelID<_jyx_telva_document::tcl::ListVariableModel>
    Interfaces::CurrentSelection;
_jyx_telva_object::ModelID<_jyx_telva_document::tcl::IntegerVariableModel>
    Interfaces::TreeRebuildEvent;
_jyx_telva_object::ModelID<_jyx_telva_document::tcl::StringVariableModel>
    Interfaces::TreeTableWidget;

void Interfaces::getNodes(Blt_Tree token, const String& widgetPath,
                          _jyx_telva_utl::InIterator<int>& numbers,
                          _jyx_telva_utl::OutIterator<NodeObject*>& objects) {
    if (token == nullptr || widgetPath.isNull()) return;
    dynamic_tree::Tree tree(token, widgetPath);
    int number = 0;
    // Objects come out in the order of the numbers, and a repeated number pushes its object again.
    // Numbers without a row or object leave no gap: 4, 99, 7 with no row 99 gives at most two
    // objects.
    while (numbers.read(number)) {
        Blt_TreeNode node = Node::getNodeById(token, number);
        if (node == nullptr) continue;
        if (NodeObject* object = Node(tree, node).getNodeObject()) objects.push(object);
    }
}

DynamicTreeDeleter* DynamicTreeDeleter::singleton() {
    static std::atomic<uint32_t> state{0};
    // The holder is not deleted, so its reference keeps the instance alive and the returned
    // pointer stays valid for the rest of the process.
    static ObjRef<DynamicTreeDeleter>* holder = nullptr;
    _jyx_telva_utl::impl::createOnce(
        state, holder, [] { return new ObjRef<DynamicTreeDeleter>(new DynamicTreeDeleter); });
    return *holder;
}

void DynamicTreeDeleter::removeDocument(Document* document) {
    // A null document, or one without the model, yields a Tree with a null token, for which
    // disposeTree finds no root and returns.
    dynamic_tree::Tree::ofDocument(document).disposeTree();
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
