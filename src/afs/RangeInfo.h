// Index ranges: which elements of an array, pointer or container a handle
// shows, parsed from a range text.
//
//   text          meaning                           intervals        tail
//   'all'         every element                     none             0
//   '3'           element 3                         {3,3}            0
//   '2:4,10'      elements 2 to 4 and 10            {2,4} {10,10}    0
//   '10,2-4'      the same, stored in order         {2,4} {10,10}    0
//   '5-end'       element 5 and every later one     {5,4294967295}   0
//   'end-5'       the last 5 elements               none             5
//   'end', 'end-0'  no tail: read as indexes        {0,0}            0
//   '0:20,5:10'   overlapping intervals merge       {0,20}           0
//   '7-3'         refused (set answers false)       none             0
//
// Items are separated by ',', the two indexes of an item by ':' or '-'
// (empty items and words are skipped). Indexes are unsigned 32-bit decimal
// numbers read as the C library reads them on a 32-bit machine (leading
// blanks and a sign accepted, reading stops at the first non-digit, a word
// without digits reads 0, a value above 4294967295 is an overflow); the
// second word "end" is 4294967295. An item without words, an overflow or a
// last index below the first stops the parse with false; the intervals read
// before stay.
//
// Invariant: the intervals are sorted and disjoint (overlapping ones are
// merged as they are inserted), so an index lies in at most one interval
// and no element is shown twice. An empty list with tail 0 means all
// elements.
#ifndef AFS_RANGEINFO_H
#define AFS_RANGEINFO_H

#include <cstdint>
#include <vector>

#include "object/Object.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_utl::String;

// One interval of indexes, first not above last.
struct IndexesPair {
    uint32_t first;
    uint32_t last;
};

class RangeInfo : public virtual _jyx_telva_object::DefaultObject {
  public:
    // Keeps `text` and parses it with set.
    explicit RangeInfo(const String& text);
    RangeInfo& operator=(const RangeInfo& other);

    // Parses `text` (see the top); whether the whole text was understood.
    // The text is kept whatever the answer.
    bool set(const String& text);
    // False for an end-relative range; true for all elements; otherwise
    // whether an interval holds `index`.
    bool isInRange(unsigned long index) const;
    // The tail length when end-relative; else the number of indexes in the
    // intervals (0 for all elements).
    unsigned long getSize() const;
    // The tail length minus 1 when end-relative; else 0 for all elements;
    // else the last index of the final interval.
    unsigned long getLastIndex() const;
    // Makes the range end-relative: no intervals, the given tail length.
    void setTailLength(long length);

    // For a text beginning with "end" that contains a "-": the number
    // written in the digits right after the last "-"; 0 otherwise, and when
    // it does not fit a signed 32-bit number.
    static long rangeToTail(const char* text);
    // One index word read as above; false on overflow.
    static bool readIndexWord(const char* word, uint32_t& index);

    const String& getText() const { return text; }
    long getTailLength() const { return tailLength; }
    const std::vector<IndexesPair>& getIntervals() const { return intervals; }

  private:
    // Inserts one interval, merging it with the intervals it overlaps.
    void insert(IndexesPair pair);

    std::vector<IndexesPair> intervals;
    String text;
    int32_t tailLength;
};

// What the view options answer about ranges: the range text configured for
// an object of a visible name and type name, or the null text for none.
class HandleRangeAdviser : public virtual _jyx_telva_object::DefaultObject {
  public:
    virtual String getHandleRangeString(const char* visibleName, const char* typeName) const = 0;
    ~HandleRangeAdviser() override;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // AFS_RANGEINFO_H
