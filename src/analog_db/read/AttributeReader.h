// Reading attribute tracks: the walker hooks that accumulate one summary per
// segment, the leaf counters that the socket walker shares, the per-segment
// records, their conversion and merge into extended-precision records, and
// the value of each attribute line kind.
//
// An attribute track holds one value of type T over time (analog_db/
// BlockLayout.h): its items are the samples, each holding from its time to
// the next one's; every internal node summarises its subtree (value sum,
// integral of the value over time, integral of its square, maximum, minimum,
// sample count). Readers exist for the seven value types of the value kinds'
// table (analog_db/format/AttributeValueKinds.h).
//
// Per segment (analog_db/read/TreeWalker.h says which items fall into it), the
// reader's `current` summary holds: the sums of value and count of the items
// that start in the segment; the integrals of the time the segment covers
// (a cut item in proportion to the covered part); the extremes of every item
// it touches; and `leafSum`, the items counted by time (a cut item in
// proportion). A node's summary on the way down is rebuilt from its parent's
// and the parent block's stored left-child values: a left child's are the
// stored ones, a right child's the parent's minus them. Sums keep their
// sign; only the count and the square integral, which cannot be negative,
// are kept from going below 0 by rounding, and a NaN sum reads as 0.
//
// Items of a leaf block come from its stored slots, which hold each item's
// value plus what the slots before it could not hold (a compact code keeps
// nine significant bits, a float slot a float). A block whose slots all
// hold their values exactly (bytes; compact codes below 512) reads each
// item as its slot. In any other, each item reads its slot but for what
// the others leave of the block's summary, as the right sides of the
// block's nodes would take it (parent minus left): the last item takes
// what they leave of the value sum, and the last item that holds time (of
// positive length) what they leave of the integrals, as an item of no time
// (one at the tree's end, which is the run time, or at the time of the
// next) has no time to hold them; the block's extremes go to the items
// whose slots win its contests (the rightmost largest and smallest). So a
// block's items add up to its summary: whole blocks read their events, and
// so do, for the integrals, all the items of a block that hold time (a
// range ending just before the run time); only within a block do the items
// drift from the events, by what the slots could not hold.
//
// Line values of a merged record r (L its segment length, the segment's
// time within the run; 0 only for a segment starting at the run time, which
// holds the samples at that time and no time):
//   1  power average         max(0, integral / L); when L is 0 that of
//                            valueSum / count (0 without samples)
//   2, 7 deviation           sqrt(square / L - (integral / L)^2), 0 when
//                            L is 0 or the variance is below 0
//   3  power maximum         maximum, 0 when below 0
//   4  sample average        valueSum / leafSum, 0 when leafSum is 0
//   6  attribute average     integral / L; when L is 0 valueSum / count
//                            (0 without samples)
//   8  attribute maximum     maximum
//   19 ratio percent         100 * valueSum / count, 0 when count is 0 or
//                            the mean is below 0
//   21 attribute minimum     minimum
//   5, 20, 22, others        0
// A segment with no sample reports the starting extremes for 8 and 21 (the
// type's lowest value as maximum, its highest as minimum; false and true for
// bool).
//
// Threads: the hooks and AttributeReceiver::segmentDone run on the pool
// thread walking the reader, under its lock; set, add and the line values on
// the caller's thread after the computation's wait.
#ifndef ANALOG_DB_READ_ATTRIBUTEREADER_H
#define ANALOG_DB_READ_ATTRIBUTEREADER_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/format/AttributeValueKinds.h"
#include "analog_db/format/BlockLayout.h"
#include "analog_db/read/LineQueries.h"
#include "analog_db/read/TreeWalker.h"

namespace _jyx_telva_v2 {
namespace analog_db {

namespace impl {

// The leaves of the left child of a node of n leaves whose right child
// holds items: the largest power of two below n (n / 2 when n is one).
inline uint64_t splitLeafCount(uint64_t n) {
    if (n == 0) return 0;
    if ((n & (n - 1)) == 0) return n / 2;
    return uint64_t(1) << (63 - __builtin_clzll(n));
}
// A sum read from a node: NaN reads as 0.
inline long double readSum(long double v) { return std::isnan(v) ? 0 : v; }
// A quantity that cannot be negative: NaN and rounding below 0 read as 0.
inline long double readNonNegative(long double v) { return v > 0 ? v : 0; }

}  // namespace impl

// ---------------------------------------------------------------------------
// Leaf counting

// Counts, per segment, the items the walk consumes: `leafSum`. Every node on
// the current path has its item count on `leafCounts` (the root's is the
// tree's item count; a child's is split from its parent's as the block heap
// splits items). Weighted: an item cut by a boundary counts in proportion
// to the covered part of its time; unweighted: it counts whole in the
// segment that holds its start.
template <class W, bool weighted>
class LeafCounter : public W {
  public:
    LeafCounter() : leafSum(0), leafDepth(0) {}

