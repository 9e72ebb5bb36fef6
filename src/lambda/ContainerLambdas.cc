/*
 * Works out where one element of a vector, deque, list, sc_fifo or tlm_fifo lies in the debugged
 * program, using the container's own bookkeeping words. The vector, deque and list kinds send
 * compute() and computeInGDB(), forward and backward, through shared helpers; a flag or a reader
 * type selects direct memory or the debugger. Unusable fields end in fail() on the memory path and
 * in 0 on the debugger path. List walks also read and update static caches shared by all list
 * expressions, so where a walk starts depends on earlier lookups. The sc_fifo memory path
 * refreshes words held in the expression before it tests them.
 */
#include "lambda/ContainerLambdas.h"

#include <type_traits>

#include "dwarf2/TargetMemory.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace lambda {

using _jyx_telva_tcl::utl::Serializer;

namespace {

// The word of a container field at `address`, in memory: a field is never
// at address 0.
uint32_t fieldWord(uint32_t address) {
    // The callers go on to use the returned word without a further check, so they depend on fail()
    // not returning.
    if (address == 0) Lambda::fail();
    return _jyx_telva_dwarf2::memory::readWord(address);
}

// The word at `address`, 0 for the address 0 (how the sc_fifo counts read).
uint32_t wordOrZero(uint32_t address) {
    return address == 0 ? 0 : _jyx_telva_dwarf2::memory::readWord(address);
}

// The position of element `index` of `count` from the front.
inline uint32_t position(bool backward, uint32_t index, uint32_t count) {
    // Needs index < count, which callers test first; otherwise the subtraction would wrap around.
    // With count 5, backward index 0 gives 4, the last element, and index 4 gives 0.
    return backward ? count - 1 - index : index;
}

// Reads of list nodes, in memory or through the debugger.
struct InMemory {
    // The walks take their reader as a template parameter, so one algorithm serves both ways of
    // evaluating.
    uint32_t word(uint32_t address) const { return _jyx_telva_dwarf2::memory::readWord(address); }
};
struct ThroughDebugger {
    uint32_t word(uint32_t address) const { return impl::readWordInGDB(address); }
};

// The outcome of a list walk: an element's address (0: beyond the end), or
// a failure.
struct Walk {
    // Kept apart from the address because 0 alone is ambiguous: an unfailed walk with address 0
    // makes compute() return 0, while a failed one makes it call fail().
    bool failed;
    uint32_t address;
};
const Walk kWalkFailed = {true, 0};

// Equality, hash and words of the vector and deque kinds, which hold the
// same fields.
template <class Kind>
bool sameSequenceElement(const Kind* self, const Lambda* other) {
    // The kind test has to come first, since the cast below is only valid once both objects are
    // known to be of the same kind.
    if (!impl::sameKind(self, other)) return false;
    auto o = static_cast<const Kind*>(other);
    return o->getElementSize() == self->getElementSize() && o->getIndex() == self->getIndex() &&
           impl::sameLambda(o->getStartLambda(), self->getStartLambda()) &&
           impl::sameLambda(o->getFinishLambda(), self->getFinishLambda());
}

// Uses just the fields that sameSequenceElement compares, so equal elements hash alike. The sum
// ignores order: swapping the start and finish expressions gives the same hash, and equality must
// tell the two apart.
template <class Kind>
uint32_t sequenceElementHash(const Kind* self) {
    return impl::hashOf(self->getStartLambda()) + impl::hashOf(self->getFinishLambda()) +
           1000 * (self->getIndex() + self->getElementSize());
}

// The order of the writes is the wire form: both expressions, then element size, then index. The
// backward kinds inherit the serialize() methods that call this.
template <class Kind>
void writeSequenceElement(const Kind* self, Serializer& out) {
    out.serialize(self->getStartLambda());
    out.serialize(self->getFinishLambda());
    out.getResult() << self->getElementSize() << self->getIndex();
}

}  // namespace

