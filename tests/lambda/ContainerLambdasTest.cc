// Container element expressions over hand-made containers in the low arena,
// laid out as the 32-bit debugged program lays them out; each case in
// memory and through the debugger (commands over this process's memory).
#include "LambdaTestSupport.h"

namespace lambda_test {
namespace {

// The text that an evaluation throws when it fails with no guard around it, newline included. The
// helper below compares the whole text against it, so an exception with another text is passed on
// as it is and shows up in the failed expectation.
const char kUnhandled[] = "Unhandled C Exception\n";

// Words of arena memory, written and addressed as the debugged program's.
struct Words {
    // The words come from the arena so that their addresses fit in the 32 bits of a debugged
    // pointer. Copying a Words copies the pointer and not the memory, so a copy still names the
    // same words and addresses taken earlier stay good.
    explicit Words(size_t count)
        : p(reinterpret_cast<uint32_t*>(debuggee::arenaAllocate(4 * count))) {}
    uint32_t& operator[](size_t i) { return p[i]; }
    // Gives where word i lies, while operator[] gives what it holds. With at(0) = A, at(1) is A +
    // 4.
    uint32_t at(size_t i) const { return debuggee::address(p + i); }
    uint32_t* p;
};

// Runs each expression in two ways over the same words: compute() reads them directly and
// computeInGDB() asks the debugger commands. The two report trouble differently, by an exception
// in memory and mostly by a plain 0 through the debugger, hence the two helpers.
class ContainerLambdasTest : public LambdaTest {
  protected:
    void SetUp() override {
        LambdaTest::SetUp();
        useProcessMemoryAsDebugger();
    }
    // An expression with a constant value. The vector, deque, list and sc_fifo expressions are
    // given the address of a field this way and read the field themselves, so a test can change
    // the word after building the expression.
    const Lambda* fixed(uint32_t address) { return keep(new FixedPointerLambda(address)); }

    // compute() in memory, or "fails".
    std::string inMemory(const Lambda* l) {
        // When compute() throws, value keeps the result of an earlier call, so the text has to be
        // looked at before the value is used.
        std::string text = thrownText([&] { value = l->compute(); });
        if (text.empty()) return std::to_string(value);
        return text == kUnhandled ? "fails" : text;
    }
    // Nothing is caught here: a failure is expected as the answer 0, and an exception would end
    // the test.
    std::string inGDB(const Lambda* l) { return std::to_string(l->computeInGDB()); }

