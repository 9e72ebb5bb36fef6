// Variable objects: nodes, roots, updates and the fetching of children (see
// VarObj.h).
#include "gdb/VarObj.h"

#include <cstring>

#include "gdb/Interpreters.h"
#include "utl/Exception.h"

namespace _jyx_telva_gdb {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// A missing element gives a null String and a present but empty one gives "", so the two stay
// distinguishable in the record.
String textAt(const TclObject& record, int position) {
    TclObject element = record.getElement(position);
    return element.isNull() ? String() : String(element.getString());
}

// Tcl has no null value, so a null text becomes an empty element and the positions after it in a
// list stay put.
TclObject textOrEmpty(const String& text) { return TclObject(text.isNull() ? "" : text.c_str()); }

// A process-unique debugger name with the prefix "v2varobj".
String newName() {
    TclObject command;
    command.makeEmptyList();
    command << "::Utilities::createUniqueIdentifier"
            << "v2varobj";
    return String(command.eval_ex().getString());
}

}  // namespace

// ---- Records ---------------------------------------------------------------------------

VarObj::VarObjData::VarObjData()
    : position4Flag(1), position5Flag(false), position6Integer(-1), position7Long(0) {}

VarObj::VarObjData::VarObjData(const TclObject& record)
    : name(textAt(record, 0)),
      expression(textAt(record, 1)),
      format(textAt(record, 2)),
      position3Text(textAt(record, 3)),
      position4Flag(1),
      position4Text(textAt(record.getElement(4), 1)),
      position5Flag(record.getElement(5).getBoolean(false)),
      position6Integer(record.getElement(6).getInteger(-1)),
      position7Long(record.getElement(7).getLong(0)),
      position8Text(textAt(record, 8)) {
    // The negation of the first element of position 4, when it is a boolean.
    int flag = record.getElement(4).getElement(0).getBooleanIfPossible();
    // A first element of 1 stores 0 and one of 0 stores 1. A negative result means it was no
    // boolean, and the 1 set above stays.
    if (flag >= 0) position4Flag = flag ? 0 : 1;
}

// ---- Nodes -----------------------------------------------------------------------------

VarObj::VarObj(VarObj* parent, VarObj* root, const VarObjData& data)
    : data(data), parent(parent), root(root != nullptr ? root : this), childrenFetched(false) {}

VarObj::~VarObj() {}

// Yields null once the weak reference has lost its root, so callers must test the result before
// using it.
RootVarObj* VarObj::getRoot() const { return dynamic_cast<RootVarObj*>(root.operator->()); }

void VarObj::dispatch(Visitor& visitor) {
    // Holds the node until leave has run, even if the visitor drops the last other reference to
    // it.
    ObjRef<VarObj> self(this);
    visitor.enter(this);
    // A copy: a visitor may make the tree change.
    std::vector<ObjRef<VarObj>> nodes(children);
    for (const auto& child : nodes) child->dispatch(visitor);
    visitor.leave(this);
}

bool VarObj::isValueReady() const { return getRoot() != nullptr; }

bool VarObj::isValueMeaningful() const {
    RootVarObj* top = getRoot();
    return top != nullptr && top->areValuesMeaningful();
}

// Walks fetched children only and never asks the debugger. With path {a b} and depth 0 it steps to
// child a, then to its child b, and returns b because element 2 is missing. An empty element also
// ends the walk, so {a {} b} gives a.
VarObj* VarObj::findDescendant(const TclObject& path, int depth) {
    VarObj* node = this;
    // A loop rather than recursion: paths are as long as the data makes them.
    for (;;) {
        TclObject component = path.getElement(depth);
        if (component.isNull() || component.isEmpty()) return node;
        String wanted(component.getString());
        VarObj* next = nullptr;
        for (const auto& child : node->children) {
            if (child->data.expression == wanted) {
                next = child;
                break;
            }
        }
        if (next == nullptr) return nullptr;
        node = next;
        ++depth;
    }
}

void VarObj::getChildren(_jyx_telva_utl::OutIterator<VarObj*>& collector) {
    ObjRef<VarObj> self(this);
    // Children already fetched are handed out without the session checks below, so they stay
    // available while the debugger is busy.
    if (!childrenFetched) {
        RootVarObj* top = getRoot();
        if (top == nullptr) return;
        VarObjSession* session = top->getSession();
        if (session == nullptr || !session->isAlive() || !session->isTargetAlive() ||
            session->isBusy() || session->isIpcBusy()) {
            return;
        }
        // Built as a Tcl list so that the name stays one argument whatever characters it holds.
        TclObject request;
        request.makeEmptyList();
        request << debugger::getVarObjChildren << textOrEmpty(data.name);
        // Waits in a nested event loop; updates of this tree may arrive.
        TclObject reply = session->call_ex(request, true);
        // Set only after the call has returned: if it throws, the node stays unfetched and a later
        // call asks again.
        childrenFetched = true;
        // Another fetch of this node may have completed during the wait; without clearing, its
        // children would appear twice.
        children.clear();
        int count = reply.getElementCount();
        for (int i = 0; i < count; ++i) {
            children.push_back(
                ObjRef<VarObj>(new VarObj(this, top, VarObjData(reply.getElement(i)))));
        }
    }
    // Iterates over a copy that holds the children, because the collector may run code that
    // changes this node's list.
    std::vector<ObjRef<VarObj>> nodes(children);
    for (const auto& child : nodes) collector.push(child);
}

