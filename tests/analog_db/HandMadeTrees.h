// Summary trees of int attribute tracks and socket tracks written straight
// from the stored layouts of the file format, without the program's
// builders: leaf blocks of 256 items, internal blocks of 256 children, level
// by level up to one root block, the tree data record and its whole-tree
// summary, and a track record pointing at them. The walker tests read them
// back and compare with values recomputed from the same events.
//
// Int values must lie in -255..255 (their compact codes are then exact);
// socket internal blocks store their sums in 8 significant bits, so multi-
// block socket trees are exact only for sums that fit them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/BlockTestSupport.h"
#include "analog_db/SocketCall.h"
#include "utl/String.h"

namespace analog_db_test {

using _jyx_telva_v2::analog_db::AnalogDatabase;

// One sample of an int attribute track: `value` from `time` on.
struct Sample {
    uint64_t time;
    int value;
};

// Knobs of a hand-made tree, for damaged variants.
struct TreeDamage {
    // Called with every stored block before it is written (level, bytes).
    std::function<void(unsigned, Bytes&)> block;
    // Called with the tree data record before it is stored.
    std::function<void(Bytes&)> treeData;
};

namespace impl {

// Packs the magnitude into the high byte and the sign into bit 7: 5 gives 0x0500 and -3 gives
// 0x0380. A magnitude of 256 would be shifted out of the 16 bits and stored as 0, hence the limit
// of 255.
inline uint16_t compactCode(int v) {
    unsigned magnitude = unsigned(v < 0 ? -v : v);
    return uint16_t((magnitude << 8) | (v < 0 ? 0x80u : 0u));
}

// The 24-bit socket sum code of x (word, byte): exact for values of at most
// 8 significant bits.
inline void socketSumCode(long double x, int16_t& word, uint8_t& byte) {
    // Zero has no leading 1 bit to normalize. The odd word 1 marks it, since every other value
    // gets an even word.
    if (x == 0) {
        word = 1;
        byte = 0;
        return;
    }
    int e = 0;
    // Normalizes x to s * 2^e with s in [1, 2), as frexp returns a fraction in [0.5, 1). For 100
    // it gives 0.78125 and 7, which become 1.5625 and 6.
    long double s = std::frexp(std::fabs(x), &e);  // 0.5 <= s < 1
    s *= 2;
    --e;
    // 100 gives word 12 and byte 0.5625 * 128 = 72. The leading 1 is implied, so seven stored bits
    // give eight significant ones, and lower bits are cut off: 257 is stored like 256. Bit 7 of
    // the byte is the sign.
    word = int16_t(2 * e);
    byte = uint8_t(int((s - 1) * 128)) | (x < 0 ? 0x80 : 0);
}

// A summary of items (or children): what an internal block stores per child.
struct AttrSummary {
    uint64_t start = 0, length = 0, address = 0;
    long double valueSum = 0, integral = 0, square = 0, count = 0;
    // Start values that the first added item replaces in both fields; an empty track keeps them.
    // The subtraction is there because 2147483648 does not fit an int literal.
    int maximum = -2147483647 - 1, minimum = 2147483647;
    // Merges everything but `start` and `address`, which the caller sets from the first child and
    // from the written block.
    void add(const AttrSummary& o) {
        length += o.length;
        valueSum += o.valueSum;
        integral += o.integral;
        square += o.square;
        count += o.count;
        maximum = std::max(maximum, o.maximum);
        minimum = std::min(minimum, o.minimum);
    }
};
struct SocketSummary {
    // Has no add of its own: the rates are not simply merged from level to level, so the writer
    // below combines the fields itself.
    uint64_t start = 0, length = 0, address = 0;
    long double duration = 0, bytes = 0, count = 0, busy = 0;
    uint64_t maxDuration = 0;
    uint32_t maxCount = 0;
    long double maxByteRate = 0, maxItemRate = 0;
};

}  // namespace impl

// Writes the trees into a database opened for writing.
class HandMadeTrees {
  public:
    // The database is not owned and must outlive this writer.
    explicit HandMadeTrees(AnalogDatabase* out) : out(out) {}

