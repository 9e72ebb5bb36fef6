// The cells of the summary rows from the window's summary data (scaled,
// printed with four digits, one line per database in compare mode, the
// columns of monitors, folders and ratios), names, labels and symbols of
// rows, and the sorters of the tables.
#include <gtest/gtest.h>

#include "analog_db/tree/Sorters.h"
#include "analog_db/tree/SummaryTreeSupport.h"

namespace summary_tree_test {
namespace {

using _jyx_telva_v2::analog_db::tree::AttributeSorter;
using _jyx_telva_v2::analog_db::tree::ColumnNameSorter;
using _jyx_telva_v2::analog_db::tree::ColumnNameSummarySorter;
using _jyx_telva_v2::analog_db::tree::GenericSorter;
using _jyx_telva_v2::analog_db::tree::PowerSorter;
using _jyx_telva_v2::analog_db::tree::SocketSorter;
using _jyx_telva_v2::analog_db::tree::SocketSummarySorter;
using _jyx_telva_v2::analog_db::tree::TreeModeHierarchy;

const char* const kColumns[] = {
    "throughput_data", "throughput_trans", "latency",       "arbitration", "contention",
    "utilization",     "overall_power",    "dynamic_power", "clock_power", "leakage_power",
    "attr_avg",        "attr_max",         "attr_min"};

class ColumnsTest : public SummaryTreeTest {
  protected:
    void SetUp() override {
        SummaryTreeTest::SetUp();
        root = makeRoot(TreeModeHierarchy, "");
        table = makeTable(root);
    }

    // A row of `descriptor` with `letters` attached under the root; its
    // cells are written as it enters the tree.
    AnalogDatabaseNodeObject* attach(const char* descriptor, const char* letters = "A",
                                     int32_t kind = 4) {
        ObjRef<AnalogDatabaseNodeObject> row(
            new AnalogDatabaseNodeObject(descriptor, kind, false, root));
        row->letters = TclObject(letters);
        root->childNode(row);
        return row;
    }

    // The row's non-empty value cells, "key=value" joined by blanks, with
    // line ends shown as "|".
    static std::string cells(AnalogDatabaseNodeObject* row) {
        std::string text;
        for (const char* key : kColumns) {
            std::string value = tcl_test::text(row->getNodeData(key));
            if (value.empty()) continue;
            for (char& c : value)
                if (c == '\n') c = '|';
            text += (text.empty() ? "" : " ") + std::string(key) + "=" + value;
        }
        return text;
    }