    bool onStart(const FlavorRef<Tree>& tree) override {
        if (leafCounts.empty()) leafCounts.resize(32);
        const TreeData* data = tree->getTreeData();
        leafCounts[0] = data != nullptr ? data->getItemCount() : 0;
        leafDepth = 1;
        leafSum = 0;
        return true;
    }
    void beforePushNode(const typename W::NodeRef& node, uint64_t length, bool isLeft) override {
        (void)node;
        (void)length;
        const typename W::NodeData* parent = this->getCurrentNodeData();
        if (parent == nullptr || !parent->node) return;
        uint64_t n = leafCounts[leafDepth - 1];
        uint64_t count;
        if (!isLeft)
            count = n - impl::splitLeafCount(n);
        else if (hasActiveRightChild(*parent))
            count = impl::splitLeafCount(n);
        else
            count = n;
        if (leafDepth == leafCounts.size()) leafCounts.resize(2 * leafDepth);
        leafCounts[leafDepth++] = count;
    }
    void afterPopNode(const typename W::NodeRef&, uint64_t, bool) override {
        if (this->getCurrentNodeData() != nullptr && leafDepth > 1) --leafDepth;
    }
    // An item read from its stored leaf block counts one.
    void beforePushItem(const unsigned char*, unsigned, uint64_t) override {
        if (leafDepth == leafCounts.size()) leafCounts.resize(2 * leafDepth);
        leafCounts[leafDepth++] = 1;
    }
    void afterPopItem() override {
        if (leafDepth > 1) --leafDepth;
    }
    bool onConsumeItems(const unsigned char*, unsigned first, unsigned last,
                        const typename W::ItemLengths&) override {
        leafSum += static_cast<long double>(last - first);
        return true;
    }
    bool onConsumeCurrentNode() override {
        leafSum += static_cast<long double>(leafCounts[leafDepth - 1]);
        return true;
    }
    bool onPartialConsumeCurrentNode(uint64_t offset, uint64_t length) override {
        long double top = static_cast<long double>(leafCounts[leafDepth - 1]);
        if (weighted) {
            const typename W::NodeData* item = this->getCurrentNodeData();
            uint64_t n = item != nullptr ? item->length : 0;
            if (n != 0) leafSum += top * (static_cast<long double>(length) / n);
        } else if (offset == 0 && length != 0) {
            leafSum += top;
        }
        return true;
    }
    bool onSegmentDone() override {
        if (!W::onSegmentDone()) return false;
        leafSum = 0;
        return true;
    }

    long double leafSum;
    std::vector<uint64_t> leafCounts;
    size_t leafDepth;

  protected:
    // Whether the right child of the frame's node holds items.
    static bool hasActiveRightChild(const typename W::NodeData& frame) {
        unsigned k = frame.node.position;
        if (k == 0 || k >= Details::kFirstSlot) return false;
        return Details::isActivePosition(2 * k + 1, NodeTable::getItemCount(frame.node.table));
    }
};

template <class W>
class WeightedLeafCounter : public LeafCounter<W, true> {};
template <class W>
class UnweightedLeafCounter : public LeafCounter<W, false> {};

// ---------------------------------------------------------------------------
// Attribute tracks

// The record of one segment.
template <class P>
struct AttributeTrack<P>::AttributeSegmentData {
    AttributeInternalDataItem current;
    long double weightedLeafCount = 0;
    uint64_t segmentLength = 0;
};

// The walker hooks of attribute trees (file comment).
template <class P>
class AttributeTrack<P>::AttributeTreeWalker : public WeightedLeafCounter<TreeWalker> {
  public:
    typedef LeafCounter<TreeWalker, true> Counter;
    typedef typename AttributeTrack<P>::AttributeInternalDataItem Item;
    typedef typename AttributeTrack<P>::AttributeBlockData Nodes;
    typedef typename P::Value Value;

    // The extremes a segment without samples reports.
    static Value getStartMaximum() {
        if (std::is_same<typename P::Type, bool>::value) return Value(0);
        return std::numeric_limits<Value>::lowest();
    }
    static Value getStartMinimum() {
        if (std::is_same<typename P::Type, bool>::value) return Value(1);
        return std::numeric_limits<Value>::max();
    }
    // An item with the readers' header (time 0, no block) and the
    // accumulators reset.
    static Item makeEmptyItem() {
        Item item;
        item.startTime = 0;
        item.blockAddress = kNoBlockAddress;
        item.maximum = getStartMaximum();
        item.minimum = getStartMinimum();
        return item;
    }

