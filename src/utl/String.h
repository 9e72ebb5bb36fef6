// Shared immutable text and byte values, their hashes and the Pair value.
//
// String and ByteBlock are exactly one pointer wide. The pointer addresses the
// payload of a heap block that carries an atomic reference count in front of
// it; copying shares the block, the last release frees it. Blocks are never
// modified after they are built, so any number of threads may share one.
//
// Block layouts (machine byte order, one malloc each):
//
//   String block, length + 8 bytes           ByteBlock block, length + 11 bytes
//   offset  size  meaning                    offset  size  meaning
//   0       4     int32 reference count      0       4     int32 reference count
//   4       n     characters                 4       4     uint32 length n
//   4 + n   1     NUL terminator             8       n     bytes (no terminator)
//   5 + n   3     spare                      8 + n   3     spare
//
// `String::text` points at offset 4, so it is a NUL-terminated C string and the
// count sits 4 bytes before it. `ByteBlock::data` points at offset 8.
//
// A ByteBlock made in a ByteBlockStorage (ByteBlock::zeroFilled with a
// storage) lives in room the storage hands out instead of a malloc: 8 more
// bytes in front hold the storage, and bit 30 of the count (kInStorage) says
// so; the last release gives the room back to the storage. Counts stay
// below 2^30.
//
// A single String or ByteBlock variable is not synchronised: comparison may
// replace the left operand's block by an equal one of the right operand (its
// value never changes), so a variable must not be compared as the left operand
// in one thread while another thread reads it.
#ifndef UTL_STRING_H
#define UTL_STRING_H

#include <cstdint>

namespace _jyx_telva_utl {

class String {
  public:
    // The null String: no block. Distinct from the empty String.
    String() : text(nullptr) {}

    // A new block holding a copy of `s` up to its NUL; a null `s` gives the
    // null String. Throws std::bad_alloc when the block cannot be allocated.
    String(const char* s);

    // A new block holding exactly `len` bytes of `s` followed by a NUL (the
    // text ends at the first NUL among them). `len` 0 gives the empty String;
    // a null `s` gives the null String.
    String(const char* s, unsigned len);

    // Shares the block of `other` (count + 1).
    String(const String& other);
    // Takes over the block of `other`, which becomes the null String.
    String(String&& other) noexcept : text(other.text) { other.text = nullptr; }

    // Releases the block; the last release frees it.
    ~String();

    // Shares `other`'s block first, then releases the own one, so assigning a
    // String to itself or to a String that shares its block is safe.
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    // Replaces the text by a new block of exactly `len` bytes copied from `s`
    // followed by a NUL; the previous block is released.
    void setData(const char* s, unsigned len);

    // Text equality. Same pointer (both null included) is equal; null and
    // non-null are not; else `strcmp`. When two distinct blocks hold equal
    // texts, the left operand drops its block and shares the right one's.
    bool operator==(const String& other) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    // Same pointer (both null included) is equal; else `strcmp` when both are
    // present. Never merges.
    bool operator==(const char* s) const;
    bool operator!=(const char* s) const { return !(*this == s); }

    // Strings have no order of their own: the C-string conversion would make
    // these compare addresses. Compare texts with strcmp or StringUtilities.
    bool operator<(const String&) const = delete;
    bool operator>(const String&) const = delete;
    bool operator<=(const String&) const = delete;
    bool operator>=(const String&) const = delete;
    bool operator<(const char*) const = delete;
    bool operator>(const char*) const = delete;
    bool operator<=(const char*) const = delete;
    bool operator>=(const char*) const = delete;

    // Concatenation. A null or empty `s` shares this block (the null String
    // stays null); a null left String gives String(s); otherwise a new block.
    String operator+(const char* s) const;

    // The text, null for the null String; valid while this String holds it.
    const char* c_str() const { return text; }
    operator const char*() const { return text; }
    // C string length of the text; 0 for the null String.
    unsigned length() const;
    bool isNull() const { return text == nullptr; }
    // True for the null String and for the empty text.
    bool isEmpty() const { return text == nullptr || text[0] == '\0'; }

  private:
    void release();

