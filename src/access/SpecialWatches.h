// The watches of values that do not lie at an object's own typed address:
// container sizes and vector<bool> elements (ContainerAccess.h), the data
// bytes of a TLM generic payload and its data field (PayloadAccess.h). The
// access creators build them (SpecialAccessCreator.h); like every watch
// (Watch.h) they are serialised, rebuilt by their type keys and read by the
// debugger side's evaluator.
//
//   watch                        text
//   StlListSizeWatch             the size in the radix's integer format;
//                                ">" and 100000 in it for a walk cut at
//                                100000 links (">100000" in decimal)
//   StlDequeSizeWatch, StlVectorSizeWatch, StlBitVectorSizeWatch
//                                the size in the radix's integer format
//   StlBitVectorElementWatch     "1" or "0", whatever the radix
//   PayloadDataWatch             the bytes as one unsigned number in the
//                                radix's base (16 for letters without one),
//                                bus-width words joined by "_" (BitSet.h)
//   MemoryWatch<T>               MemoryAccess's text, whatever the radix
//   FifoValuesWatch              the values a FIFO holds, oldest first, as
//                                a Tcl list of their texts ("1021 1028";
//                                empty for none): its fill read first,
//                                then that many of its slots
//   FifoSlotWatch                one slot of a FIFO: its value while the
//                                FIFO holds one there, else empty
//   MutexOwnerWatch              an sc_mutex: the SystemC name of the
//                                process that holds it, "free" when none
//                                does, whatever the radix
//   AggregateWatch               a structure, union, array or container
//                                as the debugger's print shows it
//                                ("{min = 7, max = 28, total = 70}",
//                                "std::vector of length 2, capacity 2 =
//                                {1, 2}"; at most 200 elements, then
//                                "..."): hexadecimal for h x H X, octal
//                                for o O, binary for b B, gdb's natural
//                                format for any other letter
//
// Serialised form, after the frame of tcl/Serializer.h (expressions as
// nested entries, the radix as one character, numbers as integers,
// booleans as 1/0):
//   StlListSizeWatch          node; radix (the limit is not sent: a rebuilt
//                             watch walks at most 100000 links)
//   StlDequeSizeWatch         startNode startLast startCur finishNode
//                             finishCur finishFirst; elementSize; radix
//   StlVectorSizeWatch        start finish; elementSize; radix
//   StlBitVectorSizeWatch     startWord finishWord startOffset finishOffset;
//                             radix
//   StlBitVectorElementWatch  the four expressions; index; fromEnd
//   PayloadDataWatch          data; length; radix; busWidth
//   MemoryWatch<T>            data; length; radix; busWidth
//   FifoValuesWatch           fill (a watch); radix; then one watch per
//                             slot, from the read index on
//   FifoSlotWatch             fill (a watch); index; the slot's watch
//   MutexOwnerWatch           owner (the mutex's m_owner, a pointer to
//                             the process); name (that process's name
//                             pointer, m_owner->m_name._M_dataplus._M_p)
//   AggregateWatch            object; radix; the type as the program's
//                             source spells it (a C++ type gdb parses)
// A rebuilt watch refuses (reads "<Malformed watch>") a missing
// expression, an element size of 0 and numbers out of 32 bits.
//
// Lifetimes: as every watch; each holds its expressions.
#ifndef ACCESS_SPECIALWATCHES_H
#define ACCESS_SPECIALWATCHES_H

#include <cstdint>
#include <utility>
#include <vector>

#include "access/ContainerAccess.h"
#include "access/PayloadAccess.h"
#include "access/Watch.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

// The links a list-size watch follows at most.
const uint32_t kListSizeWatchLimit = 100000;

class StlListSizeWatch : public Watch, public StlListSizeAccess<Access> {
  public:
    StlListSizeWatch(const lambda::Lambda* node, char radix)
        : Watch(radix), StlListSizeAccess<Access>(node, kListSizeWatchLimit) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

class StlDequeSizeWatch : public Watch, public StlDequeSizeAccess<Access> {
  public:
    StlDequeSizeWatch(const lambda::Lambda* startNode, const lambda::Lambda* startLast,
                      const lambda::Lambda* startCur, const lambda::Lambda* finishNode,
                      const lambda::Lambda* finishCur, const lambda::Lambda* finishFirst,
                      uint32_t elementSize, char radix)
        : Watch(radix),
          StlDequeSizeAccess<Access>(startNode, startLast, startCur, finishNode, finishCur,
                                     finishFirst, elementSize) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

class StlVectorSizeWatch : public Watch, public StlVectorSizeAccess<Access> {
  public:
    StlVectorSizeWatch(const lambda::Lambda* start, const lambda::Lambda* finish,
                       uint32_t elementSize, char radix)
        : Watch(radix), StlVectorSizeAccess<Access>(start, finish, elementSize) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

class StlBitVectorSizeWatch : public Watch, public StlBitVectorSizeAccess<Access> {
  public:
    StlBitVectorSizeWatch(const lambda::Lambda* startWord, const lambda::Lambda* finishWord,
                          const lambda::Lambda* startOffset, const lambda::Lambda* finishOffset,
                          char radix)
        : Watch(radix),
          StlBitVectorSizeAccess<Access>(startWord, finishWord, startOffset, finishOffset) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

// Its radix is always "u".
class StlBitVectorElementWatch : public Watch, public StlBitVectorElementAccess<Access> {
  public:
    StlBitVectorElementWatch(const lambda::Lambda* startWord, const lambda::Lambda* finishWord,
                             const lambda::Lambda* startOffset, const lambda::Lambda* finishOffset,
                             uint32_t index, bool fromEnd)
        : Watch('u'),
          StlBitVectorElementAccess<Access>(startWord, finishWord, startOffset, finishOffset, index,
                                            fromEnd) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

class PayloadDataWatch : public Watch, public PayloadDataAccess<Access> {
  public:
    PayloadDataWatch(const lambda::Lambda* data, const lambda::Lambda* length, char radix,
                     uint32_t busWidth)
        : Watch(radix), PayloadDataAccess<Access>(data, length), busWidth(busWidth) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
    uint32_t getBusWidth() const { return busWidth; }