    AttributeTreeWalker() : current(makeEmptyItem()) {}

    // Pushes the whole tree's summary; false (the tree damaged) when the
    // tree's sizes are not those of type T or its summary cannot be read.
    bool onStart(const FlavorRef<Tree>& tree) override {
        resetAccumulators();
        Item whole = makeEmptyItem();
        if (!this->readTreeSummary(tree, AttributeTrack<P>::AttributePrimaryData::kSize,
                                   AttributeTrack<P>::AttributeInternalPrimaryData::kSize, whole))
            return false;
        summaries.reset(whole);
        return Counter::onStart(tree);
    }
    void beforePushNode(const NodeRef& node, uint64_t length, bool isLeft) override {
        auto split = [&](const unsigned char* record, const Item& up) {
            return splitChild(record, up, isLeft);
        };
        if (!this->pushChildSummary(summaries, split)) return;
        Counter::beforePushNode(node, length, isLeft);
    }
    void afterPopNode(const NodeRef& node, uint64_t length, bool isLeft) override {
        if (getCurrentNodeData() != nullptr) summaries.pop();
        Counter::afterPopNode(node, length, isLeft);
    }

    const NodeTable::Layout& getNodeLayout() const override {
        static const NodeTable::Layout layout = {kNodeFields, 6, kNodeBitSets, 2};
        return layout;
    }
    uint32_t getLeafNotesSize() const override {
        return sizeof(LeafNotes) + (std::is_integral<Value>::value ? sizeof(ChunkNotes) : 0);
    }
    // The block's notes (LeafNotes): whether its slots hold their values
    // and, when they do not, the items of its rightmost largest and
    // smallest slot; for integer values, then the sums of its chunks
    // (ChunkNotes).
    void noteLeafBlock(const unsigned char* block, unsigned n,
                       unsigned char* notesBytes) const override {
        LeafNotes notes;
        notes.exact = slotsHoldValues(block, n);
        if (!notes.exact) {
            if constexpr (P::Traits::kSlot == SlotFormat::Compact)
                findWinningSlots(n, notes, [&](unsigned j) { return compactOrder(block, j); });
            else
                findWinningSlots(n, notes, [&](unsigned j) { return Slots::getValue(block, j); });
        }
        std::memcpy(notesBytes, &notes, sizeof notes);
        if constexpr (std::is_integral<Value>::value) {
            ChunkNotes chunks;
            for (unsigned c = 0; c < kChunks; ++c) {
                unsigned end = std::min(kChunkItems * (c + 1), n - 1);
                for (unsigned j = kChunkItems * c; j < end; ++j)
                    chunks.sums[c].add(Slots::getValue(block, j),
                                       StoredBlockHead::getTimeLength(block, j));
            }
            std::memcpy(notesBytes + sizeof notes, &chunks, sizeof chunks);
        }
    }
    // A block whose slots hold their values is read from them alone; in
    // another, the last item takes what the others leave of the block's
    // value sum, the last item of positive length what they leave of its
    // integrals, and the summary's extremes go to the items of the winning
    // slots (file comment). The last item ends every right side of the
    // block's nodes; where it lies below a node without a right side, the
    // node's left child is the whole node and takes its whole summary
    // (its stored left side alone would lose what the slots missed). The
    // items behind the walk's position count here as the walk would have
    // taken them.
    void beforeReadLeafBlock(const unsigned char* block, const unsigned char* notesBytes,
                             unsigned n, unsigned first, const ItemLengths& lengths,
                             bool isLeft) override {
        LeafNotes notes;
        std::memcpy(&notes, notesBytes, sizeof notes);
        leaf.chunks = notesBytes + sizeof notes;
        leaf.itemCount = n;
        leaf.lastItem = leaf.timedItem = leaf.maximumItem = leaf.minimumItem = kNoItem;
        if (notes.exact) return;
        auto split = [&](const unsigned char* record, const Item& up) {
            return splitChild(record, up, isLeft);
        };
        if (!this->getChildSummary(summaries, split, leaf.whole)) return;
        leaf.lastItem = uint16_t(n - 1);
        unsigned timed = n - 1;
        while (timed > 0 && lengths[timed] == 0) --timed;
        leaf.timedItem = uint16_t(lengths[timed] != 0 ? timed : n - 1);
        leaf.maximumItem = notes.maximumItem;
        leaf.minimumItem = notes.minimumItem;
        leaf.passed = makeEmptyItem();
        for (unsigned j = 0; j < first && j + 1 < n; ++j)
            addSums(leaf.passed, readItem(block, j, lengths[j]));
    }
    // The item's value over its length, from its slot of the stored block
    // (beforeReadLeafBlock says where the block's summary takes over).
    void beforePushItem(const unsigned char* block, unsigned j, uint64_t length) override {
        Item item = readItem(block, j, length);
        if (leaf.lastItem != kNoItem && j < leaf.lastItem) addSums(leaf.passed, item);
        summaries.push(item);
        Counter::beforePushItem(block, j, length);
    }
    void afterPopItem() override {
        summaries.pop();
        Counter::afterPopItem();
    }
    // Whole items straight from their slots, as beforePushItem and
    // onConsumeCurrentNode would take them one by one.
    bool onConsumeItems(const unsigned char* block, unsigned first, unsigned last,
                        const ItemLengths& lengths) override {
        Item taken;
        if (leaf.lastItem == kNoItem) {
            taken = takeSlots(block, first, last, lengths);
        } else {
            // The items that do not read their slots alone, one by one: up
            // to the last item, those taken here before them are passed too
            // (readItem), and they all are before the last.
            auto one = [&](unsigned j, const Item* alsoPassed) {
                Item item = readItem(block, j, lengths[j], alsoPassed);
                addSums(taken, item);
                takeExtremes(item);
            };
            unsigned end = last > leaf.lastItem ? leaf.lastItem : last;
            unsigned j = first;
            // Most runs hold none of them; in order (three exchanges) where
            // one does.
            unsigned a = leaf.maximumItem, b = leaf.minimumItem, c = leaf.timedItem;
            unsigned span = end - first;
            if (a - first < span || b - first < span || c - first < span) {
                if (a > b) std::swap(a, b);
                if (b > c) std::swap(b, c);
                if (a > b) std::swap(a, b);
                for (unsigned k : {a, b, c}) {
                    if (k < j || k >= end) continue;
                    addSums(taken, takeSlots(block, j, k, lengths));
                    one(k, &taken);
                    j = k + 1;
                }
            }
            addSums(taken, takeSlots(block, j, end, lengths));
            addSums(leaf.passed, taken);
            if (end < last) one(end, nullptr);
        }
        addSums(current, taken);
        current.itemCount += static_cast<long double>(last - first);
        return Counter::onConsumeItems(block, first, last, lengths);
    }
    bool onConsumeCurrentNode() override {
        const Item& s = summaries.top();
        current.valueSum += s.valueSum;
        current.integral += s.integral;
        current.squareIntegral += s.squareIntegral;
        current.itemCount += s.itemCount;
        takeExtremes(s);
        return Counter::onConsumeCurrentNode();
    }
    bool onPartialConsumeCurrentNode(uint64_t offset, uint64_t length) override {
        const Item& s = summaries.top();
        const NodeData* item = getCurrentNodeData();
        uint64_t n = item != nullptr ? item->length : 0;
        if (offset == 0 && length != 0) {
            current.valueSum += s.valueSum;
            current.itemCount += s.itemCount;
        }
        if (length != 0 && n != 0) {
            long double part = static_cast<long double>(length) / n;
            current.integral += s.integral * part;
            current.squareIntegral += s.squareIntegral * part;
        }
        takeExtremes(s);
        return Counter::onPartialConsumeCurrentNode(offset, length);
    }
    bool onSegmentDone() override {
        if (!Counter::onSegmentDone()) return false;
        resetAccumulators();
        return true;
    }

