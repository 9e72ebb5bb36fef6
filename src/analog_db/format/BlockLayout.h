// Summary items and block layouts of the analysis database's summary trees.
//
// A track is a tree of blocks of up to 256 items. A leaf block holds the
// track's items; an internal block one summary item per child block. Each
// block is stored once, compressed as its own zlib stream, and is read back by
// inflating it into a larger in-memory form in which every internal node of
// the block's heap (analog_db/format/Details.h) can give back the summaries of both
// of its children (analog_db/format/BlockInflator.h). Byte order little-endian;
// 64-bit integers and long doubles 4-byte aligned; a long double is the x87
// value in 12 bytes (analog_db/format/StoredValues.h). Every size, offset and padding
// byte below belongs to the file format. Attribute tracks exist for fifteen
// value types T (widths: bool and the chars 1, the shorts 2, int, unsigned
// int, long, unsigned long and float 4, the long longs and double 8, long
// double 12).
//
// ATTRIBUTE INTERNAL ITEM (AttributeInternalDataItem, the summary of a
// subtree and the item of an internal block):
//   0 startTime u64 | 8 blockAddress u64 | 16 valueSum | 28 integral |
//   40 squareIntegral (extended) | 52 maximum T | minimum T | itemCount (ext.)
// clang-format off
//   T width      minimum  itemCount  size
//   1            53       56         68
//   2            54       56         68
//   4            56       60         72
//   8            60       68         80
//   12           64       76         88
// clang-format on
//
// SOCKET ITEMS. Leaf (SocketDataItem, 32 bytes): 0 startTime u64, 8 duration
// u64, 16 busyTime u64, 24 byteCount u32, 28 count u32. Internal
// (SocketInternalDataItem, 108 bytes): 0 startTime u64, 8 blockAddress u64,
// 16 durationSum, 28 byteSum, 40 itemCount, 52 busySum (extended), 64
// lastEndTime u64 (builder only), 72 maximumDuration u64, 80 maximumCount
// u32, 84 maximumByteRate, 96 maximumItemRate (extended).
//
// STORED BLOCK HEAD (every kind): 0 timeLength[256] u64 (slot j's time
// length; entries at and after n are not meaningful), 2048 blockClass u32
// (SpiceIndex of the block's stored class), 2052 itemCount n u16 (at most 256).
//
// STORED ATTRIBUTE LEAF BLOCK (AttributePrimaryData), after the head:
// clang-format off
//   T slots                              from   size
//   8-bit values (bool, chars)           2054   2312
//   16-bit values (shorts)               2054   2568
//   compact codes (32- and 64-bit ints)  2054   2568
//   32-bit floats (float, double, ld)    2056   3080
// clang-format on
// The writers fill the slots so that the decoded values summed from the start
// of the block follow the running sum of the exact values; a reader takes the
// decoded slot as the item's value.
//
// STORED INTERNAL BLOCK, every kind: 2054 padding (2 bytes), 2056
// childAddress[256] u64, 4104 childClass u32 (SpiceIndex of all children).
// Attribute (AttributeInternalPrimaryData), then per child j: 4108
// valueSum[256], 7180 integral[256], 10252 squareIntegral[256], 13324
// itemCount[256] (extended each), 16396 maximum[256], then minimum[256] in
// the slot format of T:
//   8-bit: minimum 16652, size 16908    16-bit and compact: 16908, 17420
//   float slots: 17420, 18444
// Socket leaf (SocketPrimaryData): 2056 duration[256] u64, 4104
// busyTime[256] u64, 6152 byteCount[256] u32, 7176 count[256] u32; 8200.
// Socket internal (SocketInternalPrimaryData), per child: sum codes of
// durationSum at 4108 (word) and 4620 (byte), byteSum 4876/5388, itemCount
// 5644/6156, busySum 6412/6924; 7180 maximumDuration[256] u64; 9228
// maximumByteRate[256], 12300 maximumItemRate[256] (extended); 15372
// maximumCount[256] u32; 16396.
//
// VALUE CODES.
//  - Compact code (16 bits): low byte bit 7 the sign, bits 0-6 an exponent e;
//    high byte a mantissa m. The magnitude is m when e is 0, else
//    (256 + m) * 2^(e - 8); a set sign bit negates it. Writers use e = 0 or
//    8 <= e <= the type's top bit. The decoded value has the width of T.
//  - Socket sum code (a signed 16-bit word w and a byte b): w = 1 is 0;
//    otherwise (1 + (b & 127) / 128) * 2^(w >> 1, arithmetic), negated when
//    bit 7 of b is set.
//
// INFLATED BLOCKS. BlockData, every kind: 0 leftLength[255] u64 (internal
// node k at entry k - 1: the time length of k's left subtree, or of its whole
// subtree when its right child is inactive), 2040 blockClass u32, 2044
// itemCount u16. A node k stores for every sum its LEFT subtree's value; for
// every maximum the smaller of its two children's maxima (the loser) and a
// from-left bit, 1 when the node's maximum comes from its left child; for
// every minimum the larger of the children's minima and a bit likewise. Ties
// go to the right child (bit 0); a node without a right subtree stores its
// only child's summary with both bits 1. Bits: node k is bit (k - 1) % 8 of
// byte (k - 1) / 8 of a 32-byte set.
//
// Attribute (AttributeBlockData), arrays over nodes 1 to 255, in order:
// maximumLoser T, maximumFromLeft bits, minimumLoser T, minimumFromLeft bits,
// 6184 reserved bytes, valueSum, 3060 reserved bytes, integral,
// squareIntegral, itemCount (extended each):
// clang-format off
//   width  maxLoser maxBits minLoser minBits valueSum integral square count size
//   1      2046     2301    2333     2588    8804     14924    17984  21044 24104
//   2      2046     2556    2588     3098    9316     15436    18496  21556 24616
//   4      2048     3068    3100     4120    10336    16456    19516  22576 25636
//   8      2048     4088    4120     6160    12376    18496    21556  24616 27676
//   12     2048     5108    5140     8200    14416    20536    23596  26656 29716
// clang-format on
// Socket (SocketBlockData, 23596 bytes): 2048 left durationSum, 5108 left
// byteSum, 8168 left itemCount (extended); 11228 maximumDuration loser u64,
// 13268 its bits; 13300 maximumByteRate loser (ext.), 16360 its bits; 16392
// maximumItemRate loser (ext.), 19452 its bits; 19484 left busySum (ext.);
// 22544 maximumCount loser u32, 23564 its bits. No minima; no lastEndTime.
// Internal blocks (GenericInternalBlockData): the leaf form, then
// InternalBlockData (2052 bytes: childAddress[256] u64 and childClass u32,
// copied from stored offset 2056): 26156 (1), 26668 (2), 27688 (4), 29728
// (8), 31768 (12), 25648 (socket).
#ifndef ANALOG_DB_FORMAT_BLOCKLAYOUT_H
#define ANALOG_DB_FORMAT_BLOCKLAYOUT_H

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "analog_db/format/Details.h"
#include "analog_db/format/StoredValues.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// A stored name made of fragments and the code letters of a value type:
// first, code, second, then (when given) code2 and third.
_jyx_telva_utl::String makeStoredName(const char* first, char code, const char* second,
                                      char code2 = 0, const char* third = nullptr);

