#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IndexedMemoryTestSupport.h"
#include "storage/indexed_memory/CountedString.h"
#include "storage/indexed_memory/ElementList.h"

namespace _jyx_telva_utl {
namespace indexed_memory {
namespace {

// What element destructors saw, in order.
std::vector<std::string> destroyed;
// The list word being destroyed, to see that it is consistent at each step.
const uint32_t* watchedList = nullptr;
std::vector<bool> listWasAtNext;

// An element such as a function parameter: the link at word 0, then counted
// strings and byte blocks that its destructor releases.
struct TestParameter {
    uint32_t next;
    CountedString name;
    CountedBinaryData location;
    uint32_t value;
    ~TestParameter() {
        destroyed.push_back(name.deref());
        if (watchedList != nullptr) listWasAtNext.push_back(*watchedList == next);
    }
};

// A block: nested blocks at word 1, its variables at word 3.
struct TestBlock {
    uint32_t next;
    ElementList<TestBlock> nested;
    CountedString name;
    ElementList<TestParameter> variables;
    ~TestBlock() { destroyed.push_back(std::string("block ") + name.deref()); }
};
static_assert(offsetof(TestBlock, nested) == 4 && offsetof(TestBlock, variables) == 12,
              "block layout: nested blocks at word 1, variables at word 3");

struct Listed {
    uint32_t number;
};

class ElementListTest : public test::HeapFixtureBase, public ::testing::Test {
  protected:
    void SetUp() override {
        destroyed.clear();
        listWasAtNext.clear();
        watchedList = nullptr;
    }

    MemoryIndexType<TestParameter> parameter(const char* name, uint32_t next = 0) {
        MemoryIndexType<TestParameter> h = heap->create<TestParameter>();
        TestParameter* p = heap->deref(h);
        p->next = next;
        p->name.doSet(name);
        p->location.doSet(name, 2);
        p->value = 7;
        return h;
    }

    // A list of parameters with the given names, linked in order.
    template <class List>
    void fill(List& list, const std::vector<const char*>& names) {
        uint32_t next = 0;
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            next = parameter(*it, next).getIndex();
        list.setFirst(MemoryIndexType<TestParameter>(next));
    }

