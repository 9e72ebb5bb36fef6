// The rows of the summary trees of an analysis window: objects found in one
// or two opened analysis databases, shown in a tree view
// (dynamic_tree/NodeObject.h).
//
// An AnalogDatabaseNodeObject stands for one descriptor (an instance, a
// socket, a monitor, an attribute track, or a folder of them) and holds a
// use of every database in which it was found, with that database's letter
// ("A", "B"). Objects of the same name in both databases share one row:
// the row is then in compare mode. The root row, an
// AnalogDatabaseRootNodeObject, holds the databases the window opened and
// decides by its tree mode which table it serves:
//
//   TreeMode   table                         rows below the root
//   0          design-tree summary           the hierarchy of instances,
//                                            sockets, monitors, attributes
//   1          power summary                 flat list of modules
//   2          socket summary                flat list of sockets
//   3          attribute summary             flat list of attribute tracks
//
// Databases are held through AnalogInDatabaseHolder: one use of the shared
// read-only database of a file (analog_db/FileTable.h); a database stays
// open while any row stands in it. Only a root may hold a null database
// (its file did not open); every other row is given copies of holders of
// open databases.
//
// Lifetime: node objects are objects of the model (object/Object.h), owned
// by their rows; the root is also held by the window as a model.
//
// Main thread only (the file table and the tree views are).
#ifndef ANALOG_DB_TREE_ANALOGDATABASENODEOBJECT_H
#define ANALOG_DB_TREE_ANALOGDATABASENODEOBJECT_H

#include <cstdint>
#include <vector>

#include "analog_db/format/TreeHeaderTable.h"
#include "dynamic_tree/NodeObject.h"
#include "tcl/TclObject.h"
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

class AnalogDatabaseNodeObject : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject {
  public:
    // A row of `descriptor` (its text) of node kind `kind`, under `parent`
    // (whose tree mode, flat-tree, hierarchy and compare flags it copies;
    // null gives them all 0). No database, no letter yet; under PV when the
    // parent is or the leaf is exactly "PV".
    AnalogDatabaseNodeObject(const _jyx_telva_utl::String& descriptor, int32_t kind,
                             bool flatNaming, const AnalogDatabaseNodeObject* parent);
    ~AnalogDatabaseNodeObject() override;

    // The specification of each held database, in holder order: one
    // one-element list per holder, holding the run's name of the database's
    // file (the empty text for a null database).
    _jyx_telva_tcl::utl::TclObject getDatabaseSpecifications() const;

    // ---- Fields, in order ----------------------------------------------------

    // The databases the object was found in, in the order added.
    std::vector<AnalogInDatabaseHolder> databases;
    // Their letters ("A", "B"), parallel to `databases`; a list.
    _jyx_telva_tcl::utl::TclObject letters;
    // The descriptor's text and its leaf (DescriptorDetails::getDescriptorLeaf).
    _jyx_telva_utl::String descriptor;
    _jyx_telva_utl::String leaf;
    // The node kind (analog_db/TreeHeaderTable.h: AnalogDatabaseNodeKind).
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
    // The folder children, null until made (the tree owns them).
    AnalogDatabaseNodeObject* arbitrationFolder;
    AnalogDatabaseNodeObject* contentionFolder;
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
};

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_TREE_ANALOGDATABASENODEOBJECT_H