// ---------------------------------------------------------------------------
// Value codes

// The value of compact code `code` at the width of V (an integer type). Codes
// that writers never make decode without fault: exponents 1 to 7 shift the
// magnitude right, exponents past the top bit drop the bits that do not fit.
template <class V>
inline V decodeCompactCode(uint16_t code) {
    static_assert(std::is_integral<V>::value, "compact codes hold integers");
    typedef typename std::make_unsigned<V>::type U;
    unsigned e = code & 0x7F;
    uint64_t m = code >> 8;
    uint64_t magnitude;
    if (e == 0)
        magnitude = m;
    else if (e < 8)
        magnitude = (256 + m) >> (8 - e);
    else if (e - 8 < 64)
        magnitude = (256 + m) << (e - 8);
    else
        magnitude = 0;
    U u = U(magnitude);
    if (code & 0x80) u = U(U(0) - u);
    return V(u);
}

// The value of the socket sum code (word, byte).
inline long double decodeSocketSum(int16_t word, uint8_t byte) {
    if (word == 1) return 0;
    int exponent = (int(word) - (int(word) & 1)) / 2;  // word >> 1, rounding down
    long double v = std::ldexp(1.0L + (byte & 127) / 128.0L, exponent);
    return (byte & 0x80) ? -v : v;
}

// ---------------------------------------------------------------------------
// Frames shared by every kind

