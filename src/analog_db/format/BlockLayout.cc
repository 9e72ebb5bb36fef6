/*
 * Ties the stored block layouts to fixed numbers at compile time, and converts and merges the
 * summaries of socket tracks at run time. The static_asserts compare offsets the header derives
 * from type widths with literal values, so a change that moves a field stops the build. For
 * sockets, a readSlot method turns one stored slot into a summary item, and the restore methods
 * merge such items into the nodes of an inflated block. At a node with two children,
 * restoreLeftChild must run before restoreRightChild, which reads the sums, maxima and bits the
 * first call left in the block.
 */
#include "analog_db/format/BlockLayout.h"

#include <string>

namespace _jyx_telva_v2 {
namespace analog_db {

// first and second must not be null, as both go straight into a std::string. code2 and third are
// tested separately, so either can be left out without the other: "a", 'i', "b" alone gives "aib".
_jyx_telva_utl::String makeStoredName(const char* first, char code, const char* second, char code2,
                                      const char* third) {
    std::string name(first);
    name += code;
    name += second;
    if (code2 != 0) name += code2;
    if (third != nullptr) name += third;
    return _jyx_telva_utl::String(name.c_str());
}

// ---------------------------------------------------------------------------
// The sizes and offsets of the file format, checked against its tables.

namespace {

// Lets the checks below name a track by its value type alone.
template <class T>
using Track = AttributeTrack<AttributeTreeParams<T>>;

// Item offsets (minimum, itemCount, size) by value width.
template <class T, uint32_t minimum, uint32_t count, uint32_t size>
constexpr bool checkItem() {
    typedef typename Track<T>::AttributeInternalDataItem I;
    // The first four offsets are the same for every T because the fields of T's width start only
    // at 52; everything from the minimum on moves with the width.
    return I::kValueSumOffset == 16 && I::kIntegralOffset == 28 && I::kSquareIntegralOffset == 40 &&
           I::kMaximumOffset == 52 && I::kMinimumOffset == minimum &&
           I::kItemCountOffset == count && I::kSize == size;
}
// Width 1: the maximum is at 52 and the minimum at 53, the count rounds up from 54 to 56, and its
// 12 bytes end at 68.
static_assert(checkItem<bool, 53, 56, 68>() && checkItem<char, 53, 56, 68>() &&
                  checkItem<signed char, 53, 56, 68>() && checkItem<unsigned char, 53, 56, 68>(),
              "8-bit items");
// Width 2 needs no padding: 52 + 2 = 54, 54 + 2 = 56, 56 + 12 = 68.
static_assert(checkItem<short, 54, 56, 68>() && checkItem<unsigned short, 54, 56, 68>(),
              "16-bit items");
// StoredLong and StoredUnsignedLong belong in this row because the format gives them 4 bytes,
// whatever the width of long on the host.
static_assert(checkItem<int, 56, 60, 72>() && checkItem<unsigned int, 56, 60, 72>() &&
                  checkItem<StoredLong, 56, 60, 72>() &&
                  checkItem<StoredUnsignedLong, 56, 60, 72>() && checkItem<float, 56, 60, 72>(),
              "32-bit items");
// The minimum at 60 depends on 8-byte values being aligned to 4; natural alignment would push it
// to 64 and change the item size.
static_assert(checkItem<long long, 60, 68, 80>() && checkItem<unsigned long long, 60, 68, 80>() &&
                  checkItem<double, 60, 68, 80>(),
              "64-bit items");
// Holds only with a 12-byte long double: 52 + 12 = 64, 64 + 12 = 76, 76 + 12 = 88.
static_assert(checkItem<long double, 64, 76, 88>(), "long double items");

// Stored leaf and internal blocks.
template <class T, uint32_t valueOffset, uint32_t leafSize, uint32_t minimum, uint32_t internalSize>
constexpr bool checkStored() {
    typedef typename Track<T>::AttributePrimaryData L;
    typedef typename Track<T>::AttributeInternalPrimaryData I;
    return L::kValueOffset == valueOffset && L::kSize == leafSize && I::kMaximumOffset == 16396 &&
           I::kMinimumOffset == minimum && I::kSize == internalSize;
}
// One byte per slot: 2054 + 256 = 2310, rounded up to 2312 for the leaf; 16396 + 256 = 16652 for
// the minima, and another 256 ends the internal block at 16908.
static_assert(checkStored<bool, 2054, 2312, 16652, 16908>() &&
                  checkStored<char, 2054, 2312, 16652, 16908>() &&
                  checkStored<signed char, 2054, 2312, 16652, 16908>() &&
                  checkStored<unsigned char, 2054, 2312, 16652, 16908>(),
              "8-bit stored blocks");
// Two bytes per slot: 2054 + 512 = 2566, rounded up to 2568.
static_assert(checkStored<short, 2054, 2568, 16908, 17420>() &&
                  checkStored<unsigned short, 2054, 2568, 16908, 17420>(),
              "16-bit stored blocks");
// The slot width, not the width of T, sets these sizes, so 32-bit and 64-bit integers share one
// row. In the inflated blocks below, the same types fall into different rows.
static_assert(checkStored<int, 2054, 2568, 16908, 17420>() &&
                  checkStored<unsigned int, 2054, 2568, 16908, 17420>() &&
                  checkStored<StoredLong, 2054, 2568, 16908, 17420>() &&
                  checkStored<StoredUnsignedLong, 2054, 2568, 16908, 17420>() &&
                  checkStored<long long, 2054, 2568, 16908, 17420>() &&
                  checkStored<unsigned long long, 2054, 2568, 16908, 17420>(),
              "compact-coded stored blocks");
// All three types are stored as 4-byte floats, so a double or long double comes back with float
// precision. The slots start at 2056 because 2054 is not a multiple of 4.
static_assert(checkStored<float, 2056, 3080, 17420, 18444>() &&
                  checkStored<double, 2056, 3080, 17420, 18444>() &&
                  checkStored<long double, 2056, 3080, 17420, 18444>(),
              "float-slot stored blocks");

// Inflated blocks.
template <class T, uint32_t maxLoser, uint32_t maxBits, uint32_t minLoser, uint32_t minBits,
          uint32_t valueSum, uint32_t integral, uint32_t square, uint32_t count, uint32_t size,
          uint32_t internalSize>
constexpr bool checkInflated() {
    typedef typename Track<T>::AttributeBlockData B;
    // The last two conditions place the child references directly after the leaf form, so the
    // internal size is the leaf size plus 2052.
    return B::kMaximumLoserOffset == maxLoser && B::kMaximumFromLeftOffset == maxBits &&
           B::kMinimumLoserOffset == minLoser && B::kMinimumFromLeftOffset == minBits &&
           B::kValueSumOffset == valueSum && B::kIntegralOffset == integral &&
           B::kSquareIntegralOffset == square && B::kItemCountOffset == count && B::kSize == size &&
           GenericInternalBlockData<B>::kSize == internalSize &&
           GenericInternalBlockData<B>::kInternalBlockDataOffset == size;
}
// Each macro holds the row of one value width, so types of equal width cannot be checked against
// different numbers. Width 1: 2046 + 255 = 2301, + 32 bytes of bits = 2333, + 255 = 2588, and 2588
// + 32 + 6184 = 8804 for valueSum.
#define CHECK_8(T) \
    checkInflated<T, 2046, 2301, 2333, 2588, 8804, 14924, 17984, 21044, 24104, 26156>()
// Here valueSum needs rounding: 3098 + 32 + 6184 = 9314, which goes up to 9316.
#define CHECK_16(T) \
    checkInflated<T, 2046, 2556, 2588, 3098, 9316, 15436, 18496, 21556, 24616, 26668>()
// From width 4 on, the first loser array starts at 2048, two bytes past the end of the block head.
#define CHECK_32(T) \
    checkInflated<T, 2048, 3068, 3100, 4120, 10336, 16456, 19516, 22576, 25636, 27688>()
#define CHECK_64(T) \
    checkInflated<T, 2048, 4088, 4120, 6160, 12376, 18496, 21556, 24616, 27676, 29728>()
static_assert(CHECK_8(bool) && CHECK_8(char) && CHECK_8(signed char) && CHECK_8(unsigned char),
              "8-bit inflated blocks");
static_assert(CHECK_16(short) && CHECK_16(unsigned short), "16-bit inflated blocks");
static_assert(CHECK_32(int) && CHECK_32(unsigned int) && CHECK_32(StoredLong) &&
                  CHECK_32(StoredUnsignedLong) && CHECK_32(float),
              "32-bit inflated blocks");
static_assert(CHECK_64(long long) && CHECK_64(unsigned long long) && CHECK_64(double),
              "64-bit inflated blocks");
// long double is the only type of width 12, so its row is written out without a macro: 8200 + 32 +
// 6184 = 14416.
static_assert(
    checkInflated<long double, 2048, 5108, 5140, 8200, 14416, 20536, 23596, 26656, 29716, 31768>(),
    "long double inflated blocks");
#undef CHECK_8
#undef CHECK_16
#undef CHECK_32
#undef CHECK_64

// Socket blocks: each array follows the one before it.
typedef SocketTrack::SocketBlockData SB;
// Arrays have 255 entries, one per node, and each bit set takes 32 bytes. The chain starts at 2046
// rounded up to 2048, so the first step gives 2048 + 3060 = 5108. busySum lies between the item
// rate bits and the maximum counts, away from the other sums.
static_assert(SB::kDurationSumOffset == stored::align(BlockData::kSize, 4) &&
                  SB::kByteSumOffset == SB::kDurationSumOffset + 255 * 12 &&
                  SB::kItemCountOffset == SB::kByteSumOffset + 255 * 12 &&
                  SB::kMaximumDurationOffset == SB::kItemCountOffset + 255 * 12 &&
                  SB::kMaximumDurationFromLeftOffset == SB::kMaximumDurationOffset + 255 * 8 &&
                  SB::kMaximumByteRateOffset == SB::kMaximumDurationFromLeftOffset + 32 &&
                  SB::kMaximumByteRateFromLeftOffset == SB::kMaximumByteRateOffset + 255 * 12 &&
                  SB::kMaximumItemRateOffset == SB::kMaximumByteRateFromLeftOffset + 32 &&
                  SB::kMaximumItemRateFromLeftOffset == SB::kMaximumItemRateOffset + 255 * 12 &&
                  SB::kBusySumOffset == SB::kMaximumItemRateFromLeftOffset + 32 &&
                  SB::kMaximumCountOffset == SB::kBusySumOffset + 255 * 12 &&
                  SB::kMaximumCountFromLeftOffset == SB::kMaximumCountOffset + 255 * 4 &&
                  SB::kSize == SB::kMaximumCountFromLeftOffset + 32 &&
                  GenericInternalBlockData<SB>::kSize == 25648,
              "inflated socket blocks");
typedef SocketTrack::SocketInternalPrimaryData SI;
// Stored arrays have 256 entries, one per child, against 255 in the inflated form. Each sum takes
// 512 bytes of words and then 256 single bytes, so the four sums cover 4 * 768 = 3072 bytes, from
// 4108 to 7180.
static_assert(SI::kDurationSumByteOffset == SI::kDurationSumWordOffset + 512 &&
                  SI::kByteSumWordOffset == SI::kDurationSumByteOffset + 256 &&
                  SI::kByteSumByteOffset == SI::kByteSumWordOffset + 512 &&
                  SI::kItemCountWordOffset == SI::kByteSumByteOffset + 256 &&
                  SI::kItemCountByteOffset == SI::kItemCountWordOffset + 512 &&
                  SI::kBusySumWordOffset == SI::kItemCountByteOffset + 256 &&
                  SI::kBusySumByteOffset == SI::kBusySumWordOffset + 512 &&
                  SI::kMaximumDurationOffset == SI::kBusySumByteOffset + 256 &&
                  SI::kMaximumByteRateOffset == SI::kMaximumDurationOffset + 256 * 8 &&
                  SI::kMaximumItemRateOffset == SI::kMaximumByteRateOffset + 256 * 12 &&
                  SI::kMaximumCountOffset == SI::kMaximumItemRateOffset + 256 * 12 &&
                  SI::kSize == SI::kMaximumCountOffset + 256 * 4,
              "stored socket internal blocks");
typedef SocketTrack::SocketPrimaryData SL;
// Two arrays of 2048 bytes and two of 1024 follow each other: 2056, 4104, 6152, 7176, ending at
// 8200.
static_assert(SL::kBusyTimeOffset == SL::kDurationOffset + 256 * 8 &&
                  SL::kByteCountOffset == SL::kBusyTimeOffset + 256 * 8 &&
                  SL::kCountOffset == SL::kByteCountOffset + 256 * 4 &&
                  SL::kSize == SL::kCountOffset + 256 * 4,
              "stored socket leaf blocks");

}  // namespace

// ---------------------------------------------------------------------------
// Socket items and merges

typedef SocketTrack::SocketInternalDataItem SocketItem;

// p must point at kSize (108) readable bytes; the last field starts at 96 and takes 12.
SocketItem SocketItem::load(const unsigned char* p) {
    SocketItem item;
    item.startTime = stored::load<uint64_t>(p + kStartTimeOffset);
    item.blockAddress = stored::load<uint64_t>(p + kBlockAddressOffset);
    item.durationSum = stored::loadExtended(p + kDurationSumOffset);
    item.byteSum = stored::loadExtended(p + kByteSumOffset);
    item.itemCount = stored::loadExtended(p + kItemCountOffset);
    item.busySum = stored::loadExtended(p + kBusySumOffset);
    item.lastEndTime = stored::load<uint64_t>(p + kLastEndTimeOffset);
    item.maximumDuration = stored::load<uint64_t>(p + kMaximumDurationOffset);
    item.maximumCount = stored::load<uint32_t>(p + kMaximumCountOffset);
    item.maximumByteRate = stored::loadExtended(p + kMaximumByteRateOffset);
    item.maximumItemRate = stored::loadExtended(p + kMaximumItemRateOffset);
    return item;
}

// Goes field by field because the layout of the struct in memory need not match the stored
// offsets. A field added here must also be added to load at the same offset.
void SocketItem::store(unsigned char* p) const {
    stored::store(p + kStartTimeOffset, startTime);
    stored::store(p + kBlockAddressOffset, blockAddress);
    stored::storeExtended(p + kDurationSumOffset, durationSum);
    stored::storeExtended(p + kByteSumOffset, byteSum);
    stored::storeExtended(p + kItemCountOffset, itemCount);
    stored::storeExtended(p + kBusySumOffset, busySum);
    stored::store(p + kLastEndTimeOffset, lastEndTime);
    stored::store(p + kMaximumDurationOffset, maximumDuration);
    stored::store(p + kMaximumCountOffset, maximumCount);
    stored::storeExtended(p + kMaximumByteRateOffset, maximumByteRate);
    stored::storeExtended(p + kMaximumItemRateOffset, maximumItemRate);
}

// j is not checked; slots at or past the block's item count hold no call. lastEndTime keeps its
// initial 0, since the block does not record it.
SocketItem SocketTrack::SocketPrimaryData::readSlot(const unsigned char* block, unsigned j) {
    uint64_t duration = stored::load<uint64_t>(block + kDurationOffset + 8 * j);
    uint64_t busyTime = stored::load<uint64_t>(block + kBusyTimeOffset + 8 * j);
    uint32_t byteCount = stored::load<uint32_t>(block + kByteCountOffset + 4 * j);
    uint32_t count = stored::load<uint32_t>(block + kCountOffset + 4 * j);
    SocketItem item;
    item.startTime = 0;
    item.blockAddress = kNoBlockAddress;
    item.durationSum = static_cast<long double>(duration);
    item.byteSum = byteCount;
    // A call without data still counts here and in the duration and busy sums; only the maxima
    // leave it out.
    item.itemCount = 1;
    item.busySum = static_cast<long double>(busyTime);
    // When this is skipped the maxima keep their initial 0, which cannot beat another call's value
    // in a later merge.
    if (byteCount != 0) {
        item.maximumDuration = duration;
        item.maximumCount = count;
        // Dividing by a zero duration would give an infinite rate, which would then win the merges
        // above it. Duration and count are still recorded.
        if (duration != 0) {
            long double d = static_cast<long double>(duration);
            // 100 bytes over a duration of 4 give a byte rate of 25 and an item rate of 0.25.
            item.maximumByteRate = byteCount / d;
            item.maximumItemRate = 1 / d;
        }
    }
    return item;
}

SocketItem SocketTrack::SocketInternalPrimaryData::readSlot(const unsigned char* block,
                                                            unsigned j) {
    // Word 20 with byte 64 decodes to (1 + 64 / 128) * 2^10 = 1536. With seven fraction bits the
    // sums are approximate: between 256 and 512 the codes step by 2, so 301 has no code of its
    // own, and this applies to itemCount too.
    auto sum = [block, j](uint32_t wordOffset, uint32_t byteOffset) {
        return decodeSocketSum(stored::load<int16_t>(block + wordOffset + 2 * j),
                               block[byteOffset + j]);
    };
    SocketItem item;
    item.startTime = 0;
    item.blockAddress = kNoBlockAddress;
    item.durationSum = sum(kDurationSumWordOffset, kDurationSumByteOffset);
    item.byteSum = sum(kByteSumWordOffset, kByteSumByteOffset);
    item.itemCount = sum(kItemCountWordOffset, kItemCountByteOffset);
    item.busySum = sum(kBusySumWordOffset, kBusySumByteOffset);
    // Unlike the sums, the maxima are stored at full width and come back exactly.
    item.maximumDuration = stored::load<uint64_t>(block + kMaximumDurationOffset + 8 * j);
    item.maximumByteRate = stored::loadExtended(block + kMaximumByteRateOffset + 12 * j);
    item.maximumItemRate = stored::loadExtended(block + kMaximumItemRateOffset + 12 * j);
    item.maximumCount = stored::load<uint32_t>(block + kMaximumCountOffset + 4 * j);
    return item;
}

// Overwrites the sums and losers of p and sets its bits, so the earlier contents of those fields
// do not matter. The start time, block address and last end time of left are dropped.
void SocketTrack::SocketBlockData::restoreLeftChild(unsigned char* b, unsigned p,
                                                    const SocketItem& left) {
    // p must be 1 to 255; 0 would wrap around. Node 1 uses entry 0, and node 255 uses entry 254,
    // whose duration sum at 2048 + 12 * 254 = 5096 ends where the byte sums begin.
    unsigned i = p - 1;
    stored::storeExtended(b + kDurationSumOffset + 12 * i, left.durationSum);
    stored::storeExtended(b + kByteSumOffset + 12 * i, left.byteSum);
    stored::storeExtended(b + kItemCountOffset + 12 * i, left.itemCount);
    stored::storeExtended(b + kBusySumOffset + 12 * i, left.busySum);
    stored::store(b + kMaximumDurationOffset + 8 * i, left.maximumDuration);
    stored::storeExtended(b + kMaximumByteRateOffset + 12 * i, left.maximumByteRate);
    stored::storeExtended(b + kMaximumItemRateOffset + 12 * i, left.maximumItemRate);
    stored::store(b + kMaximumCountOffset + 4 * i, left.maximumCount);
    // The bit calls take p, not i, because NodeBits subtracts the 1 itself: node 9 is bit 0 of
    // byte 1.
    impl::NodeBits::set(b + kMaximumDurationFromLeftOffset, p);
    impl::NodeBits::set(b + kMaximumByteRateFromLeftOffset, p);
    impl::NodeBits::set(b + kMaximumItemRateFromLeftOffset, p);
    impl::NodeBits::set(b + kMaximumCountFromLeftOffset, p);
}

namespace {

// The maximum contest of node p for an integer field: the smaller value stays
// as the loser, the larger goes up; ties go to the right.
template <class V>
V contestInteger(unsigned char* loser, unsigned char* bits, unsigned p, V right) {
    // The slot still holds the left child's maximum, put there by restoreLeftChild.
    V left = stored::load<V>(loser);
    // Left 7 and right 5: the slot becomes 5, the bit stays 1 and 7 goes up. Left 5 and right 7:
    // the slot keeps 5, the bit is cleared and 7 goes up.
    if (right < left) {
        stored::store(loser, right);
        return left;
    }
    impl::NodeBits::clear(bits, p);
    return right;
}

// The same for an extended field.
long double contestExtended(unsigned char* loser, unsigned char* bits, unsigned p,
                            long double right) {
    long double left = stored::loadExtended(loser);
    // Ordered values behave as in contestInteger. If either side is a NaN the comparison is false,
    // so the left value goes up and the right one is stored.
    if (left <= right) {
        impl::NodeBits::clear(bits, p);
        return right;
    }
    stored::storeExtended(loser, right);
    return left;
}

}  // namespace

// Must run once per node after restoreLeftChild. With maxima 7 on the left and 5 on the right, the
// first call leaves 5 as the loser, so a second would compare 5 with 5 and return 5 instead of 7.
SocketItem SocketTrack::SocketBlockData::restoreRightChild(unsigned char* b, unsigned p,
                                                           const SocketItem& right) {
    unsigned i = p - 1;
    SocketItem result;
    result.startTime = 0;
    result.blockAddress = kNoBlockAddress;
    // The block keeps the left sum and only the result carries the total: left 30 and right 12
    // return 42 while the node still holds 30. The right child's sum is then the total less the
    // stored value.
    result.durationSum = right.durationSum + stored::loadExtended(b + kDurationSumOffset + 12 * i);
    result.byteSum = right.byteSum + stored::loadExtended(b + kByteSumOffset + 12 * i);
    result.itemCount = right.itemCount + stored::loadExtended(b + kItemCountOffset + 12 * i);
    result.busySum = right.busySum + stored::loadExtended(b + kBusySumOffset + 12 * i);
    // Each of the four contests has its own loser and bit, so one node can take its longest
    // duration from the left and its highest rate from the right. Given the node's maximum, the
    // bit names the child that has it, and the loser is the other child's maximum.
    result.maximumDuration =
        contestInteger<uint64_t>(b + kMaximumDurationOffset + 8 * i,
                                 b + kMaximumDurationFromLeftOffset, p, right.maximumDuration);
    result.maximumCount = contestInteger<uint32_t>(
        b + kMaximumCountOffset + 4 * i, b + kMaximumCountFromLeftOffset, p, right.maximumCount);
    result.maximumByteRate =
        contestExtended(b + kMaximumByteRateOffset + 12 * i, b + kMaximumByteRateFromLeftOffset, p,
                        right.maximumByteRate);
    result.maximumItemRate =
        contestExtended(b + kMaximumItemRateOffset + 12 * i, b + kMaximumItemRateFromLeftOffset, p,
                        right.maximumItemRate);
    return result;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
