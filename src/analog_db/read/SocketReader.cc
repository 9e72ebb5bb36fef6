/*
 * Turns a walk over a socket tree into one summary per segment and turns those summaries into line
 * values. While the base walker descends, `summaries` holds the summary of each open node or call,
 * rebuilt from the parent's summary and the node table, and the consume hooks add its top, or leaf
 * slots directly, into `current`. When a segment ends, the receiver copies `current` into a record
 * before the walker clears it. Records of several tracks can then be merged, and extractValue
 * computes a line's value from the sums, so ratios are formed only after merging.
 */
#include "analog_db/read/SocketReader.h"

namespace _jyx_telva_v2 {
namespace analog_db {

typedef SocketTrack::SocketInternalDataItem SocketItem;
typedef SocketTrack::SocketBlockData SocketNodes;

// ---------------------------------------------------------------------------
// Walker hooks

SocketItem SocketTrack::SocketTreeWalker::makeEmptyItem() {
    SocketItem item;
    item.startTime = 0;
    item.blockAddress = kNoBlockAddress;
    return item;
}

// Clears the sums for the next segment but carries `lastEndTime` over, so a walk that starts
// afresh has to zero that field itself first, as onStart does.
void SocketTrack::SocketTreeWalker::resetAccumulators() {
    uint64_t lastEnd = current.lastEndTime;
    current = makeEmptyItem();
    current.lastEndTime = lastEnd;
    leafSum = 0;
}

// The strict comparisons mean that a NaN in `s` never replaces a maximum already held.
void SocketTrack::SocketTreeWalker::takeExtremes(const Item& s) {
    if (s.maximumDuration > current.maximumDuration) current.maximumDuration = s.maximumDuration;
    if (s.maximumCount > current.maximumCount) current.maximumCount = s.maximumCount;
    if (s.maximumByteRate > current.maximumByteRate) current.maximumByteRate = s.maximumByteRate;
    if (s.maximumItemRate > current.maximumItemRate) current.maximumItemRate = s.maximumItemRate;
}

// Runs before any block is read. Returning false ends the walk at once, as damaged if the damage
// flag was set and as stopped otherwise.
bool SocketTrack::SocketTreeWalker::onStart(const FlavorRef<Tree>& tree) {
    current.lastEndTime = 0;
    resetAccumulators();
    Item whole = makeEmptyItem();
    if (!readTreeSummary(tree, SocketPrimaryData::kSize, SocketInternalPrimaryData::kSize, whole))
        return false;
    // The whole tree's summary as the readers' header has it.
    whole.startTime = 0;
    // The header fields are overwritten after the read, so nothing that readTreeSummary put there
    // reaches the summaries derived from this one.
    whole.blockAddress = kNoBlockAddress;
    whole.lastEndTime = 0;
    summaries.reset(whole);
    return Counter::onStart(tree);
}

namespace {

// What the node tables keep of each node of a socket tree: the left side's
// sums, the losers of the maxima and their from-left bits.
constexpr uint32_t kExtended = 10;  // the value bytes of a stored long double
// The order is binding: the constants below pick their offsets by index into this table, so a
// field that is moved or inserted has to be moved there too.
constexpr NodeTable::Field kSocketNodeFields[] = {
    {SocketNodes::kDurationSumOffset, kExtended, 12},
    {SocketNodes::kByteSumOffset, kExtended, 12},
    {SocketNodes::kItemCountOffset, kExtended, 12},
    {SocketNodes::kBusySumOffset, kExtended, 12},
    {SocketNodes::kMaximumDurationOffset, 8, 8},
    {SocketNodes::kMaximumByteRateOffset, kExtended, 12},
    {SocketNodes::kMaximumItemRateOffset, kExtended, 12},
    {SocketNodes::kMaximumCountOffset, 4, 4},
};
// The position in this list is the bit number that beforePushNode passes to getBit: 0 duration, 1
// byte rate, 2 item rate, 3 count. This differs from the order of no field above, but the two
// lists are indexed separately.
constexpr uint32_t kSocketNodeBitSets[] = {
    SocketNodes::kMaximumDurationFromLeftOffset, SocketNodes::kMaximumByteRateFromLeftOffset,
    SocketNodes::kMaximumItemRateFromLeftOffset, SocketNodes::kMaximumCountFromLeftOffset};
constexpr uint32_t kDuration = NodeTable::fieldOffset(kSocketNodeFields, 0);
constexpr uint32_t kBytes = NodeTable::fieldOffset(kSocketNodeFields, 1);
constexpr uint32_t kCount = NodeTable::fieldOffset(kSocketNodeFields, 2);
constexpr uint32_t kBusy = NodeTable::fieldOffset(kSocketNodeFields, 3);
constexpr uint32_t kMaximumDuration = NodeTable::fieldOffset(kSocketNodeFields, 4);
constexpr uint32_t kMaximumByteRate = NodeTable::fieldOffset(kSocketNodeFields, 5);
constexpr uint32_t kMaximumItemRate = NodeTable::fieldOffset(kSocketNodeFields, 6);
constexpr uint32_t kMaximumCount = NodeTable::fieldOffset(kSocketNodeFields, 7);
// Index 8 is one past the last field, so the from-left bits are found right behind the eight
// values.
constexpr uint32_t kBits = NodeTable::fieldOffset(kSocketNodeFields, 8);

}  // namespace

// The counts 8 and 4 are the lengths of the two arrays and have to follow them. Node tables are
// built with this layout, and beforePushNode reads their records at offsets taken from the same
// arrays. The layout is static because a reference to it is returned.
const NodeTable::Layout& SocketTrack::SocketTreeWalker::getNodeLayout() const {
    static const NodeTable::Layout layout = {kSocketNodeFields, 8, kSocketNodeBitSets, 4};
    return layout;
}

void SocketTrack::SocketTreeWalker::beforePushNode(const NodeRef& node, uint64_t length,
                                                   bool isLeft) {
    auto split = [&](const unsigned char* record, const Item& up) {
        Item child = makeEmptyItem();
        long double duration = stored::loadExtended(record + kDuration);
        long double data = stored::loadExtended(record + kBytes);
        long double count = stored::loadExtended(record + kCount);
        long double busy = stored::loadExtended(record + kBusy);
        if (isLeft) {
            child.durationSum = duration;
            child.byteSum = data;
            child.itemCount = count;
            child.busySum = busy;
        } else {
            // With a parent sum of 100 and a stored left sum of 30, the left child gets 30 and the
            // right child 100 - 30 = 70.
            child.durationSum = up.durationSum - duration;
            child.byteSum = up.byteSum - data;
            child.itemCount = up.itemCount - count;
            child.busySum = up.busySum - busy;
        }
        // A set bit says the parent's maximum came from the left. The child on the winning side
        // inherits that maximum, the other takes the stored loser: with a maximum of 9 from the
        // left and a stored 5, the left child gets 9 and the right child 5.
        child.maximumDuration = NodeTable::getBit(record, kBits, 0) == isLeft
                                    ? up.maximumDuration
                                    : stored::load<uint64_t>(record + kMaximumDuration);
        child.maximumByteRate = NodeTable::getBit(record, kBits, 1) == isLeft
                                    ? up.maximumByteRate
                                    : stored::loadExtended(record + kMaximumByteRate);
        child.maximumItemRate = NodeTable::getBit(record, kBits, 2) == isLeft
                                    ? up.maximumItemRate
                                    : stored::loadExtended(record + kMaximumItemRate);
        child.maximumCount = NodeTable::getBit(record, kBits, 3) == isLeft
                                 ? up.maximumCount
                                 : stored::load<uint32_t>(record + kMaximumCount);
        return child;
    };
    if (!pushChildSummary(summaries, split)) return;
    Counter::beforePushNode(node, length, isLeft);
}

void SocketTrack::SocketTreeWalker::afterPopNode(const NodeRef& node, uint64_t length,
                                                 bool isLeft) {
    // The frame has already restored the previous node when this runs, so null means the root was
    // left. Its summary is the one onStart set, which has to stay on the stack.
    if (getCurrentNodeData() != nullptr) summaries.pop();
    Counter::afterPopNode(node, length, isLeft);
}

// Called before the item's frame is opened; that frame's destructor calls afterPopItem, which
// takes this summary off again.
void SocketTrack::SocketTreeWalker::beforePushItem(const unsigned char* block, unsigned j,
                                                   uint64_t length) {
    Item item = SocketPrimaryData::readSlot(block, j);
    summaries.push(item);
    Counter::beforePushItem(block, j, length);
}

void SocketTrack::SocketTreeWalker::afterPopItem() {
    summaries.pop();
    Counter::afterPopItem();
}

// Takes the whole calls [first, last) straight from their slots, without a push and pop for each
// one. Calls cut by a segment end go through beforePushItem instead.
bool SocketTrack::SocketTreeWalker::onConsumeItems(const unsigned char* block, unsigned first,
                                                   unsigned last, const ItemLengths& lengths) {
    for (unsigned j = first; j < last; ++j) {
        Item s = SocketPrimaryData::readSlot(block, j);
        current.durationSum += s.durationSum;
        current.byteSum += s.byteSum;
        current.itemCount += s.itemCount;
        current.busySum += s.busySum;
        takeExtremes(s);
    }
    return Counter::onConsumeItems(block, first, last, lengths);
}

// The top is a node that lies whole in the segment or a single call, including one whose item has
// length 0.
bool SocketTrack::SocketTreeWalker::onConsumeCurrentNode() {
    const Item& s = summaries.top();
    current.durationSum += s.durationSum;
    current.byteSum += s.byteSum;
    current.itemCount += s.itemCount;
    current.busySum += s.busySum;
    takeExtremes(s);
    return Counter::onConsumeCurrentNode();
}

bool SocketTrack::SocketTreeWalker::onPartialConsumeCurrentNode(uint64_t offset, uint64_t length) {
    const Item& s = summaries.top();
    const NodeData* item = getCurrentNodeData();
    uint64_t span = item != nullptr ? item->length : 0;
    // The busy interval [0, busy) of the item, never past its end: this part
    // takes the ticks of it that it covers.
    long double busy =
        s.busySum < static_cast<long double>(span) ? s.busySum : static_cast<long double>(span);
    long double from = static_cast<long double>(offset);
    long double to = from + static_cast<long double>(length);
    if (busy > from) current.busySum += (busy < to ? busy : to) - from;

    long double duration = s.durationSum;
    long double start = from;
    long double covered = static_cast<long double>(length);
    // The part of the call's duration this part of its item covers; the part
    // that reaches the item's end takes the rest of the call.
    if (!(offset == 0 && covered > duration) &&
        (offset + length >= span || duration - start < covered))
        covered = duration - start;
    // The first case also avoids 0 / 0: a call of duration 0 goes whole to the part at offset 0,
    // and its later parts get nothing.
    long double part = offset == 0 && covered >= duration ? 1
                       : covered > 0 && duration > 0      ? covered / duration
                                                          : 0;
    if (part > 0) {
        current.durationSum += s.durationSum * part;
        current.byteSum += s.byteSum * part;
        current.itemCount += s.itemCount * part;
        takeExtremes(s);
    }
    return Counter::onPartialConsumeCurrentNode(offset, length);
}

// The base hook comes first because it reports the segment, and the receiver reads `current` then.
// `summaries` is left alone: a segment can end in the middle of a call, whose remaining parts
// still need the summary on top.
bool SocketTrack::SocketTreeWalker::onSegmentDone() {
    if (!Counter::onSegmentDone()) return false;
    resetAccumulators();
    return true;
}

// ---------------------------------------------------------------------------
// Reader and receiver

DataReceiver* SocketTrack::SocketReader::createReceiver() const {
    return new SocketReceiver(&database);
}

// The cast relies on the reader being a SocketReader, the class whose createReceiver makes this
// receiver. Records are appended in segment order, which is what lets tracks be merged by index.
void SocketTrack::SocketReceiver::segmentDone(TreeReader* reader, uint64_t segmentLength) {
    const SocketTreeWalker& walker = static_cast<SocketReader*>(reader)->getWalkerState();
    SocketSegmentData record;
    record.current = walker.current;
    record.leafCount = walker.leafSum;
    record.segmentLength = segmentLength;
    records.push_back(record);
}

// ---------------------------------------------------------------------------
// Records

void SocketTrack::SocketSegmentData::merge(const SocketSegmentData& other) {
    // `segmentLength` is kept, not added, as both records stand for the same segment. Utilization
    // can therefore pass 100: two tracks busy for 60 of 100 ticks give 120.
    const SocketItem& b = other.current;
    leafCount += other.leafCount;
    current.durationSum += b.durationSum;
    current.byteSum += b.byteSum;
    current.itemCount += b.itemCount;
    current.busySum += b.busySum;
    if (b.maximumDuration > current.maximumDuration) current.maximumDuration = b.maximumDuration;
    if (b.maximumCount > current.maximumCount) current.maximumCount = b.maximumCount;
    if (b.maximumByteRate > current.maximumByteRate) current.maximumByteRate = b.maximumByteRate;
    if (b.maximumItemRate > current.maximumItemRate) current.maximumItemRate = b.maximumItemRate;
}

long double SocketTrack::SocketSegmentData::extractValue(AnalogDatabaseLineKind kind,
                                                         AnalogDatabase& database) const {
    const long double L = static_cast<long double>(segmentLength);
    const long double n = current.itemCount;
    const long double D = current.durationSum;
    const long double data = current.byteSum;
    auto throughput = [&](long double amount) -> long double {
        if (segmentLength == 0) return 0;
        // A lone call is measured over its own duration, not the segment: 64 bytes in 10 ticks of
        // a 1000-tick segment are divided by 10 ticks. A NaN count would fail n > 1, so it is sent
        // to the segment's length explicitly.
        if (n > 1 || std::isnan(n))
            return Details::getNicePositiveNumber(amount / database.convertTimeToUS(L));
        if (D == 0) return 0;
        return Details::getNicePositiveNumber(amount / database.convertTimeToUS(D));
    };
    switch (kind) {
        case LineTransactionCount:
            return Details::getNicePositiveNumber(n);
        case LineDataThroughput:
            return throughput(data);
        case LineTransactionThroughput:
            return throughput(n);
        case LineLatency:
            // `n` may be a fraction, and the ratio still gives the full latency: a quarter of a
            // 40-tick call adds 10 ticks and 0.25 calls, and 10 / 0.25 is 40.
            if (n == 0) return 0;
            return Details::getNicePositiveNumber(database.convertTimeToNS(D) / n);
        case LineLatencyPerData:
            if (data == 0) return 0;
            return Details::getNicePositiveNumber(database.convertTimeToNS(D) / data);
        case LineUtilization:
            if (segmentLength == 0) return 0;
            return Details::getNicePositiveNumber(current.busySum / L * 100);
        case LineActiveDataThroughput:
            if (D == 0) return 0;
            return Details::getNicePositiveNumber(data / database.convertTimeToUS(D));
        case LineMaximumLatency: {
            long double v = static_cast<long double>(current.maximumDuration);
            long double r = database.getTimeResolution();
            // A resolution of 1000 turns 5000 ticks into 5 ns; a resolution of 0 leaves the value
            // in ticks. The comparison below also turns a NaN into 0.
            if (r != 0) v = v * (r / 1e6L);
            return v >= 0 ? v : 0;
        }
        case LinePeakDataThroughput:
            if (current.maximumByteRate != 0)
                return Details::getNicePositiveNumber(
                    database.convertThroughputPerTimeToThroughputPerUS(current.maximumByteRate));
            // Only segments without any duration reach the fallback, and there throughput() gives
            // 0 unless the count is above 1 or NaN, when it divides by the segment's length.
            if (D != 0) return 0;
            return throughput(data);
        case LinePeakTransactionThroughput:
            if (current.maximumItemRate != 0)
                return Details::getNicePositiveNumber(
                    database.convertThroughputPerTimeToThroughputPerUS(current.maximumItemRate));
            if (D != 0) return 0;
            return throughput(n);
        default:
            return 0;
    }
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