// The head of a stored block.
struct StoredBlockHead {
    static constexpr uint32_t kTimeLengthOffset = 0;
    static constexpr uint32_t kBlockClassOffset = 2048;
    static constexpr uint32_t kItemCountOffset = 2052;
    static constexpr uint32_t kSize = 2054;  // where a kind's own fields may start

    static uint64_t getTimeLength(const unsigned char* block, unsigned j) {
        return stored::load<uint64_t>(block + kTimeLengthOffset + 8 * j);
    }
    static uint32_t getBlockClass(const unsigned char* block) {
        return stored::load<uint32_t>(block + kBlockClassOffset);
    }
    static uint16_t getItemCount(const unsigned char* block) {
        return stored::load<uint16_t>(block + kItemCountOffset);
    }
};

// The child references of a stored internal block.
struct StoredInternalFrame {
    static constexpr uint32_t kChildAddressOffset = 2056;
    static constexpr uint32_t kChildClassOffset = 4104;
    static constexpr uint32_t kSummaryOffset = 4108;
};

// The in-memory head of every inflated block.
class BlockData {
  public:
    static constexpr uint32_t kLeftLengthOffset = 0;
    static constexpr uint32_t kBlockClassOffset = 2040;
    static constexpr uint32_t kItemCountOffset = 2044;
    static constexpr uint32_t kSize = 2046;

    // Node k (1 to 255).
    static uint64_t getLeftLength(const unsigned char* block, unsigned k) {
        return stored::load<uint64_t>(block + kLeftLengthOffset + 8 * (k - 1));
    }
    static void setLeftLength(unsigned char* block, unsigned k, uint64_t length) {
        stored::store(block + kLeftLengthOffset + 8 * (k - 1), length);
    }
    static uint32_t getBlockClass(const unsigned char* block) {
        return stored::load<uint32_t>(block + kBlockClassOffset);
    }
    static uint16_t getItemCount(const unsigned char* block) {
        return stored::load<uint16_t>(block + kItemCountOffset);
    }

    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db9BlockDataE";
    }
};

// The child references of an inflated internal block, copied unchanged from
// stored offset 2056.
class InternalBlockData {
  public:
    static constexpr uint32_t kChildAddressOffset = 0;
    static constexpr uint32_t kChildClassOffset = 2048;
    static constexpr uint32_t kSize = 2052;

    static uint64_t getChildAddress(const unsigned char* record, unsigned j) {
        return stored::load<uint64_t>(record + kChildAddressOffset + 8 * j);
    }
    static uint32_t getChildClass(const unsigned char* record) {
        return stored::load<uint32_t>(record + kChildClassOffset);
    }

    static _jyx_telva_utl::String getStoredName() {
        return "N13_jyx_telva_v29analog_db17InternalBlockDataE";
    }
};

namespace impl {

// A set of 255 node bits (node k: bit (k - 1) % 8 of byte (k - 1) / 8).
struct NodeBits {
    static constexpr uint32_t kSize = 32;
    static bool get(const unsigned char* bits, unsigned k) {
        return (bits[(k - 1) / 8] >> ((k - 1) % 8)) & 1;
    }
    static void set(unsigned char* bits, unsigned k) {
        bits[(k - 1) / 8] |= uint8_t(1u << ((k - 1) % 8));
    }
    static void clear(unsigned char* bits, unsigned k) {
        bits[(k - 1) / 8] &= uint8_t(~(1u << ((k - 1) % 8)));
    }
};

// A sum of two merged subtrees: a NaN reads as 0; `nonNegative` quantities
// (counts, square integrals) are also kept from going below 0 by rounding.
inline long double mergeSum(long double a, long double b, bool nonNegative) {
    long double s = a + b;
    if (std::isnan(s)) return 0;
    if (nonNegative && s < 0) return 0;
    return s;
}

constexpr uint32_t slotWidth(SlotFormat f) {
    return f == SlotFormat::Byte ? 1 : f == SlotFormat::Float ? 4 : 2;
}

}  // namespace impl

// The in-memory summary records leave 4,294,967,295 in the block field of a
// merged summary: it summarises no stored block.
constexpr uint64_t kNoBlockAddress = 4294967295u;

// ---------------------------------------------------------------------------
// Attribute tracks

