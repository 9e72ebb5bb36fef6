// The handle base's children: the order of the creation steps, children
// added on demand, lookups by path element (literal, wildcard, range), the
// transparent replacement and the walks over children.
#include <gtest/gtest.h>

#include "afs/HandleDataFixture.h"
#include "object/Finalizer.h"

namespace afs_test {
namespace {

using Names = std::vector<std::string>;

class HandleChildrenTest : public HandleDataTest {};

TclObject element(const char* kind, const char* name) {
    TclObject e;
    e << kind << name;
    return e;
}

TEST_F(HandleChildrenTest, ChildrenComeInTheOrderOfTheCreationSteps) {
    // Every step adds one child named after it; the elements of the array
    // come between the fields and the methods.
    ConstObjRef<DataHandle> h = handle("field", "a", path("[0..2]i"));
    const_cast<DataHandle*>(h.operator->())->extra = [](const DataHandle* self, const char* step) {
        if (self->getParentHandle() == nullptr || self->kind == "index") return;
        self->add("field", step);
    };
    EXPECT_EQ(childNames(h), (Names{"design", "global", "base", "field", "0", "1", "2", "method"}));
}

TEST_F(HandleChildrenTest, AddChildFillsADroppedChildrenListFirst) {
    ConstObjRef<DataHandle> h = handle("field", "a", path("[0..9]i"));
    // Never made: the list is made and filled before the new child.
    ConstObjRef<DataHandle> extra1(new DataHandle(h, "field", "x"));
    h->addChild(extra1);
    Names expected{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x"};
    EXPECT_EQ(childNames(h), expected);
    // Dropped: nobody holds a child, the finalization pass takes the list.
    extra1 = nullptr;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    ConstObjRef<DataHandle> extra2(new DataHandle(h, "field", "y"));
    h->addChild(extra2);
    expected.back() = "y";
    EXPECT_EQ(childNames(h), expected);
    // A live list only gets the child appended.
    ConstObjRef<DataHandle> extra3(new DataHandle(h, "field", "z"));
    h->addChild(extra3);
    expected.push_back("z");
    EXPECT_EQ(childNames(h), expected);
}

TEST_F(HandleChildrenTest, InternalSystemCTypes) {
    const struct {
        const char* name;
        bool internal;
    } cases[] = {{"7sc_port", true},
                 {"9sc_export", true},
                 {"8sc_event", true},
                 {"9sc_object", true},
                 {"9sc_module", true},
                 {"12sc_interface", true},
                 {"15sc_prim_channel", true},
                 {"9sc_signal", false},
                 {"7sc_por", false},
                 {"7sc_portIiE", false},
                 {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(systemc::Handle::isInternalSystemCType(String(c.name)), c.internal) << c.name;
    EXPECT_FALSE(systemc::Handle::isInternalSystemCType(String()));
}

TEST_F(HandleChildrenTest, OneChildForAPathElement) {
    ns->ranges["a"] = "0:2";
    ConstObjRef<DataHandle> h = handle("field", "a", path("[0..9]i"));
    EXPECT_EQ(childNames(h), (Names{"0", "1", "2"}));
    // Found among the children.
    const afs::AFSNode* one = h->getAFSChild(element("index", "1"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(h->getIndex(String("1")), one);
    // Outside the range: made on demand, added, found again.
    const afs::AFSNode* three = h->getAFSChild(element("index", "3"));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(dynamic_cast<const DataElement*>(three)->getElementIndex(), 3u);
    EXPECT_TRUE(dynamic_cast<const DataElement*>(three)->plain);
    EXPECT_EQ(h->getAFSChild(element("index", "3")), three);
    EXPECT_EQ(childNames(h), (Names{"0", "1", "2", "3"}));
    EXPECT_FALSE(h->isCreatingChild());
    // Names that make nothing: wildcards, other kinds, not a number.
    int before = h->elementAttempts;
    for (const char* name : {"4*", "?", "[4]", "\\4"})
        EXPECT_EQ(h->getAFSChild(element("index", name)), nullptr) << name;
    EXPECT_EQ(h->getAFSChild(element("field", "5")), nullptr);
    EXPECT_EQ(h->getAFSChild(element("index", "x")), nullptr);
    EXPECT_EQ(h->getAFSChild(element("attribute", "power")), nullptr);
    EXPECT_EQ(h->elementAttempts, before);
    // 'end-2' is element 7.
    const afs::AFSNode* seven = h->getAFSChild(element("index", "end-2"));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(dynamic_cast<const DataElement*>(seven)->getElementIndex(), 7u);
}

TEST_F(HandleChildrenTest, ALookupDuringAnOnDemandCreationMakesNothing) {
    ns->ranges["a"] = "0";
    ConstObjRef<DataHandle> h = handle("field", "a", path("[0..9]i"));
    const afs::AFSNode* nested = h.operator->();
    bool wildcardAnswer = false;
    // While element 5 is made on demand, the handle is asked for 6.
    const_cast<DataHandle*>(h.operator->())->extra = [&](const DataHandle* self, const char* step) {
        if (self != h.operator->() || std::string(step) != "element" || self->name != "a") return;
        if (nested != h.operator->()) return;
        nested = self->getAFSChild(element("index", "6"));
        NameCollector none;
        wildcardAnswer = self->getAFSChildrenWithWildcards(element("index", "6"), none);
        EXPECT_TRUE(none.names.empty());
    };
    ASSERT_NE(h->getAFSChild(element("index", "5")), nullptr);
    EXPECT_EQ(nested, nullptr);
    EXPECT_TRUE(wildcardAnswer);
    EXPECT_FALSE(h->isCreatingChild());
    EXPECT_EQ(childNames(h), (Names{"0", "5"}));
    // Afterwards 6 is made.
    EXPECT_NE(h->getAFSChild(element("index", "6")), nullptr);
}

TEST_F(HandleChildrenTest, WildcardAndRangeElements) {
    ns->ranges["a"] = "0:1";
    ConstObjRef<DataHandle> h = handle("field", "a", path("[0..9]i"));
    struct Case {
        const char* kind;
        const char* name;
        Names found;
    };
    const Case cases[] = {
        {"", "*", {"0", "1"}},
        {"index", "1", {"1"}},
        {"index", "4", {"4"}},           // made on demand
        {"index", "[5]", {}},            // a pattern makes nothing
        {"field", "*", {}},              // no child of that kind
        {"range", "2:3", {"2", "3"}},    // made when needed
        {"range", "end-1", {"9"}},       // backward elements
        {"range", "8:end", {"8", "9"}},  // lowered to the array's last
        {"", "*", {"0", "1", "4", "2", "3", "9", "8"}},
    };
    for (const Case& c : cases) {
        NameCollector got;
        EXPECT_TRUE(h->getAFSChildrenWithWildcards(element(c.kind, c.name), got));
        EXPECT_EQ(got.names, c.found) << c.kind << " " << c.name;
    }
    // A collector that stops stops the lookup.
    NameCollector first(1);
    EXPECT_FALSE(h->getAFSChildrenWithWildcards(element("", "*"), first));
    NameCollector firstOfRange(1);
    EXPECT_FALSE(h->getAFSChildrenWithWildcards(element("range", "0:5"), firstOfRange));
    EXPECT_EQ(firstOfRange.names, Names{"0"});
}

TEST_F(HandleChildrenTest, TransparentReplacementFollowsDereferences) {
    ConstObjRef<DataHandle> plain = handle("field", "plain");
    EXPECT_EQ(plain->getAFSTransparentReplacement(), plain.operator->());
    // p -> (deref) q -> (deref) s -> x: p's replacement is s, whose
    // children show as p's user-friendly children.
    ConstObjRef<DataHandle> p = handle("field", "p");
    const_cast<DataHandle*>(p.operator->())->extra = [](const DataHandle* self, const char* step) {
        if (std::string(step) != "field") return;
        if (self->name == "p") self->add("deref", "q");
        if (self->name == "q") self->add("deref", "s");
        if (self->name == "s") self->add("field", "x");
    };
    const systemc::Handle* q = p->getDeref(String(""));
    ASSERT_NE(q, nullptr);
    const systemc::Handle* s = q->getDeref(String());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getSimpleVisibleName(), "s");
    EXPECT_EQ(p->getAFSTransparentReplacement(), s);
    EXPECT_EQ(s->getAFSTransparentReplacement(), s);
    // The deref child is found by the empty name only with its kind.
    EXPECT_EQ(p->getIndex(String("")), nullptr);
    NameCollector friendly;
    p->getAFSUserFriendlyChildren(friendly);
    EXPECT_EQ(friendly.names, (Names{"q", "x"}));
    EXPECT_TRUE(p->hasHandleUserFriendlyChildren());
}

TEST_F(HandleChildrenTest, WalksOverChildren) {
    // Children that are no handles do not count.
    static const NodeShape plainChild = [] {
        NodeShape shape{"module", "m", {NodeShape{"", "n", {}}}};
        shape.children[0].plain = true;
        return shape;
    }();
    ConstObjRef<TestHandle> plainOnly(new TestHandle(nullptr, nullptr, &plainChild));
    EXPECT_FALSE(plainOnly->systemc::Handle::hasHandleChildren());
    EXPECT_FALSE(plainOnly->systemc::Handle::hasHandleUserFriendlyChildren());

    ConstObjRef<DataHandle> h = handle("field", "a", path("[0..2]i"));
    // Nothing made yet: the weak walk sees the handle only.
    struct Pushed : _jyx_telva_utl::OutIterator<const systemc::Handle*> {
        void push(const systemc::Handle* c) override {
            names.push_back(c->getSimpleVisibleName().c_str());
        }
        Names names;
    };
    Pushed weak;
    EXPECT_TRUE(h->weakTraverseTree(weak));
    EXPECT_EQ(weak.names, Names{"a"});
    EXPECT_TRUE(h->hasHandleChildren());
    Pushed all;
    h->weakTraverseTree(all);
    EXPECT_EQ(all.names, (Names{"a", "0", "1", "2"}));
    // The visitor gets every handle child, in order.
    struct Visited : systemc::HandleVisitor {
        void visitHandle(const systemc::Handle* c) override {
            names.push_back(c->getSimpleVisibleName().c_str());
        }
        Names names;
    } visited;
    h->dispatchToChildren(visited);
    EXPECT_EQ(visited.names, (Names{"0", "1", "2"}));
    Visited friendly;
    h->dispatchToUserFriendlyChildren(friendly);
    EXPECT_EQ(friendly.names, (Names{"0", "1", "2"}));
}

}  // namespace
}  // namespace afs_test

namespace afs_test {
namespace {

TEST_F(HandleChildrenTest, TheWeakWalkOfAVeryDeepTreeNeedsNoDeepStack) {
    // 20,000 levels, each made by looking up the one child "x".
    ConstObjRef<DataHandle> top = handle("field", "x");
    const_cast<DataHandle*>(top.operator->())->extra = [](const DataHandle* self,
                                                          const char* step) {
        if (std::string(step) == "design") self->add("field", "x");
    };
    ConstObjRef<systemc::Handle> deepest = top.operator->();
    for (int i = 0; i < 20000; ++i) deepest = deepest->getHandleChild(String("x"));
    struct Count : _jyx_telva_utl::OutIterator<const systemc::Handle*> {
        void push(const systemc::Handle*) override { ++n; }
        int n = 0;
    } count;
    EXPECT_TRUE(top->weakTraverseTree(count));
    EXPECT_EQ(count.n, 20001);
}

}  // namespace
}  // namespace afs_test