    // An int attribute track of `samples` (times strictly rising or equal)
    // whose last sample lasts up to `end`.
    void writeIntTrack(const std::string& descriptor, const std::vector<Sample>& samples,
                       uint64_t end, const TreeDamage& damage = TreeDamage()) {
        using namespace _jyx_telva_v2::analog_db;
        // The kind numbers are asked of the database being written, so the blocks agree with the
        // kinds it knows.
        TreeConstructor& kinds = out->getDatabaseConstructor().getAttributeTreeConstructor<int>();
        uint32_t leafKind = kinds.leafBlockSpiceIndex.getValue();
        uint32_t internalKind = kinds.internalBlockSpiceIndex.getValue();
        uint32_t nodeKind = kinds.nodeSpiceIndex.getValue();
        std::vector<impl::AttrSummary> level;
        // Cuts the samples into leaves of up to 256. Without samples the loop does not run, no
        // block is written and `level` stays empty.
        for (size_t first = 0; first < samples.size(); first += 256) {
            size_t n = std::min<size_t>(256, samples.size() - first);
            // 256 lengths of 8 bytes, the node kind at 2048, the item count at 2052 and 256
            // two-byte codes from 2054 end at 2566; the last two bytes stay zero.
            Bytes b(2568, 0);
            impl::AttrSummary sum;
            sum.start = samples[first].time;
            for (size_t j = 0; j < n; ++j) {
                const Sample& s = samples[first + j];
                // An item lasts until the next sample, even if that one lies in the next leaf.
                // Samples at 0, 10 and 30 with `end` 60 give lengths 10, 20 and 30. `end` must not
                // lie before the last sample, or the unsigned difference wraps.
                uint64_t next = first + j + 1 < samples.size() ? samples[first + j + 1].time : end;
                uint64_t length = next - s.time;
                put<uint64_t>(b, 8 * j, length);
                put<uint16_t>(b, 2054 + 2 * j, impl::compactCode(s.value));
                impl::AttrSummary item;
                item.length = length;
                item.valueSum = s.value;
                // The cast comes first so that the product is formed in long double. Multiplying a
                // negative int by the uint64_t length would convert it to a huge unsigned number.
                item.integral = (long double)s.value * length;
                item.square = (long double)s.value * s.value * length;
                item.count = 1;
                item.maximum = item.minimum = s.value;
                sum.add(item);
            }
            put<uint32_t>(b, 2048, nodeKind);
            put<uint16_t>(b, 2052, uint16_t(n));
            // The hook runs after the summary is complete, so a damaged block still has parents
            // that describe the undamaged items.
            if (damage.block) damage.block(0, b);
            sum.address = write(b);
            level.push_back(sum);
        }
        unsigned height = 0;
        // Each pass writes one level of internal blocks over the last, until one block is left.
        // 70000 samples give 274 leaves, then 2 internal blocks, then the root, so the height is
        // 2. A single leaf is its own root at height 0.
        while (level.size() > 1) {
            ++height;
            std::vector<impl::AttrSummary> above;
            for (size_t first = 0; first < level.size(); first += 256) {
                size_t n = std::min<size_t>(256, level.size() - first);
                Bytes b(17420, 0);
                impl::AttrSummary sum;
                sum.start = level[first].start;
                for (size_t j = 0; j < n; ++j) {
                    const impl::AttrSummary& c = level[first + j];
                    put<uint64_t>(b, 8 * j, c.length);
                    // Children are written before their parent, so their addresses are known here.
                    put<uint64_t>(b, 2056 + 8 * j, c.address);
                    // The four sums are separate columns of 256 twelve-byte slots, so each starts
                    // 3072 bytes after the one before. The two columns of codes behind them end at
                    // 17420.
                    putExtended(b, 4108 + 12 * j, c.valueSum);
                    putExtended(b, 7180 + 12 * j, c.integral);
                    putExtended(b, 10252 + 12 * j, c.square);
                    putExtended(b, 13324 + 12 * j, c.count);
                    put<uint16_t>(b, 16396 + 2 * j, impl::compactCode(c.maximum));
                    put<uint16_t>(b, 16908 + 2 * j, impl::compactCode(c.minimum));
                    sum.add(c);
                }
                put<uint32_t>(b, 2048, nodeKind);
                put<uint16_t>(b, 2052, uint16_t(n));
                // The kind of the children, not of this block: leaves under height 1, internal
                // blocks under anything higher.
                put<uint32_t>(b, 4104, height == 1 ? leafKind : internalKind);
                if (damage.block) damage.block(height, b);
                sum.address = write(b);
                above.push_back(sum);
            }
            level.swap(above);
        }
        // An empty track gets a default summary with address 0; otherwise the one remaining entry
        // covers the whole tree.
        impl::AttrSummary whole = level.empty() ? impl::AttrSummary() : level[0];
        Bytes item(72, 0);
        put<uint64_t>(item, 0, whole.start);
        put<uint64_t>(item, 8, whole.address);
        putExtended(item, 16, whole.valueSum);
        putExtended(item, 28, whole.integral);
        putExtended(item, 40, whole.square);
        // The whole-tree summary holds full 32-bit extremes, not the compact codes used in the
        // blocks.
        put<int32_t>(item, 52, whole.maximum);
        put<int32_t>(item, 56, whole.minimum);
        putExtended(item, 60, whole.count);
        writeTree(descriptor, 3, 5, kinds, samples.size(), samples.empty() ? 0 : samples[0].time,
                  end, whole.address, height, 16, 72, 2568, 17420, item, damage);
    }

