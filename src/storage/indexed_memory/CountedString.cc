// Interned texts and byte blocks: records, the two sets, holders and the
// listings of IndexedMemory::print.
#include "storage/indexed_memory/CountedString.h"

#include <cstring>

#include "utl/Exception.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_utl {
namespace indexed_memory {

namespace {

// Both set types are asserted to be this size in the header, so a set handle is resolved with a
// check for the whole table record.
constexpr std::size_t kSetRecordSize = 32;

// Puts byte i at bits 8*i whatever the host's byte order: 01 02 03 gives 0x030201. `count` must
// not exceed 4, since a shift by 32 or more is undefined for a 32-bit word.
uint32_t packWord(const unsigned char* bytes, uint32_t count) {
    uint32_t word = 0;
    for (uint32_t i = 0; i < count; ++i) word |= uint32_t(bytes[i]) << (8 * i);
    return word;
}

// The default size covers the fixed fields and says nothing about the text behind them; a caller
// that reads the text bounds it with textLength.
CountedStringRecord* stringRecord(uint32_t handle,
                                  std::size_t bytes = sizeof(CountedStringRecord)) {
    return static_cast<CountedStringRecord*>(impl::currentHeap().deref(handle, bytes));
}

// Checks room for the fixed fields alone. Go through blockBytes before touching the data, because
// the stored length may not fit the slot.
CountedBinaryDataRecord* blockRecord(uint32_t handle) {
    return static_cast<CountedBinaryDataRecord*>(
        impl::currentHeap().deref(handle, sizeof(CountedBinaryDataRecord)));
}

// The record of an entry of a set being listed; an entry of a damaged set
// that holds none throws "Damaged <what> set: an entry holds no record".
uint32_t listedRecord(uint32_t handle, const char* what) {
    if (handle == 0)
        Exception::throwExceptionFormat("Damaged %s set: an entry holds no record", what);
    return handle;
}

// Whether `handle` names a slot of the current heap that is free.
bool isFreedRecord(uint32_t handle) {
    // A handle that names no slot at all answers false here, so a release goes on to the record
    // lookup instead of being silently skipped.
    const IndexedMemory& heap = impl::currentHeap();
    return heap.isValidHandle(handle) && !heap.isLiveHandle(handle);
}

// The record's bytes after checking that its length fits its slot.
const unsigned char* blockBytes(uint32_t handle, const CountedBinaryDataRecord* record) {
    // Called for its size check; the result is dropped. The length is widened before the addition
    // so that a huge stored length does not wrap in 32 bits.
    impl::currentHeap().deref(handle,
                              sizeof(CountedBinaryDataRecord) + std::size_t(record->length));
    return record->getBytes();
}

// The length of a record's text, not looking past its slot.
std::size_t textLength(uint32_t handle, const CountedStringRecord* record) {
    // The slot must already be known to hold the fixed fields, otherwise this unsigned subtraction
    // wraps. A result equal to `room` means that no zero byte was found.
    std::size_t room = impl::currentHeap().getSlotSize(handle) - sizeof(CountedStringRecord);
    return strnlen(record->getText(), room);
}

// The heap's set handle must exist by now, so callers run initSetsIfNeeded first. The reference
// points straight into the heap's slot.
CountedStringSet& stringSet(IndexedMemory& heap) {
    return *static_cast<CountedStringSet*>(heap.deref(heap.getStringSet(), kSetRecordSize));
}

CountedBinaryDataSet& byteBlockSet(IndexedMemory& heap) {
    return *static_cast<CountedBinaryDataSet*>(heap.deref(heap.getByteBlockSet(), kSetRecordSize));
}

// The shared tail of both listings.
void printTotals(OutputStream& out, const char* sizeLabel, unsigned long long size,
                 const char* averageLabel, unsigned long long refs, uint32_t entries) {
    out << sizeLabel;
    out.printf("%llu\n", size);
    out.printf("Total refs: %llu", refs);
    // The test for 0 entries avoids a division by zero in an empty set. The cast keeps the
    // fraction: 5 references over 2 entries give 2.5.
    out << averageLabel << (entries == 0 ? 0.0L : (long double)refs / entries) << "\n";
}

}  // namespace

// Example: for 01 02 03 04 05 the first four bytes give 0x04030201, the rest gives 5381 * 33 + 5 =
// 0x2B5AA, and the sum is 0x0405B7AB. Sums wrap modulo 2^32. The code is stored in the records and
// compared on lookup, so a changed formula would no longer find blocks already stored.
uint32_t computeByteBlockHashCode(const void* data, uint32_t length) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (length == 0) return 0;
    if (length <= 4) return packWord(bytes, length);
    uint32_t h = 5381;
    for (uint32_t i = 4; i < length; ++i) h = h * 33 + bytes[i];
    return packWord(bytes, 4) + h;
}

