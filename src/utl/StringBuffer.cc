// The in-memory text stream.
#include "utl/StringBuffer.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "utl/Exception.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {
// The largest capacity that fits the 32-bit getCapacity; a bigger block would report a truncated
// size.
constexpr unsigned long long kMaxCapacity = 0xFFFFFFFFull;

char* allocateOrThrow(size_t size) {
    char* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr) Exception::throwException("Out of memory");
    return block;
}
}  // namespace
}  // namespace impl

StringBuffer::StringBuffer(unsigned capacity, bool growable) : growable(growable) {
    if (capacity == 0) capacity = 1;  // room for the terminator
    begin = impl::allocateOrThrow(capacity);
    limit = begin + capacity;
    cursor = begin;
    *begin = '\0';
}

StringBuffer::StringBuffer(const char* text, bool growable) : growable(growable) {
    unsigned len = text == nullptr ? 0 : unsigned(std::strlen(text));
    begin = impl::allocateOrThrow(size_t(len) + 1);
    limit = begin + len + 1;
    std::memcpy(begin, text == nullptr ? "" : text, len + 1);
    cursor = begin + len;
}

StringBuffer::StringBuffer(const StringBuffer& other) : OutputStream(), growable(other.growable) {
    begin = nullptr;
    assign(other.begin, other.getLength(), other.getCapacity());
}

// assign allocates before it sets a field, so if it throws, this buffer still owns its old block
// and text. The old block is freed only once the new one is in place.
StringBuffer& StringBuffer::operator=(const StringBuffer& other) {
    if (this == &other) return *this;
    char* old = begin;
    assign(other.begin, other.getLength(), other.getCapacity());
    std::free(old);
    growable = other.growable;
    return *this;
}

// Points begin, limit and cursor at a fresh block without freeing the previous one: the copy
// constructor has none, and operator= frees its own. `len` must not exceed `capacity`.
void StringBuffer::assign(const char* text, unsigned len, unsigned capacity) {
    char* block = impl::allocateOrThrow(capacity);
    if (len != 0) std::memcpy(block, text, len);
    if (len < capacity) block[len] = '\0';
    begin = block;
    limit = block + capacity;
    cursor = block + len;
}

StringBuffer::~StringBuffer() { std::free(begin); }

// Counts in 64 bits so that the doubling cannot wrap. With capacity 80 and need 200 it tries 160,
// then 320. `growable` is not looked at here; write tests it before calling.
bool StringBuffer::grow(unsigned long long need) {
    unsigned long long capacity = getCapacity();
    if (need <= capacity) return true;
    if (need > impl::kMaxCapacity) return false;
    if (capacity == 0) capacity = 1;
    while (capacity < need) capacity *= 2;
    // Doubling can pass the limit although `need` is within it: 2147483648 doubles to 4294967296,
    // which is cut to 4294967295.
    if (capacity > impl::kMaxCapacity) capacity = impl::kMaxCapacity;
    // Taken before realloc, which may move the block and leave cursor pointing into freed memory.
    size_t used = getLength();
    char* block = static_cast<char*>(std::realloc(begin, size_t(capacity)));
    if (block == nullptr) return false;
    begin = block;
    limit = block + capacity;
    cursor = block + used;
    return true;
}

void StringBuffer::growOrThrow(unsigned long long need) {
    if (!grow(need)) {
        Exception::throwException(need > impl::kMaxCapacity ? "Buffer exceeds 4 GiB"
                                                            : "Out of memory");
    }
}

unsigned StringBuffer::write(const char* data, unsigned len) {
    if (data == nullptr || len == 0) return 0;
    unsigned long long need = (unsigned long long)getLength() + len;
    if (growable) {
        if (!grow(need)) return 0;
    } else {
        // With capacity 10 and 7 bytes of text, 3 of 5 new bytes are taken. No byte is held back
        // for a NUL.
        unsigned room = unsigned(limit - cursor);
        if (len > room) len = room;
        if (len == 0) return 0;
    }
    std::memcpy(cursor, data, len);
    cursor += len;
    return len;
}

// `n` is the total capacity, not extra room: to reserve k more bytes, pass getLength() + k.
void StringBuffer::expand(unsigned n) { growOrThrow(n); }

char* StringBuffer::makeStringImpl() {
    growOrThrow((unsigned long long)getLength() + 1);
    *cursor = '\0';
    return begin;
}

const char* StringBuffer::makeString() const {
    // Terminating changes only bytes past the text (and maybe the storage),
    // never the text itself.
    return const_cast<StringBuffer*>(this)->makeStringImpl();
}

void StringBuffer::clear() { cursor = begin; }

void StringBuffer::translate(char from, char to) {
    if (from == to) return;
    for (char* p = begin; p < cursor; ++p) {
        if (*p == from) *p = to;
    }
}

void StringBuffer::translate(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return;
    // Index of each character's first occurrence in `from`, limited to the
    // positions that `to` has a counterpart for.
    size_t toLength = std::strlen(to);
    short map[256];
    // Entries hold the replacement byte itself, 0 to 255, or -1 for a character that stays, so
    // they must be wider than a char.
    for (short& m : map) m = -1;
    for (size_t i = 0; from[i] != '\0' && i < toLength; ++i) {
        unsigned char c = static_cast<unsigned char>(from[i]);
        if (map[c] < 0) map[c] = short(static_cast<unsigned char>(to[i]));
    }
    for (char* p = begin; p < cursor; ++p) {
        short m = map[static_cast<unsigned char>(*p)];
        if (m >= 0) *p = char(m);
    }
}

StringBuffer& StringBuffer::chainPathElement(const char* element) {
    return chainSeparatedElement(element, '/');
}

StringBuffer& StringBuffer::chainSeparatedElement(const char* element, char separator) {
    if (element == nullptr || element[0] == '\0') return *this;
    // Adds a missing separator but removes none: "a" and "b" give "a/b", "a/" and "/b" give
    // "a//b". The test against begin must precede cursor[-1], which lies before the block when the
    // text is empty.
    if (element[0] != separator && cursor != begin && cursor[-1] != separator) {
        writeChar(separator);
    }
    *this << element;
    return *this;
}

void StringBuffer::advanceCursor(unsigned n) {
    // The check disappears when NDEBUG is defined, so the caller has to reserve the room first.
    assert(n <= unsigned(limit - cursor) && "cursor moved past the reserved room");
    cursor += n;
}

}  // namespace _jyx_telva_utl
