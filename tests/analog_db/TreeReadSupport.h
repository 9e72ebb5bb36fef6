// Reading a written summary tree back the plain way: from its tree data
// record down through every stored block (decompressed, never inflated),
// checking the structure on the way, with every leaf slot decoded. The
// builders' tests compare what this finds with the events they wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/BlockTestSupport.h"
#include "analog_db/format/BlockLayout.h"
#include "storage/zlib/CompressedStream.h"

namespace analog_db_test {

using _jyx_telva_v2::analog_db::AnalogDatabase;
using _jyx_telva_v2::analog_db::TreeData;
using _jyx_telva_v2::analog_db::TreeHeader;

// One leaf slot: its start time (the tree's first time plus the lengths
// before it), its time length and its decoded fields.
struct StoredSlot {
    uint64_t time = 0;
    uint64_t length = 0;
    size_t block = 0;       // the leaf block's place among the tree's leaf blocks
    long double value = 0;  // attribute slots
    uint64_t duration = 0, busy = 0;
    uint32_t bytes = 0, count = 0;  // socket slots
};

// One internal slot: the child's sums and extremes as the parent stores them.
struct StoredChild {
    uint64_t length = 0;
    long double valueSum = 0, integral = 0, squareIntegral = 0, itemCount = 0;
    long double maximum = 0, minimum = 0;  // attribute children
    long double durationSum = 0, byteSum = 0, busySum = 0;
    long double maximumByteRate = 0, maximumItemRate = 0;
    uint64_t maximumDuration = 0;
    uint32_t maximumCount = 0;  // socket children
    uint64_t leaves = 0;        // leaf slots found below the child
};

struct StoredTree {
    std::string problem;  // empty when the walk found nothing wrong
    uint64_t itemCount = 0, firstTime = 0, endTime = 0;
    int rootLevel = -1;
    std::vector<size_t> blocksPerLevel;
    std::vector<StoredSlot> slots;
    std::vector<StoredChild> children;  // of every internal block, in walk order
    bool ok() const { return problem.empty(); }
};

// The tree data of a track, null when the track has none.
inline _jyx_telva_utl::filedb::FileDbPointer<TreeData> treeDataOf(AnalogDatabase* db,
                                                                  const std::string& descriptor) {
    uint64_t record = db->getOffsetByDescriptor(descriptor.c_str());
    if (record == 0) return {};
    auto header = db->getData<TreeHeader>(record);
    if (!header) return {};
    return header->getTreeData(db);
}

// Walks the tree of `descriptor` whose stored leaf and internal blocks are
// Leaf and Internal (of an attribute track, or of sockets for kSocket).
template <class Leaf, class Internal, bool kSocket>
class TreeWalker {
  public:
    TreeWalker(AnalogDatabase* db, StoredTree& out) : db(db), out(out) {}

    void walk(const std::string& descriptor) {
        auto tree = treeDataOf(db, descriptor);
        if (!tree) {
            out.problem = "no tree data";
            return;
        }
        out.itemCount = tree->getItemCount();
        out.firstTime = tree->getFirstTime();
        out.endTime = tree->getEndTime();
        leafKind = tree->getLeafBlockKind();
        internalKind = tree->getInternalBlockKind();
        nodeKind = tree->getNodeKind();
        if (tree->getRootAddress() == 0) {
            out.problem = "no root";
            return;
        }
        out.rootLevel = tree->getRootLevel();
        uint32_t expectedKind = out.rootLevel > 0 ? internalKind : leafKind;
        if (uint32_t(tree->getRootKind()) != expectedKind) out.problem = "wrong root kind";
        out.blocksPerLevel.assign(size_t(out.rootLevel) + 1, 0);
        uint64_t time = out.firstTime;
        uint64_t length = block(tree->getRootAddress(), out.rootLevel, time);
        if (out.ok() && out.firstTime + length != out.endTime)
            out.problem = "lengths do not end at the end time";
    }