    SummaryStack<Item> summaries;
    // The summary of the current segment.
    Item current;

  private:
    typedef typename AttributeTrack<P>::AttributePrimaryData Slots;
    static constexpr uint16_t kNoItem = 0xFFFF;

    // What the node tables keep of each node: the left side's sums, the
    // losers of both contests and their from-left bits.
    static constexpr uint32_t kExtended = 10;  // the value bytes of a stored long double
    static constexpr uint32_t kWidth = AttributeTrack<P>::kWidth;
    static constexpr NodeTable::Field kNodeFields[] = {
        {Nodes::kValueSumOffset, kExtended, 12},       {Nodes::kIntegralOffset, kExtended, 12},
        {Nodes::kSquareIntegralOffset, kExtended, 12}, {Nodes::kItemCountOffset, kExtended, 12},
        {Nodes::kMaximumLoserOffset, kWidth, kWidth},  {Nodes::kMinimumLoserOffset, kWidth, kWidth},
    };
    static constexpr uint32_t kNodeBitSets[] = {Nodes::kMaximumFromLeftOffset,
                                                Nodes::kMinimumFromLeftOffset};
    static constexpr uint32_t kNodeValueSum = NodeTable::fieldOffset(kNodeFields, 0);
    static constexpr uint32_t kNodeIntegral = NodeTable::fieldOffset(kNodeFields, 1);
    static constexpr uint32_t kNodeSquareIntegral = NodeTable::fieldOffset(kNodeFields, 2);
    static constexpr uint32_t kNodeItemCount = NodeTable::fieldOffset(kNodeFields, 3);
    static constexpr uint32_t kNodeMaximumLoser = NodeTable::fieldOffset(kNodeFields, 4);
    static constexpr uint32_t kNodeMinimumLoser = NodeTable::fieldOffset(kNodeFields, 5);
    static constexpr uint32_t kNodeBits = NodeTable::fieldOffset(kNodeFields, 6);

