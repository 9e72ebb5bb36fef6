// The table of row kinds: rules are asked in rank order whatever the order
// they were added in and the first that owns a row answers; a project's
// children come in rank order, a maker that answers null adding nothing.
// The library's own kinds are in the table too (added before main), so the
// probes use ranks above theirs and rows of a class of their own.
#include <gtest/gtest.h>

#include <vector>

#include "dynamic_tree/NodeObject.h"
#include "object/Object.h"
#include "ui/tree/RowKinds.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::ChildNodeVisibility;
using _jyx_telva_tcl::dynamic_tree::NODE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::SUBTREE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::VISIBLE;
using _jyx_telva_v2::ui::tree::RowKinds;

class ProbeRow : public NodeObject {
  public:
    explicit ProbeRow(int tag) : tag(tag) {}
    int tag;
};

// A rule that owns the probe rows and answers `answer` for them.
RowKinds::VisibilityRule probeRule(ChildNodeVisibility answer) {
    return [answer](NodeObject* row, Document*, ChildNodeVisibility& out) {
        if (dynamic_cast<ProbeRow*>(row) == nullptr) return false;
        out = answer;
        return true;
    };
}

TEST(RowKindsTest, TheOwnerOfLowestRankAnswers) {
    RowKinds::addVisibilityRule(1001, probeRule(NODE_HIDDEN));
    RowKinds::addVisibilityRule(1000, probeRule(SUBTREE_HIDDEN));
    RowKinds::addVisibilityRule(1000, probeRule(VISIBLE));  // same rank, added later: asked later

    ObjRef<ProbeRow> probe(new ProbeRow(0));
    ChildNodeVisibility answer = VISIBLE;
    EXPECT_TRUE(RowKinds::visibility(probe, nullptr, answer));
    EXPECT_EQ(answer, SUBTREE_HIDDEN);

    ObjRef<NodeObject> plain(new NodeObject());
    answer = NODE_HIDDEN;
    EXPECT_FALSE(RowKinds::visibility(plain, nullptr, answer)) << "no kind owns a plain row";
}

TEST(RowKindsTest, ProjectChildrenComeInRankOrder) {
    RowKinds::addProjectChild(1001, [](Document*, bool) -> NodeObject* { return new ProbeRow(2); });
    RowKinds::addProjectChild(1000, [](Document*, bool) -> NodeObject* { return nullptr; });
    RowKinds::addProjectChild(999, [](Document*, bool projectsTree) -> NodeObject* {
        return projectsTree ? new ProbeRow(1) : nullptr;
    });

    struct Case {
        bool projectsTree;
        std::vector<int> probes;  // the tags of the probe rows, in order
    };
    for (const Case& c : {Case{true, {1, 2}}, Case{false, {2}}}) {
        std::vector<ObjRef<NodeObject>> rows;
        for (NodeObject* row : RowKinds::projectChildren(nullptr, c.projectsTree))
            rows.emplace_back(row);
        std::vector<int> probes;
        bool probeSeen = false;
        for (const auto& row : rows) {
            auto* probe = dynamic_cast<ProbeRow*>(static_cast<NodeObject*>(row));
            if (probe != nullptr) probes.push_back(probe->tag);
            EXPECT_TRUE(probe != nullptr || !probeSeen) << "a library kind after a probe";
            probeSeen = probeSeen || probe != nullptr;
        }
        EXPECT_EQ(probes, c.probes) << "projects tree: " << c.projectsTree;
    }
}

}  // namespace
