// Line values recomputed by brute force from raw events: every item is
// compared with every segment, without trees, nodes or the readers' code.
//
// Which segment an item belongs to: an item of positive length counts (its
// value, its count) in the segment that holds its start and lends its
// integrals to every segment it overlaps, in proportion; an item of zero
// length counts whole in the segment holding its time. A socket call cut by
// a boundary is shared by the parts of its own duration each segment covers,
// the part reaching the end of the call's item taking the rest of the call;
// its busy time is the interval from its time on, and each segment takes
// the ticks of that interval it covers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "analog_db/HandMadeTrees.h"
#include "analog_db/read/Segmenter.h"

namespace analog_db_test {

struct SegmentBounds {
    uint64_t start;
    uint64_t length;
};

// The segments of a computation, as the readers walk them.
inline std::vector<SegmentBounds> segmentsOf(uint64_t start, uint64_t end, uint32_t count,
                                             uint64_t cut) {
    std::vector<SegmentBounds> all;
    _jyx_telva_v2::analog_db::GenericSegmenter s(start, end, count, cut);
    while (s.hasSegment()) {
        all.push_back({s.getSegmentTime(), s.getSegmentLength()});
        s.procede();
    }
    return all;
}

// The per-segment summary of an attribute track (the extremes start as the
// stored summaries do: at the lowest and the highest value of the type).
struct AttributeTruth {
    long double valueSum = 0, integral = 0, square = 0, count = 0, leaves = 0;
    long double maximum = -2147483648.0L, minimum = 2147483647.0L;
    uint64_t length = 0;
};

// The index of the first event at or after `a`, less one when the event
// before it reaches past `a`: no earlier event can touch [a, ...).
template <class E>
size_t firstTouching(const std::vector<E>& events, uint64_t a) {
    size_t i =
        std::partition_point(events.begin(), events.end(), [a](const E& e) { return e.time < a; }) -
        events.begin();
    return i > 0 ? i - 1 : 0;
}

// An item as the readers take it: its time, time length and summary
// (`integral` and `square` over its whole length).
struct ReadItem {
    uint64_t time = 0, length = 0;
    long double valueSum = 0, integral = 0, square = 0, maximum = 0, minimum = 0;
};

// The per-segment summary of items[i] for i from `first` while the items
// start before the segment ends (`item(i)` gives a ReadItem, in time order),
// the extremes starting at `lowest` and `highest`.
template <class Items>
AttributeTruth truthOfItems(const Items& item, size_t first, size_t count, long double lowest,
                            long double highest, const SegmentBounds& seg) {
    AttributeTruth t;
    t.maximum = lowest;
    t.minimum = highest;
    t.length = seg.length;
    uint64_t a = seg.start, b = seg.start + seg.length;
    for (size_t i = first; i < count; ++i) {
        ReadItem r = item(i);
        if (r.time >= b) break;
        uint64_t s = r.time, e = r.time + r.length;
        bool startsHere = s >= a && s < b;
        uint64_t lo = std::max(a, s), hi = std::min(b, e);
        uint64_t overlap = hi > lo ? hi - lo : 0;
        if (startsHere) {
            t.valueSum += r.valueSum;
            t.count += 1;
        }
        if (e == s) {
            if (startsHere) {
                t.integral += r.integral;
                t.square += r.square;
                t.leaves += 1;
                t.maximum = std::max(t.maximum, r.maximum);
                t.minimum = std::min(t.minimum, r.minimum);
            }
            continue;
        }
        if (overlap == 0) continue;
        long double part = overlap == r.length ? 1 : (long double)overlap / r.length;
        t.integral += r.integral * part;
        t.square += r.square * part;
        t.leaves += part;
        t.maximum = std::max(t.maximum, r.maximum);
        t.minimum = std::min(t.minimum, r.minimum);
    }
    return t;
}

// (S: a sample with `time` and `value`, of an integer type.)
template <class S>
AttributeTruth attributeTruth(const std::vector<S>& samples, uint64_t end,
                              const SegmentBounds& seg) {
    typedef decltype(std::declval<S>().value) V;
    auto item = [&](size_t i) {
        ReadItem r;
        r.time = samples[i].time;
        r.length = (i + 1 < samples.size() ? samples[i + 1].time : end) - r.time;
        long double v = samples[i].value;
        r.valueSum = r.maximum = r.minimum = v;
        r.integral = v * r.length;
        r.square = v * v * r.length;
        return r;
    };
    return truthOfItems(item, firstTouching(samples, seg.start), samples.size(),
                        std::numeric_limits<V>::lowest(), std::numeric_limits<V>::max(), seg);
}

// The per-segment summary of `items` (time order), the extremes starting
// at the lowest and highest value of V.
template <class V>
AttributeTruth attributeTruth(const std::vector<ReadItem>& items, const SegmentBounds& seg) {
    auto item = [&](size_t i) { return items[i]; };
    return truthOfItems(item, firstTouching(items, seg.start), items.size(),
                        std::numeric_limits<V>::lowest(), std::numeric_limits<V>::max(), seg);
}

// What the readers take the items of a written attribute track for, from
// its events (`samples`, finished at `end`) and its leaf slots (`slots`, in
// the same order, with their leaf blocks): each item its slot over its
// length, except that the last item of each leaf block takes what the
// block's other items leave of the block's value sum, and the last item of
// positive length of each block what they leave of its integrals (those of
// its events; an item of no length has no time to hold them). So a block's
// items add up to its events, and every item whose slot holds its value
// reads that value. Extremes: the slots'; in a tree of one leaf block
// (whose summary holds the events' extremes), the items of the rightmost
// largest and smallest slot take the events' maximum and minimum.
template <class S, class Slot>
std::vector<ReadItem> slotReadings(const std::vector<S>& samples, uint64_t end,
                                   const std::vector<Slot>& slots) {
    std::vector<ReadItem> items(samples.size());
    size_t n = std::min(samples.size(), slots.size());
    for (size_t i = 0; i < n; ++i) {
        ReadItem& r = items[i];
        r.time = samples[i].time;
        r.length = (i + 1 < samples.size() ? samples[i + 1].time : end) - r.time;
        long double s = slots[i].value, L = r.length;
        r.valueSum = r.maximum = r.minimum = s;
        r.integral = s * L;
        r.square = s * s * L;
    }
    for (size_t first = 0; first < n;) {
        size_t last = first;
        while (last + 1 < n && slots[last + 1].block == slots[first].block) ++last;
        size_t timed = last;
        while (timed > first && items[timed].length == 0) --timed;
        if (items[timed].length == 0) timed = last;
        long double exact[3] = {0, 0, 0}, others[3] = {0, 0, 0};
        for (size_t i = first; i <= last; ++i) {
            long double v = static_cast<long double>(samples[i].value), L = items[i].length;
            exact[0] += v, exact[1] += v * L, exact[2] += v * v * L;
            if (i != last) others[0] += items[i].valueSum;
            if (i != timed) others[1] += items[i].integral, others[2] += items[i].square;
        }
        items[last].valueSum = exact[0] - others[0];
        items[timed].integral = exact[1] - others[1];
        items[timed].square = std::max(0.0L, exact[2] - others[2]);
        first = last + 1;
    }
    if (!slots.empty() && slots.back().block == 0 && slots.size() == samples.size()) {
        size_t largest = 0, smallest = 0;
        long double maximum = samples[0].value, minimum = samples[0].value;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].value >= slots[largest].value) largest = i;
            if (slots[i].value <= slots[smallest].value) smallest = i;
            maximum = std::max(maximum, static_cast<long double>(samples[i].value));
            minimum = std::min(minimum, static_cast<long double>(samples[i].value));
        }
        items[largest].maximum = maximum;
        items[smallest].minimum = minimum;
    }
    return items;
}