    // What the walker keeps after each stored leaf block (noteLeafBlock); in
    // memory only, copied as bytes.
    struct LeafNotes {
        // The items of the rightmost largest and smallest slot.
        uint16_t maximumItem = kNoItem, minimumItem = kNoItem;
        // Whether the slots hold their items' values (the rest is then not
        // filled in).
        bool exact = true;
    };
    // Items of a leaf block are summed by chunks of kChunkItems; chunk c
    // holds items kChunkItems * c on, up to the block's last item, whose
    // length the block does not hold (it takes what the block's length
    // leaves).
    static constexpr unsigned kChunkItems = 32;
    static constexpr unsigned kChunks = kMaxItems / kChunkItems;
    // The sums of slots that takeIntegerSlots makes, in 64-bit words (two's
    // complement; wrapping is defined), with the bits of the items'
    // lengths and the items' extremes: in any order, the same words.
    struct IntegerSums {
        uint64_t valueSum = 0, integral = 0, square = 0, ticksBits = 0;
        Value largest = std::numeric_limits<Value>::lowest();
        Value smallest = std::numeric_limits<Value>::max();

        void add(Value v, uint64_t ticks) {
            uint64_t value = uint64_t(int64_t(v));
            if constexpr (std::is_unsigned<Value>::value) value = uint64_t(v);
            ticksBits |= ticks;
            valueSum += value;
            integral += value * ticks;
            square += value * value * ticks;
            if (v > largest) largest = v;
            if (v < smallest) smallest = v;
        }
        void add(const IntegerSums& s) {
            valueSum += s.valueSum;
            integral += s.integral;
            square += s.square;
            ticksBits |= s.ticksBits;
            if (s.largest > largest) largest = s.largest;
            if (s.smallest < smallest) smallest = s.smallest;
        }
    };
    // The notes of a leaf block of integer values after its LeafNotes: the
    // sums of each chunk, made once when the block is read, so that a run
    // of items takes whole chunks from here and reads only the slots at
    // its ends.
    struct ChunkNotes {
        IntegerSums sums[kChunks];
    };
    // How the items of the leaf block being read differ from their slots
    // (beforeReadLeafBlock); kNoItem where none does.
    struct LeafBlockReading {
        uint16_t lastItem = kNoItem, maximumItem = kNoItem, minimumItem = kNoItem;
        // The last item of positive length (the last item when none is).
        uint16_t timedItem = kNoItem;
        // The block's ChunkNotes (for integer values) and item count.
        const unsigned char* chunks = nullptr;
        unsigned itemCount = 0;
        // The block's summary, and the sums of its items before the one the
        // walk takes next (never the last).
        Item whole, passed;
    };

