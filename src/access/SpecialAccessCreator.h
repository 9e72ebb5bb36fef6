// The derived access creators (AccessCreator.h) of the special values: a TLM
// payload's data bytes, container sizes, vector<bool> elements and a
// payload's data field. Each holds the address expressions its handle found
// (strongly) and builds the watch of SpecialWatches.h or the trace of
// trace/SpecialTraces.h over them; each answers true to isSpecialAccess.
//
//   creator                          fields (after the handle)
//   PayloadDataAccessCreator         data (where the data pointer lies),
//                                    length (where the byte count lies),
//                                    bus width (0: none)
//   StlListSizeAccessCreator         node (the anchor _M_impl._M_node)
//   StlDequeSizeAccessCreator        the six iterator fields, element size
//   StlVectorSizeAccessCreator       start, finish, element size
//   StlBitVectorSizeAccessCreator    start word, finish word, start offset,
//                                    finish offset
//   StlBitVectorElementAccessCreator the same, index, fromEnd
//   MemoryAccessCreator              data (the first byte: m_data
//                                    dereferenced), length, the length
//                                    field's size in bytes, bus width
//
// Neither a watch nor a trace is made when an expression is missing, or the
// element size of a deque or vector is 0; no trace once the handle is gone
// (AccessCreator::getHandle). A watch needs no handle: its fields are all it
// reads. The list watch walks at most 100,000 links, the list trace too
// (limit 0); the element watch's radix is always "u". The data field's
// instance follows the length field's size: 1 unsigned char, 2 unsigned
// short, 8 unsigned long long, any other unsigned int.
//
// Lifetimes: as every creator (AccessCreator.h); the expressions live as
// long as the creator and are shared with every watch and trace it makes.
#ifndef ACCESS_SPECIALACCESSCREATORS_H
#define ACCESS_SPECIALACCESSCREATORS_H

#include <cstdint>
#include <initializer_list>

#include "access/AccessCreator.h"
#include "lambda/Lambda.h"

namespace _jyx_telva_v2 {
namespace systemc {

// What the special creators share: the answer to isSpecialAccess and the
// check of their expressions.
class SpecialAccessCreator : public AccessCreator {
  public:
    explicit SpecialAccessCreator(const access::trace::TraceableWatchable* handle)
        : AccessCreator(handle) {}
    ~SpecialAccessCreator() override;
    bool isSpecialAccess() const override;

  protected:
    // Whether every expression is there.
    static bool all(std::initializer_list<const lambda::Lambda*> expressions);
};

class PayloadDataAccessCreator : public SpecialAccessCreator {
  public:
    PayloadDataAccessCreator(const access::trace::TraceableWatchable* handle,
                             const lambda::Lambda* data, const lambda::Lambda* length,
                             uint32_t busWidth)
        : SpecialAccessCreator(handle), data(data), length(length), busWidth(busWidth) {}
    ~PayloadDataAccessCreator() override;
    access::watch::Watch* createWatch(char radix) const override;
    access::trace::Trace* createTrace() const override;

  private:
    lambda::LambdaRef data, length;
    uint32_t busWidth;
};

class StlListSizeAccessCreator : public SpecialAccessCreator {
  public:
    StlListSizeAccessCreator(const access::trace::TraceableWatchable* handle,
                             const lambda::Lambda* node)
        : SpecialAccessCreator(handle), node(node) {}
    ~StlListSizeAccessCreator() override;
    access::watch::Watch* createWatch(char radix) const override;
    access::trace::Trace* createTrace() const override;

  private:
    lambda::LambdaRef node;
};

class StlDequeSizeAccessCreator : public SpecialAccessCreator {
  public:
    StlDequeSizeAccessCreator(const access::trace::TraceableWatchable* handle,
                              const lambda::Lambda* startNode, const lambda::Lambda* startLast,
                              const lambda::Lambda* startCur, const lambda::Lambda* finishNode,
                              const lambda::Lambda* finishCur, const lambda::Lambda* finishFirst,
                              uint32_t elementSize)
        : SpecialAccessCreator(handle),
          startNode(startNode),
          startLast(startLast),
          startCur(startCur),
          finishNode(finishNode),
          finishCur(finishCur),
          finishFirst(finishFirst),
          elementSize(elementSize) {}
    ~StlDequeSizeAccessCreator() override;
    access::watch::Watch* createWatch(char radix) const override;
    access::trace::Trace* createTrace() const override;

  private:
    bool complete() const;
    lambda::LambdaRef startNode, startLast, startCur, finishNode, finishCur, finishFirst;
    uint32_t elementSize;
};

class StlVectorSizeAccessCreator : public SpecialAccessCreator {
  public:
    StlVectorSizeAccessCreator(const access::trace::TraceableWatchable* handle,
                               const lambda::Lambda* start, const lambda::Lambda* finish,
                               uint32_t elementSize)
        : SpecialAccessCreator(handle), start(start), finish(finish), elementSize(elementSize) {}
    ~StlVectorSizeAccessCreator() override;
    access::watch::Watch* createWatch(char radix) const override;
    access::trace::Trace* createTrace() const override;

  private:
    lambda::LambdaRef start, finish;
    uint32_t elementSize;
};

class StlBitVectorSizeAccessCreator : public SpecialAccessCreator {
  public:
    StlBitVectorSizeAccessCreator(const access::trace::TraceableWatchable* handle,
                                  const lambda::Lambda* startWord, const lambda::Lambda* finishWord,
                                  const lambda::Lambda* startOffset,
                                  const lambda::Lambda* finishOffset)
        : SpecialAccessCreator(handle),
          startWord(startWord),
          finishWord(finishWord),
          startOffset(startOffset),
          finishOffset(finishOffset) {}
    ~StlBitVectorSizeAccessCreator() override;
    access::watch::Watch* createWatch(char radix) const override;
    access::trace::Trace* createTrace() const override;

  protected:
    bool complete() const { return all({startWord, finishWord, startOffset, finishOffset}); }
    lambda::LambdaRef startWord, finishWord, startOffset, finishOffset;
};

class StlBitVectorElementAccessCreator : public StlBitVectorSizeAccessCreator {
  public:
    StlBitVectorElementAccessCreator(const access::trace::TraceableWatchable* handle,
                                     const lambda::Lambda* startWord,
                                     const lambda::Lambda* finishWord,
                                     const lambda::Lambda* startOffset,
                                     const lambda::Lambda* finishOffset, uint32_t index,
                                     bool fromEnd)
        : StlBitVectorSizeAccessCreator(handle, startWord, finishWord, startOffset, finishOffset),
          index(index),
          fromEnd(fromEnd) {}
    ~StlBitVectorElementAccessCreator() override;
    // The radix asked for is not used: the element's text is "1" or "0".
    access::watch::Watch* createWatch(char radix) const override;
    access::trace::Trace* createTrace() const override;

  private:
    uint32_t index;
    bool fromEnd;
};

class MemoryAccessCreator : public SpecialAccessCreator {
  public:
    MemoryAccessCreator(const access::trace::TraceableWatchable* handle, const lambda::Lambda* data,
                        const lambda::Lambda* length, uint32_t lengthSize, uint32_t busWidth)
        : SpecialAccessCreator(handle),
          data(data),
          length(length),
          lengthSize(lengthSize),
          busWidth(busWidth) {}
    ~MemoryAccessCreator() override;
    access::watch::Watch* createWatch(char radix) const override;
    access::trace::Trace* createTrace() const override;

  private:
    lambda::LambdaRef data, length;
    uint32_t lengthSize;
    uint32_t busWidth;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // ACCESS_SPECIALACCESSCREATORS_H
