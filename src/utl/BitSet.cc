// Bit vectors, logic vectors and their radix printing.
#include "utl/BitSet.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

// A size of 0 gives null and skips calloc, so an empty set owns no storage. The memory comes from
// calloc because the sets release it with std::free.
unsigned char* allocateZeroed(unsigned bytes) {
    if (bytes == 0) return nullptr;
    unsigned char* p = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// `src` may be null when `bytes` is 0: the memcpy is skipped then, since passing it a null pointer
// is undefined even for no bytes.
unsigned char* copyBytes(const unsigned char* src, unsigned bytes) {
    unsigned char* p = allocateZeroed(bytes);
    if (bytes != 0) std::memcpy(p, src, bytes);
    return p;
}

// The sum is done in 64 bits so that adding 7, or doubling in logicBytes, cannot wrap for a count
// near the top of the unsigned range. 9 bits need (9 + 7) / 8 = 2 bytes, and 5 logic values need
// (10 + 7) / 8 = 2.
unsigned bitBytes(unsigned bitCount) { return unsigned((uint64_t(bitCount) + 7) / 8); }
unsigned logicBytes(unsigned valueCount) { return unsigned((2 * uint64_t(valueCount) + 7) / 8); }

const char* prefixOf(int radix) { return radix == 16 ? "0x" : radix == 8 ? "0" : ""; }

}  // namespace
}  // namespace impl

// ---- DataRepresentationOptions ------------------------------------------

DataRepresentationOptions::DataRepresentationOptions()
    : endianess(NotSet), removeLeadingZeroes(false) {
    setOptions();
}

DataRepresentationOptions* DataRepresentationOptions::singleton() {
    // State word: 0 not created, 1 being created, 2 ready.
    static std::atomic<uint32_t> state{0};
    static DataRepresentationOptions* instance = nullptr;
    // This acquire load pairs with the release store of 2, so a thread that sees 2 also sees the
    // plain pointer written before it.
    if (state.load(std::memory_order_acquire) == 2) return instance;
    uint32_t expected = 0;
    // One thread wins the step from 0 to 1 and creates the instance; a thread that loses the
    // exchange falls through to the wait loop below.
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        try {
            instance = new DataRepresentationOptions();
        } catch (...) {
            state.store(2, std::memory_order_release);
            throw;
        }
        state.store(2, std::memory_order_release);
        return instance;
    }
    while (state.load(std::memory_order_acquire) != 2) {
    }
    return instance;
}

void DataRepresentationOptions::setOptions() {
    if (const char* little = std::getenv("V2_HAS_LITTLE_ENDIAN"))
        endianess = little[0] == '1' ? LittleEndian : BigEndian;
    const char* remove = std::getenv("V2_HAS_REMOVE_LEADING_ZEROES");
    if (remove != nullptr && remove[0] == '1') removeLeadingZeroes = true;
}

DataRepresentationOptions* DataRepresentationOptions::resetOptions(bool littleEndian,
                                                                   bool removeZeroes) {
    endianess = littleEndian ? LittleEndian : BigEndian;
    removeLeadingZeroes = removeZeroes;
    return this;
}

// ---- BitSetBase: text helpers -------------------------------------------

BitSetBase::~BitSetBase() {}

// The prefix is skipped by its length and not compared, so the text must already begin with it. In
// radix 16, "0x00a0" becomes "0xa0" and "0x0000" becomes "0x0".
String BitSetBase::removeLeadingZeroes(const char* text, int radix) {
    if (radix == 10 || text == nullptr || text[0] == '\0') return String(text);
    size_t prefix = std::strlen(impl::prefixOf(radix));
    size_t length = std::strlen(text);
    // The length test comes first so that text[prefix] is a real digit. A text that is nothing but
    // its prefix, such as "0" in octal, is returned as it is.
    if (length <= prefix || text[prefix] != '0') return String(text);
    const char* digits = text + prefix;
    while (*digits == '0') ++digits;
    std::string result(text, prefix);
    result += *digits == '\0' ? "0" : digits;
    return String(result.c_str());
}

// For leading zeros the prefix is taken off and put back in front of them, because zeros before
// "0x" would break the number: "0x1f" with a count of 2 becomes "0x001f".
String BitSetBase::addZeroes(const char* text, unsigned count, int radix, bool leading) {
    if (text == nullptr) text = "";
    if (count == 0) return String(text);
    std::string zeros(count, '0');
    if (!leading) return String((std::string(text) + zeros).c_str());
    const char* prefix = impl::prefixOf(radix);
    const char* rest = text;
    if (radix == 16 && std::strncmp(text, "0x", 2) == 0) rest = text + 2;
    // One leading '0' counts as the octal prefix, so "017" and "17" with a count of 2 both give
    // "00017"; the second grows by three characters, not two.
    if (radix == 8 && text[0] == '0') rest = text + 1;
    return String((std::string(prefix) + zeros + rest).c_str());
}

