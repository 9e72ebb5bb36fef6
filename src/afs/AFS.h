// Browsable namespaces: nodes whose children are made on demand, and the
// root object of one namespace.
//
// Every object tree the program lets users browse by path (the elaborated
// design with the data reachable from it, the tree of model libraries) is
// built of AFSNode objects under one AFS. A concrete node class says how to
// make its children (createAFSChildren) and how a path element selects among
// them (getAFSChild, getAFSChildrenWithWildcards); this base caches the
// children, walks trees and follows paths.
//
// Lifetime (the object model's rules, object/Object.h):
//
//   node        held by its parent's children list (a plain strong count,
//               no lock override) and by users. Locking a node also locks
//               the list that holds it, so a held node keeps its siblings,
//               its parent (the node locks its parent for its whole life)
//               and every ancestor with its siblings alive.
//   children    referred to weakly by the node: a list nobody locks is
//   list        finalized at the next finalization pass, releasing its
//               nodes. The next getAFSChildren then makes a new list with
//               new node objects. Code that needs the same child objects
//               across passes holds one of them.
//   namespace   referred to weakly by every node; a node of a dead
//               namespace answers as if it had none.
//
// The children list has three states: none yet, alive, dead. The first and
// the last behave alike: getAFSChildren makes a fresh list,
// getAFSChildrenWithoutCreation sees nothing.
//
// Lookups by name (getAFSChildrenByName) go through an index of the list:
//   1. A list has no index until it holds at least kIndexedChildren nodes
//      and is searched by name a second time; the first search walks it,
//      so a list looked up once costs no more than before.
//   2. The index maps every lookup name of a child (getAFSLookupNames) to
//      the children that have it, in list order; the children that cannot
//      tell their names are kept apart and asked for every name. A search
//      feeds the union of the two in list order.
//   3. It lives and dies with its list. An append (addAFSChild, or a
//      sorted insertion or replacement that lands at the end) enters the
//      new child; any other change drops the index and forgets the
//      search, so the next search walks the list again (step 1).
//   4. Memory: one entry per lookup name per child, a few per child.
// The index assumes that a node's lookup names stay the same while it is
// in the list, and that reading them changes no children list.
//
// Sequences of nodes go to a caller's Collector (utl/Collector.h): a false
// from `collect` stops the producer, which then answers false itself; a
// producer that ran to the end answers true. Nothing here gathers
// intermediate results.
//
// Paths are Tcl lists of {kind name} elements (syntax and parser in
// afs/AFSSession.h). Everything runs on the main thread; only the reference
// counts are atomic. Nothing here reports errors: lookups answer null or
// feed nothing.
#ifndef AFS_AFS_H
#define AFS_AFS_H

#include <memory>
#include <vector>

#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {
class Handle;
}
namespace afs {

class AFS;
class AFSNode;
class AFSSession;

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// The receiver of node sequences.
typedef _jyx_telva_utl::Collector<const AFSNode*> AFSNodeCollector;

// A parsed path: a Tcl list of AFSPathElement values, matched with wildcards.
class AFSPath : public TclObject {
  public:
    using TclObject::TclObject;
    AFSPath() {}
    AFSPath(const TclObject& value) : TclObject(value) {}
};
// A path resolved by literal names.
class AFSConcretePath : public TclObject {
  public:
    using TclObject::TclObject;
    AFSConcretePath() {}
    AFSConcretePath(const TclObject& value) : TclObject(value) {}
};
// One element of a path: the two-element list {kind name}; an empty kind
// means any kind.
class AFSPathElement : public TclObject {
  public:
    using TclObject::TclObject;
    AFSPathElement() {}
    AFSPathElement(const TclObject& value) : TclObject(value) {}
};
// One element of a concrete path.
class AFSConcretePathElement : public TclObject {
  public:
    using TclObject::TclObject;
    AFSConcretePathElement() {}
    AFSConcretePathElement(const TclObject& value) : TclObject(value) {}
};

// The order of sorted insertion (addSortedAFSChild). The base answers true
// for every pair, so with it every insertion appends.
class AFSComparator {
  public:
    virtual ~AFSComparator() {}
    // Whether `a` sorts before `b`.
    virtual bool less(const AFSNode* a, const AFSNode* b) const;
};

// A node's children list: the children held in list order, and the index
// of the lookups by name (see the top). Only AFSNode reaches its insides.
class AFSChildrenList : public _jyx_telva_object::CachedObjectList<const AFSNode> {
  public:
    AFSChildrenList();
    // Drops the index, then releases the children in list order.
    ~AFSChildrenList() override;

  private:
    friend class AFSNode;
    class NameIndex;

    // Forgets the index and that the list was searched.
    void dropIndex();
    // Enters `child`, just appended, in the index when there is one; when
    // reading its names throws, the index is dropped and the exception
    // passes on.
    void indexAppended(const AFSNode* child);