    // Whether the n slots of a stored leaf block hold their items' values
    // exactly. The writers store in each slot its value plus what the slots
    // before it failed to hold: a byte holds any value; a compact code of
    // exponent 0 or 8 (a magnitude below 512) holds its number exactly, so
    // when every slot's does, nothing was ever carried; a float slot cannot
    // tell whether its double was rounded.
    static bool slotsHoldValues(const unsigned char* block, unsigned n) {
        if constexpr (P::Traits::kSlot == SlotFormat::Compact) {
            for (unsigned j = 0; j < n; ++j) {
                unsigned e = stored::load<uint16_t>(block + Slots::kValueOffset + 2 * j) & 0x7F;
                if (e != 0 && e != 8) return false;
            }
            return true;
        } else {
            return P::Traits::kSlot != SlotFormat::Float;
        }
    }
    // Item j of the leaf block being read, of `length` ticks, as the walk
    // takes it (beforeReadLeafBlock), the items before it being those of
    // `leaf.passed` and, when given, `alsoPassed`.
    Item readItem(const unsigned char* block, unsigned j, uint64_t length,
                  const Item* alsoPassed = nullptr) const {
        Item item = makeSlotItem(Slots::getValue(block, j), length);
        if (leaf.lastItem == kNoItem) return item;
        // What the items before j leave of the block's summary: those
        // `leaf.passed` holds, and `alsoPassed`.
        if (j == leaf.lastItem) {
            long double passed = leaf.passed.valueSum;
            if (alsoPassed != nullptr) passed += alsoPassed->valueSum;
            item.valueSum = impl::readSum(leaf.whole.valueSum - passed);
        }
        if (j == leaf.timedItem) {
            long double integral = leaf.passed.integral, square = leaf.passed.squareIntegral;
            if (alsoPassed != nullptr) {
                integral += alsoPassed->integral;
                square += alsoPassed->squareIntegral;
            }
            item.integral = impl::readSum(leaf.whole.integral - integral);
            item.squareIntegral = impl::readNonNegative(leaf.whole.squareIntegral - square);
        }
        if (j == leaf.maximumItem) item.maximum = leaf.whole.maximum;
        if (j == leaf.minimumItem) item.minimum = leaf.whole.minimum;
        return item;
    }
    // The sums of items `from` to `to` - 1 of `block` from their slots
    // alone (their extremes taken into `current`).
    Item takeSlots(const unsigned char* block, unsigned from, unsigned to,
                   const ItemLengths& lengths) {
        if constexpr (std::is_integral<Value>::value) {
            Item sums;
            if (takeIntegerSlots(block, from, to, lengths, sums)) return sums;
        }
        long double valueSum = 0, integral = 0, square = 0;
        Value largest = current.maximum, smallest = current.minimum;
        for (unsigned j = from; j < to; ++j) {
            Value v = Slots::getValue(block, j);
            long double value = static_cast<long double>(v);
            long double ticks = static_cast<long double>(lengths[j]);
            valueSum += impl::readSum(value);
            integral += impl::readSum(value * ticks);
            square += impl::readNonNegative(value * value * ticks);
            if (v > largest) largest = v;
            if (v < smallest) smallest = v;
        }
        current.maximum = largest;
        current.minimum = smallest;
        Item sums;
        sums.valueSum = valueSum;
        sums.integral = integral;
        sums.squareIntegral = square;
        return sums;
    }
    // takeSlots for integer values in 64-bit integers, when every product
    // and every partial sum is an integer below 2^63: then each of
    // takeSlots' extended-precision operations (64-bit significands) is
    // exact, and so are these, so that both give the same bits whatever
    // the order; the extremes are also the same. False, nothing taken,
    // when a sum could pass that bound (the caller then sums in extended
    // precision).
    bool takeIntegerSlots(const unsigned char* block, unsigned from, unsigned to,
                          const ItemLengths& lengths, Item& sums) {
        // Read as signed once the bound below holds.
        IntegerSums s;
        gatherIntegerSlots(block, from, to, lengths, s);
        Value largest = s.largest, smallest = s.smallest;
        uint64_t ticksBits = s.ticksBits;
        if (from < to) {
            auto magnitude = [](Value v) {
                if constexpr (std::is_unsigned<Value>::value)
                    return uint64_t(v);
                else
                    return v < 0 ? uint64_t(0) - uint64_t(int64_t(v)) : uint64_t(v);
            };
            uint64_t most = std::max(magnitude(largest), magnitude(smallest));
            // Items below 2^9 (at most 256), values below 2^a, lengths
            // below 2^b: every square term below 2^(2a + b), every sum
            // below 2^(2a + b + 9) (the value and integral sums below that
            // too).
            unsigned a = most == 0 ? 0 : 64 - unsigned(__builtin_clzll(most));
            unsigned b = ticksBits == 0 ? 0 : 64 - unsigned(__builtin_clzll(ticksBits));
            if (2 * a + b + 9 > 63) return false;
            if (largest > current.maximum) current.maximum = largest;
            if (smallest < current.minimum) current.minimum = smallest;
        }
        sums.valueSum = static_cast<long double>(int64_t(s.valueSum));
        sums.integral = static_cast<long double>(int64_t(s.integral));
        sums.squareIntegral = static_cast<long double>(int64_t(s.square));
        return true;
    }
    // Adds the slots of items `from` to `to` - 1 of the leaf block being
    // read to `s`: a long run takes the whole chunks it covers from the
    // block's notes and reads the slots before and after them.
    void gatherIntegerSlots(const unsigned char* block, unsigned from, unsigned to,
                            const ItemLengths& lengths, IntegerSums& sums) const {
        IntegerSums s;  // in registers
        unsigned j = from;
        if (leaf.chunks != nullptr && to <= leaf.itemCount && from + kChunkItems <= to) {
            unsigned c = (from + kChunkItems - 1) / kChunkItems;
            for (; j < kChunkItems * c; ++j) s.add(Slots::getValue(block, j), lengths[j]);
            for (;; ++c) {
                unsigned end = std::min(kChunkItems * (c + 1), leaf.itemCount - 1);
                if (end <= j || end > to) break;
                IntegerSums chunk;
                std::memcpy(&chunk, leaf.chunks + c * sizeof(IntegerSums), sizeof chunk);
                s.add(chunk);
                j = end;
            }
        }
        for (; j < to; ++j) s.add(Slots::getValue(block, j), lengths[j]);
        sums.add(s);
    }
    static void addSums(Item& to, const Item& item) {
        to.valueSum += item.valueSum;
        to.integral += item.integral;
        to.squareIntegral += item.squareIntegral;
    }
    // Sets the notes' items of the rightmost largest and smallest of the n
    // slots, as key(j) orders them (ties to the right, as in the block's
    // nodes).
    template <class Key>
    static void findWinningSlots(unsigned n, LeafNotes& notes, Key key) {
        auto largest = key(0), smallest = largest;
        unsigned maximumItem = 0, minimumItem = 0;
        for (unsigned j = 1; j < n; ++j) {
            auto k = key(j);
            if (k >= largest) largest = k, maximumItem = j;
            if (k <= smallest) smallest = k, minimumItem = j;
        }
        notes.maximumItem = uint16_t(maximumItem);
        notes.minimumItem = uint16_t(minimumItem);
    }
    // A number that orders compact code j of `block` as the values of the
    // codes the writers make (analog_db/format/BlockLayout.h) without
    // decoding it: the exponent, then the mantissa, negated for a negative
    // code.
    static int compactOrder(const unsigned char* block, unsigned j) {
        unsigned code = stored::load<uint16_t>(block + Slots::kValueOffset + 2 * j);
        int key = int(((code & 0x7F) << 8) | (code >> 8));
        return (code & 0x80) ? -key : key;
    }
    // The summary of an item of value v over `length` ticks.
    static Item makeSlotItem(Value v, uint64_t length) {
        long double value = static_cast<long double>(v);
        long double ticks = static_cast<long double>(length);
        Item item = makeEmptyItem();
        item.valueSum = impl::readSum(value);
        item.integral = impl::readSum(value * ticks);
        item.squareIntegral = impl::readNonNegative(value * value * ticks);
        item.itemCount = 1;
        item.maximum = v;
        item.minimum = v;
        return item;
    }
    // The summary of the left (isLeft) or right child of the node whose
    // node table record is `record` and whose own summary is `up` (file
    // comment).
    static Item splitChild(const unsigned char* record, const Item& up, bool isLeft) {
        Item child = makeEmptyItem();
        long double valueSum = stored::loadExtended(record + kNodeValueSum);
        long double integral = stored::loadExtended(record + kNodeIntegral);
        long double square = stored::loadExtended(record + kNodeSquareIntegral);
        long double count = stored::loadExtended(record + kNodeItemCount);
        if (isLeft) {
            child.valueSum = impl::readSum(valueSum);
            child.integral = impl::readSum(integral);
            child.squareIntegral = impl::readNonNegative(square);
            child.itemCount = impl::readNonNegative(count);
        } else {
            child.valueSum = impl::readSum(up.valueSum - valueSum);
            child.integral = impl::readSum(up.integral - integral);
            child.squareIntegral = impl::readNonNegative(up.squareIntegral - square);
            child.itemCount = impl::readNonNegative(up.itemCount - count);
        }
        child.maximum = NodeTable::getBit(record, kNodeBits, 0) == isLeft
                            ? up.maximum
                            : loadValue<typename P::Type>(record + kNodeMaximumLoser);
        child.minimum = NodeTable::getBit(record, kNodeBits, 1) == isLeft
                            ? up.minimum
                            : loadValue<typename P::Type>(record + kNodeMinimumLoser);
        return child;
    }

