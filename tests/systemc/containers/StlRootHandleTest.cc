// What every container root shares: element keys (a table of hostile
// ones), ranges, size changes, the order and names of element children and
// the lookups that find them again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "support/Deadline.h"
#include "systemc/code/CodeChildren.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/containers/ContainerTestSupport.h"
#include "types/LambdaAndType.h"

namespace container_test {
namespace {

// Gives the expected names the type childNames is compared with, so that one EXPECT_EQ checks
// names, order and count together.
std::vector<std::string> names(std::initializer_list<const char*> list) {
    return std::vector<std::string>(list.begin(), list.end());
}

std::string descriptorOf(const Handle* h) {
    return h == nullptr ? "<none>" : str(h->getHandleDescriptor().getString());
}

using StlRootTest = ContainerTest;

// getElement and getElementByIndex look up only, while the getOrCreate calls make a missing
// element. Handles are compared by pointer, which shows that later calls by key or by index reach
// the same object and not an equal copy.
TEST_F(StlRootTest, KeysFindExistingElementsAndMakeMissingOnesOnce) {
    const IntRow* v = row();
    // Elements 0 to 3 exist beforehand, so the null for "7" means that this one element is
    // missing, not that the root is still empty.
    for (unsigned long i = 0; i < 4; ++i) v->getOrCreateElementByIndex(i);
    EXPECT_EQ(v->getElement(String("7")), nullptr);
    const Handle* seven = v->getOrCreateElement(String("7"));
    ASSERT_NE(seven, nullptr);
    // The ints lie four bytes apart from 0x1000, so index 7 is at 7 * 4 = 28.
    EXPECT_EQ(addressOf(seven), 0x1000u + 28);
    EXPECT_EQ(v->getOrCreateElement(String("7")), seven);
    EXPECT_EQ(v->getElement(String("7")), seven);
    EXPECT_EQ(v->getElementByIndex(7), seven);
    EXPECT_EQ(v->getStlElement(String("7")), seven);
    // The last element: "end", "end-0" and "end-" followed by letters.
    const Handle* last = v->getOrCreateElement(String("end"));
    ASSERT_NE(last, nullptr);
    // The default row has ten elements: "end" is index 9, at 9 * 4 = 36.
    EXPECT_EQ(addressOf(last), 0x1000u + 36);
    for (const char* key : {"end-0", "end-abc", "end-"})
        EXPECT_EQ(v->getOrCreateElement(String(key)), last) << key;
    EXPECT_EQ(v->getStlElement(String("end")), nullptr) << "not a front element";
}

// Keys are read into 64 bits: a leading '-' or a number beyond 32 bits is
// no element (strtoul would wrap them onto real ones); a key without digits
// is element 0.
TEST_F(StlRootTest, HostileKeys) {
    const IntRow* v = row();
    // Both ends are made first because getElement returns existing elements only. A key read as
    // front 0 or as the last element then has a known handle to be compared with.
    const Handle* first = v->getOrCreateElementByIndex(0);
    const Handle* last = v->getOrCreateBackwardElementByIndex(0);
    struct Case {
        const char* key;
        const Handle* got;       // getElement
        const Handle* created;   // getOrCreateElement
        // Digits count after a '-' only, so "-1" gives 1 and "4294967296" gives 0. A backward
        // number that is signed or does not fit 32 bits also gives 0.
        unsigned long backward;  // parseBackwardElementIndex
    };
    // clang-format off
    const Case cases[] = {
        {"",                          first,   first,   0},
        {"-1",                        nullptr, nullptr, 1},
        {"end-",                      last,    last,    0},
        {"end--1",                    last,    nullptr, 0},
        {"4294967296",                nullptr, nullptr, 0},
        {"end-4294967296",            last,    nullptr, 0},
        {"end-99999999999999999999",  last,    nullptr, 0},
        {"0x10",                      first,   first,   0},
        {"+0",                        first,   first,   0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The two lookups differ on refused "end-" keys. For "end-4294967296" getElement still
        // answers with the last element, in line with the parsed 0, while getOrCreateElement
        // returns null and makes nothing.
        EXPECT_EQ(v->getElement(String(c.key)), c.got) << c.key;
        EXPECT_EQ(v->getOrCreateElement(String(c.key)), c.created) << c.key;
        EXPECT_EQ(Handle::parseBackwardElementIndex(String(c.key)), c.backward) << c.key;
    }
    EXPECT_EQ(Handle::parseBackwardElementIndex(String("end-12")), 12u);
    // The largest 32-bit value is still accepted; one more, "end-4294967296" in the table, is read
    // as 0.
    EXPECT_EQ(Handle::parseBackwardElementIndex(String("end-4294967295")), 4294967295u);
    // Nothing beyond the two asked for was made by the refused keys.
    EXPECT_EQ(childNames(v), names({"size", "v[0]", "v[end]"}));
}

// Both bounds of a range are included, so "2:5" makes four elements. One range makes at most 1024:
// "3000:5000" stops at 3000 + 1023 = 4023, and "end-2000" runs from v[end] back to v[end-1023].
TEST_F(StlRootTest, RangesMakeTheirElementsWhenTheChildrenAreBuilt) {
    struct Case {
        const char* range;
        unsigned size;  // reported before the children are built
        unsigned count;
        const char* first;
        const char* last;
    };
    // clang-format off
    const Case cases[] = {
        {"2:5",       0,  4,    "v[2]",    "v[5]"},
        {"3-end",     10, 7,    "v[3]",    "v[9]"},
        {"3-end",     0,  1,    "v[3]",    "v[3]"},
        {"0:5000",    0,  1024, "v[0]",    "v[1023]"},
        {"3000:5000", 0,  1024, "v[3000]", "v[4023]"},
        {"end-2000",  0,  1024, "v[end]",  "v[end-1023]"},
        {"1,4:5",     0,  3,    "v[1]",    "v[5]"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The range is filed under the root's name before the root is made. Each case takes a new
        // root, so no elements carry over from the case before.
        marks->ranges["v"] = c.range;
        const IntRow* v = row("v", 5000);
        TclObject list;
        list.makeEmptyList();
        // An open range ends at the reported size: with 10, "3-end" makes 3 to 9, seven elements.
        // For 0 the call is left out, and the same range makes just its first index, v[3].
        if (c.size != 0) v->sizeChanged(c.size, list);
        std::vector<std::string> children = childNames(v);
        // The extra child is "size", which comes before the elements.
        ASSERT_EQ(children.size(), c.count + 1) << c.range;
        EXPECT_EQ(children[0], "size") << c.range;
        EXPECT_EQ(children[1], c.first) << c.range;
        EXPECT_EQ(children.back(), c.last) << c.range;
    }
    // The last case's entry for "v" would otherwise apply to the next row as well.
    marks->ranges.clear();
    EXPECT_EQ(childNames(row()), names({"size"})) << "no range: elements on demand only";
}

// An open range is measured from index 0 to its last index, whatever its start. With no size
// known, "2-end" ends at its own start, so the last index is 2 and the size 3, although it selects
// one element.
TEST_F(StlRootTest, RangeSizeAndLastIndex) {
    marks->ranges["v"] = "2-end";
    const IntRow* open = row();
    EXPECT_EQ(open->getLastIndexInRange(), 2);
    EXPECT_EQ(open->getRangeSize(), 3u);
    TclObject list;
    list.makeEmptyList();
    // The reported size moves the open end: ten elements put the last index at 9.
    open->sizeChanged(10, list);
    EXPECT_EQ(open->getLastIndexInRange(), 9);
    EXPECT_EQ(open->getRangeSize(), 10u);
    // A closed range counts the indexes it names: 2, 3, 4, 5 and 7 make five, not the eight up to
    // index 7.
    marks->ranges["v"] = "2:5,7";
    EXPECT_EQ(row()->getRangeSize(), 5u);
    // In a range counted from the back the number is a count, not an offset: six elements, with 5
    // as the last index.
    marks->ranges["v"] = "end-6";
    EXPECT_EQ(row()->getRangeSize(), 6u);
    EXPECT_EQ(row()->getLastIndexInRange(), 5);
}

TEST_F(StlRootTest, ATracedRootThatGrowsMakesItsNewElementsAndReportsThoseNotTraced) {
    // The marks go by name: the root itself is traced, and so is one element that does not exist
    // yet.
    marks->traced = {"v", "v[1]"};
    const IntRow* v = row();
    TclObject list;
    list.makeEmptyList();
    EXPECT_TRUE(v->sizeChanged(3, list));
    EXPECT_EQ(childNames(v), names({"size", "v[0]", "v[1]", "v[2]"}));
    // The list receives the descriptors of new elements that still need tracing. v[1] is made as
    // well but left out, because it is already marked as traced.
    EXPECT_EQ(str(list.getString()), "{{a top} {c v} {c 0}} {{a top} {c v} {c 2}}");
    EXPECT_EQ(v->getSize(), 3u);

    list.makeEmptyList();
    // A smaller size still counts as a change, but it adds nothing to the list and leaves v[2] in
    // place. Callers must not take the number of element children for the current size.
    EXPECT_TRUE(v->sizeChanged(2, list)) << "shrinking";
    EXPECT_EQ(list.getElementCount(), 0);
    EXPECT_NE(v->getElementByIndex(2), nullptr) << "kept, not renumbered";
    EXPECT_FALSE(v->sizeChanged(2, list)) << "the same count";

    const IntRow* big = row("v");
    // This root is traced too, since it has the same name. Of the 2000 elements, indexes 0 to 1023
    // are made.
    EXPECT_TRUE(big->sizeChanged(2000, list));
    // Emptied here so that the count below covers the second growth alone.
    list.makeEmptyList();
    EXPECT_FALSE(big->sizeChanged(3000, list)) << "beyond index 1023 nothing is made";
    EXPECT_EQ(list.getElementCount(), 0);
    // 1024 elements and the size child.
    EXPECT_EQ(childNames(big).size(), 1025u);
}

// Two entry points are told apart. sizeChanged on an untraced root just records the size, while
// updateTracedHandlesOnSizeChanged makes elements without asking whether the root is traced.
TEST_F(StlRootTest, UntracedAndBoundedRootsOnSizeChanges) {
    const IntRow* v = row();
    TclObject list;
    list.makeEmptyList();
    EXPECT_TRUE(v->sizeChanged(3, list));
    EXPECT_EQ(v->getSize(), 3u);
    EXPECT_EQ(childNames(v), names({"size"})) << "recorded, nothing made";
    // Growth starts at the recorded size: going from 3 to 5 makes v[3] and v[4]. Indexes 0 to 2
    // are not made afterwards, though they have no handles either.
    EXPECT_TRUE(v->updateTracedHandlesOnSizeChanged(5, list));
    EXPECT_EQ(childNames(v), names({"size", "v[3]", "v[4]"}));
    EXPECT_EQ(list.getElementCount(), 2);

    marks->ranges["v"] = "0:1";
    const IntRow* bounded = row();
    list.makeEmptyList();
    // With a bounded range this call returns false before it records anything. sizeChanged below
    // also returns false but does keep the new size, so false alone does not tell whether the size
    // was stored.
    EXPECT_FALSE(bounded->updateTracedHandlesOnSizeChanged(5, list));
    EXPECT_EQ(bounded->getSize(), 0u) << "ignored entirely";
    EXPECT_FALSE(bounded->sizeChanged(5, list));
    EXPECT_EQ(bounded->getSize(), 5u) << "recorded";
    // The range still limits what is made: of five elements, the two in "0:1" appear.
    bounded->prepareForSize(5);
    EXPECT_EQ(childNames(bounded), names({"size", "v[0]", "v[1]"}));

    marks->ranges.clear();
    const IntRow* prepared = row();
    // Without a range the limit of 1024 elements holds here too; the size child makes it 1025.
    prepared->prepareForSize(3000);
    EXPECT_EQ(childNames(prepared).size(), 1025u);
}

TEST_F(StlRootTest, ChildrenOrderAndTheSameHandleOnEveryRequest) {
    const IntRow* v = row();
    // Made out of order on purpose, 5 before 2, so that the list below shows sorting and not the
    // order of creation.
    const Handle* five = v->getOrCreateElementByIndex(5);
    const Handle* end = v->getOrCreateBackwardElementByIndex(0);
    v->getOrCreateElementByIndex(2);
    v->getOrCreateBackwardElementByIndex(1);
    // The size comes first, then front elements by rising index, then backward elements by rising
    // distance from the end.
    EXPECT_EQ(childNames(v), names({"size", "v[2]", "v[5]", "v[end]", "v[end-1]"}));
    EXPECT_EQ(v->getOrCreateElementByIndex(5), five);
    EXPECT_EQ(v->getOrCreateBackwardElementByIndex(0), end);
    EXPECT_NE(v->getOrCreateElementByIndex(0), end) << "front and back differ";
}

// The insertion from the end finds the same place as the forward rule for
// every order of the root's children, nested roots (other children) kept
// in the order they came.
TEST_F(StlRootTest, InsertionFromTheEndAgreesWithTheForwardRule) {
    ConstObjRef<LambdaAndType> p(path("i"));
    struct Step {
        char what;  // 's' size, 'e' element, 'b' backward, 'o' other
        unsigned long index;
    };
    // The orders put front elements in after backward ones, the size in late, and other children
    // between elements. Those are the cases where a search from the end has to pass children of
    // another sort to find its place.
    const std::vector<std::vector<Step>> orders = {
        {{'e', 5}, {'s', 0}, {'b', 0}, {'e', 2}, {'b', 1}},
        {{'o', 3}, {'e', 1}, {'o', 4}, {'b', 2}, {'e', 0}, {'s', 0}, {'b', 0}, {'o', 9}},
        {{'b', 3}, {'b', 1}, {'e', 7}, {'e', 3}, {'o', 1}, {'e', 9}},
    };
    for (const auto& order : orders) {
        std::vector<std::string> lists[2];
        // The same steps run twice on a new node: pass 0 inserts by the forward rule, pass 1 from
        // the end. Child and comparator are chosen alike, so the direction of the search is the
        // one difference.
        for (int fromEnd = 0; fromEnd < 2; ++fromEnd) {
            const Parent* node = own(new Parent(nullptr, "n", p));
            node->becomeRoot(space);
            for (const Step& step : order) {
                const Handle* child = nullptr;
                const afs::AFSComparator* cmp = nullptr;
                StlElementsComparator front;
                // Backward elements need their own comparator; the size, front elements and other
                // children share the front one.
                StlBackwardElementsComparator back;
                switch (step.what) {
                    case 's':
                        child = new StlSizeHandle(node, p);
                        cmp = &front;
                        break;
                    case 'e':
                        child = new StlElementHandle(node, p, step.index);
                        cmp = &front;
                        break;
                    case 'b':
                        child = new StlBackwardElementHandle(node, p, step.index);
                        cmp = &back;
                        break;
                    default:
                        child = new FieldHandle(
                            node, String(("o" + std::to_string(step.index)).c_str()), p);
                        cmp = &front;
                }
                // The answer is not read; what matters is that the node has been asked for its
                // children before the insertion.
                _jyx_telva_utl::Collector<const afs::AFSNode*>::HasElements any;
                node->getAFSChildren(any);
                if (fromEnd)
                    node->addSortedAFSChildFromEnd(child, *cmp);
                else
                    node->addSortedAFSChild(child, *cmp);
            }
            lists[fromEnd] = childNames(node);
        }
        // The two lists are compared with each other, not with a written-out order. The order
        // itself is pinned by ChildrenOrderAndTheSameHandleOnEveryRequest.
        EXPECT_EQ(lists[0], lists[1]);
    }
}

TEST_F(StlRootTest, NamesDescriptorsAndMatching) {
    const IntRow* v = row();
    const Handle* zero = v->getOrCreateElementByIndex(0);
    const Handle* three = v->getOrCreateElementByIndex(3);
    const Handle* end = v->getOrCreateBackwardElementByIndex(0);
    const Handle* end2 = v->getOrCreateBackwardElementByIndex(2);
    _jyx_telva_utl::StringBuffer printed;
    end2->printVisibleName(printed);
    EXPECT_EQ(std::string(printed.makeString()), "top.v[end-2]");
    EXPECT_EQ(descriptorOf(zero), "c 0");
    EXPECT_EQ(descriptorOf(end), "c end");
    EXPECT_EQ(descriptorOf(end2), "c end-2");
    EXPECT_EQ(str(three->getSimpleVisibleName()), "v[3]");

    struct Case {
        const char* name;
        const Handle* found;
    };
    // Names are matched against existing children and nothing is made. "end-3" is therefore null,
    // and so is "end-0", because the last element goes by "end" alone here, although
    // getOrCreateElement accepts both spellings.
    const Case cases[] = {{"3", three},
                          {"index3", three},
                          {"end", end},
                          {"end-2", end2},
                          {"end-0", nullptr},
                          {"end-3", nullptr},
                          {"size", v->getSizeHandle()}};
    for (const Case& c : cases) {
        EXPECT_EQ(v->findHandleChild(HandleAFSKinds::kAllKinds, String(c.name)), c.found) << c.name;
    }
    // A pattern that also matches the empty name: among the elements, 0 and
    // [end] only.
    struct Collect : afs::AFSNodeCollector {
        bool collect(const afs::AFSNode* node) override {
            // Keeps the handles in the order of the walk, so the check below covers order as well
            // as selection.
            found.push_back(node->getAFSHandle());
            return true;
        }
        std::vector<const Handle*> found;
    } collect;
    ChildrenFinderWithWildcards star(uint64_t(4), String("*"), &collect);
    v->getAFSChildren(star);
    EXPECT_EQ(collect.found, (std::vector<const Handle*>{v->getSizeHandle(), zero, end}));

    // Path lookups by element name and by index kind, made on demand.
    TclObject byIndex;
    // A path element is a list of a kind and a name, built here by appending the two words.
    byIndex.makeEmptyList();
    byIndex << "index"
            << "6";
    const afs::AFSNode* six = v->getAFSChild(afs::AFSConcretePathElement(byIndex));
    ASSERT_NE(six, nullptr);
    // Element 6 did not exist before the path lookup. Finding it by index now shows that the
    // lookup stored it in the root and did not return a loose handle.
    EXPECT_EQ(six->getAFSHandle(), v->getElementByIndex(6));
    TclObject byField;
    byField.makeEmptyList();
    byField << "field"
            << "end-4";
    const afs::AFSNode* end4 = v->getAFSChild(afs::AFSConcretePathElement(byField));
    ASSERT_NE(end4, nullptr);
    // The kind "field" reaches elements by name, backward ones included: "end-4" of ten elements
    // is index 9 - 4 = 5.
    EXPECT_EQ(addressOf(end4->getAFSHandle()), 0x1000u + 4 * 5);
}

// A range change that removes an element someone still holds: the element
// is no longer found (nor handed out again) under its index.
TEST_F(StlRootTest, ARemovedElementIsNotFoundAgain) {
    const IntRow* v = row();
    v->setRange(String("2:4"));
    // The reference keeps the removed element alive. Without it the memory could be reused for the
    // new element, and the pointer comparison below would prove nothing.
    ConstObjRef<Handle> held(v->getElementByIndex(3));
    ASSERT_NE(held, nullptr);
    // The new range no longer covers 2 to 4, so those elements leave the root, while 5 and 6 are
    // made.
    v->setRange(String("5:6"));
    EXPECT_EQ(v->getElementByIndex(3), nullptr);
    // An index outside the range can still be made on demand, and it is sorted in before v[5].
    const Handle* again = v->getOrCreateElementByIndex(3);
    EXPECT_NE(again, static_cast<const Handle*>(held));
    EXPECT_EQ(childNames(v), names({"size", "v[3]", "v[5]", "v[6]"}));
}

// A walk to "end" over a root that makes no elements stops after 1024
// indexes, and one that makes them after 1024 elements.
TEST_F(StlRootTest, WalksToTheEndAreBounded) {
    TclObject element;
    element.makeEmptyList();
    element << "range"
            << "0-end";
    struct Count : afs::AFSNodeCollector {
        bool collect(const afs::AFSNode*) override {
            ++count;
            return true;
        }
        unsigned count = 0;
    };
    Count none, some;
    {
        // Turns an endless walk into a failed test. The block ends the deadline before the second
        // walk begins.
        testsupport::Deadline deadline(120, "the wildcard walk of a huge range");
        EXPECT_TRUE(
            row("v", 10, 0)->getAFSChildrenWithWildcards(afs::AFSPathElement(element), none));
    }
    EXPECT_EQ(none.count, 0u);
    row()->getAFSChildrenWithWildcards(afs::AFSPathElement(element), some);
    // The row's ten ints do not bound the walk, as no size was reported to the root; the limit of
    // 1024 does.
    EXPECT_EQ(some.count, 1024u);
}

// An array of plain ints holds no container roots, and a null array is accepted; both give an
// empty list.
TEST_F(StlRootTest, RootsAmongAnArraysElements) {
    const Parent* ints = top("A4_i", "ints");
    EXPECT_EQ(StlRootHandleBase::collectStlRootsFromArray(ints).getElementCount(), 0);
    EXPECT_EQ(StlRootHandleBase::collectStlRootsFromArray(nullptr).getElementCount(), 0);
}

}  // namespace
}  // namespace container_test

namespace container_test {
namespace {

// A method's return value of a vector type is a vector root over the
// return value (named "return", its kind), of vector<bool> a bit-vector
// root; an int stays a plain return value.
TEST_F(StlRootTest, ContainerReturnValuesAreRootsOverTheReturnValue) {
    const uint16_t method = 0x125;
    // The member names follow libstdc++'s vector, with 4-byte pointers. The element count comes
    // from the distance between _M_start and _M_finish.
    b->compound(Type::kStruct, "6VImpli", "VImpl", 12)
        .field("_M_start", "Pi", 0)
        .field("_M_finish", "Pi", 4)
        .done();
    b->compound(Type::kClass, "St6vectorIiSaIiEE", "vector<int>", 12)
        .field("_M_impl", "6VImpli", 0)
        .done();
    b->pointer("Pj", "j");
    // A position in a vector<bool> is a word pointer and a bit offset within that word, so its
    // start and finish are pairs and not plain pointers.
    b->compound(Type::kStruct, "St13_Bit_iterator", "_Bit_iterator", 8)
        .field("_M_p", "Pj", 0)
        .field("_M_offset", "j", 4)
        .done();
    b->compound(Type::kStruct, "6BImpl", "BImpl", 16)
        .field("_M_start", "St13_Bit_iterator", 0)
        .field("_M_finish", "St13_Bit_iterator", 8)
        .done();
    b->compound(Type::kClass, "St6vectorIbSaIbEE", "vector<bool>", 16)
        .field("_M_impl", "6BImpl", 0)
        .done();
    b->pointer("P3Bag", "3Bag");
    // All three methods share this type, which returns int. The container types stand only in the
    // function entries below, so a root can appear only if the return type is taken from the
    // function.
    b->functionType("FiP3BagE", "i", {"P3Bag"});
    b->compound(Type::kClass, "3Bag", "Bag", 4)
        .method("ints", "FiP3BagE", method, "_ZN3Bag4intsEv")
        .method("bits", "FiP3BagE", method, "_ZN3Bag4bitsEv")
        .method("count", "FiP3BagE", method, "_ZN3Bag5countEv")
        .done();
    b->function("_ZN3Bag4intsEv", "Bag::ints()", "St6vectorIiSaIiEE", "/src/bag.cc", 1, 0x100,
                0x140);
    b->function("_ZN3Bag4bitsEv", "Bag::bits()", "St6vectorIbSaIbEE", "/src/bag.cc", 2, 0x140,
                0x180);
    b->function("_ZN3Bag5countEv", "Bag::count()", "i", "/src/bag.cc", 3, 0x180, 0x1c0);
    const Parent* up = parent();
    ConstObjRef<LambdaAndType> bag(path("3Bag"));
    const struct {
        const char* method;
        int kind;  // the root kind, -1 for a plain return value
    } cases[] = {{"_ZN3Bag4intsEv", 0}, {"_ZN3Bag4bitsEv", 4}, {"_ZN3Bag5countEv", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const MethodHandle* m = own(new Leaf<MethodHandle>(
            bag, up, bag, types::MethodPointer(type("3Bag"), String(c.method))));
        const Handle* ret = m->findHandleChild(HandleAFSKinds::kAllKinds, String("return"));
        ASSERT_NE(ret, nullptr);
        EXPECT_EQ(str(ret->getHandleAFSKind()), "return");
        // The handle stays a return value and has a root as well; becoming a container does not
        // replace its kind or its name.
        EXPECT_NE(dynamic_cast<const ReturnValueHandle*>(ret), nullptr);
        const StlRootHandleBase* root = ret->getStlRoot();
        // A missing root is mapped to -1, so that one comparison covers containers and plain
        // values.
        EXPECT_EQ(root == nullptr ? -1 : root->getStlRootKind(), c.kind);
        if (root != nullptr) {
            EXPECT_EQ(childNames(ret).front(), "size");
        }
    }
}

}  // namespace
}  // namespace container_test

namespace container_test {
namespace {

// An ac_channel answers for the container root of its member "chan"; any
// other field, and an ac_channel whose "chan" is no container, for none.
TEST_F(StlRootTest, AnAcChannelsRootIsItsChan) {
    // Here the vector lies at offset 4 of the channel, behind channelId, and not at the start of
    // the object.
    b->compound(Type::kStruct, "6VImpli", "VImpl", 12)
        .field("_M_start", "Pi", 0)
        .field("_M_finish", "Pi", 4)
        .done();
    b->compound(Type::kClass, "St6vectorIiSaIiEE", "vector<int>", 12)
        .field("_M_impl", "6VImpli", 0)
        .done();
    b->compound(Type::kClass, "10ac_channelIiE", "ac_channel<int>", 16)
        .field("channelId", "i", 0)
        .field("chan", "St6vectorIiSaIiEE", 4)
        .done();
    // Same template and member name, but "chan" is an int: the name alone must not produce a root.
    b->compound(Type::kClass, "10ac_channelIcE", "ac_channel<char>", 8)
        .field("chan", "i", 4)
        .done();
    const Parent* up = parent();
    struct Case {
        const char* type;
        bool root;
    };
    // 5Point stands for a field whose type is no ac_channel at all.
    for (const Case& c :
         {Case{"10ac_channelIiE", true}, Case{"10ac_channelIcE", false}, Case{"5Point", false}}) {
        ConstObjRef<LambdaAndType> at(path(c.type));
        ConstObjRef<Handle> field(CodeChildren::createAppropriateFieldHandle(up, String("ch"), at));
        const StlRootHandleBase* root = field->getStlRoot();
        EXPECT_EQ(root != nullptr, c.root) << c.type;
        // The field answers for a root without being one, so getStlRoot and isStlRoot are not
        // interchangeable.
        EXPECT_FALSE(field->isStlRoot()) << c.type;
        if (root != nullptr) {
            // The root belongs to the member "chan", not to the field "ch" that was asked.
            EXPECT_EQ(str(root->getRootHandle()->getSimpleVisibleName()), "chan");
        }
    }
}

}  // namespace
}  // namespace container_test
