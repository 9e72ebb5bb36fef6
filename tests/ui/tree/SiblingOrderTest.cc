// The order of siblings: compareSiblings is a strict weak order over every
// pair and triple of a table of rows for sorters that answer -1 both ways,
// 0, an order with ties, or throw; orderSiblings is stable and keeps every
// row whatever a sorter answers; the design tree's sorter leaves design
// rows, folders and other rows in creation order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dynamic_tree/SiblingOrder.h"
#include "dynamic_tree/Tree.h"
#include "ui/design/DesignTreeTestSupport.h"

namespace design_tree_test {
namespace {

using _jyx_telva_tcl::dynamic_tree::compareSiblings;
using _jyx_telva_tcl::dynamic_tree::orderSiblings;
using _jyx_telva_tcl::dynamic_tree::SiblingEntry;
using _jyx_telva_tcl::dynamic_tree::Sorter;

// A row with a rank for the test sorters.
class RankedRow : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject {
  public:
    explicit RankedRow(int rank) : rank(rank) {}
    int rank;
};

int rankOf(NodeObject* row) { return dynamic_cast<RankedRow*>(row)->rank; }

// -1 whichever way round.
class AlwaysFirst : public Sorter {
  public:
    int32_t compareNodes(NodeObject*, NodeObject*) override { return -1; }
};
// +1 whichever way round.
class AlwaysLast : public Sorter {
  public:
    int32_t compareNodes(NodeObject*, NodeObject*) override { return 1; }
};
// By rank, 0 for equal ranks (large answers, not just -1 and 1).
class ByRank : public Sorter {
  public:
    int32_t compareNodes(NodeObject* left, NodeObject* right) override {
        return 100 * (rankOf(left) - rankOf(right));
    }
};
// Throws for every question.
class Throwing : public Sorter {
  public:
    int32_t compareNodes(NodeObject*, NodeObject*) override { throw std::string("no"); }
};
// Any answer at all, different at each call.
class Random : public Sorter {
  public:
    int32_t compareNodes(NodeObject*, NodeObject*) override {
        return static_cast<int32_t>(engine() % 3) - 1;
    }
    std::mt19937 engine{7};
};

// Asserts that less(a, b) = compareSiblings(...) < 0 is a strict weak
// order over `entries`: irreflexive, asymmetric, transitive, and
// incomparability transitive.
void expectStrictWeakOrder(Sorter* sorter, const std::vector<SiblingEntry>& entries) {
    auto less = [&](const SiblingEntry& a, const SiblingEntry& b) {
        return compareSiblings(sorter, a, b) < 0;
    };
    for (const SiblingEntry& a : entries) {
        EXPECT_FALSE(less(a, a)) << a.position;
        EXPECT_EQ(compareSiblings(sorter, a, a), 0);
        for (const SiblingEntry& b : entries) {
            EXPECT_FALSE(less(a, b) && less(b, a)) << a.position << " " << b.position;
            for (const SiblingEntry& c : entries) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a.position << " " << b.position << " " << c.position;
                }
                bool ab = !less(a, b) && !less(b, a);
                bool bc = !less(b, c) && !less(c, b);
                bool ac = !less(a, c) && !less(c, a);
                if (ab && bc) {
                    EXPECT_TRUE(ac);
                }
            }
        }
    }
}

std::vector<int> positions(const std::vector<SiblingEntry>& entries) {
    std::vector<int> out;
    for (const SiblingEntry& e : entries) out.push_back(e.position);
    return out;
}

TEST(SiblingOrderTest, ComparatorIsAStrictWeakOrderAndSortIsStable) {
    // Ranks with ties, in a production order that is not sorted.
    const int ranks[] = {3, 1, 2, 1, 3, 0, 2, 1};
    std::vector<ObjRef<RankedRow>> rows;
    std::vector<SiblingEntry> entries;
    for (int i = 0; i < 8; ++i) {
        rows.emplace_back(new RankedRow(ranks[i]));
        entries.push_back(SiblingEntry{rows.back(), i});
    }
    entries.push_back(SiblingEntry{nullptr, 8});  // a row without object
    const std::vector<int> production = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    ObjRef<Sorter> first(new AlwaysFirst), last(new AlwaysLast), rank(new ByRank),
        throwing(new Throwing);
    struct Case {
        const char* name;
        Sorter* sorter;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"no sorter", nullptr, production},
        {"-1 both ways is no order", first, production},
        {"+1 both ways is no order", last, production},
        {"a throwing sorter has no opinion", throwing, production},
        // Equal ranks keep production order; the row without object
        // compares by position only, so it stays behind position 7 and ahead
        // of nothing it was produced before.
        {"ranks with ties", rank, {5, 1, 3, 7, 2, 6, 0, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sorter != rank.operator->()) expectStrictWeakOrder(c.sorter, entries);
        std::vector<SiblingEntry> sorted = entries;
        std::reverse(sorted.begin(), sorted.end());  // the input order does not matter
        orderSiblings(c.sorter, sorted);
        EXPECT_EQ(positions(sorted), c.order);
    }
    // Without the row that has no object the rank sorter is an order too.
    std::vector<SiblingEntry> ranked(entries.begin(), entries.end() - 1);
    expectStrictWeakOrder(rank, ranked);
}