// ---- Vector ----------------------------------------------------------------------------------

uint32_t StlVectorElementLambda::element(bool backward, bool inGDB) const {
    if (inGDB) {
        // Tested before anything is read, so a missing expression costs no debugger access and the
        // division below never sees a zero size.
        if (startLambda == nullptr || finishLambda == nullptr || elementSize == 0) return 0;
        uint32_t start = impl::readWordInGDB(startLambda->computeInGDB());
        uint32_t finish = impl::readWordInGDB(finishLambda->computeInGDB());
        // With start 0x1000, finish 0x1010 and element size 4 the count is 4. Index 1 then gives
        // 0x1004 from the front, and 0x1008 from the back, where its position is 2.
        uint32_t count = (finish - start) / elementSize;
        if (index >= count) return 0;
        return start + position(backward, index, count) * elementSize;
    }
    if (startLambda == nullptr) fail();
    uint32_t start = fieldWord(startLambda->compute());
    // A vector without storage has a null start and fails here. The debugger path has no such
    // test: equal start and finish give it a count of 0, which rejects every index.
    if (start == 0 || finishLambda == nullptr) fail();
    uint32_t finish = fieldWord(finishLambda->compute());
    if (finish == 0 || elementSize == 0) fail();
    uint32_t count = (finish - start) / elementSize;
    if (index >= count) fail();
    return start + position(backward, index, count) * elementSize;
}

uint32_t StlVectorElementLambda::compute() const { return element(false, false); }
uint32_t StlVectorElementLambda::computeInGDB() const { return element(false, true); }
uint32_t StlVectorBackwardElementLambda::compute() const { return element(true, false); }
uint32_t StlVectorBackwardElementLambda::computeInGDB() const { return element(true, true); }

bool StlVectorElementLambda::equals(const Lambda* other) const {
    return sameSequenceElement(this, other);
}
bool StlVectorBackwardElementLambda::equals(const Lambda* other) const {
    return StlVectorElementLambda::equals(other);  // sameKind tells the directions apart
}

// Both directions hash the same fields; the backward kind adds 1 so that a forward and a backward
// expression over the same vector and index get different hashes.
uint32_t StlVectorElementLambda::hashCode() const { return sequenceElementHash(this); }
uint32_t StlVectorBackwardElementLambda::hashCode() const {
    return StlVectorElementLambda::hashCode() + 1;
}

void StlVectorElementLambda::serialize(Serializer& out) const { writeSequenceElement(this, out); }

// ---- Deque ------------------------------------------------------------------------------------

