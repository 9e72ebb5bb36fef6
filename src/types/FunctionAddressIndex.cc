// The function lookup by address answered from memory (see
// FunctionAddressIndex.h).
#include "types/FunctionAddressIndex.h"

#include <algorithm>
#include <queue>

namespace _jyx_telva_v2 {
namespace types {
namespace impl {

using ondisk::Function;

namespace {

// A loaded range that holds at least one address, with the chain position
// of its entry.
struct Range {
    uint32_t start;
    uint32_t end;
    uint32_t position;
    uint32_t handle;
};

// Orders the heap of open ranges so that the least chain position is on top.
struct LaterInChain {
    bool operator()(const Range& a, const Range& b) const { return a.position > b.position; }
};

}  // namespace

FunctionAddressIndex::FunctionAddressIndex(const ondisk::NamedObjectsTable<Function>& functions)
    : entryCount(functions.getEntryCount()) {
    std::vector<Range> ranges;
    uint32_t position = 0;
    functions.forEach([&ranges, &position](Function* function, MemoryIndexType<Function> handle) {
        const uint32_t at = position++;
        if (function == nullptr) return true;
        const uint32_t start = function->getLoadedStart();
        const uint32_t end = function->getLoadedEnd();
        if (start < end) ranges.push_back(Range{start, end, at, handle.getIndex()});
        return true;
    });
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<uint32_t> cuts;
    cuts.reserve(2 * ranges.size());
    for (const Range& range : ranges) {
        cuts.push_back(range.start);
        cuts.push_back(range.end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // The sweep: at each cut, the ranges starting there open, and the open
    // range of least chain position answers for the segment that begins
    // there. Ranges that ended are dropped only when they reach the top:
    // below it they cannot answer.
    std::priority_queue<Range, std::vector<Range>, LaterInChain> open;
    starts.push_back(0);
    answers.push_back(0);
    std::size_t next = 0;
    for (const uint32_t cut : cuts) {
        while (next < ranges.size() && ranges[next].start == cut) open.push(ranges[next++]);
        while (!open.empty() && open.top().end <= cut) open.pop();
        const uint32_t answer = open.empty() ? 0 : open.top().handle;
        if (answer == answers.back()) continue;
        if (starts.back() == cut) {
            // Only at address 0, where the first segment begins.
            answers.back() = answer;
        } else {
            starts.push_back(cut);
            answers.push_back(answer);
        }
    }
    starts.shrink_to_fit();
    answers.shrink_to_fit();
}

MemoryIndexType<Function> FunctionAddressIndex::find(uint32_t address) const {
    // starts[0] is 0: the segment found is never before the first.
    const auto after = std::upper_bound(starts.begin(), starts.end(), address);
    return MemoryIndexType<Function>(answers[std::size_t(after - starts.begin()) - 1]);
}

}  // namespace impl
}  // namespace types
}  // namespace _jyx_telva_v2
