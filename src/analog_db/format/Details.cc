#include "analog_db/format/Details.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// Computed here only: the 66,000 steps of the tables cost every file that
// includes the header a second or two when they were computed there.
constexpr std::array<uint16_t, 257> kRootNodePositions = [] {
    std::array<uint16_t, 257> t{};
    Details::fillRootNodePositions(t);
    return t;
}();
constexpr std::array<uint8_t, 257> kRootHeightsInBlock = [] {
    std::array<uint8_t, 257> t{};
    Details::fillRootNodeHeightsInBlock(t);
    return t;
}();
constexpr std::array<std::array<uint8_t, 256>, 257> kIsActiveNode = [] {
    std::array<std::array<uint8_t, 256>, 257> t{};
    Details::fillIsActiveNode(t);
    return t;
}();

const std::array<uint16_t, 257> Details::ROOT_NODE_POSITIONS = kRootNodePositions;
const std::array<uint8_t, 257> Details::ROOT_HEIGHTS_IN_BLOCK = kRootHeightsInBlock;
const std::array<std::array<uint8_t, 256>, 257> Details::IS_ACTIVE_NODE = kIsActiveNode;

}  // namespace analog_db
}  // namespace _jyx_telva_v2