uint32_t StlDequeElementLambda::element(bool backward, bool inGDB) const {
    // One guard serves both paths: the expressions are dereferenced and the element size is used
    // as a divisor further down.
    if (elementSize == 0 || startLambda == nullptr || finishLambda == nullptr) {
        if (inGDB) return 0;
        fail();
    }
    // The iterators: current element, first and end of its buffer, node.
    uint32_t start[4], finish[4];
    if (inGDB) {
        uint32_t at = startLambda->computeInGDB();
        for (int i = 0; i < 4; ++i) start[i] = impl::readWordInGDB(at + 4 * i);
        at = finishLambda->computeInGDB();
        // Word 2 of the finish iterator, the end of its buffer, is left unread because the count
        // does not need it. finish[2] therefore stays unset and must not be used.
        finish[0] = impl::readWordInGDB(at);
        finish[1] = impl::readWordInGDB(at + 4);
        finish[3] = impl::readWordInGDB(at + 12);
    } else {
        uint32_t at = startLambda->compute();
        for (int i = 0; i < 4; ++i) {
            start[i] = fieldWord(at + 4 * i);
            if (start[i] == 0) fail();
        }
        at = finishLambda->compute();
        finish[0] = fieldWord(at);
        finish[1] = fieldWord(at + 4);
        finish[3] = fieldWord(at + 12);
        if (finish[0] == 0 || finish[1] == 0 || finish[3] == 0) fail();
    }
    const uint32_t perBuffer = bufferElements(elementSize);
    // Full buffers strictly between the two nodes, plus what is used in the first and last buffer.
    // For 4-byte elements a buffer holds 128. With start 8 bytes before its buffer's end and
    // finish 12 bytes into the next buffer, the count is 0 * 128 + 20 / 4 = 5. If both share one
    // buffer the first term is -128 in wrapping unsigned arithmetic, and the sum still comes out
    // right: 131 - 128 = 3.
    const uint32_t count = ((finish[3] - start[3]) / 4 - 1) * perBuffer +
                           (start[2] - start[0] + finish[0] - finish[1]) / elementSize;
    if (index >= count) {
        if (inGDB) return 0;
        fail();
    }
    const uint32_t wanted = position(backward, index, count);
    // Position counted from the beginning of the first buffer, not from the first element, because
    // elements removed from or added at the front leave start somewhere inside its buffer.
    const uint32_t held = wanted + (start[0] - start[1]) / elementSize;
    // Still in the first buffer, so the address follows from the start iterator and the map need
    // not be read.
    if (held < perBuffer) return start[0] + wanted * elementSize;
    // With 126 places before start in a 128-element buffer, wanted 3 gives held 129: the slot is
    // one word after the start node, and the element is number 129 % 128 = 1 of that buffer.
    const uint32_t slot = start[3] + 4 * (held / perBuffer);
    const uint32_t buffer = inGDB ? impl::readWordInGDB(slot) : fieldWord(slot);
    if (buffer == 0) {
        if (inGDB) return 0;
        fail();
    }
    return buffer + (held % perBuffer) * elementSize;
}

uint32_t StlDequeElementLambda::compute() const { return element(false, false); }
uint32_t StlDequeElementLambda::computeInGDB() const { return element(false, true); }
uint32_t StlDequeBackwardElementLambda::compute() const { return element(true, false); }
uint32_t StlDequeBackwardElementLambda::computeInGDB() const { return element(true, true); }

bool StlDequeElementLambda::equals(const Lambda* other) const {
    return sameSequenceElement(this, other);
}
bool StlDequeBackwardElementLambda::equals(const Lambda* other) const {
    return StlDequeElementLambda::equals(other);
}

uint32_t StlDequeElementLambda::hashCode() const { return sequenceElementHash(this); }
uint32_t StlDequeBackwardElementLambda::hashCode() const {
    return StlDequeElementLambda::hashCode() + 1;
}

void StlDequeElementLambda::serialize(Serializer& out) const { writeSequenceElement(this, out); }

// ---- List ---------------------------------------------------------------------------------------
//
// Node words: next at +0, previous at +4, the element at +8. The forward
// cache keeps the node *before* the element found last (the anchor for
// element 0), so both walks below keep "node X is the one before element
// c/k".

uint32_t StlListElementLambda::currentNextNodeAddress = 0;
uint32_t StlListElementLambda::currentIndex = 0;
uint32_t StlListElementLambda::currentAddress = 0;
uint32_t StlListElementLambda::currentSize = 0;
uint32_t StlListBackwardElementLambda::currentBackwardNextNodeAddress = 0;
uint32_t StlListBackwardElementLambda::currentBackwardIndex = 0;
uint32_t StlListBackwardElementLambda::currentBackwardAddress = 0;

// Keeps the cached position when the anchor is unchanged, so a new size for the same list does not
// force the next walk back to the anchor. The size only helps to choose a starting point; it never
// limits the index.
void StlListElementLambda::setSize(uint32_t anchor, uint32_t size) {
    if (anchor != currentNextNodeAddress) {
        currentIndex = 0;
        currentAddress = 0;
        currentNextNodeAddress = anchor;
    }
    currentSize = size;
}

