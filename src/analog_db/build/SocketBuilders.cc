/*
 * Turns socket calls, and the summaries of finished blocks, into the columns of a stored block
 * while keeping a running summary of that block. The block builder core calls
 * commitPreviousDataItem for an item once the next item's time, or the end, is known. Each
 * override lets the base store the length first, then updates `summaryBytes` and the slot numbered
 * by the current item count. The finished summary becomes an item of the level above, which
 * accumulates it in turn. blockAgreesWithSummary checks a reloaded leaf state against its own
 * slots.
 */
#include "analog_db/build/SocketBuilders.h"

#include <cmath>
#include <cstring>

namespace _jyx_telva_v2 {
namespace analog_db {

typedef SocketTrack::SocketDataItem LeafItem;
// Besides being the item of the internal levels, this is the layout of the running summary on
// every level, the leaf level included.
typedef SocketTrack::SocketInternalDataItem Item;
typedef SocketTrack::SocketPrimaryData LeafBlock;
typedef SocketTrack::SocketInternalPrimaryData InternalBlock;

// Since 2e is even, word 1 cannot come from a nonzero value and is free to mean zero. Seven
// fraction bits survive: 1000 is 1.953125 * 2^9, giving word 18 and byte 122, and 1001 gets the
// same code because its 122.25 is truncated.
void encodeSocketSum(long double x, int16_t& word, uint8_t& byte) {
    if (x == 0 || !std::isfinite(x)) {
        word = 1;
        byte = 0;
        return;
    }
    int k;
    long double f = std::frexp(x, &k);  // x = f * 2^k, 0.5 <= |f| < 1
    long double s = 2 * f;              // 1 <= |s| < 2, e = k - 1
    word = int16_t(uint16_t(2 * (k - 1)));
    // The scaled fraction stays below 128, which leaves bit 7 free for the sign: 10 has s = 1.25
    // and gives byte 32, -10 gives 32 | 0x80 = 160.
    if (s > 0)
        byte = uint8_t((s - 1) * 128);
    else
        byte = uint8_t(uint8_t((s + 1) * -128) | 0x80);
}

namespace impl {

void SocketLevel::clearSummary(unsigned char* item) {
    for (uint32_t offset :
         {Item::kDurationSumOffset, Item::kByteSumOffset, Item::kItemCountOffset,
          Item::kBusySumOffset, Item::kMaximumByteRateOffset, Item::kMaximumItemRateOffset})
        stored::storeExtended(item + offset, 0);
    stored::store<uint64_t>(item + Item::kMaximumDurationOffset, 0);
    stored::store<uint32_t>(item + Item::kMaximumCountOffset, 0);
}

void SocketLevel::resetPrimaryData() {
    BlockBuilder::resetPrimaryData();
    clearSummary(summaryBytes);
    clearSummary(secondSummaryBytes);
}

// Unlike a reset, this also zeroes `lastEnd`, so a new track starts with no earlier call to count
// as busy.
void SocketLevel::initPrimaryData() {
    BlockBuilder::initPrimaryData();
    std::memset(summaryBytes, 0, Item::kSize);
    std::memset(secondSummaryBytes, 0, Item::kSize);
}

}  // namespace impl

namespace {

void addExtended(unsigned char* field, long double v) {
    stored::storeExtended(field, stored::loadExtended(field) + v);
}
template <class V>
void raise(unsigned char* field, V v) {
    if (v > stored::load<V>(field)) stored::store<V>(field, v);
}
void raiseExtended(unsigned char* field, long double v) {
    if (v > stored::loadExtended(field)) stored::storeExtended(field, v);
}

}  // namespace

void SocketTrack::SocketLeafBlockBuilder::commitPreviousDataItem(uint64_t t) {
    // The count is still the number of calls already committed, so it is the free slot; the caller
    // raises it after this method returns.
    uint16_t i = getItemCount();
    unsigned char* r = getPreviousDataItem();
    BlockBuilder::commitPreviousDataItem(t);
    uint64_t start = stored::load<uint64_t>(r + LeafItem::kStartTimeOffset);
    uint64_t duration = stored::load<uint64_t>(r + LeafItem::kDurationOffset);
    uint32_t bytes = stored::load<uint32_t>(r + LeafItem::kByteCountOffset);
    uint32_t count = stored::load<uint32_t>(r + LeafItem::kCountOffset);
    unsigned char* s = summaryBytes;

    addExtended(s + Item::kDurationSumOffset, static_cast<long double>(duration));
    addExtended(s + Item::kByteSumOffset, bytes);
    addExtended(s + Item::kItemCountOffset, 1);
    if (bytes != 0) {
        raise<uint64_t>(s + Item::kMaximumDurationOffset, duration);
        raise<uint32_t>(s + Item::kMaximumCountOffset, count);
        // A zero duration would divide by zero, so such a call leaves both peak rates as they are.
        if (duration != 0) {
            long double d = static_cast<long double>(duration);
            raiseExtended(s + Item::kMaximumByteRateOffset, bytes / d);
            raiseExtended(s + Item::kMaximumItemRateOffset, 1 / d);
        }
    }
    // The end saturates: a call cannot end past the last tick.
    uint64_t end = start + duration < start ? UINT64_MAX : start + duration;
    uint64_t lastEnd = stored::load<uint64_t>(s + Item::kLastEndTimeOffset);
    // `lastEnd` does not move backwards, so a long call keeps later, shorter calls busy. With
    // calls at 100 (duration 50) and 120 (duration 10) and a next time of 200, the busy times are
    // 20 and 30, together the 50 ticks from 100 to 150.
    if (end > lastEnd) lastEnd = end;
    stored::store<uint64_t>(s + Item::kLastEndTimeOffset, lastEnd);
    uint64_t until = t < lastEnd ? t : lastEnd;
    // `lastEnd` is at least `start` by now, so the difference could go below zero only if `t` lay
    // before the call; the test keeps it from wrapping to a huge value.
    uint64_t busy = until > start ? until - start : 0;
    stored::store<uint64_t>(r + LeafItem::kBusyTimeOffset, busy);
    addExtended(s + Item::kBusySumOffset, static_cast<long double>(busy));

    // The block is stored by column: each field has its own array, indexed by slot, with a step of
    // the field's size.
    unsigned char* block = primaryBytes;
    stored::store<uint64_t>(block + LeafBlock::kDurationOffset + 8 * i, duration);
    stored::store<uint64_t>(block + LeafBlock::kBusyTimeOffset + 8 * i, busy);
    stored::store<uint32_t>(block + LeafBlock::kByteCountOffset + 4 * i, bytes);
    stored::store<uint32_t>(block + LeafBlock::kCountOffset + 4 * i, count);
}

bool SocketTrack::SocketLeafBlockBuilder::blockAgreesWithSummary() const {
    // Summed as the commits summed them, from 0 in slot order: the same
    // values exactly.
    long double durations = 0, bytes = 0, busy = 0;
    uint16_t n = getItemCount();
    const unsigned char* block = primaryBytes;
    for (unsigned i = 0; i < n; ++i) {
        durations += static_cast<long double>(
            stored::load<uint64_t>(block + LeafBlock::kDurationOffset + 8 * i));
        bytes += stored::load<uint32_t>(block + LeafBlock::kByteCountOffset + 4 * i);
        busy += static_cast<long double>(
            stored::load<uint64_t>(block + LeafBlock::kBusyTimeOffset + 8 * i));
    }
    const unsigned char* s = summaryBytes;
    // The comparison is exact, so the order and type of the additions must stay the same here and
    // in the commit. The extremes are not compared.
    return stored::loadExtended(s + Item::kItemCountOffset) == n &&
           stored::loadExtended(s + Item::kDurationSumOffset) == durations &&
           stored::loadExtended(s + Item::kByteSumOffset) == bytes &&
           stored::loadExtended(s + Item::kBusySumOffset) == busy;
}

void SocketTrack::SocketInternalBlockBuilder::commitPreviousDataItem(uint64_t t) {
    uint16_t i = getItemCount();
    BlockBuilder::commitPreviousDataItem(t);
    Item c = Item::load(getPreviousDataItem());
    unsigned char* s = summaryBytes;
    addExtended(s + Item::kDurationSumOffset, c.durationSum);
    addExtended(s + Item::kByteSumOffset, c.byteSum);
    addExtended(s + Item::kItemCountOffset, c.itemCount);
    addExtended(s + Item::kBusySumOffset, c.busySum);
    raise<uint64_t>(s + Item::kMaximumDurationOffset, c.maximumDuration);
    raise<uint32_t>(s + Item::kMaximumCountOffset, c.maximumCount);
    if (c.durationSum != 0) {
        // This is an average over the whole child, not its own peak: a byte sum of 600 over a
        // duration sum of 30 counts as 20 here, while the child's `maximumByteRate` goes to its
        // slot below.
        raiseExtended(s + Item::kMaximumByteRateOffset, c.byteSum / c.durationSum);
        raiseExtended(s + Item::kMaximumItemRateOffset, c.itemCount / c.durationSum);
    }

    unsigned char* block = primaryBytes;
    struct Sum {
        long double value;
        uint32_t word, byte;
    } sums[] = {
        {c.durationSum, InternalBlock::kDurationSumWordOffset,
         InternalBlock::kDurationSumByteOffset},
        {c.byteSum, InternalBlock::kByteSumWordOffset, InternalBlock::kByteSumByteOffset},
        {c.itemCount, InternalBlock::kItemCountWordOffset, InternalBlock::kItemCountByteOffset},
        {c.busySum, InternalBlock::kBusySumWordOffset, InternalBlock::kBusySumByteOffset}};
    // The block keeps the short code of each sum, split into a column of words and a column of
    // bytes, while the summary above keeps adding the extended values. The rounding therefore does
    // not build up from level to level.
    for (const Sum& sum : sums) {
        int16_t word;
        uint8_t byte;
        encodeSocketSum(sum.value, word, byte);
        stored::store<int16_t>(block + sum.word + 2 * i, word);
        block[sum.byte + i] = byte;
    }
    stored::store<uint64_t>(block + InternalBlock::kMaximumDurationOffset + 8 * i,
                            c.maximumDuration);
    stored::storeExtended(block + InternalBlock::kMaximumByteRateOffset + 12 * i,
                          c.maximumByteRate);
    stored::storeExtended(block + InternalBlock::kMaximumItemRateOffset + 12 * i,
                          c.maximumItemRate);
    stored::store<uint32_t>(block + InternalBlock::kMaximumCountOffset + 4 * i, c.maximumCount);
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
