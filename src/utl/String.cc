// Shared immutable text and byte values; block layouts in String.h.
#include "utl/String.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace _jyx_telva_utl {

namespace impl {
namespace {

// Counts change only through atomic read-modify-write. Sharing needs no
// ordering; the final release must see every other owner's accesses before
// the block is freed.
inline void share(int32_t* count) { __atomic_fetch_add(count, 1, __ATOMIC_RELAXED); }

// The subtraction yields the count as it was before, so 1 means this caller held the last
// reference. With two owners releasing at once, one sees 2 and the other 1, and exactly one of
// them frees the block.
inline bool releaseIsLast(int32_t* count) {
    return __atomic_fetch_sub(count, 1, __ATOMIC_ACQ_REL) == 1;
}

// Valid only for a non-null pointer made by newStringBlock, whose count sits right before the
// characters.
inline int32_t* stringCount(const char* text) {
    return reinterpret_cast<int32_t*>(const_cast<char*>(text) - 4);
}

inline int32_t* blockCount(const unsigned char* data) {
    return reinterpret_cast<int32_t*>(const_cast<unsigned char*>(data) - 8);
}

// Allocation failures are reported the way `new` reports them; a silently
// null result would change a value's meaning (null vs. empty).
void* allocateBlock(size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

// A new block of `len` characters (count 1, NUL at the end) whose first
// `copied` characters come from `s`; the caller fills the rest.
char* newStringBlock(const char* s, unsigned len, size_t copied) {
    // Widened before the addition: in 32 bits a length of 0xFFFFFFFF plus 8 would wrap to 7 and
    // give far too small a block.
    char* block = static_cast<char*>(allocateBlock(size_t(len) + 8));
    int32_t one = 1;
    std::memcpy(block, &one, 4);
    if (copied != 0) std::memcpy(block + 4, s, copied);
    block[4 + len] = '\0';
    // Callers hold the address of the characters, not of the allocation, so freeing must step back
    // 4 bytes first.
    return block + 4;
}

char* newStringBlock(const char* s, unsigned len) { return newStringBlock(s, len, len); }

unsigned char* newByteBlock(unsigned len) {
    unsigned char* block = static_cast<unsigned char*>(allocateBlock(size_t(len) + 11));
    int32_t one = 1;
    std::memcpy(block, &one, 4);
    std::memcpy(block + 4, &len, 4);
    return block + 8;
}

// The first up to four bytes packed little-endian into a word.
// Lengths are 32-bit; a longer result is refused rather than wrapped.
unsigned checkedLength(size_t len) {
    // Leaves headroom below 2^32 for the few bytes of count, length and terminator that are added
    // to a length.
    if (len > 0xFFFFFFF0u) throw std::bad_alloc();
    return unsigned(len);
}

inline unsigned packWord(const unsigned char* p, unsigned n) {
    unsigned word = 0;
    // The first byte lands in the lowest bits whatever the machine's byte order: 'a', 'b' gives
    // 0x6261.
    for (unsigned i = 0; i < n; ++i) word |= unsigned(p[i]) << (8 * i);
    return word;
}

}  // namespace
}  // namespace impl

// ---------------------------------------------------------------- String

String::String(const char* s) : text(nullptr) {
    if (s != nullptr) text = impl::newStringBlock(s, impl::checkedLength(std::strlen(s)));
}

String::String(const char* s, unsigned len) : text(nullptr) {
    // No strlen here: all `len` bytes at `s` are read, even those past a NUL, so they must be
    // readable.
    if (s != nullptr) text = impl::newStringBlock(s, len);
}

String::String(const String& other) : text(other.text) {
    if (text != nullptr) impl::share(impl::stringCount(text));
}

String::~String() { release(); }

void String::release() {
    if (text != nullptr && impl::releaseIsLast(impl::stringCount(text))) {
        std::free(text - 4);
    }
    text = nullptr;
}

String& String::operator=(const String& other) {
    // Covers self-assignment, two null Strings and two that already share a block, where the count
    // must stay as it is.
    if (text == other.text) return *this;
    char* shared = other.text;
    if (shared != nullptr) impl::share(impl::stringCount(shared));
    release();
    text = shared;
    return *this;
}

String& String::operator=(String&& other) noexcept {
    // Without this test a self-move would release the block and leave the variable null.
    if (this != &other) {
        release();
        text = other.text;
        other.text = nullptr;
    }
    return *this;
}

void String::setData(const char* s, unsigned len) {
    // Built before the old block is released, so `s` may point into the current text, and a failed
    // allocation leaves the value unchanged.
    char* block = impl::newStringBlock(s, len);
    release();
    text = block;
}

bool String::operator==(const String& other) const {
    if (text == other.text) return true;
    if (text == nullptr || other.text == nullptr) return false;
    if (std::strcmp(text, other.text) != 0) return false;
    // Equal texts in two blocks: keep only the right operand's block, so later
    // comparisons of these values are a pointer test. The value is unchanged.
    const_cast<String*>(this)->operator=(other);
    return true;
}

bool String::operator==(const char* s) const {
    if (text == s) return true;
    if (text == nullptr || s == nullptr) return false;
    return std::strcmp(text, s) == 0;
}

String String::operator+(const char* s) const {
    if (s == nullptr || s[0] == '\0') return *this;
    if (text == nullptr) return String(s);
    size_t left = std::strlen(text);
    size_t right = std::strlen(s);
    String result;
    // Sized for both parts but filled only with the left one; the terminator is already in place,
    // so the copy below adds just the right part's characters.
    result.text = impl::newStringBlock(text, impl::checkedLength(left + right), left);
    std::memcpy(result.text + left, s, right);
    return result;
}

unsigned String::length() const { return text == nullptr ? 0 : unsigned(std::strlen(text)); }

unsigned StringHasher::computeHashCode(const char* s) {
    if (s == nullptr) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    unsigned n = 0;
    while (n < 4 && p[n] != 0) ++n;
    unsigned word = impl::packWord(p, n);
    // Must return before the pointer moves on by four, which would step over the terminator of a
    // short text.
    if (n < 4) return word;
    unsigned h = 5381;
    // For "abcde" only 'e' enters here: 5381 * 33 + 101 = 177674, and adding the word 0x64636261
    // gives 0x6466186B.
    for (p += 4; *p != 0; ++p) h = h * 33 + *p;
    return word + h;
}

// ---------------------------------------------------------------- ByteBlock

ByteBlock::ByteBlock(const void* src, unsigned len) : data(nullptr) {
    if (src != nullptr && len != 0) setData(len, src);
}

ByteBlock ByteBlock::zeroFilled(unsigned len) { return zeroFilled(len, nullptr); }

ByteBlock ByteBlock::zeroFilled(unsigned len, ByteBlockStorage* storage) {
    ByteBlock block;
    if (len == 0) return block;
    unsigned char* room = nullptr;
    bool zeroed = false;
    // The bound keeps `len + 16` from wrapping in 32 bits; longer blocks go to the heap.
    if (storage != nullptr && len <= 0xFFFFFFF0u - 16)
        room = static_cast<unsigned char*>(storage->takeRoom(len + 16, zeroed));
    if (room == nullptr) {
        // Heap memory comes uncleared, so whatever takeRoom reported while giving no room must not
        // suppress the memset below.
        zeroed = false;
        block.data = impl::newByteBlock(len);
    } else {
        // Storage address at 0, count at 8, length at 12, bytes at 16. Count and length thus keep
        // their heap distances from the bytes, 8 and 4, and blockCount and getLength work for both
        // kinds.
        std::memcpy(room, &storage, sizeof storage);
        int32_t count = 1 | kInStorage;
        std::memcpy(room + 8, &count, 4);
        std::memcpy(room + 12, &len, 4);
        block.data = room + 16;
    }
    if (!zeroed) std::memset(block.data, 0, len);
    return block;
}

ByteBlock::ByteBlock(const ByteBlock& other) : data(other.data) {
    if (data != nullptr) impl::share(impl::blockCount(data));
}

ByteBlock::~ByteBlock() { release(); }

void ByteBlock::release() {
    if (data == nullptr) return;
    int32_t before = __atomic_fetch_sub(impl::blockCount(data), 1, __ATOMIC_ACQ_REL);
    // The storage bit survives the subtraction and is masked out for the test: a last release sees
    // 0x40000001, which leaves 1.
    if ((before & ~kInStorage) == 1) {
        if (before & kInStorage) {
            ByteBlockStorage* storage;
            std::memcpy(&storage, data - 16, sizeof storage);
            // The size must equal the one asked of takeRoom, so the 16 header bytes are added
            // again. The length is read before the room goes back.
            storage->giveRoom(data - 16, getLength() + 16);
        } else {
            std::free(data - 8);
        }
    }
    data = nullptr;
}

ByteBlock& ByteBlock::operator=(const ByteBlock& other) {
    if (data == other.data) return *this;
    unsigned char* shared = other.data;
    if (shared != nullptr) impl::share(impl::blockCount(shared));
    release();
    data = shared;
    return *this;
}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
    if (this != &other) {
        release();
        data = other.data;
        other.data = nullptr;
    }
    return *this;
}