void StlListElementLambda::reset() {
    currentNextNodeAddress = 0;
    currentIndex = 0;
    currentAddress = 0;
    currentSize = 0;
}

// Hides the base class's static reset() and clears only the backward cache. Code that wants both
// caches empty has to call both.
void StlListBackwardElementLambda::reset() {
    currentBackwardNextNodeAddress = 0;
    currentBackwardIndex = 0;
    currentBackwardAddress = 0;
}

namespace {

// Forward from node `x` (the one before element `count`) to element
// `wanted` of the list at `anchor`. Reaching the anchor again: beyond the
// end, address 0.
template <class Memory>
Walk walkForward(const Memory& memory, uint32_t anchor, uint32_t x, uint32_t count,
                 uint32_t wanted) {
    // Needs count <= wanted: starting past the wanted element, the walk would run on to the anchor
    // and report beyond the end. The step limit ends a walk round a cycle that never meets the
    // anchor.
    for (uint32_t steps = 0; steps < kListStepLimit; ++steps) {
        const uint32_t next = memory.word(x);
        if (next == 0) return kWalkFailed;
        // Tested before the index, because the anchor holds no element and must not be returned as
        // one.
        if (next == anchor) return Walk{false, 0};
        if (count == wanted) {
            // Recorded only on arrival. What is stored is x, the node before the element, so
            // asking for the same index again takes a single read of its next link.
            StlListElementLambda::currentIndex = count;
            StlListElementLambda::currentAddress = x;
            return Walk{false, next + 8};
        }
        ++count;
        x = next;
    }
    return kWalkFailed;
}

// Backward from node `y` (the one before element `k`) to element `wanted`.
template <class Memory>
Walk walkBackward(const Memory& memory, uint32_t anchor, uint32_t y, uint32_t k, uint32_t wanted) {
    // y and k move together. For three elements n0, n1, n2 and wanted 2, the caller starts at the
    // anchor with k 4; the walk goes to n2 with k 3, then n1 with k 2, where the next link leads
    // to n2.
    for (uint32_t steps = 0; steps < kListStepLimit; ++steps) {
        if (k == 0) return Walk{false, 0};
        const uint32_t previous = memory.word(y + 4);
        // A caller's choice of start keeps the wanted index at 2 or more, so in an unchanged list
        // the node before y is always an element. Meeting the anchor here means that the links do
        // not match the recorded position or size.
        if (previous == anchor || previous == 0) return kWalkFailed;
        if (k == wanted) {
            StlListElementLambda::currentIndex = k;
            StlListElementLambda::currentAddress = y;
            return Walk{false, memory.word(y) + 8};
        }
        if (--k == 0) return Walk{false, 0};
        y = previous;
    }
    return kWalkFailed;
}

}  // namespace

template <class Memory>
uint32_t StlListElementLambda::forwardElement(const Memory& memory) const {
    // The reader type also decides how the anchor expression is evaluated, so the anchor and the
    // nodes come from the same source. Every reader other than InMemory counts as the debugger.
    const bool inGDB = !std::is_same<Memory, InMemory>::value;
    const uint32_t anchor =
        nodeLambda == nullptr ? 0 : (inGDB ? nodeLambda->computeInGDB() : nodeLambda->compute());
    if (anchor == 0) {
        if (inGDB) return 0;
        fail();
    }
    Walk walk;
    if (anchor != currentNextNodeAddress) {
        // Another list: nothing known of it, not even its size (a size
        // reported for the previous list would send walks to the end of
        // this one from the wrong place).
        currentIndex = 0;
        currentAddress = 0;
        currentSize = 0;
        currentNextNodeAddress = anchor;
        walk = walkForward(memory, anchor, anchor, 0, index);
    } else {
        // Picks the start with the shorter way. From a = 10, index 8 goes back 2 steps from the
        // cached node, while index 3 starts again at the anchor. With a reported size of 100,
        // index 90 comes from the end, 10 places against 80.
        const uint32_t a = currentIndex;
        const uint32_t b = index;
        if (b < a) {
            if (a - b < a / 2 && currentAddress != 0) {
                walk = walkBackward(memory, anchor, currentAddress, a, b);
            } else {
                walk = walkForward(memory, anchor, anchor, 0, b);
            }
        } else if (b < currentSize && currentSize - b < b - a) {
            // The anchor follows the last element, so it stands as the node before element
            // currentSize + 1. An unreported size is 0 and never leads here.
            walk = walkBackward(memory, anchor, anchor, currentSize + 1, b);
        } else if (currentAddress != 0) {
            // Also taken when b equals a, the repeated lookup, which the walk answers at its first
            // step.
            walk = walkForward(memory, anchor, currentAddress, a, b);
        } else {
            walk = walkForward(memory, anchor, anchor, 0, b);
        }
    }
    if (walk.failed) {
        if (inGDB) return 0;
        fail();
    }
    return walk.address;
}

