// Nice view limits (see Limits.h).
#include "ui/analysis/window/Limits.h"

#include <cmath>
#include <utility>

#include "utl/MathUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {
namespace impl {

namespace {

// `value` to the nearest multiple of `p` (halves up).
unsigned long long roundToMultiple(unsigned long long value, long double p) {
    unsigned long long quotient =
        _jyx_telva_utl::math::truncateToUnsigned64(static_cast<long double>(value) / p + 0.5L);
    return _jyx_telva_utl::math::truncateToUnsigned64(static_cast<long double>(quotient) * p +
                                                      0.5L);
}

}  // namespace

void Limits::makeNiceLimits(unsigned depth) {
    const unsigned maxDepth = 10;
    for (;;) {
        if (++depth > maxDepth) return;
        // Steps 2 and 3 repeat without a new pass while the view is reversed.
        for (;;) {
            if (total == 0) {
                start = end = 0;
                return;
            }
            if (start <= end) break;
            std::swap(start, end);
            if (++depth > maxDepth) return;
        }
        if (start == end) {
            if (start == 0)
                end = 1;
            else
                --start;
            continue;
        }
        unsigned long long width = end - start;
        if (static_cast<double>(end) == static_cast<double>(start)) {
            // Values beyond 2^53 that doubles cannot tell apart: widen by
            // half the width on each side (never below 0 nor past the run).
            unsigned long long half = (width + 1) / 2;
            start = start >= half ? start - half : 0;
            end = end <= UINT64_MAX - half ? end + half : UINT64_MAX;
            if (end > total) end = total;
            continue;
        }
        long long n = static_cast<long long>(std::log10(static_cast<long double>(width)) + 1e-8L);
        if (n <= 2) {
            if (end > total) {
                end = total;
                continue;
            }
            return;
        }
        long double p = std::pow(10.0L, static_cast<long double>(n - 2));
        unsigned long long step = _jyx_telva_utl::math::truncateToUnsigned64(p + 0.5L);
        start = roundToMultiple(start, p);
        if (start > total) {
            if (step > total)
                start = 0;
            else
                start -= ((start - total + step - 1) / step) * step;
        }
        if (end >= total) return;
        unsigned long long rounded = roundToMultiple(width, p);
        if (rounded > width + step)
            rounded -= ((rounded - (width + step) + step - 1) / step) * step;
        end = start + rounded;
        return;
    }
}

}  // namespace impl
}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