void ByteBlock::setData(unsigned len, const void* src) {
    // As in String::setData, copying comes before releasing, so `src` may lie inside the current
    // block. Length 0 still makes a block, unlike the constructor, which stays null.
    unsigned char* block = impl::newByteBlock(len);
    if (len != 0) std::memcpy(block, src, len);
    release();
    data = block;
}

unsigned ByteBlock::getLength() const {
    if (data == nullptr) return 0;
    unsigned len;
    std::memcpy(&len, data - 4, 4);
    return len;
}

bool ByteBlock::operator==(const ByteBlock& other) const {
    if (data == other.data) return true;
    if (data == nullptr || other.data == nullptr) return false;
    unsigned len = getLength();
    if (len != other.getLength()) return false;
    if (std::memcmp(data, other.data, len) != 0) return false;
    // Equal bytes in two blocks: adopting the right one makes the next comparison a pointer test.
    const_cast<ByteBlock*>(this)->operator=(other);
    return true;
}

ByteBlock ByteBlock::operator+(const ByteBlock& other) const {
    if (other.data == nullptr) return *this;
    if (data == nullptr) return other;
    unsigned left = getLength();
    unsigned right = other.getLength();
    ByteBlock result;
    // Reached with two non-null blocks of length 0, as setData can make; the result is null rather
    // than another empty block.
    if (left == 0 && right == 0) return result;
    result.data = impl::newByteBlock(impl::checkedLength(size_t(left) + right));
    if (left != 0) std::memcpy(result.data, data, left);
    if (right != 0) std::memcpy(result.data + left, other.data, right);
    return result;
}

unsigned ByteBlock::getHashCode() const {
    unsigned len = getLength();
    if (len == 0) return 0;
    // Exactly four bytes hash to the word alone, whereas StringHasher adds 5381 for four
    // characters, so the two hashes differ for "abcd".
    if (len <= 4) return impl::packWord(data, len);
    unsigned h = 5381;
    for (unsigned i = 4; i < len; ++i) h = h * 33 + data[i];
    return impl::packWord(data, 4) + h;
}

}  // namespace _jyx_telva_utl
