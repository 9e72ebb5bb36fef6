// The arithmetic of the values that do not fit a machine word, over words
// already read from the simulated program: SystemC's big integers (30-bit
// digits in sign and magnitude), and the AC data types' word arrays (two's
// complement, least significant word first). The accessors (Accessors.h)
// read and bound the words; these functions only compute.
//
// Limits that the callers check before reading (the bad-address report
// otherwise): digit counts 1 to maxDigits; a big number's bits at most 30
// per digit; AC widths 1 to maxAcWidth; an ac_fixed's |I| at most
// maxAcWidth.
#ifndef ACCESS_BIGNUMBERS_H
#define ACCESS_BIGNUMBERS_H

#include <cstdint>
#include <string>

#include "utl/BitSet.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace access {

enum : int32_t {
    maxDigits = 4096,     // digits of a big number, words of a bit vector
    maxAcWidth = 131072,  // bits of an ac_int or ac_fixed (0x20000)
    digitBits = 30,       // used bits of one SystemC digit
};

// An unsigned big number of `nbits` bits (1 to 30 x ndigits): bit i is bit
// (i mod 30) of digit i / 30; sign mode 0.
_jyx_telva_utl::BitSet unsignedDigitsToBitSet(const uint32_t* digits, int32_t ndigits,
                                              int32_t nbits);
// A signed one: nbits + 1 bits, the two's complement of the magnitude when
// `negative` (the sign word was -1), the top bit the sign; sign mode 0.
_jyx_telva_utl::BitSet signedDigitsToBitSet(const uint32_t* digits, int32_t ndigits, int32_t nbits,
                                            bool negative);

// The word count of an AC value of `width` bits: (W + 31) / 32 signed,
// (W + 32) / 32 unsigned.
uint32_t acWordCount(int32_t width, bool isSigned);

// An ac_int above 64 bits: its shortest two's complement form (L + 1 bits,
// bit L the sign), sign mode 1 when signed, 2 when not.
_jyx_telva_utl::BitSet acIntShortest(const uint32_t* words, uint32_t count, bool isSigned);

// The exact decimal text of an ac_fixed<W, I, S> whose word array is
// `words` (acWordCount(W, S) words). W must be 1 to maxAcWidth and |I| at
// most maxAcWidth (the caller checks).
std::string acFixedText(const uint32_t* words, uint32_t count, int32_t W, int32_t I, bool S);

// SystemC's fixed-point values (sc_fixed, sc_ufixed, sc_fix, sc_ufix,
// sc_fxval and their fast forms) as the program's to_string() prints them
// (decimal, fixed notation, exact): the digits of the magnitude, "-" before
// a negative one, no "0" before the point of a value below one (".5",
// "-.0625"), "0" for zero, whatever its sign.
// The value of a representation: the magnitude `mantissa` (`count` words,
// 1 to maxAcWidth / 32, least significant first; word i weighs
// 2^(32 (i - wp)): the word at `wp` holds the units) and its sign.
// |wp| and |count - wp| at most maxAcWidth / 32 (the caller checks).
std::string scFixedText(const uint32_t* mantissa, uint32_t count, int32_t wp, bool negative);
// The value of a fast form: a finite double.
std::string scFixedText(double value);

// The multiword helpers of acFixedText, over signed 32-bit words, least
// significant first.
// dst = src << shift; words above the last shifted source word get the sign
// of that word.
void shiftLeft(uint32_t srcWords, uint32_t dstWords, uint32_t shift, const int32_t* src,
               int32_t* dst);
// dst = src >> shift arithmetically; positions beyond the source read as
// its top bit.
void shiftRight(uint32_t srcWords, uint32_t dstWords, uint32_t shift, const int32_t* src,
                int32_t* dst);
// dst = 0 - src in W + 1 bits, sign-extended from bit W into dstWords words.
void negation(uint32_t srcWords, const int32_t* src, int32_t* dst, uint32_t dstWords, int32_t W);

// The parameters parsed from visible type names.
struct AcIntParameters {
    int32_t width = 0;
    bool isSigned = false;
};
// "ac_int<12, true>": the number between the first "<" and the next ","
// (0 without digits), signed when the rest contains "true". A name without
// both gives width 0, not signed.
AcIntParameters parseAcIntName(const char* name);

struct AcFixedParameters {
    int32_t W = 0;
    int32_t I = 0;
    bool S = false;
    int32_t Q = 0;
    int32_t O = 0;
};
// "ac_fixed<8, 4, true, AC_RND, AC_SAT>": the tokens after the first "<"
// separated by runs of ",", " " and ">"; parsing stops at the first missing
// token and the fields after it keep the values of `start`.
AcFixedParameters parseAcFixedName(const char* name, AcFixedParameters start = {});
// The codes of the quantization and overflow texts: the enumerator's name
// ("AC_RND") or the cast of debug information's type names ("(ac_q_mode)1",
// as g++ spells the arguments of ac_fixed<8, 8, true, AC_RND, AC_SAT>); 0
// for any other text and for a number outside the codes.
int32_t acQuantizationCode(const std::string& text);
int32_t acOverflowCode(const std::string& text);

}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_BIGNUMBERS_H
