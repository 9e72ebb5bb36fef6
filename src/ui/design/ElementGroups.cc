// The arithmetic of the element folders (ElementGroups.h).
#include "ui/design/ElementGroups.h"

#include <algorithm>

#include "utl/MathUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {
namespace impl {

using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// The all-ones index of a range interval: the interval runs to the end.
const uint64_t kRangeOpenEndIndex = 0xFFFFFFFFull;
// A count whose leftover above a multiple of the power of ten is at most
// this is given no group of its own.
const uint64_t kGroupCountLeftover = 10;

}  // namespace

// Both ends are inclusive, so 5..7 holds 3. The full 64-bit span would wrap to 0 when 1 is added,
// and answers UINT64_MAX instead.
uint64_t IndexSpan::size() const {
    const uint64_t width = last - first;
    return width == UINT64_MAX ? UINT64_MAX : width + 1;
}

// Size 0 means no grouping. For 2500 the power is 1000 and the count 3; for 1005 the leftover 5
// earns no group, q stays 1, and the size drops to 100 with a count of 11.
GroupParameters groupParameters(uint64_t n) {
    if (n < kMaxDirectRows) return GroupParameters{0, 0};
    uint64_t p = _jyx_telva_utl::math::getLowerPowerOfTen(n);
    uint64_t q = n / p;
    if (n - q * p > kGroupCountLeftover) ++q;
    if (q == 1) p /= 10;
    if (p < 100) p = 100;
    return GroupParameters{p, n / p + (n % p != 0 ? 1 : 0)};
}

// With size 100, count 3 and slack 10, the span 0..249 gives 0..99, 100..199 and 200..249, while
// 0..205 gives 0..99 and 100..205.
IndexSpans splitIntoGroups(const IndexSpan& span, const GroupParameters& parameters,
                           uint64_t slack) {
    IndexSpans groups;
    if (parameters.size == 0) return groups;
    uint64_t start = span.first;
    for (uint64_t made = 0; made < parameters.count; ++made) {
        // The group runs to the span's end when a regular group would reach
        // it or leave at most `slack` indexes after it.
        const uint64_t room = span.last - start;       // indexes after `start`
        const uint64_t regular = parameters.size - 1;  // those a group holds
        // Comparing the remaining room rather than start + regular first avoids a wrap near the
        // top of the 64-bit range.
        const uint64_t end =
            room <= regular || room - regular <= slack ? span.last : start + regular;
        groups.push_back(IndexSpan{start, end});
        // Stops before end + 1 could pass the span, and lets slack make fewer groups than the
        // count says.
        if (end == span.last) break;
        start = end + 1;
    }
    return groups;
}

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

uint64_t totalSize(const IndexSpans& spans) {
    uint64_t total = 0;
    for (const IndexSpan& span : spans) total = saturatingAdd(total, span.size());
    return total;
}

IndexSpans arraySpans(const systemc::RangeInfo& range, uint64_t lastIndex) {
    IndexSpans spans;
    for (const systemc::IndexesPair& pair : range.getIntervals()) {
        // Stopping at the first interval beyond the array relies on the intervals being in
        // ascending order.
        if (pair.first > lastIndex) break;
        spans.push_back(IndexSpan{pair.first, std::min<uint64_t>(pair.last, lastIndex)});
    }
    return spans;
}

IndexSpans pointerSpans(const systemc::RangeInfo& range) {
    IndexSpans spans;
    for (const systemc::IndexesPair& pair : range.getIntervals()) {
        // A pointer gives no last index to close an open interval with, so such an interval is
        // left out.
        if (pair.last == kRangeOpenEndIndex) continue;
        spans.push_back(IndexSpan{pair.first, pair.last});
    }
    return spans;
}

// A negative openEnd means there is no last index, which drops open intervals. With openEnd 9, an
// interval from 5 to the end becomes 5..9 and one from 12 is dropped, but a listed 3..20 is kept
// uncut.
IndexSpans containerSpans(const systemc::RangeInfo& range, int64_t openEnd) {
    IndexSpans spans;
    for (const systemc::IndexesPair& pair : range.getIntervals()) {
        if (pair.last == kRangeOpenEndIndex && openEnd < 0) continue;
        const uint64_t last = pair.last == kRangeOpenEndIndex ? uint64_t(openEnd) : pair.last;
        if (pair.first > last) continue;
        spans.push_back(IndexSpan{pair.first, last});
    }
    return spans;
}

// Keeps the overlap of each span with the window: 0..50 and 80..120 seen through 40..99 give
// 40..50 and 80..99.
IndexSpans clipSpans(const IndexSpans& spans, const IndexSpan& window) {
    IndexSpans inside;
    for (const IndexSpan& span : spans) {
        if (span.last < window.first || span.first > window.last) continue;
        inside.push_back(
            IndexSpan{std::max(span.first, window.first), std::min(span.last, window.last)});
    }
    return inside;
}

String frontLabel(const String& name, uint64_t first, uint64_t last) {
    StringBuffer text;
    text << name << "[" << (unsigned long long)first << ":" << (unsigned long long)last << "]";
    return text;
}

// The indexes are distances from the last element, so 0 and 99 give "name[end:end-99]", and 100
// and 199 give "name[end-100:end-199]".
String backLabel(const String& name, uint64_t first, uint64_t last) {
    StringBuffer text;
    text << name << "[end";
    if (first != 0) text << "-" << (unsigned long long)first;
    text << ":end-" << (unsigned long long)last << "]";
    return text;
}

IndexSpan cutPage(const IndexSpan& span) {
    // The difference is one less than the size, so a span of kMaxDirectRows + 1 elements still
    // stays whole.
    if (span.last - span.first <= kMaxDirectRows) return span;
    return IndexSpan{span.first, span.first + (kPageSize - 1)};
}

bool followingPage(uint64_t pageEnd, uint64_t count, IndexSpan& page) {
    // The test for 0 must come first, since count - 1 would wrap. With pages of 100 and count 250,
    // a page ending at 99 is followed by 100..199, then 200..249.
    if (count == 0 || pageEnd >= count - 1) return false;
    const uint64_t left = count - 1 - pageEnd;  // elements after the page
    page = IndexSpan{pageEnd + 1, pageEnd + std::min(left, kPageSize)};
    return true;
}

bool followingPageInSpans(const IndexSpans& spans, uint64_t pageEnd, IndexSpan& page) {
    for (const IndexSpan& span : spans) {
        // Skips spans the page has already covered, which needs them in ascending order; it also
        // ensures pageEnd + 1 cannot wrap below.
        if (span.last <= pageEnd) continue;
        page = cutPage(IndexSpan{std::max(span.first, pageEnd + 1), span.last});
        return true;
    }
    return false;
}

}  // namespace impl
}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
