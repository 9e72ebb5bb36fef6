// Reading socket tracks: the walker hooks that accumulate one transaction
// summary per segment, the per-segment records, their merge across the
// tracks of a compound, and the value of each socket line kind.
//
// A socket track (one direction "READ", "WRITE" or both of a TLM socket)
// holds one item per transaction call (analog_db/format/BlockLayout.h): its
// duration, its busy time, its data size and second count; every internal
// node sums durations, data, calls and busy time and keeps the largest
// duration, second count and data and call rates. Per segment
// (analog_db/read/TreeWalker.h says which items fall into it) the reader's
// `current` summary holds the sums and extremes of the calls of the segment.
// A node's sums are rebuilt from its parent's and the parent block's stored
// left-child sums (a right child's by subtraction, not clamped).
//
// A call cut by a segment boundary is divided between the segments in
// proportion to the part of its own duration D each covers: a part
// [offset, offset + length) of the call's item (which spans N ticks, up to
// the next call) covers min(length, D - offset) of the duration, and the part
// that reaches the item's end also takes whatever of the duration lies
// beyond the item (D - offset), so that the parts add up to the whole call.
// Its duration, data and transaction sums are scaled by covered / D, its
// extremes taken unscaled by every part that covers some of the duration,
// and it counts whole in `leafCount` of the segment that holds its start. A
// call of duration 0 counts whole in that segment. Busy time is not shared
// by the duration: a call is busy over [t, t + busy) of its item (the
// builders end it at the next call, analog_db/build/SocketBuilders.h), and
// each part takes the ticks of that interval it covers. Busy intervals of
// different calls never overlap and stay inside their items, so nodes taken
// whole hold exactly their own busy time: per segment busy time never
// exceeds the segment, and over the segments it adds up to the busy time of
// the range.
//
// Merging the records of a compound's tracks (index by index): counts,
// sums and busy times add; every maximum and peak rate keeps the larger of
// the two.
//
// Line values of a merged record r (L segment length, n calls, D duration
// sum; US, NS, PER-US the database's unit conversions, P keeps values >= 0):
//   9  transaction count      P(n)
//   10 data throughput        0 when L is 0; n > 1: P(data / US(L));
//                             else 0 when D is 0, else P(data / US(D))
//   11 transaction throughput as 10 with n in place of data
//   12 latency                0 when n is 0, else P(NS(D) / n)
//   13 latency per data       0 when data is 0, else P(NS(D) / data)
//   14 utilization            0 when L is 0, else P(busy / L * 100)
//   15 active throughput      0 when D is 0, else P(data / US(D))
//   16 maximum latency        maxDuration in ns (resolution / 1e6 per tick)
//   17 peak data throughput   P(PER-US(peakDataRate)) when it is not 0;
//                             else 0 when D is not 0; else kind 10
//   18 peak transaction tp.   as 17 with the transaction rate and kind 11
//   other kinds               0
//
// Threads: as for attribute tracks (analog_db/read/AttributeReader.h).
#ifndef ANALOG_DB_READ_SOCKETREADER_H
#define ANALOG_DB_READ_SOCKETREADER_H

#include <cstdint>
#include <vector>

#include "analog_db/format/BlockLayout.h"
#include "analog_db/read/AttributeReader.h"
#include "analog_db/read/LineQueries.h"
#include "analog_db/read/TreeWalker.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// The record of one segment.
struct SocketTrack::SocketSegmentData {
    SocketInternalDataItem current;
    // The calls that start in the segment.
    long double leafCount = 0;
    uint64_t segmentLength = 0;

    // The value of this record for a socket line kind (file comment), with
    // the units of `database`.
    long double extractValue(AnalogDatabaseLineKind kind, AnalogDatabase& database) const;
    // Merges `other` into this record (file comment).
    void merge(const SocketSegmentData& other);
};

// The walker hooks of socket trees (file comment).
class SocketTrack::SocketTreeWalker : public UnweightedLeafCounter<TreeWalker> {
  public:
    typedef LeafCounter<TreeWalker, false> Counter;
    typedef SocketTrack::SocketInternalDataItem Item;

    // An item with the readers' header (time 0, no block), sums and
    // extremes 0.
    static Item makeEmptyItem();

    SocketTreeWalker() : current(makeEmptyItem()) {}

    // Pushes the whole tree's summary; false (the tree damaged) when the
    // tree's sizes are not a socket tree's or its summary cannot be read.
    bool onStart(const FlavorRef<Tree>& tree) override;
    void beforePushNode(const NodeRef& node, uint64_t length, bool isLeft) override;
    void afterPopNode(const NodeRef& node, uint64_t length, bool isLeft) override;
    const NodeTable::Layout& getNodeLayout() const override;
    // The call's summary from its slot of the stored leaf block.
    void beforePushItem(const unsigned char* block, unsigned j, uint64_t length) override;
    void afterPopItem() override;
    bool onConsumeItems(const unsigned char* block, unsigned first, unsigned last,
                        const ItemLengths& lengths) override;
    bool onConsumeCurrentNode() override;
    bool onPartialConsumeCurrentNode(uint64_t offset, uint64_t length) override;
    bool onSegmentDone() override;

    SummaryStack<Item> summaries;
    // The summary of the current segment.
    Item current;

  private:
    void resetAccumulators();
    void takeExtremes(const Item& s);
};

// The reader of a socket track: its TreeReader and the walker of its tree.
class SocketTrack::SocketReader : private SocketTrack::SocketTreeWalker, public TreeReader {
  public:
    SocketReader(FlushMutexInterface& flushMutex, _jyx_telva_utl::ActionPool& pool,
                 AnalogDatabase& database, const _jyx_telva_utl::String& descriptor)
        : TreeReader(flushMutex, pool, static_cast<SocketTrack::SocketTreeWalker&>(*this), database,
                     descriptor) {}

    DataReceiver* createReceiver() const override;
    int32_t getValueKind() const override { return TreeDescription::kSocketValueKind; }

    const SocketTrack::SocketTreeWalker& getWalkerState() const { return *this; }

  protected:
    TreeReader* createHelper() override {
        return new SocketReader(TreeReader::flushMutex, TreeReader::pool, TreeReader::database,
                                TreeReader::trackDescriptor);
    }
};

// The records of one socket track for one task.
class SocketTrack::SocketReceiver : public DataReceiver {
  public:
    explicit SocketReceiver(AnalogDatabase* database) : database(database) {}

    void segmentDone(TreeReader* reader, uint64_t segmentLength) override;
    int32_t getValueKind() const override { return TreeDescription::kSocketValueKind; }
    void clearRecords() override { records.clear(); }
    void reserveRecords(size_t count) override { records.reserve(count); }
    void appendRecords(const DataReceiver& part) override {
        const auto& more = static_cast<const SocketReceiver&>(part).records;
        records.insert(records.end(), more.begin(), more.end());
    }

    std::vector<SocketSegmentData> records;
    // The database of the reader that made it (for the units).
    AnalogDatabase* database;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_SOCKETREADER_H
