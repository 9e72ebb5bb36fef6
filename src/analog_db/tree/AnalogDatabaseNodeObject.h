// The rows of the summary trees of an analysis window: objects found in one
// or two opened analysis databases, shown in a tree view
// (dynamic_tree/NodeObject.h).
//
// An AnalogDatabaseNodeObject stands for one descriptor (an instance, a
// socket, a monitor, an attribute track, or a folder of them) and holds a
// use of every database in which it was found, with that database's letter
// ("A", "B"). Objects of the same name in both databases share one row:
// the row is then in compare mode, its label and value cells one line per
// database in letter order. The root row, an AnalogDatabaseRootNodeObject,
// holds the databases the window opened and decides by its tree mode which
// table it serves:
//
//   TreeMode   table                         rows below the root
//   0          design-tree summary           the hierarchy of instances,
//                                            sockets, monitors, attributes
//   1          power summary                 flat list of modules
//   2          socket summary                flat list of sockets
//   3          attribute summary             flat list of attribute tracks
//
// Node kinds (the database's, analog_db/format/TreeHeaderTable.h, and the
// two folders made here):
//
//   kind  "Kind" column       icon                        order
//   0     "invalid"           "module"                    7
//   1     "initiator"         "initiator_socket"          5
//   2     "target"            "target_socket"             4
//   3     "socket_pair"       "module"                    6
//   4, 5  "attr"              "target_socket" for a       3, 2
//                             contention attribute, else
//                             "data_member"
//   6     "module"            "module"                    1
//   7     "arbitration_folder" "open_normal_folder"       8
//   8     "contention_folder" "open_normal_folder"        9
//   other no "Kind"           no icon name                10
//
// Children. A hierarchy row lists the monitors of its socket (arbitration
// monitors in an "Arbitration" folder, contention attributes in a
// "Contention" folder, "(unused)" monitors left out) and then the children
// of its descriptor's entry, following links while the entry has none,
// without the children named "BOTH", "overall_power", "dynamic_power",
// "clock_power", "leakage_power" and "T", without socket-pair tracks, and,
// below an element "PV", without sockets. A flat row (modes 1 to 3) stands
// for one descriptor of the table's kind, named by its visible path; flat
// module rows have no children. Rows of the same key (hierarchy),
// descriptor (flat) or monitor descriptor in both databases merge, and a
// folder asked for by the monitors of both databases stands in both.
//
// Columns (setColumnData, from the "SummaryData" array of
// analog_db/tree/Interfaces.h at the row's visible path), each value printed
// with four significant digits ("%.4Lg"):
//
//   "Kind"              the kind's text (table above)
//   "throughput_data"   summary "data", per microsecond
//   "throughput_trans"  summary "throughput", per microsecond
//   "latency"           summary "latency" (element 0), in nanoseconds
//   "arbitration"       the latency of an arbitration monitor
//   "contention"        element 1 of summary "attribute" of a contention
//                       attribute
//   "overall_power", "dynamic_power", "clock_power", "leakage_power"
//                       the summary key's element 0
//   "attr_min", "attr_avg", "attr_max"
//                       summary "attribute" {MIN AVERAGE MAX}; a hit/miss
//                       ratio ("hit_ratio", "miss_ratio") shows its element
//                       0 as "attr_avg", never as 100 when below it
//   any other key       its value, under its own name
//
// An unused monitor shows no "latency" and "throughput_trans", an
// arbitration monitor only "arbitration", a contention attribute only
// "contention". Every value column is emptied first, so a row without
// summary shows empty cells. In a row of both runs, a column with a value
// of some run has one line per letter: a run without a value there has an
// empty line, or, when its summary gave nothing ("SummaryGaps"), the
// reason ("no summary"), so that no value ever stands between the lines.
//
// Databases are held through AnalogInDatabaseHolder: one use of the shared
// read-only database of a file (analog_db/FileTable.h); a database stays
// open while any row stands in it. Only a root may hold a null database
// (its file did not open); every other row is given copies of holders of
// open databases.
//
// Lifetime: node objects are objects of the model (object/Object.h), owned
// by their rows; the root is also held by the window as a model. A row's
// folder children are held weakly and made anew by each fill of the row
// (a fill that found them made takes their rows over), so a row filled
// again never loses its folders nor reaches one whose row has gone.
//
// Main thread only (the file table and the tree views are); setColumnData
// and makeChildren evaluate Tcl.
#ifndef ANALOG_DB_TREE_ANALOGDATABASENODEOBJECT_H
#define ANALOG_DB_TREE_ANALOGDATABASENODEOBJECT_H

#include <cstdint>
#include <vector>

#include "analog_db/format/TreeHeaderTable.h"
#include "analog_db/tree/Interfaces.h"
#include "dynamic_tree/NodeObject.h"
#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;

