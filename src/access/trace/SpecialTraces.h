// The traces of values that do not lie at an object's own typed address:
// container sizes and vector<bool> elements (access/ContainerAccess.h), the
// data bytes of a TLM generic payload and its data field
// (access/PayloadAccess.h). The access creators build them
// (access/SpecialAccessCreator.h); they record by the rules of
// TraceAccess (Trace.h) and add nothing but their construction.
//
//   trace                        V / D (data width)       recorded
//   StlListSizeTrace             uint32_t / uint32_t (4)   the size; 100001 for
//                                                          a walk cut at 100000
//                                                          links
//   StlDequeSizeTrace, StlVectorSizeTrace, StlBitVectorSizeTrace
//                                uint32_t / uint32_t (4)   the size
//   StlBitVectorElementTrace     uint32_t / uint32_t (4)   0 or 1
//   PayloadDataTrace             BitSet / long long (8)    the first 1024 bytes
//   MemoryTrace<T>               String / long long (8)    MemoryAccess's text
//
// Every value is the 32-bit target's: the sizes are its unsigned long, 4
// bytes, whatever the host's. The list trace walks with the limit 0, that is
// at most 100,000 links (ContainerAccess.h): a chain that never closes is
// recorded as 100001 instead of hanging the simulated program.
//
// A read that fails (a field or a link at 1023 or below, unmapped memory, a
// damaged container, a payload of 0 bytes) leaves by the bad-address report
// before any field of the trace changes; the recorder then registers the
// value as unknown. Timed writes of the payload's bit set and of the data
// field's text write nothing (Trace.h).
//
// Lifetimes: as every trace; each holds its expressions.
#ifndef ACCESS_TRACE_SPECIALTRACES_H
#define ACCESS_TRACE_SPECIALTRACES_H

#include <cstdint>

#include "access/ContainerAccess.h"
#include "access/PayloadAccess.h"
#include "access/trace/Trace.h"

namespace _jyx_telva_v2 {
namespace access {
namespace trace {

// The special accessors have no single lambda: they have something to read
// when they have their expressions, which their creators check (a missing
// one makes no trace).
template <class P>
struct AccessorPath<StlListSizeAccess<P>> {
    static bool present(const StlListSizeAccess<P>& a) { return a.getNode() != nullptr; }
};
template <class P>
struct AccessorPath<StlDequeSizeAccess<P>> {
    static bool present(const StlDequeSizeAccess<P>&) { return true; }
};
template <class P>
struct AccessorPath<StlVectorSizeAccess<P>> {
    static bool present(const StlVectorSizeAccess<P>&) { return true; }
};
template <class P>
struct AccessorPath<StlBitVectorSizeAccess<P>> {
    static bool present(const StlBitVectorSizeAccess<P>&) { return true; }
};
template <class P>
struct AccessorPath<StlBitVectorElementAccess<P>> {
    static bool present(const StlBitVectorElementAccess<P>&) { return true; }
};
template <class P>
struct AccessorPath<PayloadDataAccess<P>> {
    static bool present(const PayloadDataAccess<P>& a) {
        return a.getData() != nullptr && a.getLength() != nullptr;
    }
};
template <class P, class T>
struct AccessorPath<MemoryAccess<P, T>> {
    static bool present(const MemoryAccess<P, T>& a) {
        return a.getData() != nullptr && a.getLength() != nullptr;
    }
};

// A size or element trace over accessor A (the trace policy's).
template <class A>
class SizeTrace : public TraceAccess<uint32_t, A, uint32_t> {
  public:
    // The trace of `traceable` (its TLM kind) reading through an accessor
    // made of `accessorArguments`.
    template <class... Arguments>
    explicit SizeTrace(const Traceable& traceable, Arguments&&... accessorArguments)
        : TraceAccess<uint32_t, A, uint32_t>(int32_t(traceable.getTlmKind()),
                                             std::forward<Arguments>(accessorArguments)...) {}
};

class StlListSizeTrace : public SizeTrace<StlListSizeAccess<Access>> {
  public:
    // The walk has the limit 0: at most 100,000 links.
    StlListSizeTrace(const Traceable& traceable, const lambda::Lambda* node)
        : SizeTrace(traceable, node, 0u) {}
    ~StlListSizeTrace() override;
};

class StlDequeSizeTrace : public SizeTrace<StlDequeSizeAccess<Access>> {
  public:
    StlDequeSizeTrace(const Traceable& traceable, const lambda::Lambda* startNode,
                      const lambda::Lambda* startLast, const lambda::Lambda* startCur,
                      const lambda::Lambda* finishNode, const lambda::Lambda* finishCur,
                      const lambda::Lambda* finishFirst, uint32_t elementSize)
        : SizeTrace(traceable, startNode, startLast, startCur, finishNode, finishCur, finishFirst,
                    elementSize) {}
    ~StlDequeSizeTrace() override;
};

class StlVectorSizeTrace : public SizeTrace<StlVectorSizeAccess<Access>> {
  public:
    StlVectorSizeTrace(const Traceable& traceable, const lambda::Lambda* start,
                       const lambda::Lambda* finish, uint32_t elementSize)
        : SizeTrace(traceable, start, finish, elementSize) {}
    ~StlVectorSizeTrace() override;
};

class StlBitVectorSizeTrace : public SizeTrace<StlBitVectorSizeAccess<Access>> {
  public:
    StlBitVectorSizeTrace(const Traceable& traceable, const lambda::Lambda* startWord,
                          const lambda::Lambda* finishWord, const lambda::Lambda* startOffset,
                          const lambda::Lambda* finishOffset)
        : SizeTrace(traceable, startWord, finishWord, startOffset, finishOffset) {}
    ~StlBitVectorSizeTrace() override;
};

class StlBitVectorElementTrace : public SizeTrace<StlBitVectorElementAccess<Access>> {
  public:
    StlBitVectorElementTrace(const Traceable& traceable, const lambda::Lambda* startWord,
                             const lambda::Lambda* finishWord, const lambda::Lambda* startOffset,
                             const lambda::Lambda* finishOffset, uint32_t index, bool fromEnd)
        : SizeTrace(traceable, startWord, finishWord, startOffset, finishOffset, index, fromEnd) {}
    ~StlBitVectorElementTrace() override;
};

class PayloadDataTrace
    : public TraceAccess<_jyx_telva_utl::BitSet, PayloadDataAccess<Access>, long long> {
  public:
    PayloadDataTrace(const Traceable& traceable, const lambda::Lambda* data,
                     const lambda::Lambda* length)
        : TraceAccess(int32_t(traceable.getTlmKind()), data, length) {}
    ~PayloadDataTrace() override;
};

// T: the type of the payload's length field (unsigned char, unsigned short,
// unsigned int, unsigned long long).
template <class T>
class MemoryTrace : public TraceAccess<_jyx_telva_utl::String, MemoryAccess<Access, T>, long long> {
  public:
    MemoryTrace(const Traceable& traceable, const lambda::Lambda* data,
                const lambda::Lambda* length, uint32_t busWidth)
        : TraceAccess<_jyx_telva_utl::String, MemoryAccess<Access, T>, long long>(
              int32_t(traceable.getTlmKind()), data, length, busWidth) {}
    ~MemoryTrace() override;
};

}  // namespace trace
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_TRACE_SPECIALTRACES_H