// The parameters of an attribute track of value type T.
template <class T>
struct AttributeTreeParams {
    typedef T Type;
    typedef ValueType<T> Traits;
    typedef typename Traits::Value Value;
};

// The items and block layouts of attribute tracks of AttributeTreeParams<T>.
template <class P>
class AttributeTrack {
  public:
    typedef typename P::Type Type;
    typedef typename P::Value Value;
    typedef typename P::Traits Traits;
    static constexpr uint32_t kWidth = Traits::kWidth;
    static constexpr uint32_t kSlotWidth = impl::slotWidth(Traits::kSlot);

    // A value held in one slot of a stored block (the slot format of T).
    static Value decodeSlot(const unsigned char* slot) {
        if constexpr (Traits::kSlot == SlotFormat::Compact) {
            return decodeCompactCode<Value>(stored::load<uint16_t>(slot));
        } else if constexpr (Traits::kSlot == SlotFormat::Float) {
            return Value(stored::load<float>(slot));
        } else {
            return loadValue<Type>(slot);
        }
    }

    // The summary of a subtree, in memory; `load` and `store` move it from
    // and to its stored layout (file comment).
    struct AttributeInternalDataItem {
        static constexpr uint32_t kStartTimeOffset = 0;
        static constexpr uint32_t kBlockAddressOffset = 8;
        static constexpr uint32_t kValueSumOffset = 16;
        static constexpr uint32_t kIntegralOffset = 28;
        static constexpr uint32_t kSquareIntegralOffset = 40;
        static constexpr uint32_t kMaximumOffset = 52;
        static constexpr uint32_t kMinimumOffset = stored::align(kMaximumOffset + kWidth, kWidth);
        static constexpr uint32_t kItemCountOffset = stored::align(kMinimumOffset + kWidth, 4);
        static constexpr uint32_t kSize = kItemCountOffset + stored::kExtendedSize;

        uint64_t startTime = 0;
        uint64_t blockAddress = 0;
        long double valueSum = 0;
        long double integral = 0;
        long double squareIntegral = 0;
        Value maximum = Value();
        Value minimum = Value();
        long double itemCount = 0;

        static AttributeInternalDataItem load(const unsigned char* p) {
            AttributeInternalDataItem item;
            item.startTime = stored::load<uint64_t>(p + kStartTimeOffset);
            item.blockAddress = stored::load<uint64_t>(p + kBlockAddressOffset);
            item.valueSum = stored::loadExtended(p + kValueSumOffset);
            item.integral = stored::loadExtended(p + kIntegralOffset);
            item.squareIntegral = stored::loadExtended(p + kSquareIntegralOffset);
            item.maximum = loadValue<Type>(p + kMaximumOffset);
            item.minimum = loadValue<Type>(p + kMinimumOffset);
            item.itemCount = stored::loadExtended(p + kItemCountOffset);
            return item;
        }
        // Writes every field; padding bytes are left as they are.
        void store(unsigned char* p) const {
            stored::store(p + kStartTimeOffset, startTime);
            stored::store(p + kBlockAddressOffset, blockAddress);
            stored::storeExtended(p + kValueSumOffset, valueSum);
            stored::storeExtended(p + kIntegralOffset, integral);
            stored::storeExtended(p + kSquareIntegralOffset, squareIntegral);
            storeValue<Type>(p + kMaximumOffset, maximum);
            storeValue<Type>(p + kMinimumOffset, minimum);
            stored::storeExtended(p + kItemCountOffset, itemCount);
        }
    };

    // The stored leaf block.
    struct AttributePrimaryData {
        static constexpr uint32_t kValueOffset = Traits::kSlot == SlotFormat::Float ? 2056 : 2054;
        static constexpr uint32_t kSize = stored::align(kValueOffset + 256 * kSlotWidth, 4);

        // The stored name of the inflator of these blocks.
        static _jyx_telva_utl::String getInflatorStoredName() {
            return makeStoredName(
                "N13_jyx_telva_v29analog_db20GenericBlockInflatorINS0_14AttributeTrackINS0_"
                "19AttributeTreeParamsI",
                Traits::kCode,
                "EEE20AttributePrimaryDataENS5_18AttributeBlockDataENS5_"
                "25AttributeInternalDataItemEEE");
        }