// ---- BitSetBase: conversion -----------------------------------------------

bool BitSetBase::bitAt(int index) const {
    // Out-of-range indexes are legal here, as digitPath starts above the last bit when the top
    // group is incomplete. The negative test must precede the conversion to unsigned.
    if (index < 0 || unsigned(index) >= bitCount) return false;
    const unsigned char* bytes = getBits();
    if (bytes == nullptr) return false;
    return (bytes[index / 8] >> (index % 8)) & 1;
}

// Bits are shifted in from the top, so bits 1, 0, 1 from `top` downwards give 5. A `count` of up
// to 32 fits the value, and its 8 hex digits plus the terminator fill the 9 bytes allowed to
// snprintf.
int BitSetBase::makeDigit(char* out, int top, int count) const {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | (bitAt(top - i) ? 1u : 0u);
    return std::snprintf(out, 9, "%x", value);
}

// Gives exactly bitCount characters, highest bit first and without a prefix. Besides being the
// radix 2 text, this is the input that toString hands to DecimalRepresentation.
String BitSetBase::binaryDigits() const {
    std::string digits;
    digits.reserve(bitCount);
    for (int i = int(bitCount) - 1; i >= 0; --i) digits.push_back(bitAt(i) ? '1' : '0');
    return String(digits.c_str());
}

// Packs the bytes into one 64-bit value, has it printed, then fits the text to the set's size. The
// set must have at most 8 bytes, which toString checks before calling; more would make the shifts
// below invalid.
String BitSetBase::numberPath(int radix, bool signedPrint,
                              DataRepresentationOptions::EndianessInfo endianess,
                              bool removeZeroes) const {
    const unsigned n = impl::bitBytes(bitCount);
    const bool bigEndian = endianess == DataRepresentationOptions::BigEndian;
    const unsigned char* bytes = getBits();
    uint64_t value = 0;
    for (unsigned i = 0; i < n && bytes != nullptr; ++i) {
        unsigned b = bytes[i];
        if (i == n - 1 && bitCount % 8 != 0) b &= (1u << (bitCount % 8)) - 1;  // bits past the end
        // Bytes 0x12, 0x34 pack to 0x3412 in little-endian order, which NotSet also uses, and to
        // 0x1234000000000000 in big-endian order, where byte 0 lands at the top of the 64 bits.
        value |= uint64_t(b) << (8 * (bigEndian ? 7 - i : i));
    }
    // In decimal, print the big-endian value of the n bytes rather than that
    // value shifted to the top of 64 bits.
    if (radix == 10 && bigEndian && n < 8) value >>= 8 * (8 - n);

    char buffer[StringUtilities::NUMBER_BUFFER_SIZE];
    StringUtilities::numberToString(static_cast<long long>(value), int(bitCount), radix, buffer,
                                    !signedPrint);
    String text(buffer);
    // Decimal text is not fitted to a byte length, and 64 big-endian bits fill the whole value, so
    // there are no padding bytes at the low end to cut off.
    if (radix == 10 || (bigEndian && bitCount >= 64))
        return removeZeroes ? removeLeadingZeroes(text, radix) : text;

    // Fit the text to the expected length E of n bytes; W is the number of
    // digits a big-endian text is short of a whole group.
    const int length = int(text.length());
    // The expected length includes the prefix: in hex, 2 bytes take 2 * 2 + 2 = 6 characters.
    int expected = 0;
    int cut = 0;
    if (radix == 8) {
        expected = 3 * int(n) + 1;
        cut = 12 - (length - 1) % 12;
    } else if (radix == 16) {
        expected = 2 * int(n) + 2;
        // For the single big-endian byte 0x0b, a text of "0xb00000000000000" has 15 digits, so cut
        // is 8 - 7 = 1. With 4 characters expected, the code below keeps 3, "0xb", and puts the
        // one missing zero back to give "0x0b".
        cut = 8 - (length - 2) % 8;
    }
    // A hex text whose digit count is a multiple of 8 computes 8 above, although no digit is
    // missing.
    if (cut < 0 || cut == 8) cut = 0;

    if (length == expected) return removeZeroes ? removeLeadingZeroes(text, radix) : text;
    // A short text is filled up in front: "0x5" for a 16-bit set has 3 of 6 characters and becomes
    // "0x0005".
    if (length < expected)
        return removeZeroes ? removeLeadingZeroes(text, radix)
                            : addZeroes(text, unsigned(expected - length), radix, true);
    if (!bigEndian) return removeZeroes ? removeLeadingZeroes(text, radix) : text;
    int keep = expected - cut;
    if (keep < 0) keep = 0;
    String head(text.c_str(), unsigned(keep));
    return removeZeroes ? removeLeadingZeroes(head, radix)
                        : addZeroes(head, unsigned(cut), radix, true);
}