TEST(SiblingOrderTest, AnySorterLeavesEveryRowInPlace) {
    ObjRef<Random> random(new Random);
    std::vector<ObjRef<RankedRow>> rows;
    for (int size : {0, 1, 2, 3, 7, 64, 1000}) {
        std::vector<SiblingEntry> entries;
        for (int i = 0; i < size; ++i) {
            rows.emplace_back(new RankedRow(i));
            entries.push_back(SiblingEntry{rows.back(), i});
        }
        orderSiblings(random, entries);
        std::vector<int> order = positions(entries);
        std::sort(order.begin(), order.end());
        std::vector<int> all(size);
        for (int i = 0; i < size; ++i) all[i] = i;
        EXPECT_EQ(order, all) << size;
    }
}

// The design tree's sorter over design rows, rows without handle, code
// rows and folders: a strict weak order that is the creation order.
class DesignSortTest : public DesignTreeTest {};

TEST_F(DesignSortTest, DesignRowsFoldersAndCodeRowsKeepCreationOrder) {
    TypesBuilder& b = typesBuilder();
    b.compound(_jyx_telva_v2::types::build::Type::kClass, "3Top", "Top", 8)
        .field("count", "i", 0)
        .done();
    load(
        "design D separator .\n"
        "module top top type 3Top addr 0x1000\n"
        "module top.b b parent top\n"
        "module top.a a parent top\n");
    const Handle* top = node("top");
    const Handle* count = top->getHandleChild(String("count"));
    ASSERT_NE(count, nullptr);
    std::vector<ObjRef<NodeObject>> rows = {
        new design::HandleNodeObject(nullptr, node("top.b")),
        new design::HandleFolderNodeObject(nullptr, top, nullptr, 0),
        new design::HandleNodeObject(nullptr, node("top.a")),
        new design::HandleNodeObject(nullptr, count),
        new design::HandleNodeObject(nullptr, nullptr),
        new design::HandleNodeObject(nullptr, top),
        new design::HandleFolderNodeObject(nullptr, top, nullptr, 1),
    };
    Sorter* sorter = design::DesignNaturalOrderSorter::singleton();
    EXPECT_EQ(sorter, design::DesignNaturalOrderSorter::singleton());
    // The sorter's own answers: -1 both ways for two design rows, 0 for the
    // rest.
    EXPECT_EQ(sorter->compareNodes(rows[0], rows[2]), -1);
    EXPECT_EQ(sorter->compareNodes(rows[2], rows[0]), -1);
    EXPECT_EQ(sorter->compareNodes(rows[0], rows[1]), 0);
    EXPECT_EQ(sorter->compareNodes(rows[0], rows[3]), 0);
    EXPECT_EQ(sorter->compareNodes(rows[4], rows[0]), 0);
    EXPECT_EQ(sorter->compareNodes(nullptr, rows[0]), 0);
    std::vector<SiblingEntry> entries;
    for (std::size_t i = 0; i < rows.size(); ++i)
        entries.push_back(SiblingEntry{rows[i], static_cast<int>(i)});
    expectStrictWeakOrder(sorter, entries);
    std::vector<SiblingEntry> sorted(entries.rbegin(), entries.rend());
    orderSiblings(sorter, sorted);
    EXPECT_EQ(positions(sorted), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

// In a tree: the design-node rows of a folder stay in child order with the
// design sorter, and so they do with a sorter that answers +1 both ways (a
// sort that took such answers as they stand would swap them).
TEST_F(DesignSortTest, TreeKeepsDesignSiblingsInChildOrder) {
    load(
        "design D separator .\n"
        "module top top\n"
        "module top.zeta zeta parent top\n"
        "module top.alpha alpha parent top\n"
        "module top.mid mid parent top\n"
        "process top.run run parent top\n");
    Document* document = makeTree(node("top"));
    open(document, "Modules");
    EXPECT_EQ(shape(document), "[Modules]{zeta alpha mid} [Processes]");
    Tree::ofDocument(document).setSorter(new AlwaysLast);
    update(document, "");
    update(document, "Modules");
    EXPECT_EQ(shape(document), "[Modules]{zeta alpha mid} [Processes]");
}

}  // namespace
}  // namespace design_tree_test
