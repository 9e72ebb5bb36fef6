#include "access/BigNumbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace _jyx_telva_v2 {
namespace access {

using _jyx_telva_utl::BitSet;

namespace {

inline bool digitBit(const uint32_t* digits, int32_t i) {
    return (digits[i / digitBits] >> (i % digitBits)) & 1;
}

// Bit i of a two's complement word array; beyond the words, the top bit.
inline bool wordBit(const int32_t* words, uint32_t count, uint64_t i) {
    if (count == 0) return false;
    if (i >= 32ull * count) return words[count - 1] < 0;
    return (uint32_t(words[i / 32]) >> (i % 32)) & 1;
}

inline void setWordBit(int32_t* words, uint64_t i, bool value) {
    uint32_t mask = 1u << (i % 32);
    uint32_t w = uint32_t(words[i / 32]);
    words[i / 32] = int32_t(value ? (w | mask) : (w & ~mask));
}

// Sign-extends (or zero-extends) the words from bit `bit` upwards.
void extendFrom(int32_t* words, uint32_t count, uint64_t bit, bool sign) {
    for (uint64_t i = bit + 1; i < 32ull * count; ++i) {
        if (i % 32 == 0) {
            std::fill(words + i / 32, words + count, sign ? -1 : 0);
            return;
        }
        setWordBit(words, i, sign);
    }
}

// Divides the non-negative number in place by `divisor`; the remainder.
uint32_t divideInPlace(std::vector<uint32_t>& words, uint32_t divisor) {
    uint64_t remainder = 0;
    for (size_t i = words.size(); i-- > 0;) {
        uint64_t current = remainder << 32 | words[i];
        words[i] = uint32_t(current / divisor);
        remainder = current % divisor;
    }
    while (!words.empty() && words.back() == 0) words.pop_back();
    return uint32_t(remainder);
}

std::string decimalOf(std::vector<uint32_t> words) {
    while (!words.empty() && words.back() == 0) words.pop_back();
    std::string digits;  // least significant first
    while (!words.empty()) {
        uint32_t chunk = divideInPlace(words, 1000000000u);
        for (int k = 0; k < 9; ++k) {
            if (words.empty() && chunk == 0) break;
            digits.push_back(char('0' + chunk % 10));
            chunk /= 10;
        }
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// The digits of the binary fraction held in the low `bits` bits of
// `words`, exact, without trailing zeros.
std::string fractionDigits(std::vector<uint32_t> words, uint64_t bits) {
    uint32_t count = uint32_t((bits + 31) / 32);
    words.resize(count, 0);
    if (bits % 32 != 0) words[count - 1] &= (1u << (bits % 32)) - 1;
    std::string out;
    uint32_t low = 0;  // words below are zero
    const uint64_t scale = 1000000000ull;
    for (;;) {
        while (low < count && words[low] == 0) ++low;
        if (low == count) break;
        // Multiply by 10^9; what crosses bit `bits` is the next nine digits.
        uint64_t carry = 0;
        for (uint32_t i = low; i < count; ++i) {
            uint64_t product = uint64_t(words[i]) * scale + carry;
            words[i] = uint32_t(product);
            carry = product >> 32;
        }
        uint64_t integer;
        if (bits % 32 == 0) {
            integer = carry;
        } else {
            unsigned shift = unsigned(bits % 32);
            uint32_t top = words[count - 1];
            integer = (carry << (32 - shift)) | (top >> shift);
            words[count - 1] = top & ((1u << shift) - 1);
        }
        // Below 10^9, but room for any 64-bit value.
        char chunk[24];
        std::snprintf(chunk, sizeof chunk, "%09llu", static_cast<unsigned long long>(integer));
        out += chunk;
    }
    while (!out.empty() && out.back() == '0') out.pop_back();
    return out;
}

}  // namespace

BitSet unsignedDigitsToBitSet(const uint32_t* digits, int32_t ndigits, int32_t nbits) {
    (void)ndigits;
    BitSet set;
    set.init(unsigned(nbits));
    for (int32_t i = 0; i < nbits; ++i) {
        if (digitBit(digits, i)) set.setBit(unsigned(i), true);
    }
    return set;
}

BitSet signedDigitsToBitSet(const uint32_t* digits, int32_t ndigits, int32_t nbits, bool negative) {
    std::vector<uint32_t> copy(digits, digits + ndigits);
    if (negative) {
        uint32_t carry = 1;
        for (uint32_t& d : copy) {
            uint32_t v = ((~d) & 0x3fffffffu) + carry;
            d = v & 0x3fffffffu;
            carry = (v >> 30) & 1;
        }
    }
    BitSet set;
    set.init(unsigned(nbits) + 1);
    for (int32_t i = 0; i < nbits; ++i) {
        if (digitBit(copy.data(), i)) set.setBit(unsigned(i), true);
    }
    set.setBit(unsigned(nbits), negative);
    return set;
}

uint32_t acWordCount(int32_t width, bool isSigned) {
    return uint32_t(isSigned ? (width + 31) / 32 : (width + 32) / 32);
}

BitSet acIntShortest(const uint32_t* words, uint32_t count, bool isSigned) {
    uint32_t k = count;
    bool negative = count > 0 && int32_t(words[count - 1]) < 0;
    uint32_t fill = negative ? 0xffffffffu : 0;
    while (k > 0 && words[k - 1] == fill) --k;
    uint32_t length = 0;
    if (k > 0) {
        uint32_t h = words[k - 1];
        unsigned same = 0;
        for (int bit = 31; bit >= 0 && (((h >> bit) & 1) != 0) == negative; --bit) ++same;
        length = 32 * k - same;
    }
    BitSet set;
    set.setSignedness(isSigned ? 1 : 2);
    set.init(length + 1);
    for (uint32_t i = 0; i <= length; ++i) {
        bool bit = i / 32 < count ? ((words[i / 32] >> (i % 32)) & 1) : negative;
        if (bit) set.setBit(i, true);
    }
    return set;
}

void shiftLeft(uint32_t srcWords, uint32_t dstWords, uint32_t shift, const int32_t* src,
               int32_t* dst) {
    uint64_t top = 32ull * srcWords + shift;  // first bit above the shifted source
    bool sign = srcWords > 0 && src[srcWords - 1] < 0;
    for (uint64_t j = 0; j < 32ull * dstWords; ++j) {
        bool bit = j < shift ? false : j < top ? wordBit(src, srcWords, j - shift) : sign;
        setWordBit(dst, j, bit);
    }
}

void shiftRight(uint32_t srcWords, uint32_t dstWords, uint32_t shift, const int32_t* src,
                int32_t* dst) {
    for (uint64_t j = 0; j < 32ull * dstWords; ++j) {
        setWordBit(dst, j, wordBit(src, srcWords, j + shift));
    }
}

void negation(uint32_t srcWords, const int32_t* src, int32_t* dst, uint32_t dstWords, int32_t W) {
    // The W-bit value, sign-extended, then 0 minus it across all words.
    for (uint32_t i = 0; i < dstWords; ++i)
        dst[i] = i < srcWords ? src[i] : (src[srcWords - 1] < 0 ? -1 : 0);
    if (W >= 1) extendFrom(dst, dstWords, uint64_t(W - 1), wordBit(dst, dstWords, uint64_t(W - 1)));
    uint64_t carry = 1;
    for (uint32_t i = 0; i < dstWords; ++i) {
        uint64_t v = uint64_t(~uint32_t(dst[i])) + carry;
        dst[i] = int32_t(uint32_t(v));
        carry = v >> 32;
    }
    extendFrom(dst, dstWords, uint64_t(W), wordBit(dst, dstWords, uint64_t(W)));
}

std::string acFixedText(const uint32_t* words, uint32_t count, int32_t W, int32_t I, bool S) {
    // The W-bit value of the words (bits above W ignored), extended into
    // enough words for W + 1 bits.
    uint32_t n = uint32_t((int64_t(W) + 32) / 32);
    std::vector<int32_t> value(n, 0);
    for (uint32_t i = 0; i < n && i < count; ++i) value[i] = int32_t(words[i]);
    bool top = wordBit(value.data(), n, uint64_t(W - 1));
    extendFrom(value.data(), n, uint64_t(W - 1), S && top);
    bool negative = S && top;
    std::vector<int32_t> magnitude(n, 0);
    if (negative) {
        negation(n, value.data(), magnitude.data(), n, W);
    } else {
        magnitude = value;
    }

    // Integer part: K bits.
    int64_t K = I >= 0 ? int64_t(I) + 1 : 1;
    uint32_t kWords = uint32_t((K + 31) / 32);
    std::vector<int32_t> integer(kWords, 0);
    if (W < I) {
        shiftLeft(n, kWords, uint32_t(I - W), magnitude.data(), integer.data());
    } else {
        shiftRight(n, kWords, uint32_t(int64_t(W) - I), magnitude.data(), integer.data());
    }
    extendFrom(integer.data(), kWords, uint64_t(K - 1), false);
    std::vector<uint32_t> integerWords(integer.begin(), integer.end());
    std::string text = decimalOf(integerWords);

    // Fraction: the low W - I bits of the magnitude, bits at and above W as 0.
    if (int64_t(W) > I) {
        uint64_t F = uint64_t(int64_t(W) - I);
        std::vector<uint32_t> fraction(size_t((F + 31) / 32), 0);
        for (uint64_t i = 0; i < F && i < uint64_t(W); ++i) {
            if (wordBit(magnitude.data(), n, i)) fraction[i / 32] |= 1u << (i % 32);
        }
        std::string digits = fractionDigits(std::move(fraction), F);
        if (!digits.empty()) text += (text.empty() ? "0." : ".") + digits;
    }
    if (text.empty()) return "0";
    return negative ? "-" + text : text;
}

namespace {

// acFixedText's text of a magnitude, written as SystemC writes it.
std::string asSystemCWrites(std::string digits, bool negative) {
    if (digits == "0") return digits;
    if (digits.compare(0, 2, "0.") == 0) digits.erase(0, 1);
    return negative ? "-" + digits : digits;
}

}  // namespace

std::string scFixedText(const uint32_t* mantissa, uint32_t count, int32_t wp, bool negative) {
    // An unsigned ac_fixed of all the mantissa's bits, as many above the
    // point as the words from wp up hold; one word more for its sign.
    std::vector<uint32_t> words(mantissa, mantissa + count);
    words.push_back(0);
    const int32_t W = int32_t(32 * count);
    const int32_t I = 32 * (int32_t(count) - wp);
    return asSystemCWrites(acFixedText(words.data(), count + 1, W, I, false), negative);
}

std::string scFixedText(double value) {
    if (value == 0) return "0";
    // |value| = m 2^e with m in [0.5, 1): m 2^64 is a whole number of at
    // most 53 bits, the value that number with e bits above the point.
    int e = 0;
    const double m = std::frexp(std::fabs(value), &e);
    const uint64_t whole = uint64_t(std::ldexp(m, 64));
    const uint32_t words[3] = {uint32_t(whole), uint32_t(whole >> 32), 0};
    return asSystemCWrites(acFixedText(words, 3, 64, e, false), value < 0);
}

// ------------------------------------------------------------ type names

namespace {

// A decimal number at the start of `text` (leading blanks and a sign
// allowed, trailing text ignored, 0 without digits).
int32_t leadingNumber(const std::string& text) {
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

AcIntParameters parseAcIntName(const char* name) {
    AcIntParameters result;
    if (name == nullptr) return result;
    std::string text(name);
    size_t open = text.find('<');
    if (open == std::string::npos || open + 1 >= text.size()) return result;
    size_t comma = text.find(',', open + 1);
    if (comma == std::string::npos) return result;
    result.width = leadingNumber(text.substr(open + 1, comma - open - 1));
    result.isSigned = text.find("true", comma + 1) != std::string::npos;
    return result;
}

namespace {

// The code of a mode argument: its enumerator's name, or the cast that
// compilers write in debug information for a template argument of an
// enumeration type ("(ac_q_mode)1"), its number one of the `count` codes.
// 0 for any other text.
int32_t acModeCode(const std::string& text, const char* const* names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (text == names[i]) return i;
    }
    const size_t close = text.find(')');
    if (text.empty() || text[0] != '(' || close == std::string::npos || close + 1 == text.size())
        return 0;
    int32_t code = 0;
    for (size_t i = close + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        code = 10 * code + (text[i] - '0');
        if (code >= count) return 0;
    }
    return code;
}

}  // namespace

int32_t acQuantizationCode(const std::string& text) {
    static const char* const names[] = {"AC_TRN",      "AC_RND",     "AC_TRN_ZERO",
                                        "AC_RND_ZERO", "AC_RND_INF", "AC_RND_MIN_INF",
                                        "AC_RND_CONV"};
    return acModeCode(text, names, 7);
}

int32_t acOverflowCode(const std::string& text) {
    static const char* const names[] = {"AC_WRAP", "AC_SAT", "AC_SAT_ZERO", "AC_SAT_SYM"};
    return acModeCode(text, names, 4);
}

AcFixedParameters parseAcFixedName(const char* name, AcFixedParameters result) {
    if (name == nullptr) return result;
    const char* open = std::strchr(name, '<');
    if (open == nullptr) return result;
    std::vector<std::string> tokens;
    std::string current;
    for (const char* p = open + 1; *p != '\0'; ++p) {
        if (*p == ',' || *p == ' ' || *p == '>') {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current.push_back(*p);
        }
    }
    if (!current.empty()) tokens.push_back(current);
    if (tokens.size() < 1) return result;
    result.W = leadingNumber(tokens[0]);
    if (tokens.size() < 2) return result;
    result.I = leadingNumber(tokens[1]);
    if (tokens.size() < 3) return result;
    result.S = tokens[2].find("true") != std::string::npos;
    if (tokens.size() < 4) return result;
    result.Q = acQuantizationCode(tokens[3]);
    if (tokens.size() < 5) return result;
    result.O = acOverflowCode(tokens[4]);
    return result;
}

}  // namespace access
}  // namespace _jyx_telva_v2