uint32_t IMByteBlockValueDescription::getHashCode(uint32_t record) {
    return record == 0 ? 0 : blockRecord(record)->hashCode;
}

// ------------------------------------------------------ heap operations

CountedStringHandle IndexedMemory::createCountedString(const char* text) {
    if (text == nullptr) return CountedStringHandle();
    std::size_t length = std::strlen(text);
    // The extra byte is for the terminating zero, which the copy below includes and
    // CountedString::deref relies on.
    uint32_t handle = alloc(length + sizeof(CountedStringRecord) + 1);
    auto* record = static_cast<CountedStringRecord*>(deref(handle));
    record->hashCode = StringHasher::computeHashCode(text);
    // A new record belongs to nobody: doSet raises the count after inserting it, and
    // removeSpecialCountedString leaves a count of 0 alone.
    record->referenceCount = 0;
    std::memcpy(record->getText(), text, length + 1);
    return CountedStringHandle(handle);
}

// Null data gives the null handle, while non-null data of length 0 still gets a record of its own.
// CountedBinaryData::doSet turns empty blocks away before it comes here.
CountedBinaryDataHandle IndexedMemory::createCountedBinaryData(const void* data, unsigned length) {
    if (data == nullptr) return CountedBinaryDataHandle();
    uint32_t handle = alloc(std::size_t(length) + sizeof(CountedBinaryDataRecord));
    auto* record = static_cast<CountedBinaryDataRecord*>(deref(handle));
    record->length = length;
    record->hashCode = computeByteBlockHashCode(data, length);
    record->referenceCount = 0;
    if (length != 0) std::memcpy(record->getBytes(), data, length);
    return CountedBinaryDataHandle(handle);
}

// Can be called repeatedly: each set is tested separately, so a heap that has one of them gets
// just the other. `current` is bound to this heap while the sets are created, whichever heap the
// caller had bound.
void IndexedMemory::initSetsIfNeeded() {
    if (stringSet != 0 && byteBlockSet != 0) return;
    Local<IndexedMemory*> bind(current, this);
    if (stringSet == 0) stringSet = create<CountedStringSet>().getIndex();
    if (byteBlockSet == 0) byteBlockSet = create<CountedBinaryDataSet>().getIndex();
}

void IndexedMemory::print(OutputStream& out) {
    // The listings resolve their handles through the current heap, which must therefore be this
    // one.
    Local<IndexedMemory*> bind(current, this);
    out << "STR TABLE\n";
    initSetsIfNeeded();
    // The namespace qualifier is needed because inside this class `stringSet` names the handle
    // field, which hides the helper function.
    indexed_memory::stringSet(*this).print(out);
    out << "BYTE BLOCKS\n";
    indexed_memory::byteBlockSet(*this).print(out);
}

// --------------------------------------------------------------- listings

void CountedStringSet::print(OutputStream& out) const {
    out.printf("Strings: %u\n", unsigned(getEntryCount()));
    unsigned long long size = 0;
    unsigned long long refs = 0;
    for (const_iterator it(*this); !it.isEnd(); ++it) {
        uint32_t handle = listedRecord(it.getValue(), "string");
        const CountedStringRecord* record = stringRecord(handle);
        // Bounded by the slot, so a text without a zero byte is listed up to the slot's end, where
        // CountedString::deref would throw.
        std::size_t length = textLength(handle, record);
        // The handle in the Hex integer format: "0x" and uppercase digits.
        out.printf("0x%X: ", unsigned(handle));
        out.writeBuffer(record->getText(), unsigned(length));
        out.printf(" (%u refs)\n", unsigned(record->referenceCount));
        // Counts the terminating zero too: "ab" and "xyz" add up to 3 + 4 = 7.
        size += length + 1;
        refs += record->referenceCount;
    }
    printTotals(out, "Total strings size: ", size, "; average refs per string = ", refs,
                getEntryCount());
}