template <class Memory>
uint32_t StlListElementLambda::backwardElement(const Memory& memory) const {
    // The walk sits in the base class, where the private nodeLambda and index can be reached, but
    // it keeps its position in the backward kind's own cache.
    typedef StlListBackwardElementLambda Cache;
    const bool inGDB = !std::is_same<Memory, InMemory>::value;
    const uint32_t anchor =
        nodeLambda == nullptr ? 0 : (inGDB ? nodeLambda->computeInGDB() : nodeLambda->compute());
    if (anchor == 0) {
        if (inGDB) return 0;
        fail();
    }
    // Node x is the one after element `counter` counted from the back (the
    // anchor after the last element).
    uint32_t x = anchor;
    uint32_t counter = 0;
    if (anchor == Cache::currentBackwardNextNodeAddress) {
        // The cached index is one more than the one found last, since the cached node is the one
        // after the next element to visit. Finding index 0 stores 1 and the last node, so index 1
        // then needs one read. The same or a smaller index starts again at the anchor.
        if (index >= Cache::currentBackwardIndex && Cache::currentBackwardAddress != 0) {
            x = Cache::currentBackwardAddress;
            counter = Cache::currentBackwardIndex;
        }
    } else {
        Cache::currentBackwardNextNodeAddress = anchor;
        Cache::currentBackwardIndex = 0;
        Cache::currentBackwardAddress = 0;
    }
    for (uint32_t steps = 0; steps < kListStepLimit; ++steps) {
        const uint32_t previous = memory.word(x + 4);
        // Coming round to the anchor means the index is beyond the size. Unlike in the forward
        // walk this is not a separate outcome: it ends like a null link or the step limit, in
        // fail() or 0.
        if (previous == anchor || previous == 0) break;
        if (counter == index) {
            Cache::currentBackwardIndex = counter + 1;
            Cache::currentBackwardAddress = previous;
            return previous + 8;
        }
        ++counter;
        x = previous;
    }
    if (inGDB) return 0;
    fail();
}

uint32_t StlListElementLambda::compute() const { return forwardElement(InMemory()); }
uint32_t StlListElementLambda::computeInGDB() const { return forwardElement(ThroughDebugger()); }
uint32_t StlListBackwardElementLambda::compute() const { return backwardElement(InMemory()); }
uint32_t StlListBackwardElementLambda::computeInGDB() const {
    return backwardElement(ThroughDebugger());
}

bool StlListElementLambda::equals(const Lambda* other) const {
    if (!impl::sameKind(this, other)) return false;
    auto o = static_cast<const StlListElementLambda*>(other);
    return o->index == index && impl::sameLambda(o->nodeLambda, nodeLambda);
}
bool StlListBackwardElementLambda::equals(const Lambda* other) const {
    return StlListElementLambda::equals(other);
}

uint32_t StlListElementLambda::hashCode() const { return impl::hashOf(nodeLambda) + 1000 * index; }
uint32_t StlListBackwardElementLambda::hashCode() const {
    return StlListElementLambda::hashCode() + 1;
}

