#include "analog_db/read/Segmenter.h"

namespace _jyx_telva_v2 {
namespace analog_db {

namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same conversion by the x87 store that truncates by itself (SSE3's
// fisttp): the plain one switches the x87 rounding mode there and back for
// every value, which costs more than a segment's whole placing.
__attribute__((target("sse3"))) uint64_t truncateBySse3(long double x) { return uint64_t(x); }
#endif

}  // namespace

uint64_t truncateToTicks(long double x) {
    if (!(x > 0)) return 0;
    if (x >= 18446744073709551616.0L) return UINT64_MAX;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool sse3 = __builtin_cpu_supports("sse3");
    if (sse3) return truncateBySse3(x);
#endif
    return uint64_t(x);
}

GenericSegmenter::GenericSegmenter(uint64_t start, uint64_t end, uint32_t count,
                                   uint64_t lastSegmentCut, uint64_t runTime)
    : origin(start),
      position(0),
      step(0),
      remaining(count),
      active(start < end && start <= runTime && count != 0),
      end(end),
      lastSegmentCut(lastSegmentCut),
      runTime(runTime),
      bound(runTime == kNoRunTime ? kNoRunTime : runTime + 1),
      limit(UINT32_MAX),
      segmentTime(start),
      segmentLength(0) {
    if (!active) return;
    long double n = static_cast<long double>(count);
    step = (static_cast<long double>(end - start) + 1.0L / (n + 1.0L)) / n;
    place();
    if (segmentLength == 0) (void)advance();
}

GenericSegmenter::GenericSegmenter(const GenericSegmenter& from, uint32_t limit)
    : Segmenter(),
      origin(from.origin),
      position(from.position),
      step(from.step),
      remaining(from.remaining),
      active(from.active && limit != 0),
      end(from.end),
      lastSegmentCut(from.lastSegmentCut),
      runTime(from.runTime),
      bound(from.bound),
      limit(limit),
      segmentTime(from.segmentTime),
      segmentLength(from.segmentLength) {}

void GenericSegmenter::place() {
    // Positions are relative to the range's start, so that the fractions of
    // the steps keep their precision however late the range lies.
    uint64_t s = truncateToTicks(position);
    uint64_t span = end - origin;
    uint64_t length = 0;
    if (remaining == 1) {
        // The last segment ends at the range's end less the cut, exactly.
        uint64_t rest = span > s ? span - s : 0;
        if (rest != 0) length = rest - (lastSegmentCut < rest ? lastSegmentCut : rest - 1);
    } else {
        uint64_t e = truncateToTicks(position + step);
        if (e > span) e = span;
        length = e > s ? e - s : 0;
    }
    segmentTime = origin + s;
    if (segmentTime >= bound)
        length = 0;
    else if (length > bound - segmentTime)
        length = bound - segmentTime;
    segmentLength = length;
}

bool GenericSegmenter::procede() {
    if (limit <= 1) {
        active = false;
        return false;
    }
    --limit;
    return advance();
}

bool GenericSegmenter::skip(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (!advance()) return false;
    return active;
}

bool GenericSegmenter::advance() {
    for (;;) {
        position += step;
        if (!active || --remaining == 0) {
            active = false;
            return false;
        }
        place();
        if (segmentTime >= bound) {
            active = false;
            return false;
        }
        if (segmentLength != 0) return true;
    }
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
