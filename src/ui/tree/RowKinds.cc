// The table of the row kinds (see RowKinds.h).
#include "ui/tree/RowKinds.h"

#include <algorithm>
#include <utility>

namespace _jyx_telva_v2 {
namespace ui {
namespace tree {

namespace {

template <typename Entry>
struct Ranked {
    int rank;
    Entry entry;
};

// Made on first use: the row folders add their entries from constants whose
// order of construction no one chooses.
template <typename Entry>
std::vector<Ranked<Entry>>& entries() {
    static std::vector<Ranked<Entry>> table;
    return table;
}

template <typename Entry>
int addRanked(int rank, Entry entry) {
    auto& table = entries<Entry>();
    auto at = std::upper_bound(table.begin(), table.end(), rank,
                               [](int r, const Ranked<Entry>& e) { return r < e.rank; });
    table.insert(at, Ranked<Entry>{rank, std::move(entry)});
    return rank;
}

}  // namespace

int RowKinds::addVisibilityRule(int rank, VisibilityRule rule) {
    return addRanked(rank, std::move(rule));
}

int RowKinds::addProjectChild(int rank, ProjectChild child) {
    return addRanked(rank, std::move(child));
}

bool RowKinds::visibility(NodeObject* row, Document* filtering, ChildNodeVisibility& answer) {
    for (const auto& ranked : entries<VisibilityRule>())
        if (ranked.entry(row, filtering, answer)) return true;
    return false;
}

std::vector<RowKinds::NodeObject*> RowKinds::projectChildren(Document* project, bool projectsTree) {
    std::vector<NodeObject*> rows;
    for (const auto& ranked : entries<ProjectChild>())
        if (NodeObject* row = ranked.entry(project, projectsTree)) rows.push_back(row);
    return rows;
}

}  // namespace tree
}  // namespace ui
}  // namespace _jyx_telva_v2