// Builds the text digit by digit from the stored bits, so it has no size limit and takes no
// account of the byte order option.
String BitSetBase::digitPath(int radix, bool removeZeroes) const {
    const int group = radix == 8 ? 3 : 4;
    int top = int(bitCount) - 1;
    while ((top + 1) % group != 0) ++top;
    std::string text(impl::prefixOf(radix));
    char digit[9];
    for (; top >= 0; top -= group) {
        makeDigit(digit, top, group);
        text += digit;
    }
    return removeZeroes ? removeLeadingZeroes(text.c_str(), radix) : String(text.c_str());
}

String BitSetBase::toString(int radix, bool isSigned,
                            DataRepresentationOptions::EndianessInfo endianess,
                            bool removeZeroes) const {
    const bool signedPrint = signedness == 0 ? isSigned : signedness == 1;
    if (bitCount == 0) return String("");
    if (radix == 2) {
        String digits = binaryDigits();
        return removeZeroes ? removeLeadingZeroes(digits, 2) : digits;
    }
    const unsigned n = impl::bitBytes(bitCount);
    // numberPath can hold only 8 bytes. Longer sets, and signed sets in decimal or octal, go on to
    // the routes below, which do not receive `endianess`.
    if (n <= 8 && (!signedPrint || radix == 16))
        return numberPath(radix, signedPrint, endianess, removeZeroes);
    if (radix == 10)
        return DecimalRepresentation(binaryDigits(), false, signedPrint).getDecimalValue();
    if (radix == 8 || radix == 16) return digitPath(radix, removeZeroes);
    return String("");
}

String BitSetBase::toString(int radix, bool isSigned, unsigned width) const {
    // The options are read once per call and handed to each conversion below, so the padding and
    // all chunks of one text follow the same setting.
    const DataRepresentationOptions* options = DataRepresentationOptions::singleton();
    const DataRepresentationOptions::EndianessInfo endianess = options->endianess;
    const bool removeZeroes = options->removeLeadingZeroes;
    if (width > 2048 || radix == 10 || width == 0 || width == bitCount)
        return toString(radix, isSigned, endianess, removeZeroes);

    // Sizes are compared in whole bytes. A 12-bit set in a 16-bit field therefore is not padded
    // here but printed further down as a single 16-bit chunk.
    const unsigned have = impl::bitBytes(bitCount);
    const unsigned field = impl::bitBytes(width);
    if (have < field) {
        String text = toString(radix, isSigned, endianess, removeZeroes);
        if (removeZeroes) return text;
        unsigned missing = field - have;
        unsigned zeros = radix == 2    ? 8 * missing
                         : radix == 16 ? 2 * missing
                         : radix == 8  ? 3 * missing
                                       : 0;
        // Leading whatever the byte order: the value stays the number it is
        // (a byte 0x0b in a 32-bit field is 0x0000000b, never 0x0b000000).
        return addZeroes(text, zeros, radix, true);
    }

    // Chunks of `field` bytes over a copy whose bits past the end are 0.
    std::vector<unsigned char> bytes(have, 0);
    // A chunk covers whole bytes, so stray bits after the last valid one would fall inside its bit
    // count and be printed; copying bit by bit leaves them out.
    for (unsigned i = 0; i < bitCount; ++i)
        if (bitAt(int(i))) bytes[i / 8] |= (unsigned char)(1u << (i % 8));
    std::string text;
    // A width of 0 has returned already, so `field` is at least 1. With 80 bits and a width of 32,
    // have is 10 and field is 4: two 4-byte chunks and a rest of 2 bytes, printed as a 16-bit
    // chunk.
    const unsigned chunks = have / field;
    for (unsigned c = 0; c < chunks; ++c) {
        if (c != 0) text += "_";
        BitSetWrapper chunk(8 * field, &bytes[c * field]);
        text += chunk.toString(radix, isSigned, endianess, removeZeroes).c_str();
    }
    const unsigned rest = have - chunks * field;
    if (rest != 0) {
        BitSetWrapper chunk(8 * rest, &bytes[chunks * field]);
        // At least one full chunk precedes the rest, because have >= field here, so the separator
        // needs no test.
        text += "_";
        text += chunk.toString(radix, isSigned, endianess, removeZeroes).c_str();
    }
    return String(text.c_str());
}