    // Points just past the reference count of the block, or null.
    mutable char* text;
};

inline bool operator==(const char* s, const String& t) { return t == s; }
inline bool operator!=(const char* s, const String& t) { return !(t == s); }
bool operator<(const char*, const String&) = delete;
bool operator>(const char*, const String&) = delete;
bool operator<=(const char*, const String&) = delete;
bool operator>=(const char*, const String&) = delete;

// The string hash of every string-keyed container:
//   1. null hashes to 0;
//   2. the first (up to) four characters packed into a zero-filled 32-bit
//      word, first character in the lowest byte;
//   3. fewer than four characters: the word is the hash;
//   4. otherwise h = 5381, h = h * 33 + c for every character from the fifth
//      on (unsigned bytes), and the hash is word + h (mod 2^32).
// So "" and null hash to 0, "a" to 0x61 and "abcd" to 0x64636261 + 5381.
struct StringHasher {
    static unsigned computeHashCode(const char* s);
    unsigned operator()(const char* s) const { return computeHashCode(s); }
};

// Room for ByteBlocks outside the heap (file comment), e.g. a reader's pool
// of equal blocks. It must stay alive while any block made in it is held.
class ByteBlockStorage {
  public:
    // Room of `size` bytes, 8-byte aligned; null when there is none (the
    // block is then made on the heap). `zeroed` tells whether every byte of
    // the room is 0 already (fresh pages need no clearing).
    virtual void* takeRoom(unsigned size, bool& zeroed) = 0;
    // Room given back by the last release of its block; any thread.
    virtual void giveRoom(void* room, unsigned size) = 0;

  protected:
    ~ByteBlockStorage() {}
};

class ByteBlock {
  public:
    // The null block: no bytes, length 0.
    ByteBlock() : data(nullptr) {}

    // A new block holding a copy of `len` bytes at `src`; the null block when
    // `src` is null or `len` is 0. Throws std::bad_alloc when the block cannot
    // be allocated.
    ByteBlock(const void* src, unsigned len);
    // A new block of `len` zero bytes for its maker to fill through
    // getWritableData before sharing it; the null block when `len` is 0.
    // Throws std::bad_alloc as above.
    static ByteBlock zeroFilled(unsigned len);
    // The same in room of `storage` (on the heap when it has none or is
    // null).
    static ByteBlock zeroFilled(unsigned len, ByteBlockStorage* storage);

    ByteBlock(const ByteBlock& other);
    ByteBlock(ByteBlock&& other) noexcept : data(other.data) { other.data = nullptr; }
    ~ByteBlock();
    // Shares first, then releases; skipped when both hold the same block.
    ByteBlock& operator=(const ByteBlock& other);
    ByteBlock& operator=(ByteBlock&& other) noexcept;

    // Replaces the content by a new block of length `len` (0 allowed) holding
    // a copy of `len` bytes at `src`; the previous block is released.
    void setData(unsigned len, const void* src);

    // Same block is equal; null and non-null are not; else equal lengths and
    // bytes. Equal content in distinct blocks: the left operand adopts the
    // right operand's block.
    bool operator==(const ByteBlock& other) const;

    // This block's bytes followed by `other`'s. A null side shares the other
    // side's block; a total length of 0 gives the null block.
    ByteBlock operator+(const ByteBlock& other) const;

    // Length 0 hashes to 0; 1 to 4 bytes: the bytes packed into a zero-filled
    // word, first byte lowest; 5 or more: that word of the first four bytes
    // plus the djb2 sum (5381, h * 33 + byte) of the remaining bytes.
    unsigned getHashCode() const;

    // The bytes, null for the null block; valid while this block is held.
    const unsigned char* getData() const { return data; }
    // The bytes of a block made by zeroFilled, for writing while this is its
    // only holder; null for the null block.
    unsigned char* getWritableData() { return data; }
    // The stored length, 0 for the null block.
    unsigned getLength() const;
    bool isNull() const { return data == nullptr; }

  private:
    void release();

    // Points 8 bytes past the start of the block (past count and length).
    mutable unsigned char* data;

    // The count bit of a block made in a storage.
    static constexpr int32_t kInStorage = 1 << 30;
};

// A value of two members. Destruction releases `second` first, then `first`
// (reverse declaration order).
template <class A, class B>
struct Pair {
    Pair() : first(), second() {}
    Pair(const A& a, const B& b) : first(a), second(b) {}

    A first;
    B second;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_STRING_H
