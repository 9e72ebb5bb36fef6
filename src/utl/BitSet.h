// Bit vectors and four-valued logic vectors read from a simulated model, and
// their radix printing.
//
// Storage (in memory, and as stored by the file-database records):
//   BitSet      bit i is bit (i mod 8) of byte i / 8, least significant
//               first; (bitCount + 7) / 8 bytes.
//   ScLogicSet  value i occupies bits 2(i mod 4) (data) and 2(i mod 4) + 1
//               (control) of byte i / 4; (2 valueCount + 7) / 8 bytes. The
//               codes are 0 "0", 1 "1", 2 "Z", 3 "X".
// Bits or values at or beyond the count read as 0 when printing.
//
// Printed forms (BitSetBase::toString): radix 2 one digit per bit; radix 16
// "0x" and lower-case hex digits; radix 8 octal digits (the digit path and
// the padding put a "0" in front); radix 10 decimal, signed on request. The
// process-wide DataRepresentationOptions choose the byte order of the
// number path and whether leading zeros are removed.
//
// Nothing here throws; sets belong to one thread.
#ifndef UTL_BITSET_H
#define UTL_BITSET_H

#include "utl/String.h"

namespace _jyx_telva_utl {

// The process-wide setting of byte order and leading-zero removal used when
// watched values are printed.
class DataRepresentationOptions {
  public:
    enum EndianessInfo { NotSet = 0, LittleEndian = 1, BigEndian = 2 };

    // The process's instance, created on first use (thread-safe, reads the
    // environment as the constructor does) and never destroyed.
    static DataRepresentationOptions* singleton();

    // Starts from NotSet and no removal, then applies the environment as
    // `setOptions` does. The process uses `singleton()`.
    DataRepresentationOptions();

    // "V2_HAS_LITTLE_ENDIAN" set: LittleEndian when its first character is
    // '1', else BigEndian. "V2_HAS_REMOVE_LEADING_ZEROES" set and starting
    // with '1': removal on. Variables that are not set change nothing (and
    // removal is never turned off here).
    void setOptions();
    // Sets both options; returns this instance.
    DataRepresentationOptions* resetOptions(bool littleEndian, bool removeZeroes);

    EndianessInfo endianess;
    bool removeLeadingZeroes;
};

// The printing shared by owned and borrowed bit vectors.
class BitSetBase {
  public:
    BitSetBase(unsigned bitCount, int signedness) : bitCount(bitCount), signedness(signedness) {}
    // The (bitCount + 7) / 8 bytes; null when there are none.
    virtual const unsigned char* getBits() const = 0;
    virtual ~BitSetBase();

    unsigned getBitCount() const { return bitCount; }
    // 0: signed printing as the caller asks; 1: always signed; any other
    // value: always unsigned.
    int getSignedness() const { return signedness; }
    void setSignedness(int s) { signedness = s; }

    // The text of a watched value: the conversion below with the process
    // options, fitted to a field of `width` bits. A width of 0, above 2048 or
    // equal to the bit count, and radix 10, print the plain conversion. A
    // narrower set gets leading zeros up to the field's digits (whatever the
    // byte order) unless leading-zero removal is on; a wider set prints as
    // chunks of `width` rounded up to bytes, joined with "_", the chunk
    // holding byte 0 first.
    String toString(int radix, bool isSigned, unsigned width) const;
    // The conversion itself in radix 2, 8, 10 or 16 (others give "" except
    // for sets of at most 8 bytes printed unsigned, which print in decimal).
    // The empty text for 0 bits.
    String toString(int radix, bool isSigned, DataRepresentationOptions::EndianessInfo endianess,
                    bool removeZeroes) const;
    // Writes with "%x" the value of the `count` bits from index `top`
    // downwards (`top` most significant; indexes outside the set read as 0)
    // into `out` (at least 9 bytes); returns the number of characters.
    int makeDigit(char* out, int top, int count) const;

    // The prefix of a radix is "0x" for 16, "0" for 8, none otherwise.
    // Radix 10, a null or an empty text: unchanged. Otherwise, when the first
    // digit after the prefix is '0', the prefix followed by the digits after
    // the run of leading '0' digits (a single '0' when none remain).
    static String removeLeadingZeroes(const char* text, int radix);
    // `count` '0' characters: leading goes prefix, zeros, then the text
    // without its own prefix; trailing appends them. A count of 0 returns
    // the text unchanged.
    static String addZeroes(const char* text, unsigned count, int radix, bool leading);

