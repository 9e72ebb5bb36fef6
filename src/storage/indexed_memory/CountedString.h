// Interned texts and byte blocks in an indexed memory.
//
// Each distinct text exists once per heap, in a counted-string record that
// carries its hash code and a reference count (layout in
// storage/indexed_memory/IndexedMemory.h); holders keep only the record's handle, so equal
// texts have equal handles and comparing names is comparing handles. Byte
// blocks are interned the same way in counted byte-block records. Two hash
// tables inside each heap, the string set and the byte-block set, find the
// record of a text or a block; their handles are the heap's set fields.
//
// Ownership: a holder that is not 0 owns one unit of its record's reference
// count. Interning takes one; createSpecial... takes another for a second
// holder; removeSpecial... gives one up, and the last one removes the record
// from its set and frees its slot (the handle may then be handed out again).
// Records made directly by createCountedString / createCountedBinaryData are
// outside the sets and never freed here.
//
// Invariant: every record with a reference count above 0 is in its set
// exactly once.
//
// All operations act on IndexedMemory::current; the caller binds it first.
#ifndef STORAGE_INDEXED_MEMORY_COUNTEDSTRING_H
#define STORAGE_INDEXED_MEMORY_COUNTEDSTRING_H

#include <cstdint>

#include "storage/indexed_memory/IMHashtable.h"
#include "storage/indexed_memory/IndexedMemory.h"

namespace _jyx_telva_utl {

class OutputStream;

namespace indexed_memory {

using CountedStringHandle = MemoryIndexType<CountedStringMemoryIndexTag>;
using CountedBinaryDataHandle = MemoryIndexType<CountedBinaryDataMemoryIndexTag>;

// The hash code of a byte block of `length` bytes: 0 for none; 1 to 4 bytes
// packed into a zeroed little-endian word; above 4, the word of the first four
// bytes plus the djb2 sum (5381, h * 33 + byte) of the rest. A 4-byte block
// has no 5381 added, unlike a 4-character text.
uint32_t computeByteBlockHashCode(const void* data, uint32_t length);

// Values of the string set: counted-string record handles, hashed by their
// stored hash code; a record is its own name.
struct IMStringValueDescription {
    static uint32_t getHashCode(uint32_t record) { return impl::countedStringHashCode(record); }
    static uint32_t getName(uint32_t record) { return record; }
};

// Values of the byte-block set: counted byte-block record handles, hashed by
// their stored hash code.
struct IMByteBlockValueDescription {
    static uint32_t getHashCode(uint32_t record);
};

class CountedStringSet : public IMHashtable<IMHashSetDescription<IMStringValueDescription>> {
  public:
    // Lists the set: "Strings: N", one line "0x<record handle>: <text> (<count>
    // refs)" per entry in chain order, "Total strings size: <sum of length +
    // 1>", "Total refs: <sum>; average refs per string = <sum / N, 0 when
    // empty>", each line ending in "\n". Registers as a reader while it walks.
    void print(OutputStream& out) const;
};

class CountedBinaryDataSet : public IMHashtable<IMHashSetDescription<IMByteBlockValueDescription>> {
  public:
    // As CountedStringSet::print with "Byte blocks: ", each block as "0x" and
    // two uppercase hex digits per byte ("NULL" when empty), "Total byte blocks
    // size: <sum of lengths>" and "; average refs per byte block = ".
    void print(OutputStream& out) const;
};

static_assert(sizeof(CountedStringSet) == 32 && sizeof(CountedBinaryDataSet) == 32,
              "a set is one 32-byte table record");
static_assert(std::is_standard_layout<CountedStringSet>::value,
              "a table record is laid out as its words");

// Holder of one interned text: one word, the record handle (0 for no text).
// Not copyable: a second holder takes its own reference through
// createSpecialCountedString.
class CountedString {
  public:
    CountedString() : handle() {}
    // Adopts one reference that the caller owns (from
    // createSpecialCountedString, or read from a record).
    explicit CountedString(CountedStringHandle owned) : handle(owned) {}
    // Gives up the held reference. A release that fails (a damaged handle
    // or set, from a damaged image) cannot be reported from here: it is
    // dropped, and the record stays in the heap.
    ~CountedString();
    CountedString(const CountedString&) = delete;
    CountedString& operator=(const CountedString&) = delete;

    // Holds the interned record of `text` (creating it and the sets when
    // missing) and takes one reference; a null text holds nothing. Does not
    // release what was held before: the owner releases the old handle first.
    void doSet(const char* text);
    // The text, null when nothing is held. Throws "Counted string 0x...
    // has no end within its slot" for a record of a damaged image whose text
    // has no zero byte (reading it to its end would leave the slot).
    const char* deref() const;
    // The held handle after adding one reference (for another holder, which
    // owns it); 0 when nothing is held.
    CountedStringHandle createSpecialCountedString() const;
    // Gives up one reference of `handle`; the last one removes the record
    // from the string set and frees it. 0, a record whose count is already
    // 0 (never interned), and a slot that is free (a damaged image may name
    // a record freed already) do nothing.
    static void removeSpecialCountedString(CountedStringHandle handle);
    // "<text> (<handle in decimal>)", "(NULL)" for the text when none.
    void print(OutputStream& out) const;

    CountedStringHandle getHandle() const { return handle; }

  private:
    CountedStringHandle handle;
};

// Holder of one interned byte block; as CountedString.
class CountedBinaryData {
  public:
    CountedBinaryData() : handle() {}
    explicit CountedBinaryData(CountedBinaryDataHandle owned) : handle(owned) {}
    // As ~CountedString.
    ~CountedBinaryData();
    CountedBinaryData(const CountedBinaryData&) = delete;
    CountedBinaryData& operator=(const CountedBinaryData&) = delete;

    // Holds the interned record of the `length` bytes at `data` and takes one
    // reference; null data or length 0 holds nothing.
    void doSet(const void* data, uint32_t length);
    // The bytes with their count in `length`; null and 0 when nothing is held.
    const unsigned char* deref(uint32_t& length) const;
    CountedBinaryDataHandle createSpecialCountedBinaryData() const;
    static void removeSpecialCountedBinaryData(CountedBinaryDataHandle handle);
    // "0x" and two lowercase hex digits per byte, "(NULL)" when nothing is
    // held or the block is empty; then " (<handle in decimal>)".
    void print(OutputStream& out) const;

    CountedBinaryDataHandle getHandle() const { return handle; }

  private:
    CountedBinaryDataHandle handle;
};

static_assert(sizeof(CountedString) == 4 && sizeof(CountedBinaryData) == 4, "holders are one word");

}  // namespace indexed_memory
}  // namespace _jyx_telva_utl

#endif  // STORAGE_INDEXED_MEMORY_COUNTEDSTRING_H
