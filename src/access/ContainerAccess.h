// Sizes of the simulated program's standard containers and the elements of
// a std::vector<bool>, read from its memory without calling its code: the
// container handles give address expressions of the containers' own fields
// and these accessors read them (one 4-byte word each) through a read
// policy of Light.h.
//
//   accessor                       value            fields read (GNU libstdc++, 32-bit)
//   StlListSizeAccess<P>           elements         _M_impl._M_node, then every link
//   StlDequeSizeAccess<P>          elements         _M_start: _M_node _M_last _M_cur,
//                                                   _M_finish: _M_node _M_cur _M_first
//   StlVectorSizeAccess<P>         elements         _M_start, _M_finish
//   StlBitVectorSizeAccess<P>      bits             _M_start._M_p, _M_finish._M_p,
//                                                   _M_start._M_offset, _M_finish._M_offset
//   StlBitVectorElementAccess<P>   0 or 1           the same, then one word of bits
//
// The layouts are those of lambda/ContainerLambdas.h. Every value is a
// 32-bit unsigned number.
//
// Untrusted memory: the fields may be read while the program changes
// them, or from a container that was never built. A field that reads 0
// where a pointer belongs is a container not (yet) built: the size is 0.
// What cannot be a container is the bad-address report (Light.h): a list
// link of 0 after the first, a deque whose finish lies before its start or
// whose iterators lie outside their buffers, a vector<bool> whose finish
// word lies before its start word, an element size of 0. On the trace
// policy every field and every list link at 1023 or below is the report
// too. A vector whose finish lies below its start reads 0 (kept as the
// list of sizes has always read it).
//
// The list walk is bounded: at most `limit` links, or kListStepLimit
// (100,000) when the limit is 0. A chain that has not come back to its
// anchor by then (longer, or never closing) reads limit + 1; only a walk
// that arrived tells the list-element expressions the size
// (StlListElementLambda::setSize): a cut count is a lower bound, and
// elements counted back from it would be the wrong nodes.
//
// Lifetimes: each accessor holds its expressions strongly.
#ifndef ACCESS_CONTAINERACCESS_H
#define ACCESS_CONTAINERACCESS_H

#include <cstdint>

#include "access/Accessors.h"
#include "access/Light.h"
#include "lambda/ContainerLambdas.h"
#include "lambda/Lambda.h"

namespace _jyx_telva_v2 {
namespace access {

// The 4-byte word at the address of a field expression.
template <class Policy>
uint32_t readFieldWord(const lambda::Lambda* field) {
    return IdentityConverter<uint32_t>::template convert<Policy>(Policy::address(field));
}
// The 4-byte word at an address read from the program.
template <class Policy>
uint32_t readWordAt(uint32_t address) {
    return IdentityConverter<uint32_t>::template convert<Policy>(address);
}

template <class Policy>
class StlListSizeAccess {
  public:
    StlListSizeAccess(const lambda::Lambda* node, uint32_t limit) : node(node), limit(limit) {}

    // The number of elements, limit + 1 for a walk cut by the limit.
    uint32_t read() const {
        const uint32_t anchor = Policy::address(node);
        const uint32_t steps = stepLimit();
        uint32_t link = readWordAt<Policy>(anchor);
        if (link == 0) return 0;  // not built
        uint32_t count = 0;
        while (link != anchor) {
            if (++count > steps) return count;
            link = readWordAt<Policy>(link);
            if (link == 0) badAddress();  // a broken chain
        }
        lambda::StlListElementLambda::setSize(anchor, count);
        return count;
    }
    // The links one walk follows at most.
    uint32_t stepLimit() const { return limit == 0 ? lambda::kListStepLimit : limit; }

    const lambda::Lambda* getNode() const { return node; }
    uint32_t getLimit() const { return limit; }

  protected:
    lambda::LambdaRef node;
    uint32_t limit;
};

template <class Policy>
class StlDequeSizeAccess {
  public:
    StlDequeSizeAccess(const lambda::Lambda* startNode, const lambda::Lambda* startLast,
                       const lambda::Lambda* startCur, const lambda::Lambda* finishNode,
                       const lambda::Lambda* finishCur, const lambda::Lambda* finishFirst,
                       uint32_t elementSize)
        : startNode(startNode),
          startLast(startLast),
          startCur(startCur),
          finishNode(finishNode),
          finishCur(finishCur),
          finishFirst(finishFirst),
          elementSize(elementSize) {}

