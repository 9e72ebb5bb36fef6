// The identifiers of the models that the rows of the summary trees read
// from the document of the tree that shows them (and, through model
// inheritance, from the analysis window above it).
//
//   "SummaryData"  array   the values of the simulation directories'
//                          summaries, one element per design object, keyed
//                          by the object's visible path (its descriptor's
//                          elements joined by ".", the last one's first
//                          word). The value is a list with one entry per
//                          directory that reported the object, each a
//                          three-element list:
//                            0  the directory's index: 0 for database "A",
//                               1 for "B"
//                            1  the time unit of its values ("fs", "ps",
//                               "ns", "us", "ms", "s")
//                            2  a list of {key value} pairs (the keys the
//                               rows show are in AnalogDatabaseNodeObject.h)
//
// Main thread only (identifiers are numbered on first use).
#ifndef ANALOG_DB_TREE_INTERFACES_H
#define ANALOG_DB_TREE_INTERFACES_H

#include "document/tcl/StructuredModels.h"
#include "object/InterfaceID.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace tree {

class Interfaces {
  public:
    static _jyx_telva_object::ModelID<_jyx_telva_document::tcl::ArrayVariableBasedModel>
        SummaryData;
};

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_TREE_INTERFACES_H