    // A socket track of `calls` (times rising or equal) whose last call's
    // item lasts up to `end`. Busy times as the builders compute them.
    void writeSocketTrack(const std::string& descriptor, const std::vector<Call>& calls,
                          uint64_t end, const TreeDamage& damage = TreeDamage()) {
        using namespace _jyx_telva_v2::analog_db;
        TreeConstructor& kinds = out->getDatabaseConstructor().getSocketTreeConstructor();
        uint32_t leafKind = kinds.leafBlockSpiceIndex.getValue();
        uint32_t internalKind = kinds.internalBlockSpiceIndex.getValue();
        uint32_t nodeKind = kinds.nodeSpiceIndex.getValue();
        std::vector<impl::SocketSummary> level;
        // Carried over from leaf to leaf, because a long call may still be running when a later
        // leaf begins.
        uint64_t lastEnd = 0;
        for (size_t first = 0; first < calls.size(); first += 256) {
            size_t n = std::min<size_t>(256, calls.size() - first);
            Bytes b(8200, 0);
            impl::SocketSummary sum;
            sum.start = calls[first].time;
            for (size_t j = 0; j < n; ++j) {
                const Call& c = calls[first + j];
                uint64_t next = first + j + 1 < calls.size() ? calls[first + j + 1].time : end;
                // Busy time is the part of the item during which some call so far is running.
                // Calls at 0 lasting 30 and at 10 lasting 5, with `end` 50: the first item is busy
                // for min(10, 30) - 0 = 10. The second keeps lastEnd at 30 and is busy for 30 - 10
                // = 20, although its own call lasts 5.
                lastEnd = std::max(lastEnd, c.time + c.duration);
                uint64_t busy = std::min(next, lastEnd) - c.time;
                put<uint64_t>(b, 8 * j, next - c.time);
                put<uint64_t>(b, 2056 + 8 * j, c.duration);
                put<uint64_t>(b, 4104 + 8 * j, busy);
                put<uint32_t>(b, 6152 + 4 * j, c.bytes);
                put<uint32_t>(b, 7176 + 4 * j, c.count);
                sum.length += next - c.time;
                sum.duration += c.duration;
                sum.bytes += c.bytes;
                sum.count += 1;
                sum.busy += busy;
                // Calls without bytes count in the sums above but not in the maxima. Those without
                // duration are left out of the rates as well, which would otherwise divide by
                // zero.
                if (c.bytes != 0) {
                    sum.maxDuration = std::max(sum.maxDuration, c.duration);
                    sum.maxCount = std::max(sum.maxCount, c.count);
                    if (c.duration != 0) {
                        sum.maxByteRate =
                            std::max(sum.maxByteRate, (long double)c.bytes / c.duration);
                        // One call over its own duration; `c.count` plays no part here.
                        sum.maxItemRate = std::max(sum.maxItemRate, 1.0L / c.duration);
                    }
                }
            }
            put<uint32_t>(b, 2048, nodeKind);
            put<uint16_t>(b, 2052, uint16_t(n));
            if (damage.block) damage.block(0, b);
            sum.address = write(b);
            level.push_back(sum);
        }
        unsigned height = 0;
        while (level.size() > 1) {
            ++height;
            std::vector<impl::SocketSummary> above;
            for (size_t first = 0; first < level.size(); first += 256) {
                size_t n = std::min<size_t>(256, level.size() - first);
                Bytes b(16396, 0);
                impl::SocketSummary sum;
                sum.start = level[first].start;
                for (size_t j = 0; j < n; ++j) {
                    const impl::SocketSummary& c = level[first + j];
                    put<uint64_t>(b, 8 * j, c.length);
                    put<uint64_t>(b, 2056 + 8 * j, c.address);
                    // Each sum fills 768 bytes: 256 two-byte words, then 256 single bytes. That is
                    // why `words` and `bytes` advance by the same step and each byte column starts
                    // 512 after its words.
                    const long double sums[4] = {c.duration, c.bytes, c.count, c.busy};
                    const uint32_t words[4] = {4108, 4876, 5644, 6412};
                    const uint32_t bytes[4] = {4620, 5388, 6156, 6924};
                    for (int f = 0; f < 4; ++f) {
                        int16_t word;
                        uint8_t byte;
                        impl::socketSumCode(sums[f], word, byte);
                        put<int16_t>(b, words[f] + 2 * j, word);
                        b[bytes[f] + j] = byte;
                    }
                    put<uint64_t>(b, 7180 + 8 * j, c.maxDuration);
                    putExtended(b, 9228 + 12 * j, c.maxByteRate);
                    putExtended(b, 12300 + 12 * j, c.maxItemRate);
                    put<uint32_t>(b, 15372 + 4 * j, c.maxCount);
                    // The next level adds up the unrounded sums, not the 8-bit codes just stored,
                    // so rounding does not build up with height.
                    sum.length += c.length;
                    sum.duration += c.duration;
                    sum.bytes += c.bytes;
                    sum.count += c.count;
                    sum.busy += c.busy;
                    sum.maxDuration = std::max(sum.maxDuration, c.maxDuration);
                    sum.maxCount = std::max(sum.maxCount, c.maxCount);
                    // The rate passed upward is the highest average among the direct children. A
                    // child with 300 bytes in a total duration of 100 contributes 3, whatever its
                    // own stored maximum is. Children without duration are skipped.
                    if (c.duration != 0) {
                        sum.maxByteRate = std::max(sum.maxByteRate, c.bytes / c.duration);
                        sum.maxItemRate = std::max(sum.maxItemRate, c.count / c.duration);
                    }
                }
                put<uint32_t>(b, 2048, nodeKind);
                put<uint16_t>(b, 2052, uint16_t(n));
                put<uint32_t>(b, 4104, height == 1 ? leafKind : internalKind);
                if (damage.block) damage.block(height, b);
                sum.address = write(b);
                above.push_back(sum);
            }
            level.swap(above);
        }
        impl::SocketSummary whole = level.empty() ? impl::SocketSummary() : level[0];
        // The four sums end at 64 and the next field starts at 72; the eight bytes between them
        // stay zero.
        Bytes item(108, 0);
        put<uint64_t>(item, 0, whole.start);
        put<uint64_t>(item, 8, whole.address);
        putExtended(item, 16, whole.duration);
        putExtended(item, 28, whole.bytes);
        putExtended(item, 40, whole.count);
        putExtended(item, 52, whole.busy);
        put<uint64_t>(item, 72, whole.maxDuration);
        put<uint32_t>(item, 80, whole.maxCount);
        putExtended(item, 84, whole.maxByteRate);
        putExtended(item, 96, whole.maxItemRate);
        writeTree(descriptor, 4, 0, kinds, calls.size(), calls.empty() ? 0 : calls[0].time, end,
                  whole.address, height, 32, 108, 8200, 16396, item, damage);
    }

