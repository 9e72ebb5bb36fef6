// The in-memory text stream from which most Strings are assembled.
//
// Storage is one heap block [begin, limit); the text is [begin, cursor) and is
// not kept NUL-terminated: makeString terminates it on demand. A growable
// buffer doubles its capacity when a write does not fit (amortised constant
// appends); a fixed buffer cuts writes to the room left. Capacities are 32-bit:
// growth past 4 GiB is refused (the write accepts nothing; the operations that
// cannot refuse throw).
#ifndef UTL_STRINGBUFFER_H
#define UTL_STRINGBUFFER_H

#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

class StringBuffer : public OutputStream {
  public:
    // Allocates `capacity` bytes (at least 1) holding the empty text. The
    // system uses 80, growable, throughout.
    explicit StringBuffer(unsigned capacity = 80, bool growable = true);
    // Lets an int literal pick the capacity form: StringBuffer(0, false)
    // would otherwise be ambiguous with the text form.
    StringBuffer(int capacity, bool growable = true) : StringBuffer(unsigned(capacity), growable) {}
    // Capacity strlen(text) + 1 holding `text` (null counts as empty).
    explicit StringBuffer(const char* text, bool growable = true);
    // Same capacity, text and growability; indent 0, at line start.
    StringBuffer(const StringBuffer& other);
    // Takes a copy of the other's capacity, text and growability; the own
    // indentation and line state stay. Self-assignment changes nothing.
    StringBuffer& operator=(const StringBuffer& other);
    ~StringBuffer() override;

    // Appends; see the class comment for growth and cutting. Returns the
    // number of bytes appended.
    unsigned write(const char* data, unsigned len) override;

    // Makes the capacity at least `n` bytes by doubling (also for a fixed
    // buffer); text and cursor unchanged. Throws an Exception when the
    // storage cannot grow.
    void expand(unsigned n);

    // The text, NUL-terminated (growing by doubling when there is no room for
    // the NUL; the cursor does not move). Valid until the next write. Throws
    // an Exception when the storage cannot grow.
    const char* makeString() const;
    char* makeStringImpl();
    // A new String holding a copy of the text.
    operator String() const { return String(makeString()); }

    // Empties the text; the capacity stays.
    virtual void clear();

    // Every `from` in the text becomes `to`.
    void translate(char from, char to);
    // Every text character found in `from` at index i becomes to[i]; a
    // character whose index is past the end of `to` stays. Nothing when
    // either is null.
    void translate(const char* from, const char* to);

    // Appends a path element: nothing for a null or empty element; a "/"
    // first unless the element starts with "/", the text is empty or it ends
    // with "/". Returns this buffer.
    StringBuffer& chainPathElement(const char* element);
    // The same with `separator` in place of "/".
    StringBuffer& chainSeparatedElement(const char* element, char separator);

    // Bytes of text and of storage.
    unsigned getLength() const { return unsigned(cursor - begin); }
    unsigned getCapacity() const { return unsigned(limit - begin); }
    bool isGrowable() const { return growable; }
    // The start of the (unterminated) text; valid until the next write.
    char* getBuffer() const { return begin; }

    // For writers that reserve room with `expand` and store bytes themselves:
    // the end of the text, and moving it forward over `n` stored bytes (which
    // must lie within the capacity).
    char* getCursor() const { return cursor; }
    void advanceCursor(unsigned n);

  private:
    // Grows the storage to at least `need` bytes by doubling; false when that
    // exceeds 32 bits or the allocator fails (the buffer is then unchanged).
    bool grow(unsigned long long need);
    void growOrThrow(unsigned long long need);
    void assign(const char* text, unsigned len, unsigned capacity);

    char* begin;
    char* limit;
    char* cursor;
    bool growable;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_STRINGBUFFER_H
