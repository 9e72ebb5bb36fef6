// Integer logarithm helpers (time-field sizes of the wave database, folder
// grouping of indexed elements in the design browser), and the saturating
// conversion of extended values to unsigned 64-bit ticks.
#ifndef UTL_MATHUTILITIES_H
#define UTL_MATHUTILITIES_H

#include <cstdint>

namespace _jyx_telva_utl {

class math {
  public:
    // 10 to the powers 0 to 19.
    static const uint64_t powersOfTen[20];

    // The index (0 to 7) of the most significant non-zero byte of x; 0 for
    // every x below 256.
    static unsigned log8(uint64_t x);
    // The number of decimal digits of x minus one (0 for 0 to 9).
    static unsigned log10(uint64_t x);
    // The largest power of ten not above x; 1 for 0.
    static uint64_t getLowerPowerOfTen(uint64_t x);
    // x truncated toward zero to unsigned 64 bits: 0 for x not above 0 (NaN
    // included), the largest value for x of 2^64 or more.
    static uint64_t truncateToUnsigned64(long double x) {
        if (!(x > 0)) return 0;
        if (x >= 18446744073709551616.0L) return UINT64_MAX;
        return static_cast<uint64_t>(x);
    }
};

}  // namespace _jyx_telva_utl

#endif  // UTL_MATHUTILITIES_H