        static Value getValue(const unsigned char* block, unsigned j) {
            return decodeSlot(block + kValueOffset + kSlotWidth * j);
        }
        // The summary of leaf slot j: its value over its time length.
        static AttributeInternalDataItem readSlot(const unsigned char* block, unsigned j) {
            Value v = getValue(block, j);
            long double value = static_cast<long double>(v);
            long double length = static_cast<long double>(StoredBlockHead::getTimeLength(block, j));
            AttributeInternalDataItem item;
            item.startTime = 0;
            item.blockAddress = kNoBlockAddress;
            item.valueSum = value;
            item.integral = value * length;
            item.squareIntegral = value * value * length;
            item.maximum = v;
            item.minimum = v;
            item.itemCount = 1;
            return item;
        }
    };

    // The stored internal block.
    struct AttributeInternalPrimaryData {
        static constexpr uint32_t kChildAddressOffset = StoredInternalFrame::kChildAddressOffset;
        static constexpr uint32_t kChildClassOffset = StoredInternalFrame::kChildClassOffset;
        static constexpr uint32_t kValueSumOffset = 4108;
        static constexpr uint32_t kIntegralOffset = 7180;
        static constexpr uint32_t kSquareIntegralOffset = 10252;
        static constexpr uint32_t kItemCountOffset = 13324;
        static constexpr uint32_t kMaximumOffset = 16396;
        static constexpr uint32_t kMinimumOffset = kMaximumOffset + 256 * kSlotWidth;
        static constexpr uint32_t kSize = stored::align(kMinimumOffset + 256 * kSlotWidth, 4);

        // The stored name of the inflator of these blocks.
        static _jyx_telva_utl::String getInflatorStoredName() {
            return makeStoredName(
                "N13_jyx_telva_v29analog_db28GenericInternalBlockInflatorINS0_"
                "20GenericBlockInflatorINS0_14AttributeTrackINS0_19AttributeTreeParamsI",
                Traits::kCode,
                "EEE28AttributeInternalPrimaryDataENS0_24GenericInternalBlockDataINS6_"
                "18AttributeBlockDataEEENS6_25AttributeInternalDataItemEEEEE");
        }

        // The summary of child j as the block records it.
        static AttributeInternalDataItem readSlot(const unsigned char* block, unsigned j) {
            AttributeInternalDataItem item;
            item.startTime = 0;
            item.blockAddress = kNoBlockAddress;
            item.valueSum = stored::loadExtended(block + kValueSumOffset + 12 * j);
            item.integral = stored::loadExtended(block + kIntegralOffset + 12 * j);
            item.squareIntegral = stored::loadExtended(block + kSquareIntegralOffset + 12 * j);
            item.itemCount = stored::loadExtended(block + kItemCountOffset + 12 * j);
            item.maximum = decodeSlot(block + kMaximumOffset + kSlotWidth * j);
            item.minimum = decodeSlot(block + kMinimumOffset + kSlotWidth * j);
            return item;
        }
    };

    // The inflated block (file comment) and the merges that fill its nodes.
    struct AttributeBlockData {
        static constexpr uint32_t kMaximumLoserOffset = stored::align(BlockData::kSize, kWidth);
        static constexpr uint32_t kMaximumFromLeftOffset = kMaximumLoserOffset + 255 * kWidth;
        static constexpr uint32_t kMinimumLoserOffset =
            stored::align(kMaximumFromLeftOffset + impl::NodeBits::kSize, kWidth);
        static constexpr uint32_t kMinimumFromLeftOffset = kMinimumLoserOffset + 255 * kWidth;
        static constexpr uint32_t kValueSumOffset =
            stored::align(kMinimumFromLeftOffset + impl::NodeBits::kSize + 6184, 4);
        static constexpr uint32_t kIntegralOffset = kValueSumOffset + 2 * 255 * 12;
        static constexpr uint32_t kSquareIntegralOffset = kIntegralOffset + 255 * 12;
        static constexpr uint32_t kItemCountOffset = kSquareIntegralOffset + 255 * 12;
        static constexpr uint32_t kSize = kItemCountOffset + 255 * 12;

