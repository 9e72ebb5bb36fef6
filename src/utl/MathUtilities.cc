// Integer logarithm helpers.
#include "utl/MathUtilities.h"

namespace _jyx_telva_utl {

// Finds logarithms of unsigned 64-bit integers with a fixed chain of tests instead of a loop. log8
// and log10 divide the value down by ever smaller steps and add up what each step removed. The
// table holds the powers of ten that fit in 64 bits, and getLowerPowerOfTen indexes it with the
// result of log10.
const uint64_t math::powersOfTen[20] = {1ull,
                                        10ull,
                                        100ull,
                                        1000ull,
                                        10000ull,
                                        100000ull,
                                        1000000ull,
                                        10000000ull,
                                        100000000ull,
                                        1000000000ull,
                                        10000000000ull,
                                        100000000000ull,
                                        1000000000000ull,
                                        10000000000000ull,
                                        100000000000000ull,
                                        1000000000000000ull,
                                        10000000000000000ull,
                                        100000000000000000ull,
                                        1000000000000000000ull,
                                        10000000000000000000ull};

unsigned math::log8(uint64_t x) {
    unsigned r = 0;
    // Each test halves the bytes still in question. For 0x12345678 the first fails, the second
    // leaves 0x1234 with r = 2, and the third makes it 3.
    if ((x >> 32) != 0) {
        x >>= 32;
        r = 4;
    }
    if ((x >> 16) != 0) {
        x >>= 16;
        r += 2;
    }
    if ((x >> 8) != 0) r += 1;
    return r;
}

unsigned math::log10(uint64_t x) {
    // Narrow by 10^10, 10^5, 10^3 and 10^2 in turn, then the last digit.
    unsigned k = 0;
    uint64_t v = x;
    // 12345678 skips this step, becomes 123 with k = 5, skips the 1000 step, becomes 1 with k = 7,
    // and ends at 7 for its eight digits.
    if (v / 10000000000ull != 0) {
        v /= 10000000000ull;
        k = 10;
    }
    if (v / 100000 != 0) {
        v /= 100000;
        k += 5;
    }
    if (v / 1000 != 0) {
        v /= 1000;
        k += 3;
    }
    if (v / 100 != 0) {
        v /= 100;
        k += 2;
    }
    if (v > 9) k += 1;
    return k;
}

// log10 gives at most 19, the last index of the table.
uint64_t math::getLowerPowerOfTen(uint64_t x) { return powersOfTen[log10(x)]; }

}  // namespace _jyx_telva_utl