    uint32_t read() const {
        const lambda::Lambda* const fields[] = {startNode,  startLast, startCur,
                                                finishNode, finishCur, finishFirst};
        uint32_t w[6];
        for (int i = 0; i < 6; ++i) {
            w[i] = readFieldWord<Policy>(fields[i]);
            if (w[i] == 0) return 0;  // not built
        }
        if (elementSize == 0) badAddress();
        const uint32_t sNode = w[0], sLast = w[1], sCur = w[2];
        const uint32_t fNode = w[3], fCur = w[4], fFirst = w[5];
        // Iterators outside their buffers, or a finish before the start:
        // no deque.
        if (int32_t(fNode - sNode) < 0 || sCur > sLast || fCur < fFirst) badAddress();
        const uint32_t perBuffer = elementSize < 512 ? 512 / elementSize : 1;
        const int64_t nodes = int64_t(int32_t(fNode - sNode) / 4) - 1;
        const int64_t size =
            int64_t(perBuffer) * nodes + int64_t(((sLast - sCur) + (fCur - fFirst)) / elementSize);
        if (size < 0 || size > int64_t(UINT32_MAX)) badAddress();
        return uint32_t(size);
    }

  protected:
    lambda::LambdaRef startNode, startLast, startCur, finishNode, finishCur, finishFirst;
    uint32_t elementSize;
};

template <class Policy>
class StlVectorSizeAccess {
  public:
    StlVectorSizeAccess(const lambda::Lambda* start, const lambda::Lambda* finish,
                        uint32_t elementSize)
        : start(start), finish(finish), elementSize(elementSize) {}

    uint32_t read() const {
        const uint32_t first = readFieldWord<Policy>(start);
        if (first == 0) return 0;
        const uint32_t end = readFieldWord<Policy>(finish);
        if (end == 0) return 0;
        if (int32_t(end) < int32_t(first)) return 0;
        if (elementSize == 0) badAddress();
        return (end - first) / elementSize;
    }

  protected:
    lambda::LambdaRef start, finish;
    uint32_t elementSize;
};

template <class Policy>
class StlBitVectorSizeAccess {
  public:
    StlBitVectorSizeAccess(const lambda::Lambda* startWord, const lambda::Lambda* finishWord,
                           const lambda::Lambda* startOffset, const lambda::Lambda* finishOffset)
        : startWord(startWord),
          finishWord(finishWord),
          startOffset(startOffset),
          finishOffset(finishOffset) {}

    uint32_t read() const {
        uint32_t first;
        return readSize(&first);
    }

  protected:
    // The size; `first` gets the address of the first word (0 for a vector
    // not built, whose size is 0).
    uint32_t readSize(uint32_t* first) const {
        *first = readFieldWord<Policy>(startWord);
        if (*first == 0) return 0;
        const uint32_t end = readFieldWord<Policy>(finishWord);
        if (end == 0) {
            *first = 0;
            return 0;
        }
        const uint32_t from = readFieldWord<Policy>(startOffset);
        const uint32_t to = readFieldWord<Policy>(finishOffset);
        const int32_t words = int32_t(end - *first) >> 2;
        if (words < 0) badAddress();  // the finish before the start
        return uint32_t(words) * 32 + to - from;
    }

    lambda::LambdaRef startWord, finishWord, startOffset, finishOffset;
};

template <class Policy>
class StlBitVectorElementAccess : public StlBitVectorSizeAccess<Policy> {
  public:
    StlBitVectorElementAccess(const lambda::Lambda* startWord, const lambda::Lambda* finishWord,
                              const lambda::Lambda* startOffset, const lambda::Lambda* finishOffset,
                              uint32_t index, bool fromEnd)
        : StlBitVectorSizeAccess<Policy>(startWord, finishWord, startOffset, finishOffset),
          index(index),
          fromEnd(fromEnd) {}

    // 1 when the element's bit is set, else 0; the bad-address report for
    // an element at or past the end. Element 0 is bit 0 of the first word.
    uint32_t read() const {
        uint32_t first;
        const uint32_t size = this->readSize(&first);
        if (first == 0) return 0;
        if (size <= index) badAddress();
        const uint32_t position = fromEnd ? size - 1 - index : index;
        const uint32_t word = readWordAt<Policy>(first + 4 * (position / 32));
        return (word >> (position % 32)) & 1;
    }

  protected:
    uint32_t index;
    bool fromEnd;
};

}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_CONTAINERACCESS_H