void CountedBinaryDataSet::print(OutputStream& out) const {
    out.printf("Byte blocks: %u\n", unsigned(getEntryCount()));
    unsigned long long size = 0;
    unsigned long long refs = 0;
    for (const_iterator it(*this); !it.isEnd(); ++it) {
        uint32_t handle = listedRecord(it.getValue(), "byte block");
        const CountedBinaryDataRecord* record = blockRecord(handle);
        // Checks the stored length against the slot before the loop below reads that many bytes.
        const unsigned char* bytes = blockBytes(handle, record);
        out.printf("0x%X: ", unsigned(handle));
        if (record->length == 0) {
            out << "NULL";
        } else {
            out << "0x";
            for (uint32_t i = 0; i < record->length; ++i) out.printf("%02X", unsigned(bytes[i]));
        }
        out.printf(" (%u refs)\n", unsigned(record->referenceCount));
        size += record->length;
        refs += record->referenceCount;
    }
    printTotals(out, "Total byte blocks size: ", size, "; average refs per byte block = ", refs,
                getEntryCount());
}

// ----------------------------------------------------------------- strings

CountedString::~CountedString() {
    // May run while an exception propagates: a failure here must not free it.
    CurrentExceptionKeeper keep;
    // An exception that left a destructor would end the process, so a failed release is swallowed.
    try {
        removeSpecialCountedString(handle);
    } catch (...) {
    }
    handle = CountedStringHandle();
}

// Looks the text up by hash code, creates the record if there is none, then takes one reference. A
// first holder of "ab" brings the count from 0 to 1; a second finds the same record, brings it to
// 2 and has an equal handle.
void CountedString::doSet(const char* text) {
    if (text == nullptr) {
        handle = CountedStringHandle();
        return;
    }
    IndexedMemory& heap = impl::currentHeap();
    heap.initSetsIfNeeded();
    CountedStringSet& set = stringSet(heap);
    const std::size_t length = std::strlen(text);
    const uint32_t hashCode = StringHasher::computeHashCode(text);
    GetHashSlotEditor editor;
    // The stored hash code is compared first, so texts are compared only when the codes agree.
    // `editor.found` stays null when no entry matches.
    set.walkBucket(
        hashCode,
        [text, length, hashCode](const HashSlot& slot) {
            return slot.hashCode == hashCode && impl::countedStringEquals(slot.value, text, length);
        },
        editor);
    uint32_t record = editor.found != nullptr ? editor.found->value : 0;
    if (record == 0) {
        // `set` remains usable across this allocation because slots never move.
        record = heap.createCountedString(text).getIndex();
        set.insert(record);
    }
    ++stringRecord(record)->referenceCount;
    handle = CountedStringHandle(record);
}

const char* CountedString::deref() const {
    if (handle.isNull()) return nullptr;
    const uint32_t h = handle.getIndex();
    // Asks for one byte beyond the fixed fields, so that there is room for at least the
    // terminating zero.
    const CountedStringRecord* record = stringRecord(h, sizeof(CountedStringRecord) + 1);
    // True when the scan used up the whole room. With 24 bytes of room, 23 characters and a zero
    // pass, while 24 non-zero bytes throw.
    if (textLength(h, record) + sizeof(CountedStringRecord) == impl::currentHeap().getSlotSize(h)) {
        Exception::throwExceptionFormat("Counted string 0x%08X has no end within its slot",
                                        unsigned(h));
    }
    return record->getText();
}

// The count changes in the shared record, not in this holder. Each handle returned here needs its
// own removeSpecialCountedString, or a holder that adopts it.
CountedStringHandle CountedString::createSpecialCountedString() const {
    if (handle.isNull()) return CountedStringHandle();
    ++stringRecord(handle.getIndex())->referenceCount;
    return handle;
}

void CountedString::removeSpecialCountedString(CountedStringHandle handle) {
    const uint32_t h = handle.getIndex();
    // Nothing held: nothing to give up (and no reason to create the sets).
    // A record freed already (a damaged image may name one) is left alone.
    if (h == 0 || isFreedRecord(h)) return;
    CountedStringRecord* record = stringRecord(h);
    // Without this test the decrement below would take the count past 0.
    if (record->referenceCount == 0) return;
    // Compares the count before the decrement: 2 becomes 1 and returns, 1 becomes 0 and goes on to
    // free the record.
    if (record->referenceCount-- != 1) return;
    IndexedMemory& heap = impl::currentHeap();
    heap.initSetsIfNeeded();
    // Must come before the free: the set hashes an entry by reading its record, and a freed handle
    // may be given out again for something else.
    stringSet(heap).remove(h);
    heap.free(h);
}