    std::unique_ptr<NameIndex> index;  // null until made (see the top)
    bool searched;                     // searched by name since the last drop
    bool dropped;                      // dropped since the index build began
    bool indexing;                     // an index is being made
};

// One node of a browsable namespace.
class AFSNode : public _jyx_telva_object::CacheableObject {
  public:
    typedef AFSChildrenList ChildrenList;

    // The fewest children a list needs to be indexed by name.
    static constexpr size_t kIndexedChildren = 16;

    // A node under `parent` (may be null): the parent's live children list
    // becomes the cache link, the parent's live namespace the namespace link,
    // and the parent is locked for the node's life. A node without a parent
    // has no links; a root sets its namespace with setAFS.
    explicit AFSNode(const AFSNode* parent);
    // Releases the children reference, unlocks the parent, releases the
    // namespace link and the cache link.
    ~AFSNode() override;

    // ---- What a concrete node class supplies ------------------------------

    // The child that `element` names, or null.
    virtual const AFSNode* getAFSChild(const AFSConcretePathElement& element) const = 0;
    // Feeds every child that `element` matches to `collector`; its verdict.
    virtual bool getAFSChildrenWithWildcards(const AFSPathElement& element,
                                             AFSNodeCollector& collector) const = 0;
    // The node whose children stand in for this node's in user views, or
    // null (the base).
    virtual const AFSNode* getAFSTransparentReplacement() const;
    // Whether tree walks report and enter this node (the base: true).
    virtual bool isAFSTraversable() const;
    // Makes this node's children, each with this node as parent, and adds
    // them in list order with addAFSChild, addSortedAFSChild or
    // replaceAFSChild.
    virtual void createAFSChildren() const = 0;
    // The node as a handle of the design namespace, or null (the base): the
    // finders and filters ask every child, and a dynamic_cast down a tree
    // with a virtual base would cost them more than the name match.
    virtual const systemc::Handle* getAFSHandle() const;
    // Appends to `names` every name under which a lookup by name in the
    // parent's children may select this node (repeats allowed; null texts
    // are left out) and answers true; false when the node cannot tell, so
    // that every such lookup asks it (the base).
    virtual bool getAFSLookupNames(std::vector<String>& names) const;

    // ---- Children ----------------------------------------------------------

    // Feeds the children in list order, making the list (and the children,
    // through createAFSChildren) when there is no live one. What
    // createAFSChildren throws passes through, and the list it was filling
    // is dropped: the next call makes the children again.
    bool getAFSChildren(AFSNodeCollector& collector) const;
    // Feeds, in list order, the children that a lookup of the literal
    // `name` (null: the empty name) has to ask: those whose lookup names
    // hold exactly that text, and those that cannot tell their names. The
    // others are left out: a lookup that selects by lookup names alone
    // finds what it would find among all the children. The list is made
    // as by getAFSChildren; a small list, and a list's first search since
    // it was made or last changed other than by an append, feed every
    // child (see the top). The nodes fed are held for the walk; children
    // the collector appends meanwhile are fed by a walk of every child,
    // not by a walk of the index.
    bool getAFSChildrenByName(const String& name, AFSNodeCollector& collector) const;
    // Feeds the children only when a live list exists; otherwise nothing
    // (true).
    bool getAFSChildrenWithoutCreation(AFSNodeCollector& collector) const;
    // Feeds the children, then, when that ran to the end and the node has a
    // transparent replacement other than itself, the replacement's children.
    bool getAFSUserFriendlyChildren(AFSNodeCollector& collector) const;

    // The add and replace operations need the children list: they are for
    // createAFSChildren (which runs with a new list) and for code that holds
    // one of the children. Without a list they do nothing.

    // Appends `child` to the children list.
    void addAFSChild(const AFSNode* child) const;
    // Inserts `child` in the comparator's order: appended when the list is
    // empty or the last entry sorts before it; otherwise before the first
    // entry that it sorts before, or appended. Equal entries stay in front.
    void addSortedAFSChild(const AFSNode* child, const AFSComparator& comparator) const;
    // The place addSortedAFSChild finds, looked for from the end: after the
    // last entry that `child` does not sort before. The two agree whenever
    // "child sorts before the entry" turns from false to true at most once
    // along the list, as in the container roots' orders; a child that
    // belongs near the end (the next element of a container) then costs
    // the entries after it instead of the whole list.
    void addSortedAFSChildFromEnd(const AFSNode* child, const AFSComparator& comparator) const;
    // Nothing when the two are equal; appends `replacement` when `old` is
    // null; otherwise the first entry holding `old` (if any) is removed for
    // a null replacement or made to hold the replacement in its place.
    void replaceAFSChild(const AFSNode* old, const AFSNode* replacement) const;

    // ---- Paths and walks ---------------------------------------------------