        // Node k's fields (k from 1 to 255).
        static Value getMaximumLoser(const unsigned char* b, unsigned k) {
            return loadValue<Type>(b + kMaximumLoserOffset + kWidth * (k - 1));
        }
        static Value getMinimumLoser(const unsigned char* b, unsigned k) {
            return loadValue<Type>(b + kMinimumLoserOffset + kWidth * (k - 1));
        }
        static bool isMaximumFromLeft(const unsigned char* b, unsigned k) {
            return impl::NodeBits::get(b + kMaximumFromLeftOffset, k);
        }
        static bool isMinimumFromLeft(const unsigned char* b, unsigned k) {
            return impl::NodeBits::get(b + kMinimumFromLeftOffset, k);
        }
        static long double getValueSum(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kValueSumOffset + 12 * (k - 1));
        }
        static long double getIntegral(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kIntegralOffset + 12 * (k - 1));
        }
        static long double getSquareIntegral(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kSquareIntegralOffset + 12 * (k - 1));
        }
        static long double getItemCount(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kItemCountOffset + 12 * (k - 1));
        }

        // Stores the summary of node p's left child into p: its sums, its
        // maximum and minimum as p's losers, both from-left bits set.
        static void restoreLeftChild(unsigned char* b, unsigned p,
                                     const AttributeInternalDataItem& left) {
            unsigned i = p - 1;
            stored::storeExtended(b + kValueSumOffset + 12 * i, left.valueSum);
            stored::storeExtended(b + kIntegralOffset + 12 * i, left.integral);
            stored::storeExtended(b + kSquareIntegralOffset + 12 * i, left.squareIntegral);
            stored::storeExtended(b + kItemCountOffset + 12 * i, left.itemCount);
            storeValue<Type>(b + kMaximumLoserOffset + kWidth * i, left.maximum);
            storeValue<Type>(b + kMinimumLoserOffset + kWidth * i, left.minimum);
            impl::NodeBits::set(b + kMaximumFromLeftOffset, p);
            impl::NodeBits::set(b + kMinimumFromLeftOffset, p);
        }

        // Merges the summary of node p's right child with the left side that
        // p holds: p keeps the losers and bits, and the result is p's whole
        // summary. Ties go to the right child. Sums are not clamped: a signed
        // track keeps its sign; only a NaN reads as 0, and the count and the
        // square integral are kept from going below 0.
        static AttributeInternalDataItem restoreRightChild(unsigned char* b, unsigned p,
                                                           const AttributeInternalDataItem& right) {
            unsigned i = p - 1;
            AttributeInternalDataItem result;
            result.startTime = 0;
            result.blockAddress = kNoBlockAddress;

            unsigned char* maxLoser = b + kMaximumLoserOffset + kWidth * i;
            Value leftMaximum = loadValue<Type>(maxLoser);
            if (right.maximum >= leftMaximum) {
                impl::NodeBits::clear(b + kMaximumFromLeftOffset, p);
                result.maximum = right.maximum;
            } else {
                storeValue<Type>(maxLoser, right.maximum);
                result.maximum = leftMaximum;
            }

            unsigned char* minLoser = b + kMinimumLoserOffset + kWidth * i;
            Value leftMinimum = loadValue<Type>(minLoser);
            if (right.minimum <= leftMinimum) {
                impl::NodeBits::clear(b + kMinimumFromLeftOffset, p);
                result.minimum = right.minimum;
            } else {
                storeValue<Type>(minLoser, right.minimum);
                result.minimum = leftMinimum;
            }

            result.valueSum = impl::mergeSum(
                right.valueSum, stored::loadExtended(b + kValueSumOffset + 12 * i), false);
            result.integral = impl::mergeSum(
                right.integral, stored::loadExtended(b + kIntegralOffset + 12 * i), false);
            result.squareIntegral =
                impl::mergeSum(right.squareIntegral,
                               stored::loadExtended(b + kSquareIntegralOffset + 12 * i), true);
            result.itemCount = impl::mergeSum(
                right.itemCount, stored::loadExtended(b + kItemCountOffset + 12 * i), true);
            return result;
        }
    };

    // The reading side of these tracks (analog_db/read/AttributeReader.h).
    struct AttributeSegmentData;
    class AttributeTreeWalker;
    class AttributeReader;
    class AttributeReceiver;

    class AttributeTreeConstructor;
    // The leaf item, the tree builder and its levels (analog_db/build/AttributeBuilders.h).
    struct AttributeDataItem;
    class AttributeTreeBuilder;
    class AttributeLeafBlockBuilder;
    class AttributeInternalBlockBuilder;
};

// ---------------------------------------------------------------------------
// Socket tracks