    void resetAccumulators() {
        current = makeEmptyItem();
        leafSum = 0;
    }
    void takeExtremes(const Item& s) {
        if (s.maximum > current.maximum) current.maximum = s.maximum;
        if (s.minimum < current.minimum) current.minimum = s.minimum;
    }

    LeafBlockReading leaf;
};

// The reader of an attribute track of type T: the track's TreeReader and, at
// the same time, the walker of its tree.
template <class P>
class AttributeTrack<P>::AttributeReader : private AttributeTrack<P>::AttributeTreeWalker,
                                           public TreeReader {
  public:
    AttributeReader(FlushMutexInterface& flushMutex, _jyx_telva_utl::ActionPool& pool,
                    AnalogDatabase& database, const _jyx_telva_utl::String& descriptor)
        : TreeReader(flushMutex, pool,
                     static_cast<typename AttributeTrack<P>::AttributeTreeWalker&>(*this), database,
                     descriptor) {}

    DataReceiver* createReceiver() const override;
    int32_t getValueKind() const override { return AttributeValueKind<typename P::Type>::value; }

    // The walker's state, read by the receivers at each segment's end.
    const typename AttributeTrack<P>::AttributeTreeWalker& getWalkerState() const { return *this; }

  protected:
    TreeReader* createHelper() override {
        return new AttributeReader(TreeReader::flushMutex, TreeReader::pool, TreeReader::database,
                                   TreeReader::trackDescriptor);
    }
};

// The records of one attribute track for one task.
template <class P>
class AttributeTrack<P>::AttributeReceiver : public DataReceiver {
  public:
    typedef typename AttributeTrack<P>::AttributeSegmentData Record;

