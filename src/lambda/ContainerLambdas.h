// Address expressions of one element of a container in the debugged
// program: std::vector, std::deque and std::list of its standard library
// (counted from the front, or from the back by the backward kinds, whose
// index 0 is the last element), a SystemC sc_fifo and a TLM tlm_fifo. Each
// holds expressions for the addresses of the container's bookkeeping fields,
// reads them at evaluation time, checks the index against the container's
// current size and computes the element's address from the layout below.
// See Lambda.h for evaluation and lifetimes, LambdaTemplates.h for the wire
// form.
//
// Layouts of the 32-bit debugged program (GNU libstdc++; words are 4 bytes):
//   std::vector   _M_impl: _M_start (first element), _M_finish (one past the
//                 last), end of storage. Elements contiguous; count
//                 (finish - start) / element size.
//   std::deque    _M_impl: map, map size, then the iterators _M_start and
//                 _M_finish of four words each: current element, first and
//                 end of its buffer, node (its place in the map, an array
//                 of buffer pointers). A buffer holds B = 512 / element size
//                 elements (1 for elements of 512 bytes or more); the
//                 buffer of node position k is the word at node + 4k.
//   std::list     every node: next, previous, then the element (8 bytes in).
//                 _M_node is the anchor, a node without element: its next is
//                 the first element's node, its previous the last's; an
//                 empty list's anchor points to itself.
//   sc_fifo       a ring: m_buf (the elements), m_ri (read index), m_wi
//                 (write index), m_free (free slots); the capacity is the
//                 fifo size the design database records.
//   tlm_fifo      its circular buffer: m_buf, m_size (capacity), m_ri (read
//                 index), m_used (stored elements).
//
// Untrusted memory: container fields are read from the debugged program,
// which may be in the middle of changing them. An element size of 0, a
// capacity of 0 and a ring length of 0 fail (0 through the debugger)
// instead of dividing by them; a list walk that has not arrived after
// kListStepLimit steps fails (0 through the debugger).
#ifndef LAMBDA_CONTAINERLAMBDAS_H
#define LAMBDA_CONTAINERLAMBDAS_H

#include "lambda/Lambda.h"

namespace _jyx_telva_v2 {
namespace lambda {

// The longest list walk one evaluation makes.
const uint32_t kListStepLimit = 100000;

// An element of a std::vector.
class StlVectorElementLambda : public Lambda {
  public:
    // `start` and `finish` give the addresses of "_M_start" and "_M_finish".
    StlVectorElementLambda(const Lambda* start, const Lambda* finish, unsigned elementSize,
                           unsigned index)
        : startLambda(start), finishLambda(finish), elementSize(elementSize), index(index) {}

    // Fails for a missing field expression, a null start or finish, an
    // element size of 0 and an index outside the vector.
    uint32_t compute() const override;
    // 0 for a missing field expression, an element size of 0 and an index
    // outside the vector.
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    const Lambda* getStartLambda() const { return startLambda; }
    const Lambda* getFinishLambda() const { return finishLambda; }
    unsigned getElementSize() const { return elementSize; }
    unsigned getIndex() const { return index; }
    class Template;

  protected:
    uint32_t element(bool backward, bool inGDB) const;

  private:
    LambdaRef startLambda;
    LambdaRef finishLambda;
    unsigned elementSize;
    unsigned index;
};

class StlVectorBackwardElementLambda : public StlVectorElementLambda {
  public:
    using StlVectorElementLambda::StlVectorElementLambda;
    uint32_t compute() const override;
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;
    class Template;
};

// An element of a std::deque.
class StlDequeElementLambda : public Lambda {
  public:
    // `start` and `finish` give the addresses of the iterators "_M_start"
    // and "_M_finish".
    StlDequeElementLambda(const Lambda* start, const Lambda* finish, unsigned elementSize,
                          unsigned index)
        : startLambda(start), finishLambda(finish), elementSize(elementSize), index(index) {}

