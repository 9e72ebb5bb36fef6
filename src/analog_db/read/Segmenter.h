// The division of a time range into segments, as tree walks consume it.
//
// A Segmenter hands out one segment at a time: while `hasSegment`, the
// current segment starts at `getSegmentTime` and lasts `getSegmentLength`
// ticks; `segmentDone` is called once the segment's results are delivered
// and `procede` moves on. A walk (analog_db/read/TreeWalker.h) relies on the
// segments of one segmenter following each other without gap or overlap.
//
// GenericSegmenter splits [start, end) into `count` equal segments in
// extended precision (the x87 80-bit long double, 64-bit mantissa): with
// step = ((end - start) + 1 / (count + 1)) / count, segment i covers the
// ticks from start + trunc(i * step) up to start + trunc((i + 1) * step),
// the position (kept relative to start, so that late ranges keep the steps'
// fractions) growing by one addition of `step` per segment. The extra
// 1 / (count + 1) keeps the accumulated position below end + 1. The last
// segment ends exactly at end less the last-segment cut, whatever the
// rounding of the position; a cut at least as large as the last segment is
// clamped so that the last segment keeps one tick. Segments shorter than
// one tick are skipped, so a range of fewer ticks than segments yields fewer
// segments, whose identifiers (the count of segments still to come, the
// last one 1) then skip.
//
// A run time R ends the division early without moving it: a run holds the
// events up to and including R, and its time is [0, R) (an event at R
// holds no time). The segment that holds R ends right after it (so that it
// holds the events at R), the segments after it are not handed out (a run
// that ends inside the range has no data past its end), and
// `getRunLength` is the part of the current segment before R: the time
// over which its values are taken, 0 for a segment starting at R.
//
//   GenericSegmenter s(0, 100, 4, 0);   // (0,25,4) (25,25,3) (50,25,2) (75,25,1)
//   GenericSegmenter t(0, 2, 4, 0);     // (0,1,3) (1,1,1)
//   GenericSegmenter b(0, 100, 4, 0, 60);  // (0,25,4) (25,25,3) (50,11,2), run
//                                          // lengths 25, 25 and 10
//   GenericSegmenter c(0, 100, 4, 0, 50);  // (0,25,4) (25,25,3) (50,1,2), run
//                                          // lengths 25, 25 and 0
//
// A window of a division hands out the next segments of another
// segmenter, at most a given number of them, exactly as that one would (the
// same positions, lengths and identifiers): a long division is walked window
// after window (analog_db/read/LineQueries.h), `skip` moving the division on.
//
//   GenericSegmenter w(s, 2);           // (0,25,4) (25,25,3)
//   s.skip(2);                          // s rests on (50,25,2)
//
// NullSegmenter has no segment at all; the reader pool uses it as a marker
// (analog_db/read/LineQueries.h).
#ifndef ANALOG_DB_READ_SEGMENTER_H
#define ANALOG_DB_READ_SEGMENTER_H

#include <cstdint>

#include "analog_db/format/Details.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class Segmenter : public Details {
  public:
    Segmenter() : nextPending(nullptr) {}
    Segmenter(const Segmenter&) = delete;
    Segmenter& operator=(const Segmenter&) = delete;

    // Whether there is a current segment.
    virtual bool hasSegment() const = 0;
    // The first tick of the current segment.
    virtual uint64_t getSegmentTime() const = 0;
    // The number of ticks of the current segment.
    virtual uint64_t getSegmentLength() const = 0;
    // The identifier of the current segment.
    virtual int getSegmentID() const = 0;
    // Moves to the next segment; false (and no current segment) when there
    // is none.
    virtual bool procede() = 0;
    // Called when the current segment's results are complete; false ends
    // the walk. The base answers true.
    virtual bool segmentDone() { return true; }
    virtual ~Segmenter() {}

    // The link of a track reader's stack of segmenters waiting to be walked
    // (analog_db/read/LineQueries.h); not used by the segmenter itself.
    Segmenter* nextPending;
};

// Equal segments of a time range (file comment).
class GenericSegmenter : public Segmenter {
  public:
    // No run time: the division is not cut.
    static constexpr uint64_t kNoRunTime = UINT64_MAX;

    // The segments of [start, end) (unsigned ticks), `count` of them, the
    // last one `lastSegmentCut` ticks shorter, none after `runTime` (file
    // comment). No segment when start is not below end, start is after
    // the run time, or count is 0. Rests on the first segment that is not
    // empty.
    GenericSegmenter(uint64_t start, uint64_t end, uint32_t count, uint64_t lastSegmentCut,
                     uint64_t runTime = kNoRunTime);
    // The window of `from` that starts at its current segment and holds at
    // most `limit` segments (none for 0).
    GenericSegmenter(const GenericSegmenter& from, uint32_t limit);

    bool hasSegment() const override { return active; }
    // The position truncated to a whole tick.
    uint64_t getSegmentTime() const override { return segmentTime; }
    // trunc(position + step) - trunc(position); for the last segment the
    // range's end less the (clamped) cut, minus trunc(position); ending
    // right after the run time at the latest.
    uint64_t getSegmentLength() const override { return segmentLength; }
    // The ticks of the current segment before the run time (all of them
    // without one).
    uint64_t getRunLength() const {
        if (segmentTime >= runTime) return 0;
        return segmentLength < runTime - segmentTime ? segmentLength : runTime - segmentTime;
    }
    // The number of segments left, this one included: count for the first,
    // 1 for the last.
    int getSegmentID() const override { return int(remaining); }
    // Advances by one step, skipping empty segments; false after the last
    // (of the division, or of the window).
    bool procede() override;
    // Moves on by `count` segments, as many calls of procede would (a
    // window's limit aside); false when no segment is left.
    bool skip(uint32_t count);

  protected:
    // One step of the division, skipping empty segments.
    bool advance();
    // The current segment's time and length from the position (walks ask
    // for them at every node, so they are worked out once a segment).
    void place();

    // The range's start; `position` is taken from it.
    uint64_t origin;
    long double position;
    long double step;
    uint32_t remaining;
    bool active;
    uint64_t end;
    uint64_t lastSegmentCut;
    // The run time (kNoRunTime for none), and the first tick after the
    // run: no segment reaches past it.
    uint64_t runTime;
    uint64_t bound;
    // The segments a window still hands out, this one included.
    uint32_t limit;
    // The current segment (place).
    uint64_t segmentTime;
    uint64_t segmentLength;
};

// A segmenter without segments.
class NullSegmenter : public Segmenter {
  public:
    bool hasSegment() const override { return false; }
    uint64_t getSegmentTime() const override { return 0; }
    uint64_t getSegmentLength() const override { return 0; }
    int getSegmentID() const override { return 0; }
    bool procede() override { return false; }
};

// A non-negative extended value truncated to whole ticks: 0 below 0 (and
// for NaN), the largest tick at or beyond 2^64.
uint64_t truncateToTicks(long double x);

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_SEGMENTER_H