// The old children belong to the old record, so they go with it and the next getChildren fetches
// anew.
void VarObj::replaceData(const VarObjData& newData) {
    data = newData;
    children.clear();
    childrenFetched = false;
}

// ---- Roots -----------------------------------------------------------------------------

_jyx_telva_object::InterfaceID RootVarObj::ID;

VarObjSession::~VarObjSession() {}

RootVarObjListener::~RootVarObjListener() {}

RootVarObj::RootVarObj(VarObjSession* session, LifeTime lifeTime, const String& expression,
                       const String& format, const String& extra, bool meaningful)
    : VarObj(nullptr, nullptr, VarObjData()),
      session(session),
      temporary(lifeTime == Temporary),
      extra(extra.isNull() ? String("") : extra),
      valuesMeaningful(meaningful),
      requestPending(true) {
    // The name and the texts are set here because data belongs to the base class, which starts
    // with a default record. A failure to make the name leaves no root constructed.
    data.name = newName();
    data.expression = expression;
    data.format = format;
    data.position6Integer = 0;
}

RootVarObj::RootVarObj(VarObjSession* session, LifeTime lifeTime, const String& expression,
                       const String& format)
    : RootVarObj(session, lifeTime, expression, format, String(""), false) {}

RootVarObj::RootVarObj(VarObjSession* session, LifeTime lifeTime, const String& expression,
                       const String& format, const String& extra)
    : RootVarObj(session, lifeTime, expression, format, extra, true) {}

RootVarObj::~RootVarObj() {}

// Name, lifetime and children are not saved. Null texts are written as empty ones, and restore
// reads the three elements in this same order.
TclObject RootVarObj::save() const {
    TclObject saved;
    saved.makeEmptyList();
    saved << textOrEmpty(data.expression) << textOrEmpty(data.format) << textOrEmpty(extra);
    return saved;
}

RootVarObj* RootVarObj::restore(const TclObject& saved, VarObjSession* session) {
    return new RootVarObj(session, Permanent, String(saved.getElement(0).getString()),
                          String(saved.getElement(1).getString()),
                          String(saved.getElement(2).getString()));
}

bool RootVarObj::equal(const RootVarObj* other) const {
    if (other == this) return true;
    if (other == nullptr) return false;
    // Sessions are compared by identity, not by content. The meaningful and pending flags do not
    // count either.
    return session.operator->() == other->session.operator->() && temporary == other->temporary &&
           extra == other->extra && data.expression == other->data.expression &&
           data.format == other->data.format;
}

bool RootVarObj::isForSmallHelp() const {
    return !data.name.isNull() && strncmp(data.name.c_str(), "v2sh", 4) == 0;
}

void RootVarObj::bePermanent() {
    if (!temporary) return;
    // Cleared before the notification, so whoever reads the session's roots in response already
    // sees this one as permanent.
    temporary = false;
    if (session != nullptr) session->notifyVarObjListChanged();
}

void RootVarObj::invalidateTree() {
    // A listener may drop the last other reference to this root while it is being notified.
    ObjRef<RootVarObj> self(this);
    notifyListeners(RootVarObjListener::Event());
}

void RootVarObj::updateTree(const TclObject& reply) {
    ObjRef<RootVarObj> self(this);
    long long number = 0;
    // The null interpreter keeps a failed conversion from leaving an error message, since a list
    // of records is an expected reply here.
    if (!reply.isNull() &&
        TclObject::_GetWideIntFromObj(nullptr, reply.getTclObj(), &number) == TCL_OK &&
        number == -1) {
        valuesMeaningful = false;
    } else {
        valuesMeaningful = true;
        int count = reply.getElementCount();
        for (int i = 0; i < count; ++i) {
            VarObjData record(reply.getElement(i));
            TclObject split;
            // A record named r.a.b splits into {r a b}; the root's own part is dropped and {a b}
            // is looked up. A record named just r leaves the path empty, which finds this root
            // itself.
            split << "split" << textOrEmpty(record.name) << ".";
            TclObject components = split.eval();
            TclObject below;
            below.makeEmptyList();
            if (components.getElementCount() > 1) {
                below.replaceElements(0, 0, components, 1, components.getElementCount());
            }
            VarObj* node = findDescendant(below, 0);
            // Order within a reply matters: replacing r.a drops its children, so a later record
            // for r.a.b finds no node and is skipped, while the reverse order applies both.
            if (node != nullptr) node->replaceData(record);
        }
    }
    // Sent after the loop, so listeners see the tree with every record of the reply handled.
    notifyListeners(RootVarObjListener::Event());
}

}  // namespace _jyx_telva_gdb