    // Fails for a missing field expression, an element size of 0, a null
    // iterator word or buffer pointer and an index outside the deque.
    uint32_t compute() const override;
    // 0 for a missing field expression, an element size of 0, an index
    // outside the deque and a null buffer pointer.
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    // The elements of one buffer for an element size (not 0).
    static uint32_t bufferElements(uint32_t elementSize) {
        return elementSize < 512 ? 512 / elementSize : 1;
    }

    const Lambda* getStartLambda() const { return startLambda; }
    const Lambda* getFinishLambda() const { return finishLambda; }
    unsigned getElementSize() const { return elementSize; }
    unsigned getIndex() const { return index; }
    class Template;

  protected:
    uint32_t element(bool backward, bool inGDB) const;

  private:
    LambdaRef startLambda;
    LambdaRef finishLambda;
    unsigned elementSize;
    unsigned index;
};

class StlDequeBackwardElementLambda : public StlDequeElementLambda {
  public:
    using StlDequeElementLambda::StlDequeElementLambda;
    uint32_t compute() const override;
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;
    class Template;
};

// An element of a std::list. The walk along the nodes starts from the
// anchor or from the element found last (a process-wide cache per
// direction), whichever is nearer, so showing elements in order costs a
// constant number of steps each.
//
// Cache invariants (as the list was when last walked; both directions and
// both ways of evaluating share them):
//   1. currentAddress is 0 or the node before element currentIndex of the
//      list whose anchor is currentNextNodeAddress (the anchor itself for
//      element 0); currentSize is the size last reported for that anchor,
//      0 when none was.
//   2. currentBackwardAddress is 0 or the node of the element that lies
//      currentBackwardIndex - 1 places before the end of the list whose
//      anchor is currentBackwardNextNodeAddress.
//   3. A walk for another anchor first makes its cache that anchor's and
//      empty; only a walk that arrives records anything.
//
// PROBLEM: the caches are trusted as long as the anchor is the same; a list
// changed behind them can only make a walk start from a node recorded
// earlier, which the walk then follows as it finds it.
class StlListElementLambda : public Lambda {
  public:
    // `node` gives the address of the anchor "_M_node".
    StlListElementLambda(const Lambda* node, uint32_t index) : nodeLambda(node), index(index) {}

    // Fails for a missing anchor expression, an anchor at 0, a null link
    // and a walk beyond kListStepLimit; an index at or beyond the end gives
    // 0 without failing.
    uint32_t compute() const override;
    // The same walk through the debugger; 0 wherever compute() fails.
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    // Tells the forward cache the size of the list at `anchor` (the
    // list-size watches call it); another anchor resets the cache first.
    static void setSize(uint32_t anchor, uint32_t size);
    // Clears the forward cache.
    static void reset();

    const Lambda* getNodeLambda() const { return nodeLambda; }
    uint32_t getIndex() const { return index; }
    class Template;

    // The forward cache.
    static uint32_t currentNextNodeAddress;  // anchor of its list, 0 at start
    static uint32_t currentIndex;            // index of the element found last
    static uint32_t currentAddress;          // node before that element, or 0
    static uint32_t currentSize;             // size reported by setSize

  protected:
    template <class Memory>
    uint32_t forwardElement(const Memory& memory) const;
    template <class Memory>
    uint32_t backwardElement(const Memory& memory) const;

  private:
    LambdaRef nodeLambda;
    uint32_t index;
};

class StlListBackwardElementLambda : public StlListElementLambda {
  public:
    using StlListElementLambda::StlListElementLambda;
    // Fails for a missing anchor expression, an anchor at 0, a null link,
    // an index at or beyond the size and a walk beyond kListStepLimit.
    uint32_t compute() const override;
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;

    // Clears the backward cache.
    static void reset();
    class Template;