// The value of an attribute line kind, from the definitions of the kinds.
inline long double attributeValue(const AttributeTruth& t, int kind) {
    long double L = t.length;
    switch (kind) {
        case 1:
            return L == 0 ? 0 : std::max(0.0L, t.integral / L);
        case 2:
        case 7: {
            if (L == 0) return 0;
            long double m = t.integral / L, v = t.square / L - m * m;
            return v < 0 ? 0 : std::sqrt(v);
        }
        case 3:
            return t.maximum < 0 ? 0 : t.maximum;
        case 4:
            return t.leaves == 0 ? 0 : t.valueSum / t.leaves;
        case 6:
            return L == 0 ? 0 : t.integral / L;
        case 8:
            return t.maximum;
        case 19:
            return t.count == 0 || t.valueSum < 0 ? 0 : 100 * t.valueSum / t.count;
        case 21:
            return t.minimum;
        default:
            return 0;
    }
}

// The per-segment summary of a socket track.
struct SocketTruth {
    long double duration = 0, bytes = 0, count = 0, busy = 0;
    uint64_t maxDuration = 0;
    uint32_t maxCount = 0;
    long double maxByteRate = 0, maxItemRate = 0;
    uint64_t length = 0;
};

// The busy time of every call, as the builders compute it: up to the next
// call or the latest end of the calls so far, whichever comes first.
inline std::vector<long double> busyTimes(const std::vector<Call>& calls, uint64_t end) {
    std::vector<long double> busy;
    uint64_t lastEnd = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        uint64_t e = i + 1 < calls.size() ? calls[i + 1].time : end;
        lastEnd = std::max(lastEnd, calls[i].time + calls[i].duration);
        busy.push_back((long double)(std::min(e, lastEnd) - calls[i].time));
    }
    return busy;
}

