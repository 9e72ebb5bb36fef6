// The rows of the report tables (ReportTableUnit.h): one row per object the
// analysis window shows and side (A or B), whose cells are the averages of
// the object's lines over the window's view.
//
// A row holds its entry, the element of the window's
// "DescriptorDatabaseStyleAndColorList" for the object and side:
//
//   element  meaning
//   0        the descriptor (a list of names)
//   1        the run path: the side's simulation directory
//   2        the line style of the side
//   3        the colour of the object's line
//
// Its name is the text of {run path, descriptor}; label and icon come
// from the entry (ui/analog_wave/DescriptorDatabaseStyleAndColor.h). A row
// reaches its window through its tree: tree object, its document (a report
// table unit; a power row asks for the power table), the unit's window. With
// any link missing, a row makes no rows and writes no cells.
//
// Cells. A value is the window's average of one line of the row's
// run path (AnalogDatabaseSet::getAverageValue), printed with four
// significant digits ("%.4Lg": 0.5, 1500, 1.235e+05, 1.234e-05). A line
// without values (no track in its run: the power of an instance without
// power attributes) leaves its cell empty, not "0": a "0" would read as a
// measured zero where nothing was measured; a line whose tracks are damaged
// (AnalogDatabaseSet::getLineDamage) shows "damaged", and the row's key
// "damage" (no column) says what is damaged in its first such line, for
// the view to show. "a_or_b" is "A" when the run path
// names the same directory as "A_SimPath", else "B". Every cell a table
// has is written each time the row is shown, and a cell that does not apply
// is left empty: a reused tree row keeps no value of its previous object.
// A side whose lines the last computation did not read (its database is
// not open, the view starts after its run, reading failed) shows its rows
// with empty value cells and its letter, not 0 and not the values of an
// earlier view.
//
//   table       row                       cells (line kinds of the row's descriptor D)
//   power       instance                  "overall_power" {1 2}; "dynamic_power",
//                                         "clock_power", "leakage_power" 1 of
//                                         "<key>:" + D
//   attributes  attribute                 "attr_avg" 6, "attr_max" 8, "attr_min" 21;
//                                         a hit or miss ratio "attr_avg" 19 only
//   sockets     socket, regular monitor   "throughput_data" 10, "count" 9,
//                                         "throughput_trans" 11, "utilization" 14,
//                                         "latency" 12
//               arbitration monitor       "count" 9, "arbitration" 12
//               contention attribute      "contention" 6
//               each of them              "unused_throughput_data": kind 10 of
//                                         D's "(unused)" form, or the sum over
//                                         the socket's "(unused)" monitors
//                                         (none: no cell)
//
// Which rows there are:
//   power       the instances of "AddedObjectsAccumulated" whose side's
//               database is open, and below each the sub-instances that
//               have an entry (a row of their own, labelled by their last
//               name), recursively;
//   attributes  every attribute entry of an open side but contention
//               attributes;
//   sockets     the sockets with monitors first, then the other sockets,
//               contention attributes (also of a side without database)
//               and the monitors whose socket is not listed, never an
//               "(unused)" monitor; below a socket its monitors that have
//               an entry, labelled by their name with the arrow.
// When the window refreshes its reports (its current lists and averages),
// a table whose roots and made rows would make exactly the rows they show
// (same names, classes, entries and monitors, and the same open buttons) has
// its cells rewritten in place and its rows sorted again
// (refillReportRows); any other table has its rows made anew through the
// tree's children algorithm.
//
// Main thread only; every row operation may evaluate Tcl.
#ifndef UI_ANALYSIS_WINDOW_REPORTROWS_H
#define UI_ANALYSIS_WINDOW_REPORTROWS_H

#include <vector>

#include "dynamic_tree/NodeObject.h"
#include "object/InterfaceID.h"
#include "tcl/TclObject.h"
#include "ui/analysis/window/Interfaces.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

class ReportTableNodeObject;

// The rows a report root or row makes below it: new row objects, not
// attached, in the order makeChildren attaches them.
typedef std::vector<_jyx_telva_object::ObjRef<ReportTableNodeObject>> ReportRowList;

// What makes report rows: roots and the rows with rows below them. Their
// makeChildren attaches the planned rows (with `onlyCheck`: whether there
// is one).
class ReportRowSource {
  public:
    // The rows it would make now.
    virtual ReportRowList planRows() = 0;