void CountedString::print(OutputStream& out) const {
    // Fetched before anything is written, so a damaged text throws without leaving half a line in
    // `out`.
    const char* text = deref();
    out << (text == nullptr ? "(NULL)" : text);
    out.printf(" (%u)", unsigned(handle.getIndex()));
}

// ------------------------------------------------------------- byte blocks

CountedBinaryData::~CountedBinaryData() {
    CurrentExceptionKeeper keep;
    try {
        removeSpecialCountedBinaryData(handle);
    } catch (...) {
    }
    handle = CountedBinaryDataHandle();
}

// Follows CountedString::doSet, but an empty block is treated like null and holds nothing.
void CountedBinaryData::doSet(const void* data, uint32_t length) {
    if (data == nullptr || length == 0) {
        handle = CountedBinaryDataHandle();
        return;
    }
    IndexedMemory& heap = impl::currentHeap();
    heap.initSetsIfNeeded();
    CountedBinaryDataSet& set = byteBlockSet(heap);
    const uint32_t hashCode = computeByteBlockHashCode(data, length);
    const std::size_t recordSize = sizeof(CountedBinaryDataRecord) + std::size_t(length);
    // The size class that a record of this length falls in. Entries of other classes are skipped
    // before the lookup with `recordSize`, which a smaller slot with a colliding hash code could
    // not satisfy.
    const unsigned pool = IndexedMemory::getFixedMemoryIndex(recordSize);
    GetHashSlotEditor editor;
    set.walkBucket(
        hashCode,
        [&heap, data, length, hashCode, recordSize, pool](const HashSlot& slot) {
            // Equal blocks have equal lengths and so live in the same class.
            if (slot.hashCode != hashCode || IndexedMemory::getPoolNumber(slot.value) != pool)
                return false;
            const auto* record =
                static_cast<const CountedBinaryDataRecord*>(heap.deref(slot.value, recordSize));
            // The length test is essential, since hash codes do not tell trailing zeros apart: 01
            // 02 and 01 02 00 both hash to 0x0201. The pointer test saves the comparison when
            // `data` is the record's own bytes.
            return record->length == length && (record->getBytes() == data ||
                                                std::memcmp(record->getBytes(), data, length) == 0);
        },
        editor);
    uint32_t record = editor.found != nullptr ? editor.found->value : 0;
    if (record == 0) {
        record = heap.createCountedBinaryData(data, length).getIndex();
        set.insert(record);
    }
    ++blockRecord(record)->referenceCount;
    handle = CountedBinaryDataHandle(record);
}

const unsigned char* CountedBinaryData::deref(uint32_t& length) const {
    if (handle.isNull()) {
        length = 0;
        return nullptr;
    }
    const CountedBinaryDataRecord* record = blockRecord(handle.getIndex());
    // Runs before `length` is assigned, so a record whose length does not fit its slot never
    // passes that length to the caller.
    const unsigned char* bytes = blockBytes(handle.getIndex(), record);
    length = record->length;
    return bytes;
}

CountedBinaryDataHandle CountedBinaryData::createSpecialCountedBinaryData() const {
    if (handle.isNull()) return CountedBinaryDataHandle();
    ++blockRecord(handle.getIndex())->referenceCount;
    return handle;
}

void CountedBinaryData::removeSpecialCountedBinaryData(CountedBinaryDataHandle handle) {
    const uint32_t h = handle.getIndex();
    if (h == 0 || isFreedRecord(h)) return;
    CountedBinaryDataRecord* record = blockRecord(h);
    if (record->referenceCount == 0) return;
    // As for texts, the old count is tested, so just the release that takes it from 1 to 0 goes
    // on.
    if (record->referenceCount-- != 1) return;
    IndexedMemory& heap = impl::currentHeap();
    heap.initSetsIfNeeded();
    // The entry leaves the set while its record, which holds the hash code, is still there.
    byteBlockSet(heap).remove(h);
    heap.free(h);
}

void CountedBinaryData::print(OutputStream& out) const {
    uint32_t length = 0;
    const unsigned char* bytes = deref(length);
    // Both tests are needed: an adopted handle may name an empty block made by
    // createCountedBinaryData, whose pointer is not null.
    if (bytes == nullptr || length == 0) {
        out << "(NULL)";
    } else {
        out << "0x";
        for (uint32_t i = 0; i < length; ++i) out.printf("%02x", unsigned(bytes[i]));
    }
    out.printf(" (%u)", unsigned(handle.getIndex()));
}

}  // namespace indexed_memory
}  // namespace _jyx_telva_utl