  protected:
    unsigned bitCount;
    int signedness;

  private:
    bool bitAt(int index) const;
    String binaryDigits() const;
    String numberPath(int radix, bool signedPrint,
                      DataRepresentationOptions::EndianessInfo endianess, bool removeZeroes) const;
    String digitPath(int radix, bool removeZeroes) const;
};

// An owned bit vector.
class BitSet : public BitSetBase {
  public:
    // 0 bits, no bytes.
    BitSet() : BitSetBase(0, 0), bits(nullptr) {}
    // `bitCount` bits (cut to 64) holding the low bits of `value`.
    BitSet(unsigned bitCount, long long value);
    BitSet(const BitSet& other);
    BitSet(BitSet&& other) noexcept;
    BitSet& operator=(const BitSet& other);
    BitSet& operator=(BitSet&& other) noexcept;
    ~BitSet() override;

    // Gives the set `bitCount` zeroed bits (no bytes for 0); the signedness
    // stays. Any previous bytes are released.
    void init(unsigned bitCount);
    // Sets or clears bit `index`; nothing for an index at or beyond the count.
    virtual void setBit(unsigned index, bool value);

    const unsigned char* getBits() const override { return bits; }
    // The bytes for callers that fill a set read from storage.
    unsigned char* getMutableBits() { return bits; }

    // Equal bit counts and equal bytes; the signedness is not compared.
    bool operator==(const BitSet& other) const;
    bool operator!=(const BitSet& other) const { return !(*this == other); }

  private:
    unsigned char* bits;  // malloc'd, (bitCount + 7) / 8 bytes; null for 0 bits
};

// Bits owned elsewhere (memory read from the debugged process), viewed for
// one printing call.
class BitSetWrapper : public BitSetBase {
  public:
    BitSetWrapper(unsigned bitCount, const void* bits)
        : BitSetBase(bitCount, 0), bits(static_cast<const unsigned char*>(bits)) {}
    const unsigned char* getBits() const override { return bits; }

  private:
    const unsigned char* bits;
};

// An owned vector of the logic values 0, 1, Z and X.
class ScLogicSet {
  public:
    enum Value { Value_0 = 0, Value_1 = 1, Value_Z = 2, Value_X = 3 };

    // No values, no bytes.
    ScLogicSet() : valueCount(0), values(nullptr) {}
    // `count` values, all 0.
    explicit ScLogicSet(unsigned count);
    ScLogicSet(const ScLogicSet& other);
    ScLogicSet(ScLogicSet&& other) noexcept;
    ScLogicSet& operator=(const ScLogicSet& other);
    ScLogicSet& operator=(ScLogicSet&& other) noexcept;
    ~ScLogicSet();

    unsigned getValueCount() const { return valueCount; }
    // The packed bytes (see the file comment); null for no values.
    const unsigned char* getValues() const { return values; }
    unsigned char* getMutableValues() { return values; }
    // Value `index`; Value_0 beyond the count.
    Value getValue(unsigned index) const;
    // Nothing for an index at or beyond the count.
    void setValue(unsigned index, Value value);

    // '0', '1', 'Z' or 'X'.
    static char valueToChar(Value value);
    // The digit of `n` values (index n - 1 most significant): 'X' when any is
    // X, else 'Z' when any is Z, else '0'-'9' or 'A'-'F'... for the binary
    // number they form; '0' for n <= 0.
    static char valuesToChar(const Value* values, int n);

    // No value is Z or X.
    bool isNumber() const;
    // The values from the highest index down as binary digits, each adding
    // its code (the bit pattern when isNumber holds; the low 64 bits of it).
    long long getNumber() const;
    // Empty for no values; with any Z or X, the value characters from the
    // highest index down in every radix. Otherwise radix 10: the decimal
    // value (signed: two's complement of all values); 16 and 8: one digit
    // (0-9, A-F) per group of 4 or 3 values from the top, no prefix; any
    // other radix: the value characters.
    String toString(int radix, bool isSigned) const;

    // Equal counts and equal packed bytes.
    bool operator==(const ScLogicSet& other) const;
    bool operator!=(const ScLogicSet& other) const { return !(*this == other); }

  private:
    unsigned valueCount;
    unsigned char* values;  // malloc'd, (2 valueCount + 7) / 8 bytes; null for 0
};

}  // namespace _jyx_telva_utl

#endif  // UTL_BITSET_H
