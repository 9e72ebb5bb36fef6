// Namespace nodes: children made on demand and dropped after a finalization
// pass when nobody holds one, sorted insertion and replacement, concrete
// and wildcard descent, tree walks, the namespace root.
#include <gtest/gtest.h>

#include "afs/AFS.h"
#include "afs/AFSSession.h"
#include "afs/AfsTestFixture.h"
#include "afs/TestTree.h"
#include "support/TclTestSupport.h"
#include "support/ThrownText.h"

namespace afs_test {
namespace {

// top: cpu (a, b), mem (x), io
NodeShape smallTree() {
    NodeShape cpu{"module", "cpu", {NodeShape{"port", "a", {}}, NodeShape{"port", "b", {}}}};
    NodeShape mem{"module", "mem", {NodeShape{"field", "x", {}}}};
    NodeShape io{"module", "io", {}};
    return NodeShape{"root", "top", {cpu, mem, io}};
}

// The pointers returned are raw and hold no reference. They stay good until the next finalization
// pass, and beyond it if something holds one of the nodes or a node below them, so a test that
// runs the pass has to take a ConstObjRef first.
std::vector<const afs::AFSNode*> childrenOf(const afs::AFSNode* node) {
    std::vector<const afs::AFSNode*> nodes;
    _jyx_telva_utl::VectorCollector<const afs::AFSNode*> collector(&nodes);
    node->getAFSChildren(collector);
    return nodes;
}

TEST_F(AfsTest, ChildrenAreMadeOnDemandAndLiveWhileOneIsHeld) {
    ObjRef<TestNamespace> ns(new TestNamespace(smallTree()));
    const TestHandle* root = ns->getRoot();
    // The baseline is read after getRoot(), so that whatever making the root adds to the counter
    // stays out of the differences below.
    int before = counts().made;
    PathCollector none;
    // The verdict is true although nothing was reported: it says that the collector did not stop
    // the walk, not that a child was found.
    EXPECT_TRUE(root->getAFSChildrenWithoutCreation(none));
    EXPECT_TRUE(none.paths.empty());
    EXPECT_EQ(counts().made, before) << "nothing is made before it is asked for";

    std::vector<const afs::AFSNode*> first = childrenOf(root);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(counts().made, before + 3);
    EXPECT_EQ(childrenOf(root), first) << "within one step the list is reused";
    for (const afs::AFSNode* child : first) EXPECT_EQ(child->getAFS(), ns.operator->());

    // Nobody holds a child: the pass takes the list and its nodes.
    int destroyed = counts().destroyed;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // Three nodes go: cpu, mem and io. Their own children were never asked for, so no port or
    // field was made that could add to the count.
    EXPECT_EQ(counts().destroyed, destroyed + 3);
    PathCollector after;
    root->getAFSChildrenWithoutCreation(after);
    EXPECT_TRUE(after.paths.empty()) << "a dead list shows nothing without creation";
    std::vector<const afs::AFSNode*> second = childrenOf(root);
    // 3 nodes of the first list plus 3 of the second make 6. The counter is the proof that the
    // nodes are new; addresses would not be, since freed memory may be handed out again.
    EXPECT_EQ(counts().made, before + 6) << "a new list makes new children";

    // One child held keeps the list and all its siblings.
    ConstObjRef<afs::AFSNode> held(second[1]);
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_EQ(childrenOf(root), second);
    EXPECT_EQ(counts().made, before + 6);
    held = nullptr;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // 3 nodes from the first pass and 3 from this one. Giving up the single reference to mem lets
    // cpu and io go as well.
    EXPECT_EQ(counts().destroyed, destroyed + 6);
}

TEST_F(AfsTest, AHeldGrandchildKeepsItsAncestorsAndTheirSiblings) {
    ObjRef<TestNamespace> ns(new TestNamespace(smallTree()));
    std::vector<const afs::AFSNode*> top = childrenOf(ns->getRoot());
    std::vector<const afs::AFSNode*> ports = childrenOf(top[0]);
    // Only cpu.b is held. That has to keep cpu's list (a and b), cpu itself as the parent, and
    // through cpu the root's list with mem and io, which is why the pass below destroys nothing.
    ConstObjRef<afs::AFSNode> held(ports[1]);
    int destroyed = counts().destroyed;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_EQ(counts().destroyed, destroyed);
    EXPECT_EQ(childrenOf(ns->getRoot()), top);
    EXPECT_EQ(held->getAFSParent(), top[0]);
    // The grandchild's own children list is nobody's: mem's children die.
    std::vector<const afs::AFSNode*> fields = childrenOf(top[1]);
    ASSERT_EQ(fields.size(), 1u);
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // The one node destroyed is mem.x. Its parent mem survives as a sibling of cpu, but being kept
    // as a sibling does not extend to the children list below mem.
    EXPECT_EQ(counts().destroyed, destroyed + 1);
}

TEST_F(AfsTest, ChildrenMadeHalfWayAreNotTheChildren) {
    NodeShape broken{"module", "broken", {NodeShape{"port", "a", {}}, NodeShape{"port", "b", {}}}};
    broken.failing = true;
    ObjRef<TestNamespace> ns(new TestNamespace(NodeShape{"root", "top", {broken}}));
    const afs::AFSNode* node = childrenOf(ns->getRoot())[0];
    // The second attempt is the point of the loop: if the first failure had left port a or b
    // behind in a stored list, this call would find that list and report it instead of throwing
    // again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        PathCollector collector;
        EXPECT_EQ(testsupport::thrownText([&] { node->getAFSChildren(collector); }),
                  "Cannot read children\n")
            << "attempt " << attempt << ": the failure again, not the half list";
        EXPECT_TRUE(collector.paths.empty());
        PathCollector none;
        // The lookup without creation must not show leftovers of the failed attempt either, and it
        // does not throw, as it makes nothing.
        EXPECT_TRUE(node->getAFSChildrenWithoutCreation(none));
        EXPECT_TRUE(none.paths.empty());
    }
}

TEST_F(AfsTest, SortedInsertionKeepsEqualKeysInInsertionOrder) {
    NodeShape parent{"module", "m", {}};
    parent.sortChildren = true;
    // (name, order): equal orders stay in the order they were added.
    const std::pair<const char*, int> children[] = {{"c", 3}, {"a1", 1}, {"b1", 2}, {"a2", 1},
                                                    {"d", 4}, {"b2", 2}, {"a3", 1}};
    // The insertion runs c; a1 c; a1 b1 c; a1 a2 b1 c; and so on. a2 has the same order 1 as a1
    // and so goes behind it but before b1 with order 2; a3 later goes behind a2 in the same way.
    for (const auto& child : children) {
        NodeShape s{"field", child.first, {}};
        s.order = child.second;
        parent.children.push_back(s);
    }
    ObjRef<TestNamespace> ns(new TestNamespace(NodeShape{"root", "top", {parent}}));
    PathCollector paths;
    childrenOf(ns->getRoot())[0]->getAFSChildren(paths);
    EXPECT_EQ(paths.paths,
              (std::vector<std::string>{"m.a1", "m.a2", "m.a3", "m.b1", "m.b2", "m.c", "m.d"}));
}

TEST_F(AfsTest, BaseComparatorAppends) {
    NodeShape parent{"module", "m", {}};
    ObjRef<TestNamespace> ns(new TestNamespace(NodeShape{"root", "top", {parent}}));
    const afs::AFSNode* root = ns->getRoot();
    std::vector<const afs::AFSNode*> first = childrenOf(root);
    ConstObjRef<afs::AFSNode> held(first[0]);
    afs::AFSComparator base;
    NodeShape extra{"module", "n", {}};
    // The base comparator is used without any ordering of its own, so the new node n goes behind
    // the existing m.
    root->addSortedAFSChild(new TestHandle(ns->getRoot(), nullptr, &extra), base);
    PathCollector paths;
    root->getAFSChildren(paths);
    EXPECT_EQ(paths.paths, (std::vector<std::string>{"m", "n"}));
}

TEST_F(AfsTest, ReplaceChild) {
    ObjRef<TestNamespace> ns(new TestNamespace(smallTree()));
    const TestHandle* root = ns->getRoot();
    std::vector<const afs::AFSNode*> top = childrenOf(root);
    // io is the child that no step below replaces. Holding it keeps the root's list, with the
    // changes made to it, through the pass at the end, so that the count there shows just the
    // nodes taken out of the list.
    ConstObjRef<afs::AFSNode> held(top[2]);
    NodeShape other{"module", "other", {}};
    NodeShape stranger{"module", "stranger", {}};
    auto paths = [&] {
        PathCollector collector;
        root->getAFSChildren(collector);
        return collector.paths;
    };

    root->replaceAFSChild(top[0], top[0]);
    EXPECT_EQ(paths(), (std::vector<std::string>{"cpu", "mem", "io"})) << "same node: nothing";
    // A reference is held because the first call must not take this node into the list, and the
    // same node is used again further down, where it is appended.
    ConstObjRef<afs::AFSNode> notAChild(new TestHandle(root, nullptr, &stranger));
    // The old node here is cpu.a, a grandchild of the root, so it is not found among the root's
    // children and nothing changes. Asking for it also makes cpu's two ports, which count in the
    // total at the end.
    root->replaceAFSChild(childrenOf(top[0])[0], notAChild);
    EXPECT_EQ(paths(), (std::vector<std::string>{"cpu", "mem", "io"})) << "old node not a child";

    root->replaceAFSChild(top[1], new TestHandle(root, nullptr, &other));
    EXPECT_EQ(paths(), (std::vector<std::string>{"cpu", "other", "io"})) << "replaced in place";
    // The baseline is read after mem was replaced, yet mem is among the 4 nodes counted from here.
    // A node taken out of the list is thus destroyed by the pass, not at the moment of
    // replacement.
    int destroyed = counts().destroyed;
    root->replaceAFSChild(top[0], nullptr);
    EXPECT_EQ(paths(), (std::vector<std::string>{"other", "io"})) << "null replacement removes";
    root->replaceAFSChild(nullptr, notAChild);
    EXPECT_EQ(paths(), (std::vector<std::string>{"other", "io", "stranger"})) << "null old appends";
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // mem and cpu were released, and with cpu its two ports.
    EXPECT_EQ(counts().destroyed, destroyed + 4);
}

TEST_F(AfsTest, ConcreteDescent) {
    ObjRef<TestNamespace> ns(new TestNamespace(smallTree()));
    const afs::AFSSession* parser = afs::getDefaultAFSSession(ns);
    // A path without elements leaves nothing to descend, so the result is the starting point, the
    // root.
    EXPECT_EQ(ns->getAFSNode(afs::AFSConcretePath(TclObject(""))), ns->getRoot());
    const afs::AFSNode* a = parser->getAFSNode(String("cpu.(port)a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pathOf(a), "cpu.a");
    EXPECT_EQ(parser->getAFSNode(String("cpu.(field)a")), nullptr) << "the kind must match";
    // Reset so that the next descent is counted alone. It asks the root for nosuch, gets nothing
    // and stops with 1 lookup; going on through a, b and c would raise the count.
    counts().childLookups = 0;
    EXPECT_EQ(parser->getAFSNode(String("nosuch.a.b.c")), nullptr);
    EXPECT_EQ(counts().childLookups, 1) << "the later elements are not asked for";
}

TEST_F(AfsTest, WildcardDescentIsDepthFirst) {
    ObjRef<TestNamespace> ns(new TestNamespace(smallTree()));
    const afs::AFSSession* parser = afs::getDefaultAFSSession(ns);
    struct Case {
        const char* path;
        int stopAt;
        std::vector<std::string> found;
        bool verdict;
    };
    // A stopAt of 0 sets no stop. With "*.*" and 2 the collector refuses to go on at cpu.b, so
    // mem.x is not reached and the verdict is false. "nosuch.*" finds nothing and still gives
    // true, since nobody stopped it. io has no children and so adds nothing to "*.*".
    const Case cases[] = {
        {"", 0, {""}, true},
        {"*.*", 0, {"cpu.a", "cpu.b", "mem.x"}, true},
        {"*.(port)*", 0, {"cpu.a", "cpu.b"}, true},
        {"(module)[cm]*", 0, {"cpu", "mem"}, true},
        {"*.*", 2, {"cpu.a", "cpu.b"}, false},
        {"nosuch.*", 0, {}, true},
    };
    for (const Case& c : cases) {
        PathCollector collector(c.stopAt);
        bool verdict =
            ns->getAFSNodesWithWildcards(parser->parseAFSPath(String(c.path)), collector);
        EXPECT_EQ(collector.paths, c.found) << c.path;
        EXPECT_EQ(verdict, c.verdict) << c.path;
    }
}

// Answers a fixed verdict for the named nodes and true for the others.
class Refuser : public afs::AFSNodeCollector {
  public:
    explicit Refuser(std::vector<std::string> refused = {}) : refused(std::move(refused)) {}
    // As the first collector of traverseAFSTree, a false from here keeps the walk out of that
    // node's subtree and the walk goes on with the siblings. A false from the second collector,
    // the visitor, ends the whole walk.
    bool collect(const afs::AFSNode* node) override {
        for (const std::string& path : refused)
            if (pathOf(node) == path) return false;
        return true;
    }
    std::vector<std::string> refused;
};

TEST_F(AfsTest, TreeWalkIsPreOrderWithRefusals) {
    NodeShape tree = smallTree();
    tree.children[1].traversable = false;  // mem and its field are skipped
    ObjRef<TestNamespace> ns(new TestNamespace(tree));
    {
        Refuser descend;
        PathCollector visit;
        EXPECT_TRUE(ns->traverseAFSTree(descend, visit));
        EXPECT_EQ(visit.paths, (std::vector<std::string>{"", "cpu", "cpu.a", "cpu.b", "io"}));
    }
    {
        Refuser descend({"cpu"});
        PathCollector visit;
        EXPECT_TRUE(ns->traverseAFSTree(descend, visit));
        EXPECT_EQ(visit.paths, (std::vector<std::string>{"", "cpu", "io"}))
            << "a refused descent reports the node, not its children";
    }
    {
        Refuser descend;
        // The visitor stops at its third node, so cpu.b and io are not visited and the walk
        // returns false.
        PathCollector visit(3);
        EXPECT_FALSE(ns->traverseAFSTree(descend, visit));
        EXPECT_EQ(visit.paths, (std::vector<std::string>{"", "cpu", "cpu.a"}));
    }
    NodeShape closed{"root", "top", {NodeShape{"module", "m", {}}}};
    // A root that is not traversable is skipped like any other such node: it is not reported
    // itself, and the verdict stays true because no collector stopped the walk.
    closed.traversable = false;
    ObjRef<TestNamespace> shut(new TestNamespace(closed));
    Refuser descend;
    PathCollector visit;
    EXPECT_TRUE(shut->traverseAFSTree(descend, visit));
    EXPECT_TRUE(visit.paths.empty());
}

TEST_F(AfsTest, UserFriendlyChildrenAddTheReplacementsChildren) {
    ObjRef<TestNamespace> ns(new TestNamespace(smallTree()));
    const TestHandle* root = ns->getRoot();
    std::vector<const afs::AFSNode*> top = childrenOf(root);
    const TestHandle* cpu = static_cast<const TestHandle*>(top[0]);
    // A node that names itself as its replacement must not report its children twice. The
    // const_cast is needed because the namespace hands out its nodes as const.
    const_cast<TestHandle*>(cpu)->replacement = cpu;
    PathCollector once;
    cpu->getAFSUserFriendlyChildren(once);
    EXPECT_EQ(once.paths, (std::vector<std::string>{"cpu.a", "cpu.b"}));
    const_cast<TestHandle*>(cpu)->replacement = top[1];
    PathCollector both;
    EXPECT_TRUE(cpu->getAFSUserFriendlyChildren(both));
    EXPECT_EQ(both.paths, (std::vector<std::string>{"cpu.a", "cpu.b", "mem.x"}));
    // The stop comes at cpu.a, among the node's own children. The replacement's child mem.x must
    // then not be added, and the false has to reach the caller.
    PathCollector stopped(1);
    EXPECT_FALSE(cpu->getAFSUserFriendlyChildren(stopped));
    EXPECT_EQ(stopped.paths, (std::vector<std::string>{"cpu.a"}));
}

// A namespace without a root node.
class EmptyNamespace : public UnfilteredNamespace {
  public:
    const afs::AFSNode* getAFSRootNode() const override { return nullptr; }
};

TEST_F(AfsTest, NamespaceWithoutRoot) {
    ObjRef<EmptyNamespace> ns(new EmptyNamespace());
    Refuser descend;
    PathCollector visit;
    EXPECT_EQ(ns->getAFSNode(afs::AFSConcretePath(TclObject(""))), nullptr);
    EXPECT_TRUE(ns->getAFSNodesWithWildcards(afs::AFSPath(TclObject("")), visit));
    // The two searches differ without a root: the wildcard search counts as completed with nothing
    // found, while the tree walk returns false. A false from the walk can therefore mean a missing
    // root as well as a visitor that stopped.
    EXPECT_FALSE(ns->traverseAFSTree(descend, visit));
    EXPECT_TRUE(visit.paths.empty());
}

TEST_F(AfsTest, DefaultSessionLivesUntilThePass) {
    ObjRef<TestNamespace> ns(new TestNamespace(smallTree()));
    const afs::AFSSession* first = afs::getDefaultAFSSession(ns);
    EXPECT_EQ(afs::getDefaultAFSSession(ns), first);
    EXPECT_EQ(first->getAFS(), ns.operator->());
    ConstObjRef<afs::AFSSession> held(first);
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_EQ(afs::getDefaultAFSSession(ns), first) << "held: the same parser";
    held = nullptr;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    const afs::AFSSession* second = afs::getDefaultAFSSession(ns);
    // The new parser is not compared with first, because it may be placed at the address the
    // destroyed one had.
    EXPECT_NE(second, nullptr);
    // The parser keeps its namespace alive.
    ConstObjRef<afs::AFSSession> parser(second);
    // Kept for the comparison below only. Once ns is cleared, the parser's own reference is what
    // keeps the object behind this pointer alive.
    const TestNamespace* raw = ns;
    ns = nullptr;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_EQ(parser->getAFS(), raw);
    EXPECT_NE(parser->getAFSNode(String("cpu")), nullptr);
}

}  // namespace
}  // namespace afs_test