    AnalogDatabaseRootNodeObject* root = nullptr;
    Document* table = nullptr;
};

TEST_F(ColumnsTest, CellsFromTheSummaryData) {
    const struct {
        const char* descriptor;
        const char* letters;
        const char* summary;  // at the descriptor's visible path
        const char* cells;
    } cases[] = {
        // Power: element 0 of each; four significant digits.
        {"top cpu", "A",
         "{0 ns {{overall_power {2.123456 x}} {dynamic_power 1.5} {clock_power 0}}}",
         "overall_power=2.123 dynamic_power=1.5 clock_power=0"},
        // Latencies in nanoseconds, throughputs per microsecond.
        {"top cpu isock", "A", "{0 us {{latency 2} {data 0.5} {throughput 3} {utilization 12.5}}}",
         "throughput_data=0.5 throughput_trans=3 latency=2000 utilization=12.5"},
        {"top cpu isock", "A", "{0 ns {{latency 2} {data 5} {throughput 0.25}}}",
         "throughput_data=5000 throughput_trans=250 latency=2"},
        {"top cpu isock", "A", "{0 ps {{latency 2000}}}", "latency=2"},
        // An unknown unit: latency as it is, throughputs as per nanosecond.
        {"top cpu isock", "A", "{0 cycles {{latency 7} {data 2}}}",
         "throughput_data=2000 latency=7"},
        // Attributes: minimum, average, maximum.
        {"top cpu load", "A", "{0 ns {{attribute {1 2.5 4}}}}",
         "attr_avg=2.5 attr_max=4 attr_min=1"},
        // Ratios: the average only, never 100 below 100.
        {"top cache hit_ratio", "A", "{0 ns {{attribute 99.996}}}", "attr_avg=99.99"},
        {"top cache miss_ratio", "A", "{0 ns {{attribute 100}}}", "attr_avg=100"},
        {"top cache hit_ratio", "A", "{0 ns {{attribute 99.99}}}", "attr_avg=99.99"},
        // Monitors: an unused one shows no latency or transactions; an
        // arbitration monitor only "arbitration"; a contention attribute
        // only "contention".
        {"top cpu T {isock->mem(unused)}", "A",
         "{0 ns {{latency 3} {throughput 1} {data 2} {utilization 4}}}",
         "throughput_data=2000 utilization=4"},
        {"top cpu T arbitrationForward:isock->bus", "A",
         "{0 ns {{latency 3} {throughput 1} {utilization 4}}}", "arbitration=3"},
        {"top cpu T contentionAddress_Phase:isock->bus", "A",
         "{0 ns {{attribute {1 2 3}} {latency 5}}}", "contention=2"},
        // Other keys under their own names, unscaled (not a column here).
        {"top cpu", "A", "{0 ns {{queue_depth 3}}}", ""},
        // Two databases: one line each, A first, whatever the order of
        // the entries; a run without a value leaves its line empty and the
        // other's value on its own line.
        {"top cpu", "A B", "{0 ns {{overall_power 1.5}}} {1 ns {{overall_power 2}}}",
         "overall_power=1.5|2"},
        {"top cpu", "A B", "{1 ns {{overall_power 2}}} {0 ns {{overall_power 1.5}}}",
         "overall_power=1.5|2"},
        {"top cpu", "A B", "{1 ns {{overall_power 2} {latency 3}}}", "latency=|3 overall_power=|2"},
        {"top cpu", "A B", "{0 ns {{overall_power 1.5}}}", "overall_power=1.5|"},
        {"top cpu", "B", "{1 ns {{overall_power 2}}}", "overall_power=2"},
        // A row of one run shows only that run's values, never the other's.
        {"top cpu", "B", "{0 ns {{overall_power 1.5}}} {1 ns {{overall_power 2}}}",
         "overall_power=2"},
        {"top cpu", "A", "{0 ns {{overall_power 1.5}}} {1 ns {{overall_power 2}}}",
         "overall_power=1.5"},
        {"top cpu", "A", "{1 ns {{overall_power 2}}}", ""},
        // No summary: empty cells.
        {"top other", "A", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor + std::string(" ") + (c.summary ? c.summary : "none"));
        ObjRef<AnalogDatabaseNodeObject> probe(
            new AnalogDatabaseNodeObject(c.descriptor, 4, false, root));
        std::string path = probe->getVisiblePath().c_str();
        if (c.summary != nullptr) setSummary(path.c_str(), c.summary);
        EXPECT_EQ(cells(attach(c.descriptor, c.letters)), c.cells);
    }

    // A run whose summary gave nothing ("SummaryGaps"): its line of a row of
    // both runs says why, in the columns that hold a value of the other.
    const struct {
        const char* letters;
        const char* summary;
        const char* gaps;
        const char* cells;
    } gapCases[] = {
        {"A B", "{0 ns {{overall_power 1.5} {latency 4}}}", "{1 {no summary}}",
         "latency=4|no summary overall_power=1.5|no summary"},
        {"A B", "{1 ns {{overall_power 2}}}", "{0 {summary not read}}",
         "overall_power=summary not read|2"},
        // Not a run of the row, or a row of one run: nothing is said.
        {"A B", "{0 ns {{overall_power 1.5}}} {1 ns {{overall_power 2}}}", "{1 {no summary}}",
         "overall_power=1.5|2"},
        {"A", "{0 ns {{overall_power 1.5}}}", "{1 {no summary}}", "overall_power=1.5"},
        {"B", "{1 ns {{overall_power 2}}}", "{0 {no summary}}", "overall_power=2"},
        // No value of either run: empty cells.
        {"A B", "{0 ns {}}", "{1 {no summary}}", ""},
    };
    for (const auto& c : gapCases) {
        SCOPED_TRACE(std::string(c.letters) + " " + c.summary + " " + c.gaps);
        setSummary("top.gap", c.summary);
        setGaps(c.gaps);
        EXPECT_EQ(cells(attach("top gap", c.letters)), c.cells);
    }
    setGaps("");
    ObjRef<AnalogDatabaseNodeObject> other(attach("top cpu", "A"));
    setSummary("top.cpu", "{0 ns {{queue_depth 3}}}");
    other->updateView();
    EXPECT_EQ(tcl_test::text(other->getNodeData("queue_depth")), "3");
}

TEST_F(ColumnsTest, ARowWithoutSummaryLosesItsValues) {
    setSummary("top.cpu", "{0 ns {{overall_power 2}}}");
    AnalogDatabaseNodeObject* row = attach("top cpu", "A", 6);
    EXPECT_EQ(cells(row), "overall_power=2");
    EXPECT_EQ(tcl_test::text(row->getNodeData("Kind")), "module");
    window->getModel(_jyx_telva_v2::analog_db::tree::Interfaces::SummaryData)
        ->setValue(TclObject(""), false);
    row->updateView();
    EXPECT_EQ(cells(row), "");
}

TEST_F(ColumnsTest, NamesLabelsIconsAndSymbols) {
    const struct {
        const char* descriptor;
        int32_t kind;
        bool flat;
        const char* letters;
        const char* name;
        const char* label;
        const char* symbols;
        int order;
    } cases[] = {
        {"top cpu {isock extra}", 1, false, "A", "isock", "isock", "v_square", 5},
        {"top cpu {isock extra}", 1, true, "B", "top.cpu.isock", "top.cpu.isock", "v_triangle", 5},
        {"top cpu T isock->mem", 1, false, "A B", "isock->mem", "(A) isock->mem\n(B) isock->mem",
         "v_square vertical_v_triangle", 5},
        {"top cpu T arbitrationBackward:isock<-bus", 2, false, "A",
         "arbitrationBackward:isock<-bus", "Backward:isock<-bus", "v_square", 4},
        // Without an arrow the prefix stays.
        {"top arbitrationUnit", 6, false, "A", "arbitrationUnit", "arbitrationUnit", "v_square", 1},
        {"top cpu T contentionData_Phase:isock<-bus", 4, false, "A",
         "contentionData_Phase:isock<-bus", "Data_Phase:isock<-bus", "v_square", 3},
        {"top cpu isock  Arbitration", 7, false, "A", "Arbitration", "Arbitration", "v_square", 8},
        {"top pair BOTH @", 3, false, "", "@", "@", "", 6},
        {"top x", 5, false, "C", "x", "x", "{}", 2},
        {"top y", 12, false, "A", "y", "y", "v_square", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        ObjRef<AnalogDatabaseNodeObject> row(
            new AnalogDatabaseNodeObject(c.descriptor, c.kind, c.flat, root));
        row->letters = TclObject(c.letters);
        EXPECT_STREQ(row->getName().c_str(), c.name);
        EXPECT_STREQ(row->getLabel().c_str(), c.label);
        EXPECT_EQ(tcl_test::text(row->getNodeSymbols()), c.symbols);
        EXPECT_EQ(row->getOrderNumber(), c.order);
    }
    // Icons by kind; a contention attribute looks like a target socket.
    const struct {
        const char* descriptor;
        int32_t kind;
        const char* icon;
    } icons[] = {
        {"top cpu", 6, "module"},
        {"top cpu load", 4, "data_member"},
        {"top cpu T contentionAddress_Phase:isock->bus", 5, "target_socket"},
        {"top cpu isock", 1, "initiator_socket"},
        {"top cpu isock  Contention", 8, "open_normal_folder"},
        {"top cpu odd", 9, ""},
    };
    for (const auto& i : icons) {
        ObjRef<AnalogDatabaseNodeObject> row(
            new AnalogDatabaseNodeObject(i.descriptor, i.kind, false, root));
        EXPECT_EQ(tcl_test::text(row->getIcon().getOpenIcons().getElement(0)), i.icon)
            << i.descriptor;
    }
    EXPECT_EQ(root->getIcon().getOpenIcons().getElementCount(), 0);
    EXPECT_TRUE(root->getVisiblePath().isNull());
}

// ---- Sorters
// -------------------------------------------------------------------------------------

class SorterNumbersTest : public tcl_test::TclTest {};

TEST_F(SorterNumbersTest, TheNumberOfACell) {
    const struct {
        const char* cell;
        bool found;
        long double number;
    } cases[] = {
        {"1.5", true, 1.5L},       {"1.5\n2", true, 1.5L}, {"(A) 2\n(B) 3", true, 2},
        {"-123", true, -123},      {"x -123", true, -123}, {"abc 4", true, 4},
        {"1e+03", true, 1000},     {"", false, 0},         {"ABC", false, 0},
        {"none at all", false, 0},
    };
    for (const auto& c : cases) {
        long double number = -1;
        EXPECT_EQ(GenericSorter::getNumber(TclObject(c.cell), number), c.found) << c.cell;
        if (c.found) {
            EXPECT_EQ(number, c.number) << c.cell;
        }
    }
}

TEST_F(ColumnsTest, SortersCompareByColumnAndPutMonitorsLast) {
    setSummary("top.a", "{0 ns {{throughput 0.002} {overall_power 1} {attribute {0 5 9}}}}");
    setSummary("top.b", "{0 ns {{throughput 0.003} {overall_power 2}}}");
    setSummary("top.T.a->x", "{0 ns {{throughput 0.009}}}");
    setSummary("top.T.arbitrationBackward:a<-x", "{0 ns {{latency 4}}}");
    AnalogDatabaseNodeObject* a = attach("top a", "A", 1);
    AnalogDatabaseNodeObject* b = attach("top b", "A", 1);
    AnalogDatabaseNodeObject* none = attach("top none", "A", 1);
    AnalogDatabaseNodeObject* monitor = attach("top T a->x", "A", 1);
    AnalogDatabaseNodeObject* backward = attach("top T arbitrationBackward:a<-x", "A", 2);
    // Of both runs: labelled "(A) Backward:a<-x\n(B) Backward:a<-x".
    AnalogDatabaseNodeObject* backwardOfBoth = attach("top T arbitrationBackward:b<-x", "A B", 2);
    AnalogDatabaseNodeObject* forwardOfBoth = attach("top T arbitrationForward:b->x", "A B", 2);
    ObjRef<ColumnNameSorter> latency(new ColumnNameSorter("arbitration"));
    ObjRef<ColumnNameSummarySorter> summaryThroughput(
        new ColumnNameSummarySorter("throughput_trans"));
    const struct {
        _jyx_telva_tcl::dynamic_tree::Sorter* sorter;
        NodeObject* left;
        NodeObject* right;
        int expected;
    } cases[] = {
        // Largest first; a row without value after one with.
        {SocketSorter::singleton(), b, a, -1},
        {SocketSorter::singleton(), a, b, 1},
        {SocketSorter::singleton(), monitor, a, -1},
        {SocketSorter::singleton(), none, a, 1},
        {SocketSorter::singleton(), none, backward, 0},
        {PowerSorter::singleton(), b, a, -1},
        {AttributeSorter::singleton(), a, b, -1},
        {latency, backward, a, -1},
        // Plain rows, then monitors, then backward monitors.
        {SocketSummarySorter::singleton(), monitor, a, 1},
        {SocketSummarySorter::singleton(), a, monitor, -1},
        {SocketSummarySorter::singleton(), backward, monitor, 1},
        {SocketSummarySorter::singleton(), none, a, 1},
        {SocketSummarySorter::singleton(), backward, backward, 0},
        {SocketSummarySorter::singleton(), backwardOfBoth, forwardOfBoth, 1},
        {SocketSummarySorter::singleton(), forwardOfBoth, backwardOfBoth, -1},
        {SocketSummarySorter::singleton(), backwardOfBoth, backward, 0},
        {summaryThroughput, monitor, none, 1},
        {summaryThroughput, b, a, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.sorter->compareNodes(c.left, c.right), c.expected)
            << c.left->getLabel().c_str() << " vs " << c.right->getLabel().c_str();
    }
    EXPECT_EQ(SocketSorter::singleton(), SocketSorter::singleton());
}

}  // namespace
}  // namespace summary_tree_test