  private:
    uint32_t busWidth;
};

// T: the type of the payload's length field (unsigned char, unsigned
// short, unsigned int, unsigned long long).
template <class T>
class MemoryWatch : public Watch, public MemoryAccess<Access, T> {
  public:
    MemoryWatch(const lambda::Lambda* data, const lambda::Lambda* length, char radix,
                uint32_t busWidth)
        : Watch(radix), MemoryAccess<Access, T>(data, length, busWidth) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

// The fill `held` of a FIFO of `capacity` places, as its num_available
// read it: `held` itself, or the exception "the FIFO's fill is damaged:
// HELD values for CAPACITY places" when it is negative or past the
// capacity (a stray write of the program: a real fill lies between the
// two).
long checkedFifoFill(long held, uint32_t capacity);

// A FIFO's values: `fill` reads how many it holds (in decimal), `slots`
// read its slots from the oldest value on; a fill past the slots shows
// them all. `capacity`: the FIFO's number of places.
class FifoValuesWatch : public Watch {
  public:
    FifoValuesWatch(const Watch* fill, std::vector<_jyx_telva_object::ConstObjRef<Watch>> slots,
                    uint32_t capacity, char radix)
        : Watch(radix), fill(fill), slots(std::move(slots)), capacity(capacity) {}
    // Throws what the reads throw, "The FIFO's fill does not read: TEXT",
    // and checkedFifoFill's damage.
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

  private:
    _jyx_telva_object::ConstObjRef<Watch> fill;
    std::vector<_jyx_telva_object::ConstObjRef<Watch>> slots;
    uint32_t capacity;
};

// The slot `index` (from the oldest value) of a FIFO of `capacity` places
// whose fill `fill` reads: `slot`'s text while the FIFO holds a value
// there, empty past its values (a slot there holds nothing to read); a
// damaged fill throws as for FifoValuesWatch.
class FifoSlotWatch : public Watch {
  public:
    FifoSlotWatch(const Watch* fill, uint32_t index, const Watch* slot, uint32_t capacity)
        : Watch(slot != nullptr ? slot->getRadix() : 'd'),
          fill(fill),
          index(index),
          slot(slot),
          capacity(capacity) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

  private:
    _jyx_telva_object::ConstObjRef<Watch> fill;
    uint32_t index;
    _jyx_telva_object::ConstObjRef<Watch> slot;
    uint32_t capacity;
};

// An sc_mutex's owner: `owner` reads the process pointer it holds, `name`
// (an expression through that pointer) the process's name text; "free"
// while the pointer is null.
class MutexOwnerWatch : public Watch {
  public:
    MutexOwnerWatch(const lambda::Lambda* owner, const lambda::Lambda* name)
        : Watch('d'), owner(owner), name(name) {}
    // Throws what the reads throw.
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;

  private:
    lambda::LambdaRef owner;
    lambda::LambdaRef name;
};

// A value without a text of the watches' own: read by the debugger's print
// of the object at the expression's address ("gdb_print_value {TYPE}
// ADDRESS", WatchEvaluator.h), so that it reads as gdb's print of it does.
class AggregateWatch : public Watch {
  public:
    AggregateWatch(const lambda::Lambda* object, const _jyx_telva_utl::String& type, char radix)
        : Watch(radix), object(object), type(type) {}
    // Throws "Cannot access memory at address 0x0" when the address cannot
    // be computed, and the debugger's error.
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
    const _jyx_telva_utl::String& getType() const { return type; }

  private:
    lambda::LambdaRef object;
    _jyx_telva_utl::String type;
};

// Registers the rebuilders of the watches above (registerWatchTemplates
// of WatchFactory.h calls it).
void registerSpecialWatchTemplates();

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_SPECIALWATCHES_H