// ---- BitSet -------------------------------------------------------------

BitSet::BitSet(unsigned count, long long value) : BitSetBase(count > 64 ? 64 : count, 0) {
    // Sized from the member, which the base constructor has already cut to 64, and not from
    // `count`. The same cut keeps the shift below under 64. A value of -1 with 4 bits stores 0x0f.
    bits = impl::allocateZeroed(impl::bitBytes(bitCount));
    for (unsigned i = 0; i < bitCount; ++i)
        if ((static_cast<unsigned long long>(value) >> i) & 1)
            bits[i / 8] |= (unsigned char)(1u << (i % 8));
}

BitSet::BitSet(const BitSet& other)
    : BitSetBase(other.bitCount, other.signedness),
      bits(impl::copyBytes(other.bits, impl::bitBytes(other.bitCount))) {}

BitSet::BitSet(BitSet&& other) noexcept
    : BitSetBase(other.bitCount, other.signedness), bits(other.bits) {
    // The count has to be cleared along with the pointer, since setBit tests only the count before
    // it writes through `bits`.
    other.bits = nullptr;
    other.bitCount = 0;
}

BitSet& BitSet::operator=(const BitSet& other) {
    if (this == &other) return *this;
    // The copy is made before the old bytes are freed, so a failed allocation leaves this set
    // unchanged.
    unsigned char* copy = impl::copyBytes(other.bits, impl::bitBytes(other.bitCount));
    std::free(bits);
    bits = copy;
    bitCount = other.bitCount;
    signedness = other.signedness;
    return *this;
}

BitSet& BitSet::operator=(BitSet&& other) noexcept {
    // Needed for correctness, not just speed: without it, a self-move would free the bytes and
    // then lose the pointer and count.
    if (this == &other) return *this;
    std::free(bits);
    bits = other.bits;
    bitCount = other.bitCount;
    signedness = other.signedness;
    other.bits = nullptr;
    other.bitCount = 0;
    return *this;
}

BitSet::~BitSet() { std::free(bits); }

// Old contents are not carried over, and pointers obtained earlier from getBits or getMutableBits
// are invalid afterwards.
void BitSet::init(unsigned count) {
    unsigned char* fresh = impl::allocateZeroed(impl::bitBytes(count));
    std::free(bits);
    bits = fresh;
    bitCount = count;
}

void BitSet::setBit(unsigned index, bool value) {
    if (index >= bitCount) return;
    unsigned char mask = (unsigned char)(1u << (index % 8));
    if (value) {
        bits[index / 8] |= mask;
    } else {
        bits[index / 8] &= (unsigned char)~mask;
    }
}

// Whole bytes are compared, including the unused high bits of the last one. The constructor and
// setBit leave those at 0; code that fills bytes through getMutableBits must do the same for equal
// sets to compare equal.
bool BitSet::operator==(const BitSet& other) const {
    if (bitCount != other.bitCount) return false;
    if (bitCount == 0) return true;
    return std::memcmp(bits, other.bits, impl::bitBytes(bitCount)) == 0;
}

// ---- ScLogicSet -----------------------------------------------------------

ScLogicSet::ScLogicSet(unsigned count)
    : valueCount(count), values(impl::allocateZeroed(impl::logicBytes(count))) {}

ScLogicSet::ScLogicSet(const ScLogicSet& other)
    : valueCount(other.valueCount),
      values(impl::copyBytes(other.values, impl::logicBytes(other.valueCount))) {}

ScLogicSet::ScLogicSet(ScLogicSet&& other) noexcept
    : valueCount(other.valueCount), values(other.values) {
    other.values = nullptr;
    other.valueCount = 0;
}

ScLogicSet& ScLogicSet::operator=(const ScLogicSet& other) {
    if (this == &other) return *this;
    // As in BitSet, allocation comes first so that a failure leaves the old values in place.
    unsigned char* copy = impl::copyBytes(other.values, impl::logicBytes(other.valueCount));
    std::free(values);
    values = copy;
    valueCount = other.valueCount;
    return *this;
}

