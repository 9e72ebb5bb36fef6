// The arithmetic behind the element folders of the design tree: how many
// indexes a folder shows, how a large span of them is cut into group
// folders, which indexes a handle's range selects, how group folders are
// labelled and how the pages of a list follow one another. The folders
// themselves (IndexFolders.h, ContainerFolders.h) only read the handle and
// make rows from these answers.
//
// Indexes and counts are unsigned 64-bit; a count that does not fit
// (the span 0 .. 2^64-1) saturates at 2^64-1, and no computation here wraps
// around.
//
// Group parameters (groupParameters, for n indexes):
//   n up to 109                       (0, 0): listed directly
//   p = the largest power of ten not above n, q = n / p, plus 1 when more
//   than 10 indexes are left over (n - q*p > 10); q = 1 divides p by 10;
//   p is at least 100; the answer is (p, ceil(n / p)).
//     110, 111 -> (100, 2)      250 -> (100, 3)      1000 -> (100, 10)
//     1010 -> (100, 11)         1011, 1500 -> (1000, 2)
//     10005 -> (1000, 11)       12000 -> (10000, 2)  10^9 -> (10^8, 10)
//     2^32 -> (10^9, 5)         2^64-1 -> (10^19, 2)
// So there are never more than 20 groups at one level.
//
// Splitting (splitIntoGroups, a span s .. e, the parameters (p, c) and a
// slack): groups s .. s+p-1, s+p .. s+2p-1, ...; a group after which at
// most `slack` indexes of the span would remain is stretched to e, and so
// is one that would run past e. At most c groups are made, fewer when the
// span is used up. The slack is 9 when a folder splits all of its elements
// (kElementsSlack: 0 .. 1004 gives ten groups, the last 900 .. 1004, and
// 0 .. 1009 eleven, the last 1000 .. 1009) and 10 when it splits a listed
// interval or a group (kRangeSlack: 100 .. 209 gives one group of 110).
//
// Which indexes a range selects (afs/RangeInfo.h: sorted, disjoint 32-bit
// intervals, 4294967295 standing for "the end"):
//   array      every interval cut to the array's last index; an interval
//              that starts beyond it selects nothing
//   pointer    the intervals as they are, but an interval that runs to "the
//              end" selects nothing: a pointer has no end to run to
//   container  "the end" is the container's last index in range; an
//              interval that starts beyond it selects nothing
// The folders walk these spans, never every index from 0, so a range far
// from the start (4000000000-4000000009 on a pointer, the last ten of a
// vector of 10^9 elements) opens at once.
//
// Labels: name "[" first ":" last "]" for indexes from the front;
// name "[end" ("-" first when first is not 0) ":end-" last "]" for indexes
// from the end of a container (v[end:end-99], v[end-100:end-199]).
//
// List pages hold at most 100 elements (kPageSize); a page for a listed
// interval of up to 111 indexes holds it whole (cutPage).
//
// Plain functions of values; any thread.
#ifndef UI_DESIGN_ELEMENTGROUPS_H
#define UI_DESIGN_ELEMENTGROUPS_H

#include <cstdint>
#include <vector>

#include "afs/RangeInfo.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {
namespace impl {

// A folder with at most this many indexes lists them as rows.
const uint64_t kMaxDirectRows = 110;
// The elements of one list page.
const uint64_t kPageSize = 100;
// The indexes left after a group that are taken into it (see the top).
const uint64_t kElementsSlack = 9;
const uint64_t kRangeSlack = 10;
// The highest element index the handles can address (their indexes are
// 32-bit); an index above it gives no row.
const uint64_t kMaxElementIndex = 0xFFFFFFFFull;

// The indexes first .. last, both included; first is never above last.
struct IndexSpan {
    uint64_t first;
    uint64_t last;

    // last - first + 1, 2^64-1 for the span of every index.
    uint64_t size() const;
    bool operator==(const IndexSpan& other) const {
        return first == other.first && last == other.last;
    }
};
typedef std::vector<IndexSpan> IndexSpans;

// (group size, group count); (0, 0) lists the indexes directly.
struct GroupParameters {
    uint64_t size;
    uint64_t count;
};

// The parameters for n indexes (see the top).
GroupParameters groupParameters(uint64_t n);

// The groups of `span` for `parameters` and `slack` (see the top); empty
// for (0, 0).
IndexSpans splitIntoGroups(const IndexSpan& span, const GroupParameters& parameters,
                           uint64_t slack);

// a + b, 2^64-1 when it does not fit.
uint64_t saturatingAdd(uint64_t a, uint64_t b);
// The number of indexes of all spans, saturated.
uint64_t totalSize(const IndexSpans& spans);

// The spans the listed intervals of `range` select for an array whose last
// index is `lastIndex`, for a pointer, and for a container whose open
// intervals end at `openEnd` (see the top; a negative `openEnd`, no last
// index known, makes them select nothing). Empty for a range that lists no
// interval (all elements, or a tail).
IndexSpans arraySpans(const systemc::RangeInfo& range, uint64_t lastIndex);
IndexSpans pointerSpans(const systemc::RangeInfo& range);
IndexSpans containerSpans(const systemc::RangeInfo& range, int64_t openEnd);

// The parts of `spans` that lie within `window`, in order.
IndexSpans clipSpans(const IndexSpans& spans, const IndexSpan& window);

// Calls `visit` with every index of `spans` in order, up to
// kMaxElementIndex (the rest of a span beyond it is left out); a span whose
// first index is above its last has none.
template <class Visit>
void forEachIndex(const IndexSpans& spans, Visit visit) {
    for (const IndexSpan& span : spans) {
        if (span.first > span.last) continue;
        if (span.first > kMaxElementIndex) break;
        const uint64_t last = span.last < kMaxElementIndex ? span.last : kMaxElementIndex;
        for (uint64_t index = span.first;; ++index) {
            visit(index);
            if (index == last) break;
        }
    }
}

// "name[first:last]".
_jyx_telva_utl::String frontLabel(const _jyx_telva_utl::String& name, uint64_t first,
                                  uint64_t last);
// "name[end:end-last]" or "name[end-first:end-last]".
_jyx_telva_utl::String backLabel(const _jyx_telva_utl::String& name, uint64_t first, uint64_t last);

// `span` cut to its first kPageSize indexes when it holds more than
// kMaxDirectRows + 1.
IndexSpan cutPage(const IndexSpan& span);
// The page after one ending at `pageEnd` among `count` elements walked in
// one direction: pageEnd + 1 .. pageEnd + 100, cut to count - 1; false
// when pageEnd is the last element or beyond.
bool followingPage(uint64_t pageEnd, uint64_t count, IndexSpan& page);
// The page after one ending at `pageEnd` when only `spans` are listed: the
// indexes of the first span after pageEnd (cutPage); false when none is
// left.
bool followingPageInSpans(const IndexSpans& spans, uint64_t pageEnd, IndexSpan& page);

}  // namespace impl
}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_ELEMENTGROUPS_H
