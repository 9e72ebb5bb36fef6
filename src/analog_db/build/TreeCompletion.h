// Completion of the trees of a database that is read, the final finish of a
// database that was written, and the choice of a tree's builder (defined in
// analog_db/build/TreeCompletion.cc). The builders they run are in
// analog_db/build/TreeBuilder.h.
#ifndef ANALOG_DB_BUILD_TREECOMPLETION_H
#define ANALOG_DB_BUILD_TREECOMPLETION_H

#include <cstdint>

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;
class AnalogDatabaseHeader;
class TreeBuilder;
class TreeDescription;

// Completes the trees of a database that is read: for every attribute and
// socket tree record of `copy` (the in-memory header of a read-only
// database) whose tree data has a sleeping builder, builds the builder of its
// kind on the in-memory copy, wakes it and finishes it at the run time (or
// at the tree's end time when the run time is earlier). Everything is
// written in memory; the file is not touched. A tree whose check fails
// (recorded sizes not the builder's own, a damaged state, levels beyond
// kMostLevels) is left without root and reads as empty, reported as damage
// of its track (AnalogDatabase::reportDamage, and a line on the debug stream
// says why); a tree of a value kind without a builder is read as
// stored. Throws nothing but std::bad_alloc. The database's default tree
// completion hook (AnalogDatabase::setTreeCompletion).
void completeTrees(AnalogDatabase& database, AnalogDatabaseHeader& copy);

// The final finish of a writable database whose writers have flushed:
// every tree with a sleeping builder is finished at `end` (or at its own end
// time when later), gets its root in the file, and is detached from its
// builder state, so that it reads complete without completion. Returns the
// number of trees finished; throws an Exception naming the track when a tree
// cannot be finished.
uint64_t finishTrees(AnalogDatabase& database, uint64_t end);

// The builder of a tree record's kind (value kinds 2, 5, 6, 10, 11, 12 and
// 23 for attribute trees, socket trees), or null for any other record.
// Owned by the caller.
TreeBuilder* createTreeBuilder(const TreeDescription& description, AnalogDatabase& database);

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_BUILD_TREECOMPLETION_H
