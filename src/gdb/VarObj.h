// Variable objects: expressions of the debugged program that the debugger
// evaluates and keeps up to date, with the trees of their members.
//
// A RootVarObj is one watched expression; a VarObj is a node of its tree (a
// structure's field, an array's element, a pointer's target). The debugger
// session (GdbSession.h) owns the roots, sends their creation requests,
// routes the debugger's update replies to them and saves and restores them.
// A root sees its session only as a VarObjSession (below): the few
// questions and requests a tree makes of the debugger that owns it.
//
// The record of a node, as the debugger sends it (a Tcl list; positions
// beyond 8 are ignored, a missing or unreadable one reads as its default;
// v2home/tcl/gdb/varobjs.tcl says what the debugger side writes):
//
//   position  field            read as                          default
//   0         name             text: the debugger's name; a     null
//                              child's is its parent's, ".",
//                              and the child's expression
//   1         expression       text; for a child the component  null
//                              its parent finds it by
//   2         format           text ("natural" for the watch    null
//                              command's roots)
//   3         position3Text    text                             null
//   4         position4Flag    1 when the first element of the  1
//                              position reads false, 0 when
//                              true (the negation is stored)
//             position4Text    its second element               null
//   5         position5Flag    boolean                          false
//   6         position6Integer integer                          -1
//   7         position7Long    long                             0
//   8         position8Text    text                             null
//
// Only `name` and `expression` mean something to this program (they locate
// nodes); the rest is stored and handed to visitors as it came.
//
// Lifetimes: a root holds its session strongly, and the session holds its
// roots strongly; the session breaks that cycle when it removes a root. A
// node holds its children strongly and its parent and root weakly, so a
// tree lives as long as its root and a node's children as long as it.
// Children exist from a successful fetch (getChildren) until an update that
// replaces their parent's record.
//
// Re-entry: getChildren asks the debugger and waits for the answer in a
// nested event loop, in which update replies for the same tree may arrive.
// Main thread only.
#ifndef GDB_VAROBJ_H
#define GDB_VAROBJ_H

