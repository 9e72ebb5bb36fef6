// The builders of socket tracks: the rules by which a socket level fills its
// stored block (analog_db/format/BlockLayout.h) and its summary item.
//
// A socket leaf item (SocketDataItem, 32 bytes) is one transaction call: its
// time, duration, busy time (left 0 by writers: the leaf level computes it
// when it commits the call), data size and second count. A call with data
// size 0 adds to the sums but not to the extremes; the rates of a call of
// duration 0 are 0. Busy time: a call is busy from its time up to the
// earlier of the next call's time and the latest end seen so far (`lastEnd`
// of the running summary, kept across blocks by the leaf level only).
//
// Above the leaf level the summary's peak rates are the largest, over the
// children, of the child's data sum (or transaction count) divided by its
// duration sum, while the internal block stores each child's own peaks.
//
// SUM CODE (24 bits; the four sums of each child in an internal block):
// 0 is word 1, byte 0; otherwise, with x = s * 2^e and 1 <= |s| < 2, the
// word holds 2e (16 bits) and the byte (|s| - 1) * 128 truncated, with bit 7
// set for a negative x. Decoded by analog_db/format/BlockLayout.h's decodeSocketSum.
#ifndef ANALOG_DB_BUILD_SOCKETBUILDERS_H
#define ANALOG_DB_BUILD_SOCKETBUILDERS_H

#include <cstdint>

#include "analog_db/build/TreeBuilder.h"
#include "analog_db/format/BlockLayout.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// The sum code of `x` as a word and a byte. Values that are not finite are
// stored as 0.
void encodeSocketSum(long double x, int16_t& word, uint8_t& byte);

namespace impl {

// What both socket levels share: both internal-item buffers lose their sums
// and extremes on a reset (their time, block address and `lastEnd` stay).
class SocketLevel : public BlockBuilder {
  public:
    using BlockBuilder::BlockBuilder;
    void resetPrimaryData() override;
    // The base step, then both buffers cleared whole.
    void initPrimaryData() override;

  protected:
    static void clearSummary(unsigned char* item);
};

}  // namespace impl

class SocketTrack::SocketLeafBlockBuilder : public impl::SocketLevel {
  public:
    static constexpr uint32_t kItemSize = SocketDataItem::kSize;
    static constexpr uint32_t kPrimaryDataSize = SocketPrimaryData::kSize;
    using SocketLevel::SocketLevel;
    // Commits the previous call into slot [count] (file comment).
    void commitPreviousDataItem(uint64_t t) override;
    // The summary's count is the block's, and its duration, byte and busy
    // sums those of the block's slots.
    bool blockAgreesWithSummary() const override;
};

class SocketTrack::SocketInternalBlockBuilder : public impl::SocketLevel {
  public:
    static constexpr uint32_t kItemSize = SocketInternalDataItem::kSize;
    static constexpr uint32_t kPrimaryDataSize = SocketInternalPrimaryData::kSize;
    using SocketLevel::SocketLevel;
    // Commits the previous child summary into slot [count] (file comment).
    void commitPreviousDataItem(uint64_t t) override;
};

class SocketTrack::SocketTreeBuilder
    : public GenericTreeBuilder<SocketTrack::SocketLeafBlockBuilder,
                                SocketTrack::SocketInternalBlockBuilder> {
  public:
    using GenericTreeBuilder::GenericTreeBuilder;
    ~SocketTreeBuilder() override {}
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_BUILD_SOCKETBUILDERS_H
