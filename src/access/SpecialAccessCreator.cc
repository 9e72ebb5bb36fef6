/*
 * Turns the expressions that a creator holds into a watch or a trace for payloads, registers of
 * container sizes, single bits and memory blocks. Both factory methods of a creator first test
 * that what they need is present, through all() or a class's complete(), and answer null when it
 * is not, so callers must check the result. A trace needs one thing more, the handle from
 * getHandle(), which its constructor takes by dereferencing. Radix goes to watches only. The new
 * object is returned as a raw pointer of which nothing is kept here.
 */
#include "access/SpecialAccessCreator.h"

#include "access/SpecialWatches.h"
#include "access/trace/SpecialTraces.h"
#include "access/trace/Traceable.h"

namespace _jyx_telva_v2 {
namespace systemc {

using access::trace::Trace;
using access::trace::TraceableWatchable;
using access::watch::Watch;
namespace t = access::trace;
namespace w = access::watch;

SpecialAccessCreator::~SpecialAccessCreator() {}

// A constant that does not look at the expressions: true here does not promise that createWatch or
// createTrace will return an object.
bool SpecialAccessCreator::isSpecialAccess() const { return true; }

// Stops at the first null. An empty list counts as complete, so a caller has to name each
// expression its watch or trace cannot do without.
bool SpecialAccessCreator::all(std::initializer_list<const lambda::Lambda*> expressions) {
    for (const lambda::Lambda* e : expressions) {
        if (e == nullptr) return false;
    }
    return true;
}

// ------------------------------------------------------------ payload data

PayloadDataAccessCreator::~PayloadDataAccessCreator() {}

// The bus width goes into the watch alone; the trace below is built without it.
Watch* PayloadDataAccessCreator::createWatch(char radix) const {
    if (!all({data, length})) return nullptr;
    return new w::PayloadDataWatch(data, length, radix, busWidth);
}

Trace* PayloadDataAccessCreator::createTrace() const {
    const TraceableWatchable* handle = getHandle();
    // The handle may be null, so this test has to come before the `*handle` in the next statement.
    if (!all({data, length}) || handle == nullptr) return nullptr;
    return new t::PayloadDataTrace(*handle, data, length);
}

// ------------------------------------------------------------ containers

StlListSizeAccessCreator::~StlListSizeAccessCreator() {}

Watch* StlListSizeAccessCreator::createWatch(char radix) const {
    // The node is the single requirement here: unlike the deque and the vector, the list needs no
    // element size.
    if (!all({node})) return nullptr;
    return new w::StlListSizeWatch(node, radix);
}

Trace* StlListSizeAccessCreator::createTrace() const {
    const TraceableWatchable* handle = getHandle();
    if (!all({node}) || handle == nullptr) return nullptr;
    return new t::StlListSizeTrace(*handle, node);
}

StlDequeSizeAccessCreator::~StlDequeSizeAccessCreator() {}

// The shared condition of the watch and the trace, so that both are refused in the same cases. An
// element size of 0 counts as incomplete even when all six expressions are there.
bool StlDequeSizeAccessCreator::complete() const {
    return elementSize != 0 &&
           all({startNode, startLast, startCur, finishNode, finishCur, finishFirst});
}

Watch* StlDequeSizeAccessCreator::createWatch(char radix) const {
    if (!complete()) return nullptr;
    // The six expressions all convert to the same pointer type, so the compiler is no help if two
    // are swapped. Keep this order in step with the constructor, and with the trace below, which
    // takes the same sequence after its handle.
    return new w::StlDequeSizeWatch(startNode, startLast, startCur, finishNode, finishCur,
                                    finishFirst, elementSize, radix);
}

Trace* StlDequeSizeAccessCreator::createTrace() const {
    const TraceableWatchable* handle = getHandle();
    if (!complete() || handle == nullptr) return nullptr;
    return new t::StlDequeSizeTrace(*handle, startNode, startLast, startCur, finishNode, finishCur,
                                    finishFirst, elementSize);
}

StlVectorSizeAccessCreator::~StlVectorSizeAccessCreator() {}

Watch* StlVectorSizeAccessCreator::createWatch(char radix) const {
    // The same two conditions as in createTrace below, written out in both places: a change to one
    // belongs in the other. The size is tested first, so with an element size of 0 the expressions
    // are not looked at.
    if (elementSize == 0 || !all({start, finish})) return nullptr;
    return new w::StlVectorSizeWatch(start, finish, elementSize, radix);
}

Trace* StlVectorSizeAccessCreator::createTrace() const {
    const TraceableWatchable* handle = getHandle();
    if (elementSize == 0 || !all({start, finish}) || handle == nullptr) return nullptr;
    return new t::StlVectorSizeTrace(*handle, start, finish, elementSize);
}

StlBitVectorSizeAccessCreator::~StlBitVectorSizeAccessCreator() {}

// Takes the two words and the two offsets, and no element size. The trace uses the same
// complete(), so a missing part refuses both.
Watch* StlBitVectorSizeAccessCreator::createWatch(char radix) const {
    if (!complete()) return nullptr;
    return new w::StlBitVectorSizeWatch(startWord, finishWord, startOffset, finishOffset, radix);
}

Trace* StlBitVectorSizeAccessCreator::createTrace() const {
    const TraceableWatchable* handle = getHandle();
    if (!complete() || handle == nullptr) return nullptr;
    return new t::StlBitVectorSizeTrace(*handle, startWord, finishWord, startOffset, finishOffset);
}

StlBitVectorElementAccessCreator::~StlBitVectorElementAccessCreator() {}

// The radix is unnamed because the watch built here takes none: asking with d or with h gives the
// same watch.
Watch* StlBitVectorElementAccessCreator::createWatch(char) const {
    if (!complete()) return nullptr;
    return new w::StlBitVectorElementWatch(startWord, finishWord, startOffset, finishOffset, index,
                                           fromEnd);
}

Trace* StlBitVectorElementAccessCreator::createTrace() const {
    const TraceableWatchable* handle = getHandle();
    if (!complete() || handle == nullptr) return nullptr;
    // `index` and `fromEnd` are passed on just as for the watch, so both are told to pick the same
    // element.
    return new t::StlBitVectorElementTrace(*handle, startWord, finishWord, startOffset,
                                           finishOffset, index, fromEnd);
}

// ------------------------------------------------------------ payload fields

MemoryAccessCreator::~MemoryAccessCreator() {}

Watch* MemoryAccessCreator::createWatch(char radix) const {
    if (!all({data, length})) return nullptr;
    // The size of the length field in bytes selects the type the watch is built for: 2 gives
    // unsigned short, 8 unsigned long long. The default serves 4 and also takes any size not
    // listed, so an odd size such as 3 still yields a watch, built for unsigned int.
    switch (lengthSize) {
        case 1:
            return new w::MemoryWatch<unsigned char>(data, length, radix, busWidth);
        case 2:
            return new w::MemoryWatch<unsigned short>(data, length, radix, busWidth);
        case 8:
            return new w::MemoryWatch<unsigned long long>(data, length, radix, busWidth);
        default:
            return new w::MemoryWatch<unsigned int>(data, length, radix, busWidth);
    }
}

Trace* MemoryAccessCreator::createTrace() const {
    const TraceableWatchable* handle = getHandle();
    if (!all({data, length}) || handle == nullptr) return nullptr;
    // Must choose the same types as the switch in createWatch, or the watch and the trace of one
    // memory block would treat its length differently. Here the bus width is passed to the trace
    // too, unlike for PayloadDataTrace.
    switch (lengthSize) {
        case 1:
            return new t::MemoryTrace<unsigned char>(*handle, data, length, busWidth);
        case 2:
            return new t::MemoryTrace<unsigned short>(*handle, data, length, busWidth);
        case 8:
            return new t::MemoryTrace<unsigned long long>(*handle, data, length, busWidth);
        default:
            return new t::MemoryTrace<unsigned int>(*handle, data, length, busWidth);
    }
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