void StlListElementLambda::serialize(Serializer& out) const {
    out.serialize(nodeLambda);
    out.getResult() << index;
}

// ---- sc_fifo ------------------------------------------------------------------------------------

bool ScFifoElementLambda::readable(uint32_t slot, uint32_t readIndex, uint32_t writeIndex,
                                   uint32_t free) {
    if (free == 0) return true;  // a full ring: every slot holds an element
    // Slots r up to w - 1 are readable, wrapping at the end of the ring. With r = 3 and w = 1 in a
    // ring of 4, slots 3 and 0 hold elements. With r equal to w and free slots left, none does,
    // which is why a full ring has to be handled first.
    const int32_t s = int32_t(slot), r = int32_t(readIndex), w = int32_t(writeIndex);
    if (w >= r) return r <= s && s < w;
    return s >= r || s < w;
}

// Judges by the words last refreshed by recomputeIndexes() or compute(); computeInGDB() leaves
// those untouched.
bool ScFifoElementLambda::isAvailable(uint32_t slot) const {
    return readable(slot, readIndex, writeIndex, free);
}

uint32_t ScFifoElementLambda::computeIndex(const Lambda* e) const {
    if (readIndexLambda == nullptr || e == nullptr) return 0;
    return wordOrZero(e->compute());
}

bool ScFifoElementLambda::recomputeIndexes(unsigned) const {
    if (readIndexLambda == nullptr) return false;
    if (freeLambda != nullptr) free = wordOrZero(freeLambda->compute());
    // In an empty fifo the indices keep their earlier values. compute() rejects that case before
    // it uses them.
    if (free != size) {
        readIndex = wordOrZero(readIndexLambda->compute());
        if (writeIndexLambda != nullptr) writeIndex = wordOrZero(writeIndexLambda->compute());
    }
    return true;
}

uint32_t ScFifoElementLambda::compute() const {
    if (bufLambda == nullptr) fail();
    const uint32_t base = bufLambda->computeDeref();
    if (base == 0) fail();
    // The refresh must come before the tests below, which read the three words it updates.
    if (!recomputeIndexes(0)) fail();
    if (free == size || bufferSize == 0) fail();
    // The index counts from the oldest element: with read index 3 and a ring of 4, index 2 lies in
    // slot (3 + 2) % 4 = 1.
    const uint32_t slot = (readIndex + index) % bufferSize;
    if (!readable(slot, readIndex, writeIndex, free)) fail();
    return base + slot * elementSize;
}

uint32_t ScFifoElementLambda::computeInGDB() const {
    // Stricter than compute(), which can do without the write-index and free expressions by
    // keeping the words it already has.
    if (bufLambda == nullptr || readIndexLambda == nullptr || writeIndexLambda == nullptr ||
        freeLambda == nullptr || bufferSize == 0) {
        return 0;
    }
    // Held in locals, so a lookup through the debugger does not change the state that
    // isEmptyArray() and isAvailable() report.
    const uint32_t ri = uint32_t(readIndexLambda->computePointedIntegerInGDB());
    const uint32_t fr = uint32_t(freeLambda->computePointedIntegerInGDB());
    const uint32_t wi = uint32_t(writeIndexLambda->computePointedIntegerInGDB());
    const uint32_t slot = (ri + index) % bufferSize;
    if (!readable(slot, ri, wi, fr)) return 0;
    return uint32_t(bufLambda->computePointedLongInGDB()) + slot * elementSize;
}