    // Follows getAFSChild element by element; the first null is the result.
    // The empty path gives this node.
    const AFSNode* getAFSDescendant(const AFSConcretePath& path) const;
    // Feeds every node that the elements of `path` from `index` on select
    // under this node, depth first (every match under the first matching
    // child before the second child); with no elements left, this node.
    bool getAFSDescendantsWithWildcards(const AFSPath& path, unsigned index,
                                        AFSNodeCollector& collector) const;
    bool getAFSDescendantsWithWildcards(const AFSPath& path, AFSNodeCollector& collector) const {
        return getAFSDescendantsWithWildcards(path, 0, collector);
    }
    // Pre-order walk of the subtree: a node that is not traversable is
    // skipped (true); `visit` refusing a node stops the walk (false);
    // `descend` refusing a node leaves its children out (true). Children
    // lists are made as the walk enters nodes.
    bool traverseAFSTree(AFSNodeCollector& descend, AFSNodeCollector& visit) const;

    // ---- Links ---------------------------------------------------------------

    // The parent node; null for a root.
    const AFSNode* getAFSParent() const { return parent; }
    // The namespace, or null when there is none or it is gone.
    const AFS* getAFS() const { return afs; }

    // Walks step 1 to 4 of traverseAFSTree over the children of a node.
    class TraverseAdaptor;
    // The collector of one level of getAFSDescendantsWithWildcards.
    class AFSDescendantFinderWithWildcards;

  protected:
    // Sets the namespace link of a root node.
    void setAFS(const AFS* root) const { afs = root; }

  private:
    // The live children list, or null (a dead one is released on the way).
    ChildrenList* liveChildren() const;
    // The live children list, made and filled by createAFSChildren when
    // there is none; null when the creation dropped it.
    ChildrenList* madeChildren() const;
    // Makes the index of `list` (see the top); nothing when the list
    // changed other than by appends meanwhile.
    void indexChildren(ChildrenList* list) const;

    mutable _jyx_telva_object::ConstWeakObjRef<AFS> afs;
    _jyx_telva_object::ConstObjRef<AFSNode> parent;
    mutable _jyx_telva_object::WeakObjRef<ChildrenList> children;
};

// The root object of one namespace.
class AFS : public virtual _jyx_telva_object::DefaultObject {
  public:
    // Sets the path expressions (afs/AFSSession.h) and no default parser.
    AFS();
    ~AFS() override;

    // The root node, or null.
    virtual const AFSNode* getAFSRootNode() const = 0;
    // A new filter (owned by the caller) that passes on to `next` only the
    // nodes whose kind is among `kinds` (the -kind values), or null when no
    // filtering is needed.
    virtual AFSNodeCollector* createAFSKindsFilter(const TclObject& kinds,
                                                   AFSNodeCollector* next) const = 0;
    // The same for the -name values.
    virtual AFSNodeCollector* createAFSNamesFilter(const TclObject& names,
                                                   AFSNodeCollector* next) const = 0;
    // A new stage (owned by the caller) for the descent of a -tree walk that
    // keeps only `kinds`: false, without asking `next`, for a node whose
    // subtree can hold none of them; otherwise `next`'s answer. Null when
    // the namespace cannot tell (the base).
    virtual AFSNodeCollector* createAFSKindsDescentFilter(const TclObject& kinds,
                                                          AFSNodeCollector* next) const;
    // Rewrites a namespace's own path shorthand into the generic syntax;
    // the base returns the text unchanged.
    virtual String preprocessAFSPath(const String& path) const;

    // The root's getAFSDescendant; null without a root.
    const AFSNode* getAFSNode(const AFSConcretePath& path) const;
    // The root's getAFSDescendantsWithWildcards from the first element;
    // nothing (true) without a root.
    bool getAFSNodesWithWildcards(const AFSPath& path, AFSNodeCollector& collector) const;
    // The root's traverseAFSTree; false without a root.
    bool traverseAFSTree(AFSNodeCollector& descend, AFSNodeCollector& visit) const;

    // The path expressions and the match-variable names (AFSSession.h).
    const String& getSeparatorExpression() const { return separatorExpression; }
    const String& getElementExpression() const { return elementExpression; }
    const TclObject& getMatchVariableNames() const { return matchVariableNames; }

  protected:
    // Replaces the separator expression; for a namespace's constructor,
    // before any parser copies it ("/+" for the library tree).
    void setSeparatorExpression(const String& expression) { separatorExpression = expression; }

  private:
    String separatorExpression;
    String elementExpression;
    TclObject matchVariableNames;
    // The namespace's default path parser, held weakly; made and read only
    // by getDefaultAFSSession (afs/AFSSession.h), the room above this one.
    mutable _jyx_telva_object::ConstWeakObjRef<AFSSession> defaultSession;
    friend const AFSSession* getDefaultAFSSession(const AFS* root);
};

}  // namespace afs
}  // namespace _jyx_telva_v2

#endif  // AFS_AFS_H