    // The backward cache.
    static uint32_t currentBackwardNextNodeAddress;  // anchor of its list
    static uint32_t currentBackwardIndex;            // one more than the index found last
    static uint32_t currentBackwardAddress;          // the node of that element
};

// An element of a SystemC sc_fifo. Evaluation in memory refreshes three
// words of the expression (its only state; not part of equality, hashing
// or the wire form).
class ScFifoElementLambda : public Lambda {
  public:
    // `size` and `bufferSize` are the channel's fifo size; the fifo counts
    // as empty until the first evaluation.
    ScFifoElementLambda(const Lambda* buf, const Lambda* readIndex, unsigned elementSize,
                        const Lambda* writeIndex, const Lambda* free, unsigned size, unsigned index,
                        unsigned bufferSize)
        : bufLambda(buf),
          readIndexLambda(readIndex),
          elementSize(elementSize),
          writeIndexLambda(writeIndex),
          freeLambda(free),
          size(size),
          index(index),
          bufferSize(bufferSize),
          writeIndex(0),
          readIndex(0),
          free(size) {}

    // Fails for a missing buffer or read-index expression, a null buffer, an
    // empty fifo, a ring length of 0 and an element outside the readable
    // part of the ring.
    uint32_t compute() const override;
    // 0 for a missing field expression, a ring length of 0 and an element
    // outside the readable part.
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    // Whether the refreshed words say the fifo is empty.
    bool isEmptyArray() const { return free == size; }
    // Whether a slot of the ring holds an element, after the refreshed
    // words (every slot of a full fifo does).
    bool isAvailable(uint32_t slot) const;
    // Refreshes the three words from memory; false, changing nothing, when
    // there is no read-index expression.
    bool recomputeIndexes(unsigned ignored) const;
    // The word at `e`'s address (0 when that address is 0); 0 without
    // read-index expression.
    uint32_t computeIndex(const Lambda* e) const;

    const Lambda* getBufLambda() const { return bufLambda; }
    const Lambda* getReadIndexLambda() const { return readIndexLambda; }
    const Lambda* getWriteIndexLambda() const { return writeIndexLambda; }
    const Lambda* getFreeLambda() const { return freeLambda; }
    unsigned getElementSize() const { return elementSize; }
    unsigned getSize() const { return size; }
    unsigned getIndex() const { return index; }
    unsigned getBufferSize() const { return bufferSize; }
    class Template;

  private:
    // Whether `slot` lies in the readable part given the indices and free
    // count (signed comparisons).
    static bool readable(uint32_t slot, uint32_t readIndex, uint32_t writeIndex, uint32_t free);

    LambdaRef bufLambda;
    LambdaRef readIndexLambda;
    unsigned elementSize;
    LambdaRef writeIndexLambda;
    LambdaRef freeLambda;
    unsigned size;
    unsigned index;
    unsigned bufferSize;
    mutable uint32_t writeIndex;
    mutable uint32_t readIndex;
    mutable uint32_t free;
};

// An element of a TLM tlm_fifo.
class TlmFifoElementLambda : public Lambda {
  public:
    // `buffer`'s value is the address of the first buffer slot; the others
    // give the addresses of "m_size", "m_ri" and "m_used".
    TlmFifoElementLambda(const Lambda* buffer, const Lambda* size, unsigned elementSize,
                         unsigned index, const Lambda* readIndex, const Lambda* used)
        : bufferLambda(buffer),
          sizeLambda(size),
          elementSize(elementSize),
          index(index),
          readIndexLambda(readIndex),
          usedLambda(used) {}

    // Fails for a missing field expression, a field at address 0, an index
    // not below the stored count and a capacity of 0.
    uint32_t compute() const override;
    // 0 for a missing field expression, an index not below the stored count
    // and a capacity of 0.
    uint32_t computeInGDB() const override;
    bool equals(const Lambda* other) const override;
    uint32_t hashCode() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

    const Lambda* getBufferLambda() const { return bufferLambda; }
    const Lambda* getSizeLambda() const { return sizeLambda; }
    const Lambda* getReadIndexLambda() const { return readIndexLambda; }
    const Lambda* getUsedLambda() const { return usedLambda; }
    unsigned getElementSize() const { return elementSize; }
    unsigned getIndex() const { return index; }
    class Template;

  private:
    LambdaRef bufferLambda;
    LambdaRef sizeLambda;
    unsigned elementSize;
    unsigned index;
    LambdaRef readIndexLambda;
    LambdaRef usedLambda;
};

}  // namespace lambda
}  // namespace _jyx_telva_v2

#endif  // LAMBDA_CONTAINERLAMBDAS_H