    void segmentDone(TreeReader* reader, uint64_t segmentLength) override {
        const auto& walker =
            static_cast<typename AttributeTrack<P>::AttributeReader*>(reader)->getWalkerState();
        Record record;
        record.current = walker.current;
        record.weightedLeafCount = walker.leafSum;
        record.segmentLength = segmentLength;
        records.push_back(record);
    }
    int32_t getValueKind() const override { return AttributeValueKind<typename P::Type>::value; }
    void clearRecords() override { records.clear(); }
    void reserveRecords(size_t count) override { records.reserve(count); }
    void appendRecords(const DataReceiver& part) override {
        const auto& more = static_cast<const AttributeReceiver&>(part).records;
        records.insert(records.end(), more.begin(), more.end());
    }

    // Replaces the records by those of `source` (of value type U) converted
    // to long double. Only for the long double receiver.
    template <class Q>
    void set_impl(const typename AttributeTrack<Q>::AttributeReceiver* source);

    std::vector<Record> records;
};

template <class P>
DataReceiver* AttributeTrack<P>::AttributeReader::createReceiver() const {
    return new typename AttributeTrack<P>::AttributeReceiver();
}

typedef AttributeTrack<AttributeTreeParams<long double>> ExtendedAttributeTrack;

template <class P>
template <class Q>
void AttributeTrack<P>::AttributeReceiver::set_impl(
    const typename AttributeTrack<Q>::AttributeReceiver* source) {
    static_assert(std::is_same<typename P::Type, long double>::value,
                  "records are merged in extended precision");
    records.clear();
    records.reserve(source->records.size());
    for (const auto& from : source->records) {
        Record to;
        to.current.startTime = 0;
        to.current.blockAddress = kNoBlockAddress;
        to.current.valueSum = from.current.valueSum;
        to.current.integral = from.current.integral;
        to.current.squareIntegral = from.current.squareIntegral;
        to.current.itemCount = from.current.itemCount;
        to.current.maximum = static_cast<long double>(from.current.maximum);
        to.current.minimum = static_cast<long double>(from.current.minimum);
        to.weightedLeafCount = from.weightedLeafCount;
        to.segmentLength = from.segmentLength;
        records.push_back(to);
    }
}

// The merged records of a compound's attribute tracks, in extended
// precision.
class StandardAttributeReceiver : public ExtendedAttributeTrack::AttributeReceiver {
  public:
    // Replaces the own records by `other`'s converted (any of the seven
    // kinds); another kind changes nothing.
    void set(const DataReceiver& other);
    // Adds `other`'s records index by index over the shorter length (sums
    // added, extremes kept); `set` when there is no record yet; another kind
    // changes nothing.
    void add(const DataReceiver& other);
};

// The value of a merged record for an attribute line kind (file comment).
long double getAttributeLineValue(const ExtendedAttributeTrack::AttributeSegmentData& record,
                                  int32_t kind);

// ---------------------------------------------------------------------------

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_ATTRIBUTEREADER_H
