#include "analog_db/format/Details.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// Computed here only: the 66,000 steps of the tables cost every file that
// includes the header a second or two when they were computed there.
constexpr std::array<uint16_t, 257> kRootNodePositions = [] {
    std::array<uint16_t, 257> t{};
    for (unsigned n = 0; n <= 256; ++n) t[n] = impl::rootNodePosition(n);
    return t;
}();
constexpr std::array<uint8_t, 257> kRootHeightsInBlock = [] {
    std::array<uint8_t, 257> t{};
    for (unsigned n = 0; n <= 256; ++n) t[n] = impl::rootNodeHeight(n);
    return t;
}();
constexpr std::array<std::array<uint8_t, 256>, 257> kIsActiveNode = [] {
    std::array<std::array<uint8_t, 256>, 257> t{};
    for (unsigned n = 0; n <= 256; ++n)
        for (unsigned p = 0; p < 256; ++p) t[n][p] = impl::isActiveNode(p, n) ? 1 : 0;
    return t;
}();

const std::array<uint16_t, 257> Details::ROOT_NODE_POSITIONS = kRootNodePositions;
const std::array<uint8_t, 257> Details::ROOT_HEIGHTS_IN_BLOCK = kRootHeightsInBlock;
const std::array<std::array<uint8_t, 256>, 257> Details::IS_ACTIVE_NODE = kIsActiveNode;

}  // namespace analog_db
}  // namespace _jyx_telva_v2