// One use of a shared read-only database (null when its file did not
// open). Copying takes another use of the same file; destruction gives the
// use back.
class AnalogInDatabaseHolder {
  public:
    // Holds `database` (one use the caller took with
    // FileTable::createAnalogInDatabase, now owned by the holder; null
    // allowed).
    explicit AnalogInDatabaseHolder(AnalogDatabase* database = nullptr) : database(database) {}
    // Opens the file of `other`'s database again through the file table.
    AnalogInDatabaseHolder(const AnalogInDatabaseHolder& other);
    AnalogInDatabaseHolder& operator=(const AnalogInDatabaseHolder& other);
    AnalogInDatabaseHolder(AnalogInDatabaseHolder&& other) noexcept : database(other.database) {
        other.database = nullptr;
    }
    AnalogInDatabaseHolder& operator=(AnalogInDatabaseHolder&& other) noexcept;
    // FileTable::freeAnalogDatabase of the database (null: nothing).
    ~AnalogInDatabaseHolder();

    AnalogDatabase* getDatabase() const { return database; }

  private:
    void release();

    AnalogDatabase* database;
};

namespace tree {

// Which table a root serves (file comment); other values make no rows.
enum TreeMode : int32_t {
    TreeModeHierarchy = 0,
    TreeModeModules = 1,
    TreeModeSockets = 2,
    TreeModeAttributes = 3,
};

class AnalogDatabaseNodeObject : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject,
                                 public Interfaces {
  public:
    typedef _jyx_telva_tcl::dynamic_tree::NodeIcons NodeIcons;

    // A row of `descriptor` (its text) of node kind `kind`, under `parent`
    // (whose tree mode, flat-tree, hierarchy and compare flags it copies;
    // null gives them all 0). No database, no letter yet; under PV when the
    // parent is or the leaf is exactly "PV".
    AnalogDatabaseNodeObject(const _jyx_telva_utl::String& descriptor, int32_t kind,
                             bool flatNaming, const AnalogDatabaseNodeObject* parent);
    ~AnalogDatabaseNodeObject() override;

    // ---- The row (dynamic_tree/NodeObject.h) ------------------------------------

    // With `onlyCheck`: whether at least one child would be made (an unused
    // monitor counts), making none. Without: makes the children (file
    // comment) and gives them to the tree under this row; false.
    bool makeChildren(bool onlyCheck) override;
    // Writes the row's columns (file comment).
    void setColumnData() override;
    // With flat naming the visible path, else getSimpleNameConsiderMonitors.
    String getName() override;
    // The name without a leading "arbitration" (11 characters) or
    // "contention" (10) of a monitor's name (one with an arrow); in compare
    // mode or with more than one letter, one line "(L) name" per letter.
    String getLabel() override;
    // The kind's icon (file comment); no icon for the empty descriptor.
    NodeIcons getIcon() override;

    // ---- Columns -------------------------------------------------------------------------

    // Writes `value` of database `index` (0 for "A", 1 for "B") into
    // column `key` (file comment): on the line of the row's letter 'A' +
    // index (a merged row keeps one line per letter, an empty one for a
    // database without value), nowhere when the row has no such letter; a
    // row without letters takes the text.
    void updateData(const _jyx_telva_utl::String& key, long double value, unsigned index);

    // ---- Names -------------------------------------------------------------------------

    // Elements 0 to n - 2 of the descriptor each followed by ".", then the
    // first word of the last one; null for an empty descriptor.
    _jyx_telva_utl::String getVisiblePath() const;
    // The first element holding "->" or "<-", whole; else the first word of
    // the last element; null for an empty descriptor.
    static _jyx_telva_utl::String getSimpleNameConsiderMonitors(
        const _jyx_telva_utl::String& descriptor);
    // The kind's order number (file comment).
    int getOrderNumber() const;

    // ---- Databases ------------------------------------------------------------------------

    // The run path of each held database, in holder order: one
    // one-element list per holder, holding the run's name of the database's
    // file (the empty text for a null database).
    _jyx_telva_tcl::utl::TclObject getDatabaseSpecifications() const;
    // The line symbols of the letters: empty without letters or with an
    // empty first letter; else the symbol of the first letter ("v_square"
    // for "A", "v_triangle" for "B"), and for a non-empty second letter
    // "vertical_" followed by its symbol. Other letters have no symbol (an
    // empty text).
    _jyx_telva_tcl::utl::TclObject getNodeSymbols() const;
    // One {run path symbol} per holder, the symbol the element of
    // getNodeSymbols at that position (empty when it has none).
    _jyx_telva_tcl::utl::TclObject getDatabaseSpecificationsAndSymbols() const;
    // Whether in any held database the entry of `descriptor` has a child
    // whose entry is of `kind`.
    bool hasChildrenOfKind(const _jyx_telva_utl::String& descriptor, int32_t kind) const;

    // The folder child of its kind for `descriptor`: the one made in this
    // fill when its descriptor starts with `descriptor` (nothing added to
    // it); otherwise a new one, {descriptor Arbitration} (kind 7) or
    // {descriptor Contention} (kind 8), given `holder` and `letter` and
    // then to the tree under this row.
    AnalogDatabaseNodeObject* findOrCreateArbitrationFolder(
        const _jyx_telva_utl::String& descriptor, const AnalogInDatabaseHolder& holder,
        const _jyx_telva_tcl::utl::TclObject& letter);
    AnalogDatabaseNodeObject* findOrCreateContentionFolder(
        const _jyx_telva_utl::String& descriptor, const AnalogInDatabaseHolder& holder,
        const _jyx_telva_tcl::utl::TclObject& letter);

    // ---- Fields, in order ----------------------------------------------------

    // The databases the object was found in, in the order added.
    std::vector<AnalogInDatabaseHolder> databases;
    // Their letters ("A", "B"), parallel to `databases`; a list.
    _jyx_telva_tcl::utl::TclObject letters;
    // The descriptor's text and its leaf (DescriptorDetails::getDescriptorLeaf).
    _jyx_telva_utl::String descriptor;
    _jyx_telva_utl::String leaf;
    // The node kind (analog_db/format/TreeHeaderTable.h: AnalogDatabaseNodeKind;
    // 7 and 8 the folders).
    int32_t kind;
    int32_t treeMode;
    // Name and label are the visible path.
    bool flatNaming;
    // treeMode != 0, and treeMode == 0.
    bool flatTree;
    bool hierarchy;
    bool underPV;
    // Found in more than one database (on the root: more than one added).
    bool compare;
    // The folder children made by the current fill (file comment).
    _jyx_telva_object::WeakObjRef<AnalogDatabaseNodeObject> arbitrationFolder;
    _jyx_telva_object::WeakObjRef<AnalogDatabaseNodeObject> contentionFolder;

  protected:
    // The flat rows of the root (tree modes 1 to 3): one row per descriptor
    // of node kind `kind` in any held database, unless an element of it is
    // in the mode's excluded parts ("T" in mode 3, "T" and "PV" in mode 2)
    // or its leaf is in `leafExclusions` (may be null). With `onlyCheck`,
    // whether there is one.
    bool makeFlatChildren(bool onlyCheck, const _jyx_telva_utl::StringHashSet* leafExclusions,
                          int32_t kind);

  private:
    // Gives each letter its line in every column that has a value (file
    // comment), the lines of runs in `gaps` ("SummaryGaps") saying why.
    void fillGaps(const _jyx_telva_tcl::utl::TclObject& gaps);
    // The descriptor's text, "" for null.
    const char* text() const { return descriptor.isNull() ? "" : descriptor.c_str(); }
    // The folder of `kind` (7 or 8) behind `folder` (see findOrCreate...).
    AnalogDatabaseNodeObject* findOrCreateFolder(
        _jyx_telva_object::WeakObjRef<AnalogDatabaseNodeObject>& folder, int32_t folderKind,
        const char* name, const _jyx_telva_utl::String& descriptor,
        const AnalogInDatabaseHolder& holder, const _jyx_telva_tcl::utl::TclObject& letter);
};

class AnalogDatabaseRootNodeObject : public AnalogDatabaseNodeObject {
  public:
    // The root of a table of `mode`: empty descriptor (null leaf), kind 6
    // (an instance), no flat naming, flat tree = (mode != 0), hierarchy =
    // (mode == 0), not under PV, not in compare mode, no databases.
    explicit AnalogDatabaseRootNodeObject(TreeMode mode);

    // Opens the database of `specification` (DescriptorDetails::
    // getAnalogDatabaseFileNameByDatabaseSpecification, then the file
    // table), appends its holder (also when it did not open: a null
    // database) and `letter`; compare mode once more than one letter is
    // held. Answers the number of letters.
    uint32_t addDatabase(const _jyx_telva_utl::String& specification,
                         const _jyx_telva_utl::String& letter);
    // Gives back every database, empties the letters, leaves compare mode.
    // Rows already shown are not touched; the caller rebuilds the tree.
    void resetData();

    // Mode 0: the hierarchy from the root's entry. Without databases: false.
    // Mode 1: every module (excluding the power attributes' and direction
    // names as leaves); mode 3 every attribute track (the same exclusions);
    // mode 2 the target sockets, then the initiator sockets (without
    // direction leaves; with `onlyCheck` the initiators are asked only when
    // there is no target). Other modes: false.
    bool makeChildren(bool onlyCheck) override;
};

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_TREE_ANALOGDATABASENODEOBJECT_H