#include <vector>

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_gdb {

class RootVarObj;

// What a root and its nodes ask of the debugger session that owns them
// (GdbSession is the one): whether a fetch of children may be sent now, the
// fetch itself, and the news that the session's list of roots changed.
class VarObjSession : public _jyx_telva_object::DefaultObject {
  public:
    ~VarObjSession() override;

    virtual bool isAlive() const = 0;
    virtual bool isTargetAlive() const = 0;
    virtual bool isBusy() const = 0;
    virtual bool isIpcBusy() const = 0;
    // Sends `expression` and returns the debugger's reply (waiting for it in
    // a nested event loop when `wait`); a refused or failed call throws.
    virtual _jyx_telva_tcl::utl::TclObject call_ex(const _jyx_telva_tcl::utl::TclObject& expression,
                                                   bool wait) const = 0;
    // A root of the session became permanent: the session's listeners hear
    // that its list of roots changed.
    virtual void notifyVarObjListChanged() = 0;
};

class VarObj : public _jyx_telva_object::DefaultObject {
  public:
    // One node's record (the table at the top); copies share the texts.
    struct VarObjData {
        // The defaults of every field.
        VarObjData();
        // The record parsed from the debugger's list.
        explicit VarObjData(const _jyx_telva_tcl::utl::TclObject& record);

        _jyx_telva_utl::String name;
        _jyx_telva_utl::String expression;
        _jyx_telva_utl::String format;
        _jyx_telva_utl::String position3Text;
        int position4Flag;
        _jyx_telva_utl::String position4Text;
        bool position5Flag;
        int position6Integer;
        long position7Long;
        _jyx_telva_utl::String position8Text;
    };

    // Called with each node of a walk: `enter` before its children, `leave`
    // after them.
    class Visitor {
      public:
        virtual ~Visitor() {}
        virtual void enter(VarObj* node) = 0;
        virtual void leave(VarObj* node) = 0;
    };

    // A child of `parent` (null for a root) in the tree of `root` (null: the
    // node is its own root), with the record `data`.
    VarObj(VarObj* parent, VarObj* root, const VarObjData& data);
    ~VarObj() override;

    // enter(this), dispatch on every fetched child in order, leave(this).
    // Never asks the debugger.
    virtual void dispatch(Visitor& visitor);

    // True while the node's root is alive.
    bool isValueReady() const;
    // The root's valuesMeaningful; false when the root is gone.
    bool isValueMeaningful() const;

    // The node reached from this one by the expressions of `path` (a Tcl
    // list) from element `depth` on: this node when that element is missing
    // or empty; else the first fetched child whose expression is that
    // element, followed on with depth + 1; null when no child matches.
    VarObj* findDescendant(const _jyx_telva_tcl::utl::TclObject& path, int depth);
    // Pushes the children into `collector`, fetching them from the debugger
    // first when they have not been since the record last changed. The
    // fetch needs a live root whose session is alive, with a live target,
    // not busy and not in a remote call; otherwise nothing is pushed and a
    // later call tries again. A refused or failed fetch throws the
    // session's Exception and leaves the node unfetched.
    void getChildren(_jyx_telva_utl::OutIterator<VarObj*>& collector);

    const VarObjData& getData() const { return data; }
    const _jyx_telva_utl::String& getName() const { return data.name; }
    const _jyx_telva_utl::String& getExpression() const { return data.expression; }
    bool areChildrenFetched() const { return childrenFetched; }
    // The parent (null for a root or once it is gone).
    VarObj* getParent() const { return parent; }
    // The root of the tree (null once it is gone).
    RootVarObj* getRoot() const;
    int getChildCount() const { return int(children.size()); }
    VarObj* getChild(int index) const { return children[index]; }

    // Replaces the record, drops the children and marks them unfetched (an
    // update of the tree, RootVarObj::updateTree).
    void replaceData(const VarObjData& newData);

  protected:
    VarObjData data;

  private:
    _jyx_telva_object::WeakObjRef<VarObj> parent;
    _jyx_telva_object::WeakObjRef<VarObj> root;
    std::vector<_jyx_telva_object::ObjRef<VarObj>> children;
    bool childrenFetched;
};

// A listener of one root's changes.
class RootVarObjListener : public _jyx_telva_object::DefaultObject {
  public:
    struct Event {};
    ~RootVarObjListener() override;
    virtual void fire(const Event& event) = 0;
};

class RootVarObj : public VarObj, public _jyx_telva_object::Model<RootVarObjListener> {
  public:
    enum LifeTime { Temporary = 0, Permanent = 1 };

    // The identifier of root variable objects as models (nothing looks roots
    // up by it yet).
    static _jyx_telva_object::InterfaceID ID;

    // A new root of `session` (held strongly; may be null) for `expression`
    // in `format`, named by ::Utilities::createUniqueIdentifier "v2varobj"
    // (whose failure is thrown). Its values are not meaningful until the
    // first update; its request is pending.
    RootVarObj(VarObjSession* session, LifeTime lifeTime, const _jyx_telva_utl::String& expression,
               const _jyx_telva_utl::String& format);
    // The same with the fourth text of the request (null: empty); its values
    // count as meaningful from the start (a restored root).
    RootVarObj(VarObjSession* session, LifeTime lifeTime, const _jyx_telva_utl::String& expression,
               const _jyx_telva_utl::String& format, const _jyx_telva_utl::String& extra);
    ~RootVarObj() override;

    // The saved form: {expression format extra}.
    _jyx_telva_tcl::utl::TclObject save() const;
    // A new permanent root of `session` from a saved form (positions 0 to
    // 2; missing ones empty), with a fresh name.
    static RootVarObj* restore(const _jyx_telva_tcl::utl::TclObject& saved, VarObjSession* session);
    // This root itself; or, for another one, the same session, lifetime,
    // extra, expression and format (names, data and children aside). False
    // for null.
    bool equal(const RootVarObj* other) const;
    // The debugger name begins with "v2sh": sent by the small-help road.
    bool isForSmallHelp() const;
    // A temporary root becomes permanent and, with a session, the session
    // is told (notifyVarObjListChanged). Nothing for a permanent one.
    void bePermanent();
    // Tells the live listeners once; changes nothing.
    void invalidateTree();
    // Takes the debugger's update reply for this root: "-1" (the integer)
    // makes the values not meaningful; anything else makes them meaningful
    // and each of its records replaces the node it names (found below this
    // root by the name's components after the first; a record naming no
    // fetched node is ignored), dropping that node's children. Then the
    // listeners hear of it once.
    void updateTree(const _jyx_telva_tcl::utl::TclObject& reply);
    // Always true.
    bool areValuesReady() const { return true; }

    VarObjSession* getSession() const { return session; }
    bool isTemporary() const { return temporary; }
    const _jyx_telva_utl::String& getExtra() const { return extra; }
    const _jyx_telva_utl::String& getFormat() const { return data.format; }
    bool areValuesMeaningful() const { return valuesMeaningful; }
    bool isRequestPending() const { return requestPending; }
    void setRequestPending(bool pending) { requestPending = pending; }

  private:
    RootVarObj(VarObjSession* session, LifeTime lifeTime, const _jyx_telva_utl::String& expression,
               const _jyx_telva_utl::String& format, const _jyx_telva_utl::String& extra,
               bool meaningful);

    _jyx_telva_object::ObjRef<VarObjSession> session;
    bool temporary;
    _jyx_telva_utl::String extra;
    bool valuesMeaningful;
    bool requestPending;
};

}  // namespace _jyx_telva_gdb

#endif  // GDB_VAROBJ_H
