// Stored values of the file database: strings, byte blocks, bit sets and
// logic-value sets, each named by a 64-bit value word (formats in
// storage/filedb/FileDb.h). Reads stay within the readable bytes of the record's
// page or allocation: a damaged record reads as null or empty.
#include <cstring>

#include "storage/filedb/FileDb.h"
#include "utl/FixedWidth.h"

namespace _jyx_telva_utl {
namespace filedb {

namespace impl {
namespace {

// Turns values into 64-bit words and back. A word of 0 is null, a negative word holds a short
// value in its own bytes, and a positive one is the address of a record in the mapping. Writers
// try the packed form first for strings and sets, while byte blocks go straight to a record. Byte
// blocks and long sets share one layout, a 32-bit count and then the bytes; long strings are
// NUL-terminated and go through the string table. The word does not say which kind of value it
// holds, so the caller must use the matching reader.
constexpr unsigned kImmediateBytes = 7;
// One less than the seven value bytes, so a packed string keeps a zero byte after it: "abcdef"
// fills bytes 0 to 5, byte 6 ends it and byte 7 is the mark.
constexpr unsigned kLongestImmediateString = 6;
constexpr unsigned char kStringMark = 0xFF;
// Like the string mark, this sets the top bit, which makes the word negative. The seven bits below
// it hold the count of a set.
constexpr unsigned char kSetMark = 0x80;

// The caller must keep `length` within 7, since byte 7 is overwritten by the mark. Unused bytes
// stay zero, so equal values give equal words, and an empty value still differs from null because
// of its mark.
uint64_t packImmediate(const void* bytes, unsigned length, unsigned char mark) {
    unsigned char word[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(word, bytes, length);
    word[7] = mark;
    return fixed_width::load<uint64_t>(word);
}

void unpackImmediate(int64_t value, unsigned char word[8]) {
    fixed_width::store<int64_t>(word, value);
}

// A record of a u32 count followed by `bytes` bytes: its address, or 0 when
// it cannot be allocated or reached.
uint64_t storeCountedBytes(FileDbFileMapping* mapping, uint32_t count, const void* bytes,
                           uint64_t length) {
    // Summed in 64 bits so that a length close to the 32-bit limit is refused below instead of
    // wrapping to a small allocation.
    uint64_t total = 4 + length;
    if (total > UINT32_MAX) return 0;
    uint64_t address = mapping->expandPermanentAllocation(uint32_t(total));
    if (address == 0) return 0;
    FileDbPointer<void> record = mapping->access(address);
    if (record.getAvailable() < total) return 0;
    unsigned char* out = static_cast<unsigned char*>(record.getMemory());
    std::memcpy(out, &count, 4);
    std::memcpy(out + 4, bytes, size_t(length));
    return address;
}

// The count and bytes of a counted record at `address`, when its bytes
// (`bytesFor(count)` of them) lie within the readable bytes.
template <class BytesFor>
bool readCountedBytes(FileDbPointer<void>& record, uint32_t& count, const unsigned char*& bytes,
                      BytesFor bytesFor) {
    if (record.getAvailable() < 4) return false;
    const unsigned char* in = static_cast<const unsigned char*>(record.getMemory());
    count = fixed_width::load<uint32_t>(in);
    // A count of 0 is refused because writers never store an empty value as a record. For 100
    // bits, 13 bytes follow the count, so 17 must be readable.
    if (count == 0 || 4 + bytesFor(count) > record.getAvailable()) return false;
    bytes = in + 4;
    return true;
}

uint64_t bitBytes(uint64_t count) { return (count + 7) / 8; }
// Two bits per value, rounded up to whole bytes: 5 values take 10 bits, hence 2 bytes. Up to 28
// values fit the seven bytes of a word.
uint64_t logicBytes(uint64_t count) { return (2 * count + 7) / 8; }

}  // namespace
}  // namespace impl

// ---------------------------------------------------------------- strings

uint64_t FileDbFileMapping::StringCacher::createData(const String& text) {
    if (text.isNull()) return 0;
    // The terminating NUL is counted and copied too, as readString finds the end of the text only
    // by searching for it.
    uint32_t n = text.length() + 1;
    uint64_t address = mapping->expandPermanentAllocation(n);
    if (address == 0) return 0;
    FileDbPointer<void> record = mapping->access(address);
    if (record.getAvailable() < n) return 0;
    std::memcpy(record.getMemory(), text.c_str(), n);
    return address;
}

uint64_t FileDbFileMapping::writeString(const String& text) {
    if (text.isNull()) return 0;
    unsigned length = text.length();
    // Short strings are settled before the table is looked at, so they can be written even when no
    // table is loaded.
    if (length <= impl::kLongestImmediateString)
        return impl::packImmediate(text.c_str(), length, impl::kStringMark);
    if (stringTable == nullptr) return 0;  // unloaded
    return stringTable->get(text, *stringCacher);
}

String FileDbFileMapping::getString(int64_t word) {
    String text;
    // The result is dropped here, so a null string and an unreadable record look the same. Call
    // readString where the difference matters.
    readString(word, text);
    return text;
}

bool FileDbFileMapping::readString(int64_t word, String& text) {
    // Cleared first, so that a failed read leaves a null string and not the caller's former text.
    text = String();
    if (word == 0) return true;
    if (word < 0) {
        unsigned char bytes[8];
        impl::unpackImmediate(word, bytes);
        // Only the seven value bytes are searched, which keeps the mark out of the text. For "abc"
        // the zero is found at index 3, giving length 3.
        const void* end = std::memchr(bytes, 0, impl::kImmediateBytes);
        unsigned length =
            end ? unsigned(static_cast<const unsigned char*>(end) - bytes) : impl::kImmediateBytes;
        text = String(reinterpret_cast<const char*>(bytes), length);
        return true;
    }
    FileDbPointer<void> record = access(uint64_t(word));
    if (!record) return false;
    const char* characters = static_cast<const char*>(record.getMemory());
    const void* end = std::memchr(characters, 0, record.getAvailable());
    if (end == nullptr) return false;  // no NUL before the end of the page
    text = String(characters, unsigned(static_cast<const char*>(end) - characters));
    return true;
}

// ---------------------------------------------------------------- byte blocks

FileDbByteBlockPointer::FileDbByteBlockPointer(FileDbPointer<void>&& record)
    : FileDbPointer<FileDbByteBlockRecord>(std::move(record)) {
    // The four bytes of the length field count as well: a length of 100 needs 104 readable bytes.
    // Otherwise the pointer is made null, which getByteBlock turns into an empty block.
    if (get() != nullptr && uint64_t(get()->getLength()) + 4 > getAvailable()) {
        memory = nullptr;  // the length runs past the readable bytes
        available = 0;
    }
}

FileDbByteBlockPointer::FileDbByteBlockPointer(FileDbFileMapping* mapping, uint64_t address)
    : FileDbByteBlockPointer(mapping->access(address)) {}

FileDbByteBlockPointer FileDbByteBlockPointer::allocatePermanent(FileDbFileMapping* mapping,
                                                                 const ByteBlockData& data) {
    // Empty data gets no record, so writeByteBlockData returns 0 for it, the same word as for null
    // or a failed allocation.
    if (data.data == nullptr || data.length == 0) return FileDbByteBlockPointer();
    uint64_t address = impl::storeCountedBytes(mapping, data.length, data.data, data.length);
    if (address == 0) return FileDbByteBlockPointer();
    return FileDbByteBlockPointer(mapping->access(address));
}

FileDbByteBlockPointer FileDbByteBlockPointer::allocatePermanent(FileDbFileMapping* mapping,
                                                                 const ByteBlock& block) {
    return allocatePermanent(mapping, ByteBlockData(block.getLength(), block.getData()));
}

ByteBlock FileDbByteBlockPointer::getByteBlock() const {
    if (get() == nullptr) return ByteBlock();
    return ByteBlock(getBytes(), getLength());
}

uint64_t FileDbFileMapping::writeByteBlockData(const ByteBlockData& data) {
    FileDbByteBlockPointer record = FileDbByteBlockPointer::allocatePermanent(this, data);
    return record ? record.getAddress() : 0;
}

uint64_t FileDbFileMapping::writeByteBlock(const ByteBlock& block) {
    return writeByteBlockData(ByteBlockData(block.getLength(), block.getData()));
}

// ---------------------------------------------------------------- sets

uint64_t FileDbFileMapping::writeBitSet(const BitSet& set) {
    const unsigned char* bits = set.getBits();
    if (bits == nullptr) return 0;
    uint64_t bytes = impl::bitBytes(set.getBitCount());
    // Up to 56 bits fit, and that count stays clear of the mark's top bit. A set of 10 bits takes
    // 2 bytes and the mark byte 0x8A; 57 bits need 8 bytes and so a record.
    if (bytes <= impl::kImmediateBytes)
        return impl::packImmediate(bits, unsigned(bytes), impl::kSetMark | set.getBitCount());
    return impl::storeCountedBytes(this, set.getBitCount(), bits, bytes);
}

uint64_t FileDbFileMapping::writeScLogicSet(const ScLogicSet& set) {
    const unsigned char* values = set.getValues();
    if (values == nullptr) return 0;
    uint64_t bytes = impl::logicBytes(set.getValueCount());
    if (bytes <= impl::kImmediateBytes)
        return impl::packImmediate(values, unsigned(bytes), impl::kSetMark | set.getValueCount());
    return impl::storeCountedBytes(this, set.getValueCount(), values, bytes);
}

BitSet FileDbFileMapping::getBitSet(int64_t word) {
    BitSet set;
    if (word == 0) return set;
    if (word < 0) {
        unsigned char bytes[8];
        impl::unpackImmediate(word, bytes);
        unsigned count = bytes[7] & 0x7F;
        set.init(count);
        uint64_t n = impl::bitBytes(count);
        // A damaged mark byte can claim up to 127 bits, or 16 bytes, but the word holds only
        // seven, so the copy stops there.
        if (n > 0) std::memcpy(set.getMutableBits(), bytes, n < 7 ? size_t(n) : 7);
        return set;
    }
    FileDbPointer<void> record = access(uint64_t(word));
    uint32_t count;
    const unsigned char* bytes;
    // The count is checked against the readable bytes before init, so a damaged record cannot size
    // the set.
    if (!impl::readCountedBytes(record, count, bytes, impl::bitBytes)) return set;
    set.init(count);
    std::memcpy(set.getMutableBits(), bytes, size_t(impl::bitBytes(count)));
    return set;
}

ScLogicSet FileDbFileMapping::getScLogicSet(int64_t word) {
    if (word == 0) return ScLogicSet();
    if (word < 0) {
        unsigned char bytes[8];
        impl::unpackImmediate(word, bytes);
        unsigned count = bytes[7] & 0x7F;
        ScLogicSet set(count);
        uint64_t n = impl::logicBytes(count);
        // The same limit as in getBitSet; here a count of 127 would ask for 32 bytes.
        if (n > 0) std::memcpy(set.getMutableValues(), bytes, n < 7 ? size_t(n) : 7);
        return set;
    }
    FileDbPointer<void> record = access(uint64_t(word));
    uint32_t count;
    const unsigned char* bytes;
    if (!impl::readCountedBytes(record, count, bytes, impl::logicBytes)) return ScLogicSet();
    // Built only once the record has passed its check, so the set has room for exactly the bytes
    // copied next.
    ScLogicSet set(count);
    std::memcpy(set.getMutableValues(), bytes, size_t(impl::logicBytes(count)));
    return set;
}

}  // namespace filedb
}  // namespace _jyx_telva_utl