    // The address of a new compressed block holding `b`.
    uint64_t write(const Bytes& b) {
        // The returned address goes into the parent block or, for the root, into the tree record.
        return out->writeCompressedByteBlock(
            _jyx_telva_utl::ByteBlock(b.data(), unsigned(b.size())));
    }

  private:
    // Stores what both track types share: the tree record, its whole-tree summary and the track
    // record that leads to them. The caller has already written the blocks and passes the sizes
    // that differ by type.
    void writeTree(const std::string& descriptor, int32_t type, int32_t valueKind,
                   _jyx_telva_v2::analog_db::TreeConstructor& kinds, uint64_t items, uint64_t first,
                   uint64_t end, uint64_t root, unsigned height, uint32_t leafItemSize,
                   uint32_t internalItemSize, uint32_t leafPrimary, uint32_t internalPrimary,
                   const Bytes& wholeItem, const TreeDamage& damage) {
        using namespace _jyx_telva_v2::analog_db;
        Bytes t(92, 0);
        put<uint32_t>(t, 0, kinds.treeSpiceIndex.getValue());
        // Without items the root address is 0, the end time equals the start and the root kind is
        // -1, whatever `end` the caller gave.
        put<uint64_t>(t, 4, items ? root : 0);
        put<uint64_t>(t, 12, first);
        put<uint64_t>(t, 20, items ? end : first);
        put<int32_t>(t, 28,
                     items ? int32_t(height == 0 ? kinds.leafBlockSpiceIndex.getValue()
                                                 : kinds.internalBlockSpiceIndex.getValue())
                           : -1);
        t[32] = uint8_t(height);
        put<uint64_t>(t, 36, items);
        put<uint32_t>(t, 44, 68);
        put<uint32_t>(t, 48, leafItemSize);
        put<uint32_t>(t, 52, internalItemSize);
        put<uint32_t>(t, 56, leafPrimary);
        put<uint32_t>(t, 60, internalPrimary);
        put<uint32_t>(t, 64, kinds.leafBlockSpiceIndex.getValue());
        put<uint32_t>(t, 68, kinds.internalBlockSpiceIndex.getValue());
        put<uint32_t>(t, 72, kinds.nodeSpiceIndex.getValue());
        // The summary has its own uncompressed record of 72 or 108 bytes, and the tree record
        // refers to it at offset 84.
        uint64_t itemAddress = out->expandPermanentAllocation(uint32_t(wholeItem.size()));
        {
            // The access pointer lives only in this block, so it is not held across the next
            // allocation.
            auto p = out->access(itemAddress);
            std::memcpy(p.get(), wholeItem.data(), wholeItem.size());
        }
        put<uint64_t>(t, 84, itemAddress);
        // By now all fields are set, so the hook sees the record exactly as it would be stored.
        if (damage.treeData) damage.treeData(t);
        uint64_t treeAddress = out->expandPermanentAllocation(92);
        {
            auto p = out->getData<TreeData>(treeAddress);
            std::memcpy(p->bytes, t.data(), 92);
        }
        // The track record comes last, when everything it leads to is already stored.
        auto record = out->initializeDatabaseTrack(
            TreeDescription(_jyx_telva_utl::String(descriptor.c_str()), type, valueKind));
        // If no record is returned, the tree stays in the file with no track pointing to it.
        if (record) {
            record->bytes[TreeHeader::kTracedOffset] = 1;
            // The address is copied bytewise because the field in the packed record need not be
            // aligned for 8 bytes.
            std::memcpy(record->bytes + TreeHeader::kReferenceOffset, &treeAddress, 8);
        }
    }

    AnalogDatabase* out;
};

}  // namespace analog_db_test