class SocketTrack {
  public:
    // One transaction call as the builders receive it.
    struct SocketDataItem {
        static constexpr uint32_t kStartTimeOffset = 0;
        static constexpr uint32_t kDurationOffset = 8;
        static constexpr uint32_t kBusyTimeOffset = 16;
        static constexpr uint32_t kByteCountOffset = 24;
        static constexpr uint32_t kCountOffset = 28;
        static constexpr uint32_t kSize = 32;
    };

    // The summary of a subtree, in memory.
    struct SocketInternalDataItem {
        static constexpr uint32_t kStartTimeOffset = 0;
        static constexpr uint32_t kBlockAddressOffset = 8;
        static constexpr uint32_t kDurationSumOffset = 16;
        static constexpr uint32_t kByteSumOffset = 28;
        static constexpr uint32_t kItemCountOffset = 40;
        static constexpr uint32_t kBusySumOffset = 52;
        static constexpr uint32_t kLastEndTimeOffset = 64;
        static constexpr uint32_t kMaximumDurationOffset = 72;
        static constexpr uint32_t kMaximumCountOffset = 80;
        static constexpr uint32_t kMaximumByteRateOffset = 84;
        static constexpr uint32_t kMaximumItemRateOffset = 96;
        static constexpr uint32_t kSize = 108;

        uint64_t startTime = 0;
        uint64_t blockAddress = 0;
        long double durationSum = 0;
        long double byteSum = 0;
        long double itemCount = 0;
        long double busySum = 0;
        uint64_t lastEndTime = 0;
        uint64_t maximumDuration = 0;
        uint32_t maximumCount = 0;
        long double maximumByteRate = 0;
        long double maximumItemRate = 0;

        static SocketInternalDataItem load(const unsigned char* p);
        // Writes every field; padding bytes are left as they are.
        void store(unsigned char* p) const;
    };

    // The stored leaf block.
    struct SocketPrimaryData {
        static constexpr uint32_t kDurationOffset = 2056;
        static constexpr uint32_t kBusyTimeOffset = 4104;
        static constexpr uint32_t kByteCountOffset = 6152;
        static constexpr uint32_t kCountOffset = 7176;
        static constexpr uint32_t kSize = 8200;

        // The stored name of the inflator of these blocks.
        static _jyx_telva_utl::String getInflatorStoredName() {
            return "N13_jyx_telva_v29analog_db20GenericBlockInflatorINS0_11SocketTrack"
                   "17SocketPrimaryDataENS2_15SocketBlockDataENS2_22SocketInternalDataItemEEE";
        }

        // The summary of call j. A call that carries no data (byte count 0)
        // takes no part in the maxima, as in the builders; the rates of a
        // call of duration 0 are 0.
        static SocketInternalDataItem readSlot(const unsigned char* block, unsigned j);
    };

    // The stored internal block.
    struct SocketInternalPrimaryData {
        static constexpr uint32_t kChildAddressOffset = StoredInternalFrame::kChildAddressOffset;
        static constexpr uint32_t kChildClassOffset = StoredInternalFrame::kChildClassOffset;
        static constexpr uint32_t kDurationSumWordOffset = 4108;
        static constexpr uint32_t kDurationSumByteOffset = 4620;
        static constexpr uint32_t kByteSumWordOffset = 4876;
        static constexpr uint32_t kByteSumByteOffset = 5388;
        static constexpr uint32_t kItemCountWordOffset = 5644;
        static constexpr uint32_t kItemCountByteOffset = 6156;
        static constexpr uint32_t kBusySumWordOffset = 6412;
        static constexpr uint32_t kBusySumByteOffset = 6924;
        static constexpr uint32_t kMaximumDurationOffset = 7180;
        static constexpr uint32_t kMaximumByteRateOffset = 9228;
        static constexpr uint32_t kMaximumItemRateOffset = 12300;
        static constexpr uint32_t kMaximumCountOffset = 15372;
        static constexpr uint32_t kSize = 16396;

        // The stored name of the inflator of these blocks.
        static _jyx_telva_utl::String getInflatorStoredName() {
            return "N13_jyx_telva_v29analog_db28GenericInternalBlockInflatorINS0_"
                   "20GenericBlockInflatorINS0_11SocketTrack25SocketInternalPrimaryDataENS0_"
                   "24GenericInternalBlockDataINS3_15SocketBlockDataEEENS3_"
                   "22SocketInternalDataItemEEEEE";
        }