// The three refreshed words are left out on purpose: they change with each evaluation, and
// equality and hash must stay the same for the same expression.
bool ScFifoElementLambda::equals(const Lambda* other) const {
    if (!impl::sameKind(this, other)) return false;
    auto o = static_cast<const ScFifoElementLambda*>(other);
    return o->elementSize == elementSize && o->size == size && o->index == index &&
           o->bufferSize == bufferSize && impl::sameLambda(o->bufLambda, bufLambda) &&
           impl::sameLambda(o->readIndexLambda, readIndexLambda) &&
           impl::sameLambda(o->writeIndexLambda, writeIndexLambda) &&
           impl::sameLambda(o->freeLambda, freeLambda);
}

uint32_t ScFifoElementLambda::hashCode() const {
    return impl::hashOf(bufLambda) + impl::hashOf(readIndexLambda) +
           1000 * (size + elementSize + bufferSize + index) + impl::hashOf(writeIndexLambda) +
           impl::hashOf(freeLambda);
}

// The element size is written between the read-index and write-index expressions; this order is
// the wire form and must not be rearranged to match the other kinds.
void ScFifoElementLambda::serialize(Serializer& out) const {
    out.serialize(bufLambda);
    out.serialize(readIndexLambda);
    out.getResult() << elementSize;
    out.serialize(writeIndexLambda);
    out.serialize(freeLambda);
    out.getResult() << size << index << bufferSize;
}

// ---- tlm_fifo -----------------------------------------------------------------------------------

uint32_t TlmFifoElementLambda::compute() const {
    if (bufferLambda == nullptr || sizeLambda == nullptr || readIndexLambda == nullptr ||
        usedLambda == nullptr) {
        fail();
    }
    // The stored count alone bounds the index, so no write index is needed to tell a full ring
    // from an empty one.
    const uint32_t used = fieldWord(usedLambda->compute());
    if (index >= used) fail();
    const uint32_t capacity = fieldWord(sizeLambda->compute());
    const uint32_t readIndex = fieldWord(readIndexLambda->compute());
    if (capacity == 0) fail();
    // The buffer expression's value is itself the address of slot 0, so it is not dereferenced as
    // in the sc_fifo. With capacity 4 and read index 3, index 1 wraps to slot 0.
    return bufferLambda->compute() + ((readIndex + index) % capacity) * elementSize;
}

uint32_t TlmFifoElementLambda::computeInGDB() const {
    if (bufferLambda == nullptr || sizeLambda == nullptr || readIndexLambda == nullptr ||
        usedLambda == nullptr) {
        return 0;
    }
    const uint32_t used = uint32_t(usedLambda->computePointedIntegerInGDB());
    const uint32_t capacity = uint32_t(sizeLambda->computePointedIntegerInGDB());
    const uint32_t readIndex = uint32_t(readIndexLambda->computePointedIntegerInGDB());
    // Both tests come before the remainder, which would otherwise divide by a zero capacity.
    if (index >= used || capacity == 0) return 0;
    return bufferLambda->computeInGDB() + ((readIndex + index) % capacity) * elementSize;
}

bool TlmFifoElementLambda::equals(const Lambda* other) const {
    if (!impl::sameKind(this, other)) return false;
    auto o = static_cast<const TlmFifoElementLambda*>(other);
    return o->elementSize == elementSize && o->index == index &&
           impl::sameLambda(o->bufferLambda, bufferLambda) &&
           impl::sameLambda(o->sizeLambda, sizeLambda) &&
           impl::sameLambda(o->readIndexLambda, readIndexLambda) &&
           impl::sameLambda(o->usedLambda, usedLambda);
}

uint32_t TlmFifoElementLambda::hashCode() const {
    return impl::hashOf(bufferLambda) + impl::hashOf(sizeLambda) + 1000 * (index + elementSize) +
           impl::hashOf(readIndexLambda) + impl::hashOf(usedLambda);
}

void TlmFifoElementLambda::serialize(Serializer& out) const {
    out.serialize(bufferLambda);
    out.serialize(sizeLambda);
    out.serialize(readIndexLambda);
    out.serialize(usedLambda);
    out.getResult() << elementSize << index;
}

}  // namespace lambda
}  // namespace _jyx_telva_v2