ScLogicSet& ScLogicSet::operator=(ScLogicSet&& other) noexcept {
    if (this == &other) return *this;
    std::free(values);
    values = other.values;
    valueCount = other.valueCount;
    other.values = nullptr;
    other.valueCount = 0;
    return *this;
}

ScLogicSet::~ScLogicSet() { std::free(values); }

ScLogicSet::Value ScLogicSet::getValue(unsigned index) const {
    if (index >= valueCount) return Value_0;
    // Four values share a byte: value 5 sits in byte 1, shifted by 2.
    return Value((values[index / 4] >> (2 * (index % 4))) & 3);
}

void ScLogicSet::setValue(unsigned index, Value value) {
    if (index >= valueCount) return;
    unsigned shift = 2 * (index % 4);
    unsigned char& byte = values[index / 4];
    // Both bits are cleared before the new code is merged in; otherwise writing 1 over an X (3)
    // would leave 3.
    byte = (unsigned char)((byte & ~(3u << shift)) | ((unsigned(value) & 3u) << shift));
}

char ScLogicSet::valueToChar(Value value) { return "01ZX"[unsigned(value) & 3]; }

char ScLogicSet::valuesToChar(const Value* v, int n) {
    if (n <= 0) return '0';
    bool sawZ = false;
    unsigned digit = 0;
    for (int i = n - 1; i >= 0; --i) {
        // X ends the scan at once while Z is only remembered, so an X at a lower index still wins
        // over a Z seen earlier.
        if (v[i] == Value_X) return 'X';
        if (v[i] == Value_Z) sawZ = true;
        digit = (digit << 1) | (unsigned(v[i]) & 1);
    }
    if (sawZ) return 'Z';
    return digit <= 9 ? char('0' + digit) : char('A' + digit - 10);
}

// Relies on the enum order, in which the codes of Z and X are the two highest.
bool ScLogicSet::isNumber() const {
    for (unsigned i = 0; i < valueCount; ++i)
        if (getValue(i) >= Value_Z) return false;
    return true;
}

long long ScLogicSet::getNumber() const {
    unsigned long long number = 0;
    // Values 1, 0, 1 from the top build up as 1, 2, 5. Testing before decrementing lets the
    // unsigned index reach 0 without wrapping.
    for (unsigned i = valueCount; i-- > 0;) number = number * 2 + unsigned(getValue(i));
    return static_cast<long long>(number);
}

String ScLogicSet::toString(int radix, bool isSigned) const {
    if (valueCount == 0) return String("");
    std::string characters;
    characters.reserve(valueCount);
    for (unsigned i = valueCount; i-- > 0;) characters.push_back(valueToChar(getValue(i)));
    if (!isNumber() || (radix != 10 && radix != 16 && radix != 8))
        return String(characters.c_str());

    if (radix == 10) {
        // getNumber keeps only the low 64 bits, so longer sets are converted from their binary
        // characters.
        if (valueCount > 64)
            return DecimalRepresentation(characters.c_str(), false, isSigned).getDecimalValue();
        unsigned long long number = static_cast<unsigned long long>(getNumber());
        StringBuffer buffer;
        FormattedOutputStream out(&buffer, IntFormat::decimal);
        // Four values 1011 are 11 unsigned; the top one is set, so all bits from 4 upwards are
        // filled and -5 is printed. A set of 64 values already has its sign in the top bit, and
        // shifting by 64 would be undefined.
        if (isSigned) {
            // Two's complement of all values: the top value is the sign.
            if (valueCount < 64 && ((number >> (valueCount - 1)) & 1))
                number |= ~0ull << valueCount;
            out << static_cast<long long>(number);
        } else {
            out << number;
        }
        return buffer;
    }

    const unsigned group = radix == 16 ? 4 : 3;
    std::string text;
    Value digits[4];
    // The leftover values go into the first digit: 10 values in hex are split 2, 4, 4. An exact
    // multiple must start with a full group, as a size of 0 would print an extra '0' in front.
    unsigned first = valueCount % group == 0 ? group : valueCount % group;
    for (unsigned top = valueCount, size = first; top > 0; top -= size, size = group) {
        for (unsigned k = 0; k < size; ++k) digits[k] = getValue(top - size + k);
        text.push_back(valuesToChar(digits, int(size)));
    }
    return String(text.c_str());
}

bool ScLogicSet::operator==(const ScLogicSet& other) const {
    if (valueCount != other.valueCount) return false;
    if (valueCount == 0) return true;
    return std::memcmp(values, other.values, impl::logicBytes(valueCount)) == 0;
}

}  // namespace _jyx_telva_utl
