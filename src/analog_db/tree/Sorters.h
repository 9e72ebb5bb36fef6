// The orders of the rows of the summary and report tables: by a numeric
// column, largest first, and with monitor rows after the others.
//
//   sorter                    column              monitors last
//   SocketSorter              "throughput_trans"  no
//   SocketSummarySorter       "throughput_trans"  yes
//   AttributeSorter           "attr_avg"          no
//   PowerSorter               "overall_power"     no
//   ColumnNameSorter          the one it holds    no    (or smallest first)
//   ColumnNameSummarySorter   the one it holds    yes   (or smallest first)
//
// Numeric order (doCompareNodes): the number of a cell is its first token
// (cut at blanks, tabs, line ends, "(", "A", "B" and "C") that reads as a
// number, so a merged cell of two databases sorts by its first line and a
// label's "(A)" is skipped. A row with a number comes before a row without
// one; two rows without one are left to the next sorter. Every comparison
// reads the cells anew; nothing is cached.
//
// Monitors last (putMonitorsLast, on the rows' labels): a row whose label
// holds "->" or "<-" is a monitor, and one whose label also starts with
// "Backward" a backward monitor: plain rows, then monitors, then backward
// monitors.
//
// Every sorter but the two column-name ones is a process-wide singleton,
// made once (thread-safe) and kept for the life of the process. Main thread
// only: comparisons read the tree's node values.
#ifndef ANALOG_DB_TREE_SORTERS_H
#define ANALOG_DB_TREE_SORTERS_H

#include <cstdint>

#include "dynamic_tree/Tree.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace tree {

class GenericSorter : public _jyx_telva_tcl::dynamic_tree::Sorter {
  public:
    typedef _jyx_telva_tcl::dynamic_tree::NodeObject NodeObject;

    // By the two rows' cells of `column`: -1 when the left number is
    // larger or only the left cell has one, 1 the other way round, 0 when
    // the numbers are equal or neither cell has one.
    virtual int32_t doCompareNodes(NodeObject* left, NodeObject* right, const char* column);
    // Plain rows first, then monitors, then backward monitors; 0 within a
    // group.
    static int32_t putMonitorsLast(NodeObject* left, NodeObject* right);
    // The number of a cell (file comment); false when no token is one.
    static bool getNumber(const _jyx_telva_tcl::utl::TclObject& value, long double& number);
};

class SocketSorter : public GenericSorter {
  public:
    static SocketSorter* singleton();
    int32_t compareNodes(NodeObject* left, NodeObject* right) override;

  protected:
    SocketSorter() {}
};

class SocketSummarySorter : public SocketSorter {
  public:
    static SocketSummarySorter* singleton();
    int32_t compareNodes(NodeObject* left, NodeObject* right) override;

  private:
    SocketSummarySorter() {}
};

class AttributeSorter : public GenericSorter {
  public:
    static AttributeSorter* singleton();
    int32_t compareNodes(NodeObject* left, NodeObject* right) override;

  private:
    AttributeSorter() {}
};

class PowerSorter : public GenericSorter {
  public:
    static PowerSorter* singleton();
    int32_t compareNodes(NodeObject* left, NodeObject* right) override;

  private:
    PowerSorter() {}
};

// With `smallestFirst`, two rows that both have a number go smallest
// first; rows without one still come last.
class ColumnNameSorter : public GenericSorter {
  public:
    explicit ColumnNameSorter(const _jyx_telva_utl::String& column, bool smallestFirst = false)
        : column(column), smallestFirst(smallestFirst) {}
    int32_t compareNodes(NodeObject* left, NodeObject* right) override;

    const _jyx_telva_utl::String column;
    const bool smallestFirst;
};

class ColumnNameSummarySorter : public ColumnNameSorter {
  public:
    explicit ColumnNameSummarySorter(const _jyx_telva_utl::String& column,
                                     bool smallestFirst = false)
        : ColumnNameSorter(column, smallestFirst) {}
    int32_t compareNodes(NodeObject* left, NodeObject* right) override;
};

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_TREE_SORTERS_H