    // A block named `name` with two variables and `depth` levels of two
    // nested blocks below it.
    MemoryIndexType<TestBlock> block(const std::string& name, int depth, uint32_t next = 0) {
        MemoryIndexType<TestBlock> h = heap->create<TestBlock>();
        TestBlock* b = heap->deref(h);
        b->next = next;
        b->name.doSet(name.c_str());
        fill(b->variables, {(name + ".x").c_str(), (name + ".y").c_str()});
        if (depth > 0) {
            MemoryIndexType<TestBlock> second = block(name + "2", depth - 1);
            b = heap->deref(h);
            b->nested.setFirst(block(name + "1", depth - 1, second.getIndex()));
        }
        return h;
    }
};

TEST_F(ElementListTest, DestroyingAListDestroysAndFreesItsElementsFirstToLast) {
    const unsigned before = test::liveSlots(*heap);
    alignas(ElementList<TestParameter>) uint32_t word = 0;
    auto* list = new (&word) ElementList<TestParameter>();
    fill(*list, {"a", "b", "c"});
    const CountedStringSet& strings =
        *static_cast<const CountedStringSet*>(heap->deref(heap->getStringSet(), 32));
    EXPECT_EQ(3u, strings.getEntryCount());
    const unsigned withSets = before + 4;  // the two sets and their directories

    watchedList = &word;
    list->~ElementList();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), destroyed);
    EXPECT_EQ((std::vector<bool>{true, true, true}), listWasAtNext);
    EXPECT_EQ(0u, word);
    // Three elements, their names and byte blocks, and the set entries of
    // those: all freed.
    EXPECT_EQ(withSets, test::liveSlots(*heap));
    EXPECT_EQ(0u, strings.getEntryCount());
}

// A list read from a damaged image may name no element, link to something
// that is no element, or run in a cycle. Destroying it stops there: it never
// throws out of the destructor, and never destroys or frees an element twice.
TEST_F(ElementListTest, DamagedListsEndWithoutDestroyingAnythingTwice) {
    struct Case {
        const char* name;
        std::function<uint32_t()> build;  // returns the list's first handle
        std::vector<std::string> destroyed;
    };
    const Case cases[] = {
        {"no such pool", [] { return 0xFC000001u; }, {}},
        {"slot past the pool", [&] { return parameter("a").getIndex() + 1000; }, {}},
        {"slot too small", [&] { return heap->alloc(4); }, {}},
        {"link to no element", [&] { return parameter("a", 0x7C000005u).getIndex(); }, {"a"}},
        {"cycle to itself",
         [&] {
             uint32_t a = parameter("a").getIndex();
             heap->deref(MemoryIndexType<TestParameter>(a))->next = a;
             return a;
         },
         {"a"}},
        {"cycle to the first",
         [&] {
             uint32_t a = parameter("a").getIndex();
             uint32_t b = parameter("b", a).getIndex();
             heap->deref(MemoryIndexType<TestParameter>(a))->next = b;
             return a;
         },
         {"a", "b"}},
        {"link to a freed element",
         [&] {
             MemoryIndexType<TestParameter> b = parameter("b");
             uint32_t a = parameter("a", b.getIndex()).getIndex();
             heap->release(b);
             return a;
         },
         {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alignas(ElementList<TestParameter>) uint32_t word = c.build();
        destroyed.clear();
        auto* list = reinterpret_cast<ElementList<TestParameter>*>(&word);
        EXPECT_EQ("", test::thrownText([&] { list->~ElementList(); }));
        EXPECT_EQ(c.destroyed, destroyed);
        EXPECT_EQ(0u, word);
        EXPECT_TRUE(heap->checkInvariants());
    }
}

TEST_F(ElementListTest, DestroyingBlocksReachesEveryDepth) {
    const unsigned before = test::liveSlots(*heap);
    alignas(ElementList<TestBlock>) uint32_t word = 0;
    auto* list = new (&word) ElementList<TestBlock>();
    list->setFirst(block("top", 3));
    list->~ElementList();
    // 1 + 2 + 4 + 8 blocks, each with two variables.
    EXPECT_EQ(15u * 3, destroyed.size());
    // A block's own destructor runs before its members': its variables go
    // before its nested blocks, which go first to last.
    EXPECT_EQ((std::vector<std::string>{"block top", "top.x", "top.y", "block top1", "top1.x"}),
              std::vector<std::string>(destroyed.begin(), destroyed.begin() + 5));
    EXPECT_EQ(before + 4, test::liveSlots(*heap));
    EXPECT_EQ(0u, static_cast<const CountedStringSet*>(heap->deref(heap->getStringSet(), 32))
                      ->getEntryCount());
}

TEST_F(ElementListTest, ReleaseOfABlockRunsTheSameDestruction) {
    const unsigned before = test::liveSlots(*heap);
    heap->release(block("b", 2));
    EXPECT_EQ(7u * 3, destroyed.size());
    EXPECT_EQ(before + 4, test::liveSlots(*heap));
}

TEST_F(ElementListTest, ExternalListsAppendAndIterateInOrder) {
    alignas(ExternalElementList<Listed>) uint32_t words[2] = {0, 0};
    auto* list = new (words) ExternalElementList<Listed>();
    EXPECT_TRUE(list->append(MemoryIndexType<Listed>()).isNull());
    EXPECT_EQ(0u, words[0]);
    EXPECT_TRUE(ExternalElementList<Listed>::Iterator(*list).isEnd());
    EXPECT_EQ(0u, test::liveSlots(*heap));

    std::vector<MemoryIndexType<Listed>> records;
    for (uint32_t n = 1; n <= 3; ++n) {
        records.push_back(heap->create<Listed>(Listed{n}));
        EXPECT_EQ(records.back(), list->append(records.back()));
    }
    ExternalElementList<Listed>::Iterator it(*list);
    for (uint32_t n = 1; n <= 3; ++n, ++it) {
        ASSERT_FALSE(it.isEnd());
        EXPECT_EQ(records[n - 1], it.getIndex());
        EXPECT_EQ(n, it.getValue()->number);
    }
    EXPECT_TRUE(it.isEnd());
    EXPECT_TRUE(it.getIndex().isNull());
    EXPECT_EQ(nullptr, it.getValue());
    // Three records and three 8-byte nodes.
    EXPECT_EQ(6u, test::liveSlots(*heap));
    EXPECT_EQ(3u, heap->getPool(1)->getElementCount());
}

// An external list of a damaged image: appending to one whose last node is
// missing or names no node fails with an error and changes nothing.
TEST_F(ElementListTest, AppendingToADamagedExternalListFails) {
    MemoryIndexType<Listed> record = heap->create<Listed>();
    const struct {
        const char* name;
        uint32_t last;
        const char* message;
    } cases[] = {
        {"no last node", 0, "Damaged element list: it has a first node but no last\n"},
        {"last names no node", 0x7C000001, "Invalid handle 0x7C000001\n"},
    };
    for (const auto& c : cases) {
        alignas(ExternalElementList<Listed>) uint32_t words[2] = {0, 0};
        auto* list = new (words) ExternalElementList<Listed>();
        list->append(record);
        words[1] = c.last;
        const unsigned live = test::liveSlots(*heap);
        EXPECT_EQ(c.message, test::thrownText([&] { list->append(record); })) << c.name;
        EXPECT_EQ(live, test::liveSlots(*heap)) << c.name;
        EXPECT_EQ(c.last, words[1]) << c.name;
    }
}

TEST_F(ElementListTest, ListsAreSavedWithTheHeapImage) {
    MemoryIndexType<ExternalElementList<Listed>> external =
        heap->create<ExternalElementList<Listed>>();
    for (uint32_t n = 10; n < 15; ++n)
        heap->deref(external)->append(heap->create<Listed>(Listed{n}));
    std::unique_ptr<IndexedMemory> copy = test::readImage(test::imageOf(*heap));
    Local<IndexedMemory*> bindCopy(IndexedMemory::current, copy.get());
    ExternalElementList<Listed>* list = copy->deref(external);
    list->append(copy->create<Listed>(Listed{15}));
    std::vector<uint32_t> numbers;
    for (ExternalElementList<Listed>::Iterator it(*list); !it.isEnd(); ++it)
        numbers.push_back(it.getValue()->number);
    EXPECT_EQ((std::vector<uint32_t>{10, 11, 12, 13, 14, 15}), numbers);
}

}  // namespace
}  // namespace indexed_memory
}  // namespace _jyx_telva_utl
