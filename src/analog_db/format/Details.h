// The heap of a summary-tree block and its position tables.
//
// A block holds up to 256 items as the leaves of a complete binary heap of
// 511 positions: 1 to 255 are the internal nodes (root 1, the children of p
// are 2p and 2p + 1, the parent p / 2), 256 + j is item slot j. A block of n
// items (1 <= n <= 256) uses the leaves 256 to 255 + n; its root is the
// highest position whose subtree starts at leaf 256 and covers all n leaves,
// and a position is active when its subtree holds at least one of them.
//
// The tables are computed at compile time, once (the fill functions, run by
// analog_db/format/Details.cc; constant-initialized, so they are complete
// before any code runs) and are only read afterwards, from any thread.
#ifndef ANALOG_DB_FORMAT_DETAILS_H
#define ANALOG_DB_FORMAT_DETAILS_H

#include <array>
#include <cstdint>

namespace _jyx_telva_v2 {
namespace analog_db {

namespace impl {

// floor(log2(x)) for x >= 1.
constexpr unsigned floorLog2(unsigned x) {
    unsigned r = 0;
    while (x > 1) {
        x >>= 1;
        ++r;
    }
    return r;
}

constexpr uint16_t rootNodePosition(unsigned n) {
    if (n == 0) return 0;
    if (n > 128) return 1;
    return uint16_t(1u << floorLog2(256 / n));
}
constexpr uint8_t rootNodeHeight(unsigned n) {
    if (n == 0) return 0;
    if (n > 128) return 8;
    return uint8_t(8 - floorLog2(256 / n));
}
constexpr bool isActiveNode(unsigned p, unsigned n) {
    if (n == 0) return false;
    return p <= ((n + 255) >> (floorLog2(256 / (p + 1)) + 1));
}

}  // namespace impl

class Details {
  public:
    static constexpr unsigned kMaxItems = 256;
    static constexpr unsigned kFirstSlot = 256;

    // The root of a block of n items: 0 for n = 0; 2^floor(log2(256 / n))
    // for 1 <= n <= 128 (256 for one item, the slot itself; 128 for two; 64
    // for three or four); 1 above 128.
    static constexpr uint16_t getRootNodePositionImpl(unsigned n) {
        return impl::rootNodePosition(n);
    }
    // The height of that root above the leaves: 0 for n = 0, then
    // 8 - floor(log2(256 / n)) up to 128 items, 8 above.
    static constexpr uint8_t getRootNodeHeightInBlockImpl(unsigned n) {
        return impl::rootNodeHeight(n);
    }
    // Whether internal position p (0 to 255) is active in a block of n
    // items: p is not to the right of the ancestor, at p's depth, of the last
    // used leaf 255 + n. False for n = 0.
    static constexpr bool isActiveNodeImpl(unsigned p, unsigned n) {
        return impl::isActiveNode(p, n);
    }

    // Fill the three tables below by the rules above, entry by entry. Run
    // at compile time, once, in Details.cc (which defines the tables).
    static constexpr void fillRootNodePositions(std::array<uint16_t, 257>& table) {
        for (unsigned n = 0; n <= kMaxItems; ++n) table[n] = getRootNodePositionImpl(n);
    }
    static constexpr void fillRootNodeHeightsInBlock(std::array<uint8_t, 257>& table) {
        for (unsigned n = 0; n <= kMaxItems; ++n) table[n] = getRootNodeHeightInBlockImpl(n);
    }
    static constexpr void fillIsActiveNode(std::array<std::array<uint8_t, 256>, 257>& table) {
        for (unsigned n = 0; n <= kMaxItems; ++n)
            for (unsigned p = 0; p < 256; ++p) table[n][p] = isActiveNodeImpl(p, n) ? 1 : 0;
    }

    // Entry n: the root of a block of n items (0 to 256).
    static const std::array<uint16_t, 257> ROOT_NODE_POSITIONS;
    // Entry n: the height of that root.
    static const std::array<uint8_t, 257> ROOT_HEIGHTS_IN_BLOCK;
    // Entry [n][p]: 1 when internal position p is active in a block of n
    // items. Leaves are not in the table: leaf 256 + j is active when j < n.
    static const std::array<std::array<uint8_t, 256>, 257> IS_ACTIVE_NODE;

    // Whether position c (internal or slot) holds items in a block of n.
    static bool isActivePosition(unsigned c, unsigned n) {
        return c >= kFirstSlot ? c - kFirstSlot < n : IS_ACTIVE_NODE[n][c] != 0;
    }
    // Whether internal position k (1 to 255) is a node of a block of n
    // items (at most 256): active and at or below the root (the positions
    // above the root are active but summarise nothing of their own).
    static bool isBlockNode(unsigned k, unsigned n) {
        unsigned root = ROOT_NODE_POSITIONS[n];
        if (k < root || !isActivePosition(k, n)) return false;
        while (k > root) k >>= 1;
        return k == root;
    }

    // A line value as it is reported: the value itself.
    static long double getNiceNumber(long double x) { return x; }
    // A line value that cannot be negative: getNiceNumber(x) for x >= 0,
    // else 0 (also for NaN).
    static long double getNicePositiveNumber(long double x) {
        if (!(x >= 0)) return 0;
        long double y = getNiceNumber(x);
        return y >= 0 ? y : 0;
    }
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FORMAT_DETAILS_H