inline SocketTruth socketTruth(const std::vector<Call>& calls,
                               const std::vector<long double>& busyTime, uint64_t end,
                               const SegmentBounds& seg) {
    SocketTruth t;
    t.length = seg.length;
    uint64_t a = seg.start, b = seg.start + seg.length;
    for (size_t i = firstTouching(calls, a); i < calls.size() && calls[i].time < b; ++i) {
        const Call& c = calls[i];
        uint64_t s = c.time;
        uint64_t e = i + 1 < calls.size() ? calls[i + 1].time : end;
        long double busy = busyTime[i];
        long double d = c.duration;
        long double share = 0;  // of the call's sums
        bool touched = false;   // its extremes count here
        if (e == s) {
            if (s >= a && s < b) share = 1, touched = true;
        } else {
            uint64_t lo = std::max(a, s), hi = std::min(b, e);
            if (hi <= lo) continue;
            long double offset = lo - s, length = hi - lo;
            if ((lo == s && hi == e) || (offset == 0 && length > d)) {
                share = 1, touched = true;
            } else {
                long double covered = hi == e || d - offset < length ? d - offset : length;
                if (covered > 0 && d > 0) share = covered / d, touched = true;
            }
        }
        t.duration += share * d;
        t.bytes += share * c.bytes;
        t.count += share;
        uint64_t busyEnd = s + uint64_t(busy);
        uint64_t lo = std::max(a, s), hi = std::min(b, busyEnd);
        if (hi > lo) t.busy += hi - lo;
        if (touched && c.bytes != 0) {
            t.maxDuration = std::max(t.maxDuration, c.duration);
            t.maxCount = std::max(t.maxCount, c.count);
            if (c.duration != 0) {
                t.maxByteRate = std::max(t.maxByteRate, (long double)c.bytes / c.duration);
                t.maxItemRate = std::max(t.maxItemRate, 1.0L / c.duration);
            }
        }
    }
    return t;
}

// The value of a socket line kind, with a time resolution of `r`
// femtoseconds per tick.
inline long double socketValue(const SocketTruth& t, int kind, long double r) {
    auto us = [r](long double x) { return r != 0 ? x * (r / 1e9L) : x; };
    auto ns = [r](long double x) { return r != 0 ? x * (r / 1e6L) : x; };
    auto perUs = [r](long double x) { return r != 0 ? x / (r / 1e9L) : x; };
    auto positive = [](long double x) { return x >= 0 ? x : 0; };
    long double L = t.length, n = t.count, D = t.duration;
    auto throughput = [&](long double amount) -> long double {
        if (L == 0) return 0;
        if (n > 1) return positive(amount / us(L));
        return D == 0 ? 0 : positive(amount / us(D));
    };
    switch (kind) {
        case 9:
            return positive(n);
        case 10:
            return throughput(t.bytes);
        case 11:
            return throughput(n);
        case 12:
            return n == 0 ? 0 : positive(ns(D) / n);
        case 13:
            return t.bytes == 0 ? 0 : positive(ns(D) / t.bytes);
        case 14:
            return L == 0 ? 0 : positive(t.busy / L * 100);
        case 15:
            return D == 0 ? 0 : positive(t.bytes / us(D));
        case 16:
            return r != 0 ? t.maxDuration * (r / 1e6L) : t.maxDuration;
        case 17:
            if (t.maxByteRate != 0) return positive(perUs(t.maxByteRate));
            return D != 0 ? 0 : throughput(t.bytes);
        case 18:
            if (t.maxItemRate != 0) return positive(perUs(t.maxItemRate));
            return D != 0 ? 0 : throughput(n);
        default:
            return 0;
    }
}

// Whether two line values agree: within `relative` of the larger magnitude,
// or within `absolute`.
inline bool closeEnough(long double expected, long double actual, long double relative = 1e-9L,
                        long double absolute = 1e-9L) {
    long double scale = std::max(std::fabs(expected), std::fabs(actual));
    return std::fabs(expected - actual) <= std::max(absolute, relative * scale);
}

}  // namespace analog_db_test