  private:
    Bytes load(uint64_t address, uint32_t size) {
        _jyx_telva_utl::filedb::FileDbByteBlockPointer record(db, address);
        if (!record) return {};
        _jyx_telva_utl::ByteBlock plain =
            _jyx_telva_pure_zlib::Compress::decompressData(record.getBytes(), record.getLength());
        if (plain.getLength() != size) return {};
        return Bytes(plain.getData(), plain.getData() + size);
    }

    // The total time length of the block at `address`; its slots appended.
    uint64_t block(uint64_t address, int level, uint64_t& time) {
        if (!out.ok()) return 0;
        out.blocksPerLevel[size_t(level)]++;
        Bytes b = load(address, level == 0 ? Leaf::kSize : Internal::kSize);
        if (b.empty()) {
            out.problem = "block cannot be read";
            return 0;
        }
        unsigned n = at<uint16_t>(b, 2052);
        if (n == 0 || n > 256) out.problem = "bad item count";
        if (at<uint32_t>(b, 2048) != nodeKind) out.problem = "wrong node kind in block";
        uint64_t total = 0;
        for (unsigned j = 0; j < n && out.ok(); ++j) {
            uint64_t length = at<uint64_t>(b, 8 * j);
            if (level == 0) {
                StoredSlot slot;
                slot.time = time;
                slot.length = length;
                slot.block = out.blocksPerLevel[0] - 1;
                if constexpr (kSocket) {
                    slot.duration = at<uint64_t>(b, 2056 + 8 * j);
                    slot.busy = at<uint64_t>(b, 4104 + 8 * j);
                    slot.bytes = at<uint32_t>(b, 6152 + 4 * j);
                    slot.count = at<uint32_t>(b, 7176 + 4 * j);
                } else {
                    slot.value = static_cast<long double>(Leaf::getValue(b.data(), j));
                }
                out.slots.push_back(slot);
                time += length;
            } else {
                uint32_t childKind = at<uint32_t>(b, 4104);
                if (childKind != (level == 1 ? leafKind : internalKind))
                    out.problem = "wrong child kind";
                size_t before = out.slots.size();
                size_t index = out.children.size();
                out.children.push_back(StoredChild());
                uint64_t childLength = block(at<uint64_t>(b, 2056 + 8 * j), level - 1, time);
                if (out.ok() && childLength != length) out.problem = "child length differs";
                StoredChild& child = out.children[index];
                child.length = length;
                child.leaves = out.slots.size() - before;
                if constexpr (!kSocket) {
                    auto item = Internal::readSlot(b.data(), j);
                    child.valueSum = item.valueSum;
                    child.integral = item.integral;
                    child.squareIntegral = item.squareIntegral;
                    child.itemCount = item.itemCount;
                    child.maximum = static_cast<long double>(item.maximum);
                    child.minimum = static_cast<long double>(item.minimum);
                } else {
                    auto item = Internal::readSlot(b.data(), j);
                    child.durationSum = item.durationSum;
                    child.byteSum = item.byteSum;
                    child.busySum = item.busySum;
                    child.itemCount = item.itemCount;
                    child.maximumDuration = item.maximumDuration;
                    child.maximumByteRate = item.maximumByteRate;
                    child.maximumItemRate = item.maximumItemRate;
                    child.maximumCount = item.maximumCount;
                }
            }
            total += length;
        }
        return total;
    }

    AnalogDatabase* db;
    StoredTree& out;
    uint32_t leafKind = 0, internalKind = 0, nodeKind = 0;
};

template <class T>
StoredTree readAttributeTree(AnalogDatabase* db, const std::string& descriptor) {
    typedef _jyx_telva_v2::analog_db::AttributeTrack<
        _jyx_telva_v2::analog_db::AttributeTreeParams<T>>
        Track;
    StoredTree out;
    TreeWalker<typename Track::AttributePrimaryData, typename Track::AttributeInternalPrimaryData,
               false>(db, out)
        .walk(descriptor);
    return out;
}

inline StoredTree readSocketTree(AnalogDatabase* db, const std::string& descriptor) {
    typedef _jyx_telva_v2::analog_db::SocketTrack Track;
    StoredTree out;
    TreeWalker<Track::SocketPrimaryData, Track::SocketInternalPrimaryData, true>(db, out).walk(
        descriptor);
    return out;
}

}  // namespace analog_db_test