  protected:
    ~ReportRowSource() = default;
};

// Rewrites the cells of the rows below `root` (a report root whose rows are
// made) in place and sorts them again, when every made level would make
// exactly the rows it shows and every row not opened would keep its open
// button; answers whether it did. Answers false, changing nothing, for any
// difference, a root that is no report root, a tree with a visibility
// filter or without a live tree object.
bool refillReportRows(_jyx_telva_tcl::dynamic_tree::NodeObject* root);

// A row of a report table: an entry, no children.
class ReportTableNodeObject : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject,
                              public Interfaces,
                              public ReportRowSource {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    explicit ReportTableNodeObject(const TclObject& entry) : entry(entry) {}

    // None here.
    ReportRowList planRows() override { return ReportRowList(); }
    // Attaches planRows (makeChildren's contract).
    bool makeChildren(bool onlyCheck) override;
    // The answer, also kept: it is what the row's open button shows.
    bool hasChildren() override;
    // `other` is a row of the same class that shows the same object in the
    // same way (entry, and the subclasses' own fields).
    virtual bool isSameRow(const ReportTableNodeObject& other) const;

    // The text of {run path, descriptor}.
    String getName() override;
    // The descriptor's names joined with ".".
    String getLabel() override;
    // The icon of the object's line (style and colour).
    _jyx_telva_tcl::dynamic_tree::NodeIcons getIcon() override;

    // `value` with four significant digits ("%.4Lg").
    static String convertLdoubleToString(long double value);

    TclObject entry;
    // The last answer of hasChildren.
    bool announcedChildren = false;
};

// A row of the power report: an instance, with its sub-instances below.
class PowerReportTableNodeObject : public ReportTableNodeObject {
  public:
    // `topLevel`: a row of the root (labelled by the full path) rather than
    // a sub-instance row (labelled by its last name).
    PowerReportTableNodeObject(const TclObject& entry, bool topLevel)
        : ReportTableNodeObject(entry), topLevel(topLevel) {}

    String getLabel() override;
    void setColumnData() override;
    ReportRowList planRows() override;
    bool isSameRow(const ReportTableNodeObject& other) const override;

    bool topLevel;
};

// A row of the attribute report.
class AttrReportTableNodeObject : public ReportTableNodeObject {
  public:
    explicit AttrReportTableNodeObject(const TclObject& entry) : ReportTableNodeObject(entry) {}

    void setColumnData() override;
};

// A row of the socket report: a socket (with the descriptors of its
// monitors), a contention attribute, or a monitor.
class SocketReportTableNodeObject : public ReportTableNodeObject {
  public:
    // `monitors`: the socket's monitors (empty for rows without);
    // `isMonitorRow`: a monitor row below its socket's row.
    SocketReportTableNodeObject(const TclObject& entry, const TclObject& monitors,
                                bool isMonitorRow)
        : ReportTableNodeObject(entry), monitors(monitors), isMonitorRow(isMonitorRow) {}

    // A root row: the full path; a monitor row: the last name holding an
    // arrow ("->" or "<-"), else the first name of the last element.
    String getLabel() override;
    void setColumnData() override;
    ReportRowList planRows() override;
    bool isSameRow(const ReportTableNodeObject& other) const override;

    TclObject monitors;
    bool isMonitorRow;
};

// The roots: models of the window under their IDs, rows made from the
// window's "DescriptorDatabaseStyleAndColorList".
class ReportRootNodeObject : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject,
                             public Interfaces,
                             public ReportRowSource {
  public:
    // Attaches planRows (makeChildren's contract).
    bool makeChildren(bool onlyCheck) override;
};

class PowerReportTableRootNodeObject : public ReportRootNodeObject {
  public:
    ReportRowList planRows() override;
    static _jyx_telva_object::ModelID<PowerReportTableRootNodeObject> ID;
};

class AttrReportTableRootNodeObject : public ReportRootNodeObject {
  public:
    ReportRowList planRows() override;
    static _jyx_telva_object::ModelID<AttrReportTableRootNodeObject> ID;
};

class SocketReportTableRootNodeObject : public ReportRootNodeObject {
  public:
    ReportRowList planRows() override;
    static _jyx_telva_object::ModelID<SocketReportTableRootNodeObject> ID;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_REPORTROWS_H