    uint32_t value = 0;
};

std::string str(uint32_t v) { return std::to_string(v); }

// ---- Vector ------------------------------------------------------------------------

TEST_F(ContainerLambdasTest, VectorElements) {
    // The two words stand for the start and finish pointers: 0x1010 - 0x1000 = 16 bytes, which is
    // four elements of 4 bytes. The expressions answer element addresses without reading the
    // elements, so nothing has to exist at 0x1000.
    Words fields(2);
    fields[0] = 0x1000;
    fields[1] = 0x1010;
    const Lambda* start = fixed(fields.at(0));
    const Lambda* finish = fixed(fields.at(1));
    auto forward = [&](unsigned i) {
        return keep(new StlVectorElementLambda(start, finish, 4, i));
    };
    auto backward = [&](unsigned i) {
        return keep(new StlVectorBackwardElementLambda(start, finish, 4, i));
    };
    // 0x1000 + 3 * 4 = 0x100c is the last element; index 4 equals the count and is already out of
    // range.
    EXPECT_EQ(str(0x100c), inMemory(forward(3)));
    EXPECT_EQ(str(0x100c), inGDB(forward(3)));
    EXPECT_EQ("fails", inMemory(forward(4)));
    EXPECT_EQ("0", inGDB(forward(4)));
    // Backward indexes count from the finish pointer: index 0 is 0x1010 - 4 = 0x100c and index 3
    // is 0x1010 - 16 = 0x1000.
    EXPECT_EQ(str(0x100c), inMemory(backward(0)));
    EXPECT_EQ(str(0x1000), inMemory(backward(3)));
    EXPECT_EQ(str(0x1000), inGDB(backward(3)));
    EXPECT_EQ("fails", inMemory(backward(4)));

    // Missing fields, null pointers, an element size of 0.
    EXPECT_EQ("fails", inMemory(keep(new StlVectorElementLambda(nullptr, finish, 4, 0))));
    EXPECT_EQ("fails", inMemory(keep(new StlVectorElementLambda(start, nullptr, 4, 0))));
    EXPECT_EQ("0", inGDB(keep(new StlVectorElementLambda(start, nullptr, 4, 0))));
    EXPECT_EQ("fails", inMemory(keep(new StlVectorElementLambda(start, finish, 0, 0))));
    EXPECT_EQ("0", inGDB(keep(new StlVectorElementLambda(start, finish, 0, 0))));
    EXPECT_EQ("fails", inMemory(keep(new StlVectorElementLambda(fixed(0), finish, 4, 0))));
    // Here the field exists but holds a null pointer, while fixed(0) above means that the field
    // itself is at address 0. Both have to fail.
    fields[0] = 0;
    EXPECT_EQ("fails", inMemory(forward(0)));
}

// ---- Deque -------------------------------------------------------------------------

TEST_F(ContainerLambdasTest, DequeBufferSizes) {
    // The count is 512 / size rounded down, but at least 1: size 12 gives 42 elements in 504
    // bytes, 257 leaves room for one, and 600, larger than a buffer, still gets one.
    const struct {
        uint32_t size, perBuffer;
    } cases[] = {{1, 512}, {4, 128}, {12, 42}, {256, 2}, {257, 1}, {511, 1}, {512, 1}, {600, 1}};
    for (auto c : cases)
        EXPECT_EQ(c.perBuffer, StlDequeElementLambda::bufferElements(c.size)) << c.size;
}

// A deque of 4-byte elements over three buffers of 128: two taken off the
// first buffer, ten in the third; 264 elements.
struct ThreeBufferDeque {
    // Start points at slot 2 of the first buffer (8 / 4) and finish at slot 10 of the third (40 /
    // 4), so the count is 126 + 128 + 10 = 264. The node word of an iterator is the address of the
    // map entry and not of the buffer, hence map.at().
    ThreeBufferDeque() : map(3), iterators(8) {
        for (int i = 0; i < 3; ++i) buffers[i] = debuggee::address(debuggee::arenaAllocate(512));
        for (int i = 0; i < 3; ++i) map[i] = buffers[i];
        setIterator(0, buffers[0] + 8, buffers[0], map.at(0));
        setIterator(4, buffers[2] + 40, buffers[2], map.at(2));
    }
    // Writes the four words of an iterator in the order current, first, last, node. The argument
    // at is 0 for the start iterator and 4 for the finish one; last is first + 512, the end of a
    // buffer of 128 elements.
    void setIterator(int at, uint32_t cur, uint32_t first, uint32_t node) {
        iterators[at] = cur;
        iterators[at + 1] = first;
        iterators[at + 2] = first + 512;
        iterators[at + 3] = node;
    }
    // One entry per buffer. The iterators' node words point into it, so a test that changes an
    // entry changes what the expressions find there.
    Words map;
    Words iterators;  // _M_start, then _M_finish
    uint32_t buffers[3];
};

TEST_F(ContainerLambdasTest, DequeElements) {
    ThreeBufferDeque d;
    const Lambda* start = fixed(d.iterators.at(0));
    const Lambda* finish = fixed(d.iterators.at(4));
    auto forward = [&](unsigned i) { return keep(new StlDequeElementLambda(start, finish, 4, i)); };
    auto backward = [&](unsigned i) {
        return keep(new StlDequeBackwardElementLambda(start, finish, 4, i));
    };
    // The cases sit on both sides of each buffer edge. Index 125 is at 8 + 125 * 4 = 508, the last
    // slot of the first buffer; 126 opens the second, 254 opens the third, and 263 is its slot 9,
    // at 36.
    const struct {
        unsigned index;
        uint32_t address;
    } cases[] = {{0, d.buffers[0] + 8},     {125, d.buffers[0] + 508}, {126, d.buffers[1]},
                 {253, d.buffers[1] + 508}, {254, d.buffers[2]},       {263, d.buffers[2] + 36}};
    for (auto c : cases) {
        EXPECT_EQ(str(c.address), inMemory(forward(c.index))) << c.index;
        EXPECT_EQ(str(c.address), inGDB(forward(c.index))) << c.index;
        // With 264 elements, backward index 263 - i names the same element as forward index i.
        EXPECT_EQ(str(c.address), inMemory(backward(263 - c.index))) << c.index;
        EXPECT_EQ(str(c.address), inGDB(backward(263 - c.index))) << c.index;
    }
    EXPECT_EQ("fails", inMemory(forward(264)));
    EXPECT_EQ("0", inGDB(forward(264)));
    EXPECT_EQ("fails", inMemory(backward(264)));
    EXPECT_EQ("0", inGDB(backward(264)));

    // A null buffer pointer in the map: fails in memory, 0 through the
    // debugger in both directions.
    d.map[1] = 0;
    EXPECT_EQ("fails", inMemory(forward(126)));
    EXPECT_EQ("0", inGDB(forward(126)));
    // 263 - 137 = 126, so this backward index needs the same null map entry as the forward read
    // above.
    EXPECT_EQ("0", inGDB(backward(137)));
    EXPECT_EQ(str(d.buffers[0] + 8), inMemory(forward(0))) << "the first buffer is the iterator's";
    // Element size 0, missing fields, null iterator words.
    EXPECT_EQ("fails", inMemory(keep(new StlDequeElementLambda(start, finish, 0, 0))));
    EXPECT_EQ("0", inGDB(keep(new StlDequeElementLambda(start, finish, 0, 0))));
    EXPECT_EQ("fails", inMemory(keep(new StlDequeBackwardElementLambda(start, nullptr, 4, 0))));
    EXPECT_EQ("0", inGDB(keep(new StlDequeElementLambda(nullptr, finish, 4, 0))));
    // Word 5 is the first-of-buffer word of the finish iterator (4 + 1). Element 0 lies in the
    // start buffer, yet a null word in either iterator makes the evaluation fail.
    d.iterators[5] = 0;
    EXPECT_EQ("fails", inMemory(forward(0)));
}

TEST_F(ContainerLambdasTest, DequeInOneBuffer) {
    ThreeBufferDeque d;
    // Moves finish into the start's own buffer, at slot 48 / 4 = 12. Slots 2 to 11 remain, ten
    // elements, so index 9 is at 8 + 36 and index 10 is out of range. No full buffer lies between
    // the iterators here, which the count has to allow for.
    d.setIterator(4, d.buffers[0] + 48, d.buffers[0], d.map.at(0));
    const Lambda* start = fixed(d.iterators.at(0));
    const Lambda* finish = fixed(d.iterators.at(4));
    EXPECT_EQ(str(d.buffers[0] + 8 + 36),
              inMemory(keep(new StlDequeElementLambda(start, finish, 4, 9))));
    EXPECT_EQ("fails", inMemory(keep(new StlDequeElementLambda(start, finish, 4, 10))));
    EXPECT_EQ(str(d.buffers[0] + 8),
              inGDB(keep(new StlDequeBackwardElementLambda(start, finish, 4, 9))));
}

// ---- List ----------------------------------------------------------------------------

// A list of `count` ints: an anchor and nodes of {next, previous, value}.
struct HandMadeList {
    // Builds a ring: each new node is hooked behind the previous one, and at the end the last node
    // and the anchor are joined. With a count of 0, previous is still the anchor, so both of its
    // links point to itself, which is an empty list.
    explicit HandMadeList(int count) : anchor(3) {
        uint32_t previous = anchor.at(0);
        for (int i = 0; i < count; ++i) {
            nodes.emplace_back(3);
            // This reference is good until the next emplace_back, which may move the Words
            // objects; the node memory itself stays where it is.
            Words& node = nodes.back();
            node[1] = previous;
            node[2] = uint32_t(100 + i);
            // Word 0 is the next link. On the first pass previous is the anchor, so the same line
            // also sets the anchor's link to the first node.
            reinterpret_cast<uint32_t*>(uintptr_t(previous))[0] = node.at(0);
            previous = node.at(0);
        }
        reinterpret_cast<uint32_t*>(uintptr_t(previous))[0] = anchor.at(0);
        anchor[1] = previous;
    }
    // The address of the value word, 8 bytes into the node after the two links, which is what a
    // list expression answers.
    uint32_t element(int i) const { return nodes[i].at(2); }
    Words anchor;
    std::vector<Words> nodes;
};

// The position found last is kept in static members shared by the list element expressions. The
// steps of this test therefore depend on each other: each evaluation sets where the next one
// starts, and reordering them changes which links are followed.
TEST_F(ContainerLambdasTest, ListForwardWalksAndTheirCache) {
    HandMadeList list(10);
    const Lambda* anchor = fixed(list.anchor.at(0));
    auto forward = [&](unsigned i) { return keep(new StlListElementLambda(anchor, i)); };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(str(list.element(i)), inMemory(forward(i))) << i;
    EXPECT_EQ(9u, StlListElementLambda::currentIndex);
    // The cached address lags one node behind the cached index: for element 9 it is node 8, whose
    // next link leads to that element.
    EXPECT_EQ(list.nodes[8].at(0), StlListElementLambda::currentAddress);
    EXPECT_EQ("0", inMemory(forward(10))) << "one past the end: 0 without failing";

    // 5, then 4 by stepping back: a forward walk would meet the broken link.
    EXPECT_EQ(str(list.element(5)), inMemory(forward(5)));
    list.anchor[0] = 0;
    EXPECT_EQ(str(list.element(4)), inMemory(forward(4)));
    EXPECT_EQ("fails", inMemory(forward(0))) << "from the anchor";
    list.anchor[0] = list.nodes[0].at(0);

    // With the size reported and element 2 found last, element 9 comes from
    // the anchor backward.
    StlListElementLambda::setSize(list.anchor.at(0), 10);
    EXPECT_EQ(str(list.element(2)), inMemory(forward(2)));
    // Cuts the way forward from element 2 to 9, so the next expectation can hold only if the walk
    // goes one step back from the anchor.
    list.nodes[4][0] = 0;
    EXPECT_EQ(str(list.element(9)), inMemory(forward(9)));
    EXPECT_EQ(str(list.element(8)), inGDB(forward(8))) << "one cache for both ways";
    list.nodes[4][0] = list.nodes[5].at(0);

    // Another list resets the cache.
    HandMadeList other(3);
    EXPECT_EQ(str(other.element(1)),
              inMemory(keep(new StlListElementLambda(fixed(other.anchor.at(0)), 1))));
    // The cache remembers which anchor it belongs to. Since that is now the other list's, the
    // setSize call below has to clear index and address, or a position in one list would be used
    // for the other.
    EXPECT_EQ(other.anchor.at(0), StlListElementLambda::currentNextNodeAddress);
    StlListElementLambda::setSize(list.anchor.at(0), 10);
    EXPECT_EQ(0u, StlListElementLambda::currentIndex);
    EXPECT_EQ(0u, StlListElementLambda::currentAddress);
    // Starts from the cleared cache at the far end and goes down, so each step after the first can
    // use the previous link of the node before it.
    for (int i = 9; i >= 0; --i) EXPECT_EQ(str(list.element(i)), inGDB(forward(i))) << i;
}

// A size reported for one list is not used for the next one walked.
TEST_F(ContainerLambdasTest, ListSizeOfAnotherListIsForgotten) {
    HandMadeList big(10);
    HandMadeList small(3);
    // Were the 10 used for the small list, index 9 would look like one step back from the anchor
    // and give its last element instead of 0.
    StlListElementLambda::setSize(big.anchor.at(0), 10);
    const Lambda* anchor = fixed(small.anchor.at(0));
    EXPECT_EQ("0", inMemory(keep(new StlListElementLambda(anchor, 9)))) << "beyond the end";
    EXPECT_EQ(0u, StlListElementLambda::currentSize);
    EXPECT_EQ(str(small.element(2)), inMemory(keep(new StlListElementLambda(anchor, 2))));
    EXPECT_EQ(str(small.element(1)), inGDB(keep(new StlListElementLambda(anchor, 1))));
}

// The backward expression has static cache members of its own, so the forward cache does not take
// part. As there, the order of the evaluations matters.
TEST_F(ContainerLambdasTest, ListBackwardWalks) {
    HandMadeList list(10);
    const Lambda* anchor = fixed(list.anchor.at(0));
    auto backward = [&](unsigned i) { return keep(new StlListBackwardElementLambda(anchor, i)); };
    EXPECT_EQ(str(list.anchor[1] + 8), inMemory(backward(0)));
    // The backward index counts the nodes passed and not the element: after element 0 it is 1,
    // with the address of the last node.
    EXPECT_EQ(1u, StlListBackwardElementLambda::currentBackwardIndex);
    EXPECT_EQ(list.nodes[9].at(0), StlListBackwardElementLambda::currentBackwardAddress);
    // 1 and 2 step one node each from the cache: the anchor's link is not
    // needed any more.
    list.anchor[1] = 0;
    EXPECT_EQ(str(list.element(8)), inMemory(backward(1)));
    EXPECT_EQ(str(list.element(7)), inGDB(backward(2)));
    EXPECT_EQ(list.nodes[7].at(0), StlListBackwardElementLambda::currentBackwardAddress);
    EXPECT_EQ("fails", inMemory(backward(0))) << "restarts at the anchor";
    list.anchor[1] = list.nodes[9].at(0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(str(list.element(9 - i)), inMemory(backward(i))) << i;
    // Running past the end fails here, unlike the forward walk, which answers 0 for the index one
    // past the end.
    EXPECT_EQ("fails", inMemory(backward(10)));
    EXPECT_EQ("0", inGDB(backward(10)));
}

TEST_F(ContainerLambdasTest, BrokenAndEmptyLists) {
    HandMadeList empty(0);
    const Lambda* emptyAnchor = fixed(empty.anchor.at(0));
    // In an empty list the anchor's next link leads straight back to it, so forward index 0 is
    // already one past the end and gives 0, while the backward expression fails.
    EXPECT_EQ("0", inMemory(keep(new StlListElementLambda(emptyAnchor, 0))));
    EXPECT_EQ("fails", inMemory(keep(new StlListBackwardElementLambda(emptyAnchor, 0))));
    EXPECT_EQ("fails", inMemory(keep(new StlListElementLambda(nullptr, 0))));
    EXPECT_EQ("0", inGDB(keep(new StlListElementLambda(nullptr, 0))));
    EXPECT_EQ("fails", inMemory(keep(new StlListElementLambda(fixed(0), 0))));
    EXPECT_EQ("fails", inMemory(keep(new StlListBackwardElementLambda(fixed(0), 0))));

    HandMadeList list(4);
    const Lambda* anchor = fixed(list.anchor.at(0));
    list.nodes[2][0] = 0;
    EXPECT_EQ("fails", inMemory(keep(new StlListElementLambda(anchor, 3))));
    EXPECT_EQ("0", inGDB(keep(new StlListElementLambda(anchor, 3))));
    // A cycle that never comes back to the anchor ends the walk.
    list.nodes[2][0] = list.nodes[1].at(0);
    // Makes the previous links of nodes 1 and 2 point at each other as well, for the backward walk
    // at the end of the test.
    list.nodes[1][1] = list.nodes[2].at(0);
    // Drops the position kept by earlier walks, so that the next one starts at the anchor and runs
    // into the cycle.
    StlListElementLambda::reset();
    EXPECT_EQ("fails", inMemory(keep(new StlListElementLambda(anchor, 1000000))));
    EXPECT_EQ("0", inGDB(keep(new StlListElementLambda(anchor, 1000000))));
    list.anchor[1] = list.nodes[2].at(0);
    EXPECT_EQ("fails", inMemory(keep(new StlListBackwardElementLambda(anchor, 1000000))));
}

// ---- sc_fifo and tlm_fifo --------------------------------------------------------------

// An sc_fifo of four ints: m_buf, m_ri, m_wi, m_free, and the ring.
struct HandMadeScFifo {
    // The first field holds the ring's address, so the buffer is reached through a pointer in
    // memory and can be made null by clearing that word.
    HandMadeScFifo() : fields(4), ring(4) { fields[0] = ring.at(0); }
    void set(uint32_t ri, uint32_t wi, uint32_t free) {
        fields[1] = ri;
        fields[2] = wi;
        fields[3] = free;
    }
    Words fields;
    Words ring;
};

TEST_F(ContainerLambdasTest, ScFifoElements) {
    HandMadeScFifo fifo;
    auto element = [&](unsigned i, unsigned bufferSize = 4) {
        return keep(new ScFifoElementLambda(fixed(fifo.fields.at(0)), fixed(fifo.fields.at(1)), 4,
                                            fixed(fifo.fields.at(2)), fixed(fifo.fields.at(3)), 4,
                                            i, bufferSize));
    };
    // With two of four slots free, two are readable, starting at slot 3: element 0 is slot 3 and
    // element 1 is slot (3 + 1) % 4 = 0.
    fifo.set(3, 1, 2);
    EXPECT_EQ(str(fifo.ring.at(3)), inMemory(element(0)));
    EXPECT_EQ(str(fifo.ring.at(0)), inMemory(element(1)));
    EXPECT_EQ("fails", inMemory(element(2))) << "slot 1 is not readable";
    EXPECT_EQ(str(fifo.ring.at(3)), inGDB(element(0)));
    EXPECT_EQ(str(fifo.ring.at(0)), inGDB(element(1)));
    EXPECT_EQ("0", inGDB(element(2)));

    // Read and write index are equal both here and in the empty case below; the free count, 0 or
    // 4, is what tells the two apart.
    fifo.set(1, 1, 0);  // full
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(str(fifo.ring.at((1 + i) % 4)), inMemory(element(i))) << i;
        EXPECT_EQ(str(fifo.ring.at((1 + i) % 4)), inGDB(element(i))) << i;
    }
    fifo.set(2, 2, 4);  // empty
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ("fails", inMemory(element(i))) << i;
        EXPECT_EQ("0", inGDB(element(i))) << i;
    }
    // Three elements would be readable with these words, so the failure comes from the ring length
    // of 0, which cannot serve as a divisor.
    fifo.set(0, 3, 1);
    EXPECT_EQ("fails", inMemory(element(0, 0))) << "a ring of length 0";
    EXPECT_EQ("0", inGDB(element(0, 0)));
    fifo.fields[0] = 0;
    EXPECT_EQ("fails", inMemory(element(0))) << "no buffer";
}

// The expression keeps a copy of the index words. recomputeIndexes() refreshes it, and
// isEmptyArray() and isAvailable() answer from it, so they mean nothing before the first refresh.
TEST_F(ContainerLambdasTest, ScFifoRefreshedWords) {
    HandMadeScFifo fifo;
    fifo.set(3, 1, 2);
    const ScFifoElementLambda* e =
        keep(new ScFifoElementLambda(fixed(fifo.fields.at(0)), fixed(fifo.fields.at(1)), 4,
                                     fixed(fifo.fields.at(2)), fixed(fifo.fields.at(3)), 4, 0, 4));
    EXPECT_TRUE(e->isEmptyArray()) << "empty until the first evaluation";
    EXPECT_TRUE(e->recomputeIndexes(0));
    EXPECT_FALSE(e->isEmptyArray());
    // The argument is a slot of the ring and not an element index: reading starts at slot 3 with
    // two elements, so slots 3 and 0 are available.
    EXPECT_TRUE(e->isAvailable(3));
    EXPECT_TRUE(e->isAvailable(0));
    EXPECT_FALSE(e->isAvailable(1));
    EXPECT_FALSE(e->isAvailable(2));
    EXPECT_EQ(3u, e->computeIndex(fixed(fifo.fields.at(1))));
    EXPECT_EQ(0u, e->computeIndex(fixed(0)));

    // Without read-index expression nothing is refreshed.
    const ScFifoElementLambda* noIndex =
        keep(new ScFifoElementLambda(fixed(fifo.fields.at(0)), nullptr, 4, fixed(fifo.fields.at(2)),
                                     fixed(fifo.fields.at(3)), 4, 0, 4));
    EXPECT_FALSE(noIndex->recomputeIndexes(0));
    EXPECT_TRUE(noIndex->isEmptyArray());
    EXPECT_EQ(0u, noIndex->computeIndex(fixed(fifo.fields.at(1))));
    EXPECT_EQ("fails", inMemory(noIndex));
    EXPECT_EQ("0", inGDB(noIndex));

    // The refreshed words are no part of equality or hashing.
    const ScFifoElementLambda* twin =
        keep(new ScFifoElementLambda(e->getBufLambda(), e->getReadIndexLambda(), 4,
                                     e->getWriteIndexLambda(), e->getFreeLambda(), 4, 0, 4));
    EXPECT_TRUE(twin->equals(e));
    EXPECT_EQ(twin->hashCode(), e->hashCode());
}

// In contrast to sc_fifo, the first argument is the address of the slots themselves and not of a
// field that points to them. Size, read index and used count are still given as addresses of their
// words.
TEST_F(ContainerLambdasTest, TlmFifoElements) {
    Words fields(3);  // m_size, m_ri, m_used
    Words slots(8);
    auto element = [&](unsigned i) {
        return keep(new TlmFifoElementLambda(fixed(slots.at(0)), fixed(fields.at(0)), 4, i,
                                             fixed(fields.at(1)), fixed(fields.at(2))));
    };
    // Capacity 8, read index 6 and three used: the elements are slots 6, 7 and (6 + 2) % 8 = 0,
    // and index 3 is past the used count.
    fields[0] = 8;
    fields[1] = 6;
    fields[2] = 3;
    EXPECT_EQ(str(slots.at(6)), inMemory(element(0)));
    EXPECT_EQ(str(slots.at(0)), inMemory(element(2)));
    EXPECT_EQ(str(slots.at(0)), inGDB(element(2)));
    EXPECT_EQ("fails", inMemory(element(3)));
    EXPECT_EQ("0", inGDB(element(3)));
    fields[2] = 0;
    EXPECT_EQ("fails", inMemory(element(0)));
    EXPECT_EQ("0", inGDB(element(0)));
    // Puts the used count back, so that the capacity of 0 alone decides the next result.
    fields[2] = 3;
    fields[0] = 0;
    EXPECT_EQ("fails", inMemory(element(0))) << "capacity 0";
    EXPECT_EQ("0", inGDB(element(0)));
    EXPECT_EQ("fails",
              inMemory(keep(new TlmFifoElementLambda(fixed(slots.at(0)), nullptr, 4, 0,
                                                     fixed(fields.at(1)), fixed(fields.at(2))))));
    EXPECT_EQ("fails",
              inMemory(keep(new TlmFifoElementLambda(fixed(slots.at(0)), fixed(fields.at(0)), 4, 0,
                                                     fixed(fields.at(1)), fixed(0)))));
    // The capacity has to be good again, or the case below would fail for that reason and not for
    // the read index.
    fields[0] = 8;
    EXPECT_EQ("fails",
              inMemory(keep(new TlmFifoElementLambda(fixed(slots.at(0)), fixed(fields.at(0)), 4, 0,
                                                     fixed(0), fixed(fields.at(2))))))
        << "a read index at address 0";
}

// ---- Equality and hashing ---------------------------------------------------------------------

TEST_F(ContainerLambdasTest, ForwardAndBackwardAreNeverEqual) {
    const Lambda* s = fixed(0x100);
    const Lambda* f = fixed(0x104);
    // Both members of a pair have the same fields, size and index, so only the direction can tell
    // them apart. Nothing is evaluated in this test, and the addresses need not be readable.
    const Lambda* pairs[][2] = {
        {keep(new StlVectorElementLambda(s, f, 4, 1)),
         keep(new StlVectorBackwardElementLambda(s, f, 4, 1))},
        {keep(new StlDequeElementLambda(s, f, 4, 1)),
         keep(new StlDequeBackwardElementLambda(s, f, 4, 1))},
        {keep(new StlListElementLambda(s, 1)), keep(new StlListBackwardElementLambda(s, 1))},
    };
    for (auto& p : pairs) {
        EXPECT_FALSE(p[0]->equals(p[1]));
        EXPECT_FALSE(p[1]->equals(p[0]));
        // The two directions differ by 1 in the hash as well, so that they do not collide in a
        // hashed container.
        EXPECT_EQ(p[0]->hashCode() + 1, p[1]->hashCode());
    }
    // The hash is the sum of both pointer hashes and 1000 * (element size + index), here 1000 * (4
    // + 1). The list has no element size and adds 1000 * 1.
    EXPECT_EQ(0x100u + 0x104 + 1000 * 5, pairs[0][0]->hashCode());
    EXPECT_EQ(0x100u + 1000, pairs[2][0]->hashCode());
    EXPECT_FALSE(pairs[0][0]->equals(pairs[1][0])) << "vector and deque";
    // The pointer expressions are new objects with the same addresses, so these kinds compare
    // their parts by value.
    EXPECT_TRUE(
        pairs[0][0]->equals(keep(new StlVectorElementLambda(fixed(0x100), fixed(0x104), 4, 1))));
    EXPECT_FALSE(pairs[0][0]->equals(keep(new StlVectorElementLambda(s, f, 4, 2))));
    EXPECT_FALSE(pairs[0][0]->equals(keep(new StlVectorElementLambda(s, f, 8, 1))));
    EXPECT_FALSE(pairs[0][0]->equals(keep(new StlVectorElementLambda(s, s, 4, 1))));

    const Lambda* tlm = keep(new TlmFifoElementLambda(s, f, 4, 1, fixed(8), fixed(12)));
    EXPECT_EQ(0x100u + 0x104 + 1000 * 5 + 8 + 12, tlm->hashCode());
    EXPECT_TRUE(tlm->equals(keep(new TlmFifoElementLambda(s, f, 4, 1, fixed(8), fixed(12)))));
    EXPECT_FALSE(tlm->equals(keep(new TlmFifoElementLambda(s, f, 4, 1, fixed(8), fixed(16)))));
    // The free-count expression is missing here; it adds nothing to the hash, and equality has to
    // cope with the null.
    const Lambda* sc = keep(new ScFifoElementLambda(s, f, 4, fixed(8), nullptr, 16, 1, 16));
    EXPECT_EQ(0x100u + 0x104 + 1000 * (16 + 4 + 16 + 1) + 8, sc->hashCode());
    EXPECT_FALSE(sc->equals(keep(new ScFifoElementLambda(s, f, 4, fixed(8), nullptr, 16, 1, 8))));
}

}  // namespace
}  // namespace lambda_test