        // The summary of child j as the block records it.
        static SocketInternalDataItem readSlot(const unsigned char* block, unsigned j);
    };

    // The inflated block (file comment) and the merges that fill its nodes.
    struct SocketBlockData {
        static constexpr uint32_t kDurationSumOffset = 2048;
        static constexpr uint32_t kByteSumOffset = 5108;
        static constexpr uint32_t kItemCountOffset = 8168;
        static constexpr uint32_t kMaximumDurationOffset = 11228;
        static constexpr uint32_t kMaximumDurationFromLeftOffset = 13268;
        static constexpr uint32_t kMaximumByteRateOffset = 13300;
        static constexpr uint32_t kMaximumByteRateFromLeftOffset = 16360;
        static constexpr uint32_t kMaximumItemRateOffset = 16392;
        static constexpr uint32_t kMaximumItemRateFromLeftOffset = 19452;
        static constexpr uint32_t kBusySumOffset = 19484;
        static constexpr uint32_t kMaximumCountOffset = 22544;
        static constexpr uint32_t kMaximumCountFromLeftOffset = 23564;
        static constexpr uint32_t kSize = 23596;

        // Node k's fields (k from 1 to 255).
        static long double getDurationSum(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kDurationSumOffset + 12 * (k - 1));
        }
        static long double getByteSum(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kByteSumOffset + 12 * (k - 1));
        }
        static long double getItemCount(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kItemCountOffset + 12 * (k - 1));
        }
        static long double getBusySum(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kBusySumOffset + 12 * (k - 1));
        }
        static uint64_t getMaximumDuration(const unsigned char* b, unsigned k) {
            return stored::load<uint64_t>(b + kMaximumDurationOffset + 8 * (k - 1));
        }
        static long double getMaximumByteRate(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kMaximumByteRateOffset + 12 * (k - 1));
        }
        static long double getMaximumItemRate(const unsigned char* b, unsigned k) {
            return stored::loadExtended(b + kMaximumItemRateOffset + 12 * (k - 1));
        }
        static uint32_t getMaximumCount(const unsigned char* b, unsigned k) {
            return stored::load<uint32_t>(b + kMaximumCountOffset + 4 * (k - 1));
        }
        static bool isMaximumDurationFromLeft(const unsigned char* b, unsigned k) {
            return impl::NodeBits::get(b + kMaximumDurationFromLeftOffset, k);
        }
        static bool isMaximumByteRateFromLeft(const unsigned char* b, unsigned k) {
            return impl::NodeBits::get(b + kMaximumByteRateFromLeftOffset, k);
        }
        static bool isMaximumItemRateFromLeft(const unsigned char* b, unsigned k) {
            return impl::NodeBits::get(b + kMaximumItemRateFromLeftOffset, k);
        }
        static bool isMaximumCountFromLeft(const unsigned char* b, unsigned k) {
            return impl::NodeBits::get(b + kMaximumCountFromLeftOffset, k);
        }

        // Stores node p's left child's summary into p: its four sums, its
        // four maxima as losers, the four from-left bits set.
        static void restoreLeftChild(unsigned char* b, unsigned p,
                                     const SocketInternalDataItem& left);
        // Merges the right child's summary with p's left side; the result is
        // p's whole summary. Sums are not clamped; ties go to the right.
        static SocketInternalDataItem restoreRightChild(unsigned char* b, unsigned p,
                                                        const SocketInternalDataItem& right);
    };

    // The reading side of these tracks (analog_db/read/SocketReader.h).
    struct SocketSegmentData;
    class SocketTreeWalker;
    class SocketReader;
    class SocketReceiver;

    class SocketTreeConstructor;
    // The tree builder and its levels (analog_db/build/SocketBuilders.h), the
    // writers (analog_db/build/TreeWriters.h).
    class SocketTreeBuilder;
    class SocketLeafBlockBuilder;
    class SocketInternalBlockBuilder;
    class SocketCallWriter;
    class SocketWriter;
};

// An inflated internal block: the leaf form BD, then the child references.
template <class BD>
struct GenericInternalBlockData : BD {
    typedef BD LeafBlockData;
    static constexpr uint32_t kInternalBlockDataOffset = BD::kSize;
    static constexpr uint32_t kSize = BD::kSize + InternalBlockData::kSize;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_BLOCKLAYOUT_H
